/*
 * Asks for the designation of a repetitive booking. OK or Enter stores the typed text in
 * RBezeichnung, clears ExitDlg and accepts. Cancel rejects and leaves both values as they were.
 * FormShow resets the field for a fresh entry.
 */
#include "posting/ui/RBuchungDlg.h"

#include "platform/AppContext.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRBuchung::TRBuchung(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("RBuchung"));
    setWindowTitle(QStringLiteral("Repetitive booking"));
    eBezeichnung = Named(new QLineEdit, QStringLiteral("eBezeichnung"));
    auto* form = new QFormLayout;
    AddFormRow(form, QStringLiteral("Designation"), eBezeichnung);
    cxButton1 = Named(new QPushButton(QStringLiteral("OK")), QStringLiteral("cxButton1"), QStringLiteral("OK"));
    cxButton2 = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("cxButton2"), QStringLiteral("Cancel"));
    cxButton1->setAutoDefault(false);
    cxButton2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    connect(cxButton1, &QPushButton::clicked, this, &TRBuchung::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TRBuchung::cxButton2Click);
}

void TRBuchung::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // The field is cleared on every call, so a previous designation never carries over, and focus
    // lets the user type at once.
    eBezeichnung->clear();
    eBezeichnung->setFocus();
}

void TRBuchung::cxButton1Click()
{
    // An empty designation is accepted as well; the text is not checked.
    RBezeichnung = eBezeichnung->text();
    // Only OK clears ExitDlg. Cancel, Escape and the title bar leave it unchanged.
    ExitDlg = false;
    accept();
}

void TRBuchung::cxButton2Click() { reject(); }

void TRBuchung::keyPressEvent(QKeyEvent* event)
{
    // Enter acts as OK, since neither button is auto-default.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cxButton1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
