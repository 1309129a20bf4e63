#pragma once

#include "data/Db.h"
#include "data/Keys.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

// Writes budget rows (BUDGET and VALUE 0) of accounts for the given months, each
// row under the key GetNextID gives for "BUDGET". Statements are prepared once.
class BudgetRowWriter {
public:
    explicit BudgetRowWriter(Connection& db);
    void write(int account, const std::vector<std::pair<int, QString>>& months);

private:
    NextIdQuery ids_;
    Query insert_;
};

// Writes the planned amount (BUDGET) or the actual amount (VALUE) of one budget
// row, found by its key. Statements are prepared once.
class BudgetRowUpdate {
public:
    explicit BudgetRowUpdate(Connection& db);
    void setBudget(std::int64_t id, Money budget);
    void setValue(std::int64_t id, Money value);

private:
    Query budget_;
    Query value_;
};
