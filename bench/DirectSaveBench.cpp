// Save in direct mode over books of 100,000 and 1,000,000 bookings: the entry
// window's model stores the row and posts it at once, as the window does, with
// the balances updated for the accounts the entry touched. Beside it the same
// Save with the full recomputation of every balance (what batch posting does),
// and the plain-SQL floor: one journal row, two ledger rows and two balance
// updates in one transaction.

#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "posting/BatchEntry.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

struct SaveScene {
    explicit SaveScene(int n) : n(n), cachedBooks(CachedJournalBooks(n))
    {
        env.createBooks(QStringLiteral("Save"));
        const QString books = env.paths.inData(QStringLiteral("Journal.db"));
        if (!QFile::copy(cachedBooks, books))
            throw std::runtime_error("cannot copy the cached books");
        App().UniDBConnection1.open(books);
        LoadInCS(App());
        LoadInEroeffnungList(App());
        entry = std::make_unique<BatchEntry>(App(), EntryVariant::Standard);
        engine = std::make_unique<TBuchungsErfassung>(App());
        entry->bBookingOutClick = [this](BatchEntry& e) {
            BatchPosting::Options o;
            o.variant = e.variant();
            o.incrementalBalances = incremental;
            BatchPosting(App(), *engine).bBookingOutClick(o);
        };
        entry->Init();
        entry->FormShow();
    }

    // One Save of a bank-to-revenue entry with a new document number.
    void save()
    {
        BatchEntry& e = *entry;
        e.cxDateEdit1.date = QDate(2026, 6, 1);
        e.selectSoll(e.cbSoll.indexOf(App().cache()->FindKonto(1020)->reference()));
        e.selectHaben(e.cbHaben.indexOf(App().cache()->FindKonto(3200)->reference()));
        e.eBeleg_Nr.text = QStringLiteral("S-%1").arg(++saved);
        e.setAmount(Money::fromCents(10000 + saved));
        if (e.OKBtnClick().status != SaveResult::Stored)
            throw std::runtime_error("the bench entry was not stored");
    }

    int n;
    int saved = 0;
    bool incremental = true;
    // Built before the program state below: building them sets up and tears down one of its own.
    QString cachedBooks;
    TestEnv env;
    std::unique_ptr<BatchEntry> entry;
    std::unique_ptr<TBuchungsErfassung> engine;
};

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_SaveDirect(benchmark::State& state)
{
    const int n = int(state.range(0));
    SaveScene scene(n);
    Connection& db = App().UniDBConnection1;
    for (auto _ : state) {
        scene.save();  // the first Save fills the engine's combos
        std::vector<double> incremental, full, floor;
        for (int i = 0; i < 7; ++i) {
            scene.incremental = true;
            double start = Now();
            scene.save();
            incremental.push_back(Now() - start);

            scene.incremental = false;
            start = Now();
            scene.save();
            full.push_back(Now() - start);

            start = Now();
            Transaction tx(db);
            const int nr = int(db.scalar(QStringLiteral("SELECT max(Buchung_Nr) + 1 FROM BUCHUNG")).toVariant().toInt());
            db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr, BelegDatum, Beleg_Nr, SollKonto_Nr, HabenKonto_Nr, BasisBetrag)"
                                   " VALUES (:n, '2026-06-01', :b, 1020, 3200, 10000)"),
                    {{QStringLiteral("n"), nr}, {QStringLiteral("b"), QStringLiteral("F-%1").arg(nr)}});
            for (int konto : {1020, 3200}) {
                db.exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, BelegDatum, SHBasis) VALUES (:k, :n, '2026-06-01', 10000)"),
                        {{QStringLiteral("k"), konto}, {QStringLiteral("n"), nr}});
                db.exec(QStringLiteral("UPDATE KONTO SET Saldo = Saldo + 10000 WHERE Konto_Nr = :k"), {{QStringLiteral("k"), konto}});
            }
            tx.commit();
            floor.push_back(Now() - start);
        }
        const double inc = medianOf(incremental), all = medianOf(full), fl = medianOf(floor);
        state.counters["incremental_ms"] = inc * 1000;
        state.counters["full_ms"] = all * 1000;
        state.counters["floor_ms"] = fl * 1000;
        AddSummaryLine(QStringLiteral("Save in direct mode N=%1: %2 s (with the full UpdateSaldos %3 s; SQL floor %4 s, x%5); "
                                      "goal < 0.05 s at any size")
                           .arg(n)
                           .arg(inc, 0, 'f', 4)
                           .arg(all, 0, 'f', 4)
                           .arg(fl, 0, 'f', 4)
                           .arg(inc / fl, 0, 'f', 1));
    }
}

BENCHMARK(BM_SaveDirect)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaveDirectSummary(benchmark::State& state)
{
    for (auto _ : state)
        PrintSummary();
}
BENCHMARK(BM_SaveDirectSummary)->Iterations(1);

}  // namespace
