#pragma once

#include "data/Dataset.h"
#include "platform/ui/PagedGridModel.h"
#include "platform/ui/SqlTableModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <functional>
#include <utility>
#include <vector>

// A master row held: its cells, key and sort value, and its children.
struct MasterDetailRow : GridRow {
    std::vector<std::vector<QVariant>> details;
    bool detailsRead = true;
    int detailsWaiting = 0;  // children not read yet (on demand)
};

// Where a MasterDetailModel's rows come from, besides what every paged grid has
// (the master table, its sort and filter row).
struct MasterDetailSource : GridSource {
    QString detailTable;
    QString where;         // the master dataset's filter, or empty
    RowValues params;      // its values
    QString detailWhere;   // the detail dataset's filter, or empty
    RowValues detailParams;
    QString detailOrder;   // the detail dataset's order within a master, or empty
    QString rowidColumn;   // the master column that is the rowid, or empty
};

// Master rows of a table read on demand, each with the child rows of a second
// table that carry its key (the master's key column and the detail's
// foreign-key column). Order, filter row and footer sums run in SQL with bound
// values; the model holds only the masters fetched so far, a page at a time
// (keyset paging), and their children. Children have their own columns; by
// default each block of children starts with a caption row that names them
// (the tree has one header, for the masters).
class MasterDetailModel : public PagedGridModel<MasterDetailRow, MasterDetailSource> {
    Q_OBJECT
public:
    explicit MasterDetailModel(GridErrorReporter reportError, QObject* parent = nullptr);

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

    // Masters fetched so far.
    int masterCount() const { return int(rows_.size()); }
    int detailCount(int masterRow) const;
    QVariant masterValue(int masterRow, const QString& name) const;
    QVariant detailValue(int masterRow, int detailRow, const QString& name) const;
    int masterColumnIndex(const QString& name) const { return master_.indexOf(name); }
    int detailColumnIndex(const QString& name) const { return detail_.indexOf(name); }
    // For an index: its master row, and its detail row (-1 for a master row or the caption row).
    int masterRowOf(const QModelIndex& index) const;
    int detailRowOf(const QModelIndex& index) const;

    // Printing and export take the children too.
    void fetchAll() override;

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
    using Master = MasterDetailRow;
    using Source = MasterDetailSource;
    // Masters in the grid's order, with their children (or their number, on
    // demand). Forwards: those after `after`; backwards: the `limit` rows before
    // it, or the last rows when there is none, read by the reversed order.
    Page readPage(const Source& src, const GridColumnSet& master, const GridColumnSet& detail, const GridPos* after,
                  int limit, bool backwards = false) const;
    // PagedGridModel: the masters are the rows it pages through.
    Page readRows(const Source& src, const GridPos* from, int limit, bool backwards) const override
    {
        return readPage(src, master_, detail_, from, limit, backwards);
    }
    const GridColumnSet& rowColumns() const override { return master_; }
    QString whereClause(const Source& src, const GridColumnSet& master) const override;
    void bindWhere(Query& q, const Source& src) const override;
    void readDetails(const Source& src, const GridColumnSet& master, const GridColumnSet& detail,
                     std::vector<Master>& rows) const;
    void countDetails(const Source& src, const GridColumnSet& master, const GridColumnSet& detail,
                      std::vector<Master>& rows) const;
    void loadDetails(int masterRow);
    bool sortsByRowid(const Source& src, const GridColumnSet& master) const;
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
    MasterRowStyle rowStyle_;
    bool detailsOnDemand_ = false;
};
