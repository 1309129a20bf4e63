/*
 * Builds the queries behind the account sheets: account lists, a ledger's positions, their count
 * and footer totals, and keyset paging over KONTOPOSITION. positionPage and cursorAt work as a
 * pair: cursorAt turns a page's last row into a PositionCursor, and passing that back as `after`
 * makes the next page start right after it in the same order. backwards reads that order reversed.
 * Stage fills the Konto_Report and KontoPosition_Report tables, which ReportAccount,
 * ReportKontoPositions and TimeSpan then read.
 */
#include "evaluations/AccountSheets.h"

#include "platform/Ui.h"

#include <algorithm>

namespace {
const QString kAccountSelect = QStringLiteral(
    "SELECT Konto_Nr, Name, Saldo, FremdWaehrung, FW_Saldo, BUDGET_SETTED, EKostenStelle FROM KONTO ");
const QString kPositionSelect = QStringLiteral(
    "SELECT BelegDatum, Beleg_Nr, Text1, SollBasis, HabenBasis, Gegenkonto_Nr, GegenKonto_Name, BuchungsDatum, MwStID, "
    "Text2, SHBasis, FremdWaehrung, Soll, Haben, SH, Konto_Nr FROM KONTOPOSITION ");
}  // namespace

const QStringList& AccountSheets::accountColumns()
{
    // Same columns and order as kAccountSelect.
    static const QStringList c = {"Konto_Nr", "Name", "Saldo", "FremdWaehrung", "FW_Saldo", "BUDGET_SETTED", "EKostenStelle"};
    return c;
}

const QStringList& AccountSheets::positionColumns()
{
    // kPositionSelect's columns without its last one, Konto_Nr.
    static const QStringList c = {"BelegDatum", "Beleg_Nr", "Text1", "SollBasis", "HabenBasis", "Gegenkonto_Nr",
                                  "GegenKonto_Name", "BuchungsDatum", "MwStID", "Text2", "SHBasis", "FremdWaehrung",
                                  "Soll", "Haben", "SH"};
    return c;
}

Query AccountSheets::ADOTable1() { return Query(db_, kAccountSelect + QStringLiteral("WHERE Konto_Nr <> 0 ORDER BY Konto_Nr")); }

Query AccountSheets::qryFilter()
{
    // kAccountSelect ends with "FROM KONTO ", so the leading "K" here becomes the table's alias
    // for the correlated EXISTS.
    return Query(db_, kAccountSelect + QStringLiteral("K WHERE Konto_Nr <> 0 AND EXISTS "
                                                      "(SELECT 1 FROM KONTOPOSITION P WHERE P.Konto_Nr = K.Konto_Nr) "
                                                      "ORDER BY Konto_Nr"));
}

Query AccountSheets::qryBelegNrAccounts(const QString& B)
{
    Query q(db_, kAccountSelect + QStringLiteral("WHERE Konto_Nr IN (SELECT Konto_Nr FROM KONTOPOSITION WHERE Beleg_Nr = :B) "
                                                 "ORDER BY Konto_Nr"));
    q.bind(QStringLiteral("B"), B);
    return q;
}

Query AccountSheets::positions(int Konto_Nr, const std::optional<QString>& B)
{
    // The Beleg_Nr test and its binding are both added only when B is given, so the two always
    // match.
    Query q(db_, kPositionSelect + QStringLiteral("WHERE Konto_Nr = :K") +
                     (B ? QStringLiteral(" AND Beleg_Nr = :B") : QString()) +
                     QStringLiteral(" ORDER BY SH, BelegDatum DESC, rowid DESC"));
    q.bind(QStringLiteral("K"), Konto_Nr);
    if (B)
        q.bind(QStringLiteral("B"), *B);
    return q;
}

namespace {
// The ledger columns a chosen order may name; text compares without regard to case.
std::optional<QString> orderExpression(const QString& column)
{
    // Only these text columns get NOCASE; numbers and dates compare by value. A name that matches
    // no ledger column gives nullopt.
    static const QStringList text = {"Beleg_Nr", "Text1", "GegenKonto_Name", "MwStID", "Text2", "FremdWaehrung"};
    for (const QString& c : AccountSheets::positionColumns())
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return text.contains(c) ? c + QStringLiteral(" COLLATE NOCASE") : c;
    return std::nullopt;
}
}  // namespace

namespace {
// One key of a page's order: its expression, the column it reads (for the NULL
// test), the cursor's value of it and its direction. SQLite puts NULL first going
// up and last going down.
struct PageKey {
    // The expression used in comparisons and ORDER BY, possibly with COLLATE NOCASE.
    QString expr;
    // The bare column, used in IS NULL and IS NOT NULL tests.
    QString column;
    // The parameter name without its colon.
    QString param;
    // The cursor's value; a NULL value here switches the key to IS NULL tests.
    SqlValue value;
    bool descending = false;
    bool notNull = false;  // the row id
};

// The rows that come after the cursor in the order of keys: equal on the keys
// before one and later on that one.
QString afterCursor(const std::vector<PageKey>& keys)
{
    // Each key adds one alternative: equal on all earlier keys and later on this one. For SH
    // ascending, BelegDatum descending and rowid descending this gives ((SH > :LS) OR (SH = :LS
    // AND (BelegDatum < :LD OR BelegDatum IS NULL)) OR (SH = :LS AND BelegDatum = :LD AND rowid <
    // :LR)).
    QStringList alternatives;
    QStringList equal;
    for (const PageKey& k : keys) {
        const QString p = QLatin1Char(':') + k.param;
        QString later;
        if (k.notNull)
            later = k.expr + (k.descending ? QStringLiteral(" < ") : QStringLiteral(" > ")) + p;
        else if (k.value.isNull())
            later = k.descending ? QString() : k.column + QStringLiteral(" IS NOT NULL");
        else
            later = k.descending ? QStringLiteral("(%1 < %2 OR %3 IS NULL)").arg(k.expr, p, k.column) : k.expr + QStringLiteral(" > ") + p;
        if (!later.isEmpty())
            alternatives << QStringLiteral("(") + (equal + QStringList{later}).join(QStringLiteral(" AND ")) + QStringLiteral(")");
        // "= NULL" is never true in SQL, so equality with a NULL cursor value is written as IS
        // NULL.
        equal << (k.value.isNull() && !k.notNull ? k.column + QStringLiteral(" IS NULL") : k.expr + QStringLiteral(" = ") + p);
    }
    // "0" is a false condition, so a cursor with nothing after it gives an empty page.
    return alternatives.isEmpty() ? QStringLiteral("0") : QStringLiteral("(") + alternatives.join(QStringLiteral(" OR ")) + QStringLiteral(")");
}

QString orderOf(const std::vector<PageKey>& keys)
{
    QStringList parts;
    for (const PageKey& k : keys)
        parts << k.expr + (k.descending ? QStringLiteral(" DESC") : QString());
    return parts.join(QStringLiteral(", "));
}
}  // namespace

Query AccountSheets::positionPage(int Konto_Nr, const std::optional<QString>& B, const std::optional<PositionCursor>& after,
                                  int limit, const std::optional<PositionOrder>& order, bool backwards)
{
    // An order naming an unknown column falls back to the sheets' own order.
    const std::optional<QString> expr = order ? orderExpression(order->column) : std::nullopt;
    const QString where = QStringLiteral("Konto_Nr = :K") + (B ? QStringLiteral(" AND Beleg_Nr = :B") : QString());
    // The sheets' own order: the hidden SH ascending, then the document date
    // descending, then the row descending; a chosen order by its column, rows of
    // equal value in the row order the same way. Backwards reads the reversed order.
    std::vector<PageKey> keys;
    if (!expr) {
        keys.push_back({QStringLiteral("SH"), QStringLiteral("SH"), QStringLiteral("LS"), after ? after->SH : SqlValue(), false});
        keys.push_back({QStringLiteral("BelegDatum"), QStringLiteral("BelegDatum"), QStringLiteral("LD"),
                        after ? after->BelegDatum : SqlValue(), true});
        keys.push_back({QStringLiteral("rowid"), QStringLiteral("rowid"), QStringLiteral("LR"), after ? SqlValue(after->rowid) : SqlValue(),
                        true, true});
    } else {
        keys.push_back({*expr, order->column, QStringLiteral("LK"), after ? after->key : SqlValue(), order->descending});
        keys.push_back({QStringLiteral("rowid"), QStringLiteral("rowid"), QStringLiteral("LR"), after ? SqlValue(after->rowid) : SqlValue(),
                        order->descending, true});
    }
    // Every key is flipped, the rowid too, so the rows come in exactly the reverse sequence.
    if (backwards)
        for (PageKey& k : keys)
            k.descending = !k.descending;
    const QString orderBy = orderOf(keys);
    // The default order has no chosen key, so key_ is selected as NULL; cursorAt can read it
    // either way.
    const QString keyColumn = expr ? order->column : QStringLiteral("NULL");
    // The select list is kPositionSelect's up to " FROM ", plus rowid_ and key_ for the cursor.
    const QString select = kPositionSelect.left(kPositionSelect.indexOf(QStringLiteral(" FROM "))) +
                           QStringLiteral(", rowid AS rowid_, ") + keyColumn + QStringLiteral(" AS key_ FROM KONTOPOSITION WHERE ");
    // Each branch picks its own rowids with its own ORDER BY and LIMIT, so an index range yields
    // at most N rows.
    const auto inner = [&](const QString& condition) {
        return QStringLiteral("rowid IN (SELECT rowid FROM KONTOPOSITION WHERE ") + where + condition + QStringLiteral(" ORDER BY ") +
               orderBy + QStringLiteral(" LIMIT :N)");
    };
    QString sql;
    const PageKey& first = keys.front();
    if (!after) {
        sql = select + inner(QString());
    } else if (first.value.isNull()) {
        sql = select + inner(QStringLiteral(" AND ") + afterCursor(keys));
    } else if (!first.descending) {
        // Every later row has the first key at least the cursor's: that bound lets
        // the page start inside the ledger index instead of walking to it.
        sql = select + inner(QStringLiteral(" AND %1 >= :%2 AND ").arg(first.expr, first.param) + afterCursor(keys));
    } else {
        // Going down, the later rows are those at most the cursor's value, then the
        // NULLs: each found by its own range of the index, the nearest taken.
        sql = select + inner(QStringLiteral(" AND %1 <= :%2 AND ").arg(first.expr, first.param) + afterCursor(keys)) +
              QStringLiteral(" OR ") + inner(QStringLiteral(" AND %1 IS NULL").arg(first.column));
    }
    // The outer ORDER BY and LIMIT merge the two branches of the descending case into one page of
    // at most N rows.
    sql += QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT :N");
    Query q(db_, sql);
    q.bind(QStringLiteral("K"), Konto_Nr);
    q.bind(QStringLiteral("N"), limit);
    if (B)
        q.bind(QStringLiteral("B"), *B);
    if (after) {
        // Only the values the statement names: a key whose cursor value is NULL is tested with IS NULL.
        for (const PageKey& k : keys)
            if (sql.contains(QLatin1Char(':') + k.param))
                q.bind(k.param, k.value);
    }
    return q;
}

int AccountSheets::positionCount(int Konto_Nr, const std::optional<QString>& B)
{
    Query q(db_, QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Konto_Nr = :K") +
                     (B ? QStringLiteral(" AND Beleg_Nr = :B") : QString()));
    q.bind(QStringLiteral("K"), Konto_Nr);
    if (B)
        q.bind(QStringLiteral("B"), *B);
    // count(*) always yields a row; 0 covers a failed step.
    return q.next() ? int(q.value(0).toVariant().toLongLong()) : 0;
}

AccountSheets::PositionCursor AccountSheets::cursorAt(const Query& page)
{
    PositionCursor c;
    c.SH = page.value(QStringLiteral("SH"));
    c.BelegDatum = page.value(QStringLiteral("BelegDatum"));
    // rowid_ is the alias from positionPage, so a cursor can only be taken from a page query.
    c.rowid = page.integer(QStringLiteral("rowid_"));
    c.key = page.value(QStringLiteral("key_"));
    return c;
}

Query AccountSheets::qryBelegNrDetails(const QString& B)
{
    Query q(db_, kPositionSelect + QStringLiteral("WHERE Beleg_Nr = :B ORDER BY Konto_Nr"));
    q.bind(QStringLiteral("B"), B);
    return q;
}

AccountSheets::Footer AccountSheets::footer(int Konto_Nr, const std::optional<QString>& B)
{
    Query q(db_, QStringLiteral("SELECT count(*) AS N, sum(SHBasis) AS SHBasis, sum(SH) AS SH, sum(SollBasis) AS SollBasis, "
                                "sum(HabenBasis) AS HabenBasis, sum(Soll) AS Soll, sum(Haben) AS Haben, "
                                "max(BelegDatum) AS MaxDatum FROM KONTOPOSITION WHERE Konto_Nr = :K") +
                     (B ? QStringLiteral(" AND Beleg_Nr = :B") : QString()));
    q.bind(QStringLiteral("K"), Konto_Nr);
    if (B)
        q.bind(QStringLiteral("B"), *B);
    Footer f;
    if (q.next()) {
        f.rows = q.toInt(QStringLiteral("N"));
        f.SHBasis = q.money(QStringLiteral("SHBasis"));
        f.SH = q.money(QStringLiteral("SH"));
        f.SollBasis = q.money(QStringLiteral("SollBasis"));
        f.HabenBasis = q.money(QStringLiteral("HabenBasis"));
        f.Soll = q.money(QStringLiteral("Soll"));
        f.Haben = q.money(QStringLiteral("Haben"));
        f.maxBelegDatum = q.date(QStringLiteral("MaxDatum"));
    }
    return f;
}

// ---------------------------------------------------------------- account card report

QString AccountCardReport::ItemText(int Konto_Nr, const QString& name)
{
    // Two- and three-digit numbers are padded to four: 42 becomes "0042" and 123 becomes "0123". A
    // number like 7 or 10000 stays as it is.
    QString nr = QString::number(Konto_Nr);
    if (nr.size() == 2 || nr.size() == 3)
        nr = nr.rightJustified(4, QLatin1Char('0'));
    return nr + QLatin1Char(' ') + name;
}

std::vector<AccountCardReport::Item> AccountCardReport::EntireList(const TContoCollection& cache)
{
    std::vector<Item> items;
    // The six cached lists are read in this fixed order, and null entries are skipped. stable_sort
    // keeps that order for texts that compare equal.
    for (const KontoList* list : {&cache.Aktiven_KList, &cache.Passiven_KList, &cache.Aufwand_KList, &cache.Ertrag_KList,
                                  &cache.Debitoren_KList, &cache.Kreditoren_KList})
        for (const KontoPtr& k : *list)
            if (k)
                items.push_back({ItemText(k->Konto_Nr, k->Konto_Name), k});
    // The list box sorts its items by text.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0; });
    return items;
}

bool AccountCardReport::Stage(Connection& db, Ui& ui, const std::vector<Item>& selection, const DateField& from,
                              const DateField& to, bool entirePeriod)
{
    // Missing dates are refused before anything is written; date validity is checked only later.
    if (!entirePeriod && (from.empty() || to.empty())) {
        ui.ShowMessage(QStringLiteral("Please enter From to!"));
        return false;
    }
    if (selection.empty()) {
        ui.ShowMessage(QStringLiteral("No accounts in the selection list!"));
        return false;
    }

    {
        // This transaction commits before the dates are validated. An invalid date therefore
        // leaves the new Konto_Report rows with KontoPosition_Report unchanged.
        Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM Konto_Report"));
        Query saldo(db, QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = :K LIMIT 1"));
        Query ins(db, QStringLiteral("INSERT INTO Konto_Report (Konto_Nr, Name, Saldo) VALUES (:K, :N, :S)"));
        for (const Item& item : selection) {
            if (!item.konto)
                continue;
            saldo.reset();
            saldo.bind(QStringLiteral("K"), item.konto->Konto_Nr);
            // An account without a KONTO row (a partner) has no balance to show.
            const Money s = saldo.next() ? saldo.money(QStringLiteral("Saldo")) : Money();
            ins.bind(QStringLiteral("K"), item.konto->Konto_Nr).bind(QStringLiteral("N"), item.konto->Konto_Name).bind(QStringLiteral("S"), s);
            ins.exec();
        }
        tx.commit();
    }

    // The dates are read after the accounts are staged, as the dialog always did.
    if (!entirePeriod) {
        for (const DateField* d : {&from, &to}) {
            if (!d->date.isValid()) {
                ui.ShowMessage(QStringLiteral("'%1' is not a valid date").arg(d->text.trimmed()));
                return false;
            }
        }
    }

    // The second step runs in its own transaction, replacing every earlier position row at once.
    Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM KontoPosition_Report"));
    const QString columns = QStringLiteral("Konto_Nr, BelegDatum, Text1, SollBasis, HabenBasis, MwStID, SHBasis, "
                                           "GegenKonto_Nr, Konto_Name, Kostenstelle_ID, Beleg_Nr, Buchung_Nr");
    // ADODataSetKontoPositionen; with "Entire period" no date bounds at all.
    Query copy(db, QStringLiteral("INSERT INTO KontoPosition_Report (%1) SELECT Konto_Nr, BelegDatum, Text1, SollBasis, "
                                  "HabenBasis, MwStID, coalesce(SHBasis, 0), Gegenkonto_Nr, Konto_Name, KostenStelle_ID, "
                                  "Beleg_Nr, Buchung_Nr FROM KONTOPOSITION WHERE Konto_Nr IN (SELECT Konto_Nr FROM Konto_Report)%2 "
                                  "ORDER BY Konto_Nr, BelegDatum, rowid")
                       .arg(columns, entirePeriod ? QString() : QStringLiteral(" AND BelegDatum >= :Datum1 AND BelegDatum <= :Datum2")));
    if (!entirePeriod)
        copy.bind(QStringLiteral("Datum1"), from.date).bind(QStringLiteral("Datum2"), to.date);
    copy.exec();
    tx.commit();
    return true;
}

Query AccountCardReport::ReportAccount(Connection& db)
{
    return Query(db, QStringLiteral("SELECT Konto_Nr, Name, Saldo FROM Konto_Report ORDER BY rowid"));
}

Query AccountCardReport::ReportKontoPositions(Connection& db)
{
    return Query(db, QStringLiteral("SELECT Konto_Nr, BelegDatum, Text1, SollBasis, HabenBasis, MwStID, SHBasis, GegenKonto_Nr, "
                                    "Konto_Name, Kostenstelle_ID, Beleg_Nr, Buchung_Nr FROM KontoPosition_Report ORDER BY rowid"));
}

QString AccountCardReport::TimeSpan(Connection& db)
{
    // Over an empty table, min and max are NULL, the dates are invalid, and the span is empty
    // text.
    Query q(db, QStringLiteral("SELECT min(BelegDatum) AS Von, max(BelegDatum) AS Bis FROM KontoPosition_Report"));
    if (!q.next())
        return {};
    const QDate von = q.date(QStringLiteral("Von"));
    const QDate bis = q.date(QStringLiteral("Bis"));
    if (!von.isValid() || !bis.isValid())
        return {};
    const QString f = QStringLiteral("dd.MM.yyyy");
    // For 01.03 to 31.03 of one year the text is "01.03.yyyy - 31.03.yyyy"; a single date appears
    // once.
    return von == bis ? von.toString(f) : QStringLiteral("%1 - %2").arg(von.toString(f), bis.toString(f));
}
