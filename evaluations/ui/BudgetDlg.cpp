/*
 * Edits monthly budgets for each expense account: a grid of accounts on top, and below it the
 * budget rows of the focused account, where only the budget column can be edited. BudgetRowsModel
 * reads one account's rows and computes each difference as budget minus value. It writes an edited
 * budget through WriteTypedBudget and then reads the stored amount back. On its first show,
 * TBudget fills the actuals and the account list. It reloads the budget rows whenever the account
 * grid's current row changes, opens TEntwicklung for the focused account, and previews a report of
 * all accounts grouped by account.
 */
#include "evaluations/ui/BudgetDlg.h"

#include "data/DbMessage.h"
#include "evaluations/Budgets.h"
#include "evaluations/ui/EntwicklungUnit.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Formats.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/SqlTableModel.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// kNames must list the columns in this same order, because data and headerData both index it by
// column.
enum Column { Year, Month, Budget, Value, Difference, ColumnCount };
const char* const kNames[] = {"YEAR", "MONTH", "BUDGET", "VALUE", "DIFFERENCE"};
}  // namespace

BudgetRowsModel::BudgetRowsModel(AppContext& app, QObject* parent) : QAbstractTableModel(parent), app_(app) {}

// Account 0 stands for no focused account: the model resets to empty without running a query. The
// rows are read into a local vector and swapped in inside the reset, so the view never sees a
// half-read list.
void BudgetRowsModel::load(int account)
{
    std::vector<Row> rows;
    if (account != 0) {
        try {
            Query q(app_.UniDBConnection1,
                    QStringLiteral("SELECT ID, YEAR, MONTH, BUDGET, VALUE FROM BUDGET WHERE ACCOUNT_ID = :a ORDER BY ACCOUNT_ID, ID"));
            q.bind(QStringLiteral("a"), account);
            while (q.next())
                rows.push_back({q.integer(QStringLiteral("ID")), q.toInt(QStringLiteral("YEAR")), q.text(QStringLiteral("MONTH")),
                                q.money(QStringLiteral("BUDGET")), q.money(QStringLiteral("VALUE"))});
        } catch (const DbError& e) {
            // Rows read before the failure are dropped, so a failed read shows an empty list.
            rows.clear();
            app_.ui->ShowWarning(DbErrorText(e));
        }
    }
    beginResetModel();
    account_ = account;
    rows_ = std::move(rows);
    endResetModel();
}

int BudgetRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int BudgetRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BudgetRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& r = rows_[size_t(index.row())];
    const int c = index.column();
    // Every cell answers the column-name role, whatever its column.
    if (role == GridRole::ColumnName)
        return QString::fromLatin1(kNames[c]);
    // Year is shown as text but given as a qint64 in the raw role, so sorting and filtering work
    // on the number.
    if (c == Year)
        return role == Qt::DisplayRole ? QVariant(QString::number(r.year))
               : role == GridRole::Raw  ? QVariant(qint64(r.year))
                                        : QVariant();
    if (c == Month)
        return role == Qt::DisplayRole || role == GridRole::Raw ? QVariant(r.month) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Only the money columns reach this point. Difference is computed on each call rather than
    // stored.
    std::optional<Money> m;
    try {
        // Budget minus value can throw MoneyOverflow. For example, a budget of 500.00 and a value
        // of 620.00 give -120.00. On overflow the display shows a message and every other role
        // returns nothing.
        m = c == Budget ? r.budget : c == Value ? r.value : r.budget - r.value;
    } catch (const MoneyOverflow&) {
        return role == Qt::DisplayRole ? QVariant(MoneyTooLargeMessage()) : QVariant();
    }
    if (role == Qt::DisplayRole)
        return FormatMoney(*m);
    if (role == GridRole::Raw)
        return qint64(m->raw());
    // The editor starts from plain text with two decimals, not from the formatted display string.
    if (role == Qt::EditRole && c == Budget)
        return m->toString(2);
    return {};
}

QVariant BudgetRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == GridRole::ColumnName)
        return QString::fromLatin1(kNames[section]);
    // The kind lets the grid treat Year as an integer, Month as text and the other three columns
    // as money, which the footer sums rely on.
    if (role == GridRole::Kind)
        return int(section == Year ? ColumnKind::Integer : section == Month ? ColumnKind::Text : ColumnKind::Money);
    return {};
}

Qt::ItemFlags BudgetRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Budget)
        f |= Qt::ItemIsEditable;
    return f;
}

bool BudgetRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only edits to the budget cell of an existing row are accepted.
    if (!index.isValid() || role != Qt::EditRole || index.column() != Budget || index.row() >= int(rows_.size()))
        return false;
    QString message;
    try {
        // A non-empty message from the write, or the text of a database error, is treated as a
        // failure.
        message = WriteTypedBudget(app_.UniDBConnection1, rows_[size_t(index.row())].id, value.toString());
    } catch (const DbError& e) {
        message = DbErrorText(e);
    }
    if (!message.isEmpty()) {
        app_.ui->ShowWarning(message);
        return false;  // the stored budget stays
    }
    // The stored budget is read back rather than the typed text being kept. If this read fails,
    // only a warning is shown and true is still returned, because the write has already succeeded.
    // The cell then keeps its old budget.
    try {
        Query q(app_.UniDBConnection1, QStringLiteral("SELECT BUDGET FROM BUDGET WHERE ID = :id"));
        q.bind(QStringLiteral("id"), SqlValue(static_cast<long long>(rows_[size_t(index.row())].id)));
        if (q.next())
            rows_[size_t(index.row())].budget = q.money(QStringLiteral("BUDGET"));
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
    }
    // Difference depends on Budget, so the changed range runs from Budget to Difference.
    emit dataChanged(this->index(index.row(), Budget), this->index(index.row(), Difference));
    return true;
}

TBudget::TBudget(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TBudget"));
    setWindowTitle(QStringLiteral("Budget"));
    setAccessibleName(QStringLiteral("Budget"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);

    tableAccount = new SqlTableModel(this);
    tableAccount->setObjectName(QStringLiteral("tableAccount"));
    tableAccount->setCaption(QStringLiteral("Konto_Nr"), QStringLiteral("ACCOUNT NO"));
    tableAccount->setCaption(QStringLiteral("Name"), QStringLiteral("NAME"));
    tableAccount->setCaption(QStringLiteral("Saldo"), QStringLiteral("BALANCE"));
    tableAccount->setColumnKind(QStringLiteral("Konto_Nr"), ColumnKind::Integer);
    tableAccount->setColumnKind(QStringLiteral("Saldo"), ColumnKind::Money);
    tableBudget = new BudgetRowsModel(app, this);
    tableBudget->setObjectName(QStringLiteral("tableBudget"));

    cxGrid1 = Named(new DataGrid(this), QStringLiteral("cxGrid1"));
    NameGrid(cxGrid1, QStringLiteral("Expense accounts"));
    cxGrid1->setSourceModel(tableAccount);
    cxGrid1->setFilterRowVisible(true);
    cxGrid2 = Named(new DataGrid(this), QStringLiteral("cxGrid2"));
    NameGrid(cxGrid2, QStringLiteral("Budget rows"));
    cxGrid2->setSourceModel(tableBudget);
    // These names must match kNames, since the grid finds columns by name.
    for (const char* n : {"BUDGET", "VALUE", "DIFFERENCE"})
        cxGrid2->setFooterSum(QString::fromLatin1(n), true);
    // Typing any key starts editing. Selecting single items keeps the editable budget cell apart
    // from the rest of the row.
    cxGrid2->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed);
    cxGrid2->view()->setSelectionBehavior(QAbstractItemView::SelectItems);

    bCalculateBudgets = Named(new QPushButton(QStringLiteral("Calculate Budgets"), this), QStringLiteral("bCalculateBudgets"));
    bFlexReport = Named(new QPushButton(QStringLiteral("Flex-Report"), this), QStringLiteral("bFlexReport"));
    bClose = Named(new QPushButton(QStringLiteral("Close"), this), QStringLiteral("bClose"));
    for (QPushButton* b : {bCalculateBudgets, bFlexReport, bClose})
        b->setAutoDefault(false);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(cxGrid1);
    split->addWidget(cxGrid2);
    auto* main = new QVBoxLayout(this);
    main->addWidget(split, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bCalculateBudgets);
    buttons->addWidget(bFlexReport);
    buttons->addStretch(1);
    buttons->addWidget(bClose);
    main->addLayout(buttons);

    // Each change of current account reloads the lower grid. Without a current row, focusedAccount
    // gives 0, which empties it.
    connect(cxGrid1, &DataGrid::currentRowChanged, this, [this] { tableBudget->load(focusedAccount()); });
    connect(bCalculateBudgets, &QPushButton::clicked, this, &TBudget::bCalculateBudgetsClick);
    connect(bFlexReport, &QPushButton::clicked, this, &TBudget::bFlexReportClick);
    connect(bClose, &QPushButton::clicked, this, &QDialog::close);
    FitToScreen(this, QSize(760, 620));
}

void TBudget::showEvent(QShowEvent* event)
{
    // Data is loaded only on the first show. Later shows keep what the grids already hold.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TBudget::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    if (!app_.UniDBConnection1.isOpen())
        return;
    try {
        // This runs before the accounts and budget rows are read, so those reads see its result. A
        // failure only warns, and loading continues.
        FillBudgetActuals(app_.UniDBConnection1, app_.AktBuchhaltung.Von, app_.AktBuchhaltung.Bis);
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
    }
    try {
        // Account 0 is excluded, which keeps 0 free to mean no account in focusedAccount and load.
        Query q(app_.UniDBConnection1,
                QStringLiteral("SELECT Konto_Nr, Name, Saldo FROM KONTO WHERE Spalten_Nr = 3 and Konto_Nr <> 0 ORDER BY Konto_Nr"));
        tableAccount->load(q);
    } catch (const DbError& e) {
        tableAccount->clear();
        app_.ui->ShowWarning(DbErrorText(e));
    }
    // The budget rows follow whichever account row is current after the account grid has loaded.
    tableBudget->load(focusedAccount());
}

int TBudget::focusedAccount() const
{
    if (!cxGrid1->hasCurrentRow())
        return 0;
    return cxGrid1->currentValue(QStringLiteral("Konto_Nr")).toInt();
}

void TBudget::RefreshBudgets() { tableBudget->reload(); }

void TBudget::bCalculateBudgetsClick()
{
    const int account = focusedAccount();
    if (account == 0) {
        app_.ui->ShowWarning(QStringLiteral("Please select an account!"));
        return;
    }
    // AktKonto_Nr is set before the modal dialog is built, and the dialog receives this TBudget
    // itself.
    AktKonto_Nr = account;
    TEntwicklung dialog(app_, *this, this);
    app_.ui->RunModal(QStringLiteral("TEntwicklung"), &dialog);
}

void TBudget::bFlexReportClick()
{
    // Every account with its rows, each account's sums under its rows.
    SqlTableModel report;
    report.setColumnKind(QStringLiteral("BUDGET"), ColumnKind::Money);
    report.setColumnKind(QStringLiteral("VALUE"), ColumnKind::Money);
    report.setColumnKind(QStringLiteral("DIFFERENCE"), ColumnKind::Money);
    // The group columns name the aliases of the SELECT below, so the two must stay in step. Here
    // the difference is computed in SQL, not in the model.
    report.setGroupColumns({QStringLiteral("ACCOUNT NO"), QStringLiteral("NAME")});
    try {
        Query q(app_.UniDBConnection1,
                QStringLiteral("SELECT k.Konto_Nr AS \"ACCOUNT NO\", k.Name AS NAME, b.YEAR, b.MONTH, b.BUDGET, b.VALUE, "
                               "b.BUDGET - b.VALUE AS DIFFERENCE FROM BUDGET b JOIN KONTO k ON k.Konto_Nr = b.ACCOUNT_ID "
                               "WHERE k.Spalten_Nr = 3 AND k.Konto_Nr <> 0 ORDER BY b.ACCOUNT_ID, b.ID"));
        report.load(q);
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
        // No preview is shown when the report could not be read.
        return;
    }
    PreviewPrinter::preview(*app_.ui, report, QStringLiteral("Budget"), this);
}
