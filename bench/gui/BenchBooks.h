#pragma once

#include "platform/AppContext.h"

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
