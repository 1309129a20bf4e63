#pragma once

#include "data/Money.h"
#include "ledger/OpenItems.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct AppContext;

// The open-item windows of customers and suppliers without widgets: the running
// selection state, the enablement of the actions, and the actions that change
// the items (Pay, Offset, Undo, Delete) or book the payment points (Book).

// What a window's grid must do for the logic. The window implements it; tests
// use a grid held in memory.
class OpenItemView {
public:
    virtual ~OpenItemView() = default;
    // Clears every selected row of the grid (silently: the logic is off meanwhile).
    virtual void clearSelection() = 0;
    // Clears the selection of one item row (silently).
    virtual void deselectItem(int OP_Nr) = 0;
    // Reads both tables again.
    virtual void reload() = 0;
    // The row of that item was written; the grid shows its new values.
    virtual void itemChanged(int OP_Nr) { (void)OP_Nr; }
};

// The window's texts that differ between the two sides.
struct OpenItemTexts {
    QString caption;               // "Suppliers"
    QString partPaymentOnPoint;    // "Please do not select VP with status B for partial payment"
    QString partOnlyOneItem;       // "The part amount is only applicable to one open item!"
    QString partNotOnMinus;        // "Partial payment not on the minus amount!"
    QString partTooLarge;          // "Part amount must be less than the VP amount!"
    QString enterPartAmount;       // "Please enter a part amount and select a vacant position!"
    QString confirmDelete;         // "Do you really want to delete the VP?"
    QString offsetNeedsTwo;        // "Please select at least 2 vacant positions!"
    QString previewTitle;          // "Vacant positions suppliers"
    QString bookingText;           // "Kreditor: "
};
const OpenItemTexts& OpenItemTextsOf(PartnerSide side);

inline const QString kEnterAmountMessage = QStringLiteral("Please enter an amount!");
inline const QString kAmountPositiveMessage = QStringLiteral("Amount must be positive!");
inline const QString kSelectBankMessage = QStringLiteral("Please select a bank account!");
inline const QString kMixedCurrenciesMessage =
    QStringLiteral("Accounts with different foreign currencies may not be booked against each other!");
inline const QString kRolledBackMessage = QStringLiteral("DB Error, Transaction is rolled back!");

// The name an open-item window shows for a partner, as SQL over the partner
// table under that alias: the company where there is one, else the person as
// the partner's account names it (last name, first name), so that the windows
// show, filter and sort partners by the name the pickers give them.
QString OpenItemPartnerNameSql(const QString& alias);

// What the open-item logic reads of a partner.
struct PartnerTerms {
    QString name;
    QString Waehrung;
    double SkontoSatz = 0.0;
};
PartnerTerms ReadPartnerTerms(Connection& db, PartnerSide side, int nr);
// Whether the partner has an item with that status letter.
bool PartnerHasItem(Connection& db, PartnerSide side, int nr, ItemStatus status);

// One entry of the bank list: a money account (category 124) that can pay.
struct BankEntry {
    int Konto_Nr = 0;
    QString Name;
    QString Waehrung;  // the account's currency; "e" or empty for none
};
std::vector<BankEntry> LoadBankAccounts(Connection& db);

// One selected open item as it was counted in (the payment parts of the selection).
struct TDS_OP_Paym_Amount {
    int OP_Nr = 0;
    Money SkontoBasisBetrag;
    Money ZahlBasisBetrag;
    QString MwSt_Code;      // suppliers
    int Nas_Konto_Nr = 0;   // suppliers
    int MwSt_Konto_Nr = 0;
    QString Nas_Konto;      // suppliers
    QString MwSt_Name;
    double Nas_Prozent = 0.0;  // suppliers
    double MwSt_Prozent = 0.0;
    // What the item added to the sums, so that deselecting it takes back exactly that.
    Money open, openBase, discount, payment;
};

// One selected credit (negative item).
struct TOPDeleteObj {
    int OP_Nr = 0;
    Money OffenerBasisBetrag;
    Money OffenerBetrag;
};

// Which controls the logic enables; the window mirrors them.
struct OpenItemControls {
    bool partPaymentPanel = true;
    bool partPaymentBox = true;
    bool partPaymentChecked = false;
    bool amountEditor = false;
    bool amountReadOnly = false;
    bool transactionPanel = false;
    bool bankList = false;     // suppliers: the bank list; customers: the account list
    bool pay = false;          // suppliers
    bool offset = false;
    bool bookingPanel = false;
    bool dateEdit = false;
    bool belegEdit = false;    // suppliers
    bool book = false;
    bool undo = false;         // suppliers
};

// One change of the grid's item selection, as the grid reports it.
struct SelectionEvent {
    int partnerNr = 0;              // the partner whose item list the change happened in
    int focusedOP = 0;              // the item row that has the focus
    bool focusedSelected = false;   // whether that row is selected now
    std::vector<int> selectedItems; // every item selected in that list now, in the grid's order
};

enum class SelectionOutcome {
    Ignored,    // selection handling is off
    Handled,
    Stopped,    // a message or a rule ended the change; the state is as it was or as the rule left it
    Reset,      // the window was reset (the grid's selection is cleared)
};

struct SelectionSums {
    Money open, discount, payment;
    Money openBase, discountBase, paymentBase;
};

class OpenItemDesk {
public:
    OpenItemDesk(AppContext& app, PartnerSide side, OpenItemView* view = nullptr);

    PartnerSide side() const { return side_; }
    const OpenItemTexts& texts() const { return OpenItemTextsOf(side_); }
    void setView(OpenItemView* v) { view_ = v; }

    // ---- handlers
    void FormShow();
    void FormClose();
    SelectionOutcome SelectionChanged(const SelectionEvent& e);
    // The part-payment box was ticked or unticked by the user.
    void cxCheckBox1Click(bool ticked);
    // The part amount editor changed; a negative amount closes and shows the window again.
    void eGesamtZahlBetragChanged(Money amount);
    void bResetClick();
    // Asks, then deletes the selected items of the selection view; true when deleted.
    bool bDelClick(const std::vector<int>& selectedItems);
    // Pay: turns the selected items into one payment point (suppliers).
    bool bZahlenClick(const std::optional<BankEntry>& bank);
    // Offset: nets the selected credits against the selected positive items.
    bool bVerrechnenClick();
    // Undo: dissolves the one selected payment point (suppliers).
    bool bUndoClick(int pointNr);
    // Book: books the selected payment points. BelegDatum is the document date of
    // the bookings, Beleg_Nr their document number (suppliers; ignored for customers).
    bool bBuchenClick(const QDate& BelegDatum, const QString& Beleg_Nr);

    // Partners whose item list holds an item with that document number, with the
    // first such item in the grid's order (newest document date first).
    std::vector<std::pair<int, int>> SearchBeleg(const QString& Beleg) const;
    // Writes the partners with their items as an HTML table, every value escaped.
    bool ExportHtml(const QString& path) const;
    QString ExportHtmlText() const;

    // The exchange difference of a foreign-currency amount at today's rate, as
    // the posting engine computes it; sets KursDiff_Prozent and, when a rate is
    // found, AktKurs (foreign units per base unit). The last two are not used.
    Money Berechne_Kursdifferenz(Money Betrag, Money BasisBetrag, const QString& FW, double& AktKurs,
                                 Money OutBookingBetrag = Money(), Money ZahlBetrag = Money());
    double KursDiff_Prozent = 0.0;

    // The selected items in the order they were selected.
    const std::vector<int>& selectionOrder() const { return order_; }

    // ---- state
    OpenItemControls controls;
    Money amountEditor;  // eGesamtZahlBetrag
    int SelCount = 0;    // KOPSelCount / DOPSelCount
    bool Deselect = false;
    std::optional<int> selectionView;  // the partner whose item list holds the selection
    int gridCount = 0;
    QString firstStatus;
    struct Partner {
        int nr = 0;
        QString name;
        double SkontoSatz = 0.0;
        QString Waehrung;
        bool foreign = false;
    } partner;
    struct Current {
        int OP_Nr = 0;
        Money ActOffenerBetrag, ActOffenerBasisBetrag, ActSkontoBasisBetrag, ActZahlBasisBetrag;
        Money discount, payment;
        int ActMwStKonto_Nr = 0;
        QString ActMwStKonto_Name;
        double ActMwStProzent = 0.0;
        QString MwSt_Code;
        int ActNaS_Konto_Nr = 0;
        QString ActNaS_Konto;
        double ActNaS_Prozent = 0.0;
        QDate SkontoDatum;
    } current;
    SelectionSums sums;
    Money partAmount;
    Money rest, restBase;
    std::vector<TDS_OP_Paym_Amount> paymentParts;
    std::vector<TOPDeleteObj> credits;

private:
    // Everything a change of the selection may alter, so that a change whose
    // arithmetic fails can be taken back whole.
    struct SelectionState {
        OpenItemControls controls;
        Money amountEditor;
        int SelCount;
        bool Deselect;
        std::optional<int> selectionView;
        int gridCount;
        QString firstStatus;
        Partner partner;
        Current current;
        SelectionSums sums;
        Money partAmount, rest, restBase;
        std::vector<TDS_OP_Paym_Amount> paymentParts;
        std::vector<TOPDeleteObj> credits;
        std::vector<int> order;
    };
    SelectionState selectionState() const;
    void restoreSelectionState(SelectionState s);
    // The steps of a change of the selection; those that may end it early say how.
    SelectionOutcome applySelectionChange(const SelectionEvent& e);
    std::optional<SelectionOutcome> countSelection();
    void takeFocusedItem(const OpenItem& item);
    SelectionOutcome selectPaymentPoint();
    std::optional<SelectionOutcome> setOpenItemControls(const OpenItem& item);
    SelectionOutcome deselectOpenItem(const OpenItem& item);
    SelectionOutcome selectOpenItem(const OpenItem& item);
    // The item's discount and payment as due today; sets the current base amounts.
    void dueAmounts(const OpenItem& item, Money& discount, Money& payment);
    // Cuts the payment to the part-payment amount, or ends the change when it cannot.
    std::optional<SelectionOutcome> takePartPayment(const OpenItem& item, Money& payment);
    void recordPaymentPart(const OpenItem& item, Money discount, Money payment);
    void message(const QString& text) const;
    bool writeAtOnce(const std::function<bool()>& write);
    void reloadAndReset();
    void syncOrder(const SelectionEvent& e);
    void readPartner(int nr);
    void writePaymentColumns(int OP_Nr, Money zahlBasis, Money skontoBasis, Money zahl, Money skonto);
    void resetControls();
    void clearSelectionState();
    bool supplier() const { return side_ == PartnerSide::Supplier; }

    AppContext& app_;
    PartnerSide side_;
    OpenItemView* view_;
    std::vector<int> order_;
};

// Money arithmetic of the selection and of Book, exact and rounded once to
// 0.0001, ties to even; an overflow throws std::overflow_error.
namespace OpenItemMath {
// amount x rate
Money Times(Money amount, double rate);
// amount x num / den (den not 0)
Money Ratio(Money amount, Money num, Money den);
// Each throws MoneyOverflow when the result is beyond the range of amounts.
}

// "1,234.50" / "-1,234.50": the grid's money format.
QString FormatGridMoney(Money m);
// Escapes the five characters that carry meaning in HTML.
QString HtmlEscape(const QString& text);
