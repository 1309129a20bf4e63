#pragma once

#include <Qt>

// Roles shared by the grid models and DataGrid.
namespace GridRole {
// headerData: the column's name (DisplayRole is its caption). data: the cell's column name.
inline constexpr int ColumnName = Qt::UserRole;
// data: the raw value (sorting, sums, value()): qint64 ten-thousandths for money,
// QDate for dates, qint64 for integers and flags, QString for text.
inline constexpr int Raw = Qt::UserRole + 1;
// data: true on group header rows of a grouped model.
inline constexpr int IsGroup = Qt::UserRole + 2;
// headerData and data: the ColumnKind (int) of the column.
inline constexpr int Kind = Qt::UserRole + 3;
// data: true on the caption row a master/detail model puts above each detail block.
inline constexpr int IsDetailHeader = Qt::UserRole + 4;
// data: text the filter row matches when it differs from the shown text.
inline constexpr int FilterText = Qt::UserRole + 5;
// data: a key that names a top-level row across re-reads of a model that reads on demand.
inline constexpr int RowKey = Qt::UserRole + 6;
}

// Code: a text code such as a currency or a VAT code, where the stored
// "no value" marker "e" (like empty and a single blank) shows as an empty cell.
enum class ColumnKind { Text, Integer, Money, Date, Flag, Code };
