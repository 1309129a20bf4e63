// Opening the standard and the advanced booking entry window over books of
// 22,000 and 100,000 partners (customers with their personal accounts): time
// until the window is shown and painted, and the memory it takes, beside reading
// the same accounts by plain SQL. Goal at 100,000 partners: < 0.1 s and < 80 MB.
// Each window is the only one open, so it makes the shared account lists its
// combos read (the first window after the chart cache changed does).

#include "BenchBooks.h"
#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "platform/ui/AccountCombo.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {

// Books with n customers, each with its personal account, and the chart cache loaded.
struct EntryBooks {
    explicit EntryBooks(int n)
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("Entry%1").arg(n));
        Connection& db = App().UniDBConnection1;
        {
            Transaction t(db);
            Query partner(db, QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, MahnenNach) VALUES (:Nr, :Name, 'CHF', 30)"));
            Query account(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (:Nr, :Name, 6)"));
            for (int i = 0; i < n; ++i) {
                const int nr = 100000 + i;
                const QString name = QStringLiteral("Meier %1 AG").arg(i);
                partner.bind(QStringLiteral("Nr"), nr).bind(QStringLiteral("Name"), name).exec();
                account.bind(QStringLiteral("Nr"), nr).bind(QStringLiteral("Name"), name).exec();
            }
            t.commit();
        }
        LoadInCS(App());
        LoadInEroeffnungList(App());
    }
    std::unique_ptr<TestEnv> env;
};

void BM_EntryWindowOpen(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool advanced = state.range(1) == 1;
    benchBooks<EntryBooks>("entry" + std::to_string(n), [n] { return std::make_shared<EntryBooks>(n); });
    for (auto _ : state) {
        QApplication::processEvents();
        const Memory before = ProcessMemory();
        ResetPeakMemory();
        const double start = Now();
        std::unique_ptr<BatchEntryWindow> w;
        if (advanced)
            w = std::make_unique<TBookingStapel>(App());
        else
            w = std::make_unique<TBookingStapelEasy>(App());
        w->Init();
        w->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->grab());
        const double took = Now() - start;
        const Memory after = ProcessMemory();
        auto* soll = w->findChild<AccountCombo*>(QStringLiteral("cbSoll"));
        if (!soll || soll->count() < n)
            std::fprintf(stderr, "the account list holds %d items for %d partners\n", soll ? soll->count() : -1, n);
        const double floorStart = Now();
        const int accounts = ReadEveryCell(QStringLiteral("SELECT Konto_Nr, Name FROM KONTO ORDER BY Konto_Nr"));
        const double floor = Now() - floorStart;
        state.SetIterationTime(took);
        state.counters["took_ms"] = took * 1000;
        state.counters["floor_ms"] = floor * 1000;
        state.counters["grown_MB"] = after.peakMB - before.rssMB;
        AddSummaryLine(QStringLiteral("%7 entry window opened with %1 partners: %2 s, %3 MB more at its peak "
                                      "(reading the %4 accounts by SQL %5 s)%6")
                           .arg(n)
                           .arg(took, 0, 'f', 4)
                           .arg(after.peakMB - before.rssMB, 0, 'f', 0)
                           .arg(accounts)
                           .arg(floor, 0, 'f', 4)
                           .arg(n == 100000 ? QStringLiteral("; goal < 0.1 s and < 80 MB") : QString())
                           .arg(advanced ? QStringLiteral("advanced") : QStringLiteral("standard")));
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}

// Prints the figures, each beside its floor and goal.
void BM_EntryWindowSummary(benchmark::State& state)
{
    for (auto _ : state)
        PrintSummary();
}

}  // namespace

BENCHMARK(BM_EntryWindowOpen)
    ->Args({22000, 0})
    ->Args({22000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryWindowSummary)->Iterations(1);
