/*
 * Edits one VAT code: a new one when originalCode_ is empty, otherwise the stored code read back
 * in FormShow. The type radio buttons decide which of the two account lists is enabled, and
 * switching clears both selections. bSaveClick collects the fields into a VatCodeInput and shows
 * CheckVatCode's refusal as a warning. Otherwise it writes through WriteVatCode with the original
 * code, then clears the fields and accepts. Cancel clears and rejects.
 */
#include "books/ui/MwStDAErfassungDlg.h"

#include "data/DbMessage.h"
#include "books/MasterData.h"
#include "data/Money.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Read as typed, like an amount: "7.7" or "7,7", nothing guessed.
std::optional<double> readPercent(const QString& text)
{
    // Any status other than ok gives nullopt, so in.percent carries no value for text that cannot
    // be read.
    const ParsedMoney p = Money::read(text);
    return p.ok() ? std::optional<double>(p.value.toDouble()) : std::nullopt;
}
}  // namespace

TMwStDAErfassung::TMwStDAErfassung(AppContext& app, const QString& originalCode, QWidget* parent)
    : QDialog(parent), app_(app), originalCode_(originalCode)
{
    setObjectName(QStringLiteral("MwStDAErfassung"));
    setWindowTitle(QStringLiteral("VAT"));
    eCode = Named(new QLineEdit, QStringLiteral("eCode"));
    eBeschreibung = Named(new QLineEdit, QStringLiteral("eBeschreibung"));
    eProzent = Named(new QLineEdit, QStringLiteral("eProzent"));
    rgType = Named(new QGroupBox(QStringLiteral("Please select the type of the tax account")), QStringLiteral("rgType"),
                   QStringLiteral("Please select the type of the tax account"));
    rbVatMinus = Named(new QRadioButton(QStringLiteral("VAT minus")), QStringLiteral("rbVatMinus"), QStringLiteral("VAT minus"));
    rbVat = Named(new QRadioButton(QStringLiteral("VAT")), QStringLiteral("rbVat"), QStringLiteral("VAT"));
    auto* types = new QHBoxLayout(rgType);
    types->addWidget(rbVatMinus);
    types->addWidget(rbVat);
    cbVorsteuerKonto = Named(new QComboBox, QStringLiteral("cbVorsteuerKonto"));
    cbUStKonto = Named(new QComboBox, QStringLiteral("cbUStKonto"));
    cNetto = Named(new QCheckBox(QStringLiteral("Net")), QStringLiteral("cNetto"), QStringLiteral("Net"));
    cSkonto = Named(new QCheckBox(QStringLiteral("Discount")), QStringLiteral("cSkonto"), QStringLiteral("Discount"));

    auto* form = new QFormLayout;
    AddFormRow(form, QStringLiteral("VAT Code *"), eCode);
    AddFormRow(form, QStringLiteral("Description"), eBeschreibung);
    AddFormRow(form, QStringLiteral("Percentage *"), eProzent);
    form->addRow(rgType);
    AddFormRow(form, QStringLiteral("VAT minus account"), cbVorsteuerKonto);
    AddFormRow(form, QStringLiteral("VAT account"), cbUStKonto);
    auto* checks = new QHBoxLayout;
    checks->addWidget(cNetto);
    checks->addWidget(cSkonto);
    checks->addStretch(1);
    form->addRow(checks);

    bSave = Named(new QPushButton(QStringLiteral("Save")), QStringLiteral("bSave"), QStringLiteral("Save"));
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("bCancel"), QStringLiteral("Cancel"));
    bSave->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bSave);
    buttons->addWidget(bCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    // Only rbVatMinus is connected: both radio buttons share rgType as parent and so exclude each
    // other, and checking rbVat therefore also toggles rbVatMinus off.
    connect(rbVatMinus, &QRadioButton::toggled, this, [this](bool on) { rgTypeChanged(on); });
    connect(bSave, &QPushButton::clicked, this, &TMwStDAErfassung::bSaveClick);
    connect(bCancel, &QPushButton::clicked, this, &TMwStDAErfassung::bCancelClick);
}

void TMwStDAErfassung::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // clearFields empties both combo boxes first, so showing again does not add the account items
    // twice.
    clearFields();
    Connection& db = app_.UniDBConnection1;
    try {
        // Each list comes from VatAccountItems with its own type flag; a DbError stops the filling
        // part-way and is shown.
        cbVorsteuerKonto->addItems(VatAccountItems(db, QStringLiteral("V")));
        cbUStKonto->addItems(VatAccountItems(db, QStringLiteral("M")));
        if (!originalCode_.isEmpty()) {
            // When no row is found the fields stay as clearFields left them.
            if (const std::optional<VatCodeRow> row = ReadVatCode(db, originalCode_)) {
                eCode->setText(row->code);
                eBeschreibung->setText(row->description);
                // The percentage is shown with two decimals, so 7.7 appears as "7.70".
                eProzent->setText(QString::number(row->percent, 'f', 2));
                cNetto->setChecked(row->netto);
                cSkonto->setChecked(row->skonto);
            }
        }
    } catch (const DbError& e) {
        app_.ui->ShowMessage(DbErrorText(e));
    }
    // The type starts at "VAT": only the output-tax list is open, nothing chosen.
    rbVat->setChecked(true);
    // setChecked emits no toggled signal when neither button was checked before, so the lists are
    // set up by a direct call.
    rgTypeChanged(false);
}

void TMwStDAErfassung::rgTypeChanged(bool vatMinus)
{
    cbVorsteuerKonto->setEnabled(vatMinus);
    cbUStKonto->setEnabled(!vatMinus);
    // Both selections go back to -1, so an account picked under the other type is never saved.
    cbVorsteuerKonto->setCurrentIndex(-1);
    cbUStKonto->setCurrentIndex(-1);
    // The list that has just been disabled loses any required mark.
    MarkRequired(vatMinus ? cbUStKonto : cbVorsteuerKonto, false);
}

void TMwStDAErfassung::clearFields()
{
    eCode->clear();
    eBeschreibung->clear();
    eProzent->setText(QStringLiteral("0"));
    cNetto->setChecked(false);
    cSkonto->setChecked(false);
    cbVorsteuerKonto->clear();
    cbUStKonto->clear();
}

void TMwStDAErfassung::bSaveClick()
{
    VatCodeInput in;
    in.code = eCode->text();
    in.description = eBeschreibung->text();
    in.percent = readPercent(eProzent->text());
    in.vatMinus = rbVatMinus->isChecked();
    // An unselected list sends an empty string rather than the text of its first item.
    in.vorsteuerItem = cbVorsteuerKonto->currentIndex() >= 0 ? cbVorsteuerKonto->currentText() : QString();
    in.ustItem = cbUStKonto->currentIndex() >= 0 ? cbUStKonto->currentText() : QString();
    in.netto = cNetto->isChecked();
    in.skonto = cSkonto->isChecked();
    const QString refusal = CheckVatCode(in);
    if (!refusal.isEmpty()) {
        app_.ui->ShowWarning(refusal);
        return;
    }
    try {
        // WriteVatCode gets originalCode_ with the input; an empty original means a new code.
        WriteVatCode(app_.UniDBConnection1, originalCode_, in);
    } catch (const DbError& e) {
        // The table's key refuses a code that exists already.
        app_.ui->ShowMessage(DbErrorText(e));
        return;
    }
    // Fields are cleared before accept, as on Cancel.
    clearFields();
    accept();
}

void TMwStDAErfassung::bCancelClick()
{
    clearFields();
    reject();
}

void TMwStDAErfassung::keyPressEvent(QKeyEvent* event)
{
    // Enter saves; Escape falls through to QDialog, which rejects without clearing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bSaveClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
