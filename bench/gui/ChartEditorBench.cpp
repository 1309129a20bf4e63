// The chart-of-accounts editor over a chart of 5,000 accounts: opening it (the
// cache rebuilt as the ribbon command does, the four trees filled and shown;
// goal < 0.3 s) and adding an expense account or deleting it again, each with the
// rebuild of its column's cache list (goal < 50 ms), beside the plain SQL that
// reads the chart once.

#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "books/KontoSetForm.h"
#include "books/ui/KontoPlanDlg.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "support/TestBooks.h"
#include "BenchBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {
constexpr int kAccounts = 5000;

// The shipped chart and 5,000 more accounts, a quarter per column, in groups of
// ten (under super groups of forty in the balance sheet).
struct LargeChart {
    LargeChart()
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("ChartBench"));
        Connection& db = App().UniDBConnection1;
        Transaction t(db);
        Query q(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, "
                                   "StructAB_Nr, StructAB_Name, Kategorie, Kennzahl, MwSt_Satz) "
                                   "VALUES (:k, :n, :c, 'Column', :a, :aName, :ab, :abName, 0, '0', '')"));
        for (int i = 0; i < kAccounts; ++i) {
            const int column = 1 + i % 4;
            const int a = column <= 2 ? 500 + i / 40 : 0;
            q.bind(QStringLiteral("k"), 20000 + i).bind(QStringLiteral("n"), QStringLiteral("Account %1").arg(i));
            q.bind(QStringLiteral("c"), column).bind(QStringLiteral("a"), a);
            q.bind(QStringLiteral("aName"), QStringLiteral("Super %1").arg(a));
            q.bind(QStringLiteral("ab"), 5000 + i / 10).bind(QStringLiteral("abName"), QStringLiteral("Group %1").arg(i / 10));
            q.exec();
        }
        t.commit();
    }
    std::unique_ptr<TestEnv> env;
};

LargeChart& books()
{
    return benchBooks<LargeChart>("charteditor", [] { return std::make_shared<LargeChart>(); });
}

void BM_ChartEditorOpen(benchmark::State& state)
{
    books();
    double worst = 0;
    double worstTrees = 0;
    double floor = 1e9;
    for (auto _ : state) {
        const double start = Now();
        // As the ribbon command does: the cache first, then the editor.
        LoadInCS(App());
        LoadInEroeffnungList(App());
        const double trees = Now();
        auto w = std::make_unique<TKontoPlan>(App());
        w->Init();
        if (!w->LoadInTree())
            state.SkipWithError("not loaded");
        w->show();
        QApplication::processEvents();
        const double end = Now();
        state.SetIterationTime(end - start);
        worst = std::max(worst, end - start);
        worstTrees = std::max(worstTrees, end - trees);
        if (w->cxTreeView3->topLevelItemCount() == 0)
            state.SkipWithError("trees empty");
        const double s = Now();
        ReadEveryCell(QStringLiteral("SELECT * FROM KONTO ORDER BY Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr"));
        floor = std::min(floor, Now() - s);
    }
    std::printf("chart editor opens %d accounts: %.3f s at worst, of it the trees filled and shown %.3f s "
                "(reading KONTO by SQL %.3f s); goal < 0.3 s\n",
                kAccounts, worst, worstTrees, floor);
}

void BM_ChartEditorAddAndDelete(benchmark::State& state)
{
    books();
    LoadInCS(App());
    auto w = std::make_unique<TKontoPlan>(App());
    w->Init();
    w->LoadInTree();
    w->show();
    QApplication::processEvents();
    KontoPlanLogic& logic = w->logic();
    // The account dialog answered at once, as OK with a new expense account.
    KontoSetForm form(App());
    form.FormShow(KontoSetForm::Mode::Add, 3);
    form.ceNumber = QStringLiteral("99000");
    form.eDesignation = QStringLiteral("New expense");
    form.ceCategory = QStringLiteral("308");
    logic.accountDialog = [&form](KontoSetForm::Mode, int, const KontoSetNode&) { return form.bOKClick() ? &form : nullptr; };
    // A group of the expenses in the middle of the chart.
    ChartNode* group = nullptr;
    for (const auto& n : logic.tree(3).roots())
        if (n->Data.Nr == 5000 + kAccounts / 20)
            group = n.get();
    if (!group) {
        state.SkipWithError("no group");
        return;
    }
    double worstAdd = 0;
    double worstDelete = 0;
    std::clock_t cpu = 0;
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        double start = Now();
        logic.setCurrent(3, group);
        logic.AddAccount();
        const double add = Now() - start;
        ChartNode* added = nullptr;
        for (const auto& c : group->children())
            if (c->Data.Nr == 99000)
                added = c.get();
        if (!added) {
            state.SkipWithError("not added");
            break;
        }
        start = Now();
        logic.setCurrent(3, added);
        logic.DeleteElement();
        const double del = Now() - start;
        cpu += std::clock() - c0;
        state.SetIterationTime(add + del);
        worstAdd = std::max(worstAdd, add);
        worstDelete = std::max(worstDelete, del);
    }
    // The rest of the time is the commit's flush to the disk.
    std::printf("chart editor over %d accounts: add an expense account %.1f ms, delete it %.1f ms at worst "
                "(cache list rebuild and budget rows included; processor time of both together %.1f ms on average); "
                "goal < 50 ms each\n",
                kAccounts, worstAdd * 1000, worstDelete * 1000,
                state.iterations() ? 1000.0 * double(cpu) / CLOCKS_PER_SEC / double(state.iterations()) : 0.0);
}

}  // namespace

BENCHMARK(BM_ChartEditorOpen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartEditorAddAndDelete)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
