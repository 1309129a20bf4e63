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
        insert_.bind(QStringLiteral("ID"), ids_.next(QStringLiteral("BUDGET")));
        insert_.bind(QStringLiteral("A"), account);
        insert_.bind(QStringLiteral("Y"), year);
        insert_.bind(QStringLiteral("M"), month);
        insert_.exec();
    }
}
