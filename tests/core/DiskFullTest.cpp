#include "LedgerChecks.h"

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "posting/BuchungsErfassung.h"
#include "support/FullDiskVfs.h"
#include "support/TestBooks.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
std::int64_t bookings(Connection& db) { return db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toLongLong(); }

TBuchungsErfassung::Entry cashSale(int i)
{
    TBuchungsErfassung::Entry e;
    e.BelegDatum = QDate(2026, 3, 1 + i % 28);
    e.Text = QStringLiteral("Cash sale number %1 with a text long enough to fill pages quickly").arg(i);
    e.SollKonto_Nr = 1000;
    e.HabenKonto_Nr = 3200;
    e.Beleg_Nr = QStringLiteral("K-%1").arg(i);
    e.BasisBetrag = Money::fromCents(1000 + i);
    return e;
}
}  // namespace

// A run of entries inside one transaction (as batch posting and the year-end
// close do) where the disk fills in the middle: SQLite rolls back the whole
// transaction, and nothing may then be reported posted or be written on its own.
TEST(DiskFull, PostingRunFailsAsAWholeWhenTheDiskFillsMidway)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Full"));
    AppContext& app = App();
    Connection& db = app.UniDBConnection1;
    TBuchungsErfassung engine(app);
    engine.cxCheckBox1.Checked = false;
    engine.Init();
    engine.FormShow();
    ASSERT_TRUE(engine.post(cashSale(0)).posted);
    const std::int64_t before = bookings(db);

    FullDiskVfs disk;
    // The books connection must go through the disk that runs full, with a
    // cache small enough that pages reach the file while the run goes on.
    db.close();
    db.open(app.AktBuchhaltung.DBPath);
    db.execScript(QStringLiteral("PRAGMA cache_size = 8"));

    int posted = 0;
    int firstFailure = -1;
    bool outerFailed = false;
    try {
        Transaction run(db);
        for (int i = 1; i <= 1000; ++i) {
            // The disk is full from entry 600 until SQLite has met it once.
            if (i == 600)
                disk.setFull(true);
            TBuchungsErfassung::PostResult r;
            try {
                r = engine.post(cashSale(i));
            } catch (const DbError& e) {
                // A full disk refuses no single entry: it ends the run, naming the cause.
                EXPECT_TRUE(e.isDiskFull()) << e.reason().toStdString();
                firstFailure = i;
                disk.setFull(false);
                throw;
            }
            if (disk.full() && disk.refusedWrites() > 0)
                disk.setFull(false);
            if (r.posted) {
                EXPECT_EQ(firstFailure, -1) << "entry " << i << " reported posted after the run failed";
                ++posted;
            } else if (firstFailure < 0) {
                firstFailure = i;
            }
        }
        run.commit();
    } catch (const DbError&) {
        outerFailed = true;
    }
    ASSERT_GT(disk.refusedWrites(), 0) << "the disk never ran full";
    EXPECT_GE(firstFailure, 600);
    EXPECT_TRUE(outerFailed) << "the caller was not told that the run failed";
    EXPECT_FALSE(db.transactionLost());
    EXPECT_EQ(db.transactionDepth(), 0);

    // The file holds exactly what was committed before the run, and is sound.
    db.close();
    db.open(app.AktBuchhaltung.DBPath);
    EXPECT_EQ(bookings(db), before);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
    EXPECT_TRUE(LedgerBalances(db));

    // With room on the disk again the connection works normally.
    engine.Init();
    EXPECT_TRUE(engine.post(cashSale(2000)).posted);
    EXPECT_EQ(bookings(db), before + 1);
}
