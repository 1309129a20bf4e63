#include "support/PostedBooks.h"

#include "support/CrashChild.h"
#include "support/ModelEdit.h"
#include "ledger/Balances.h"

#include <QFile>
#include <random>

// Edits and deletes killed at any moment: the file opens whole, every booking
// balances, a deleted booking is gone with all its rows or wholly there, and an
// edited booking is there as the old one, as its replacement under its number,
// or as both with the replacement still under "-1", never neither.
namespace {

constexpr int kRounds = 5;

struct Target {
    QString beleg;
    int Buchung_Nr = 0;
    int ledgerRows = 0;
    int items = 0;
    Money amount;  // an edit's replacement amount
};

class BookingChangeCrashTest : public PostedBooks {
protected:
    void SetUp() override
    {
        PostedBooks::SetUp();
        TBuchungsErfassung engine(App());
        engine.cxCheckBox1.Checked = false;
        engine.Init();
        engine.FormShow();
        for (int i = 1; i <= kRounds; ++i) {
            postEntry(engine, 6000, 1020, QStringLiteral("RP%1").arg(i), 100 + i);
            postEntry(engine, 6500, 1020, QStringLiteral("VV%1").arg(i), 107.70 + i, QStringLiteral("X77"));
            postEntry(engine, 10100, 3400, QStringLiteral("FI%1").arg(i), 200 + i);
        }
        engine.FormClose();
        UpdateSaldos(db());
        for (int i = 1; i <= kRounds; ++i) {
            edits.push_back(target(QStringLiteral("RP%1").arg(i), 150 + i));
            edits.push_back(target(QStringLiteral("VV%1").arg(i), 250 + i));
            deletes.push_back(target(QStringLiteral("FI%1").arg(i), 0));
        }
    }

    static Target target(const QString& beleg, double amount)
    {
        Target t;
        t.beleg = beleg;
        t.Buchung_Nr = bookingOf(QStringLiteral("Beleg_Nr = '%1'").arg(beleg));
        t.ledgerRows = count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Buchung_Nr = %1").arg(t.Buchung_Nr));
        t.items = count(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP WHERE Beleg = '%1'").arg(beleg));
        t.amount = Money::fromDouble(amount);
        return t;
    }

    // Child side: the books opened and their account lists read.
    static AppContext& openInChild(const QString& path)
    {
        AppContext& app = App();
        app.UniDBConnection1.open(path);
        LoadInCS(app);
        LoadInEroeffnungList(app);
        return app;
    }

    // Child side: per round two edits and a delete, reporting each half of an edit.
    int work(const QString& path)
    {
        AppContext& app = openInChild(path);
        PostedBookingChange change(app);
        ModelEdit edit(app);
        ReportToParent(QStringLiteral("begin"));
        for (int i = 0; i < kRounds; ++i) {
            for (const Target& t : {edits[size_t(2 * i)], edits[size_t(2 * i + 1)]}) {
                edit.newAmount = t.amount;
                StandardEntryPort port = edit.port();
                if (change.editBooking(t.Buchung_Nr, port) != PostedBookingChange::EditOutcome::ReplacementPosted)
                    return 3;
                ReportToParent(QStringLiteral("posted ") + t.beleg);
                if (!change.completeEdit())
                    return 4;
                ReportToParent(QStringLiteral("edited ") + t.beleg);
            }
            if (!change.deleteBooking(deletes[size_t(i)].Buchung_Nr))
                return 5;
            ReportToParent(QStringLiteral("deleted ") + deletes[size_t(i)].beleg);
        }
        return 0;
    }

    // What the file holds, checked; returns how many edits and deletes are complete.
    int expectWhole(const QString& path)
    {
        Connection c;
        c.open(path);
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
        EXPECT_TRUE(EveryBookingBalances(c));
        // The balances belong to the rows whatever was interrupted.
        EXPECT_TRUE(wrongBalances(c).isEmpty()) << wrongBalances(c).toStdString();
        auto n = [&c](const QString& sql) { return c.scalar(sql).toVariant().toInt(); };
        int done = 0;
        for (const Target& t : deletes) {
            SCOPED_TRACE(t.beleg.toStdString());
            const bool there = n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = %1").arg(t.Buchung_Nr)) == 1;
            EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Buchung_Nr = %1").arg(t.Buchung_Nr)),
                      there ? t.ledgerRows : 0);
            EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP WHERE Beleg = '%1'").arg(t.beleg)), there ? t.items : 0);
            done += there ? 0 : 1;
        }
        EXPECT_LE(n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1'")), 1);
        for (const Target& t : edits) {
            SCOPED_TRACE(t.beleg.toStdString());
            const bool old = n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = %1").arg(t.Buchung_Nr)) == 1;
            const int named = n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '%1' AND Buchung_Nr <> %2 AND "
                                               "BasisBetrag = %3").arg(t.beleg).arg(t.Buchung_Nr).arg(t.amount.raw()));
            const int placeholder = n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1' AND BasisBetrag = %1")
                                          .arg(t.amount.raw()));
            const bool asOld = old && named == 0 && placeholder == 0;
            const bool asReplacement = !old && named == 1 && placeholder == 0;
            const bool asBoth = old && named == 0 && placeholder == 1;
            EXPECT_TRUE(asOld || asReplacement || asBoth) << old << " " << named << " " << placeholder;
            done += asReplacement ? 1 : 0;
        }
        return done;
    }

    // Child side: edits the bookings one after another, reporting each half and
    // the moment between the two commands on a line of its own.
    int editRun(const QString& path, const std::vector<Target>& targets)
    {
        AppContext& app = openInChild(path);
        PostedBookingChange change(app);
        ModelEdit edit(app);
        ReportToParent(QStringLiteral("begin"));
        for (const Target& t : targets) {
            edit.newAmount = t.amount;
            StandardEntryPort port = edit.port();
            if (change.editBooking(t.Buchung_Nr, port) != PostedBookingChange::EditOutcome::ReplacementPosted)
                return 3;
            ReportToParent(QStringLiteral("posted ") + t.beleg);
            ReportToParent(QStringLiteral("completing ") + t.beleg);
            if (!change.completeEdit())
                return 4;
            ReportToParent(QStringLiteral("edited ") + t.beleg);
        }
        return 0;
    }

    std::vector<Target> edits, deletes;
};

TEST_F(BookingChangeCrashTest, KilledAtRandomMomentsTheBooksStayWhole)
{
    const QString master = App().UniDBConnection1.path();
    // Neither process may carry an open connection across the fork.
    App().UniDBConnection1.close();
    const QString work = env.paths.inData(QStringLiteral("ChangeRun.db"));
    auto freshCopy = [&] {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(master, work));
    };
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    const int units = kRounds * 5;

    freshCopy();
    const CrashRun whole = RunForkedCrashChild([&] { return this->work(work); }, std::nullopt, random);
    ASSERT_TRUE(whole.exitedOk) << whole.exitCode << " " << whole.err.constData();
    ASSERT_EQ(whole.units.size(), units);
    ASSERT_EQ(expectWhole(work), 3 * kRounds);

    std::uniform_int_distribution<int> at(0, units);
    for (int k = 0; k < 20; ++k) {
        freshCopy();
        const int killAt = at(random);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", kill " << k << " at unit " << killAt);
        const CrashRun r = RunForkedCrashChild([&] { return this->work(work); }, killAt, random);
        ASSERT_TRUE(r.begun) << r.err.constData();
        ASSERT_FALSE(r.failed()) << r.exitCode << " " << r.err.constData();
        const int done = expectWhole(work);
        // What was reported as done stayed done.
        const int reported = int(std::count_if(r.units.begin(), r.units.end(), [](const QString& u) {
            return u.startsWith(QStringLiteral("edited")) || u.startsWith(QStringLiteral("deleted"));
        }));
        EXPECT_GE(done, reported);
        EXPECT_LE(done, reported + 1);
    }
}

// An edit killed after its replacement was posted and before the old booking
// went leaves that replacement under "-1"; the completed edit of the next run
// renames only its own rows, so no document number is carried twice.
TEST_F(BookingChangeCrashTest, AnEditKilledBetweenItsTwoCommandsLeavesEveryNumberOnce)
{
    const QString master = App().UniDBConnection1.path();
    App().UniDBConnection1.close();
    const QString work = env.paths.inData(QStringLiteral("EditRuns.db"));
    ASSERT_TRUE(QFile::copy(master, work));
    std::mt19937 random(1);
    const Target& first = edits[0];    // RP1, killed between its commands
    const Target& second = edits[2];   // RP2, completed in the second run
    const Target& third = edits[1];    // VV1, killed between its commands in the second run

    // Each run is let through to its last "posted" line and dies waiting to complete.
    const CrashRun one = RunForkedCrashChild([&] { return editRun(work, {first}); }, 1, random);
    ASSERT_TRUE(one.killed) << one.exitCode << " " << one.err.constData();
    ASSERT_FALSE(one.units.contains(QStringLiteral("edited ") + first.beleg));
    const CrashRun two = RunForkedCrashChild([&] { return editRun(work, {second, third}); }, 4, random);
    ASSERT_TRUE(two.killed) << two.exitCode << " " << two.err.constData();
    ASSERT_TRUE(two.units.contains(QStringLiteral("edited ") + second.beleg));
    ASSERT_FALSE(two.units.contains(QStringLiteral("edited ") + third.beleg));

    Connection c;
    c.open(work);
    auto n = [&c](const QString& sql) { return c.scalar(sql).toVariant().toInt(); };
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM (SELECT Beleg_Nr FROM BUCHUNG WHERE coalesce(Beleg_Nr, '') NOT IN "
                               "('', '-1') GROUP BY Beleg_Nr HAVING count(*) > 1)")),
              0);
    // Every ledger row carries its own booking's number.
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM KONTOPOSITION k JOIN BUCHUNG b ON b.Buchung_Nr = k.Buchung_Nr "
                               "WHERE coalesce(k.Beleg_Nr, '') <> coalesce(b.Beleg_Nr, '')")),
              0);
    // The interrupted edits keep their old bookings beside the replacements under "-1".
    for (const Target* t : {&first, &third}) {
        SCOPED_TRACE(t->beleg.toStdString());
        EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = %1").arg(t->Buchung_Nr)), 1);
        EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1' AND BasisBetrag = %1")
                        .arg(t->amount.raw())),
                  1);
    }
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1'")), 2);
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = %1").arg(second.Buchung_Nr)), 0);
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '%1' AND BasisBetrag = %2")
                    .arg(second.beleg)
                    .arg(second.amount.raw())),
              1);
    EXPECT_TRUE(EveryBookingBalances(c));
    EXPECT_TRUE(wrongBalances(c).isEmpty()) << wrongBalances(c).toStdString();
}

}  // namespace
