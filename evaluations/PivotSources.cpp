#include "evaluations/PivotSources.h"

namespace {
// "2026-03" as the first of its month; invalid for anything else.
QDate firstOfMonth(const QString& yearMonth)
{
    return QDate::fromString(yearMonth + QStringLiteral("-01"), Qt::ISODate);
}
}  // namespace

int FillAMReport(Connection& db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("delete from AMReport"));
    // qryAccountsDetails in its order (column, account, date; ledger rows of one
    // date in the order they were posted), one column at a time: within a column
    // the accounts come in order from their index, so only the rows of each account
    // are sorted, never the whole ledger at once.
    int n = 0;
    for (const int column : {3, 4}) {
        Query fill(db, QStringLiteral(
                           "INSERT INTO AMREPORT (GroupNo, GroupName, Konto_Nr, Konto_Name, BelegDatum, SollBasis) "
                           "SELECT k.Spalten_Nr, k.Spalten_Name, k.Konto_Nr, k.Name, p.BelegDatum, "
                           "CASE WHEN k.Spalten_Nr = 3 THEN -coalesce(p.SHBasis, 0) ELSE coalesce(p.SHBasis, 0) END "
                           "FROM KONTO k JOIN KONTOPOSITION p ON p.Konto_Nr = k.Konto_Nr "
                           "WHERE k.Spalten_Nr = :column AND k.Konto_Nr <> 0 ORDER BY k.Konto_Nr, p.BelegDatum, p.rowid"));
        fill.bind(QStringLiteral("column"), column);
        fill.exec();
        n += db.changes();
    }
    // The emptied table gives its rows the rowids 1, 2, 3, ... in the order they
    // were written, which is the running number the rows need.
    db.exec(QStringLiteral("UPDATE AMREPORT SET ID = rowid"));
    tx.commit();
    return n;
}

void LoadMonthlyComparison(Connection& db, PivotTable& pivot)
{
    pivot.clear();
    pivot.setRowFields({{QStringLiteral("GroupNo"), QStringLiteral("GROUPNO")},
                        {QStringLiteral("GroupName"), QStringLiteral("GROUPNAME")},
                        {QStringLiteral("Konto_Nr"), QStringLiteral("ACCOUNT NO")},
                        {QStringLiteral("Konto_Name"), QStringLiteral("ACCOUNT NAME")}});
    pivot.setColumnFields({{QStringLiteral("BelegDatum"), QStringLiteral("DATEYEAR"), PivotField::Year},
                           {QStringLiteral("BelegDatum"), QStringLiteral("DATEMONTH"), PivotField::Month}});
    pivot.setGrandTotalCaptions(QStringLiteral("PROFIT/LOSS"), QStringLiteral("GRAND TOTAL"));
    // The rows come summed by account and month: the pivot gets the same sums
    // from one record per account and month instead of one per ledger row.
    Query q(db, QStringLiteral("SELECT GroupNo, GroupName, Konto_Nr, Konto_Name, substr(BelegDatum, 1, 7) AS Ym, "
                               "SUM(SollBasis) AS Amount FROM AMREPORT GROUP BY GroupNo, GroupName, Konto_Nr, Konto_Name, Ym"));
    std::vector<QVariant> rowValues(4), columnValues(2);
    while (q.next()) {
        rowValues[0] = QVariant(qint64(q.integer(QStringLiteral("GroupNo"))));
        rowValues[1] = q.text(QStringLiteral("GroupName"));
        rowValues[2] = QVariant(qint64(q.integer(QStringLiteral("Konto_Nr"))));
        rowValues[3] = q.text(QStringLiteral("Konto_Name"));
        const QDate d = firstOfMonth(q.text(QStringLiteral("Ym")));
        columnValues[0] = d;
        columnValues[1] = d;
        pivot.add(rowValues, columnValues, q.money(QStringLiteral("Amount")));
    }
    pivot.build();
    pivot.expandAll();
}

void LoadCostCentreSheet(Connection& db, PivotTable& pivot)
{
    pivot.clear();
    pivot.setRowFields({{QStringLiteral("KostenArt_Nr"), QStringLiteral("COST TYPE NO")}, {QStringLiteral("Name"), QStringLiteral("NAME")}});
    pivot.setColumnFields({{QStringLiteral("BelegDatum"), QStringLiteral("DATE"), PivotField::Year},
                           {QStringLiteral("BelegDatum"), QStringLiteral("DATE"), PivotField::Month},
                           {QStringLiteral("KS_Nr"), QStringLiteral("COST CENTER")},
                           {QStringLiteral("KS_Name"), QStringLiteral("CC NAME")}});
    pivot.setGrandTotalCaptions(QStringLiteral("Grand Total"), QStringLiteral("Grand Total"));
    // QryBAB, summed by cost type, month and cost centre (cost centres before
    // cost units), as the pivot shows it. The postings are summed by their numbers
    // before the names are joined, so the sort behind the sums compares no texts;
    // the sums and their order are those of summing the joined rows.
    Query q(db, QStringLiteral("SELECT g.Ym, s.KS_Nr, s.KS_Name, s.ST, g.KostenArt_Nr, k.Name, g.Betrag FROM "
                               "(SELECT Kosten_ST_Nr, KostenArt_Nr, substr(BelegDatum, 1, 7) AS Ym, SUM(Betrag) AS Betrag "
                               "FROM KOSTEN_ST_POSITIONEN GROUP BY Kosten_ST_Nr, KostenArt_Nr, Ym) g "
                               "JOIN KOSTEN_ST s ON s.KS_Nr = g.Kosten_ST_Nr "
                               "JOIN KONTO k ON k.Konto_Nr = g.KostenArt_Nr "
                               "ORDER BY s.ST, s.KS_Nr, s.KS_Name, g.KostenArt_Nr, k.Name, g.Ym"));
    std::vector<QVariant> rowValues(2), columnValues(4);
    while (q.next()) {
        rowValues[0] = QVariant(qint64(q.integer(QStringLiteral("KostenArt_Nr"))));
        rowValues[1] = q.text(QStringLiteral("Name"));
        const QDate d = firstOfMonth(q.text(QStringLiteral("Ym")));
        columnValues[0] = d;
        columnValues[1] = d;
        columnValues[2] = QVariant(qint64(q.integer(QStringLiteral("KS_Nr"))));
        columnValues[3] = q.text(QStringLiteral("KS_Name"));
        pivot.add(rowValues, columnValues, q.money(QStringLiteral("Betrag")));
    }
    pivot.build();
    pivot.expandAll();
}
