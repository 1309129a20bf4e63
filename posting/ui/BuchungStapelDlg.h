#pragma once

#include "posting/BatchRowSelection.h"
#include "posting/CostDistribution.h"
#include "posting/ui/BatchEntryWindow.h"

class CostLinesStyle;
class QGroupBox;
class QPushButton;
class QTableWidget;

// The advanced booking entry window ("Booking entry  "): entries collect in the
// batch until it is posted, with foreign currency, composed transactions and
// the cost panel.
class TBookingStapel : public BatchEntryWindow {
    Q_OBJECT
public:
    explicit TBookingStapel(AppContext& app, QWidget* parent = nullptr);

    // Reset in "Recurring bookings": clears the entry.
    void bResetBDlgClick();
    // Delete: removes the focused batch row with its cost booking; an emptied
    // batch starts the window afresh.
    void bDelClick();
    // Flex-Report: print preview of the batch grid.
    void bFlexReportClick();
    // Export Excel: the batch grid as a spreadsheet.
    void cxButton5Click();

    // The cost grid (layout storage).
    DataGrid* costGrid() const { return cxGridDBTableView1; }
    CostPanel& costs() { return costs_; }
    BatchRowSelection& selection() { return selection_; }

    // The cost panel's buttons.
    void bInsertClick();
    void cxButton77Click();  // "Change costs"
    void cxButton3Click();   // delete the focused cost line
    void bResetDetailsClick();
    // The reconciliation.
    void cbAbstimmkontoPropertiesEditValueChanged();
    void ceAbstimmSummeExit();
    void bResetAbstimmClick();
    // The batch grid's focused row changed.
    void cxGrid1DBTableView1SelectionChanged();

    // Hooks for the steps other windows provide.
    std::function<void(TBookingStapel&)> InsertCostLine;       // Enter in the cost fields, "Insert"
    std::function<void(TBookingStapel&)> ResetCostEntry;       // "Reset" in the details panel
    std::function<void(TBookingStapel&)> FocusReconciliation;  // F6

    DateEdit* cxDateEdit2 = nullptr;
    QGroupBox* cxGroupBox2 = nullptr;
    QCheckBox* cSollSplit = nullptr;
    QCheckBox* cHabenSplit = nullptr;
    MoneyEdit* ceTotalSplitBetrag = nullptr;
    MoneyEdit* ceCurrentSplitBetrag = nullptr;
    QPushButton* bExitSplit = nullptr;
    QGroupBox* gbDetails = nullptr;
    AccountCombo* cbKostenstelle = nullptr;
    AccountCombo* cbKostenTraeger = nullptr;
    QPushButton* cxButton77 = nullptr;
    QPushButton* cxButton3 = nullptr;
    QGroupBox* gbAbstimm = nullptr;
    AccountCombo* cbAbstimmkonto = nullptr;
    MoneyEdit* ceAbstimmSumme = nullptr;
    QPushButton* bResetAbstimm = nullptr;
    QGroupBox* gOP = nullptr;
    QTableWidget* gOPView = nullptr;
    QPushButton* bBuchungUndo = nullptr;
    MoneyEdit* ceBetrag = nullptr;
    MoneyEdit* ceNettoKostenBetrag = nullptr;
    QPushButton* bInsert = nullptr;
    QPushButton* bResetDetails = nullptr;
    DataGrid* cxGridDBTableView1 = nullptr;
    QPushButton* bDel = nullptr;
    QPushButton* bFlexReport = nullptr;
    QPushButton* cxButton5 = nullptr;
    QPushButton* bStapelBuchen = nullptr;

protected:
    void refresh() override;
    // The cost panel starts empty again.
    void afterPosting() override;
    bool handleKey(QKeyEvent* key, QObject* target) override;
    void showEvent(QShowEvent* event) override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The steps of building the window, in the order the controls are made.
    void buildSplitPanel();
    void buildCostPanel();
    void buildCostLines();
    void buildReconciliation();
    void buildOpenItemHistory();
    void buildBatchButtons();
    void connectEntry();
    void connectCostsAndReconciliation();

    void reloadCostLines();
    // A step of the cost panel, guarded, then its lines and the window drawn again.
    void runCostStep(const std::function<void()>& step);
    void drawOpenItems();
    int focusedCostLine() const;

    CostPanel costs_;
    BatchRowSelection selection_;
    SqlTableModel* costModel_ = nullptr;
    CostLinesStyle* costStyle_ = nullptr;
    int costRevision_ = -1;
    int traegerRevision_ = -1;
    int abstimmRevision_ = -1;
    int shownCostBooking_ = -1;
    int shownOpenItems_ = -1;  // the revision of the history drawn
};
