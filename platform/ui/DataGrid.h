#pragma once

#include "data/Money.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QWidget>
#include <vector>

class QLineEdit;
class QTimer;
class QTreeView;
class GridFooter;

class SqlBackedGrid;

// Filters and sorts a grid model: one case-insensitive substring per column, all
// of them must match. Detail rows follow their master; a group row stays while
// one of its rows matches. Group rows keep their order when sorting. A model
// that orders and filters in SQL gets the sort and the filters handed on, and
// the proxy passes its rows through as they come.
class GridFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridFilterProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The source when it orders and filters in SQL, else nullptr.
    SqlBackedGrid* sqlSource() const { return sql_; }

    void setColumnFilter(int sourceColumn, const QString& text);
    QString columnFilter(int sourceColumn) const { return filters_.value(sourceColumn); }
    void clearFilters();
    bool hasFilters() const { return !filters_.isEmpty(); }
    void setCaption(int section, const QString& caption);
    // The filters, captions and order of another proxy (over a copy of its model).
    void takeViewOf(const GridFilterProxy& other);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool rowMatches(int sourceRow, const QModelIndex& sourceParent) const;

    QHash<int, QString> filters_;
    QHash<int, QString> captions_;
    SqlBackedGrid* sql_ = nullptr;
};

// The grid of the program's windows: an optional filter row, a sortable tree
// view of whole-row selection, and a footer with the sums of chosen columns over
// the rows the filter leaves. Columns are addressed by name.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // The grid does not own the model.
    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const;
    GridFilterProxy* proxy() const { return proxy_; }
    QTreeView* view() const { return view_; }

    // Model column of a name, -1 when absent.
    int columnIndex(const QString& name) const;
    QStringList columnNames() const;
    void setColumnVisible(const QString& name, bool visible);
    bool isColumnVisible(const QString& name) const;
    void setColumnCaption(const QString& name, const QString& caption);
    void setColumnWidth(const QString& name, int width);
    void setFooterSum(const QString& name, bool on);
    bool hasFooterSum(const QString& name) const;
    // "" when the column has no sum.
    QString footerText(const QString& name) const;
    // The footer sum of a money column (0 when none); throws MoneyOverflow when
    // the sum is beyond the range of amounts (the footer then shows the message).
    Money footerMoney(const QString& name) const;

    // The pause after a keystroke in the filter row before a model that filters
    // in SQL reads again (Enter or leaving the field reads at once).
    static constexpr int TypingPauseMs = 250;
    void setFilterRowVisible(bool visible);
    bool filterRowVisible() const { return filterRowVisible_; }
    void setFilterText(const QString& name, const QString& text);
    QString filterText(const QString& name) const;
    // What the column's filter field holds, typed but maybe not applied yet.
    QString typedFilterText(const QString& name) const;
    void clearFilters();

    void sortBy(const QString& name, Qt::SortOrder order);
    QString sortColumn() const;  // "" when unsorted
    Qt::SortOrder sortOrder() const;
    void expandAll();
    void collapseAll();
    void focusFirstRow();

    // Visible top-level rows (after filter and sort); over a model that reads on
    // demand, those fetched so far.
    int rowCount() const;
    // Reads every row the filter leaves into the view: print and export take all rows.
    void fetchAll() const;
    // The model columns the user sees, in the order the header shows them.
    std::vector<int> visibleColumns() const;
    // Raw value of a visible top-level row's column (money as qint64 ten-thousandths).
    QVariant value(int row, const QString& column) const;
    Money moneyValue(int row, const QString& column) const;
    // The current row's value; on a detail row, the detail's column of that name
    // when the detail has one, else its master's.
    QVariant currentValue(const QString& column) const;
    Money currentMoney(const QString& column) const;
    bool hasCurrentRow() const;
    bool currentIsDetail() const;
    // The current index mapped to the source model (invalid when none).
    QModelIndex currentSourceIndex() const;
    // Makes the visible top-level row current (-1 clears).
    void setCurrentRow(int row);

    // INI file: column order, widths, visibility, sort and the filter texts.
    bool saveLayout(const QString& file) const;
    // Filter texts are taken only when withFilter; false when the file is missing.
    bool restoreLayout(const QString& file, bool withFilter);

signals:
    void currentRowChanged();
    // Double click or Enter on a row.
    void rowActivated();
    // A filter field's text changed, by typing or by code.
    void filterTextChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the window and the layout file asked for, by column name, so that it
    // holds for a model that gets (or changes) its columns later.
    struct ColumnState {
        int width = -1;
        int visible = -1;  // -1 unset, 0 hidden, 1 shown
        QString caption;
        QString filter;
    };
    ColumnState& state(const QString& name) { return state_[name.toLower()]; }
    void applyState();
    void syncOrder();
    void rebuildFilterRow();
    void layoutFilterRow();
    void updateFooter();
    void modelChanged();
    void applyTypedFilters();
    // Around a re-read of an on-demand model: its expanded rows and current row by key.
    void rememberRows();
    void restoreRows();
    // Expands top-level rows first..last that expandAll or a re-read asks for.
    void expandFetched(int first, int last);
    // Reads what a key is about to move to, at either end of what the model holds.
    // True when it moved the current row itself.
    bool beforeKey(int key);
    void moveTo(const QModelIndex& proxyIndex);
    void fetchEarlierKeepingTheView();
    void updateDecoration();
    void fitColumns();
    QVariant cellValue(const QModelIndex& proxyIndex) const;
    QModelIndex cellInRow(const QModelIndex& proxyIndex, const QString& column) const;
    void collectSums(const QModelIndex& parent, const std::vector<int>& columns, std::vector<__int128>& ints,
                     std::vector<double>& reals) const;

    GridFilterProxy* proxy_ = nullptr;
    QTreeView* view_ = nullptr;
    QWidget* filterRow_ = nullptr;
    GridFooter* footer_ = nullptr;
    std::vector<QLineEdit*> filterEdits_;  // by model column; nullptr for unnamed columns
    QTimer* filterTimer_ = nullptr;
    QHash<QString, QString> typedFilters_;  // column name -> text typed, not yet applied
    QStringList footerColumns_;
    QHash<QString, QString> footerTexts_;  // lower-case name -> text
    QHash<QString, __int128> footerRaw_;   // lower-case name -> money sum
    QHash<QString, ColumnState> state_;    // lower-case name -> state
    QStringList order_;                    // visual order of the column names
    QStringList appliedNames_;             // the model's columns when the state was last applied
    QString sortName_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool filterRowVisible_ = false;
    bool applying_ = false;
    bool allExpanded_ = false;  // expandAll holds for rows fetched later
    QPersistentModelIndex keptTop_;  // the top row shown while rows above it go
    // Rows expanded before the last re-read, also for rows fetched after it.
    struct Remembered {
        bool active = false;
        QSet<QString> expanded;
        QString current;
        int currentChild = -1;
    } remembered_;
    friend class GridFooter;
};
