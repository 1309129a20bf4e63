/*
 * Computes the base-currency exchange difference of a foreign amount. Berechne_Kursdifferenz drops
 * the cases with no foreign currency, looks up the rate by code prefix and passes it to
 * KursdifferenzAtRate, which does the arithmetic alone.
 */
#include "ledger/ExchangeDifference.h"

#include "data/NoValue.h"
#include "platform/Ui.h"

std::optional<ExchangeRate> FindRateByPrefix(Connection& db, const QString& base, const QString& foreign)
{
    return RateFinder(db, CodeMatch::Prefix).find(base, foreign);
}

Kursdifferenz KursdifferenzAtRate(Money Betrag, Money BasisBetrag, const std::optional<ExchangeRate>& rate)
{
    Kursdifferenz k;
    if (!rate) {
        k.outcome = Kursdifferenz::Outcome::RateMissing;
        return k;
    }
    k.outcome = Kursdifferenz::Outcome::Computed;
    // Both values are rounded to cents before comparing, so a sub-cent drift gives no difference
    // at all.
    const Money oldValue = BasisBetrag.roundedToCents();
    const Money newValue = rate->toBase(Betrag).roundedToCents();
    k.AktKurs = rate->rate();
    if (newValue == oldValue)
        return k;
    const Money d = (newValue - oldValue).roundedToCents();
    // The percentage is skipped when the recorded amount is zero, which avoids a division by zero.
    if (!oldValue.isZero())
        k.KursDiff_Prozent = d.toDouble() / oldValue.toDouble() * 100.0;
    // With old 100.00 and new 100.01, d is 0.01 and the percentage is 0.01, but Differenz stays 0
    // because a single cent is not booked.
    if (d > Money::fromCents(1) || d < Money::fromCents(-1))
        k.Differenz = d;
    return k;
}

Kursdifferenz Berechne_Kursdifferenz(Connection& db, const QString& BasisWaehrung, Money Betrag, Money BasisBetrag,
                                     const QString& FW, Ui* ui)
{
    // A default Kursdifferenz carries outcome NotForeign and zero difference.
    if (IsNoValue(FW) || IsNoValue(BasisWaehrung) || FW == BasisWaehrung)
        return Kursdifferenz{};
    Kursdifferenz k = KursdifferenzAtRate(Betrag, BasisBetrag, FindRateByPrefix(db, BasisWaehrung, FW));
    if (k.outcome == Kursdifferenz::Outcome::RateMissing && ui)
        ui->ShowMessage(kRateNotInTableMessage);
    return k;
}
