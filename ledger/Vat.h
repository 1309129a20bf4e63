#pragma once

#include "data/Money.h"

// The VAT formulas of the booking windows and the posting engine. Percentages
// enter as money (percent x 10,000, i.e. four decimals); every result is exact and
// rounded once to 0.0001, ties to even.
namespace Vat {

// Percentage as the formulas see it: the double rounded to four decimals.
Money PercentAsMoney(double percent);

// VAT contained in a gross amount: (G / (P + 100)) x P.
Money CalculateMwStBetrag(Money Bruttobetrag, Money MwStProzent);
// Net part of a gross amount: (G / (P + 100)) x 100.
Money CalculateNettoBetrag(Money Bruttobetrag, Money MwStProzent);
// VAT on top of a net amount: (N / 100) x P.
Money CalculateMwStausNettoBetrag(Money Nettobetrag, Money MwStProzent);

struct Split {
    Money net;
    Money vat;
};

// A gross amount split for booking: net and VAT each rounded to cents; the VAT
// absorbs the rounding so that net + VAT equals the gross exactly.
Split SplitGross(Money gross, double percent);
// A net amount with a net code: the VAT to 0.0001, not rounded to cents.
Split SplitNet(Money net, double percent);
// The foreign-currency parts: the same formulas without the cent correction.
Split SplitForeign(Money foreign, double percent, bool netCode);
// Booking split: SplitNet for a net code, else SplitGross.
inline Split SplitAmount(Money amount, double percent, bool netCode)
{
    return netCode ? SplitNet(amount, percent) : SplitGross(amount, percent);
}

}  // namespace Vat
