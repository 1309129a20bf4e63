#include "ledger/ExchangeDifference.h"

#include "data/NoValue.h"
#include "platform/Ui.h"

std::optional<ExchangeRate> FindRateByPrefix(Connection& db, const QString& base, const QString& foreign)
{
    // The codes come from data; comparing the leading characters keeps "%" and
    // "_" in a code from acting as wildcards.
    Query q(db, QStringLiteral("SELECT AktuellerWechselkurs FROM WECHSELKURS "
                               "WHERE substr(AusgangsWaehrung, 1, length(:A)) = :A AND substr(ZielWaehrung, 1, length(:Z)) = :Z "
                               "ORDER BY rowid LIMIT 1"));
    auto row = [&](const QString& a, const QString& z) -> std::optional<double> {
        q.reset();
        q.bind(QStringLiteral("A"), a).bind(QStringLiteral("Z"), z);
        std::optional<double> rate;
        if (q.next() && !q.isNull(QStringLiteral("AktuellerWechselkurs"))) {
            const double r = q.real(QStringLiteral("AktuellerWechselkurs"));
            if (r > 0)
                rate = r;
        }
        q.reset();
        return rate;
    };
    if (auto r = row(base, foreign))
        return ExchangeRate{*r, false};
    if (auto r = row(foreign, base))
        return ExchangeRate{*r, true};
    return std::nullopt;
}

Kursdifferenz KursdifferenzAtRate(Money Betrag, Money BasisBetrag, const std::optional<ExchangeRate>& rate)
{
    Kursdifferenz k;
    if (!rate) {
        k.outcome = Kursdifferenz::Outcome::RateMissing;
        return k;
    }
    k.outcome = Kursdifferenz::Outcome::Computed;
    const Money oldValue = BasisBetrag.roundedToCents();
    const Money newValue = rate->toBase(Betrag).roundedToCents();
    k.AktKurs = rate->rate();
    if (newValue == oldValue)
        return k;
    const Money d = (newValue - oldValue).roundedToCents();
    if (!oldValue.isZero())
        k.KursDiff_Prozent = d.toDouble() / oldValue.toDouble() * 100.0;
    if (d > Money::fromCents(1) || d < Money::fromCents(-1))
        k.Differenz = d;
    return k;
}

Kursdifferenz Berechne_Kursdifferenz(Connection& db, const QString& BasisWaehrung, Money Betrag, Money BasisBetrag,
                                     const QString& FW, Ui* ui)
{
    if (IsNoValue(FW) || IsNoValue(BasisWaehrung) || FW == BasisWaehrung)
        return Kursdifferenz{};
    Kursdifferenz k = KursdifferenzAtRate(Betrag, BasisBetrag, FindRateByPrefix(db, BasisWaehrung, FW));
    if (k.outcome == Kursdifferenz::Outcome::RateMissing && ui)
        ui->ShowMessage(kRateNotInTableMessage);
    return k;
}
