#pragma once

#include "data/Db.h"
#include "data/Money.h"

#include <QString>
#include <optional>

// The rate between the base currency and a foreign currency from WECHSELKURS.
// A row (A, Z, r) means one unit of A is worth r units of Z. A rate of 0 or below
// counts as no rate.
struct ExchangeRate {
    double rowRate = 0.0;   // AktuellerWechselkurs of the row found
    bool inverted = false;  // found as (foreign, base) rather than (base, foreign)
    // The rate as the booking holds it: units of foreign currency per unit of base.
    double rate() const { return inverted ? 1.0 / rowRate : rowRate; }
    // Foreign amount x (1 / rate), exact, to 0.0001; MoneyOverflow when out of range.
    Money toBase(Money foreign) const;
};

// Looks up (base, foreign) first, then (foreign, base).
std::optional<ExchangeRate> LookupRate(Connection& db, const QString& base, const QString& foreign);

// How the currency codes are compared with the stored ones.
enum class CodeMatch {
    Exact,
    // The code is the beginning of the stored code ("EU" finds "EUR"); the first
    // such row of the table counts.
    Prefix,
};

// The same lookup with its statement prepared once, for a caller that converts
// one amount after another on the same connection.
class RateFinder {
public:
    explicit RateFinder(Connection& db, CodeMatch match = CodeMatch::Exact);
    std::optional<ExchangeRate> find(const QString& base, const QString& foreign);

private:
    Query q_;
};
