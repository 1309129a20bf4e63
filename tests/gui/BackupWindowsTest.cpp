/*
 * Exercises the backup and restore dialogs over temporary folders. The tests cover refusal
 * messages and the ExitDlg flag, profile rows in BACKUP, where the folder trees open, how typed
 * paths are handled, and the tab order. Each test creates books first, so the application
 * connection that profiles() reads is open. The dialogs run in two ways: modally, answered by
 * answerModal callbacks when RunBackupCommand or RunRestoreCommand shows them, or as local objects
 * shown and driven directly.
 */
#include "books/BackupRestore.h"
#include "books/BooksLifecycle.h"
#include "books/ui/ArchiveCommands.h"
#include "books/ui/BackupDlg.h"
#include "books/ui/FolderTree.h"
#include "books/ui/RestoreDlg.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "support/TestBooks.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {
// Creates missing parent folders first. A failed open fails the test through ASSERT, which in a
// void helper only returns from the helper.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file yields a marker text, so comparisons print a visible mismatch rather than
    // an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<missing>");
}

// Counts the saved backup profiles in the current books database.
int profiles() { return App().UniDBConnection1.scalar(QStringLiteral("SELECT count(*) FROM BACKUP")).toVariant().toInt(); }
}  // namespace

// A user backs a folder up under a new profile, then again through the saved one,
// and restores it elsewhere: the dialogs, the messages and the files.
TEST(BackupWindows, ABackupUnderANewProfileIsRestoredThroughTheDialogs)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Sicher"));
    // Source, backup target and restore output are separate folders, each removed when it leaves
    // scope.
    QTemporaryDir src, dst, out;
    writeFile(src.filePath(QStringLiteral("Belege/r1.txt")), "Rechnung 1");

    // An empty password and an empty name are refused; the dialog stays open.
    env.ui.answerModal(QStringLiteral("TBackup"), [&](QObject* o) {
        auto* d = static_cast<TBackup*>(o);
        EXPECT_TRUE(d->tvSource->selectPath(src.path()));
        EXPECT_TRUE(d->tvDestination->selectPath(dst.path()));
        // The first OK has no password yet, so it is refused with a message.
        d->bOK->click();
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter the password!"));
        QTest::keyClicks(d->ePassword, QStringLiteral("geheim"));
        d->bOK->click();
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter a text for New"));
        // ExitDlg stays true while OK is refused and turns false only once a save name is entered
        // too.
        EXPECT_TRUE(d->ExitDlg);
        QTest::keyClicks(d->eSave, QStringLiteral("Firma"));
        d->bOK->click();
        EXPECT_FALSE(d->ExitDlg);
        // After an accepted OK, the password field is emptied.
        EXPECT_TRUE(d->ePassword->text().isEmpty()) << "the password does not stay in the field";
        return d->result();
    });
    RunBackupCommand(App(), nullptr);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Backup is accomplished!"));
    EXPECT_EQ(profiles(), 1);
    // The archive takes the profile name plus .fxc and lands in the chosen destination.
    ASSERT_TRUE(QFileInfo::exists(dst.filePath(QStringLiteral("Firma.fxc"))));

    // The saved profile fills both trees; no second row is written.
    writeFile(src.filePath(QStringLiteral("Belege/r2.txt")), "Rechnung 2");
    env.ui.answerModal(QStringLiteral("TBackup"), [&](QObject* o) {
        auto* d = static_cast<TBackup*>(o);
        EXPECT_EQ(d->cbSaved->count(), 1);
        d->cbSaved->setCurrentIndex(0);
        // Called directly because the combo may already show index 0, in which case
        // setCurrentIndex emits no change.
        d->cbSavedChange();
        EXPECT_EQ(d->tvSource->selectedPath(), src.path());
        EXPECT_EQ(d->tvDestination->selectedPath(), dst.path());
        QTest::keyClicks(d->ePassword, QStringLiteral("geheim"));
        d->bOK->click();
        return d->result();
    });
    RunBackupCommand(App(), nullptr);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Backup is accomplished!"));
    // Reusing the saved profile adds no row.
    EXPECT_EQ(profiles(), 1);

    env.ui.answerModal(QStringLiteral("TRestore"), [&](QObject* o) {
        auto* d = static_cast<TRestore*>(o);
        // The restore source tree selects the archive file itself, not a folder.
        EXPECT_TRUE(d->tvSource->selectPath(dst.filePath(QStringLiteral("Firma.fxc"))));
        EXPECT_TRUE(d->tvDestination->selectPath(out.path()));
        d->bOK->click();
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter the password!"));
        QTest::keyClicks(d->ePassword, QStringLiteral("geheim"));
        d->bOK->click();
        return d->result();
    });
    // Empty hooks and a null parent; only the dialog callback drives this run.
    RunRestoreCommand(App(), env.form, BooksHooks{}, nullptr);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Restore is accomplished!"));
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("Belege/r1.txt"))), "Rechnung 1");
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("Belege/r2.txt"))), "Rechnung 2");
}

TEST(BackupWindows, EscapeAndCancelLeaveBothDialogsWithoutWork)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Abbruch"));
    // Fresh dialogs are built for each case, so state left by escape does not carry into cancel.
    for (const char* how : {"escape", "cancel"}) {
        TBackup backup(App());
        backup.show();
        QTest::keyClicks(backup.ePassword, QStringLiteral("pw"));
        QTest::keyClicks(backup.eSave, QStringLiteral("Neu"));
        if (QByteArray(how) == "escape")
            QTest::keyClick(&backup, Qt::Key_Escape);
        else
            backup.bCancel->click();
        // Both escape and cancel leave ExitDlg true, clear the password and hide the dialog.
        EXPECT_TRUE(backup.ExitDlg) << how;
        EXPECT_TRUE(backup.ePassword->text().isEmpty()) << how;
        EXPECT_FALSE(backup.isVisible()) << how;

        TRestore restore(App());
        restore.show();
        if (QByteArray(how) == "escape")
            QTest::keyClick(&restore, Qt::Key_Escape);
        else
            restore.bCancel->click();
        EXPECT_TRUE(restore.ExitDlg) << how;
        EXPECT_FALSE(restore.isVisible()) << how;
    }
    // Neither dialog wrote a profile, even though a save name was typed.
    EXPECT_EQ(profiles(), 0);
}

// The trees open where the books are (restore: at the latest profile's backup
// folder), their path fields show the choice and take a typed path, and a long
// archive name is shown whole.
TEST(BackupWindows, TheFolderTreesOpenAtTheBooksAndTakeATypedPath)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Baum"));
    QTemporaryDir older, latest, typed;
    const QString archive = latest.filePath(QStringLiteral("Month end closing with every report of the year 2026.fxc"));
    writeFile(archive, "archive");
    // Two profiles share the data folder as their source. The second one's destination holds the
    // archive whose stem is that profile's name, and the restore tree is expected to open there.
    // Named parameter :s is bound once and used twice.
    App().UniDBConnection1.exec(QStringLiteral("INSERT INTO BACKUP (Bezeichnung, Source, Destination) VALUES "
                                               "('Old', :s, :o), ('Month end closing with every report of the year 2026', :s, :l)"),
                                {{QStringLiteral("s"), env.paths.dataDir()},
                                 {QStringLiteral("o"), older.path()},
                                 {QStringLiteral("l"), latest.path()}});
    // Cleaned paths make the comparisons independent of trailing separators or redundant segments.
    const QString data = QDir::cleanPath(env.paths.dataDir());

    TBackup backup(App());
    backup.show();
    TRestore restore(App());
    restore.show();
    // Each tree, named for messages, paired with the path it must open at.
    const struct {
        const char* name;
        FolderTree* tree;
        QString opensAt;
    } trees[] = {
        {"backup source", backup.tvSource, data},
        {"backup folder", backup.tvDestination, data},
        {"archive", restore.tvSource, QDir::cleanPath(latest.path())},
        {"restore folder", restore.tvDestination, data},
    };
    for (const auto& t : trees) {
        EXPECT_EQ(t.tree->selectedPath(), t.opensAt) << t.name;
        EXPECT_EQ(t.tree->pathField()->text(), t.opensAt) << t.name;
        EXPECT_TRUE(t.tree->pathField()->isVisible()) << t.name;
        const QModelIndex current = t.tree->currentIndex();
        ASSERT_TRUE(current.isValid()) << t.name;
        // The current item's rectangle must overlap the viewport, that is, the tree has scrolled
        // to it.
        EXPECT_TRUE(t.tree->viewport()->rect().intersects(t.tree->visualRect(current))) << t.name << ": scrolled to";
    }

    // A typed folder opens the tree there; OK takes what the field says.
    QLineEdit* field = backup.tvDestination->pathField();
    // Selecting all makes the typed text replace the field instead of appending to it.
    field->selectAll();
    QTest::keyClicks(field, typed.path());
    EXPECT_EQ(backup.tvDestination->selectedPath(), QDir::cleanPath(typed.path()));
    // The field keeps the raw typed text, while selectedPath returns the cleaned form.
    EXPECT_EQ(field->text(), typed.path()) << "the tree does not rewrite what is typed";
    EXPECT_EQ(QDir::cleanPath(backup.tvDestination->currentIndex().data(QFileSystemModel::FilePathRole).toString()),
              QDir::cleanPath(typed.path()));
    field->selectAll();
    // A folder under the typed one that does not exist. OK is then refused with the directory
    // message, and the dialog stays.
    QTest::keyClicks(field, typed.filePath(QStringLiteral("missing")));
    QTest::keyClicks(backup.ePassword, QStringLiteral("geheim"));
    QTest::keyClicks(backup.eSave, QStringLiteral("Typed"));
    backup.bOK->click();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please select the backup directory!"));
    EXPECT_TRUE(backup.ExitDlg);

    // The archive's whole name shows.
    ASSERT_TRUE(restore.tvSource->selectPath(archive));
    // Lets pending events run before the item's rectangle is measured.
    QCoreApplication::processEvents();
    const QModelIndex file = restore.tvSource->currentIndex();
    // The width the full name needs in the tree's font; the item's rectangle must be at least that
    // wide and start at or right of the left edge.
    const int needed = restore.tvSource->fontMetrics().horizontalAdvance(file.data().toString());
    EXPECT_GE(restore.tvSource->visualRect(file).width(), needed);
    EXPECT_GE(restore.tvSource->visualRect(file).left(), 0) << "the name shows from its start";
    EXPECT_EQ(restore.tvSource->pathField()->text(), archive);
}

// Tab runs through the form as it reads: the trees' path fields, the password,
// the backup's own rows, then OK and Cancel.
TEST(BackupWindows, TabRunsThroughTheFormInTheOrderOfItsRows)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Tab"));
    TBackup backup(App());
    TRestore restore(App());
    const struct {
        const char* name;
        QDialog* dialog;
        std::vector<QWidget*> order;
    } dialogs[] = {
        {"backup", &backup,
         {backup.tvSource->pathField(), backup.tvDestination->pathField(), backup.ePassword, backup.cbSaved, backup.eSave,
          backup.bOK, backup.bCancel}},
        {"restore", &restore,
         {restore.tvSource->pathField(), restore.tvDestination->pathField(), restore.ePassword, restore.bOK,
          restore.bCancel}},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        std::vector<QWidget*> chain;
        // Walks the focus chain once round from the dialog, stopping on null or on the dialog
        // itself, and collects every widget passed.
        for (QWidget* w = d.dialog->nextInFocusChain(); w && w != d.dialog; w = w->nextInFocusChain())
            chain.push_back(w);
        std::vector<std::ptrdiff_t> at;
        for (QWidget* w : d.order) {
            const auto found = std::find(chain.begin(), chain.end(), w);
            ASSERT_NE(found, chain.end()) << w->objectName().toStdString();
            // Positions in the chain; sorted positions mean the expected order holds even with
            // other widgets between them.
            at.push_back(found - chain.begin());
        }
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    }
}
