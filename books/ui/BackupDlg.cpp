#include "books/ui/BackupDlg.h"

#include "books/BackupRestore.h"
#include "books/ui/FolderTree.h"
#include "platform/AppContext.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TBackup::TBackup(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TBackup"));
    setWindowTitle(QStringLiteral("Backup"));

    tvSource = Named(new FolderTree(FolderTree::Shows::Folders, QStringLiteral("Please select the source directory")),
                     "tvSource");
    tvDestination = Named(
        new FolderTree(FolderTree::Shows::Folders, QStringLiteral("Please select the backup directory")), "tvDestination");
    ePassword = Named(new QLineEdit, "ePassword");
    ePassword->setEchoMode(QLineEdit::Password);
    cbSaved = Named(new QComboBox, "cbSaved");
    eSave = Named(new QLineEdit, "eSave");

    auto* trees = new QGridLayout;
    auto* sourceLabel = new QLabel(QStringLiteral("Please select the source directory"));
    auto* destinationLabel = new QLabel(QStringLiteral("Please select the backup directory"));
    sourceLabel->setBuddy(tvSource);
    destinationLabel->setBuddy(tvDestination);
    trees->addWidget(sourceLabel, 0, 0);
    trees->addWidget(destinationLabel, 0, 1);
    // A path field over each tree shows the choice and takes a typed path.
    tvSource->pathField()->setObjectName(QStringLiteral("eSourcePath"));
    tvSource->pathField()->setAccessibleName(QStringLiteral("Source directory"));
    tvDestination->pathField()->setObjectName(QStringLiteral("eDestinationPath"));
    tvDestination->pathField()->setAccessibleName(QStringLiteral("Backup directory"));
    trees->addWidget(tvSource->pathField(), 1, 0);
    trees->addWidget(tvDestination->pathField(), 1, 1);
    trees->addWidget(tvSource, 2, 0);
    trees->addWidget(tvDestination, 2, 1);

    auto* fields = new QFormLayout;
    AddFormRow(fields, QStringLiteral("Password"), ePassword);
    AddFormRow(fields, QStringLiteral("Saved"), cbSaved);
    AddFormRow(fields, QStringLiteral("New"), eSave);

    bOK = Named(new QPushButton(QStringLiteral("OK")), "bOK");
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), "bCancel");
    bOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);

    auto* top = new QVBoxLayout(this);
    top->addLayout(trees, 1);
    top->addLayout(fields);
    top->addLayout(buttons);

    connect(cbSaved, &QComboBox::activated, this, [this] { cbSavedChange(); });
    connect(eSave, &QLineEdit::textEdited, this, [this] { cbSaved->setCurrentIndex(-1); });
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Escape, the title bar and Cancel all leave ExitDlg true.
    connect(this, &QDialog::rejected, this, [this] {
        ExitDlg = true;
        Archive::Wipe(Password);
        ePassword->clear();
    });
    FormShow();
}

TBackup::~TBackup() { Archive::Wipe(Password); }

void TBackup::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    cbSaved->clear();
    cbSaved->addItems(BackupProfileNames(app_));
    cbSaved->setCurrentIndex(-1);
    eSave->clear();
    ePassword->clear();
    ExitDlg = true;
    // Both trees open where the books are: their folder is what is usually backed up.
    tvSource->selectPath(app_.paths.dataDir());
    tvDestination->selectPath(app_.paths.dataDir());
}

void TBackup::cbSavedChange()
{
    const auto profile = FindBackupProfile(app_, cbSaved->currentText());
    if (!profile)
        return;
    eSave->clear();
    tvSource->selectPath(profile->Source);
    tvDestination->selectPath(profile->Destination);
}

void TBackup::bOKClick()
{
    QByteArray password = ePassword->text().toUtf8();
    const QString saved = cbSaved->currentIndex() >= 0 ? cbSaved->currentText() : QString();
    auto request = AcceptBackupDialog(app_, saved, eSave->text(), tvSource->selectedPath(),
                                      tvDestination->selectedPath(), password);
    Archive::Wipe(password);
    if (!request)
        return;
    SourcePath = request->SourcePath;
    BackupPath = request->BackupPath;
    Bezeichnung = request->Bezeichnung;
    Password = request->Password;
    Archive::Wipe(request->Password);
    ePassword->clear();
    ExitDlg = false;
    accept();
}
