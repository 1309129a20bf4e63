#pragma once

#include "posting/ui/BatchEntryWindow.h"

class QGroupBox;
class QPushButton;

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

private:
    void reloadCostLines();

    SqlTableModel* costModel_ = nullptr;
    int costRevision_ = -1;
};
