#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

// Fixed-point amount: a signed 64-bit count of ten-thousandths. Every amount the
// books hold is a Money; doubles appear only for percentages and exchange rates.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t tenThousandths) { Money m; m.v_ = tenThousandths; return m; }
    static constexpr Money fromUnits(std::int64_t units) { return fromRaw(units * Scale); }
    static constexpr Money fromCents(std::int64_t cents) { return fromRaw(cents * 100); }
    // Nearest 0.0001, ties to even (the conversion of an editor or cell value).
    static Money fromDouble(double value);
    // Exact decimal text: optional sign, digits, optional '.' or ',' and decimals.
    // Apostrophes, blanks and thousands separators of the other kind are ignored.
    // More than four decimals are rounded to 0.0001, ties to even.
    static std::optional<Money> parse(QStringView text);

    constexpr std::int64_t raw() const { return v_; }
    double toDouble() const { return static_cast<double>(v_) / Scale; }
    constexpr bool isZero() const { return v_ == 0; }

    // Rounded to whole cents, ties to even.
    Money roundedToCents() const;

    // Plain decimal text with the given number of decimals ("-1234.50"); rounds ties to even.
    QString toString(int decimals = 2) const;

    constexpr Money operator-() const { return fromRaw(-v_); }
    constexpr Money operator+(Money o) const { return fromRaw(v_ + o.v_); }
    constexpr Money operator-(Money o) const { return fromRaw(v_ - o.v_); }
    Money& operator+=(Money o) { v_ += o.v_; return *this; }
    Money& operator-=(Money o) { v_ -= o.v_; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    std::int64_t v_ = 0;
};

// num / den rounded to the nearest integer, ties to even. den must not be 0.
std::int64_t RoundDivHalfEven(__int128 num, __int128 den);

// The shortest decimal text that reads back as the same double, as an exact
// fraction mantissa / 10^scale (7.7 -> 77 / 10^1). Used so that percentages and
// rates enter the money formulas as the decimals the user typed.
struct ExactDecimal {
    __int128 mantissa = 0;
    int scale = 0;
    __int128 denominator() const;
};
ExactDecimal ShortestDecimal(double value);
