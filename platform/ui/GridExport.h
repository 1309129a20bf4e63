#pragma once

#include "platform/Spreadsheet.h"

#include <QString>
#include <vector>

class DataGrid;
class QAbstractItemModel;
class QWidget;
class Ui;

// A grid as a sheet: the columns the user sees, in their order, and every row
// the filter leaves, all groups and detail levels expanded, each cell typed by
// its column's kind (amounts, dates, numbers, flags, text).
struct GridSheet {
    QStringList headers;
    std::vector<SheetRow> rows;
};
GridSheet SheetOfGrid(const DataGrid& grid);
// Every column of a model (the pivot views).
GridSheet SheetOfModel(const QAbstractItemModel& model);

// "Export to Excel": asks for the file, finds the grid named acxGrid in the
// window that asks and writes it. Nothing is written when the user cancels or
// the window has no such grid; a file that cannot be written is reported.
void ExcelExport(Ui& ui, QWidget* window, const QString& acxGrid, const QString& folder);
// The same for a grid the caller already holds, exported under the name acxGrid.
void ExcelExport(Ui& ui, const DataGrid& grid, const QString& acxGrid, const QString& folder);
// The same for a sheet the caller made (the pivot views, every group expanded).
void ExcelExport(Ui& ui, const GridSheet& sheet, const QString& acxGrid, const QString& folder);
// Writes the sheet to the file; false after the failure was reported.
bool ExportSheet(Ui& ui, const GridSheet& sheet, const QString& sheetName, const QString& chosenFile);
