#pragma once

#include <QAbstractItemModel>
#include <utility>

// An item model that takes new contents only after they were read whole. The
// read runs before the model announces its reset, so a read that fails (and
// throws) leaves the rows shown and the views as they were; only handing over
// what was read happens between beginResetModel and endResetModel.
class ReadFirstModel : public QAbstractItemModel {
public:
    using QAbstractItemModel::QAbstractItemModel;

protected:
    // `read` returns the new contents; `take` moves them into the model and must not throw.
    template <class Read, class Take>
    void readThenReset(Read&& read, Take&& take)
    {
        auto contents = std::forward<Read>(read)();
        beginResetModel();
        std::forward<Take>(take)(std::move(contents));
        endResetModel();
    }
};
