#include "LedgerChecks.h"

#include "books/BooksLifecycle.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "support/TestBooks.h"
#include "support/YearEndBooks.h"

#include "support/CrashChild.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cstdio>
#include <random>

namespace {
// What the close must never change in the old books: the journal, the ledger,
// the chart's balances, the partners and their open items.
QByteArray closedYear(const QString& path)
{
    Connection db;
    db.open(path);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const char* sql : {"SELECT * FROM BUCHUNG ORDER BY Buchung_Nr", "SELECT * FROM KONTOPOSITION ORDER BY rowid",
                            "SELECT Konto_Nr, Saldo, FW_Saldo FROM KONTO ORDER BY rowid", "SELECT * FROM DEBITOREN_OP ORDER BY rowid",
                            "SELECT * FROM KREDITOREN_OP ORDER BY rowid", "SELECT * FROM DEBITOREN ORDER BY rowid"}) {
        Query q(db, QString::fromLatin1(sql));
        while (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                h.addData(q.value(i).toVariant().toString().toUtf8() + '|');
    }
    return h.result();
}

// Runs the close in a child process and kills it after the drawn step (never without one).
CrashRun closeAndKill(const QString& root, const QString& books, std::optional<int> killAt, std::mt19937& random)
{
    return RunCrashChild({MEROVANT_YEAREND_CHILD, root.toStdString(), books.toStdString(), "Year2027"}, killAt, random);
}

bool finished(const CrashRun& r) { return r.exitedOk && r.units.endsWith(QStringLiteral("done")); }

// The new books, when they exist under their name, are complete.
void expectCompleteOrAbsent(const QString& path, std::int64_t openingBookings)
{
    if (!QFileInfo::exists(path))
        return;
    ASSERT_TRUE(IsBooksFile(path));
    Connection db;
    db.open(path, Connection::Mode::ReadOnly);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Status || ' ' || Von FROM BUCHHALTUNG")).toVariant().toString(),
              QStringLiteral("Current 2027-01-01"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toLongLong(), openingBookings);
    EXPECT_GT(db.scalar(QStringLiteral("SELECT count(*) FROM BUDGET")).toVariant().toLongLong(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 9000")).toVariant().toLongLong(), 0);
    EXPECT_TRUE(LedgerBalances(db));
}
}  // namespace

// Twenty kills at drawn steps of the close: the old books always keep their
// year, and "Year2027.db" either does not exist or holds the complete new period.
TEST(YearEndCrash, KilledWhileClosingNeverDamagesTheOldBooksNorLeavesHalfMadeNewBooks)
{
    TestEnv env;
    const QString books = env.createBooks(QStringLiteral("Year2026"));
    YearEnd::PostYear(App(), 400);
    sbCloseClick(App(), env.form);
    const QString newBooks = App().paths.inData(QStringLiteral("Year2027.db"));
    const QByteArray year = closedYear(books);

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    // One run to its end: how many steps a close reports and what it writes.
    const CrashRun full = closeAndKill(env.root(), books, std::nullopt, random);
    ASSERT_TRUE(finished(full)) << full.units.join(QLatin1Char(' ')).toStdString() << full.err.constData();
    Connection done;
    done.open(newBooks, Connection::Mode::ReadOnly);
    const std::int64_t openingBookings = done.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toLongLong();
    done.close();
    ASSERT_GT(openingBookings, 0);

    // Any step of the close, from its start to the report of its end.
    std::uniform_int_distribution<int> step(0, int(full.units.size()) - 1);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QFile::remove(newBooks);
        const int killAt = step(random);
        const CrashRun r = closeAndKill(env.root(), books, killAt, random);
        std::printf("round %d: killed at step %d after %lld reported steps\n", round, killAt, qlonglong(r.units.size()));
        ASSERT_TRUE(r.begun) << r.err.constData();
        ASSERT_FALSE(r.failed()) << r.err.constData();
        EXPECT_TRUE(r.units.size() == killAt || r.units.size() == killAt + 1) << r.units.size();
        EXPECT_EQ(closedYear(books), year);
        expectCompleteOrAbsent(newBooks, openingBookings);
        if (!r.units.contains(QStringLiteral("Recomputing the balances"))) {
            EXPECT_FALSE(QFileInfo::exists(newBooks));
        }
        if (r.units.contains(QStringLiteral("done"))) {
            EXPECT_TRUE(QFileInfo::exists(newBooks));
        }
    }

    // A close after the kills cleans up what they left and completes.
    QFile::remove(newBooks);
    ASSERT_TRUE(finished(closeAndKill(env.root(), books, std::nullopt, random)));
    expectCompleteOrAbsent(newBooks, openingBookings);
    EXPECT_FALSE(QFileInfo::exists(NewBooksTempPath(newBooks)));
}
