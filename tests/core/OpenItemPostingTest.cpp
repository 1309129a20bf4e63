/*
 * Posts invoices and payments through TBuchungsErfassung on freshly created books and pins down
 * how open items react. The checks cover which journal bookings and ledger rows a payment writes,
 * in what order, and which item, if any, remains. The fixture seeds customers, suppliers,
 * accounts, exchange rates and VAT codes, then loads the caches and shows the engine before any
 * post. Every successful post is followed by a ledger balance check. Bookings are found by their
 * numbers after a recorded maximum, so each case looks only at what its own payment wrote.
 */
#include "LedgerChecks.h"

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "ledger/Balances.h"
#include "platform/IconStore.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {
// Parses decimal text into Money. Every expected amount in these tests is written as text and
// converted here.
Money m(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

const QDate kToday(2026, 12, 16);
const QDate kRecent(2026, 12, 10);  // an invoice of this day still grants its 10 days of discount
const QDate kOld(2026, 11, 2);      // its discount ran out long ago
// Invoices dated kRecent still have their discount on kPaid (10 Dec plus 10 days is 20 Dec).
// Invoices dated kOld lost it on 12 Nov.
const QDate kPaid(2026, 12, 15);

using Entry = TBuchungsErfassung::Entry;

// One ledger row of a booking: account, side, base amount, signed base amount,
// and the foreign part where one is written.
struct Row {
    // The account number of the ledger row.
    int konto;
    // 'S' or 'H' picks which of SollBasis and HabenBasis must hold `amount`; the other must be
    // zero.
    char side;
    const char* amount;
    // Expected SHBasis, the signed base amount. The sign is not always the one the side suggests:
    // a discount's debit row on 3800 carries -2.00.
    const char* sh;
    // The foreign amount expected on the same side's Soll or Haben column. Null means that column
    // must be zero.
    const char* foreign = nullptr;
    // Checked against SH only when given, so rows without it leave SH unchecked.
    const char* foreignSh = nullptr;
};
// One booking: the journal row's accounts and amount, then its ledger rows in order.
struct Booking {
    // Debit and credit account of the journal row, and its base amount as text.
    int soll;
    int haben;
    const char* base;
    std::vector<Row> rows;
};

// Books of chart 1 (CHF) with partners that grant 2 % discount for 10 days and
// are reminded after 30: customers 10001 (CHF) and 10002 (EUR), suppliers 20001
// (CHF) and 20002 (EUR). One EUR is worth 2 CHF until a case changes the rate.
class OpenItemEntries : public ::testing::Test {
protected:
    // Creates the books for kToday and seeds the data. The caches are loaded before the engine is
    // built, and Init and FormShow run before any post. Messages from start-up are cleared so each
    // test sees only its own.
    void SetUp() override
    {
        env = std::make_unique<TestEnv>(kToday);
        env->createBooks(QStringLiteral("OpenItems"));
        // A rate of 0.5 CHF to EUR makes one EUR worth 2 CHF. USD is at 1.25, so 125 USD are 100
        // CHF. U77N marks its amount as net, and VU77 carries both an input-tax and an output-tax
        // account.
        db().execScript(QStringLiteral(
            "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SKONTOTAGE, SKONTOSATZ, MahnenNach) VALUES"
            " (10001, 'Muster AG', 'CHF', 10, 2, 30), (10002, 'Euro Kunde', 'EUR', 10, 2, 30);"
            "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, SKONTOTAGE, SKONTOSATZ, MahnenNach) VALUES"
            " (20001, 'Lieferant GmbH', 'CHF', 10, 2, 30), (20002, 'Euro Lieferant', 'EUR', 10, 2, 30);"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (10001, 'Muster AG', 6), (10002, 'Euro Kunde', 6),"
            " (20001, 'Lieferant GmbH', 6), (20002, 'Euro Lieferant', 6);"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, StructA_Nr, StructAB_Nr, Kategorie, Kurs_Konto, FremdWaehrung)"
            " VALUES (1026, 'Bank USD', 1, 10, 100, 124, 'Aktiv', 'USD'), (1027, 'Bank EUR', 1, 10, 100, 124, 'Aktiv', 'EUR');"
            "INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) VALUES ('CHF', 'EUR', 0.5),"
            " ('CHF', 'USD', 1.25);"
            "INSERT INTO Mehrwertsteuer_EFirma (Code, MwSt_Prozent, Vorsteuer_Konto_Nr, Vorsteuer_Konto_Name, USt_Konto_Nr,"
            " USt_Konto_Name, Netto, Skonto) VALUES"
            " ('U77', 7.7, 0, '', 2200, 'VAT owed', 0, 0),"
            " ('U77N', 7.7, 0, '', 2200, 'VAT owed', 1, 0),"
            " ('V77', 7.7, 1170, 'Input tax on material, goods and services', 0, '', 0, 0),"
            " ('VU77', 7.7, 1170, 'Input tax on material, goods and services', 2200, 'VAT owed', 0, 0);"));
        // Both lists are loaded into the application context before the engine is constructed from
        // it.
        LoadInCS(App());
        LoadInEroeffnungList(App());
        engine = std::make_unique<TBuchungsErfassung>(App());
        engine->Init();
        engine->FormShow();
        env->ui.messages.clear();
    }

    static Connection& db() { return App().UniDBConnection1; }
    // Partner accounts below 20000 are customers (10001, 10002). Those from 20000 are suppliers.
    static bool customer(int partner) { return partner < 20000; }

    // A bare entry with a fixed text. Only the accounts, base amount and date vary.
    static Entry entry(int soll, int haben, const char* base, QDate date)
    {
        Entry e;
        e.BelegDatum = date;
        e.Text = QStringLiteral("Open item case");
        e.SollKonto_Nr = soll;
        e.HabenKonto_Nr = haben;
        e.BasisBetrag = m(base);
        return e;
    }
    // An invoice to a customer (partner debited) or from a supplier (partner credited).
    static Entry invoice(int partner, int counter, const char* base, const char* code = "", QDate date = kRecent,
                         const char* foreign = nullptr)
    {
        // A customer invoice debits the partner and credits the counter account. A supplier
        // invoice does the reverse. Passing a foreign amount with base "0" leaves the base to be
        // derived from the rate.
        Entry e = customer(partner) ? entry(partner, counter, base, date) : entry(counter, partner, base, date);
        e.Beleg_Nr = QStringLiteral("R-1");
        e.MwSt_Code = QString::fromUtf8(code);
        if (foreign)
            e.FWBetrag = m(foreign);
        return e;
    }
    // A payment of the invoice R-1 through the money account.
    static Entry payment(int partner, int money, const char* base, bool discount = true, const char* foreign = nullptr)
    {
        // A payment dated kPaid that names R-1 as its item. For a customer the money account is
        // debited, and for a supplier it is credited. `discount` maps to StateDiscount; with
        // false, a short payment is a part payment.
        Entry e = customer(partner) ? entry(money, partner, base, kPaid) : entry(partner, money, base, kPaid);
        e.Beleg_Nr = QStringLiteral("Z-1");
        e.OPBeleg_Nr = QStringLiteral("R-1");
        e.StateDiscount = discount;
        if (foreign)
            e.FWBetrag = m(foreign);
        return e;
    }

    // Every post through this helper must leave the ledger balanced, including refused ones, so a
    // half-written entry is caught right away.
    TBuchungsErfassung::PostResult post(const Entry& e)
    {
        auto r = engine->post(e);
        EXPECT_TRUE(LedgerBalances(db()));
        return r;
    }

    static int count(const QString& sql)
    {
        return int(db().scalar(sql).toVariant().toInt());
    }
    // coalesce gives 0 on an empty journal, so the first booking number is greater than the mark.
    static int maxBooking() { return count(QStringLiteral("SELECT coalesce(max(Buchung_Nr), 0) FROM BUCHUNG")); }

    // The bookings after `after`, journal and ledger rows, against `expected`.
    static void expectBookings(int after, const std::vector<Booking>& expected)
    {
        // Journal rows after the mark must match `expected` one for one and in number order. Extra
        // or missing bookings fail through the size checks.
        Query j(db(), QStringLiteral("SELECT * FROM BUCHUNG WHERE Buchung_Nr > :A ORDER BY Buchung_Nr"));
        j.bind(QStringLiteral("A"), after);
        size_t b = 0;
        while (j.next()) {
            ASSERT_LT(b, expected.size()) << "more bookings than expected";
            const Booking& e = expected[b];
            SCOPED_TRACE(testing::Message() << "booking " << b << " " << e.soll << "/" << e.haben);
            EXPECT_EQ(j.toInt(QStringLiteral("SollKonto_Nr")), e.soll);
            EXPECT_EQ(j.toInt(QStringLiteral("HabenKonto_Nr")), e.haben);
            EXPECT_EQ(j.money(QStringLiteral("BasisBetrag")), m(e.base));
            // Every booking a payment writes, including discount, VAT and exchange rows, carries
            // the payment's document number Z-1.
            EXPECT_EQ(j.text(QStringLiteral("Beleg_Nr")), QStringLiteral("Z-1"));
            // Ledger rows are compared in rowid order, which is the order they were inserted.
            Query r(db(), QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Buchung_Nr = :B ORDER BY rowid"));
            r.bind(QStringLiteral("B"), j.toInt(QStringLiteral("Buchung_Nr")));
            size_t i = 0;
            while (r.next()) {
                ASSERT_LT(i, e.rows.size()) << "more rows than expected";
                const Row& x = e.rows[i];
                SCOPED_TRACE(testing::Message() << "row " << i << " account " << x.konto);
                EXPECT_EQ(r.toInt(QStringLiteral("Konto_Nr")), x.konto);
                // The side letter decides which base column holds the amount; the other must be
                // exactly zero.
                EXPECT_EQ(r.money(QStringLiteral("SollBasis")), x.side == 'S' ? m(x.amount) : Money());
                EXPECT_EQ(r.money(QStringLiteral("HabenBasis")), x.side == 'H' ? m(x.amount) : Money());
                EXPECT_EQ(r.money(QStringLiteral("SHBasis")), m(x.sh));
                const Money foreign = x.foreign ? m(x.foreign) : Money();
                EXPECT_EQ(r.money(x.side == 'S' ? QStringLiteral("Soll") : QStringLiteral("Haben")), foreign);
                if (x.foreignSh) {
                    EXPECT_EQ(r.money(QStringLiteral("SH")), m(x.foreignSh));
                }
                ++i;
            }
            EXPECT_EQ(i, e.rows.size());
            ++b;
        }
        EXPECT_EQ(b, expected.size()) << "bookings";
    }

    struct Item {
        Money open, openBase;
        QString sign;
        QDate skontoDatum, mahnDatum;
    };
    // Finds the item by partner and document number in the side's table, or returns nothing if it
    // is settled or was never made.
    static std::optional<Item> item(int partner, const char* beleg = "R-1")
    {
        const bool c = customer(partner);
        Query q(db(), QStringLiteral("SELECT * FROM %1 WHERE %2 = :P AND Beleg = :B")
                          .arg(c ? QStringLiteral("DEBITOREN_OP") : QStringLiteral("KREDITOREN_OP"),
                               c ? QStringLiteral("Debitor_Nr") : QStringLiteral("Kreditor_Nr")));
        q.bind(QStringLiteral("P"), partner).bind(QStringLiteral("B"), QString::fromUtf8(beleg));
        if (!q.next())
            return std::nullopt;
        Item i{q.money(QStringLiteral("OffenerBetrag")), q.money(QStringLiteral("OffenerBasisBetrag")),
               q.text(QStringLiteral("Status_Sign")), q.date(QStringLiteral("SkontoDatum")),
               q.date(QStringLiteral("MahnDatum"))};
        // A second row with the same document number fails the test, except where a test expects
        // two items and counts them directly.
        EXPECT_FALSE(q.next()) << "one item per document";
        return i;
    }
    // Counts items over both sides, to show that nothing was created or lost anywhere.
    static int items() { return count(QStringLiteral("SELECT (SELECT count(*) FROM DEBITOREN_OP) + (SELECT count(*) FROM KREDITOREN_OP)")); }

    // Only the EUR rate changes, and it is stored as a double. "0.4" makes one EUR worth 2.50 CHF.
    static void setRate(const char* chfToEur)
    {
        db().exec(QStringLiteral("UPDATE WECHSELKURS SET AktuellerWechselkurs = :R WHERE ZielWaehrung = 'EUR'"),
                  {{QStringLiteral("R"), QString::fromUtf8(chfToEur).toDouble()}});
    }

    // Returns a copy of the entry with another VAT code, so a payment can carry its own code.
    static Entry withCode(Entry e, const char* code)
    {
        e.MwSt_Code = QString::fromUtf8(code);
        return e;
    }

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TBuchungsErfassung> engine;
};
}  // namespace

// Each case posts an invoice R-1 and then its payment, and pins the bookings the
// payment writes, their ledger rows and the item it leaves (none when settled).
TEST_F(OpenItemEntries, SettlementCases)
{
    // `open`, `openBase` and `sign` describe the item left after the payment. A null `sign` means
    // it must be gone.
    struct Case {
        const char* name;
        Entry invoice;
        const char* newRate;  // CHF -> EUR after the invoice; nullptr keeps 0.5
        Entry payment;
        std::vector<Booking> bookings;
        const char* open;  // nullptr: the item is gone
        const char* openBase;
        const char* sign;
    };
    // For example, a 2 % discount on 107.70 is 2.154: 2.00 net and 0.154 VAT, so 105.55 settles. A
    // EUR item of 1000 is 2000 CHF at 0.5. At 0.625 it is worth 1600, so a loss of 400 is booked
    // on the whole item; 600 EUR then pays 960, leaving 400 EUR at base 640. 100 less 99.9901
    // leaves 0.0099, under a cent, so the item goes; 99.99 leaves 0.01 open.
    const std::vector<Case> cases = {
        {"customer, exact with discount", invoice(10001, 3200, "100.00"), nullptr, payment(10001, 1020, "98.00"),
         {{3800, 10001, "2.00", {{10001, 'H', "2.00", "-2.00"}, {3800, 'S', "2.00", "-2.00"}, {1100, 'H', "2.00", "-2.00"}}},
          {1020, 10001, "98.00", {{10001, 'H', "98.00", "-98.00"}, {1020, 'S', "98.00", "98.00"}, {1100, 'H', "98.00", "-98.00"}}}},
         nullptr, nullptr, nullptr},
        {"customer, No Discount makes it a part payment", invoice(10001, 3200, "100.00"), nullptr,
         payment(10001, 1020, "98.00", false),
         {{1020, 10001, "98.00", {{10001, 'H', "98.00", "-98.00"}, {1020, 'S', "98.00", "98.00"}, {1100, 'H', "98.00", "-98.00"}}}},
         "2.00", "2.00", "R"},
        {"customer, discount date passed", invoice(10001, 3200, "100.00", "", kOld), nullptr, payment(10001, 1020, "98.00"),
         {{1020, 10001, "98.00", {{10001, 'H', "98.00", "-98.00"}, {1020, 'S', "98.00", "98.00"}, {1100, 'H', "98.00", "-98.00"}}}},
         "2.00", "2.00", "R"},
        {"customer, over-payment leaves a credit", invoice(10001, 3200, "100.00", "", kOld), nullptr,
         payment(10001, 1020, "120.00"),
         {{1020, 10001, "120.00", {{10001, 'H', "120.00", "-120.00"}, {1020, 'S', "120.00", "120.00"}, {1100, 'H', "120.00", "-120.00"}}}},
         "-20.00", "-20.00", "U"},
        {"customer, less than a cent short is forgiven", invoice(10001, 3200, "100.00", "", kOld), nullptr,
         payment(10001, 1020, "99.9901"),
         {{1020, 10001, "99.9901", {{10001, 'H', "99.9901", "-99.9901"}, {1020, 'S', "99.9901", "99.9901"}, {1100, 'H', "99.9901", "-99.9901"}}}},
         nullptr, nullptr, nullptr},
        {"customer, one cent short stays open", invoice(10001, 3200, "100.00", "", kOld), nullptr,
         payment(10001, 1020, "99.99"),
         {{1020, 10001, "99.99", {{10001, 'H', "99.99", "-99.99"}, {1020, 'S', "99.99", "99.99"}, {1100, 'H', "99.99", "-99.99"}}}},
         "0.01", "0.01", "R"},
        {"customer, gross VAT code: net discount and its VAT", invoice(10001, 3200, "107.70", "U77"), nullptr,
         payment(10001, 1020, "105.55"),
         {{3800, 10001, "2.00", {{10001, 'H', "2.00", "-2.00"}, {3800, 'S', "2.00", "-2.00"}, {1100, 'H', "2.00", "-2.00"}}},
          {2200, 10001, "0.154", {{10001, 'H', "0.154", "-0.154"}, {2200, 'S', "0.154", "-0.154"}, {1100, 'H', "0.154", "-0.154"}}},
          {1020, 10001, "105.55", {{10001, 'H', "105.55", "-105.55"}, {1020, 'S', "105.55", "105.55"}, {1100, 'H', "105.55", "-105.55"}}}},
         nullptr, nullptr, nullptr},
        {"customer, net VAT code: the gross is the item", invoice(10001, 3200, "100.00", "U77N"), nullptr,
         payment(10001, 1020, "50.00"),
         {{1020, 10001, "50.00", {{10001, 'H', "50.00", "-50.00"}, {1020, 'S', "50.00", "50.00"}, {1100, 'H', "50.00", "-50.00"}}}},
         "57.70", "57.70", "R"},
        {"customer, tax on acquisitions: the VAT moves between the tax accounts", invoice(10001, 3200, "100.00", "VU77"),
         nullptr, payment(10001, 1020, "98.00"),
         {{3800, 10001, "2.00", {{10001, 'H', "2.00", "-2.00"}, {3800, 'S', "2.00", "-2.00"}, {1100, 'H', "2.00", "-2.00"}}},
          {2200, 1170, "0.154", {{2200, 'S', "0.154", "-0.154"}, {1170, 'H', "0.154", "-0.154"}}},
          {1020, 10001, "98.00", {{10001, 'H', "98.00", "-98.00"}, {1020, 'S', "98.00", "98.00"}, {1100, 'H', "98.00", "-98.00"}}}},
         nullptr, nullptr, nullptr},
        {"customer in EUR, gain", invoice(10002, 3200, "0", "", kOld, "1000.00"), "0.4",
         payment(10002, 1020, "0", true, "1000.00"),
         {{10002, 6952, "500.00", {{10002, 'S', "500.00", "500.00"}, {1100, 'S', "500.00", "500.00"}, {6952, 'H', "500.00", "500.00"}}},
          {1020, 10002, "2500.00", {{10002, 'H', "2500.00", "-2500.00", "1000.00", "-1000.00"}, {1020, 'S', "2500.00", "2500.00"}, {1100, 'H', "2500.00", "-2500.00"}}}},
         nullptr, nullptr, nullptr},
        {"customer in EUR, loss, paid in part", invoice(10002, 3200, "0", "", kOld, "1000.00"), "0.625",
         payment(10002, 1020, "0", true, "600.00"),
         {{6942, 10002, "400.00", {{10002, 'H', "400.00", "-400.00"}, {6942, 'S', "400.00", "400.00"}, {1100, 'H', "400.00", "-400.00"}}},
          {1020, 10002, "960.00", {{10002, 'H', "960.00", "-960.00", "600.00", "-600.00"}, {1020, 'S', "960.00", "960.00"}, {1100, 'H', "960.00", "-960.00"}}}},
         "400.00", "640.00", "R"},
        {"customer in EUR paid into a EUR bank, with discount", invoice(10002, 3200, "0", "", kRecent, "1000.00"), nullptr,
         payment(10002, 1027, "0", true, "980.00"),
         {{3800, 10002, "40.00", {{10002, 'H', "40.00", "-40.00", "20.00", "-20.00"}, {3800, 'S', "40.00", "-40.00"}, {1100, 'H', "40.00", "-40.00"}}},
          {1027, 10002, "1960.00", {{10002, 'H', "1960.00", "-1960.00", "980.00", "-980.00"}, {1027, 'S', "1960.00", "1960.00", "980.00", "980.00"}, {1100, 'H', "1960.00", "-1960.00"}}}},
         nullptr, nullptr, nullptr},
        {"customer in CHF paid into a USD bank", invoice(10001, 3200, "100.00", "", kOld), nullptr,
         payment(10001, 1026, "0", true, "125.00"),
         {{1026, 10001, "100.00", {{10001, 'H', "100.00", "-100.00"}, {1026, 'S', "100.00", "100.00", "125.00", "125.00"}, {1100, 'H', "100.00", "-100.00"}}}},
         nullptr, nullptr, nullptr},
        {"customer paying through revenue: the VAT is corrected first", invoice(10001, 3200, "107.70", "U77"), nullptr,
         payment(10001, 3200, "107.70"),
         {{2200, 10001, "7.70", {{10001, 'H', "7.70", "-7.70"}, {2200, 'S', "7.70", "-7.70"}, {1100, 'H', "7.70", "-7.70"}}},
          {3200, 10001, "100.00", {{10001, 'H', "100.00", "-100.00"}, {3200, 'S', "100.00", "-100.00"}, {1100, 'H', "100.00", "-100.00"}}}},
         nullptr, nullptr, nullptr},
        {"customer paying through an expense with output VAT: the entry books itself", invoice(10001, 3200, "107.70", "U77"),
         nullptr, withCode(payment(10001, 6500, "107.70"), "U77"),
         {{6500, 10001, "107.70", {{10001, 'H', "107.70", "-107.70"}, {6500, 'S', "100.00", "100.00"}, {2200, 'S', "7.70", "-7.70"}, {1100, 'H', "107.70", "-107.70"}}}},
         nullptr, nullptr, nullptr},
        {"supplier paid through an expense: the VAT is corrected first", invoice(20001, 4200, "107.70", "V77"), nullptr,
         payment(20001, 4200, "107.70"),
         {{20001, 1170, "7.70", {{20001, 'S', "7.70", "-7.70"}, {2000, 'S', "7.70", "-7.70"}, {1170, 'H', "7.70", "-7.70"}}},
          {20001, 4200, "100.00", {{20001, 'S', "100.00", "-100.00"}, {2000, 'S', "100.00", "-100.00"}, {4200, 'H', "100.00", "-100.00"}}}},
         nullptr, nullptr, nullptr},
        {"supplier, exact with discount and input tax", invoice(20001, 4200, "107.70", "V77"), nullptr,
         payment(20001, 1020, "105.55"),
         {{20001, 4900, "2.00", {{20001, 'S', "2.00", "-2.00"}, {2000, 'S', "2.00", "-2.00"}, {4900, 'H', "2.00", "-2.00"}}},
          {20001, 1170, "0.154", {{20001, 'S', "0.154", "-0.154"}, {2000, 'S', "0.154", "-0.154"}, {1170, 'H', "0.154", "-0.154"}}},
          {20001, 1020, "105.55", {{20001, 'S', "105.55", "-105.55"}, {2000, 'S', "105.55", "-105.55"}, {1020, 'H', "105.55", "-105.55"}}}},
         nullptr, nullptr, nullptr},
        {"supplier, No Discount makes it a part payment", invoice(20001, 4200, "100.00"), nullptr,
         payment(20001, 1020, "98.00", false),
         {{20001, 1020, "98.00", {{20001, 'S', "98.00", "-98.00"}, {2000, 'S', "98.00", "-98.00"}, {1020, 'H', "98.00", "-98.00"}}}},
         "2.00", "2.00", "R"},
        {"supplier, over-payment", invoice(20001, 4200, "100.00", "", kOld), nullptr, payment(20001, 1020, "150.00"),
         {{20001, 1020, "150.00", {{20001, 'S', "150.00", "-150.00"}, {2000, 'S', "150.00", "-150.00"}, {1020, 'H', "150.00", "-150.00"}}}},
         "-50.00", "-50.00", "U"},
        {"supplier in EUR, the dearer euro is a loss", invoice(20002, 4200, "0", "", kOld, "1000.00"), "0.4",
         payment(20002, 1020, "0", true, "1000.00"),
         {{6942, 20002, "500.00", {{20002, 'H', "500.00", "500.00"}, {6942, 'S', "500.00", "500.00"}, {2000, 'H', "500.00", "500.00"}}},
          {20002, 1020, "2500.00", {{20002, 'S', "2500.00", "-2500.00", "1000.00", "-1000.00"}, {2000, 'S', "2500.00", "-2500.00"}, {1020, 'H', "2500.00", "-2500.00"}}}},
         nullptr, nullptr, nullptr},
        {"supplier in EUR, the cheaper euro is a gain", invoice(20002, 4200, "0", "", kOld, "1000.00"), "0.625",
         payment(20002, 1020, "0", true, "1000.00"),
         {{20002, 6952, "400.00", {{20002, 'S', "400.00", "-400.00"}, {2000, 'S', "400.00", "-400.00"}, {6952, 'H', "400.00", "400.00"}}},
          {20002, 1020, "1600.00", {{20002, 'S', "1600.00", "-1600.00", "1000.00", "-1000.00"}, {2000, 'S', "1600.00", "-1600.00"}, {1020, 'H', "1600.00", "-1600.00"}}}},
         nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Items are cleared and the rate reset for each case, but bookings pile up. That is why
        // each case marks the highest booking number before its payment.
        db().execScript(QStringLiteral("DELETE FROM DEBITOREN_OP; DELETE FROM KREDITOREN_OP;"));
        setRate("0.5");
        ASSERT_TRUE(post(c.invoice).posted) << engine->lastResult().message.toStdString();
        // The partner is whichever side of the invoice carries a number of 10000 or more. It is
        // the debit side for customers and the credit side for suppliers.
        const int partner = c.invoice.SollKonto_Nr >= 10000 ? c.invoice.SollKonto_Nr : c.invoice.HabenKonto_Nr;
        ASSERT_TRUE(item(partner));
        // The rate changes only after the invoice, so the item keeps its base at 0.5 and the
        // payment meets the new rate.
        if (c.newRate)
            setRate(c.newRate);
        const int before = maxBooking();
        auto r = post(c.payment);
        ASSERT_TRUE(r.posted) << r.message.toStdString();
        // The number the engine reports is the last booking it wrote, the payment itself, which
        // comes after any discount, VAT or exchange bookings.
        EXPECT_EQ(r.Buchung_Nr, maxBooking());
        // A settlement that goes as planned shows no message at all.
        EXPECT_TRUE(env->ui.messages.isEmpty()) << env->ui.messages.join(QStringLiteral(" | ")).toStdString();
        expectBookings(before, c.bookings);
        // An exchange difference belongs to the payment: its document, item and text.
        for (const Booking& b : c.bookings)
            if (b.soll == 6942 || b.haben == 6952) {
                EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr > %1 AND OPBeleg_Nr = 'R-1' "
                                               "AND Text1 = '%2'").arg(before).arg(b.soll == 6942 ? "Price loss" : "Price gain")), 1);
            }
        const auto left = item(partner);
        if (!c.sign) {
            EXPECT_FALSE(left) << "the item is settled";
            continue;
        }
        ASSERT_TRUE(left);
        EXPECT_EQ(left->open, m(c.open));
        EXPECT_EQ(left->openBase, m(c.openBase));
        EXPECT_EQ(left->sign, QString::fromUtf8(c.sign));
        // A rest or a credit has no discount left.
        EXPECT_LT(left->skontoDatum, c.invoice.BelegDatum);
        // A remaining credit ("U") gets the reminder date 1000 days after today, so it does not
        // fall due in practice.
        if (left->sign == QLatin1String("U")) {
            EXPECT_EQ(left->mahnDatum, kToday.addDays(1000));
        }
    }
}

// Posting an invoice clears OPSelEnabled. The item it creates copies the entry's text, amount, VAT
// account and rate. Its discount and reminder dates are the document date plus the partner's 10
// and 30 days.
TEST_F(OpenItemEntries, InvoicesCreateTopUpAndRemoveTheirItems)
{
    App().OPSelEnabled = true;
    ASSERT_TRUE(post(invoice(10001, 3200, "107.70", "U77")).posted);
    EXPECT_FALSE(App().OPSelEnabled);
    Query q(db(), QStringLiteral("SELECT * FROM DEBITOREN_OP"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(QStringLiteral("Debitor_Nr")), 10001);
    EXPECT_EQ(q.text(QStringLiteral("Text1")), QStringLiteral("Open item case"));
    EXPECT_EQ(q.money(QStringLiteral("OffenerBetrag")), m("107.70"));
    EXPECT_EQ(q.text(QStringLiteral("Status_Sign")), QStringLiteral("A"));
    EXPECT_EQ(q.blob(QStringLiteral("Status")), StatusIconBytes(App().StartDir, StatusIcon::Open));
    EXPECT_FALSE(q.blob(QStringLiteral("Status")).isEmpty());
    EXPECT_EQ(q.date(QStringLiteral("BelegDatum")), kRecent);
    EXPECT_EQ(q.date(QStringLiteral("SkontoDatum")), kRecent.addDays(10));
    EXPECT_EQ(q.date(QStringLiteral("MahnDatum")), kRecent.addDays(30));
    EXPECT_EQ(q.toInt(QStringLiteral("Mahnstufe")), 0);
    EXPECT_EQ(q.toInt(QStringLiteral("MwSt_Konto_Nr")), 2200);
    EXPECT_EQ(q.text(QStringLiteral("MwStKonto_Name")), QStringLiteral("VAT owed"));
    EXPECT_DOUBLE_EQ(q.real(QStringLiteral("MwSt_Prozent")), 7.7);
    EXPECT_EQ(q.toInt(QStringLiteral("OP_Nr")), 1);  // the key GetNextID gave

    // The same document number adds to the item; a credit note that brings it to 0 removes it.
    ASSERT_TRUE(post(invoice(10001, 3200, "20.00")).posted);
    // 107.70 plus 20.00 gives 127.70 on the same R-1 item rather than a second item.
    EXPECT_EQ(item(10001)->open, m("127.70"));
    ASSERT_TRUE(post(invoice(10001, 3200, "-127.70")).posted);
    EXPECT_FALSE(item(10001));

    // A composed line always gets its own item; a zero amount none.
    ASSERT_TRUE(post(invoice(10001, 3200, "10.00")).posted);
    // A Split line with the same document number still gets a second R-1 item. The zero invoice
    // after it adds none, so two items remain.
    Entry line = invoice(10001, 3200, "5.00");
    line.Split = true;
    ASSERT_TRUE(post(line).posted);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP WHERE Beleg = 'R-1'")), 2);
    ASSERT_TRUE(post(invoice(10001, 3200, "0", "", kRecent)).posted);
    EXPECT_EQ(items(), 2);

    // A supplier's item keeps its VAT code and input-tax account; a foreign one both amounts.
    ASSERT_TRUE(post(invoice(20001, 4200, "107.70", "V77")).posted);
    Query s(db(), QStringLiteral("SELECT MwSt_Code, MwSt_Konto_Nr FROM KREDITOREN_OP WHERE Kreditor_Nr = 20001"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.text(QStringLiteral("MwSt_Code")), QStringLiteral("V77"));
    EXPECT_EQ(s.toInt(QStringLiteral("MwSt_Konto_Nr")), 1170);
    // A EUR invoice of 300 gets its base from the rate: 300 at 2 CHF is 600.
    ASSERT_TRUE(post(invoice(20002, 4200, "0", "", kRecent, "300.00")).posted);
    EXPECT_EQ(item(20002)->open, m("300.00"));
    EXPECT_EQ(item(20002)->openBase, m("600.00"));
    EXPECT_TRUE(env->ui.messages.isEmpty());
}

// When no item matches the payment's item number, the payment becomes a negative item under its
// own document number. 50 EUR gives -50 EUR with base -100 CHF and no VAT account.
TEST_F(OpenItemEntries, APaymentWithoutItemRecordsAnAdvance)
{
    Entry p = payment(10002, 1020, "0", true, "50.00");
    p.OPBeleg_Nr = QStringLiteral("NONE");
    auto r = post(p);
    ASSERT_TRUE(r.posted);
    Query q(db(), QStringLiteral("SELECT * FROM DEBITOREN_OP"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("Beleg")), QStringLiteral("Z-1"));
    EXPECT_EQ(q.money(QStringLiteral("OffenerBetrag")), m("-50.00"));
    EXPECT_EQ(q.money(QStringLiteral("OffenerBasisBetrag")), m("-100.00"));
    EXPECT_EQ(q.text(QStringLiteral("Status_Sign")), QStringLiteral("A"));
    EXPECT_EQ(q.toInt(QStringLiteral("MwSt_Konto_Nr")), 0);
    // The entry's own booking follows: personal row, bank, collective account.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Buchung_Nr = %1").arg(r.Buchung_Nr)), 3);

    // A later payment naming the advance gets no discount on the credit and deepens it.
    Entry again = payment(10002, 1020, "0", true, "10.00");
    // Naming the advance's document number adds the new payment to it: -50 and -10 make -60, now
    // with the credit letter "U". No discount booking is written on a credit.
    again.OPBeleg_Nr = QStringLiteral("Z-1");
    ASSERT_TRUE(post(again).posted);
    EXPECT_EQ(item(10002, "Z-1")->open, m("-60.00"));
    EXPECT_EQ(item(10002, "Z-1")->sign, QStringLiteral("U"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE SollKonto_Nr = 3800")), 0);
}

// Entries against 9008 and 9009 touch partner accounts but create no item on either side.
TEST_F(OpenItemEntries, OpeningBookingsKeepNoItems)
{
    ASSERT_TRUE(post(entry(10001, 9008, "500.00", kRecent)).posted);
    ASSERT_TRUE(post(entry(9009, 20001, "-80.00", kRecent)).posted);
    EXPECT_EQ(items(), 0);
    EXPECT_TRUE(env->ui.messages.isEmpty());
}

// Whatever ends an entry early, nothing of it stays: no booking, no ledger row,
// and the items as they were.
TEST_F(OpenItemEntries, RefusedOrFailingEntriesLeaveNothing)
{
    ASSERT_TRUE(post(invoice(10001, 3200, "100.00")).posted);
    ASSERT_TRUE(post(invoice(10002, 3200, "0", "", kRecent, "100.00")).posted);
    Entry both = invoice(10001, 3200, "50.00", "VU77");
    Entry supplierCredit = invoice(20001, 4200, "-10.00");
    supplierCredit.Beleg_Nr = QStringLiteral("G-1");
    Entry customerCredit = invoice(10001, 3200, "-10.00");
    customerCredit.Beleg_Nr = QStringLiteral("G-1");

    struct Case {
        const char* what;
        Entry entry;
        const char* setup;
        const char* message;
    } cases[] = {
        {"customer credit note without item", customerCredit, "",
         "In the case of a minus amount, the document number must refer to an existing open item!"},
        {"supplier credit note without item", supplierCredit, "", "Booking error!"},
        {"tax on acquisitions added to an item", both, "", "You need to create a new invoice here!"},
        {"a EUR customer paying into a USD bank", payment(10002, 1026, "0", true, "50.00"), "", "Booking error!"},
        {"a EUR item without rate", payment(10002, 1027, "0", true, "50.00"),
         "DELETE FROM WECHSELKURS WHERE ZielWaehrung = 'EUR'", "Exchange rate not found!"},
        {"no discount account", payment(10001, 1020, "98.00"), "UPDATE BUCHHALTUNG SET GewaehrteSkonti_Nr = 0",
         "Booking error!"},
        {"the payment's bank row fails after the discount was booked", payment(10001, 1020, "98.00"),
         "CREATE TEMP TRIGGER fail BEFORE INSERT ON KONTOPOSITION WHEN NEW.Konto_Nr = 1020 "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "DB Error!"},
    };
    // The totals are taken once. Every refused case must leave the journal and ledger row counts
    // exactly at these numbers.
    const int bookings = count(QStringLiteral("SELECT count(*) FROM BUCHUNG"));
    const int rows = count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->ui.messages.clear();
        Transaction setup(db());
        if (*c.setup) {
            db().execScript(QString::fromUtf8(c.setup));
            // The discount account is also kept in the application context, so the database update
            // alone would not remove it.
            if (QString::fromUtf8(c.setup).contains(QLatin1String("BUCHHALTUNG")))
                App().AktBuchhaltung.GewaehrteSkonti_Nr = 0;
        }
        auto r = engine->post(c.entry);
        EXPECT_FALSE(r.posted);
        // The message is compared without its reason part, both in the returned result and among
        // the messages shown.
        EXPECT_EQ(WithoutReason(r.message), QString::fromUtf8(c.message));
        EXPECT_TRUE(WithoutReasons(env->ui.messages).contains(QString::fromUtf8(c.message)));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG")), bookings);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION")), rows);
        EXPECT_EQ(items(), 2);
        // Both items still hold 100.00. That includes the trigger case, where the discount was
        // already booked before the bank row failed.
        EXPECT_EQ(item(10001)->open, m("100.00"));
        EXPECT_EQ(item(10002)->open, m("100.00"));
        setup.rollback();
        App().AktBuchhaltung.GewaehrteSkonti_Nr = 3800;
        db().execScript(QStringLiteral("DROP TRIGGER IF EXISTS fail"));
    }
    // The engine is fit for the next entry.
    ASSERT_TRUE(post(payment(10001, 1020, "98.00")).posted);
    EXPECT_FALSE(item(10001));
}

// Both partner pictures start as the point picture. The extra "M" item is inserted directly so
// that a due item stays pending after R-1 is settled.
TEST_F(OpenItemEntries, SettlingAnItemClearsThePartnersPicturesWhenNothingElseIsPending)
{
    const QByteArray nothing = StatusIconBytes(App().StartDir, StatusIcon::Nothing);
    const QByteArray point = StatusIconBytes(App().StartDir, StatusIcon::PaymentPoint);
    ASSERT_FALSE(nothing.isEmpty());
    db().exec(QStringLiteral("UPDATE DEBITOREN SET StatusVerbuchen = :P, StatusMahnen = :P"), {{QStringLiteral("P"), point}});
    ASSERT_TRUE(post(invoice(10001, 3200, "100.00")).posted);
    db().exec(QStringLiteral("INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, OffenerBetrag, Status_Sign) VALUES (10001, 'M-1', 1, 'M')"));
    auto pictures = [] {
        Query q(db(), QStringLiteral("SELECT StatusVerbuchen, StatusMahnen FROM DEBITOREN WHERE Debitor_Nr = 10001"));
        q.next();
        return std::make_pair(q.blob(QStringLiteral("StatusVerbuchen")), q.blob(QStringLiteral("StatusMahnen")));
    };
    // A part payment changes nothing; settling in full clears the point picture, not the due one.
    ASSERT_TRUE(post(payment(10001, 1020, "10.00", false)).posted);
    EXPECT_EQ(pictures(), std::make_pair(point, point));
    ASSERT_TRUE(post(payment(10001, 1020, "90.00", false)).posted);
    EXPECT_EQ(pictures(), std::make_pair(nothing, point));
}

TEST_F(OpenItemEntries, PaymentsThroughRevenueInvestmentOrExpenseAccountsSplitTheirVat)
{
    // A customer paying with a machine (investment, input tax code VI81 of the chart).
    ASSERT_TRUE(post(invoice(10001, 3200, "108.10", "", kOld)).posted);
    const int before = maxBooking();
    auto r = post(payment(10001, 1500, "108.10"));
    ASSERT_TRUE(r.posted);
    // The investment account gets the net 100.00 and input-tax account 1171 gets 8.10, all in the
    // same booking as the partner and collective rows.
    expectBookings(before, {{1500, 10001, "108.10",
                             {{10001, 'H', "108.10", "-108.10"}, {1500, 'S', "100.00", "100.00"},
                              {1100, 'H', "108.10", "-108.10"}, {1171, 'S', "8.10", "8.10"}}}});
    Query j(db(), QStringLiteral("SELECT Netto, MwSt, MwSt_Code FROM BUCHUNG WHERE Buchung_Nr = %1").arg(r.Buchung_Nr));
    ASSERT_TRUE(j.next());
    EXPECT_EQ(j.money(QStringLiteral("Netto")), m("100.00"));
    EXPECT_EQ(j.money(QStringLiteral("MwSt")), m("8.10"));
    EXPECT_EQ(j.text(QStringLiteral("MwSt_Code")), QStringLiteral("VI81"));

    // A supplier paid with goods (revenue, output VAT code UN81): the revenue's balance moves too.
    ASSERT_TRUE(post(invoice(20001, 4200, "108.10", "", kOld)).posted);
    auto saldo = [](int konto) {
        Query q(db(), QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = :K"));
        q.bind(QStringLiteral("K"), konto);
        q.next();
        return q.money(QStringLiteral("Saldo"));
    };
    const Money revenueBefore = saldo(3200);
    const Money vatBefore = saldo(2200);
    const int before2 = maxBooking();
    ASSERT_TRUE(post(payment(20001, 3200, "108.10")).posted);
    expectBookings(before2, {{20001, 3200, "108.10",
                              {{20001, 'S', "108.10", "-108.10"}, {2000, 'S', "108.10", "-108.10"},
                               {3200, 'H', "100.00", "100.00"}, {2200, 'H', "8.10", "8.10"}}}});
    // The check is that revenue moves by 8.10 less than the gross and the VAT account takes up
    // those 8.10.
    EXPECT_EQ(saldo(3200), revenueBefore - m("8.10"));
    EXPECT_EQ(saldo(2200), vatBefore + m("8.10"));
    EXPECT_FALSE(item(20001));
}

// The item's parts are set by hand as raw amounts: 1000 is 0.10 and 500 is 0.05. A part with
// account 0 ends the list, so the fourth part is never booked.
TEST_F(OpenItemEntries, AMergedItemBooksTheVatOfEachPartOfItsDiscount)
{
    ASSERT_TRUE(post(invoice(10001, 3200, "100.00")).posted);
    db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET S_MwSt = 1, MwSt_Nr1 = 2200, MwSt1 = 'VAT owed', SkontoBasisBetrag1 = 1000,"
                             " MwSt_Nr2 = 2201, MwSt2 = 'VAT owed reduced', SkontoBasisBetrag2 = 500, MwSt_Nr3 = 0,"
                             " MwSt_Nr4 = 2200, SkontoBasisBetrag4 = 999"));
    const int before = maxBooking();
    auto r = post(payment(10001, 1020, "98.00"));
    ASSERT_TRUE(r.posted) << r.message.toStdString() << env->ui.messages.join(QStringLiteral("|")).toStdString();
    // Discount, payment, then one booking per part up to the first empty one, dated as the item.
    Query q(db(), QStringLiteral("SELECT SollKonto_Nr, HabenKonto_Nr, BasisBetrag, BelegDatum FROM BUCHUNG WHERE Buchung_Nr > %1 ORDER BY Buchung_Nr").arg(before));
    std::vector<std::tuple<int, int, Money, QDate>> got;
    while (q.next())
        got.emplace_back(q.toInt(QStringLiteral("SollKonto_Nr")), q.toInt(QStringLiteral("HabenKonto_Nr")),
                         q.money(QStringLiteral("BasisBetrag")), q.date(QStringLiteral("BelegDatum")));
    // The discount and payment are dated on the payment day. The two part bookings from 2200 and
    // 2201 to 3800 carry the item's own date, kRecent.
    const std::vector<std::tuple<int, int, Money, QDate>> expected = {
        {3800, 10001, m("2.00"), kPaid}, {1020, 10001, m("98.00"), kPaid},
        {2200, 3800, m("0.10"), kRecent}, {2201, 3800, m("0.05"), kRecent}};
    EXPECT_EQ(got, expected);
}

TEST_F(OpenItemEntries, TheVatPartsOfAForeignItemFollowTheRate)
{
    // The part amount is raw 100000, which is 10.00.
    ASSERT_TRUE(post(invoice(10002, 3200, "0", "", kRecent, "1000.00")).posted);
    db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET S_MwSt = 1, MwSt_Nr1 = 2200, MwSt1 = 'VAT owed', SkontoBasisBetrag1 = 100000"));
    setRate("0.4");  // the euro gains a quarter
    const int before = maxBooking();
    ASSERT_TRUE(post(payment(10002, 1020, "0", true, "980.00")).posted);
    Query q(db(), QStringLiteral("SELECT SollKonto_Nr, HabenKonto_Nr, BasisBetrag FROM BUCHUNG WHERE Buchung_Nr > %1 ORDER BY Buchung_Nr").arg(before));
    std::vector<std::tuple<int, int, Money>> got;
    while (q.next())
        got.emplace_back(q.toInt(QStringLiteral("SollKonto_Nr")), q.toInt(QStringLiteral("HabenKonto_Nr")),
                         q.money(QStringLiteral("BasisBetrag")));
    // The euro goes from 2 to 2.50 CHF: a gain of 500 on 1000 EUR, a discount of 20 EUR at 50 CHF,
    // and a payment of 980 EUR at 2450 CHF. The 10.00 part scales by 2.50/2 to 12.50.
    const std::vector<std::tuple<int, int, Money>> expected = {
        {10002, 6952, m("500.00")}, {3800, 10002, m("50.00")}, {1020, 10002, m("2450.00")}, {2200, 3800, m("12.50")}};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(item(10002));
}

namespace {
// The partner's open items against its ledger rows: in base currency and, for a
// foreign partner, in its currency; and its stored balances after a recount.
void expectSubLedgerEqualsAccount(int partner)
{
    SCOPED_TRACE(testing::Message() << "partner " << partner);
    const bool c = partner < 20000;
    const QString items = c ? QStringLiteral("DEBITOREN_OP") : QStringLiteral("KREDITOREN_OP");
    const QString key = c ? QStringLiteral("Debitor_Nr") : QStringLiteral("Kreditor_Nr");
    // Sums and balances are read as raw Money values, so they are compared to the last of the four
    // decimals.
    auto money = [](const QString& sql) { return Money::fromRaw(App().UniDBConnection1.scalar(sql).toVariant().toLongLong()); };
    const Money itemsBase = money(QStringLiteral("SELECT coalesce(sum(OffenerBasisBetrag), 0) FROM %1 WHERE %2 = %3").arg(items, key).arg(partner));
    const Money itemsForeign = money(QStringLiteral("SELECT coalesce(sum(OffenerBetrag), 0) FROM %1 WHERE %2 = %3").arg(items, key).arg(partner));
    Money ledgerBase = money(QStringLiteral("SELECT coalesce(sum(SHBasis), 0) FROM KONTOPOSITION WHERE Konto_Nr = %1").arg(partner));
    Money ledgerForeign = money(QStringLiteral("SELECT coalesce(sum(SH), 0) FROM KONTOPOSITION WHERE Konto_Nr = %1").arg(partner));
    if (!c) {
        ledgerBase = -ledgerBase;
        ledgerForeign = -ledgerForeign;
    }
    EXPECT_EQ(itemsBase, ledgerBase);
    // Only the EUR partners carry foreign amounts worth comparing.
    const bool foreign = partner == 10002 || partner == 20002;
    if (foreign) {
        EXPECT_EQ(itemsForeign, ledgerForeign);
    }
    UpdateSaldos(App().UniDBConnection1);
    const Money saldo = money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = %1").arg(partner));
    EXPECT_EQ(c ? saldo : -saldo, itemsBase);
    if (foreign) {
        const Money fw = money(QStringLiteral("SELECT FW_Saldo FROM KONTO WHERE Konto_Nr = %1").arg(partner));
        EXPECT_EQ(c ? fw : -fw, itemsForeign);
    }
}
}  // namespace

// A foreign payment of a fraction of a cent: the partner's row books 40.00 EUR,
// and the item is reduced by the same 40.00, not by 40.005.
TEST_F(OpenItemEntries, AForeignPaymentReducesTheItemByWhatThePartnersRowBooks)
{
    ASSERT_TRUE(post(invoice(10002, 3200, "0", "", kRecent, "100.00")).posted);
    // The payment gives no base amount and asks for no discount, so 40.005 EUR is an ordinary part
    // payment.
    ASSERT_TRUE(post(payment(10002, 1020, "0", false, "40.005")).posted);
    ASSERT_TRUE(item(10002));
    EXPECT_EQ(item(10002)->open, m("60.00"));
    expectSubLedgerEqualsAccount(10002);
}

// A payment of a foreign item that carries only a base amount is refused with a
// message and writes nothing; it never posts while the item stays open.
TEST_F(OpenItemEntries, AForeignPaymentWithoutItsForeignAmountIsRefused)
{
    ASSERT_TRUE(post(invoice(10002, 3200, "0", "", kRecent, "100.00")).posted);
    const int before = maxBooking();
    const auto r = post(payment(10002, 1020, "80.00", false));
    EXPECT_FALSE(r.posted);
    // The message names the item's currency, EUR.
    EXPECT_EQ(r.message, QStringLiteral("The payment of an item in EUR needs its amount in EUR!"));
    EXPECT_EQ(maxBooking(), before);
    EXPECT_EQ(item(10002)->open, m("100.00"));
    EXPECT_EQ(item(10002)->sign, QStringLiteral("A"));
    expectSubLedgerEqualsAccount(10002);
}

// A payment without an open-item number is an advance, even when an item of
// the partner has an empty document number of its own.
TEST_F(OpenItemEntries, APaymentWithoutItemNumberNeverSettlesAnItemWithoutDocumentNumber)
{
    Entry unnamed = invoice(10001, 3200, "100.00");
    unnamed.Beleg_Nr = QString();
    ASSERT_TRUE(post(unnamed).posted);
    // The invoice is stored with an empty document number, which `item` finds through an empty
    // Beleg.
    ASSERT_TRUE(item(10001, ""));
    Entry p = payment(10001, 1020, "30.00", false);
    p.OPBeleg_Nr = QString();
    ASSERT_TRUE(post(p).posted);
    EXPECT_EQ(item(10001, "")->open, m("100.00"));
    ASSERT_TRUE(item(10001, "Z-1"));
    EXPECT_EQ(item(10001, "Z-1")->open, m("-30.00"));
    expectSubLedgerEqualsAccount(10001);
}

// The VAT share of a discount on an item with both tax accounts is computed in
// one exact step: 1.08 at 8.1 % paid 1.0584 moves 0.0017, not 0.0018.
TEST_F(OpenItemEntries, TheVatShareOfADiscountWithBothTaxAccountsIsRoundedOnce)
{
    db().exec(QStringLiteral("INSERT INTO Mehrwertsteuer_EFirma (Code, MwSt_Prozent, Vorsteuer_Konto_Nr, Vorsteuer_Konto_Name, "
                             "USt_Konto_Nr, USt_Konto_Name, Netto, Skonto) VALUES "
                             "('VU81', 8.1, 1170, 'Input tax on material, goods and services', 2200, 'VAT owed', 0, 0)"));
    // The engine reads the VAT codes when it is shown.
    engine->Init();
    engine->FormShow();
    const auto invoiced = post(invoice(10001, 3200, "1.08", "VU81"));
    ASSERT_TRUE(invoiced.posted) << invoiced.message.toStdString();
    const int before = maxBooking();
    ASSERT_TRUE(post(payment(10001, 1020, "1.0584")).posted);
    EXPECT_FALSE(item(10001));
    // The VAT share appears as a booking from 2200 to 1170 after the mark, and its raw value is
    // compared directly to raw 0.0017.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE Buchung_Nr > %1 AND SollKonto_Nr = 2200 "
                                         "AND HabenKonto_Nr = 1170").arg(before)).toVariant().toLongLong(),
              m("0.0017").raw());
    expectSubLedgerEqualsAccount(10001);
}
