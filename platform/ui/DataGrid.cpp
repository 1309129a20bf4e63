/*
 * Shows a model in a tree view with a row of per-column filter edits above it and a strip of
 * column sums below it. Column order, width, visibility, caption, filter and sort are kept by
 * column name, so they survive model changes and can be saved to and restored from INI layout
 * files. GridFilterProxy sits between the source model and the view: over an ordinary model it
 * filters and sorts by itself, while over a SqlBackedGrid it hands filters and sorting to the
 * model and passes rows through in the order they come. DataGrid stores state by name in state_
 * and applies it to the header whenever the set of column names changes (modelChanged calls
 * rebuildFilterRow, then applyState); header signals write user changes back into that state,
 * except while applying_ is set. Over a SqlBackedGrid it also reads earlier or later stretches of
 * a long list on scrolling and on the Home, End and Up keys, and it remembers expanded and current
 * rows across a reread.
 */
#include "platform/ui/DataGrid.h"

#include "platform/ui/Formats.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/SqlTableModel.h"

#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>
#include <utility>

// ---------------------------------------------------------------- filter proxy

GridFilterProxy::GridFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Sorting compares the Raw role, so numbers and amounts order by value rather than by their
    // formatted text; lessThan falls back to display text only when neither side has a Raw value.
    setSortRole(GridRole::Raw);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void GridFilterProxy::setSourceModel(QAbstractItemModel* model)
{
    // sql_ is null for any model that is not a SqlBackedGrid. It is set before the base call
    // because filterAcceptsRow checks sql_ while the base class maps the new model's rows, and the
    // filters already held are handed over so a new SQL model starts with them.
    sql_ = dynamic_cast<SqlBackedGrid*>(model);
    QSortFilterProxyModel::setSourceModel(model);
    if (sql_)
        sql_->setColumnFilters(filters_);
}

void GridFilterProxy::sort(int column, Qt::SortOrder order)
{
    if (!sql_) {
        QSortFilterProxyModel::sort(column, order);
        return;
    }
    // The model orders in SQL; the proxy keeps the rows in the order they come.
    QSortFilterProxyModel::sort(-1, order);
    sourceModel()->sort(column, order);
}

void GridFilterProxy::setColumnFilter(int sourceColumn, const QString& text)
{
    // Filters are trimmed, and an unchanged filter returns early so nothing is invalidated or
    // handed over needlessly; for example, typing ' abc ' after 'abc' does nothing.
    const QString t = text.trimmed();
    if (t == filters_.value(sourceColumn))
        return;
    // An empty filter removes the column's entry instead of storing an empty string, so filters_
    // holds only active filters and isEmpty means no filtering at all.
    if (t.isEmpty())
        filters_.remove(sourceColumn);
    else
        filters_.insert(sourceColumn, t);
    // Over SQL the whole map goes to the model, which filters by itself; otherwise the proxy runs
    // filterAcceptsRow over its rows again.
    if (sql_)
        sql_->setColumnFilters(filters_);
    else
        invalidateFilter();
}

void GridFilterProxy::clearFilters()
{
    if (filters_.isEmpty())
        return;
    filters_.clear();
    if (sql_)
        sql_->setColumnFilters(filters_);
    else
        invalidateFilter();
}

// Copies filters, captions and sort from another proxy through the normal setters, so each change
// takes its usual route (SQL hand-over or invalidation, header signal). Filters present here but
// absent in other are kept, not cleared.
void GridFilterProxy::takeViewOf(const GridFilterProxy& other)
{
    for (auto it = other.filters_.constBegin(); it != other.filters_.constEnd(); ++it)
        setColumnFilter(it.key(), *it);
    for (auto it = other.captions_.constBegin(); it != other.captions_.constEnd(); ++it)
        setCaption(it.key(), *it);
    sort(other.sortColumn(), other.sortOrder());
}

void GridFilterProxy::setCaption(int section, const QString& caption)
{
    if (caption.isEmpty())
        captions_.remove(section);
    else
        captions_.insert(section, caption);
    // Emitted for just this section so the view repaints that one caption; an empty caption
    // removes the override, and headerData then falls back to the source's caption.
    emit headerDataChanged(Qt::Horizontal, section, section);
}

QVariant GridFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const auto it = captions_.constFind(section);
        if (it != captions_.constEnd())
            return *it;
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

// A row passes only when every filtered column contains its filter text, ignoring case (AND across
// columns). FilterText lets a cell offer searchable text that differs from what it displays.
// Example: filters {0:'ab', 2:'x'} accept a row holding 'Cab' and 'X1', and reject one whose
// column 2 is 'y'.
bool GridFilterProxy::rowMatches(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* m = sourceModel();
    for (auto it = filters_.constBegin(); it != filters_.constEnd(); ++it) {
        const QModelIndex idx = m->index(sourceRow, it.key(), sourceParent);
        QVariant v = idx.data(GridRole::FilterText);
        if (!v.isValid())
            v = idx.data(Qt::DisplayRole);
        if (!v.toString().contains(*it, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool GridFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // With no filters, or over SQL where the model has already filtered, every row passes.
    if (filters_.isEmpty() || sql_)
        return true;
    const QAbstractItemModel* m = sourceModel();
    const QModelIndex first = m->index(sourceRow, 0, sourceParent);
    // Detail caption rows always pass, so a master that is shown keeps its caption row.
    if (first.data(GridRole::IsDetailHeader).toBool())
        return true;
    // Rows under a master (not under a group) go with their master.
    if (sourceParent.isValid() && !sourceParent.data(GridRole::IsGroup).toBool())
        return true;
    // A group passes when any of its rows passes; the recursion reaches nested groups, and an
    // empty group is hidden.
    if (first.data(GridRole::IsGroup).toBool()) {
        for (int r = 0, n = m->rowCount(first); r < n; ++r)
            if (filterAcceptsRow(r, first))
                return true;
        return false;
    }
    return rowMatches(sourceRow, sourceParent);
}

bool GridFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Qt applies descending order by reversing this comparison, so the special cases below give
    // the opposite answer when descending; that keeps caption rows on top and groups in query
    // order either way.
    const bool descending = sortOrder() == Qt::DescendingOrder;
    // The caption row of a detail block stays on top, whichever way the details sort.
    const bool lh = left.data(GridRole::IsDetailHeader).toBool();
    const bool rh = right.data(GridRole::IsDetailHeader).toBool();
    if (lh != rh)
        return descending ? rh : lh;
    // Groups keep the order the query gave them.
    if (left.data(GridRole::IsGroup).toBool() && right.data(GridRole::IsGroup).toBool())
        return descending ? right.row() < left.row() : left.row() < right.row();

    QVariant a = left.data(GridRole::Raw);
    QVariant b = right.data(GridRole::Raw);
    // Display text is used only when neither side has a Raw value; if just one side has one, the
    // other counts as empty below.
    if (!a.isValid() && !b.isValid()) {
        a = left.data(Qt::DisplayRole);
        b = right.data(Qt::DisplayRole);
    }
    // Empty or null values sort before any value. A null left is less only when right has a value,
    // so two nulls compare equal.
    if (!a.isValid() || a.isNull())
        return b.isValid() && !b.isNull();
    if (!b.isValid() || b.isNull())
        return false;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        // When exactly one side is text, the non-text side is less: 5 vs 'abc' gives true, and
        // 'abc' vs 5 gives false. Two strings compare ignoring case.
        if (a.typeId() != QMetaType::QString || b.typeId() != QMetaType::QString) {
            // Mixed text and numbers: numbers first, as the database orders them.
            bool an = a.typeId() != QMetaType::QString, bn = b.typeId() != QMetaType::QString;
            if (an != bn)
                return an;
        }
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
    }
    // Neither side is text here, so QVariant ordering decides; pairs that cannot be ordered count
    // as not less.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

// ---------------------------------------------------------------- footer strip

class GridFooter : public QWidget {
public:
    // The footer is a child of the grid and reads the grid's view, footer column list and footer
    // texts directly; its height is one bold text line plus padding.
    explicit GridFooter(DataGrid* grid) : QWidget(grid), grid_(grid)
    {
        setObjectName(QStringLiteral("footer"));
        setAttribute(Qt::WA_StyledBackground, true);
        QFont f = font();
        f.setBold(true);
        setFont(f);
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette& pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        QHeaderView* h = grid_->view_->header();
        // x0 is where the view's viewport starts in grid coordinates. Section positions are
        // relative to the viewport and already shifted by horizontal scrolling, so adding x0 lines
        // the boxes up with the columns above, and clipping to the viewport width keeps
        // scrolled-off boxes from spilling over.
        const int x0 = grid_->view_->viewport()->mapTo(grid_, QPoint(0, 0)).x();
        const int vw = grid_->view_->viewport()->width();
        p.setClipRect(QRect(x0, 0, vw, height()));
        // Only footer columns that the model has and that are not hidden get a box; texts are
        // looked up by lowercase name, the same key updateFooter stores them under.
        for (const QString& name : grid_->footerColumns_) {
            const int c = grid_->columnIndex(name);
            if (c < 0 || h->isSectionHidden(c))
                continue;
            QRect r(x0 + h->sectionViewportPosition(c), 1, h->sectionSize(c), height() - 1);
            p.setPen(pal.color(QPalette::Mid));
            p.drawRect(r.adjusted(1, 1, -2, -2));
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(r.adjusted(4, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                       grid_->footerTexts_.value(name.toLower()));
        }
    }

private:
    DataGrid* grid_;
};

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    proxy_ = new GridFilterProxy(this);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("view"));
    view_->setModel(proxy_);
    view_->setAlternatingRowColors(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read-only, and the selection is always one whole row, which setCurrentRow and
    // moveTo also assume.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAllColumnsShowFocus(true);
    view_->setUniformRowHeights(true);
    // Root decoration starts off; updateDecoration turns it on once any top-level row has
    // children.
    view_->setRootIsDecorated(false);
    view_->setExpandsOnDoubleClick(false);
    QHeaderView* h = view_->header();
    h->setSectionsMovable(true);
    h->setStretchLastSection(true);
    // No sort indicator at first, so enabling sorting on the next line does not sort by column 0
    // straight away.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    view_->setSortingEnabled(true);

    filterRow_ = new QWidget(this);
    filterRow_->setObjectName(QStringLiteral("filterRow"));
    // The height comes from a throwaway line edit's size hint, so the row fits the edits placed in
    // it.
    filterRow_->setFixedHeight(QLineEdit().sizeHint().height() + 2);
    filterRow_->hide();
    // Over a model that filters in SQL, typing waits for a pause before each read.
    filterTimer_ = new QTimer(this);
    filterTimer_->setSingleShot(true);
    filterTimer_->setInterval(TypingPauseMs);
    // When the timer fires, all typed texts are applied in one batch.
    connect(filterTimer_, &QTimer::timeout, this, &DataGrid::applyTypedFilters);
    footer_ = new GridFooter(this);
    footer_->hide();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(filterRow_);
    lay->addWidget(view_, 1);
    lay->addWidget(footer_);

    // Filter edits and footer boxes follow the header's geometry, so any resize, move or
    // horizontal scroll places them again.
    auto relayout = [this] {
        layoutFilterRow();
        footer_->update();
    };
    connect(h, &QHeaderView::sectionResized, this, [this, relayout](int c, int, int size) {
        // Widths the user drags are stored by column name. Changes made by applyState itself are
        // skipped so restored widths are not echoed back, and zero sizes (a hidden section) do not
        // overwrite the saved width.
        if (!applying_) {
            const QString n = proxy_->headerData(c, Qt::Horizontal, GridRole::ColumnName).toString();
            if (!n.isEmpty() && size > 0)
                state(n).width = size;
        }
        relayout();
    });
    connect(h, &QHeaderView::sectionMoved, this, [this, relayout] {
        // A user's column move is recorded into order_ by name; moves made by applyState are
        // skipped.
        if (!applying_)
            syncOrder();
        relayout();
    });
    connect(h, &QHeaderView::geometriesChanged, this, relayout);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, relayout);
    // Scrolled to the top of what a long list holds: the rows before it are read.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        SqlBackedGrid* sql = proxy_->sqlSource();
        // Earlier rows are read only at the very top of the scroll range, and only while the model
        // reports that earlier rows exist.
        if (sql && value == view_->verticalScrollBar()->minimum() && sql->canFetchEarlier())
            fetchEarlierKeepingTheView();
    });
    // Rows let go of above those shown (the model reads on below): the rows shown
    // stay on the screen. Under a master the rows go after its caption row.
    connect(proxy_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex& parent, int first, int last) {
        // topOfList covers the first top-level rows of a SQL model being dropped; topOfDetails
        // covers the rows right after a master's caption row (row 0) being dropped. Only when rows
        // remain after the removed block is the row at the viewport's top-left kept as a
        // persistent index.
        const bool topOfList = !parent.isValid() && first == 0 && proxy_->sqlSource();
        const bool topOfDetails =
            parent.isValid() && first == 1 && proxy_->index(0, 0, parent).data(GridRole::IsDetailHeader).toBool();
        if ((topOfList || topOfDetails) && last + 1 < proxy_->rowCount(parent))
            keptTop_ = view_->indexAt(QPoint(1, 1));
    });
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, [this] {
        // After the removal the kept row goes back to the top of the view, then it is forgotten so
        // a later removal does not reuse it.
        if (keptTop_.isValid())
            view_->scrollTo(keptTop_, QAbstractItemView::PositionAtTop);
        keptTop_ = QPersistentModelIndex();
    });
    connect(h, &QHeaderView::sortIndicatorChanged, this, [this](int c, Qt::SortOrder order) {
        if (applying_)
            return;
        // The sort is recorded by column name so it can be applied again after columns move or the
        // model changes; -1, meaning no sort, is kept as an empty name.
        sortName_ = c < 0 ? QString() : proxy_->headerData(c, Qt::Horizontal, GridRole::ColumnName).toString();
        sortOrder_ = order;
    });
    // Key presses on the view pass through beforeKey, and resizes or shows of the view or the
    // filter row place the edits and the footer again.
    view_->installEventFilter(this);
    filterRow_->installEventFilter(this);

    // Before a reset the expanded and current rows are remembered; afterwards modelChanged brings
    // them back through restoreRows.
    connect(proxy_, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::rememberRows);
    connect(proxy_, &QAbstractItemModel::modelReset, this, &DataGrid::modelChanged);
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        // Newly inserted top-level rows, such as a fetched stretch, are expanded when everything
        // is expanded or when they were expanded before a reread.
        if (!parent.isValid())
            expandFetched(first, last);
    });
    connect(proxy_, &QAbstractItemModel::columnsInserted, this, &DataGrid::modelChanged);
    connect(proxy_, &QAbstractItemModel::columnsRemoved, this, &DataGrid::modelChanged);
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, &DataGrid::updateFooter);
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, &DataGrid::updateFooter);
    connect(proxy_, &QAbstractItemModel::dataChanged, this, &DataGrid::updateFooter);
    connect(proxy_, &QAbstractItemModel::layoutChanged, this, &DataGrid::updateFooter);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::currentRowChanged);
    connect(view_, &QAbstractItemView::activated, this, &DataGrid::rowActivated);
}

DataGrid::~DataGrid() = default;

void DataGrid::setSourceModel(QAbstractItemModel* model)
{
    proxy_->setSourceModel(model);
    // The saved state for the new model's columns is applied straight away.
    modelChanged();
}

QAbstractItemModel* DataGrid::sourceModel() const { return proxy_->sourceModel(); }

// Names come from the ColumnName header role, falling back to the source's display caption at the
// same column index. A column with neither yields an empty name, and such a column gets no state,
// no filter edit and no width fitting.
QStringList DataGrid::columnNames() const
{
    QStringList names;
    for (int c = 0, n = proxy_->columnCount(); c < n; ++c) {
        QString name = proxy_->headerData(c, Qt::Horizontal, GridRole::ColumnName).toString();
        if (name.isEmpty() && sourceModel())
            name = sourceModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        names << name;
    }
    return names;
}

// The match ignores case and the first match wins; an empty or unknown name gives -1. The name
// list is rebuilt on every call.
int DataGrid::columnIndex(const QString& name) const
{
    if (name.isEmpty())
        return -1;
    const QStringList names = columnNames();
    for (int c = 0; c < names.size(); ++c)
        if (names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DataGrid::setColumnVisible(const QString& name, bool visible)
{
    // The state is recorded even when the model lacks the column, so applyState honours it once
    // the column appears.
    state(name).visible = visible ? 1 : 0;
    const int c = columnIndex(name);
    if (c >= 0) {
        view_->header()->setSectionHidden(c, !visible);
        layoutFilterRow();
        footer_->update();
    }
}

bool DataGrid::isColumnVisible(const QString& name) const
{
    const int c = columnIndex(name);
    if (c >= 0)
        return !view_->header()->isSectionHidden(c);
    // Without such a column the stored state answers, and any stored value other than 0 counts as
    // visible.
    return state_.value(name.toLower()).visible != 0;
}

void DataGrid::setColumnCaption(const QString& name, const QString& caption)
{
    state(name).caption = caption;
    const int c = columnIndex(name);
    if (c >= 0)
        proxy_->setCaption(c, caption);
}

void DataGrid::setColumnWidth(const QString& name, int width)
{
    state(name).width = width;
    const int c = columnIndex(name);
    // A width of 0 or less is stored but leaves the section alone, and fitColumns then treats the
    // column as unsized.
    if (c >= 0 && width > 0)
        view_->header()->resizeSection(c, width);
}

void DataGrid::setFooterSum(const QString& name, bool on)
{
    // footerColumns_ keeps the order of the calls, which is the order updateFooter and the
    // footer's painting go through.
    const int at = footerColumns_.indexOf(name);
    if (on && at < 0)
        footerColumns_ << name;
    if (!on && at >= 0)
        footerColumns_.removeAt(at);
    footer_->setVisible(!footerColumns_.isEmpty());
    updateFooter();
}

bool DataGrid::hasFooterSum(const QString& name) const { return footerColumns_.contains(name, Qt::CaseInsensitive); }

QString DataGrid::footerText(const QString& name) const { return footerTexts_.value(name.toLower()); }

Money DataGrid::footerMoney(const QString& name) const
{
    // Checked: a sum beyond the range of amounts throws MoneyOverflow.
    return Money::fromWide(footerRaw_.value(name.toLower(), 0));
}

void DataGrid::setFilterRowVisible(bool visible)
{
    filterRowVisible_ = visible;
    filterRow_->setVisible(visible);
    layoutFilterRow();
}

void DataGrid::applyTypedFilters()
{
    // The map is swapped out first because setFilterText removes its name from typedFilters_,
    // which would otherwise change the map while it is being iterated.
    filterTimer_->stop();
    const QHash<QString, QString> typed = std::exchange(typedFilters_, {});
    for (auto it = typed.constBegin(); it != typed.constEnd(); ++it)
        setFilterText(it.key(), *it);
}

void DataGrid::setFilterText(const QString& name, const QString& text)
{
    // Dropping the pending typed text makes typedFilterText report the applied filter. The filter
    // is stored by name before the column lookup, so it takes effect once a model with that column
    // arrives.
    typedFilters_.remove(name);
    state(name).filter = text;
    const int c = columnIndex(name);
    if (c < 0)
        return;
    // The edit is updated only when its text differs, and with its signals blocked so its
    // textChanged handler does not call back into this method or restart the timer.
    if (size_t(c) < filterEdits_.size() && filterEdits_[size_t(c)] && filterEdits_[size_t(c)]->text() != text) {
        const QSignalBlocker quiet(filterEdits_[size_t(c)]);  // this is the change it would ask for
        filterEdits_[size_t(c)]->setText(text);
    }
    proxy_->setColumnFilter(c, text);
    // The sums follow the rows the filter leaves, so the footer is computed again.
    updateFooter();
    emit filterTextChanged();
}

QString DataGrid::filterText(const QString& name) const { return state_.value(name.toLower()).filter; }

QString DataGrid::typedFilterText(const QString& name) const
{
    const auto typed = typedFilters_.constFind(name);
    // Text typed but not yet applied wins over the applied filter; typedFilters_ is keyed by the
    // exact name the filter edit was built with.
    return typed != typedFilters_.constEnd() ? *typed : filterText(name);
}

void DataGrid::clearFilters()
{
    // Every stored filter is cleared, including filters for columns the current model lacks.
    // Clearing the edits with live signals only queues empty texts for a SQL model, and those are
    // dropped next, with the timer stopped.
    for (auto it = state_.begin(); it != state_.end(); ++it)
        it->filter.clear();
    for (QLineEdit* e : filterEdits_)
        if (e)
            e->clear();
    typedFilters_.clear();
    filterTimer_->stop();
    proxy_->clearFilters();
    updateFooter();
    emit filterTextChanged();
}

void DataGrid::sortBy(const QString& name, Qt::SortOrder order)
{
    const int c = columnIndex(name);
    // The name is kept even when the column is absent, so applyState can sort by it later.
    sortName_ = name;
    sortOrder_ = order;
    if (c >= 0)
        view_->sortByColumn(c, order);
}

QString DataGrid::sortColumn() const { return sortName_; }

Qt::SortOrder DataGrid::sortOrder() const { return sortOrder_; }

// Returns logical column indices in on-screen order, with hidden columns left out.
std::vector<int> DataGrid::visibleColumns() const
{
    QHeaderView* h = view()->header();
    std::vector<int> cols;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c))
            cols.push_back(c);
    }
    return cols;
}

void DataGrid::fetchAll() const
{
    // Only a SQL model has anything more to read; over any other model nothing happens.
    if (SqlBackedGrid* sql = proxy_->sqlSource())
        sql->fetchAll();
}

void DataGrid::expandAll()
{
    // allExpanded_ makes rows fetched or restored later expand too, through expandFetched.
    allExpanded_ = true;
    view_->expandAll();
}

void DataGrid::collapseAll()
{
    allExpanded_ = false;
    view_->collapseAll();
}

void DataGrid::rememberRows()
{
    // The memory is cleared on every reset, and rows are remembered only when a SQL model reports
    // it is rereading, so a reset to different data restores nothing. Expanded top-level rows are
    // recorded by RowKey; a current child row is stored as its parent's key plus its row number
    // under that parent.
    remembered_ = Remembered();
    SqlBackedGrid* sql = proxy_->sqlSource();
    if (!sql || !sql->rereading())
        return;
    remembered_.active = true;
    for (int r = 0, n = proxy_->rowCount(); r < n; ++r) {
        const QModelIndex idx = proxy_->index(r, 0);
        if (view_->isExpanded(idx))
            remembered_.expanded.insert(idx.data(GridRole::RowKey).toString());
    }
    QModelIndex cur = view_->currentIndex();
    if (cur.isValid() && cur.parent().isValid()) {
        remembered_.currentChild = cur.row();
        cur = cur.parent();
    }
    if (cur.isValid())
        remembered_.current = cur.data(GridRole::RowKey).toString();
}

void DataGrid::restoreRows()
{
    if (!remembered_.active)
        return;
    // The current row comes back only when it is among the rows read at once:
    // setting it later would scroll the view away from where the person reads.
    for (int row = 0, n = proxy_->rowCount(); row < n && !remembered_.current.isEmpty(); ++row) {
        const QModelIndex idx = proxy_->index(row, 0);
        if (idx.data(GridRole::RowKey).toString() != remembered_.current)
            continue;
        const QModelIndex child = remembered_.currentChild >= 0 ? proxy_->index(remembered_.currentChild, 0, idx) : QModelIndex();
        view_->setCurrentIndex(child.isValid() ? child : idx);
    }
    // The current key is used only once, while the expanded keys stay so that rows fetched later
    // still open.
    remembered_.current.clear();
    // On an empty model last is -1, and the loop in expandFetched runs zero times.
    expandFetched(0, proxy_->rowCount() - 1);
}

void DataGrid::expandFetched(int first, int last)
{
    // Returns early when nothing should be expanded; only top-level rows that have children are
    // considered.
    if (!allExpanded_ && remembered_.expanded.isEmpty())
        return;
    for (int row = first; row <= last; ++row) {
        const QModelIndex idx = proxy_->index(row, 0);
        if (proxy_->hasChildren(idx) && (allExpanded_ || remembered_.expanded.contains(idx.data(GridRole::RowKey).toString())))
            view_->expand(idx);
    }
}

void DataGrid::focusFirstRow()
{
    // On an empty model -1 clears the selection instead.
    setCurrentRow(proxy_->rowCount() > 0 ? 0 : -1);
    view_->scrollToTop();
    view_->setFocus();
}

void DataGrid::setCurrentRow(int row)
{
    QItemSelectionModel* sel = view_->selectionModel();
    // row counts top-level proxy rows; out of range, the selection is cleared.
    if (row < 0 || row >= proxy_->rowCount()) {
        sel->clear();
        return;
    }
    const QModelIndex idx = proxy_->index(row, 0);
    sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(idx);
}

int DataGrid::rowCount() const { return proxy_->rowCount(); }

QVariant DataGrid::cellValue(const QModelIndex& idx) const
{
    // Raw comes first, then EditRole; an invalid index gives an invalid QVariant.
    if (!idx.isValid())
        return {};
    QVariant v = idx.data(GridRole::Raw);
    if (!v.isValid())
        v = idx.data(Qt::EditRole);
    return v;
}

QVariant DataGrid::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= proxy_->rowCount())
        return {};
    return cellValue(proxy_->index(row, c));
}

// The value is read as an integer raw amount, so a missing value gives an amount of 0.
Money DataGrid::moneyValue(int row, const QString& column) const { return Money::fromRaw(value(row, column).toLongLong()); }

QModelIndex DataGrid::cellInRow(const QModelIndex& idx, const QString& column) const
{
    if (!idx.isValid())
        return {};
    // Top-level rows use the grid's column names, while child rows may have other columns and are
    // matched by each cell's own ColumnName.
    if (!idx.parent().isValid()) {
        const int c = columnIndex(column);
        return c < 0 ? QModelIndex() : idx.siblingAtColumn(c);
    }
    // Below the top level the cells name their own columns.
    for (int c = 0, n = proxy_->columnCount(idx.parent()); c < n; ++c) {
        const QModelIndex cell = idx.siblingAtColumn(c);
        if (cell.data(GridRole::ColumnName).toString().compare(column, Qt::CaseInsensitive) == 0)
            return cell;
    }
    return {};
}

QVariant DataGrid::currentValue(const QString& column) const
{
    QModelIndex cur = view_->currentIndex();
    if (!cur.isValid())
        return {};
    // On a detail caption row the master's values answer. When a detail row lacks the column, the
    // master row supplies it, for example a master column asked for while a line item is current.
    if (cur.data(GridRole::IsDetailHeader).toBool())
        cur = cur.parent();
    const QModelIndex cell = cellInRow(cur, column);
    if (cell.isValid())
        return cellValue(cell);
    if (currentIsDetail())
        return cellValue(cellInRow(cur.parent(), column));
    return {};
}

Money DataGrid::currentMoney(const QString& column) const { return Money::fromRaw(currentValue(column).toLongLong()); }

bool DataGrid::hasCurrentRow() const
{
    const QModelIndex cur = view_->currentIndex();
    // Group rows and caption rows do not count as a current record.
    return cur.isValid() && !cur.data(GridRole::IsGroup).toBool() && !cur.data(GridRole::IsDetailHeader).toBool();
}

bool DataGrid::currentIsDetail() const
{
    const QModelIndex cur = view_->currentIndex();
    // A detail is a row under a master; rows under a group are ordinary rows.
    return cur.isValid() && cur.parent().isValid() && !cur.parent().data(GridRole::IsGroup).toBool();
}

QModelIndex DataGrid::currentSourceIndex() const { return proxy_->mapToSource(view_->currentIndex()); }

// ---------------------------------------------------------------- state by name

void DataGrid::syncOrder()
{
    // order_ is rebuilt by name from the header's visual order. Example: with order_ [a, b, z] and
    // the model showing b, a, order_ becomes [b, a, z].
    const QStringList names = columnNames();
    if (names.isEmpty())
        return;
    QHeaderView* h = view_->header();
    QStringList order;
    for (int v = 0; v < h->count(); ++v) {
        const QString& n = names.value(h->logicalIndex(v));
        if (!n.isEmpty())
            order << n;
    }
    // Columns the file named that this model lacks keep their place at the end.
    for (const QString& n : order_)
        if (!order.contains(n, Qt::CaseInsensitive))
            order << n;
    order_ = order;
}

void DataGrid::applyState()
{
    const QStringList names = columnNames();
    if (names.isEmpty())
        return;
    // applying_ keeps the header signal handlers from writing these changes back into state_ or
    // into the sort name.
    applying_ = true;
    QHeaderView* h = view_->header();
    int target = 0;
    // Each named column that exists moves to the next visual slot, in order_ sequence; columns not
    // in order_ end up after them in their existing relative order. Example: order_ [c, a] over a
    // visual order of a, b, c moves c to slot 0 (giving c, a, b) and leaves a at slot 1.
    for (const QString& n : order_) {
        const int c = columnIndex(n);
        if (c < 0)
            continue;
        const int from = h->visualIndex(c);
        if (from != target)
            h->moveSection(from, target);
        ++target;
    }
    for (int c = 0; c < names.size(); ++c) {
        const ColumnState st = state_.value(names[c].toLower());
        // A negative visible means never set and leaves the section as it is. Caption and filter
        // are always pushed, so an empty one clears anything left at that index by a previous
        // model.
        if (st.visible >= 0)
            h->setSectionHidden(c, st.visible == 0);
        if (st.width > 0)
            h->resizeSection(c, st.width);
        proxy_->setCaption(c, st.caption);
        proxy_->setColumnFilter(c, st.filter);
        // The edits get the text as well, and their textChanged handler then runs just as it does
        // for typing.
        if (size_t(c) < filterEdits_.size() && filterEdits_[size_t(c)])
            filterEdits_[size_t(c)]->setText(st.filter);
    }
    // An empty or unknown sort name turns sorting off, with no indicator and rows in source order.
    const int sc = columnIndex(sortName_);
    if (sc >= 0) {
        view_->sortByColumn(sc, sortOrder_);
    } else {
        h->setSortIndicator(-1, Qt::AscendingOrder);
        proxy_->sort(-1);
    }
    applying_ = false;
    // Runs after applying_ is cleared, so order_ reflects the final header order while keeping
    // entries for absent columns.
    syncOrder();
}

void DataGrid::modelChanged()
{
    const QStringList names = columnNames();
    // The column layout is applied again only when the names change, so a reread with the same
    // columns leaves the user's widths and order untouched; everything after this block runs on
    // every change.
    if (names != appliedNames_) {
        rebuildFilterRow();
        applyState();
        appliedNames_ = names;
    }
    updateDecoration();
    updateFooter();
    fitColumns();
    layoutFilterRow();
    restoreRows();
    // Listeners are told the current row may have changed after every model change.
    emit currentRowChanged();
}

void DataGrid::fitColumns()
{
    // Columns the window or a layout file gave no width fit their caption, the
    // first rows at every level (expanded or not) and the footer sum.
    const QStringList names = columnNames();
    // There is nothing to measure without rows, so widths stay as they are until rows arrive.
    if (proxy_->rowCount() == 0 || names.isEmpty())
        return;
    std::vector<int> todo;
    for (int c = 0; c < names.size(); ++c)
        if (!names[c].isEmpty() && state_.value(names[c].toLower()).width <= 0)
            todo.push_back(c);
    if (todo.empty())
        return;
    QFont bold = view_->font();
    bold.setBold(true);
    const QFontMetrics fm(view_->font()), fb(bold);
    QHeaderView* h = view_->header();
    const int firstVisual = h->logicalIndex(0);
    std::vector<int> widths(size_t(names.size()), 0);
    for (int c : todo)
        widths[size_t(c)] = fb.horizontalAdvance(proxy_->headerData(c, Qt::Horizontal).toString()) + 28;
    // budget caps the rows measured across all levels at 2000 in total, counted as each row is
    // visited, so long or deep models stay quick to fit.
    int budget = 2000;
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int r = 0, n = proxy_->rowCount(parent); r < n && budget > 0; ++r, --budget) {
            for (int c : todo) {
                const QModelIndex idx = proxy_->index(r, c, parent);
                const QString text = idx.data(Qt::DisplayRole).toString();
                const bool isBold = idx.data(Qt::FontRole).value<QFont>().bold();
                int w = (isBold ? fb : fm).horizontalAdvance(text) + 16;
                // The first visual column also holds the tree indentation: one step per depth,
                // plus one step when root decoration is on. Example: indentation 20, depth 1,
                // decorated gives 40 extra pixels.
                if (c == firstVisual)
                    w += view_->indentation() * (depth + (view_->rootIsDecorated() ? 1 : 0));
                widths[size_t(c)] = std::max(widths[size_t(c)], w);
            }
            const QModelIndex first = proxy_->index(r, 0, parent);
            // Children are measured whether or not they are expanded.
            if (proxy_->hasChildren(first))
                walk(first, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    for (int c : todo) {
        const QString footer = footerTexts_.value(names[c].toLower());
        if (!footer.isEmpty())
            widths[size_t(c)] = std::max(widths[size_t(c)], fb.horizontalAdvance(footer) + 16);
        // Footer sums widen a column too, and no fitted width goes beyond 420 pixels.
        h->resizeSection(c, std::min(widths[size_t(c)], 420));
    }
}

void DataGrid::updateDecoration()
{
    bool tree = false;
    // The scan stops at the first top-level row that has children.
    for (int r = 0, n = proxy_->rowCount(); r < n && !tree; ++r)
        tree = proxy_->hasChildren(proxy_->index(r, 0));
    view_->setRootIsDecorated(tree);
}

// ---------------------------------------------------------------- filter row

void DataGrid::rebuildFilterRow()
{
    // The edits are built again from scratch with one slot per column index and nullptr for
    // nameless columns, so slot c of filterEdits_ matches column c.
    for (QLineEdit* e : filterEdits_)
        delete e;
    filterEdits_.clear();
    const QStringList names = columnNames();
    for (const QString& n : names) {
        if (n.isEmpty()) {
            filterEdits_.push_back(nullptr);
            continue;
        }
        auto* e = new QLineEdit(filterRow_);
        e->setObjectName(QStringLiteral("filter_") + n);
        e->setPlaceholderText(tr("Filter"));
        e->setAccessibleName(tr("Filter %1").arg(proxy_->headerData(columnIndex(n), Qt::Horizontal).toString()));
        e->setClearButtonEnabled(true);
        // The text is set before the connection is made, so the stored filter does not trigger a
        // filter pass.
        e->setText(state_.value(n.toLower()).filter);
        connect(e, &QLineEdit::textChanged, this, [this, n](const QString& t) {
            // Over an ordinary model typing filters at once. Over SQL the text waits in
            // typedFilters_ and each keystroke restarts the timer, so the read happens
            // TypingPauseMs after the last keystroke, or sooner when editing finishes.
            if (!proxy_->sqlSource()) {
                setFilterText(n, t);
                return;
            }
            typedFilters_.insert(n, t);
            filterTimer_->start();
            emit filterTextChanged();
        });
        connect(e, &QLineEdit::editingFinished, this, &DataGrid::applyTypedFilters);
        filterEdits_.push_back(e);
    }
}

void DataGrid::layoutFilterRow()
{
    // Nothing is placed while the row is hidden; setFilterRowVisible places the edits once the row
    // is shown.
    if (!filterRowVisible_)
        return;
    QHeaderView* h = view_->header();
    const int x0 = view_->viewport()->mapTo(this, QPoint(0, 0)).x();
    const int vw = view_->viewport()->width();
    for (size_t c = 0; c < filterEdits_.size(); ++c) {
        QLineEdit* e = filterEdits_[c];
        if (!e)
            continue;
        const int col = int(c);
        // Edits follow the logical column index, so each sits over its section wherever that
        // section was moved; hidden or scrolled-off columns hide their edit.
        if (col >= h->count() || h->isSectionHidden(col)) {
            e->hide();
            continue;
        }
        const int x = x0 + h->sectionViewportPosition(col);
        const int w = h->sectionSize(col);
        if (x + w <= x0 || x >= x0 + vw) {
            e->hide();
            continue;
        }
        e->setGeometry(x, 1, w, filterRow_->height() - 2);
        e->show();
    }
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A key that beforeKey handles is consumed; every other key reaches the view.
    if (watched == view_ && event->type() == QEvent::KeyPress && beforeKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    if ((watched == view_ || watched == filterRow_) && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        layoutFilterRow();
        footer_->update();
    }
    return QWidget::eventFilter(watched, event);
}

bool DataGrid::beforeKey(int key)
{
    // Over a model that holds a stretch of a long list, the ends of the list are
    // read before the view moves there: End reads the last rows backwards and
    // nothing in between, Home the first rows again, Up on the first row held
    // the rows before it. After a fresh read the grid moves there itself (the
    // view would take the first row for want of a current one).
    SqlBackedGrid* sql = proxy_->sqlSource();
    if (!sql)
        return false;
    if (key == Qt::Key_End) {
        if (!sql->readLast())
            return false;
        // Expansion is applied before the target is picked, so End lands on the last child of an
        // expanded last row.
        expandFetched(0, proxy_->rowCount() - 1);
        QModelIndex last = proxy_->index(proxy_->rowCount() - 1, 0);
        if (last.isValid() && view_->isExpanded(last) && proxy_->rowCount(last) > 0)
            last = proxy_->index(proxy_->rowCount(last) - 1, 0, last);
        moveTo(last);
        return true;
    }
    if (key == Qt::Key_Home) {
        if (!sql->readFirst())
            return false;
        moveTo(proxy_->index(0, 0));
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_PageUp) {
        const QModelIndex cur = view_->currentIndex();
        // Earlier rows are read when there is no current row or the current row is the first
        // top-level row; the key still goes on to the view afterwards.
        if (sql->canFetchEarlier() && (!cur.isValid() || (!cur.parent().isValid() && cur.row() == 0)))
            fetchEarlierKeepingTheView();
    }
    return false;
}

void DataGrid::moveTo(const QModelIndex& idx)
{
    if (!idx.isValid())
        return;
    view_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(idx);
}

void DataGrid::fetchEarlierKeepingTheView()
{
    // The rows read come in above those shown, which stay where they are on the screen.
    const QPersistentModelIndex top = view_->indexAt(QPoint(1, 1));
    proxy_->sqlSource()->fetchEarlier();
    if (top.isValid())
        view_->scrollTo(top, QAbstractItemView::PositionAtTop);
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFilterRow();
}

// ---------------------------------------------------------------- footer sums

void DataGrid::collectSums(const QModelIndex& parent, const std::vector<int>& columns, std::vector<__int128>& ints,
                           std::vector<double>& reals) const
{
    // Walks proxy rows, so only rows the filter leaves are summed, and rows under a master are
    // never visited. Integer values add up exactly in __int128, while values of any other type add
    // up as double.
    for (int r = 0, n = proxy_->rowCount(parent); r < n; ++r) {
        const QModelIndex first = proxy_->index(r, 0, parent);
        if (first.data(GridRole::IsGroup).toBool()) {
            // Group rows carry sums of their own rows; count the rows, not the groups.
            collectSums(first, columns, ints, reals);
            continue;
        }
        if (first.data(GridRole::IsDetailHeader).toBool())
            continue;
        for (size_t i = 0; i < columns.size(); ++i) {
            const QVariant v = cellValue(proxy_->index(r, columns[i], parent));
            if (!v.isValid() || v.isNull())
                continue;
            if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                ints[i] += v.toLongLong();
            else
                reals[i] += v.toDouble();
        }
    }
}

void DataGrid::updateFooter()
{
    // Results are cleared first, so a footer column the model lacks shows no text.
    footerTexts_.clear();
    footerRaw_.clear();
    if (footerColumns_.isEmpty())
        return;
    std::vector<int> cols;
    QStringList names;
    for (const QString& n : footerColumns_) {
        const int c = columnIndex(n);
        if (c >= 0) {
            cols.push_back(c);
            names << n;
        }
    }
    std::vector<__int128> ints(cols.size(), 0);
    std::vector<double> reals(cols.size(), 0.0);
    std::vector<bool> tooLarge(cols.size(), false);
    if (SqlBackedGrid* sql = proxy_->sqlSource()) {
        // Over every row the filter leaves, not only the rows fetched so far.
        for (size_t i = 0; i < cols.size(); ++i) {
            // A SQL sum always counts as an integer, even for a column that is not money, and
            // reals stay at 0.
            try {
                ints[i] = sql->columnSum(cols[i]).value_or(0);  // the proxy keeps the columns
            } catch (const MoneyOverflow&) {
                tooLarge[i] = true;
            }
        }
    } else {
        collectSums(QModelIndex(), cols, ints, reals);
    }
    for (size_t i = 0; i < cols.size(); ++i) {
        const auto kind = ColumnKind(proxy_->headerData(cols[i], Qt::Horizontal, GridRole::Kind).toInt());
        // A sum beyond the range of amounts has no figure to show.
        if (tooLarge[i] || ints[i] > __int128(Money::MaxRaw) || ints[i] < -__int128(Money::MaxRaw)) {
            footerTexts_.insert(names[int(i)].toLower(), MoneyTooLargeMessage());
            // One above the largest amount is stored, so footerMoney's range check rejects it
            // instead of handing back a figure.
            footerRaw_.insert(names[int(i)].toLower(), __int128(Money::MaxRaw) + 1);
            continue;
        }
        QString text;
        // Money columns format the raw amount; otherwise a nonzero fractional part gives two
        // decimals, and a plain integer is shown when there is none. Example: ints 3 and reals 0.5
        // give '3.50'.
        if (kind == ColumnKind::Money)
            text = FormatMoney(Money::fromRaw(std::int64_t(ints[i])));
        else if (reals[i] != 0.0)
            text = QString::number(double(ints[i]) + reals[i], 'f', 2);
        else
            text = QString::number(qint64(ints[i]));
        footerTexts_.insert(names[int(i)].toLower(), text);
        footerRaw_.insert(names[int(i)].toLower(), ints[i]);
    }
    footer_->update();
}

// ---------------------------------------------------------------- layout files

bool DataGrid::saveLayout(const QString& file) const
{
    // syncOrder is the only change made here, through const_cast, so the saved order matches the
    // header as it is now.
    const_cast<DataGrid*>(this)->syncOrder();
    QSettings s(file, QSettings::IniFormat);
    // The file is cleared first, so keys for columns no longer in order_ do not linger.
    s.clear();
    s.beginGroup(QStringLiteral("Layout"));
    s.setValue(QStringLiteral("Columns"), order_);
    s.setValue(QStringLiteral("SortColumn"), sortName_);
    s.setValue(QStringLiteral("SortOrder"), sortOrder_ == Qt::DescendingOrder ? QStringLiteral("Descending")
                                                                              : QStringLiteral("Ascending"));
    s.endGroup();
    QHeaderView* h = view_->header();
    for (const QString& n : order_) {
        s.beginGroup(QStringLiteral("Column_") + n);
        const int c = columnIndex(n);
        const ColumnState st = state_.value(n.toLower());
        // Columns the model has take their width and visibility from the header; absent columns
        // take them from stored state, so their saved values survive.
        const int width = c >= 0 ? h->sectionSize(c) : st.width;
        const bool visible = c >= 0 ? !h->isSectionHidden(c) : st.visible != 0;
        if (width > 0)
            s.setValue(QStringLiteral("Width"), width);
        s.setValue(QStringLiteral("Visible"), visible);
        s.endGroup();
    }
    s.beginGroup(QStringLiteral("Filter"));
    // Filter keys in state_ are lowercase; the saved key takes its spelling from order_ when the
    // name appears there.
    for (auto it = state_.constBegin(); it != state_.constEnd(); ++it) {
        if (it->filter.trimmed().isEmpty())
            continue;
        QString name = it.key();
        for (const QString& n : order_)
            if (n.toLower() == it.key())
                name = n;
        s.setValue(name, it->filter);
    }
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

bool DataGrid::restoreLayout(const QString& file, bool withFilter)
{
    // A missing file or unreadable settings returns false and changes nothing.
    if (!QFileInfo(file).isFile())
        return false;
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return false;
    s.beginGroup(QStringLiteral("Layout"));
    const QStringList order = s.value(QStringLiteral("Columns")).toStringList();
    sortName_ = s.value(QStringLiteral("SortColumn")).toString();
    // Any value other than 'Descending' reads as ascending.
    sortOrder_ = s.value(QStringLiteral("SortOrder")).toString() == QLatin1String("Descending") ? Qt::DescendingOrder
                                                                                              : Qt::AscendingOrder;
    s.endGroup();
    // order_ is replaced outright, while columns the file does not name keep their current width
    // and visibility.
    order_ = order;
    for (const QString& n : order) {
        s.beginGroup(QStringLiteral("Column_") + n);
        ColumnState& st = state(n);
        if (s.contains(QStringLiteral("Width")))
            st.width = s.value(QStringLiteral("Width")).toInt();
        if (s.contains(QStringLiteral("Visible")))
            st.visible = s.value(QStringLiteral("Visible")).toBool() ? 1 : 0;
        s.endGroup();
    }
    if (withFilter) {
        // When filters are requested, all stored filters are cleared first so the file's set
        // replaces them; otherwise the current filters stay.
        for (auto it = state_.begin(); it != state_.end(); ++it)
            it->filter.clear();
        s.beginGroup(QStringLiteral("Filter"));
        for (const QString& key : s.childKeys())
            state(key).filter = s.value(key).toString();
        s.endGroup();
    }
    // applyState pushes everything to the header even when the column names have not changed.
    applyState();
    updateFooter();
    layoutFilterRow();
    return true;
}
