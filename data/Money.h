#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

// An amount outside what Money can hold. Every operation that could leave the
// range throws it instead of wrapping round to a wrong amount.
class MoneyOverflow : public std::overflow_error {
public:
    MoneyOverflow();
};

// The message shown when an amount typed, converted or computed is out of range.
QString MoneyTooLargeMessage();

// Fixed-point amount: a signed 64-bit count of ten-thousandths. Every amount the
// books hold is a Money; doubles appear only for percentages and exchange rates.
// The range is symmetric (±922'337'203'685'477.5807); negation still checks its
// operand like every other operator instead of relying on that.
struct ParsedMoney;

class Money {
public:
    static constexpr std::int64_t Scale = 10000;
    static constexpr std::int64_t MaxRaw = std::numeric_limits<std::int64_t>::max();

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t tenThousandths)
    {
        if (tenThousandths < -MaxRaw)
            throw MoneyOverflow();
        Money m;
        m.v_ = tenThousandths;
        return m;
    }
    // Any wider integer count of ten-thousandths; throws when out of range.
    static Money fromWide(__int128 tenThousandths);
    static Money fromUnits(std::int64_t units) { return fromWide(__int128(units) * Scale); }
    static Money fromCents(std::int64_t cents) { return fromWide(__int128(cents) * 100); }
    static constexpr Money max() { return fromRaw(MaxRaw); }
    // Nearest 0.0001, ties to even (the conversion of an editor or cell value).
    // Throws MoneyOverflow for values out of range, infinities and NaN.
    static Money fromDouble(double value);

    // Reading text in the program's own format (see ReadAmount and
    // AmountFormat::typed in data/AmountReader.h): "-1'234.50", "12,5".
    static ParsedMoney read(QStringView text);
    // The amount, or nullopt for empty, unreadable or out-of-range text.
    static std::optional<Money> parse(QStringView text);

    constexpr std::int64_t raw() const { return v_; }
    double toDouble() const { return static_cast<double>(v_) / Scale; }
    constexpr bool isZero() const { return v_ == 0; }

    // Rounded to whole cents, ties to even.
    Money roundedToCents() const;

    // Plain decimal text with the given number of decimals ("-1234.50"); rounds ties to even.
    QString toString(int decimals = 2) const;

    constexpr Money operator-() const
    {
        if (v_ < -MaxRaw)
            throw MoneyOverflow();
        return fromRaw(-v_);
    }
    Money operator+(Money o) const { return fromWide(__int128(v_) + o.v_); }
    Money operator-(Money o) const { return fromWide(__int128(v_) - o.v_); }
    Money operator*(std::int64_t factor) const { return fromWide(__int128(v_) * factor); }
    // Divided by a whole number, rounded to 0.0001 with ties to even.
    Money operator/(std::int64_t divisor) const;
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    std::int64_t v_ = 0;
};

// What reading an amount's text gave.
struct ParsedMoney {
    enum Status { Ok, Empty, Unreadable, TooLarge } status = Empty;
    Money value;
    QString reason;  // why the text is no amount (Unreadable, TooLarge)
    bool ok() const { return status == Ok; }
};

// num / den rounded to the nearest integer, ties to even. Throws std::domain_error
// when den is 0 and MoneyOverflow when the result is out of Money's range.
std::int64_t RoundDivHalfEven(__int128 num, __int128 den);
// a × b, throwing MoneyOverflow where the 128-bit product would wrap.
__int128 MulWide(__int128 a, __int128 b);

// The shortest decimal text that reads back as the same double, as an exact
// fraction mantissa / 10^scale (7.7 -> 77 / 10^1). Used so that percentages and
// rates enter the money formulas as the decimals the user typed. Throws
// MoneyOverflow for values whose fraction does not fit (beyond about 10^±36).
struct ExactDecimal {
    __int128 mantissa = 0;
    int scale = 0;
    __int128 denominator() const;
};
ExactDecimal ShortestDecimal(double value);

// amount x percent / 100, exact, rounded once to 0.0001, ties to even. A double
// percentage enters at its shortest decimal form (2.5, not its binary neighbour),
// a Money one at its four decimals. Throws MoneyOverflow beyond the range of amounts.
Money PercentOf(Money amount, ExactDecimal percent);
Money PercentOf(Money amount, double percent);
Money PercentOf(Money amount, Money percent);
// amount x p1 / 100 x p2 / 100, exact, rounded once (not after each percentage).
Money PercentOfPercent(Money amount, double p1, double p2);
