/*
 * Builds the customer or supplier entry dialog and keeps its controls in step with a
 * PartnerEntryForm, which holds every value as text and does the work. The constructor creates the
 * named controls and places the partner data beside the payment target, discount and collective
 * account groups; captions that differ by side come from the form's PartnerKind. Values move one
 * way at a time: fromControls copies all fields into the form before it acts, and toControls
 * writes the form's values back afterwards. FormShow must run before the dialog is shown, since
 * only it fills both lists and sets the number field for the mode.
 */
#include "partners/ui/PartnerEntryDialog.h"

#include "books/Countries.h"
#include "platform/AppContext.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The user may type any text, but NoInsert keeps typed text out of the list, so the list holds
// only what was loaded.
QComboBox* editableCombo(const QString& name)
{
    auto* c = Named(new QComboBox, name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}
}  // namespace

PartnerEntryDialog::PartnerEntryDialog(AppContext& app, PartnerSide side, QWidget* parent)
    : QDialog(parent), app_(app), model_(app, side)
{
    const PartnerKind& k = model_.kind();
    setWindowTitle(k.dialogCaption);

    eNr = Named(new QLineEdit, k.numberControl);
    eNr->setToolTip(k.numberHint);
    eNr->setPlaceholderText(k.numberHint);
    eAnrede = Named(new QLineEdit, QStringLiteral("eAnrede"));
    eFirma = Named(new QLineEdit, QStringLiteral("eFirma"));
    eVorname = Named(new QLineEdit, QStringLiteral("eVorname"));
    eName = Named(new QLineEdit, QStringLiteral("eName"));
    eStrasse = Named(new QLineEdit, QStringLiteral("eStrasse"));
    ePLZ = Named(new QLineEdit, QStringLiteral("ePLZ"));
    eOrt = Named(new QLineEdit, QStringLiteral("eOrt"));
    cbLand = editableCombo(QStringLiteral("cbLand"));
    // Filled once here; toControls selects the matching entry, and keeps typed text when none
    // matches.
    cbLand->addItems(CountryItems());
    eEMail = Named(new QLineEdit, QStringLiteral("eEMail"));
    eTel = Named(new QLineEdit, QStringLiteral("eTel"));
    eMobil = Named(new QLineEdit, QStringLiteral("eMobil"));
    eInternet = Named(new QLineEdit, QStringLiteral("eInternet"));

    gbPartner = Named(new QGroupBox(k.dataGroupCaption), QStringLiteral("gbPartner"));
    gbPartner->setAccessibleName(k.dataGroupCaption.simplified());
    auto* partner = new QFormLayout(gbPartner);
    AddFormRow(partner, k.numberLabel, eNr);
    AddFormRow(partner, QStringLiteral("Salutation"), eAnrede);
    AddFormRow(partner, QStringLiteral("Company"), eFirma);
    AddFormRow(partner, QStringLiteral("First name"), eVorname);
    AddFormRow(partner, QStringLiteral("Last Name *"), eName);
    AddFormRow(partner, QStringLiteral("Street *"), eStrasse);
    AddFormRow(partner, QStringLiteral("Zip code *"), ePLZ);
    AddFormRow(partner, QStringLiteral("Town *"), eOrt);
    AddFormRow(partner, QStringLiteral("Country *"), cbLand);
    AddFormRow(partner, QStringLiteral("E-Mail *"), eEMail);
    AddFormRow(partner, QStringLiteral("Phone"), eTel);
    AddFormRow(partner, QStringLiteral("Mobil"), eMobil);
    AddFormRow(partner, QStringLiteral("Internet"), eInternet);

    cbZahlungsziele = editableCombo(QStringLiteral("cbZahlungsziele"));
    eMahnenNach = Named(new QLineEdit, QStringLiteral("eMahnenNach"));
    eSkontoTage = Named(new QLineEdit, QStringLiteral("eSkontoTage"));
    eSkontoSatz = Named(new QLineEdit, QStringLiteral("eSkontoSatz"));
    gbZahlungsziel = Named(new QGroupBox(QStringLiteral("Payment target")), QStringLiteral("gbZahlungsziel"));
    gbZahlungsziel->setAccessibleName(QStringLiteral("Payment target"));
    auto* target = new QFormLayout(gbZahlungsziel);
    AddFormRow(target, QStringLiteral("Selection"), cbZahlungsziele);
    AddFormRow(target, QStringLiteral("Payment term *"), eMahnenNach);
    gbSkonto = Named(new QGroupBox(QStringLiteral("Discount")), QStringLiteral("gbSkonto"));
    gbSkonto->setAccessibleName(QStringLiteral("Discount"));
    auto* discount = new QFormLayout(gbSkonto);
    AddFormRow(discount, QStringLiteral("Days"), eSkontoTage);
    eSkontoTage->setAccessibleName(QStringLiteral("Discount days"));
    AddFormRow(discount, QStringLiteral("Percentage"), eSkontoSatz);
    eSkontoSatz->setAccessibleName(QStringLiteral("Discount percentage"));
    // The discount group sits as a row inside the payment target group.
    target->addRow(gbSkonto);

    cbSammelKonto = Named(new QComboBox, QStringLiteral("cbSammelKonto"));
    gbSammelKonto = Named(new QGroupBox(QStringLiteral("Assign collective account")), QStringLiteral("gbSammelKonto"));
    gbSammelKonto->setAccessibleName(QStringLiteral("Assign collective account"));
    auto* collective = new QFormLayout(gbSammelKonto);
    AddFormRow(collective, k.collectiveLabel, cbSammelKonto);

    bSave = Named(new QPushButton(QStringLiteral("Save")), QStringLiteral("bSave"));
    bSave->setAccessibleName(QStringLiteral("Save"));
    // With autoDefault off, a focused button does not take Enter, so the key reaches keyPressEvent
    // and saves, even with Cancel focused.
    bSave->setAutoDefault(false);
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("bCancel"));
    bCancel->setAccessibleName(QStringLiteral("Cancel"));
    bCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bSave);
    buttons->addWidget(bCancel);

    auto* right = new QVBoxLayout;
    right->addWidget(gbZahlungsziel);
    right->addWidget(gbSammelKonto);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    // Stretch factors 3 and 2 give the partner data three fifths of the width.
    columns->addWidget(gbPartner, 3);
    columns->addLayout(right, 2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(buttons);

    connect(bSave, &QPushButton::clicked, this, &PartnerEntryDialog::bSaveClick);
    connect(bCancel, &QPushButton::clicked, this, &PartnerEntryDialog::bCancelClick);
    // Picking a payment target first pulls all current typing into the form, so the form's change
    // handler works on up-to-date values; it may change any field, and toControls shows the
    // result.
    connect(cbZahlungsziele, &QComboBox::textActivated, this, [this](const QString& text) {
        fromControls();
        model_.cbZahlungszieleChange(text);
        toControls();
    });
    // textEdited fires only on user input, not on setText, so putting the form's value back does
    // not trigger this again; a false return from the form puts that value back in the field.
    connect(eMahnenNach, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.eMahnenNach = text;
        if (!model_.eMahnenNachChange())
            eMahnenNach->setText(model_.eMahnenNach);
    });
}

void PartnerEntryDialog::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    model_.FormShow();
    // In edit mode the number is the partner's account: it is shown, read-only, and looks it.
    eNr->setReadOnly(!model_.isNew);
    // The colours are taken from the application palette, not the field's current one, so calling
    // FormShow again neither compounds nor keeps an earlier look; only the Base colour of the
    // Active and Inactive groups changes.
    QPalette look = eNr->palette();
    const QPalette standard = QApplication::palette(eNr);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        look.setColor(g, QPalette::Base, model_.isNew ? standard.color(g, QPalette::Base) : standard.color(g, QPalette::Window));
    eNr->setPalette(look);
    eNr->setAccessibleDescription(model_.isNew ? QString() : QStringLiteral("read-only"));
    cbZahlungsziele->clear();
    cbZahlungsziele->addItems(model_.cbZahlungszieleItems);
    // No index and an empty edit text mean no payment target looks chosen on opening, and
    // textActivated fires only on a real pick.
    cbZahlungsziele->setCurrentIndex(-1);
    cbZahlungsziele->setEditText(QString());
    cbSammelKonto->clear();
    for (const TKontoInfo& k : model_.cbSammelKontoItems)
        cbSammelKonto->addItem(QString::number(k.Konto_Nr) + QLatin1Char(' ') + k.Konto_Name, k.Konto_Nr);
    toControls();
    // Clears every required-field mark a previous save attempt may have left.
    for (const QString& name : PartnerEntryForm::RequiredFields())
        MarkRequired(control(name), false);
    (model_.isNew ? eNr : eFirma)->setFocus();
}

void PartnerEntryDialog::toControls()
{
    eNr->setText(model_.eNr);
    eAnrede->setText(model_.eAnrede);
    eFirma->setText(model_.eFirma);
    eVorname->setText(model_.eVorname);
    eName->setText(model_.eName);
    eStrasse->setText(model_.eStrasse);
    ePLZ->setText(model_.ePLZ);
    eOrt->setText(model_.eOrt);
    // findText gives -1 for a country not in the list; setEditText then still shows the stored
    // text.
    cbLand->setCurrentIndex(cbLand->findText(model_.cbLand));
    cbLand->setEditText(model_.cbLand);
    eEMail->setText(model_.eEMail);
    eTel->setText(model_.eTel);
    eMobil->setText(model_.eMobil);
    eInternet->setText(model_.eInternet);
    eMahnenNach->setText(model_.eMahnenNach);
    eSkontoTage->setText(model_.eSkontoTage);
    eSkontoSatz->setText(model_.eSkontoSatz);
}

void PartnerEntryDialog::fromControls()
{
    model_.eNr = eNr->text();
    model_.eAnrede = eAnrede->text();
    model_.eFirma = eFirma->text();
    model_.eVorname = eVorname->text();
    model_.eName = eName->text();
    model_.eStrasse = eStrasse->text();
    model_.ePLZ = ePLZ->text();
    model_.eOrt = eOrt->text();
    model_.cbLand = cbLand->currentText();
    model_.eEMail = eEMail->text();
    model_.eTel = eTel->text();
    model_.eMobil = eMobil->text();
    model_.eInternet = eInternet->text();
    model_.eMahnenNach = eMahnenNach->text();
    model_.eSkontoTage = eSkontoTage->text();
    model_.eSkontoSatz = eSkontoSatz->text();
    // The index is -1 when no collective account is selected.
    model_.cbSammelKonto = cbSammelKonto->currentIndex();
}

QWidget* PartnerEntryDialog::control(const QString& name) const
{
    if (name == QLatin1String("cbLand"))
        return cbLand;
    // Every other required field is a line edit found by object name, searched recursively; a name
    // with no such child gives nullptr.
    return findChild<QLineEdit*>(name);
}

void PartnerEntryDialog::bSaveClick()
{
    fromControls();
    const PartnerEntryForm::SaveResult r = model_.bSaveClick();
    // Each reported field is marked when missing and unmarked otherwise, so a second attempt
    // clears the marks the user has fixed.
    for (const auto& [name, missing] : r.missing)
        MarkRequired(control(name), missing);
    if (!r.saved) {
        // A refused payment term is put back to its default.
        eMahnenNach->setText(model_.eMahnenNach);
        return;
    }
    // Set on every successful save, so after several new partners it holds the latest one.
    lastSaved_ = r.number;
    if (r.closeDialog) {
        accept();
        return;
    }
    // A new entry stays open: the form's values are shown again and typing resumes at the company
    // field.
    toControls();
    eFirma->setFocus();
}

void PartnerEntryDialog::keyPressEvent(QKeyEvent* event)
{
    // Return is the main keyboard key and Enter the keypad key; both save. Other keys, Escape
    // among them, go to QDialog, which rejects on Escape.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bSaveClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
