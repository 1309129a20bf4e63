// Showing the suppliers' open-item window over 10,000 open items of 2,000
// suppliers, against reading the same item rows with a plain query. The window
// must appear in well under a second: it reads both tables once and lays out
// only the rows on screen.

#include "BenchBooks.h"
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

namespace {

struct OpenItemBenchBooks {
    OpenItemBenchBooks(int partners, int items)
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("BenchOP%1").arg(items));
        Connection& db = App().UniDBConnection1;
        const QByteArray nothing = StatusIconBytes(App().StartDir, StatusIcon::Nothing);
        const QByteArray open = StatusIconBytes(App().StartDir, StatusIcon::Open);
        Transaction t(db);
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
            item.OffenerBetrag = item.OffenerBasisBetrag = Money::fromCents(10000 + i);
            item.SkontoDatum = item.BelegDatum.addDays(10);
            item.MahnDatum = item.BelegDatum.addDays(30);
            InsertOpenItem(db, PartnerSide::Supplier, item);
        }
        t.commit();
    }
    std::unique_ptr<TestEnv> env;
};

void books(int items)
{
    benchBooks<OpenItemBenchBooks>("openitems" + std::to_string(items),
                                   [items] { return std::make_shared<OpenItemBenchBooks>(items / 5, items); });
}

void BM_ShowSupplierOpenItems(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool expand = state.range(1) != 0;
    books(n);
    for (auto _ : state) {
        auto* w = new TKreditorenOP(App());
        w->ShowVacantPositions();
        if (expand)
            w->cxGrid2->expandAll();
        QApplication::processEvents();
        if (w->model().itemCount() != n)
            state.SkipWithError("items missing");
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
    state.counters["items"] = n;
}

void BM_ReadOpenItemRowsPlain(benchmark::State& state)
{
    const int n = int(state.range(0));
    books(n);
    for (auto _ : state) {
        if (ReadEveryCell(QStringLiteral("SELECT * FROM KREDITOREN_OP ORDER BY Kreditor_Nr, BelegDatum DESC")) != n)
            state.SkipWithError("rows missing");
    }
    state.counters["items"] = n;
}

}  // namespace

BENCHMARK(BM_ReadOpenItemRowsPlain)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowSupplierOpenItems)->Args({10000, 0})->Args({10000, 1})->Iterations(3)->Unit(benchmark::kMillisecond);
