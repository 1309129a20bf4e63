#pragma once

#include "platform/ui/GridRoles.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

// The pieces of SQL a grid model that filters in SQL builds from its columns.
// Only column expressions from the program's own schema go into the text; what
// the person typed is bound as a parameter.

// A name from the program's own schema (never from input) as a quoted SQL identifier.
QString GridIdent(const QString& name);
// The text a cell of that kind shows (dd.MM.yyyy, 1'234.50, no "e"), computed in
// SQL so that the filter row matches what the grid shows.
QString GridShownSql(const QString& column, ColumnKind kind);
// The column as the grid orders it: text without regard to case.
QString GridSortSql(const QString& column, ColumnKind kind);
// "shown matches :param" for a filter text; bind GridMatchPattern(text) to param.
QString GridMatchSql(const QString& shown, const QString& text, const QString& param);
QString GridMatchPattern(const QString& text);
// "the shown text of any of the columns matches :param" for a search over
// several columns (expressions and their kinds); bind GridMatchPattern(text) to
// param. A match never spans two columns.
QString GridMatchAnySql(const std::vector<std::pair<QString, ColumnKind>>& columns, const QString& text, const QString& param);

class DbError;
class Query;
// Whether a failed statement is SQLite's integer sum refusing to wrap: the sum
// is beyond any amount.
bool GridSumOverflowed(const DbError& e);
// Steps a query whose first column is a footer sum and returns it in
// ten-thousandths, 0 when no row was summed. Throws MoneyOverflow when the sum is
// beyond any amount and DbError when the query fails otherwise.
std::int64_t GridFooterSum(Query& q);
