/*
 * Shows a PivotTable as a tree of row groups next to a bar chart of the selected cells.
 * PivotItemModel stores each row node's number as its index's internal id, adds one extra
 * top-level row for the Root node after the top groups, puts row labels in column 0 and maps
 * columns 1..n to the visible column nodes taken at reload. PivotGrid owns the pivot and the
 * model; expanding or collapsing in the tree writes back into the pivot, and reload rebuilds the
 * model and then reapplies the pivot's expansion to the tree, so a pivot change shows only after
 * reload.
 */
#include "platform/ui/PivotGrid.h"

#include "platform/ui/Formats.h"
#include "platform/ui/GridRoles.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QTreeView>
#include <QValueAxis>
#include <algorithm>

// Holds a reference to the pivot, which must outlive the model.
PivotItemModel::PivotItemModel(PivotTable& pivot, QObject* parent) : QAbstractItemModel(parent), pivot_(pivot) {}

void PivotItemModel::reload()
{
    beginResetModel();
    // The column map is a snapshot; an empty pivot leaves only the label column.
    columns_ = pivot_.empty() ? std::vector<int>{} : pivot_.visibleColumns();
    endResetModel();
}

// An invalid index, the parent of top-level rows, gives -1.
int PivotItemModel::rowNodeOf(const QModelIndex& index) const { return index.isValid() ? int(index.internalId()) : -1; }

int PivotItemModel::columnNodeOf(int column) const
{
    // Column 0 and anything past the map give -1; e.g. column 2 maps to columns_[1].
    return column >= 1 && column <= int(columns_.size()) ? columns_[size_t(column - 1)] : -1;
}

QModelIndex PivotItemModel::indexOfNode(int rowNode, int column) const
{
    if (pivot_.empty() || rowNode < 0 || rowNode >= pivot_.nodeCount(PivotTable::Rows))
        return {};
    // Root sits just after the top-level groups: with 4 of them it is row 4.
    if (rowNode == PivotTable::Root)
        return createIndex(int(pivot_.node(PivotTable::Rows, PivotTable::Root).children.size()), column, quintptr(rowNode));
    const int parent = pivot_.node(PivotTable::Rows, rowNode).parent;
    const auto& siblings = pivot_.node(PivotTable::Rows, parent).children;
    // A node's row is its position among its parent's children.
    const int row = int(std::find(siblings.begin(), siblings.end(), rowNode) - siblings.begin());
    return createIndex(row, column, quintptr(rowNode));
}

QModelIndex PivotItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent))
        return {};
    const int parentNode = parent.isValid() ? int(parent.internalId()) : PivotTable::Root;
    const auto& kids = pivot_.node(PivotTable::Rows, parentNode).children;
    // A row one past the children only arises at the top level, where it is the Root row.
    const int node = row < int(kids.size()) ? kids[size_t(row)] : PivotTable::Root;
    return createIndex(row, column, quintptr(node));
}

QModelIndex PivotItemModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int node = int(child.internalId());
    // Root and top-level nodes both have the invisible root as parent.
    if (node == PivotTable::Root)
        return {};
    const int parent = pivot_.node(PivotTable::Rows, node).parent;
    if (parent == PivotTable::Root)
        return {};
    return indexOfNode(parent, 0);
}

int PivotItemModel::rowCount(const QModelIndex& parent) const
{
    if (pivot_.empty())
        return 0;
    if (!parent.isValid())
        return int(pivot_.node(PivotTable::Rows, PivotTable::Root).children.size()) + 1;
    // Only column 0 carries children, as tree views expect.
    if (parent.column() != 0)
        return 0;
    const int node = int(parent.internalId());
    return node == PivotTable::Root ? 0 : int(pivot_.node(PivotTable::Rows, node).children.size());
}

int PivotItemModel::columnCount(const QModelIndex&) const { return 1 + int(columns_.size()); }

QVariant PivotItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int node = int(index.internalId());
    // Root and every node with children are shown bold and reported as groups.
    const bool group = node == PivotTable::Root || !pivot_.isLeaf(PivotTable::Rows, node);
    if (role == GridRole::IsGroup)
        return group;
    if (role == Qt::FontRole && group) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (index.column() == 0) {
        if (role == Qt::DisplayRole || role == GridRole::Raw)
            return pivot_.node(PivotTable::Rows, node).text;
        if (role == GridRole::Kind)
            return int(ColumnKind::Text);
        return {};
    }
    const int column = columnNodeOf(index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == GridRole::Kind)
        return int(ColumnKind::Money);
    if (role != Qt::DisplayRole && role != GridRole::Raw)
        return {};
    try {
        const auto sum = pivot_.cell(node, column);
        // A cell with no value is shown blank.
        if (!sum)
            return {};
        return role == GridRole::Raw ? QVariant(qint64(sum->raw())) : QVariant(FormatMoney(*sum));
    } catch (const MoneyOverflow&) {
        // An overflowing sum shows a message; its raw value is left empty.
        return role == Qt::DisplayRole ? QVariant(MoneyTooLargeMessage()) : QVariant();
    }
}

QVariant PivotItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == GridRole::Kind)
        return int(section == 0 ? ColumnKind::Text : ColumnKind::Money);
    if (role != Qt::DisplayRole && role != GridRole::ColumnName)
        return {};
    // The label column is titled with all row field captions, e.g. "Region / City".
    if (section == 0) {
        QStringList names;
        for (const PivotField& f : pivot_.fields(PivotTable::Rows))
            names << f.caption;
        return names.join(QStringLiteral(" / "));
    }
    const int column = columnNodeOf(section);
    return column < 0 ? QVariant() : QVariant(pivot_.columnCaption(column));
}

PivotGrid::PivotGrid(Qt::Orientation chartSide, QWidget* parent) : QWidget(parent)
{
    // The model is given the pivot this widget owns, so both live as long as the widget.
    model_ = new PivotItemModel(pivot_, this);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("pivotView"));
    view_->setModel(model_);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    view_->setUniformRowHeights(true);
    view_->header()->setSectionsMovable(false);
    view_->header()->setDefaultSectionSize(110);
    // No parent is given here; the chart view that receives the chart takes ownership of it.
    chart_ = new QChart;
    chart_->legend()->setVisible(true);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(QStringLiteral("pivotChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(260, 180);

    // The chart sits beside or below the tree as the caller chooses, taking two fifths of the
    // space.
    auto* split = new QSplitter(chartSide, this);
    split->addWidget(view_);
    split->addWidget(chartView_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // Double-clicking a column header opens or closes that column group.
    connect(view_->header(), &QHeaderView::sectionDoubleClicked, this, &PivotGrid::toggleColumn);
    // The pivot keeps each row node's expansion so that reload can restore it after the model
    // reset.
    connect(view_, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { pivot_.setExpanded(PivotTable::Rows, model_->rowNodeOf(i), true); });
    connect(view_, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { pivot_.setExpanded(PivotTable::Rows, model_->rowNodeOf(i), false); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PivotGrid::updateChart);
}

// Walks the tree depth first, setting each group's expansion from the pivot; leaves and Root have
// nothing to expand.
void PivotGrid::applyRowExpansion(const QModelIndex& parent)
{
    for (int r = 0, n = model_->rowCount(parent); r < n; ++r) {
        const QModelIndex i = model_->index(r, 0, parent);
        const int node = model_->rowNodeOf(i);
        if (node == PivotTable::Root || pivot_.isLeaf(PivotTable::Rows, node))
            continue;
        view_->setExpanded(i, pivot_.node(PivotTable::Rows, node).expanded);
        applyRowExpansion(i);
    }
}

void PivotGrid::reload()
{
    model_->reload();
    {
        // Without the blocker the view's expanded and collapsed signals would write the same state
        // straight back into the pivot.
        const QSignalBlocker block(view_);  // the pivot already holds the state being applied
        applyRowExpansion(QModelIndex());
    }
    view_->resizeColumnToContents(0);
    // The chart is rebuilt from the selection as it stands after the reset.
    updateChart();
}

void PivotGrid::expandAll()
{
    pivot_.expandAll();
    reload();
}

void PivotGrid::toggleColumn(int column)
{
    const int node = model_->columnNodeOf(column);
    // Ignores the label column, Root and leaf columns, which have nothing to open.
    if (node <= PivotTable::Root || pivot_.isLeaf(PivotTable::Columns, node))
        return;
    pivot_.setExpanded(PivotTable::Columns, node, !pivot_.node(PivotTable::Columns, node).expanded);
    reload();
}

// Builds a sheet with every column group opened, then puts each column node's expansion back,
// leaving the shown view and model_ as they were.
GridSheet PivotGrid::sheetExpanded()
{
    std::vector<bool> kept;
    for (int i = 0; i < pivot_.nodeCount(PivotTable::Columns); ++i)
        kept.push_back(pivot_.node(PivotTable::Columns, i).expanded);
    for (int i = 1; i < pivot_.nodeCount(PivotTable::Columns); ++i)
        pivot_.setExpanded(PivotTable::Columns, i, true);
    // A separate model on the stack, so model_ and the tree are not reset for the export.
    PivotItemModel all(pivot_);
    all.reload();
    GridSheet sheet = SheetOfModel(all);
    // Node 0 was never changed, so restoring starts at 1 as the expanding did.
    for (int i = 1; i < int(kept.size()); ++i)
        pivot_.setExpanded(PivotTable::Columns, i, kept[size_t(i)]);
    return sheet;
}

void PivotGrid::updateChart()
{
    // Pairs of (row node, column node) for each selected value cell; the label column is skipped.
    std::vector<std::pair<int, int>> selected;
    if (view_->selectionModel())
        for (const QModelIndex& i : view_->selectionModel()->selectedIndexes())
            if (i.column() > 0)
                selected.emplace_back(model_->rowNodeOf(i), model_->columnNodeOf(i.column()));
    chartData_ = ChartOfPivot(pivot_, selected);

    chart_->removeAllSeries();
    // Old axes are removed and freed before new ones are made, so repeated updates do not pile up
    // axes.
    for (QAbstractAxis* a : chart_->axes()) {
        chart_->removeAxis(a);
        delete a;  // removing hands the axis back
    }
    // With nothing selected the chart is left empty with no axes.
    if (chartData_.series.empty())
        return;
    auto* series = new QBarSeries;
    // Starting both bounds at 0 keeps zero on the axis: values 5 and 12 give 0..12, and all zeros
    // give 0..1, since hi is not above lo.
    double lo = 0, hi = 0;
    for (const auto& s : chartData_.series) {
        auto* set = new QBarSet(s.name);
        for (double v : s.values) {
            *set << v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        series->append(set);
    }
    // The series must be in the chart before axes can be attached to it.
    chart_->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(chartData_.categories);
    chart_->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setRange(lo, hi > lo ? hi : lo + 1);
    chart_->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}
