/*
 * Dialog for entering or editing one shipping address. The two free functions build it and set
 * IsNew. For a new address they set the customer number; for an edit they set EditID and fill the
 * fields through LoadAddress before running the dialog modally. Save collects the fields and marks
 * the required ones still blank. When none are blank, it inserts or updates through the
 * ShippingAddresses functions and shows database errors as warnings.
 */
#include "partners/ui/AdresseErfassungDlg.h"

#include "data/DbMessage.h"
#include "books/Countries.h"
#include "data/Db.h"
#include "partners/ShippingAddresses.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Starts with no item chosen, so the field is empty until typed or loaded; NoInsert keeps typed
// text out of the list while it still counts as the current text.
QComboBox* editableCombo(const char* name, const QStringList& items)
{
    auto* c = Named(new QComboBox, name);
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}
}  // namespace

TAdresseErfassung::TAdresseErfassung(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TAdresseErfassung"));
    setWindowTitle(QStringLiteral("Customer"));

    eDebitor_ID = Named(new QLineEdit, "eDebitor_ID");
    // The customer number is set only by the code that opens the dialog, so the field is read-only
    // and takes no focus.
    eDebitor_ID->setReadOnly(true);
    eDebitor_ID->setValidator(new QIntValidator(0, 2147483647, eDebitor_ID));
    eDebitor_ID->setToolTip(QStringLiteral("Best begin with 100'000"));
    eDebitor_ID->setFocusPolicy(Qt::NoFocus);
    cbAnrede = editableCombo("cbAnrede", SalutationItems());
    eFirma = Named(new QLineEdit, "eFirma");
    eVorname = Named(new QLineEdit, "eVorname");
    eName = Named(new QLineEdit, "eName");
    eStrasse = Named(new QLineEdit, "eStrasse");
    ePLZ = Named(new QLineEdit, "ePLZ");
    eOrt = Named(new QLineEdit, "eOrt");
    cbLand = editableCombo("cbLand", CountryItems());
    eEMail = Named(new QLineEdit, "eEMail");
    eTel = Named(new QLineEdit, "eTel");
    eMobil = Named(new QLineEdit, "eMobil");

    auto* group = new QGroupBox(QStringLiteral("Shipping Address"));
    auto* fields = new QFormLayout(group);
    AddFormRow(fields, QStringLiteral("Debtor Nr *"), eDebitor_ID);
    AddFormRow(fields, QStringLiteral("Salutation"), cbAnrede);
    AddFormRow(fields, QStringLiteral("Company"), eFirma);
    AddFormRow(fields, QStringLiteral("First name"), eVorname);
    AddFormRow(fields, QStringLiteral("Last Name *"), eName);
    AddFormRow(fields, QStringLiteral("Street *"), eStrasse);
    AddFormRow(fields, QStringLiteral("Zip code *"), ePLZ);
    AddFormRow(fields, QStringLiteral("Town *"), eOrt);
    AddFormRow(fields, QStringLiteral("Country *"), cbLand);
    AddFormRow(fields, QStringLiteral("E-Mail"), eEMail);
    AddFormRow(fields, QStringLiteral("Tel"), eTel);
    AddFormRow(fields, QStringLiteral("Mobil"), eMobil);
    // The editable combos' inner line edits get the row labels as accessible names.
    if (QLineEdit* edit = cbAnrede->lineEdit())
        edit->setAccessibleName(QStringLiteral("Salutation"));
    if (QLineEdit* edit = cbLand->lineEdit())
        edit->setAccessibleName(QStringLiteral("Country *"));

    bSave = Named(new QPushButton(QStringLiteral("Save")), "bSave");
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), "bCancel");
    bSave->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bSave);
    buttons->addWidget(bCancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(group);
    top->addLayout(buttons);

    connect(bSave, &QPushButton::clicked, this, [this] { bSaveClick(); });
    // Cancel closes without writing.
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Applied last, once every child widget exists.
    ApplySkin(this, app_.AktSkinColor);
}

bool TAdresseErfassung::LoadAddress()
{
    std::optional<ShippingAddress> a;
    try {
        // A DbError is shown as a warning and returns false; an ID with no stored row also returns
        // false but shows nothing.
        a = LoadShippingAddress(app_.UniDBConnection1, EditID);
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
        return false;
    }
    if (!a)
        return false;
    eDebitor_ID->setText(QString::number(a->Debitor_ID));
    // setEditText is used because a stored salutation or country need not be one of the list
    // items.
    cbAnrede->setEditText(a->Anrede);
    eFirma->setText(a->Firma);
    eVorname->setText(a->Vorname);
    eName->setText(a->Name);
    eStrasse->setText(a->Strasse);
    ePLZ->setText(a->PLZ);
    eOrt->setText(a->Ort);
    cbLand->setEditText(a->Land);
    eMobil->setText(a->Mobil);
    eEMail->setText(a->EMail);
    eTel->setText(a->Tel);
    return true;
}

void TAdresseErfassung::bSaveClick()
{
    ShippingAddress a;
    // Text that is not a whole number reads as 0, which MissingAddressFields reports as missing.
    a.Debitor_ID = eDebitor_ID->text().trimmed().toInt();
    a.Anrede = cbAnrede->currentText();
    a.Firma = eFirma->text();
    a.Vorname = eVorname->text();
    a.Name = eName->text();
    a.Strasse = eStrasse->text();
    a.PLZ = ePLZ->text();
    a.Ort = eOrt->text();
    a.Land = cbLand->currentText();
    a.EMail = eEMail->text();
    a.Tel = eTel->text();
    a.Mobil = eMobil->text();
    const QStringList missing = MissingAddressFields(a);
    // Every required widget is marked or unmarked on each Save, so a mark from an earlier attempt
    // clears once its field is filled.
    for (QWidget* w : std::initializer_list<QWidget*>{eDebitor_ID, eName, eStrasse, ePLZ, eOrt, cbLand, eEMail})
        MarkRequired(w, missing.contains(w->objectName()));
    if (!missing.isEmpty())
        return;
    try {
        // IsNew decides between appending under a new key and overwriting the row that EditID
        // names.
        if (IsNew)
            InsertShippingAddress(app_.UniDBConnection1, a);
        else
            UpdateShippingAddress(app_.UniDBConnection1, EditID, a);
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
        return;
    }
    // bSaveClick does not close the dialog itself; saved_ counts the successful writes.
    ++saved_;
}

void NewShippingAddressDialog(AppContext& app, int Debitor_Nr, QWidget* parent)
{
    TAdresseErfassung dlg(app, parent);
    // Set before the dialog runs, because the field cannot be edited by the user.
    dlg.eDebitor_ID->setText(QString::number(Debitor_Nr));
    dlg.IsNew = true;
    app.ui->RunModal(QStringLiteral("TAdresseErfassung"), &dlg);
}

void EditShippingAddressDialog(AppContext& app, int addressId, QWidget* parent)
{
    TAdresseErfassung dlg(app, parent);
    dlg.EditID = addressId;
    dlg.IsNew = false;
    // When the address cannot be loaded, the dialog is never shown.
    if (!dlg.LoadAddress())
        return;
    app.ui->RunModal(QStringLiteral("TAdresseErfassung"), &dlg);
}
