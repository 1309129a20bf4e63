#include "books/ui/RestoreDlg.h"

#include "books/BackupRestore.h"
#include "books/ui/FolderTree.h"
#include "platform/AppContext.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRestore::TRestore(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TRestore"));
    setWindowTitle(QStringLiteral("Restore"));

    tvSource = Named(new FolderTree(FolderTree::Shows::FoldersAndFiles,
                                    QStringLiteral("Please select the backup archive file")),
                     "tvSource");
    tvDestination = Named(
        new FolderTree(FolderTree::Shows::Folders, QStringLiteral("Please select the restore directorys")),
        "tvDestination");
    ePassword = Named(new QLineEdit, "ePassword");
    ePassword->setEchoMode(QLineEdit::Password);

    auto* trees = new QGridLayout;
    auto* sourceLabel = new QLabel(QStringLiteral("Please select the backup archive file"));
    auto* destinationLabel = new QLabel(QStringLiteral("Please select the restore directorys"));
    sourceLabel->setBuddy(tvSource);
    destinationLabel->setBuddy(tvDestination);
    trees->addWidget(sourceLabel, 0, 0);
    trees->addWidget(destinationLabel, 0, 1);
    trees->addWidget(tvSource, 1, 0);
    trees->addWidget(tvDestination, 1, 1);

    auto* fields = new QFormLayout;
    AddFormRow(fields, QStringLiteral("Password"), ePassword);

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

    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, [this] {
        ExitDlg = true;
        Archive::Wipe(Password);
        ePassword->clear();
    });
    FormShow();
}

TRestore::~TRestore() { Archive::Wipe(Password); }

void TRestore::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    ePassword->clear();
    ExitDlg = true;
    tvDestination->selectPath(app_.paths.dataDir());
}

void TRestore::bOKClick()
{
    QByteArray password = ePassword->text().toUtf8();
    auto request = AcceptRestoreDialog(app_, tvSource->selectedPath(), tvDestination->selectedPath(), password);
    Archive::Wipe(password);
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
