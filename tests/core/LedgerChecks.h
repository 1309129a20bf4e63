#pragma once

#include "data/Db.h"

#include <QString>
#include <gtest/gtest.h>

// The bookkeeping identities every booking must keep, checked over the whole
// ledger:
//  - per Buchung_Nr the debits equal the credits once the partner's own row is
//    left out (that row repeats the collective account's amount);
//  - per Buchung_Nr the signed amounts of the columns 1 and 3 equal those of the
//    columns 2 and 4, i.e. every row carries the sign its account's column asks
//    for (rows of opening-balance accounts carry none and are skipped);
//  - a partner's own row carries the same signed amount as the collective
//    account's rows of that booking.
// A partner's own row is a row of a customer or supplier number without
// Konto_Name, or named as the partner beside a row of the collective account
// (the collapsed row of a composed booking); customers sign as column 1,
// suppliers as column 2.
inline ::testing::AssertionResult LedgerBalances(Connection& db)
{
    const QString rows = QStringLiteral(
        "SELECT kp.rowid AS r, kp.Buchung_Nr, kp.Konto_Nr, kp.SollBasis, kp.HabenBasis, kp.SHBasis, "
        "  ((kp.Konto_Name IS NULL AND (kp.Konto_Nr IN (SELECT Debitor_Nr FROM DEBITOREN) "
        "                            OR kp.Konto_Nr IN (SELECT Kreditor_Nr FROM KREDITOREN))) "
        "   OR ((kp.Konto_Nr, kp.Konto_Name) IN (SELECT Debitor_Nr, Name FROM DEBITOREN) AND EXISTS (SELECT 1 FROM "
        "       KONTOPOSITION c WHERE c.Buchung_Nr = kp.Buchung_Nr AND c.Konto_Nr = (SELECT DebitorKonto_Nr FROM BUCHHALTUNG))) "
        "   OR ((kp.Konto_Nr, kp.Konto_Name) IN (SELECT Kreditor_Nr, Name FROM KREDITOREN) AND EXISTS (SELECT 1 FROM "
        "       KONTOPOSITION c WHERE c.Buchung_Nr = kp.Buchung_Nr AND c.Konto_Nr = (SELECT KreditorKonto_Nr FROM BUCHHALTUNG)))"
        "  ) AS personal, "
        "  CASE WHEN kp.Konto_Nr IN (SELECT Debitor_Nr FROM DEBITOREN) THEN 1 "
        "       WHEN kp.Konto_Nr IN (SELECT Kreditor_Nr FROM KREDITOREN) THEN 2 "
        "       ELSE (SELECT k.Spalten_Nr FROM KONTO k WHERE k.Konto_Nr = kp.Konto_Nr AND k.Spalten_Nr <= 5 LIMIT 1) "
        "  END AS col "
        "FROM KONTOPOSITION kp");
    Query q(db, QStringLiteral(
        "SELECT Buchung_Nr, "
        "  sum(CASE WHEN personal THEN 0 ELSE SollBasis END) AS debits, "
        "  sum(CASE WHEN personal THEN 0 ELSE HabenBasis END) AS credits, "
        "  sum(CASE WHEN NOT personal AND col IN (1, 3) THEN SHBasis ELSE 0 END) AS left_side, "
        "  sum(CASE WHEN NOT personal AND col IN (2, 4) THEN SHBasis ELSE 0 END) AS right_side, "
        "  sum(CASE WHEN NOT personal AND col IN (1, 2, 3, 4) AND SHBasis IS NULL THEN 1 ELSE 0 END) AS unsigned_rows, "
        "  sum(CASE WHEN NOT personal AND col = 5 AND SHBasis IS NOT NULL THEN 1 ELSE 0 END) AS signed_opening "
        "FROM (") + rows + QStringLiteral(") GROUP BY Buchung_Nr"));
    while (q.next()) {
        const int nr = q.toInt(QStringLiteral("Buchung_Nr"));
        if (q.integer(QStringLiteral("debits")) != q.integer(QStringLiteral("credits")))
            return ::testing::AssertionFailure() << "booking " << nr << ": debits " << q.integer(QStringLiteral("debits"))
                                                 << " != credits " << q.integer(QStringLiteral("credits"));
        if (q.integer(QStringLiteral("unsigned_rows")) != 0 || q.integer(QStringLiteral("signed_opening")) != 0)
            return ::testing::AssertionFailure() << "booking " << nr << ": a row's signed amount does not fit its column";
        // With an opening-balance account the other side stands alone.
        Query opening(db, QStringLiteral("SELECT count(*) AS n FROM (") + rows +
                              QStringLiteral(") WHERE Buchung_Nr = :B AND col = 5"));
        opening.bind(QStringLiteral("B"), nr);
        opening.next();
        if (opening.integer(QStringLiteral("n")) == 0 &&
            q.integer(QStringLiteral("left_side")) != q.integer(QStringLiteral("right_side")))
            return ::testing::AssertionFailure() << "booking " << nr << ": signed amounts "
                                                 << q.integer(QStringLiteral("left_side")) << " vs "
                                                 << q.integer(QStringLiteral("right_side"));
    }
    // The partner's own row mirrors its collective account.
    Query p(db, QStringLiteral(
        "SELECT x.Buchung_Nr, x.SHBasis AS own, "
        "  (SELECT sum(c.SHBasis) FROM KONTOPOSITION c WHERE c.Buchung_Nr = x.Buchung_Nr AND c.Konto_Nr = "
        "     CASE WHEN x.col = 1 THEN (SELECT DebitorKonto_Nr FROM BUCHHALTUNG) "
        "          ELSE (SELECT KreditorKonto_Nr FROM BUCHHALTUNG) END) AS collective "
        "FROM (") + rows + QStringLiteral(") x WHERE x.personal"));
    while (p.next())
        if (p.integer(QStringLiteral("own")) != p.integer(QStringLiteral("collective")))
            return ::testing::AssertionFailure() << "booking " << p.integer(QStringLiteral("Buchung_Nr"))
                                                 << ": personal row " << p.integer(QStringLiteral("own"))
                                                 << " != collective " << p.integer(QStringLiteral("collective"));
    return ::testing::AssertionSuccess();
}
