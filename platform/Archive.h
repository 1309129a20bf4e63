#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Password-protected archives of a folder: ZIP files whose entries are compressed
// with the fastest deflate and encrypted with AES-128 (salted and authenticated,
// so a wrong password or a damaged entry is detected). Entry names are relative
// to the archived folder, with "/" between folders, in UTF-8.
namespace Archive {

// Called as the work goes on: `done` of `total` units (bytes for a backup, entries
// for a restore) and the entry being worked on. Returning false cancels. A restore
// also calls it after each step of replacing a file that had a database's side
// files beside it (`done` unchanged); a cancel there takes effect at the next entry.
using Progress = std::function<bool(qint64 done, qint64 total, const QString& entry)>;

struct BackupResult {
    bool ok = false;          // the archive was written (possibly without the `unreadable` files)
    bool cancelled = false;   // stopped by the user: the archive is as it was before
    QString error;            // why the archive could not be written (empty when ok or cancelled)
    QStringList unreadable;   // "<file>: <reason>" for every source file left out
    int added = 0;
    int replaced = 0;
    int unchanged = 0;
};

struct RestoreResult {
    bool ok = false;          // every entry was restored
    bool cancelled = false;
    QString error;            // the archive as a whole could not be read
    QStringList failed;       // "<entry>: <reason>" for every entry not restored
    int restored = 0;
};

// The entry names the backup of `sourceDir` would store, with their files, in a
// stable order. Symbolic links are neither followed nor stored; `archivePath` and
// its temporary files are left out when they lie inside the folder, and so are
// SQLite's side files ("-journal", "-wal", "-shm") and a restore's temporary files.
struct SourceFile {
    QString entry;
    QString path;
    qint64 size = 0;
    qint64 mtime = 0;      // seconds since the epoch
    bool journal = false;  // a journal or log with content lies beside it
};
QList<SourceFile> CollectSource(const QString& sourceDir, const QString& archivePath);

// Backs `sourceDir` up into `archivePath`. A missing archive is created with every
// file; an existing one is updated: files whose size or modification time differ
// from their entry are replaced, new files are added, entries of files deleted
// since stay. An existing archive is first checked against the password. A file
// with a journal beside it is opened once as a database first, so that SQLite
// rolls back what a crash left unfinished, and is stored as recovered. The
// archive is written under a temporary name and renamed into place when complete,
// so a failure, a cancel or a crash leaves the old archive as it was.
BackupResult Backup(const QString& sourceDir, const QString& archivePath, const QByteArray& password,
                    const Progress& progress = {});

// Restores every entry of `archivePath` below `targetDir`, creating folders and
// overwriting files of the same name. Each file is written to a temporary file in
// its folder and renamed into place only after its entry authenticated, so no
// partial or damaged file ever stands under a real name. Entries whose name would
// leave the folder (absolute, "..", links, through a link in the folder), that are
// not encrypted, or that are SQLite's side files or a restore's temporary files are
// refused one by one. A file replaced where a database's side files lie beside it
// is settled first and loses them (see replaceFile). The temporary files a killed
// restore left in the folders written to are removed. The password is checked on
// the first encrypted entry as it is opened. A cancel stops between entries.
RestoreResult Restore(const QString& archivePath, const QString& targetDir, const QByteArray& password,
                      const Progress& progress = {});

// Whether `password` opens the archive: the first encrypted entry is opened, which
// checks the password without reading the entry. An empty text when it does, else
// the reason.
QString CheckPassword(const QString& archivePath, const QByteArray& password);

// The paths below `targetDir` that a restore of the archive would write (side files
// and temporary files, never written, are not among them).
QStringList RestoreTargets(const QString& archivePath, const QString& targetDir, QString* error);

// Overwrites the password's bytes before it is released.
void Wipe(QByteArray& secret);

}  // namespace Archive
