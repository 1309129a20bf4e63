/*
 * Builds the New Accounting form and hands its values to a NewBooksForm model, which decides what
 * is missing and whether the books are stored. The constructor wires the signals and then calls
 * FormShow, so the dialog opens with empty fields and a freshly loaded account-frame list. Before
 * a save, toModel copies each control into the model's field of the same name. The model's answer
 * names controls by objectName, and requiredControl finds them with findChild so they can be
 * marked. Return and Enter reach the same save path through keyPressEvent.
 */
#include "books/ui/BHNewDlg.h"

#include "books/Countries.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


TNewBH::TNewBH(AppContext& app, BooksWindow& form, QWidget* parent)
    : QDialog(parent), app_(app), model_(app, form)
{
    setObjectName(QStringLiteral("NewBH"));
    setWindowTitle(QStringLiteral("New Accounting"));

    eFirma = Named(new QLineEdit, "eFirma");
    eBezeichnung = Named(new QLineEdit, "eBezeichnung");
    cbKontenPlan = Named(new QComboBox, "cbKontenPlan");
    eStrasse = Named(new QLineEdit, "eStrasse");
    ePLZ = Named(new QLineEdit, "ePLZ");
    eOrt = Named(new QLineEdit, "eOrt");
    eUSt = Named(new QLineEdit, "eUSt");
    cbLand = Named(new QComboBox, "cbLand");
    cxDateEdit1 = Named(new DateEdit, "cxDateEdit1");
    cxDateEdit2 = Named(new DateEdit, "cxDateEdit2");
    cbBasisWaehrung = Named(new QComboBox, "cbBasisWaehrung");
    cbZweiteWaehrung = Named(new QComboBox, "cbZweiteWaehrung");

    auto* fields = new QFormLayout;
    AddFormRow(fields, QStringLiteral("Company *"), eFirma);
    AddFormRow(fields, QStringLiteral("Description "), eBezeichnung);
    AddFormRow(fields, QStringLiteral("Account frame *"), cbKontenPlan);
    AddFormRow(fields, QStringLiteral("Street/Nr *"), eStrasse);
    AddFormRow(fields, QStringLiteral("Post Code *"), ePLZ);
    AddFormRow(fields, QStringLiteral("City *"), eOrt);
    AddFormRow(fields, QStringLiteral("VAT  "), eUSt);
    AddFormRow(fields, QStringLiteral("State/Country *"), cbLand);
    AddFormRow(fields, QStringLiteral("Opening date *"), cxDateEdit1);
    AddFormRow(fields, QStringLiteral("Period end *"), cxDateEdit2);
    AddFormRow(fields, QStringLiteral("Base currency *"), cbBasisWaehrung);
    AddFormRow(fields, QStringLiteral("Second currency"), cbZweiteWaehrung);

    rgColors = Named(new QGroupBox(QStringLiteral("Background")), "rgColors");
    rgColors->setAccessibleName(QStringLiteral("Background"));
    auto* colours = new QHBoxLayout(rgColors);
    // ColorItems must hold at least three entries. The first three become the background buttons,
    // each with the object name rgColors followed by its text.
    const QStringList& names = NewBooksForm::ColorItems();
    for (int i = 0; i < 3; ++i) {
        rgColorItems[i] = new QRadioButton(names[i]);
        rgColorItems[i]->setObjectName(QStringLiteral("rgColors") + names[i]);
        colours->addWidget(rgColorItems[i]);
    }

    bSave = Named(new QPushButton(QStringLiteral("Save")), "bSave");
    cxButton1 = Named(new QPushButton(QStringLiteral("Cancel")), "cxButton1");
    // Enter is handled by the dialog itself (FormKeyDown), not by a default button.
    bSave->setAutoDefault(false);
    cxButton1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bSave);
    buttons->addWidget(cxButton1);

    auto* top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addWidget(rgColors);
    top->addLayout(buttons);

    cbLand->addItems(CountryItems());
    cbBasisWaehrung->addItems(CurrencyItems());
    cbZweiteWaehrung->addItems(CurrencyItems());

    // Picking an account frame notifies the model at once, not only on save.
    connect(cbKontenPlan, &QComboBox::currentIndexChanged, this, [this](int) { cbKontenPlanPropertiesClick(); });
    connect(bSave, &QPushButton::clicked, this, [this] { bSaveClick(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });

    FormShow();
}

void TNewBH::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    model_.FormShow();
    // Blocks only this combo's signals, until FormShow returns, so clearing and refilling it does
    // not call cbKontenPlanPropertiesClick.
    const QSignalBlocker block(cbKontenPlan);
    cbKontenPlan->clear();
    for (const auto& item : model_.cbKontenPlanItems)
        cbKontenPlan->addItem(item.text, item.obj.KontenPlan_ID);
    // No frame is preselected, and the model receives index -1 until the user picks one.
    cbKontenPlan->setCurrentIndex(-1);
    for (QLineEdit* e : {eFirma, eBezeichnung, eStrasse, ePLZ, eOrt, eUSt})
        e->clear();
    cxDateEdit1->clear();
    cxDateEdit2->clear();
    cbLand->setCurrentIndex(-1);
    cbBasisWaehrung->setCurrentIndex(-1);
    cbZweiteWaehrung->setCurrentIndex(-1);
    // The model's rgColors has to be 0, 1 or 2, since it indexes the three buttons.
    rgColorItems[model_.rgColors]->setChecked(true);
}

void TNewBH::cbKontenPlanPropertiesClick()
{
    model_.cbKontenPlan = cbKontenPlan->currentIndex();
    model_.cbKontenPlanPropertiesClick();
}

void TNewBH::toModel()
{
    model_.eFirma = eFirma->text();
    model_.eBezeichnung = eBezeichnung->text();
    model_.cbKontenPlan = cbKontenPlan->currentIndex();
    model_.eStrasse = eStrasse->text();
    model_.ePLZ = ePLZ->text();
    model_.eOrt = eOrt->text();
    model_.eUSt = eUSt->text();
    model_.cbLand = cbLand->currentIndex();
    model_.cxDateEdit1 = cxDateEdit1->date();
    model_.cxDateEdit2 = cxDateEdit2->date();
    model_.cbBasisWaehrung = cbBasisWaehrung->currentIndex();
    model_.cbZweiteWaehrung = cbZweiteWaehrung->currentIndex();
    // Stays 0 when no button is checked.
    model_.rgColors = 0;
    for (int i = 0; i < 3; ++i)
        if (rgColorItems[i]->isChecked())
            model_.rgColors = i;
}

QWidget* TNewBH::requiredControl(const QString& name) const { return findChild<QWidget*>(name); }

void TNewBH::bSaveClick()
{
    toModel();
    const NewBooksForm::SaveResult r = model_.bSaveClick();
    // Every listed control is marked with its current flag, so one filled in since the last
    // attempt is passed false. A name with no matching child gives nullptr.
    for (const auto& [name, missing] : r.missing)
        MarkRequired(requiredControl(name), missing);
    // When nothing was saved, the dialog stays open with the marks showing.
    if (r.saved)
        accept();
}

void TNewBH::cxButton1Click()
{
    model_.cxButton1Click();
    reject();
}

bool TNewBH::FormKeyDown(QKeyEvent* event)
{
    // Only Return and Enter are taken; every other key goes to QDialog, which keeps Escape closing
    // with Rejected.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    bSaveClick();
    return true;
}

void TNewBH::keyPressEvent(QKeyEvent* event)
{
    if (FormKeyDown(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowNewBooksDialog(AppContext& app, BooksWindow& form, QWidget* parent)
{
    // A stack dialog; its result is not used here.
    TNewBH dlg(app, form, parent);
    app.ui->RunModal(QStringLiteral("TNewBH"), &dlg);
}
