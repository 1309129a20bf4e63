/*
 * Computes VAT exactly on Money raw values. Each formula multiplies in __int128, so the product of
 * two raw amounts cannot overflow, and then divides once through RoundDivHalfEven. The Split
 * functions combine these formulas into the net and VAT parts used for booking.
 */
#include "ledger/Vat.h"

namespace Vat {
namespace {
constexpr std::int64_t kHundred = 100 * Money::Scale;  // 100 as money
}

Money PercentAsMoney(double percent) { return Money::fromDouble(percent); }

Money CalculateMwStBetrag(Money G, Money P)
{
    __int128 den = __int128(P.raw()) + kHundred;
    // A rate of -100 % makes the divisor zero; a default Money is returned instead of dividing.
    if (den == 0)
        return Money();
    return Money::fromRaw(RoundDivHalfEven(__int128(G.raw()) * P.raw(), den));
}

Money CalculateNettoBetrag(Money G, Money P)
{
    __int128 den = __int128(P.raw()) + kHundred;
    if (den == 0)
        return Money();
    return Money::fromRaw(RoundDivHalfEven(__int128(G.raw()) * kHundred, den));
}

Money CalculateMwStausNettoBetrag(Money N, Money P)
{
    return Money::fromRaw(RoundDivHalfEven(__int128(N.raw()) * P.raw(), kHundred));
}

Split SplitGross(Money gross, double percent)
{
    Money p = PercentAsMoney(percent);
    Split s{CalculateNettoBetrag(gross, p).roundedToCents(), CalculateMwStBetrag(gross, p).roundedToCents()};
    // Example: 10.00 at 7.7 % gives a net of 9.2851, rounded to 9.29, and a VAT of 0.7149, rounded
    // to 0.71. They sum to 10.00, so nothing is corrected. When the two roundings drift apart, the
    // VAT is replaced by gross minus net.
    if (s.net + s.vat != gross)
        s.vat = gross - s.net;
    return s;
}

Split SplitNet(Money net, double percent)
{
    return Split{net, CalculateMwStausNettoBetrag(net, PercentAsMoney(percent))};
}

Split SplitForeign(Money foreign, double percent, bool netCode)
{
    Money p = PercentAsMoney(percent);
    if (netCode)
        return Split{foreign, CalculateMwStausNettoBetrag(foreign, p)};
    return Split{CalculateNettoBetrag(foreign, p), CalculateMwStBetrag(foreign, p)};
}

}  // namespace Vat
