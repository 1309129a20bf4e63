#pragma once

#include "platform/PivotTable.h"
#include "platform/ui/GridExport.h"

#include <QAbstractItemModel>
#include <QWidget>

class QChart;
class QChartView;
class QTreeView;

// A pivot as a tree model: the row nodes as a tree (the grand-total row last at
// the top level), one column for the row values and one per visible pivot
// column. Cells carry the grid roles (raw money, kind, group rows), so print and
// export take them as they take any grid.
class PivotItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit PivotItemModel(PivotTable& pivot, QObject* parent = nullptr);

    // The pivot changed (new records, columns expanded or collapsed).
    void reload();
    int rowNodeOf(const QModelIndex& index) const;
    int columnNodeOf(int column) const;  // -1 for the row values' column
    QModelIndex indexOfNode(int rowNode, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    PivotTable& pivot_;
    std::vector<int> columns_;
};

// The pivot grid with its bar chart: the tree of rows (expand and collapse by
// row), the columns (a double click on a column's header collapses it into its
// total or expands it again), several cells selectable, and a chart of the
// selected cells or, with none, of the grand-total row.
class PivotGrid : public QWidget {
    Q_OBJECT
public:
    PivotGrid(Qt::Orientation chartSide, QWidget* parent = nullptr);

    PivotTable& pivot() { return pivot_; }
    PivotItemModel* model() const { return model_; }
    QTreeView* view() const { return view_; }
    QChart* chart() const { return chart_; }
    const PivotChartData& chartData() const { return chartData_; }

    // After the pivot was loaded: shows it as its nodes are expanded.
    void reload();
    void expandAll();
    // Toggles the column node behind a grid column (not a leaf, not the grand total).
    void toggleColumn(int column);
    // Every row and column expanded, as the export writes it; the grid stays as it is.
    GridSheet sheetExpanded();
    void updateChart();

private:
    void applyRowExpansion(const QModelIndex& parent);

    PivotTable pivot_;
    PivotItemModel* model_ = nullptr;
    QTreeView* view_ = nullptr;
    QChartView* chartView_ = nullptr;
    QChart* chart_ = nullptr;
    PivotChartData chartData_;
};
