/*
 * Keeps customer and supplier open items in step with the Save of an entry. lookupItem runs first
 * and stores the item a payment names in found_, with its VAT parts in merged_. beforeJournal then
 * takes the new-item path or the payment path, turns a thrown Refusal into a Refused decision, and
 * clears found_. The new-item path inserts, tops up or deletes an item. The payment path works out
 * discount and exchange difference, reduces, deletes or credits the item, and books the settlement
 * lines through the engine; without a found item it records an advance instead. Prepared
 * statements are cached per connection handle.
 */
#include "posting/OpenItemPosting.h"

#include "platform/AppContext.h"
#include "data/ChartCodes.h"
#include "data/ContoCollection.h"
#include "data/Db.h"
#include "data/Keys.h"
#include "data/NoValue.h"
#include "ledger/ExchangeDifference.h"
#include "ledger/OpenItems.h"
#include "ledger/RateLookup.h"
#include "ledger/SignRule.h"
#include "ledger/Vat.h"
#include "posting/BuchungsErfassung.h"

#include <algorithm>

namespace {
const QString kBookingError = QStringLiteral("Booking error!");
const QString kRateNotFound = QStringLiteral("Exchange rate not found!");
// Shown only on the customer side of newItem; a supplier's negative entry without an item gets
// kBookingError instead.
const QString kMinusNeedsItem =
    QStringLiteral("In the case of a minus amount, the document number must refer to an existing open item!");
const QString kNewInvoice = QStringLiteral("You need to create a new invoice here!");

// An entry the books cannot take as it stands; nothing of it is kept.
struct Refusal {
    // Thrown from the booking helpers and caught only in beforeJournal, which returns it as a
    // Refused decision so the Save rolls the entry back; a DbError is not caught there and passes
    // on to the Save.
    QString message;
};

// Returns the text, or a one-letter placeholder when it is empty, so the text columns it fills are
// not written empty.
QString orE(const QString& text) { return text.isEmpty() ? QStringLiteral("e") : text; }

PartnerSide sideOf(bool customer) { return customer ? PartnerSide::Customer : PartnerSide::Supplier; }
// Customer and supplier items live in separate table sets, and every statement below is prepared
// for one set.
const OpenItemTables& tablesOf(bool customer) { return OpenItemTablesOf(sideOf(customer)); }
}  // namespace

// Statements prepared once per books connection.
struct OpenItemPosting::Statements {
    // One full set of statements for one side; Statements holds one for customers and one for
    // suppliers.
    struct PerKind {
        Query QryGetOPfromBeleg;  // the item a payment names, with the partner's name, currency and discount rate
        Query QryGetOP;           // the item an invoice tops up
        Query insert;
        Query update;
        Query remove;
        // Run after an item is deleted or turned into a credit, for that item's partner.
        PartnerIconReset icons;

        PerKind(Connection& db, const OpenItemTables& k)
            : QryGetOPfromBeleg(db, lookupSql(k)),
              QryGetOP(db, QStringLiteral("SELECT OP_Nr, OffenerBasisBetrag, OffenerBetrag FROM %1 "
                                          "WHERE %2 = :N AND Beleg = :B ORDER BY OP_Nr LIMIT 1")
                               .arg(k.items, k.partnerKey)),
              insert(db, InsertOpenItemSql(k.side)),
              // Each settlement writes only the columns it changes; a NULL keeps the stored value.
              update(db, QStringLiteral("UPDATE %1 SET OffenerBetrag = :A, OffenerBasisBetrag = :AB, "
                                        "SkontoDatum = coalesce(:SD, SkontoDatum), "
                                        "Status_Sign = coalesce(:Sign, Status_Sign), "
                                        "MahnDatum = coalesce(:MD, MahnDatum), "
                                        "SkontoBetrag = CASE WHEN :Clear THEN 0 ELSE SkontoBetrag END, "
                                        "ZahlBetrag = CASE WHEN :Clear THEN 0 ELSE ZahlBetrag END, "
                                        "RestBetrag = CASE WHEN :Clear THEN 0 ELSE RestBetrag END "
                                        "WHERE OP_Nr = :OP")
                         .arg(k.items)),
              remove(db, QStringLiteral("DELETE FROM %1 WHERE OP_Nr = :OP").arg(k.items)),
              icons(db, k.side)
        {
        }

        // Appends six column groups, for N = 1 to 6: MwSt_NrN, MwStN and the side's discount
        // column with suffix N. For N = 1 that is ", o.MwSt_Nr1, o.MwSt1, o." followed by
        // discountPart and "1". The partner table is LEFT JOINed, so an item with no partner row
        // is still found, with null partner columns.
        static QString lookupSql(const OpenItemTables& k)
        {
            QString parts;
            for (int i = 1; i <= 6; ++i)
                parts += QStringLiteral(", o.MwSt_Nr%1, o.MwSt%1, o.").arg(i) + k.discountPart + QString::number(i);
            return QStringLiteral("SELECT o.OP_Nr, o.BelegDatum, o.OffenerBetrag, o.OffenerBasisBetrag, o.SkontoDatum, "
                                  "o.MwSt_Prozent, o.MwSt_Konto_Nr, o.MwStKonto_Name, o.VSt_Konto_Nr, "
                                  "o.VStKonto_Name, o.Status_Sign, o.S_MwSt, p.Name AS PartnerName, "
                                  "p.Waehrung AS PartnerWaehrung, p.SKONTOSATZ AS PartnerSkontosatz%1 "
                                  "FROM %2 o LEFT JOIN %3 p ON p.%4 = o.%4 "
                                  "WHERE o.%4 = :N AND o.Beleg = :B ORDER BY o.OP_Nr LIMIT 1")
                .arg(parts, k.items, k.partners, k.partnerKey);
        }
    };

    // Prepares the statements of both sides at once and records the handle they were prepared on.
    Statements(Connection& db)
        : handle(db.handle()), customers(db, tablesOf(true)), suppliers(db, tablesOf(false)), nextId(db)
    {
    }
    PerKind& of(bool customer) { return customer ? customers : suppliers; }

    // Compared by statements() with the current connection's handle to tell whether these
    // statements still belong to it.
    void* handle;
    PerKind customers;
    PerKind suppliers;
    // Supplies the OP_Nr of each new item, per items table.
    NextIdQuery nextId;
};

// What the payment path works with, in the names of the settlement rules.
struct OpenItemPosting::Payment {
    bool customer = true;
    KontoPtr partner;
    KontoPtr money;  // the other account: where the money goes or comes from
    int moneyColumn = 0;
    FoundItem item;
    bool foreignItem = false;
    // A and AB: the item's open amount and open base amount. N: what the payment takes off the
    // item. B: the entry's base amount. F: the entry's foreign amount to cents. D and DB: the
    // discount in the item's amount and in base. O = A - D and OB = AB - DB. X: the item's
    // exchange difference.
    Money A, AB, N, B, F, D, O, DB, OB, X;
    double R = 0.0;   // rate of the payment, foreign units per base unit
    double KP = 0.0;  // percentage change of the item's base value
    double P = 0.0;   // the item's VAT percentage, a negative one counting as 0
    std::optional<ExchangeRate> rate;
    QString currency;  // written on the bookings when a foreign currency takes part
};

OpenItemPosting::OpenItemPosting() = default;
OpenItemPosting::~OpenItemPosting() = default;

// Statements are made on first use and made again whenever the books connection's handle differs
// from the recorded one; the old set is then destroyed.
OpenItemPosting::Statements& OpenItemPosting::statements(TBuchungsErfassung& e)
{
    Connection& db = e.app().UniDBConnection1;
    if (!statements_ || statements_->handle != static_cast<void*>(db.handle()))
        statements_ = std::make_unique<Statements>(db);
    return *statements_;
}

// ---------------------------------------------------------------- lookup

void OpenItemPosting::lookupItem(TBuchungsErfassung& e)
{
    // Clears the last lookup first. A skipped or failed lookup then leaves no item, and payment()
    // books an advance.
    found_.reset();
    merged_ = {};
    const bool customer = e.DebitorImHaben;
    const KontoPtr& partner = customer ? e.AktHabenKonto : e.AktSollKonto;
    // No item number: the payment is an advance, whatever items have an empty document number.
    if (!partner || e.eOPBeleg_Nr.Text.trimmed().isEmpty())
        return;
    // Searches only the items of the partner on the entry, unlike the window's lookup, which may
    // switch partners.
    Query& q = statements(e).of(customer).QryGetOPfromBeleg;
    q.reset();
    q.bind(QStringLiteral("N"), partner->Konto_Nr).bind(QStringLiteral("B"), e.eOPBeleg_Nr.Text);
    // No item with this number for this partner: found_ stays empty. The reset frees the statement
    // for the next lookup.
    if (!q.next()) {
        q.reset();
        return;
    }
    FoundItem it;
    it.OP_Nr = q.toInt(QStringLiteral("OP_Nr"));
    it.Partner_Nr = partner->Konto_Nr;
    it.Name = q.text(QStringLiteral("PartnerName"));
    it.BelegDatum = q.date(QStringLiteral("BelegDatum"));
    it.A = q.money(QStringLiteral("OffenerBetrag"));
    it.AB = q.money(QStringLiteral("OffenerBasisBetrag"));
    it.SkontoDatum = q.date(QStringLiteral("SkontoDatum"));
    // The discount rate and currency come from the partner row, not from the item.
    it.Skontosatz = q.real(QStringLiteral("PartnerSkontosatz"));
    it.Waehrung = q.text(QStringLiteral("PartnerWaehrung"));
    it.P = q.real(QStringLiteral("MwSt_Prozent"));
    it.MwSt_Konto_Nr = q.toInt(QStringLiteral("MwSt_Konto_Nr"));
    it.MwStKonto_Name = q.text(QStringLiteral("MwStKonto_Name"));
    it.VSt_Konto_Nr = q.toInt(QStringLiteral("VSt_Konto_Nr"));
    it.VStKonto_Name = q.text(QStringLiteral("VStKonto_Name"));
    it.Status_Sign = q.text(QStringLiteral("Status_Sign"));
    // Only when S_MwSt is 1 are the part columns read into merged_. Reading stops at the first
    // part numbered 0, so with parts 1 and 2 set and part 3 at 0, merged_ holds two entries and
    // the rest keep their cleared values.
    it.S_MwSt = q.toInt(QStringLiteral("S_MwSt")) == 1;
    if (it.S_MwSt) {
        // The side's discount column prefix; a part's value is read from it with the part number
        // appended.
        const QString value = tablesOf(customer).discountPart;
        for (int i = 0; i < 6; ++i) {
            const int nr = q.toInt(QStringLiteral("MwSt_Nr%1").arg(i + 1));
            if (nr == 0)
                break;
            merged_[i] = TS_OPMerged{nr, q.text(QStringLiteral("MwSt%1").arg(i + 1)),
                                     q.money(value + QString::number(i + 1))};
        }
    }
    q.reset();
    found_ = it;
}

// Both paths run inside one try. After a normal return or a Refusal, found_ is cleared, so a stale
// item cannot serve the next entry.
OpenItemHook::Decision OpenItemPosting::beforeJournal(TBuchungsErfassung& e, Path path)
{
    Decision d;
    try {
        d = path == Path::Payment ? payment(e) : newItem(e);
    } catch (const Refusal& r) {
        d = {Decision::Refused, r.message};
    }
    found_.reset();
    return d;
}

// ---------------------------------------------------------------- invoices and credit notes

OpenItemHook::Decision OpenItemPosting::newItem(TBuchungsErfassung& e)
{
    e.app().OPSelEnabled = false;
    const bool customer = e.DebitorBuchung;
    const KontoPtr& partner = customer ? e.AktSollKonto : e.AktHabenKonto;
    const bool foreignPartner = customer ? e.SollFW : e.HabenFW;
    const Money B = e.amounts.B;
    // For a foreign partner the item's OffenerBetrag holds the foreign amount; OffenerBasisBetrag
    // always holds the base amount.
    const Money amount = foreignPartner ? e.eFWBetrag.value() : B;
    Statements::PerKind& s = statements(e).of(customer);

    // A line of a composed booking always gets its own item.
    std::optional<int> existing;
    Money existingBase, existingAmount;
    // Only an entry that is not a split line looks for an item with the same partner and document
    // number to top up.
    if (!e.Split) {
        s.QryGetOP.reset();
        s.QryGetOP.bind(QStringLiteral("N"), partner->Konto_Nr).bind(QStringLiteral("B"), e.eBeleg_Nr.Text);
        if (s.QryGetOP.next()) {
            existing = s.QryGetOP.toInt(QStringLiteral("OP_Nr"));
            existingBase = s.QryGetOP.money(QStringLiteral("OffenerBasisBetrag"));
            existingAmount = s.QryGetOP.money(QStringLiteral("OffenerBetrag"));
        }
        s.QryGetOP.reset();
    }

    // With no item yet, a positive amount creates one with its VAT data and a zero amount creates
    // nothing. A negative amount is refused, because a credit needs an existing item to reduce.
    if (!existing) {
        if (B > Money()) {
            insertItem(e, customer, *partner, B, amount, true);
        } else if (B < Money()) {
            return {Decision::Refused, customer ? kMinusNeedsItem : kBookingError};
        }
        return {};
    }
    // An existing item is not topped up by an entry whose VAT code has both tax accounts; such an
    // entry is refused.
    if (e.AktMwStData && e.AktMwStData->hasBothAccounts())
        return {Decision::Refused, kNewInvoice};

    // Existing base 100 with B = -100 gives 0 and the item is deleted. B = -30 gives 70, and the
    // status letter is set to open. B = -130 gives -30, and a NULL Sign keeps the stored status.
    const Money newBase = existingBase + B;
    if (newBase.isZero()) {
        s.remove.reset();
        s.remove.bind(QStringLiteral("OP"), *existing);
        s.remove.exec();
        return {};
    }
    s.update.reset();
    // NULL SD and MD keep the stored discount and dunning dates, and Clear false keeps the stored
    // payment columns.
    s.update.bind(QStringLiteral("A"), existingAmount + amount)
        .bind(QStringLiteral("AB"), newBase)
        .bind(QStringLiteral("SD"), SqlValue())
        .bind(QStringLiteral("Sign"), newBase > Money() ? SqlValue(StatusLetter(ItemStatus::Open)) : SqlValue())
        .bind(QStringLiteral("MD"), SqlValue())
        .bind(QStringLiteral("Clear"), false)
        .bind(QStringLiteral("OP"), *existing);
    s.update.exec();
    return {};
}

// Creates one item from the entry's document number, date and text. withVat is false for advances,
// whose items carry no tax data.
void OpenItemPosting::insertItem(TBuchungsErfassung& e, bool customer, const TKonto& partner, Money base,
                                 Money amount, bool withVat)
{
    const QDate doc = e.cxDateEdit1.Date;
    OpenItem i;
    i.OP_Nr = statements(e).nextId.next(tablesOf(customer).items);
    i.Partner_Nr = partner.Konto_Nr;
    i.Beleg = e.eBeleg_Nr.Text;
    i.BelegDatum = doc;
    i.Text1 = orE(e.cbStammText.Text);
    i.Status = StatusIconBytes(e.app().StartDir, ItemStatusIcon(ItemStatus::Open));
    i.Status_Sign = StatusLetter(ItemStatus::Open);
    i.OffenerBasisBetrag = base;
    i.OffenerBetrag = amount;
    // Both dates are derived from the document date with the partner's discount days and dunning
    // days.
    i.SkontoDatum = OpenItemDates::SkontoDatum(doc, partner.SkontoTage);
    i.MahnDatum = OpenItemDates::MahnDatum(doc, partner.MahnTage);
    i.Mahnstufe = 0;
    if (withVat && e.AktMwStData) {
        const TMwStDataDA& c = *e.AktMwStData;
        // The item keeps the tax account its discount corrects: the output tax of a
        // code with both accounts, otherwise the code's one account.
        if (c.hasBothAccounts()) {
            i.VSt_Konto_Nr = c.Vorsteuer_Konto_Nr;
            i.VStKonto_Name = orE(c.Vorsteuer_Konto_Name);
            i.MwSt_Konto_Nr = c.Umsatzsteuer_Konto_Nr;
            i.MwStKonto_Name = orE(c.Umsatzsteuer_Konto_Name);
        } else if (c.Vorsteuer_Konto_Nr != 0) {
            i.MwSt_Konto_Nr = c.Vorsteuer_Konto_Nr;
            i.MwStKonto_Name = orE(c.Vorsteuer_Konto_Name);
        } else if (c.Umsatzsteuer_Konto_Nr != 0) {
            i.MwSt_Konto_Nr = c.Umsatzsteuer_Konto_Nr;
            i.MwStKonto_Name = orE(c.Umsatzsteuer_Konto_Name);
        }
        // The percentage is stored only when one of the branches above set a tax account.
        if (i.MwSt_Konto_Nr != 0)
            i.MwSt_Prozent = c.Prozent;
        // Only supplier items store the VAT code, and only when the code field holds a value.
        if (!customer && !IsNoValue(e.cbMwSt.text()))
            i.MwSt_Code = e.cbMwSt.text();
    }
    InsertOpenItem(statements(e).of(customer).insert, sideOf(customer), i);
}

// Records a payment with no item as a negative item under the entry's document number. An advance
// of 200 gives -200; a later unsplit invoice of 500 with the same number on that partner tops it
// up to 300.
void OpenItemPosting::advance(TBuchungsErfassung& e, const TKonto& partner)
{
    const bool customer = e.DebitorImHaben;
    const bool foreignPartner = customer ? e.HabenFW : e.SollFW;
    const Money B = e.amounts.B;
    insertItem(e, customer, partner, -B, foreignPartner ? -e.eFWBetrag.value() : -B, false);
}

// ---------------------------------------------------------------- payments

OpenItemHook::Decision OpenItemPosting::payment(TBuchungsErfassung& e)
{
    Payment p;
    p.customer = e.DebitorImHaben;
    p.partner = p.customer ? e.AktHabenKonto : e.AktSollKonto;
    p.money = p.customer ? e.AktSollKonto : e.AktHabenKonto;
    // Without a found item the payment is an advance, and Continue lets the engine write the
    // entry's own rows.
    if (!found_) {
        advance(e, *p.partner);
        return {};
    }
    const TAktBuchhaltung& bh = e.app().AktBuchhaltung;
    p.item = *found_;
    // The column of the money account chooses among the discount rules, the VAT cases and the
    // settle or pass-through route below.
    p.moneyColumn = SignRule::ColumnOf(*p.money);
    p.foreignItem = IsForeignCurrency(p.item.Waehrung, bh.BasisWaehrung);
    p.A = p.item.A;
    p.AB = p.item.AB;
    p.B = e.amounts.B;
    // F and the currency are filled only when a foreign currency or a rate account takes part;
    // otherwise they stay empty on every booking.
    const bool foreignInvolved = e.FWBuchung || e.KursKontoBuchung;
    if (foreignInvolved) {
        p.F = e.eFWBetrag.value().roundedToCents();
        p.currency = e.eWaehrung.Text;
    }
    // A payment of a foreign item without its foreign amount would post and settle nothing.
    if (p.foreignItem && e.eFWBetrag.value().isZero() && !p.B.isZero())
        return {Decision::Refused, QStringLiteral("The payment of an item in %1 needs its amount in %1!").arg(p.item.Waehrung)};
    // The item is reduced by exactly what the partner's row books: the foreign amount to cents.
    p.N = p.foreignItem ? e.eFWBetrag.value().roundedToCents() : e.eBasisBetrag.value();
    // A negative VAT percentage counts as 0, which sends bookPaymentCases down its no-VAT route.
    p.P = std::max(p.item.P, 0.0);

    // No discount on a credit, after the discount date, through a revenue
    // (customer) or expense (supplier) account, or when the entry asks for none.
    const QDate today = e.app().today();
    // With A = 1000 and a rate of 2, D is 2 % of A, so 20, and O = 980.
    const bool discount = e.StateDiscount && p.A > Money() && OpenItemDates::DiscountDue(today, p.item.SkontoDatum) &&
                          p.moneyColumn != (p.customer ? Spalte::Ertrag : Spalte::Aufwand);
    p.D = discount ? PercentOf(p.A, p.item.Skontosatz) : Money();
    p.O = p.A - p.D;

    // A foreign item is revalued first. With A = 1000, AB = 900 and today's rate giving 950, X =
    // 50 is booked and AB becomes 950, so the discount and the rest below use today's value.
    if (p.foreignItem) {
        p.rate = FindRateByPrefix(e.app().UniDBConnection1, bh.BasisWaehrung, p.item.Waehrung);
        if (!p.rate)
            return {Decision::Refused, kRateNotFound};
        const Kursdifferenz k = KursdifferenzAtRate(p.A, p.AB, p.rate);
        // With no current rate in the result, R stays 0.
        p.R = k.AktKurs.value_or(0.0);
        p.KP = k.KursDiff_Prozent;
        // The item's value at today's rate to 0.0001, not to cents, so that the
        // item and its collective account move by the same amount.
        p.X = p.rate->toBase(p.A) - p.AB;
        if (!p.X.isZero())
            bookExchangeDifference(e, p);
        p.AB += p.X;
    } else if (e.KursKontoBuchung) {
        p.R = e.AktFWKurs;
    }
    // DB is taken from AB after the revaluation, so the base discount matches today's value of the
    // item.
    p.DB = discount ? PercentOf(p.AB, p.item.Skontosatz) : Money();
    p.OB = p.AB - p.DB;

    // When the money account's column lies outside 1 to 4, or a customer's VAT split runs through
    // an expense account, the item is only reduced and the engine books the entry itself.
    const bool moneyOutside = p.moneyColumn < 1 || p.moneyColumn > 4;
    const bool vatCase = p.customer && e.MwStSplit && e.AktMwStData && e.AktMwStData->Umsatzsteuer_Konto_Nr != 0 &&
                         p.moneyColumn == Spalte::Aufwand;
    if (moneyOutside || vatCase)
        return moneyAccountOutside(e, p);
    return settle(e, p);
}

// Changes the item first, then books the settlement lines, and returns the number of the payment
// booking as the Save's result.
OpenItemHook::Decision OpenItemPosting::settle(TBuchungsErfassung& e, Payment& p)
{
    Statements::PerKind& s = statements(e).of(p.customer);
    const QDate noMoreDiscount =
        OpenItemDates::WithoutDiscount(p.item.BelegDatum.isValid() ? p.item.BelegDatum : DbDate::zero());
    // A difference below one cent is forgiven.
    const Money diff = p.O - p.N;
    // O = 980.004 with N = 980.00 differs by less than a cent, so O is set to N and the item is
    // settled in full.
    if (diff > -Money::fromCents(1) && diff < Money::fromCents(1))
        p.O = p.N;

    // Case E: the item carries VAT and the money account is revenue for a customer or expense for
    // a supplier.
    const bool caseE = p.P > 0 && p.moneyColumn == (p.customer ? Spalte::Ertrag : Spalte::Aufwand);
    // Partial payment: with A = 1000, D = 20 and N = 500, the rest of 500 stays open without
    // discount. Clear is true only on the supplier side.
    if (p.O > p.N) {
        const Money rest = p.A - p.N;
        // Reduced by what the partner's row books, in base currency too (the same
        // as the rest at today's rate whenever the base amount is the foreign one at that rate).
        const Money restBase = p.foreignItem ? p.AB - p.B : rest;
        s.update.reset();
        s.update.bind(QStringLiteral("A"), rest)
            .bind(QStringLiteral("AB"), restBase)
            .bind(QStringLiteral("SD"), noMoreDiscount)
            .bind(QStringLiteral("Sign"), StatusLetter(ItemStatus::Rest))
            .bind(QStringLiteral("MD"), SqlValue())
            .bind(QStringLiteral("Clear"), !p.customer)
            .bind(QStringLiteral("OP"), p.item.OP_Nr);
        s.update.exec();
        // A partial payment books no discount, so bookPaymentCases writes only the payment line,
        // or case E's split.
        p.D = p.DB = Money();
        bool endsAtOnce = false;
        const int nr = bookPaymentCases(e, p, &endsAtOnce);
        // In case E the lambda of bookPaymentCases already splits the VAT off, so no correction
        // follows.
        if (!caseE)
            correctVat(e, p, nr);
        return {Decision::Booked, QString(), nr};
    }
    // Exact payment deletes the item. Overpayment turns it into a credit: O = 980 and N = 1000
    // leave -20, with its dunning date taken from today.
    if (p.O == p.N) {
        s.remove.reset();
        s.remove.bind(QStringLiteral("OP"), p.item.OP_Nr);
        s.remove.exec();
    } else {
        s.update.reset();
        s.update.bind(QStringLiteral("A"), p.O - p.N)
            .bind(QStringLiteral("AB"), p.OB - p.B)
            .bind(QStringLiteral("SD"), noMoreDiscount)
            .bind(QStringLiteral("Sign"), StatusLetter(ItemStatus::Credit))
            .bind(QStringLiteral("MD"), OpenItemDates::CreditMahnDatum(e.app().today()))
            .bind(QStringLiteral("Clear"), true)
            .bind(QStringLiteral("OP"), p.item.OP_Nr);
        s.update.exec();
    }
    // Runs only after a deletion or a credit; the partial-payment branch returns before this
    // point.
    updateStatusIcons(e, p.customer, p.item.Partner_Nr);

    bool endsAtOnce = false;
    const int nr = bookPaymentCases(e, p, &endsAtOnce);
    // Case E has already booked its VAT, so neither the merged parts nor the VAT correction are
    // booked.
    if (endsAtOnce)
        return {Decision::Booked, QString(), nr};
    // Only a discounted item whose VAT is split into parts books the parts' share of the discount.
    if (p.item.S_MwSt && p.D > Money())
        bookMergedVatParts(e, p);
    correctVat(e, p, nr);
    return {Decision::Booked, QString(), nr};
}

// Reduces or deletes the item without any booking or discount, and compares A with N exactly. The
// status letter is kept, icons are updated only on deletion, and Continue lets the engine write
// the entry's rows.
OpenItemHook::Decision OpenItemPosting::moneyAccountOutside(TBuchungsErfassung& e, Payment& p)
{
    Statements::PerKind& s = statements(e).of(p.customer);
    if (p.A != p.N) {
        const QDate noMoreDiscount =
            OpenItemDates::WithoutDiscount(p.item.BelegDatum.isValid() ? p.item.BelegDatum : DbDate::zero());
        s.update.reset();
        s.update.bind(QStringLiteral("A"), p.A - p.N)
            .bind(QStringLiteral("AB"), p.AB - p.B)
            .bind(QStringLiteral("SD"), noMoreDiscount)
            .bind(QStringLiteral("Sign"), SqlValue())
            .bind(QStringLiteral("MD"), SqlValue())
            .bind(QStringLiteral("Clear"), false)
            .bind(QStringLiteral("OP"), p.item.OP_Nr);
        s.update.exec();
    } else {
        s.remove.reset();
        s.remove.bind(QStringLiteral("OP"), p.item.OP_Nr);
        s.remove.exec();
        updateStatusIcons(e, p.customer, p.item.Partner_Nr);
    }
    return {};
}

void OpenItemPosting::bookExchangeDifference(TBuchungsErfassung& e, Payment& p)
{
    const TAktBuchhaltung& bh = e.app().AktBuchhaltung;
    const int collective = p.customer ? bh.DebitorKonto_Nr : bh.KreditorKonto_Nr;
    const QString collectiveName = p.customer ? bh.DebitorKonto : bh.KreditorKonto;
    // Books the absolute value of X. A customer with X = 50 is a gain; a supplier with X = 50 is a
    // loss.
    const Money amount = p.X > Money() ? p.X : -p.X;
    // The item is worth more: a gain on a receivable, a loss on a payable.
    const bool gain = (p.X > Money()) == p.customer;
    const int account = gain ? bh.KGewinnKonto_Nr : bh.KVerlustKonto_Nr;
    const QString accountName = gain ? bh.KGewinnKonto : bh.KVerlustKonto;
    if (account == 0)
        throw Refusal{kBookingError};  // the books name no exchange gain or loss account
    const QString text = gain ? QStringLiteral("Price gain") : QStringLiteral("Price loss");
    const std::uint8_t c = p.customer ? Spalte::Aktiven : Spalte::Passiven;
    // A gain is credited to the gain account, a loss debited to the loss account.
    const bool collectiveDebit = gain;
    auto gen = p.customer ? &TBuchungsErfassung::GenerateKursDiffBuchungDebitoren
                          : &TBuchungsErfassung::GenerateKursDiffBuchungKreditoren;
    // A gain debits the collective account and credits the gain account. A loss debits the loss
    // account and credits the collective account.
    if (collectiveDebit)
        (e.*gen)(c, Spalte::Ertrag, collectiveName, accountName, collective, account, amount, text, Money(), p.currency, p.R);
    else
        (e.*gen)(Spalte::Aufwand, c, accountName, collectiveName, account, collective, amount, text, Money(), p.currency, p.R);
}

// Writes the settlement lines against the collective account. With no VAT it writes an optional
// discount line and then the payment line. A discount with VAT is split in one of two ways before
// the payment line. With VAT, no discount and a revenue or expense money account it is case E. The
// result is the number of the last line written.
int OpenItemPosting::bookPaymentCases(TBuchungsErfassung& e, Payment& p, bool* endsAtOnce)
{
    const TAktBuchhaltung& bh = e.app().AktBuchhaltung;
    const int C = p.customer ? bh.DebitorKonto_Nr : bh.KreditorKonto_Nr;
    const QString CName = p.customer ? bh.DebitorKonto : bh.KreditorKonto;
    const std::uint8_t cCol = p.customer ? Spalte::Aktiven : Spalte::Passiven;
    const int M = p.money->Konto_Nr;
    const QString MName = p.money->Konto_Name;
    const std::uint8_t mCol = std::uint8_t(p.moneyColumn);
    const int discountNr = p.customer ? bh.GewaehrteSkonti_Nr : bh.ErhalteneSkonti_Nr;
    const QString discountName = p.customer ? bh.GewaehrteSkonti : bh.ErhalteneSkonti;
    const std::uint8_t discountCol = p.customer ? Spalte::Ertrag : Spalte::Aufwand;
    const bool foreignPartner = p.customer ? e.HabenFW : e.SollFW;

    // One line against the collective account: for a customer the other account
    // is debited, for a supplier credited.
    auto line = [&](int other, const QString& otherName, std::uint8_t otherCol, Money base, Money foreign,
                    bool fwBanc) {
        // A zero account number means the books name no account for this line; the whole entry is
        // refused.
        if (other == 0)
            throw Refusal{kBookingError};  // the books name no account for this settlement booking
        if (p.customer)
            return e.GenerateOPBuchungDebitoren(otherCol, cCol, otherName, CName, other, C, base, QString(), foreign,
                                                p.currency, p.R, fwBanc);
        return e.GenerateOPBuchungKreditoren(cCol, otherCol, CName, otherName, C, other, base, QString(), foreign,
                                             p.currency, p.R, fwBanc);
    };
    // Only the payment line carries the entry's foreign amount and has fwBanc set.
    auto paymentLine = [&](Money base) { return line(M, MName, mCol, base, p.F, true); };
    // Sends the VAT share of B to the item's tax account and the rest to the money account, so the
    // two lines add up to B.
    auto caseE = [&] {
        const Money VC = Vat::CalculateMwStBetrag(p.B, Vat::PercentAsMoney(p.P));
        line(p.item.MwSt_Konto_Nr, p.item.MwStKonto_Name, p.customer ? Spalte::Passiven : Spalte::Aktiven, VC, Money(), false);
        return paymentLine(p.B - VC);
    };

    if (p.P <= 0) {
        if (p.D > Money())
            line(discountNr, discountName, discountCol, p.DB, foreignPartner ? p.D : Money(), false);
        return paymentLine(p.B);
    }
    if (p.D > Money()) {
        const Money P = Vat::PercentAsMoney(p.P);
        if (p.item.VSt_Konto_Nr != 0 && p.item.MwSt_Konto_Nr != 0) {
            // Tax on acquisitions: the whole discount is net; its VAT moves between the two tax accounts.
            line(discountNr, discountName, discountCol, p.DB, foreignPartner ? p.D : Money(), false);
            // One rounding: the VAT of the discount, not the discount of a rounded VAT.
            const Money VD = PercentOfPercent(p.AB, p.P, p.item.Skontosatz);
            // A result of 0 means nothing was written; the DbError passes beyond beforeJournal to
            // the Save.
            if (e.GenerateBuchung(e.cxDateEdit1.Date, Spalte::Passiven, Spalte::Aktiven, p.item.MwStKonto_Name, p.item.VStKonto_Name,
                                  p.item.MwSt_Konto_Nr, p.item.VSt_Konto_Nr, VD, p.currency, Money(), QString(),
                                  e.eBeleg_Nr.Text, e.app().today()) == 0)
                throw DbError(QStringLiteral("the VAT share of the discount was not written"));
        } else {
            // Splits the base discount into a net part for the discount account and a VAT part for
            // the item's tax account, and does the same for the foreign discount.
            const Money net = Vat::CalculateNettoBetrag(p.DB, P);
            const Money VD = Vat::CalculateMwStBetrag(p.DB, P);
            const Money netF = foreignPartner ? Vat::CalculateNettoBetrag(p.D, P) : Money();
            const Money VDF = foreignPartner ? Vat::CalculateMwStBetrag(p.D, P) : Money();
            line(discountNr, discountName, discountCol, net, netF, false);
            line(p.item.MwSt_Konto_Nr, p.item.MwStKonto_Name, p.customer ? Spalte::Passiven : Spalte::Aktiven, VD, VDF, false);
        }
        return paymentLine(p.B);
    }
    // endsAtOnce tells settle to skip the merged VAT parts and the VAT correction.
    if (p.moneyColumn == (p.customer ? Spalte::Ertrag : Spalte::Aufwand)) {
        *endsAtOnce = true;
        return caseE();
    }
    return paymentLine(p.B);
}

// Books each VAT part with an account number above 0, dated on the item's document date. Customer:
// the tax account is debited and the granted-discounts account credited; supplier: the other way
// round.
void OpenItemPosting::bookMergedVatParts(TBuchungsErfassung& e, Payment& p)
{
    const TAktBuchhaltung& bh = e.app().AktBuchhaltung;
    for (const TS_OPMerged& part : merged_) {
        if (part.MwStKonto_Nr <= 0)
            continue;
        Money value = part.MwSt_Value;
        // A part value of 10 with KP = 5 becomes 10.5, following the item's change in value.
        if (p.KP != 0.0)
            value = PercentOf(value, p.KP) + value;
        const int nr = p.customer
                           ? e.GenerateBuchung(p.item.BelegDatum, Spalte::Passiven, Spalte::Ertrag, part.MwStKonto_Name, bh.GewaehrteSkonti,
                                               part.MwStKonto_Nr, bh.GewaehrteSkonti_Nr, value, p.currency, Money(),
                                               QString(), e.eBeleg_Nr.Text, e.app().today())
                           : e.GenerateBuchung(p.item.BelegDatum, Spalte::Aufwand, Spalte::Aktiven, bh.ErhalteneSkonti, part.MwStKonto_Name,
                                               bh.ErhalteneSkonti_Nr, part.MwStKonto_Nr, value, p.currency, Money(),
                                               QString(), e.eBeleg_Nr.Text, e.app().today());
        if (nr == 0)
            throw DbError(QStringLiteral("a VAT part of the discount was not written"));
    }
}

// Nothing to correct when the money account has no VAT code. Customers are corrected through
// investment or expense accounts, suppliers through revenue accounts, with the base discount
// passed along.
void OpenItemPosting::correctVat(TBuchungsErfassung& e, Payment& p, int paymentNr)
{
    const TKonto& M = *p.money;
    if (IsNoValue(M.MwSt_Code))
        return;
    if (p.customer) {
        if (Kategorie::IsInvestment(M.Kategorie) || p.moneyColumn == Spalte::Aufwand)
            e.AnlageVStBookingCorrect(paymentNr, p.B, M.Konto_Nr, M.MwSt_Code, p.DB);
    } else if (p.moneyColumn == Spalte::Ertrag) {
        e.ErtragUStBookingCorrect(paymentNr, p.B, M.Konto_Nr, M.MwSt_Code, p.DB);
    }
}

void OpenItemPosting::updateStatusIcons(TBuchungsErfassung& e, bool customer, int partnerNr)
{
    statements(e).of(customer).icons.run(partnerNr, e.app().StartDir);
}
