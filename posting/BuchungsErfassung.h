#pragma once

#include "data/ContoCollection.h"
#include "data/Money.h"
#include "ledger/Booking.h"
#include "ledger/VatCode.h"
#include "platform/CachedAccounts.h"
#include "platform/SortedItems.h"
#include "posting/OpenItemHook.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct AppContext;
struct sqlite3;
class LedgerWriter;
class RateFinder;

// The posting engine: the one place where an entered booking becomes a journal
// row (BUCHUNG) with its ledger rows (KONTOPOSITION). It has no window. Callers
// drive it as they would drive an entry window: fill its "controls" (plain
// fields below) in the order of the calling protocol and press Save with
// OKBtnClick(), or use post() which does exactly that.
//
// Calling protocol:
//   1. cxCheckBox1.Checked = false; Init(); FormShow();
//   2. per entry: cxDateEdit1 (and cxDateEdit2); cbStammText.Text; cbSoll and
//      cbHaben item index -1, then the index of the account reference; eBeleg_Nr
//      and, for a payment, eOPBeleg_Nr; when eFWBetrag is enabled set it and call
//      eFWBetragExit(), otherwise set eBasisBetrag; cbMwSt item index (or -1);
//      Split and StateDiscount; OKBtnClick();
//   3. FormClose().
//
// Every entry is judged on its own: the partner and currency flags are derived
// afresh from the two accounts, and after each Save (posted or not) the chosen
// accounts, the amounts, the open-item number, the VAT code and the flags are
// reset. Each Save runs in one transaction, or in a savepoint when the caller
// holds one; a refused or failed entry leaves no row behind. Messages go to
// app.ui and are returned in the PostResult.
class TBuchungsErfassung {
public:
    // ---- the "controls"
    struct TDateEdit {
        QDate Date;
    };
    struct TTextEdit {
        QString Text;
        bool Enabled = true;
        bool TabStop = true;
    };
    // A currency editor; an empty editor holds no value.
    struct TCurrencyEdit {
        std::optional<Money> Value;
        bool Enabled = true;
        Money value() const { return Value.value_or(Money()); }
        bool isEmptyOrZero() const { return !Value || Value->isZero(); }
    };
    struct TCheckBox {
        bool Checked = false;
    };
    struct TTextCombo {
        QStringList Items;
        QString Text;
    };
    // A sorted list of items with an object attached and a selected index.
    // Changing the index runs OnChange, as the value-changed event does. An
    // account list may show the accounts the entry windows share in place of
    // items of its own (ShowShared): it then makes no item per account until a
    // caller asks for the items themselves.
    template <typename Object>
    class TObjectCombo {
    public:
        struct Item {
            QString Text;
            Object Data;
        };
        std::function<void()> OnChange;

        // The items in picker order (shared accounts become items of its own first).
        const std::vector<Item>& Items() const
        {
            ownItems();
            return items_.items(index_);
        }
        int Count() const { return shared_ ? shared_->count() : int(Items().size()); }
        QString TextAt(int i) const { return shared_ ? shared_->text(i) : Items()[size_t(i)].Text; }
        Object DataAt(int i) const
        {
            if constexpr (std::is_same_v<Object, KontoPtr>)
                if (shared_)
                    return shared_->at(i);
            return Items()[size_t(i)].Data;
        }
        int ItemIndex() const
        {
            if (!shared_)
                Items();
            return index_;
        }
        // An index outside the items selects nothing.
        void setItemIndex(int i)
        {
            if (i < 0 || i >= Count())
                i = -1;
            if (i == ItemIndex())
                return;
            index_ = i;
            if (OnChange)
                OnChange();
        }
        // Sorted (case-insensitive), as a sorted combo box keeps its items; the
        // selection follows its item.
        void AddItem(const QString& text, Object data)
        {
            ownItems();
            items_.add(Item{text, std::move(data)});
        }
        void Clear()
        {
            items_.clear();
            shared_.reset();
            index_ = -1;
        }
        // Selects nothing and keeps the items, without OnChange.
        void ClearSelection() { index_ = -1; }
        // Takes the items of `other` in their order and selects nothing, without
        // OnChange: two pickers of the same accounts sort them once.
        void AssignItems(const TObjectCombo& other)
        {
            if (other.shared_) {
                items_.clear();
                shared_ = other.shared_;
            } else {
                other.Items();
                items_ = other.items_;
                shared_.reset();
            }
            index_ = -1;
        }
        // Shows these accounts in their order in place of items of its own; selects nothing, without OnChange.
        void ShowShared(std::shared_ptr<const CachedAccounts> accounts)
            requires std::is_same_v<Object, KontoPtr>
        {
            items_.clear();
            shared_ = std::move(accounts);
            index_ = -1;
        }
        // The shared accounts shown, or nullptr while the list has items of its own.
        const std::shared_ptr<const CachedAccounts>& Shared() const { return shared_; }
        // The first item whose text does not sort before `prefix`: the items whose
        // text starts with a prefix of digits and blanks follow it in a row.
        int LowerBound(const QString& prefix) const
        {
            int lo = 0, hi = Count();
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (PickerTextLess(TextAt(mid), prefix))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return lo;
        }
        int IndexOf(const QString& text) const { return shared_ ? shared_->indexOf(text) : items_.indexOf(text, index_); }
        const Item* selected() const
        {
            if (ItemIndex() < 0)
                return nullptr;
            if (!shared_)
                return &Items()[size_t(index_)];
            selected_ = Item{TextAt(index_), DataAt(index_)};
            return &selected_;
        }
        // The text of the selected item, empty when none is selected.
        QString text() const { return selected() ? selected()->Text : QString(); }

    private:
        // Shared accounts become the list's own items, in the same order, so the
        // choice keeps its item.
        void ownItems() const
        {
            if constexpr (std::is_same_v<Object, KontoPtr>) {
                if (!shared_)
                    return;
                const std::shared_ptr<const CachedAccounts> accounts = std::move(shared_);
                shared_.reset();
                std::vector<Item> own;
                own.reserve(size_t(accounts->count()));
                for (int i = 0; i < accounts->count(); ++i)
                    own.push_back(Item{accounts->text(i), accounts->at(i)});
                items_.assignInOrder(std::move(own));
            }
        }

        mutable SortedItems<Item, &Item::Text> items_;
        mutable std::shared_ptr<const CachedAccounts> shared_;
        mutable Item selected_;
        mutable int index_ = -1;
    };
    using TAccountCombo = TObjectCombo<KontoPtr>;
    using TVatCombo = TObjectCombo<TMwStDataDA>;

    TDateEdit cxDateEdit1;  // document date of every row written
    TDateEdit cxDateEdit2;  // booking date of the batch line; not read
    TTextCombo cbStammText; // booking text
    TAccountCombo cbSoll;   // debit account: items "<number> <name>" with the TKonto
    TAccountCombo cbHaben;  // credit account
    TTextEdit eBeleg_Nr;
    TTextEdit eOPBeleg_Nr;  // enabled while a supplier is debited or a customer credited
    TCurrencyEdit eFWBetrag;  // enabled while a foreign-currency account is chosen
    TTextEdit eWaehrung;    // currency of the chosen foreign-currency account
    TCurrencyEdit eBasisBetrag;
    TVatCombo cbMwSt;       // VAT codes with their TMwStDataDA; index -1 = no VAT
    TCheckBox cxCheckBox1;  // "Stapel-Buchung"

    // ---- public fields
    bool Split = false;          // the entry is a line of a composed booking (BUCHUNG.Split = 1)
    bool StateDiscount = false;  // a payment may take its cash discount ("No Discount" unticked)
    bool SelChange = false;      // set by Init; not read by the engine
    // Set by the year-end close while it posts the opening bookings of the new
    // period: only then does an opening booking whose foreign amount has no usable
    // rate post the carried base balance; every other entry without one is refused.
    // A customer's or supplier's opening booking keeps its base amount as set.
    bool CarriedOpeningBookings = false;
    bool Showing = false;        // between FormShow and FormClose

    // ---- engine state of the current entry
    KontoPtr AktSollKonto;
    KontoPtr AktHabenKonto;
    bool DebitorBuchung = false;
    bool DebitorImHaben = false;
    bool KreditorBuchung = false;
    bool KreditorImSoll = false;
    bool SollFW = false;    // debit: customer or supplier in a foreign currency
    bool HabenFW = false;
    bool SollKurs = false;  // debit: foreign-currency money account
    bool HabenKurs = false;
    bool FWBuchung = false;
    bool KursKontoBuchung = false;
    bool MwStSplit = false;
    std::optional<TMwStDataDA> AktMwStData;
    QString AktFW;
    double AktFWKurs = 0.0;  // units of foreign currency per unit of base; 0 = no rate
    TBooking FirstBooking;   // net line of the VAT split
    TBooking SecondBooking;  // VAT line
    TBooking ThirdBooking;   // filled by nothing

    // The amounts of the entry as the Save computed them (step "amounts"),
    // for the open-item steps.
    struct Amounts {
        Money B;   // base amount
        Money F;   // foreign amount of a foreign-currency money account, to cents
        Money N;   // net (VAT split)
        Money T;   // VAT (VAT split)
        Money FN;  // foreign net, to cents
        Money FT;  // foreign VAT, to cents
    } amounts;

    // ---- the result of a Save
    struct PostResult {
        bool posted = false;
        int Buchung_Nr = 0;    // the journal row written by the Save; 0 when none
        QString message;       // why the entry was not posted; empty when posted
        QStringList messages;  // every message shown during the entry
    };

    // What a caller posts in one go; post() fills the controls from it in the
    // order of the calling protocol.
    struct Entry {
        QDate BelegDatum;
        QDate BuchungsDatum;          // the batch line's booking date; not read
        QString Text;
        // Accounts: by number when not 0 (first match in the pickers' order),
        // otherwise by reference text "<number> <name>".
        int SollKonto_Nr = 0;
        QString Soll;
        int HabenKonto_Nr = 0;
        QString Haben;
        QString Beleg_Nr;
        QString OPBeleg_Nr;
        Money BasisBetrag;               // used as given unless a foreign amount converts
        std::optional<Money> FWBetrag;   // used when the accounts take a foreign amount
        QString MwSt_Code;               // "", "e" or "0" for none
        bool Split = false;
        std::optional<bool> StateDiscount;  // unset keeps the engine's field
    };

    // Without a hook the engine keeps the customers' and suppliers' open items itself.
    explicit TBuchungsErfassung(AppContext& app, OpenItemHook* hook = nullptr);
    ~TBuchungsErfassung();
    TBuchungsErfassung(const TBuchungsErfassung&) = delete;
    TBuchungsErfassung& operator=(const TBuchungsErfassung&) = delete;

    // nullptr restores the engine's own open-item bookkeeping.
    void setOpenItemHook(OpenItemHook* hook) { hook_ = hook ? hook : ownHook_.get(); }
    AppContext& app() { return app_; }

    // Resets the engine for a series of entries and rebuilds the account and
    // VAT-code lists from the chart cache and Mehrwertsteuer_EFirma ("DB Error!"
    // when the codes cannot be read; the lists keep what was filled).
    void Init();
    // Document date today, no VAT code.
    void FormShow();
    void FormClose();

    // Account chosen in cbSoll / cbHaben (the combos' OnChange).
    void cxComboBox1Click();
    void cxComboBox2Click();
    // VAT code changed: nothing unless cxCheckBox1 is checked; the split is made at Save.
    void cbMwStPropertiesEditValueChanged();
    // The base amount from the foreign amount at the exchange rate of eWaehrung.
    // Does nothing for an empty or zero amount. Returns false, after showing
    // "Exchange rate not found!", when no usable rate exists; eBasisBetrag is kept.
    bool eFWBetragExit();

    // The Save. Returns whether the entry was posted; lastResult() has details.
    bool OKBtnClick();
    const PostResult& lastResult() const { return lastResult_; }

    // Fills the controls from `e` as the calling protocol does and saves.
    PostResult post(const Entry& e);
    // Whether eFWBetrag is enabled for the accounts chosen now.
    bool foreignAmountApplies() const { return eFWBetrag.Enabled; }

    // The VAT split of the current entry into FirstBooking and SecondBooking;
    // sets MwStSplit. Returns false, with the message in `refusal`, when the
    // entry must be refused (a VAT line without tax account, a negative rate).
    bool cbMwStBookingsGenerate(QString* refusal = nullptr);
    // One line of the VAT split: FirstBooking (net), SecondBooking (VAT) or ThirdBooking.
    static void GenerateAddBookings(TBooking& line, std::uint8_t pSollSpalte, int pSollID, const QString& pSoll,
                                    std::uint8_t pHabenSpalte, int pHabenID, const QString& pHaben,
                                    Money pBasis_Betrag, Money pW_Betrag, bool pSoll_KursKonto, bool pHaben_KursKonto);

    // Appends one item per list entry, "<number> <name>" with the TKonto attached.
    static void LoadCBBuchungsKontos(TAccountCombo& CB, const KontoList& KList);


    // A plain booking with the text of cbStammText (the Text argument is not
    // written, as during a Save the engine passes none). See the ledger's
    // GenerateBuchung for failures; returns the new Buchung_Nr or 0.
    int GenerateBuchung(const QDate& Beleg_Datum, int Soll_Spalte, int Haben_Spalte, const QString& Soll,
                        const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag,
                        const QString& FW, Money Betrag, const QString& Text, const QString& Beleg_Nr,
                        const QDate& Buchungs_Datum);

    // ---- the generators of the open-item bookings (defined in OpenItemBookings.cpp)
    //
    // A payment line of a customer (the credit account P) or a supplier (the debit
    // account P): one journal row naming P on the collective account's side, then
    // P's own row, the debit row and the credit row. FWZahlBetrag goes to P's row
    // for a foreign-currency partner, and with FWBanc to the revalued money
    // account's row. Returns the booking's number; errors throw DbError.
    int GenerateOPBuchungDebitoren(std::uint8_t Soll_Spalte, std::uint8_t Haben_Spalte, const QString& Soll,
                                   const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag,
                                   const QString& Text, Money FWZahlBetrag, const QString& FW, double Kurs,
                                   bool FWBanc);
    int GenerateOPBuchungKreditoren(std::uint8_t Soll_Spalte, std::uint8_t Haben_Spalte, const QString& Soll,
                                    const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag,
                                    const QString& Text, Money FWZahlBetrag, const QString& FW, double Kurs,
                                    bool FWBanc);
    // The exchange difference of a customer's or supplier's item, `Text` "Price
    // gain" or "Price loss", base amount only.
    int GenerateKursDiffBuchungDebitoren(std::uint8_t Soll_Spalte, std::uint8_t Haben_Spalte, const QString& Soll,
                                         const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag,
                                         const QString& Text, Money FWZahlBetrag, const QString& FW, double Kurs);
    int GenerateKursDiffBuchungKreditoren(std::uint8_t Soll_Spalte, std::uint8_t Haben_Spalte, const QString& Soll,
                                          const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag,
                                          const QString& Text, Money FWZahlBetrag, const QString& FW, double Kurs);
    // Split the VAT out of a payment booked to a revenue account (supplier paid
    // through revenue) or an investment or expense account (customer paying
    // through one): the account's row is lowered by the VAT and a row on the tax
    // account of the account's VAT code is added. Nothing happens when the
    // account has no code, the code is unknown or its tax account is 0.
    // `Skonto` is not used. Errors throw DbError.
    void ErtragUStBookingCorrect(int Booking_Nr, Money BasisBetrag, int ErtragKonto_Nr, const QString& USt_Code,
                                 Money Skonto);
    void AnlageVStBookingCorrect(int Booking_Nr, Money BasisBetrag, int AnlageKonto_Nr, const QString& VSt_Code,
                                 Money Skonto);

    // One booking of a generator, defined with them.
    struct PartnerLine;

    // Shows a message of the current entry through app.ui and records it in the
    // entry's PostResult; a message already shown for this entry is not repeated.
    void ShowMessage(const QString& message);

    // Whether either account of the entry is an opening-balance account (column 5):
    // then only the journal and ledger rows are written.
    bool openingBookingMode() const;

private:
    void chooseAccount(bool debitSide);
    void deriveAccountState();
    void clearEntryState();
    void resetAfterSave();
    void notify(const QString& message);
    PostResult save();
    PostResult refuse(const QString& message);
    bool sideIsPartner(bool debitSide) const;
    bool twoForeignCurrencies() const;
    void writeJournal(LedgerWriter& w, int buchungNr);
    void writeLedger(LedgerWriter& w, int buchungNr);
    int writePartnerBooking(const PartnerLine& line);
    void correctPaymentVat(int Booking_Nr, Money BasisBetrag, int Konto_Nr, bool revenue);

    AppContext& app_;
    OpenItemHook* hook_ = nullptr;
    std::unique_ptr<OpenItemHook> ownHook_;  // the open-item bookkeeping, unless a caller sets another
    PostResult lastResult_;
    QStringList entryMessages_;
    // The chart the account combos were last filled from: Init fills them again
    // only when the chart changed, so a Save in direct mode does not sort every
    // account of the books anew.
    std::uint64_t loadedChartRevision_ = 0;
    std::size_t loadedChartSize_ = 0;
    // Where a cached account stands in a picker, -1 when it holds no item for it.
    int pickerIndexOf(const TAccountCombo& cb, const KontoPtr& k) const;

    enum class RateState { NotAsked, Found, Missing, TooLarge };
    RateState rateState_ = RateState::NotAsked;

    // Statements prepared once, on first use, for the connection they were made
    // on; made anew when the books connection changes.
    LedgerWriter& writer();
    RateFinder& rates();
    void forgetStatementsOfOtherConnection();
    std::unique_ptr<LedgerWriter> writer_;
    std::unique_ptr<RateFinder> rates_;
    sqlite3* statementsDb_ = nullptr;
};
