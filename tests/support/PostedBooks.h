/*
 * A test fixture that clears the entry books' bookings, customer open items and ledger rows, then
 * posts a fixed set of bookings through the posting engine and one consolidated composed document
 * through the batch posting, so every test starts from the same posted state. The static helpers
 * read that state back: a single number, a booking's number, a text dump of every table a delete
 * or edit touches for before-and-after comparison, the ledger rows grouped by booking, a balance
 * check that briefly renumbers composed counter rows, and the accounts whose balance disagrees
 * with their rows.
 */
#pragma once

#include "support/EntryBooks.h"

#include "core/LedgerChecks.h"

#include "data/Dataset.h"
#include "data/Keys.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"

#include <QStringList>
#include <map>

// The entry books with posted bookings of every kind the bookings page deletes:
//   R9  6000/1020 100.00 plain          V1  6500/1020 107.70 with VAT X77 (gross)
//   N1  6500/1020 100.00 net code X77N  F1  10100/3400 200.00 customer invoice (its item)
//   P1  1020/10100 50.00 payment of F1  C5  composed: 1020 against 3400 30.00 and 3200 20.00
//   two opening bookings with an empty number: 1020/9000 500.00 and 9000/2000 300.00
// The balances are recomputed.
class PostedBooks : public EntryBooks {
protected:
    void SetUp() override
    {
        // The base setup runs first, then the clearing, then the posting; postAll expects the
        // three cleared tables to hold no earlier rows.
        EntryBooks::SetUp();
        // Only these three tables are emptied here; CBUCHUNG and SBOOKINGINFO keep whatever the
        // base books hold.
        db().execScript(QStringLiteral("DELETE FROM BUCHUNG; DELETE FROM DEBITOREN_OP; DELETE FROM KONTOPOSITION;"));
        postAll(App());
    }

    // Posts one booking through the engine, as the batch posting does.
    static void postEntry(TBuchungsErfassung& engine, int s, int h, const QString& beleg, double amount,
                          const QString& code = QString(), const QString& op = QString())
    {
        // Every engine booking gets the same document date, and its text is "Booking " plus the
        // document number, e.g. "Booking R9".
        TBuchungsErfassung::Entry e;
        e.BelegDatum = QDate(2026, 3, 5);
        e.Text = QStringLiteral("Booking ") + beleg;
        e.SollKonto_Nr = s;
        e.HabenKonto_Nr = h;
        e.Beleg_Nr = beleg;
        // op names the document of the open item this booking pays: P1 passes "F1", every other
        // call passes an empty string.
        e.OPBeleg_Nr = op;
        e.BasisBetrag = Money::fromDouble(amount);
        e.MwSt_Code = code;
        const TBuchungsErfassung::PostResult r = engine.post(e);
        // EXPECT rather than ASSERT, so a refused entry reports its document number and the
        // engine's message while the remaining postings still run.
        EXPECT_TRUE(r.posted) << beleg.toStdString() << ": " << r.message.toStdString();
    }

    static void postAll(AppContext& app)
    {
        TBuchungsErfassung engine(app);
        // The checkbox is cleared before Init, and the engine is opened with Init and FormShow
        // before the first post and closed with FormClose after the last.
        engine.cxCheckBox1.Checked = false;
        engine.Init();
        engine.FormShow();
        // Binds the one engine so each call below reads as debit account, credit account, document
        // number, amount and optional code and open item.
        auto post = [&](int s, int h, const QString& beleg, double amount, const QString& code = QString(),
                        const QString& op = QString()) { postEntry(engine, s, h, beleg, amount, code, op); };
        post(6000, 1020, QStringLiteral("R9"), 100.00);
        post(6500, 1020, QStringLiteral("V1"), 107.70, QStringLiteral("X77"));
        post(6500, 1020, QStringLiteral("N1"), 100.00, QStringLiteral("X77N"));
        post(10100, 3400, QStringLiteral("F1"), 200.00);
        // P1 refers to F1's open item, so it is posted after F1.
        post(1020, 10100, QStringLiteral("P1"), 50.00, QString(), QStringLiteral("F1"));
        // The two opening bookings pass an empty document number.
        post(1020, 9000, QString(), 500.00);
        post(9000, 2000, QString(), 300.00);
        engine.FormClose();
        // The composed document is posted after the engine is closed, by a separate engine inside
        // postComposed.
        postComposed(app, QStringLiteral("C5"));
    }

    // A composed document as the batch posting consolidates it: 1020 the fixed
    // debit account, the lines on 3400 and 3200.
    static void postComposed(AppContext& app, const QString& beleg)
    {
        Connection& c = app.UniDBConnection1;
        const TContoCollection& cs = *app.cache();
        // One CBUCHUNG line per pair: 1020 in debit against 3400 for 30.00, then against 3200 for
        // 20.00, both with Split 1 and the document number passed in.
        for (const auto& [haben, amount] : {std::pair{3400, 30.0}, std::pair{3200, 20.0}}) {
            // Soll and Haben take the cached accounts' references, so every account used here must
            // be in the chart cache.
            InsertRow(c, QStringLiteral("CBUCHUNG"),
                      {{QStringLiteral("CBuchung_Nr"), GetNextID(c, QStringLiteral("CBUCHUNG"))},
                       {QStringLiteral("BelegDatum"), QDate(2026, 3, 6)},
                       {QStringLiteral("BuchungsDatum"), QDate(2026, 12, 16)},
                       {QStringLiteral("Text1"), QStringLiteral("Line %1").arg(haben)},
                       {QStringLiteral("SollKonto_Nr"), 1020},
                       {QStringLiteral("HabenKonto_Nr"), haben},
                       {QStringLiteral("Soll"), cs.FindKonto(1020)->reference()},
                       {QStringLiteral("Haben"), cs.FindKonto(haben)->reference()},
                       {QStringLiteral("BasisBetrag"), Money::fromDouble(amount)},
                       {QStringLiteral("Beleg_Nr"), beleg},
                       {QStringLiteral("OPBeleg_Nr"), QStringLiteral("0")},
                       {QStringLiteral("Split"), 1}});
        }
        // The summary row shares the document number with the lines and names 1020 as the sum
        // account, on the debit side.
        InsertRow(c, QStringLiteral("SBOOKINGINFO"),
                  {{QStringLiteral("Beleg"), beleg},
                   {QStringLiteral("BelegDatum"), QDate(2026, 3, 6)},
                   {QStringLiteral("BuchungsDatum"), QDate(2026, 12, 16)},
                   {QStringLiteral("SumConto"), 1020},
                   {QStringLiteral("SumContoName"), cs.FindKonto(1020)->Konto_Name},
                   {QStringLiteral("ContoType"), QStringLiteral("S")},
                   {QStringLiteral("SumContoSpalte"), 1},
                   {QStringLiteral("SollHaben"), QStringLiteral("S")},
                   {QStringLiteral("FW"), 0}});
        TBuchungsErfassung engine(app);
        BatchPosting::Options o;
        // Default options, so the batch posting picks up the rows inserted above; its posted count
        // is expected to be 2.
        const BatchPosting::Result r = BatchPosting(app, engine).bBookingOutClick(o);
        EXPECT_EQ(r.posted, 2);
    }

    // The query must select one value; it is read from the first row as an integer, as for a
    // count(*).
    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }
    static int bookingOf(const QString& where)
    {
        // where is appended after "WHERE" as it stands, e.g. "Beleg_Nr = 'R9'".
        return db().scalar(QStringLiteral("SELECT Buchung_Nr FROM BUCHUNG WHERE ") + where).toVariant().toInt();
    }

    // Every row of the tables a delete or an edit touches, as text: for "the books are as they were".
    static QString dump(Connection& c)
    {
        QString out;
        // Each query orders by key or rowid so that two dumps of unchanged books give equal text;
        // for KONTO only the number and the two balances are taken.
        for (const char* sql : {"SELECT * FROM BUCHUNG ORDER BY Buchung_Nr", "SELECT * FROM KONTOPOSITION ORDER BY rowid",
                                "SELECT * FROM BOOKINGPOSITIONS ORDER BY ID", "SELECT * FROM DEBITOREN_OP ORDER BY rowid",
                                "SELECT * FROM KREDITOREN_OP ORDER BY rowid", "SELECT * FROM KOSTENBUCHUNG ORDER BY rowid",
                                "SELECT * FROM KOSTENBUCHUNG_POSITIONEN ORDER BY rowid",
                                "SELECT * FROM KOSTEN_ST_POSITIONEN ORDER BY rowid", "SELECT * FROM CBUCHUNG ORDER BY rowid",
                                "SELECT Konto_Nr, Saldo, FW_Saldo FROM KONTO ORDER BY rowid"}) {
            // Each table's section begins with its query, so a difference between two dumps shows
            // which table changed.
            out += QLatin1String(sql) + QLatin1Char('\n');
            Query q(c, QString::fromLatin1(sql));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.columnCount(); ++i)
                    cells << q.value(i).toVariant().toString();
                // One line per row, its cells joined by '|'.
                out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
            }
        }
        return out;
    }

    // The ledger rows of each booking, as text, by Buchung_Nr.
    static std::map<int, QStringList> ledgerByBooking(Connection& c)
    {
        // std::map keeps the bookings in ascending Buchung_Nr; within a booking the rows keep
        // their rowid order.
        std::map<int, QStringList> rows;
        Query q(c, QStringLiteral("SELECT Buchung_Nr, Konto_Nr, Beleg_Nr, SollBasis, HabenBasis, SHBasis FROM KONTOPOSITION "
                                  "ORDER BY rowid"));
        while (q.next())
            rows[q.toInt(QStringLiteral("Buchung_Nr"))]
                << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.integer(QStringLiteral("Konto_Nr")))
                       .arg(q.text(QStringLiteral("Beleg_Nr")))
                       .arg(q.integer(QStringLiteral("SollBasis")))
                       .arg(q.integer(QStringLiteral("HabenBasis")))
                       .arg(q.integer(QStringLiteral("SHBasis")));
        return rows;
    }

    // LedgerBalances, with the counter rows of a consolidated composed booking,
    // which keep the numbers of its line bookings, counted with its summary booking.
    static ::testing::AssertionResult EveryBookingBalances(Connection& c)
    {
        // The renumbering below is made inside a transaction and undone by the rollback, so the
        // books are unchanged after the check.
        Transaction t(c);
        c.exec(QStringLiteral(
            "UPDATE KONTOPOSITION SET Buchung_Nr = (SELECT max(b.Buchung_Nr) FROM BUCHUNG b WHERE b.Split = 1 AND "
            "b.Beleg_Nr = KONTOPOSITION.Beleg_Nr) WHERE Buchung_Nr NOT IN (SELECT Buchung_Nr FROM BUCHUNG) AND "
            "EXISTS (SELECT 1 FROM BUCHUNG b WHERE b.Split = 1 AND b.Beleg_Nr = KONTOPOSITION.Beleg_Nr)"));
        ::testing::AssertionResult r = LedgerBalances(c);
        // The result was taken before the rollback, so it reflects the renumbered rows.
        t.rollback();
        return r;
    }

    // Accounts whose balance is not the sum of their ledger rows (0 without rows).
    static QString wrongBalances(Connection& c)
    {
        // Account 0 is left out; coalesce makes an account without rows compare against 0, and the
        // list is space-separated, empty when every balance matches.
        return c.scalar(QStringLiteral(
                            "SELECT group_concat(Konto_Nr, ' ') FROM KONTO k WHERE Konto_Nr <> 0 AND Saldo <> "
                            "(SELECT coalesce(sum(SHBasis), 0) FROM KONTOPOSITION p WHERE p.Konto_Nr = k.Konto_Nr)"))
            .toVariant()
            .toString();
    }
};
