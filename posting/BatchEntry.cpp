/*
 * Takes entries for the batch table CBUCHUNG in two variants, a standard and an advanced window,
 * checks them and stores each as one row. OKBtnClick first marks the required controls that are
 * empty, then saveChecked runs the refusal checks in a fixed order, lets a callback make the cost
 * distribution of a cost-type account, records a composed document in SBOOKINGINFO, inserts the
 * row and resets the fields through rowStored. A cost booking written for an entry that is not yet
 * stored is tracked in PendingKBuchung_Nr, and reset, close, Init and failed saves remove it
 * through DiscardPendingCosts. In the advanced window, the split boxes limit the account lists to
 * one side of a composed document, and distributionProgress sums the stored lines against the
 * total after each one.
 */
#include "posting/BatchEntry.h"
#include "data/DbMessage.h"
#include "data/ChartCodes.h"

#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/Keys.h"
#include "ledger/Vat.h"
#include "platform/Ui.h"

#include <optional>

namespace {
// The Split flag of the first posted booking with this document number, or
// nothing when no booking carries it.
std::optional<bool> postedBookingIsComposed(Connection& books, const QString& Beleg_Nr)
{
    // Ordering by Buchung_Nr makes the answer come from the earliest booking of the document
    // alone.
    Query q(books, QStringLiteral("SELECT Split FROM BUCHUNG WHERE Beleg_Nr = :B ORDER BY Buchung_Nr LIMIT 1"));
    q.bind(QStringLiteral("B"), Beleg_Nr);
    if (!q.next())
        return std::nullopt;
    return q.integer(QStringLiteral("Split")) == 1;
}

bool documentNumberExists(Connection& books, const QString& Beleg_Nr)
{
    // The batch is checked before the posted bookings and a match in either counts, so a number
    // still waiting in the batch is refused as well as a posted one.
    for (const char* table : {"CBUCHUNG", "BUCHUNG"}) {
        // Table names cannot be bound as parameters, so they are spliced in from the fixed pair of
        // the loop; only the number is bound.
        Query q(books, QStringLiteral("SELECT 1 FROM %1 WHERE Beleg_Nr = :B LIMIT 1").arg(QLatin1String(table)));
        q.bind(QStringLiteral("B"), Beleg_Nr);
        if (q.next())
            return true;
    }
    return false;
}
}  // namespace

BatchEntry::BatchEntry(AppContext& app, EntryVariant variant, QObject* parent) : EntryFields(app, variant, parent)
{
    // The standard window books every stored row at once; the advanced one collects them.
    dxToggleSwitchClick(variant == EntryVariant::Standard);
    // The hook ignores the fields it receives: the picker always works on this window.
    OpenItemLookup = [this](EntryFields&) { openItemPicker(); };
    gOPView.clear();
}

const QStringList& BatchEntry::requiredControls()
{
    // These are the names missingRequired reports, so a highlight set built from its list maps
    // onto these controls.
    static const QStringList names = {QStringLiteral("cxDateEdit1"), QStringLiteral("cbSoll"),
                                      QStringLiteral("cbHaben"),     QStringLiteral("eBeleg_Nr"),
                                      QStringLiteral("eOPBeleg_Nr"), QStringLiteral("eBasisBetrag")};
    return names;
}

QString BatchEntry::statusText(EntryVariant variant)
{
    if (variant == EntryVariant::Standard)
        return QStringLiteral("Ctrl-r=Recurring Bookings Ctrl-x=Exchange Debit and Credit accounts  F5=Booking Entry");
    return QStringLiteral(
        "Ctrl-r=Recurring Bookings Ctrl-x=Exchange debit and credit accounts F5=Booking entry F6=Summary account F7=Batch  ");
}

QString BatchEntry::amountCaption() const
{
    return QStringLiteral("Amount ") + app().AktBuchhaltung.BasisWaehrung;
}

void BatchEntry::LoadCBBuchungsKontos(AccountPicker& CB, const KontoList& KList)
{
    // Null entries are skipped, and each account is listed under its reference text.
    for (const KontoPtr& k : KList)
        if (k)
            CB.add(k->reference(), k);
}

void BatchEntry::LoadCBMoneyAccounts(AccountPicker& CB) const
{
    // Only active accounts of the money category are added, and without a loaded cache the picker
    // is left as it is.
    if (TContoCollection* cs = app().cache())
        for (const KontoPtr& k : cs->Aktiven_KList)
            if (k && k->Kategorie == Kategorie::Geld)
                CB.add(k->reference(), k);
}

// Every cost flag is reset before the database is touched, so the window's state starts over even
// when the books are closed or the delete fails with a database error; the callback and the change
// signal run in both cases.
void BatchEntry::DiscardPendingCosts()
{
    const int nr = PendingKBuchung_Nr;
    PendingKBuchung_Nr = 0;
    state.KostenDone = false;
    Stapel_KostenBuchung_Nr = 0;
    CostMode = false;
    BatchGridEnabled = true;
    // Uses the number saved before the reset, where zero means no cost booking was written yet.
    if (nr != 0 && books().isOpen()) {
        try {
            // The positions and the booking are deleted in one transaction, so a failure leaves
            // the cost booking whole rather than half deleted.
            Transaction tx(books());
            DeleteCostBooking(app(), nr);
            tx.commit();
        } catch (const DbError& e) {
            show(DbErrorText(e));
        }
    }
    if (CostEntryDiscarded)
        CostEntryDiscarded(*this);
    emitChanged();
}

// Positions go before the booking itself, and no transaction is opened here, so callers wrap the
// call in one.
void BatchEntry::DeleteCostBooking(AppContext& app, int KBuchung_Nr)
{
    Connection& db = app.UniDBConnection1;
    const std::initializer_list<std::pair<QString, SqlValue>> p = {{QStringLiteral("K"), KBuchung_Nr}};
    db.exec(QStringLiteral("DELETE FROM KOSTEN_ST_POSITIONEN WHERE KBuchung_Nr = :K"), p);
    db.exec(QStringLiteral("DELETE FROM KOSTENBUCHUNG_POSITIONEN WHERE KBUCHUNG_NR = :K"), p);
    app.dm().QryDeleteKostenBuchung(KBuchung_Nr);
}

// Returns false and deletes nothing when no batch row has this number; otherwise removes the row
// together with its cost booking, inside the caller's transaction.
bool BatchEntry::DeleteBatchRow(AppContext& app, int CBuchung_Nr)
{
    Connection& db = app.UniDBConnection1;
    int costs = 0;
    {
        Query q(db, QStringLiteral("SELECT KostenBuchung_Nr FROM CBUCHUNG WHERE CBuchung_Nr = :N"));
        q.bind(QStringLiteral("N"), CBuchung_Nr);
        if (!q.next())
            return false;
        if (!q.isNull(QStringLiteral("KostenBuchung_Nr")))
            costs = q.toInt(QStringLiteral("KostenBuchung_Nr"));
    }
    // A cost booking goes with its batch row: the cost evaluations would count it.
    if (costs != 0)
        DeleteCostBooking(app, costs);
    db.exec(QStringLiteral("DELETE FROM CBUCHUNG WHERE CBuchung_Nr = :N"), {{QStringLiteral("N"), CBuchung_Nr}});
    return true;
}

Connection& BatchEntry::books() const { return app().UniDBConnection1; }

// ---------------------------------------------------------------- Init, show, close

void BatchEntry::loadAccountLists()
{
    // Every account of the seven lists, sorted by text: one list of the cache's
    // accounts that both combos, and every other window, read in place, so that
    // a window opens at once with a hundred thousand partners.
    if (TContoCollection* cs = app().cache()) {
        // Without a cache both combos keep what they held, which is empty after the clears done by
        // RefillAccountLists and Init.
        const auto accounts = CachedAccounts::Of(*cs, CachedAccounts::EntryLists, true);
        cbSoll.showShared(accounts);
        cbHaben.showShared(accounts);
    }
}

void BatchEntry::RefillAccountLists()
{
    // The combos are cleared first, so that they end up empty rather than stale when no cache is
    // loaded.
    cbSoll.clear();
    cbHaben.clear();
    loadAccountLists();
    emitChanged();
}

void BatchEntry::Init()
{
    // Resets every field and flag, discards a pending cost booking, then fills the pickers from
    // the cache and the database. A database error while reading the texts or the VAT codes shows
    // a message and returns before the reconciliation account number is reset.
    AppContext& app = this->app();

    cDiscount = CheckField{false, false};
    cbSoll.clear();
    cbHaben.clear();
    ceSaldoSollKonto.set(Money());
    ceSaldoHabenKonto.set(Money());
    cbMwSt.clear();
    cxDateEdit1.date = QDate();
    cbStammText.clear();
    eFWBetrag.set(Money());
    eFWBetrag.enabled = false;
    eWaehrung.text.clear();
    eBasisBetrag.set(Money());
    eBeleg_Nr.text.clear();
    clearEntryState();
    ceMwStBetrag.set(Money());
    SelChange = false;
    eOPBeleg_Nr.text.clear();
    eOPBeleg_Nr.enabled = false;
    eOPBeleg_Nr.tabStop = false;
    ProposedAmount.reset();
    DebiVerrechnet = false;
    KrediVerrechnet = false;
    gOPView.clear();
    requiredMissing.clear();
    // Otherwise a cost booking written for an entry that was never stored would stay in the books.
    if (PendingKBuchung_Nr != 0 || CostMode)
        DiscardPendingCosts();
    Stapel_KostenBuchung_Nr = 0;
    // The standard window counts a fresh start as an exit of the dialog, and FormClose reads that
    // flag to drop a replacement.
    if (!isAdvanced())
        BookingDlgExit = true;
    // A booking left unfinished must not turn the next ordinary entry into a replacement.
    BookingUpdated = false;

    if (isAdvanced()) {
        cSollSplit.checked = false;
        cHabenSplit.checked = false;
        ceTotalSplitBetrag.set(Money());
        ceCurrentSplitBetrag.set(Money());
        cbKostenstelle.clear();
        cbKostenTraeger.clear();
        if (TContoCollection* cs = app.cache()) {
            for (const KostenKontoPtr& k : cs->KostenStellen_KList)
                cbKostenstelle.add(QString::number(k->KostenKonto_Nr) + QLatin1Char(' ') + k->KostenKonto_Name, k);
            for (const KostenKontoPtr& k : cs->KostenTraeger_KList)
                cbKostenTraeger.add(QString::number(k->KostenKonto_Nr) + QLatin1Char(' ') + k->KostenKonto_Name, k);
        }
        ceNettoKostenBetrag.set(Money());
        InsertEnabled = true;
    }

    loadAccountLists();

    try {
        Query q = app.dm().Buchungstext.open(app.UniDBConnection1);
        while (q.next())
            cbStammText.add(q.text(QStringLiteral("Text")));
    } catch (const DbError& e) {
        // The advanced window shows the driver's error text, the standard one a fixed message.
        show(isAdvanced() ? DbErrorText(e) : QStringLiteral("DB access error!"));
        emitChanged();
        return;
    }

    try {
        Query q = app.dm().MwSt_Einzelfirma.open(app.UniDBConnection1);
        while (q.next()) {
            auto code = std::make_shared<const TMwStDataDA>(TMwStDataDA::fromRow(q));
            cbMwSt.add(code->Code, code);
        }
    } catch (const DbError& e) {
        show(DbErrorText(e));
        emitChanged();
        return;
    }
    // The "0" entry comes after the codes, and refuseAccountsAndVat treats choosing it like an
    // empty choice.
    cbMwSt.add(QStringLiteral("0"));

    Stapel_AbstimmKonto_Nr = -1;
    emitChanged();
}

void BatchEntry::FormShow()
{
    // A standard window reopened to replace a booking keeps the date it was given; every other
    // open starts at today.
    SelChange = true;
    cxDateEdit1.enabled = true;
    if (isAdvanced() || !BookingUpdated)
        cxDateEdit1.date = app().today();
    requestFocus(QStringLiteral("cxDateEdit1"));
    emitChanged();
    emit batchChanged();
}

void BatchEntry::FormClose()
{
    requiredMissing.clear();
    // Same discard as in Init, so closing the window leaves no distribution behind for an entry
    // that was not stored.
    if (PendingKBuchung_Nr != 0 || CostMode)
        DiscardPendingCosts();
    SelChange = false;
    // Closed without a stored replacement: the next entry is an ordinary one again.
    if (!isAdvanced() && BookingDlgExit)
        BookingUpdated = false;
    if (!isAdvanced())
        bSplitBookingVisible = true;
    emitChanged();
    emit closed();
}

// ---------------------------------------------------------------- Save

QStringList BatchEntry::missingRequired() const
{
    // The open-item number is required only in the standard window and only while its field is
    // enabled. A zero amount counts as missing, a negative one does not.
    QStringList missing;
    if (!cxDateEdit1.date.isValid())
        missing << QStringLiteral("cxDateEdit1");
    if (!sollAccount())
        missing << QStringLiteral("cbSoll");
    if (!habenAccount())
        missing << QStringLiteral("cbHaben");
    if (eBeleg_Nr.text.trimmed().isEmpty())
        missing << QStringLiteral("eBeleg_Nr");
    if (!isAdvanced() && eOPBeleg_Nr.enabled && eOPBeleg_Nr.text.trimmed().isEmpty())
        missing << QStringLiteral("eOPBeleg_Nr");
    if (eBasisBetrag.value.isZero())
        missing << QStringLiteral("eBasisBetrag");
    return missing;
}

SaveResult BatchEntry::refuse(const QString& message)
{
    // Shows the message and wraps it in a Refused result, so each check can return the call
    // directly.
    show(message);
    SaveResult r;
    r.status = SaveResult::Refused;
    r.message = message;
    emitChanged();
    return r;
}

SaveResult BatchEntry::OKBtnClick()
{
    SaveResult result;
    // When anything is missing, the result goes back with an empty status and only the marks set.
    // The standard window discards its pending cost booking on a database error and lets the error
    // propagate, while the advanced window turns the error into a Failed result.
    result.missing = missingRequired();
    requiredMissing = QSet<QString>(result.missing.begin(), result.missing.end());
    emitChanged();
    if (!result.missing.isEmpty())
        return result;

    SaveResult r;
    if (!isAdvanced()) {
        try {
            r = saveChecked(sollAccount(), habenAccount());
        } catch (const DbError&) {
            // The entry was not stored: neither is its distribution kept.
            if (PendingKBuchung_Nr != 0)
                DiscardPendingCosts();
            throw;
        }
    } else {
        try {
            r = saveChecked(sollAccount(), habenAccount());
        } catch (const DbError& e) {
            show(DbErrorText(e));
            r.status = SaveResult::Failed;
            r.message = DbErrorText(e);
            emitChanged();
        }
    }
    // An entry refused after its distribution was saved leaves no cost booking behind.
    if ((r.status == SaveResult::Refused || r.status == SaveResult::Failed) && state.KostenDone && PendingKBuchung_Nr != 0)
        DiscardPendingCosts();
    else if (r.status == SaveResult::Failed && CostEntryDiscarded)
        CostEntryDiscarded(*this);  // what the cost panel showed was rolled back with the entry
    return r;
}

SaveResult BatchEntry::saveChecked(KontoPtr sp, KontoPtr hp)
{
    // Runs the checks in order and stops at the first result; the amount read by
    // refuseAccountsAndVat feeds the partner check. OKBtnClick has already made sure both accounts
    // are chosen, so both pointers are non-null here.
    const TKonto& s = *sp;
    const TKonto& h = *hp;
    const bool advanced = isAdvanced();

    if (std::optional<SaveResult> r = refuseComposedItemPayment(s, h))
        return *r;
    Money amount;
    if (std::optional<SaveResult> r = refuseAccountsAndVat(s, h, amount))
        return *r;
    if (std::optional<SaveResult> r = refuseMixedCurrencies(s, h))
        return *r;

    ceMwStBetrag.set(Money());

    // From the partner checks to the insert (cost lines from a distribution key
    // included) the advanced window works in one transaction.
    std::optional<Transaction> tx;
    // A return before the commit leaves the transaction uncommitted, so a refusal or a pending
    // distribution in the advanced window does not keep what was done since this point.
    if (advanced)
        tx.emplace(books());

    if (std::optional<SaveResult> r = refusePartnersAndNumber(s, h, amount))
        return *r;
    if (std::optional<SaveResult> r = runCostDistribution(sp, hp))
        return *r;

    SaveResult result;
    if (!writeComposedInfo(s, h, result))
        return result;

    const int nr = insertRow(s, h);
    if (tx)
        tx->commit();
    // With this flag cleared, FormClose keeps BookingUpdated after a replacement has been stored.
    BookingDlgExit = false;
    rowStored(nr);

    result.status = SaveResult::Stored;
    result.CBuchung_Nr = nr;
    // In direct mode the stored row is posted at once through the callback, unless posting is
    // deferred.
    if (dxToggleSwitch.checked && bBookingOutClick && !deferDirectPosting)
        bBookingOutClick(*this);
    return result;
}

std::optional<SaveResult> BatchEntry::refuseComposedItemPayment(const TKonto& s, const TKonto& h)
{
    // A payment that names an item of a composed booking cannot go to an expense or revenue account.
    const QString op = eOPBeleg_Nr.text;
    // Applies only when an open-item number is given and a posted booking carries it. A supplier
    // on the debit side against a profit-column account is refused, and so is a customer on the
    // credit side against a profit account or an asset account with a VAT code, when that document
    // is composed or the other account is a cost type.
    if (!op.trimmed().isEmpty()) {
        if (IsSupplier(&s) && Spalte::IsProfit(h.Spalten_Nr)) {
            if (const std::optional<bool> composed = postedBookingIsComposed(books(), op)) {
                if (*composed)
                    return refuse(QStringLiteral("Booking out from Composed Bookings is not possible with a Expense/Revenue account"));
                if (h.EKostenStelle == 1)
                    return refuse(QStringLiteral("Expense/Revenue account cannot be a Cost type account"));
            }
        }
        if (IsCustomer(&h) && (Spalte::IsProfit(s.Spalten_Nr) || (s.Spalten_Nr == Spalte::Aktiven && !IsNone(s.MwSt_Code)))) {
            if (const std::optional<bool> composed = postedBookingIsComposed(books(), op)) {
                if (*composed)
                    return refuse(QStringLiteral(
                        "Booking out from Composed Bookings is not possible with a Expense/Revenue or a Asset account"));
                if (s.EKostenStelle == 1)
                    return refuse(QStringLiteral("Expense/Revenue account cannot be a Cost type account"));
            }
        }
    }

    return std::nullopt;
}

// Reads the amount into amount once the VAT code is settled.
std::optional<SaveResult> BatchEntry::refuseAccountsAndVat(const TKonto& s, const TKonto& h, Money& amount)
{
    AppContext& app = this->app();
    const bool advanced = isAdvanced();
    // Equal number and equal PS make one account. The checks follow in order: the two accounts
    // differ, a foreign amount is filled and non-zero when enabled, and the discount VAT accounts
    // are valid for the standard window on shipped charts. Only then are amount and the net cost
    // amount set.
    if (s.Konto_Nr == h.Konto_Nr && s.PS == h.PS)
        return refuse(advanced ? QStringLiteral("Booking not possible!")
                               : QStringLiteral("Debit and credit accounts must be different!"));

    if (eFWBetrag.enabled) {
        if (eFWBetrag.empty)
            return refuse(QStringLiteral("Please enter a foreign currency amount!"));
        if (eFWBetrag.value.isZero())
            return refuse(advanced ? QStringLiteral("FC amount must not be 0!")
                                   : QStringLiteral("Foreign currency amount must not be zero!"));
    }

    // A "0" or an empty VAT text clears the selection, so code is null below and the net cost
    // amount equals the amount.
    if (cbMwSt.text() == QLatin1String("0") || cbMwSt.text().isEmpty())
        selectMwSt(-1);
    const MwStPtr code = cbMwSt.object();
    const int chart = app.AktBuchhaltung.KontenPlan_ID;
    if (!advanced && code && KontenPlan::IsShipped(chart) && code->Skonto == 1) {
        if (h.Spalten_Nr == Spalte::Aufwand && code->Vorsteuer_Konto_Nr == 0)
            return refuse(QStringLiteral("Booking capture error: Not use the VAT for a expense discount!"));
        if (s.Spalten_Nr == Spalte::Ertrag && code->Umsatzsteuer_Konto_Nr == 0)
            return refuse(QStringLiteral("Booking capture error: Not use the Input tax for a revenue discount!"));
    }

    amount = eBasisBetrag.value;
    // When Netto is 0 the amount is taken to include VAT and is reduced to its net at the code's
    // percent; otherwise it is used as it is.
    AktKostenNettoBetrag = (code && code->Netto == 0)
                               ? Vat::CalculateNettoBetrag(amount, Vat::PercentAsMoney(code->Prozent))
                               : amount;

    // A net VAT code on an investment or expense charged to a customer cannot be booked.
    if (advanced && (Kategorie::IsInvestment(s.Kategorie) || s.Spalten_Nr == Spalte::Aufwand) &&
        !IsNone(s.MwSt_Code) && IsCustomer(&h)) {
        // This reads the Netto flag of the debit account's own VAT code, not of the code chosen in
        // the combo.
        Query q(books(), QStringLiteral("SELECT Netto FROM Mehrwertsteuer_EFirma WHERE Code = :C"));
        q.bind(QStringLiteral("C"), s.MwSt_Code);
        if (q.next() && q.integer(QStringLiteral("Netto")) == 1)
            return refuse(QStringLiteral("Booking not possible!"));
    }

    return std::nullopt;
}

std::optional<SaveResult> BatchEntry::refuseMixedCurrencies(const TKonto& s, const TKonto& h)
{
    const QString base = app().AktBuchhaltung.BasisWaehrung;
    // One side of a foreign-currency money account must be in the base currency.
    const bool sMoney = IsForeignMoneyAccount(&s);
    const bool hMoney = IsForeignMoneyAccount(&h);
    // Two foreign money accounts are refused and both choices are cleared. With base CHF, a EUR
    // money account against a USD customer is refused without clearing, while a EUR or CHF
    // customer passes.
    if (sMoney && hMoney) {
        clearAccounts();
        return refuse(QStringLiteral("An account must be the base currency!"));
    }
    if (sMoney && IsPartner(&h) && IsForeignCurrency(h.FremdWaehrung, base) && s.FremdWaehrung != h.FremdWaehrung)
        return refuse(QStringLiteral("An account must be the base currency!"));
    if (hMoney && IsPartner(&s) && IsForeignCurrency(s.FremdWaehrung, base) && h.FremdWaehrung != s.FremdWaehrung)
        return refuse(QStringLiteral("An account must be the base currency!"));

    return std::nullopt;
}

// These refusals come before the cost distribution, so that no cost booking
// is made for an entry that cannot be stored.
std::optional<SaveResult> BatchEntry::refusePartnersAndNumber(const TKonto& s, const TKonto& h, Money amount)
{
    AppContext& app = this->app();
    const bool advanced = isAdvanced();
    // A customer against a supplier is refused in either direction, and a negative amount is
    // refused when a customer is credited or a supplier debited.
    if ((IsCustomer(&s) && IsSupplier(&h)) || (IsSupplier(&s) && IsCustomer(&h)))
        return refuse(advanced ? QStringLiteral("Booking not possible!") : QStringLiteral("Booking error!"));

    if ((IsCustomer(&h) || IsSupplier(&s)) && amount < Money())
        return refuse(advanced ? QStringLiteral("Amount must not be 0!") : QStringLiteral("Amount must be greater than zero!"));

    if (!advanced) {
        // A replacement records the number it replaces and skips the duplicate check; lines of a
        // composed document share one number and skip it too.
        if (BookingUpdated)
            app.OriginalBeleg_Nr = eBeleg_Nr.text;
        if (!BookingUpdated && !ComposedMode && documentNumberExists(books(), eBeleg_Nr.text))
            return refuse(QStringLiteral("This document number already exists!"));
    }

    return std::nullopt;
}

std::optional<SaveResult> BatchEntry::runCostDistribution(const KontoPtr& sp, const KontoPtr& hp)
{
    const TKonto& s = *sp;
    const TKonto& h = *hp;
    // The cost distribution of the debit account, else of the credit account.
    const KontoPtr costAccount = s.EKostenStelle == 1 ? sp : (h.EKostenStelle == 1 ? hp : nullptr);
    if (costAccount && !state.KostenDone) {
        const CostOutcome outcome = OpenCostDistribution ? OpenCostDistribution(*this, costAccount, costAccount == sp)
                                                         : CostOutcome::NotDone;
        if (outcome == CostOutcome::StoredByDistribution) {
            emitChanged();
            return CostSaveResult;
        }
        if (outcome != CostOutcome::Done) {
            // A line whose distribution was not saved is not stored, in composed mode too.
            SaveResult r;
            r.status = SaveResult::Pending;
            emitChanged();
            return r;
        }
        state.KostenDone = true;
    }

    return std::nullopt;
}

// What the window does once a row is stored: the fields and the state start over.
void BatchEntry::rowStored(int nr)
{
    // The last row and, in the advanced window, the document number are kept for
    // distributionProgress, which runs only while a split box is ticked.
    const bool advanced = isAdvanced();
    requestFocus(QStringLiteral("cxDateEdit1"));
    LastCBuchung_Nr = nr;
    if (advanced)
        LastBeleg_Nr = eBeleg_Nr.text;
    setAmount(Money());
    state.DebitorInvolved = state.DebitorHaben = false;
    state.KreditorInvolved = state.KreditorSoll = false;
    // The next cost-type entry gets its own distribution.
    state.KostenDone = false;
    Stapel_KostenBuchung_Nr = 0;
    // Clearing the pending number leaves the cost booking to the stored row, which names it in
    // KostenBuchung_Nr, so a later reset does not delete it.
    PendingKBuchung_Nr = 0;
    emit batchChanged();
    if (advanced && (cSollSplit.checked || cHabenSplit.checked))
        distributionProgress();
    if (AfterRowStored)
        AfterRowStored(*this);
    emitChanged();

}

bool BatchEntry::writeComposedInfo(const TKonto& s, const TKonto& h, SaveResult& result)
{
    // Writes one SBOOKINGINFO row the first time a composed line of a document is stored, and
    // later lines find it registered. It returns false, with result set, only for the two advanced
    // refusals. The summary side comes from ComposedSollHaben in the standard window and is the
    // side opposite the ticked split box in the advanced one.
    AppContext& app = this->app();
    const QString beleg = eBeleg_Nr.text;
    auto registered = [&] {
        Query q(books(), QStringLiteral("SELECT 1 FROM SBOOKINGINFO WHERE Beleg = :B LIMIT 1"));
        q.bind(QStringLiteral("B"), beleg);
        return q.next();
    };
    auto common = [&](const TKonto& sum, const QString& sollHaben, int fw) {
        return RowValues{{QStringLiteral("BuchungsDatum"), app.today()},
                         {QStringLiteral("BelegDatum"), cxDateEdit1.date},
                         {QStringLiteral("Beleg"), beleg},
                         {QStringLiteral("SumConto"), sum.Konto_Nr},
                         {QStringLiteral("SumContoName"), sum.Konto_Name},
                         {QStringLiteral("ContoType"), sum.PS},
                         {QStringLiteral("SumContoSpalte"), sum.Spalten_Nr},
                         {QStringLiteral("SollHaben"), sollHaben},
                         {QStringLiteral("FW"), fw}};
    };

    if (!isAdvanced()) {
        if (!ComposedMode || registered())
            return true;
        const bool summaryIsCredit = ComposedSollHaben == QLatin1String("H");
        RowValues v = common(summaryIsCredit ? h : s, summaryIsCredit ? QStringLiteral("H") : QStringLiteral("S"), 0);
        v.insert(v.begin(), {QStringLiteral("ID"), GetNextID(books(), QStringLiteral("SBOOKINGINFO"))});
        InsertRow(books(), QStringLiteral("SBOOKINGINFO"), v);
        return true;
    }

    if (!cSollSplit.checked && !cHabenSplit.checked)
        return true;
    if (ceTotalSplitBetrag.value.isZero()) {
        result = refuse(QStringLiteral("Please set the total amount of the composed transaction!"));
        return false;
    }
    if (eBasisBetrag.value <= Money()) {
        result = refuse(QStringLiteral("Amount must not be 0!"));
        return false;
    }
    // The summary account stays for every line of the document.
    (cSollSplit.checked ? cbHaben : cbSoll).tabStop = false;
    if (registered())
        return true;
    // A debit distribution sums up on the credit account, a credit distribution on the debit account.
    const TKonto& sum = cSollSplit.checked ? h : s;
    // FW 1 makes distributionProgress sum the foreign amounts of this document; the standard
    // window always writes 0.
    const int fw = IsForeignCurrency(sum.FremdWaehrung, app.AktBuchhaltung.BasisWaehrung) ? 1 : 0;
    InsertRow(books(), QStringLiteral("SBOOKINGINFO"),
              common(sum, cSollSplit.checked ? QStringLiteral("H") : QStringLiteral("S"), fw));
    return true;
}

int BatchEntry::insertRow(const TKonto& s, const TKonto& h)
{
    AppContext& app = this->app();
    const bool advanced = isAdvanced();
    // Foreign amount and currency are written only for a filled non-zero foreign amount, and Split
    // only for composed lines. A standard replacement stores the document number -1, and a
    // disabled open-item field stores 0.
    const int nr = GetNextID(books(), QStringLiteral("CBUCHUNG"));
    const bool composedLine = advanced ? (cSollSplit.checked || cHabenSplit.checked) : ComposedMode;

    RowValues v;
    v.push_back({QStringLiteral("CBuchung_Nr"), nr});
    if (composedLine)
        v.push_back({QStringLiteral("Split"), 1});
    v.push_back({QStringLiteral("BelegDatum"), cxDateEdit1.date});
    // Import mode in the advanced window takes the booking date from the second date field instead
    // of today.
    v.push_back({QStringLiteral("BuchungsDatum"), (advanced && app.ImportMode) ? cxDateEdit2.date : app.today()});
    v.push_back({QStringLiteral("Text1"), cbStammText.text()});
    v.push_back({QStringLiteral("SollKonto_Nr"), s.Konto_Nr});
    v.push_back({QStringLiteral("HabenKonto_Nr"), h.Konto_Nr});
    v.push_back({QStringLiteral("Soll"), cbSoll.text()});
    v.push_back({QStringLiteral("Haben"), cbHaben.text()});
    // Negative foreign amounts (credit notes) must reach the posting too.
    if (eFWBetrag.enabled && !eFWBetrag.empty && !eFWBetrag.value.isZero()) {
        v.push_back({QStringLiteral("Betrag"), eFWBetrag.value});
        v.push_back({QStringLiteral("FremdWaehrung"), eWaehrung.text});
    }
    v.push_back({QStringLiteral("BasisBetrag"), eBasisBetrag.value});
    // An advance is stored without its VAT code, as it is booked.
    v.push_back({QStringLiteral("MwSt_Code"), isAdvance() ? QString() : cbMwSt.text()});
    v.push_back({QStringLiteral("NettoBetrag"), state.NettoBetrag});
    v.push_back({QStringLiteral("MwStBetrag"), state.MwStBetrag});
    v.push_back({QStringLiteral("Beleg_Nr"), (!advanced && BookingUpdated) ? QStringLiteral("-1") : eBeleg_Nr.text});
    v.push_back({QStringLiteral("OPBeleg_Nr"), eOPBeleg_Nr.enabled ? eOPBeleg_Nr.text : QStringLiteral("0")});
    // The advanced window always writes this column, null when no cost booking belongs to the row.
    if (advanced)
        v.push_back({QStringLiteral("KostenBuchung_Nr"),
                     Stapel_KostenBuchung_Nr != 0 ? SqlValue(Stapel_KostenBuchung_Nr) : SqlValue()});
    else if (PendingKBuchung_Nr != 0)
        // The row names its distribution, so that whatever takes the row out of
        // the batch unposted takes the cost booking with it.
        v.push_back({QStringLiteral("KostenBuchung_Nr"), PendingKBuchung_Nr});
    v.push_back({QStringLiteral("NoDiscount"), cDiscount.checked ? 1 : 0});
    InsertRow(books(), QStringLiteral("CBUCHUNG"), v);
    return nr;
}

// ---------------------------------------------------------------- Reset, Delete, keys

void BatchEntry::clearAccounts()
{
    // Both account choices are dropped and the entry state is reset, except the cost-centre flag
    // and the VAT values last computed.
    cbSoll.itemIndex = -1;
    cbHaben.itemIndex = -1;
    const EntryState old = state;
    state = EntryState();
    state.KostenStelleInvolved = old.KostenStelleInvolved;
    state.AktMwSt = old.AktMwSt;
    state.NettoBetrag = old.NettoBetrag;
    state.MwStBetrag = old.MwStBetrag;
}

void BatchEntry::bResetClick()
{
    // Clears the entry fields but keeps the date and the split state; computeVat runs after the
    // amount is zeroed.
    requiredMissing.clear();
    clearAccounts();
    cDiscount = CheckField{false, false};
    eBeleg_Nr.text.clear();
    eOPBeleg_Nr.text.clear();
    eOPBeleg_Nr.enabled = false;
    eOPBeleg_Nr.tabStop = false;
    cbMwSt.itemIndex = -1;
    ceSaldoSollKonto.set(Money());
    ceSaldoHabenKonto.set(Money());
    eBasisBetrag.set(Money());
    computeVat(false);
    eFWBetrag.set(Money());
    eFWBetrag.enabled = false;
    eWaehrung.text.clear();
    cbStammText.itemIndex = -1;
    cbStammText.editText.clear();
    // Reset here too, so that a finished distribution starts over even when no cost booking is
    // pending and the discard below does not run.
    state.KostenDone = false;
    if (PendingKBuchung_Nr != 0 || CostMode)
        DiscardPendingCosts();
    emitChanged();
}

bool BatchEntry::bDelClick(int CBuchung_Nr)
{
    // Returns true only when the batch is empty afterwards, and false for an unknown row or a
    // database error.
    Connection& db = books();
    try {
        Transaction tx(db);
        // An unknown row returns before the commit, so nothing is kept.
        if (!DeleteBatchRow(app(), CBuchung_Nr))
            return false;
        tx.commit();
    } catch (const DbError& e) {
        show(DbErrorText(e));
        emit batchChanged();
        return false;
    }
    emit batchChanged();
    return app().dm().CBuchung.count(db) == 0;
}

void BatchEntry::dxToggleSwitchClick(bool on)
{
    dxToggleSwitch.checked = on;
    lBookingMethod = on ? QStringLiteral("Book direct") : QStringLiteral("Book batch");
    // In the advanced window the composed-booking group is hidden while direct booking is on.
    if (isAdvanced())
        composedGroupVisible = !on;
    emitChanged();
}

void BatchEntry::SwapAccounts()
{
    // Swaps by text: each combo looks up the other's text in its own list, so an account missing
    // from one list leaves that combo at the index indexOf returns.
    if (!sollAccount() || !habenAccount())
        return;
    const QString soll = cbSoll.text();
    const QString haben = cbHaben.text();
    cbSoll.itemIndex = cbSoll.indexOf(haben);
    cbHaben.itemIndex = cbHaben.indexOf(soll);
    // One swap is one choice: the open-item picker opens once, for the pair as swapped.
    chooseAccountsTogether([this] {
        cxComboBox1Click();
        cxComboBox2Click();
    });
    emitChanged();
}

// The lists of a distribution: "Debit distribution" spreads expenses over a
// money or supplier account, "Credit distribution" revenue over a money or
// customer account.
void BatchEntry::fillDistributionLists()
{
    // Limits the combos to the accounts a composed document allows and drops any choice made
    // before; with no cache both combos stay empty.
    cbSoll.clear();
    cbHaben.clear();
    TContoCollection* cs = app().cache();
    if (!cs)
        return;
    if (cSollSplit.checked) {
        LoadCBBuchungsKontos(cbSoll, cs->Aufwand_KList);
        LoadCBMoneyAccounts(cbHaben);
        LoadCBBuchungsKontos(cbHaben, cs->Kreditoren_KList);
    } else {
        LoadCBMoneyAccounts(cbSoll);
        LoadCBBuchungsKontos(cbSoll, cs->Debitoren_KList);
        LoadCBBuchungsKontos(cbHaben, cs->Ertrag_KList);
    }
    clearAccounts();
}

void BatchEntry::leaveDistributionMode(bool cancel)
{
    // Makes the number editable and automatic again and reloads the full lists. A cancel also
    // unticks both boxes and zeroes the totals; without it the ticks and totals stay.
    eBeleg_Nr.readOnly = false;
    app().AktBuchhaltung.AutoBelegNr = true;
    currentSplitPending = false;
    if (cancel) {
        cbSoll.tabStop = cbHaben.tabStop = true;
        ceCurrentSplitBetrag.set(Money());
        ceTotalSplitBetrag.set(Money());
        cSollSplit.checked = cHabenSplit.checked = false;
    }
    cbSoll.clear();
    cbHaben.clear();
    clearAccounts();
    loadAccountLists();
}

void BatchEntry::cSollSplitClick(bool on)
{
    // Ticking one box unticks the other, so at most one is on. Lists change only in the advanced
    // window, and the mode is left only when neither box is ticked.
    cSollSplit.checked = on;
    if (on)
        cHabenSplit.checked = false;
    if (on && isAdvanced())
        fillDistributionLists();
    else if (!on && !cHabenSplit.checked && isAdvanced())
        leaveDistributionMode(false);
    if (DistributionModeChanged)
        DistributionModeChanged(*this);
    emitChanged();
}

void BatchEntry::cHabenSplitClick(bool on)
{
    cHabenSplit.checked = on;
    if (on)
        cSollSplit.checked = false;
    if (on && isAdvanced())
        fillDistributionLists();
    else if (!on && !cSollSplit.checked && isAdvanced())
        leaveDistributionMode(false);
    if (DistributionModeChanged)
        DistributionModeChanged(*this);
    emitChanged();
}

void BatchEntry::bExitSplitClick()
{
    // The cancel zeroes both totals and unticks both boxes.
    leaveDistributionMode(true);
    if (DistributionModeChanged)
        DistributionModeChanged(*this);
    emitChanged();
}

// After a line of a distribution is stored: the sum of the document's lines
// (foreign amounts when the summary account is held in a foreign currency)
// against the total, the rest proposed for the next line.
void BatchEntry::distributionProgress()
{
    const QString beleg = LastBeleg_Nr;
    int fw = 0;
    {
        // Reads FW from the document's first info row; without one, base amounts are summed.
        Query q(books(), QStringLiteral("SELECT FW FROM SBOOKINGINFO WHERE Beleg = :B ORDER BY ID LIMIT 1"));
        q.bind(QStringLiteral("B"), beleg);
        if (q.next())
            fw = q.toInt(QStringLiteral("FW"));
    }
    // Only Split lines of the document are summed, and coalesce makes a document with no lines sum
    // to zero.
    Query q(books(), QStringLiteral("SELECT coalesce(sum(%1), 0) AS S FROM CBUCHUNG WHERE Beleg_Nr = :B AND Split = 1")
                         .arg(fw == 1 ? QStringLiteral("Betrag") : QStringLiteral("BasisBetrag")));
    q.bind(QStringLiteral("B"), beleg);
    q.next();
    const Money sum = q.money(QStringLiteral("S"));
    const Money total = ceTotalSplitBetrag.value;
    ceCurrentSplitBetrag.set(sum);
    // With a total of 1000.00, lines of 600.00 and 400.00 reach it and end the mode; after the
    // first line alone, 400.00 is proposed as the next amount.
    if (sum == total) {
        show(QStringLiteral("Splitt-Buchung ist erfasst!"));
        leaveDistributionMode(true);
        return;
    }
    currentSplitPending = true;
    // The lines of one document keep its number.
    eBeleg_Nr.readOnly = true;
    // An excess keeps the mode and the locked number but proposes no amount.
    if (sum > total) {
        show(QStringLiteral("Der Betrag übersteigt Gesamtbetrag der Splitbuchung!"));
        return;
    }
    if (fw == 1 && eFWBetrag.enabled)
        setForeignAmount(total - sum);
    else
        setAmount(total - sum);
}
