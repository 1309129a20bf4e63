#include "LedgerChecks.h"

#include "books/BooksLifecycle.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "support/TestBooks.h"
#include "support/YearEndBooks.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

struct ChildRun {
    QStringList steps;
    bool finished = false;
    qint64 firstStep = -1;  // milliseconds until the close reported its first step
};

// Runs the close in a child process and kills it after `ms` milliseconds (never when ms < 0).
ChildRun closeAndKill(const QString& root, const QString& books, int ms)
{
    QProcess child;
    child.start(QStringLiteral(MEROVANT_YEAREND_CHILD), {root, books, QStringLiteral("Year2027")});
    ChildRun r;
    if (!child.waitForStarted(10000))
        return r;
    QElapsedTimer t;
    t.start();
    while (child.state() == QProcess::Running && (ms < 0 || t.elapsed() < ms)) {
        child.waitForReadyRead(ms < 0 ? 30000 : int(std::max<qint64>(1, ms - t.elapsed())));
        if (r.firstStep < 0 && child.bytesAvailable() > 0)
            r.firstStep = t.elapsed();
    }
    if (child.state() == QProcess::Running) {
        child.kill();
        child.waitForFinished(10000);
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            r.steps << QString::fromUtf8(line.trimmed());
    r.finished = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && r.steps.endsWith(QStringLiteral("done"));
    return r;
}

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

// Twenty kills at random moments of the close: the old books always keep their
// year, and "Year2027.db" either does not exist or holds the complete new period.
TEST(YearEndCrash, KilledWhileClosingNeverDamagesTheOldBooksNorLeavesHalfMadeNewBooks)
{
    TestEnv env;
    const QString books = env.createBooks(QStringLiteral("Year2026"));
    YearEnd::PostYear(App(), 400);
    sbCloseClick(App(), env.form);
    const QString newBooks = App().paths.inData(QStringLiteral("Year2027.db"));
    const QByteArray year = closedYear(books);

    // One run to its end: how long a close takes and what it writes.
    QElapsedTimer t;
    t.start();
    const ChildRun full = closeAndKill(env.root(), books, -1);
    const int duration = int(t.elapsed());
    ASSERT_TRUE(full.finished) << full.steps.join(QLatin1Char(' ')).toStdString();
    Connection done;
    done.open(newBooks, Connection::Mode::ReadOnly);
    const std::int64_t openingBookings = done.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toLongLong();
    done.close();
    ASSERT_GT(openingBookings, 0);

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The kills strike while the close works, not while the process starts.
    std::uniform_int_distribution<int> moment(int(std::max<qint64>(0, full.firstStep - 10)), duration);
    int interrupted = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QFile::remove(newBooks);
        const ChildRun r = closeAndKill(env.root(), books, moment(random));
        if (!r.finished)
            ++interrupted;
        EXPECT_EQ(closedYear(books), year);
        expectCompleteOrAbsent(newBooks, openingBookings);
        if (!r.finished) {
            EXPECT_TRUE(!QFileInfo::exists(newBooks) || r.steps.contains(QStringLiteral("Recomputing the balances")));
        }
        std::printf("round %d: %s after %lld steps\n", round, r.finished ? "finished" : "killed", qlonglong(r.steps.size()));
    }
    EXPECT_GT(interrupted, 0);

    // A close after the kills cleans up what they left and completes.
    QFile::remove(newBooks);
    ASSERT_TRUE(closeAndKill(env.root(), books, -1).finished);
    expectCompleteOrAbsent(newBooks, openingBookings);
    EXPECT_FALSE(QFileInfo::exists(NewBooksTempPath(newBooks)));
}
