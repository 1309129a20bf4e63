/*
 * Builds a typed sheet from a grid or a model and writes it as an xlsx file. sheetOf reads each
 * column's header and kind. collect then walks the model depth first, fetching every pending row
 * under each parent and typing each cell through cellValue. SheetOfGrid does this over the model
 * GridRowsInFull gives for the grid, using its visible columns. Each ExcelExport overload asks for
 * a file name, then builds or takes the sheet and hands it to ExportSheet, which reports either
 * outcome through the ui.
 */
#include "platform/ui/GridExport.h"

#include "data/DbMessage.h"
#include "platform/Ui.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/GridRowsInFull.h"

#include <QDir>
#include <QHeaderView>
#include <QTreeView>
#include <optional>

namespace {
// A cell's own kind overrides its column's, so one column may mix kinds by row. Without a raw
// value the shown text is used, and empty text gives an empty cell. Text, Code and any kind
// outside the enum also take the shown text.
SheetValue cellValue(const QModelIndex& idx, int headerKind)
{
    const QVariant k = idx.data(GridRole::Kind);
    const int kind = k.isValid() ? k.toInt() : headerKind;
    const QVariant raw = idx.data(GridRole::Raw);
    const QString shown = idx.data(Qt::DisplayRole).toString();
    if (!raw.isValid() || raw.isNull())
        return shown.isEmpty() ? SheetValue() : SheetValue(shown);
    switch (ColumnKind(kind)) {
    case ColumnKind::Money:
        // Raw money is the qint64 integer amount, rebuilt directly rather than read back from its
        // formatted text.
        return Money::fromRaw(raw.toLongLong());
    case ColumnKind::Date:
        return raw.toDate();
    case ColumnKind::Integer:
        return std::int64_t(raw.toLongLong());
    case ColumnKind::Flag:
        return raw.toLongLong() != 0;
    case ColumnKind::Text:
    case ColumnKind::Code:
        break;
    }
    return shown.isEmpty() ? SheetValue() : SheetValue(shown);
}

void collect(const QAbstractItemModel& m, const QModelIndex& parent, const std::vector<int>& cols,
             const std::vector<int>& kinds, int depth, std::vector<SheetRow>& out)
{
    // fetchMore changes the model, hence the cast. Rows are fetched until none are pending, so
    // rowCount below counts them all.
    auto& model = const_cast<QAbstractItemModel&>(m);
    while (model.canFetchMore(parent))
        model.fetchMore(parent);
    for (int r = 0, n = m.rowCount(parent); r < n; ++r) {
        const QModelIndex first = m.index(r, 0, parent);
        SheetRow row;
        row.indent = depth;
        // Group rows and detail-header rows are set bold; depth becomes the indent, one level per
        // recursion.
        row.bold = first.data(GridRole::IsGroup).toBool() || first.data(GridRole::IsDetailHeader).toBool();
        for (size_t i = 0; i < cols.size(); ++i)
            row.cells.push_back(cellValue(m.index(r, cols[i], parent), kinds[i]));
        out.push_back(std::move(row));
        if (m.hasChildren(first))
            collect(m, first, cols, kinds, depth + 1, out);
    }
}

GridSheet sheetOf(const QAbstractItemModel& m, const std::vector<int>& cols)
{
    GridSheet s;
    std::vector<int> kinds;
    for (int c : cols) {
        s.headers << m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QVariant k = m.headerData(c, Qt::Horizontal, GridRole::Kind);
        // A column without a kind is treated as text.
        kinds.push_back(k.isValid() ? k.toInt() : int(ColumnKind::Text));
    }
    collect(m, QModelIndex(), cols, kinds, 0, s.rows);
    return s;
}
}  // namespace

GridSheet SheetOfGrid(const DataGrid& grid)
{
    const GridRowsInFull rows(grid);
    return sheetOf(rows.model(), grid.visibleColumns());
}

GridSheet SheetOfModel(const QAbstractItemModel& model)
{
    std::vector<int> cols;
    for (int c = 0; c < model.columnCount(); ++c)
        cols.push_back(c);
    return sheetOf(model, cols);
}

bool ExportSheet(Ui& ui, const GridSheet& sheet, const QString& sheetName, const QString& chosenFile)
{
    const QString file = SpreadsheetFileName(chosenFile);
    QString why;
    if (!WriteXlsx(file, sheetName, sheet.headers, sheet.rows, &why)) {
        ui.ShowMessage(QStringLiteral("Cannot write \"%1\": %2").arg(file, why));
        return false;
    }
    // The name may have changed (the extension), so the user is told where the file went.
    ui.ShowMessage(QStringLiteral("The table was exported to \"%1\".").arg(QDir::toNativeSeparators(file)));
    return true;
}

namespace {
std::optional<QString> chooseExportFile(Ui& ui, const QString& acxGrid, const QString& folder)
{
    const auto chosen = ui.SaveFile(QStringLiteral("Export in Excel-File"), folder, QStringLiteral("Excel-File (*.xlsx)"),
                                    acxGrid + QStringLiteral(".xlsx"));
    // A cancelled dialog and an empty name both count as no choice.
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return chosen;
}

void exportGrid(Ui& ui, const DataGrid& grid, const QString& acxGrid, const QString& chosenFile)
{
    GridSheet sheet;
    try {
        sheet = SheetOfGrid(grid);
    } catch (const DbError& e) {
        // The rows could not all be read: no file of a part of them.
        ui.ShowMessage(DbErrorText(e));
        return;
    }
    ExportSheet(ui, sheet, acxGrid, chosenFile);
}
}  // namespace

void ExcelExport(Ui& ui, QWidget* window, const QString& acxGrid, const QString& folder)
{
    // The file is asked for before the grid is looked up by object name, so a missing grid ends
    // silently after the dialog.
    const auto chosen = chooseExportFile(ui, acxGrid, folder);
    if (!chosen)
        return;
    const DataGrid* grid = window ? window->findChild<DataGrid*>(acxGrid) : nullptr;
    if (!grid)
        return;
    exportGrid(ui, *grid, acxGrid, *chosen);
}

void ExcelExport(Ui& ui, const DataGrid& grid, const QString& acxGrid, const QString& folder)
{
    if (const auto chosen = chooseExportFile(ui, acxGrid, folder))
        exportGrid(ui, grid, acxGrid, *chosen);
}

void ExcelExport(Ui& ui, const GridSheet& sheet, const QString& acxGrid, const QString& folder)
{
    if (const auto chosen = chooseExportFile(ui, acxGrid, folder))
        ExportSheet(ui, sheet, acxGrid, *chosen);
}
