// "Cost bookings" over 100,000 posted cost bookings of two lines each: showing
// the list (first page read, first screen painted) must take well under 0.3 s,
// since its grid reads on demand; beside it the plain query that reads every
// header. And the advanced entry window with a batch of 10,000 rows and a
// reconciliation account chosen: selecting a row near the end (balance
// recomputed over the rows before it, history and cost lines shown) must take
// under 50 ms.

#include "BenchBooks.h"

#include "platform/AppContext.h"
#include "data/Db.h"
#include "data/Keys.h"
#include "books/ChartCache.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/DataGrid.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/KostenBookingsDlg.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

struct CostBenchBooks {
    explicit CostBenchBooks(int bookings, int batchRows)
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("BenchCost%1").arg(bookings));
        Connection& db = App().UniDBConnection1;
        Transaction t(db);
        db.execScript(QStringLiteral("INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (100, 'Production', 0), (200, 'Sales', 0);"));
        Query head(db, QStringLiteral("INSERT INTO KOSTENBUCHUNG (KBuchung_Nr, KostenArt_Nr, BelegDatum, Beleg_Nr, GesamtBetrag, Stapel)"
                                      " VALUES (:N, 6000, :D, :B, :A, 0)"));
        Query line(db, QStringLiteral("INSERT INTO KOSTENBUCHUNG_POSITIONEN (KBUCHUNG_NR, KostenStelle_Nr, KOSTENSTELLE, Betrag)"
                                      " VALUES (:N, :S, :T, :A)"));
        for (int i = 1; i <= bookings; ++i) {
            head.bind(QStringLiteral("N"), i)
                .bind(QStringLiteral("D"), QDate(2026, 1, 1).addDays(i % 360))
                .bind(QStringLiteral("B"), QStringLiteral("K-%1").arg(i))
                .bind(QStringLiteral("A"), Money::fromCents(10000 + i))
                .exec();
            for (int s : {100, 200})
                line.bind(QStringLiteral("N"), i)
                    .bind(QStringLiteral("S"), s)
                    .bind(QStringLiteral("T"), s == 100 ? QStringLiteral("Production") : QStringLiteral("Sales"))
                    .bind(QStringLiteral("A"), Money::fromCents(5000))
                    .exec();
        }
        Query row(db, QStringLiteral("INSERT INTO CBUCHUNG (CBuchung_Nr, BelegDatum, Beleg_Nr, OPBeleg_Nr, Text1, SollKonto_Nr, Soll,"
                                     " HabenKonto_Nr, Haben, BasisBetrag) VALUES (:N, :D, :B, '0', 'Rent', :SN, :S, :HN, :H, :A)"));
        for (int i = 1; i <= batchRows; ++i) {
            const bool bankDebit = i % 3 == 0;
            row.bind(QStringLiteral("N"), i)
                .bind(QStringLiteral("D"), QDate(2026, 1, 1).addDays(i % 360))
                .bind(QStringLiteral("B"), QStringLiteral("B-%1").arg(i))
                .bind(QStringLiteral("SN"), bankDebit ? 1020 : 6000)
                .bind(QStringLiteral("S"), bankDebit ? QStringLiteral("1020 Bank") : QStringLiteral("6000 Rent"))
                .bind(QStringLiteral("HN"), bankDebit ? 3400 : 1020)
                .bind(QStringLiteral("H"), bankDebit ? QStringLiteral("3400 Revenue from services") : QStringLiteral("1020 Bank"))
                .bind(QStringLiteral("A"), Money::fromCents(1000 + i))
                .exec();
        }
        t.commit();
        LoadInCS(App());
    }
    std::unique_ptr<TestEnv> env;
};

CostBenchBooks& books() { return benchBooks<CostBenchBooks>("costs", [] { return std::make_shared<CostBenchBooks>(100000, 10000); }); }

void BM_ShowCostBookings(benchmark::State& state)
{
    books();
    for (auto _ : state) {
        auto* w = new TKostenBookings(App());
        w->resize(1000, 700);
        w->show();
        QApplication::processEvents();
        if (w->cxGrid1->rowCount() == 0)
            state.SkipWithError("no cost bookings shown");
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
    state.counters["cost bookings"] = 100000;
}

void BM_ReadCostBookingHeadersPlain(benchmark::State& state)
{
    books();
    for (auto _ : state)
        if (ReadEveryCell(QStringLiteral("SELECT * FROM KOSTENBUCHUNG WHERE Stapel = 0 ORDER BY KBuchung_Nr DESC")) != 100000)
            state.SkipWithError("rows missing");
}

void BM_SelectBatchRowWithReconciliation(benchmark::State& state)
{
    books();
    TBookingStapel w(App());
    w.Init();
    w.show();
    QApplication::processEvents();
    // The reconciliation starts at the first row of the batch.
    w.cxGrid1DBTableView1->setCurrentRow(0);
    const int first = w.cxGrid1DBTableView1->currentValue(QStringLiteral("CBuchung_Nr")).toInt();
    w.selection().cbAbstimmkontoPropertiesEditValueChanged(w.cbAbstimmkonto->indexOfText(QStringLiteral("1020 Bank")), first);
    const int rows = w.cxGrid1DBTableView1->rowCount();
    int i = 0;
    for (auto _ : state) {
        // Rows near the end of the batch, so that the balance counts most of it.
        w.cxGrid1DBTableView1->setCurrentRow(rows - 1 - (i++ % 50));
        QApplication::processEvents();
    }
    if (w.selection().ceAbstimmSumme.value == Money())
        state.SkipWithError("no balance shown");
    state.counters["batch rows"] = rows;
}

}  // namespace

BENCHMARK(BM_ReadCostBookingHeadersPlain)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowCostBookings)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectBatchRowWithReconciliation)->Iterations(50)->Unit(benchmark::kMillisecond);
