#include "data/Db.h"
#include "ledger/RateLookup.h"
#include "ledger/Vat.h"

#include <gtest/gtest.h>

namespace {
Money m(const char* text) { return *Money::parse(QString::fromUtf8(text)); }
}  // namespace

TEST(VatSplit, GrossAmountsSplitToCentsWithTheVatTakingTheRounding)
{
    struct Case {
        const char* gross;
        double percent;
        const char* net;
        const char* vat;
    } cases[] = {
        {"107.70", 7.7, "100.00", "7.70"},   // exact, no correction
        {"100.00", 7.7, "92.85", "7.15"},    // rounded parts already add up
        {"20.91", 7.7, "19.42", "1.49"},     // 19.415 + 1.495 round to one cent too much
        {"21.05", 7.7, "19.54", "1.51"},     // 19.545 + 1.505 round to one cent too little
        {"0.25", 100.0, "0.12", "0.13"},     // tie 0.125 -> 0.12, the VAT absorbs the cent
        {"0.27", 100.0, "0.14", "0.13"},     // tie 0.135 -> 0.14
        {"55.55", 0.0, "55.55", "0.00"},     // no VAT
        {"-107.70", 7.7, "-100.00", "-7.70"},
        {"-20.91", 7.7, "-19.42", "-1.49"},  // ties round symmetrically
    };
    for (const Case& c : cases) {
        const Vat::Split s = Vat::SplitGross(m(c.gross), c.percent);
        EXPECT_EQ(s.net, m(c.net)) << c.gross << " at " << c.percent;
        EXPECT_EQ(s.vat, m(c.vat)) << c.gross << " at " << c.percent;
        EXPECT_EQ(s.net + s.vat, m(c.gross)) << c.gross;
    }
}

TEST(VatSplit, FormulasAreExactToTheTenThousandth)
{
    const Money p77 = Vat::PercentAsMoney(7.7);
    EXPECT_EQ(p77.raw(), 77000);
    EXPECT_EQ(Vat::CalculateMwStBetrag(m("107.70"), p77), m("7.70"));
    EXPECT_EQ(Vat::CalculateNettoBetrag(m("107.70"), p77), m("100.00"));
    EXPECT_EQ(Vat::CalculateMwStausNettoBetrag(m("100.00"), p77), m("7.70"));
    // 0.05775 is an exact half: binary extended precision lands below it.
    EXPECT_EQ(Vat::CalculateMwStausNettoBetrag(m("0.75"), p77), m("0.0578"));
    // Results keep four decimals; only the split rounds to cents.
    EXPECT_EQ(Vat::CalculateNettoBetrag(m("20.91"), p77), m("19.415"));
    EXPECT_EQ(Vat::CalculateMwStBetrag(m("20.91"), p77), m("1.495"));

    const Money p0 = Vat::PercentAsMoney(0.0);
    EXPECT_EQ(Vat::CalculateMwStBetrag(m("80.00"), p0), Money());
    EXPECT_EQ(Vat::CalculateMwStausNettoBetrag(m("80.00"), p0), Money());
    EXPECT_EQ(Vat::CalculateNettoBetrag(m("80.00"), p0), m("80.00"));
}

TEST(VatSplit, NetCodesAddTheVatUnrounded)
{
    Vat::Split s = Vat::SplitNet(m("100.00"), 7.7);
    EXPECT_EQ(s.net, m("100.00"));
    EXPECT_EQ(s.vat, m("7.70"));
    EXPECT_EQ(s.net + s.vat, m("107.70"));
    s = Vat::SplitNet(m("0.75"), 7.7);
    EXPECT_EQ(s.vat, m("0.0578"));

    // Foreign parts use the same formulas without the cent correction.
    s = Vat::SplitForeign(m("20.91"), 7.7, false);
    EXPECT_EQ(s.net, m("19.415"));
    EXPECT_EQ(s.vat, m("1.495"));
    s = Vat::SplitForeign(m("0.75"), 7.7, true);
    EXPECT_EQ(s.net, m("0.75"));
    EXPECT_EQ(s.vat, m("0.0578"));
}

TEST(RateLookup, FindsTheDirectRowThenTheReverseAndIgnoresRatesNotAboveZero)
{
    Connection db;
    db.open(QStringLiteral(":memory:"), Connection::Mode::ReadWriteCreate);
    db.execScript(QStringLiteral(
        "CREATE TABLE WECHSELKURS (AusgangsWaehrung TEXT, ZielWaehrung TEXT, Text TEXT, AktuellerWechselkurs REAL, "
        "KURSDATUM TEXT);"
        "INSERT INTO WECHSELKURS VALUES ('CHF', 'EUR', '', 0.95, NULL);"
        "INSERT INTO WECHSELKURS VALUES ('EUR', 'CHF', '', 1.5, NULL);"   // the direct row wins
        "INSERT INTO WECHSELKURS VALUES ('USD', 'CHF', '', 0.9, NULL);"   // reverse only
        "INSERT INTO WECHSELKURS VALUES ('CHF', 'GBP', '', 0, NULL);"     // zero: not a rate
        "INSERT INTO WECHSELKURS VALUES ('GBP', 'CHF', '', 1.1, NULL);"
        "INSERT INTO WECHSELKURS VALUES ('CHF', 'JPY', '', 0, NULL);"
        "INSERT INTO WECHSELKURS VALUES ('JPY', 'CHF', '', -2, NULL);"));

    struct Case {
        const char* foreign;
        bool found;
        bool inverted;
        const char* amount;
        const char* base;
    } cases[] = {
        {"EUR", true, false, "95.00", "100.00"},     // 95 / 0.95
        {"EUR", true, false, "100.00", "105.2632"},  // to the ten-thousandth
        {"USD", true, true, "100.00", "90.00"},      // reverse row: times its rate
        {"GBP", true, true, "10.00", "11.00"},
        {"JPY", false, false, "1.00", "0"},
        {"SEK", false, false, "1.00", "0"},
    };
    for (const Case& c : cases) {
        auto r = LookupRate(db, QStringLiteral("CHF"), QString::fromUtf8(c.foreign));
        ASSERT_EQ(r.has_value(), c.found) << c.foreign;
        if (!r)
            continue;
        EXPECT_EQ(r->inverted, c.inverted) << c.foreign;
        EXPECT_EQ(r->toBase(m(c.amount)), m(c.base)) << c.foreign << " " << c.amount;
    }
    auto usd = LookupRate(db, QStringLiteral("CHF"), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(usd->rate(), 1.0 / 0.9);  // foreign units per base unit, as the booking keeps it
}
