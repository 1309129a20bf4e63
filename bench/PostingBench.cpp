// Posting a batch through the engine against inserting the same journal and
// ledger rows with plain prepared statements. Both run in one transaction on
// fresh books built from the real template.

#include "Figures.h"

#include "bench/BenchSupport.h"
#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include "JournalBooks.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// The rows one engine run leaves in BUCHUNG (journal) and KONTOPOSITION (ledger), which
// BM_PlainInserts writes back so that both benchmarks produce the same rows.
struct BatchRows {
    TableRows journal;
    TableRows ledger;
};

// Whichever comes first fills the entry for a size: the first iteration of BM_PostThroughEngine,
// or rowsFor.
std::map<int, BatchRows> g_rows;  // per batch size, captured after the engine run
// These are references into the function-local static returned by Figures(), so they are valid
// during static initialisation; main reads them once all benchmarks have run.
std::map<int, double>& g_enginePerSecond = Figures().enginePerSecond;
std::map<int, double>& g_rawPerSecond = Figures().rawPerSecond;

// Half of the bookings carry a VAT code (a sale with output VAT), half none (an expense).
TBuchungsErfassung::Entry entryFor(int i)
{
    // The dates cycle through the 365 days from 1 Jan 2026, so they stay within 2026. For example,
    // i=4 gives 5 Jan.
    TBuchungsErfassung::Entry e;
    e.BelegDatum = QDate(2026, 1, 1).addDays(i % 365);
    e.Text = QStringLiteral("Bench booking");
    e.Beleg_Nr = QString::number(i);
    if (i % 2 == 0) {
        e.SollKonto_Nr = 1020;
        e.HabenKonto_Nr = 3200;
        e.MwSt_Code = QStringLiteral("UN81");
        // This is a sale of 108.10 plus i%1000 cents. For example, i=4 gives 10814 cents.
        e.BasisBetrag = Money::fromCents(10810 + i % 1000);
    } else {
        e.SollKonto_Nr = 6500;
        e.HabenKonto_Nr = 1020;
        // For example, i=701 gives 4550 + 1 = 4551 cents.
        e.BasisBetrag = Money::fromCents(4550 + i % 700);
    }
    return e;
}

// Posts n bookings through the engine in one transaction; returns the seconds taken.
double postThroughEngine(int n)
{
    TBuchungsErfassung engine(App());
    engine.cxCheckBox1.Checked = false;
    engine.Init();
    engine.FormShow();
    // The clock starts after Init and FormShow and stops before FormClose, so engine setup and
    // teardown are left out of the returned seconds.
    const auto start = std::chrono::steady_clock::now();
    Transaction tx(App().UniDBConnection1);
    // A refused booking throws before the commit, ending the run instead of timing a partial
    // batch.
    for (int i = 0; i < n; ++i)
        if (!engine.post(entryFor(i)).posted)
            throw std::runtime_error("a bench booking was refused");
    tx.commit();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    engine.FormClose();
    return took.count();
}

// This lets BM_PlainInserts run even when BM_PostThroughEngine has not filled g_rows for this
// size: it builds its own books and does one engine pass, whose time is thrown away.
const BatchRows& rowsFor(int n)
{
    auto it = g_rows.find(n);
    if (it != g_rows.end())
        return it->second;
    BenchBooks books(QStringLiteral("Bench"));
    postThroughEngine(n);
    // The rows are captured while the local BenchBooks is still alive, before its destructor runs.
    BatchRows r{CaptureRows(App().UniDBConnection1, QStringLiteral("BUCHUNG")),
                CaptureRows(App().UniDBConnection1, QStringLiteral("KONTOPOSITION"))};
    return g_rows.emplace(n, std::move(r)).first->second;
}

void BM_PostThroughEngine(benchmark::State& state)
{
    const int n = int(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        // The pause covers building fresh books. The inner block also closes while paused, so the
        // row capture and the BenchBooks destructor are left out of the library's time.
        state.PauseTiming();
        {
            BenchBooks books(QStringLiteral("Bench"));
            state.ResumeTiming();
            // Only the engine's own clock goes into seconds. The library's timing also includes
            // Init and FormShow.
            seconds += postThroughEngine(n);
            state.PauseTiming();
            // Rows are captured once per size, from the first iteration's books.
            if (!g_rows.count(n))
                g_rows.emplace(n, BatchRows{CaptureRows(App().UniDBConnection1, QStringLiteral("BUCHUNG")),
                                            CaptureRows(App().UniDBConnection1, QStringLiteral("KONTOPOSITION"))});
        }
        state.ResumeTiming();
    }
    state.counters["bookings_per_second"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                               benchmark::Counter::kIsRate);
    // This gives bookings per second over the posting time alone. For example, n=1000, 3
    // iterations and 1.5 s give 2000.
    g_enginePerSecond[n] = double(n) * double(state.iterations()) / seconds;
}

void BM_PlainInserts(benchmark::State& state)
{
    const int n = int(state.range(0));
    const BatchRows& rows = rowsFor(n);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchBooks books(QStringLiteral("Bench"));
            Connection& db = App().UniDBConnection1;
            state.ResumeTiming();
            // As in postThroughEngine, the measured span includes opening and committing the
            // transaction.
            const auto start = std::chrono::steady_clock::now();
            Transaction tx(db);
            InsertRows(db, QStringLiteral("BUCHUNG"), rows.journal);
            InsertRows(db, QStringLiteral("KONTOPOSITION"), rows.ledger);
            tx.commit();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            seconds += took.count();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["bookings_per_second"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                               benchmark::Counter::kIsRate);
    g_rawPerSecond[n] = double(n) * double(state.iterations()) / seconds;
}

BENCHMARK(BM_PostThroughEngine)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
// The 100000 size runs only once, because every iteration rebuilds the books.
BENCHMARK(BM_PostThroughEngine)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInserts)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInserts)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BenchFigures& Figures()
{
    static BenchFigures f;
    return f;
}

int main(int argc, char** argv)
{
    // QCoreApplication must exist before any benchmark touches the books.
    QCoreApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Lines of benchmarks that ran after the last summary printed.
    PrintSummary();
    // Only sizes that both benchmarks ran are printed. For example, 50000 plain against 2000
    // engine prints a ratio of 25.00.
    for (const auto& [n, engine] : g_enginePerSecond) {
        auto raw = g_rawPerSecond.find(n);
        if (raw == g_rawPerSecond.end())
            continue;
        std::printf("posting N=%d: engine %.0f bookings/s, plain inserts %.0f bookings/s, plain/engine %.2f\n", n,
                    engine, raw->second, raw->second / engine);
    }
    for (const auto& [n, f] : Figures().openItems) {
        auto plain = g_enginePerSecond.find(n);
        std::printf("open items N=%d: invoices %.0f entries/s, payments %.0f entries/s (%.0f bookings/s); "
                    "plain posting %s bookings/s\n",
                    n, f.invoicesPerSecond, f.paymentsPerSecond, f.bookingsPerSecond,
                    plain == g_enginePerSecond.end() ? "not run" : QByteArray::number(plain->second, 'f', 0).constData());
    }
    return 0;
}
