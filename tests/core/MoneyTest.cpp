#include "data/Money.h"

#include <gtest/gtest.h>

TEST(Money, ParsesDecimalTextExactly)
{
    struct Case {
        const char* text;
        std::int64_t raw;
    } cases[] = {
        {"0", 0},           {"123.45", 1234500},    {"-123.45", -1234500}, {"1'234.50", 12345000},
        {"1,234.50", 12345000}, {"1.234,50", 12345000}, {"0.0001", 1},      {"0.00005", 0},  // tie to even
        {"0.00015", 2},     {"-0.00015", -2},       {"12,5", 125000},      {"+7", 70000},
    };
    for (const auto& c : cases) {
        auto m = Money::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->raw(), c.raw) << c.text;
    }
    for (const char* bad : {"", "abc", "1-2", "--1", "1.2.3,4x"})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Money, RoundsToCentsHalfToEven)
{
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
    EXPECT_EQ(Money::fromDouble(107.7).raw(), 1077000);
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2).raw(), 3000);  // 0.30000000000000004
    EXPECT_EQ(Money::fromDouble(2.00005).raw(), 20000);   // a true tie goes to even
    EXPECT_EQ(Money::fromDouble(2.00015).raw(), 20002);
    EXPECT_EQ(Money::fromDouble(-8.1).raw(), -81000);
}

TEST(Money, FormatsPlainDecimals)
{
    EXPECT_EQ(Money::fromRaw(-12345000).toString(), QStringLiteral("-1234.50"));
    EXPECT_EQ(Money::fromRaw(5).toString(4), QStringLiteral("0.0005"));
    EXPECT_EQ(Money::fromRaw(-50).toString(2), QStringLiteral("0.00"));  // -0.005 -> -0.00 shown as 0.00
    EXPECT_EQ(Money::fromRaw(150).toString(2), QStringLiteral("0.02"));
}

TEST(Money, ShortestDecimalIsTheTypedValue)
{
    ExactDecimal d = ShortestDecimal(7.7);
    EXPECT_EQ(static_cast<long long>(d.mantissa), 77);
    EXPECT_EQ(d.scale, 1);
    d = ShortestDecimal(1.1);
    EXPECT_EQ(static_cast<long long>(d.mantissa), 11);
    EXPECT_EQ(d.scale, 1);
    EXPECT_EQ(RoundDivHalfEven(5, 2), 2);
    EXPECT_EQ(RoundDivHalfEven(-5, 2), -2);
    EXPECT_EQ(RoundDivHalfEven(7, 2), 4);
    EXPECT_EQ(RoundDivHalfEven(7, -2), -4);
}
