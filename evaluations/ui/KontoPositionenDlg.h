#pragma once

#include "evaluations/AccountSheets.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

struct AppContext;
class AccountSheetsModel;
class DataGrid;
class DateEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Account sheets": every account with its ledger rows, restricted to the
// accounts with rows or to one document number. Lives for the whole run and is
// shown modeless; closing only hides it.
class TKontoPositionen : public QWidget {
    Q_OBJECT
public:
    explicit TKontoPositionen(AppContext& app, QWidget* parent = nullptr);

    // The ribbon's "Account Sheets": fresh rows, the window shown, every account closed.
    void Open();
    // The show handler: skin, no remembered account, "Show only accounts with
    // positions" ticked, the balance caption with the base currency.
    void FormShow();
    // Close and reopen the accounts and rows of the current mode ("Refresh").
    void Refresh();
    void cbOnlyWithPositionsClick();
    void bSearchClick();
    void bResetClick();
    void bFlexReportClick();
    void bStdReportClick();

    enum class Mode { AllAccounts, WithPositions, Document };
    Mode mode() const { return mode_; }
    AccountSheetsModel* model() const { return model_; }
    // The footer of the current account's rows, as shown under the grid.
    AccountSheets::Footer currentFooter() const { return footer_; }

    // The ledger rows' own level of the grid ("AccountPositions.ini"): width,
    // visibility and place of the columns that only ledger rows fill. The
    // account level's layout is the grid's own.
    bool savePositionsLayout(const QString& file) const;
    bool restorePositionsLayout(const QString& file);

    // Run when the window is closed (the main window's page refresh).
    std::function<void()> onClosed;
    // Shows the staged account card report: the template file, whose datasets
    // are "Report account" and "ReportKontoPositions" (AccountCardReport).
    std::function<void(const QString& templateFile)> showCardReport;

    // ---- controls
    DataGrid* cxGrid4 = nullptr;  // views cxGrid4DBTableView3 (accounts) and ...4 (their rows)
    QCheckBox* cbOnlyWithPositions = nullptr;
    QLineEdit* eBelegNr = nullptr;
    QPushButton* bSearch = nullptr;
    QPushButton* bReset = nullptr;
    QPushButton* bRefresh = nullptr;
    QPushButton* bFlexReport = nullptr;
    QPushButton* bExpandAll = nullptr;    // "--"
    QPushButton* bCollapseAll = nullptr;  // "+"
    QPushButton* bStdReport = nullptr;    // hidden
    QLabel* lPositionsFooter = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    // The account row of the model behind a grid index, -1 for none.
    int accountAt(const QModelIndex& proxyIndex) const;
    // The rows of an account before those it holds, the screen kept where it is.
    void readEarlier(int accountRow);
    void readEarlierAtTop();
    // The rows of an account after those it holds, once its last row held is on the screen.
    void readOnAtBottom();
    // End reads an account's last rows backwards; Up on its first row held, the
    // rows before it. True when the key was handled.
    bool beforeKey(int key);
    // A header's order for the ledger rows: read again from SQL in that order, the
    // open accounts staying open, so that the first rows shown are the first of all rows.
    void sortPositions(int column, Qt::SortOrder order);
    void updateFooter();
    // F7: the accounts, then the rows of the remembered account, in turn.
    void switchFocus();

    AppContext& app_;
    AccountSheetsModel* model_ = nullptr;
    Mode mode_ = Mode::WithPositions;
    QString belegNr_;
    std::optional<AccountSheets::PositionOrder> order_;  // none: the sheets' own order
    AccountSheets::Footer footer_;
    // The last account summed and its footer, until the rows are read again.
    std::optional<std::pair<int, AccountSheets::Footer>> footerCache_;
    int rememberedAccount_ = -1;  // account number, -1 for none
    bool focusOnAccounts_ = false;
};

// "Account card report": chosen accounts and their ledger rows of a date range,
// staged for the report template.
class TKontoPositionenRange : public QDialog {
    Q_OBJECT
public:
    explicit TKontoPositionenRange(AppContext& app, QWidget* parent = nullptr);

    void FormShow();
    void bMoveClick();       // ">>>"
    void bSelectAllClick();  // "Select all"
    void bDeleteClick();     // "Delete"
    void bOKClick();

    std::function<void(const QString& templateFile)> showReport;

    QListWidget* lbEntireList = nullptr;
    QListWidget* lbSelection = nullptr;
    QPushButton* bMove = nullptr;
    QPushButton* bSelectAll = nullptr;
    QPushButton* bDelete = nullptr;
    QCheckBox* cbEntirePeriod = nullptr;
    QGroupBox* gbDate = nullptr;
    DateEdit* deFrom = nullptr;
    DateEdit* deTo = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillEntireList();
    std::vector<AccountCardReport::Item> entire_;

    AppContext& app_;
};
