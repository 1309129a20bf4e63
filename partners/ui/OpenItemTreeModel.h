#pragma once

#include "ledger/OpenItems.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/ReadFirstModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QVariant>
#include <vector>

class Connection;

// The two levels of an open-item window: partners (by number) with their open
// items (newest document first) as child rows. The columns of both levels sit
// side by side in one header; a partner row fills the partner columns, an item
// row the item columns. Status pictures show as icons. One item row can be
// read again after the logic wrote it, without disturbing the selection.
class OpenItemTreeModel : public ReadFirstModel {
    Q_OBJECT
public:
    struct Column {
        QString name;
        QString caption;
        ColumnKind kind;
        bool partner;  // a column of the partner level
        bool icon;     // a status picture
    };

    OpenItemTreeModel(PartnerSide side, QObject* parent = nullptr);

    const std::vector<Column>& columns() const { return columns_; }
    // Where the status pictures come from, so that each can be told in words.
    void setStartDir(const QString& dir) { startDir_ = dir; }
    // Reads both levels; a failed read throws and leaves the rows shown as they were.
    void load(Connection& db);
    // Reads the item's row again; false when it is gone.
    bool refreshItem(Connection& db, int OP_Nr);

    int partnerCount() const { return int(partners_.size()); }
    int itemCount() const { return itemCount_; }
    bool isItem(const QModelIndex& index) const { return index.isValid() && index.internalId() != 0; }
    int partnerNr(const QModelIndex& index) const;  // the partner of a partner or item row
    int itemNr(const QModelIndex& index) const;     // OP_Nr of an item row, 0 otherwise
    QModelIndex partnerIndex(int nr) const;
    QModelIndex itemIndex(int OP_Nr) const;
    // The items of a partner in the model's order.
    std::vector<int> itemsOf(int partnerNr) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        int key = 0;
        std::vector<QVariant> values;  // raw values, one per column (icons as an index into icons_)
    };
    struct PartnerNode {
        Row row;
        std::vector<Row> items;
    };
    struct Contents {
        std::vector<PartnerNode> partners;
        QHash<int, int> partnerPos;
        QHash<int, std::pair<int, int>> itemPos;
        int itemCount = 0;
    };
    Row readRow(const class Query& q, bool partner);
    int iconOf(const QByteArray& bytes);

    PartnerSide side_;
    std::vector<Column> columns_;
    std::vector<PartnerNode> partners_;
    QHash<int, int> partnerPos_;         // number -> position
    QHash<int, std::pair<int, int>> itemPos_;  // OP_Nr -> (partner position, row)
    QHash<QByteArray, int> iconIds_;
    std::vector<QIcon> icons_;
    std::vector<QString> iconTexts_;  // what each icon says, for screen readers and tool tips
    QString startDir_;
    int itemCount_ = 0;
};
