#include "books/BooksLifecycle.h"
#include "books/NewBooksForm.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "data/FileCopy.h"
#include "support/FullDiskVfs.h"
#include "support/TestBooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

// Books that survive crashes, locks, odd names and a tampered template.

namespace {
std::string s(const QString& q) { return q.toStdString(); }

QStringList dataFiles(const TestEnv& env) { return QDir(env.paths.dataDir()).entryList(QDir::Files | QDir::System, QDir::Name); }

// New with a valid dialog; `during` runs while the dialog is shown, after Save.
bool runNew(TestEnv& env, const QString& name, const std::function<void()>& during = {})
{
    BooksHooks hooks;
    hooks.showNewBooksDialog = [&](AppContext& app, BooksWindow& form) {
        NewBooksForm f(app, form);
        f.FormShow();
        FillNewBooksDialog(f);
        f.bSaveClick();
        if (during)
            during();
    };
    env.ui.inputAnswers.push_back(name);
    return Neu1Click(App(), env.form, hooks);
}

bool runOpen(TestEnv& env, const QString& path)
{
    env.ui.fileAnswers.push_back(path);
    return SpeedButton_Open_Click(App(), env.form, BooksHooks{});
}

std::int64_t count(Connection& db, const char* sql) { return db.scalar(QString::fromLatin1(sql)).toVariant().toLongLong(); }

// Books made by New and closed again; returns their path.
QString closedBooks(TestEnv& env, const QString& name)
{
    const QString path = env.createBooks(name);
    sbCloseClick(App(), env.form);
    return path;
}
}  // namespace

TEST(BooksCrash, OpenRollsBackTheJournalACrashLeftAndOpensTheBooks)
{
    TestEnv env;
    const QString path = closedBooks(env, QStringLiteral("Base"));
    const QString hot = env.paths.inData(QStringLiteral("Hot.db"));

    // A Save in the middle of writing: the journal is on disk and changed pages
    // have reached the file. A byte copy of both at this moment is what a kill
    // leaves behind.
    {
        Connection writer;
        writer.open(path);
        writer.execScript(QStringLiteral("PRAGMA cache_size = 2"));
        Transaction tx(writer);
        writer.execScript(QStringLiteral("UPDATE KONTO SET Name = Name || ' changed by the lost Save'; DELETE FROM BUDGET"));
        ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
        ASSERT_TRUE(QFile::copy(path, hot));
        ASSERT_TRUE(QFile::copy(path + QStringLiteral("-journal"), hot + QStringLiteral("-journal")));
    }

    env.ui.messages.clear();
    ASSERT_TRUE(runOpen(env, hot)) << s(env.ui.lastMessage());
    EXPECT_TRUE(env.ui.messages.isEmpty());
    Connection& db = App().UniDBConnection1;
    EXPECT_EQ(count(db, "SELECT count(*) FROM KONTO WHERE Name LIKE '%lost Save'"), 0);
    EXPECT_GT(count(db, "SELECT count(*) FROM BUDGET"), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
    EXPECT_FALSE(QFileInfo::exists(hot + QStringLiteral("-journal")));
}

TEST(BooksCrash, LockedAndUnreadableFilesGetTheirOwnMessage)
{
    TestEnv env;
    const QString path = closedBooks(env, QStringLiteral("Busy"));
    {
        Connection other;
        other.open(path);
        other.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
        env.ui.messages.clear();
        EXPECT_FALSE(runOpen(env, path));
        EXPECT_EQ(env.ui.messages,
                  QStringList{QStringLiteral("The books \"%1\" are in use by another program.").arg(QDir::toNativeSeparators(path))});
        EXPECT_EQ(CheckBooksFile(path).kind, BooksFileCheck::InUse);
    }
    EXPECT_TRUE(runOpen(env, path));

    // A file the user may not read (the super-user reads everything).
    if (::geteuid() != 0) {
        sbCloseClick(App(), env.form);
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        env.ui.messages.clear();
        EXPECT_FALSE(runOpen(env, path));
        ASSERT_EQ(env.ui.messages.size(), 1);
        EXPECT_TRUE(env.ui.messages[0].startsWith(QStringLiteral("The file \"%1\" cannot be read: ").arg(path)))
            << s(env.ui.messages[0]);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST(BooksCrash, ImplicitCloseOfLockedBooksShowsOneMessageAndCompletes)
{
    TestEnv env;
    const QString path = env.createBooks(QStringLiteral("Locked"));
    const QString other = closedBooks(env, QStringLiteral("Other"));
    ASSERT_TRUE(runOpen(env, path));
    {
        // Another program takes the file: the balances cannot be written on close.
        Connection holder;
        holder.open(path);
        holder.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
        env.ui.messages.clear();
        EXPECT_TRUE(runOpen(env, other));
        ASSERT_EQ(env.ui.messages.size(), 1);
        EXPECT_TRUE(env.ui.messages[0].startsWith(QStringLiteral("The balances of the books could not be saved: ")))
            << s(env.ui.messages[0]);
        EXPECT_FALSE(env.ui.messages[0].contains(QStringLiteral("UPDATE"), Qt::CaseInsensitive));
    }
    EXPECT_EQ(App().AktBuchhaltung.DBPath, other);
    env.ui.messages.clear();
    EXPECT_TRUE(runOpen(env, path));
    EXPECT_TRUE(env.ui.messages.isEmpty());

    // Books on a read-only file open for reading; closing them says once that
    // the balances could not be written (the super-user may write anyway).
    if (::geteuid() != 0) {
        sbCloseClick(App(), env.form);
        QFile::setPermissions(other, QFileDevice::ReadOwner);
        ASSERT_TRUE(runOpen(env, other)) << s(env.ui.lastMessage());
        env.ui.messages.clear();
        EXPECT_TRUE(runOpen(env, path));
        ASSERT_EQ(env.ui.messages.size(), 1);
        EXPECT_EQ(env.ui.messages[0], QStringLiteral("The balances of the books could not be saved: attempt to write a readonly database."));
        EXPECT_EQ(App().AktBuchhaltung.DBPath, path);
        QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST(BooksNames, OddNamesAreRefusedAndNothingIsWritten)
{
    TestEnv env;
    QDir().mkpath(env.paths.dataDir());
    const QString elsewhere = env.root() + QStringLiteral("/elsewhere.db");
    ASSERT_TRUE(QFile::link(elsewhere, env.paths.inData(QStringLiteral("Dangling.db"))));
    ASSERT_TRUE(QFile::link(env.root(), env.paths.inData(QStringLiteral("Folder.db"))));
    const QString loneSurrogate = QStringLiteral("Books ") + QChar(0xD800);
    const QString tooLong = QString(121, QChar(0x00E4));  // 242 bytes in UTF-8
    const QStringList refused = {
        QStringLiteral("Dangling"), QStringLiteral("Folder"), loneSurrogate, tooLong,
        QStringLiteral("Evil") + QChar(0x202E) + QStringLiteral("txt"), QStringLiteral("Zero") + QChar(0x200B) + QStringLiteral("width"),
        QStringLiteral("Line") + QChar(0x2028) + QStringLiteral("break"), QStringLiteral("Isolate") + QChar(0x2066),
        QStringLiteral("Mark") + QChar(0x200F),
    };
    const QStringList before = dataFiles(env);
    for (const QString& name : refused) {
        env.ui.messages.clear();
        EXPECT_FALSE(runNew(env, name)) << s(name);
        EXPECT_EQ(env.ui.messages.size(), 1) << s(name);
        EXPECT_EQ(dataFiles(env), before) << s(name);
    }
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_EQ(BooksNameProblem(App(), tooLong), QStringLiteral("The name is too long. Please choose a shorter name."));

    // Just inside the limit, and letters of any script, are fine names.
    const QString longest = QString(120, QChar(0x00E4));  // 240 bytes
    EXPECT_TRUE(runNew(env, longest)) << s(env.ui.lastMessage());
    EXPECT_TRUE(QFileInfo::exists(env.paths.inData(longest + QStringLiteral(".db"))));
    EXPECT_TRUE(runNew(env, QStringLiteral("Bücher 2026 – Zürich")));
    // The file SQLite writes is the file the name gives.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET Firma = 'Written'"));
    sbCloseClick(App(), env.form);
    Connection check;
    check.open(env.paths.inData(QStringLiteral("Bücher 2026 – Zürich.db")), Connection::Mode::ReadOnly);
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT Firma FROM BUCHHALTUNG")).toVariant().toString(), QStringLiteral("Written"));
}

TEST(BooksNew, InterruptedNewLeavesNoBooksAndItsLeftoversAreCleared)
{
    TestEnv env;
    const QString path = env.paths.inData(QStringLiteral("Fresh.db"));
    const QString temp = NewBooksTempPath(path);

    // While the dialog is open (where a kill would strike) only the temporary copy exists.
    bool checked = false;
    ASSERT_TRUE(runNew(env, QStringLiteral("Fresh"), [&] {
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(QFileInfo::exists(temp));
        checked = true;
    }));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_EQ(App().AktBuchhaltung.DBPath, path);
    EXPECT_GT(count(App().UniDBConnection1, "SELECT count(*) FROM KONTO"), 0);
    sbCloseClick(App(), env.form);

    // What a killed New left (a copy without its books row, and its journal)
    // does not block the name: the next New of it clears it.
    const QString path2 = env.paths.inData(QStringLiteral("Again.db"));
    ASSERT_TRUE(CopyFile(env.paths.templatePath(), NewBooksTempPath(path2)));
    QFile junk(NewBooksTempPath(path2) + QStringLiteral("-journal"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("torn");
    junk.close();
    EXPECT_FALSE(IsBooksFile(NewBooksTempPath(path2)));
    EXPECT_EQ(BooksNameProblem(App(), QStringLiteral("Again")), QString());
    ASSERT_TRUE(runNew(env, QStringLiteral("Again"))) << s(env.ui.lastMessage());
    EXPECT_FALSE(QFileInfo::exists(NewBooksTempPath(path2)));
    EXPECT_FALSE(QFileInfo::exists(NewBooksTempPath(path2) + QStringLiteral("-journal")));
    EXPECT_TRUE(IsBooksFile(path2));
}

TEST(DiskFull, NewThatRunsOutOfSpaceLeavesNothingBehind)
{
    TestEnv env;
    const QStringList before = dataFiles(env);
    {
        FullDiskVfs disk;
        env.ui.messages.clear();
        // The books row is stored; the chart copy meets the full disk.
        EXPECT_FALSE(runNew(env, QStringLiteral("Crowded"), [&] { disk.setFull(true); }));
        EXPECT_GT(disk.refusedWrites(), 0);
    }
    ASSERT_EQ(env.ui.messages.size(), 1);
    EXPECT_TRUE(env.ui.messages[0].startsWith(QStringLiteral("The new books could not be created: "))) << s(env.ui.messages[0]);
    EXPECT_EQ(dataFiles(env), before);
    EXPECT_FALSE(App().UniDBConnection1.isOpen());
    EXPECT_FALSE(App().BooksConnected);
    EXPECT_FALSE(env.form.tabsVisible());

    // With room again the same name works.
    EXPECT_TRUE(runNew(env, QStringLiteral("Crowded")));
}

TEST(BooksNew, TemplateWithBooksDataIsRefused)
{
    for (const char* tamper : {"INSERT INTO BUCHHALTUNG (Firma) VALUES ('Left in the template')",
                               "INSERT INTO BUCHUNG (Buchung_Nr, BasisBetrag) VALUES (1, 1000000)"}) {
        TestEnv env;
        {
            Connection t;
            t.open(env.paths.templatePath());
            t.execScript(QString::fromLatin1(tamper));
        }
        const QStringList before = dataFiles(env);
        env.ui.messages.clear();
        EXPECT_FALSE(runNew(env, QStringLiteral("FromTampered"))) << tamper;
        ASSERT_EQ(env.ui.messages.size(), 1) << tamper;
        EXPECT_TRUE(env.ui.messages[0].startsWith(QStringLiteral("The template BTemplate.db holds books data"))) << tamper;
        EXPECT_EQ(dataFiles(env), before) << tamper;
        EXPECT_TRUE(env.ui.modalNames.isEmpty());
    }
}

// A template whose accounts table already holds an account of the chart (or one
// number twice) would give the new books two accounts of that number.
TEST(BooksNew, TemplateWithAnAccountNumberTwiceIsRefused)
{
    for (const char* tamper : {"INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (1020, 'Second bank', 1)",
                               "INSERT INTO KR_EinzelU (Spalten_Nr, Konto_Nr, Name) VALUES (1, 1000, 'Cash again')"}) {
        TestEnv env;
        {
            Connection t;
            t.open(env.paths.templatePath());
            t.execScript(QString::fromLatin1(tamper));
        }
        const QStringList before = dataFiles(env);
        env.ui.messages.clear();
        EXPECT_FALSE(runNew(env, QStringLiteral("FromTampered"))) << tamper;
        ASSERT_EQ(env.ui.messages.size(), 1) << tamper;
        EXPECT_TRUE(env.ui.messages[0].startsWith(QStringLiteral("The template BTemplate.db holds two accounts numbered 10"))) << tamper;
        EXPECT_EQ(dataFiles(env), before) << tamper;
    }
}
