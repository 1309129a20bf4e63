#pragma once

#include "support/SmallBooks.h"

#include "platform/AppContext.h"
#include "data/Db.h"
#include "data/Money.h"

#include <QDate>

// Writes one booking straight into the journal and the ledger: the debit and the
// credit account's rows with the signs of the ledger rule (positive on the debit
// side of columns 1 and 3 and on the credit side of columns 2 and 4; opening
// accounts carry no signed amount). For tests that need ledger rows without the
// posting engine.
inline void WriteBooking(const QDate& date, int soll, int haben, Money amount, const QString& beleg)
{
    Connection& db = App().UniDBConnection1;
    db.exec(QStringLiteral("INSERT INTO BUCHUNG (BelegDatum, BuchungsDatum, Beleg_Nr, SollKonto_Nr, HabenKonto_Nr, BasisBetrag) "
                           "VALUES (:d, :d, :b, :s, :h, :a)"),
            {{QStringLiteral("d"), date}, {QStringLiteral("b"), beleg}, {QStringLiteral("s"), soll},
             {QStringLiteral("h"), haben}, {QStringLiteral("a"), amount}});
    const qint64 nr = db.lastInsertRowId();
    auto column = [&](int konto) {
        return db.scalar(QStringLiteral("SELECT Spalten_Nr FROM KONTO WHERE Konto_Nr = :k"), {{QStringLiteral("k"), konto}})
            .toVariant()
            .toInt();
    };
    auto side = [&](int konto, int counter, bool debit) {
        const int c = column(konto);
        SqlValue sh;
        if (c != 5)
            sh = ((c == 1 || c == 3 || c == 6) == debit) ? amount : -amount;
        db.exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Konto_Name, Buchung_Nr, BuchungsDatum, BelegDatum, Beleg_Nr, "
                               "Text1, Gegenkonto_Nr, SollBasis, HabenBasis, SHBasis, Soll, Haben, SH) VALUES (:k, "
                               "(SELECT Name FROM KONTO WHERE Konto_Nr = :k), :n, :d, :d, :b, 'Booking ' || :b, :g, :so, :ha, :sh, "
                               ":so, :ha, :sh)"),
                {{QStringLiteral("k"), konto}, {QStringLiteral("n"), nr}, {QStringLiteral("d"), date},
                 {QStringLiteral("b"), beleg}, {QStringLiteral("g"), counter},
                 {QStringLiteral("so"), debit ? amount : Money()}, {QStringLiteral("ha"), debit ? Money() : amount},
                 {QStringLiteral("sh"), sh}});
    };
    side(soll, haben, true);
    side(haben, soll, false);
}

// Adds the tax accounts of the VAT calculation to the small books:
//   1170 Input tax  col 1 "V"      2200 VAT owed  col 2 "M"
inline void AddTaxAccounts()
{
    App().UniDBConnection1.execScript(QStringLiteral(
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, StructAB_Nr, StructAB_Name, "
        "Kategorie, MwSt_Konto) VALUES "
        "(1170, 'Input tax', 1, 'Assets', 10, 'Current assets', 110, 'Receivables', 117, 'V'),"
        "(2200, 'VAT owed', 2, 'Liabilities', 20, 'Debts', 220, 'Taxes', 220, 'M');"));
}

// The March bookings of the period tests, with one May row outside March:
//   B1 10.03. Cash 1000 / Equity 2800     100.00
//   B2 15.03. Material 4000 / Cash 1000    80.00
//   B3 20.03. Bank 1020 / Sales 3000       50.00
//   B4 02.05. Rent 6000 / Bank 1020        30.00
inline void WriteMarchBookings()
{
    WriteBooking(QDate(2026, 3, 10), 1000, 2800, Money::fromCents(10000), QStringLiteral("B1"));
    WriteBooking(QDate(2026, 3, 15), 4000, 1000, Money::fromCents(8000), QStringLiteral("B2"));
    WriteBooking(QDate(2026, 3, 20), 1020, 3000, Money::fromCents(5000), QStringLiteral("B3"));
    WriteBooking(QDate(2026, 5, 2), 6000, 1020, Money::fromCents(3000), QStringLiteral("B4"));
}
