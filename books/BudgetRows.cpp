/*
 * Writes BUDGET rows through statements prepared once in the constructors and reused for every
 * row. BudgetRowWriter inserts one row per (year, month) pair with both amounts 0, under a key
 * drawn from its ID query. BudgetRowUpdate sets BUDGET or VALUE of one row by its key. Each call
 * resets its statement before binding.
 */
#include "books/BudgetRows.h"

BudgetRowWriter::BudgetRowWriter(Connection& db)
    : ids_(db),
      insert_(db, QStringLiteral("INSERT INTO BUDGET (ID, ACCOUNT_ID, YEAR, MONTH, BUDGET, VALUE) VALUES (:ID, :A, :Y, :M, 0, 0)"))
{
}

void BudgetRowWriter::write(int account, const std::vector<std::pair<int, QString>>& months)
{
    for (const auto& [year, month] : months) {
        insert_.reset();
        // A key is drawn per month just before its insert; an empty months list draws none and
        // writes nothing.
        insert_.bind(QStringLiteral("ID"), ids_.next(QStringLiteral("BUDGET")));
        insert_.bind(QStringLiteral("A"), account);
        insert_.bind(QStringLiteral("Y"), year);
        insert_.bind(QStringLiteral("M"), month);
        insert_.exec();
    }
}

BudgetRowUpdate::BudgetRowUpdate(Connection& db)
    : budget_(db, QStringLiteral("UPDATE BUDGET SET BUDGET = :B WHERE ID = :ID")),
      value_(db, QStringLiteral("UPDATE BUDGET SET VALUE = :V WHERE ID = :ID"))
{
}

void BudgetRowUpdate::setBudget(std::int64_t id, Money budget)
{
    budget_.reset();
    budget_.bind(QStringLiteral("B"), budget);
    budget_.bind(QStringLiteral("ID"), SqlValue(static_cast<long long>(id)));
    budget_.exec();
}

void BudgetRowUpdate::setValue(std::int64_t id, Money value)
{
    value_.reset();
    value_.bind(QStringLiteral("V"), value);
    value_.bind(QStringLiteral("ID"), SqlValue(static_cast<long long>(id)));
    value_.exec();
}
