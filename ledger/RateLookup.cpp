#include "ledger/RateLookup.h"

#include "data/Db.h"

Money ExchangeRate::toBase(Money foreign) const
{
    ExactDecimal r = ShortestDecimal(rowRate);
    if (r.mantissa == 0)
        return Money();
    // (base, foreign) row: F / r. (foreign, base) row: the rate is 1 / r, so F x r.
    if (inverted)
        return Money::fromRaw(RoundDivHalfEven(__int128(foreign.raw()) * r.mantissa, r.denominator()));
    return Money::fromRaw(RoundDivHalfEven(__int128(foreign.raw()) * r.denominator(), r.mantissa));
}

std::optional<ExchangeRate> LookupRate(Connection& db, const QString& base, const QString& foreign)
{
    Query q(db, QStringLiteral("SELECT AktuellerWechselkurs FROM WECHSELKURS WHERE AusgangsWaehrung = :A AND ZielWaehrung = :Z"));
    auto find = [&](const QString& a, const QString& z) -> std::optional<double> {
        q.reset();
        q.bind(QStringLiteral("A"), a).bind(QStringLiteral("Z"), z);
        if (q.next() && !q.isNull(QStringLiteral("AktuellerWechselkurs"))) {
            double r = q.real(QStringLiteral("AktuellerWechselkurs"));
            if (r > 0)
                return r;
        }
        return std::nullopt;
    };
    if (auto r = find(base, foreign))
        return ExchangeRate{*r, false};
    if (auto r = find(foreign, base))
        return ExchangeRate{*r, true};
    return std::nullopt;
}
