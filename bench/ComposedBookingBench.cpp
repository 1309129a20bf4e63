// Completing a composed booking of six lines over books of 100,000 bookings: the
// sixth line is saved through the standard window's model, the batch posted,
// the six lines replaced by one summary booking with its positions and the
// ledger rows collapsed, as the composed-booking dialog does. Beside it the
// plain-SQL floor: the summary booking, six positions and seven ledger rows
// written by plain statements in one transaction.

#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "posting/BatchEntry.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"
#include "posting/SplitBooking.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Opens a copy of the cached books of n bookings and loads the caches. It then wires the
// composed-booking dialog to the standard entry window, with posting through the engine.
// composeOne can then drive the dialog the way a user would.
struct ComposedScene {
    explicit ComposedScene(int n) : cachedBooks(CachedJournalBooks(n))
    {
        env.createBooks(QStringLiteral("Composed"));
        const QString books = env.paths.inData(QStringLiteral("Journal.db"));
        // Working on a copy keeps the cached books unchanged for other benchmarks. A failed copy
        // aborts by exception.
        if (!QFile::copy(cachedBooks, books))
            throw std::runtime_error("cannot copy the cached books");
        App().UniDBConnection1.open(books);
        // The caches are loaded only after the copied books are open.
        LoadInCS(App());
        LoadInEroeffnungList(App());
        entry = std::make_unique<BatchEntry>(App(), EntryVariant::Standard);
        engine = std::make_unique<TBuchungsErfassung>(App());
        dialog = std::make_unique<SplitBooking>(App(), *entry);
        // The dialog posts through this callback. Here it posts the standard variant with
        // incremental balances, rather than recomputing every balance.
        dialog->PostBatch = [this] {
            BatchPosting::Options o;
            o.variant = EntryVariant::Standard;
            o.incrementalBalances = true;
            BatchPosting(App(), *engine).bBookingOutClick(o);
        };
        entry->Init();
        entry->FormShow();
    }

    // Five lines stored; returns the seconds the sixth line takes to complete the booking.
    double composeOne()
    {
        SplitBooking& d = *dialog;
        d.eBasisBetrag.set(Money());
        d.FormShow();
        d.cxDateEdit1.date = QDate(2026, 6, 1);
        d.eBeleg_Nr.text = QStringLiteral("Z-%1").arg(++composed);
        // The total is 600. The five stored lines take 100 each, and the sixth insert below is
        // made with an empty amount.
        d.eBasisBetrag.set(Money::fromUnits(600));
        // The first account is 1020 and every line goes to revenue account 3200.
        d.selectKonto1(d.cbKonto_1.indexOf(App().cache()->FindKonto(1020)->reference()));
        const int revenue = d.cbKonto_n.indexOf(App().cache()->FindKonto(3200)->reference());
        d.selectKonton(revenue);
        for (int i = 0; i < 5; ++i) {
            d.ceBetrag.set(Money::fromUnits(100));
            d.bInsertClick();
        }
        // Checks that the five lines are in place before the timed insert.
        if (d.cxListView.size() != 5)
            throw std::runtime_error("the bench lines were not stored");
        d.ceBetrag.set(Money());
        // Only the sixth insert is timed, because it is the one that completes the booking.
        const double start = Now();
        d.bInsertClick();
        const double took = Now() - start;
        // If ExitDlg is still set after the sixth insert, the booking counts as not completed.
        if (d.ExitDlg)
            throw std::runtime_error("the bench booking was not completed");
        d.FormClose();
        return took;
    }

    int composed = 0;
    // Built before the program state below: building them sets up and tears down one of its own.
    QString cachedBooks;
    TestEnv env;
    std::unique_ptr<BatchEntry> entry;
    std::unique_ptr<TBuchungsErfassung> engine;
    std::unique_ptr<SplitBooking> dialog;
};

// Takes the vector by value, sorts it and returns the middle element. With seven samples that is
// index 3.
double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_ComposedBookingCompleted(benchmark::State& state)
{
    const int n = int(state.range(0));
    ComposedScene scene(n);
    Connection& db = App().UniDBConnection1;
    for (auto _ : state) {
        scene.composeOne();  // the first fills the engine's combos
        std::vector<double> completed, floor;
        // Each pass times one dialog booking and one floor, so both see the books grow by the same
        // amount.
        for (int i = 0; i < 7; ++i) {
            completed.push_back(scene.composeOne());

            const double start = Now();
            Transaction tx(db);
            // The next booking number is one above the current maximum. It is read inside the
            // transaction, so the read counts toward the floor.
            const int nr = int(db.scalar(QStringLiteral("SELECT max(Buchung_Nr) + 1 FROM BUCHUNG")).toVariant().toInt());
            // The number and document number are bound once and reused for the summary booking and
            // every ledger row.
            const auto p = std::initializer_list<std::pair<QString, SqlValue>>{{QStringLiteral("n"), nr},
                                                                             {QStringLiteral("b"), QStringLiteral("F-%1").arg(nr)}};
            // The summary booking's amount of 6000000 is six positions of 1000000. Split is set on
            // it.
            db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr, BelegDatum, Beleg_Nr, SollKonto_Nr, BasisBetrag, Split)"
                                   " VALUES (:n, '2026-06-01', :b, 1020, 6000000, 1)"),
                    p);
            db.exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, BelegDatum, Beleg_Nr, SHBasis) "
                                   "VALUES (1020, :n, '2026-06-01', :b, 6000000)"),
                    p);
            // Six positions and six ledger rows on 3200. Together with the row on 1020 that makes
            // seven ledger rows.
            for (int l = 0; l < 6; ++l) {
                db.exec(QStringLiteral("INSERT INTO BOOKINGPOSITIONS (Booking_Nr, GegenKonto_Nr, BasisBetrag) VALUES (:n, 3200, 1000000)"),
                        {{QStringLiteral("n"), nr}});
                db.exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, BelegDatum, Beleg_Nr, SHBasis) "
                                       "VALUES (3200, :n, '2026-06-01', :b, 1000000)"),
                        p);
            }
            // A single UPDATE changes the balances of both accounts.
            db.exec(QStringLiteral("UPDATE KONTO SET Saldo = Saldo + 6000000 WHERE Konto_Nr IN (1020, 3200)"));
            tx.commit();
            floor.push_back(Now() - start);
        }
        // For example, a completed median of 0.08 s against a floor of 0.004 s is reported as
        // x20.0.
        const double c = medianOf(completed), fl = medianOf(floor);
        state.counters["completed_ms"] = c * 1000;
        state.counters["floor_ms"] = fl * 1000;
        AddSummaryLine(QStringLiteral("Six-line composed booking completed (Save, posting, consolidation) N=%1: %2 s "
                                      "(SQL floor %3 s, x%4); goal < 0.1 s")
                           .arg(n)
                           .arg(c, 0, 'f', 4)
                           .arg(fl, 0, 'f', 4)
                           .arg(c / fl, 0, 'f', 1));
    }
}

// One iteration, because the seven samples are taken inside it.
BENCHMARK(BM_ComposedBookingCompleted)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Registered after the composed benchmark, so it prints that benchmark's line.
void BM_ComposedBookingSummary(benchmark::State& state)
{
    for (auto _ : state)
        PrintSummary();
}
BENCHMARK(BM_ComposedBookingSummary)->Iterations(1);

}  // namespace
