#include "ledger/RateLookup.h"

#include "data/Db.h"

Money ExchangeRate::toBase(Money foreign) const
{
    ExactDecimal r = ShortestDecimal(rowRate);
    if (r.mantissa == 0)
        return Money();
    // (base, foreign) row: F / r. (foreign, base) row: the rate is 1 / r, so F x r.
    // Checked: a tiny rate from a damaged file must not wrap into a wrong amount.
    if (inverted)
        return Money::fromRaw(RoundDivHalfEven(MulWide(foreign.raw(), r.mantissa), r.denominator()));
    return Money::fromRaw(RoundDivHalfEven(MulWide(foreign.raw(), r.denominator()), r.mantissa));
}

namespace {
QString rateSql(CodeMatch match)
{
    if (match == CodeMatch::Exact)
        return QStringLiteral("SELECT AktuellerWechselkurs FROM WECHSELKURS WHERE AusgangsWaehrung = :A AND ZielWaehrung = :Z");
    // Comparing the leading characters keeps "%" and "_" in a code from acting as wildcards.
    return QStringLiteral("SELECT AktuellerWechselkurs FROM WECHSELKURS WHERE substr(AusgangsWaehrung, 1, length(:A)) = :A"
                          " AND substr(ZielWaehrung, 1, length(:Z)) = :Z ORDER BY rowid LIMIT 1");
}
}  // namespace

RateFinder::RateFinder(Connection& db, CodeMatch match) : q_(db, rateSql(match)) {}

std::optional<ExchangeRate> RateFinder::find(const QString& base, const QString& foreign)
{
    auto row = [&](const QString& a, const QString& z) -> std::optional<double> {
        q_.reset();
        q_.bind(QStringLiteral("A"), a).bind(QStringLiteral("Z"), z);
        std::optional<double> rate;
        if (q_.next() && !q_.isNull(QStringLiteral("AktuellerWechselkurs"))) {
            const double r = q_.real(QStringLiteral("AktuellerWechselkurs"));
            if (r > 0)
                rate = r;
        }
        q_.reset();
        return rate;
    };
    if (auto r = row(base, foreign))
        return ExchangeRate{*r, false};
    if (auto r = row(foreign, base))
        return ExchangeRate{*r, true};
    return std::nullopt;
}

std::optional<ExchangeRate> LookupRate(Connection& db, const QString& base, const QString& foreign)
{
    return RateFinder(db).find(base, foreign);
}
