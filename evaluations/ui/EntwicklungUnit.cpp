/*
 * Builds the modal budget development dialog for the TBudget window it is given, and writes the
 * developed budgets. The start, final and percent amounts, together with the mode set by the radio
 * buttons and the Exponentially box, form a BudgetDevelopment. DevelopBudgets applies it to
 * Budget.AktKonto_Nr. A returned text or a database error is shown and keeps the dialog open. An
 * empty result refreshes the budget window's rows and closes the dialog with accept.
 */
#include "evaluations/ui/EntwicklungUnit.h"

#include "data/DbMessage.h"
#include "evaluations/Budgets.h"
#include "evaluations/ui/BudgetDlg.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TEntwicklung::TEntwicklung(AppContext& app, TBudget& budget, QWidget* parent) : QDialog(parent), app_(app), Budget(budget)
{
    setObjectName(QStringLiteral("Entwicklung"));
    setWindowTitle(QStringLiteral("Development targed values"));
    setAccessibleName(QStringLiteral("Development targed values"));

    eStart = Named(new MoneyEdit(this), QStringLiteral("eStart"));
    eFinal = Named(new MoneyEdit(this), QStringLiteral("eFinal"));
    rbFinalValue = Named(new QRadioButton(QStringLiteral("Final value"), this), QStringLiteral("rbFinalValue"));
    rbPercentage = Named(new QRadioButton(QStringLiteral("Percentage"), this), QStringLiteral("rbPercentage"));
    ePercent = Named(new MoneyEdit(this), QStringLiteral("ePercent"));
    cbExponentially = Named(new QCheckBox(QStringLiteral("Exponentially"), this), QStringLiteral("cbExponentially"));
    bOK = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("bOK"));
    bCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("bCancel"));
    bOK->setDefault(true);  // Enter runs OK
    // So focus on Cancel does not take Enter away from OK.
    bCancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    AddFormRow(form, QStringLiteral("Starting value"), eStart);
    form->addRow(rbFinalValue);
    AddFormRow(form, QStringLiteral("Final value amount"), eFinal);
    form->addRow(rbPercentage);
    AddFormRow(form, QStringLiteral("Percentage amount"), ePercent);
    form->addRow(cbExponentially);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    connect(rbFinalValue, &QRadioButton::clicked, this, &TEntwicklung::rbFinalValueClick);
    connect(rbPercentage, &QRadioButton::clicked, this, &TEntwicklung::rbPercentageClick);
    connect(bOK, &QPushButton::clicked, this, &TEntwicklung::OKBtnClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs at construction, so each new dialog starts with zero amounts in final-value mode.
    FormShow();
}

void TEntwicklung::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    eStart->setValue(Money());
    eFinal->setValue(Money());
    ePercent->setValue(Money());
    rbFinalValue->setChecked(true);
    // setChecked emits no clicked signal, so the enabled states are set by calling the handler
    // directly.
    rbFinalValueClick();
}

void TEntwicklung::rbFinalValueClick()
{
    eFinal->setEnabled(true);
    ePercent->setEnabled(false);
    cbExponentially->setEnabled(false);
}

void TEntwicklung::rbPercentageClick()
{
    eFinal->setEnabled(false);
    // Once a percentage is chosen the dialog stays with it.
    rbFinalValue->setEnabled(false);
    ePercent->setEnabled(true);
    cbExponentially->setEnabled(true);
}

void TEntwicklung::OKBtnClick()
{
    // Returns at once when RefuseUnreadAmounts refuses the dialog's amounts; nothing is written
    // then.
    if (RefuseUnreadAmounts(this, *app_.ui))
        return;
    BudgetDevelopment d;
    // The final-value button decides first; otherwise the checkbox picks compounded or linear. For
    // example, Percentage with Exponentially checked gives Exponential.
    d.mode = rbFinalValue->isChecked()       ? BudgetDevelopment::FinalValue
             : cbExponentially->isChecked() ? BudgetDevelopment::Exponential
                                            : BudgetDevelopment::Percentage;
    // All three amounts are passed whatever the mode; a disabled edit keeps its last value or
    // zero.
    d.start = eStart->value();
    d.final = eFinal->value();
    d.percent = ePercent->value();
    QString message;
    try {
        message = DevelopBudgets(app_.UniDBConnection1, Budget.AktKonto_Nr, d);
    } catch (const DbError& e) {
        // The database error becomes the message, so it takes the same path as a refusal from
        // DevelopBudgets.
        message = DbErrorText(e);
    }
    if (!message.isEmpty()) {
        app_.ui->ShowWarning(message);
        return;
    }
    // Runs only after a write that returned no message, so the budget grid shows the developed
    // rows before the dialog closes.
    Budget.RefreshBudgets();
    accept();
}
