#pragma once

#include <cstdint>

class Connection;
class TDataModule1;

// Recomputes the balances of every account that has ledger rows: Saldo becomes
// the sum of its SHBasis and FW_Saldo the sum of its SH. An account whose rows
// carry no signed amounts (the opening-balance accounts) gets 0. Accounts without
// ledger rows keep their stored balances; the group placeholder rows (Konto_Nr 0)
// are never written. The chart cache is not reloaded.
//
// Runs in one transaction (a savepoint inside the caller's). Not guarded: a
// database error reaches the caller as DbError and nothing is changed.
void UpdateSaldos(Connection& db);

// The last ledger row's rowid (0 for an empty ledger): taken before a posting, it
// marks the rows the posting writes.
std::int64_t LastLedgerRow(Connection& db);

// The incremental form of UpdateSaldos for a posting that only added ledger rows
// (a Save in direct mode): adds the rows written after `lastRowBefore` to the
// balances of their accounts through the data module's incremental updates, so
// the cost does not grow with the books; an account that had no ledger rows
// before gets the sum of its new rows, as UpdateSaldos gives it. So the balances
// are those UpdateSaldos gives whenever they were up to date before the posting.
// One transaction; a balance beyond the range of amounts throws DbError and
// changes nothing.
void UpdateSaldosOfNewRows(Connection& db, TDataModule1& dm, std::int64_t lastRowBefore);
