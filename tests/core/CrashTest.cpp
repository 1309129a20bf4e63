/*
 * Kills a child process that posts bookings at a randomly drawn entry, ten times against the same
 * books. After each kill it reopens the books and checks four things: the database passes its
 * integrity check, the ledger balances, no booking lacks its ledger rows, and the number of new
 * bookings matches what the child reported. The books are closed before each child run and
 * reopened through the open button, with the file answer queued beforehand. The running total of
 * bookings carries over from round to round.
 */
#include "LedgerChecks.h"

#include "books/BooksLifecycle.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "support/TestBooks.h"

#include "support/CrashChild.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <random>

namespace {
std::int64_t bookings(Connection& db) { return db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toLongLong(); }

// Entries the child posts per run; kill points are drawn from 0 to 299.
constexpr int kEntries = 300;
}  // namespace

// Ten kills at drawn entries of a run of 300: every time the books open, are
// sound, every booking balances, and they hold exactly the entries the process
// reported committed (or the one it committed but had no time to report).
TEST(Crash, KilledWhilePostingTheBooksKeepEveryCommittedEntryAndNothingElse)
{
    TestEnv env;
    const QString books = env.createBooks(QStringLiteral("Crash"));
    sbCloseClick(App(), env.form);

    std::random_device device;
    // A fresh seed each run; the trace shows it so that a failing sequence of kill points can be
    // replayed.
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> entry(0, kEntries - 1);

    std::int64_t expected = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int killAt = entry(random);
        const CrashRun run = RunCrashChild({MEROVANT_POSTING_CHILD, books.toStdString(), std::to_string(kEntries)}, killAt, random);
        std::printf("round %d: killed at entry %d after %lld reported entries\n", round, killAt, qlonglong(run.units.size()));
        ASSERT_TRUE(run.begun) << "the posting process did not begin: " << run.err.constData();
        ASSERT_FALSE(run.failed()) << run.err.constData();
        // The child reports its running count after each committed entry, so the last report is
        // the total and must equal the number of reports received.
        const int reported = run.units.isEmpty() ? 0 : run.units.last().toInt();
        EXPECT_EQ(reported, run.units.size());
        EXPECT_TRUE(reported == killAt || reported == killAt + 1) << "reported " << reported;

        // Cleared so that a failed open shows only its own message.
        env.ui.messages.clear();
        env.ui.fileAnswers.push_back(books);
        ASSERT_TRUE(SpeedButton_Open_Click(App(), env.form, BooksHooks{})) << env.ui.lastMessage().toStdString();
        Connection& db = App().UniDBConnection1;
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
        EXPECT_TRUE(LedgerBalances(db));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG b WHERE NOT EXISTS "
                                           "(SELECT 1 FROM KONTOPOSITION p WHERE p.Buchung_Nr = b.Buchung_Nr)")).toVariant().toInt(),
                  0);
        // The books persist across rounds, so only bookings beyond the previous rounds' total are
        // new; one more than reported allows for a commit whose report the kill cut off.
        const std::int64_t found = bookings(db) - expected;
        EXPECT_TRUE(found == reported || found == reported + 1) << "reported " << reported << ", found " << found;
        expected = bookings(db);
        sbCloseClick(App(), env.form);
    }
}
