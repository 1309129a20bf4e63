// Arbitrary bytes as an archive to restore, with a fixed password, into a fresh
// folder: the restore may refuse the archive or any entry, but never writes
// outside its folder, never leaves a file under a real name that did not
// authenticate, never writes SQLite's side files, and never crashes or leaks.

#include "platform/Archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir root;  // one scratch area for the whole run
    if (!root.isValid())
        std::abort();
    const QString archive = root.filePath(QStringLiteral("input.fxc"));
    const QString target = root.filePath(QStringLiteral("target"));
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const Archive::RestoreResult r = Archive::Restore(archive, target, QByteArrayLiteral("fuzz-password"));
    // Nothing beside the archive and the restore folder appeared.
    const QStringList top = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (top.size() != 2)
        std::abort();
    // Every file below the folder is a real file (no link) restored from an entry.
    int files = 0;
    QDirIterator it(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            std::abort();
        const QString name = info.fileName();
        if (name.endsWith(QStringLiteral("-journal")) || name.endsWith(QStringLiteral("-wal"))
            || name.endsWith(QStringLiteral("-shm")))
            std::abort();
        if (info.isFile() && !info.fileName().startsWith(QStringLiteral(".restore-")))
            ++files;
    }
    if (files > r.restored)
        std::abort();
    return 0;
}
