#pragma once

#include "posting/BatchEntry.h"
#include "posting/OpenItemHistory.h"

#include <functional>

class CostPanel;

// What the advanced window does whenever another batch row is selected: it
// remembers the row, enables "Change Booking", shows the row's cost booking and
// the history of the open item it concerns, and, with a reconciliation account
// chosen, the balance that account is expected to have after the row. The
// reconciliation lets the batch be checked against a bank statement.
class BatchRowSelection {
public:
    BatchRowSelection(BatchEntry& entry, CostPanel& costs);

    // ---- controls
    AccountPicker cbAbstimmkonto{false};
    MoneyField ceAbstimmSumme;
    OpenItemPanel& gOPView;  // the entry's panel, shared with the open-item lookup
    bool bBuchungUndoEnabled = true;  // "Change Booking"
    QString AktPS;                    // the reconciliation account's kind
    // The batch grid is drawn again (it marks the reconciliation account's rows).
    std::function<void()> refreshGrid;

    // The window is shown: the asset, liability, expense, revenue, customer and
    // supplier accounts.
    void fillAccounts();
    // The batch grid's selection changed; the focused row's key, 0 = none.
    void cxGrid1DBTableView1SelectionChanged(int CBuchung_Nr);
    // An account chosen in "Account" (index into cbAbstimmkonto, -1 = none) while
    // the batch grid's focused row has this key (0 = none).
    void cbAbstimmkontoPropertiesEditValueChanged(int index, int focusedCBuchung_Nr);
    // Leaving the balance: what it shows is the new start balance.
    void ceAbstimmSummeExit();
    // "Reset" in "Bank reconciliation".
    void bResetClick();
    // After a posting: no balance, no history.
    void clearAfterPosting();

    Money startBalance() const { return startBalance_; }
    int startKey() const { return startKey_; }

private:
    void reconcile(int selectedKey);
    void fillOpenItemPanel(int Soll, int Haben, const QString& Beleg_Nr, const QString& OPBeleg_Nr, bool foreign);
    // The entry's date, text and amount as a record of the panel.
    OpenItemHistoryRow entryRecord(bool negated) const;

    BatchEntry& entry_;
    CostPanel& costs_;
    Money startBalance_;
    Money running_;
    int startKey_ = 0;
    int selectedKey_ = 0;
    QString accountRef_;
};
