#include "ledger/Balances.h"

#include "data/Db.h"

#include <cmath>
#include <map>

namespace {
// A whole number as SQLite hands it over, whatever the column's storage class.
std::int64_t wholeNumber(const SqlValue& v)
{
    const auto& s = v.storage();
    if (const auto* i = std::get_if<std::int64_t>(&s))
        return *i;
    if (const auto* d = std::get_if<double>(&s))
        return static_cast<std::int64_t>(std::nearbyint(*d));
    if (const auto* t = std::get_if<QString>(&s))
        return t->trimmed().toLongLong();
    return 0;
}

// The one place a ledger amount becomes money (read by position: the scan is hot).
Money ledgerAmount(const SqlValue& v) { return Money::fromRaw(wholeNumber(v)); }

struct AccountSums {
    std::int64_t saldo = 0;
    std::int64_t fwSaldo = 0;
};

void addChecked(std::int64_t& sum, Money amount)
{
    if (__builtin_add_overflow(sum, amount.raw(), &sum))
        throw DbError(QStringLiteral("integer overflow"));
}
}  // namespace

void UpdateSaldos(Connection& db)
{
    Transaction tx(db);
    // One pass over the ledger rows in table order, summed per account here: reading
    // them through the account index would fetch every row by its rowid.
    Query qryUpdateSaldosAccounts(db, QStringLiteral(
        "SELECT konto_nr, shbasis, sh FROM kontoposition NOT INDEXED WHERE konto_nr IS NOT NULL AND konto_nr <> 0"));
    std::map<std::int64_t, AccountSums> sums;
    while (qryUpdateSaldosAccounts.next()) {
        AccountSums& s = sums[wholeNumber(qryUpdateSaldosAccounts.value(0))];
        addChecked(s.saldo, ledgerAmount(qryUpdateSaldosAccounts.value(1)));
        addChecked(s.fwSaldo, ledgerAmount(qryUpdateSaldosAccounts.value(2)));
    }
    Query qryUpdateSaldoAccount(db, QStringLiteral(
        "UPDATE Konto SET Saldo = :S, FW_SALDO = :WS WHERE Konto_Nr = :K"));
    for (const auto& [konto, s] : sums) {
        qryUpdateSaldoAccount.bind(QStringLiteral("S"), Money::fromRaw(s.saldo))
            .bind(QStringLiteral("WS"), Money::fromRaw(s.fwSaldo))
            .bind(QStringLiteral("K"), konto);
        qryUpdateSaldoAccount.exec();
    }
    tx.commit();
}
