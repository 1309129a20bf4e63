#pragma once

#include "partners/Dunning.h"
#include "partners/OpenItemDesk.h"

#include <QWidget>
#include <functional>
#include <memory>

class DataGrid;
class DateEdit;
class MoneyEdit;
class OpenItemTreeModel;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QItemSelection;
class QLineEdit;
class QPushButton;
struct AppContext;

// The open items of customers ("Customers") or suppliers ("Suppliers"): a
// two-level grid of partners and their items, the part-payment panel, the
// transaction panel (Pay, bank, Offset) and the booking panel (Book, date,
// document number, Undo). Lives for the whole run; closing hides it. The
// logic is OpenItemDesk; this window shows its state and reports the grid's
// selection to it.
class OpenItemWindow : public QWidget, public OpenItemView {
    Q_OBJECT
public:
    OpenItemWindow(AppContext& app, PartnerSide side, QWidget* parent = nullptr);
    ~OpenItemWindow() override;

    OpenItemDesk& desk() { return *desk_; }
    OpenItemTreeModel& model() { return *model_; }

    // The "Vacant Positions" command: reads both tables again, collapses every
    // partner row and shows the window or brings it to the front.
    void ShowVacantPositions();
    void FormShow();

    // Run after Book wrote bookings (the main window refreshes its bookings page).
    std::function<void()> afterBooking;

    // ---- handlers
    void bZahlenClick();
    void bVerrechnenClick();
    void bUndoClick();
    void bBuchenClick();
    void bResetClick();
    void bDelClick();
    void bSearchReBelegClick();
    void bRefreshClick();
    void cxButton1Click();
    // Exports the grid of that component name as HTML to a file the user chooses.
    void ExcelExport(const QString& acxGrid);

    // Saves or restores the column widths and visibility of one level of the grid.
    bool saveLevelLayout(const QString& file, bool partnerLevel) const;
    bool restoreLevelLayout(const QString& file, bool partnerLevel);

    // ---- OpenItemView
    void clearSelection() override;
    void deselectItem(int OP_Nr) override;
    void reload() override;
    void itemChanged(int OP_Nr) override;

    // ---- controls
    DataGrid* cxGrid2 = nullptr;
    QCheckBox* cxCheckBox1 = nullptr;
    MoneyEdit* eGesamtZahlBetrag = nullptr;
    QGroupBox* cxGroupBox1 = nullptr;  // the part-payment panel
    MoneyEdit* eOffenerB = nullptr;    // suppliers
    MoneyEdit* eSkonto = nullptr;      // suppliers
    MoneyEdit* eB = nullptr;           // suppliers
    QGroupBox* cxGroupBox2 = nullptr;
    QPushButton* bZahlen = nullptr;    // suppliers
    QComboBox* cbBank = nullptr;       // suppliers
    QPushButton* bVerrechnen = nullptr;
    QGroupBox* cxGroupBox3 = nullptr;
    QPushButton* bBuchen = nullptr;
    DateEdit* cxDateEdit1 = nullptr;
    QLineEdit* eBeleg_Nr = nullptr;    // suppliers
    QPushButton* bUndo = nullptr;      // suppliers
    QLineEdit* eSearchReBeleg = nullptr;
    QPushButton* bSearchReBeleg = nullptr;
    QPushButton* bExpand = nullptr;
    QPushButton* bCollapse = nullptr;
    QPushButton* bDel = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* bExcelExport = nullptr;  // "bExportExcel" on the customer window
    QPushButton* bRefresh = nullptr;
    QPushButton* bReset = nullptr;
    QPushButton* bMahnung = nullptr;      // customers

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // The steps of building the window.
    QHBoxLayout* buildCommandRow();
    void buildGrid();
    void buildPartPaymentPanel();
    void buildTransactionPanel();
    void buildBookingPanel();
    QGridLayout* arrangePanels();
    void connectControls();
    void registerLayouts();
    void setKeyboardOrder();

    void onSelectionChanged();
    void applyControls();
    std::vector<int> selectedItemsOf(int partnerNr) const;
    QModelIndex viewIndex(const QModelIndex& source) const;
    void loadBanks();
    bool supplier() const { return side_ == PartnerSide::Supplier; }

    AppContext& app_;
    PartnerSide side_;
    OpenItemTreeModel* model_ = nullptr;
    std::unique_ptr<OpenItemDesk> desk_;
    std::vector<BankEntry> banks_;
    bool silent_ = false;
};

class TKreditorenOP : public OpenItemWindow {
    Q_OBJECT
public:
    explicit TKreditorenOP(AppContext& app, QWidget* parent = nullptr) : OpenItemWindow(app, PartnerSide::Supplier, parent) {}
    void bkBuchenClick() { bBuchenClick(); }
    void bExcelExportClick() { ExcelExport(QStringLiteral("cxGrid2")); }
};

class TDebitorenOP : public OpenItemWindow {
    Q_OBJECT
public:
    explicit TDebitorenOP(AppContext& app, QWidget* parent = nullptr);
    void bExportExcelClick() { ExcelExport(QStringLiteral("cxGrid2")); }

    // The reminder run: the report chooser, then reminders for the customers
    // selected in the partner view or, when none is, for the selected items of
    // one customer; printed in the preview; both tables are read again.
    void bMahnungClick();
    // What the run is given from the grid's selection.
    ReminderSelection reminderSelection() const;
};
