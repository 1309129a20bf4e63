// Opening the standard and the advanced booking entry window over books of
// 22,000 and 100,000 partners (customers with their personal accounts): time
// until the window is shown and painted, and the memory it takes, beside reading
// the same accounts by plain SQL. Goal at 100,000 partners: < 0.1 s and < 80 MB.
// Each window is the only one open, so it makes the shared account lists its
// combos read (the first window after the chart cache changed does).
// Then the Save of that window in direct mode at 100,000 partners: the first Save
// after Open and the later ones, beside the plain SQL of one booking; goal < 0.05 s
// from the first.

#include "BenchBooks.h"
#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "posting/BuchungsErfassung.h"
#include "data/ContoCollection.h"
#include "platform/ui/AccountCombo.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <vector>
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

// The standard window's Save in direct mode with the program's one posting
// engine, fresh as after Open: the first Save and the median of the next five,
// beside the plain SQL of the same booking.
void BM_EntryWindowFirstSave(benchmark::State& state)
{
    const int n = int(state.range(0));
    benchBooks<EntryBooks>("entry" + std::to_string(n), [n] { return std::make_shared<EntryBooks>(n); });
    Connection& db = App().UniDBConnection1;
    int saved = 0;
    for (auto _ : state) {
        TBuchungsErfassung engine(App());
        TBookingStapelEasy w(App());
        w.setPostingEngine(&engine);
        w.Init();
        w.show();
        QApplication::processEvents();
        const TContoCollection* cache = App().cache();
        const auto save = [&] {
            BatchEntry& e = w.entry();
            e.cxDateEdit1.date = QDate(2026, 6, 1);
            // Chosen as the person does, by the account's text in the picker.
            e.selectSollText(cache->FindKonto(1020)->reference());
            e.selectHabenText(cache->FindKonto(3200)->reference());
            e.eBeleg_Nr.text = QStringLiteral("FS-%1").arg(++saved);
            e.setAmount(Money::fromCents(10000 + saved));
            const double start = Now();
            const SaveResult r = w.OKBtnClick();
            const double took = Now() - start;
            if (r.status != SaveResult::Stored)
                std::fprintf(stderr, "the bench entry was not stored: %s\n", qPrintable(r.message));
            return took;
        };
        const double first = save();
        std::vector<double> later;
        for (int i = 0; i < 5; ++i)
            later.push_back(save());
        std::sort(later.begin(), later.end());
        double floor = 1e9;
        for (int i = 0; i < 3; ++i) {
            const double start = Now();
            Transaction tx(db);
            const int nr = int(db.scalar(QStringLiteral("SELECT coalesce(max(Buchung_Nr), 0) + 1 FROM BUCHUNG")).toVariant().toInt());
            db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr, BelegDatum, Beleg_Nr, SollKonto_Nr, HabenKonto_Nr, BasisBetrag)"
                                   " VALUES (:n, '2026-06-01', :b, 1020, 3200, 10000)"),
                    {{QStringLiteral("n"), nr}, {QStringLiteral("b"), QStringLiteral("FF-%1").arg(nr)}});
            for (int konto : {1020, 3200}) {
                db.exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, BelegDatum, SHBasis) VALUES (:k, :n, '2026-06-01', 10000)"),
                        {{QStringLiteral("k"), konto}, {QStringLiteral("n"), nr}});
                db.exec(QStringLiteral("UPDATE KONTO SET Saldo = Saldo + 10000 WHERE Konto_Nr = :k"), {{QStringLiteral("k"), konto}});
            }
            tx.commit();
            floor = std::min(floor, Now() - start);
        }
        state.SetIterationTime(first);
        state.counters["first_ms"] = first * 1000;
        state.counters["later_ms"] = later[later.size() / 2] * 1000;
        state.counters["floor_ms"] = floor * 1000;
        AddSummaryLine(QStringLiteral("standard entry window, Save in direct mode with %1 partners: the first %2 s, the later ones %3 s "
                                      "(plain SQL of one booking %4 s); goal < 0.05 s from the first")
                           .arg(n)
                           .arg(first, 0, 'f', 4)
                           .arg(later[later.size() / 2], 0, 'f', 4)
                           .arg(floor, 0, 'f', 4));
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
BENCHMARK(BM_EntryWindowFirstSave)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryWindowSummary)->Iterations(1);
