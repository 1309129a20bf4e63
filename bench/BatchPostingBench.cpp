// Posting a batch through bBookingOutClick (replay through the engine, a
// savepoint and a delete per row, consolidation, balances) against inserting
// the journal and ledger rows it wrote with plain prepared statements, and
// UpdateSaldos over the ledger of 100,000 bookings. Fresh books from the real
// template for every run.

#include "bench/BenchSupport.h"
#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "ledger/Balances.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

// Holds the journal (BUCHUNG) and ledger (KONTOPOSITION) rows from one posting. The raw-insert and
// UpdateSaldos benchmarks replay them.
struct PostedRows {
    TableRows journal;
    TableRows ledger;
};

// BM_BookBatch fills this map, and the benchmarks of the same size read it later. They can only
// run after BookBatch for that size.
std::map<int, PostedRows> g_posted;       // per batch size, captured after the first posting
// BM_BookBatchRawInserts reads this through operator[] to compute batch_over_raw.
std::map<int, double> g_batchPerSecond;   // batch rows per second through bBookingOutClick

// n batch rows as the entry windows store them: half sales with VAT, half expenses.
void fillBatch(int n)
{
    // A recursive CTE counts i from 0 to n-1 and inserts every row in one statement. Even i is a
    // sale from 1020 to 3200 with a VAT code. Odd i is an expense from 6500 to 1020 without one.
    // i=0 gives amount 1081000 and i=1 gives 455100. Document dates cycle through 365 days from
    // the start of the year.
    App().UniDBConnection1.exec(
        QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < :n) "
                       "INSERT INTO CBUCHUNG (BelegDatum, BuchungsDatum, Beleg_Nr, Text1, SollKonto_Nr, Soll, "
                       "  HabenKonto_Nr, Haben, BasisBetrag, MwSt_Code, OPBeleg_Nr) "
                       "SELECT date('2026-01-01', '+' || (i % 365) || ' days'), '2026-12-16', 'B-' || i, 'Bench booking', "
                       "  CASE WHEN i % 2 = 0 THEN 1020 ELSE 6500 END, '', CASE WHEN i % 2 = 0 THEN 3200 ELSE 1020 END, '', "
                       "  CASE WHEN i % 2 = 0 THEN 1081000 + (i % 1000) * 100 ELSE 455000 + (i % 700) * 100 END, "
                       "  CASE WHEN i % 2 = 0 THEN 'UN81' ELSE NULL END, '0' FROM k"),
        {{QStringLiteral("n"), n}});
}

// Returns the wall seconds since start, measured on the monotonic clock.
double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BookBatch(benchmark::State& state)
{
    const int n = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        // Building the books, filling the batch and creating the engine stay outside the library's
        // timer. The manual total covers only the posting call.
        state.PauseTiming();
        {
            BenchBooks books(QStringLiteral("BatchBench"));
            fillBatch(n);
            TBuchungsErfassung engine(App());
            BatchPosting posting(App(), engine);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            const BatchPosting::Result r = posting.bBookingOutClick({});
            total += seconds(start);
            state.PauseTiming();
            // A refused row marks the benchmark as failed, but the loop still continues.
            if (r.posted != n)
                state.SkipWithError("a bench row was refused");
            // The rows are captured on the first iteration of each size only. Later iterations
            // start from fresh books with the same batch.
            if (!g_posted.count(n))
                g_posted.emplace(n, PostedRows{CaptureRows(App().UniDBConnection1, QStringLiteral("BUCHUNG")),
                                               CaptureRows(App().UniDBConnection1, QStringLiteral("KONTOPOSITION"))});
        }
        // Timing resumes only after the block has closed, so tearing the books down is not timed
        // either.
        state.ResumeTiming();
    }
    // This is the rate over all iterations. For example, 3 iterations of 1000 rows taking 0.6 s in
    // total give 5000 rows per second.
    g_batchPerSecond[n] = double(n) * double(state.iterations()) / total;
    state.counters["rows_per_second"] = g_batchPerSecond[n];
}

// The rows BM_BookBatch wrote for n, or nothing (the benchmark is skipped) when it has not run.
const PostedRows* postedRows(benchmark::State& state, int n)
{
    auto it = g_posted.find(n);
    if (it != g_posted.end())
        return &it->second;
    state.SkipWithError("runs after BM_BookBatch of the same size");
    for (auto _ : state) {
    }
    // On nullptr the caller returns at once, without its own loop.
    return nullptr;
}

void BM_BookBatchRawInserts(benchmark::State& state)
{
    const int n = int(state.range(0));
    // Needs BM_BookBatch with the same n to have run earlier in this process.
    const PostedRows* rows = postedRows(state, n);
    if (!rows)
        return;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchBooks books(QStringLiteral("BatchBench"));
            Connection& db = App().UniDBConnection1;
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            // The baseline writes both tables with prepared inserts under a single commit.
            Transaction tx(db);
            InsertRows(db, QStringLiteral("BUCHUNG"), rows->journal);
            InsertRows(db, QStringLiteral("KONTOPOSITION"), rows->ledger);
            tx.commit();
            total += seconds(start);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    // For example, 2000 rows per second through the posting against 10000 raw gives batch_over_raw
    // 0.2.
    const double raw = double(n) * double(state.iterations()) / total;
    state.counters["rows_per_second"] = raw;
    state.counters["batch_over_raw"] = g_batchPerSecond[n] / raw;
}

void BM_UpdateSaldos(benchmark::State& state)
{
    const int n = int(state.range(0));
    const PostedRows* rows = postedRows(state, n);
    if (!rows)
        return;
    // The books and rows are set up once, outside the loop. All five iterations then time
    // UpdateSaldos over the same ledger.
    BenchBooks books(QStringLiteral("BatchBench"));
    Connection& db = App().UniDBConnection1;
    {
        Transaction tx(db);
        InsertRows(db, QStringLiteral("BUCHUNG"), rows->journal);
        InsertRows(db, QStringLiteral("KONTOPOSITION"), rows->ledger);
        tx.commit();
    }
    for (auto _ : state)
        UpdateSaldos(db);
    state.counters["bookings"] = double(n);
}

// The registration order puts every BookBatch size ahead of the benchmarks that replay its rows.
BENCHMARK(BM_BookBatch)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookBatch)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookBatchRawInserts)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookBatchRawInserts)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateSaldos)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
