#include "ledger/Balances.h"

#include "data/Db.h"

#include <map>

namespace {
// The one place a ledger amount becomes money.
Money ledgerAmount(const SqlValue& v)
{
    const SqlMoney m = MoneyFromSqlValue(v);
    switch (m.status) {
    case SqlMoney::Ok:
    case SqlMoney::Null:
        return m.value;
    case SqlMoney::NotANumber:
        throw DbError(QStringLiteral("an amount of the ledger is not a number"));
    case SqlMoney::OutOfRange:
        break;
    }
    throw DbError(QStringLiteral("an amount of the ledger is too large"));
}

struct AccountSums {
    Money saldo;
    Money fwSaldo;
};
}  // namespace

void UpdateSaldos(Connection& db)
{
    Transaction tx(db);
    // One pass over the ledger rows in table order, summed per account here: reading
    // them through the account index would fetch every row by its rowid.
    Query qryUpdateSaldosAccounts(db, QStringLiteral(
        "SELECT konto_nr, shbasis, sh FROM kontoposition NOT INDEXED WHERE konto_nr IS NOT NULL AND konto_nr <> 0"));
    std::map<std::int64_t, AccountSums> sums;
    try {
        while (qryUpdateSaldosAccounts.next()) {
            const SqlValue konto = qryUpdateSaldosAccounts.value(0);
            const auto* nr = std::get_if<std::int64_t>(&konto.storage());
            AccountSums& s = sums[nr ? *nr : konto.toVariant().toLongLong()];
            s.saldo += ledgerAmount(qryUpdateSaldosAccounts.value(1));
            s.fwSaldo += ledgerAmount(qryUpdateSaldosAccounts.value(2));
        }
    } catch (const MoneyOverflow&) {
        throw DbError(QStringLiteral("a balance is beyond the range of amounts"));
    }
    Query qryUpdateSaldoAccount(db, QStringLiteral(
        "UPDATE Konto SET Saldo = :S, FW_SALDO = :WS WHERE Konto_Nr = :K"));
    for (const auto& [konto, s] : sums) {
        qryUpdateSaldoAccount.bind(QStringLiteral("S"), s.saldo)
            .bind(QStringLiteral("WS"), s.fwSaldo)
            .bind(QStringLiteral("K"), konto);
        qryUpdateSaldoAccount.exec();
    }
    tx.commit();
}
