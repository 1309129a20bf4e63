/*
 * Builds the SQL that table components and row inserts run. InsertRow writes one INSERT with a
 * numbered placeholder per column. A component's SELECT and count statements come from its table
 * name, its remembered filter and its remembered order. Filter values are bound after preparing,
 * and only while the component is marked filtered, so a cleared filter leaves neither condition
 * nor values behind.
 */
#include "data/Dataset.h"

#include <QStringList>

void InsertRow(Connection& db, const QString& table, const RowValues& values)
{
    QStringList cols;
    QStringList params;
    for (int i = 0; i < int(values.size()); ++i) {
        cols << values[i].first;
        // Placeholders are numbered by position rather than named after columns, so a column name
        // never has to be a valid parameter name; two pairs give ':p0, :p1'.
        params << QStringLiteral(":p%1").arg(i);
    }
    Query q(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")),
                                                                    params.join(QStringLiteral(", "))));
    for (int i = 0; i < int(values.size()); ++i)
        q.bind(QStringLiteral(":p%1").arg(i), values[i].second);
    q.exec();
}

QString TableDataset::orderByClause() const
{
    QString o = IndexFieldNames;
    // Both separators work: 'Datum;Nr' and 'Datum, Nr' each become ' ORDER BY Datum, Nr', and
    // empty pieces are dropped.
    o.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList parts;
    for (const QString& p : o.split(QLatin1Char(','), Qt::SkipEmptyParts))
        parts << p.trimmed();
    return parts.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString TableDataset::selectSql() const
{
    QString sql = QStringLiteral("SELECT rowid AS rowid_, * FROM ") + TableName;
    if (Filtered && !Filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + Filter;
    sql += orderByClause();
    return sql;
}

Query TableDataset::open(Connection& db) const
{
    Query q(db, selectSql());
    if (Filtered)
        for (const auto& [n, v] : FilterParams)
            q.bind(n, v);
    return q;
}

int TableDataset::count(Connection& db) const
{
    QString sql = QStringLiteral("SELECT count(*) FROM ") + TableName;
    if (Filtered && !Filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + Filter;
    Query q(db, sql);
    if (Filtered)
        for (const auto& [n, v] : FilterParams)
            q.bind(n, v);
    q.next();
    return static_cast<int>(q.integer(QStringLiteral("count(*)")));
}
