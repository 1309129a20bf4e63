#include "platform/ui/PagedGridModel.h"

#include <QStringList>

QString GridPageStatement(const GridTableSql& table, const QString& filter, const QString& sort, bool descending,
                          const GridPos* from, bool inclusive, bool backwards)
{
    QStringList where;
    if (!filter.isEmpty())
        where << filter;
    // Keyset paging: a page starts after the last row read, by (sort value, key).
    // Ties keep the key order in both directions; NULLs come first ascending,
    // last descending. Backwards the order is reversed and a page ends before the
    // first row held.
    const QString& k = table.key;
    // The order read runs downwards when exactly one of descending and backwards holds.
    const bool down = descending != backwards;
    const QString desc = QStringLiteral(" DESC");
    const QString orEqual = inclusive ? QStringLiteral("=") : QString();
    QString order;
    if (sort.isEmpty()) {
        order = k + (down ? desc : QString());
        if (from)
            where << k + (down ? QStringLiteral(" <") : QStringLiteral(" >")) + orEqual + QStringLiteral(" :grid_lk");
    } else {
        const QString s = QLatin1Char('(') + sort + QLatin1Char(')');
        order = s + (down ? desc : QString()) + QStringLiteral(", ") + k + (backwards ? desc : QString());
        if (from) {
            // Within one sort value the keys run upwards forwards and downwards backwards.
            const QString tie = k + (backwards ? QStringLiteral(" <") : QStringLiteral(" >")) + orEqual + QStringLiteral(" :grid_lk");
            QString cond;
            if (!down)
                cond = from->sort.isNull() ? QStringLiteral("((%1 IS NULL AND %2) OR %1 IS NOT NULL)")
                                           : QStringLiteral("(%1 > :grid_ls OR (%1 = :grid_ls AND %2))");
            else
                cond = from->sort.isNull() ? QStringLiteral("(%1 IS NULL AND %2)")
                                           : QStringLiteral("(%1 < :grid_ls OR (%1 = :grid_ls AND %2) OR %1 IS NULL)");
            where << cond.arg(s, tie);
        }
    }
    QString sql = table.select;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT :grid_limit");
    return sql;
}

void GridBindPage(Query& q, const GridPos* from, bool byKey, int limit)
{
    if (from) {
        q.bind(QStringLiteral("grid_lk"), from->key);
        if (!byKey && !from->sort.isNull())
            q.bind(QStringLiteral("grid_ls"), from->sort);
    }
    q.bind(QStringLiteral("grid_limit"), limit);
}
