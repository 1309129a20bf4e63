#include "LedgerChecks.h"

#include "books/ChartCache.h"
#include "data/AppContext.h"
#include "data/Db.h"
#include "platform/IconStore.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {
Money m(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

const QDate kToday(2026, 12, 16);
const QDate kRecent(2026, 12, 10);  // an invoice of this day still grants its 10 days of discount
const QDate kOld(2026, 11, 2);      // its discount ran out long ago
const QDate kPaid(2026, 12, 15);

using Entry = TBuchungsErfassung::Entry;

// One ledger row of a booking: account, side, base amount, signed base amount,
// and the foreign part where one is written.
struct Row {
    int konto;
    char side;
    const char* amount;
    const char* sh;
    const char* foreign = nullptr;
    const char* foreignSh = nullptr;
};
// One booking: the journal row's accounts and amount, then its ledger rows in order.
struct Booking {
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
    void SetUp() override
    {
        env = std::make_unique<TestEnv>(kToday);
        env->createBooks(QStringLiteral("OpenItems"));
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
        LoadInCS(App());
        LoadInEroeffnungList(App());
        engine = std::make_unique<TBuchungsErfassung>(App());
        engine->Init();
        engine->FormShow();
        env->ui.messages.clear();
    }

    static Connection& db() { return App().UniDBConnection1; }
    static bool customer(int partner) { return partner < 20000; }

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
        Entry e = customer(partner) ? entry(money, partner, base, kPaid) : entry(partner, money, base, kPaid);
        e.Beleg_Nr = QStringLiteral("Z-1");
        e.OPBeleg_Nr = QStringLiteral("R-1");
        e.StateDiscount = discount;
        if (foreign)
            e.FWBetrag = m(foreign);
        return e;
    }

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
    static int maxBooking() { return count(QStringLiteral("SELECT coalesce(max(Buchung_Nr), 0) FROM BUCHUNG")); }

    // The bookings after `after`, journal and ledger rows, against `expected`.
    static void expectBookings(int after, const std::vector<Booking>& expected)
    {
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
            EXPECT_EQ(j.text(QStringLiteral("Beleg_Nr")), QStringLiteral("Z-1"));
            Query r(db(), QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Buchung_Nr = :B ORDER BY rowid"));
            r.bind(QStringLiteral("B"), j.toInt(QStringLiteral("Buchung_Nr")));
            size_t i = 0;
            while (r.next()) {
                ASSERT_LT(i, e.rows.size()) << "more rows than expected";
                const Row& x = e.rows[i];
                SCOPED_TRACE(testing::Message() << "row " << i << " account " << x.konto);
                EXPECT_EQ(r.toInt(QStringLiteral("Konto_Nr")), x.konto);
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
        EXPECT_FALSE(q.next()) << "one item per document";
        return i;
    }
    static int items() { return count(QStringLiteral("SELECT (SELECT count(*) FROM DEBITOREN_OP) + (SELECT count(*) FROM KREDITOREN_OP)")); }

    static void setRate(const char* chfToEur)
    {
        db().exec(QStringLiteral("UPDATE WECHSELKURS SET AktuellerWechselkurs = :R WHERE ZielWaehrung = 'EUR'"),
                  {{QStringLiteral("R"), QString::fromUtf8(chfToEur).toDouble()}});
    }

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TBuchungsErfassung> engine;
};
}  // namespace

// Each case posts an invoice R-1 and then its payment, and pins the bookings the
// payment writes, their ledger rows and the item it leaves (none when settled).
TEST_F(OpenItemEntries, SettlementCases)
{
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
        db().execScript(QStringLiteral("DELETE FROM DEBITOREN_OP; DELETE FROM KREDITOREN_OP;"));
        setRate("0.5");
        ASSERT_TRUE(post(c.invoice).posted) << engine->lastResult().message.toStdString();
        const int partner = c.invoice.SollKonto_Nr >= 10000 ? c.invoice.SollKonto_Nr : c.invoice.HabenKonto_Nr;
        ASSERT_TRUE(item(partner));
        if (c.newRate)
            setRate(c.newRate);
        const int before = maxBooking();
        auto r = post(c.payment);
        ASSERT_TRUE(r.posted) << r.message.toStdString();
        EXPECT_EQ(r.Buchung_Nr, maxBooking());
        EXPECT_TRUE(env->ui.messages.isEmpty()) << env->ui.messages.join(QStringLiteral(" | ")).toStdString();
        expectBookings(before, c.bookings);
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
        if (left->sign == QLatin1String("U")) {
            EXPECT_EQ(left->mahnDatum, kToday.addDays(1000));
        }
    }
}
