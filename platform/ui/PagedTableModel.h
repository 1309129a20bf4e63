#pragma once

#include "data/Db.h"
#include "platform/ui/ReadFirstModel.h"
#include "platform/ui/SqlTableModel.h"

#include <QHash>
#include <algorithm>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// The rows of one table, with the columns the window names, read on demand.
// Order, filter row and a search over every column run in SQL with bound
// values; the model holds only the rows fetched so far, read a page at a time
// after the last one (keyset paging by the sort column and the table's integer
// key), and at most a held number of them, so opening, sorting, filtering and
// jumping to the end cost a page whatever the size of the table.
class PagedTableModel : public ReadFirstModel, public SqlBackedGrid {
    Q_OBJECT
public:
    // Rows of the first page, read together with ReadAhead more (the view fetches
    // once more as soon as it lays out a new root); later pages grow with what is held.
    static constexpr int PageSize = 100;
    static constexpr int ReadAhead = PageSize / 2;
    // Rows held at most by default: reading on past them lets go of the rows at
    // the other end, so memory stays flat however far the person scrolls.
    static constexpr int DefaultHeldLimit = 20000;

    explicit PagedTableModel(QObject* parent = nullptr);

    void setCaption(const QString& name, const QString& caption);
    // Kinds given here win over the kinds the table declares.
    void setColumnKind(const QString& name, ColumnKind kind);
    // At least two pages' worth.
    void setHeldLimit(int rows) { heldLimit_ = std::max(rows, 2 * PageSize); }
    int heldLimit() const { return heldLimit_; }

    // Shows the columns of the table (names from code; key is an INTEGER PRIMARY
    // KEY among them). Sort, filter row and search stay as they were while the
    // table and columns stay the same. With `around`, the rows read are those
    // around the row of that key (when the filters leave it), so that it is held
    // wherever it stands in the order. Reads before anything changes: a failure
    // throws DbError and leaves the rows shown before.
    void open(Connection& db, const QString& table, const QStringList& columns, const QString& key,
              std::optional<std::int64_t> around = std::nullopt);
    void clear();

    // Rows of which the shown text of any column contains the text (case-insensitive).
    void setSearchText(const QString& text);
    QString searchText() const;

    int columnIndex(const QString& name) const { return cols_.indexOf(name); }
    QString columnName(int column) const { return cols_.name(column); }
    QVariant value(int row, const QString& name) const;
    std::int64_t keyAt(int row) const;
    // The row holding that key, -1 when it is not held.
    int rowOfKey(std::int64_t key) const;
    // Rows the filters leave, counted in SQL.
    int matchingCount() const;

    // SqlBackedGrid
    void setColumnFilters(const QHash<int, QString>& filters) override;
    std::optional<std::int64_t> columnSum(int column) override;
    void fetchAll() override;
    bool rereading() const override { return rereading_; }
    bool readLast() override;
    bool readFirst() override;
    bool canFetchEarlier() const override;
    void fetchEarlier() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row {
        std::vector<QVariant> values;
        SqlValue sortKey;  // the sort column as stored: where paging resumes from this row
        std::int64_t key = 0;
    };
    // Where the rows come from and how they are chosen and ordered.
    struct Source {
        Connection* db = nullptr;
        QString table, key;
        QStringList columns;
        int keyColumn = -1;
        int sortColumn = -1;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        QHash<int, QString> filters;  // column -> text to find
        QString search;               // text to find in any column
    };
    // A place in the order: a row's sort value and key.
    struct Pos {
        SqlValue sort;
        std::int64_t key = 0;
    };
    struct Page {
        std::vector<Row> rows;
        bool last = true;  // the end of the list (the start, backwards) was reached
    };
    // Rows in the grid's order. Forwards: those after `from` (from it on when
    // inclusive); backwards: the `limit` rows before it, or the last rows when
    // there is none, read by the reversed order and handed back in the grid's order.
    Page readPage(const Source& src, const GridColumnSet& cols, const Pos* from, bool inclusive, int limit,
                  bool backwards) const;
    // The rows before and from the row of that key; nullopt when the filters leave it out.
    std::optional<Page> readAround(const Source& src, const GridColumnSet& cols, std::int64_t key, int* before) const;
    QString whereClause(const Source& src, const GridColumnSet& cols) const;
    void bindWhere(Query& q, const Source& src) const;
    bool sortsByKey(const Source& src) const { return src.sortColumn < 0 || src.sortColumn == src.keyColumn; }
    static Pos posOf(const Row& r) { return Pos{r.sortKey, r.key}; }

    bool reload(const Source& src);
    void request(Source src);
    void runDeferred();
    static void readFailed(const DbError& e);
    void append(std::vector<Row>&& rows);
    void trimStart();
    void trimEnd();

    GridColumnSet cols_;
    Source src_;
    std::optional<Source> deferred_;  // asked for while a change was announced
    std::vector<Row> rows_;
    std::vector<Row> pending_;  // read with the first page, shown by the next fetch
    bool atTop_ = true;         // the first row held is the list's first
    bool atEnd_ = true;         // nothing after the last row held (and pending)
    int heldLimit_ = DefaultHeldLimit;
    QHash<int, std::optional<std::int64_t>> sums_;
    bool announcing_ = false;
    bool rereading_ = false;
    bool whole_ = false;  // reading every row: none is let go of
};
