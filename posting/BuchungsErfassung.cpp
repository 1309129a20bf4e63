#include "posting/BuchungsErfassung.h"
#include "platform/CachedAccounts.h"

#include "data/DbMessage.h"
#include "data/ChartCodes.h"

#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "ledger/BookingWriter.h"
#include "ledger/RateLookup.h"
#include "ledger/SignRule.h"
#include "ledger/Vat.h"
#include "platform/Ui.h"
#include "posting/OpenItemPosting.h"

namespace {
const QString kBookingError = QStringLiteral("Booking error!");
const QString kRateNotFound = QStringLiteral("Exchange rate not found!");
const QString kAccountNotFound = QStringLiteral("Account not found!");
const QString kVatCodeNotFound = QStringLiteral("VAT code not found!");
const QString kNoTaxAccount = QStringLiteral("The VAT code has no tax account for this booking!");
const QString kNegativePercentage = QStringLiteral("The VAT code has a negative percentage!");

bool isCustomer(const KontoPtr& k) { return IsCustomerAccount(k.get()); }
bool isSupplier(const KontoPtr& k) { return IsSupplierAccount(k.get()); }
bool isPartner(const KontoPtr& k) { return isCustomer(k) || isSupplier(k); }

bool noVatCode(const QString& text) { return text == QLatin1String("0") || IsNoValue(text); }

// One account as a line of the VAT split refers to it.
struct LineAccount {
    int nr = 0;
    QString name;
    int column = 0;
    bool kurs = false;
};
}  // namespace

TBuchungsErfassung::TBuchungsErfassung(AppContext& app, OpenItemHook* hook) : app_(app), hook_(hook)
{
    ownHook_ = std::make_unique<OpenItemPosting>();
    if (!hook_)
        hook_ = ownHook_.get();
    cbSoll.OnChange = [this] { cxComboBox1Click(); };
    cbHaben.OnChange = [this] { cxComboBox2Click(); };
    cbMwSt.OnChange = [this] { cbMwStPropertiesEditValueChanged(); };
    eFWBetrag.Enabled = false;
    eOPBeleg_Nr.Enabled = false;
    eOPBeleg_Nr.TabStop = false;
}

TBuchungsErfassung::~TBuchungsErfassung() = default;

// ---------------------------------------------------------------- window protocol

void TBuchungsErfassung::Init()
{
    const TContoCollection* chart = app_.cache();
    const bool chartLoaded = chart && loadedChartRevision_ == chart->revision() &&
                             loadedChartSize_ == chart->accountCount();
    if (chartLoaded) {
        cbSoll.ClearSelection();
        cbHaben.ClearSelection();
    } else {
        cbSoll.Clear();
        cbHaben.Clear();
        loadedChartRevision_ = 0;
    }
    cbMwSt.Clear();
    cbStammText.Items.clear();
    cxDateEdit1.Date = QDate();
    cbStammText.Text.clear();
    eWaehrung.Text.clear();
    eFWBetrag.Value = Money();
    eBasisBetrag.Value = Money();
    eFWBetrag.Enabled = false;
    eBeleg_Nr.Text.clear();
    eOPBeleg_Nr.Text.clear();
    eOPBeleg_Nr.Enabled = false;
    eOPBeleg_Nr.TabStop = false;

    Split = false;
    SelChange = true;
    clearEntryState();
    entryMessages_.clear();
    writer_.reset();
    rates_.reset();
    statementsDb_ = nullptr;
    app_.OPSelEnabled = false;

    if (chart && !chartLoaded) {
        // Both pickers hold every account of the entry windows' pickers, in their
        // order: the list the windows share, sorted once for all of them (by the
        // accounts' numbers, not their texts), so that the first Save after the
        // chart changed does not sort every account of the books again. The
        // chart's finders build their hashes now too (no account has number 0,
        // so every list is visited), so that the first entry costs what every other does.
        cbSoll.ShowShared(CachedAccounts::Of(*chart, CachedAccounts::EntryLists, true));
        cbHaben.AssignItems(cbSoll);
        (void)chart->FindKonto(0);
        loadedChartRevision_ = chart->revision();
        loadedChartSize_ = chart->accountCount();
    }

    try {
        Query q = app_.dm().MwSt_Einzelfirma.open(app_.UniDBConnection1);
        while (q.next()) {
            TMwStDataDA d = TMwStDataDA::fromRow(q);
            const QString code = d.Code;
            cbMwSt.AddItem(code, std::move(d));
        }
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
        return;
    }

    // The shared tables lose their remembered order, as reopening them does.
    TDataModule1& dm = app_.dm();
    for (TableDataset* t : {&dm.Buchung, &dm.Konto, &dm.Kontoposition, &dm.DebitorenOP, &dm.KreditorenOP})
        t->IndexFieldNames.clear();
}

void TBuchungsErfassung::FormShow()
{
    Showing = true;
    cxDateEdit1.Date = app_.today();
    cbMwSt.setItemIndex(-1);
}

void TBuchungsErfassung::FormClose()
{
    cxCheckBox1.Checked = false;
    Showing = false;
}

void TBuchungsErfassung::LoadCBBuchungsKontos(TAccountCombo& CB, const KontoList& KList)
{
    for (const KontoPtr& k : KList)
        CB.AddItem(k->reference(), k);
}

// ---------------------------------------------------------------- account choice

void TBuchungsErfassung::cxComboBox1Click() { chooseAccount(true); }
void TBuchungsErfassung::cxComboBox2Click() { chooseAccount(false); }

void TBuchungsErfassung::chooseAccount(bool debitSide)
{
    const auto* item = (debitSide ? cbSoll : cbHaben).selected();
    // An empty choice forgets the account, so that an entry never runs on the
    // account of the entry before.
    (debitSide ? AktSollKonto : AktHabenKonto) = item ? item->Data : nullptr;
    deriveAccountState();
    if (item && twoForeignCurrencies())
        notify(kBookingError);
}

bool TBuchungsErfassung::twoForeignCurrencies() const
{
    if (SollKurs && HabenKurs)
        return true;
    // A partner's item and the money cannot be settled in two foreign currencies by one entry.
    if ((SollFW && HabenKurs) || (HabenFW && SollKurs))
        return AktSollKonto->FremdWaehrung != AktHabenKonto->FremdWaehrung;
    return false;
}

void TBuchungsErfassung::deriveAccountState()
{
    const KontoPtr& S = AktSollKonto;
    const KontoPtr& H = AktHabenKonto;
    const QString& base = app_.AktBuchhaltung.BasisWaehrung;

    DebitorBuchung = isCustomer(S) || isCustomer(H);
    DebitorImHaben = isCustomer(H);
    KreditorBuchung = isSupplier(S) || isSupplier(H);
    KreditorImSoll = isSupplier(S);

    SollFW = S && IsForeignCurrencyPartner(*S, base);
    SollKurs = S && !SollFW && IsForeignCurrencyMoneyAccount(*S);
    HabenFW = H && IsForeignCurrencyPartner(*H, base);
    HabenKurs = H && !HabenFW && IsForeignCurrencyMoneyAccount(*H);
    FWBuchung = SollFW || HabenFW;
    KursKontoBuchung = SollKurs || HabenKurs;

    eFWBetrag.Enabled = FWBuchung || KursKontoBuchung;
    // With a foreign currency on both sides the credit account's holds, as its
    // choice comes last in the calling protocol; a second revalued money account
    // is refused at its choice and leaves the first one's.
    QString currency;
    if (HabenFW || (HabenKurs && !SollKurs))
        currency = H->FremdWaehrung;
    else if (SollFW || SollKurs)
        currency = S->FremdWaehrung;
    if (currency != eWaehrung.Text) {
        // A rate found for another currency does not hold for this one.
        eWaehrung.Text = currency;
        rateState_ = RateState::NotAsked;
        AktFWKurs = 0.0;
    }
    AktFW = currency;

    eOPBeleg_Nr.Enabled = S && H && (isSupplier(S) || isCustomer(H));
    eOPBeleg_Nr.TabStop = eOPBeleg_Nr.Enabled;
}

bool TBuchungsErfassung::openingBookingMode() const
{
    return (AktSollKonto && AktSollKonto->Spalten_Nr == Spalte::Eroeffnung) ||
           (AktHabenKonto && AktHabenKonto->Spalten_Nr == Spalte::Eroeffnung);
}

bool TBuchungsErfassung::sideIsPartner(bool debitSide) const
{
    return isPartner(debitSide ? AktSollKonto : AktHabenKonto);
}

// ---------------------------------------------------------------- amounts

void TBuchungsErfassung::cbMwStPropertiesEditValueChanged()
{
    // Only an interactive window previews the split; the Save computes it anyway.
    if (cxCheckBox1.Checked)
        cbMwStBookingsGenerate();
}

bool TBuchungsErfassung::eFWBetragExit()
{
    if (!eFWBetrag.Enabled || eFWBetrag.isEmptyOrZero())
        return true;
    AktFW = eWaehrung.Text;
    std::optional<ExchangeRate> rate;
    try {
        rate = rates().find(app_.AktBuchhaltung.BasisWaehrung, AktFW);
    } catch (const DbError& e) {
        notify(DbErrorText(e));
        rateState_ = RateState::Missing;
        return false;
    }
    if (!rate) {
        rateState_ = RateState::Missing;
        AktFWKurs = 0.0;
        notify(kRateNotFound);
        return false;
    }
    try {
        // A customer's or supplier's opening balance keeps its carried base
        // amount; only the rate of its foreign part is taken.
        if (!(CarriedOpeningBookings && FWBuchung && openingBookingMode()))
            eBasisBetrag.Value = rate->toBase(eFWBetrag.value());
    } catch (const MoneyOverflow&) {
        // A tiny rate (a damaged file) would make a base amount beyond any books.
        rateState_ = RateState::TooLarge;
        AktFWKurs = 0.0;
        notify(MoneyTooLargeMessage());
        return false;
    }
    rateState_ = RateState::Found;
    AktFWKurs = rate->rate();
    return true;
}

// ---------------------------------------------------------------- VAT split

void TBuchungsErfassung::GenerateAddBookings(TBooking& line, std::uint8_t pSollSpalte, int pSollID,
                                             const QString& pSoll, std::uint8_t pHabenSpalte, int pHabenID,
                                             const QString& pHaben, Money pBasis_Betrag, Money pW_Betrag,
                                             bool pSoll_KursKonto, bool pHaben_KursKonto)
{
    line = TBooking{pSollSpalte, pSollID, pSoll, pHabenSpalte, pHabenID, pHaben,
                    pBasis_Betrag, pW_Betrag, pSoll_KursKonto, pHaben_KursKonto};
}

bool TBuchungsErfassung::cbMwStBookingsGenerate(QString* refusal)
{
    // Every entry decides its split afresh; nothing of an earlier entry's lines survives.
    MwStSplit = false;
    AktMwStData.reset();
    FirstBooking = TBooking();
    SecondBooking = TBooking();

    const auto* item = cbMwSt.selected();
    if (!item || noVatCode(item->Text))
        return true;
    const TMwStDataDA& code = item->Data;
    AktMwStData = code;
    if (code.Prozent < 0) {
        if (refusal)
            *refusal = kNegativePercentage;
        return false;
    }
    const int plan = app_.AktBuchhaltung.KontenPlan_ID;
    if (!KontenPlan::IsShipped(plan))
        return true;
    if (!AktSollKonto || !AktHabenKonto)
        return true;

    const TKonto& S = *AktSollKonto;
    const TKonto& H = *AktHabenKonto;
    const int cS = SignRule::ColumnOf(S);
    const int cH = SignRule::ColumnOf(H);
    const int catS = S.Kategorie;
    // The split table's "supplier involved" rows book the same accounts as their
    // neighbours once every line takes the true column of its accounts.
    const bool customer = DebitorBuchung;
    const int V = code.Vorsteuer_Konto_Nr;
    const int U = code.Umsatzsteuer_Konto_Nr;

    const LineAccount sA{S.Konto_Nr, S.Konto_Name, cS, SollKurs};
    const LineAccount hA{H.Konto_Nr, H.Konto_Name, cH, HabenKurs};
    // A tax account takes the column where the chart keeps it; one the chart
    // does not hold cannot be booked.
    auto taxAccount = [&](int nr, const QString& name) -> std::optional<LineAccount> {
        if (nr == 0)
            return std::nullopt;
        const int col = SignRule::ColumnOf(app_.cache(), nr, -1);
        if (col < 0)
            return std::nullopt;
        QString n = name;
        if (n.isEmpty())
            if (const KontoPtr k = app_.cache()->FindKonto(nr))
                n = k->Konto_Name;
        return LineAccount{nr, n, col, false};
    };
    const std::optional<LineAccount> vA = taxAccount(V, code.Vorsteuer_Konto_Name);
    const std::optional<LineAccount> uA = taxAccount(U, code.Umsatzsteuer_Konto_Name);

    enum class Tax { V, U };
    // The VAT line: debit and credit, one of them possibly a tax account.
    struct VatLine {
        const LineAccount* debit = nullptr;
        const LineAccount* credit = nullptr;
        std::optional<Tax> needs;
    } vat;
    bool netDebitKurs = sA.kurs;
    const bool investment = Kategorie::IsInvestment(catS);

    if (code.Skonto == 1) {
        if (cH == Spalte::Aufwand)
            vat = {&sA, nullptr, Tax::V};
        else if (cS == Spalte::Ertrag)
            vat = {nullptr, &hA, Tax::U};
        else
            return true;
    } else if (V != 0 && U != 0) {
        // Tax on acquisitions posts like an entry without VAT code.
        return true;
    } else if (cS == Spalte::Aufwand && U != 0) {
        vat = {nullptr, &hA, Tax::U};
    } else if (customer && (cH == Spalte::Passiven || cH == Spalte::Ertrag)) {
        vat = {&sA, nullptr, Tax::U};
    } else if (catS == Kategorie::Geld && cH == Spalte::Aktiven) {
        vat = {nullptr, &hA, Tax::V};
        netDebitKurs = false;
    } else if (cS == Spalte::Aufwand || investment) {
        vat = {nullptr, &hA, Tax::V};
    } else if (cS == Spalte::Aktiven && (cH == Spalte::Aktiven || cH == Spalte::Passiven || cH == Spalte::Ertrag)) {
        vat = {&sA, nullptr, Tax::U};
    } else if (cH == Spalte::Ertrag) {
        vat = {&sA, nullptr, Tax::U};
    } else {
        return true;
    }

    const std::optional<LineAccount>& tax = (*vat.needs == Tax::V) ? vA : uA;
    if (!tax) {
        if (refusal)
            *refusal = kNoTaxAccount;
        return false;
    }
    if (!vat.debit)
        vat.debit = &*tax;
    else
        vat.credit = &*tax;

    const bool netCode = code.Netto == 1;
    const Vat::Split base = Vat::SplitAmount(eBasisBetrag.value(), code.Prozent, netCode);
    Vat::Split foreign{};
    if (FWBuchung || KursKontoBuchung)
        foreign = Vat::SplitForeign(eFWBetrag.value(), code.Prozent, netCode);

    MwStSplit = true;
    GenerateAddBookings(FirstBooking, std::uint8_t(sA.column), sA.nr, sA.name, std::uint8_t(hA.column), hA.nr, hA.name,
                              base.net, foreign.net, netDebitKurs, hA.kurs);
    GenerateAddBookings(SecondBooking, std::uint8_t(vat.debit->column), vat.debit->nr, vat.debit->name,
                               std::uint8_t(vat.credit->column), vat.credit->nr, vat.credit->name, base.vat,
                               foreign.vat, vat.debit->kurs, vat.credit->kurs);
    return true;
}

// ---------------------------------------------------------------- the Save

LedgerWriter& TBuchungsErfassung::writer()
{
    forgetStatementsOfOtherConnection();
    if (!writer_)
        writer_ = std::make_unique<LedgerWriter>(app_.UniDBConnection1);
    return *writer_;
}

RateFinder& TBuchungsErfassung::rates()
{
    forgetStatementsOfOtherConnection();
    if (!rates_)
        rates_ = std::make_unique<RateFinder>(app_.UniDBConnection1);
    return *rates_;
}

void TBuchungsErfassung::forgetStatementsOfOtherConnection()
{
    sqlite3* const handle = app_.UniDBConnection1.handle();
    if (statementsDb_ == handle)
        return;
    writer_.reset();
    rates_.reset();
    statementsDb_ = handle;
}

void TBuchungsErfassung::notify(const QString& message)
{
    // One entry shows each message once, however many steps find the same fault.
    if (entryMessages_.contains(message))
        return;
    entryMessages_ << message;
    // Everything the engine says is a refusal or a fault.
    app_.ui->ShowWarning(message);
}

void TBuchungsErfassung::ShowMessage(const QString& message) { notify(message); }

TBuchungsErfassung::PostResult TBuchungsErfassung::refuse(const QString& message)
{
    notify(message);
    PostResult r;
    r.message = message;
    return r;
}

bool TBuchungsErfassung::OKBtnClick()
{
    PostResult r = save();
    r.messages = entryMessages_;
    lastResult_ = r;
    resetAfterSave();
    return r.posted;
}

TBuchungsErfassung::PostResult TBuchungsErfassung::save()
{
    if (noVatCode(cbMwSt.text()))
        cbMwSt.setItemIndex(-1);

    // The state of the entry comes from its two accounts alone.
    AktSollKonto = cbSoll.selected() ? cbSoll.selected()->Data : nullptr;
    AktHabenKonto = cbHaben.selected() ? cbHaben.selected()->Data : nullptr;
    deriveAccountState();
    if (!AktSollKonto || !AktHabenKonto)
        return refuse(kAccountNotFound);
    // One booking names at most one customer or supplier, and at most one
    // revalued money account.
    if (DebitorBuchung && KreditorBuchung)
        return refuse(kBookingError);
    if (isPartner(AktSollKonto) && isPartner(AktHabenKonto))
        return refuse(kBookingError);
    if (twoForeignCurrencies())
        return refuse(kBookingError);

    const bool opening = openingBookingMode();
    if (!opening && (DebitorBuchung || KreditorBuchung)) {
        const int collective = DebitorBuchung ? app_.AktBuchhaltung.DebitorKonto_Nr : app_.AktBuchhaltung.KreditorKonto_Nr;
        if (collective == 0)
            return refuse(kBookingError);
    }

    if ((FWBuchung || KursKontoBuchung) && !eFWBetrag.isEmptyOrZero()) {
        if (rateState_ == RateState::NotAsked)
            eFWBetragExit();
        if (rateState_ == RateState::TooLarge)
            return refuse(MoneyTooLargeMessage());
        // Only the opening bookings of the year-end close carry the base balance
        // the caller set when no rate exists.
        if (rateState_ == RateState::Missing && !(opening && CarriedOpeningBookings))
            return refuse(kRateNotFound);
    }

    Connection& db = app_.UniDBConnection1;
    try {
        LedgerWriter& w = writer();
        Transaction tx(db);

        const bool paymentSide = DebitorImHaben || KreditorImSoll;
        const bool invoiceSide = !paymentSide && (DebitorBuchung || KreditorBuchung);
        if (!opening && hook_ && paymentSide)
            hook_->lookupItem(*this);

        QString refusal;
        if (!cbMwStBookingsGenerate(&refusal))
            return refuse(refusal);

        amounts = Amounts();
        if (MwStSplit) {
            amounts.N = FirstBooking.Basis_Betrag;
            amounts.T = SecondBooking.Basis_Betrag;
            if (FWBuchung || KursKontoBuchung) {
                amounts.FN = FirstBooking.W_Betrag.roundedToCents();
                amounts.FT = SecondBooking.W_Betrag.roundedToCents();
            }
            if (AktMwStData && AktMwStData->Netto == 1) {
                if (eFWBetrag.Enabled)
                    eFWBetrag.Value = amounts.FN + amounts.FT;
                eBasisBetrag.Value = amounts.N + amounts.T;
            }
            amounts.B = eBasisBetrag.value();
            amounts.F = eFWBetrag.value();
        } else {
            amounts.B = eBasisBetrag.value();
            if (KursKontoBuchung)
                amounts.F = eFWBetrag.value().roundedToCents();
        }

        if (!opening && hook_ && (paymentSide || invoiceSide)) {
            const OpenItemHook::Decision d =
                hook_->beforeJournal(*this, paymentSide ? OpenItemHook::Path::Payment : OpenItemHook::Path::NewItem);
            if (d.kind == OpenItemHook::Decision::Refused)
                return refuse(d.message.isEmpty() ? kBookingError : d.message);
            if (d.kind == OpenItemHook::Decision::Booked) {
                tx.commit();
                PostResult r;
                r.posted = true;
                r.Buchung_Nr = d.Buchung_Nr;
                return r;
            }
        }

        const int nr = w.nextId(QStringLiteral("BUCHUNG"));
        writeJournal(w, nr);
        writeLedger(w, nr);
        tx.commit();
        PostResult r;
        r.posted = true;
        r.Buchung_Nr = nr;
        return r;
    } catch (const DbError& e) {
        // A full disk refuses no entry: it ends the command that posts, which says so.
        if (IsDiskFailure(e))
            throw;
        return refuse(DbErrorText(e));
    } catch (const MoneyOverflow&) {
        // Net plus VAT, or a converted amount, beyond what an amount can hold:
        // the transaction rolls back and nothing of the entry is written.
        return refuse(MoneyTooLargeMessage());
    }
}

void TBuchungsErfassung::writeJournal(LedgerWriter& w, int buchungNr)
{
    const TKonto& S = *AktSollKonto;
    const TKonto& H = *AktHabenKonto;
    JournalRow j;
    j.Buchung_Nr = buchungNr;
    j.BelegDatum = cxDateEdit1.Date;
    j.BuchungsDatum = app_.today();
    j.Split = Split;
    j.Text1 = cbStammText.Text;
    j.Beleg_Nr = eBeleg_Nr.Text;
    if (eOPBeleg_Nr.Enabled)
        j.OPBeleg_Nr = eOPBeleg_Nr.Text;
    j.SollInfo = S.Kategorie;
    j.HabenInfo = H.Kategorie;
    if (MwStSplit) {
        j.BasisBetrag = eBasisBetrag.value();
        j.Netto = amounts.N;
        j.MwSt = amounts.T;
        j.MwSt_Code = cbMwSt.text();
        j.Soll = FirstBooking.Soll;
        j.SollKonto_Nr = FirstBooking.Soll_Nr;
        j.Haben = FirstBooking.Haben;
        j.HabenKonto_Nr = FirstBooking.Haben_Nr;
        j.Soll_Spalte_Nr = FirstBooking.SollSpalte;
        j.Haben_Spalte_Nr = FirstBooking.HabenSpalte;
        if (KursKontoBuchung) {
            if (FirstBooking.Soll_KursKonto)
                j.KursKonto = 1;
            else if (FirstBooking.Haben_KursKonto)
                j.KursKonto = 2;
        }
    } else {
        j.BasisBetrag = amounts.B;
        j.Soll = S.Konto_Name;
        j.SollKonto_Nr = S.Konto_Nr;
        j.Haben = H.Konto_Name;
        j.HabenKonto_Nr = H.Konto_Nr;
        j.Soll_Spalte_Nr = SignRule::ColumnOf(S);
        j.Haben_Spalte_Nr = SignRule::ColumnOf(H);
        if (KursKontoBuchung)
            j.KursKonto = SollKurs ? 1 : 2;
    }
    if (FWBuchung || KursKontoBuchung) {
        j.Betrag = eFWBetrag.value();
        j.FremdWaehrung = AktFW;
        if (AktFWKurs > 0)
            j.Kurs = AktFWKurs;
    }
    // Only a revalued money account makes an exchange-rate booking.
    j.BuchungsTyp = KursKontoBuchung ? QStringLiteral("Kursbuchung") : QStringLiteral(" ");
    w.insertJournal(j);
}

void TBuchungsErfassung::writeLedger(LedgerWriter& w, int buchungNr)
{
    const KontoPtr& S = AktSollKonto;
    const KontoPtr& H = AktHabenKonto;
    const bool opening = openingBookingMode();
    const TAktBuchhaltung& bh = app_.AktBuchhaltung;

    LedgerRow common;
    common.Buchung_Nr = buchungNr;
    common.BelegDatum = cxDateEdit1.Date;
    common.BuchungsDatum = app_.today();
    common.Beleg_Nr = eBeleg_Nr.Text;
    common.Text1 = cbStammText.Text;

    // The partner's own row comes first; against an opening-balance account the
    // partner's ordinary row stands for it.
    const bool partner = DebitorBuchung || KreditorBuchung;
    if (partner && !opening) {
        const bool pDebit = isPartner(S);
        const TKonto& P = pDebit ? *S : *H;
        const TKonto& other = pDebit ? *H : *S;
        LedgerRow r = common;
        r.Konto_Nr = P.Konto_Nr;
        r.KostenStelle_ID = eOPBeleg_Nr.Text;
        r.Gegenkonto_Nr = other.Konto_Nr;
        r.GegenKonto_Name = other.Konto_Name;
        r.Column = SignRule::ColumnOf(P);
        r.Debit = pDebit;
        r.Amount = eBasisBetrag.value();
        if (FWBuchung) {
            r.Foreign = eFWBetrag.value();
            r.FremdWaehrung = AktFW;
        }
        w.insertLedger(r);
    }

    // The collective account stands in for the partner on its side.
    auto accountOnSide = [&](bool debitSide, int nr, const QString& name) -> std::pair<int, QString> {
        const KontoPtr& acc = debitSide ? S : H;
        if (!opening && isPartner(acc) && acc->Konto_Nr == nr) {
            if (isCustomer(acc))
                return {bh.DebitorKonto_Nr, bh.DebitorKonto};
            return {bh.KreditorKonto_Nr, bh.KreditorKonto};
        }
        return {nr, name};
    };

    if (!MwStSplit) {
        for (const bool debit : {true, false}) {
            const TKonto& acc = debit ? *S : *H;
            const TKonto& other = debit ? *H : *S;
            LedgerRow r = common;
            const auto [nr, name] = accountOnSide(debit, acc.Konto_Nr, acc.Konto_Name);
            r.Konto_Nr = nr;
            r.Konto_Name = name;
            r.Gegenkonto_Nr = other.Konto_Nr;
            r.GegenKonto_Name = other.Konto_Name;
            r.Column = SignRule::ColumnOf(acc);
            r.Debit = debit;
            r.Amount = amounts.B;
            r.MwStID = QStringLiteral("e");
            const bool kurs = debit ? SollKurs : HabenKurs;
            const bool fw = debit ? SollFW : HabenFW;
            if (kurs) {
                r.Foreign = amounts.F;
                r.FremdWaehrung = AktFW;
            } else if (opening && fw) {
                // Without a personal-account row the partner's foreign balance
                // travels on its ordinary row.
                r.Foreign = eFWBetrag.value();
                r.FremdWaehrung = AktFW;
            }
            w.insertLedger(r);
        }
        return;
    }

    const QString vatId = IsNoValue(cbMwSt.text()) ? QStringLiteral("e") : cbMwSt.text();
    auto row = [&](bool debit, const TBooking& line, Money amount, Money foreign) {
        LedgerRow r = common;
        const int lineNr = debit ? line.Soll_Nr : line.Haben_Nr;
        const auto [nr, name] = accountOnSide(debit, lineNr, debit ? line.Soll : line.Haben);
        r.Konto_Nr = nr;
        r.Konto_Name = name;
        r.Gegenkonto_Nr = debit ? line.Haben_Nr : line.Soll_Nr;
        r.GegenKonto_Name = debit ? line.Haben : line.Soll;
        r.Column = debit ? line.SollSpalte : line.HabenSpalte;
        r.Debit = debit;
        r.Amount = amount;
        r.MwStID = vatId;
        if (KursKontoBuchung && (debit ? line.Soll_KursKonto : line.Haben_KursKonto)) {
            r.Foreign = foreign;
            r.FremdWaehrung = AktFW;
        }
        w.insertLedger(r);
    };

    const TBooking& net = FirstBooking;
    const TBooking& tax = SecondBooking;
    const int cS = SignRule::ColumnOf(*S);
    const int cH = SignRule::ColumnOf(*H);
    const int catS = S->Kategorie;
    const bool firstCondition = cH == Spalte::Ertrag || cS == Spalte::Aufwand || Kategorie::IsInvestment(catS);
    const bool sameDebit = net.Soll_Nr == tax.Soll_Nr;
    const bool sameCredit = net.Haben_Nr == tax.Haben_Nr;
    const Money gross = eBasisBetrag.value();
    const Money grossForeign = eFWBetrag.value();

    // A line pair that shares one side books that side once with the gross
    // amount; any other pair books both lines in full, so the rows always
    // balance the journal row.
    if (firstCondition && cH == Spalte::Ertrag && sameDebit) {
        row(true, net, gross, grossForeign);
        row(false, net, amounts.N, amounts.FN);
        row(false, tax, amounts.T, amounts.FT);
    } else if (firstCondition && sameCredit) {
        row(true, net, amounts.N, amounts.FN);
        row(true, tax, amounts.T, amounts.FT);
        row(false, net, gross, grossForeign);
    } else if (firstCondition && sameDebit) {
        row(true, net, gross, grossForeign);
        row(false, net, amounts.N, amounts.FN);
        row(false, tax, amounts.T, amounts.FT);
    } else {
        row(true, net, amounts.N, amounts.FN);
        row(false, net, amounts.N, amounts.FN);
        row(true, tax, amounts.T, amounts.FT);
        row(false, tax, amounts.T, amounts.FT);
    }
}

// ---------------------------------------------------------------- reset

void TBuchungsErfassung::clearEntryState()
{
    AktSollKonto.reset();
    AktHabenKonto.reset();
    DebitorBuchung = DebitorImHaben = KreditorBuchung = KreditorImSoll = false;
    SollFW = HabenFW = SollKurs = HabenKurs = false;
    FWBuchung = KursKontoBuchung = MwStSplit = false;
    AktMwStData.reset();
    AktFW.clear();
    AktFWKurs = 0.0;
    rateState_ = RateState::NotAsked;
    FirstBooking = TBooking();
    SecondBooking = TBooking();
    ThirdBooking = TBooking();
    amounts = Amounts();
}

void TBuchungsErfassung::resetAfterSave()
{
    cbSoll.setItemIndex(-1);
    cbHaben.setItemIndex(-1);
    cbMwSt.setItemIndex(-1);
    clearEntryState();
    eBasisBetrag.Value = Money();
    eFWBetrag.Value = Money();
    eFWBetrag.Enabled = false;
    eWaehrung.Text.clear();
    eOPBeleg_Nr.Text.clear();
    eOPBeleg_Nr.Enabled = false;
    eOPBeleg_Nr.TabStop = false;
    entryMessages_.clear();
}

// ---------------------------------------------------------------- callers' API

TBuchungsErfassung::PostResult TBuchungsErfassung::post(const Entry& e)
{
    // An account the chart cache holds is found through its hashes and a
    // binary search of the pickers by its text. Otherwise the combo, sorted by reference text
    // ("<number> <name>"), is searched binary: by the whole reference, else for
    // the first item whose text starts with the number.
    auto accountIndex = [&](const TAccountCombo& cb, int nr, const QString& reference) {
        if (nr == 0) {
            // The chart finds the entry of a reference by its number's hash, in
            // the order the pickers were filled, so its item is the first with that text.
            if (const TContoCollection* cs = app_.cache())
                if (const KontoPtr k = cs->FindByReference(reference))
                    if (const int i = pickerIndexOf(cb, k); i >= 0)
                        return i;
            return cb.IndexOf(reference);
        }
        if (const TContoCollection* cs = app_.cache())
            if (const KontoPtr k = cs->FindKonto(nr))
                if (const int i = pickerIndexOf(cb, k); i >= 0)
                    return i;
        const QString prefix = QString::number(nr) + QLatin1Char(' ');
        for (int i = cb.LowerBound(prefix), n = cb.Count(); i < n && cb.TextAt(i).startsWith(prefix); ++i)
            if (const KontoPtr k = cb.DataAt(i); k && k->Konto_Nr == nr)
                return i;
        return -1;
    };

    cxDateEdit1.Date = e.BelegDatum;
    cxDateEdit2.Date = e.BuchungsDatum;
    cbStammText.Text = e.Text;
    cbSoll.setItemIndex(-1);
    cbSoll.setItemIndex(accountIndex(cbSoll, e.SollKonto_Nr, e.Soll));
    cbHaben.setItemIndex(-1);
    cbHaben.setItemIndex(accountIndex(cbHaben, e.HabenKonto_Nr, e.Haben));
    eBeleg_Nr.Text = e.Beleg_Nr;
    eOPBeleg_Nr.Text = e.OPBeleg_Nr;
    // The base amount stays when no foreign amount converts (no rate in an
    // opening booking, or a base-only balance).
    eBasisBetrag.Value = e.BasisBetrag;
    if (eFWBetrag.Enabled) {
        eFWBetrag.Value = e.FWBetrag;
        eFWBetragExit();
    }
    int vatIndex = -1;
    if (!noVatCode(e.MwSt_Code)) {
        vatIndex = cbMwSt.IndexOf(e.MwSt_Code);
        if (vatIndex < 0) {
            // An unknown code must not post the entry without its VAT.
            lastResult_ = refuse(kVatCodeNotFound);
            lastResult_.messages = entryMessages_;
            resetAfterSave();
            return lastResult_;
        }
    }
    cbMwSt.setItemIndex(vatIndex);
    Split = e.Split;
    if (e.StateDiscount)
        StateDiscount = *e.StateDiscount;
    OKBtnClick();
    return lastResult_;
}

int TBuchungsErfassung::pickerIndexOf(const TAccountCombo& cb, const KontoPtr& k) const
{
    // The items are in picker order: the entry's text is found by a binary
    // search, then the entry among the items of that text (the first of an
    // entry listed twice).
    const QString text = k->reference();
    for (int i = cb.LowerBound(text), n = cb.Count(); i < n && cb.TextAt(i) == text; ++i)
        if (cb.DataAt(i) == k)
            return i;
    return -1;
}

int TBuchungsErfassung::GenerateBuchung(const QDate& Beleg_Datum, int Soll_Spalte, int Haben_Spalte,
                                        const QString& Soll, const QString& Haben, int SollKonto_Nr,
                                        int HabenKonto_Nr, Money BasisBetrag, const QString& FW, Money Betrag,
                                        const QString& Text, const QString& Beleg_Nr, const QDate& Buchungs_Datum)
{
    (void)Text;
    return ::GenerateBuchung(app_, Beleg_Datum, Soll_Spalte, Haben_Spalte, Soll, Haben, SollKonto_Nr, HabenKonto_Nr,
                             BasisBetrag, FW, Betrag, cbStammText.Text, Beleg_Nr, Buchungs_Datum, &writer());
}
