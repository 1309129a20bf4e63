/*
 * Reads SQL query results into a tree model for the grids. GridColumnSet holds the last query's
 * column names, captions and declared kinds keyed by lower-cased name, and the effective kind of
 * each column. The Grid functions turn stored values into raw cell values and those into display,
 * alignment and role data. SqlTableModel reads all rows through readThenReset; buildTree then lays
 * them out flat or under group rows with money sums. Each index carries its parent node as
 * internal pointer, so any node is found from its parent and row.
 */
#include "platform/ui/SqlTableModel.h"

#include "data/NoValue.h"

#include "platform/ui/Formats.h"

#include <QFont>
#include <QPalette>
#include <cmath>

// ---------------------------------------------------------------- columns

void GridColumnSet::setCaption(const QString& name, const QString& caption) { captions_.insert(name.toLower(), caption); }

// The declared kind is kept for later queries and also applied at once to a matching column of the
// current one.
void GridColumnSet::setKind(const QString& name, ColumnKind kind)
{
    kinds_.insert(name.toLower(), kind);
    const int i = indexOf(name);
    if (i >= 0)
        effective_[size_t(i)] = kind;
}

// Names come from the query; each column starts with its declared kind, or Text, until inferKinds
// refines it.
void GridColumnSet::takeFrom(const Query& q)
{
    names_.clear();
    effective_.clear();
    for (int i = 0; i < q.columnCount(); ++i) {
        names_ << q.columnName(i);
        effective_.push_back(kinds_.value(q.columnName(i).toLower(), ColumnKind::Text));
    }
}

// Only columns without a declared kind change. A column is Integer when at least one value is
// non-null and every non-null value is a 64-bit integer; otherwise it is Text. Values 3, null, 7
// give Integer; 3, "x" gives Text; an all-null column is Text.
void GridColumnSet::inferKinds(const std::vector<std::vector<QVariant>>& rows)
{
    for (int c = 0; c < count(); ++c) {
        if (kinds_.contains(names_[c].toLower()))
            continue;
        bool allIntegers = true, any = false;
        for (const auto& row : rows) {
            const QVariant& v = row[size_t(c)];
            if (v.isNull())
                continue;
            any = true;
            if (v.typeId() != QMetaType::LongLong) {
                allIntegers = false;
                break;
            }
        }
        effective_[size_t(c)] = any && allIntegers ? ColumnKind::Integer : ColumnKind::Text;
    }
}

// `declared` must be keyed by lower-cased names. Columns the caller set keep their kind, and names
// missing from the map fall back to Text.
void GridColumnSet::takeDeclaredKinds(const QHash<QString, ColumnKind>& declared)
{
    for (int c = 0; c < count(); ++c)
        if (!kinds_.contains(names_[c].toLower()))
            effective_[size_t(c)] = declared.value(names_[c].toLower(), ColumnKind::Text);
}

// The comparison ignores case; the first match wins and -1 means no such column.
int GridColumnSet::indexOf(const QString& name) const
{
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString GridColumnSet::caption(int i) const
{
    // Looked up by lower-cased name; without a caption the column name itself is shown.
    const QString n = name(i);
    return captions_.value(n.toLower(), n);
}

ColumnKind GridColumnSet::kind(int i) const
{
    // An index outside the columns reads as Text.
    return i >= 0 && size_t(i) < effective_.size() ? effective_[size_t(i)] : ColumnKind::Text;
}

// Money becomes its raw fixed-point integer, integers and flags qint64, dates QDate, text and
// codes the stored value. Nulls and unreadable money or dates become an invalid QVariant.
QVariant GridColumnSet::rawValue(const SqlValue& v, ColumnKind kind) const
{
    if (v.isNull())
        return {};
    const auto& s = v.storage();
    switch (kind) {
    case ColumnKind::Money: {
        // A cell that holds no readable amount shows nothing rather than a wrong one.
        const SqlMoney m = MoneyFromSqlValue(v);
        return m.ok() ? QVariant(qint64(m.value.raw())) : QVariant();
    }
    case ColumnKind::Integer:
    case ColumnKind::Flag:
        if (auto* i = std::get_if<std::int64_t>(&s))
            return qint64(*i);
        // A real comes from SQL arithmetic on stored ten-thousandths.
        if (auto* d = std::get_if<double>(&s))
            return qint64(std::llround(*d));
        if (auto* t = std::get_if<QString>(&s))
            return t->trimmed().toLongLong();
        return {};
    case ColumnKind::Date: {
        const QDate d = DbDate::fromText(v.toVariant().toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnKind::Text:
    case ColumnKind::Code:
        break;
    }
    return v.toVariant();
}

// Flags show no text because the check state carries them; codes that are a no-value marker show
// blank; integers and text show as stored.
QVariant GridDisplayValue(const QVariant& raw, ColumnKind kind)
{
    if (raw.isNull())
        return {};
    switch (kind) {
    case ColumnKind::Money:
        return FormatMoney(Money::fromRaw(raw.toLongLong()));
    case ColumnKind::Date:
        return FormatDate(raw.toDate());
    case ColumnKind::Flag:
        return {};
    case ColumnKind::Code: {
        const QString t = raw.toString();
        if (IsNoValue(t.trimmed()))
            return {};
        break;
    }
    case ColumnKind::Integer:
    case ColumnKind::Text:
        break;
    }
    return raw;
}

// Numbers align right, flags centre, and everything else aligns left.
Qt::Alignment GridAlignment(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Money:
    case ColumnKind::Integer:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnKind::Flag:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

ColumnKind GridKindOfDeclaredType(const QString& declaredType)
{
    // Any declared type containing INT in any case, such as INTEGER or BIGINT, is Integer; REAL,
    // NUMERIC and the rest are Text.
    return declaredType.contains(QLatin1String("INT"), Qt::CaseInsensitive) ? ColumnKind::Integer : ColumnKind::Text;
}

QVariant GridCellData(const GridColumnSet& cols, int c, const QVariant& raw, int role)
{
    const ColumnKind kind = cols.kind(c);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Display and tooltip show the formatted value, while edit and raw roles keep the
        // unformatted one for sorting, export and sums.
        return GridDisplayValue(raw, kind);
    case Qt::EditRole:
    case GridRole::Raw:
        return raw;
    case Qt::TextAlignmentRole:
        return int(GridAlignment(kind));
    case Qt::CheckStateRole:
        if (kind == ColumnKind::Flag)
            return raw.toLongLong() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case GridRole::ColumnName:
        return cols.name(c);
    case GridRole::Kind:
        return int(kind);
    case GridRole::IsGroup:
    case GridRole::IsDetailHeader:
        return false;
    default:
        return {};
    }
}

QVariant GridHeaderCell(const GridColumnSet& cols, int c, int role)
{
    if (c < 0 || c >= cols.count())
        return role == GridRole::ColumnName ? QVariant(QString()) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cols.caption(c);
    case GridRole::ColumnName:
        return cols.name(c);
    case GridRole::Kind:
        return int(cols.kind(c));
    case Qt::TextAlignmentRole:
        // Keeps only the horizontal part of the cell alignment and always centres vertically.
        return int(GridAlignment(cols.kind(c)) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    default:
        return {};
    }
}

// Reads the query's current row, converting each value with the column's current kind.
std::vector<QVariant> GridReadRow(const Query& q, const GridColumnSet& cols)
{
    std::vector<QVariant> row;
    row.reserve(size_t(cols.count()));
    for (int i = 0; i < cols.count(); ++i)
        row.push_back(cols.rawValue(q.value(i), cols.kind(i)));
    return row;
}

// ---------------------------------------------------------------- SqlTableModel

struct SqlTableModel::Node {
    Node* parent = nullptr;
    int row = 0;       // position under the parent
    int dataRow = -1;  // -1 for the root and group rows
    QString name;      // group name
    std::vector<std::unique_ptr<Node>> children;
    std::vector<qint64> sums;  // group rows: per source column, money columns only
};

// The root always exists, so nodeOf of the invalid index always has a node.
SqlTableModel::SqlTableModel(QObject* parent) : ReadFirstModel(parent), root_(std::make_unique<Node>()) {}

SqlTableModel::~SqlTableModel() = default;

void SqlTableModel::setCaption(const QString& name, const QString& caption)
{
    columns_.setCaption(name, caption);
    // The header only changes when the column is in the current results.
    if (columns_.indexOf(name) >= 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void SqlTableModel::setColumnKind(const QString& name, ColumnKind kind)
{
    columns_.setKind(name, kind);
    if (columns_.indexOf(name) >= 0) {
        // A new kind changes how every cell of the column reads, so the views re-read everything.
        beginResetModel();
        endResetModel();
    }
}

// Stored only; it takes effect at the next buildTree, which load and clear run.
void SqlTableModel::setGroupColumns(const QStringList& names) { groupBy_ = names; }

void SqlTableModel::setGroupCaption(const QString& caption)
{
    groupCaption_ = caption;
    // Only section 0 shows the group caption, and only while the model is grouped.
    if (grouped())
        emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void SqlTableModel::load(Query& q)
{
    // Everything is read before the reset, so a query that fails half-way leaves
    // the rows shown before untouched.
    GridColumnSet columns = columns_;
    readThenReset(
        [&] {
            columns.takeFrom(q);
            std::vector<std::vector<QVariant>> rows;
            // Rows are read with the kinds from takeFrom (declared or Text), before inferKinds
            // runs.
            while (q.next())
                rows.push_back(GridReadRow(q, columns));
            columns.inferKinds(rows);
            return rows;
        },
        [&](std::vector<std::vector<QVariant>>&& rows) {
            columns_ = std::move(columns);
            rows_ = std::move(rows);
            buildTree();
        });
}

// Keeps the last query's columns and drops only the rows, leaving an empty root.
void SqlTableModel::clear()
{
    beginResetModel();
    rows_.clear();
    buildTree();
    endResetModel();
}

// Group columns are looked up by name in the current columns and unknown names are dropped. With
// none left, the rows lie flat under the root in query order.
void SqlTableModel::buildTree()
{
    root_ = std::make_unique<Node>();
    std::vector<int> groupCols;
    for (const QString& g : groupBy_) {
        const int c = columns_.indexOf(g);
        if (c >= 0)
            groupCols.push_back(c);
    }
    if (groupBy_.isEmpty() || groupCols.empty()) {
        root_->children.reserve(rows_.size());
        for (size_t r = 0; r < rows_.size(); ++r) {
            auto n = std::make_unique<Node>();
            n->parent = root_.get();
            n->row = int(r);
            n->dataRow = int(r);
            root_->children.push_back(std::move(n));
        }
        return;
    }
    // Groups appear in the order their first row arrives (the query's order).
    QHash<Node*, QHash<QString, Node*>> index;
    std::vector<Node*> groups;
    for (size_t r = 0; r < rows_.size(); ++r) {
        Node* at = root_.get();
        for (int c : groupCols) {
            // Groups are keyed by displayed text, so values that format alike share a group, and a
            // null forms a group with an empty name.
            const QString name = GridDisplayValue(rows_[r][size_t(c)], columns_.kind(c)).toString();
            // index maps each parent to its groups by name; the reference lets a new group be
            // stored in place. Rows (A,x), (B,y), (A,z) grouped by the first column give group A
            // holding rows 0 and 2, then group B holding row 1.
            Node*& g = index[at][name];
            if (!g) {
                auto n = std::make_unique<Node>();
                n->parent = at;
                n->row = int(at->children.size());
                n->name = name;
                // One zeroed sum per source column; only money columns are ever added to.
                n->sums.assign(size_t(columns_.count()), 0);
                g = n.get();
                groups.push_back(g);
                at->children.push_back(std::move(n));
            }
            at = g;
        }
        auto leaf = std::make_unique<Node>();
        leaf->parent = at;
        leaf->row = int(at->children.size());
        leaf->dataRow = int(r);
        at->children.push_back(std::move(leaf));
        // Sums of money columns run up through every group of the row, exactly.
        for (Node* g = at; g != root_.get(); g = g->parent)
            for (int c = 0; c < columns_.count(); ++c)
                if (columns_.kind(c) == ColumnKind::Money)
                    g->sums[size_t(c)] += rows_[r][size_t(c)].toLongLong();
    }
}

SqlTableModel::Node* SqlTableModel::nodeOf(const QModelIndex& index) const
{
    // The node is the child at the index's row of the parent stored in the index; the invalid
    // index is the root.
    if (!index.isValid())
        return root_.get();
    auto* parent = static_cast<Node*>(index.internalPointer());
    return parent->children[size_t(index.row())].get();
}

QVariant SqlTableModel::rawValue(int dataRow, const QString& name) const
{
    const int c = columns_.indexOf(name);
    // Out-of-range rows, group rows (-1) and unknown names all give an invalid value.
    if (dataRow < 0 || size_t(dataRow) >= rows_.size() || c < 0)
        return {};
    return rows_[size_t(dataRow)][size_t(c)];
}

int SqlTableModel::columnIndex(const QString& name) const
{
    // Source columns shift right by offset() when grouped, and the group column answers to
    // GroupColumnName at 0; -1 means unknown.
    if (grouped() && name.compare(GroupColumnName, Qt::CaseInsensitive) == 0)
        return 0;
    const int c = columns_.indexOf(name);
    return c < 0 ? -1 : c + offset();
}

QString SqlTableModel::columnName(int column) const
{
    if (grouped() && column == 0)
        return GroupColumnName;
    return columns_.name(column - offset());
}

int SqlTableModel::dataRowOf(const QModelIndex& index) const
{
    // Gives -1 for an index of another model and for group rows.
    if (!index.isValid() || index.model() != this)
        return -1;
    return nodeOf(index)->dataRow;
}

QModelIndex SqlTableModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 has children, as a tree view expects; children asked for under any other
    // column are refused.
    if (column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    Node* p = nodeOf(parent);
    if (row < 0 || size_t(row) >= p->children.size())
        return {};
    return createIndex(row, column, p);
}

QModelIndex SqlTableModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    auto* p = static_cast<Node*>(child.internalPointer());
    // A child of the root has no parent index; otherwise the parent's position comes from its
    // stored row, at column 0.
    if (p == root_.get())
        return {};
    return createIndex(p->row, 0, p->parent);
}

int SqlTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

// The group column is added only when there are source columns, so a model that has read no query
// has zero columns.
int SqlTableModel::columnCount(const QModelIndex&) const { return columns_.count() + (columns_.count() ? offset() : 0); }

bool SqlTableModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant SqlTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* n = nodeOf(index);
    const bool group = n->dataRow < 0;
    if (grouped() && index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case GridRole::Raw:
            return group ? QVariant(n->name) : QVariant();
        case GridRole::FilterText: {
            // A row matches the group filter by the names of its groups.
            QStringList path;
            // Walks from the row's parent up to the root, so a row under Europe > Paris filters as
            // "Europe / Paris". A group row gives the path of the groups above it, without its own
            // name.
            for (const Node* g = n->parent; g && g != root_.get(); g = g->parent)
                path.prepend(g->name);
            return path.join(QStringLiteral(" / "));
        }
        case GridRole::ColumnName:
            return GroupColumnName;
        case GridRole::Kind:
            return int(ColumnKind::Text);
        case GridRole::IsGroup:
            return group;
        case Qt::FontRole:
            if (group) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        default:
            return {};
        }
    }
    const int c = index.column() - offset();
    if (!group)
        return GridCellData(columns_, c, rows_[size_t(n->dataRow)][size_t(c)], role);
    // Group rows: the sums of the money columns, nothing in the others.
    const bool money = columns_.kind(c) == ColumnKind::Money;
    switch (role) {
    case Qt::DisplayRole:
        return money ? QVariant(FormatMoney(Money::fromRaw(n->sums[size_t(c)]))) : QVariant();
    case Qt::EditRole:
    case GridRole::Raw:
        return money ? QVariant(qint64(n->sums[size_t(c)])) : QVariant();
    case Qt::TextAlignmentRole:
        return int(GridAlignment(columns_.kind(c)));
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case GridRole::IsGroup:
        return true;
    case GridRole::ColumnName:
        return columns_.name(c);
    case GridRole::Kind:
        return int(columns_.kind(c));
    default:
        return {};
    }
}

QVariant SqlTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (grouped() && section == 0) {
        switch (role) {
        case Qt::DisplayRole:
            return groupCaption_;
        case GridRole::ColumnName:
            return GroupColumnName;
        case GridRole::Kind:
            return int(ColumnKind::Text);
        default:
            return {};
        }
    }
    return GridHeaderCell(columns_, section - offset(), role);
}

Qt::ItemFlags SqlTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be selected but not edited; the invalid index gets no flags.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
