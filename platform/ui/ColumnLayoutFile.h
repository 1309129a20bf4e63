#pragma once

#include <QString>
#include <QStringList>

class DataGrid;

// The width, visibility and place of some of a grid's columns in a layout file of
// their own, one group per column name, for the grid levels that the grid's own
// layout does not hold.
bool SaveColumnLayout(const DataGrid& grid, const QStringList& columns, const QString& file);
// Columns the file does not name keep their layout; false when there is no file.
bool RestoreColumnLayout(DataGrid& grid, const QStringList& columns, const QString& file);
