#pragma once

// Small SQLite books for the backup and restore tests: a journal table of
// bookings, books that crashed in the middle of a transaction (a hot journal
// beside them), and what a later Open finds in a file.

#include "data/Db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

namespace sqlitebooks {

inline void addBookings(Connection& db, int from, int n)
{
    Transaction tx(db);
    Query insert(db, QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr, Text1) VALUES (:n, :t)"));
    for (int i = from; i < from + n; ++i) {
        insert.bind(QStringLiteral("n"), i);
        insert.bind(QStringLiteral("t"), QStringLiteral("booking %1 ").arg(i).repeated(8));
        insert.exec();
        insert.reset();
    }
    tx.commit();
}

// Books at `path` holding `n` bookings.
inline void MakeBooks(const QString& path, int n)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile::remove(path);
    Connection db;
    db.open(path, Connection::Mode::ReadWriteCreate);
    db.exec(QStringLiteral("CREATE TABLE BUCHUNG (Buchung_Nr INTEGER PRIMARY KEY, Text1 TEXT)"));
    addBookings(db, 1, n);
}

// Books at `path` with `committed` bookings that crashed while a transaction
// rewrote them: the file holds part of the unfinished work and the hot journal
// beside it the pages to roll back. Made as a byte copy of books caught in the
// middle of that transaction (in `scratch`).
inline void MakeCrashedBooks(const QString& path, int committed, const QString& scratch)
{
    const QString live = scratch + QStringLiteral("/live.db");
    MakeBooks(live, committed);
    Connection db;
    db.open(live);
    db.exec(QStringLiteral("PRAGMA cache_size = 2"));  // the cache spills into the file before the commit
    Transaction unfinished(db);  // never committed: rolled back when the copy is made
    db.exec(QStringLiteral("UPDATE BUCHUNG SET Text1 = 'rewritten ' || Text1"));
    addBookings(db, committed + 1, committed);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    ASSERT_TRUE(QFile::copy(live, path));
    ASSERT_TRUE(QFile::copy(live + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
}

// What the next Open of `path` finds: SQLite's integrity check ("ok" for whole
// books) and the number of bookings (-1 when they cannot be read).
struct BooksState {
    QString integrity;
    int bookings = -1;
};
inline BooksState OpenBooks(const QString& path)
{
    BooksState s;
    try {
        Connection db;
        db.open(path);
        s.integrity = db.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString();
        s.bookings = db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toInt();
    } catch (const DbError& e) {
        s.integrity = QString::fromUtf8(e.what());
    }
    return s;
}

}  // namespace sqlitebooks
