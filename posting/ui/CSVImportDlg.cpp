/*
 * Lets the user choose between the accounts import and the transactions import, and starts the
 * chosen one from OK. Accounts go through the showAccountsImport callback. Transactions open
 * TCSVBuchungenImport modally over this chooser, using the program's shared posting engine, which
 * is created here if it does not exist yet.
 */
#include "posting/ui/CSVImportDlg.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Skin.h"
#include "posting/BuchungsErfassung.h"
#include "posting/ui/CSVBuchungenImportDlg.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TCSVImport::TCSVImport(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TCSVImport"));
    setWindowTitle(QStringLiteral("CSV-Imports (First import Accounts)"));

    auto* group = new QGroupBox(QStringLiteral("Import"), this);
    group->setObjectName(QStringLiteral("rgImport"));
    rbAccounts = new QRadioButton(QStringLiteral("Accounts"), group);
    rbAccounts->setObjectName(QStringLiteral("rbAccounts"));
    rbTransactions = new QRadioButton(QStringLiteral("Transactions"), group);
    rbTransactions->setObjectName(QStringLiteral("rbTransactions"));
    // Accounts is preselected, so pressing OK without a choice starts the accounts import first,
    // as the title asks.
    rbAccounts->setChecked(true);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(rbAccounts);
    gl->addWidget(rbTransactions);

    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setDefault(true);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addWidget(bOK, 0, Qt::AlignRight);
    connect(bOK, &QPushButton::clicked, this, &TCSVImport::bOKClick);
}

void TCSVImport::showEvent(QShowEvent* event)
{
    // The skin is applied on every showing, so a colour change made since the last showing is
    // picked up.
    ApplySkin(this, app_.AktSkinColor);
    QDialog::showEvent(event);
}

void TCSVImport::bOKClick()
{
    if (rbAccounts->isChecked()) {
        // If no callback has been wired, choosing Accounts does nothing.
        if (showAccountsImport)
            showAccountsImport(this);
        return;
    }
    // The import drives the program's posting engine, made when the program starts.
    std::shared_ptr<TBuchungsErfassung> engine = app_.windows.BuchungsErfassung;
    // A newly created engine is stored back in app_.windows, so later users share this one instead
    // of making their own.
    if (!engine) {
        engine = std::make_shared<TBuchungsErfassung>(app_);
        app_.windows.BuchungsErfassung = engine;
    }
    // The dialog lives on the stack. RunModal blocks until it closes, the dialog is destroyed on
    // return, and this chooser stays open.
    TCSVBuchungenImport dialog(app_, *engine, this);
    app_.ui->RunModal(QStringLiteral("TCSVBuchungenImport"), &dialog);
}
