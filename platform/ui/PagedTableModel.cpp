#include "platform/ui/PagedTableModel.h"

#include "platform/ui/GridSql.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"

#include <iterator>
#include <utility>

namespace {
// Identifiers come from the program's own schema, never from input; quoted all the same.
QString ident(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString shownExpr(const GridColumnSet& cols, int c) { return GridShownSql(ident(cols.name(c)), cols.kind(c)); }

// Sets a flag for the time a change is announced. While the model announces a
// change, a receiver that asks for another read (a grid applying its sort or
// filters on the reset) gets it once the announcement is over.
struct Announcing {
    explicit Announcing(bool& flag) : flag_(flag) { flag_ = true; }
    ~Announcing() { flag_ = false; }
    bool& flag_;
};
}  // namespace

PagedTableModel::PagedTableModel(QObject* parent) : ReadFirstModel(parent) {}

void PagedTableModel::setCaption(const QString& name, const QString& caption)
{
    cols_.setCaption(name, caption);
    if (cols_.indexOf(name) >= 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void PagedTableModel::setColumnKind(const QString& name, ColumnKind kind) { cols_.setKind(name, kind); }

// ---------------------------------------------------------------- reading

QString PagedTableModel::whereClause(const Source& src, const GridColumnSet& cols) const
{
    QStringList parts;
    for (auto it = src.filters.constBegin(); it != src.filters.constEnd(); ++it)
        parts << GridMatchSql(shownExpr(cols, it.key()), *it, QStringLiteral("grid_f%1").arg(it.key()));
    if (!src.search.isEmpty()) {
        std::vector<std::pair<QString, ColumnKind>> every;
        for (int c = 0; c < cols.count(); ++c)
            every.emplace_back(ident(cols.name(c)), cols.kind(c));
        parts << GridMatchAnySql(every, src.search, QStringLiteral("grid_q"));
    }
    return parts.join(QStringLiteral(" AND "));
}

void PagedTableModel::bindWhere(Query& q, const Source& src) const
{
    for (auto it = src.filters.constBegin(); it != src.filters.constEnd(); ++it)
        q.bind(QStringLiteral("grid_f%1").arg(it.key()), GridMatchPattern(*it));
    if (!src.search.isEmpty())
        q.bind(QStringLiteral("grid_q"), GridMatchPattern(src.search));
}

PagedTableModel::Page PagedTableModel::readPage(const Source& src, const GridColumnSet& cols, const Pos* from,
                                                bool inclusive, int limit, bool backwards) const
{
    const bool byKey = sortsByKey(src);
    const bool desc = src.sortColumn >= 0 && src.sortOrder == Qt::DescendingOrder;
    const QString k = ident(src.key);
    QStringList where;
    const QString filter = whereClause(src, cols);
    if (!filter.isEmpty())
        where << filter;
    // Keyset paging: a page starts after the last row read, by (sort value, key).
    // Ties keep the key order in both directions; NULLs come first ascending,
    // last descending. Backwards the order is reversed and a page ends before the
    // first row held.
    const QString after = inclusive ? QStringLiteral(">=") : QStringLiteral(">");
    QString order;
    if (byKey) {
        order = desc != backwards ? k + QStringLiteral(" DESC") : k;
        if (from) {
            // The keys run downwards in the order read when exactly one of descending and backwards holds.
            const bool down = desc != backwards;
            where << k + (down ? QStringLiteral(" <") : QStringLiteral(" >")) + (inclusive ? QStringLiteral("=") : QString()) +
                         QStringLiteral(" :grid_lk");
        }
    } else {
        const QString s = QLatin1Char('(') + GridSortSql(ident(cols.name(src.sortColumn)), cols.kind(src.sortColumn)) +
                          QLatin1Char(')');
        if (!backwards)
            order = s + (desc ? QStringLiteral(" DESC") : QString()) + QStringLiteral(", ") + k;
        else
            order = s + (desc ? QString() : QStringLiteral(" DESC")) + QStringLiteral(", ") + k + QStringLiteral(" DESC");
        if (from) {
            const bool lastNull = from->sort.isNull();
            const QString fwd = k + QLatin1Char(' ') + after + QStringLiteral(" :grid_lk");
            const QString back = k + QStringLiteral(" < :grid_lk");
            QString cond;
            if (!backwards) {
                if (!desc)
                    cond = lastNull ? QStringLiteral("((%1 IS NULL AND %2) OR %1 IS NOT NULL)")
                                    : QStringLiteral("(%1 > :grid_ls OR (%1 = :grid_ls AND %2))");
                else
                    cond = lastNull ? QStringLiteral("(%1 IS NULL AND %2)")
                                    : QStringLiteral("(%1 < :grid_ls OR (%1 = :grid_ls AND %2) OR %1 IS NULL)");
                where << cond.arg(s, fwd);
            } else {
                if (!desc)
                    cond = lastNull ? QStringLiteral("(%1 IS NULL AND %2)")
                                    : QStringLiteral("(%1 < :grid_ls OR (%1 = :grid_ls AND %2) OR %1 IS NULL)");
                else
                    cond = lastNull ? QStringLiteral("((%1 IS NULL AND %2) OR %1 IS NOT NULL)")
                                    : QStringLiteral("(%1 > :grid_ls OR (%1 = :grid_ls AND %2))");
                where << cond.arg(s, back);
            }
        }
    }
    QStringList select;
    for (const QString& c : src.columns)
        select << ident(c);
    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + ident(src.table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT :grid_limit");
    Query q(*src.db, sql);
    bindWhere(q, src);
    if (from) {
        q.bind(QStringLiteral("grid_lk"), from->key);
        if (!byKey && !from->sort.isNull())
            q.bind(QStringLiteral("grid_ls"), from->sort);
    }
    q.bind(QStringLiteral("grid_limit"), limit);

    Page page;
    while (q.next()) {
        Row row;
        row.values = GridReadRow(q, cols);
        row.key = q.value(src.keyColumn).toVariant().toLongLong();
        if (!byKey)
            row.sortKey = q.value(src.sortColumn);
        page.rows.push_back(std::move(row));
    }
    page.last = limit < 0 || int(page.rows.size()) < limit;
    if (backwards)
        std::reverse(page.rows.begin(), page.rows.end());
    return page;
}

std::optional<PagedTableModel::Page> PagedTableModel::readAround(const Source& src, const GridColumnSet& cols,
                                                                 std::int64_t key, int* before) const
{
    // Where the row stands in the order: its sort value, read where the filters leave it.
    const QString filter = whereClause(src, cols);
    const QString sortCol = sortsByKey(src) ? ident(src.key) : ident(cols.name(src.sortColumn));
    Query at(*src.db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :grid_key").arg(sortCol, ident(src.table), ident(src.key)) +
                          (filter.isEmpty() ? QString() : QStringLiteral(" AND ") + filter));
    bindWhere(at, src);
    at.bind(QStringLiteral("grid_key"), key);
    if (!at.next())
        return std::nullopt;
    const Pos pos{sortsByKey(src) ? SqlValue() : at.value(0), key};
    Page up = readPage(src, cols, &pos, false, PageSize / 2, true);
    Page down = readPage(src, cols, &pos, true, PageSize + ReadAhead, false);
    *before = int(up.rows.size());
    Page page;
    page.rows = std::move(up.rows);
    page.rows.insert(page.rows.end(), std::make_move_iterator(down.rows.begin()), std::make_move_iterator(down.rows.end()));
    // `last` of the joined page says the end was reached; the start is known by `before`.
    page.last = down.last;
    if (up.last)
        *before = -1 - *before;
    return page;
}

void PagedTableModel::open(Connection& db, const QString& table, const QStringList& columns, const QString& key,
                           std::optional<std::int64_t> around)
{
    Source src = src_;
    const bool same = src.db == &db && src.table == table && src.columns == columns && src.key == key;
    src.db = &db;
    src.table = table;
    src.columns = columns;
    src.key = key;
    if (!same) {
        src.sortColumn = -1;
        src.filters.clear();
        src.search.clear();
    }
    GridColumnSet cols = cols_;
    {
        QStringList select;
        for (const QString& c : columns)
            select << ident(c);
        Query shape(db, QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + ident(table) +
                            QStringLiteral(" LIMIT 0"));
        cols.takeFrom(shape);
        QHash<QString, ColumnKind> declared;
        Query info(db, QStringLiteral("SELECT name, type FROM pragma_table_info(:t)"));
        info.bind(QStringLiteral("t"), table);
        while (info.next())
            declared.insert(info.text(QStringLiteral("name")).toLower(), GridKindOfDeclaredType(info.text(QStringLiteral("type"))));
        cols.takeDeclaredKinds(declared);
    }
    src.keyColumn = cols.indexOf(key);
    if (src.keyColumn < 0)
        throw DbError(QStringLiteral("key column missing: %1").arg(key));

    struct Read {
        Page page;
        int before = 0;  // rows before the row asked for; negative (-1 - n) when they start the list
        bool around = false;
    };
    const Announcing announcing(announcing_);
    const Announcing rereading(rereading_);
    readThenReset(
        [&] {
            Read r;
            if (around) {
                if (auto p = readAround(src, cols, *around, &r.before)) {
                    r.page = std::move(*p);
                    r.around = true;
                    return r;
                }
            }
            r.page = readPage(src, cols, nullptr, false, PageSize + ReadAhead, false);
            return r;
        },
        [&](Read&& r) {
            deferred_.reset();
            cols_ = std::move(cols);
            src_ = std::move(src);
            rows_ = std::move(r.page.rows);
            pending_.clear();
            atEnd_ = r.page.last;
            atTop_ = !r.around || r.before < 0;
            if (!r.around && rows_.size() > size_t(PageSize)) {
                pending_.assign(std::make_move_iterator(rows_.begin() + PageSize), std::make_move_iterator(rows_.end()));
                rows_.resize(size_t(PageSize));
            }
            sums_.clear();
        });
    runDeferred();
}

bool PagedTableModel::reload(const Source& src)
{
    if (!src.db) {
        src_ = src;
        return true;
    }
    try {
        const Announcing announcing(announcing_);
        const Announcing rereading(rereading_);
        readThenReset([&] { return readPage(src, cols_, nullptr, false, PageSize + ReadAhead, false); },
                      [&](Page&& first) {
                          src_ = src;
                          rows_ = std::move(first.rows);
                          pending_.clear();
                          if (rows_.size() > size_t(PageSize)) {
                              pending_.assign(std::make_move_iterator(rows_.begin() + PageSize),
                                              std::make_move_iterator(rows_.end()));
                              rows_.resize(size_t(PageSize));
                          }
                          atTop_ = true;
                          atEnd_ = first.last;
                          sums_.clear();
                      });
    } catch (const DbError& e) {
        // Reached from the view (sort, filter row, search): the rows shown stay as they were.
        readFailed(e);
        return false;
    }
    runDeferred();
    return true;
}

void PagedTableModel::readFailed(const DbError& e) { App().ui->ShowMessage(QStringLiteral("DB Error! %1.").arg(ErrorReason(e))); }

void PagedTableModel::clear()
{
    beginResetModel();
    rows_.clear();
    pending_.clear();
    atTop_ = atEnd_ = true;
    src_.db = nullptr;
    sums_.clear();
    endResetModel();
}

void PagedTableModel::request(Source src)
{
    if (announcing_)
        deferred_ = std::move(src);
    else
        reload(src);
}

void PagedTableModel::runDeferred()
{
    if (!deferred_ || announcing_)
        return;
    const Source src = std::move(*deferred_);
    deferred_.reset();
    reload(src);
}

void PagedTableModel::sort(int column, Qt::SortOrder order)
{
    if (column >= cols_.count())
        column = -1;
    Source src = deferred_ ? *deferred_ : src_;
    if (column == src.sortColumn && (column < 0 || order == src.sortOrder))
        return;
    src.sortColumn = column;
    src.sortOrder = order;
    request(std::move(src));
}

void PagedTableModel::setColumnFilters(const QHash<int, QString>& filters)
{
    QHash<int, QString> wanted;
    for (auto it = filters.constBegin(); it != filters.constEnd(); ++it) {
        const QString t = it->trimmed();
        if (it.key() >= 0 && it.key() < cols_.count() && !t.isEmpty())
            wanted.insert(it.key(), t);
    }
    Source src = deferred_ ? *deferred_ : src_;
    if (wanted == src.filters)
        return;
    src.filters = wanted;
    request(std::move(src));
}

void PagedTableModel::setSearchText(const QString& text)
{
    const QString t = text.trimmed();
    Source src = deferred_ ? *deferred_ : src_;
    if (t == src.search)
        return;
    src.search = t;
    request(std::move(src));
}

QString PagedTableModel::searchText() const { return deferred_ ? deferred_->search : src_.search; }

bool PagedTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && src_.db && (!pending_.empty() || !atEnd_) && !announcing_;
}

void PagedTableModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    if (!pending_.empty()) {
        append(std::exchange(pending_, {}));
        return;
    }
    Page next;
    try {
        // Pages grow with what is held, so reading on to the end stays linear.
        const Pos from = rows_.empty() ? Pos() : posOf(rows_.back());
        next = readPage(src_, cols_, rows_.empty() ? nullptr : &from, false,
                        std::clamp(int(rows_.size()), PageSize, heldLimit_ / 2), false);
    } catch (const DbError& e) {
        // The rows shown stay; the view does not ask for this page again.
        atEnd_ = true;
        readFailed(e);
        return;
    }
    atEnd_ = next.last;
    append(std::move(next.rows));
}

void PagedTableModel::append(std::vector<Row>&& rows)
{
    if (!rows.empty()) {
        const Announcing announcing(announcing_);
        const int from = int(rows_.size());
        beginInsertRows(QModelIndex(), from, from + int(rows.size()) - 1);
        for (Row& r : rows)
            rows_.push_back(std::move(r));
        endInsertRows();
    }
    trimStart();
    runDeferred();
}

void PagedTableModel::fetchAll()
{
    // Printing and export take every row from the first on, however many.
    if (!atTop_)
        reload(src_);
    const Announcing whole(whole_);
    if (!pending_.empty())
        append(std::exchange(pending_, {}));
    if (src_.db && !atEnd_) {
        const Pos from = rows_.empty() ? Pos() : posOf(rows_.back());
        Page rest = readPage(src_, cols_, rows_.empty() ? nullptr : &from, false, -1, false);
        atEnd_ = true;
        append(std::move(rest.rows));
    }
}

void PagedTableModel::trimStart()
{
    if (whole_ || int(rows_.size()) <= heldLimit_)
        return;
    const int drop = int(rows_.size()) - heldLimit_;
    const Announcing announcing(announcing_);
    beginRemoveRows(QModelIndex(), 0, drop - 1);
    rows_.erase(rows_.begin(), rows_.begin() + drop);
    endRemoveRows();
    atTop_ = false;
}

void PagedTableModel::trimEnd()
{
    if (int(rows_.size()) <= heldLimit_)
        return;
    const Announcing announcing(announcing_);
    beginRemoveRows(QModelIndex(), heldLimit_, int(rows_.size()) - 1);
    rows_.resize(size_t(heldLimit_));
    endRemoveRows();
    // The rows read ahead followed those let go of: the next fetch reads on after the last row held.
    pending_.clear();
    atEnd_ = false;
}

bool PagedTableModel::canFetchEarlier() const { return src_.db && !atTop_ && !rows_.empty() && !announcing_; }

void PagedTableModel::fetchEarlier()
{
    if (!canFetchEarlier())
        return;
    const Pos before = posOf(rows_.front());
    Page page;
    try {
        page = readPage(src_, cols_, &before, false, std::clamp(int(rows_.size()), PageSize, heldLimit_ / 2), true);
    } catch (const DbError& e) {
        readFailed(e);
        return;
    }
    if (page.last)
        atTop_ = true;
    if (!page.rows.empty()) {
        {
            const Announcing announcing(announcing_);
            beginInsertRows(QModelIndex(), 0, int(page.rows.size()) - 1);
            rows_.insert(rows_.begin(), std::make_move_iterator(page.rows.begin()), std::make_move_iterator(page.rows.end()));
            endInsertRows();
        }
        trimEnd();
    }
    runDeferred();
}

bool PagedTableModel::readLast()
{
    // Nothing left to read after the rows held: the view goes there by itself.
    if (!src_.db || (atEnd_ && pending_.empty()))
        return false;
    try {
        const Announcing announcing(announcing_);
        readThenReset([&] { return readPage(src_, cols_, nullptr, false, PageSize, true); },
                      [&](Page&& tail) {
                          rows_ = std::move(tail.rows);
                          pending_.clear();
                          atTop_ = tail.last;
                          atEnd_ = true;
                      });
    } catch (const DbError& e) {
        readFailed(e);
        return false;
    }
    runDeferred();
    return true;
}

bool PagedTableModel::readFirst()
{
    if (!src_.db || atTop_)
        return false;
    return reload(src_);
}

int PagedTableModel::matchingCount() const
{
    if (!src_.db)
        return 0;
    const QString where = whereClause(src_, cols_);
    Query q(*src_.db, QStringLiteral("SELECT count(*) FROM ") + ident(src_.table) +
                          (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    bindWhere(q, src_);
    q.next();
    return int(q.value(0).toVariant().toLongLong());
}

std::optional<std::int64_t> PagedTableModel::columnSum(int column)
{
    const ColumnKind k = cols_.kind(column);
    if (!src_.db || column < 0 || column >= cols_.count() || (k != ColumnKind::Money && k != ColumnKind::Integer))
        return std::nullopt;
    const auto it = sums_.constFind(column);
    if (it != sums_.constEnd())
        return *it;
    std::optional<std::int64_t> sum;
    try {
        const QString where = whereClause(src_, cols_);
        Query q(*src_.db, QStringLiteral("SELECT sum(%1) FROM %2").arg(ident(cols_.name(column)), ident(src_.table)) +
                              (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        bindWhere(q, src_);
        sum = GridFooterSum(q);
    } catch (const DbError& e) {
        readFailed(e);
    }
    sums_.insert(column, sum);
    return sum;
}

// ---------------------------------------------------------------- rows

QVariant PagedTableModel::value(int row, const QString& name) const
{
    const int c = cols_.indexOf(name);
    if (row < 0 || size_t(row) >= rows_.size() || c < 0)
        return {};
    return rows_[size_t(row)].values[size_t(c)];
}

std::int64_t PagedTableModel::keyAt(int row) const
{
    return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)].key : 0;
}

int PagedTableModel::rowOfKey(std::int64_t key) const
{
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].key == key)
            return int(r);
    return -1;
}

QModelIndex PagedTableModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || size_t(row) >= rows_.size() || column >= cols_.count())
        return {};
    return createIndex(row, column);
}

QModelIndex PagedTableModel::parent(const QModelIndex&) const { return {}; }

int PagedTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int PagedTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_.count(); }

bool PagedTableModel::hasChildren(const QModelIndex& parent) const { return !parent.isValid() && !rows_.empty(); }

QVariant PagedTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const Row& r = rows_[size_t(index.row())];
    if (role == GridRole::RowKey)
        return qint64(r.key);
    return GridCellData(cols_, index.column(), r.values[size_t(index.column())], role);
}

QVariant PagedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    return GridHeaderCell(cols_, section, role);
}

Qt::ItemFlags PagedTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
