#pragma once

class Connection;

// Recomputes the balances of every account that has ledger rows: Saldo becomes
// the sum of its SHBasis and FW_Saldo the sum of its SH. An account whose rows
// carry no signed amounts (the opening-balance accounts) gets 0. Accounts without
// ledger rows keep their stored balances; the group placeholder rows (Konto_Nr 0)
// are never written. The chart cache is not reloaded.
//
// Runs in one transaction (a savepoint inside the caller's). Not guarded: a
// database error reaches the caller as DbError and nothing is changed.
void UpdateSaldos(Connection& db);
