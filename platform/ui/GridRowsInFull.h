#pragma once

#include <memory>

class DataGrid;
class GridFilterProxy;
class QAbstractItemModel;
class QModelIndex;

// A grid model that holds a window of its rows and cannot widen it to all of
// them (the account sheets hold a stretch of each account's rows). Print and
// export take every row from a copy of it made for them.
class WindowedGrid {
public:
    virtual ~WindowedGrid() = default;
    // The same rows and columns in a model of its own, made without reading,
    // that reads all the rows under a parent when it is fetched; a failed read
    // throws.
    virtual std::unique_ptr<QAbstractItemModel> wholeCopy() const = 0;
};

// Every row of a grid that the filter row leaves, in the grid's order, for
// print and export: the grid's own rows once every one is read or, from a
// windowed model, a copy that holds every row under each parent shown, for as
// long as this lives. A failed read throws.
class GridRowsInFull {
public:
    explicit GridRowsInFull(const DataGrid& grid);
    ~GridRowsInFull();
    GridRowsInFull(const GridRowsInFull&) = delete;
    GridRowsInFull& operator=(const GridRowsInFull&) = delete;

    const QAbstractItemModel& model() const { return *model_; }

private:
    void fetchUnder(const QModelIndex& proxyParent);

    std::unique_ptr<QAbstractItemModel> copy_;
    std::unique_ptr<GridFilterProxy> proxy_;  // over copy_, set as the grid's
    const QAbstractItemModel* model_ = nullptr;
};
