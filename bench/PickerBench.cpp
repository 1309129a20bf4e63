// Filling the account pickers: Init of the posting engine and of the entry
// window's model over books with many partners and accounts, against sorting
// the same texts in a plain vector.

#include "books/ChartCache.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "posting/BatchEntry.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Books with n customers and suppliers (half each) and n more expense and
// revenue accounts, the chart cache built. Names come in no order, so that the
// pickers really sort.
struct MasterDataBooks {
    explicit MasterDataBooks(int n)
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("Pickers"));
        Connection& db = App().UniDBConnection1;
        Transaction tx(db);
        Query partner(db, QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) VALUES (:N, :Name, 'CHF')"));
        Query supplier(db, QStringLiteral("INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung) VALUES (:N, :Name, 'CHF')"));
        Query account(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, StructA_Nr, StructAB_Nr) "
                                         "VALUES (:N, :Name, :C, 1, 1)"));
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("Partner %1").arg((i * 7919) % n);
            Query& q = i % 2 == 0 ? partner : supplier;
            q.bind(QStringLiteral("N"), 100000 + i);
            q.bind(QStringLiteral("Name"), name);
            q.exec();
            account.bind(QStringLiteral("N"), 200000 + (i * 104729) % (n * 3));
            account.bind(QStringLiteral("Name"), QStringLiteral("Account %1").arg(i));
            account.bind(QStringLiteral("C"), 3 + i % 2);
            account.exec();
        }
        tx.commit();
        LoadInCS(App());
        LoadInEroeffnungList(App());
    }
    std::unique_ptr<TestEnv> env;
};

std::unique_ptr<MasterDataBooks> g_books;
int g_booksSize = 0;

// The books of the size asked for, built once per size.
void booksFor(int n)
{
    if (g_booksSize == n)
        return;
    g_books.reset();
    g_books = std::make_unique<MasterDataBooks>(n);
    g_booksSize = n;
}

// Each benchmark lets its books go while the program still runs: the program's
// own state must outlive them.
void releaseBooks(const benchmark::State&)
{
    g_books.reset();
    g_booksSize = 0;
}

void pickerCounters(benchmark::State& state, int items)
{
    state.counters["picker_items"] = items;
    state.counters["items_per_second"] =
        benchmark::Counter(double(items) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The first Init of an engine fills and sorts its two account combos.
void BM_EngineInit(benchmark::State& state)
{
    booksFor(int(state.range(0)));
    int items = 0;
    for (auto _ : state) {
        TBuchungsErfassung engine(App());
        engine.Init();
        benchmark::DoNotOptimize(engine.cbSoll.ItemIndex());
        items = int(engine.cbSoll.Items().size());
    }
    pickerCounters(state, items);
}

// Init again over the same chart, as every Save in direct mode does: the
// combos keep their items.
void BM_EngineInitAgain(benchmark::State& state)
{
    booksFor(int(state.range(0)));
    TBuchungsErfassung engine(App());
    engine.Init();
    for (auto _ : state) {
        engine.Init();
        benchmark::DoNotOptimize(engine.cbSoll.ItemIndex());
    }
    pickerCounters(state, int(engine.cbSoll.Items().size()));
}

void BM_EntryModelInit(benchmark::State& state)
{
    booksFor(int(state.range(0)));
    BatchEntry entry(App(), EntryVariant::Standard);
    for (auto _ : state) {
        entry.Init();
        benchmark::DoNotOptimize(entry.cbSoll.count());
        benchmark::DoNotOptimize(entry.cbSoll.items().data());
    }
    pickerCounters(state, entry.cbSoll.count());
}

// The baseline: the same reference texts copied from the cache and sorted in a plain vector.
void BM_SortTheTextsOnly(benchmark::State& state)
{
    booksFor(int(state.range(0)));
    const TContoCollection& cs = *App().cache();
    std::size_t items = 0;
    for (auto _ : state) {
        std::vector<QString> texts;
        for (const KontoList* l : {&cs.Aktiven_KList, &cs.Passiven_KList, &cs.Aufwand_KList, &cs.Ertrag_KList,
                                   &cs.Debitoren_KList, &cs.Kreditoren_KList, &cs.Eroeffnung_KList})
            for (const KontoPtr& k : *l)
                texts.push_back(k->reference());
        std::stable_sort(texts.begin(), texts.end(), PickerTextLess);
        items = texts.size();
        benchmark::DoNotOptimize(texts.data());
    }
    pickerCounters(state, int(items));
}

BENCHMARK(BM_SortTheTextsOnly)->Arg(1000)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);
BENCHMARK(BM_EngineInit)->Arg(1000)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);
BENCHMARK(BM_EntryModelInit)->Arg(1000)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);
BENCHMARK(BM_SortTheTextsOnly)->Arg(20000)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);
BENCHMARK(BM_EngineInit)->Arg(20000)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);
BENCHMARK(BM_EntryModelInit)->Arg(20000)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);
BENCHMARK(BM_SortTheTextsOnly)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);
BENCHMARK(BM_EngineInit)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);
BENCHMARK(BM_EntryModelInit)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);
BENCHMARK(BM_EngineInitAgain)->Arg(100000)->Unit(benchmark::kMillisecond)->Teardown(releaseBooks);

}  // namespace
