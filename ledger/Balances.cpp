#include "ledger/Balances.h"

#include "data/DataModule.h"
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
    // The sums per account come from the covering ledger index alone, in account
    // order. SQLite sums integers exactly and fails on an overflow; an account
    // with an amount stored as text or real is summed row by row here instead, so
    // such a value is read by the same rule as everywhere else. Such a value makes
    // SQLite's sum a real, so the sums themselves tell, with no test per row.
    Query qryUpdateSaldosAccounts(db, QStringLiteral(
        "SELECT Konto_Nr, SUM(SHBasis), SUM(SH),"
        " typeof(SUM(SHBasis)) NOT IN ('integer', 'null') OR typeof(SUM(SH)) NOT IN ('integer', 'null')"
        " FROM KONTOPOSITION WHERE Konto_Nr IS NOT NULL AND Konto_Nr <> 0 GROUP BY Konto_Nr"));
    Query accountRows(db, QStringLiteral("SELECT SHBasis, SH FROM KONTOPOSITION WHERE Konto_Nr = :K"));
    std::map<std::int64_t, AccountSums> sums;
    try {
        while (qryUpdateSaldosAccounts.next()) {
            const SqlValue konto = qryUpdateSaldosAccounts.value(0);
            const auto* nr = std::get_if<std::int64_t>(&konto.storage());
            AccountSums& s = sums[nr ? *nr : konto.toVariant().toLongLong()];
            if (qryUpdateSaldosAccounts.value(3).toVariant().toInt() == 0) {
                s.saldo += ledgerAmount(qryUpdateSaldosAccounts.value(1));
                s.fwSaldo += ledgerAmount(qryUpdateSaldosAccounts.value(2));
                continue;
            }
            accountRows.reset();
            accountRows.bind(QStringLiteral("K"), konto);
            while (accountRows.next()) {
                s.saldo += ledgerAmount(accountRows.value(0));
                s.fwSaldo += ledgerAmount(accountRows.value(1));
            }
        }
    } catch (const MoneyOverflow&) {
        throw DbError(QStringLiteral("a balance is beyond the range of amounts"));
    }
    Query qryUpdateSaldoAccount(db, QStringLiteral(
        "UPDATE Konto SET Saldo = :S, FW_SALDO = :WS WHERE Konto_Nr = :K"));
    for (const auto& [konto, s] : sums) {
        if (konto == 0)
            continue;  // a number that is no number: never the group placeholders
        qryUpdateSaldoAccount.bind(QStringLiteral("S"), s.saldo)
            .bind(QStringLiteral("WS"), s.fwSaldo)
            .bind(QStringLiteral("K"), konto);
        qryUpdateSaldoAccount.exec();
    }
    tx.commit();
}

std::int64_t LastLedgerRow(Connection& db)
{
    return db.scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM KONTOPOSITION")).toVariant().toLongLong();
}

void UpdateSaldosOfNewRows(Connection& db, TDataModule1& dm, std::int64_t lastRowBefore)
{
    Transaction tx(db);
    Query rows(db, QStringLiteral("SELECT Konto_Nr, SHBasis, SH FROM KONTOPOSITION WHERE rowid > :R"
                                  " AND Konto_Nr IS NOT NULL AND Konto_Nr <> 0"));
    rows.bind(QStringLiteral("R"), lastRowBefore);
    std::map<std::int64_t, AccountSums> deltas;
    try {
        while (rows.next()) {
            const SqlValue konto = rows.value(0);
            const auto* nr = std::get_if<std::int64_t>(&konto.storage());
            AccountSums& s = deltas[nr ? *nr : konto.toVariant().toLongLong()];
            s.saldo += ledgerAmount(rows.value(1));
            s.fwSaldo += ledgerAmount(rows.value(2));
        }
        Query stored(db, QStringLiteral("SELECT Saldo, FW_Saldo FROM KONTO WHERE Konto_Nr = :K"));
        Query earlier(db, QStringLiteral("SELECT 1 FROM KONTOPOSITION WHERE Konto_Nr = :K AND rowid <= :R LIMIT 1"));
        Query set(db, QStringLiteral("UPDATE Konto SET Saldo = :S, FW_SALDO = :WS WHERE Konto_Nr = :K"));
        for (const auto& [konto, d] : deltas) {
            if (konto == 0)
                continue;
            // An account without earlier ledger rows keeps no stored balance: the
            // full recomputation would make it the sum of the new rows alone.
            earlier.reset();
            earlier.bind(QStringLiteral("K"), konto).bind(QStringLiteral("R"), lastRowBefore);
            if (!earlier.next()) {
                set.reset();
                set.bind(QStringLiteral("S"), d.saldo).bind(QStringLiteral("WS"), d.fwSaldo).bind(QStringLiteral("K"), konto);
                set.exec();
                continue;
            }
            // The stored balances plus the change must stay amounts; SQLite would
            // turn an overflowing sum into a real without a word.
            stored.reset();
            stored.bind(QStringLiteral("K"), konto);
            while (stored.next()) {
                (void)(ledgerAmount(stored.value(0)) + d.saldo);
                (void)(ledgerAmount(stored.value(1)) + d.fwSaldo);
            }
            dm.QryUpdateKontoSaldo(int(konto), d.saldo);
            dm.QryUpdateKontoFWSaldo(int(konto), d.fwSaldo);
        }
    } catch (const MoneyOverflow&) {
        throw DbError(QStringLiteral("a balance is beyond the range of amounts"));
    }
    tx.commit();
}

void RemovedLedgerRows::add(Query& rows)
{
    try {
        while (rows.next()) {
            const SqlValue konto = rows.value(0);
            const auto* nr = std::get_if<std::int64_t>(&konto.storage());
            const std::int64_t k = nr ? *nr : konto.toVariant().toLongLong();
            if (k == 0)
                continue;  // no account: never the group placeholders
            Sums& s = byAccount[k];
            s.saldo += ledgerAmount(rows.value(1));
            s.fwSaldo += ledgerAmount(rows.value(2));
        }
    } catch (const MoneyOverflow&) {
        throw DbError(QStringLiteral("a balance is beyond the range of amounts"));
    }
}

void UpdateSaldosOfRemovedRows(Connection& db, TDataModule1& dm, const RemovedLedgerRows& removed)
{
    Transaction tx(db);
    Query left(db, QStringLiteral("SELECT 1 FROM KONTOPOSITION WHERE Konto_Nr = :K LIMIT 1"));
    Query stored(db, QStringLiteral("SELECT Saldo, FW_Saldo FROM KONTO WHERE Konto_Nr = :K"));
    Query zero(db, QStringLiteral("UPDATE KONTO SET Saldo = 0, FW_Saldo = 0 WHERE Konto_Nr = :K"));
    try {
        for (const auto& [konto, d] : removed.byAccount) {
            left.reset();
            left.bind(QStringLiteral("K"), konto);
            if (!left.next()) {
                // Nothing is left to sum: the account shows 0, as Delete booking promises.
                zero.reset();
                zero.bind(QStringLiteral("K"), konto);
                zero.exec();
                continue;
            }
            // The change is checked against the stored balances, which SQLite would
            // otherwise turn into a real without a word on an overflow.
            const Money saldo = Money() - d.saldo;
            const Money fwSaldo = Money() - d.fwSaldo;
            stored.reset();
            stored.bind(QStringLiteral("K"), konto);
            while (stored.next()) {
                (void)(ledgerAmount(stored.value(0)) + saldo);
                (void)(ledgerAmount(stored.value(1)) + fwSaldo);
            }
            dm.QryUpdateKontoSaldo(int(konto), saldo);
            dm.QryUpdateKontoFWSaldo(int(konto), fwSaldo);
        }
    } catch (const MoneyOverflow&) {
        throw DbError(QStringLiteral("a balance is beyond the range of amounts"));
    }
    tx.commit();
}
