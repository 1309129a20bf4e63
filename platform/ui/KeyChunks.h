#pragma once

#include "data/Db.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

// Runs `read` over the keys a chunk at a time, within the bound values a statement
// takes: with the chunk's marks ("?,?,...") and the statement's key binder. The
// marks come before any named parameter in the statement, so they are its first.
template <class Read>
void forKeyChunks(const std::vector<SqlValue>& keys, Read&& read)
{
    constexpr size_t Chunk = 500;
    for (size_t from = 0; from < keys.size(); from += Chunk) {
        const size_t to = std::min(keys.size(), from + Chunk);
        QStringList marks;
        for (size_t i = from; i < to; ++i)
            marks << QStringLiteral("?");
        read(marks.join(QLatin1Char(',')), [&keys, from, to](Query& q) {
            for (size_t i = from; i < to; ++i)
                q.bind(int(i - from) + 1, keys[i]);
        });
    }
}
