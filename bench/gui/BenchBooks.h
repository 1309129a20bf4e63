#pragma once

#include "data/Db.h"
#include "platform/AppContext.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

// One set of benchmark books at a time: the program state is program-wide, so
// making the books of one benchmark ends those of the one before.
struct BenchBooksSlot {
    std::string key;
    std::shared_ptr<void> books;
    QString path;  // the books file the program had open when they were made
};
inline BenchBooksSlot& benchBooksSlot()
{
    static BenchBooksSlot slot;
    return slot;
}
template <class Books>
Books& benchBooks(const std::string& key, const std::function<std::shared_ptr<Books>()>& make)
{
    BenchBooksSlot& s = benchBooksSlot();
    // Another benchmark may have replaced the program state in between.
    if (s.key != key || !App().UniDBConnection1.isOpen() || App().UniDBConnection1.path() != s.path) {
        s.books.reset();
        s.books = make();
        s.key = key;
        s.path = App().UniDBConnection1.path();
    }
    return *static_cast<Books*>(s.books.get());
}
inline void releaseBenchBooks()
{
    benchBooksSlot().books.reset();
    benchBooksSlot().key.clear();
}

// The floor of a window benchmark: reads every cell of a query's rows, as a
// model that keeps them all would, and returns how many rows there were.
inline int ReadEveryCell(const QString& sql)
{
    Query q(App().UniDBConnection1, sql);
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < q.columnCount(); ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}
