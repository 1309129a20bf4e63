#pragma once

#include "partners/Partners.h"

#include <QWidget>
#include <functional>
#include <optional>

class DataGrid;
class PartnerEntryDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;
class QStackedWidget;
class QTableView;
class PagedTableModel;
class SqlTableModel;
struct AppContext;

// The list window of customers or suppliers ("Customers", "Suppliers"): a table
// view with filter row, filter box and find panel, or a card view of the same
// rows; New, Edit, Delete, Card View and Flex-Report. The rows are read on
// demand: order, filter row and find panel run in SQL, and both views show the
// rows fetched so far, so the window costs a page however many partners there are. Shown modeless and freed
// when closed; every way of closing rebuilds the side's list of the chart cache
// and then runs AfterClose.
class PartnerListWindow : public QWidget {
    Q_OBJECT
public:
    PartnerListWindow(AppContext& app, PartnerSide side, QWidget* parent = nullptr);
    ~PartnerListWindow() override;

    const PartnerKind& kind() const { return kind_; }

    // True while the table view is shown, false for the card view.
    bool isGridView = true;

    // Run after the cache rebuild of the close (the main window refills the
    // advanced entry window's account lists).
    std::function<void()> AfterClose;
    // The shipping-address dialogs: a new address of the focused customer, or the
    // focused address of the addresses level. The buttons stay disabled while unset.
    std::function<void(int Debitor_Nr)> NewShippingAddress;
    std::function<void(int addressId)> EditShippingAddress;

    // Opens the table and starts in the table view.
    void FormShow();
    // Reads the rows again, in the same order and filter, and keeps the focus on
    // the partner with that number, wherever it stands in the list.
    void reload(std::optional<int> focusNr = std::nullopt);

    void bNewClick();
    void bEditClick();
    void bDeleteClick();
    void bCardViewClick();
    void bFlexReportClick();

    // The number of the focused partner in the current view.
    std::optional<int> focusedNumber() const;
    // The addresses level (customers): the focused customer's shipping addresses.
    void reloadAddresses();
    std::optional<int> focusedAddress() const;
    // Opens the mail program with the address of that row of the table view.
    void openMail(int viewRow);

    // ---- controls
    QPushButton* bNew = nullptr;
    QPushButton* bEdit = nullptr;
    QPushButton* bDelete = nullptr;
    QPushButton* bCardView = nullptr;
    QPushButton* bFlexReport = nullptr;
    QPushButton* bNewLieferadresse = nullptr;   // customers only
    QPushButton* bEditLieferadresse = nullptr;  // customers only
    QLineEdit* FindPanel = nullptr;
    QPushButton* bFindClear = nullptr;
    QStackedWidget* Views = nullptr;
    DataGrid* cxGrid1 = nullptr;            // the table view
    QListView* cxGrid1DBCardView1 = nullptr;  // the card view
    QTableView* cxGrid1DBTableView2 = nullptr;  // the addresses level, customers only
    QLabel* FilterBox = nullptr;
    QPushButton* bFilterClear = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The side's entry dialog, not yet shown.
    virtual PartnerEntryDialog* createEntryDialog() = 0;

private:
    // The steps of building the window, in the order the constructor takes them.
    QHBoxLayout* buildButtons();
    QHBoxLayout* buildFindPanel();
    void buildGrid();
    void buildCardView();
    QHBoxLayout* buildFilterBox();
    void buildShippingAddresses(QVBoxLayout* main);
    void connectButtons();
    void connectFilters();
    void runEntryDialog(PartnerEntryDialog* dlg, std::optional<int> focusAfter);
    void updateFilterBox();
    void updateShippingButtons();
    // The row of the grid that shows the partner, -1 when it is not among the rows held.
    int focusedRowOf(int nr) const;
    // Home and End in the card view read the ends of a long list, as in the table view.
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext& app_;
    const PartnerKind& kind_;
    PagedTableModel* model_ = nullptr;
    SqlTableModel* addresses_ = nullptr;
    bool closed_ = false;
};

// Creates the side's list window ("Customers" or "Suppliers"), shows it modeless
// and returns it; it frees itself when closed, after afterClose has run.
PartnerListWindow* ShowPartnerList(AppContext& app, PartnerSide side, QWidget* parent, std::function<void()> afterClose);
