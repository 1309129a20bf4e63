// Showing the suppliers' open-item window over 10,000 and 50,000 open items
// (five per supplier), against plain SQL: reading every item row, and reading
// what the window shows at first (a page of suppliers, their items and the
// footer's sums). The window reads its suppliers a page at a time and sums in
// SQL, so it must appear in under 0.2 s and 100 MB at 50,000 items.

#include "BenchBooks.h"
#include "JournalBooks.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "ledger/OpenItems.h"
#include "partners/ui/OpenItemTreeModel.h"
#include "partners/ui/OpenItemWindow.h"
#include "platform/IconStore.h"
#include "platform/ui/DataGrid.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <cstdio>

namespace {

// Inserts suppliers numbered from 200000, then items spread over them by i % partners; with
// partners = items / 5 each supplier gets five, so at 10,000 items item 2003 goes to supplier
// 200003, dated 2003 % 300 = 203 days after the first day.
struct OpenItemBenchBooks {
    OpenItemBenchBooks(int partners, int items)
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("BenchOP%1").arg(items));
        Connection& db = App().UniDBConnection1;
        // Both status pictures are read once and the same bytes bound to every row: suppliers get
        // the Nothing picture, items the Open one.
        const QByteArray nothing = StatusIconBytes(App().StartDir, StatusIcon::Nothing);
        const QByteArray open = StatusIconBytes(App().StartDir, StatusIcon::Open);
        Transaction t(db);
        // One prepared statement, rebound and run once per supplier; :Icon fills both status
        // columns.
        Query partner(db, QStringLiteral("INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, MahnenNach, SKONTOTAGE, SKONTOSATZ,"
                                         " StatusVerbuchen, StatusMahnen) VALUES (:Nr, :Name, 'CHF', 30, 10, 2, :Icon, :Icon)"));
        for (int p = 0; p < partners; ++p)
            partner.bind(QStringLiteral("Nr"), 200000 + p)
                .bind(QStringLiteral("Name"), QStringLiteral("Lieferant %1").arg(p))
                .bind(QStringLiteral("Icon"), nothing)
                .exec();
        for (int i = 0; i < items; ++i) {
            OpenItem item;
            item.Partner_Nr = 200000 + i % partners;
            item.Beleg = QStringLiteral("R-%1").arg(i);
            item.BelegDatum = QDate(2026, 1, 1).addDays(i % 300);
            item.Text1 = QStringLiteral("Invoice %1").arg(i);
            item.Status = open;
            item.Status_Sign = QStringLiteral("A");
            // Open and base amounts are equal at 10000 + i cents: item 0 opens at 100.00, item
            // 9999 at 199.99.
            item.OffenerBetrag = item.OffenerBasisBetrag = Money::fromCents(10000 + i);
            item.SkontoDatum = item.BelegDatum.addDays(10);
            item.MahnDatum = item.BelegDatum.addDays(30);
            InsertOpenItem(db, PartnerSide::Supplier, item);
        }
        t.commit();
    }
    std::unique_ptr<TestEnv> env;
};

// The key carries the item count, so the 10,000 and 50,000 books are built apart.
void books(int items)
{
    benchBooks<OpenItemBenchBooks>("openitems" + std::to_string(items),
                                   [items] { return std::make_shared<OpenItemBenchBooks>(items / 5, items); });
}

// What the window shows at first, by plain SQL: the first page of suppliers
// with their items, and the sums of the footer.
double supplierFloor()
{
    // Three reads, each cell touched: the first page of suppliers, all items of those suppliers
    // newest first, and the footer's count and sums over every item.
    const double start = Now();
    int read = ReadEveryCell(QStringLiteral("SELECT Kreditor_Nr, Name, FIRMA, Vorname, StatusMahnen, MahnenNach, SKONTOTAGE, SKONTOSATZ "
                                            "FROM KREDITOREN ORDER BY Kreditor_Nr LIMIT %1")
                                 .arg(OpenItemTreeModel::PageSize));
    read += ReadEveryCell(QStringLiteral("SELECT * FROM KREDITOREN_OP WHERE Kreditor_Nr IN (SELECT Kreditor_Nr FROM KREDITOREN ORDER BY "
                                         "Kreditor_Nr LIMIT %1) ORDER BY Kreditor_Nr, BelegDatum DESC")
                              .arg(OpenItemTreeModel::PageSize));
    read += ReadEveryCell(QStringLiteral("SELECT count(*), sum(OffenerBetrag), sum(SkontoBetrag), sum(ZahlBetrag), sum(RestBetrag) "
                                         "FROM KREDITOREN_OP"));
    benchmark::DoNotOptimize(read);
    return Now() - start;
}

// range(0) is the item count and a nonzero range(1) expands every supplier; the reported time is
// took, from construction through one event pass to grabbing the viewport, so the deletion and the
// SQL floor after it do not count.
void BM_ShowSupplierOpenItems(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool expand = state.range(1) != 0;
    books(n);
    for (auto _ : state) {
        const Memory before = ProcessMemory();
        // Peak memory is reset so after.peakMB belongs to this iteration; the printed growth
        // compares it with the resident size before the window.
        ResetPeakMemory();
        const double start = Now();
        auto* w = new TKreditorenOP(App());
        w->resize(1366, 768);
        w->ShowVacantPositions();
        if (expand)
            w->cxGrid2->expandAll();
        QApplication::processEvents();
        // Grabbing the viewport makes the view paint its first screen inside the timed span.
        w->cxGrid2->view()->viewport()->grab();
        const double took = Now() - start;
        const Memory after = ProcessMemory();
        // itemCount must equal every item in the books.
        if (w->model().itemCount() != n)
            state.SkipWithError("items missing");
        state.SetIterationTime(took);
        state.PauseTiming();
        delete w;
        // The floor is measured each iteration, after the window is gone, and printed beside its
        // time.
        const double floor = supplierFloor();
        std::printf("suppliers' \"Vacant Positions\"%s, %d items of %d suppliers: %.3f s (plain SQL %.3f s), peak %.0f MB "
                    "(+%.0f MB over the %.0f MB before); goal < 0.2 s, < 100 MB at 50,000\n",
                    expand ? " expanded" : "", n, n / 5, took, floor, after.peakMB, after.peakMB - before.rssMB, before.rssMB);
        state.counters["peak_MB"] = after.peakMB;
        state.ResumeTiming();
    }
    state.counters["items"] = n;
}

void BM_ReadOpenItemRowsPlain(benchmark::State& state)
{
    const int n = int(state.range(0));
    books(n);
    for (auto _ : state) {
        // ReadEveryCell's result must equal n, the rows inserted, or the run is marked failed.
        if (ReadEveryCell(QStringLiteral("SELECT * FROM KREDITOREN_OP ORDER BY Kreditor_Nr, BelegDatum DESC")) != n)
            state.SkipWithError("rows missing");
    }
    state.counters["items"] = n;
}

}  // namespace

BENCHMARK(BM_ReadOpenItemRowsPlain)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
// Three iterations per size, with and without expanding, each timed by SetIterationTime.
BENCHMARK(BM_ShowSupplierOpenItems)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
