#include "data/Keys.h"

int NextIdQuery::next(const QString& Table_Name)
{
    // qryGetPrevID; the comparison is the default BINARY collation, so case counts.
    if (!q_)
        q_.emplace(db_, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = :TableName"));
    Query& q = *q_;
    q.reset();
    q.bind(1, Table_Name);
    const bool found = q.next() && !q.isNull(QStringLiteral("seq"));
    const int id = found ? static_cast<int>(q.integer(QStringLiteral("seq")) + 1) : 1;
    q.reset();
    return id;
}

int GetNextID(Connection& db, const QString& Table_Name) { return NextIdQuery(db).next(Table_Name); }
