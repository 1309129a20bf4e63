/*
 * Builds one tree of nodes per axis as records are added. Each field value becomes a key, each key
 * finds or makes a child under the previous node, and the record's amount goes into the 128-bit
 * sum of its row-leaf and column-leaf pair. build() then sorts siblings and spreads every
 * leaf-pair sum to all ancestor pairs, after which cell(), visibleColumns(), rowOrder() and
 * columnCaption() read the finished trees. Node ids are indices into each axis vector, with 0 the
 * grand total; ChartOfPivot turns a built pivot and a selection into chart series.
 */
#include "platform/PivotTable.h"

#include <QCollator>
#include <QDate>
#include <algorithm>

namespace {
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// A field's value as the key its node is found and ordered by: a number, a
// text, or empty.
QVariant keyOf(const PivotField& f, const QVariant& v)
{
    // Year and Month fields take a QDate or an ISO date text, so "2026-03-15" gives year 2026 or
    // month 3. Anything else becomes the empty key, not an error.
    if (f.group != PivotField::Value) {
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString(), Qt::ISODate);
        if (!d.isValid())
            return QVariant();
        return QVariant(qint64(f.group == PivotField::Year ? d.year() : d.month()));
    }
    // All integer types become one qint64 key, so an int 7 and a long long 7 meet in one node.
    // Every other non-null value, doubles included, is keyed by its text.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QVariant(v.toLongLong());
    default:
        return v.isNull() ? QVariant() : QVariant(v.toString());
    }
}

// The text a node shows for its key ("2026", "March", "Rent"); made only when
// the node is new, not for every record that reaches it.
QString textOf(const PivotField& f, const QVariant& key)
{
    if (!key.isValid())
        return QString();
    if (f.group == PivotField::Month)
        return QString::fromLatin1(kMonths[key.toLongLong() - 1]);
    return key.typeId() == QMetaType::LongLong ? QString::number(key.toLongLong()) : key.toString();
}

bool keyLess(const QVariant& a, const QVariant& b)
{
    // Empty values first, then numbers, then texts.
    const auto rank = [](const QVariant& v) { return !v.isValid() ? 0 : v.typeId() == QMetaType::LongLong ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    if (rank(a) == 1)
        return a.toLongLong() < b.toLongLong();
    // The order of QString::localeAwareCompare, through a collator of our own: the
    // one Qt keeps for that call is never freed.
    static const QCollator collator;
    return collator.compare(a.toString(), b.toString()) < 0;
}
}  // namespace

void PivotTable::setGrandTotalCaptions(const QString& row, const QString& column)
{
    rowTotal_ = row;
    columnTotal_ = column;
    // An axis that already has its root is renamed in place, so the captions can change without
    // adding the records again.
    if (!rows_.empty())
        rows_[0].text = rowTotal_;
    if (!columns_.empty())
        columns_[0].text = columnTotal_;
}

void PivotTable::clear()
{
    rows_.clear();
    columns_.clear();
    rowIndex_.clear();
    columnIndex_.clear();
    leafSums_.clear();
    sums_.clear();
}

int PivotTable::child(Axes& axis, QHash<ChildKey, int>& index, int parent, const PivotField& field, const QVariant& key)
{
    // The key's type is part of the lookup so that 7 and "7" stay apart.
    const bool number = key.typeId() == QMetaType::LongLong;
    // The lookup is per parent, so March under 2025 and March under 2026 are two nodes.
    ChildKey lookup{parent, key.typeId(), number ? key.toLongLong() : 0, number ? QString() : key.toString()};
    const auto found = index.constFind(lookup);
    if (found != index.constEnd())
        return *found;
    Node n;
    n.text = textOf(field, key);
    n.key = key;
    n.parent = parent;
    // A node's id is its index in the axis vector. Nodes are only appended and sorting reorders
    // only children lists, so ids never change.
    n.level = axis[size_t(parent)].level + 1;
    axis.push_back(std::move(n));
    const int id = int(axis.size()) - 1;
    axis[size_t(parent)].children.push_back(id);
    index.insert(std::move(lookup), id);
    return id;
}

int PivotTable::leafOf(Axes& axis, QHash<ChildKey, int>& index, const std::vector<PivotField>& fields,
                       const std::vector<QVariant>& values)
{
    int id = Root;
    // Each record walks from the root through one node per field, so all leaves sit at the same
    // depth; a missing value takes the empty key, which sorts first.
    for (size_t i = 0; i < fields.size(); ++i)
        id = child(axis, index, id, fields[i], keyOf(fields[i], i < values.size() ? values[i] : QVariant()));
    return id;
}

void PivotTable::add(const std::vector<QVariant>& rowValues, const std::vector<QVariant>& columnValues, Money amount)
{
    // Both roots are made together with the first record, so the two axes are always either empty
    // or rooted.
    if (rows_.empty()) {
        rows_.push_back(Node{rowTotal_, {}, -1, 0, {}, true});
        columns_.push_back(Node{columnTotal_, {}, -1, 0, {}, true});
    }
    const int r = leafOf(rows_, rowIndex_, rowFields_, rowValues);
    const int c = leafOf(columns_, columnIndex_, columnFields_, columnValues);
    // Raw amounts are summed as __int128, so nothing wraps here; the range is checked only when
    // cell() turns a sum back into Money.
    leafSums_[pairKey(r, c)] += amount.raw();
}

void PivotTable::sortChildren(Axes& axis, int id)
{
    auto& kids = axis[size_t(id)].children;
    std::stable_sort(kids.begin(), kids.end(), [&axis](int a, int b) { return keyLess(axis[size_t(a)].key, axis[size_t(b)].key); });
    for (int k : kids)
        sortChildren(axis, k);
}

void PivotTable::build()
{
    sums_.clear();
    if (rows_.empty())
        return;
    sortChildren(rows_, Root);
    sortChildren(columns_, Root);
    // Each leaf pair adds to every pair of its ancestors, so a node's sum never
    // walks the records again.
    for (auto it = leafSums_.constBegin(); it != leafSums_.constEnd(); ++it) {
        const int r0 = int(it.key() >> 32);
        const int c0 = int(std::uint32_t(it.key()));
        // Example: row leaf 5 (parent 2, then root) with column leaf 3 (parent 1, then root) adds
        // to the nine pairs (5,3), (5,1), (5,0), (2,3), and so on down to (0,0).
        for (int r = r0; r >= 0; r = rows_[size_t(r)].parent)
            for (int c = c0; c >= 0; c = columns_[size_t(c)].parent)
                sums_[pairKey(r, c)] += it.value();
    }
}

std::optional<Money> PivotTable::cell(int rowNode, int columnNode) const
{
    const auto it = sums_.constFind(pairKey(rowNode, columnNode));
    // A pair that no record reached has no entry, which keeps an empty cell apart from a cell that
    // sums to zero.
    if (it == sums_.constEnd())
        return std::nullopt;
    return Money::fromWide(*it);
}

void PivotTable::setExpanded(Axis axis, int id, bool expanded)
{
    Axes& a = axis == Rows ? rows_ : columns_;
    if (id > Root && id < int(a.size()))
        a[size_t(id)].expanded = expanded;
}

void PivotTable::expandAll()
{
    for (Node& n : rows_)
        n.expanded = true;
    for (Node& n : columns_)
        n.expanded = true;
}

void PivotTable::collapseAll()
{
    for (size_t i = 1; i < rows_.size(); ++i)
        rows_[i].expanded = false;
    for (size_t i = 1; i < columns_.size(); ++i)
        columns_[i].expanded = false;
}

void PivotTable::visit(int id, std::vector<int>& out) const
{
    const Node& n = columns_[size_t(id)];
    // Post-order walk. A collapsed or childless node is one column, while an expanded node lists
    // its children's columns first and then itself as their total. The root is always walked into
    // and comes last.
    if (id != Root && (n.children.empty() || !n.expanded)) {
        out.push_back(id);
        return;
    }
    for (int k : n.children)
        visit(k, out);
    out.push_back(id);
}

std::vector<int> PivotTable::visibleColumns() const
{
    std::vector<int> out;
    if (columns_.empty())
        return out;
    visit(Root, out);
    return out;
}

QString PivotTable::columnCaption(int columnNode) const
{
    if (columnNode == Root)
        return columnTotal_;
    QStringList parts;
    // Ancestor texts are prepended, so March under 2026 reads "2026 March". An expanded node with
    // children is its own subtotal column and gets "Total".
    for (int c = columnNode; c > Root; c = columns_[size_t(c)].parent)
        parts.prepend(columns_[size_t(c)].text);
    const Node& n = columns_[size_t(columnNode)];
    if (!n.children.empty() && n.expanded)
        parts << QStringLiteral("Total");
    return parts.join(QLatin1Char(' '));
}

void PivotTable::preorder(int id, std::vector<int>& out) const
{
    // Expansion is not checked here, so collapsed nodes and their children are listed too.
    if (id != Root)
        out.push_back(id);
    for (int k : rows_[size_t(id)].children)
        preorder(k, out);
}

std::vector<int> PivotTable::rowOrder() const
{
    std::vector<int> out;
    if (rows_.empty())
        return out;
    preorder(Root, out);
    out.push_back(Root);
    return out;
}

PivotChartData ChartOfPivot(const PivotTable& pivot, const std::vector<std::pair<int, int>>& selected)
{
    PivotChartData out;
    if (pivot.empty())
        return out;
    const std::vector<int> visible = pivot.visibleColumns();
    std::vector<int> rows, cols;
    if (selected.empty()) {
        rows.push_back(PivotTable::Root);
        // visible always ends with the root, so dropping its last element drops the grand-total
        // column.
        cols.assign(visible.begin(), visible.end() - 1);  // without the grand total
    } else {
        // Rows and columns follow grid order, not the order of selected. Every row with a selected
        // cell gets a value for every selected column, so the chart spans the whole rectangle the
        // selection touches.
        for (int r : pivot.rowOrder())
            if (std::any_of(selected.begin(), selected.end(), [r](const auto& s) { return s.first == r; }))
                rows.push_back(r);
        for (int c : visible)
            if (std::any_of(selected.begin(), selected.end(), [c](const auto& s) { return s.second == c; }))
                cols.push_back(c);
    }
    for (int c : cols)
        out.categories << pivot.columnCaption(c);
    for (int r : rows) {
        PivotChartData::Series s;
        // The name joins texts from the first level down to the node, e.g. "2026 March". The root
        // has no ancestors and takes its grand-total caption below.
        for (int n = r; n > PivotTable::Root; n = pivot.node(PivotTable::Rows, n).parent)
            s.name.prepend(pivot.node(PivotTable::Rows, n).text + (s.name.isEmpty() ? QString() : QStringLiteral(" ")));
        if (r == PivotTable::Root)
            s.name = pivot.node(PivotTable::Rows, PivotTable::Root).text;
        for (int c : cols) {
            double v = 0;
            try {
                if (const auto m = pivot.cell(r, c))
                    v = m->toDouble();
            } catch (const MoneyOverflow&) {
                v = 0;  // beyond the range of amounts: the grid says so, the bar stays empty
            }
            s.values.push_back(v);
        }
        out.series.push_back(std::move(s));
    }
    return out;
}
