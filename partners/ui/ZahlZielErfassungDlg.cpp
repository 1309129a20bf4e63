/*
 * Enters payment terms one after another: a name, reminder days as free text, discount days and
 * percentage, and a No discount switch. FormShow sets the defaults (30 reminder days, no discount)
 * and runs once from the constructor. Save checks the day count and the name, inserts the term and
 * counts it in saved_. It then clears the fields for the next term and leaves the dialog open,
 * while Cancel rejects it.
 */
#include "partners/ui/ZahlZielErfassungDlg.h"

#include "data/DbMessage.h"
#include "data/Db.h"
#include "partners/PaymentTerms.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TZahlZielErfassung::TZahlZielErfassung(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TZahlZielErfassung"));
    setWindowTitle(QStringLiteral("Enter payment term"));
    eBezeichnung = Named(new QLineEdit, "eBezeichnung");
    eN_Tage = Named(new QLineEdit, "eN_Tage");
    eS_Tage = Named(new QSpinBox, "eS_Tage");
    eS_Tage->setRange(0, 32767);
    eS_Prozent = Named(new QDoubleSpinBox, "eS_Prozent");
    eS_Prozent->setDecimals(2);
    eS_Prozent->setRange(0, 100);
    cbNoDiscount = Named(new QCheckBox(QStringLiteral("No discount")), "cbNoDiscount");

    auto* fields = new QFormLayout;
    AddFormRow(fields, QStringLiteral("Name *"), eBezeichnung);
    AddFormRow(fields, QStringLiteral("Reminder days"), eN_Tage);
    auto* discount = new QGroupBox(QStringLiteral("Discount"));
    auto* discountFields = new QFormLayout(discount);
    AddFormRow(discountFields, QStringLiteral("Payment term"), eS_Tage);
    AddFormRow(discountFields, QStringLiteral("Percentage"), eS_Prozent);
    discountFields->addRow(cbNoDiscount);

    bSave = Named(new QPushButton(QStringLiteral("Save")), "bSave");
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), "bCancel");
    // With no button set to auto-default, Return in a field presses neither Save nor Cancel.
    bSave->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bSave);
    buttons->addWidget(bCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addWidget(discount);
    top->addLayout(buttons);

    connect(cbNoDiscount, &QCheckBox::toggled, this, [this] { cbNoDiscountClick(); });
    // editingFinished comes on Return or when the field loses focus, so a bad value is caught
    // before the user moves on.
    connect(eN_Tage, &QLineEdit::editingFinished, this, [this] { eN_TageChange(); });
    connect(bSave, &QPushButton::clicked, this, [this] { bSaveClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void TZahlZielErfassung::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    eBezeichnung->clear();
    eN_Tage->setText(QStringLiteral("30"));
    eS_Tage->setValue(0);
    eS_Prozent->setValue(0);
    cbNoDiscount->setChecked(false);
    // Called directly because setChecked(false) on a box that is already unchecked emits no
    // toggled, and the discount fields must still end up editable.
    cbNoDiscountClick();
}

void TZahlZielErfassung::cbNoDiscountClick()
{
    const bool none = cbNoDiscount->isChecked();
    // The values are zeroed before the fields are locked, so a term saved with No discount carries
    // 0 days and 0 percent.
    if (none) {
        eS_Tage->setValue(0);
        eS_Prozent->setValue(0);
    }
    eS_Tage->setReadOnly(none);
    eS_Prozent->setReadOnly(none);
    eS_Tage->setEnabled(!none);
    eS_Prozent->setEnabled(!none);
}

void TZahlZielErfassung::eN_TageChange()
{
    bool ok = false;
    // "45 " is trimmed and accepted, while "0", "-3", "abc" or an empty field bring the warning
    // and a reset to 30.
    const int days = eN_Tage->text().trimmed().toInt(&ok);
    if (ok && days > 0)
        return;
    app_.ui->ShowWarning(QString::fromLatin1(kReminderDaysMessage));
    eN_Tage->setText(QStringLiteral("30"));
}

void TZahlZielErfassung::bSaveClick()
{
    // The check runs first and does not stop the save: "abc" is replaced by 30 with a warning, and
    // the term is then saved with 30 days.
    eN_TageChange();
    // A name of only spaces counts as empty, but the stored name is the untrimmed text.
    if (eBezeichnung->text().trimmed().isEmpty()) {
        app_.ui->ShowWarning(QString::fromLatin1(kPaymentTermNameMessage));
        MarkRequired(eBezeichnung, true);
        return;
    }
    MarkRequired(eBezeichnung, false);
    PaymentTerm term{eBezeichnung->text(), eN_Tage->text().trimmed().toInt(), eS_Tage->value(), eS_Prozent->value()};
    try {
        InsertPaymentTerm(app_.UniDBConnection1, term);
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
        // On a database error the fields stay for correction and saved_ does not grow.
        return;
    }
    ++saved_;
    // Ready for the next term.
    eBezeichnung->clear();
    eN_Tage->setText(QStringLiteral("30"));
    eS_Tage->setValue(0);
    eS_Prozent->setValue(0);
}
