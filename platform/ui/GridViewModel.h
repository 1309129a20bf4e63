#pragma once

#include "platform/ui/GridErrorReporter.h"
#include "platform/ui/ReadFirstModel.h"
#include "platform/ui/SqlTableModel.h"

#include <QHash>
#include <QString>
#include <optional>
#include <utility>

// The order and the filter row a grid shows.
struct GridView {
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QHash<int, QString> filters;  // column -> text to find
};

// What the grid models reading on demand share besides their rows: the order
// and filters the view asks for, read at once or, while the model announces a
// change, once the announcement is over; and where a read the view asked for
// reports its failure. `View` is a GridView with whatever else the model reads by.
template <class View>
class GridViewModel : public ReadFirstModel, public SqlBackedGrid {
public:
    explicit GridViewModel(GridErrorReporter reportError, QObject* parent = nullptr)
        : ReadFirstModel(parent), reportError_(std::move(reportError))
    {
    }

    // SqlBackedGrid
    void setColumnFilters(const QHash<int, QString>& filters) override;
    bool rereading() const override { return rereading_; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    // Reads the first rows for v; on success they and v are what is shown, on a
    // failure the rows shown stay and the reporter is told.
    virtual void reread(const View& v) = 0;
    // The columns the view sorts and filters by.
    virtual int viewColumns() const = 0;

    // The view asked for last: the one waiting, else the one shown.
    View wantedView() const { return deferred_ ? *deferred_ : view_; }
    // Reads v now, or once the change being announced is over.
    void request(View v);
    // Reads the view asked for while a change was announced.
    void runDeferred();
    // A read the view asked for failed: the reporter is told "DB Error!" with the reason.
    void readFailed(const DbError& e) const { GridReportReadError(reportError_, e); }

    // Sets a flag for the time a change is announced. While the model announces
    // a change, a receiver that asks for another read (a grid applying its sort
    // or filters on the reset of a new source) gets it once the announcement is
    // over, and one that fetches would insert rows before later receivers have
    // heard of the change.
    struct Announcing {
        explicit Announcing(bool& flag) : flag_(flag) { flag_ = true; }
        ~Announcing() { flag_ = false; }
        Announcing(const Announcing&) = delete;
        Announcing& operator=(const Announcing&) = delete;
        bool& flag_;
    };

    View view_;                     // what is shown
    std::optional<View> deferred_;  // asked for while a change was announced
    bool announcing_ = false;
    bool rereading_ = false;

private:
    GridErrorReporter reportError_;
};

template <class View>
void GridViewModel<View>::request(View v)
{
    if (announcing_)
        deferred_ = std::move(v);
    else
        reread(v);
}

template <class View>
void GridViewModel<View>::runDeferred()
{
    if (!deferred_ || announcing_)
        return;
    const View v = std::move(*deferred_);
    deferred_.reset();
    reread(v);
}

template <class View>
void GridViewModel<View>::sort(int column, Qt::SortOrder order)
{
    if (column >= viewColumns())
        column = -1;
    View v = wantedView();
    if (column == v.sortColumn && (column < 0 || order == v.sortOrder))
        return;
    v.sortColumn = column;
    v.sortOrder = order;
    request(std::move(v));
}

template <class View>
void GridViewModel<View>::setColumnFilters(const QHash<int, QString>& filters)
{
    QHash<int, QString> wanted;
    for (auto it = filters.constBegin(); it != filters.constEnd(); ++it) {
        const QString t = it->trimmed();
        if (it.key() >= 0 && it.key() < viewColumns() && !t.isEmpty())
            wanted.insert(it.key(), t);
    }
    View v = wantedView();
    if (wanted == v.filters)
        return;
    v.filters = wanted;
    request(std::move(v));
}
