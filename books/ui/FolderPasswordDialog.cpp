/*
 * Builds the form shared by dialogs that pick two folders and a password. It has three parts: a
 * grid with each tree's caption, path field and tree in one column, a form layout that holds the
 * password row, and a button row. The constructor only creates the layouts. A subclass appends its
 * rows to fields_ and then calls layOut, which stacks the grid, the form and the buttons in the
 * dialog. Every rejection sets ExitDlg, hands Password to Archive::Wipe and clears the field; the
 * destructor wipes Password again.
 */
#include "books/ui/FolderPasswordDialog.h"

#include "platform/Archive.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FormRows.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FolderPasswordDialog::FolderPasswordDialog(const Side& source, const Side& destination, QWidget* parent)
    : QDialog(parent)
{
    tvSource = Named(new FolderTree(source.shows, source.caption), "tvSource");
    tvDestination = Named(new FolderTree(destination.shows, destination.caption), "tvDestination");
    ePassword = Named(new QLineEdit, "ePassword");
    ePassword->setEchoMode(QLineEdit::Password);

    auto* trees = new QGridLayout;
    auto* sourceLabel = new QLabel(source.caption);
    auto* destinationLabel = new QLabel(destination.caption);
    // The buddy ties each caption to its tree, for the mnemonic and for assistive tools.
    sourceLabel->setBuddy(tvSource);
    destinationLabel->setBuddy(tvDestination);
    trees->addWidget(sourceLabel, 0, 0);
    trees->addWidget(destinationLabel, 0, 1);
    // A path field over each tree shows the choice and takes a typed path.
    tvSource->pathField()->setObjectName(QStringLiteral("eSourcePath"));
    tvSource->pathField()->setAccessibleName(source.pathName);
    tvDestination->pathField()->setObjectName(QStringLiteral("eDestinationPath"));
    tvDestination->pathField()->setAccessibleName(destination.pathName);
    trees->addWidget(tvSource->pathField(), 1, 0);
    trees->addWidget(tvDestination->pathField(), 1, 1);
    // Grid rows are 0 for the caption, 1 for the path field and 2 for the tree; column 0 is the
    // source and column 1 the destination.
    trees->addWidget(tvSource, 2, 0);
    trees->addWidget(tvDestination, 2, 1);

    fields_ = new QFormLayout;
    AddFormRow(fields_, QStringLiteral("Password"), ePassword);

    bOK = Named(new QPushButton(QStringLiteral("OK")), "bOK");
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), "bCancel");
    bOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);

    // These layouts stay unparented until layOut, so a subclass can add its rows to fields_ first.
    trees_ = trees;
    buttons_ = buttons;

    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // rejected covers Cancel, Escape and the title bar alike, so each one resets the result.
    connect(this, &QDialog::rejected, this, [this] {
        ExitDlg = true;
        Archive::Wipe(Password);
        ePassword->clear();
    });
}

void FolderPasswordDialog::layOut()
{
    auto* top = new QVBoxLayout(this);
    // Stretch 1 gives the trees all the extra height when the window grows.
    top->addLayout(trees_, 1);
    top->addLayout(fields_);
    top->addLayout(buttons_);
}

FolderPasswordDialog::~FolderPasswordDialog() { Archive::Wipe(Password); }
