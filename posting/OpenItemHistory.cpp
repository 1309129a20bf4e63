/*
 * Builds the history of one open item as panel rows: first the item's ledger rows, then the batch
 * rows for the same account and document number, in the order each query returns them.
 * FillOpenItemPanel clears the panel and writes that list from record 0 upward.
 */
#include "posting/OpenItemHistory.h"

#include "data/DataModule.h"

std::vector<OpenItemHistoryRow> OpenItemHistory(TDataModule1& dm, int Konto_Nr, const QString& beleg, bool foreign)
{
    std::vector<OpenItemHistoryRow> out;
    {
        Query q = dm.QryGetDebiKrediKPosFromBeleg(Konto_Nr, beleg);
        while (q.next()) {
            OpenItemHistoryRow r;
            r.date = q.date(QStringLiteral("BelegDatum"));
            r.text = q.text(QStringLiteral("Text1"));
            // `foreign` picks SH, otherwise SHBasis, for every ledger row alike, so a history
            // never mixes the two columns.
            r.amount = q.money(foreign ? QStringLiteral("SH") : QStringLiteral("SHBasis"));
            out.push_back(r);
        }
    }
    Query q = dm.QryGetDebiKrediCBuchungfromBeleg(Konto_Nr, beleg);
    while (q.next()) {
        OpenItemHistoryRow r;
        r.date = q.date(QStringLiteral("BelegDatum"));
        r.text = q.text(QStringLiteral("Text1"));
        const Money amount = q.money(foreign ? QStringLiteral("Betrag") : QStringLiteral("BasisBetrag"));
        // A batch row that names the item in its open-item number pays it. The
        // grid's column "VP DOCUMENT NO" stays empty: every line is of the one item.
        const bool payment = !q.isNull(QStringLiteral("OPBeleg_Nr")) && q.text(QStringLiteral("OPBeleg_Nr")) != QLatin1String("0");
        // A paying row of 100 is listed as -100, while any other batch row keeps its sign.
        r.amount = payment ? -amount : amount;
        out.push_back(r);
    }
    return out;
}

void FillOpenItemPanel(OpenItemPanel& panel, TDataModule1& dm, int Konto_Nr, const QString& beleg, bool foreign)
{
    panel.clear();
    // Records follow the list's order from 0; a list longer than the panel's 50 records makes
    // set() grow it.
    int record = 0;
    for (const OpenItemHistoryRow& r : OpenItemHistory(dm, Konto_Nr, beleg, foreign))
        panel.set(record++, r);
}
