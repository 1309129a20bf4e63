#pragma once

#include "data/Money.h"

#include <cstdint>
#include <map>

class Connection;
class Query;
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

// The ledger rows a command is about to remove, summed per account: taken before
// the rows go, so that their balances can follow them.
struct RemovedLedgerRows {
    struct Sums {
        Money saldo;    // of SHBasis
        Money fwSaldo;  // of SH
    };
    std::map<std::int64_t, Sums> byAccount;

    // Adds the rows the query yields (columns Konto_Nr, SHBasis, SH), each amount
    // read by the ledger's one rule. Throws DbError for an amount that is no
    // number or a sum beyond the range of amounts.
    void add(Query& rows);
};

// The incremental form of UpdateSaldos for a command that removed ledger rows
// (Delete booking, the delete that completes an edit): moves the balances of
// exactly the accounts whose rows went back by their sums; an account left
// without ledger rows shows 0, whatever it showed before. So the balances are
// those UpdateSaldos and the zeroing of empty accounts give whenever they were up
// to date, and nothing costs more as the ledger grows. Runs in the caller's
// transaction (a savepoint); a balance beyond the range of amounts throws
// DbError and changes nothing.
void UpdateSaldosOfRemovedRows(Connection& db, TDataModule1& dm, const RemovedLedgerRows& removed);
