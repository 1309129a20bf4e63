#pragma once

#include "data/Db.h"
#include "data/Keys.h"

#include <QString>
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
