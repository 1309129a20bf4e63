#pragma once

#include "data/Dataset.h"
#include "platform/ui/SqlTableModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// Master rows of a table read on demand, each with the child rows of a second
// table that carry its key (the master's key column and the detail's
// foreign-key column). Order, filter row and footer sums run in SQL with bound
// values; the model holds only the masters fetched so far, a page at a time
// (keyset paging), and their children. Children have their own columns; by
// default each block of children starts with a caption row that names them
// (the tree has one header, for the masters).
class MasterDetailModel : public ReadFirstModel, public SqlBackedGrid {
    Q_OBJECT
public:
    // Rows of the first page, read together with ReadAhead more; later pages grow
    // with what is held, so reading everything takes a logarithmic number of queries.
    static constexpr int PageSize = 100;
    static constexpr int ReadAhead = PageSize / 2;
    // Masters held at most by default: reading on past them lets go of the rows
    // at the other end, so memory stays flat however far the person scrolls.
    static constexpr int DefaultHeldLimit = 20000;

    explicit MasterDetailModel(QObject* parent = nullptr);

    void setLink(const QString& masterKey, const QString& detailKey);
    void setCaption(const QString& name, const QString& caption);
    // Kinds given here win over the kinds the tables declare.
    void setColumnKind(const QString& name, ColumnKind kind);
    void setDetailCaption(const QString& name, const QString& caption);
    void setDetailColumnKind(const QString& name, ColumnKind kind);
    void setDetailHeaderRow(bool on);
    // Reads a master's children only when it is expanded (or printed): for masters
    // with many children each. Until then only their number is read, in SQL.
    void setDetailsOnDemand(bool on) { detailsOnDemand_ = on; }
    // Reads the children of every master held that has not got them yet.
    void loadAllDetails();
    bool detailHeaderRow() const { return detailHeader_; }
    // The tree has one set of columns, the masters'. By default detail column i
    // sits under master column i, so a hidden master column hides a detail column
    // too. A placement puts each named detail column under the named master
    // column instead; detail columns it does not name are not shown.
    void setDetailPlacement(std::vector<std::pair<QString, QString>> detailUnderMaster);
    // The look of a whole master row: asked for the background, text colour and
    // font roles each time a cell of a master row is painted; an empty answer
    // keeps the grid's own look.
    using MasterRowStyle = std::function<QVariant(const MasterDetailModel& model, int masterRow, int role)>;
    void setMasterRowStyle(MasterRowStyle style) { rowStyle_ = std::move(style); }
    // Repaints every row held (after what the row style reads has changed).
    void restyle();

    // Shows the rows of the master dataset's table that its filter leaves, with
    // the rows of the detail dataset's table that its filter leaves, in its order. Sort and filter row stay as the grid
    // set them; without a sort the rows come in key (rowid) order. Reads the
    // columns, their declared kinds and the first page before anything changes,
    // so a failure throws and leaves the rows shown before.
    void open(Connection& db, const TableDataset& master, const TableDataset& detail);
    void clear();

    // Masters fetched so far.
    int masterCount() const { return int(masters_.size()); }
    // Masters the filter leaves, counted in SQL.
    int matchingCount() const;
    int detailCount(int masterRow) const;
    QVariant masterValue(int masterRow, const QString& name) const;
    QVariant detailValue(int masterRow, int detailRow, const QString& name) const;
    int masterColumnIndex(const QString& name) const { return master_.indexOf(name); }
    int detailColumnIndex(const QString& name) const { return detail_.indexOf(name); }
    // For an index: its master row, and its detail row (-1 for a master row or the caption row).
    int masterRowOf(const QModelIndex& index) const;
    int detailRowOf(const QModelIndex& index) const;

    // SqlBackedGrid
    void setColumnFilters(const QHash<int, QString>& filters) override;
    std::optional<std::int64_t> columnSum(int column) override;
    void fetchAll() override;
    bool rereading() const override { return rereading_; }
    bool readLast() override;
    bool readFirst() override;
    bool canFetchEarlier() const override;
    void fetchEarlier() override;

    // At least two pages' worth; the model keeps at most this many masters.
    void setHeldLimit(int masters) { heldLimit_ = std::max(masters, 2 * PageSize); }
    int heldLimit() const { return heldLimit_; }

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
    struct Master {
        std::vector<QVariant> values;
        std::vector<std::vector<QVariant>> details;
        bool detailsRead = true;
        int detailsWaiting = 0;  // children not read yet (on demand)
        SqlValue sortKey;        // the sort column as stored, where paging resumes from this row
    };
    // Where the rows come from and how they are chosen and ordered.
    struct Source {
        Connection* db = nullptr;
        QString masterTable, detailTable;
        QString where;       // the master dataset's filter, or empty
        RowValues params;    // its values
        QString detailWhere;   // the detail dataset's filter, or empty
        RowValues detailParams;
        QString detailOrder;   // the detail dataset's order within a master, or empty
        QString rowidColumn; // the master column that is the rowid, or empty
        int sortColumn = -1;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        QHash<int, QString> filters;  // master column -> text to find
    };
    // One page as read: the rows and where the next page starts.
    struct Page {
        std::vector<Master> rows;
        bool last = true;
        SqlValue lastSort;
        std::int64_t lastRowid = 0;
    };
    // Rows in the grid's order. Forwards: those after `after` (its last row);
    // backwards: the `limit` rows before it, or the last rows when there is none,
    // read by the reversed order; `last` then says the list's start was reached.
    Page readPage(const Source& src, const GridColumnSet& master, const GridColumnSet& detail, const Page* after,
                  int limit, bool backwards = false) const;
    // Where the held rows start: the key of the first, or the list's start.
    struct Head {
        bool top = true;
        SqlValue sort;
        std::int64_t rowid = 0;
    };
    Page keyOfRow(size_t row) const;
    // Lets go of masters beyond the limit at the start (after reading on) or at the end.
    void trimStart();
    void trimEnd();
    void readDetails(const Source& src, const GridColumnSet& master, const GridColumnSet& detail,
                     std::vector<Master>& rows) const;
    void countDetails(const Source& src, const GridColumnSet& master, const GridColumnSet& detail,
                      std::vector<Master>& rows) const;
    void loadDetails(int masterRow);
    QString whereClause(const Source& src, const GridColumnSet& master) const;
    void bindWhere(Query& q, const Source& src) const;
    bool sortsByRowid(const Source& src, const GridColumnSet& master) const;
    // Reads the first page for src; on success it becomes the model's state.
    bool reload(const Source& src);
    // A read the view asked for failed: the person sees "DB Error!" with the reason.
    static void readFailed(const DbError& e);
    void request(Source src);
    void runDeferred();

    void takeFirstPage(Page&& page);
    // Shows rows after those held; cursor, when given, is where the next read starts.
    void append(std::vector<Master>&& rows, Page* cursor);
    int headerRows(int masterRow) const;
    // The detail column shown in tree column c, -1 for none.
    int detailColumnAt(int c) const;
    int detailColumnAt(int c, const GridColumnSet& master, const GridColumnSet& detail) const;
    void place();

    GridColumnSet master_;
    GridColumnSet detail_;
    QString masterKey_, detailKey_;
    bool detailHeader_ = true;
    std::vector<std::pair<QString, QString>> placement_;
    std::vector<int> detailAt_;  // by tree column, when placed
    Source src_;
    std::optional<Source> deferred_;  // asked for while a change was announced
    Page cursor_;  // where the next read starts (its rows moved out)
    Head head_;    // where the held rows start
    int heldLimit_ = DefaultHeldLimit;
    std::vector<Master> masters_;
    std::vector<Master> pending_;  // read with the first page, shown by the next fetch
    QHash<int, std::optional<std::int64_t>> sums_;  // by column, for the current filter
    MasterRowStyle rowStyle_;
    bool detailsOnDemand_ = false;
    bool announcing_ = false;
    bool rereading_ = false;
    bool whole_ = false;  // reading every row: none is let go of
};
