#pragma once

#include "data/Money.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

class DataGrid;
class QPushButton;
class SqlTableModel;
struct AppContext;

// The budget rows of one account in the order they were made: YEAR, MONTH,
// BUDGET (typed in place, written at once), VALUE and DIFFERENCE.
class BudgetRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BudgetRowsModel(AppContext& app, QObject* parent = nullptr);

    // The rows of the account (0: none); a failure shows "DB Error!" and shows none.
    void load(int account);
    void reload() { load(account_); }
    int account() const { return account_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Row {
        qint64 id = 0;
        int year = 0;
        QString month;
        Money budget, value;
    };
    AppContext& app_;
    int account_ = 0;
    std::vector<Row> rows_;
};

// "Budget": the expense accounts with their monthly budget rows; opening fills
// in the actual amounts of the period. Opened from the ribbon, not modal; it
// frees itself when closed.
class TBudget : public QDialog {
    Q_OBJECT
public:
    explicit TBudget(AppContext& app, QWidget* parent = nullptr);

    void FormShow();
    // "Calculate Budgets": the development dialog for the focused account.
    void bCalculateBudgetsClick();
    void bFlexReportClick();
    // The focused account's budget rows read again (after a development).
    void RefreshBudgets();

    // The account whose budgets the development dialog changes.
    int AktKonto_Nr = 0;

    DataGrid* cxGrid1 = nullptr;  // accounts
    DataGrid* cxGrid2 = nullptr;  // budget rows
    QPushButton* bCalculateBudgets = nullptr;
    QPushButton* bFlexReport = nullptr;
    QPushButton* bClose = nullptr;
    SqlTableModel* tableAccount = nullptr;
    BudgetRowsModel* tableBudget = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int focusedAccount() const;
    AppContext& app_;
    bool shown_ = false;
};
