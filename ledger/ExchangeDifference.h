#pragma once

#include "data/Db.h"
#include "data/Money.h"
#include "ledger/RateLookup.h"

#include <QString>
#include <optional>

class Ui;

// The exchange difference of a foreign-currency open item: what its open amount
// is worth in the base currency at today's rate, against what the item recorded.
struct Kursdifferenz {
    enum class Outcome {
        Computed,     // a rate was found (the difference may still be 0)
        NotForeign,   // no currency, or the base currency: nothing to compare
        RateMissing,  // no usable rate in either direction
    };
    Outcome outcome = Outcome::NotForeign;
    // In the base currency, to cents: positive when the item is worth more today,
    // negative when less; 0 when the change is at most one cent or no rate exists.
    Money Differenz;
    // The difference (before the one-cent threshold) in percent of the recorded
    // base amount; 0 when the values agree, no rate exists or the recorded amount is 0.
    double KursDiff_Prozent = 0.0;
    // The rate found, as units of the foreign currency per unit of the base
    // currency; nullopt when none was used.
    std::optional<double> AktKurs;

    bool rateFound() const { return outcome == Outcome::Computed; }
};

inline const QString kRateNotInTableMessage = QStringLiteral("Wechselkurs ist nicht in Tabelle enthalten!");

// The rate row of WECHSELKURS for base and foreign currency, each code matched as
// the beginning of the stored code ("EU" finds "EUR"): first a (base, foreign)
// row, then a (foreign, base) row, each the first such row of the table. A rate
// of 0 or below counts as no rate.
std::optional<ExchangeRate> FindRateByPrefix(Connection& db, const QString& base, const QString& foreign);

// The difference for a known rate (or none): the calculation alone.
Kursdifferenz KursdifferenzAtRate(Money Betrag, Money BasisBetrag, const std::optional<ExchangeRate>& rate);

// The one calculation every caller uses (the posting engine, the open-item
// windows, the booking of payment points). Betrag is the open amount in the
// foreign currency FW, BasisBetrag the same amount in the base currency as the
// item recorded it. Reads the newest rates. When no rate exists and ui is given,
// shows "Wechselkurs ist nicht in Tabelle enthalten!"; callers that refuse with a
// message of their own pass no ui.
Kursdifferenz Berechne_Kursdifferenz(Connection& db, const QString& BasisWaehrung, Money Betrag, Money BasisBetrag,
                                     const QString& FW, Ui* ui = nullptr);
