#pragma once

#include "data/Db.h"
#include "platform/ui/GridRoles.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

// The columns of one level of a grid model: names from the query, captions and
// kinds given by the window (by name, so they survive a reload).
class GridColumnSet {
public:
    void setCaption(const QString& name, const QString& caption);
    void setKind(const QString& name, ColumnKind kind);
    // Takes the column names of the query; captions default to the names.
    void takeFrom(const Query& q);
    // Columns without a given kind become Integer when every value is an integer, else Text.
    void inferKinds(const std::vector<std::vector<QVariant>>& rows);
    void clear()
    {
        names_.clear();
        effective_.clear();
    }

    int count() const { return int(names_.size()); }
    int indexOf(const QString& name) const;  // case-insensitive, -1 when absent
    QString name(int i) const { return names_.value(i); }
    QString caption(int i) const;
    ColumnKind kind(int i) const;
    const QStringList& names() const { return names_; }

    // The raw value the models keep for a column value of this kind.
    QVariant rawValue(const SqlValue& v, ColumnKind kind) const;

private:
    QStringList names_;
    QHash<QString, QString> captions_;  // lower-case name -> caption
    QHash<QString, ColumnKind> kinds_;  // lower-case name -> kind
    std::vector<ColumnKind> effective_;  // per column, after inference
};

// What a cell shows for a raw value of a kind (money with FormatMoney, dates dd.MM.yyyy).
QVariant GridDisplayValue(const QVariant& raw, ColumnKind kind);
// The alignment of a kind's cells (money and integers right-aligned).
Qt::Alignment GridAlignment(ColumnKind kind);

// Read-only rows from a query. Optionally grouped by one or two columns: then
// a first column "Group" carries the group names, group rows hold the sums of
// the money columns of their rows, and the rows sit under their groups in the
// order they arrived.
class SqlTableModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static inline const QString GroupColumnName = QStringLiteral("Group");

    explicit SqlTableModel(QObject* parent = nullptr);
    ~SqlTableModel() override;

    void setCaption(const QString& name, const QString& caption);
    // Give kinds before load: the raw values are read by kind.
    void setColumnKind(const QString& name, ColumnKind kind);
    // Empty for a flat list; takes effect with the next load.
    void setGroupColumns(const QStringList& names);
    QStringList groupColumns() const { return groupBy_; }
    void setGroupCaption(const QString& caption);

    // Reads all rows of q (already bound, not yet stepped).
    void load(Query& q);
    void clear();

    // The loaded rows in the order they arrived, independent of grouping.
    int dataRowCount() const { return int(rows_.size()); }
    QVariant rawValue(int dataRow, const QString& name) const;
    // Column of the model (the group column counts when grouping), -1 when absent.
    int columnIndex(const QString& name) const;
    QString columnName(int column) const;
    // The data row behind an index, -1 for group rows and invalid indexes.
    int dataRowOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node;
    bool grouped() const { return !groupBy_.isEmpty(); }
    int offset() const { return grouped() ? 1 : 0; }
    Node* nodeOf(const QModelIndex& parent) const;
    void buildTree();

    GridColumnSet columns_;
    QStringList groupBy_;
    QString groupCaption_;
    std::vector<std::vector<QVariant>> rows_;
    std::unique_ptr<Node> root_;
};

// Master rows with child rows from a second query, linked by key: the master's
// key column and the detail's foreign-key column. Children have their own
// columns; by default each block of children starts with a caption row that
// names them (the tree has one header, for the masters).
class MasterDetailModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit MasterDetailModel(QObject* parent = nullptr);

    void setLink(const QString& masterKey, const QString& detailKey);
    void setCaption(const QString& name, const QString& caption);
    void setColumnKind(const QString& name, ColumnKind kind);
    void setDetailCaption(const QString& name, const QString& caption);
    void setDetailColumnKind(const QString& name, ColumnKind kind);
    void setDetailHeaderRow(bool on);
    bool detailHeaderRow() const { return detailHeader_; }
    // The tree has one set of columns, the masters'. By default detail column i
    // sits under master column i, so a hidden master column hides a detail column
    // too. A placement puts each named detail column under the named master
    // column instead; detail columns it does not name are not shown.
    void setDetailPlacement(std::vector<std::pair<QString, QString>> detailUnderMaster);

    // Reads all rows of both queries; details whose key matches no master are dropped.
    void load(Query& master, Query& detail);
    void clear();

    int masterCount() const { return int(masters_.size()); }
    int detailCount(int masterRow) const;
    QVariant masterValue(int masterRow, const QString& name) const;
    QVariant detailValue(int masterRow, int detailRow, const QString& name) const;
    int masterColumnIndex(const QString& name) const { return master_.indexOf(name); }
    int detailColumnIndex(const QString& name) const { return detail_.indexOf(name); }
    // For an index: its master row, and its detail row (-1 for a master row or the caption row).
    int masterRowOf(const QModelIndex& index) const;
    int detailRowOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Master {
        std::vector<QVariant> values;
        std::vector<std::vector<QVariant>> details;
    };
    int headerRows(int masterRow) const;
    // The detail column shown in tree column c, -1 for none.
    int detailColumnAt(int c) const;
    void place();

    GridColumnSet master_;
    GridColumnSet detail_;
    QString masterKey_, detailKey_;
    bool detailHeader_ = true;
    std::vector<std::pair<QString, QString>> placement_;
    std::vector<int> detailAt_;  // by tree column, when placed
    std::vector<Master> masters_;
};
