#pragma once

#include "data/Db.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/ReadFirstModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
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
    // Columns without a given kind take the kind of their declared type (lower-case name -> kind).
    void takeDeclaredKinds(const QHash<QString, ColumnKind>& declared);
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

// The kind a column's declared SQL type gives: integers for INTEGER columns, else text.
ColumnKind GridKindOfDeclaredType(const QString& declaredType);

// The roles of one cell and one header section, the same for every grid model.
QVariant GridCellData(const GridColumnSet& cols, int column, const QVariant& raw, int role);
QVariant GridHeaderCell(const GridColumnSet& cols, int column, int role);
// One row of q as the raw values the models keep, read by the kinds of cols.
std::vector<QVariant> GridReadRow(const Query& q, const GridColumnSet& cols);

// A grid model that orders, filters and sums in SQL. The grid's proxy hands it
// the sort (QAbstractItemModel::sort) and the filter row instead of working on
// the rows the model holds, which are only those fetched so far.
class SqlBackedGrid {
public:
    virtual ~SqlBackedGrid() = default;
    // Per model column a case-insensitive substring of the shown text; every one must match.
    virtual void setColumnFilters(const QHash<int, QString>& filters) = 0;
    // The sum of a money or integer column over every row the filter leaves (raw
    // ten-thousandths for money); nullopt when it cannot be summed. Throws
    // MoneyOverflow when the sum is beyond the range of amounts.
    virtual std::optional<std::int64_t> columnSum(int column) = 0;
    // Reads every row not fetched yet: printing and export take all rows.
    virtual void fetchAll() = 0;
    // True while a reset re-reads the same rows in another order or filter, so
    // that the view keeps its expanded rows and its current row (by GridRole::RowKey).
    virtual bool rereading() const = 0;
    // Over a long list the model may hold a stretch of it only. readLast holds
    // the last rows (read backwards from the end, nothing in between) and
    // readFirst the first ones again; each says whether it changed the rows.
    virtual bool readLast() { return false; }
    virtual bool readFirst() { return false; }
    // Rows before the first held one that the model can read, and reading them.
    virtual bool canFetchEarlier() const { return false; }
    virtual void fetchEarlier() {}
};

// What a cell shows for a raw value of a kind (money with FormatMoney, dates dd.MM.yyyy).
QVariant GridDisplayValue(const QVariant& raw, ColumnKind kind);
// The alignment of a kind's cells (money and integers right-aligned).
Qt::Alignment GridAlignment(ColumnKind kind);

// Read-only rows from a query. Optionally grouped by one or two columns: then
// a first column "Group" carries the group names, group rows hold the sums of
// the money columns of their rows, and the rows sit under their groups in the
// order they arrived.
class SqlTableModel : public ReadFirstModel {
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
