#pragma once

#include "platform/Archive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct AppContext;
class BooksWindow;
struct BooksHooks;

// Backup profiles (table BACKUP of the open books) and the Backup and Restore
// commands over the archive layer. The dialogs collect the folders, the profile
// and the password; everything here runs without a display.

struct BackupProfile {
    QString Bezeichnung;
    QString Source;
    QString Destination;
};

// The names of the open books' profiles, in table order; empty without books.
QStringList BackupProfileNames(AppContext& app);
// The profile of exactly this name (the first such row).
std::optional<BackupProfile> FindBackupProfile(AppContext& app, const QString& name);

// What the backup dialog hands over when OK is accepted.
struct BackupRequest {
    QString SourcePath;
    QString BackupPath;
    QString Bezeichnung;
    QByteArray Password;  // wiped by RunBackup
};

// The backup dialog's OK: with `saved` chosen, that profile's name with the folders
// now chosen; else `newName` becomes a new profile row. Refusals are shown through
// app.ui and give nullopt (the dialog stays open): an empty password, an empty or
// unusable name, a missing folder.
std::optional<BackupRequest> AcceptBackupDialog(AppContext& app, const QString& saved, const QString& newName,
                                                const QString& source, const QString& destination,
                                                const QByteArray& password);

// "<backup folder>/<profile>.fxc".
QString BackupArchivePath(const QString& backupPath, const QString& bezeichnung);

// Runs the backup and tells the person how it went ("Backup is accomplished!" only
// when every file was stored). Returns true when the archive was written.
bool RunBackup(AppContext& app, BackupRequest& request, const Archive::Progress& progress = {});

struct RestoreRequest {
    QString BackupPathWithArchive;
    QString RestorePath;
    QByteArray Password;  // wiped by RunRestore
};

// The restore dialog's OK: an empty password is refused with "Please enter the
// password!".
std::optional<RestoreRequest> AcceptRestoreDialog(AppContext& app, const QString& archive, const QString& restorePath,
                                                  const QByteArray& password);

// Runs the restore. When it would write over the open books or their journal, the
// password is checked first and the books are closed (the implicit close) before
// anything is written. "Restore is accomplished!" only when every entry was
// restored; otherwise the entries that were not are listed. Returns true when
// every entry was restored.
bool RunRestore(AppContext& app, BooksWindow& form, const BooksHooks& hooks, RestoreRequest& request,
                const Archive::Progress& progress = {});
