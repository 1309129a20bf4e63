/*
 * Tests the encrypted folder archive and the backup and restore commands built on it. A fixture
 * gives each test fresh source, backup and restored folders under one temporary directory. Helpers
 * write and read files, snapshot whole folder trees for comparison and set modification times.
 * Others build zip archives by hand with libzip, so the restore meets entries the backup never
 * writes: links, escaping paths, unencrypted data and SQLite journals. Most tests back up first,
 * then change files or damage the archive, then restore and compare. The last group drives the
 * commands over the open books and checks their messages, their profile rules and whether the
 * books stay open.
 */
#include "books/BackupRestore.h"
#include "books/BooksLifecycle.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "platform/Archive.h"
#include "support/SqliteBooks.h"
#include "support/TestBooks.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Holds umlauts and a space, so the password travels as UTF-8 bytes beyond ASCII; the archive
// tests and makeArchive's encryption all use it.
const QByteArray kPassword = QByteArrayLiteral("Geheim-äöü 1");

// Creates the parent folders first, so deep paths such as "Berichte/2026/q1.csv" need no separate
// mkpath; a failed ASSERT here returns only from this helper, and gtest still records the failure.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content), content.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing file yields a marker rather than an empty array, so an absent file never compares
    // equal to an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return f.readAll();
}

// Every file below `dir`, relative name -> content; folders end in "/".
QMap<QString, QByteArray> tree(const QString& dir)
{
    QMap<QString, QByteArray> files;
    const QDir base(dir);
    // Hidden and System entries are included so dot files such as ".restore-" leftovers appear in
    // the snapshot; NoDotAndDotDot keeps "." and ".." out.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = base.relativeFilePath(path);
        // A folder is stored as its name plus "/" with empty content, so an empty folder like
        // "Leer" counts in a comparison and a folder never matches a file of the same name.
        if (info.isDir())
            files.insert(rel + QLatin1Char('/'), {});
        else
            files.insert(rel, readFile(path));
    }
    return files;
}

void setMtime(const QString& path, qint64 secs)
{
    // Sets both the access and modification time; tests use it where a changed file keeps its
    // size, so only the time can show the change.
    struct utimbuf times{time_t(secs), time_t(secs)};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// A sample folder: subfolders, an empty one, umlauts, a larger binary file.
void fillSource(const QString& src)
{
    // Large and compressible, with a tail that proves the end of the file survives the round trip.
    writeFile(src + QStringLiteral("/Books.db"), QByteArray(300000, 'x') + QByteArrayLiteral("end"));
    writeFile(src + QStringLiteral("/Berichte/März Übersicht.txt"), QByteArrayLiteral("Grüsse\r\n"));
    writeFile(src + QStringLiteral("/Berichte/2026/q1.csv"), QByteArrayLiteral("a;b\n1;2\n"));
    QByteArray binary;
    // Because 7919 is odd, multiplying by it permutes the values mod 256, so each run of 256 bytes
    // holds every byte value once; for example i = 1 gives 7919 & 0xff = 239.
    for (int i = 0; i < 70000; ++i)
        binary.append(char((i * 7919) & 0xff));
    writeFile(src + QStringLiteral("/bin.dat"), binary);
    // Holds no file, so only the folder entry in tree shows that empty folders come back.
    QDir().mkpath(src + QStringLiteral("/Leer"));
}

// An archive made by hand, with entries the program never writes.
void makeArchive(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries, bool encrypt,
                 const QByteArray& linkName = {})
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, content] : entries) {
        // One extra byte keeps the allocation non-zero when the content is empty; the copy is
        // handed to libzip, which frees it because the last argument of zip_source_buffer is 1.
        void* copy = malloc(size_t(content.size()) + 1);
        memcpy(copy, content.constData(), size_t(content.size()));
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(content.size()), 1);
        // Names are added as UTF-8 and taken as they are, so "../evil" or an absolute path reaches
        // the archive unchanged.
        const zip_int64_t i = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0);
        if (encrypt) {
            ASSERT_EQ(zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_128, kPassword.constData()), 0);
        }
        // Only the entry named linkName gets Unix external attributes with S_IFLNK in the upper 16
        // bits, which marks it as a symbolic link whose content is the target path.
        if (name == linkName) {
            ASSERT_EQ(zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                                       zip_uint32_t(S_IFLNK | 0777) << 16),
                      0);
        }
    }
    // libzip writes the archive only on close, so a failure to write shows up here.
    ASSERT_EQ(zip_close(z), 0);
}

// The names of an archive's entries, in archive order.
QStringList entryNames(const QString& path)
{
    QStringList names;
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    // Returns a marker name when the file does not open, so a comparison fails with readable
    // output instead of passing on an empty list.
    if (!z)
        return {QStringLiteral("<no archive>")};
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0)));
    // Closes the read-only archive without writing anything back.
    zip_discard(z);
    return names;
}

// Flips one byte in the data of the entry `name`, well inside it.
void damageEntry(const QString& archive, const QByteArray& name)
{
    QByteArray bytes = readFile(archive);
    // Takes the first occurrence of the name in the raw bytes and moves 2000 bytes past it into
    // the entry's data.
    const qsizetype at = bytes.indexOf(name) + name.size() + 2000;
    // Guards against a missing name: for "Books.db", indexOf returning -1 gives -1 + 8 + 2000 =
    // 2007, which fails the check against 2008.
    ASSERT_GT(at, name.size() + 2000);
    // XOR with 0x5a always changes the byte, so the entry's data is damaged on every run.
    bytes[at] = char(bytes[at] ^ 0x5a);
    writeFile(archive, bytes);
}

// Each test gets its own QTemporaryDir, removed with the fixture; the archive always lies in the
// backup folder, outside the source.
class BackupRestoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString src() const { return dir.filePath(QStringLiteral("source")); }
    QString dst() const { return dir.filePath(QStringLiteral("backup")); }
    QString out() const { return dir.filePath(QStringLiteral("restored")); }
    QString archive() const { return dst() + QStringLiteral("/Firma.fxc"); }
    void SetUp() override
    {
        QDir().mkpath(src());
        QDir().mkpath(dst());
        QDir().mkpath(out());
    }
};

}  // namespace

TEST_F(BackupRestoreTest, AFolderWithSubfoldersComesBackByteForByte)
{
    fillSource(src());
    const Archive::BackupResult b = Archive::Backup(src(), archive(), kPassword);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    // The sample has four files; its folders, including the empty one, do not count as added.
    EXPECT_EQ(b.added, 4);

    // Every data entry is encrypted with AES-128 and deflated.
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archive()).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(z, nullptr);
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(z, zip_uint64_t(i), 0, &st), 0);
        // Folder entries carry no data, so only file entries are checked for encryption and
        // compression.
        if (QByteArray(st.name).endsWith('/'))
            continue;
        EXPECT_EQ(st.encryption_method, ZIP_EM_AES_128) << st.name;
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
    }
    zip_discard(z);
    // "Grüsse" is the plain text of one source file; finding it in the raw archive bytes would
    // mean a file was stored unencrypted.
    EXPECT_FALSE(readFile(archive()).contains("Grüsse")) << "the content is stored in the clear";

    const Archive::RestoreResult r = Archive::Restore(archive(), out(), kPassword);
    ASSERT_TRUE(r.ok) << r.failed.join(QLatin1Char('\n')).toStdString() << r.error.toStdString();
    // Compares names, folder entries and every byte, so a lost empty folder or a changed line
    // ending would fail.
    EXPECT_EQ(tree(out()), tree(src()));
}

TEST_F(BackupRestoreTest, ASecondBackupReplacesChangedFilesAddsNewOnesAndKeepsDeletedOnes)
{
    writeFile(src() + QStringLiteral("/same.txt"), "same");
    writeFile(src() + QStringLiteral("/changed.txt"), "old");
    writeFile(src() + QStringLiteral("/deleted.txt"), "gone later");
    setMtime(src() + QStringLiteral("/changed.txt"), 1700000000);
    // The first backup records "changed.txt" with the older time, which the second backup compares
    // against.
    ASSERT_TRUE(Archive::Backup(src(), archive(), kPassword).ok);

    writeFile(src() + QStringLiteral("/changed.txt"), "new");  // same size: the time tells
    setMtime(src() + QStringLiteral("/changed.txt"), 1700000100);
    writeFile(src() + QStringLiteral("/sub/added.txt"), "added");
    QFile::remove(src() + QStringLiteral("/deleted.txt"));
    const Archive::BackupResult b = Archive::Backup(src(), archive(), kPassword);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    // Each of the three kept files lands in exactly one count; the deleted file is in none, as the
    // archive keeps its old entry.
    EXPECT_EQ(b.replaced, 1);
    EXPECT_EQ(b.added, 1);
    EXPECT_EQ(b.unchanged, 1);

    ASSERT_TRUE(Archive::Restore(archive(), out(), kPassword).ok);
    EXPECT_EQ(readFile(out() + QStringLiteral("/same.txt")), "same");
    EXPECT_EQ(readFile(out() + QStringLiteral("/changed.txt")), "new");
    EXPECT_EQ(readFile(out() + QStringLiteral("/sub/added.txt")), "added");
    // The file removed from the source still comes back, because the archive only ever adds or
    // replaces entries.
    EXPECT_EQ(readFile(out() + QStringLiteral("/deleted.txt")), "gone later");
}

TEST_F(BackupRestoreTest, LinksAreNotFollowedAndTheArchiveNeverTakesItselfIn)
{
    writeFile(src() + QStringLiteral("/real.txt"), "real");
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("secret.txt")), "outside");
    // A link to a file and a link to a folder, both pointing outside the source, must not bring
    // outside content into the archive.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.txt")), src() + QStringLiteral("/link.txt")));
    ASSERT_TRUE(QFile::link(outside.path(), src() + QStringLiteral("/linkdir")));
    // The backup folder lies inside the source folder.
    const QString inner = src() + QStringLiteral("/Sicherung/Firma.fxc");
    QDir().mkpath(src() + QStringLiteral("/Sicherung"));
    // Named like the archive plus a suffix, the shape of a temporary file left by a killed backup.
    writeFile(inner + QStringLiteral(".ab12CD"), "a temporary file left by a killed backup");

    ASSERT_TRUE(Archive::Backup(src(), inner, kPassword).ok);
    // The second run finds the archive from the first run inside the source and must not store it
    // within itself.
    ASSERT_TRUE(Archive::Backup(src(), inner, kPassword).ok);
    EXPECT_FALSE(QFileInfo::exists(inner + QStringLiteral(".ab12CD"))) << "the leftover is removed";
    ASSERT_TRUE(Archive::Restore(inner, out(), kPassword).ok);
    const QMap<QString, QByteArray> got = tree(out());
    // Only the backup folder and the real file come back: no link, no archive and no leftover.
    EXPECT_EQ(got.keys(), (QStringList{QStringLiteral("Sicherung/"), QStringLiteral("real.txt")}));
}

TEST_F(BackupRestoreTest, AWrongPasswordIsRefusedAndChangesNothing)
{
    writeFile(src() + QStringLiteral("/a.txt"), "a");
    ASSERT_TRUE(Archive::Backup(src(), archive(), kPassword).ok);
    const QByteArray before = readFile(archive());
    // A file already in the target shows that a refused restore writes nothing over it.
    writeFile(out() + QStringLiteral("/a.txt"), "mine");

    const Archive::RestoreResult r = Archive::Restore(archive(), out(), "wrong");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("The password is wrong."));
    EXPECT_EQ(readFile(out() + QStringLiteral("/a.txt")), "mine");

    // Updating the archive with another password would leave it restorable by neither.
    writeFile(src() + QStringLiteral("/b.txt"), "b");
    // Adding files under a different password is refused, and the check against the archive's byte
    // content shows it stays unchanged.
    const Archive::BackupResult b = Archive::Backup(src(), archive(), "another");
    EXPECT_FALSE(b.ok);
    EXPECT_TRUE(b.error.contains(QStringLiteral("does not open the existing archive"))) << b.error.toStdString();
    EXPECT_EQ(readFile(archive()), before);

    EXPECT_FALSE(Archive::Backup(src(), archive(), QByteArray()).ok) << "an empty password protects nothing";
}

TEST_F(BackupRestoreTest, ADamagedEntryNeverLeavesAPartialFile)
{
    writeFile(src() + QStringLiteral("/a.txt"), QByteArray(5000, 'a'));
    writeFile(src() + QStringLiteral("/b.txt"), QByteArray(90000, 'b') + QByteArrayLiteral("tail"));
    ASSERT_TRUE(Archive::Backup(src(), archive(), kPassword).ok);
    // Flip one byte inside the larger entry's data.
    QByteArray bytes = readFile(archive());
    // Moves 200 bytes past the first "b.txt" in the archive's bytes, into that entry's data.
    const qsizetype at = bytes.indexOf("b.txt") + 200;
    ASSERT_GT(at, 200);
    bytes[at] = char(bytes[at] ^ 0x5a);
    writeFile(archive(), bytes);
    // An older version of b in the target must survive the failed entry untouched.
    writeFile(out() + QStringLiteral("/b.txt"), "the old b");

    const Archive::RestoreResult r = Archive::Restore(archive(), out(), kPassword);
    EXPECT_FALSE(r.ok);
    // Only b fails; a, whose data is intact, is still restored.
    ASSERT_EQ(r.failed.size(), 1) << r.failed.join(QLatin1Char('\n')).toStdString() << r.error.toStdString();
    EXPECT_TRUE(r.failed[0].startsWith(QStringLiteral("b.txt: "))) << r.failed[0].toStdString();
    EXPECT_EQ(readFile(out() + QStringLiteral("/b.txt")), "the old b");
    EXPECT_EQ(readFile(out() + QStringLiteral("/a.txt")), QByteArray(5000, 'a'));
    // Exactly a.txt and b.txt: any temporary file of the failed entry would make a third.
    EXPECT_EQ(tree(out()).size(), 2) << "no temporary file stays behind";
}

TEST_F(BackupRestoreTest, HostileEntriesAreRefusedOneByOneAndNothingLeavesTheFolder)
{
    QTemporaryDir outside;
    // A link inside the target that leads outside, so an entry written through "via/" would escape
    // the folder.
    ASSERT_TRUE(QFile::link(outside.path(), out() + QStringLiteral("/via")));
    const QString evilAbs = outside.filePath(QStringLiteral("abs.txt"));
    // One good entry and five hostile ones: a parent escape, a nested parent escape, an absolute
    // path, a path through the link and a link entry pointing outside.
    makeArchive(archive(),
                {{"ok.txt", "fine"},
                 {"../evil", "up"},
                 {"sub/../../evil2", "up"},
                 {evilAbs.toUtf8(), "absolute"},
                 {"via/through-link.txt", "through a link"},
                 {"link", outside.filePath(QStringLiteral("x")).toUtf8()}},
                true, "link");
    const Archive::RestoreResult r = Archive::Restore(archive(), out(), kPassword);
    EXPECT_FALSE(r.ok);
    // Each hostile entry fails on its own while the good one is still restored.
    EXPECT_EQ(r.restored, 1);
    EXPECT_EQ(r.failed.size(), 5) << r.failed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(readFile(out() + QStringLiteral("/ok.txt")), "fine");
    EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // "../evil" taken literally from the restored folder would land in the fixture's temporary
    // directory.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil"))));
    EXPECT_FALSE(QFileInfo(out() + QStringLiteral("/link")).exists());

    // Entries without the password's protection are not trusted either.
    const QString plain = dst() + QStringLiteral("/plain.fxc");
    // Encrypted is false, so the entry lacks the password's protection and is refused as a failed
    // entry.
    makeArchive(plain, {{"p.txt", "plain"}}, false);
    const Archive::RestoreResult p = Archive::Restore(plain, out(), kPassword);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.failed.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(out() + QStringLiteral("/p.txt")));
}

TEST_F(BackupRestoreTest, AFileThatIsNoArchiveIsRefusedAsAWhole)
{
    writeFile(archive(), "this is no archive at all");
    const Archive::RestoreResult r = Archive::Restore(archive(), out(), kPassword);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // A file that is no archive fails as a whole, before anything is written into the target.
    EXPECT_TRUE(QDir(out()).isEmpty());
    // A truncated archive too.
    writeFile(src() + QStringLiteral("/a.txt"), QByteArray(20000, 'a'));
    const QString good = dst() + QStringLiteral("/good.fxc");
    ASSERT_TRUE(Archive::Backup(src(), good, kPassword).ok);
    const QByteArray whole = readFile(good);
    // Keeps only the first half of a valid archive, which must also be refused without writing.
    writeFile(good, whole.left(whole.size() / 2));
    EXPECT_FALSE(Archive::Restore(good, out(), kPassword).ok);
    EXPECT_TRUE(QDir(out()).isEmpty());
}

TEST_F(BackupRestoreTest, CancelLeavesTheArchiveOrTheRestoredFilesWhole)
{
    fillSource(src());
    ASSERT_TRUE(Archive::Backup(src(), archive(), kPassword).ok);
    const QByteArray before = readFile(archive());
    // Changing the books gives the next backup real work, so the cancel falls in the middle of an
    // update.
    writeFile(src() + QStringLiteral("/Books.db"), QByteArray(400000, 'y'));

    int calls = 0;
    const Archive::BackupResult b = Archive::Backup(src(), archive(), kPassword,
                                                    [&](qint64, qint64, const QString&) { return ++calls < 2; });
    EXPECT_TRUE(b.cancelled);
    // A cancelled backup leaves the archive byte for byte as before and no temporary file beside
    // it.
    EXPECT_EQ(readFile(archive()), before);
    EXPECT_EQ(QDir(dst()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file stays";

    const Archive::RestoreResult r = Archive::Restore(archive(), out(), kPassword,
                                                      [](qint64 done, qint64, const QString&) { return done < 3; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.restored, 3);
    // Whatever files exist after the cancel are whole copies of their sources; folder entries are
    // skipped.
    for (auto [name, content] : tree(out()).asKeyValueRange())
        if (!name.endsWith(QLatin1Char('/'))) {
            EXPECT_EQ(content, readFile(src() + QLatin1Char('/') + name)) << name.toStdString();
        }
}

// ---- SQLite's side files: books that crashed, journals in archives

using sqlitebooks::MakeBooks;
using sqlitebooks::MakeCrashedBooks;
using sqlitebooks::OpenBooks;

// The books crashed and the user restores yesterday's backup before opening them:
// the old hot journal must not be rolled into the restored books.
TEST_F(BackupRestoreTest, RestoringOverCrashedBooksLeavesTheRestoredBooksWithoutTheOldJournal)
{
    MakeBooks(src() + QStringLiteral("/Books.db"), 300);
    ASSERT_TRUE(Archive::Backup(src(), archive(), kPassword).ok);
    const QString books = out() + QStringLiteral("/Books.db");
    // Books with 100 bookings and a hot journal beside them stand in the target where the 300
    // bookings are restored.
    MakeCrashedBooks(books, 100, dir.filePath(QStringLiteral("scratch")));
    ASSERT_GT(QFileInfo(books + QStringLiteral("-journal")).size(), 0) << "the fixture has a hot journal";
    // An index file from another program beside the books, which must also go.
    writeFile(books + QStringLiteral("-shm"), "left by another program");

    const Archive::RestoreResult r = Archive::Restore(archive(), out(), kPassword);
    ASSERT_TRUE(r.ok) << r.error.toStdString() << r.failed.join(QLatin1Char('\n')).toStdString();
    // Only the restored books remain: the journal and the index are removed, so SQLite cannot roll
    // the old journal into the new file.
    EXPECT_EQ(tree(out()).keys(), QStringList{QStringLiteral("Books.db")}) << "no side file stays beside the books";
    const auto state = OpenBooks(books);
    EXPECT_EQ(state.integrity.toStdString(), "ok");
    EXPECT_EQ(state.bookings, 300);
}

// An archive that holds journals (by hand, or from before they were left out) is
// restored over good books: the journals are listed as not restored, the books
// stay whole, and the restore does not count them among the files it writes.
TEST_F(BackupRestoreTest, JournalsInAnArchiveAreNeverRestored)
{
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    MakeCrashedBooks(scratch + QStringLiteral("/crashed/Books.db"), 100, scratch);
    const QByteArray journal = readFile(scratch + QStringLiteral("/crashed/Books.db-journal"));
    // The hand-made archive holds only side files: a real hot journal, a log and an index, and no
    // database.
    makeArchive(archive(), {{"Books.db-journal", journal}, {"Sub/x.db-wal", "log"}, {"Sub/x.db-shm", "index"}}, true);
    MakeBooks(out() + QStringLiteral("/Books.db"), 50);

    QString error;
    // None of these entries counts as a file the restore would write.
    EXPECT_TRUE(Archive::RestoreTargets(archive(), out(), &error).isEmpty()) << error.toStdString();
    const Archive::RestoreResult r = Archive::Restore(archive(), out(), kPassword);
    EXPECT_FALSE(r.ok);
    // All three entries are reported as failed, the journal first in archive order, and none
    // reaches the target.
    ASSERT_EQ(r.failed.size(), 3) << r.failed.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.failed[0].startsWith(QStringLiteral("Books.db-journal: not restored"))) << r.failed[0].toStdString();
    EXPECT_EQ(tree(out()).keys(), QStringList{QStringLiteral("Books.db")});
    const auto state = OpenBooks(out() + QStringLiteral("/Books.db"));
    EXPECT_EQ(state.integrity.toStdString(), "ok");
    // The existing books keep their 50 bookings and pass the integrity check.
    EXPECT_EQ(state.bookings, 50);
}

// A backup taken after a crash stores the books as SQLite recovers them and never
// their journal; when that entry is then damaged, nothing is written beside the
// current books.
TEST_F(BackupRestoreTest, ABackupAfterACrashStoresTheRecoveredBooksAndNoJournal)
{
    MakeCrashedBooks(src() + QStringLiteral("/Books.db"), 200, dir.filePath(QStringLiteral("scratch")));
    const Archive::BackupResult b = Archive::Backup(src(), archive(), kPassword);
    ASSERT_TRUE(b.ok) << b.error.toStdString() << b.unreadable.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(b.unreadable.isEmpty());
    // Only the books are stored; reading them for the backup lets SQLite recover them, so no
    // journal entry is made.
    EXPECT_EQ(entryNames(archive()), QStringList{QStringLiteral("Books.db")});
    EXPECT_FALSE(QFileInfo::exists(src() + QStringLiteral("/Books.db-journal"))) << "SQLite rolled it back";

    const Archive::RestoreResult whole = Archive::Restore(archive(), out(), kPassword);
    ASSERT_TRUE(whole.ok) << whole.failed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(OpenBooks(out() + QStringLiteral("/Books.db")).bookings, 200);

    // Damaging the only entry tests the restore over current books that must stay as they are.
    damageEntry(archive(), "Books.db");
    QTemporaryDir current;
    MakeBooks(current.filePath(QStringLiteral("Books.db")), 70);
    const Archive::RestoreResult r = Archive::Restore(archive(), current.path(), kPassword);
    EXPECT_FALSE(r.ok);
    // A damaged entry is reported per file, with an empty error, unlike a wrong password, which
    // sets the error for the whole archive.
    EXPECT_TRUE(r.error.isEmpty()) << "a damaged entry is no wrong password: " << r.error.toStdString();
    EXPECT_EQ(r.failed, QStringList{QStringLiteral("Books.db: The entry is damaged.")});
    // Nothing is written beside the current books, neither a temporary file nor a side file.
    EXPECT_EQ(tree(current.path()).keys(), QStringList{QStringLiteral("Books.db")});
    EXPECT_EQ(OpenBooks(current.filePath(QStringLiteral("Books.db"))).bookings, 70);
}

// Only a database's side files are its own: beside a file of another kind, a file
// named like a journal is left as it is, by the backup and by the restore.
TEST_F(BackupRestoreTest, FilesThatAreNoDatabaseKeepTheirNamesakesBesideThem)
{
    writeFile(src() + QStringLiteral("/Reise"), QByteArray(3000, 'r'));
    // "Reise" is not a database, so a file named like its journal is an ordinary file.
    writeFile(src() + QStringLiteral("/Reise-journal"), QByteArray("day 1: Zermatt\n").repeated(200));
    const Archive::BackupResult b = Archive::Backup(src(), archive(), kPassword);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_TRUE(b.unreadable.isEmpty()) << b.unreadable.join(QLatin1Char('\n')).toStdString();
    // The backup reports nothing unreadable and leaves the journal-named file's content as it was.
    EXPECT_EQ(readFile(src() + QStringLiteral("/Reise-journal")), QByteArray("day 1: Zermatt\n").repeated(200));

    writeFile(out() + QStringLiteral("/Reise"), "old");
    writeFile(out() + QStringLiteral("/Reise-journal"), "the user's own notes");
    ASSERT_TRUE(Archive::Restore(archive(), out(), kPassword).ok);
    EXPECT_EQ(readFile(out() + QStringLiteral("/Reise")), QByteArray(3000, 'r'));
    // The restore replaces "Reise" yet leaves the target's existing journal-named file as it was.
    EXPECT_EQ(readFile(out() + QStringLiteral("/Reise-journal")), "the user's own notes");
}

// A killed restore leaves temporary files: the next restore into that folder
// removes them, and no backup stores them, nor SQLite's side files. An archive
// that holds such entries loses them on its next update.
TEST_F(BackupRestoreTest, LeftoversOfAKilledRestoreAreRemovedAndNeverBackedUp)
{
    writeFile(src() + QStringLiteral("/a.txt"), "a");
    writeFile(src() + QStringLiteral("/Sub/b.txt"), "b");
    // Shaped like a restore's temporary file and hidden, so the backup leaves it out.
    writeFile(src() + QStringLiteral("/.restore-Qq11Ww"), QByteArray(1000, 'q'));
    writeFile(src() + QStringLiteral("/Sub/x.db-wal"), "");
    writeFile(src() + QStringLiteral("/Sub/x.db-shm"), "index");
    // Starts like a restore leftover but has another shape, so it is kept and backed up like any
    // file.
    writeFile(src() + QStringLiteral("/.restore-kept-by-user"), "not a restore's");
    // An existing archive with stale side-file and leftover entries; updating it must drop them.
    makeArchive(archive(), {{"old.db-journal", "stale"}, {"Sub/.restore-Ab12Cd", "stale"}}, true);
    ASSERT_TRUE(Archive::Backup(src(), archive(), kPassword).ok);
    QStringList names = entryNames(archive());
    names.sort();
    // The stale entries, the leftover and the log and index files in Sub are all absent; the
    // user's own file and folder are kept.
    EXPECT_EQ(names, (QStringList{QStringLiteral(".restore-kept-by-user"), QStringLiteral("Sub/"),
                                  QStringLiteral("Sub/b.txt"), QStringLiteral("a.txt")}));

    writeFile(out() + QStringLiteral("/.restore-Ab12Cd"), QByteArray(5000, 'k'));
    writeFile(out() + QStringLiteral("/Sub/.restore-Zz99Yy"), QByteArray(5000, 'k'));
    // "Other" receives nothing from this archive, so its leftover stays, while the leftovers in
    // the folders the restore writes into are removed.
    writeFile(out() + QStringLiteral("/Other/.restore-Yy88Xx"), "not written to: stays");
    const Archive::RestoreResult r = Archive::Restore(archive(), out(), kPassword);
    ASSERT_TRUE(r.ok) << r.failed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tree(out()).keys(),
              (QStringList{QStringLiteral(".restore-kept-by-user"), QStringLiteral("Other/"),
                           QStringLiteral("Other/.restore-Yy88Xx"), QStringLiteral("Sub/"), QStringLiteral("Sub/b.txt"),
                           QStringLiteral("a.txt")}));
}

// ---- the commands over the open books

TEST(BackupCommands, ProfilesAreChosenByExactNameAndNamesMustBePlain)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Profiles"));
    AppContext& app = App();
    QTemporaryDir a, b;
    // "Firma 2" is inserted first with wrong folders, so a lookup of "Firma" that matched by
    // prefix or took the first row would return "/wrong".
    app.UniDBConnection1.exec(QStringLiteral("INSERT INTO BACKUP (Bezeichnung, Source, Destination) VALUES "
                                             "('Firma 2', '/wrong', '/wrong'), ('Firma', :s, :d)"),
                              {{QStringLiteral("s"), a.path()}, {QStringLiteral("d"), b.path()}});
    // Profile names come back in the order the rows were inserted.
    EXPECT_EQ(BackupProfileNames(app), (QStringList{QStringLiteral("Firma 2"), QStringLiteral("Firma")}));
    const auto profile = FindBackupProfile(app, QStringLiteral("Firma"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Source, a.path());

    struct Case {
        const char* newName;
        QByteArray password;
        const char* message;
    };
    // Each case fails on one rule with its own message: an empty password, a blank name, and names
    // with a path separator, "..", or a line break.
    const Case refused[] = {
        {"Neu", "", "Please enter the password!"},
        {"  ", "pw", "Please enter a text for New"},
        {"../Neu", "pw", "Please enter a plain name for the backup, without path separators or control characters."},
        {"a/b", "pw", "Please enter a plain name for the backup, without path separators or control characters."},
        {"..", "pw", "Please enter a plain name for the backup, without path separators or control characters."},
        {"Zeile\nzwei", "pw", "Please enter a plain name for the backup, without path separators or control characters."},
    };
    for (const Case& c : refused) {
        env.ui.messages.clear();
        EXPECT_FALSE(AcceptBackupDialog(app, QString(), QString::fromUtf8(c.newName), a.path(), b.path(), c.password))
            << c.newName;
        EXPECT_EQ(env.ui.lastMessage(), QString::fromUtf8(c.message)) << c.newName;
    }
    // No refused case saved a profile: the table still has the two rows from the start.
    EXPECT_EQ(app.UniDBConnection1.scalar(QStringLiteral("SELECT count(*) FROM BACKUP")).toVariant().toInt(), 2);

    const auto accepted = AcceptBackupDialog(app, QString(), QStringLiteral(" Monat "), a.path(), b.path(), "pw");
    ASSERT_TRUE(accepted);
    // Surrounding spaces are trimmed from a new profile's name before it is stored.
    EXPECT_EQ(accepted->Bezeichnung, QStringLiteral("Monat"));
    EXPECT_TRUE(FindBackupProfile(app, QStringLiteral("Monat")));
    // A saved profile keeps its stored folders; the chosen ones are backed up.
    const auto saved = AcceptBackupDialog(app, QStringLiteral("Firma"), QString(), b.path(), a.path(), "pw");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->SourcePath, b.path());
    EXPECT_EQ(FindBackupProfile(app, QStringLiteral("Firma"))->Source, a.path());
}

TEST(BackupCommands, BackupAndRestoreReportAndWipeThePassword)
{
    TestEnv env;
    AppContext& app = App();
    QTemporaryDir src, dst, out;
    writeFile(src.filePath(QStringLiteral("a.txt")), "a");
    BackupRequest request{src.path(), dst.path(), QStringLiteral("Firma"), "pw"};
    EXPECT_TRUE(RunBackup(app, request));
    // After the run the request's password buffer is empty, so the secret does not stay in memory
    // with the request.
    EXPECT_TRUE(request.Password.isEmpty());
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Backup is accomplished!"));

    RestoreRequest wrong{BackupArchivePath(dst.path(), QStringLiteral("Firma")), out.path(), "nope"};
    // A wrong password fails with the cause in the message and leaves the target folder empty.
    EXPECT_FALSE(RunRestore(app, env.form, BooksHooks{}, wrong));
    EXPECT_TRUE(env.ui.lastMessage().contains(QStringLiteral("The password is wrong."))) << env.ui.lastMessage().toStdString();
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    RestoreRequest right{BackupArchivePath(dst.path(), QStringLiteral("Firma")), out.path(), "pw"};
    EXPECT_TRUE(RunRestore(app, env.form, BooksHooks{}, right));
    EXPECT_TRUE(right.Password.isEmpty());
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Restore is accomplished!"));
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("a.txt"))), "a");
}

TEST(BackupCommands, RestoringOverTheOpenBooksClosesThemFirst)
{
    TestEnv env;
    const QString books = env.createBooks(QStringLiteral("Offen"));
    AppContext& app = App();
    QTemporaryDir dst;
    BackupRequest request{env.paths.dataDir(), dst.path(), QStringLiteral("Daten"), "pw"};
    ASSERT_TRUE(RunBackup(app, request));
    // A row added after the backup: it vanishing after the restore shows the books really were
    // replaced.
    app.UniDBConnection1.exec(QStringLiteral("INSERT INTO BACKUP (Bezeichnung) VALUES ('after the backup')"));

    // A wrong password leaves the books open and untouched.
    RestoreRequest wrong{BackupArchivePath(dst.path(), QStringLiteral("Daten")), env.paths.dataDir(), "nope"};
    EXPECT_FALSE(RunRestore(app, env.form, BooksHooks{}, wrong));
    // The wrong password is found before the books are closed, so they stay connected.
    EXPECT_TRUE(app.BooksConnected);

    RestoreRequest right{BackupArchivePath(dst.path(), QStringLiteral("Daten")), env.paths.dataDir(), "pw"};
    EXPECT_TRUE(RunRestore(app, env.form, BooksHooks{}, right)) << env.ui.lastMessage().toStdString();
    // A successful restore over the data folder leaves the books closed; they are reopened through
    // the open command.
    EXPECT_FALSE(app.BooksConnected);
    // Queues the answer to the file dialog that the open command shows.
    env.ui.fileAnswers.push_back(books);
    ASSERT_TRUE(SpeedButton_Open_Click(app, env.form, BooksHooks{}));
    EXPECT_EQ(app.UniDBConnection1.scalar(QStringLiteral("SELECT count(*) FROM BACKUP")).toVariant().toInt(), 0);
}

// Every failure names the archive and tells the cause in words, not in the
// archive library's terms.
TEST(BackupCommands, FailuresNameTheArchiveAndTheCauseInWords)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Offen"));
    AppContext& app = App();
    QTemporaryDir dst;
    BackupRequest request{env.paths.dataDir(), dst.path(), QStringLiteral("Daten"), "pw"};
    ASSERT_TRUE(RunBackup(app, request));
    const QString archive = BackupArchivePath(dst.path(), QStringLiteral("Daten"));
    const QString folder = dst.filePath(QStringLiteral("Ordner.fxc"));
    // A folder named like an archive, to be chosen as one by restore and by backup.
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        const char* what;
        QString archive;
        QByteArray password;
        QString message;
    };
    // Each case fails before the books are closed, and its message names the archive and states
    // the cause.
    const Case restores[] = {
        {"a folder chosen as the archive", folder, "pw",
         QStringLiteral("The archive \"%1\" cannot be restored: The archive is a folder, not a file.").arg(folder)},
        {"an empty password over the open books", archive, "",
         QStringLiteral("The archive \"%1\" cannot be restored: Please enter the password!").arg(archive)},
        {"a wrong password over the open books", archive, "nope",
         QStringLiteral("The archive \"%1\" cannot be restored: The password is wrong.").arg(archive)},
    };
    for (const Case& c : restores) {
        RestoreRequest r{c.archive, env.paths.dataDir(), c.password};
        EXPECT_FALSE(RunRestore(app, env.form, BooksHooks{}, r)) << c.what;
        EXPECT_EQ(env.ui.lastMessage().toStdString(), c.message.toStdString()) << c.what;
        EXPECT_TRUE(app.BooksConnected) << c.what << ": the books stay open";
    }

    // The name "Ordner" makes the backup's archive path the folder just created, so the backup
    // must refuse it and report the archive unchanged.
    BackupRequest intoFolder{env.paths.dataDir(), dst.path(), QStringLiteral("Ordner"), "pw"};
    EXPECT_FALSE(RunBackup(app, intoFolder));
    EXPECT_EQ(env.ui.lastMessage().toStdString(),
              QStringLiteral("The backup into \"%1\" failed: The archive is a folder, not a file.\nThe archive is as it "
                             "was before.")
                  .arg(folder)
                  .toStdString());
}
