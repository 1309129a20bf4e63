#pragma once

#include <QString>

class Connection;

// The key for the next insert into the named table: its sqlite_sequence value
// plus one, or 1 when the table has never had a row. The name is matched exactly
// as stored there (callers pass "BUCHUNG", "LieferAdresse", ...). Never writes.
int GetNextID(Connection& db, const QString& Table_Name);
