#include "LedgerChecks.h"

#include "books/BooksLifecycle.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "support/TestBooks.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <cstdio>
#include <random>

namespace {
std::int64_t bookings(Connection& db) { return db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toLongLong(); }

// Runs the posting child on the books for about `ms` milliseconds, kills it with
// SIGKILL and returns the number of entries it reported committed.
int postAndKill(const QString& books, int ms)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(MEROVANT_POSTING_CHILD), {books, QStringLiteral("2000")});
    if (!child.waitForStarted(10000))
        return -1;
    QElapsedTimer t;
    t.start();
    while (child.state() == QProcess::Running && t.elapsed() < ms)
        child.waitForReadyRead(int(std::max<qint64>(1, ms - t.elapsed())));
    child.kill();
    child.waitForFinished(10000);
    int reported = 0;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            reported = line.trimmed().toInt();
    const QByteArray err = child.readAllStandardError();
    EXPECT_TRUE(err.trimmed().isEmpty() || child.exitStatus() == QProcess::CrashExit) << err.constData();
    return reported;
}
}  // namespace

// Ten kills at random moments of a run of 2,000 entries: every time the books
// open, are sound, every booking balances, and they hold exactly the entries the
// process reported committed (or the one it committed but had no time to report).
TEST(Crash, KilledWhilePostingTheBooksKeepEveryCommittedEntryAndNothingElse)
{
    TestEnv env;
    const QString books = env.createBooks(QStringLiteral("Crash"));
    sbCloseClick(App(), env.form);

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(30, 900);

    std::int64_t expected = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int reported = postAndKill(books, moment(random));
        ASSERT_GE(reported, 0) << "the posting process did not start";

        env.ui.messages.clear();
        env.ui.fileAnswers.push_back(books);
        ASSERT_TRUE(SpeedButton_Open_Click(App(), env.form, BooksHooks{})) << env.ui.lastMessage().toStdString();
        Connection& db = App().UniDBConnection1;
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
        EXPECT_TRUE(LedgerBalances(db));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG b WHERE NOT EXISTS "
                                           "(SELECT 1 FROM KONTOPOSITION p WHERE p.Buchung_Nr = b.Buchung_Nr)")).toVariant().toInt(),
                  0);
        const std::int64_t found = bookings(db) - expected;
        EXPECT_TRUE(found == reported || found == reported + 1) << "reported " << reported << ", found " << found;
        expected = bookings(db);
        sbCloseClick(App(), env.form);
        std::printf("round %d: killed after %d reported entries\n", round, reported);
    }
    // The kills struck while entries were being written, not before the first.
    EXPECT_GT(expected, 0);
}
