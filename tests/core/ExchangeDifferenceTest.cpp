#include "support/TestBooks.h"

#include "data/Db.h"
#include "ledger/ExchangeDifference.h"

#include <gtest/gtest.h>

namespace {
Money m(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

class ExchangeDifference : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(env.copyTemplate(QStringLiteral("Rates")));
        db.execScript(QStringLiteral(
            "INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) VALUES"
            " ('CHF', 'EUR', 0.9),"     // base -> foreign: one EUR is worth 1 / 0.9 CHF
            " ('USD', 'CHF', 0.8),"     // only the inverse row: one USD is worth 0.8 CHF
            " ('CHF', 'GBP', 0),"       // unusable rates count as missing
            " ('JPY', 'CHF', -1),"
            " ('CHF', 'SEKX', 0.1);"));  // "SEK" finds "SEKX"
    }
    Kursdifferenz calc(const char* foreign, const char* recorded, const char* fw, Ui* ui = nullptr)
    {
        return Berechne_Kursdifferenz(db, QStringLiteral("CHF"), m(foreign), m(recorded), QString::fromUtf8(fw), ui);
    }

    TestEnv env;
    Connection db;
};
}  // namespace

TEST_F(ExchangeDifference, GainLossAndTheOneCentThreshold)
{
    struct Case {
        const char* foreign;
        const char* recorded;
        const char* fw;
        const char* result;
        double pct;     // NaN: not checked beyond being non-zero
        double aktKurs;
    } cases[] = {
        // 1,000 EUR recorded at 1,080.00 are worth 1,111.11 today: a gain of 31.11.
        {"1000.00", "1080.00", "EUR", "31.11", 31.11 / 1080.0 * 100.0, 0.9},
        // The same amount recorded higher: a loss.
        {"1000.00", "1150.00", "EUR", "-38.89", -38.89 / 1150.0 * 100.0, 0.9},
        // Inverse row: 500 USD at 0.8 are 400.00; recorded 390.00.
        {"500.00", "390.00", "USD", "10.00", 10.0 / 390.0 * 100.0, 1.0 / 0.8},
        // Exactly one cent either way books nothing but reports its percentage.
        {"500.00", "399.99", "USD", "0.00", 0.01 / 399.99 * 100.0, 1.0 / 0.8},
        {"500.00", "400.01", "USD", "0.00", -0.01 / 400.01 * 100.0, 1.0 / 0.8},
        // Two cents are booked.
        {"500.00", "399.98", "USD", "0.02", 0.02 / 399.98 * 100.0, 1.0 / 0.8},
        // Equal values: nothing, and no percentage.
        {"500.00", "400.00", "USD", "0.00", 0.0, 1.0 / 0.8},
        // The recorded amount is rounded to cents before the comparison.
        {"500.00", "400.004", "USD", "0.00", 0.0, 1.0 / 0.8},
        // A recorded 0: the difference stands, the percentage stays 0.
        {"500.00", "0.00", "USD", "400.00", 0.0, 1.0 / 0.8},
        // A credit (negative open amount) gains when it is worth less today.
        {"-1000.00", "-1150.00", "EUR", "38.89", 38.89 / -1150.0 * 100.0, 0.9},
        // Prefix match of the stored code.
        {"100.00", "900.00", "SEK", "100.00", 100.0 / 900.0 * 100.0, 0.1},
    };
    for (const Case& c : cases) {
        const Kursdifferenz k = calc(c.foreign, c.recorded, c.fw);
        EXPECT_EQ(k.outcome, Kursdifferenz::Outcome::Computed) << c.foreign << " " << c.fw;
        EXPECT_EQ(k.Differenz, m(c.result)) << c.foreign << " at " << c.recorded << " " << c.fw;
        EXPECT_DOUBLE_EQ(k.KursDiff_Prozent, c.pct) << c.foreign << " at " << c.recorded << " " << c.fw;
        ASSERT_TRUE(k.AktKurs);
        EXPECT_DOUBLE_EQ(*k.AktKurs, c.aktKurs) << c.fw;
    }
}

TEST_F(ExchangeDifference, MissingOrUnusableRatesAndBaseCurrencyComputeNothing)
{
    ScriptedUi ui;
    for (const char* fw : {"GBP", "JPY", "NOK"}) {
        ui.messages.clear();
        const Kursdifferenz k = calc("1000.00", "1080.00", fw, &ui);
        EXPECT_EQ(k.outcome, Kursdifferenz::Outcome::RateMissing) << fw;
        EXPECT_TRUE(k.Differenz.isZero()) << fw;
        EXPECT_EQ(k.KursDiff_Prozent, 0.0) << fw;
        EXPECT_FALSE(k.AktKurs) << fw;
        EXPECT_EQ(ui.messages, QStringList{"Wechselkurs ist nicht in Tabelle enthalten!"}) << fw;
    }
    // Without a ui the caller shows its own refusal.
    EXPECT_EQ(calc("1000.00", "1080.00", "GBP").outcome, Kursdifferenz::Outcome::RateMissing);

    // No currency or the base currency: nothing is looked up, nothing shown,
    // even where a prefix would match every row.
    ui.messages.clear();
    for (const char* fw : {"", " ", "e", "CHF"}) {
        const Kursdifferenz k = calc("1000.00", "1080.00", fw, &ui);
        EXPECT_EQ(k.outcome, Kursdifferenz::Outcome::NotForeign) << '"' << fw << '"';
        EXPECT_TRUE(k.Differenz.isZero());
        EXPECT_FALSE(k.AktKurs);
    }
    EXPECT_TRUE(ui.messages.isEmpty());

    // A new rate is used at once.
    db.exec(QStringLiteral("UPDATE WECHSELKURS SET AktuellerWechselkurs = 1.25 WHERE ZielWaehrung = 'GBP'"));
    const Kursdifferenz k = calc("100.00", "79.00", "GBP", &ui);
    EXPECT_EQ(k.Differenz, m("1.00"));
    EXPECT_DOUBLE_EQ(*k.AktKurs, 1.25);
}

TEST(ExchangeDifferenceAtRate, TheBaseValueIsRoundedOnceToTheTenThousandthThenToCents)
{
    // 0.03 at a rate of 6 (base -> foreign) is worth 0.005 exactly: cents tie to even gives 0.00.
    const Kursdifferenz k = KursdifferenzAtRate(m("0.03"), m("0.05"), ExchangeRate{6.0, false});
    EXPECT_EQ(k.Differenz, m("-0.05"));
    EXPECT_DOUBLE_EQ(k.KursDiff_Prozent, -100.0);
    // 0.15 at 6 is 0.025 -> 0.02.
    EXPECT_EQ(KursdifferenzAtRate(m("0.15"), m("0.00"), ExchangeRate{6.0, false}).Differenz, m("0.02"));
}
