#pragma once

#include "data/Money.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One field of a pivot axis: a source column taken as it is, or the year or the
// month of a date column.
struct PivotField {
    enum Group { Value, Year, Month };
    QString name;
    QString caption;
    Group group = Value;
};

// A pivot of amounts: records are summed by the values of their row fields and
// column fields. Each axis is a tree (one level per field, values ascending, the
// root is the grand total), every node of both trees has its sum, and a node can
// be expanded to show its children or collapsed to show only its own sum. Sums
// are exact; a sum beyond the range of amounts is reported, never wrapped.
class PivotTable {
public:
    enum Axis { Rows, Columns };
    struct Node {
        QString text;            // the value as shown ("2026", "March", "Rent"); the root has the grand-total caption
        QVariant key;            // what the children are ordered by
        int parent = -1;
        int level = 0;           // 0 for the root, 1 for the first field
        std::vector<int> children;
        bool expanded = true;
    };
    static constexpr int Root = 0;

    void setRowFields(std::vector<PivotField> fields) { rowFields_ = std::move(fields); }
    void setColumnFields(std::vector<PivotField> fields) { columnFields_ = std::move(fields); }
    const std::vector<PivotField>& fields(Axis axis) const { return axis == Rows ? rowFields_ : columnFields_; }
    // The captions of the grand-total row and the grand-total column.
    void setGrandTotalCaptions(const QString& row, const QString& column);

    // Empties both axes and every sum; the fields stay.
    void clear();
    // One record: the values of the row fields and of the column fields in their
    // order (a date for a year or month field) and its amount.
    void add(const std::vector<QVariant>& rowValues, const std::vector<QVariant>& columnValues, Money amount);
    // Orders the children of every node and sums every node pair; call after the records.
    void build();

    const Node& node(Axis axis, int id) const { return axis == Rows ? rows_[size_t(id)] : columns_[size_t(id)]; }
    int nodeCount(Axis axis) const { return int(axis == Rows ? rows_.size() : columns_.size()); }
    bool isLeaf(Axis axis, int id) const { return node(axis, id).children.empty(); }
    // The sum of the records under both nodes; nullopt when no record is. Throws
    // MoneyOverflow when it is beyond the range of amounts.
    std::optional<Money> cell(int rowNode, int columnNode) const;
    bool empty() const { return rows_.size() <= 1; }

    void setExpanded(Axis axis, int id, bool expanded);
    void expandAll();
    void collapseAll();  // the top level of each axis stays visible

    // The columns as the grid shows them, left to right: a collapsed node or a leaf
    // stands alone; an expanded node shows its children, then its own total; the
    // grand total comes last.
    std::vector<int> visibleColumns() const;
    // "2026 March", "2026 Total" and the grand-total caption.
    QString columnCaption(int columnNode) const;
    // Every row node in the grid's order: each node before its children, the grand total last.
    std::vector<int> rowOrder() const;

private:
    // A node's place among its siblings: its parent and its key (type, number or text).
    struct ChildKey {
        int parent = 0;
        int type = 0;
        qint64 number = 0;
        QString text;
        bool operator==(const ChildKey&) const = default;
        friend size_t qHash(const ChildKey& k, size_t seed) { return qHashMulti(seed, k.parent, k.type, k.number, k.text); }
    };
    using Axes = std::vector<Node>;
    int child(Axes& axis, QHash<ChildKey, int>& index, int parent, const PivotField& field, const QVariant& key);
    int leafOf(Axes& axis, QHash<ChildKey, int>& index, const std::vector<PivotField>& fields,
               const std::vector<QVariant>& values);
    void sortChildren(Axes& axis, int id);
    void visit(int id, std::vector<int>& out) const;
    void preorder(int id, std::vector<int>& out) const;
    static std::int64_t pairKey(int r, int c) { return (std::int64_t(r) << 32) | std::uint32_t(c); }

    std::vector<PivotField> rowFields_, columnFields_;
    QString rowTotal_, columnTotal_;
    Axes rows_, columns_;
    QHash<ChildKey, int> rowIndex_, columnIndex_;  // parent and key -> node
    QHash<std::int64_t, __int128> leafSums_;
    QHash<std::int64_t, __int128> sums_;
};

// What the chart beside a pivot shows: the selected cells, one series per row
// that has a selected cell, over the columns that have one; with nothing
// selected, the grand-total row over the grid's columns without the grand total.
struct PivotChartData {
    struct Series {
        QString name;
        std::vector<double> values;  // by category; 0 where the cell is empty
    };
    QStringList categories;
    std::vector<Series> series;
};
// selected: (row node, column node) pairs; rows and columns come in the grid's order.
PivotChartData ChartOfPivot(const PivotTable& pivot, const std::vector<std::pair<int, int>>& selected);
