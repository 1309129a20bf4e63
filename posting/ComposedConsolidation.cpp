/*
 * Replaces the split line bookings of one composed document, posted in this run, by a single
 * summary booking. consolidate reads the lines through readLines and sums their base amounts, then
 * deletes them. For a debtor or creditor summary account it merges that partner's open items next.
 * writeSummary then writes the summary booking under the first line's number and one position row
 * per line. collapseLedger folds the summary and collective ledger rows, and the remaining ledger
 * rows are renumbered. All steps share app_'s UniDBConnection1, summaryText_ and firstNewBooking_.
 */
#include "posting/ComposedConsolidation.h"

#include "platform/AppContext.h"
#include "data/ChartCodes.h"
#include "data/ContoCollection.h"
#include "data/Dataset.h"
#include "data/Db.h"
#include "data/Keys.h"
#include "data/NoValue.h"
#include "ledger/OpenItems.h"
#include "ledger/Vat.h"

#include <algorithm>

namespace {
const QString kCollectiveText = QStringLiteral("Split-Buchung");
}  // namespace

// Returns every register row ordered by ID, or an empty vector when the table has none.
std::vector<ComposedDocument> ComposedDocument::readAll(Connection& db)
{
    std::vector<ComposedDocument> docs;
    Query q(db, QStringLiteral("SELECT * FROM SBOOKINGINFO ORDER BY ID"));
    while (q.next()) {
        ComposedDocument d;
        d.ID = q.toInt(QStringLiteral("ID"));
        d.Beleg = q.text(QStringLiteral("Beleg"));
        d.BelegDatum = q.date(QStringLiteral("BelegDatum"));
        d.BuchungsDatum = q.date(QStringLiteral("BuchungsDatum"));
        d.SumConto = q.toInt(QStringLiteral("SumConto"));
        d.SumContoName = q.text(QStringLiteral("SumContoName"));
        d.ContoType = q.text(QStringLiteral("ContoType"));
        d.SumContoSpalte = q.toInt(QStringLiteral("SumContoSpalte"));
        d.SollHaben = q.text(QStringLiteral("SollHaben"));
        d.FW = q.toInt(QStringLiteral("FW"));
        docs.push_back(std::move(d));
    }
    return docs;
}

ComposedConsolidation::ComposedConsolidation(AppContext& app, QString summaryText, int firstNewBooking)
    : app_(app), summaryText_(std::move(summaryText)), firstNewBooking_(firstNewBooking)
{
}

// Returns only split rows of D numbered strictly above firstNewBooking_, in ascending order, so
// front() is the lowest number and later becomes the summary booking's number.
std::vector<TSBooking> ComposedConsolidation::readLines(const QString& D)
{
    std::vector<TSBooking> lines;
    Query q(app_.UniDBConnection1,
            QStringLiteral("SELECT * FROM BUCHUNG WHERE Beleg_Nr = :B AND Split = 1 AND Buchung_Nr > :First "
                           "ORDER BY Buchung_Nr"));
    q.bind(QStringLiteral("B"), D).bind(QStringLiteral("First"), firstNewBooking_);
    while (q.next()) {
        TSBooking l;
        l.Buchung_Nr = q.toInt(QStringLiteral("Buchung_Nr"));
        l.BuchungsDatum = q.date(QStringLiteral("BuchungsDatum"));
        l.BelegDatum = q.date(QStringLiteral("BelegDatum"));
        l.SollKonto_Nr = q.toInt(QStringLiteral("SollKonto_Nr"));
        l.HabenKonto_Nr = q.toInt(QStringLiteral("HabenKonto_Nr"));
        l.SollKonto = q.text(QStringLiteral("Soll"));
        l.HabenKonto = q.text(QStringLiteral("Haben"));
        l.Text1 = q.text(QStringLiteral("Text1"));
        l.BasisBetrag = q.money(QStringLiteral("BasisBetrag"));
        l.MwSt_Code = q.text(QStringLiteral("MwSt_Code"));
        l.Fremdwaehrung = q.text(QStringLiteral("FremdWaehrung"));
        l.Betrag = q.money(QStringLiteral("Betrag"));
        l.Netto = q.money(QStringLiteral("Netto"));
        l.MwSt = q.money(QStringLiteral("MwSt"));
        lines.push_back(std::move(l));
    }
    return lines;
}

// Order matters. The merged open amount must exist before writeSummary uses it, and collapseLedger
// must run before the renumbering so it still finds the summary and collective rows under their
// line numbers.
bool ComposedConsolidation::consolidate(const ComposedDocument& doc, const QString& D)
{
    std::vector<TSBooking> lines = readLines(D);
    // With zero or one line there is nothing to combine, and nothing is written.
    if (lines.size() < 2)
        return false;
    // S is the sum of the lines' base amounts, e.g. lines of 100 and 50 give 150.
    Money S;
    for (const TSBooking& l : lines)
        S += l.BasisBetrag;

    Connection& db = app_.UniDBConnection1;
    // The deletion must come first, because writeSummary inserts the summary under the first
    // line's own Buchung_Nr.
    Query del(db, QStringLiteral("DELETE FROM BUCHUNG WHERE Buchung_Nr = :N"));
    for (const TSBooking& l : lines) {
        del.reset();
        del.bind(QStringLiteral("N"), l.Buchung_Nr);
        del.exec();
    }

    std::optional<Money> mergedOpen;
    // Items are merged only for a "D" account in the Aktiven column or a "K" account in the
    // Passiven column; otherwise mergedOpen stays empty.
    if (doc.ContoType == QLatin1String("D") && doc.SumContoSpalte == Spalte::Aktiven)
        mergedOpen = mergeOpenItems(doc, D, true);
    else if (doc.ContoType == QLatin1String("K") && doc.SumContoSpalte == Spalte::Passiven)
        mergedOpen = mergeOpenItems(doc, D, false);

    writeSummary(doc, D, lines, S, mergedOpen);
    // The first line's number is passed as the summary number, matching the number writeSummary
    // used.
    collapseLedger(doc, D, lines, S, lines.front().Buchung_Nr);
    // The counter accounts keep their rows, but under the summary booking: the
    // line bookings they were written for are gone.
    Query renumber(db, QStringLiteral("UPDATE KONTOPOSITION SET Buchung_Nr = :S WHERE Buchung_Nr = :N AND Beleg_Nr = :B"));
    for (const TSBooking& l : lines) {
        renumber.reset();
        renumber.bind(QStringLiteral("S"), lines.front().Buchung_Nr)
            .bind(QStringLiteral("N"), l.Buchung_Nr)
            .bind(QStringLiteral("B"), D);
        renumber.exec();
    }
    return true;
}

// Looks up an exchange rate for the currency, returning 0.0 when the currency is a no-value or no
// positive rate exists. A rate quoted from the currency is inverted (R = 2 gives 0.5), while a
// rate quoted into it is returned as stored.
double ComposedConsolidation::rateOf(const QString& currency)
{
    if (IsNoValue(currency))
        return 0.0;
    Connection& db = app_.UniDBConnection1;
    // Any rate quoted from the currency, else any rate quoted into it; 0 or below is no rate.
    Query from(db, QStringLiteral("SELECT AktuellerWechselkurs AS R FROM WECHSELKURS WHERE AusgangsWaehrung = :C "
                                  "AND AktuellerWechselkurs > 0 LIMIT 1"));
    from.bind(QStringLiteral("C"), currency);
    if (from.next())
        return 1.0 / from.real(QStringLiteral("R"));
    Query to(db, QStringLiteral("SELECT AktuellerWechselkurs AS R FROM WECHSELKURS WHERE ZielWaehrung = :C "
                                "AND AktuellerWechselkurs > 0 LIMIT 1"));
    to.bind(QStringLiteral("C"), currency);
    if (to.next())
        return to.real(QStringLiteral("R"));
    return 0.0;
}

void ComposedConsolidation::writeSummary(const ComposedDocument& doc, const QString& D,
                                         const std::vector<TSBooking>& lines, Money S, std::optional<Money> mergedOpen)
{
    Connection& db = app_.UniDBConnection1;
    const TSBooking& first = lines.front();
    // Any value other than "H", including an empty one, is treated as the debit side.
    const bool debitSide = doc.SollHaben != QLatin1String("H");
    const double kurs = rateOf(first.Fremdwaehrung);

    // The summary takes the number and both dates of the first line.
    RowValues v{{QStringLiteral("Buchung_Nr"), first.Buchung_Nr},
                {QStringLiteral("BuchungsDatum"), first.BuchungsDatum},
                {QStringLiteral("BelegDatum"), first.BelegDatum}};
    // Only the summary account's side is written; the opposite side's columns are left out of the
    // row, since the counter accounts appear in BOOKINGPOSITIONS instead.
    if (debitSide) {
        v.push_back({QStringLiteral("SollKonto_Nr"), doc.SumConto});
        v.push_back({QStringLiteral("Soll"), first.SollKonto});
    } else {
        v.push_back({QStringLiteral("HabenKonto_Nr"), doc.SumConto});
        v.push_back({QStringLiteral("Haben"), first.HabenKonto});
    }
    v.push_back({QStringLiteral("Text1"), summaryText_});
    v.push_back({QStringLiteral("BasisBetrag"), S});
    // A no-value currency is written as "e".
    v.push_back({QStringLiteral("FremdWaehrung"), IsNoValue(first.Fremdwaehrung) ? QStringLiteral("e") : first.Fremdwaehrung});
    v.push_back({QStringLiteral("Kurs"), kurs});
    // Betrag is written only when rateOf found a rate. The merged open amount takes precedence,
    // and for a "D" or "K" account without a merged item betrag stays a default Money.
    if (kurs != 0.0) {
        // A general summary account has no merged item: its foreign amount is the lines' sum.
        Money betrag;
        if (mergedOpen)
            betrag = *mergedOpen;
        else if (doc.ContoType == QLatin1String("S"))
            for (const TSBooking& l : lines)
                betrag += l.Betrag;
        v.push_back({QStringLiteral("Betrag"), betrag});
    }
    v.push_back({QStringLiteral("Beleg_Nr"), D});
    v.push_back({QStringLiteral("Split"), 1});
    InsertRow(db, QStringLiteral("BUCHUNG"), v);

    // Each line gets its own position row with an ID from ids. The counter account is the line's
    // opposite side: the line's Haben account when the summary is on the debit side, and its Soll
    // account otherwise.
    NextIdQuery ids(db);
    for (const TSBooking& l : lines) {
        InsertRow(db, QStringLiteral("BOOKINGPOSITIONS"),
                  {{QStringLiteral("ID"), ids.next(QStringLiteral("BOOKINGPOSITIONS"))},
                   {QStringLiteral("Booking_Nr"), first.Buchung_Nr},
                   {QStringLiteral("GegenKonto_Nr"), debitSide ? l.HabenKonto_Nr : l.SollKonto_Nr},
                   {QStringLiteral("GegenKonto"), debitSide ? l.HabenKonto : l.SollKonto},
                   {QStringLiteral("Text"), l.Text1},
                   {QStringLiteral("BasisBetrag"), l.BasisBetrag},
                   {QStringLiteral("MwSt_Code"), l.MwSt_Code},
                   {QStringLiteral("Netto"), l.Netto},
                   {QStringLiteral("MwSt"), l.MwSt},
                   {QStringLiteral("FW"), l.Fremdwaehrung},
                   {QStringLiteral("Betrag"), l.Betrag}});
    }
}

// Folds the summary account's rows of all lines into one row under summaryNr and, for "D" and "K"
// documents, does the same for the collective account. T and F become the base and foreign totals
// of those rows.
void ComposedConsolidation::collapseLedger(const ComposedDocument& doc, const QString& D,
                                           const std::vector<TSBooking>& lines, Money S, int summaryNr)
{
    Connection& db = app_.UniDBConnection1;
    Query sums(db, QStringLiteral("SELECT count(*) AS C, sum(SHBasis) AS T, sum(SH) AS F FROM KONTOPOSITION "
                                  "WHERE Buchung_Nr = :N AND Konto_Nr = :K AND Beleg_Nr = :B"));
    Query del(db, QStringLiteral("DELETE FROM KONTOPOSITION WHERE Buchung_Nr = :N AND Konto_Nr = :K AND Beleg_Nr = :B"));
    auto bindLine = [&](Query& q, const TSBooking& l, int konto) {
        q.reset();
        q.bind(QStringLiteral("N"), l.Buchung_Nr).bind(QStringLiteral("K"), konto).bind(QStringLiteral("B"), D);
    };
    auto deleteRows = [&](int konto) {
        for (const TSBooking& l : lines) {
            bindLine(del, l, konto);
            del.exec();
        }
    };

    int c = 0;
    Money T, F;
    for (const TSBooking& l : lines) {
        bindLine(sums, l, doc.SumConto);
        // An aggregate query always yields one row, so next() is not checked.
        sums.next();
        c += sums.toInt(QStringLiteral("C"));
        T += sums.money(QStringLiteral("T"));
        F += sums.money(QStringLiteral("F"));
    }
    // When no summary-account rows exist, the collective row still carries the lines' base total
    // S.
    if (c == 0)
        T = S;
    const bool debitSide = doc.SollHaben != QLatin1String("H");

    auto baseRow = [&](int konto, const QString& name, const QString& text) {
        return RowValues{{QStringLiteral("Konto_Nr"), konto},
                         {QStringLiteral("Konto_Name"), name},
                         {QStringLiteral("Buchung_Nr"), summaryNr},
                         {QStringLiteral("BelegDatum"), doc.BelegDatum},
                         {QStringLiteral("BuchungsDatum"), doc.BuchungsDatum},
                         {QStringLiteral("Beleg_Nr"), D},
                         {QStringLiteral("Text1"), text},
                         {QStringLiteral("SHBasis"), T}};
    };

    // With exactly one row nothing is collapsed, and that row is moved to the summary number later
    // by the renumbering in consolidate.
    if (c > 1) {
        deleteRows(doc.SumConto);
        RowValues v = baseRow(doc.SumConto, doc.SumContoName, summaryText_);
        // The side columns carry the amount unsigned as the column's sign rule reads it.
        const int col = doc.SumContoSpalte;
        const bool leftColumn = col == Spalte::Aktiven || col == Spalte::Aufwand;
        if (leftColumn || col == Spalte::Passiven || col == Spalte::Ertrag) {
            // In a left column (Aktiven, Aufwand) on the debit side, or a right column on the
            // credit side, the amount keeps its sign. Otherwise it is negated, e.g. T = 150 in
            // Passiven on the debit side gives -150.
            const Money base = leftColumn == debitSide ? T : -T;
            const Money foreign = leftColumn == debitSide ? F : -F;
            v.push_back({debitSide ? QStringLiteral("SollBasis") : QStringLiteral("HabenBasis"), base});
            if (!F.isZero())
                v.push_back({debitSide ? QStringLiteral("Soll") : QStringLiteral("Haben"), foreign});
        }
        // SH is written only when the foreign total is nonzero.
        if (!F.isZero())
            v.push_back({QStringLiteral("SH"), F});
        // The account is taken from the cache by type, only to obtain its currency; without a
        // cache or a matching account, "e" is written.
        KontoPtr account;
        if (const TContoCollection* cs = app_.cache()) {
            if (doc.ContoType == QLatin1String("D"))
                account = cs->FindDebitorKonto(doc.SumConto);
            else if (doc.ContoType == QLatin1String("K"))
                account = cs->FindKreditorKonto(doc.SumConto);
            else
                account = cs->FindKonto(doc.SumConto);
        }
        v.push_back({QStringLiteral("FremdWaehrung"),
                     account && !IsNoValue(account->FremdWaehrung) ? account->FremdWaehrung : QStringLiteral("e")});
        InsertRow(db, QStringLiteral("KONTOPOSITION"), v);
    }

    // Only debtor and creditor documents have a collective account to collapse.
    const bool customer = doc.ContoType == QLatin1String("D");
    if (!customer && doc.ContoType != QLatin1String("K"))
        return;
    const TAktBuchhaltung& bh = app_.AktBuchhaltung;
    const int collective = customer ? bh.DebitorKonto_Nr : bh.KreditorKonto_Nr;
    // Every line's collective rows are deleted, whatever their count, and one row with T is
    // inserted.
    deleteRows(collective);
    RowValues v = baseRow(collective, customer ? bh.DebitorKonto : bh.KreditorKonto, kCollectiveText);
    // Customers' collective account signs as column 1, the suppliers' as column 2.
    const Money base = customer == debitSide ? T : -T;
    v.push_back({debitSide ? QStringLiteral("SollBasis") : QStringLiteral("HabenBasis"), base});
    InsertRow(db, QStringLiteral("KONTOPOSITION"), v);
}

// Reads the partner's items for document D, computes their discount VAT parts, sums them, deletes
// them and inserts one merged open item.
std::optional<Money> ComposedConsolidation::mergeOpenItems(const ComposedDocument& doc, const QString& D, bool customer)
{
    Connection& db = app_.UniDBConnection1;
    const PartnerSide side = customer ? PartnerSide::Customer : PartnerSide::Supplier;
    const OpenItemTables& t = OpenItemTablesOf(side);
    const TContoCollection* cs = app_.cache();
    const KontoPtr partner = cs ? (customer ? cs->FindDebitorKonto(doc.SumConto) : cs->FindKreditorKonto(doc.SumConto))
                                : nullptr;
    // The discount rate is the partner's SkontoSatz, or 0 when there is no cache or no partner.
    const Money R = Vat::PercentAsMoney(partner ? partner->SkontoSatz : 0.0);

    // Every query below is limited by this clause to the document number and this partner.
    const QString where = QStringLiteral(" FROM %1 WHERE Beleg = :B AND %2 = :P").arg(t.items, t.partnerKey);
    auto bound = [&](Query q) {
        q.bind(QStringLiteral("B"), D).bind(QStringLiteral("P"), doc.SumConto);
        return q;
    };

    OpenItem merged;
    merged.Partner_Nr = doc.SumConto;
    merged.Beleg = D;
    // The VAT share of the partner's cash discount on each item, to 0.0001; an item holds six at most.
    {
        Query q = bound(Query(db, QStringLiteral("SELECT OffenerBasisBetrag, MwSt_Konto_Nr, MwStKonto_Name, MwSt_Prozent") +
                                      where + QStringLiteral(" ORDER BY OP_Nr")));
        size_t filled = 0;
        // Filling stops at the number of slots in MwSt_Nr. Items at 0 percent are skipped without
        // using a slot.
        while (filled < merged.MwSt_Nr.size() && q.next()) {
            const double P = q.real(QStringLiteral("MwSt_Prozent"));
            if (P == 0.0)
                continue;
            // The discount is first derived from the item's open base amount at rate R; its VAT
            // part at the item's percentage goes into the slot.
            const Money discount = Vat::CalculateMwStausNettoBetrag(q.money(QStringLiteral("OffenerBasisBetrag")), R);
            merged.MwSt_Nr[filled] = q.toInt(QStringLiteral("MwSt_Konto_Nr"));
            merged.MwSt[filled] = q.text(QStringLiteral("MwStKonto_Name"));
            merged.SkontoPart[filled] = Vat::CalculateMwStBetrag(discount, Vat::PercentAsMoney(P));
            ++filled;
        }
    }

    Query sums = bound(Query(db, QStringLiteral("SELECT count(*) AS N, sum(OffenerBetrag) AS S_OffenerBetrag, "
                                                "sum(OffenerBasisBetrag) AS S_OffenerBasisBetrag") + where));
    sums.next();
    // When the partner has no item with this number, the function returns before the delete, so
    // the open-item table is left unchanged.
    if (sums.integer(QStringLiteral("N")) == 0)
        return std::nullopt;
    merged.OffenerBetrag = sums.money(QStringLiteral("S_OffenerBetrag"));
    merged.OffenerBasisBetrag = sums.money(QStringLiteral("S_OffenerBasisBetrag"));
    // Document and reminder dates come from the item with the lowest OP_Nr.
    Query first = bound(Query(db, QStringLiteral("SELECT BelegDatum, MahnDatum") + where + QStringLiteral(" ORDER BY OP_Nr LIMIT 1")));
    first.next();
    merged.BelegDatum = first.date(QStringLiteral("BelegDatum"));
    merged.MahnDatum = first.date(QStringLiteral("MahnDatum"));

    // The items are deleted only after all their values have been read.
    bound(Query(db, QStringLiteral("DELETE") + where)).exec();

    // The merged item gets a fresh number and open status.
    merged.OP_Nr = GetNextID(db, t.items);
    merged.Status = StatusIconBytes(app_.StartDir, ItemStatusIcon(ItemStatus::Open));
    merged.Status_Sign = StatusLetter(ItemStatus::Open);
    // The partner's discount days counted from the document date, none granted included.
    if (merged.BelegDatum.isValid())
        merged.SkontoDatum = merged.BelegDatum.addDays(partner ? partner->SkontoTage : 0);
    // S_MwSt is 1 only when the first VAT slot was filled.
    merged.S_MwSt = merged.MwSt_Nr[0] != 0 ? 1 : 0;
    // Parts after the first empty one are not part of the item.
    const auto end = std::find(merged.MwSt_Nr.begin(), merged.MwSt_Nr.end(), 0);
    for (size_t j = size_t(end - merged.MwSt_Nr.begin()); j < merged.MwSt_Nr.size(); ++j) {
        merged.MwSt_Nr[j] = 0;
        merged.MwSt[j].clear();
        merged.SkontoPart[j] = Money();
    }
    InsertOpenItem(db, side, merged);
    // The summed open amount is returned, and writeSummary uses it as the summary's Betrag.
    return merged.OffenerBetrag;
}
