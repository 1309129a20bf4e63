#include "ledger/Balances.h"

#include "data/Db.h"

void UpdateSaldos(Connection& db)
{
    Transaction tx(db);
    Query qryUpdateSaldosAccounts(db, QStringLiteral(
        "SELECT konto_nr, sum(shbasis) AS SumAccount, sum(sh) AS SumFWAccount FROM kontoposition "
        "WHERE konto_nr IS NOT NULL AND konto_nr <> 0 GROUP BY konto_nr"));
    Query qryUpdateSaldoAccount(db, QStringLiteral(
        "UPDATE Konto SET Saldo = :S, FW_SALDO = :WS WHERE Konto_Nr = :K"));
    while (qryUpdateSaldosAccounts.next()) {
        qryUpdateSaldoAccount.bind(QStringLiteral("S"), qryUpdateSaldosAccounts.money(QStringLiteral("SumAccount")))
            .bind(QStringLiteral("WS"), qryUpdateSaldosAccounts.money(QStringLiteral("SumFWAccount")))
            .bind(QStringLiteral("K"), qryUpdateSaldosAccounts.integer(QStringLiteral("konto_nr")));
        qryUpdateSaldoAccount.exec();
    }
    tx.commit();
}
