#pragma once

#include "data/Db.h"
#include "data/Money.h"

#include <QDate>
#include <QString>
#include <vector>

// The months of a year as the budget rows name them, 1 for "January"; 0 for any other text.
int BudgetMonthNumber(const QString& englishName);

// Writes the actual amount of every expense account's budget rows for the months
// of the period from Von to Bis: the sum of the account's ledger amounts of that
// month, 0.00 for a month without rows. Each month counts from its first to its
// last day, so the months of a period that starts or ends inside a month are
// whole. A period over more than two calendar years gets no actual amounts. The
// sums come from one grouped query; everything is written in one transaction.
void FillBudgetActuals(Connection& db, QDate Von, QDate Bis);

// How the development dialog grows an account's budgets over its rows.
struct BudgetDevelopment {
    enum Mode { FinalValue, Percentage, Exponential };
    Mode mode = FinalValue;
    Money start;
    Money final;
    Money percent;  // 7.5 % is 7.5
};

// "Please enter the data!" or "Please enter the percentage!" for inputs the
// mode cannot work with; empty when they are fine.
QString DevelopmentInputMessage(const BudgetDevelopment& d);

// The budgets of n rows in row order, each rounded to cents (ties to even):
// towards the final value by a step rounded to cents, by a percentage of the
// starting value added per row, or compounded on the four-decimal running value.
// One row takes the starting value. Throws MoneyOverflow when a value is beyond
// the range of amounts.
std::vector<Money> DevelopedBudgets(const BudgetDevelopment& d, int n);

// Develops the budgets of one account's rows (in the order they were created) and
// writes them in one transaction. Returns the message that refused it (zero
// inputs, a value beyond the range of amounts) with nothing written, else empty.
// Database failures throw with nothing written.
QString DevelopBudgets(Connection& db, int account, const BudgetDevelopment& d);

// A budget typed into the grid: empty is 0.00; text that is no amount or an amount
// beyond the range is refused with its message and nothing is written. Returns
// the message, empty when the row was written.
QString WriteTypedBudget(Connection& db, std::int64_t budgetId, const QString& text);
