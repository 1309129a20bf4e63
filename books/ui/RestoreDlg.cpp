#include "books/ui/RestoreDlg.h"

#include "books/BackupRestore.h"
#include "books/ui/FolderTree.h"
#include "data/Db.h"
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
    // A path field over each tree shows the choice and takes a typed path.
    tvSource->pathField()->setObjectName(QStringLiteral("eSourcePath"));
    tvSource->pathField()->setAccessibleName(QStringLiteral("Backup archive file"));
    tvDestination->pathField()->setObjectName(QStringLiteral("eDestinationPath"));
    tvDestination->pathField()->setAccessibleName(QStringLiteral("Restore directory"));
    trees->addWidget(tvSource->pathField(), 1, 0);
    trees->addWidget(tvDestination->pathField(), 1, 1);
    trees->addWidget(tvSource, 2, 0);
    trees->addWidget(tvDestination, 2, 1);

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
    // The archives lie in the backup folder of the latest profile, when there is one.
    if (!tvSource->selectPath(latestBackupFolder()))
        tvSource->selectPath(app_.paths.dataDir());
    tvDestination->selectPath(app_.paths.dataDir());
}

QString TRestore::latestBackupFolder() const
{
    if (!app_.UniDBConnection1.isOpen())
        return {};
    try {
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
