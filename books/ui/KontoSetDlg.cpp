/*
 * Implements the account dialog and the category picker it opens. TKontoSet mirrors a
 * KontoSetForm: draw copies the form's values and flags into the widgets, take copies the widgets
 * back, and the form decides what is valid and what is enabled. Execute calls FormShow to prime
 * the form for a mode, column and node, then runs the dialog modally and reports success unless
 * the form marks it closed. TCategory lists code and name pairs and returns the double-clicked
 * code in chosen.
 */
#include "books/ui/KontoSetDlg.h"

#include "platform/ui/Accessibility.h"
#include "books/Countries.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Skin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
void addRow(QFormLayout* form, const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption);
    // The buddy ties the caption to its control, for the mnemonic and for assistive tools.
    label->setBuddy(control);
    form->addRow(label, control);
}
}  // namespace

TKontoSet::TKontoSet(AppContext& app, QWidget* parent) : QDialog(parent), app_(app), form_(app)
{
    setObjectName(QStringLiteral("KontoSet"));
    setWindowTitle(QStringLiteral("Account"));
    setModal(true);

    ceNumber = Named(new QLineEdit, "ceNumber", QStringLiteral("Number"));
    // Numbers from 0 to 999999 only.
    ceNumber->setValidator(new QIntValidator(0, 999999, ceNumber));
    eDesignation = Named(new QLineEdit, "eDesignation", QStringLiteral("Name"));
    ceCategory = Named(new QLineEdit, "ceCategory", QStringLiteral("Category"));
    // The category can only be set through the picker opened by bGetCategory.
    ceCategory->setReadOnly(true);
    bGetCategory = Named(new QPushButton(QStringLiteral("Get Category")), "bGetCategory", QStringLiteral("Get Category"));
    connect(bGetCategory, &QPushButton::clicked, this, &TKontoSet::bGetCategoryClick);
    cCostType = Named(new QCheckBox(QStringLiteral("Cost type")), "cCostType", QStringLiteral("Cost type"));
    cbCurrency = Named(new QComboBox, "cbCurrency", QStringLiteral("Foreign currency"));
    // The empty first entry, index 0, stands for no foreign currency.
    cbCurrency->addItem(QString());
    cbCurrency->addItems(CurrencyItems());

    rgVAT = Named(new QGroupBox(QStringLiteral("VAT")), "rgVAT", QStringLiteral("VAT"));
    rgVATAssign = Named(new QRadioButton(QStringLiteral("Assign Vat to the account")), "rgVATAssign",
                        QStringLiteral("Assign Vat to the account"));
    rgVATNone = Named(new QRadioButton(QStringLiteral("no assignment")), "rgVATNone", QStringLiteral("no assignment"));
    cbVAT = Named(new QComboBox, "cbVAT", QStringLiteral("VAT code"));
    auto* vat = new QVBoxLayout(rgVAT);
    vat->addWidget(rgVATAssign);
    vat->addWidget(rgVATNone);
    vat->addWidget(cbVAT);
    // Typed input is taken first so the redraw does not overwrite it; then the form recomputes the
    // VAT state and draw shows it.
    connect(rgVATAssign, &QRadioButton::toggled, this, [this](bool on) {
        take();
        form_.setAssignVat(on);
        draw();
    });

    auto* fields = new QFormLayout;
    addRow(fields, QStringLiteral("Number *"), ceNumber);
    addRow(fields, QStringLiteral("Name *"), eDesignation);
    auto* category = new QHBoxLayout;
    category->addWidget(ceCategory, 1);
    category->addWidget(bGetCategory);
    auto* categoryLabel = new QLabel(QStringLiteral("Category *"));
    categoryLabel->setBuddy(ceCategory);
    fields->addRow(categoryLabel, category);
    addRow(fields, QStringLiteral("Foreign currency"), cbCurrency);
    fields->addRow(cCostType);

    bOK = Named(new QPushButton(QStringLiteral("OK")), "bOK", QStringLiteral("OK"));
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), "bCancel", QStringLiteral("Cancel"));
    bOK->setDefault(true);
    connect(bOK, &QPushButton::clicked, this, &TKontoSet::bOKClick);
    connect(bCancel, &QPushButton::clicked, this, &TKontoSet::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(fields);
    lay->addWidget(rgVAT);
    lay->addLayout(buttons);
}

void TKontoSet::draw()
{
    // The blocker keeps draw's setChecked from firing toggled again, which would start take and
    // draw over.
    const QSignalBlocker block(rgVATAssign);
    ceNumber->setText(form_.ceNumber);
    ceNumber->setReadOnly(form_.ceNumberReadOnly);
    eDesignation->setText(form_.eDesignation);
    eDesignation->setReadOnly(form_.eDesignationReadOnly);
    eDesignation->setToolTip(form_.eDesignationHint);
    ceCategory->setText(form_.ceCategory);
    cCostType->setChecked(form_.cCostType);
    cCostType->setEnabled(form_.cCostTypeEnabled);
    // The chart editor assigns no foreign currency, so it offers none.
    form_.Waehrung.clear();
    // Index 0 is the empty entry added in the constructor.
    cbCurrency->setCurrentIndex(0);
    cbCurrency->setEnabled(false);
    rgVAT->setEnabled(form_.rgVATEnabled);
    rgVATAssign->setChecked(form_.assignVat);
    rgVATNone->setChecked(!form_.assignVat);
    cbVAT->clear();
    cbVAT->addItems(form_.cbVATItems);
    // A code not in the list gives findText -1, so nothing is selected.
    cbVAT->setCurrentIndex(cbVAT->findText(form_.cbVAT));
    cbVAT->setEnabled(form_.cbVATEnabled);
    MarkRequired(cbVAT, form_.cbVATRequired);
}

void TKontoSet::take()
{
    form_.ceNumber = ceNumber->text();
    form_.eDesignation = eDesignation->text();
    form_.ceCategory = ceCategory->text();
    form_.cCostType = cCostType->isChecked();
    // Keeps the first three characters, trimmed; for example, "ABC something" becomes "ABC" and
    // the empty entry becomes "".
    form_.Waehrung = cbCurrency->currentText().left(3).trimmed();
    form_.cbVAT = cbVAT->currentText();
}

void TKontoSet::FormShow(KontoSetForm::Mode mode, int Spalte, const KontoSetForm::Node& node)
{
    ApplySkin(this, app_.AktSkinColor);
    form_.FormShow(mode, Spalte, node);
    draw();
}

// The form is primed and drawn before the modal run; the result comes from KontoDlgClosed, which
// OK and reject set through the form.
bool TKontoSet::Execute(KontoSetForm::Mode mode, int Spalte, const KontoSetForm::Node& node)
{
    FormShow(mode, Spalte, node);
    app_.ui->RunModal(QStringLiteral("TKontoSet"), this);
    return !form_.KontoDlgClosed;
}

void TKontoSet::bOKClick()
{
    take();
    const bool ok = form_.bOKClick();
    ceNumber->setText(form_.ceNumber);  // a refused number comes back as 0
    // When the form refuses, the dialog stays open with the corrected number shown.
    if (ok)
        accept();
}

void TKontoSet::bGetCategoryClick()
{
    TCategory dlg(form_.categories(), this);
    app_.ui->RunModal(QStringLiteral("TCategory"), &dlg);
    // chosen stays 0 when the picker closes without a double click, and the category is then left
    // unchanged.
    if (dlg.chosen != 0)
        ceCategory->setText(QString::number(dlg.chosen));
}

void TKontoSet::reject()
{
    // Cancel, Escape and the title bar all leave the editor a cancelled dialog.
    form_.bCancelClick();
    QDialog::reject();
}

void TKontoSet::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter that reach the dialog run the same checked path as OK.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

TCategory::TCategory(const std::vector<std::pair<int, QString>>& categories, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Category"));
    setWindowTitle(QStringLiteral("Category (double click)"));
    setModal(true);
    lbCategories = new QListWidget(this);
    lbCategories->setObjectName(QStringLiteral("lbCategories"));
    lbCategories->setAccessibleName(QStringLiteral("Categories"));
    for (const auto& [code, name] : categories) {
        auto* item = new QListWidgetItem(QString::number(code) + QLatin1Char(' ') + name);
        // The code is kept in UserRole so chosen never has to be parsed from the text.
        item->setData(Qt::UserRole, code);
        lbCategories->addItem(item);
    }
    connect(lbCategories, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // A double click records the code and closes the picker as accepted.
        chosen = item->data(Qt::UserRole).toInt();
        accept();
    });
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lbCategories);
}
