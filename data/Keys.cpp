#include "data/Keys.h"

#include "data/Db.h"

int GetNextID(Connection& db, const QString& Table_Name)
{
    // qryGetPrevID; the comparison is the default BINARY collation, so case counts.
    Query qryGetPrevID(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = :TableName"));
    qryGetPrevID.bind(QStringLiteral("TableName"), Table_Name);
    if (!qryGetPrevID.next() || qryGetPrevID.isNull(QStringLiteral("seq")))
        return 1;
    return static_cast<int>(qryGetPrevID.integer(QStringLiteral("seq")) + 1);
}
