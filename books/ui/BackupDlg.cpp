/*
 * Builds the backup dialog on the shared folder-and-password form and adds two rows: one to pick a
 * saved profile and one to name a new one. The constructor wires the widgets and calls FormShow to
 * reset them. Choosing a saved profile moves both trees to that profile's folders. Typing a new
 * name drops the saved choice. bOKClick passes every field to AcceptBackupDialog; only when that
 * yields a request does it copy the paths, name and password into the public results, clear
 * ExitDlg and accept.
 */
#include "books/ui/BackupDlg.h"

#include "books/BackupRestore.h"
#include "books/ui/FolderTree.h"
#include "platform/AppContext.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TBackup::TBackup(AppContext& app, QWidget* parent)
    : FolderPasswordDialog({QStringLiteral("Please select the source directory"), FolderTree::Shows::Folders,
                            QStringLiteral("Source directory")},
                           {QStringLiteral("Please select the backup directory"), FolderTree::Shows::Folders,
                            QStringLiteral("Backup directory")},
                           parent),
      app_(app)
{
    setObjectName(QStringLiteral("TBackup"));
    setWindowTitle(QStringLiteral("Backup"));

    cbSaved = Named(new QComboBox, "cbSaved");
    eSave = Named(new QLineEdit, "eSave");
    AddFormRow(fields_, QStringLiteral("Saved"), cbSaved);
    AddFormRow(fields_, QStringLiteral("New"), eSave);

    // activated fires only on a user's choice, not on FormShow's setCurrentIndex(-1), so a reset
    // never moves the trees.
    connect(cbSaved, &QComboBox::activated, this, [this] { cbSavedChange(); });
    // Once the user types a new name, no saved profile is chosen, so bOKClick sees index -1.
    connect(eSave, &QLineEdit::textEdited, this, [this] { cbSaved->setCurrentIndex(-1); });
    layOut();
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    FormShow();
}

void TBackup::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    cbSaved->clear();
    cbSaved->addItems(BackupProfileNames(app_));
    cbSaved->setCurrentIndex(-1);
    eSave->clear();
    ePassword->clear();
    // ExitDlg stays true until OK succeeds, so any other way of closing reports no result.
    ExitDlg = true;
    // Both trees open where the books are: their folder is what is usually backed up.
    tvSource->selectPath(app_.paths.dataDir());
    tvDestination->selectPath(app_.paths.dataDir());
}

void TBackup::cbSavedChange()
{
    const auto profile = FindBackupProfile(app_, cbSaved->currentText());
    // An unknown or empty name leaves the trees and fields as they are.
    if (!profile)
        return;
    eSave->clear();
    tvSource->selectPath(profile->Source);
    tvDestination->selectPath(profile->Destination);
}

void TBackup::bOKClick()
{
    QByteArray password = ePassword->text().toUtf8();
    // Index -1 means no saved profile is chosen and is passed as an empty name.
    const QString saved = cbSaved->currentIndex() >= 0 ? cbSaved->currentText() : QString();
    auto request = AcceptBackupDialog(app_, saved, eSave->text(), tvSource->selectedPath(),
                                      tvDestination->selectedPath(), password);
    // The local copy goes to Archive::Wipe whether or not a request came back.
    Archive::Wipe(password);
    // On refusal the dialog stays open and ExitDlg stays true.
    if (!request)
        return;
    SourcePath = request->SourcePath;
    BackupPath = request->BackupPath;
    Bezeichnung = request->Bezeichnung;
    Password = request->Password;
    // The request's copy is wiped once Password holds it; the base class wipes Password on reject
    // and on destruction.
    Archive::Wipe(request->Password);
    ePassword->clear();
    ExitDlg = false;
    accept();
}
