#pragma once

#include "posting/EntryFields.h"
#include "posting/OpenItemHistory.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

class Connection;

// How one press of Save ended.
struct SaveResult {
    enum Status {
        Stored,      // a CBUCHUNG row was written
        Incomplete,  // required fields are missing; they are marked, no message
        Refused,     // a check failed; `message` has been shown
        Pending,     // the cost distribution has to be entered first; nothing stored yet
        Failed,      // a database step failed; "DB Error!" has been shown and nothing stays
    } status = Incomplete;
    QString message;
    int CBuchung_Nr = 0;  // the stored row
    QStringList missing;  // names of the required controls left empty
};

// What the cost distribution reported when Save asked for it.
enum class CostOutcome {
    NotDone,               // no distribution saved (yet); nothing is stored
    Done,                  // the distribution is saved; the row may be stored
    StoredByDistribution,  // the distribution ran Save itself; CostSaveResult tells how it ended
};

// The booking entry window without its widgets: the entry fields, the lists,
// Save into the batch table CBUCHUNG, Reset and, in the advanced window, Delete.
// Dialogs that Save would open and the batch posting are reached through the
// hooks below; until they are set, they do nothing (cost distribution: not done).
class BatchEntry : public EntryFields {
    Q_OBJECT
public:
    BatchEntry(AppContext& app, EntryVariant variant, QObject* parent = nullptr);

    // ---- public fields other windows use
    bool BookingDlgExit = true;   // standard window: False once Save has stored a row since Init
    Money AktKostenNettoBetrag;   // the amount handed to the cost distribution
    int AktCBuchung_Nr = 0;       // advanced window: batch row last selected
    Money AktBasisBetrag;         // advanced window: its amount
    int Stapel_AbstimmKonto_Nr = -1;
    // Advanced window: the cost booking saved for the entry in work (0 = none);
    // stored with the row, then cleared.
    int Stapel_KostenBuchung_Nr = 0;
    // The cost booking made for the entry in work that no stored row carries
    // yet (0 = none): it goes whole when the entry is refused, reset or dropped.
    int PendingKBuchung_Nr = 0;
    // Advanced window: cost lines are being typed; the entry editors are
    // read-only and the batch grid is disabled meanwhile.
    bool CostMode = false;
    bool BatchGridEnabled = true;
    // The Save that a cost distribution ran itself.
    SaveResult CostSaveResult;
    // Save leaves the direct posting to its caller, who posts once its own
    // transaction is committed.
    bool deferDirectPosting = false;
    // Offsetting marks of the entry's open item, shared by the open-item lookup
    // and the open-item panel: True when the item is marked for offsetting.
    bool DebiVerrechnet = false;
    bool KrediVerrechnet = false;
    // Standard window: the composed-booking dialog is open; its side tells which
    // account is the summary account: "S" the debit account, "H" the credit account.
    bool ComposedMode = false;
    QString ComposedSollHaben = QStringLiteral("S");

    // ---- state shown by the window
    CheckField dxToggleSwitch;        // direct mode
    QString lBookingMethod;           // "Book direct" / "Book batch"
    bool composedGroupVisible = true; // advanced: the group "Composed transactions"
    CostPicker cbKostenstelle;        // advanced cost panel
    CostPicker cbKostenTraeger;
    MoneyField ceNettoKostenBetrag;
    bool InsertEnabled = true;
    bool bSplitBookingVisible = true; // standard: "Composed transactions" (hidden while a booking is changed)
    QSet<QString> requiredMissing;    // required controls now coloured
    bool currentSplitPending = false; // advanced: the distributed sum is short of the total (drawn yellow)
    int LastCBuchung_Nr = 0;          // the row Save stored last
    QString LastBeleg_Nr;             // advanced: its document number, for the open-item grid

    // ---- operations
    // Tells the window to redraw after another part changed the entry's state.
    void notifyChanged() { emitChanged(); }
    void Init();
    // The window is shown: date, focus, grid binding.
    void FormShow();
    // The window closes: colours and SelChange; then closed() tells whoever opened
    // the window, so that its entry commands come back.
    void FormClose();
    SaveResult OKBtnClick();
    void bResetClick();
    void bResetBDlgClick() { bResetClick(); }
    // Advanced window: deletes the batch row and its whole cost booking. Returns
    // true when the batch is empty afterwards (the window then closes, runs Init
    // and shows itself again).
    bool bDelClick(int CBuchung_Nr);
    void dxToggleSwitchClick(bool on);
    // Ctrl+X: swaps the debit and credit accounts when both are chosen.
    void SwapAccounts();
    // Advanced window: "Debit distribution" / "Credit distribution" ticked or not.
    void cSollSplitClick(bool on);
    void cHabenSplitClick(bool on);
    // "Cancel" in "Composed transactions": leaves the mode and clears its amounts.
    void bExitSplitClick();

    // "Amount " and the base currency.
    QString amountCaption() const;
    static QString statusText(EntryVariant variant);
    // Required controls, in the order Save tests them.
    static const QStringList& requiredControls();

    // Empties the debit and credit account lists and fills each again from the
    // chart cache: assets, liabilities, expenses, revenue, customers, suppliers,
    // opening-balance accounts (after a master-data window changed the cache).
    void RefillAccountLists();

    // One item per account of the list: its reference text with the account attached.
    static void LoadCBBuchungsKontos(AccountPicker& CB, const KontoList& KList);
    // The money accounts (assets of the money category).
    void LoadCBMoneyAccounts(AccountPicker& CB) const;
    // Deletes a cost booking with its lines and postings.
    static void DeleteCostBooking(AppContext& app, int KBuchung_Nr);
    // Deletes a batch row together with its cost booking; false when there is no
    // such row. Runs inside the caller's transaction.
    static bool DeleteBatchRow(AppContext& app, int CBuchung_Nr);
    // Drops the cost booking of the entry in work (PendingKBuchung_Nr) and
    // leaves cost mode; reports a database failure with "DB Error!".
    void DiscardPendingCosts();

    // ---- the open item a payment settles
    // The advanced window's grid "VACANT POSITIONS": the history of the entry's
    // open item, and of the item of the batch row selected.
    OpenItemPanel gOPView;
    // What the lookup last proposed for the open item (nullopt: nothing).
    std::optional<Money> ProposedAmount;
    // Leaving the open-item field: selects the partner of the item, proposes the
    // amount to pay and, in the advanced window, lists the item's history.
    void eOPBeleg_NrExit();
    // "No Discount" was ticked or unticked: the proposal follows.
    void cDiscountPropertiesEditValueChanged();
    // User action: tick "No Discount". (Typing the open-item number is
    // EntryFields::setOpenItemNumber, which keeps the VAT shown in step.)
    void setNoDiscount(bool on);
    // The result of a picker closed without a choice.
    static inline const QString NoOpenItemChosen = QStringLiteral("empty");

    // ---- hooks for the dialogs and steps that other windows provide
    // The open-item picker of a customer (true) or a supplier with that number;
    // returns the picker's actVP_No ("empty" when nothing was chosen).
    std::function<QString(BatchEntry&, bool customer, int partnerNr)> ChooseOpenItem;
    // Cost distribution for the account that demands it (debit first).
    std::function<CostOutcome(BatchEntry&, const KontoPtr& account, bool debitSide)> OpenCostDistribution;
    // Posts the batch (direct mode).
    std::function<void(BatchEntry&)> bBookingOutClick;
    // After a row is stored (advanced: the composed-booking progress).
    std::function<void(BatchEntry&)> AfterRowStored;
    // Advanced: a distribution box was ticked or unticked.
    std::function<void(BatchEntry&)> DistributionModeChanged;
    // The cost booking of the entry in work was dropped; the cost panel empties.
    std::function<void(BatchEntry&)> CostEntryDiscarded;

signals:
    // FormClose ran.
    void closed();
    // Rows of CBUCHUNG were added or deleted; the grid reloads and selects LastCBuchung_Nr.
    void batchChanged();

private:
    // The open-item picker for the accounts now chosen (from the account handlers).
    void openItemPicker();
    bool lookingUpOpenItem_ = false;  // the lookup itself chooses the partner: no picker
    Connection& books() const;
    void loadAccountLists();
    SaveResult refuse(const QString& message);
    SaveResult saveChecked(KontoPtr s, KontoPtr h);
    // The steps of saveChecked; a check returns the refusal, or nullopt to go on.
    std::optional<SaveResult> refuseComposedItemPayment(const TKonto& s, const TKonto& h);
    std::optional<SaveResult> refuseAccountsAndVat(const TKonto& s, const TKonto& h, Money& amount);
    std::optional<SaveResult> refuseMixedCurrencies(const TKonto& s, const TKonto& h);
    std::optional<SaveResult> refusePartnersAndNumber(const TKonto& s, const TKonto& h, Money amount);
    std::optional<SaveResult> runCostDistribution(const KontoPtr& s, const KontoPtr& h);
    void rowStored(int nr);
    QStringList missingRequired() const;
    bool writeComposedInfo(const TKonto& s, const TKonto& h, SaveResult& result);
    int insertRow(const TKonto& s, const TKonto& h);
    void clearAccounts();
    void fillDistributionLists();
    void leaveDistributionMode(bool cancel);
    void distributionProgress();
};
