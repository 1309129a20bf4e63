/*
 * Holds the editors of a booking entry window as plain data and runs the handlers a widget would
 * fire. Each user action changes a control, runs its handler and then emits changed() so the
 * window can redraw. Choosing an account goes through accountChosen. It records the side in state,
 * enables the open-item fields for a payment, shows the balance, may propose a VAT code, and sets
 * the partner and foreign-currency flags. computeVat recomputes the VAT amount whenever the code,
 * the amount, an account or the item number changes. chooseAccountsTogether holds back the
 * open-item lookup so that it runs once, after both accounts are filled.
 */
#include "posting/EntryFields.h"
#include "data/ChartCodes.h"

#include "ledger/SignRule.h"

#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "ledger/RateLookup.h"
#include "ledger/Vat.h"
#include "platform/Ui.h"

// Keeps a reference to the context, so the context must outlive these fields.
EntryFields::EntryFields(AppContext& app, EntryVariant variant, QObject* parent)
    : QObject(parent), app_(app), variant_(variant)
{
}

// Everything the entry fields and Save say is a refusal or a failure of the entry.
void EntryFields::show(const QString& text) const { app_.ui->ShowWarning(text); }

EntryFields::~EntryFields() = default;

bool EntryFields::IsNone(const QString& value) { return IsNoValue(value); }

bool EntryFields::IsForeignCurrency(const QString& currency, const QString& base)
{
    // The leading :: calls the free function; without it the name would resolve to this static
    // member and recurse forever.
    return ::IsForeignCurrency(currency, base);
}

bool EntryFields::IsForeignMoneyAccount(const TKonto* k)
{
    // Partners never count as money accounts, whatever their revaluation mark.
    return k && IsForeignCurrencyMoneyAccount(*k);
}

// ---------------------------------------------------------------- user actions

void EntryFields::selectSoll(int index)
{
    // Any index outside the list, such as 5 in a list of 3 items, becomes -1, which means no
    // choice.
    if (index < -1 || index >= cbSoll.count())
        index = -1;
    // Choosing the index already chosen runs no handler and emits nothing, so the open-item lookup
    // and the VAT proposal are not repeated.
    if (index == cbSoll.itemIndex)
        return;
    cbSoll.itemIndex = index;
    // The index is stored first because the handler reads the chosen account back through
    // cbSoll.object().
    cxComboBox1Click();
    emitChanged();
}

void EntryFields::selectHaben(int index)
{
    if (index < -1 || index >= cbHaben.count())
        index = -1;
    if (index == cbHaben.itemIndex)
        return;
    cbHaben.itemIndex = index;
    cxComboBox2Click();
    emitChanged();
}

// A text that is absent gives -1 from indexOf, so it clears the choice.
void EntryFields::selectSollText(const QString& text) { selectSoll(cbSoll.indexOf(text)); }
void EntryFields::selectHabenText(const QString& text) { selectHaben(cbHaben.indexOf(text)); }

// Unlike the account pickers, there is no check for the same index, so the VAT handler runs on
// every call.
void EntryFields::selectMwSt(int index)
{
    if (index < -1 || index >= cbMwSt.count())
        index = -1;
    cbMwSt.itemIndex = index;
    cbMwStPropertiesEditValueChanged();
    emitChanged();
}

void EntryFields::selectMwStText(const QString& text)
{
    // An empty text clears the choice at once, whatever indexOf would find for it.
    selectMwSt(text.isEmpty() ? -1 : cbMwSt.indexOf(text));
}

void EntryFields::setAmount(Money amount)
{
    // An empty editor counts as a change even when its stored value equals the new amount. For
    // example, an emptied field holding 0 still recomputes the VAT on setAmount(0).
    const bool change = eBasisBetrag.empty || eBasisBetrag.value != amount;
    eBasisBetrag.set(amount);
    if (change)
        eBasisBetragPropertiesEditValueChanged();
    emitChanged();
}

void EntryFields::clearAmount()
{
    // An emptied editor reads as 0, so clearing counts as a change only when the old value was not
    // zero.
    const bool change = !eBasisBetrag.value.isZero();
    eBasisBetrag.value = Money();
    eBasisBetrag.empty = true;
    if (change)
        eBasisBetragPropertiesEditValueChanged();
    emitChanged();
}

void EntryFields::setForeignAmount(Money amount)
{
    // Only stores the amount; the conversion to the base amount happens in eFWBetragExit.
    eFWBetrag.set(amount);
    emitChanged();
}

void EntryFields::clearForeignAmount()
{
    eFWBetrag.value = Money();
    eFWBetrag.empty = true;
    emitChanged();
}

void EntryFields::setStammText(const QString& text)
{
    // The field is in free-text mode, so the typed text is its value; the index follows the
    // matching item, or -1 when no item matches.
    cbStammText.editText = text;
    cbStammText.itemIndex = cbStammText.indexOf(text);
    emitChanged();
}

// ---------------------------------------------------------------- account handlers

void EntryFields::cxComboBox1Click()
{
    // The VAT follow-up runs after the account handler, so it sees the new pair and decides from
    // it whether the entry is a payment.
    accountChosen(true);
    vatFollowsItemNumber();
}

void EntryFields::cxComboBox2Click()
{
    accountChosen(false);
    vatFollowsItemNumber();
}

void EntryFields::accountChosen(bool debit)
{
    // The picker of the side that changed.
    AccountPicker& cb = debit ? cbSoll : cbHaben;
    const KontoPtr k = cb.object();
    // A cleared combo leaves state untouched, so state.SollKonto or state.HabenKonto keeps the
    // previous account.
    if (!k)
        return;

    if (debit) {
        state.SollChosen = true;
        state.SollKonto = k;
    } else {
        state.HabenChosen = true;
        state.HabenKonto = k;
    }

    // The open-item fields are decided only once the other side is also chosen.
    if (debit ? habenAccount() : sollAccount()) {
        // Only a payment (a supplier debited or a customer credited) can settle an open item.
        const bool payment = sollAccount()->PS == QLatin1String("K") || habenAccount()->PS == QLatin1String("D");
        // The discount and the item number are usable only for a payment; for any other pair the
        // item number is cleared.
        cDiscount.enabled = payment;
        eOPBeleg_Nr.enabled = payment;
        eOPBeleg_Nr.tabStop = payment;
        if (!payment)
            eOPBeleg_Nr.text.clear();
        else if (accountsHeld_ > 0)
            openItemDue_ = true;
        else if (OpenItemLookup)
            OpenItemLookup(*this);
    }

    // The balance goes into the field of the side that was chosen.
    showBalance(*k, debit ? ceSaldoSollKonto : ceSaldoHabenKonto);

    // A VAT code is proposed only when the books' VersteuerTyp is 0.
    if (app_.AktBuchhaltung.VersteuerTyp == 0)
        proposeVatCode(debit);

    setPartnerFlags(debit, *k);

    // When the pair is refused, the cost-centre flag and the category of this side are left as
    // they were.
    if (!setForeignCurrency(debit, *k))
        return;

    // This flag is only ever set here; it is cleared only when clearEntryState resets the state.
    if (k->EKostenStelle == 1)
        state.KostenStelleInvolved = true;
    (debit ? state.SollKategorie : state.HabenKategorie) = k->Kategorie;
}

void EntryFields::chooseAccountsTogether(const std::function<void()>& fill)
{
    // The counter allows nested calls; only the outermost one hands over to the open-item lookup.
    ++accountsHeld_;
    try {
        fill();
    } catch (...) {
        // On an exception the counter is restored, and a pending lookup is dropped once the
        // outermost level is left; then the exception is rethrown.
        if (--accountsHeld_ == 0)
            openItemDue_ = false;
        throw;
    }
    // Inner levels return at once, and the outermost level returns when no payment was chosen
    // during fill.
    if (--accountsHeld_ > 0 || !openItemDue_)
        return;
    // The flag is cleared before the lookup runs, so the pending request is consumed exactly once.
    openItemDue_ = false;
    // Only what the accounts are now counts: a payment chosen on the way may be gone.
    const KontoPtr s = sollAccount();
    const KontoPtr h = habenAccount();
    if (s && h && (IsSupplier(s.get()) || IsCustomer(h.get())) && OpenItemLookup)
        OpenItemLookup(*this);
}

// In the advanced window a partner shows the sum of its open items. Every other account shows its
// balance from the data module, and when none is found the field keeps its old value.
void EntryFields::showBalance(const TKonto& k, MoneyField& field)
{
    AppContext& app = app_;
    if (isAdvanced() && IsPartner(&k)) {
        // What the partner still owes or is owed: the sum of its open items.
        const bool customer = IsCustomer(&k);
        Query q(app.UniDBConnection1,
                customer ? QStringLiteral("SELECT SUM(OffenerBetrag) AS SumDebitor FROM DEBITOREN_OP WHERE Debitor_Nr = :Nr")
                         : QStringLiteral("SELECT SUM(OffenerBetrag) AS SumKreditor FROM KREDITOREN_OP WHERE Kreditor_Nr = :Nr"));
        // The partner is looked up by its account number in the customers' or the suppliers'
        // open-item table.
        q.bind(QStringLiteral("Nr"), k.Konto_Nr);
        q.next();
        field.set(q.money(customer ? QStringLiteral("SumDebitor") : QStringLiteral("SumKreditor")));
        return;
    }
    if (const std::optional<Money> saldo = app.dm().QryGetKontoBetrag(k.Konto_Nr))
        field.set(*saldo);
}

// Rules are tried in order. A balance-sheet debit with an expense credit takes the credit's code;
// a revenue debit with a balance-sheet credit takes the debit's code. Otherwise the code of the
// account just chosen is used if it has one, and the selection is cleared when neither account has
// a code. If only the other side has one, the selection stays.
void EntryFields::proposeVatCode(bool debit)
{
    const KontoPtr sk = sollAccount();
    const KontoPtr hk = habenAccount();
    const KontoPtr& changed = debit ? sk : hk;
    const TKonto* s = sk.get();
    const TKonto* h = hk.get();
    const bool partner = IsPartner(s) || IsPartner(h);
    if (s && h && !partner) {
        const bool sBalance = Spalte::IsBalanceSheet(s->Spalten_Nr);
        const bool hBalance = Spalte::IsBalanceSheet(h->Spalten_Nr);
        if (sBalance && h->Spalten_Nr == Spalte::Aufwand)
            selectVatCode(h->MwSt_Code);
        else if (s->Spalten_Nr == Spalte::Ertrag && hBalance)
            selectVatCode(s->MwSt_Code);
        else if (!IsNone(changed->MwSt_Code))
            selectVatCode(changed->MwSt_Code);
        else if (IsNone(s->MwSt_Code) && IsNone(h->MwSt_Code))
            selectVatCode(QString());
    } else if (changed->PS == QLatin1String("S")) {
        // With a partner, or with one side still empty, only an account whose PS is "S" sets its
        // code or clears the selection. The changed account is never null here, because
        // accountChosen returns early without an account.
        selectVatCode(IsNone(changed->MwSt_Code) ? QString() : changed->MwSt_Code);
    }
}

void EntryFields::selectVatCode(const QString& code)
{
    // A code that is not in the list selects nothing.
    cbMwSt.itemIndex = IsNone(code) ? -1 : cbMwSt.indexOf(code);
    // No changed() is emitted here; the user action that led to this emits it.
    cbMwStPropertiesEditValueChanged();
}

void EntryFields::setPartnerFlags(bool debit, const TKonto& k)
{
    const KontoPtr otherPtr = debit ? habenAccount() : sollAccount();
    const TKonto* other = otherPtr.get();
    // The involved flag of a side is cleared only when neither account is such a partner.
    // KreditorSoll and DebitorHaben follow only the account just chosen.
    if (debit) {
        if (IsCustomer(&k))
            state.DebitorInvolved = true;
        else if (!IsCustomer(other))
            state.DebitorInvolved = false;
        if (IsSupplier(&k)) {
            state.KreditorInvolved = true;
            state.KreditorSoll = true;
        } else {
            state.KreditorSoll = false;
        }
    } else {
        if (IsSupplier(&k))
            state.KreditorInvolved = true;
        else if (!IsSupplier(other))
            state.KreditorInvolved = false;
        if (IsCustomer(&k)) {
            state.DebitorInvolved = true;
            state.DebitorHaben = true;
        } else {
            state.DebitorHaben = false;
        }
    }
}

// Returns false only when both accounts are foreign money accounts; in that case the flags of this
// side are left unchanged.
bool EntryFields::setForeignCurrency(bool debit, const TKonto& k)
{
    const QString base = app_.AktBuchhaltung.BasisWaehrung;
    const KontoPtr otherPtr = debit ? habenAccount() : sollAccount();
    const TKonto* other = otherPtr.get();
    bool& person = debit ? state.FWSollPerson : state.FWHabenPerson;
    bool& money = debit ? state.FWSollMoney : state.FWHabenMoney;

    // A partner kept in a foreign currency makes the person flag true and enables the foreign
    // amount in its currency.
    if (IsPartner(&k) && IsForeignCurrency(k.FremdWaehrung, base)) {
        person = true;
        money = false;
        eFWBetrag.enabled = true;
        eWaehrung.text = k.FremdWaehrung;
        return true;
    }
    if (!IsForeignMoneyAccount(&k)) {
        person = false;
        money = false;
        // The foreign field stays enabled when the other side still carries a foreign currency.
        if (!other || !IsForeignCurrency(other->FremdWaehrung, base)) {
            eFWBetrag.enabled = false;
            eWaehrung.text.clear();
        }
        return true;
    }
    if (IsForeignMoneyAccount(other)) {
        // The foreign-currency fields keep the state of the first account; Save refuses the pair.
        show(QStringLiteral("Booking error!"));
        return false;
    }
    // A foreign money account against an account that is not one sets the money flag and takes the
    // account's currency.
    person = false;
    money = true;
    eFWBetrag.enabled = true;
    eWaehrung.text = k.FremdWaehrung;
    return true;
}

void EntryFields::cbSollExit()
{
    const KontoPtr h = habenAccount();
    // With both accounts chosen, an opening-balance account on the credit side clears the VAT
    // code.
    if (sollAccount() && h && h->Spalten_Nr == Spalte::Eroeffnung)
        selectMwSt(-1);
}

void EntryFields::cbHabenExit()
{
    const KontoPtr h = habenAccount();
    // Here the credit side alone decides; the debit account need not be chosen.
    if (h && h->Spalten_Nr == Spalte::Eroeffnung)
        selectMwSt(-1);
}

// ---------------------------------------------------------------- VAT amount

void EntryFields::cbMwStPropertiesEditValueChanged() { computeVat(true); }
void EntryFields::eBasisBetragPropertiesEditValueChanged() { computeVat(false); }

void EntryFields::computeVat(bool fromVatField)
{
    {
        const KontoPtr s = sollAccount();
        const KontoPtr h = habenAccount();
        // This is set before any early return, so every call records whether the pair is a
        // payment, for vatShownForPayment_.
        vatShownForPayment_ = (s && IsSupplier(s.get())) || (h && IsCustomer(h.get()));
    }
    auto none = [this] {
        ceMwStBetrag.set(Money());
        state.NettoBetrag = Money();
        state.MwStBetrag = Money();
        state.AktMwSt.reset();
    };
    if (!cbMwSt.selected()) {
        none();
        return;
    }
    // The selection is dropped only when the code field itself chose "0"; an amount change leaves
    // "0" selected and shows no VAT.
    if (cbMwSt.text() == QLatin1String("0")) {
        // "0" means no VAT: choosing it clears the selection.
        if (fromVatField)
            cbMwSt.itemIndex = -1;
        none();
        return;
    }
    const MwStPtr code = cbMwSt.object();
    if (!code) {
        none();
        return;
    }
    // What the window shows is what is booked: neither an advance nor the
    // payment of an item carries VAT of the entry's code.
    if (isAdvance() || settlesItem(*code)) {
        none();
        return;
    }
    // With a distribution checked and a code that names both accounts, the previous VAT figures
    // are left as they were.
    if (isAdvanced() && (cSollSplit.checked || cHabenSplit.checked) && code->hasBothAccounts()) {
        // The warning appears only when the code was chosen, not on every amount change.
        if (fromVatField)
            show(QStringLiteral("Booking not possible!"));
        return;
    }
    // An emptied amount editor holds Money(), so it splits as zero.
    const Money amount = eBasisBetrag.value;
    const Vat::Split split = Vat::SplitAmount(amount, code->Prozent, code->Netto == 1);
    state.AktMwSt = code;
    state.NettoBetrag = split.net;
    state.MwStBetrag = split.vat;
    ceMwStBetrag.set(split.vat);
}

// A blank or all-space item number counts as no number, so the payment is an advance.
bool EntryFields::isAdvance() const
{
    const KontoPtr s = sollAccount();
    const KontoPtr h = habenAccount();
    const bool payment = (s && s->PS == QLatin1String("K")) || (h && h->PS == QLatin1String("D"));
    return payment && eOPBeleg_Nr.text.trimmed().isEmpty();
}

bool EntryFields::settlesItem(const TMwStDataDA& code) const
{
    const KontoPtr s = sollAccount();
    const KontoPtr h = habenAccount();
    // Without both accounts or an item number, nothing is settled.
    if (!s || !h || eOPBeleg_Nr.text.trimmed().isEmpty())
        return false;
    // With an opening-balance account the entry is booked as it stands, open items aside.
    if (s->Spalten_Nr == Spalte::Eroeffnung || h->Spalten_Nr == Spalte::Eroeffnung)
        return false;
    const bool supplier = IsSupplier(s.get());
    // When both sides are partners, the supplier side is tested first and wins.
    const bool customer = !supplier && IsCustomer(h.get());
    if (!customer && !supplier)
        return false;
    // A customer paying through an expense account with output tax is booked as
    // an ordinary entry, VAT line included.
    if (customer && s->Spalten_Nr == Spalte::Aufwand && code.Umsatzsteuer_Konto_Nr != 0 &&
        code.Vorsteuer_Konto_Nr == 0 && code.Skonto != 1)
        return false;
    // Otherwise a number that names an item of the partner settles it: the
    // payment, its discount and exchange difference are booked, the VAT was
    // booked with the invoice. A number that names none is an advance that keeps its code.
    const KontoPtr& partner = customer ? h : s;
    // The item is searched among the partner's open items by its account number and the typed item
    // number.
    Query q = customer ? app_.dm().QryGetDOP(partner->Konto_Nr, eOPBeleg_Nr.text)
                       : app_.dm().QryGetKOP(partner->Konto_Nr, eOPBeleg_Nr.text);
    // Any matching row means the payment settles an item.
    return q.next();
}

void EntryFields::setOpenItemNumber(const QString& text)
{
    eOPBeleg_Nr.text = text;
    // The VAT follows at once, because the item number decides between an advance, a settlement
    // and an ordinary VAT entry.
    vatFollowsItemNumber();
    emitChanged();
}

void EntryFields::vatFollowsItemNumber()
{
    // Whether a payment is an advance, settles an item or names none decides
    // its VAT: the amount shown follows every choice of account or item number.
    const KontoPtr s = sollAccount();
    const KontoPtr h = habenAccount();
    const bool payment = (s && IsSupplier(s.get())) || (h && IsCustomer(h.get()));
    // The second test also recomputes when the pair just stopped being a payment, so the VAT
    // blanked for an advance comes back.
    if (payment || vatShownForPayment_)
        computeVat(false);
}

// ---------------------------------------------------------------- foreign amount, document number

void EntryFields::eFWBetragExit()
{
    // An empty or zero foreign amount converts nothing and keeps the base amount.
    if (eFWBetrag.empty || eFWBetrag.value.isZero())
        return;
    AppContext& app = app_;
    const std::optional<ExchangeRate> rate =
        LookupRate(app.UniDBConnection1, app.AktBuchhaltung.BasisWaehrung, eWaehrung.text);
    if (!rate) {
        show(QStringLiteral("Exchange rate is not included in the table!"));
        return;
    }
    // setAmount recomputes the VAT when the converted amount differs from the old one.
    setAmount(rate->toBase(eFWBetrag.value));
    requestFocus(QStringLiteral("eBasisBetrag"));
    emitChanged();
}

void EntryFields::eBeleg_NrExit()
{
    // No duplicate check is made in the advanced window or while the entry replaces a posted
    // booking.
    if (isAdvanced() || BookingUpdated)
        return;
    // A blank field names no document, so there is nothing to warn about.
    if (eBeleg_Nr.text.trimmed().isEmpty())
        return;
    // Any booking that already has this document number raises the warning; the field itself stays
    // as typed.
    Query qryExistBeleg(app_.UniDBConnection1, QStringLiteral("SELECT Beleg_Nr FROM BUCHUNG WHERE Beleg_Nr = :B"));
    qryExistBeleg.bind(QStringLiteral("B"), eBeleg_Nr.text);
    if (qryExistBeleg.next())
        show(QStringLiteral("This Document no exists, please select another one!"));
}

// ---------------------------------------------------------------- state

void EntryFields::clearEntryState() { state = EntryState(); }
