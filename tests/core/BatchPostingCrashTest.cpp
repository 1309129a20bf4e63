#include "support/TestBooks.h"

#include "books/ChartCache.h"
#include "core/LedgerChecks.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"

#include <QFile>
#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A posting killed at any moment leaves the books as they were before it or
// with the whole batch posted: the file opens, every booking balances, and every
// batch row is either posted or still in the batch, never both, never lost.
namespace {

constexpr int kRows = 1000;

// Child side: posts the batch of the file at `path`, telling the parent through
// `ready` the moment it starts. Never returns.
[[noreturn]] void postInChild(const QString& path, int ready)
{
    AppContext& app = App();
    app.UniDBConnection1.open(path);
    TBuchungsErfassung engine(app);
    BatchPosting posting(app, engine);
    const char go = 'g';
    if (write(ready, &go, 1) != 1)
        _exit(3);
    try {
        const BatchPosting::Result r = posting.bBookingOutClick({});
        _exit(r.posted == kRows ? 0 : 2);
    } catch (...) {
        _exit(4);
    }
}

struct ChildRun {
    pid_t pid = 0;
    int status = 0;
    std::chrono::steady_clock::duration took{};
};

// Starts a child posting the file; kills it `killAfter` after it started, or lets it finish.
ChildRun postAndMaybeKill(const QString& path, std::optional<std::chrono::microseconds> killAfter)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    ChildRun run;
    run.pid = fork();
    if (run.pid < 0)
        throw std::runtime_error("fork");
    if (run.pid == 0) {
        close(fds[0]);
        postInChild(path, fds[1]);
    }
    close(fds[1]);
    char go = 0;
    const bool started = read(fds[0], &go, 1) == 1;
    close(fds[0]);
    const auto start = std::chrono::steady_clock::now();
    if (started && killAfter) {
        std::this_thread::sleep_for(*killAfter);
        kill(run.pid, SIGKILL);
    }
    waitpid(run.pid, &run.status, 0);
    run.took = std::chrono::steady_clock::now() - start;
    return run;
}

// What the file holds after a run, checked for the promises of the posting.
void expectWholeBooks(const QString& path, int& postedRuns)
{
    Connection db;
    db.open(path);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
    EXPECT_TRUE(LedgerBalances(db));
    const int batch = db.scalar(QStringLiteral("SELECT count(*) FROM CBUCHUNG")).toVariant().toInt();
    const int posted = db.scalar(QStringLiteral("SELECT count(DISTINCT Beleg_Nr) FROM BUCHUNG")).toVariant().toInt();
    const int both = db.scalar(QStringLiteral("SELECT count(*) FROM CBUCHUNG c JOIN BUCHUNG b ON b.Beleg_Nr = c.Beleg_Nr"))
                         .toVariant()
                         .toInt();
    EXPECT_EQ(both, 0);
    EXPECT_EQ(batch + posted, kRows);
    const int named = db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT Beleg_Nr FROM CBUCHUNG UNION "
                                               "SELECT Beleg_Nr FROM BUCHUNG)"))
                          .toVariant()
                          .toInt();
    EXPECT_EQ(named, kRows);
    // The balances belong to what was posted.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")).toVariant().toLongLong(),
              db.scalar(QStringLiteral("SELECT coalesce(sum(SHBasis), 0) FROM KONTOPOSITION WHERE Konto_Nr = 1020"))
                  .toVariant()
                  .toLongLong());
    if (posted == kRows)
        ++postedRuns;
}

TEST(BatchPostingCrash, KilledAtRandomMomentsTheBooksStayWhole)
{
    TestEnv env;
    const QString master = env.createBooks(QStringLiteral("Crash"));
    LoadInEroeffnungList(App());
    Connection& db = App().UniDBConnection1;
    db.execScript(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO CBUCHUNG (BelegDatum, BuchungsDatum, Beleg_Nr, Text1, SollKonto_Nr, Soll, HabenKonto_Nr, Haben, "
        "  BasisBetrag, MwSt_Code, OPBeleg_Nr) "
        "SELECT date('2026-01-01', '+' || (i % 300) || ' days'), '2026-12-16', 'K-' || i, 'Crash test', "
        "  CASE WHEN i % 2 = 0 THEN 1020 ELSE 6500 END, '', CASE WHEN i % 2 = 0 THEN 3200 ELSE 1020 END, '', "
        "  100000 + i * 100, CASE WHEN i % 2 = 0 THEN 'UN81' ELSE NULL END, '0' FROM n;"));
    // Neither process may carry an open connection across the fork.
    db.close();

    const QString work = env.paths.inData(QStringLiteral("CrashRun.db"));
    auto freshCopy = [&] {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(master, work));
    };

    // One whole run tells how long a posting takes on this machine.
    freshCopy();
    const ChildRun whole = postAndMaybeKill(work, std::nullopt);
    ASSERT_TRUE(WIFEXITED(whole.status));
    ASSERT_EQ(WEXITSTATUS(whole.status), 0);
    int postedRuns = 0;
    expectWholeBooks(work, postedRuns);
    ASSERT_EQ(postedRuns, 1);

    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole.took);
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // A few kills may fall after the commit; most land inside the posting.
    std::uniform_int_distribution<long> moment(0, long(span.count() * 11 / 10));
    int killed = 0;
    for (int k = 0; k < 20; ++k) {
        freshCopy();
        const std::chrono::microseconds at(moment(random));
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", kill " << k << " after " << at.count() << " us");
        const ChildRun r = postAndMaybeKill(work, at);
        if (WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL)
            ++killed;
        expectWholeBooks(work, postedRuns);
    }
    EXPECT_GT(killed, 10);
}

}  // namespace
