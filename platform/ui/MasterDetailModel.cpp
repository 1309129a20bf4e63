/*
 * Shows a master table as top-level rows, each with the rows of a detail table that share its link
 * key as children, read a page at a time through PagedGridModel. An index with internal id 0 is a
 * master row; a detail index carries its master's row plus one. Details are read along with each
 * page, or, when detailsOnDemand_ is set, only counted and then read when a view fetches under a
 * master. An optional caption row above each detail block shifts that block's rows down by one.
 * The placement maps master columns to detail columns. open() swaps in new columns and the first
 * page while it announces the reset; a sort or filter asked for during that time runs afterwards.
 */
#include "platform/ui/MasterDetailModel.h"

#include "platform/ui/GridSql.h"
#include "platform/ui/KeyChunks.h"

#include <QFont>
#include <QPalette>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <utility>

namespace {
// The column as the grid orders it and the text its cells show, in SQL.
QString sortExpr(const GridColumnSet& cols, int c) { return GridSortSql(GridIdent(cols.name(c)), cols.kind(c)); }
// Filters compare against this shown text, so they match what the grid displays.
QString shownExpr(const GridColumnSet& cols, int c) { return GridShownSql(GridIdent(cols.name(c)), cols.kind(c)); }

// Column names of "SELECT rowid AS rowid_, * FROM table" and the kinds the table declares.
void readColumns(Connection& db, const QString& table, GridColumnSet& cols, QString* rowidColumn)
{
    // Uses the same select as readPage, so column indexes line up with the values in a page's
    // rows.
    Query shape(db, QStringLiteral("SELECT rowid AS rowid_, * FROM ") + GridIdent(table));
    cols.takeFrom(shape);
    QHash<QString, ColumnKind> declared;
    declared.insert(QStringLiteral("rowid_"), ColumnKind::Integer);
    Query info(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(:t)"));
    info.bind(QStringLiteral("t"), table);
    QStringList keys;
    QString keyType;
    while (info.next()) {
        // Names are stored lower-cased, as rowid_ is.
        declared.insert(info.text(QStringLiteral("name")).toLower(), GridKindOfDeclaredType(info.text(QStringLiteral("type"))));
        // pk gives the column's position in the primary key, so a composite key adds several
        // names.
        if (info.integer(QStringLiteral("pk")) > 0) {
            keys << info.text(QStringLiteral("name"));
            keyType = info.text(QStringLiteral("type"));
        }
    }
    cols.takeDeclaredKinds(declared);
    // Set only for a single INTEGER primary key, which SQLite treats as the rowid; a key of (a, b)
    // or a TEXT key leaves it empty.
    if (rowidColumn)
        *rowidColumn = keys.size() == 1 && keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
                           ? keys.first()
                           : QString();
}

// Integer 7 and text "7" give the same key, so master and detail values match across storage
// types; null gives empty, which masterKeys skips.
QString keyOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The masters' distinct keys, bound as they are stored (integers as integers), and the row of each.
struct MasterKeys {
    QHash<QString, int> rowOf;
    std::vector<SqlValue> keys;
};

// Only the first master row with a given key is recorded, so a later master with the same key gets
// no details. A null or empty key gets none either.
MasterKeys masterKeys(const std::vector<MasterDetailRow>& rows, int mk)
{
    MasterKeys out;
    for (size_t r = 0; r < rows.size(); ++r) {
        const QVariant& v = rows[r].values[size_t(mk)];
        const QString key = keyOf(v);
        if (!key.isEmpty() && !out.rowOf.contains(key)) {
            out.rowOf.insert(key, int(r));
            out.keys.push_back(v.typeId() == QMetaType::LongLong ? SqlValue(v.toLongLong()) : SqlValue(key));
        }
    }
    return out;
}

}  // namespace

MasterDetailModel::MasterDetailModel(GridErrorReporter reportError, QObject* parent)
    : PagedGridModel(std::move(reportError), parent)
{
}

// Only stores the names; they take effect on the next open or read.
void MasterDetailModel::setLink(const QString& masterKey, const QString& detailKey)
{
    masterKey_ = masterKey;
    detailKey_ = detailKey;
}

void MasterDetailModel::setCaption(const QString& name, const QString& caption)
{
    master_.setCaption(name, caption);
    // Skipped with no columns, where columnCount() - 1 would be -1.
    if (master_.count())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void MasterDetailModel::setColumnKind(const QString& name, ColumnKind kind) { master_.setKind(name, kind); }
void MasterDetailModel::setDetailCaption(const QString& name, const QString& caption) { detail_.setCaption(name, caption); }
void MasterDetailModel::setDetailColumnKind(const QString& name, ColumnKind kind) { detail_.setKind(name, kind); }

// This is a reset, because every non-empty detail block gains or loses a row.
void MasterDetailModel::setDetailHeaderRow(bool on)
{
    beginResetModel();
    detailHeader_ = on;
    endResetModel();
}

void MasterDetailModel::setDetailPlacement(std::vector<std::pair<QString, QString>> detailUnderMaster)
{
    beginResetModel();
    placement_ = std::move(detailUnderMaster);
    // Done inside the reset so views only ever see a mapping that matches the columns.
    place();
    endResetModel();
}

// Caches detailColumnAt for master_ and detail_. It must be redone whenever they or placement_
// change; open() does this after swapping them in.
void MasterDetailModel::place()
{
    detailAt_.assign(size_t(master_.count()), -1);
    for (int c = 0; c < master_.count(); ++c)
        detailAt_[size_t(c)] = detailColumnAt(c, master_, detail_);
}

// With no placement, detail column c sits under master column c. Otherwise the first (detail,
// master) pair whose master name is at c decides. Example: a pair ("Qty", "Amount") with Amount at
// master column 3 gives Qty's detail index for 3, and -1 for columns no pair names.
int MasterDetailModel::detailColumnAt(int c, const GridColumnSet& master, const GridColumnSet& detail) const
{
    if (placement_.empty())
        return c >= 0 && c < detail.count() ? c : -1;
    for (const auto& [d, m] : placement_)
        if (master.indexOf(m) == c)
            return detail.indexOf(d);
    return -1;
}

// Works from the cache, so it is valid only for the current column sets. open() uses the other
// overload on sets not yet taken.
int MasterDetailModel::detailColumnAt(int c) const
{
    if (placement_.empty())
        return c >= 0 && c < detail_.count() ? c : -1;
    return c >= 0 && size_t(c) < detailAt_.size() ? detailAt_[size_t(c)] : -1;
}

// ---------------------------------------------------------------- reading

bool MasterDetailModel::sortsByRowid(const Source& src, const GridColumnSet& master) const
{
    // No sort column means rowid order. The rowid_ alias and an INTEGER primary key both order the
    // same way as rowid.
    if (src.sortColumn < 0)
        return true;
    const QString n = master.name(src.sortColumn);
    return n.compare(QLatin1String("rowid_"), Qt::CaseInsensitive) == 0 ||
           (!src.rowidColumn.isEmpty() && n.compare(src.rowidColumn, Qt::CaseInsensitive) == 0);
}

QString MasterDetailModel::whereClause(const Source& src, const GridColumnSet& master) const
{
    QStringList parts;
    if (!src.where.isEmpty())
        parts << QLatin1Char('(') + src.where + QLatin1Char(')');
    // Column 2's filter binds as :grid_f2. bindWhere builds the same names, so the two must stay
    // in step. The outer where is wrapped in parentheses so an OR inside it cannot absorb the
    // filters.
    for (auto it = src.filters.constBegin(); it != src.filters.constEnd(); ++it)
        parts << GridMatchSql(shownExpr(master, it.key()), *it, QStringLiteral("grid_f%1").arg(it.key()));
    return parts.join(QStringLiteral(" AND "));
}

void MasterDetailModel::bindWhere(Query& q, const Source& src) const
{
    for (const auto& [n, v] : src.params)
        q.bind(n, v);
    for (auto it = src.filters.constBegin(); it != src.filters.constEnd(); ++it)
        q.bind(QStringLiteral("grid_f%1").arg(it.key()), GridMatchPattern(*it));
}

MasterDetailModel::Page MasterDetailModel::readPage(const Source& src, const GridColumnSet& master,
                                                    const GridColumnSet& detail, const GridPos* after, int limit,
                                                    bool backwards) const
{
    const GridTableSql table{QStringLiteral("SELECT rowid AS rowid_, * FROM ") + GridIdent(src.table),
                             QStringLiteral("rowid"), 0};
    // The master rows come first; their details are then attached, either in full or as counts
    // only.
    Page page = readKeyset(src, master, table, sortsByRowid(src, master), after, false, limit, backwards);
    if (detailsOnDemand_)
        countDetails(src, master, detail, page.rows);
    else
        readDetails(src, master, detail, page.rows);
    return page;
}

void MasterDetailModel::readDetails(const Source& src, const GridColumnSet& master, const GridColumnSet& detail,
                                    std::vector<Master>& rows) const
{
    const int mk = master.indexOf(masterKey_);
    const int dk = detail.indexOf(detailKey_);
    // With no detail table or a missing link column, masters keep no details.
    if (src.detailTable.isEmpty() || mk < 0 || dk < 0 || rows.empty())
        return;
    const MasterKeys masters = masterKeys(rows, mk);
    // Children sort with their masters: by the detail column under the sorted master column.
    QString order = GridIdent(detail.name(dk));
    const int ds = src.sortColumn >= 0 ? detailColumnAt(src.sortColumn, master, detail) : -1;
    if (ds >= 0)
        order += QStringLiteral(", (") + sortExpr(detail, ds) +
                 (src.sortOrder == Qt::DescendingOrder ? QStringLiteral(") DESC") : QStringLiteral(")"));
    else if (!src.detailOrder.isEmpty())
        order += QStringLiteral(", ") + src.detailOrder;
    order += QStringLiteral(", rowid");
    const QString detailFilter =
        src.detailWhere.isEmpty() ? QString() : QStringLiteral(" AND (") + src.detailWhere + QLatin1Char(')');
    // At most 500 keys per statement. The positional marks take bindings 1..n before the named
    // detail parameters. A key lies in one chunk only, so each master's children still arrive in
    // order.
    forKeyChunks(masters.keys, [&](const QString& marks, const auto& bindKeys) {
        Query q(*src.db, QStringLiteral("SELECT rowid AS rowid_, * FROM %1 WHERE %2 IN (%3)%4 ORDER BY %5")
                             .arg(GridIdent(src.detailTable), GridIdent(detail.name(dk)), marks, detailFilter, order));
        bindKeys(q);
        for (const auto& [n, v] : src.detailParams)
            q.bind(n, v);
        while (q.next()) {
            std::vector<QVariant> row = GridReadRow(q, detail);
            // A detail row whose key matches no master is dropped.
            const auto it = masters.rowOf.constFind(keyOf(row[size_t(dk)]));
            if (it != masters.rowOf.constEnd())
                rows[size_t(*it)].details.push_back(std::move(row));
        }
    });
}

void MasterDetailModel::countDetails(const Source& src, const GridColumnSet& master, const GridColumnSet& detail,
                                     std::vector<Master>& rows) const
{
    const int mk = master.indexOf(masterKey_);
    const int dk = detail.indexOf(detailKey_);
    for (Master& m : rows) {
        // Every master in the page is first marked unread with no children waiting. A master that
        // has no detail rows keeps 0, so hasChildren reports none.
        m.detailsRead = false;
        m.detailsWaiting = 0;
    }
    if (src.detailTable.isEmpty() || mk < 0 || dk < 0 || rows.empty())
        return;
    const MasterKeys masters = masterKeys(rows, mk);
    const QString detailFilter =
        src.detailWhere.isEmpty() ? QString() : QStringLiteral(" AND (") + src.detailWhere + QLatin1Char(')');
    forKeyChunks(masters.keys, [&](const QString& marks, const auto& bindKeys) {
        Query q(*src.db, QStringLiteral("SELECT %2 AS k, count(*) AS n FROM %1 WHERE %2 IN (%3)%4 GROUP BY %2")
                             .arg(GridIdent(src.detailTable), GridIdent(detail.name(dk)), marks, detailFilter));
        bindKeys(q);
        for (const auto& [n, v] : src.detailParams)
            q.bind(n, v);
        while (q.next()) {
            const SqlValue k = q.value(QStringLiteral("k"));
            const auto it = masters.rowOf.constFind(keyOf(k.toVariant()));
            if (it != masters.rowOf.constEnd())
                rows[size_t(*it)].detailsWaiting = int(q.integer(QStringLiteral("n")));
        }
    });
}

void MasterDetailModel::loadDetails(int masterRow)
{
    // Does nothing for a master already read or when no source is open.
    if (masterRow < 0 || size_t(masterRow) >= rows_.size() || rows_[size_t(masterRow)].detailsRead || !view_.db)
        return;
    Master& m = rows_[size_t(masterRow)];
    // Read into a scratch master so that a failed read leaves m unread and a later fetch tries
    // again.
    std::vector<Master> one(1);
    one[0].values = m.values;
    try {
        readDetails(view_, master_, detail_, one);
    } catch (const DbError& e) {
        readFailed(e);
        return;
    }
    m.detailsRead = true;
    m.detailsWaiting = 0;
    if (one[0].details.empty())
        return;
    // Example: 3 details with the caption row on insert rows 0 to 3.
    const int n = int(one[0].details.size()) + (detailHeader_ ? 1 : 0);
    // While rows are inserted, canFetchMore answers false and requested reads wait. Otherwise a
    // receiver could fetch into the model in the middle of the insertion.
    const Announcing announcing(announcing_);
    beginInsertRows(index(masterRow, 0), 0, n - 1);
    // Moved between begin and end, so rowCount grows only inside the insertion.
    m.details = std::move(one[0].details);
    endInsertRows();
}

void MasterDetailModel::loadAllDetails()
{
    // A failed master is reported through readFailed and the loop moves on to the next.
    for (int r = 0; r < int(rows_.size()); ++r)
        loadDetails(r);
}

void MasterDetailModel::open(Connection& db, const TableDataset& master, const TableDataset& detail)
{
    // Starts from the current view, so sort and filters carry over when the columns stay the same.
    Source src = view_;
    src.db = &db;
    src.table = master.TableName;
    src.detailTable = detail.TableName;
    src.where = master.Filtered ? master.Filter : QString();
    src.params = master.Filtered ? master.FilterParams : RowValues();
    src.detailWhere = detail.Filtered ? detail.Filter : QString();
    src.detailParams = detail.Filtered ? detail.FilterParams : RowValues();
    src.detailOrder = detail.IndexFieldNames;
    // Index fields are separated by semicolons; ORDER BY wants commas. Example: "Date;No" becomes
    // "Date,No".
    src.detailOrder.replace(QLatin1Char(';'), QLatin1Char(','));
    // Works on copies; the model's columns change only once the first page has been read.
    GridColumnSet m = master_, d = detail_;
    readColumns(db, src.table, m, &src.rowidColumn);
    if (!src.detailTable.isEmpty())
        readColumns(db, src.detailTable, d, nullptr);
    // A missing link column stops open before anything shown changes.
    if (m.indexOf(masterKey_) < 0 || (!src.detailTable.isEmpty() && d.indexOf(detailKey_) < 0))
        throw DbError(QStringLiteral("master/detail link column missing: %1 / %2").arg(masterKey_, detailKey_));
    // A column the grid sorted or filtered by keeps its place only when the columns stay the same.
    if (m.names() != master_.names()) {
        src.sortColumn = -1;
        src.filters.clear();
    }
    {
        // Requests from receivers of the reset wait in deferred_ and run at runDeferred below.
        const Announcing announcing(announcing_);
        readThenReset([&] { return readPage(src, m, d, nullptr, PageSize + ReadAhead); },
                      [&](Page&& first) {
                          // A request waiting from before is dropped, because the new view
                          // replaces it.
                          deferred_.reset();
                          master_ = std::move(m);
                          detail_ = std::move(d);
                          view_ = std::move(src);
                          takeFirstPage(std::move(first));
                          // The sums belong to the old rows.
                          sums_.clear();
                          // Must follow the swap, because place() reads master_ and detail_.
                          place();
                      });
    }
    runDeferred();
}

bool MasterDetailModel::canFetchMore(const QModelIndex& parent) const
{
    // Only master rows of this model are fetched under. Nothing is fetched while a change is
    // announced, so no rows are inserted in the middle of a reset.
    if (parent.isValid()) {
        // A master whose children are read on demand.
        return parent.model() == this && parent.internalId() == 0 && size_t(parent.row()) < rows_.size() &&
               !rows_[size_t(parent.row())].detailsRead && !announcing_;
    }
    return canFetchMoreRows();
}

void MasterDetailModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid()) {
        fetchMoreRows();
        return;
    }
    // Checked again because fetchMore may be called without asking first.
    if (canFetchMore(parent))
        loadDetails(parent.row());
}

void MasterDetailModel::fetchAll()
{
    PagedGridModel::fetchAll();
    // All pages first, so every master then gets its details.
    loadAllDetails();
}

// ---------------------------------------------------------------- tree

int MasterDetailModel::headerRows(int masterRow) const
{
    // The caption row shows only above a non-empty block. masterRow must be in range.
    return detailHeader_ && !rows_[size_t(masterRow)].details.empty() ? 1 : 0;
}

int MasterDetailModel::detailCount(int masterRow) const
{
    if (masterRow < 0 || size_t(masterRow) >= rows_.size())
        return 0;
    return int(rows_[size_t(masterRow)].details.size());
}

QVariant MasterDetailModel::masterValue(int masterRow, const QString& name) const
{
    const int c = master_.indexOf(name);
    if (masterRow < 0 || size_t(masterRow) >= rows_.size() || c < 0)
        return {};
    return rows_[size_t(masterRow)].values[size_t(c)];
}

QVariant MasterDetailModel::detailValue(int masterRow, int detailRow, const QString& name) const
{
    const int c = detail_.indexOf(name);
    if (c < 0 || detailRow < 0 || detailRow >= detailCount(masterRow))
        return {};
    return rows_[size_t(masterRow)].details[size_t(detailRow)][size_t(c)];
}

int MasterDetailModel::masterRowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // Example: a detail under master row 4 has internal id 5.
    return index.internalId() == 0 ? index.row() : int(index.internalId() - 1);
}

int MasterDetailModel::detailRowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() == 0)
        return -1;
    // Row 0 under a caption row is the caption itself and gives -1.
    const int r = index.row() - headerRows(int(index.internalId() - 1));
    return r < 0 ? -1 : r;
}

QModelIndex MasterDetailModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return size_t(row) < rows_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only column 0 of a master row has children; detail rows never do.
    if (parent.internalId() != 0 || parent.column() != 0 || row >= rowCount(parent))
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex MasterDetailModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int MasterDetailModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(rows_.size());
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return detailCount(parent.row()) + headerRows(parent.row());
}

int MasterDetailModel::columnCount(const QModelIndex&) const
{
    // Without placement, the model is as wide as the wider column set. With placement it has the
    // master's columns only.
    return placement_.empty() ? std::max(master_.count(), detail_.count()) : master_.count();
}

bool MasterDetailModel::hasChildren(const QModelIndex& parent) const
{
    // An unread master answers from its count, so the view can show an expander without reading; a
    // read one answers from its rows.
    if (parent.isValid() && parent.internalId() == 0 && parent.column() == 0 && size_t(parent.row()) < rows_.size() &&
        !rows_[size_t(parent.row())].detailsRead)
        return rows_[size_t(parent.row())].detailsWaiting > 0;
    return rowCount(parent) > 0;
}

QVariant MasterDetailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    if (index.internalId() == 0) {
        // values[0] is rowid_, since every select puts it first.
        if (role == GridRole::RowKey)
            return rows_[size_t(index.row())].values[0];  // the rowid
        if (c >= master_.count())
            return {};
        // The row style applies to master rows and these three roles only; an invalid answer falls
        // back to the plain cell.
        if (rowStyle_ && (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::FontRole)) {
            const QVariant styled = rowStyle_(*this, index.row(), role);
            if (styled.isValid())
                return styled;
        }
        return GridCellData(master_, c, rows_[size_t(index.row())].values[size_t(c)], role);
    }
    const int m = int(index.internalId() - 1);
    const int d = index.row() - headerRows(m);
    const int dc = detailColumnAt(c);
    if (d < 0) {
        // The caption row of the detail block.
        switch (role) {
        case Qt::DisplayRole:
            return dc >= 0 ? QVariant(detail_.caption(dc)) : QVariant();
        case Qt::TextAlignmentRole:
            return int(GridAlignment(detail_.kind(dc)));
        case Qt::FontRole: {
            QFont f;
            f.setBold(true);
            f.setItalic(true);
            return f;
        }
        case Qt::ForegroundRole:
            // Disabled text colour sets the caption apart from data rows.
            return QPalette().color(QPalette::Disabled, QPalette::Text);
        case GridRole::IsDetailHeader:
            return true;
        case GridRole::IsGroup:
            return false;
        default:
            return {};
        }
    }
    if (dc < 0)
        return {};
    return GridCellData(detail_, dc, rows_[size_t(m)].details[size_t(d)][size_t(dc)], role);
}

void MasterDetailModel::restyle()
{
    // Only the top-level rows are named; detail rows are not included in this range.
    if (!rows_.empty() && columnCount() > 0)
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole});
}

QVariant MasterDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // Headers always come from the master columns; detail captions show in the caption rows
    // instead.
    return GridHeaderCell(master_, section, role);
}

Qt::ItemFlags MasterDetailModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Caption rows are enabled but cannot be selected.
    if (index.internalId() != 0 && detailRowOf(index) < 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
