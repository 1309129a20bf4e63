/*
 * Shows the "Closing" distribution dialog as a view over a DistributionModel, which holds the
 * total, the account items, the distribution lines and whether OK is allowed. Each button passes
 * its action to the model first; fillGrid then rebuilds the table from model_.gvDistribution, and
 * showState repaints the total's colour, OK and the footer sum. The filling_ flag keeps
 * itemChanged signals raised by the dialog's own writes from counting as user edits.
 * ShowNewPeriodDialog runs the dialog modally.
 */
#include "books/ui/NewPeriodDlg.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Formats.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TNewPeriod::TNewPeriod(AppContext& app, DistributionModel& model, QWidget* parent)
    : QDialog(parent), app_(app), model_(model)
{
    setObjectName(QStringLiteral("NewPeriod"));
    setWindowTitle(QStringLiteral("Closing"));

    ceTotalDistribution = Named(new MoneyEdit, "ceTotalDistribution");
    // The total comes only from the model.
    ceTotalDistribution->setReadOnly(true);
    cbDistAccounts = Named(new QComboBox, "cbDistAccounts");
    auto* fields = new QFormLayout;
    AddFormRow(fields, QStringLiteral("Total amount"), ceTotalDistribution);
    AddFormRow(fields, QStringLiteral("Account"), cbDistAccounts);

    gvDistribution = Named(new QTableWidget(0, 2), "gvDistribution");
    gvDistribution->setHorizontalHeaderLabels({QStringLiteral("Account"), QStringLiteral("Amount")});
    gvDistribution->setAccessibleName(QStringLiteral("Distribution"));
    gvDistribution->horizontalHeader()->setStretchLastSection(true);
    gvDistribution->verticalHeader()->hide();
    gvDistributionFooter = Named(new QLabel, "gvDistributionFooter");
    gvDistributionFooter->setAlignment(Qt::AlignRight);
    gvDistributionFooter->setAccessibleName(QStringLiteral("Sum of the amounts"));

    bAdd = Named(new QPushButton(QStringLiteral("Add Account")), "bAdd");
    bReset = Named(new QPushButton(QStringLiteral("Reset")), "bReset");
    bOk = Named(new QPushButton(QStringLiteral("OK")), "bOk");
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), "bCancel");
    for (QPushButton* b : {bAdd, bReset, bOk, bCancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bAdd);
    buttons->addWidget(bReset);
    buttons->addStretch();
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);

    auto* top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addWidget(gvDistribution);
    top->addWidget(gvDistributionFooter);
    top->addLayout(buttons);

    // Each item keeps its Konto_Nr as data; no account is chosen until the user picks one.
    for (const EquityAccountItem& i : model_.cbDistAccountsItems)
        cbDistAccounts->addItem(i.Text, i.Data.Konto_Nr);
    cbDistAccounts->setCurrentIndex(-1);

    connect(bAdd, &QPushButton::clicked, this, [this] { bAddClick(); });
    connect(bReset, &QPushButton::clicked, this, [this] { bResetClick(); });
    connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(bCancel, &QPushButton::clicked, this, [this] { bCancelClick(); });
    connect(gvDistribution, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { amountEdited(item); });

    // The constructor shows the state itself, so ShowNewPeriodDialog only has to run the dialog.
    FormShow();
}

void TNewPeriod::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    model_.FormShow();
    ceTotalDistribution->setValue(model_.ceTotalDistribution);
    fillGrid();
    showState();
}

void TNewPeriod::fillGrid()
{
    // While the grid is rebuilt, amountEdited ignores every itemChanged signal.
    filling_ = true;
    gvDistribution->setRowCount(int(model_.gvDistribution.size()));
    for (int r = 0; r < int(model_.gvDistribution.size()); ++r) {
        const DistributionModel::Line& l = model_.gvDistribution[size_t(r)];
        auto* account = new QTableWidgetItem(QString::number(l.Konto_Nr));
        // Only the amount column can be edited.
        account->setFlags(account->flags() & ~Qt::ItemIsEditable);
        gvDistribution->setItem(r, 0, account);
        auto* amount = new QTableWidgetItem(FormatMoney(l.Betrag));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gvDistribution->setItem(r, 1, amount);
    }
    filling_ = false;
}

void TNewPeriod::amountEdited(QTableWidgetItem* item)
{
    // Writes by the dialog itself and changes outside the amount column are ignored.
    if (filling_ || item->column() != 1)
        return;
    // Text that is no amount is refused; the cell keeps the amount it had.
    const ParsedMoney read = Money::read(item->text());
    // Unreadable or too-large text only shows a message; any other status that is not ok stores an
    // empty Money() for that line.
    if (read.status == ParsedMoney::Unreadable || read.status == ParsedMoney::TooLarge)
        app_.ui->ShowMessage(QStringLiteral("\"%1\" is no amount: %2.").arg(item->text().trimmed(), read.reason));
    else
        model_.setAmount(item->row(), read.ok() ? read.value : Money());
    // The cell shows the amount as the grid keeps it.
    filling_ = true;
    // Rewriting the cell from the model restores the old amount after a refusal and shows
    // FormatMoney's form after an accepted edit.
    item->setText(FormatMoney(model_.gvDistribution[size_t(item->row())].Betrag));
    filling_ = false;
    showState();
}

void TNewPeriod::showState()
{
    // White is used when the indicator is neither Orange nor Lime.
    QColor colour = Qt::white;
    if (model_.ceTotalIndicator == DistributionModel::Indicator::Orange)
        colour = QColor(255, 128, 0);
    else if (model_.ceTotalIndicator == DistributionModel::Indicator::Lime)
        colour = QColor(0, 255, 0);
    QPalette p = ceTotalDistribution->palette();
    p.setColor(QPalette::Base, colour);
    ceTotalDistribution->setPalette(p);
    ceTotalDistribution->setAutoFillBackground(true);
    bOk->setEnabled(model_.bOkEnabled);
    // The footer shows "-" when the model gives no sum.
    const std::optional<Money> sum = model_.footerSum();
    gvDistributionFooter->setText(sum ? FormatMoney(*sum) : QStringLiteral("-"));
}

void TNewPeriod::bAddClick()
{
    // The combo index, -1 when nothing is chosen, goes to the model; the grid is rebuilt only when
    // bAddClick reports success.
    model_.cbDistAccounts = cbDistAccounts->currentIndex();
    if (model_.bAddClick())
        fillGrid();
    showState();
}

void TNewPeriod::bResetClick()
{
    model_.bResetClick();
    fillGrid();
    showState();
}

void TNewPeriod::bOkClick()
{
    // Unread amounts are refused first; the model then decides, and on false the dialog stays
    // open.
    if (RefuseUnreadAmounts(this, *app_.ui))
        return;
    if (model_.bOkClick())
        accept();
}

void TNewPeriod::bCancelClick() { reject(); }

void TNewPeriod::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter is consumed even when OK is disabled, so it never reaches QDialog's default-button
        // handling.
        event->accept();
        if (bOk->isEnabled())
            bOkClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowNewPeriodDialog(AppContext& app, DistributionModel& model, QWidget* parent)
{
    // The dialog lives on the stack until RunModal returns.
    TNewPeriod dlg(app, model, parent);
    app.ui->RunModal(QStringLiteral("TNewPeriod"), &dlg);
}
