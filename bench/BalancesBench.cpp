// UpdateSaldos over books of 10,000, 100,000 and 1,000,000 bookings, beside the
// plain SQL floor: the per-account sums of the ledger read from its covering index.

#include "JournalBooks.h"

#include "data/Db.h"
#include "ledger/Balances.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

double bestOf3(const std::function<void()>& run)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double start = Now();
        run();
        best = std::min(best, Now() - start);
    }
    return best;
}

void BM_UpdateSaldos(benchmark::State& state)
{
    // Each size runs as its own benchmark instance, and n is the number of bookings in the cached
    // books that are copied below.
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("Balances.db"));
    // Each run works on a private copy inside a temporary directory. The balances UpdateSaldos
    // writes therefore never reach the cached books, and the copy is removed with dir when the
    // function returns.
    if (!QFile::copy(CachedJournalBooks(n), books))
        throw std::runtime_error("cannot copy the cached books");
    Connection db;
    db.open(books);
    // The ledger rows are counted once, before timing. The count is the divisor of the per-row
    // cost: 0.02 s over 200,000 rows gives 100 ns per ledger row.
    const std::int64_t ledgerRows = db.scalar(QStringLiteral("SELECT count(*) FROM KONTOPOSITION")).toVariant().toLongLong();
    for (auto _ : state) {
        // The peak is reset just before the UpdateSaldos runs, so ProcessMemory reports their peak
        // and not that of the copy or the count.
        ResetPeakMemory();
        const double took = bestOf3([&] { UpdateSaldos(db); });
        const Memory mem = ProcessMemory();
        // The floor is one grouped sum per account, the least a recomputation of every balance
        // must read. DoNotOptimize on value(1) keeps each row's fetch from being dropped.
        const double floor = bestOf3([&] {
            Query q(db, QStringLiteral("SELECT Konto_Nr, sum(SHBasis), sum(SH) FROM KONTOPOSITION GROUP BY Konto_Nr"));
            while (q.next())
                benchmark::DoNotOptimize(q.value(1));
        });
        // With UseManualTime the reported time is the best UpdateSaldos run only, not the loop's
        // wall time, which also holds the floor runs.
        state.SetIterationTime(took);
        state.counters["floor_ms"] = floor * 1000;
        // For example, 0.03 s against a floor of 0.01 s gives x_floor 3.
        state.counters["x_floor"] = took / floor;
        state.counters["ns_per_ledger_row"] = took * 1e9 / double(ledgerRows);
        AddSummaryLine(QStringLiteral("UpdateSaldos N=%1 (%2 ledger rows): %3 s (SQL floor %4 s, x%5), %6 ns per ledger row, "
                                      "peak %7 MB%8")
                           .arg(n)
                           .arg(ledgerRows)
                           .arg(took, 0, 'f', 4)
                           .arg(floor, 0, 'f', 4)
                           .arg(took / floor, 0, 'f', 1)
                           .arg(took * 1e9 / double(ledgerRows), 0, 'f', 0)
                           .arg(mem.peakMB, 0, 'f', 0)
                           .arg(n == 100000 ? QStringLiteral("; goal < 0.05 s, linear in the ledger rows") : QString()));
    }
}

// One iteration per size, because bestOf3 already repeats the work inside it.
BENCHMARK(BM_UpdateSaldos)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Prints the figures, each beside its floor and goal.
void BM_UpdateSaldosSummary(benchmark::State& state)
{
    // It is defined and registered after BM_UpdateSaldos, so it runs after every size has added
    // its line.
    for (auto _ : state)
        PrintSummary();
}
BENCHMARK(BM_UpdateSaldosSummary)->Iterations(1);

}  // namespace
