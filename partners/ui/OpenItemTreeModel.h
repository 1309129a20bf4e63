#pragma once

#include "ledger/OpenItems.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/GridViewModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class Connection;
class DbError;

// The two levels of an open-item window: partners (by number) with their open
// items (newest document first) as child rows. The columns of both levels sit
// side by side in one header; a partner row fills the partner columns, an item
// row the item columns. Status pictures show as icons. One item row can be
// read again after the logic wrote it, without disturbing the selection.
//
// Partners are read on demand, a page at a time as the view scrolls, each page
// with the items of its partners; order, filter row and footer sums run in SQL
// with the typed texts bound. A partner shows while no filter is set, or while
// it has an item that every filter matches (a partner column's filter by the
// partner's value); under it show the items that match. A partner's name is the
// one the pickers give it, its company where it has one.
class OpenItemTreeModel : public GridViewModel<GridView> {
    Q_OBJECT
public:
    struct Column {
        QString name;
        QString caption;
        ColumnKind kind;
        bool partner;  // a column of the partner level
        bool icon;     // a status picture
    };
    // Partners of the first page; later pages grow with what is held.
    static constexpr int PageSize = 100;
    OpenItemTreeModel(PartnerSide side, GridErrorReporter reportError, QObject* parent = nullptr);

    const std::vector<Column>& columns() const { return columns_; }
    // Where the status pictures come from, so that each can be told in words.
    void setStartDir(const QString& dir) { startDir_ = dir; }
    // Reads the first page; a failed read throws and leaves the rows shown as they were.
    void load(Connection& db);
    // Reads the item's row again; false when it is not shown or gone.
    bool refreshItem(Connection& db, int OP_Nr);

    // Partners read so far.
    int partnerCount() const { return int(partners_.size()); }
    // Items of all partners, counted in SQL when the rows were read.
    int itemCount() const { return itemCount_; }
    bool isItem(const QModelIndex& index) const { return index.isValid() && index.internalId() != 0; }
    int partnerNr(const QModelIndex& index) const;  // the partner of a partner or item row
    int itemNr(const QModelIndex& index) const;     // OP_Nr of an item row, 0 otherwise
    // Reads on until the partner (or the item's partner) is held; invalid when the filter leaves it out.
    QModelIndex partnerIndex(int nr) const;
    QModelIndex itemIndex(int OP_Nr) const;
    // The items of a partner in the model's order.
    std::vector<int> itemsOf(int partnerNr) const;

    // SqlBackedGrid
    std::optional<std::int64_t> columnSum(int column) override;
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
    struct Row {
        int key = 0;
        std::vector<QVariant> values;  // raw values, one per column (icons as an index into icons_)
    };
    struct PartnerNode {
        Row row;
        std::vector<Row> items;
    };
    // What is shown: the filters and the order.
    using View = GridView;
    struct Page {
        std::vector<PartnerNode> partners;
        bool last = true;
    };
    // The items the view leaves: how many, and the sum of each money column
    // (a sum beyond the range of amounts left out).
    struct Totals {
        int count = 0;
        QHash<int, std::optional<std::int64_t>> sums;
    };
    Row readRow(const class Query& q, bool partner);
    int iconOf(const QByteArray& bytes);
    QString columnSql(int c, bool qualified) const;
    // The partners' and the items' conditions of the filters, "" for none.
    QString partnerWhere(const View& v) const;
    QString itemWhere(const View& v) const;
    // Binds the filter texts of the partner columns, of the item columns or of both.
    void bindFilters(Query& q, const View& v, bool partners, bool items) const;
    Page readPage(Connection& db, const View& v, int offset, int limit);
    void readItems(Connection& db, const View& v, std::vector<PartnerNode>& partners);
    int countItems(Connection& db) const;
    bool summable(int column) const;
    // " FROM <items> i WHERE ..." over the items of the partners the view leaves, with its filters.
    QString itemsOfShownPartners(const View& v) const;
    Totals readTotals(Connection& db, const View& v) const;
    void take(Page&& page, int items, const View& v);
    void append(Page&& page);
    // GridViewModel: reads the first page for v; on success it becomes what is shown.
    void reread(const View& v) override;
    int viewColumns() const override { return columnCount(); }
    bool fetchNext(int limit);

    PartnerSide side_;
    std::vector<Column> columns_;
    Connection* db_ = nullptr;
    std::vector<PartnerNode> partners_;
    bool last_ = true;  // every partner the filter leaves is held
    QHash<int, int> partnerPos_;         // number -> position
    QHash<int, std::pair<int, int>> itemPos_;  // OP_Nr -> (partner position, row)
    QHash<QByteArray, int> iconIds_;
    std::vector<QIcon> icons_;
    std::vector<QString> iconTexts_;  // what each icon says, for screen readers and tool tips
    QString startDir_;
    QHash<int, std::optional<std::int64_t>> sums_;  // by column, for the current filter
    bool sumsRead_ = false;  // every column's sum was asked for in one pass
    int itemCount_ = 0;
};
