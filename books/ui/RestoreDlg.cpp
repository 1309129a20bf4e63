/*
 * Collects the archive, the folder to restore into and the password, on top of
 * FolderPasswordDialog. FormShow clears the password and points both folder trees at their start
 * folders. bOKClick hands the choices to AcceptRestoreDialog and copies an accepted request into
 * the public results. ExitDlg is true from FormShow on and turns false only when a request was
 * accepted.
 */
#include "books/ui/RestoreDlg.h"

#include "books/BackupRestore.h"
#include "books/ui/FolderTree.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "platform/ui/Skin.h"

#include <QLineEdit>
#include <QPushButton>

TRestore::TRestore(AppContext& app, QWidget* parent)
    : FolderPasswordDialog({QStringLiteral("Please select the backup archive file"), FolderTree::Shows::FoldersAndFiles,
                            QStringLiteral("Backup archive file")},
                           {QStringLiteral("Please select the restore directorys"), FolderTree::Shows::Folders,
                            QStringLiteral("Restore directory")},
                           parent),
      app_(app)
{
    setObjectName(QStringLiteral("TRestore"));
    setWindowTitle(QStringLiteral("Restore"));
    layOut();
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    FormShow();
}

void TRestore::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    ePassword->clear();
    // Set on every showing, so any way out other than an accepted OK reads as not confirmed.
    ExitDlg = true;
    // The archives lie in the backup folder of the latest profile, when there is one.
    if (!tvSource->selectPath(latestBackupFolder()))
        tvSource->selectPath(app_.paths.dataDir());
    tvDestination->selectPath(app_.paths.dataDir());
}

QString TRestore::latestBackupFolder() const
{
    // Without an open books connection there is no BACKUP table to read.
    if (!app_.UniDBConnection1.isOpen())
        return {};
    try {
        // The row inserted last (highest rowid) with a non-blank Destination wins.
        const SqlValue v = app_.UniDBConnection1.scalar(
            QStringLiteral("SELECT Destination FROM BACKUP WHERE trim(coalesce(Destination, '')) <> '' ORDER BY rowid DESC LIMIT 1"));
        return v.isNull() ? QString() : v.toVariant().toString();
    } catch (const DbError&) {
        // Without the profiles the dialog opens at the data folder.
        return {};
    }
}

void TRestore::bOKClick()
{
    // The local copy is wiped right after use, and the request's copy once it is stored, so only
    // Password still holds the text.
    QByteArray password = ePassword->text().toUtf8();
    auto request = AcceptRestoreDialog(app_, tvSource->selectedPath(), tvDestination->selectedPath(), password);
    Archive::Wipe(password);
    // A refused request leaves the dialog open and ExitDlg true.
    if (!request)
        return;
    BackupPathWithArchive = request->BackupPathWithArchive;
    RestorePath = request->RestorePath;
    Password = request->Password;
    Archive::Wipe(request->Password);
    ePassword->clear();
    ExitDlg = false;
    accept();
}
