#include "data/Money.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

std::int64_t RoundDivHalfEven(__int128 num, __int128 den)
{
    if (den == 0)
        throw std::domain_error("division by zero in money arithmetic");
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;  // same sign as num
    if (r != 0) {
        __int128 twice = (r < 0 ? -r : r) * 2;
        bool away = twice > den || (twice == den && (q % 2 != 0));
        if (away)
            q += (num < 0) ? -1 : 1;
    }
    return static_cast<std::int64_t>(q);
}

__int128 ExactDecimal::denominator() const
{
    __int128 d = 1;
    for (int i = 0; i < scale; ++i)
        d *= 10;
    return d;
}

ExactDecimal ShortestDecimal(double value)
{
    ExactDecimal out;
    if (!std::isfinite(value))
        return out;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return out;
    bool neg = false;
    bool afterPoint = false;
    for (char* p = buf; p != res.ptr; ++p) {
        char c = *p;
        if (c == '-') {
            neg = true;
        } else if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            out.mantissa = out.mantissa * 10 + (c - '0');
            if (afterPoint)
                ++out.scale;
        }
    }
    if (neg)
        out.mantissa = -out.mantissa;
    return out;
}

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        return Money();
    // Exact binary value times 10^4, rounded half to even. A double carries at most
    // 17 significant digits, so the shortest decimal form is exact enough here and
    // keeps 0.00005 (typed) a true tie.
    ExactDecimal d = ShortestDecimal(value);
    return fromRaw(RoundDivHalfEven(d.mantissa * Scale, d.denominator()));
}

std::optional<Money> Money::parse(QStringView text)
{
    QString t = text.trimmed().toString();
    if (t.isEmpty())
        return std::nullopt;
    // Decide which of '.' and ',' is the decimal mark: the last one present.
    int lastDot = t.lastIndexOf(QLatin1Char('.'));
    int lastComma = t.lastIndexOf(QLatin1Char(','));
    int markPos = std::max(lastDot, lastComma);
    // A lone separator followed by exactly three digits with another separator
    // of the same kind before it is grouping ("1,234,567"); keep the simple rule:
    // when both kinds occur, the last is the decimal mark; when only one kind
    // occurs more than once, it is grouping.
    if (lastDot >= 0 && lastComma < 0 && t.count(QLatin1Char('.')) > 1)
        markPos = -1;
    if (lastComma >= 0 && lastDot < 0 && t.count(QLatin1Char(',')) > 1)
        markPos = -1;

    bool neg = false;
    bool seenDigit = false;
    bool seenSign = false;
    __int128 mant = 0;
    int scale = 0;
    for (int i = 0; i < t.size(); ++i) {
        QChar c = t.at(i);
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            if (seenDigit || seenSign)
                return std::nullopt;
            seenSign = true;
            neg = (c == QLatin1Char('-'));
        } else if (c.isDigit()) {
            if (mant > (__int128(1) << 100))
                return std::nullopt;
            mant = mant * 10 + c.digitValue();
            seenDigit = true;
            if (markPos >= 0 && i > markPos)
                ++scale;
        } else if (i == markPos) {
            // decimal mark
        } else if (c == QLatin1Char('\'') || c == QLatin1Char(' ') || c == QChar(0x2019) || c == QChar(0x00A0)
                   || c == QChar(0x202F) || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (markPos >= 0 && i > markPos)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    __int128 den = 1;
    for (int i = 0; i < scale; ++i)
        den *= 10;
    __int128 num = mant * Scale;
    std::int64_t raw = RoundDivHalfEven(neg ? -num : num, den);
    return fromRaw(raw);
}

Money Money::roundedToCents() const
{
    return fromRaw(RoundDivHalfEven(v_, 100) * 100);
}

QString Money::toString(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::int64_t div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    std::int64_t r = RoundDivHalfEven(v_, div);
    bool neg = r < 0;
    unsigned long long a = neg ? static_cast<unsigned long long>(-(r + 1)) + 1 : static_cast<unsigned long long>(r);
    unsigned long long p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    QString s = QString::number(a / p);
    if (decimals > 0)
        s += QLatin1Char('.') + QStringLiteral("%1").arg(a % p, decimals, 10, QLatin1Char('0'));
    return neg ? QLatin1Char('-') + s : s;
}
