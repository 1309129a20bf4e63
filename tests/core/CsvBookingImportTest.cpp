/*
 * Drives the bookings CSV import end to end against freshly created books. Bytes are parsed into a
 * document, mapped to six roles by header name and posted through a posting engine, and the
 * resulting BUCHUNG and KONTOPOSITION rows are read back. The fixture adds a customer with a cash
 * discount before the loads and the engine are set up, and its helpers turn booking and ledger
 * rows into plain values for comparison. The tests cover column order and date forms, defaults for
 * empty fields, per-line refusals with their line numbers, locale-dependent amounts, refusal of
 * whole files, cancellation and settlement with discount. They also cover the line-level readers
 * for dates and account numbers.
 */
#include "support/TestBooks.h"

#include "books/ChartCache.h"
#include "core/LedgerChecks.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "posting/BuchungsErfassung.h"
#include "posting/CsvBookingImport.h"

#include <gtest/gtest.h>

namespace {

// Each entry names the header column that fills one role, in the fixed role order date, document,
// text, debit, credit, amount; a file with other headers or column order is mapped by passing
// another list.
const QStringList kRoles = {"Datum", "Beleg", "Text", "Soll", "Haben", "Betrag"};
const QByteArray kHeader = "Datum;Beleg;Text;Soll;Haben;Betrag\r\n";

class CsvBookingImportTest : public testing::Test {
protected:
    void SetUp() override
    {
        env.createBooks(QStringLiteral("Import"));
        // A customer granting 2 percent discount for payment within ten days, plus its account,
        // used by the settlement test.
        db().execScript(QStringLiteral(
            "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SKONTOSATZ, SKONTOTAGE, MahnenNach) VALUES"
            " (100100, 'Customer AG', 'CHF', 2, 10, 30);"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (100100, 'Customer AG', 6);"));
        // The loads follow the inserts, so they see the new customer account.
        LoadInCS(App());
        LoadInEroeffnungList(App());
        engine = std::make_unique<TBuchungsErfassung>(App());
    }
    Connection& db() { return App().UniDBConnection1; }
    int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }

    // Defaults to the Swiss German locale, where dates read day first and amounts use a point for
    // decimals and an apostrophe for thousands.
    CsvBookingImport::Result import(const QByteArray& bytes, const QStringList& roles = kRoles,
                                    std::function<bool(int, int)> progress = {},
                                    const QLocale& locale = QLocale(QLocale::German, QLocale::Switzerland))
    {
        CsvBookingImport importer(App(), *engine);
        CsvBookingImport::Options o;
        o.locale = locale;
        o.progress = std::move(progress);
        return importer.run(CsvReader::parse(bytes), roles, o);
    }

    struct Row {
        QString BelegDatum, Beleg_Nr, Text1;
        int Soll, Haben;
        // Raw money value with four decimals, so 1200.00 is 12000000.
        qint64 BasisBetrag;
    };
    std::vector<Row> bookings()
    {
        std::vector<Row> out;
        Query q(db(), QStringLiteral("SELECT * FROM BUCHUNG ORDER BY Buchung_Nr"));
        while (q.next())
            out.push_back({q.text(QStringLiteral("BelegDatum")), q.text(QStringLiteral("Beleg_Nr")),
                           q.text(QStringLiteral("Text1")), q.toInt(QStringLiteral("SollKonto_Nr")),
                           q.toInt(QStringLiteral("HabenKonto_Nr")), q.money(QStringLiteral("BasisBetrag")).raw()});
        return out;
    }
    // Ledger rows as "account:SHBasis", in order of writing.
    QStringList ledger()
    {
        QStringList out;
        // rowid order is the order in which posting wrote the rows; a NULL SHBasis shows as a
        // dash.
        Query q(db(), QStringLiteral("SELECT Konto_Nr, SHBasis FROM KONTOPOSITION ORDER BY rowid"));
        while (q.next())
            out << QStringLiteral("%1:%2").arg(q.toInt(QStringLiteral("Konto_Nr"))).arg(
                       q.isNull(QStringLiteral("SHBasis")) ? QStringLiteral("-")
                                                           : q.money(QStringLiteral("SHBasis")).toString());
        return out;
    }

    TestEnv env;
    std::unique_ptr<TBuchungsErfassung> engine;
};

TEST_F(CsvBookingImportTest, ABankStatementAndAJournalInAnotherOrderGiveTheSameRows)
{
    // Begins with a byte-order mark, ends lines with CR LF, doubles the quotes inside a quoted
    // text that holds a semicolon, and closes with an empty line that must not become a booking.
    const QByteArray statement = "\xEF\xBB\xBF" + kHeader +
                                 "01.02.2026;R1;Rent;6000;1020;1200.00\r\n"
                                 "03.02.2026;R2;\"Coop; \"\"Bern\"\"\";6500;1020;45.30\r\n"
                                 "\r\n";
    // The same bookings with the columns in another order, LF line ends, another header for the
    // document column, and dates written with a two-digit year and in ISO form.
    const QByteArray journal = "Betrag;Haben;Soll;Text;Nr;Datum\n"
                               "1200.00;1020;6000;Rent;R1;01.02.26\n"
                               "45.30;1020;6500;\"Coop; \"\"Bern\"\"\";R2;2026-02-03\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList roles;
    } cases[] = {
        {"bank statement", statement, kRoles},
        {"journal", journal, {"Datum", "Nr", "Text", "Soll", "Haben", "Betrag"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty journals, so both files must produce the very same rows.
        db().execScript(QStringLiteral("DELETE FROM BUCHUNG; DELETE FROM KONTOPOSITION;"));
        const auto r = import(c.bytes, c.roles);
        EXPECT_EQ(CsvBookingImport::summary(r), CsvBookingImport::SuccessMessage);
        EXPECT_EQ(r.posted, 2);
        const auto rows = bookings();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].BelegDatum, QStringLiteral("2026-02-01"));
        EXPECT_EQ(rows[0].Beleg_Nr, QStringLiteral("R1"));
        EXPECT_EQ(rows[0].Text1, QStringLiteral("Rent"));
        EXPECT_EQ(rows[0].Soll, 6000);
        EXPECT_EQ(rows[0].Haben, 1020);
        EXPECT_EQ(rows[0].BasisBetrag, 12000000);
        EXPECT_EQ(rows[1].Text1, QStringLiteral("Coop; \"Bern\""));
        // Debit rows carry the amount as positive and credit rows as negative, two rows per
        // booking in posting order.
        EXPECT_EQ(ledger(), (QStringList{"6000:1200.00", "1020:-1200.00", "6500:45.30", "1020:-45.30"}));
        // Besides the overall balance, the saldo check below expects 1020 to have been credited
        // 1200.00 and 45.30, which gives a raw balance of -(1245.30 × 10000) = -12453000.
        EXPECT_TRUE(LedgerBalances(db()));
        // The balances were recomputed at the end.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")).toVariant().toLongLong(),
                  -12453000);
    }
}

TEST_F(CsvBookingImportTest, EmptyFieldsTakeTheirDefaultsAndZeroRepeatsTheLastAccount)
{
    const auto r = import(kHeader +
                          ";;;6000;1020;\r\n"        // today, "e", "e", amount 1.00
                          "01.03.2026;D2;Deposit;;1020;5.00\r\n"  // debit 9000
                          "02.03.2026;D3;Again;0;06000;7.00\r\n"); // 0 repeats 6000, "06000" is 6000
    EXPECT_EQ(r.posted, 3) << CsvBookingImport::summary(r).toStdString();
    const auto rows = bookings();
    ASSERT_EQ(rows.size(), 3u);
    // An empty date takes today, so this literal only holds because the test environment sets the
    // current date.
    EXPECT_EQ(rows[0].BelegDatum, QStringLiteral("2026-12-16"));
    EXPECT_EQ(rows[0].Beleg_Nr, QStringLiteral("e"));
    // Each filled-in default appends a starred marker to the text, after the default "e".
    EXPECT_EQ(rows[0].Text1, QStringLiteral("e*Date inserted* *Amount inserted* "));
    EXPECT_EQ(rows[0].BasisBetrag, 10000);
    EXPECT_EQ(rows[1].Soll, 9000);
    EXPECT_EQ(rows[1].Text1, QStringLiteral("Deposit*Debit account inserted* "));
    // The 0 repeats 6000, the account from the first line, not the 9000 inserted for the empty
    // debit of the line just before.
    EXPECT_EQ(rows[2].Soll, 6000);
    EXPECT_EQ(rows[2].Haben, 6000);
    // Filling defaults produces no message; the markers in the text are the only trace.
    EXPECT_EQ(r.messages.size(), 0u);
}

TEST_F(CsvBookingImportTest, FaultyLinesAreSkippedWithTheirLineAndTheOthersPosted)
{
    const auto r = import(kHeader +
                          "01.02.2026;A;ok;6000;1020;10.00\r\n"      // line 2
                          "01.02.2026;B;x;7777;1020;10.00\r\n"       // 3: no such account
                          "31.13.2026;C;x;6000;1020;10.00\r\n"       // 4: no such date
                          "01.02.2026;D;x;6000;1020;ten\r\n"         // 5: no amount
                          "01.02.2026;E;x;6000 ;1020;10.00\r\n"      // 6: no whole number
                          "01.02.2026;F;x;1025;1020;10.00\r\n"       // 7: EUR bank without rate
                          "01.02.2026;G;ok;6000;1020;20.00\r\n");    // 8
    EXPECT_EQ(r.posted, 2);
    EXPECT_EQ(r.skipped, 5);
    std::vector<int> lines;
    for (const auto& m : r.messages)
        lines.push_back(m.line);
    // Messages come in file order, one per skipped line.
    EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(r.messages[0].text, QStringLiteral("7777 not found in accounts!"));
    EXPECT_EQ(r.messages[1].text,
              QStringLiteral("The string specified in Date must be in the format currently set in the Control Panel"));
    // Only the existence of a reason for the foreign-currency line is checked, not its wording.
    EXPECT_FALSE(r.messages[4].text.isEmpty());
    const QString summary = CsvBookingImport::summary(r);
    EXPECT_FALSE(summary.contains(CsvBookingImport::SuccessMessage));
    // The summary counts posted lines out of all booking lines read, here 2 of 7.
    EXPECT_TRUE(summary.contains(QStringLiteral("2 of 7 lines")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Line 3: 7777 not found in accounts!")));
    const auto rows = bookings();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Beleg_Nr, QStringLiteral("A"));
    EXPECT_EQ(rows[1].Beleg_Nr, QStringLiteral("G"));
    EXPECT_TRUE(LedgerBalances(db()));
}

TEST_F(CsvBookingImportTest, AmountsAreReadInTheLocaleOfTheWindow)
{
    // Each locale's own thousands and decimal separators are accepted; an amount written with
    // another locale's separators, or with a fifth decimal, is refused.
    struct Case {
        const char* name;
        QLocale locale;
        const char* dates;  // the locale's order of the first of February
        const char* thousand;
        const char* withCents;
        const char* foreign;  // an amount written under another locale
        const char* fifth;    // an amount with a fifth decimal
    } cases[] = {
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "2/1/2026", "1,000", "1,000.50", "1.000,50",
         "1.00001"},
        {"German", QLocale(QLocale::German, QLocale::Germany), "01.02.2026", "1.000", "1.000,50", "1,000.50",
         "1,00001"},
        {"Swiss German", QLocale(QLocale::German, QLocale::Switzerland), "01.02.2026", "1'000", "1'000.50", "1.000,50",
         "1.00001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execScript(QStringLiteral("DELETE FROM BUCHUNG; DELETE FROM KONTOPOSITION;"));
        const QByteArray d = c.dates;
        const auto r = import(kHeader + d + ";A;x;6000;1020;" + c.thousand + "\r\n" +     // line 2
                                  d + ";B;x;6000;1020;" + c.withCents + "\r\n" +           // 3
                                  d + ";C;x;6000;1020;" + c.foreign + "\r\n" +             // 4: refused
                                  d + ";D;x;6000;1020;" + c.fifth + "\r\n",                // 5: refused
                              kRoles, {}, c.locale);
        EXPECT_EQ(r.posted, 2);
        EXPECT_EQ(r.skipped, 2);
        const auto rows = bookings();
        ASSERT_EQ(rows.size(), 2u);
        // 1000 reads as 10000000 raw and 1000.50 as 10005000, in every locale.
        EXPECT_EQ(rows[0].BasisBetrag, 10000000);
        EXPECT_EQ(rows[1].BasisBetrag, 10005000);
        ASSERT_EQ(r.messages.size(), 2u);
        EXPECT_EQ(r.messages[0].line, 4);
        // Only the prefix is checked, because the reason after it may differ by locale.
        EXPECT_TRUE(r.messages[0].text.startsWith(QStringLiteral("'") + QString::fromUtf8(c.foreign) +
                                                  QStringLiteral("' is no amount: ")))
            << r.messages[0].text.toStdString();
        EXPECT_EQ(r.messages[1].line, 5);
        EXPECT_EQ(r.messages[1].text,
                  QStringLiteral("'") + QString::fromUtf8(c.fifth) + QStringLiteral("' is no amount: more than four decimals"));
    }
}

// A line the books cannot hold is refused as that line; the good lines around it
// are imported, and no message of the database reaches the user.
TEST_F(CsvBookingImportTest, ALineBeyondTheRangeOfAmountsIsRefusedAndTheOthersImported)
{
    // 922337203685477.5807 is the largest amount whose four-decimal raw value fits a signed 64-bit
    // integer; after line A, 1020 already holds -10.00 and would fall below the range. .5808
    // cannot be read as an amount at all.
    const auto r = import(kHeader +
                          "01.02.2026;A;ok;6000;1020;10.00\r\n"                      // line 2
                          "01.02.2026;B;max;6500;1020;922337203685477.5807\r\n"      // 3: 1020 leaves the range
                          "01.02.2026;C;ok;6000;1020;20.00\r\n"                      // 4
                          "01.02.2026;D;over;6000;1020;922337203685477.5808\r\n");   // 5: no amount at all
    EXPECT_EQ(r.posted, 2);
    EXPECT_EQ(r.skipped, 2);
    // The refused line does not abort the run: the transaction still commits and no database
    // failure text is kept.
    EXPECT_TRUE(r.committed);
    EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].line, 3);
    EXPECT_EQ(r.messages[1].line, 5);
    const QString summary = CsvBookingImport::summary(r);
    // The user sees the import's own wording, never the database's overflow text.
    EXPECT_FALSE(summary.contains(QStringLiteral("overflow"), Qt::CaseInsensitive)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Line 3: The books cannot hold this amount")));
    const auto rows = bookings();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Beleg_Nr, QStringLiteral("A"));
    EXPECT_EQ(rows[1].Beleg_Nr, QStringLiteral("C"));
    EXPECT_EQ(ledger(), (QStringList{"6000:10.00", "1020:-10.00", "6000:20.00", "1020:-20.00"}));
    // Credits of 10.00 and 20.00 give -(30.00 × 10000) = -300000, so the refused line left nothing
    // in the balance.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")).toVariant().toLongLong(),
              -300000);
}

TEST_F(CsvBookingImportTest, ARefusedFileOrAssignmentPostsNothing)
{
    // Every case has a good line before the fault, yet the whole file is refused, so nothing at
    // all may be posted; words is a fragment the summary must contain.
    const QByteArray good = "01.02.2026;A;ok;6000;1020;10.00\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList roles;
        const char* words;
    } cases[] = {
        {"not UTF-8", kHeader + good + "01.02.2026;B;M\xFCller;6000;1020;1.00\r\n", kRoles, "Line 3"},
        {"NUL byte", kHeader + good + QByteArray("x;\0\r\n", 5), kRoles, "Line 3"},
        {"quote left open", kHeader + good + "01.02.2026;\"B;x;6000;1020;1\r\n", kRoles, "line 3"},
        {"overlong line", kHeader + good + QByteArray(70000, 'x') + "\r\n", kRoles, "Line 3"},
        {"twelve columns", "Datum;Beleg;Text;Soll;Haben;Betrag;a;b;c;d;e;f\r\n" + good, kRoles, "12"},
        {"a name twice", "Datum;Beleg;Text;Soll;Haben;Betrag;Text\r\n" + good, kRoles, "more than once"},
        {"two roles, one column", kHeader + good, {"Datum", "Beleg", "Text", "Soll", "Soll", "Betrag"}, "two roles"},
        {"a role without column", kHeader + good, {"Datum", "Beleg", "Text", "Soll", "", "Betrag"}, "yellow"},
    };
    for (const Case& c : cases) {
        const auto r = import(c.bytes, c.roles);
        EXPECT_TRUE(r.refused()) << c.name;
        EXPECT_TRUE(CsvBookingImport::summary(r).contains(QString::fromUtf8(c.words)))
            << c.name << ": " << CsvBookingImport::summary(r).toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG")), 0) << c.name;
    }
}

TEST_F(CsvBookingImportTest, CancelLeavesTheBooksAsTheyWere)
{
    const qint64 before = db().scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")).toVariant().toLongLong();
    // The progress callback gets the lines done and the total and returns whether to go on; it
    // answers false once two are done, cancelling partway, and whatever was posted before is
    // undone too.
    const auto r = import(kHeader + "01.02.2026;A;ok;6000;1020;10.00\r\n01.02.2026;B;ok;6000;1020;10.00\r\n"
                                    "01.02.2026;C;ok;6000;1020;10.00\r\n",
                          kRoles, [](int done, int) { return done < 2; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(CsvBookingImport::summary(r).contains(QStringLiteral("nothing was imported")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION")), 0);
    // The account balance is back to its value from before the run.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")).toVariant().toLongLong(), before);
}

// Invoice 1000.00 debits the customer; the 980.00 payment within ten days at 2 percent leaves
// 20.00, which is booked as a separate booking and clears the item.
TEST_F(CsvBookingImportTest, ACustomerPaymentSettlesItsItemWithItsCashDiscount)
{
    // The invoice of 10 December, paid less 2 % today, within its ten days of discount.
    const auto r = import(kHeader + "10.12.2026;F-7;Invoice;100100;3200;1000.00\r\n"
                                    "16.12.2026;F-7;Payment;1020;100100;980.00\r\n");
    EXPECT_EQ(CsvBookingImport::summary(r), CsvBookingImport::SuccessMessage);
    // The item is settled and gone; no rest is left open.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP WHERE Debitor_Nr = 100100 AND OffenerBasisBetrag <> 0")),
              0);
    // Invoice, payment and the cash discount of 20.00 as a booking of its own.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE BasisBetrag = 200000")), 1);
    // The customer's account is cleared: invoice, payment and discount.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT sum(SHBasis) FROM KONTOPOSITION WHERE Konto_Nr = 100100"))
                  .toVariant()
                  .toLongLong(),
              0);
    // The payment carries the invoice's document number as its open-item reference; 980.00 is
    // 9800000 raw.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE OPBeleg_Nr = 'F-7' AND Beleg_Nr = 'F-7' AND BasisBetrag = 9800000")), 1);
    EXPECT_TRUE(LedgerBalances(db()));
}

// readDate receives the period bounds von and bis, which decide the century of a two-digit year.
TEST(CsvBookingLine, ReadsDatesInTheLocalesOrderAndAccountsAsWholeNumbers)
{
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDate von(2026, 1, 1), bis(2026, 12, 31);
    // A time of day after a space is accepted, but a trailing word, a missing year, a three-digit
    // year or an impossible calendar day is refused.
    struct DateCase {
        const char* text;
        const QLocale* locale;
        QDate expected;  // invalid: refused
    } dates[] = {
        {"01.02.2026", &swiss, QDate(2026, 2, 1)},
        {"1.2.26", &swiss, QDate(2026, 2, 1)},
        {"01.02.2026 14:30", &swiss, QDate(2026, 2, 1)},
        {"2026-02-01", &swiss, QDate(2026, 2, 1)},
        {"02/01/2026", &us, QDate(2026, 2, 1)},
        {"29.02.2024", &swiss, QDate(2024, 2, 29)},
        {"31.12.99", &swiss, QDate(1999, 12, 31)},
        {"29.02.2026", &swiss, QDate()},
        {"31.13.2026", &swiss, QDate()},
        {"01.02.2026 noon", &swiss, QDate()},
        {"1.2.", &swiss, QDate()},
        {"01.02.026", &swiss, QDate()},
    };
    for (const DateCase& c : dates) {
        const auto d = CsvBookingLine::readDate(QString::fromUtf8(c.text), *c.locale, von, bis);
        EXPECT_EQ(d.value_or(QDate()), c.expected) << c.text;
    }
    // A two-digit year takes the century nearest to the period 2026.
    EXPECT_EQ(CsvBookingLine::readDate(QStringLiteral("31.12.75"), swiss, von, bis), QDate(2075, 12, 31));
    // With 76, both 2076 and 1976 lie 50 years from the period's year and the earlier one wins;
    // with 75, 2075 at 49 years beats 1975 at 51.
    EXPECT_EQ(CsvBookingLine::readDate(QStringLiteral("31.12.76"), swiss, von, bis), QDate(1976, 12, 31));

    // Leading zeros are dropped; a trailing space, letters, empty text and a value beyond int are
    // refused; 0 reads as 0, which the import treats as repeating the last account.
    struct AccountCase {
        const char* text;
        std::optional<int> nr;
    } accounts[] = {{"320", 320}, {"0320", 320}, {"5", 5}, {"0", 0}, {"6000 ", std::nullopt},
                    {"60x0", std::nullopt}, {"", std::nullopt}, {"9999999999", std::nullopt}};
    for (const AccountCase& c : accounts)
        EXPECT_EQ(CsvBookingLine::readAccount(QString::fromUtf8(c.text)), c.nr) << c.text;
}

}  // namespace
