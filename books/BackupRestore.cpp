/*
 * Turns what the backup and restore dialogs collect into checked requests and runs them through
 * the archive layer, reporting each outcome through app.ui. Backup profiles are rows of table
 * BACKUP on UniDBConnection1 and are read or added only while books are connected.
 * AcceptBackupDialog or AcceptRestoreDialog builds a request, which RunBackup or RunRestore then
 * carries out, wiping its password before any of their returns. Before a restore writes the open
 * books' file, the password is checked and the books are closed through sbCloseClick.
 */
#include "books/BackupRestore.h"

#include "books/BooksLifecycle.h"
#include "data/Db.h"
#include "data/FileNames.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"

#include <QDir>
#include <QFileInfo>

namespace {

// At most this many names go into a message; the rest are only counted.
constexpr int kMaxListed = 20;

// A list of names for a message, cut after a screenful.
QString listed(const QStringList& items)
{
    // mid copes with lists shorter than the limit. Example: 25 items give the first 20 lines and
    // then "... and 5 more".
    QStringList shown = items.mid(0, kMaxListed);
    if (items.size() > kMaxListed)
        shown.append(QStringLiteral("... and %1 more").arg(items.size() - kMaxListed));
    return shown.join(QLatin1Char('\n'));
}

// Whether the restore writes the open books' file (their side files it never writes).
bool touchesOpenBooks(const AppContext& app, const QStringList& targets)
{
    // Without connected books, or with no path recorded for them, there is nothing open to
    // overwrite.
    if (!app.BooksConnected || app.AktBuchhaltung.DBPath.isEmpty())
        return false;
    const QFileInfo books(app.AktBuchhaltung.DBPath);
    // canonicalFilePath is empty for a file that does not exist, so the absolute path stands in
    // for the comparison.
    const QString file = books.canonicalFilePath().isEmpty() ? books.absoluteFilePath() : books.canonicalFilePath();
    for (const QString& t : targets) {
        const QFileInfo target(t);
        // A target need not exist yet, so only its folder is resolved through links and the file
        // name is appended; an unresolvable folder falls back to the plain absolute path.
        const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
        const QString path = folder.isEmpty() ? target.absoluteFilePath() : folder + QLatin1Char('/') + target.fileName();
        // Only the books' own file is compared, and one matching target is enough.
        if (path == file)
            return true;
    }
    return false;
}

}  // namespace

QStringList BackupProfileNames(AppContext& app)
{
    QStringList names;
    // BACKUP belongs to the open books, so without them the list is empty.
    if (!app.BooksConnected)
        return names;
    Query q(app.UniDBConnection1, QStringLiteral("SELECT Bezeichnung FROM BACKUP ORDER BY rowid"));
    while (q.next())
        names.append(q.text(QStringLiteral("Bezeichnung")));
    return names;
}

std::optional<BackupProfile> FindBackupProfile(AppContext& app, const QString& name)
{
    if (!app.BooksConnected)
        return std::nullopt;
    Query q(app.UniDBConnection1,
            QStringLiteral("SELECT Bezeichnung, Source, Destination FROM BACKUP WHERE Bezeichnung = :n ORDER BY rowid LIMIT 1"));
    q.bind(QStringLiteral("n"), name);
    if (!q.next())
        return std::nullopt;
    return BackupProfile{q.text(QStringLiteral("Bezeichnung")), q.text(QStringLiteral("Source")),
                         q.text(QStringLiteral("Destination"))};
}

QString BackupArchivePath(const QString& backupPath, const QString& bezeichnung)
{
    // Example: backupPath "/b" and name "Weekly" give "/b/Weekly.fxc".
    return QDir(backupPath).filePath(bezeichnung + QStringLiteral(".fxc"));
}

std::optional<BackupRequest> AcceptBackupDialog(AppContext& app, const QString& saved, const QString& newName,
                                                const QString& source, const QString& destination,
                                                const QByteArray& password)
{
    // The checks run in this order and stop at the first failure, so only one warning is shown per
    // click.
    if (password.isEmpty()) {
        app.ui->ShowWarning(QStringLiteral("Please enter the password!"));
        return std::nullopt;
    }
    // isDir is false for a path that does not exist, so a typed but missing folder is refused here
    // too.
    if (source.isEmpty() || !QFileInfo(source).isDir()) {
        app.ui->ShowWarning(QStringLiteral("Please select the source directory!"));
        return std::nullopt;
    }
    if (destination.isEmpty() || !QFileInfo(destination).isDir()) {
        app.ui->ShowWarning(QStringLiteral("Please select the backup directory!"));
        return std::nullopt;
    }
    BackupRequest request{source, destination, QString(), password};
    // A chosen saved profile wins over newName and is used without the name checks below; no row
    // is written, and the folders are those now in the dialog, not the ones stored in the profile.
    if (!saved.isEmpty()) {
        request.Bezeichnung = saved;
        return request;
    }
    const QString name = newName.trimmed();
    if (name.isEmpty()) {
        app.ui->ShowWarning(QStringLiteral("Please enter a text for New"));
        return std::nullopt;
    }
    // The name becomes the archive's file name, so it must stay inside the backup folder.
    if (!IsPlainFileName(name) || QFile::encodeName(name).size() > 240) {
        app.ui->ShowWarning(
            QStringLiteral("Please enter a plain name for the backup, without path separators or control characters."));
        return std::nullopt;
    }
    request.Bezeichnung = name;
    // Without books no profile is kept, but the request still goes ahead; a name already in the
    // table gets a second row, which FindBackupProfile never returns.
    if (app.BooksConnected) {
        app.UniDBConnection1.exec(
            QStringLiteral("INSERT INTO BACKUP (Bezeichnung, Source, Destination) VALUES (:b, :s, :d)"),
            {{QStringLiteral("b"), name}, {QStringLiteral("s"), source}, {QStringLiteral("d"), destination}});
    }
    return request;
}

bool RunBackup(AppContext& app, BackupRequest& request, const Archive::Progress& progress)
{
    const QString archive = BackupArchivePath(request.BackupPath, request.Bezeichnung);
    Archive::BackupResult r = Archive::Backup(request.SourcePath, archive, request.Password, progress);
    // Wiped right after the archive call whatever its outcome, so none of the returns below still
    // holds the password.
    Archive::Wipe(request.Password);
    // Cancellation is checked before ok, so a cancelled run is reported as cancelled rather than
    // as a failure.
    if (r.cancelled) {
        app.ui->ShowMessage(QStringLiteral("The backup was cancelled. The archive \"%1\" is as it was before.").arg(archive));
        return false;
    }
    if (!r.ok) {
        app.ui->ShowWarning(QStringLiteral("The backup into \"%1\" failed: %2\nThe archive is as it was before.")
                                .arg(archive, r.error));
        return false;
    }
    // Unreadable files do not stop the archive from being written, so this still returns true,
    // with a warning in place of the success message.
    if (!r.unreadable.isEmpty()) {
        app.ui->ShowWarning(QStringLiteral("The backup \"%1\" was written, but these files could not be read and are "
                                           "not in it:\n%2")
                                .arg(archive, listed(r.unreadable)));
        return true;
    }
    app.ui->ShowMessage(QStringLiteral("Backup is accomplished!"));
    return true;
}

std::optional<RestoreRequest> AcceptRestoreDialog(AppContext& app, const QString& archive, const QString& restorePath,
                                                  const QByteArray& password)
{
    if (password.isEmpty()) {
        app.ui->ShowWarning(QStringLiteral("Please enter the password!"));
        return std::nullopt;
    }
    if (archive.isEmpty() || !QFileInfo(archive).isFile()) {
        app.ui->ShowWarning(QStringLiteral("Please select the backup archive file!"));
        return std::nullopt;
    }
    if (restorePath.isEmpty() || !QFileInfo(restorePath).isDir()) {
        app.ui->ShowWarning(QStringLiteral("Please select the restore directory!"));
        return std::nullopt;
    }
    return RestoreRequest{archive, restorePath, password};
}

bool RunRestore(AppContext& app, BooksWindow& form, const BooksHooks& hooks, RestoreRequest& request,
                const Archive::Progress& progress)
{
    QString error;
    // All targets are listed before anything is written, so the open-books check sees every path
    // the restore would write.
    const QStringList targets = Archive::RestoreTargets(request.BackupPathWithArchive, request.RestorePath, &error);
    // Failure is signalled by the error text, not by the list.
    if (!error.isEmpty()) {
        Archive::Wipe(request.Password);
        app.ui->ShowWarning(QStringLiteral("The archive \"%1\" cannot be restored: %2").arg(request.BackupPathWithArchive, error));
        return false;
    }
    if (touchesOpenBooks(app, targets)) {
        // Writing under the open books would corrupt them: close them first, but
        // only once the archive is known to open with this password.
        const QString wrong = Archive::CheckPassword(request.BackupPathWithArchive, request.Password);
        // CheckPassword gives an empty string when the password opens the archive, otherwise the
        // reason it does not.
        if (!wrong.isEmpty()) {
            Archive::Wipe(request.Password);
            app.ui->ShowWarning(
                QStringLiteral("The archive \"%1\" cannot be restored: %2").arg(request.BackupPathWithArchive, wrong));
            return false;
        }
        // The close clears BooksConnected and the other books flags and shows the logo page, so
        // the restore below runs with no books open.
        sbCloseClick(app, form, hooks);
    }
    Archive::RestoreResult r = Archive::Restore(request.BackupPathWithArchive, request.RestorePath, request.Password, progress);
    Archive::Wipe(request.Password);
    // error is checked before cancelled and ok, and each case gets its own message and returns
    // false.
    if (!r.error.isEmpty()) {
        app.ui->ShowWarning(
            QStringLiteral("The archive \"%1\" cannot be restored: %2").arg(request.BackupPathWithArchive, r.error));
        return false;
    }
    // On cancel, r.failed holds the entries not restored, shown cut to a screenful.
    if (r.cancelled) {
        app.ui->ShowMessage(QStringLiteral("The restore was cancelled. The files restored so far are whole; these "
                                           "entries were not restored:\n%1")
                                .arg(listed(r.failed)));
        return false;
    }
    if (!r.ok) {
        app.ui->ShowWarning(QStringLiteral("These entries were not restored:\n%1").arg(listed(r.failed)));
        return false;
    }
    app.ui->ShowMessage(QStringLiteral("Restore is accomplished!"));
    return true;
}
