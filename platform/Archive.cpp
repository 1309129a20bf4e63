#include "platform/Archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Archive {

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

QString zipOpenError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    const int zipCode = zip_error_code_zip(&error);
    zip_error_fini(&error);
    switch (zipCode) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
        return QStringLiteral("The file is no archive of this program or it is damaged.");
    case ZIP_ER_NOENT:
        return QStringLiteral("The archive does not exist.");
    default:
        return text;
    }
}

QString zipError(zip_t* z)
{
    zip_error_t* e = zip_get_error(z);
    const int code = zip_error_code_zip(e);
    const int sys = zip_error_code_system(e);
    if (code == ZIP_ER_WRONGPASSWD)
        return QStringLiteral("The password is wrong.");
    if (sys == ENOSPC)
        return QStringLiteral("The disk is full.");
    return QString::fromUtf8(zip_error_strerror(e));
}

QString fileError(zip_file_t* f)
{
    zip_error_t* e = zip_file_get_error(f);
    switch (zip_error_code_zip(e)) {
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("The password is wrong.");
    case ZIP_ER_CRC:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
        return QStringLiteral("The entry is damaged.");
    default:
        return QString::fromUtf8(zip_error_strerror(e));
    }
}

bool isDirectoryEntry(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 0 && name[n - 1] == '/';
}

bool isAes(zip_uint16_t method)
{
    return method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192 || method == ZIP_EM_AES_256;
}

// The temporary files libzip leaves beside an archive when it is killed while
// writing: the archive's name, a dot and six characters.
bool isArchiveTemp(const QString& fileName, const QString& archiveName)
{
    return fileName.size() == archiveName.size() + 7 && fileName.startsWith(archiveName + QLatin1Char('.'));
}

void removeLeftoverTemps(const QString& archivePath)
{
    const QFileInfo info(archivePath);
    const QString name = info.fileName();
    const QDir dir = info.absoluteDir();
    for (const QFileInfo& f : dir.entryInfoList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System))
        if (!f.isSymLink() && isArchiveTemp(f.fileName(), name))
            QFile::remove(f.absoluteFilePath());
}

// SQLite's files beside a database: its rollback journal, its write-ahead log and
// the log's index. Beside any other file of the same name they would be taken for
// that file's own and rolled into it.
const QString kSideSuffixes[] = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

bool isSideFile(const QString& fileName)
{
    for (const QString& suffix : kSideSuffixes)
        if (fileName.size() > suffix.size() && fileName.endsWith(suffix))
            return true;
    return false;
}

// The temporary file a restore writes an entry to: ".restore-" and six characters.
const QString kRestoreTempPrefix = QStringLiteral(".restore-");

bool isRestoreTemp(const QString& fileName)
{
    return fileName.size() == kRestoreTempPrefix.size() + 6 && fileName.startsWith(kRestoreTempPrefix);
}

// Removes what a killed restore left in `folder`: its temporary files never stand
// under a real name and are nobody's.
void removeRestoreLeftovers(const QString& folder)
{
    for (const QFileInfo& f : QDir(folder).entryInfoList({kRestoreTempPrefix + QStringLiteral("??????")},
                                                         QDir::Files | QDir::Hidden | QDir::System))
        if (!f.isSymLink() && isRestoreTemp(f.fileName()))
            QFile::remove(f.absoluteFilePath());
}

// Whether the file begins as every SQLite database does. Files of other programs
// may carry names like a database's side files; only a database's are its own.
bool isDatabaseFile(const QByteArray& nativePath)
{
    static const char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char head[sizeof kHeader];
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    return n == ssize_t(sizeof head) && std::memcmp(head, kHeader, sizeof head) == 0;
}

// Opens the database `path` once, so that SQLite rolls back a hot journal beside it
// (or folds its write-ahead log in) and removes it. Empty when the file is settled;
// `notBooks` tells that the file is no sound database, so no journal can save it
// (a file that is no database at all is not opened, so SQLite never takes another
// program's file of a journal's name for its own).
QString settleDatabase(const QString& path, bool* notBooks)
{
    *notBooks = !isDatabaseFile(QFile::encodeName(path));
    if (*notBooks)
        return QStringLiteral("the file is no database");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    QString problem;
    if (rc != SQLITE_OK) {
        *notBooks = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
        problem = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED
                      ? QStringLiteral("the database is in use by another program")
                      : QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    if (sqlite3_close(db) != SQLITE_OK && problem.isEmpty())
        problem = QStringLiteral("the database could not be closed");
    return problem;
}

void syncPath(const QString& path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct CloseState {
    const Progress* progress = nullptr;
    qint64 total = 0;
    bool cancelled = false;
};

void onCloseProgress(zip_t*, double fraction, void* state)
{
    auto* s = static_cast<CloseState*>(state);
    if (s->progress && *s->progress && !s->cancelled)
        if (!(*s->progress)(static_cast<qint64>(fraction * double(s->total)), s->total, QString()))
            s->cancelled = true;
}

int onCloseCancel(zip_t*, void* state) { return static_cast<CloseState*>(state)->cancelled ? 1 : 0; }

// An entry name as a list of path components, or empty when the name may not be
// written below a folder: absolute, with "." or ".." or empty components.
QStringList safeComponents(const QString& name)
{
    QString n = name;
    if (n.endsWith(QLatin1Char('/')))
        n.chop(1);
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QChar(0)))
        return {};
    const QStringList parts = n.split(QLatin1Char('/'));
    for (const QString& p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return {};
    return parts;
}

bool isLinkEntry(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Creates the folders of `parts` (all but the last unless `wholeIsFolder`) below
// `target`, refusing any step that is a link or a file. Returns the folder path or
// a reason in `why`.
QString makeFolders(const QString& target, const QStringList& parts, bool wholeIsFolder, QString* why)
{
    QString path = target;
    const int folders = wholeIsFolder ? int(parts.size()) : int(parts.size()) - 1;
    for (int i = 0; i < folders; ++i) {
        path += QLatin1Char('/') + parts[i];
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                *why = QStringLiteral("the path passes through a link");
                return {};
            }
            if (!S_ISDIR(st.st_mode)) {
                *why = QStringLiteral("a file stands where a folder belongs");
                return {};
            }
        } else if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
    return path;
}

mode_t currentUmask()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// An entry written whole to its temporary file, waiting to be renamed over its
// file once its data is on the disk.
struct ExtractedEntry {
    QString name;       // the entry's name, for the report
    QByteArray temp;    // the temporary file beside the final one
    QString finalPath;
    qint64 index = 0;   // its place in the archive, for the progress
};

// Called after each step of replacing a file that had a database's side files
// beside it.
using ReplaceStep = std::function<void(const ExtractedEntry&)>;

// Entries are read and written in large pieces: one buffer for the whole restore.
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

// Writes one entry to a temporary file in `folder` once the whole entry was read
// and authenticated; the caller syncs and renames it (see PendingEntries).
QString extractEntry(zip_t* z, zip_uint64_t index, const QString& folder, const QString& finalPath, qint64 mtime,
                     const QByteArray& password, mode_t mode, std::vector<char>& buffer, QByteArray* tempPath)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(finalPath).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QStringLiteral("a folder stands where the file belongs");

    zip_file_t* f = zip_fopen_index_encrypted(z, index, 0, password.constData());
    if (!f)
        return zipError(z);

    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.restore-XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        zip_fclose(f);
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    QString problem;
    off64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            problem = fileError(f);
            break;
        }
        if (n == 0)
            break;
        const char* p = buffer.data();
        zip_int64_t left = n;
        while (left > 0) {
            const ssize_t w = ::write(fd, p, size_t(left));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                problem = errno == ENOSPC ? QStringLiteral("the disk is full")
                                          : QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            p += w;
            left -= w;
        }
        if (!problem.isEmpty())
            break;
        // Starts the disk writing this piece while the next one is decrypted, so the
        // sync before the rename finds little left to do. It only starts the writing:
        // the fsync before the rename is what makes the data durable.
        ::sync_file_range(fd, written, off64_t(n), SYNC_FILE_RANGE_WRITE);
        written += off64_t(n);
    }
    const int closeCode = zip_fclose(f);
    if (problem.isEmpty() && closeCode != 0)
        problem = closeCode == ZIP_ER_WRONGPASSWD ? QStringLiteral("The password is wrong.")
                                                   : QStringLiteral("The entry is damaged.");
    if (problem.isEmpty()) {
        if (mtime > 0) {
            struct timespec times[2];
            times[0].tv_sec = times[1].tv_sec = time_t(mtime);
            times[0].tv_nsec = times[1].tv_nsec = 0;
            ::futimens(fd, times);
        }
        // The temporary file was made private; the restored file gets the usual rights.
        ::fchmod(fd, mode);
    }
    if (::close(fd) != 0 && problem.isEmpty())
        problem = QString::fromLocal8Bit(std::strerror(errno));
    if (problem.isEmpty())
        *tempPath = temp;
    else
        ::unlink(temp.constData());
    return problem;
}

// Entries are renamed over their files in batches: every entry of a batch is
// synced first, then each takes its real name, so a crash or power loss leaves
// each file old or restored, never partial. A sync right after each file would
// wait for that file's writing alone (and commit the file system's journal once
// per file); syncing a batch together lets the first sync commit the journal for
// all of them. Only the restored files are synced, not the whole file system, so
// the restore does not wait for what other programs have still to write.
constexpr std::size_t kBatchEntries = 256;
constexpr qint64 kBatchBytes = qint64(64) << 20;

// Puts the temporary file's data and size on the disk: 0, or the error number.
int syncTemp(const QByteArray& temp)
{
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    const int code = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return code;
}

std::vector<int> syncAll(const std::vector<ExtractedEntry>& entries)
{
    std::vector<int> codes;
    codes.reserve(entries.size());
    for (const ExtractedEntry& e : entries)
        codes.push_back(syncTemp(e.temp));
    return codes;
}

// Puts the synced temporary file of `e` under its real name. The side files of a
// database beside the target belong to the old file: rolled into the restored one
// they would ruin it. So the old file is first settled (SQLite rolls its hot
// journal back), then the side files are removed, then the restored file takes the
// name: killed at any moment, the folder holds the old file with its own journal,
// the old file settled, or the restored file with none. Empty, or the reason.
QString replaceFile(const ExtractedEntry& e, const ReplaceStep& step)
{
    const QByteArray finalNative = QFile::encodeName(e.finalPath);
    std::vector<QString> sides;
    QString folderSide;
    for (const QString& suffix : kSideSuffixes) {
        struct stat st {};
        if (::lstat(QFile::encodeName(e.finalPath + suffix).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            folderSide = QFileInfo(e.finalPath + suffix).fileName();
        else
            sides.push_back(e.finalPath + suffix);
    }
    struct stat old {};
    const bool oldIsFile = ::lstat(finalNative.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // Side files matter only where a database is replaced or restored; beside other
    // files they are files of their own and stay.
    if ((!sides.empty() || !folderSide.isEmpty()) && !isDatabaseFile(e.temp)
        && !(oldIsFile && isDatabaseFile(finalNative))) {
        sides.clear();
        folderSide.clear();
    }
    if (!folderSide.isEmpty())
        return QStringLiteral("a folder stands beside it where a database's side file \"%1\" belongs").arg(folderSide);
    if (!sides.empty()) {
        if (oldIsFile) {
            bool notBooks = false;
            const QString problem = settleDatabase(e.finalPath, &notBooks);
            // A file that is no sound database has nothing a journal could save.
            if (!problem.isEmpty() && !notBooks)
                return QStringLiteral("the file it replaces could not be settled with its journal: %1").arg(problem);
            step(e);
        }
        for (const QString& side : sides)
            if (::unlink(QFile::encodeName(side).constData()) != 0 && errno != ENOENT)
                return QStringLiteral("the old side file \"%1\" could not be removed: %2")
                    .arg(QFileInfo(side).fileName(), QString::fromLocal8Bit(std::strerror(errno)));
        syncPath(QFileInfo(e.finalPath).absolutePath(), true);
        step(e);
    }
    if (::rename(e.temp.constData(), finalNative.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!sides.empty())
        step(e);
    return {};
}

// Gives each synced entry its real name, in archive order; an entry that could not
// be synced or replaced is removed and reported.
void renameSynced(const std::vector<ExtractedEntry>& entries, const std::vector<int>& codes, RestoreResult& result,
                  const ReplaceStep& step)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ExtractedEntry& e = entries[i];
        if (codes[i] != 0) {
            ::unlink(e.temp.constData());
            result.failed.append(QStringLiteral("%1: %2").arg(e.name, QString::fromLocal8Bit(std::strerror(codes[i]))));
            continue;
        }
        const QString why = replaceFile(e, step);
        if (!why.isEmpty()) {
            ::unlink(e.temp.constData());
            result.failed.append(QStringLiteral("%1: %2").arg(e.name, why));
        } else {
            ++result.restored;
        }
    }
}

// The extracted entries not yet under their real names. A full batch is synced on
// a second thread while the next entries are extracted, so the restore waits for
// the disk only where the disk is slower than the decryption, and at the end.
// Batches take their names in archive order.
class PendingEntries {
public:
    explicit PendingEntries(ReplaceStep step) : step_(std::move(step)) {}
    PendingEntries(const PendingEntries&) = delete;  // the syncing thread holds `this`
    PendingEntries& operator=(const PendingEntries&) = delete;

    bool holds(const QString& finalPath) const
    {
        return std::any_of(filling_.begin(), filling_.end(),
                           [&](const ExtractedEntry& e) { return e.finalPath == finalPath; });
    }

    void add(ExtractedEntry entry, qint64 bytes, RestoreResult& result)
    {
        filling_.push_back(std::move(entry));
        fillingBytes_ += bytes;
        if (filling_.size() < kBatchEntries && fillingBytes_ < kBatchBytes)
            return;
        finishSyncing(result);
        syncing_ = std::move(filling_);
        filling_.clear();
        fillingBytes_ = 0;
        // Without a free thread the batch is synced when it is finished.
        synced_ = std::async(std::launch::async | std::launch::deferred, [this] { return syncAll(syncing_); });
    }

    // Puts every pending entry under its name.
    void commit(RestoreResult& result)
    {
        const std::vector<int> codes = syncAll(filling_);  // alongside the batch still syncing
        finishSyncing(result);
        renameSynced(filling_, codes, result, step_);
        filling_.clear();
        fillingBytes_ = 0;
    }

private:
    void finishSyncing(RestoreResult& result)
    {
        if (!synced_.valid())
            return;
        renameSynced(syncing_, synced_.get(), result, step_);
        syncing_.clear();
    }

    ReplaceStep step_;
    std::vector<ExtractedEntry> filling_;
    qint64 fillingBytes_ = 0;
    std::vector<ExtractedEntry> syncing_;        // read by the syncing thread until synced_ is ready
    std::future<std::vector<int>> synced_;       // declared last: waits for the thread before syncing_ goes
};

ZipPtr openForReading(const QString& archivePath, QString* error)
{
    if (QFileInfo(archivePath).isDir()) {
        *error = QStringLiteral("The archive is a folder, not a file.");
        return {};
    }
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z)
        *error = zipOpenError(code);
    return ZipPtr(z);
}

// Whether `password` opens the archive, told by the first encrypted entry: opening
// it derives the key and compares the entry's password check value, without
// reading the entry. An entry that opens but does not authenticate is found as
// damaged when it is read. Empty when it opens, else the reason.
QString checkPassword(zip_t* z, const QByteArray& password)
{
    if (password.isEmpty())
        return QStringLiteral("Please enter the password!");
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || isDirectoryEntry(st.name))
            continue;
        if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || !isAes(st.encryption_method))
            continue;
        zip_file_t* f = zip_fopen_index_encrypted(z, zip_uint64_t(i), 0, password.constData());
        if (!f)
            return zipError(z);
        zip_fclose(f);
        return {};
    }
    return {};  // nothing encrypted to check against
}

}  // namespace

void Wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        ::explicit_bzero(secret.data(), size_t(secret.size()));
    secret.clear();
}

QList<SourceFile> CollectSource(const QString& sourceDir, const QString& archivePath)
{
    QList<SourceFile> files;
    QSet<QString> journals;  // side files that may hold a database's unfinished work
    const QDir base(sourceDir);
    const QString archiveCanonical = QFileInfo(archivePath).absoluteFilePath();
    const QString archiveFolder = QFileInfo(archivePath).absolutePath();
    const QString archiveName = QFileInfo(archivePath).fileName();
    QDirIterator it(sourceDir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        const QString entry = base.relativeFilePath(info.absoluteFilePath());
        if (info.isDir()) {
            files.append({entry + QLatin1Char('/'), info.absoluteFilePath(), 0, 0});
            continue;
        }
        if (!info.isFile())
            continue;
        if (info.absoluteFilePath() == archiveCanonical
            || (info.absolutePath() == archiveFolder && isArchiveTemp(info.fileName(), archiveName)))
            continue;
        const QString fileName = info.fileName();
        if (isRestoreTemp(fileName))
            continue;
        if (isSideFile(fileName)) {
            // Only a journal or a log with content can hold what its database lacks.
            if (info.size() > 0 && !fileName.endsWith(QStringLiteral("-shm")))
                journals.insert(info.absoluteFilePath());
            continue;
        }
        files.append({entry, info.absoluteFilePath(), info.size(), info.lastModified().toSecsSinceEpoch()});
    }
    for (SourceFile& f : files)
        f.journal = journals.contains(f.path + QStringLiteral("-journal")) || journals.contains(f.path + QStringLiteral("-wal"));
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.entry < b.entry; });
    return files;
}

BackupResult Backup(const QString& sourceDir, const QString& archivePath, const QByteArray& password,
                    const Progress& progress)
{
    BackupResult result;
    if (!QFileInfo(sourceDir).isDir()) {
        result.error = QStringLiteral("The folder \"%1\" does not exist.").arg(sourceDir);
        return result;
    }
    if (password.isEmpty()) {
        result.error = QStringLiteral("Please enter the password!");
        return result;
    }
    if (!zip_encryption_method_supported(ZIP_EM_AES_128, 1)) {
        result.error = QStringLiteral("This system's archive library cannot encrypt archives.");
        return result;
    }
    if (QFileInfo(archivePath).isDir()) {
        result.error = QStringLiteral("The archive is a folder, not a file.");
        return result;
    }
    removeLeftoverTemps(archivePath);

    const bool existed = QFileInfo::exists(archivePath);
    int code = 0;
    ZipPtr z(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_CHECKCONS, &code));
    if (!z) {
        result.error = zipOpenError(code);
        return result;
    }
    if (existed) {
        const QString problem = checkPassword(z.get(), password);
        if (!problem.isEmpty()) {
            result.error = problem == QStringLiteral("The password is wrong.")
                               ? QStringLiteral("The password does not open the existing archive \"%1\".").arg(archivePath)
                               : problem;
            return result;
        }
    }

    // SQLite's side files and a restore's temporary files are never stored: an
    // archive written before they were left out loses them here.
    for (zip_int64_t i = zip_get_num_entries(z.get(), 0) - 1; i >= 0; --i) {
        const char* stored = zip_get_name(z.get(), zip_uint64_t(i), 0);
        const QString fileName = stored ? QFileInfo(QString::fromUtf8(stored)).fileName() : QString();
        if (stored && !isDirectoryEntry(stored) && (isSideFile(fileName) || isRestoreTemp(fileName))
            && zip_delete(z.get(), zip_uint64_t(i)) != 0) {
            result.error = zipError(z.get());
            return result;
        }
    }

    qint64 toWrite = 0;
    for (SourceFile f : CollectSource(sourceDir, archivePath)) {
        if (f.journal) {
            // Books that crashed are stored as SQLite recovers them, without the
            // journal: opened once, they roll it back.
            bool notBooks = false;
            const QString problem = settleDatabase(f.path, &notBooks);
            if (!problem.isEmpty() && !notBooks) {
                result.unreadable.append(
                    QStringLiteral("%1: the books beside their journal could not be recovered: %2").arg(f.path, problem));
                continue;
            }
            const QFileInfo settled(f.path);
            f.size = settled.size();
            f.mtime = settled.lastModified().toSecsSinceEpoch();
        }
        const QByteArray name = f.entry.toUtf8();
        const zip_int64_t existing = zip_name_locate(z.get(), name.constData(), ZIP_FL_ENC_UTF_8);
        if (f.entry.endsWith(QLatin1Char('/'))) {
            if (existing < 0 && zip_dir_add(z.get(), name.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                result.error = zipError(z.get());
                return result;
            }
            continue;
        }
        if (existing >= 0) {
            zip_stat_t st;
            if (zip_stat_index(z.get(), zip_uint64_t(existing), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
                && (st.valid & ZIP_STAT_MTIME) && qint64(st.size) == f.size) {
                // The archive keeps modification times to two seconds.
                const qint64 diff = f.mtime - qint64(st.mtime);
                if (diff >= -1 && diff <= 1) {
                    ++result.unchanged;
                    continue;
                }
            }
        }
        QFile probe(f.path);
        if (!probe.open(QIODevice::ReadOnly)) {
            result.unreadable.append(QStringLiteral("%1: %2").arg(f.path, probe.errorString()));
            continue;
        }
        probe.close();
        zip_source_t* src = zip_source_file(z.get(), QFile::encodeName(f.path).constData(), 0, -1);
        if (!src) {
            result.unreadable.append(QStringLiteral("%1: %2").arg(f.path, zipError(z.get())));
            continue;
        }
        zip_int64_t index = existing;
        if (existing >= 0) {
            if (zip_file_replace(z.get(), zip_uint64_t(existing), src, ZIP_FL_ENC_UTF_8) != 0) {
                zip_source_free(src);
                result.error = zipError(z.get());
                return result;
            }
            ++result.replaced;
        } else {
            index = zip_file_add(z.get(), name.constData(), src, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(src);
                result.error = zipError(z.get());
                return result;
            }
            ++result.added;
        }
        if (zip_set_file_compression(z.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0
            || zip_file_set_encryption(z.get(), zip_uint64_t(index), ZIP_EM_AES_128, password.constData()) != 0
            || zip_file_set_mtime(z.get(), zip_uint64_t(index), time_t(f.mtime), 0) != 0) {
            result.error = zipError(z.get());
            return result;
        }
        toWrite += f.size;
    }

    CloseState state{&progress, toWrite, false};
    zip_register_progress_callback_with_state(z.get(), 0.001, onCloseProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(z.get(), onCloseCancel, nullptr, &state);
    if (zip_close(z.get()) != 0) {
        if (state.cancelled) {
            result.cancelled = true;
        } else {
            result.error = zipError(z.get());
        }
        return result;  // the unique_ptr discards: libzip removed its temporary file
    }
    z.release();
    syncPath(archivePath, false);
    syncPath(QFileInfo(archivePath).absolutePath(), true);
    if (progress)
        progress(toWrite, toWrite, QString());
    result.ok = true;
    return result;
}

QString CheckPassword(const QString& archivePath, const QByteArray& password)
{
    QString error;
    ZipPtr z = openForReading(archivePath, &error);
    if (!z)
        return error;
    return checkPassword(z.get(), password);
}

QStringList RestoreTargets(const QString& archivePath, const QString& targetDir, QString* error)
{
    QStringList targets;
    ZipPtr z = openForReading(archivePath, error);
    if (!z)
        return targets;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        const QStringList parts = safeComponents(QString::fromUtf8(st.name));
        if (!parts.isEmpty() && !isSideFile(parts.last()) && !isRestoreTemp(parts.last()))
            targets.append(QDir::cleanPath(targetDir + QLatin1Char('/') + parts.join(QLatin1Char('/'))));
    }
    return targets;
}

RestoreResult Restore(const QString& archivePath, const QString& targetDir, const QByteArray& password,
                      const Progress& progress)
{
    RestoreResult result;
    if (password.isEmpty()) {
        result.error = QStringLiteral("Please enter the password!");
        return result;
    }
    ZipPtr z = openForReading(archivePath, &result.error);
    if (!z)
        return result;
    // The first entry's password check value refuses a wrong password before
    // anything is written; whether each entry authenticates is found as it is
    // extracted, so no entry is read twice.
    const QString wrong = checkPassword(z.get(), password);
    if (!wrong.isEmpty()) {
        result.error = wrong;
        return result;
    }
    const QFileInfo target(targetDir);
    if (!target.isDir()) {
        result.error = QStringLiteral("The folder \"%1\" does not exist.").arg(targetDir);
        return result;
    }
    const QString base = target.absoluteFilePath();
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    PendingEntries pending([&](const ExtractedEntry& e) {
        // Each step of a replacement is a point the work can be followed (and
        // stopped by a crash) at; a cancel waits for the next entry.
        if (progress)
            progress(e.index, count, e.name);
    });
    std::vector<char> buffer(kChunkBytes);
    const mode_t fileMode = 0666 & ~currentUmask();
    QSet<QString> cleaned;  // folders freed of what a killed restore left
    auto clean = [&](const QString& folder) {
        if (!cleaned.contains(folder)) {
            cleaned.insert(folder);
            removeRestoreLeftovers(folder);
        }
    };
    clean(base);

    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            result.failed.append(QStringLiteral("#%1: %2").arg(i + 1).arg(zipError(z.get())));
            continue;
        }
        const QString name = QString::fromUtf8(st.name);
        if (progress && !progress(i, count, name)) {
            // What was written so far is restored whole before the rest is listed.
            pending.commit(result);
            result.cancelled = true;
            for (zip_int64_t j = i; j < count; ++j) {
                const char* n = zip_get_name(z.get(), zip_uint64_t(j), 0);
                result.failed.append(QStringLiteral("%1: not restored").arg(n ? QString::fromUtf8(n) : QString()));
            }
            break;
        }
        const QStringList parts = safeComponents(name);
        if (parts.isEmpty()) {
            result.failed.append(QStringLiteral("%1: the name leaves the restore folder").arg(name));
            continue;
        }
        if (!isDirectoryEntry(st.name) && isSideFile(parts.last())) {
            result.failed.append(QStringLiteral("%1: not restored: a database's journal or side file would damage "
                                                "the books beside it").arg(name));
            continue;
        }
        if (!isDirectoryEntry(st.name) && isRestoreTemp(parts.last())) {
            result.failed.append(QStringLiteral("%1: not restored: a temporary file of a restore").arg(name));
            continue;
        }
        if (isLinkEntry(z.get(), zip_uint64_t(i))) {
            result.failed.append(QStringLiteral("%1: links are not restored").arg(name));
            continue;
        }
        QString why;
        if (isDirectoryEntry(st.name)) {
            if (makeFolders(base, parts, true, &why).isEmpty())
                result.failed.append(QStringLiteral("%1: %2").arg(name, why));
            else
                ++result.restored;
            continue;
        }
        if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || !isAes(st.encryption_method)) {
            result.failed.append(QStringLiteral("%1: the entry is not protected by the password").arg(name));
            continue;
        }
        const QString folder = makeFolders(base, parts, false, &why);
        if (folder.isEmpty()) {
            result.failed.append(QStringLiteral("%1: %2").arg(name, why));
            continue;
        }
        clean(folder);
        const qint64 mtime = (st.valid & ZIP_STAT_MTIME) ? qint64(st.mtime) : 0;
        const QString finalPath = folder + QLatin1Char('/') + parts.last();
        // A later entry of the same name replaces an earlier one in archive order.
        if (pending.holds(finalPath))
            pending.commit(result);
        QByteArray temp;
        why = extractEntry(z.get(), zip_uint64_t(i), folder, finalPath, mtime, password, fileMode, buffer, &temp);
        if (!why.isEmpty()) {
            result.failed.append(QStringLiteral("%1: %2").arg(name, why));
            continue;
        }
        pending.add({name, temp, finalPath, i}, (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0, result);
    }
    if (!result.cancelled)
        pending.commit(result);
    if (progress && !result.cancelled)
        progress(count, count, QString());
    syncPath(base, true);
    result.ok = result.failed.isEmpty() && !result.cancelled;
    return result;
}

}  // namespace Archive
