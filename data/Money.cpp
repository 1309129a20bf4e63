/*
 * Implements fixed-point money arithmetic on a signed 64-bit count of ten-thousandths. Each
 * operation widens its operands to 128 bits, computes exactly, and narrows once, through fromWide
 * or RoundDivHalfEven. Both throw MoneyOverflow instead of wrapping. A double, such as a
 * percentage or an editor value, first becomes an exact decimal fraction through ShortestDecimal,
 * so the formulas work on the digits the user typed. MulWide guards every product of such
 * fractions. Rounding is half to even throughout: division, percentages, rounding to cents and
 * text output all go through RoundDivHalfEven.
 */
#include "data/Money.h"

#include "data/AmountReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

MoneyOverflow::MoneyOverflow() : std::overflow_error("amount out of range") {}

QString MoneyTooLargeMessage()
{
    return QStringLiteral("The amount is too large. Amounts can be at most 922'337'203'685'477.58.");
}

Money Money::fromWide(__int128 tenThousandths)
{
    // The bound is symmetric at ±MaxRaw, so the most negative int64 is never produced and negating
    // any Money cannot overflow.
    if (tenThousandths > MaxRaw || tenThousandths < -__int128(MaxRaw))
        throw MoneyOverflow();
    return fromRaw(static_cast<std::int64_t>(tenThousandths));
}

__int128 MulWide(__int128 a, __int128 b)
{
    __int128 r;
    // The GCC/Clang builtin reports whether the true product fits r, so a wrapped value never
    // escapes.
    if (__builtin_mul_overflow(a, b, &r))
        throw MoneyOverflow();
    return r;
}

std::int64_t RoundDivHalfEven(__int128 num, __int128 den)
{
    if (den == 0)
        throw std::domain_error("division by zero in money arithmetic");
    // Making den positive lets the remainder take num's sign and lets the half test compare
    // against a positive den.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Division truncates toward zero. For num -7, den 2: q is -3, r is -1 and twice equals den, a
    // tie; q is odd, so it moves away from zero to -4. For num 5, den 2: q is 2, the tie keeps the
    // even 2.
    __int128 q = num / den;
    __int128 r = num % den;  // same sign as num
    if (r != 0) {
        __int128 twice = (r < 0 ? -r : r) * 2;
        bool away = twice > den || (twice == den && (q % 2 != 0));
        if (away)
            q += (num < 0) ? -1 : 1;
    }
    // fromWide rejects quotients outside ±MaxRaw, so a division of huge products still throws
    // rather than truncating.
    return Money::fromWide(q).raw();
}

__int128 ExactDecimal::denominator() const
{
    __int128 d = 1;
    // Scale is at most 36 (ShortestDecimal enforces it), and 10^36 still fits 128 bits; MulWide
    // covers any larger scale anyway.
    for (int i = 0; i < scale; ++i)
        d = MulWide(d, 10);
    return d;
}

ExactDecimal ShortestDecimal(double value)
{
    ExactDecimal out;
    if (!std::isfinite(value))
        throw MoneyOverflow();
    char buf[400];
    // Fixed format without a precision gives the shortest digits that read back as the same
    // double. 400 chars hold the 309 integer digits of the largest double.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        throw MoneyOverflow();
    bool neg = false;
    bool afterPoint = false;
    for (char* p = buf; p != res.ptr; ++p) {
        char c = *p;
        if (c == '-') {
            neg = true;
        } else if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            // At most about 35 significant digits and 36 decimals, so that the value itself
            // and its power of ten fit 128 bits; a product with an amount may not, and
            // every caller that multiplies checks it.
            if (out.mantissa > __int128(1) << 116 || out.scale >= 36)
                throw MoneyOverflow();
            // For 7.7 the characters "7.7" give mantissa 7, then 77 with scale 1, that is 77 /
            // 10^1.
            out.mantissa = out.mantissa * 10 + (c - '0');
            if (afterPoint)
                ++out.scale;
        }
    }
    if (neg)
        out.mantissa = -out.mantissa;
    return out;
}

Money PercentOf(Money amount, ExactDecimal percent)
{
    // For 100.0000 (raw 1,000,000) and 2.5 (mantissa 25, scale 1): 25,000,000 / (10 × 100) =
    // 25,000, that is 2.5000.
    return Money::fromRaw(RoundDivHalfEven(MulWide(amount.raw(), percent.mantissa), MulWide(percent.denominator(), 100)));
}

Money PercentOf(Money amount, double percent) { return PercentOf(amount, ShortestDecimal(percent)); }

// A Money percentage of 7.7 is raw 77,000 with four decimals, read as 77,000 / 10^4.
Money PercentOf(Money amount, Money percent) { return PercentOf(amount, ExactDecimal{percent.raw(), 4}); }

Money PercentOfPercent(Money amount, double p1, double p2)
{
    const ExactDecimal a = ShortestDecimal(p1);
    const ExactDecimal b = ShortestDecimal(p2);
    // The factor 10000 is both divisions by 100 at once, so the single rounding happens after both
    // percentages are applied.
    return Money::fromRaw(RoundDivHalfEven(MulWide(MulWide(amount.raw(), a.mantissa), b.mantissa),
                                           MulWide(MulWide(a.denominator(), b.denominator()), 10000)));
}

Money Money::fromDouble(double value)
{
    // Exact binary value times 10^4, rounded half to even. A double carries at most
    // 17 significant digits, so the shortest decimal form is exact enough here and
    // keeps 0.00005 (typed) a true tie.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        throw MoneyOverflow();
    // Below half of 0.0001 everything rounds to 0; such values have no short fraction.
    if (std::fabs(value) < 0.00005)
        return Money();
    ExactDecimal d = ShortestDecimal(value);
    // Multiplying by Scale moves to ten-thousandths. For 0.00015 (15 / 10^5): 150,000 / 100,000 =
    // 1.5, a tie, rounded to the even 2. For 0.00005 the tie goes to 0.
    return fromRaw(RoundDivHalfEven(MulWide(d.mantissa, Scale), d.denominator()));
}

// A divisor of 0 reaches RoundDivHalfEven and throws std::domain_error.
Money Money::operator/(std::int64_t divisor) const { return fromRaw(RoundDivHalfEven(v_, divisor)); }

ParsedMoney Money::read(QStringView text) { return ReadAmount(text, AmountFormat::typed()); }

std::optional<Money> Money::parse(QStringView text)
{
    const ParsedMoney p = read(text);
    if (!p.ok())
        return std::nullopt;
    return p.value;
}

Money Money::roundedToCents() const
{
    // For raw 12,345 (1.2345): 12,345 / 100 rounds to 123, then ×100 gives 12,300 (1.23). fromWide
    // rechecks the range after scaling back.
    return fromWide(__int128(RoundDivHalfEven(v_, 100)) * 100);
}

QString Money::toString(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::int64_t div = 1;
    // div is 10^(4 − decimals): 100 for two decimals, 1 for four, so r counts units of the last
    // shown digit.
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    std::int64_t r = RoundDivHalfEven(v_, div);
    bool neg = r < 0;
    // The magnitude is taken in unsigned arithmetic, so no signed negation can overflow.
    unsigned long long a = neg ? static_cast<unsigned long long>(-(r + 1)) + 1 : static_cast<unsigned long long>(r);
    unsigned long long p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    QString s = QString::number(a / p);
    // Example: raw -12,345,678 with two decimals rounds to r = -123,457. The magnitude gives
    // "1234" plus ".57" padded to two digits, and then "-1234.57".
    if (decimals > 0)
        s += QLatin1Char('.') + QStringLiteral("%1").arg(a % p, decimals, 10, QLatin1Char('0'));
    return neg ? QLatin1Char('-') + s : s;
}
