#pragma once

#include "data/Db.h"
#include "platform/ui/GridSql.h"
#include "platform/ui/GridViewModel.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

// The paging that the grid models reading a long table on demand share. They
// hold a window of the rows, read a page at a time after the last row held or
// before the first one (keyset paging by the sort column and the table's integer
// key, never by an offset), let go of the rows at the other end past a held
// limit, and jump to the end by reading the last page backwards. Order, filter
// row and footer sums run in SQL with bound values; each model says how its
// table is read and what a row carries besides its cells.

// A row held: its cells, the sort column as stored (where paging resumes from
// this row; null while the rows go by key) and its integer key.
struct GridRow {
    std::vector<QVariant> values;
    SqlValue sortKey;
    std::int64_t key = 0;
};

// A place in the order: a row's sort value and key.
struct GridPos {
    SqlValue sort;
    std::int64_t key = 0;
};

// Where the rows come from and how they are chosen and ordered; each model adds its own.
struct GridSource : GridView {
    Connection* db = nullptr;
    QString table;
};

// How a model's table is read: the statement's start ("SELECT <columns> FROM
// <table>") and the integer key, in SQL and as a column of the result.
struct GridTableSql {
    QString select;
    QString key;
    int keyColumn = 0;
};

// The statement of one page: the rows `filter` leaves in the order of `sort`
// (an expression; empty to go by key) and the key, each page starting after
// `from` (from it on when inclusive), or before it by the reversed order when
// backwards. Binds :grid_lk, :grid_ls and :grid_limit (see GridBindPage).
QString GridPageStatement(const GridTableSql& table, const QString& filter, const QString& sort, bool descending,
                          const GridPos* from, bool inclusive, bool backwards);
void GridBindPage(Query& q, const GridPos* from, bool byKey, int limit);

template <class Row, class Source>
class PagedGridModel : public GridViewModel<Source> {
    using Base = GridViewModel<Source>;

public:
    // Rows of the first page, read together with ReadAhead more (the view fetches
    // once more as soon as it lays out a new root, and that fetch shows them
    // without SQL); later pages grow with what is held, so reading everything
    // takes a logarithmic number of queries.
    static constexpr int PageSize = 100;
    static constexpr int ReadAhead = PageSize / 2;
    // Rows held at most by default: reading on past them lets go of the rows at
    // the other end, so memory stays flat however far the person scrolls.
    static constexpr int DefaultHeldLimit = 10000;

    explicit PagedGridModel(GridErrorReporter reportError, QObject* parent = nullptr)
        : Base(std::move(reportError), parent)
    {
    }

    // At least two pages' worth.
    void setHeldLimit(int rows) { heldLimit_ = std::max(rows, 2 * PageSize); }
    int heldLimit() const { return heldLimit_; }
    void clear();
    // Rows the filters leave, counted in SQL.
    int matchingCount() const;

    // SqlBackedGrid
    std::optional<std::int64_t> columnSum(int column) override;
    void fetchAll() override;
    bool readLast() override;
    bool readFirst() override;
    bool canFetchEarlier() const override;
    void fetchEarlier() override;

protected:
    using typename Base::Announcing;
    using Base::announcing_;
    using Base::deferred_;
    using Base::readFailed;
    using Base::request;
    using Base::rereading_;
    using Base::runDeferred;
    using Base::view_;
    using Base::beginInsertRows;
    using Base::beginRemoveRows;
    using Base::beginResetModel;
    using Base::endInsertRows;
    using Base::endRemoveRows;
    using Base::endResetModel;
    using Base::readThenReset;

    struct Page {
        std::vector<Row> rows;
        bool last = true;  // the end of the list (the start, backwards) was reached
    };

    // Rows in the grid's order, read by the model with the columns it shows.
    // Forwards: those after `from`; backwards: the `limit` rows before it, or
    // the last rows when there is none, handed back in the grid's order.
    virtual Page readRows(const Source& src, const GridPos* from, int limit, bool backwards) const = 0;
    // The columns of the rows: sort, filters and sums go by them.
    virtual const GridColumnSet& rowColumns() const = 0;
    // The filters' condition in SQL (empty for none) and its values.
    virtual QString whereClause(const Source& src, const GridColumnSet& cols) const = 0;
    virtual void bindWhere(Query& q, const Source& src) const = 0;

    // Reads one page of the table by the order and filters of src. `byKey` says
    // the order is the key's (no sort column, or the key's own).
    Page readKeyset(const Source& src, const GridColumnSet& cols, const GridTableSql& table, bool byKey,
                    const GridPos* from, bool inclusive, int limit, bool backwards) const;

    // The top level's canFetchMore and fetchMore.
    bool canFetchMoreRows() const { return view_.db && (!pending_.empty() || !atEnd_) && !announcing_; }
    void fetchMoreRows();
    // Takes the first page of a new read; the rows beyond PageSize wait for the view's next fetch.
    void takeFirstPage(Page&& page);
    // Reads the first page for src; on success it becomes the model's state.
    bool reload(const Source& src);
    // Reads, then shows what was read in one reset (see ReadFirstModel); for a
    // read the view asked for. A failure shows its reason and the rows shown stay
    // as they were. `rereads`: the same rows in another order or filter.
    template <class Read, class Take>
    bool readAndShow(bool rereads, Read&& read, Take&& take);

    std::vector<Row> rows_;           // the rows held, in the grid's order
    std::vector<Row> pending_;        // read with the first page, shown by the next fetch
    bool atTop_ = true;               // the first row held is the list's first
    bool atEnd_ = true;               // nothing after the last row held (and pending)
    QHash<int, std::optional<std::int64_t>> sums_;  // by column, for the current filters

private:
    // GridViewModel
    void reread(const Source& src) override { reload(src); }
    int viewColumns() const override { return rowColumns().count(); }

    // Pages grow with what is held, so reading on to the end stays linear.
    int nextPageSize() const { return std::clamp(int(rows_.size()), PageSize, heldLimit_ / 2); }
    // The rows after the last one held.
    Page readOn(int limit) const;
    // Shows rows after those held.
    void append(std::vector<Row>&& rows);
    // Lets go of rows beyond the limit at the start (after reading on) or at the end.
    void trimStart();
    void trimEnd();
    static GridPos posOf(const Row& r) { return GridPos{r.sortKey, r.key}; }

    int heldLimit_ = DefaultHeldLimit;
    bool whole_ = false;  // reading every row: none is let go of
};

// ---------------------------------------------------------------- reading

template <class Row, class Source>
typename PagedGridModel<Row, Source>::Page
PagedGridModel<Row, Source>::readKeyset(const Source& src, const GridColumnSet& cols, const GridTableSql& table,
                                        bool byKey, const GridPos* from, bool inclusive, int limit,
                                        bool backwards) const
{
    const bool desc = src.sortColumn >= 0 && src.sortOrder == Qt::DescendingOrder;
    const QString sort = byKey ? QString() : GridSortSql(GridIdent(cols.name(src.sortColumn)), cols.kind(src.sortColumn));
    Query q(*src.db, GridPageStatement(table, whereClause(src, cols), sort, desc, from, inclusive, backwards));
    bindWhere(q, src);
    GridBindPage(q, from, byKey, limit);
    Page page;
    while (q.next()) {
        Row row;
        row.values = GridReadRow(q, cols);
        row.key = q.value(table.keyColumn).toVariant().toLongLong();
        // Where paging resumes from this row, read as stored while the row is current.
        if (!byKey)
            row.sortKey = q.value(src.sortColumn);
        page.rows.push_back(std::move(row));
    }
    page.last = limit < 0 || int(page.rows.size()) < limit;
    if (backwards)
        std::reverse(page.rows.begin(), page.rows.end());
    return page;
}

template <class Row, class Source>
typename PagedGridModel<Row, Source>::Page PagedGridModel<Row, Source>::readOn(int limit) const
{
    const GridPos from = rows_.empty() ? GridPos() : posOf(rows_.back());
    return readRows(view_, rows_.empty() ? nullptr : &from, limit, false);
}

template <class Row, class Source>
void PagedGridModel<Row, Source>::takeFirstPage(Page&& page)
{
    rows_ = std::move(page.rows);
    pending_.clear();
    if (rows_.size() > size_t(PageSize)) {
        pending_.assign(std::make_move_iterator(rows_.begin() + PageSize), std::make_move_iterator(rows_.end()));
        rows_.resize(size_t(PageSize));
    }
    atTop_ = true;
    atEnd_ = page.last;
}

template <class Row, class Source>
bool PagedGridModel<Row, Source>::reload(const Source& src)
{
    if (!src.db) {
        view_ = src;
        return true;
    }
    return readAndShow(true, [&] { return readRows(src, nullptr, PageSize + ReadAhead, false); },
                       [&](Page&& first) {
                           view_ = src;
                           takeFirstPage(std::move(first));
                           sums_.clear();
                       });
}

template <class Row, class Source>
template <class Read, class Take>
bool PagedGridModel<Row, Source>::readAndShow(bool rereads, Read&& read, Take&& take)
{
    try {
        const Announcing announcing(announcing_);
        bool otherRows = false;
        const Announcing rereading(rereads ? rereading_ : otherRows);
        readThenReset(std::forward<Read>(read), std::forward<Take>(take));
    } catch (const DbError& e) {
        readFailed(e);
        return false;
    }
    runDeferred();
    return true;
}

template <class Row, class Source>
void PagedGridModel<Row, Source>::clear()
{
    beginResetModel();
    rows_.clear();
    pending_.clear();
    atTop_ = atEnd_ = true;
    view_.db = nullptr;
    sums_.clear();
    endResetModel();
}

// ---------------------------------------------------------------- the window

template <class Row, class Source>
void PagedGridModel<Row, Source>::fetchMoreRows()
{
    if (!canFetchMoreRows())
        return;
    if (!pending_.empty()) {
        append(std::exchange(pending_, {}));
        return;
    }
    Page next;
    try {
        next = readOn(nextPageSize());
    } catch (const DbError& e) {
        // The rows shown stay; the view does not ask for this page again.
        atEnd_ = true;
        readFailed(e);
        return;
    }
    atEnd_ = next.last;
    append(std::move(next.rows));
}

template <class Row, class Source>
void PagedGridModel<Row, Source>::fetchAll()
{
    // Printing and export take every row from the first on, however many.
    if (!atTop_)
        reload(view_);
    const Announcing whole(whole_);
    if (!pending_.empty())
        append(std::exchange(pending_, {}));
    if (view_.db && !atEnd_) {
        Page rest = readOn(-1);
        atEnd_ = true;
        append(std::move(rest.rows));
    }
}

template <class Row, class Source>
void PagedGridModel<Row, Source>::append(std::vector<Row>&& rows)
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

template <class Row, class Source>
void PagedGridModel<Row, Source>::trimStart()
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

template <class Row, class Source>
void PagedGridModel<Row, Source>::trimEnd()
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

template <class Row, class Source>
bool PagedGridModel<Row, Source>::canFetchEarlier() const
{
    return view_.db && !atTop_ && !rows_.empty() && !announcing_;
}

template <class Row, class Source>
void PagedGridModel<Row, Source>::fetchEarlier()
{
    if (!canFetchEarlier())
        return;
    const GridPos before = posOf(rows_.front());
    Page page;
    try {
        page = readRows(view_, &before, nextPageSize(), true);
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

template <class Row, class Source>
bool PagedGridModel<Row, Source>::readLast()
{
    // Nothing left to read after the rows held: the view goes there by itself.
    if (!view_.db || (atEnd_ && pending_.empty()))
        return false;
    return readAndShow(false, [&] { return readRows(view_, nullptr, PageSize, true); },
                       [&](Page&& tail) {
                           rows_ = std::move(tail.rows);
                           pending_.clear();
                           atTop_ = tail.last;
                           atEnd_ = true;
                       });
}

template <class Row, class Source>
bool PagedGridModel<Row, Source>::readFirst()
{
    if (!view_.db || atTop_)
        return false;
    return reload(view_);
}

// ---------------------------------------------------------------- counts and sums

template <class Row, class Source>
int PagedGridModel<Row, Source>::matchingCount() const
{
    if (!view_.db)
        return 0;
    const QString where = whereClause(view_, rowColumns());
    Query q(*view_.db, QStringLiteral("SELECT count(*) FROM ") + GridIdent(view_.table) +
                          (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    bindWhere(q, view_);
    q.next();
    return int(q.value(0).toVariant().toLongLong());
}

template <class Row, class Source>
std::optional<std::int64_t> PagedGridModel<Row, Source>::columnSum(int column)
{
    const GridColumnSet& cols = rowColumns();
    const ColumnKind k = cols.kind(column);
    if (!view_.db || column < 0 || column >= cols.count() || (k != ColumnKind::Money && k != ColumnKind::Integer))
        return std::nullopt;
    const auto it = sums_.constFind(column);
    if (it != sums_.constEnd())
        return *it;
    std::optional<std::int64_t> sum;
    try {
        const QString where = whereClause(view_, cols);
        Query q(*view_.db, QStringLiteral("SELECT sum(%1) FROM %2").arg(GridIdent(cols.name(column)), GridIdent(view_.table)) +
                              (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        bindWhere(q, view_);
        sum = GridFooterSum(q);
    } catch (const DbError& e) {
        readFailed(e);
    }
    sums_.insert(column, sum);
    return sum;
}
