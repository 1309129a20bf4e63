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

using AccountSums = RemovedLedgerRows::Sums;
using SumsByAccount = std::map<std::int64_t, AccountSums>;

// An account number as the ledger stores it, one that is no number read as 0.
std::int64_t accountOf(const SqlValue& konto)
{
    const auto* nr = std::get_if<std::int64_t>(&konto.storage());
    return nr ? *nr : konto.toVariant().toLongLong();
}

void addAmounts(AccountSums& s, const SqlValue& shBasis, const SqlValue& sh)
{
    s.saldo += ledgerAmount(shBasis);
    s.fwSaldo += ledgerAmount(sh);
}

// Sums the rows the query yields (columns Konto_Nr, SHBasis, SH) per account; a
// row without an account (0) is passed over, so that no balance ever reaches the
// group placeholders. Throws DbError for an amount that is no number or a sum beyond the range
// of amounts.
void sumPerAccount(Query& rows, SumsByAccount& sums)
{
    try {
        while (rows.next()) {
            const std::int64_t konto = accountOf(rows.value(0));
            if (konto == 0)
                continue;
            addAmounts(sums[konto], rows.value(1), rows.value(2));
        }
    } catch (const MoneyOverflow&) {
        throw DbError(QStringLiteral("a balance is beyond the range of amounts"));
    }
}

void setBalances(Query& set, std::int64_t konto, const AccountSums& s)
{
    set.reset();
    set.bind(QStringLiteral("S"), s.saldo).bind(QStringLiteral("WS"), s.fwSaldo).bind(QStringLiteral("K"), konto);
    set.exec();
}

// Moves the stored balances of the accounts by the sums of rows that came
// (`rowsWent` false) or went (true), so that the cost follows the rows, not the
// books. `otherRows` (bound but for :K) tells whether an account's ledger holds
// rows besides those: one that holds none gets what its rows sum to now (the new
// rows, or 0), whatever it showed before, as the full recomputation would give.
// The change is checked against the stored balances, which SQLite would
// otherwise turn into a real without a word on an overflow.
void moveBalances(Connection& db, TDataModule1& dm, const SumsByAccount& change, Query& otherRows, bool rowsWent)
{
    Query stored(db, QStringLiteral("SELECT Saldo, FW_Saldo FROM KONTO WHERE Konto_Nr = :K"));
    Query set(db, QStringLiteral("UPDATE Konto SET Saldo = :S, FW_SALDO = :WS WHERE Konto_Nr = :K"));
    try {
        for (const auto& [konto, d] : change) {
            otherRows.reset();
            otherRows.bind(QStringLiteral("K"), konto);
            if (!otherRows.next()) {
                setBalances(set, konto, rowsWent ? AccountSums{} : d);
                continue;
            }
            const AccountSums move = rowsWent ? AccountSums{Money() - d.saldo, Money() - d.fwSaldo} : d;
            stored.reset();
            stored.bind(QStringLiteral("K"), konto);
            while (stored.next()) {
                (void)(ledgerAmount(stored.value(0)) + move.saldo);
                (void)(ledgerAmount(stored.value(1)) + move.fwSaldo);
            }
            dm.QryUpdateKontoSaldo(int(konto), move.saldo);
            dm.QryUpdateKontoFWSaldo(int(konto), move.fwSaldo);
        }
    } catch (const MoneyOverflow&) {
        throw DbError(QStringLiteral("a balance is beyond the range of amounts"));
    }
}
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
    SumsByAccount sums;
    try {
        while (qryUpdateSaldosAccounts.next()) {
            const SqlValue konto = qryUpdateSaldosAccounts.value(0);
            AccountSums& s = sums[accountOf(konto)];
            if (qryUpdateSaldosAccounts.value(3).toVariant().toInt() == 0) {
                addAmounts(s, qryUpdateSaldosAccounts.value(1), qryUpdateSaldosAccounts.value(2));
                continue;
            }
            accountRows.reset();
            accountRows.bind(QStringLiteral("K"), konto);
            while (accountRows.next())
                addAmounts(s, accountRows.value(0), accountRows.value(1));
        }
    } catch (const MoneyOverflow&) {
        throw DbError(QStringLiteral("a balance is beyond the range of amounts"));
    }
    Query qryUpdateSaldoAccount(db, QStringLiteral(
        "UPDATE Konto SET Saldo = :S, FW_SALDO = :WS WHERE Konto_Nr = :K"));
    for (const auto& [konto, s] : sums) {
        if (konto == 0)
            continue;  // a number that is no number: never the group placeholders
        setBalances(qryUpdateSaldoAccount, konto, s);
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
    SumsByAccount added;
    sumPerAccount(rows, added);
    Query earlier(db, QStringLiteral("SELECT 1 FROM KONTOPOSITION WHERE Konto_Nr = :K AND rowid <= :R LIMIT 1"));
    earlier.bind(QStringLiteral("R"), lastRowBefore);
    moveBalances(db, dm, added, earlier, false);
    tx.commit();
}

void RemovedLedgerRows::add(Query& rows)
{
    sumPerAccount(rows, byAccount);
}

void UpdateSaldosOfRemovedRows(Connection& db, TDataModule1& dm, const RemovedLedgerRows& removed)
{
    Transaction tx(db);
    Query left(db, QStringLiteral("SELECT 1 FROM KONTOPOSITION WHERE Konto_Nr = :K LIMIT 1"));
    moveBalances(db, dm, removed.byAccount, left, true);
    tx.commit();
}
