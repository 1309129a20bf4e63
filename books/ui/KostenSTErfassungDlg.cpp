/*
 * Runs the "Record cost instance" dialog, which saves one cost centre or cost bearer for each Save
 * or Enter and then clears the fields for the next one. bSaveClick copies the fields into a
 * CostInstanceInput and hands it to SaveCostInstance. It then marks the required fields the result
 * reports missing. A DbError is shown and leaves the typed fields untouched. Each successful save
 * raises saved_, which a caller reads through savedCount after the modal run.
 */
#include "books/ui/KostenSTErfassungDlg.h"

#include "books/MasterData.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TKostenSTErfassung::TKostenSTErfassung(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("KostenSTErfassung"));
    setWindowTitle(QStringLiteral("Record cost instance"));
    eKS_Nr = Named(new QLineEdit, QStringLiteral("eKS_Nr"));
    // Accepts only whole numbers within ±999,999,999, so any text that parses also fits in an int.
    eKS_Nr->setValidator(new QIntValidator(-999999999, 999999999, eKS_Nr));
    eKS_Name = Named(new QLineEdit, QStringLiteral("eKS_Name"));
    cbType = Named(new QComboBox, QStringLiteral("cbType"));
    // Index 0 is "Cost Center" and 1 is "Cost Bearer"; bSaveClick sends the index itself as
    // in.type.
    cbType->addItems({QStringLiteral("Cost Center"), QStringLiteral("Cost Bearer")});
    eBemerkung = Named(new QLineEdit, QStringLiteral("eBemerkung"));
    auto* form = new QFormLayout;
    AddFormRow(form, QStringLiteral("Cost instance no *"), eKS_Nr);
    AddFormRow(form, QStringLiteral("Name *"), eKS_Name);
    AddFormRow(form, QStringLiteral("Type"), cbType);
    AddFormRow(form, QStringLiteral("Description"), eBemerkung);
    bSave = Named(new QPushButton(QStringLiteral("Save")), QStringLiteral("bSave"), QStringLiteral("Save"));
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("bCancel"), QStringLiteral("Cancel"));
    // Without autoDefault a focused button does not take Enter, so the key reaches keyPressEvent,
    // which saves.
    bSave->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bSave);
    buttons->addWidget(bCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    connect(bSave, &QPushButton::clicked, this, &TKostenSTErfassung::bSaveClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TKostenSTErfassung::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    clearFields();
}

void TKostenSTErfassung::clearFields()
{
    // The number starts as "0" and is selected below, so typing replaces it at once.
    eKS_Nr->setText(QStringLiteral("0"));
    eKS_Name->clear();
    cbType->setCurrentIndex(0);
    eBemerkung->clear();
    eKS_Nr->setFocus();
    eKS_Nr->selectAll();
}

void TKostenSTErfassung::bSaveClick()
{
    CostInstanceInput in;
    bool ok = false;
    // Text that toInt cannot read, such as an empty field or a lone "-", leaves in.number at the
    // value CostInstanceInput starts with.
    const int nr = eKS_Nr->text().trimmed().toInt(&ok);
    if (ok)
        in.number = nr;
    in.name = eKS_Name->text();
    in.type = cbType->currentIndex();
    in.description = eBemerkung->text();
    CostSaveResult r;
    try {
        r = SaveCostInstance(app_, in);
    } catch (const DbError& e) {
        app_.ui->ShowMessage(UserErrorText(e));
        return;
    }
    // Both marks are set from the result on every save, so a mark left by an earlier failed
    // attempt follows the current result.
    MarkRequired(eKS_Nr, r.numberMissing);
    MarkRequired(eKS_Name, r.nameMissing);
    if (!r.saved) {
        (r.numberMissing ? eKS_Nr : eKS_Name)->setFocus();
        return;
    }
    // The count lets the caller reload once after several saves in one run.
    ++saved_;
    clearFields();
}

void TKostenSTErfassung::keyPressEvent(QKeyEvent* event)
{
    // Both Return and keypad Enter save; every other key, Escape included, goes to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bSaveClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
