#include "books/ui/BHNewDlg.h"

#include "books/Countries.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/DateEdit.h"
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

namespace {
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void addRow(QFormLayout* form, const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption);
    label->setObjectName(QStringLiteral("l") + control->objectName());
    label->setBuddy(control);
    control->setAccessibleName(caption.trimmed());
    form->addRow(label, control);
}
}  // namespace

TNewBH::TNewBH(AppContext& app, MainWindowState& form, QWidget* parent)
    : QDialog(parent), app_(app), model_(app, form)
{
    setObjectName(QStringLiteral("NewBH"));
    setWindowTitle(QStringLiteral("New Accounting"));

    eFirma = named(new QLineEdit, "eFirma");
    eBezeichnung = named(new QLineEdit, "eBezeichnung");
    cbKontenPlan = named(new QComboBox, "cbKontenPlan");
    eStrasse = named(new QLineEdit, "eStrasse");
    ePLZ = named(new QLineEdit, "ePLZ");
    eOrt = named(new QLineEdit, "eOrt");
    eUSt = named(new QLineEdit, "eUSt");
    cbLand = named(new QComboBox, "cbLand");
    cxDateEdit1 = named(new DateEdit, "cxDateEdit1");
    cxDateEdit2 = named(new DateEdit, "cxDateEdit2");
    cbBasisWaehrung = named(new QComboBox, "cbBasisWaehrung");
    cbZweiteWaehrung = named(new QComboBox, "cbZweiteWaehrung");

    auto* fields = new QFormLayout;
    addRow(fields, QStringLiteral("Company *"), eFirma);
    addRow(fields, QStringLiteral("Description "), eBezeichnung);
    addRow(fields, QStringLiteral("Account frame *"), cbKontenPlan);
    addRow(fields, QStringLiteral("Street/Nr *"), eStrasse);
    addRow(fields, QStringLiteral("Post Code *"), ePLZ);
    addRow(fields, QStringLiteral("City *"), eOrt);
    addRow(fields, QStringLiteral("VAT  "), eUSt);
    addRow(fields, QStringLiteral("State/Country *"), cbLand);
    addRow(fields, QStringLiteral("Opening date *"), cxDateEdit1);
    addRow(fields, QStringLiteral("Period end *"), cxDateEdit2);
    addRow(fields, QStringLiteral("Base currency *"), cbBasisWaehrung);
    addRow(fields, QStringLiteral("Second currency"), cbZweiteWaehrung);

    rgColors = named(new QGroupBox(QStringLiteral("Background")), "rgColors");
    rgColors->setAccessibleName(QStringLiteral("Background"));
    auto* colours = new QHBoxLayout(rgColors);
    const QStringList& names = NewBooksForm::ColorItems();
    for (int i = 0; i < 3; ++i) {
        rgColorItems[i] = new QRadioButton(names[i]);
        rgColorItems[i]->setObjectName(QStringLiteral("rgColors") + names[i]);
        colours->addWidget(rgColorItems[i]);
    }

    bSave = named(new QPushButton(QStringLiteral("Save")), "bSave");
    cxButton1 = named(new QPushButton(QStringLiteral("Cancel")), "cxButton1");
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

    connect(cbKontenPlan, &QComboBox::currentIndexChanged, this, [this](int) { cbKontenPlanPropertiesClick(); });
    connect(bSave, &QPushButton::clicked, this, [this] { bSaveClick(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });

    FormShow();
}

void TNewBH::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    model_.FormShow();
    const QSignalBlocker block(cbKontenPlan);
    cbKontenPlan->clear();
    for (const auto& item : model_.cbKontenPlanItems)
        cbKontenPlan->addItem(item.text, item.obj.KontenPlan_ID);
    cbKontenPlan->setCurrentIndex(-1);
    for (QLineEdit* e : {eFirma, eBezeichnung, eStrasse, ePLZ, eOrt, eUSt})
        e->clear();
    cxDateEdit1->clear();
    cxDateEdit2->clear();
    cbLand->setCurrentIndex(-1);
    cbBasisWaehrung->setCurrentIndex(-1);
    cbZweiteWaehrung->setCurrentIndex(-1);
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
    for (const auto& [name, missing] : r.missing)
        MarkRequired(requiredControl(name), missing);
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

void ShowNewBooksDialog(AppContext& app, MainWindowState& form, QWidget* parent)
{
    TNewBH dlg(app, form, parent);
    app.ui->RunModal(QStringLiteral("TNewBH"), &dlg);
}
