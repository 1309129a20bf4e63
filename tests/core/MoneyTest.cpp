/*
 * Checks the fixed-point amount type: an amount is a signed 64-bit count of ten-thousandths
 * (123.45 is raw 1234500), read from text with apostrophe grouping or a comma as the decimal mark,
 * rounded half to even wherever digits are dropped, and refused with MoneyOverflow rather than
 * wrapped beyond ±MaxRaw. The percentage helpers are checked to treat a double as the shortest
 * decimal that prints it and to round only once, even across two percentages. Most tests are
 * tables of cases run through one loop.
 */
#include "data/Money.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

TEST(Money, ParsesDecimalTextExactly)
{
    // raw is the expected count of ten-thousandths: "1'234.50" is 1234.5 × 10000 = 12345000, and
    // "12,5" takes the comma as the decimal mark, giving 125000.
    struct Case {
        const char* text;
        std::int64_t raw;
    } cases[] = {
        {"0", 0},           {"123.45", 1234500},    {"-123.45", -1234500}, {"1'234.50", 12345000},
        {"0.0001", 1},      {"12,5", 125000},      {"+7", 70000},
    };
    // ASSERT ends the case before m-> is used on a failed parse.
    for (const auto& c : cases) {
        auto m = Money::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->raw(), c.raw) << c.text;
    }
    // Text in some other format, or with more decimals than an amount holds, is no
    // amount: reading it would be a guess or would round it without a word.
    for (const char* bad : {"", "abc", "1-2", "--1", "1.2.3,4x", "1,234.50", "1.234,50", "0.00005", "0.00015", "-0.00015"})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Money, RoundsToCentsHalfToEven)
{
    // A cent is raw 100, so each expected value is a multiple of 100; negative ties mirror the
    // positive ones instead of rounding toward minus infinity.
    struct Case {
        std::int64_t raw, cents;
    } cases[] = {
        {1250, 1200},    // 0.125 -> 0.12
        {1350, 1400},    // 0.135 -> 0.14
        {1251, 1300},    // 0.1251 -> 0.13
        {-1250, -1200},  // -0.125 -> -0.12
        {-1350, -1400},
        {71499, 71500},  // 7.1499 -> 7.15
        {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::fromRaw(c.raw).roundedToCents().raw(), c.cents) << c.raw;
}

TEST(Money, ConvertsDoublesAtTheirDecimalValue)
{
    // fromDouble uses the shortest decimal that prints the double, not its binary value, so 107.7,
    // which binary cannot hold exactly, still gives exactly 1077000.
    EXPECT_EQ(Money::fromDouble(107.7).raw(), 1077000);
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2).raw(), 3000);  // 0.30000000000000004
    EXPECT_EQ(Money::fromDouble(2.00005).raw(), 20000);   // a true tie goes to even
    // 2.00015 is also a tie at the fifth decimal; half to even takes 20001.5 up to the even 20002.
    EXPECT_EQ(Money::fromDouble(2.00015).raw(), 20002);
    EXPECT_EQ(Money::fromDouble(-8.1).raw(), -81000);
}

TEST(Money, FormatsPlainDecimals)
{
    // With no argument toString prints two decimals and no grouping separator.
    EXPECT_EQ(Money::fromRaw(-12345000).toString(), QStringLiteral("-1234.50"));
    EXPECT_EQ(Money::fromRaw(5).toString(4), QStringLiteral("0.0005"));
    EXPECT_EQ(Money::fromRaw(-50).toString(2), QStringLiteral("0.00"));  // -0.005 -> -0.00 shown as 0.00
    // Raw 150 is 0.015, a tie, so the even cent 0.02 is shown.
    EXPECT_EQ(Money::fromRaw(150).toString(2), QStringLiteral("0.02"));
}

TEST(Money, ShortestDecimalIsTheTypedValue)
{
    // ShortestDecimal gives mantissa and scale of the shortest decimal that prints the double: 7.7
    // is 77 × 10^-1.
    ExactDecimal d = ShortestDecimal(7.7);
    EXPECT_EQ(static_cast<long long>(d.mantissa), 77);
    EXPECT_EQ(d.scale, 1);
    d = ShortestDecimal(1.1);
    EXPECT_EQ(static_cast<long long>(d.mantissa), 11);
    EXPECT_EQ(d.scale, 1);
    // RoundDivHalfEven divides and sends ties to the even quotient: 5 / 2 = 2.5 gives 2, 7 / 2 =
    // 3.5 gives 4, and a negative divisor only flips the sign.
    EXPECT_EQ(RoundDivHalfEven(5, 2), 2);
    EXPECT_EQ(RoundDivHalfEven(-5, 2), -2);
    EXPECT_EQ(RoundDivHalfEven(7, 2), 4);
    EXPECT_EQ(RoundDivHalfEven(7, -2), -4);
}

// A percentage of an amount is exact and rounded once, ties to even; a double
// percentage counts as the decimal typed (7.7, not its binary neighbour just
// below), and a Money percentage gives the same result as the same double.
TEST(Money, PercentOfIsExactAndRoundedOnce)
{
    struct Case {
        std::int64_t amount;
        double percent;
        std::int64_t raw;
    } cases[] = {
        {10000000, 2.5, 250000},  // 1000 at 2.5 % -> 25
        {7500, 7.7, 578},         // 0.05775 -> 0.0578 (binary 7.7 would give 0.0577)
        {-7500, 7.7, -578},
        {2500, 1, 25},            // 0.0025 exactly
        {5, 10, 0},               // 0.00005 -> 0 (tie to even)
        {15, 10, 2},              // 0.00015 -> 0.0002 (tie to even)
        {-2000000, 2.5, -50000},  // -200 at 2.5 % -> -5
    };
    for (const auto& c : cases) {
        const Money amount = Money::fromRaw(c.amount);
        EXPECT_EQ(PercentOf(amount, c.percent).raw(), c.raw) << c.amount << " at " << c.percent;
        EXPECT_EQ(PercentOf(amount, Money::fromDouble(c.percent)).raw(), c.raw) << c.amount << " at " << c.percent;
    }
    // Two percentages in one step: 0.0003 x 50 % x 75 % = 0.0001125 -> 0.0001, where
    // rounding after the first percentage (0.0002, then 0.00015) would give 0.0002.
    EXPECT_EQ(PercentOfPercent(Money::fromRaw(3), 50, 75).raw(), 1);
    EXPECT_EQ(PercentOf(PercentOf(Money::fromRaw(3), 50.0), 75.0).raw(), 2);
    // 1000 × 2 % × 8.1 % is exactly 1.62; the right side builds it as 162 units divided by 100, so
    // it does not rest on fromDouble.
    EXPECT_EQ(PercentOfPercent(Money::fromUnits(1000), 2, 8.1), Money::fromUnits(162) / 100);
    // The largest amount is about 9.22e14 units, so 150 % of it lies beyond MaxRaw, for the double
    // and for the Money percentage alike.
    EXPECT_THROW(PercentOf(Money::max(), 150.0), MoneyOverflow);
    EXPECT_THROW(PercentOf(Money::max(), Money::fromUnits(150)), MoneyOverflow);
}

TEST(Money, DetectsOverflowInsteadOfWrapping)
{
    const Money max = Money::max();
    const Money one = Money::fromRaw(1);
    using Op = std::function<Money()>;
    // INT64_MIN is one below -MaxRaw, so it is no amount, which keeps the range symmetric; 1e16
    // and 1e15 units lie beyond the largest amount, and NaN or infinity has no amount at all.
    struct Case {
        const char* what;
        Op op;
    } overflowing[] = {
        {"max + 0.0001", [&] { return max + one; }},
        {"-max - 0.0001", [&] { return -max - one; }},
        {"max * 2", [&] { return max * 2; }},
        {"-max * 3", [&] { return -max * 3; }},
        {"max += 0.0001", [&] { Money m = max; m += one; return m; }},
        {"INT64_MIN raw", [] { return Money::fromRaw(std::numeric_limits<std::int64_t>::min()); }},
        {"fromDouble(1e16)", [] { return Money::fromDouble(1e16); }},
        {"fromDouble(-1e300)", [] { return Money::fromDouble(-1e300); }},
        {"fromDouble(inf)", [] { return Money::fromDouble(std::numeric_limits<double>::infinity()); }},
        {"fromDouble(NaN)", [] { return Money::fromDouble(std::numeric_limits<double>::quiet_NaN()); }},
        {"fromUnits(1e15)", [] { return Money::fromUnits(1000000000000000LL); }},
    };
    // Each case is wrapped in a std::function so it first runs inside EXPECT_THROW; the lambdas
    // use max and one by reference.
    for (const auto& c : overflowing)
        EXPECT_THROW(c.op(), MoneyOverflow) << c.what;

    // The edges themselves are amounts, and negating either edge gives the other.
    EXPECT_EQ((max - one + one).raw(), Money::MaxRaw);
    EXPECT_EQ((-max).raw(), -Money::MaxRaw);
    EXPECT_EQ((-(-max)).raw(), Money::MaxRaw);
    EXPECT_EQ((-(-max + one)).raw(), Money::MaxRaw - 1);
    static_assert((-Money::max()).raw() == -Money::MaxRaw, "negation stays usable in constant expressions");
    // 10 / 3 = 3.3333… keeps four decimals, raw 33333.
    EXPECT_EQ((Money::fromUnits(10) / 3).raw(), 33333);
    EXPECT_EQ((Money::fromRaw(5) / 2).raw(), 2);  // tie to even
    EXPECT_EQ((-max / 1).raw(), -Money::MaxRaw);
    // A positive double too small for four decimals becomes zero instead of throwing.
    EXPECT_EQ(Money::fromDouble(1e-300).raw(), 0);
    // A double close to the upper edge still converts: 922337203685477.5 gives raw
    // 9223372036854775000, below MaxRaw.
    EXPECT_EQ(Money::fromDouble(922337203685477.5).raw(), 9223372036854775000);
}

TEST(Money, ReadsTextAndTellsWhyItIsNoAmount)
{
    // read returns a status with the value, so empty, unreadable and too large texts can be told
    // apart; the value is checked only when ok() holds.
    struct Case {
        QString text;
        ParsedMoney::Status status;
        std::int64_t raw;
    } cases[] = {
        {QStringLiteral("922'337'203'685'477.5807"), ParsedMoney::Ok, Money::MaxRaw},
        {QStringLiteral("-922337203685477.5807"), ParsedMoney::Ok, -Money::MaxRaw},
        {QStringLiteral("922337203685477.5808"), ParsedMoney::TooLarge, 0},
        {QStringLiteral("922337203685477.58075"), ParsedMoney::Unreadable, 0},  // a fifth decimal
        {QStringLiteral("1000000000000000"), ParsedMoney::TooLarge, 0},
        {QStringLiteral("-99999999999999999999999999999999999999999"), ParsedMoney::TooLarge, 0},
        // Many leading zeros are read exactly; decimals beyond the fourth are refused, never rounded.
        {QString(128, QLatin1Char('0')) + QStringLiteral("12.5"), ParsedMoney::Ok, 125000},
        {QStringLiteral("0.") + QString(128, QLatin1Char('0')) + QStringLiteral("1"), ParsedMoney::Unreadable, 0},
        {QStringLiteral("0.00005") + QString(60, QLatin1Char('0')) + QStringLiteral("1"), ParsedMoney::Unreadable, 0},
        {QStringLiteral("0.00025"), ParsedMoney::Unreadable, 0},
        {QStringLiteral("  "), ParsedMoney::Empty, 0},
        {QStringLiteral("12a"), ParsedMoney::Unreadable, 0},
    };
    for (const auto& c : cases) {
        const ParsedMoney p = Money::read(c.text);
        // left(60) keeps the failure output short for the texts padded with 128 zeros.
        EXPECT_EQ(p.status, c.status) << c.text.left(60).toStdString();
        if (p.ok()) {
            EXPECT_EQ(p.value.raw(), c.raw) << c.text.left(60).toStdString();
        }
    }
    // parse gives no value for a text that read calls TooLarge either.
    EXPECT_FALSE(Money::parse(QStringLiteral("1000000000000000")).has_value());
}
