#pragma once

#include "data/Db.h"

#include <QString>
#include <utility>
#include <vector>

// Column/value pairs of one row to insert or update. Column names come from code.
using RowValues = std::vector<std::pair<QString, SqlValue>>;

// INSERT INTO table (cols...) VALUES (...) with every value bound.
void InsertRow(Connection& db, const QString& table, const RowValues& values);

// A table component: a table name, a remembered order ("IndexFieldNames", with ','
// or ';' between columns) and a remembered filter. Order and filter persist until
// the next user changes them, as every window that shares the component expects.
// Table names, orders and filters are fragments written in code; values reach SQL
// only as bound parameters.
class TableDataset {
public:
    TableDataset(QString tableName, QString order = QString()) : TableName(std::move(tableName)), IndexFieldNames(std::move(order)) {}

    QString TableName;
    QString IndexFieldNames;
    QString Filter;                      // SQL condition with :named parameters, or empty
    RowValues FilterParams;              // values for those parameters
    bool Filtered = false;

    void setFilter(const QString& condition, RowValues params = {})
    {
        Filter = condition;
        FilterParams = std::move(params);
        Filtered = !condition.isEmpty();
    }
    void clearFilter()
    {
        Filter.clear();
        FilterParams.clear();
        Filtered = false;
    }
    // Restores the state a freshly created component has.
    void resetState(const QString& order)
    {
        IndexFieldNames = order;
        clearFilter();
    }

    QString selectSql() const;
    // A query over the table with the current order and filter, ready for next().
    Query open(Connection& db) const;
    int count(Connection& db) const;

private:
    QString orderByClause() const;
};
