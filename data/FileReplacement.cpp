#include "data/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
constexpr qsizetype kBufferBytes = 64 * 1024;

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
}  // namespace

QString FileWriteReason(int errnoValue)
{
    if (errnoValue == ENOSPC || errnoValue == EDQUOT || errnoValue == EFBIG)
        return QStringLiteral("disk full");
    return QString::fromLocal8Bit(std::strerror(errnoValue)).toLower();
}

FileReplacement::FileReplacement(QString target) : target_(QFileInfo(target).absoluteFilePath()) {}

FileReplacement::~FileReplacement()
{
    if (!committed_)
        discard();
}

bool FileReplacement::open()
{
    const QFileInfo info(target_);
    // A hidden name beside the target, so that the rename stays on one file system.
    QByteArray pattern = QFile::encodeName(info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fail(QStringLiteral("the file cannot be created"), errno);
        return false;
    }
    temp_ = QFile::decodeName(pattern);
    // The new file gets the old one's permissions, or those a new file gets.
    struct stat old {};
    if (::stat(QFile::encodeName(target_).constData(), &old) == 0) {
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    sink_.open(QIODevice::WriteOnly);
    return true;
}

bool FileReplacement::write(const char* data, qint64 size)
{
    if (failed_ || fd_ < 0)
        return false;
    buffer_.append(data, qsizetype(size));
    return buffer_.size() < kBufferBytes || flushBuffer();
}

bool FileReplacement::flushBuffer()
{
    const char* p = buffer_.constData();
    qsizetype left = buffer_.size();
    // A short write is no error to the system, but the rest must still go: the
    // next attempt then says why it cannot.
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("the file could not be written"), errno);
            return false;
        }
        p += n;
        left -= n;
    }
    buffer_.clear();
    return true;
}

void FileReplacement::fail(const QString& reason, int errnoValue)
{
    if (failed_)
        return;
    failed_ = true;
    reason_ = errnoValue != 0 ? FileWriteReason(errnoValue) : reason;
}

void FileReplacement::failIncomplete()
{
    struct statvfs disk {};
    const QByteArray folder = QFile::encodeName(QFileInfo(target_).absolutePath());
    const bool diskFull = ::statvfs(folder.constData(), &disk) == 0 && double(disk.f_bavail) * double(disk.f_frsize) < 1024.0 * 1024.0;
    // A limit on the size of the files this program may write acts as a full disk
    // for the writer's own temporary files, which are not to be seen from here.
    rlimit limit {};
    const bool sizeLimit = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    fail(diskFull || sizeLimit ? QStringLiteral("disk full") : QStringLiteral("the file was not written completely"));
}

bool FileReplacement::commit()
{
    if (fd_ < 0 && !failed_)
        fail(QStringLiteral("the file was never opened"));
    if (!failed_ && flushBuffer() && ::fsync(fd_) != 0)
        fail(QStringLiteral("the file could not be written"), errno);
    // On the disk before the name points at it, so that a crash leaves the old
    // file or the whole new one.
    if (fd_ >= 0) {
        if (::close(fd_) != 0)
            fail(QStringLiteral("the file could not be written"), errno);
        fd_ = -1;
    }
    sink_.close();
    if (!failed_ && ::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(target_).constData()) != 0)
        fail(QStringLiteral("the file could not be replaced"), errno);
    if (failed_) {
        discard();
        return false;
    }
    committed_ = true;
    syncFolder(QFileInfo(target_).absolutePath());
    return true;
}

void FileReplacement::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    sink_.close();
    if (!temp_.isEmpty())
        ::unlink(QFile::encodeName(temp_).constData());
}

QString FileReplacement::message() const
{
    return QStringLiteral("The file \"%1\" could not be written: %2. Any earlier file of that name is unchanged.")
        .arg(QDir::toNativeSeparators(target_), reason_.isEmpty() ? QStringLiteral("unknown error") : reason_);
}
