#pragma once

#include "data/Db.h"
#include "platform/ui/PagedGridModel.h"

#include <QHash>
#include <QStringList>
#include <cstdint>
#include <optional>

// Where a PagedTableModel's rows come from, besides what every paged grid has.
struct PagedTableSource : GridSource {
    QString key;
    QStringList columns;
    int keyColumn = -1;
    QString search;  // text to find in any column
};

// The rows of one table, with the columns the window names, read on demand.
// Order, filter row and a search over every column run in SQL with bound
// values; the model holds only the rows fetched so far, read a page at a time
// after the last one (keyset paging by the sort column and the table's integer
// key), and at most a held number of them, so opening, sorting, filtering and
// jumping to the end cost a page whatever the size of the table.
class PagedTableModel : public PagedGridModel<GridRow, PagedTableSource> {
    Q_OBJECT
public:
    explicit PagedTableModel(GridErrorReporter reportError, QObject* parent = nullptr);

    void setCaption(const QString& name, const QString& caption);
    // Kinds given here win over the kinds the table declares.
    void setColumnKind(const QString& name, ColumnKind kind);

    // Shows the columns of the table (names from code; key is an INTEGER PRIMARY
    // KEY among them). Sort, filter row and search stay as they were while the
    // table and columns stay the same. With `around`, the rows read are those
    // around the row of that key (when the filters leave it), so that it is held
    // wherever it stands in the order. Reads before anything changes: a failure
    // throws DbError and leaves the rows shown before.
    void open(Connection& db, const QString& table, const QStringList& columns, const QString& key,
              std::optional<std::int64_t> around = std::nullopt);

    // Rows of which the shown text of any column contains the text (case-insensitive).
    void setSearchText(const QString& text);
    QString searchText() const;

    int columnIndex(const QString& name) const { return cols_.indexOf(name); }
    QString columnName(int column) const { return cols_.name(column); }
    QVariant value(int row, const QString& name) const;
    std::int64_t keyAt(int row) const;
    // The row holding that key, -1 when it is not held.
    int rowOfKey(std::int64_t key) const;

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

private:
    using Source = PagedTableSource;
    // Rows in the grid's order. Forwards: those after `from` (from it on when
    // inclusive); backwards: the `limit` rows before it, or the last rows when
    // there is none, read by the reversed order and handed back in the grid's order.
    Page readPage(const Source& src, const GridColumnSet& cols, const GridPos* from, bool inclusive, int limit,
                  bool backwards) const;
    // The rows before and from the row of that key; nullopt when the filters leave it out.
    std::optional<Page> readAround(const Source& src, const GridColumnSet& cols, std::int64_t key, int* before) const;
    bool sortsByKey(const Source& src) const { return src.sortColumn < 0 || src.sortColumn == src.keyColumn; }

    // PagedGridModel
    Page readRows(const Source& src, const GridPos* from, int limit, bool backwards) const override
    {
        return readPage(src, cols_, from, false, limit, backwards);
    }
    const GridColumnSet& rowColumns() const override { return cols_; }
    QString whereClause(const Source& src, const GridColumnSet& cols) const override;
    void bindWhere(Query& q, const Source& src) const override;

    GridColumnSet cols_;
};
