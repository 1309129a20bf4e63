#include "platform/Archive.h"
#include "support/CrashChild.h"
#include "support/SqliteBooks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

#include <utime.h>

namespace {

const QByteArray kPassword = QByteArrayLiteral("kill-me-softly");

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content), content.size());
}

QByteArray noise(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random() & 0x3f);  // compresses, but not to nothing
    return bytes;
}

// Every regular file below `dir` with its content; the restore's temporary files
// (hidden, ".restore-") are left out: they never stand under a real name.
QMap<QString, QByteArray> files(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QStringLiteral(".restore-")))
            continue;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out.insert(QDir(dir).relativeFilePath(path), f.readAll());
    }
    return out;
}

// Runs the archive child and kills it with SIGKILL once it has reported `killAfter`
// steps of work (0: lets it finish). Returns the steps it reported.
int runChild(const QStringList& args, int killAfter, bool* finished = nullptr)
{
    QProcess child;
    child.start(QStringLiteral(MEROVANT_ARCHIVE_CHILD), args);
    EXPECT_TRUE(child.waitForStarted(60000));
    int steps = 0;
    bool done = false;
    while (!done) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line == "done" || line == "failed")
                done = true;
            else if (line != "begin")
                steps = line.toInt();
        }
        if (done || (killAfter > 0 && steps >= killAfter))
            break;
        if (child.state() != QProcess::Running && !child.canReadLine())
            break;
        child.waitForReadyRead(60000);
    }
    if (child.state() == QProcess::Running && !done)
        child.kill();
    child.waitForFinished(60000);
    if (finished)
        *finished = done;
    return steps;
}

class ArchiveCrash : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::mt19937 random{std::random_device{}()};
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The old and the new state of a folder: two large files change, one is added.
    void fill(const QString& folder, bool changed)
    {
        writeFile(folder + QStringLiteral("/books.db"), noise(changed ? 750000 : 600000, changed ? 2 : 1));
        writeFile(folder + QStringLiteral("/Belege/scan.pdf"), noise(400000, changed ? 4 : 3));
        for (int i = 0; i < 40; ++i)
            writeFile(folder + QStringLiteral("/Texte/t%1.txt").arg(i), QByteArray("text ") + QByteArray::number(i));
        if (changed)
            writeFile(folder + QStringLiteral("/Belege/neu.txt"), noise(150000, 5));
        // The archive keeps modification times to two seconds: the new state is
        // dated well after the old one, as a later day's work would be.
        const time_t when = changed ? 1700000100 : 1700000000;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            struct utimbuf times{when, when};
            ASSERT_EQ(::utime(QFile::encodeName(it.next()).constData(), &times), 0);
        }
    }
};

}  // namespace

// Twenty kills while a backup updates an archive: the archive afterwards restores
// either exactly the old folder or exactly the new one, never a mixture.
TEST_F(ArchiveCrash, AKilledUpdateLeavesTheOldArchiveOrTheNewOne)
{
    const QString source = path("source");
    fill(source, false);
    const QString old = path("old.fxc");
    ASSERT_TRUE(Archive::Backup(source, old, kPassword).ok);
    const QMap<QString, QByteArray> before = files(source);
    fill(source, true);
    const QMap<QString, QByteArray> after = files(source);

    const QString work = path("backup/Firma.fxc");
    QDir().mkpath(path("backup"));
    ASSERT_TRUE(QFile::copy(old, work));
    bool finished = false;
    const int steps = runChild({QStringLiteral("backup"), source, work, QString::fromLatin1(kPassword)}, 0, &finished);
    ASSERT_TRUE(finished);
    ASSERT_GT(steps, 2);

    std::uniform_int_distribution<int> at(1, steps);
    for (int round = 0; round < 20; ++round) {
        const int kill = at(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after step " + std::to_string(kill) + " of " +
                     std::to_string(steps));
        QFile::remove(work);
        ASSERT_TRUE(QFile::copy(old, work));
        runChild({QStringLiteral("backup"), source, work, QString::fromLatin1(kPassword)}, kill);

        QTemporaryDir out;
        const Archive::RestoreResult r = Archive::Restore(work, out.path(), kPassword);
        ASSERT_TRUE(r.ok) << r.error.toStdString() << r.failed.join(QLatin1Char('\n')).toStdString();
        const QMap<QString, QByteArray> got = files(out.path());
        EXPECT_TRUE(got == before || got == after) << got.size() << " files";
    }
    // The next backup removes what a killed one left and completes.
    ASSERT_TRUE(Archive::Backup(source, work, kPassword).ok);
    EXPECT_EQ(QDir(path("backup")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Twenty kills while an archive is restored over an older copy of its folder:
// every file is afterwards whole, either as it was or as restored.
TEST_F(ArchiveCrash, AKilledRestoreLeavesEveryFileWhole)
{
    const QString source = path("source");
    fill(source, true);
    const QString archive = path("new.fxc");
    ASSERT_TRUE(Archive::Backup(source, archive, kPassword).ok);
    const QMap<QString, QByteArray> restored = files(source);
    const QString oldFolder = path("old");
    fill(oldFolder, false);
    const QMap<QString, QByteArray> old = files(oldFolder);

    const QString scratch = path("scratch");
    QDir().mkpath(scratch);
    bool finished = false;
    const int steps = runChild({QStringLiteral("restore"), archive, scratch, QString::fromLatin1(kPassword)}, 0, &finished);
    ASSERT_TRUE(finished);
    ASSERT_GT(steps, 2);

    std::uniform_int_distribution<int> at(1, steps);
    for (int round = 0; round < 20; ++round) {
        const int kill = at(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after step " + std::to_string(kill) + " of " +
                     std::to_string(steps));
        const QString target = path("target") + QString::number(round);
        for (auto [name, content] : old.asKeyValueRange())
            writeFile(target + QLatin1Char('/') + name, content);
        runChild({QStringLiteral("restore"), archive, target, QString::fromLatin1(kPassword)}, kill);
        for (auto [name, content] : files(target).asKeyValueRange()) {
            const bool asBefore = old.contains(name) && old.value(name) == content;
            EXPECT_TRUE(asBefore || restored.value(name) == content) << name.toStdString();
        }
    }
}

// Books that crashed (a hot journal beside them, and an old index file of another
// program) are replaced by a restore, and the restoring process is killed at each
// step it reports, the steps of the replacement among them: the folder holds whole
// books every time, the old ones as their journal recovers them or the restored
// ones.
TEST_F(ArchiveCrash, AKilledReplacementOfCrashedBooksLeavesWholeBooks)
{
    constexpr int kOld = 150;
    constexpr int kRestored = 400;
    const QString source = path("source");
    sqlitebooks::MakeBooks(source + QStringLiteral("/Books.db"), kRestored);
    const QString archive = path("books.fxc");
    ASSERT_TRUE(Archive::Backup(source, archive, kPassword).ok);

    const QString scratch = path("scratch");
    auto crashedTarget = [&](const QString& folder) {
        sqlitebooks::MakeCrashedBooks(folder + QStringLiteral("/Books.db"), kOld, scratch);
        writeFile(folder + QStringLiteral("/Books.db-shm"), "an old index");
    };
    auto restoreInChild = [&](const QString& folder) {
        return [&archive, folder] {
            ReportToParent(QStringLiteral("begin"));
            long units = 0;
            const Archive::RestoreResult r =
                Archive::Restore(archive, folder, kPassword, [&units](qint64, qint64, const QString&) {
                    ReportToParent(QString::number(++units));
                    return true;
                });
            return r.ok ? 0 : 3;
        };
    };

    const QString whole = path("whole");
    crashedTarget(whole);
    const CrashRun full = RunForkedCrashChild(restoreInChild(whole), std::nullopt, random);
    ASSERT_TRUE(full.exitedOk) << full.err.constData();
    ASSERT_GE(full.units.size(), 4) << "the entry, the settled books, the side files removed, the new name";
    EXPECT_EQ(sqlitebooks::OpenBooks(whole + QStringLiteral("/Books.db")).bookings, kRestored);

    QSet<int> found;
    for (int killAt = 0; killAt < int(full.units.size()); ++killAt) {
        SCOPED_TRACE("killed after unit " + std::to_string(killAt) + " of " + std::to_string(full.units.size()));
        const QString target = path("target") + QString::number(killAt);
        crashedTarget(target);
        const CrashRun r = RunForkedCrashChild(restoreInChild(target), killAt, random);
        ASSERT_FALSE(r.failed()) << r.err.constData();
        const QString books = target + QStringLiteral("/Books.db");
        const bool journal = QFileInfo::exists(books + QStringLiteral("-journal"));
        const sqlitebooks::BooksState state = sqlitebooks::OpenBooks(books);
        EXPECT_EQ(state.integrity.toStdString(), "ok");
        EXPECT_TRUE(state.bookings == kOld || state.bookings == kRestored) << state.bookings << " bookings";
        EXPECT_FALSE(journal && state.bookings == kRestored) << "the restored books never lie beside the old journal";
        found.insert(state.bookings);
    }
    EXPECT_TRUE(found.contains(kOld)) << "some kill came before the replacement";
}
