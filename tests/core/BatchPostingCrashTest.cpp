#include "support/TestBooks.h"

#include "books/ChartCache.h"
#include "core/LedgerChecks.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"

#include "support/CrashChild.h"

#include <QFile>
#include <random>

// A posting killed at any moment leaves the books as they were before it or
// with the whole batch posted: the file opens, every booking balances, and every
// batch row is either posted or still in the batch, never both, never lost.
namespace {

constexpr int kRows = 1000;

// Child side: posts the batch of the file at `path`, reporting its start, every
// replayed row and its end. Returns its exit code.
int postInChild(const QString& path)
{
    AppContext& app = App();
    app.UniDBConnection1.open(path);
    TBuchungsErfassung engine(app);
    BatchPosting posting(app, engine);
    BatchPosting::Options options;
    options.progress = [](int done, int) {
        ReportToParent(QStringLiteral("row %1").arg(done));
        return true;
    };
    ReportToParent(QStringLiteral("begin"));
    const BatchPosting::Result r = posting.bBookingOutClick(options);
    ReportToParent(QStringLiteral("done"));
    return r.posted == kRows ? 0 : 2;
}

// What the file holds after a run, checked for the promises of the posting.
int expectWholeBooks(const QString& path)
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
    return posted;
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

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);

    // One whole run posts the whole batch.
    freshCopy();
    const CrashRun whole = RunForkedCrashChild([&] { return postInChild(work); }, std::nullopt, random);
    ASSERT_TRUE(whole.exitedOk) << whole.err.constData();
    ASSERT_TRUE(whole.units.endsWith(QStringLiteral("done")));
    ASSERT_EQ(expectWholeBooks(work), kRows);

    // The kill strikes after a drawn row, or (at kRows) in the run's tail or after it.
    std::uniform_int_distribution<int> row(0, kRows);
    for (int k = 0; k < 20; ++k) {
        freshCopy();
        const int killAt = row(random);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", kill " << k << " at row " << killAt);
        const CrashRun r = RunForkedCrashChild([&] { return postInChild(work); }, killAt, random);
        std::printf("kill %d: at row %d after %lld reported units\n", k, killAt, qlonglong(r.units.size()));
        ASSERT_TRUE(r.begun) << r.err.constData();
        ASSERT_FALSE(r.failed()) << r.err.constData();
        EXPECT_TRUE(r.units.size() == killAt || r.units.size() == killAt + 1) << r.units.size();
        const int posted = expectWholeBooks(work);
        // Killed among the rows, before the run could commit: nothing is posted.
        if (r.units.size() < kRows) {
            EXPECT_EQ(posted, 0);
        }
        if (r.units.endsWith(QStringLiteral("done"))) {
            EXPECT_EQ(posted, kRows);
        }
    }
}

}  // namespace
