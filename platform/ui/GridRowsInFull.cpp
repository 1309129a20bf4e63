#include "platform/ui/GridRowsInFull.h"

#include "platform/ui/DataGrid.h"

GridRowsInFull::GridRowsInFull(const DataGrid& grid)
{
    // A grid that reads on demand may hold a stretch of a long list only (after
    // Ctrl+End, or past its limit of rows held): every row is read from the first,
    // without letting go of any.
    grid.fetchAll();
    const auto* windowed = dynamic_cast<const WindowedGrid*>(grid.proxy()->sourceModel());
    if (!windowed) {
        model_ = grid.proxy();
        return;
    }
    // The window the person looks at stays as it is; the copy reads the rows of
    // the parents the filter leaves, and lets go of them with this.
    copy_ = windowed->wholeCopy();
    proxy_ = std::make_unique<GridFilterProxy>();
    proxy_->setSourceModel(copy_.get());
    proxy_->takeViewOf(*grid.proxy());
    fetchUnder(QModelIndex());
    model_ = proxy_.get();
}

GridRowsInFull::~GridRowsInFull() = default;

void GridRowsInFull::fetchUnder(const QModelIndex& proxyParent)
{
    for (int r = 0; r < proxy_->rowCount(proxyParent); ++r) {
        const QModelIndex row = proxy_->index(r, 0, proxyParent);
        // Fetched on the copy itself, so that a failed read reaches the caller.
        const QModelIndex source = proxy_->mapToSource(row);
        while (copy_->canFetchMore(source))
            copy_->fetchMore(source);
        if (proxy_->hasChildren(row))
            fetchUnder(row);
    }
}
