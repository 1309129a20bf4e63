/*
 * Serves one database table to Qt views as a flat list of rows that the PagedGridModel base loads
 * in pages. open reads the column shape and declared types, checks the key column, then reads
 * either a first page or a window around one key, and swaps the new source, columns and rows in
 * together in one commit step. whereClause and bindWhere must agree: the first writes placeholders
 * named grid_f<column> and grid_q, the second binds those same names. The Qt model methods only
 * read rows_ and cols_, so they show whatever the last commit left.
 */
#include "platform/ui/PagedTableModel.h"

#include "platform/ui/GridSql.h"

#include <iterator>
#include <utility>

namespace {
// Filters compare against this expression for the column's kind rather than against the bare
// column.
QString shownExpr(const GridColumnSet& cols, int c) { return GridShownSql(GridIdent(cols.name(c)), cols.kind(c)); }
}  // namespace

PagedTableModel::PagedTableModel(GridErrorReporter reportError, QObject* parent)
    : PagedGridModel(std::move(reportError), parent)
{
}

void PagedTableModel::setCaption(const QString& name, const QString& caption)
{
    // The caption is stored even when the table has no such column, so it is already in place if a
    // later open adds that column.
    cols_.setCaption(name, caption);
    // The header is refreshed over every column, not just the renamed one.
    if (cols_.indexOf(name) >= 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Sends no signal; the kind is kept in cols_, which open copies before it reads the table.
void PagedTableModel::setColumnKind(const QString& name, ColumnKind kind) { cols_.setKind(name, kind); }

// ---------------------------------------------------------------- reading

QString PagedTableModel::whereClause(const Source& src, const GridColumnSet& cols) const
{
    // Each part is one condition; when nothing filters, the result is an empty string, and callers
    // add " AND " only when it is not empty.
    QStringList parts;
    for (auto it = src.filters.constBegin(); it != src.filters.constEnd(); ++it)
        parts << GridMatchSql(shownExpr(cols, it.key()), *it, QStringLiteral("grid_f%1").arg(it.key()));
    // A single placeholder, grid_q, carries the search for every column at once.
    if (!src.search.isEmpty()) {
        std::vector<std::pair<QString, ColumnKind>> every;
        for (int c = 0; c < cols.count(); ++c)
            every.emplace_back(GridIdent(cols.name(c)), cols.kind(c));
        parts << GridMatchAnySql(every, src.search, QStringLiteral("grid_q"));
    }
    return parts.join(QStringLiteral(" AND "));
}

// Must bind exactly the placeholders whereClause wrote, under the same conditions; otherwise the
// query runs with an unbound placeholder.
void PagedTableModel::bindWhere(Query& q, const Source& src) const
{
    for (auto it = src.filters.constBegin(); it != src.filters.constEnd(); ++it)
        q.bind(QStringLiteral("grid_f%1").arg(it.key()), GridMatchPattern(*it));
    if (!src.search.isEmpty())
        q.bind(QStringLiteral("grid_q"), GridMatchPattern(src.search));
}

// Builds the SELECT of the shown columns and hands it, with the quoted key and the key's column
// index, to readKeyset, which does the ordering and paging.
PagedTableModel::Page PagedTableModel::readPage(const Source& src, const GridColumnSet& cols, const GridPos* from,
                                                bool inclusive, int limit, bool backwards) const
{
    QStringList select;
    for (const QString& c : src.columns)
        select << GridIdent(c);
    const GridTableSql table{QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                                 GridIdent(src.table),
                             GridIdent(src.key), src.keyColumn};
    return readKeyset(src, cols, table, sortsByKey(src), from, inclusive, limit, backwards);
}

std::optional<PagedTableModel::Page> PagedTableModel::readAround(const Source& src, const GridColumnSet& cols,
                                                                 std::int64_t key, int* before) const
{
    // Where the row stands in the order: its sort value, read where the filters leave it.
    const QString filter = whereClause(src, cols);
    // With no sort column, or when sorting by the key, the key alone gives the row's place.
    const QString sortCol = sortsByKey(src) ? GridIdent(src.key) : GridIdent(cols.name(src.sortColumn));
    // The filter is appended so that a row the filters hide yields no result, and readAround
    // returns nullopt.
    Query at(*src.db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :grid_key").arg(sortCol, GridIdent(src.table), GridIdent(src.key)) +
                          (filter.isEmpty() ? QString() : QStringLiteral(" AND ") + filter));
    bindWhere(at, src);
    at.bind(QStringLiteral("grid_key"), key);
    if (!at.next())
        return std::nullopt;
    // When sorting by key the sort value is left empty, because the key in GridPos already fixes
    // the position.
    const GridPos pos{sortsByKey(src) ? SqlValue() : at.value(0), key};
    // Up to half a page strictly before the row, read backwards and handed back in grid order.
    Page up = readPage(src, cols, &pos, false, PageSize / 2, true);
    // From the row itself on, so the focused row ends up at index *before of the joined page.
    Page down = readPage(src, cols, &pos, true, PageSize + ReadAhead, false);
    *before = int(up.rows.size());
    Page page;
    page.rows = std::move(up.rows);
    page.rows.insert(page.rows.end(), std::make_move_iterator(down.rows.begin()), std::make_move_iterator(down.rows.end()));
    // `last` of the joined page says the end was reached; the start is known by `before`.
    page.last = down.last;
    // Encodes "these rows start the list" in the sign: e.g. 3 rows above that reach the start give
    // *before = -4, and -1 - (-4) recovers 3.
    if (up.last)
        *before = -1 - *before;
    return page;
}

void PagedTableModel::open(Connection& db, const QString& table, const QStringList& columns, const QString& key,
                           std::optional<std::int64_t> around)
{
    Source src = view_;
    // Sort, filters and search carry over only when database, table, columns and key are all
    // unchanged.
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
    // Works on a copy so captions and kinds set earlier carry over while cols_ stays untouched
    // until the commit.
    GridColumnSet cols = cols_;
    {
        QStringList select;
        for (const QString& c : columns)
            select << GridIdent(c);
        // LIMIT 0 reads no rows, only the result's columns.
        Query shape(db, QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + GridIdent(table) +
                            QStringLiteral(" LIMIT 0"));
        cols.takeFrom(shape);
        QHash<QString, ColumnKind> declared;
        // Declared types come from SQLite's table_info; names are lowercased before they are
        // stored.
        Query info(db, QStringLiteral("SELECT name, type FROM pragma_table_info(:t)"));
        info.bind(QStringLiteral("t"), table);
        while (info.next())
            declared.insert(info.text(QStringLiteral("name")).toLower(), GridKindOfDeclaredType(info.text(QStringLiteral("type"))));
        cols.takeDeclaredKinds(declared);
    }
    // Checked before any rows are read, so a missing key throws with nothing changed.
    src.keyColumn = cols.indexOf(key);
    if (src.keyColumn < 0)
        throw DbError(QStringLiteral("key column missing: %1").arg(key));

    struct Read {
        Page page;
        // Holds both the count and whether the list starts there: e.g. -1 means no rows above and
        // the focused row is first.
        int before = 0;  // rows before the row asked for; negative (-1 - n) when they start the list
        bool around = false;
    };
    const Announcing announcing(announcing_);
    const Announcing rereading(rereading_);
    // The first callable only reads; the second applies the result to the model's state.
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
            // Used when no key was asked for or when the filters hide that key's row.
            r.page = readPage(src, cols, nullptr, false, PageSize + ReadAhead, false);
            return r;
        },
        [&](Read&& r) {
            // Any view requested but not yet read is dropped, so searchText reports the search of
            // the view just opened.
            deferred_.reset();
            cols_ = std::move(cols);
            view_ = std::move(src);
            if (r.around) {
                // The rows around the focused one are shown whole, none waits for a fetch.
                rows_ = std::move(r.page.rows);
                pending_.clear();
                // The sign of before carries whether the rows above reach the start of the list.
                atTop_ = r.before < 0;
                atEnd_ = r.page.last;
            } else {
                takeFirstPage(std::move(r.page));
            }
            sums_.clear();
        });
    runDeferred();
}

void PagedTableModel::setSearchText(const QString& text)
{
    // Surrounding spaces are ignored, so "abc " and "abc" count as the same search and no reread
    // happens.
    const QString t = text.trimmed();
    Source src = wantedView();
    if (t == src.search)
        return;
    src.search = t;
    request(std::move(src));
}

// While a requested view waits to be read, its search is reported, not the one whose rows are
// shown.
QString PagedTableModel::searchText() const { return deferred_ ? deferred_->search : view_.search; }

// The rows are a flat list, so only the invisible root can fetch more.
bool PagedTableModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && canFetchMoreRows(); }

void PagedTableModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchMoreRows();
}

// ---------------------------------------------------------------- rows

QVariant PagedTableModel::value(int row, const QString& name) const
{
    // An unknown column name or a row outside the held rows gives an invalid QVariant.
    const int c = cols_.indexOf(name);
    if (row < 0 || size_t(row) >= rows_.size() || c < 0)
        return {};
    return rows_[size_t(row)].values[size_t(c)];
}

std::int64_t PagedTableModel::keyAt(int row) const
{
    // A row outside the held rows gives 0.
    return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)].key : 0;
}

int PagedTableModel::rowOfKey(std::int64_t key) const
{
    // Scans only the rows fetched so far, so a key whose row lies beyond them gives -1.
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
    const GridRow& r = rows_[size_t(index.row())];
    // The key is returned whichever column the index points at.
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
    // Cells can be selected but never edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
