#include "platform/ui/MasterDetailModel.h"

#include "platform/ui/GridSql.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"

#include <QFont>
#include <QPalette>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {
// Identifiers come from the tables' own schema, never from input; quoted all the same.
QString ident(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The column as the grid orders it and the text its cells show, in SQL.
QString sortExpr(const GridColumnSet& cols, int c) { return GridSortSql(ident(cols.name(c)), cols.kind(c)); }
QString shownExpr(const GridColumnSet& cols, int c) { return GridShownSql(ident(cols.name(c)), cols.kind(c)); }

// Column names of "SELECT rowid AS rowid_, * FROM table" and the kinds the table declares.
void readColumns(Connection& db, const QString& table, GridColumnSet& cols, QString* rowidColumn)
{
    Query shape(db, QStringLiteral("SELECT rowid AS rowid_, * FROM ") + ident(table));
    cols.takeFrom(shape);
    QHash<QString, ColumnKind> declared;
    declared.insert(QStringLiteral("rowid_"), ColumnKind::Integer);
    Query info(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(:t)"));
    info.bind(QStringLiteral("t"), table);
    QStringList keys;
    QString keyType;
    while (info.next()) {
        declared.insert(info.text(QStringLiteral("name")).toLower(), GridKindOfDeclaredType(info.text(QStringLiteral("type"))));
        if (info.integer(QStringLiteral("pk")) > 0) {
            keys << info.text(QStringLiteral("name"));
            keyType = info.text(QStringLiteral("type"));
        }
    }
    cols.takeDeclaredKinds(declared);
    if (rowidColumn)
        *rowidColumn = keys.size() == 1 && keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
                           ? keys.first()
                           : QString();
}

QString keyOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Sets a flag for the time a change is announced. While the model announces a
// change, a receiver that fetches would insert rows before later receivers have
// heard of the change: it fetches afterwards.
struct Announcing {
    explicit Announcing(bool& flag) : flag_(flag) { flag_ = true; }
    ~Announcing() { flag_ = false; }
    bool& flag_;
};
}  // namespace

MasterDetailModel::MasterDetailModel(QObject* parent) : ReadFirstModel(parent) {}

void MasterDetailModel::setLink(const QString& masterKey, const QString& detailKey)
{
    masterKey_ = masterKey;
    detailKey_ = detailKey;
}

void MasterDetailModel::setCaption(const QString& name, const QString& caption)
{
    master_.setCaption(name, caption);
    if (master_.count())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void MasterDetailModel::setColumnKind(const QString& name, ColumnKind kind) { master_.setKind(name, kind); }
void MasterDetailModel::setDetailCaption(const QString& name, const QString& caption) { detail_.setCaption(name, caption); }
void MasterDetailModel::setDetailColumnKind(const QString& name, ColumnKind kind) { detail_.setKind(name, kind); }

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
    place();
    endResetModel();
}

void MasterDetailModel::place()
{
    detailAt_.assign(size_t(master_.count()), -1);
    for (int c = 0; c < master_.count(); ++c)
        detailAt_[size_t(c)] = detailColumnAt(c, master_, detail_);
}

int MasterDetailModel::detailColumnAt(int c, const GridColumnSet& master, const GridColumnSet& detail) const
{
    if (placement_.empty())
        return c >= 0 && c < detail.count() ? c : -1;
    for (const auto& [d, m] : placement_)
        if (master.indexOf(m) == c)
            return detail.indexOf(d);
    return -1;
}

int MasterDetailModel::detailColumnAt(int c) const
{
    if (placement_.empty())
        return c >= 0 && c < detail_.count() ? c : -1;
    return c >= 0 && size_t(c) < detailAt_.size() ? detailAt_[size_t(c)] : -1;
}

// ---------------------------------------------------------------- reading

bool MasterDetailModel::sortsByRowid(const Source& src, const GridColumnSet& master) const
{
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
                                                    const GridColumnSet& detail, const Page* after, int limit,
                                                    bool backwards) const
{
    const bool byRowid = sortsByRowid(src, master);
    const bool desc = src.sortColumn >= 0 && src.sortOrder == Qt::DescendingOrder;
    QStringList where;
    const QString filter = whereClause(src, master);
    if (!filter.isEmpty())
        where << filter;
    // Keyset paging: the next page starts after the last row read, by (sort value, rowid).
    // Ties keep the key order in both directions; NULLs come first ascending, last descending.
    // Backwards the order is reversed and a page ends before the first row held.
    QString order;
    if (byRowid) {
        order = desc != backwards ? QStringLiteral("rowid DESC") : QStringLiteral("rowid");
        if (after)
            where << (desc != backwards ? QStringLiteral("rowid < :grid_lr") : QStringLiteral("rowid > :grid_lr"));
    } else {
        const QString s = QLatin1Char('(') + sortExpr(master, src.sortColumn) + QLatin1Char(')');
        if (!backwards)
            order = s + (desc ? QStringLiteral(" DESC") : QString()) + QStringLiteral(", rowid");
        else
            order = s + (desc ? QString() : QStringLiteral(" DESC")) + QStringLiteral(", rowid DESC");
        if (after) {
            const bool lastNull = after->lastSort.isNull();
            if (!backwards) {
                if (!desc)
                    where << (lastNull ? QStringLiteral("((%1 IS NULL AND rowid > :grid_lr) OR %1 IS NOT NULL)").arg(s)
                                       : QStringLiteral("(%1 > :grid_ls OR (%1 = :grid_ls AND rowid > :grid_lr))").arg(s));
                else
                    where << (lastNull ? QStringLiteral("(%1 IS NULL AND rowid > :grid_lr)").arg(s)
                                       : QStringLiteral("(%1 < :grid_ls OR (%1 = :grid_ls AND rowid > :grid_lr) OR %1 IS NULL)").arg(s));
            } else {
                if (!desc)
                    where << (lastNull ? QStringLiteral("(%1 IS NULL AND rowid < :grid_lr)").arg(s)
                                       : QStringLiteral("(%1 < :grid_ls OR (%1 = :grid_ls AND rowid < :grid_lr) OR %1 IS NULL)").arg(s));
                else
                    where << (lastNull ? QStringLiteral("((%1 IS NULL AND rowid < :grid_lr) OR %1 IS NOT NULL)").arg(s)
                                       : QStringLiteral("(%1 > :grid_ls OR (%1 = :grid_ls AND rowid < :grid_lr))").arg(s));
            }
        }
    }
    QString sql = QStringLiteral("SELECT rowid AS rowid_, * FROM ") + ident(src.masterTable);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT :grid_limit");
    Query q(*src.db, sql);
    bindWhere(q, src);
    if (after) {
        q.bind(QStringLiteral("grid_lr"), after->lastRowid);
        if (!byRowid && !after->lastSort.isNull())
            q.bind(QStringLiteral("grid_ls"), after->lastSort);
    }
    q.bind(QStringLiteral("grid_limit"), limit);

    Page page;
    const bool keyed = src.sortColumn >= 0 && !byRowid;
    while (q.next()) {
        Master row;
        row.values = GridReadRow(q, master);
        page.rows.push_back(std::move(row));
        // Where paging resumes from this row, read as stored while the row is current.
        if (keyed)
            page.rows.back().sortKey = q.value(src.sortColumn);
    }
    page.last = limit < 0 || int(page.rows.size()) < limit;
    if (backwards)
        std::reverse(page.rows.begin(), page.rows.end());
    if (!page.rows.empty()) {
        const Master& end = page.rows.back();
        page.lastRowid = end.values[0].toLongLong();
        page.lastSort = end.sortKey;
    }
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
    if (src.detailTable.isEmpty() || mk < 0 || dk < 0 || rows.empty())
        return;
    QHash<QString, int> byKey;
    std::vector<SqlValue> keys;
    for (size_t r = 0; r < rows.size(); ++r) {
        const QString key = keyOf(rows[r].values[size_t(mk)]);
        if (!key.isEmpty() && !byKey.contains(key)) {
            byKey.insert(key, int(r));
            const QVariant& v = rows[r].values[size_t(mk)];
            keys.push_back(v.typeId() == QMetaType::LongLong ? SqlValue(v.toLongLong()) : SqlValue(key));
        }
    }
    // Children sort with their masters: by the detail column under the sorted master column.
    QString order = ident(detail.name(dk));
    const int ds = src.sortColumn >= 0 ? detailColumnAt(src.sortColumn, master, detail) : -1;
    if (ds >= 0)
        order += QStringLiteral(", (") + sortExpr(detail, ds) +
                 (src.sortOrder == Qt::DescendingOrder ? QStringLiteral(") DESC") : QStringLiteral(")"));
    else if (!src.detailOrder.isEmpty())
        order += QStringLiteral(", ") + src.detailOrder;
    order += QStringLiteral(", rowid");
    const QString detailFilter =
        src.detailWhere.isEmpty() ? QString() : QStringLiteral(" AND (") + src.detailWhere + QLatin1Char(')');
    constexpr size_t Chunk = 500;
    for (size_t from = 0; from < keys.size(); from += Chunk) {
        const size_t to = std::min(keys.size(), from + Chunk);
        QStringList marks;
        for (size_t i = from; i < to; ++i)
            marks << QStringLiteral("?");
        Query q(*src.db, QStringLiteral("SELECT rowid AS rowid_, * FROM %1 WHERE %2 IN (%3)%4 ORDER BY %5")
                             .arg(ident(src.detailTable), ident(detail.name(dk)), marks.join(QLatin1Char(',')),
                                  detailFilter, order));
        for (size_t i = from; i < to; ++i)
            q.bind(int(i - from) + 1, keys[i]);
        for (const auto& [n, v] : src.detailParams)
            q.bind(n, v);
        while (q.next()) {
            std::vector<QVariant> row = GridReadRow(q, detail);
            const auto it = byKey.constFind(keyOf(row[size_t(dk)]));
            if (it != byKey.constEnd())
                rows[size_t(*it)].details.push_back(std::move(row));
        }
    }
}

void MasterDetailModel::countDetails(const Source& src, const GridColumnSet& master, const GridColumnSet& detail,
                                     std::vector<Master>& rows) const
{
    const int mk = master.indexOf(masterKey_);
    const int dk = detail.indexOf(detailKey_);
    for (Master& m : rows) {
        m.detailsRead = false;
        m.detailsWaiting = 0;
    }
    if (src.detailTable.isEmpty() || mk < 0 || dk < 0 || rows.empty())
        return;
    QHash<QString, int> byKey;
    std::vector<SqlValue> keys;
    for (size_t r = 0; r < rows.size(); ++r) {
        const QVariant& v = rows[r].values[size_t(mk)];
        const QString key = keyOf(v);
        if (!key.isEmpty() && !byKey.contains(key)) {
            byKey.insert(key, int(r));
            keys.push_back(v.typeId() == QMetaType::LongLong ? SqlValue(v.toLongLong()) : SqlValue(key));
        }
    }
    const QString detailFilter =
        src.detailWhere.isEmpty() ? QString() : QStringLiteral(" AND (") + src.detailWhere + QLatin1Char(')');
    constexpr size_t Chunk = 500;
    for (size_t from = 0; from < keys.size(); from += Chunk) {
        const size_t to = std::min(keys.size(), from + Chunk);
        QStringList marks;
        for (size_t i = from; i < to; ++i)
            marks << QStringLiteral("?");
        Query q(*src.db, QStringLiteral("SELECT %2 AS k, count(*) AS n FROM %1 WHERE %2 IN (%3)%4 GROUP BY %2")
                             .arg(ident(src.detailTable), ident(detail.name(dk)), marks.join(QLatin1Char(',')), detailFilter));
        for (size_t i = from; i < to; ++i)
            q.bind(int(i - from) + 1, keys[i]);
        for (const auto& [n, v] : src.detailParams)
            q.bind(n, v);
        while (q.next()) {
            const SqlValue k = q.value(QStringLiteral("k"));
            const auto it = byKey.constFind(keyOf(k.toVariant()));
            if (it != byKey.constEnd())
                rows[size_t(*it)].detailsWaiting = int(q.integer(QStringLiteral("n")));
        }
    }
}

void MasterDetailModel::loadDetails(int masterRow)
{
    if (masterRow < 0 || size_t(masterRow) >= masters_.size() || masters_[size_t(masterRow)].detailsRead || !src_.db)
        return;
    Master& m = masters_[size_t(masterRow)];
    std::vector<Master> one(1);
    one[0].values = m.values;
    try {
        readDetails(src_, master_, detail_, one);
    } catch (const DbError& e) {
        readFailed(e);
        return;
    }
    m.detailsRead = true;
    m.detailsWaiting = 0;
    if (one[0].details.empty())
        return;
    const int n = int(one[0].details.size()) + (detailHeader_ ? 1 : 0);
    const Announcing announcing(announcing_);
    beginInsertRows(index(masterRow, 0), 0, n - 1);
    m.details = std::move(one[0].details);
    endInsertRows();
}

void MasterDetailModel::loadAllDetails()
{
    for (int r = 0; r < int(masters_.size()); ++r)
        loadDetails(r);
}

void MasterDetailModel::open(Connection& db, const TableDataset& master, const TableDataset& detail)
{
    Source src = src_;
    src.db = &db;
    src.masterTable = master.TableName;
    src.detailTable = detail.TableName;
    src.where = master.Filtered ? master.Filter : QString();
    src.params = master.Filtered ? master.FilterParams : RowValues();
    src.detailWhere = detail.Filtered ? detail.Filter : QString();
    src.detailParams = detail.Filtered ? detail.FilterParams : RowValues();
    src.detailOrder = detail.IndexFieldNames;
    src.detailOrder.replace(QLatin1Char(';'), QLatin1Char(','));
    GridColumnSet m = master_, d = detail_;
    readColumns(db, src.masterTable, m, &src.rowidColumn);
    if (!src.detailTable.isEmpty())
        readColumns(db, src.detailTable, d, nullptr);
    if (m.indexOf(masterKey_) < 0 || (!src.detailTable.isEmpty() && d.indexOf(detailKey_) < 0))
        throw DbError(QStringLiteral("master/detail link column missing: %1 / %2").arg(masterKey_, detailKey_));
    // A column the grid sorted or filtered by keeps its place only when the columns stay the same.
    if (m.names() != master_.names()) {
        src.sortColumn = -1;
        src.filters.clear();
    }
    {
        const Announcing announcing(announcing_);
        readThenReset([&] { return readPage(src, m, d, nullptr, PageSize + ReadAhead); },
                      [&](Page&& first) {
                          deferred_.reset();
                          master_ = std::move(m);
                          detail_ = std::move(d);
                          src_ = std::move(src);
                          takeFirstPage(std::move(first));
                          sums_.clear();
                          place();
                      });
    }
    runDeferred();
}

bool MasterDetailModel::reload(const Source& src)
{
    if (!src.db) {
        src_ = src;
        return true;
    }
    try {
        const Announcing announcing(announcing_);
        const Announcing rereading(rereading_);
        readThenReset([&] { return readPage(src, master_, detail_, nullptr, PageSize + ReadAhead); },
                      [&](Page&& first) {
                          src_ = src;
                          takeFirstPage(std::move(first));
                          sums_.clear();
                      });
    } catch (const DbError& e) {
        // Reached from the view (sort, filter row): the rows shown stay as they were.
        readFailed(e);
        return false;
    }
    runDeferred();
    return true;
}

void MasterDetailModel::readFailed(const DbError& e)
{
    App().ui->ShowMessage(QStringLiteral("DB Error! %1.").arg(ErrorReason(e)));
}

void MasterDetailModel::clear()
{
    beginResetModel();
    masters_.clear();
    pending_.clear();
    cursor_ = Page();
    src_.db = nullptr;
    sums_.clear();
    endResetModel();
}

void MasterDetailModel::request(Source src)
{
    // A receiver of a change that asks for another (a grid applying its sort on
    // the reset of a new source) gets it once the announcement is over.
    if (announcing_)
        deferred_ = std::move(src);
    else
        reload(src);
}

void MasterDetailModel::runDeferred()
{
    if (!deferred_ || announcing_)
        return;
    const Source src = std::move(*deferred_);
    deferred_.reset();
    reload(src);
}

void MasterDetailModel::sort(int column, Qt::SortOrder order)
{
    if (column >= master_.count())
        column = -1;
    Source src = deferred_ ? *deferred_ : src_;
    if (column == src.sortColumn && (column < 0 || order == src.sortOrder))
        return;
    src.sortColumn = column;
    src.sortOrder = order;
    request(std::move(src));
}

void MasterDetailModel::setColumnFilters(const QHash<int, QString>& filters)
{
    QHash<int, QString> wanted;
    for (auto it = filters.constBegin(); it != filters.constEnd(); ++it) {
        const QString t = it->trimmed();
        if (it.key() >= 0 && it.key() < master_.count() && !t.isEmpty())
            wanted.insert(it.key(), t);
    }
    Source src = deferred_ ? *deferred_ : src_;
    if (wanted == src.filters)
        return;
    src.filters = wanted;
    request(std::move(src));
}

void MasterDetailModel::takeFirstPage(Page&& page)
{
    // The tree view fetches once more as soon as it lays out a new root: the
    // first read takes a few rows more, and that fetch shows them without SQL.
    masters_ = std::move(page.rows);
    pending_.clear();
    if (masters_.size() > size_t(PageSize)) {
        pending_.assign(std::make_move_iterator(masters_.begin() + PageSize), std::make_move_iterator(masters_.end()));
        masters_.resize(size_t(PageSize));
    }
    page.rows.clear();
    cursor_ = std::move(page);
    head_ = Head();
}

bool MasterDetailModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        // A master whose children are read on demand.
        return parent.model() == this && parent.internalId() == 0 && size_t(parent.row()) < masters_.size() &&
               !masters_[size_t(parent.row())].detailsRead && !announcing_;
    }
    return src_.db && (!pending_.empty() || !cursor_.last) && !announcing_;
}

void MasterDetailModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    if (parent.isValid()) {
        loadDetails(parent.row());
        return;
    }
    if (!pending_.empty()) {
        append(std::exchange(pending_, {}), nullptr);
        return;
    }
    Page next;
    try {
        // Pages grow with what is held, so reading on to the end stays linear.
        next = readPage(src_, master_, detail_, &cursor_, std::clamp(int(masters_.size()), PageSize, heldLimit_ / 2));
    } catch (const DbError& e) {
        // The rows shown stay; the view does not ask for this page again.
        cursor_.last = true;
        readFailed(e);
        return;
    }
    std::vector<Master> rows = std::move(next.rows);
    next.rows.clear();
    append(std::move(rows), &next);
}

void MasterDetailModel::fetchAll()
{
    // Printing and export take every row from the first on, however many.
    if (!head_.top)
        reload(src_);
    const Announcing whole(whole_);
    if (!pending_.empty())
        append(std::exchange(pending_, {}), nullptr);
    if (src_.db && !cursor_.last) {
        Page rest = readPage(src_, master_, detail_, &cursor_, -1);
        std::vector<Master> rows = std::move(rest.rows);
        rest.rows.clear();
        append(std::move(rows), &rest);
    }
    // Printing and export take the children too.
    loadAllDetails();
}

void MasterDetailModel::append(std::vector<Master>&& rows, Page* cursor)
{
    if (cursor)
        cursor_ = std::move(*cursor);
    if (rows.empty())
        return;
    {
        const Announcing announcing(announcing_);
        const int from = int(masters_.size());
        beginInsertRows(QModelIndex(), from, from + int(rows.size()) - 1);
        for (Master& m : rows)
            masters_.push_back(std::move(m));
        endInsertRows();
    }
    trimStart();
    runDeferred();
}

MasterDetailModel::Page MasterDetailModel::keyOfRow(size_t row) const
{
    Page key;
    key.last = false;
    key.lastRowid = masters_[row].values[0].toLongLong();
    key.lastSort = masters_[row].sortKey;
    return key;
}

void MasterDetailModel::trimStart()
{
    if (whole_ || int(masters_.size()) <= heldLimit_)
        return;
    const int drop = int(masters_.size()) - heldLimit_;
    const Announcing announcing(announcing_);
    beginRemoveRows(QModelIndex(), 0, drop - 1);
    masters_.erase(masters_.begin(), masters_.begin() + drop);
    endRemoveRows();
    const Page first = keyOfRow(0);
    head_.top = false;
    head_.sort = first.lastSort;
    head_.rowid = first.lastRowid;
}

void MasterDetailModel::trimEnd()
{
    if (int(masters_.size()) <= heldLimit_)
        return;
    const Announcing announcing(announcing_);
    beginRemoveRows(QModelIndex(), heldLimit_, int(masters_.size()) - 1);
    masters_.resize(size_t(heldLimit_));
    endRemoveRows();
    // The rows read ahead followed those let go of: the next fetch reads on after the last row held.
    pending_.clear();
    cursor_ = keyOfRow(masters_.size() - 1);
}

bool MasterDetailModel::canFetchEarlier() const { return src_.db && !head_.top && !announcing_; }

void MasterDetailModel::fetchEarlier()
{
    if (!canFetchEarlier())
        return;
    Page before;
    before.lastSort = head_.sort;
    before.lastRowid = head_.rowid;
    Page page;
    try {
        page = readPage(src_, master_, detail_, &before, std::clamp(int(masters_.size()), PageSize, heldLimit_ / 2), true);
    } catch (const DbError& e) {
        readFailed(e);
        return;
    }
    if (page.last)
        head_.top = true;
    if (!page.rows.empty()) {
        {
            const Announcing announcing(announcing_);
            beginInsertRows(QModelIndex(), 0, int(page.rows.size()) - 1);
            masters_.insert(masters_.begin(), std::make_move_iterator(page.rows.begin()),
                            std::make_move_iterator(page.rows.end()));
            endInsertRows();
        }
        if (!head_.top) {
            const Page first = keyOfRow(0);
            head_.sort = first.lastSort;
            head_.rowid = first.lastRowid;
        }
        trimEnd();
    }
    runDeferred();
}

bool MasterDetailModel::readLast()
{
    // Nothing left to read after the rows held: the view goes there by itself.
    if (!src_.db || (cursor_.last && pending_.empty()))
        return false;
    try {
        const Announcing announcing(announcing_);
        readThenReset([&] { return readPage(src_, master_, detail_, nullptr, PageSize, true); },
                      [&](Page&& tail) {
                          masters_ = std::move(tail.rows);
                          tail.rows.clear();
                          pending_.clear();
                          head_ = Head();
                          if (!tail.last && !masters_.empty()) {
                              const Page first = keyOfRow(0);
                              head_.top = false;
                              head_.sort = first.lastSort;
                              head_.rowid = first.lastRowid;
                          }
                          cursor_ = std::move(tail);
                          cursor_.last = true;
                      });
    } catch (const DbError& e) {
        readFailed(e);
        return false;
    }
    runDeferred();
    return true;
}

bool MasterDetailModel::readFirst()
{
    if (!src_.db || head_.top)
        return false;
    return reload(src_);
}

int MasterDetailModel::matchingCount() const
{
    if (!src_.db)
        return 0;
    const QString where = whereClause(src_, master_);
    Query q(*src_.db, QStringLiteral("SELECT count(*) FROM ") + ident(src_.masterTable) +
                          (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    bindWhere(q, src_);
    q.next();
    return int(q.value(0).toVariant().toLongLong());
}

std::optional<std::int64_t> MasterDetailModel::columnSum(int column)
{
    const ColumnKind k = master_.kind(column);
    if (!src_.db || column < 0 || column >= master_.count() || (k != ColumnKind::Money && k != ColumnKind::Integer))
        return std::nullopt;
    const auto it = sums_.constFind(column);
    if (it != sums_.constEnd())
        return *it;
    std::optional<std::int64_t> sum;
    try {
        const QString where = whereClause(src_, master_);
        Query q(*src_.db, QStringLiteral("SELECT sum(%1) FROM %2").arg(ident(master_.name(column)), ident(src_.masterTable)) +
                              (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        bindWhere(q, src_);
        sum = GridFooterSum(q);
    } catch (const DbError& e) {
        readFailed(e);
    }
    sums_.insert(column, sum);
    return sum;
}

// ---------------------------------------------------------------- tree

int MasterDetailModel::headerRows(int masterRow) const
{
    return detailHeader_ && !masters_[size_t(masterRow)].details.empty() ? 1 : 0;
}

int MasterDetailModel::detailCount(int masterRow) const
{
    if (masterRow < 0 || size_t(masterRow) >= masters_.size())
        return 0;
    return int(masters_[size_t(masterRow)].details.size());
}

QVariant MasterDetailModel::masterValue(int masterRow, const QString& name) const
{
    const int c = master_.indexOf(name);
    if (masterRow < 0 || size_t(masterRow) >= masters_.size() || c < 0)
        return {};
    return masters_[size_t(masterRow)].values[size_t(c)];
}

QVariant MasterDetailModel::detailValue(int masterRow, int detailRow, const QString& name) const
{
    const int c = detail_.indexOf(name);
    if (c < 0 || detailRow < 0 || detailRow >= detailCount(masterRow))
        return {};
    return masters_[size_t(masterRow)].details[size_t(detailRow)][size_t(c)];
}

int MasterDetailModel::masterRowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    return index.internalId() == 0 ? index.row() : int(index.internalId() - 1);
}

int MasterDetailModel::detailRowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() == 0)
        return -1;
    const int r = index.row() - headerRows(int(index.internalId() - 1));
    return r < 0 ? -1 : r;
}

QModelIndex MasterDetailModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return size_t(row) < masters_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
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
        return int(masters_.size());
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return detailCount(parent.row()) + headerRows(parent.row());
}

int MasterDetailModel::columnCount(const QModelIndex&) const
{
    return placement_.empty() ? std::max(master_.count(), detail_.count()) : master_.count();
}

bool MasterDetailModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.internalId() == 0 && parent.column() == 0 && size_t(parent.row()) < masters_.size() &&
        !masters_[size_t(parent.row())].detailsRead)
        return masters_[size_t(parent.row())].detailsWaiting > 0;
    return rowCount(parent) > 0;
}

QVariant MasterDetailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    if (index.internalId() == 0) {
        if (role == GridRole::RowKey)
            return masters_[size_t(index.row())].values[0];  // the rowid
        if (c >= master_.count())
            return {};
        if (rowStyle_ && (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::FontRole)) {
            const QVariant styled = rowStyle_(*this, index.row(), role);
            if (styled.isValid())
                return styled;
        }
        return GridCellData(master_, c, masters_[size_t(index.row())].values[size_t(c)], role);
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
    return GridCellData(detail_, dc, masters_[size_t(m)].details[size_t(d)][size_t(dc)], role);
}

void MasterDetailModel::restyle()
{
    if (!masters_.empty() && columnCount() > 0)
        emit dataChanged(index(0, 0), index(int(masters_.size()) - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole});
}

QVariant MasterDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    return GridHeaderCell(master_, section, role);
}

Qt::ItemFlags MasterDetailModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() != 0 && detailRowOf(index) < 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
