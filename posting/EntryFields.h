#pragma once

#include "data/ContoCollection.h"
#include "data/Money.h"
#include "ledger/SignRule.h"
#include "ledger/VatCode.h"
#include "platform/CachedAccounts.h"
#include "platform/SortedItems.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

struct AppContext;

// The two booking entry windows share one model; they differ only where the
// variant says so (messages, required fields, balances, transaction).
enum class EntryVariant { Standard, Advanced };

using MwStPtr = std::shared_ptr<const TMwStDataDA>;

// The state of one editor of an entry window, without the widget.
struct DateField {
    QDate date;  // invalid = empty
    bool enabled = true;
};

struct TextField {
    QString text;
    bool enabled = true;
    bool tabStop = true;
    bool readOnly = false;
};

struct MoneyField {
    Money value;
    bool empty = false;  // the editor holds no amount at all
    bool enabled = true;
    bool readOnly = false;
    void set(Money m)
    {
        value = m;
        empty = false;
    }
};

struct CheckField {
    bool checked = false;
    bool enabled = true;
};

// A combo box's list without the widget: item texts with an attached object,
// kept sorted by text like a sorted combo (or in the order added), and the
// chosen item. In free-text mode the typed text is the value. An account list
// may instead show accounts of the chart cache shared by every window
// (showShared): it then makes no item of its own per account.
template <class Obj>
class PickList {
public:
    using Item = PickItem<Obj>;

    explicit PickList(bool sorted = true, bool freeText = false) : items_(sorted), freeText_(freeText) {}

    void clear()
    {
        items_.clear();
        shared_.reset();
        itemIndex = -1;
        editText.clear();
        ++revision;
    }
    void add(const QString& text, Obj object = Obj{})
    {
        ownItems();
        items_.add(Item{text, std::move(object)});
        ++revision;
    }
    // Shows these accounts in their order, in place of the list's items; the
    // choice is cleared.
    void showShared(std::shared_ptr<const CachedAccounts> accounts)
        requires std::is_same_v<Obj, KontoPtr>
    {
        items_.clear();
        shared_ = std::move(accounts);
        itemIndex = -1;
        editText.clear();
        ++revision;
    }
    // The shared accounts shown, or nullptr while the list has items of its own.
    const std::shared_ptr<const CachedAccounts>& shared() const { return shared_; }

    int count() const { return shared_ ? shared_->count() : items_.count(); }
    Item at(int i) const
    {
        if constexpr (std::is_same_v<Obj, KontoPtr>)
            if (shared_)
                return Item{shared_->text(i), shared_->at(i)};
        return items()[size_t(i)];
    }
    // The list's own items (none while it shows shared accounts).
    const std::vector<Item>& items() const { return items_.items(itemIndex); }
    // Exact, case-sensitive match; -1 when absent.
    int indexOf(const QString& text) const { return shared_ ? shared_->indexOf(text) : items_.indexOf(text, itemIndex); }
    bool selected() const
    {
        if (!shared_)
            items();
        return itemIndex >= 0 && itemIndex < count();
    }
    // The chosen item's text; in free-text mode the typed text.
    QString text() const
    {
        if (freeText_)
            return editText;
        return selected() ? at(itemIndex).text : QString();
    }
    Obj object() const
    {
        if (!selected())
            return Obj{};
        if constexpr (std::is_same_v<Obj, KontoPtr>)
            if (shared_)
                return shared_->at(itemIndex);
        return items()[size_t(itemIndex)].object;
    }
    bool sorted() const { return shared_ ? shared_->sorted() : items_.sorted(); }
    bool freeText() const { return freeText_; }

    static bool textLess(const QString& a, const QString& b) { return PickerTextLess(a, b); }

    // The chosen item; it follows its item while the list fills.
    mutable int itemIndex = -1;
    QString editText;  // free-text mode only
    bool enabled = true;
    bool tabStop = true;
    bool readOnly = false;
    int revision = 0;  // grows whenever the items change, so a view knows to reload them

private:
    // Items are added to shared accounts: they become the list's own first, in
    // the same order, so the choice keeps its item.
    void ownItems()
    {
        if constexpr (std::is_same_v<Obj, KontoPtr>) {
            if (!shared_)
                return;
            const std::shared_ptr<const CachedAccounts> accounts = std::move(shared_);
            shared_.reset();
            items_.clear();
            for (int i = 0; i < accounts->count(); ++i)
                items_.add(Item{accounts->text(i), accounts->at(i)});
            int none = -1;
            items_.items(none);
        }
    }

    SortedItems<Item> items_;
    std::shared_ptr<const CachedAccounts> shared_;
    bool freeText_;
};

using AccountPicker = PickList<KontoPtr>;
using VatPicker = PickList<MwStPtr>;
using TextPicker = PickList<int>;
using CostPicker = PickList<KostenKontoPtr>;

// What the entry remembers between events, reset by Init.
struct EntryState {
    KontoPtr SollKonto;
    KontoPtr HabenKonto;
    bool SollChosen = false;
    bool HabenChosen = false;
    // Partners, as the account handlers leave them (Save derives its own).
    bool DebitorInvolved = false;
    bool DebitorHaben = false;  // the customer is on the credit side
    bool KreditorInvolved = false;
    bool KreditorSoll = false;  // the supplier is on the debit side
    // Where the foreign currency of the entry comes from.
    bool FWSollPerson = false;
    bool FWHabenPerson = false;
    bool FWSollMoney = false;
    bool FWHabenMoney = false;
    bool KostenStelleInvolved = false;  // stays until Init
    bool KostenDone = false;            // the cost distribution of this entry is saved
    int SollKategorie = 0;
    int HabenKategorie = 0;
    MwStPtr AktMwSt;
    Money NettoBetrag;  // kept for the batch row
    Money MwStBetrag;
};

// The entry fields of a booking entry window and their handlers: choosing the
// debit and credit account, the VAT code and amount, the foreign-currency
// amount and the document-number warning. Controls are plain data members under
// the windows' control names; a window mirrors them and calls the handlers, and
// listens to changed() to redraw. Every handler works on the open books of the context.
class EntryFields : public QObject {
    Q_OBJECT
public:
    EntryFields(AppContext& app, EntryVariant variant, QObject* parent = nullptr);
    ~EntryFields() override;

    AppContext& app() const { return app_; }
    EntryVariant variant() const { return variant_; }
    bool isAdvanced() const { return variant_ == EntryVariant::Advanced; }

    // ---- controls
    DateField cxDateEdit1;
    DateField cxDateEdit2;  // advanced window, hidden: the booking date while importing
    AccountPicker cbSoll;
    AccountPicker cbHaben;
    MoneyField ceSaldoSollKonto;
    MoneyField ceSaldoHabenKonto;
    TextField eBeleg_Nr;
    TextField eOPBeleg_Nr;
    TextPicker cbStammText{true, true};
    MoneyField eBasisBetrag;
    VatPicker cbMwSt{false};
    MoneyField ceMwStBetrag;
    MoneyField eFWBetrag;
    TextField eWaehrung;
    CheckField cDiscount;
    // Advanced window: "Debit distribution" and "Credit distribution" with their
    // total and the sum saved so far.
    CheckField cSollSplit;
    CheckField cHabenSplit;
    MoneyField ceTotalSplitBetrag;
    MoneyField ceCurrentSplitBetrag;

    EntryState state;

    // ---- public fields other windows use
    bool SelChange = false;
    bool BookingUpdated = false;  // standard window: the entry replaces a posted booking

    // ---- user actions: change a control and run its handler, as the widget would
    // Selects by index (-1 = none); the account handler runs when the choice changes.
    void selectSoll(int index);
    void selectHaben(int index);
    // Selects the item with exactly this text, none when absent.
    void selectSollText(const QString& text);
    void selectHabenText(const QString& text);
    // VAT code by index or text ("" or an unknown code = none); the VAT handler runs.
    void selectMwSt(int index);
    void selectMwStText(const QString& text);
    // The amount; the VAT fields follow when it changes.
    void setAmount(Money amount);
    // The amount editor emptied (counts as 0).
    void clearAmount();
    void setForeignAmount(Money amount);
    // The open-item number typed; the VAT fields follow, since an advance books no VAT.
    void setOpenItemNumber(const QString& text);
    // A payment (a customer credited, a supplier debited) that names no open item:
    // it is posted as an advance, a negative open item, without VAT.
    bool isAdvance() const;
    // A payment whose item number names an item of its partner, which the
    // engine settles without a VAT line of the entry's code.
    bool settlesItem(const TMwStDataDA& code) const;
    void clearForeignAmount();
    void setStammText(const QString& text);

    // ---- handlers
    void cxComboBox1Click();  // debit account changed
    void cxComboBox2Click();  // credit account changed
    void cbSollExit();
    void cbHabenExit();
    void cbMwStPropertiesEditValueChanged();
    void eBasisBetragPropertiesEditValueChanged();
    void eFWBetragExit();
    void eBeleg_NrExit();  // standard window only


    // The account currently chosen in a combo, or nullptr.
    KontoPtr sollAccount() const { return cbSoll.object(); }
    KontoPtr habenAccount() const { return cbHaben.object(); }

    // The control the window should focus next ("" = leave it); the window clears it.
    QString focusRequest;
    void requestFocus(const QString& control) { focusRequest = control; }

    // Open-item handling when an account is chosen while the other side is set
    // and the entry is a payment (a customer credited or a supplier debited).
    std::function<void(EntryFields&)> OpenItemLookup;
    // Runs `fill`, which may choose both accounts (Ctrl+X, a template), and hands
    // the open-item handling the result once, after it, rather than once per account.
    void chooseAccountsTogether(const std::function<void()>& fill);

    // "None" in text columns: "e", empty or a single blank (NULL reads as empty).
    static bool IsNone(const QString& value);
    // A currency that is set and differs from the base currency.
    static bool IsForeignCurrency(const QString& currency, const QString& base);
    // A general account kept in a foreign currency (Kurs_Konto "Aktiv" or "Passiv").
    static bool IsForeignMoneyAccount(const TKonto* k);
    static bool IsCustomer(const TKonto* k) { return IsCustomerAccount(k); }
    static bool IsSupplier(const TKonto* k) { return IsSupplierAccount(k); }
    static bool IsPartner(const TKonto* k) { return IsCustomer(k) || IsSupplier(k); }

signals:
    // Any control or state changed; the window redraws.
    void changed();

protected:
    void emitChanged() { emit changed(); }
    void show(const QString& text) const;
    // Clears the entry state of both sides and the VAT amounts.
    void clearEntryState();
    void computeVat(bool fromVatField);
    // Computes the VAT again while the entry is a payment, or was one when it was
    // last computed: its item number decides its VAT.
    void vatFollowsItemNumber();

private:
    void accountChosen(bool debit);
    void showBalance(const TKonto& k, MoneyField& field);
    void proposeVatCode(bool debit);
    void setPartnerFlags(bool debit, const TKonto& k);
    bool setForeignCurrency(bool debit, const TKonto& k);
    void selectVatCode(const QString& code);

    AppContext& app_;
    EntryVariant variant_;
    bool vatShownForPayment_ = false;  // the VAT shown was computed for a payment
    int accountsHeld_ = 0;       // inside chooseAccountsTogether
    bool openItemDue_ = false;   // a payment was chosen meanwhile
};
