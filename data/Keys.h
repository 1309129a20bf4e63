#pragma once

#include "data/Db.h"

#include <QString>
#include <optional>

// The key for the next insert into the named table: its sqlite_sequence value
// plus one, or 1 when the table has never had a row. The name is matched exactly
// as stored there (callers pass "BUCHUNG", "LieferAdresse", ...). Never writes.
int GetNextID(Connection& db, const QString& Table_Name);

// The same lookup with its statement kept, for writers that allocate many keys.
class NextIdQuery {
public:
    explicit NextIdQuery(Connection& db) : db_(db) {}
    int next(const QString& Table_Name);

private:
    Connection& db_;
    std::optional<Query> q_;
};
