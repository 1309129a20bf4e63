// The bookings page over books of 10,000, 100,000 and 1,000,000 bookings: time
// and resident memory of showing it (model ready and first screen painted),
// sorting it by amount, filtering it by a text, jumping to its end (Ctrl+End to
// the oldest booking) and scrolling far down it, and of the balance-sheet page
// over the same books, each beside the plain SQL that reads the same rows.

#include "BenchBooks.h"
#include "JournalBooks.h"

#include "app/MainForm.h"
#include "app/Program.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MasterDetailModel.h"
#include "platform/ui/Ribbon.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTreeView>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The main window with the cached books opened through the Open command.
struct PageScene {
    explicit PageScene(int n) : n(n), cachedBooks(CachedJournalBooks(n))
    {
        const QString books = env.paths.inData(QStringLiteral("Journal.db"));
        if (!QFile::copy(cachedBooks, books))
            throw std::runtime_error("cannot copy the cached books");
        form = CreateProgram(App());
        form->resize(1366, 768);
        form->show();
        QApplication::processEvents();
        env.ui.fileAnswers.push_back(books);
        form->dxRibbon1->action(QStringLiteral("ribbonOpen"))->trigger();
        if (!env.ui.messages.isEmpty())
            throw std::runtime_error(qPrintable(env.ui.messages.join(QLatin1Char('\n'))));
    }
    ~PageScene() { form.reset(); }
    DataGrid& grid() { return *form->dgBuchungen; }
    // The bookings page as it is after the command, newest first: where sorting and filtering start.
    void showPage()
    {
        if (!pageShown) {
            form->dxRibbon1->action(QStringLiteral("ribbonTransactions"))->trigger();
            pageShown = true;
        }
        grid().clearFilters();
        grid().sortBy(QStringLiteral("Buchung_Nr"), Qt::DescendingOrder);
        paint();
    }
    // What the person sees: layout and paint of the grid's visible rows.
    void paint()
    {
        QApplication::processEvents();
        grid().view()->viewport()->grab();
    }

    int n;
    bool pageShown = false;
    // Built before the program state below: building them sets up and tears down one of its own.
    QString cachedBooks;
    TestEnv env;
    std::unique_ptr<TForm1> form;
};

std::unique_ptr<PageScene> g_scene;
// A window left when the summary did not run is not destroyed after the application is gone.
struct LeaveTheLastScene {
    ~LeaveTheLastScene() { (void)g_scene.release(); }
} leaveTheLastScene;

PageScene& scene(int n)
{
    if (!g_scene || g_scene->n != n) {
        g_scene.reset();
        // The program state is program-wide: the books another benchmark made end here.
        releaseBenchBooks();
        g_scene = std::make_unique<PageScene>(n);
    }
    return *g_scene;
}

// The first rows by an order and filter in plain SQL, every column read: the floor.
double sqlFloor(const QString& whereAndOrder)
{
    const double start = Now();
    Query q(App().UniDBConnection1, QStringLiteral("SELECT rowid AS rowid_, * FROM BUCHUNG ") + whereAndOrder +
                                        QStringLiteral(" LIMIT 100"));
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < q.columnCount(); ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    benchmark::DoNotOptimize(rows);
    return Now() - start;
}

void measure(benchmark::State& state, const char* what, const std::function<void(PageScene&)>& step,
             const QString& floorSql, const QString& goal);

// Runs one step of the page and reports how long until the model is ready and
// until the first screen is painted too, beside the SQL floor of the same rows.
void measure(benchmark::State& state, const char* what, const std::function<void(PageScene&)>& step,
             const std::function<double()>& floorOf, const QString& goal)
{
    const int n = int(state.range(0));
    PageScene& s = scene(n);
    for (auto _ : state) {
        ResetPeakMemory();
        const double start = Now();
        step(s);
        const double ready = Now() - start;
        s.paint();
        const double painted = Now() - start;
        const Memory mem = ProcessMemory();
        const double floor = floorOf();
        state.SetIterationTime(painted);
        state.counters["ready_ms"] = ready * 1000;
        state.counters["floor_ms"] = floor * 1000;
        state.counters["ready_x_floor"] = ready / floor;
        state.counters["rss_MB"] = mem.rssMB;
        state.counters["peak_MB"] = mem.peakMB;
        AddSummaryLine(QStringLiteral("%1 N=%2: ready %3 s, painted %4 s (SQL floor %5 s: ready x%6), resident %7 MB, peak %8 MB%9")
                           .arg(QString::fromLatin1(what))
                           .arg(n)
                           .arg(ready, 0, 'f', 4)
                           .arg(painted, 0, 'f', 4)
                           .arg(floor, 0, 'f', 4)
                           .arg(ready / floor, 0, 'f', 1)
                           .arg(mem.rssMB, 0, 'f', 0)
                           .arg(mem.peakMB, 0, 'f', 0)
                           .arg(goal.isEmpty() ? QString() : QStringLiteral("; goal ") + goal));
    }
}

void measure(benchmark::State& state, const char* what, const std::function<void(PageScene&)>& step,
             const QString& floorSql, const QString& goal)
{
    measure(state, what, step, [floorSql] { return sqlFloor(floorSql); }, goal);
}

void BM_BookingsPage(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString goal = n == 100000    ? QStringLiteral("< 0.3 s, < 100 MB")
                         : n == 1000000 ? QStringLiteral("< 0.5 s, < 150 MB")
                                        : QString();
    measure(
        state, "bookings page shown",
        [](PageScene& s) {
            s.form->dxRibbon1->action(QStringLiteral("ribbonTransactions"))->trigger();
            s.pageShown = true;
        },
        QStringLiteral("ORDER BY Buchung_Nr DESC"), goal);
}

void BM_SortByAmount(benchmark::State& state)
{
    scene(int(state.range(0))).showPage();
    measure(
        state, "bookings sorted by amount",
        [](PageScene& s) { s.grid().sortBy(QStringLiteral("BasisBetrag"), Qt::AscendingOrder); },
        QStringLiteral("ORDER BY BasisBetrag"), QStringLiteral("<= floor x 3"));
}

void BM_FilterByText(benchmark::State& state)
{
    const int n = int(state.range(0));
    scene(n).showPage();
    measure(
        state, "bookings filtered by a text",
        [](PageScene& s) { s.grid().setFilterText(QStringLiteral("Text1"), QStringLiteral("rent office 42")); },
        QStringLiteral("WHERE Text1 LIKE '%rent office 42%' ORDER BY Buchung_Nr DESC"),
        n == 1000000 ? QStringLiteral("< 0.3 s") : QStringLiteral("<= floor x 3"));
}

// Ctrl+End from the newest booking to the oldest: the last screenful, read backwards.
void BM_JumpToEnd(benchmark::State& state)
{
    const int n = int(state.range(0));
    scene(n).showPage();
    measure(
        state, "bookings Ctrl+End to the oldest",
        [](PageScene& s) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(s.grid().view(), &press);
            const qint64 oldest =
                App().UniDBConnection1.scalar(QStringLiteral("SELECT min(Buchung_Nr) FROM BUCHUNG")).toVariant().toLongLong();
            if (s.grid().currentValue(QStringLiteral("Buchung_Nr")).toLongLong() != oldest)
                std::fprintf(stderr, "Ctrl+End did not reach the oldest booking\n");
        },
        QStringLiteral("ORDER BY Buchung_Nr"), n == 1000000 ? QStringLiteral("< 0.3 s, < 100 MB") : QString());
}

// Reading on page by page through 200,000 bookings (or all of fewer), as scrolling
// down does: the rows held stay bounded, so does memory.
void BM_ScrollFar(benchmark::State& state)
{
    const int n = int(state.range(0));
    PageScene& start = scene(n);
    start.showPage();
    // From the newest booking, wherever an earlier run left the page.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    QApplication::sendEvent(start.grid().view(), &home);
    measure(
        state, "bookings scrolled through 200,000 rows",
        [](PageScene& s) {
            QAbstractItemModel* m = s.grid().sourceModel();
            int read = m->rowCount();
            const auto counting = QObject::connect(m, &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    read += last - first + 1;
            });
            while (m->canFetchMore({}) && read < 200000)
                m->fetchMore({});
            QObject::disconnect(counting);
            s.grid().view()->scrollToBottom();
        },
        [] {
            // The floor: the same rows read by plain SQL, every cell.
            const double start = Now();
            benchmark::DoNotOptimize(ReadEveryCell(QStringLiteral(
                "SELECT rowid AS rowid_, * FROM BUCHUNG ORDER BY Buchung_Nr DESC LIMIT 200000")));
            return Now() - start;
        },
        n == 1000000 ? QStringLiteral("< 100 MB resident") : QString());
}

// The balance-sheet page (balances signed for the page, the accounts read, the totals shown).
void BM_BalanceSheetPage(benchmark::State& state)
{
    const int n = int(state.range(0));
    scene(n);
    measure(
        state, "balance-sheet page",
        [](PageScene& s) { s.form->dxRibbon1->action(QStringLiteral("ribbonBalanceSheet"))->trigger(); },
        [] {
            // The floor: the accounts of the page read in its order.
            const double start = Now();
            benchmark::DoNotOptimize(ReadEveryCell(QStringLiteral(
                "SELECT * FROM KONTO WHERE (Spalten_Nr = 1 OR Spalten_Nr = 2) AND Saldo <> 0 "
                "ORDER BY Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr")));
            return Now() - start;
        },
        n == 1000000 ? QStringLiteral("< 0.2 s") : QString());
}

// Each size in turn: the page first, while the process is fresh.
struct Registration {
    Registration()
    {
        for (int n : {10000, 100000, 1000000}) {
            for (auto [name, fn] : {std::pair{"BM_BookingsPage", &BM_BookingsPage}, std::pair{"BM_SortByAmount", &BM_SortByAmount},
                                    std::pair{"BM_FilterByText", &BM_FilterByText}, std::pair{"BM_JumpToEnd", &BM_JumpToEnd},
                                    std::pair{"BM_ScrollFar", &BM_ScrollFar}, std::pair{"BM_BalanceSheetPage", &BM_BalanceSheetPage}})
                benchmark::RegisterBenchmark(name, fn)->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
        // Closes the last window and prints the figures, each beside its floor and goal.
        RegisterSummaryBenchmark("BM_BookingsPageSummary", [] { g_scene.reset(); });
    }
} registration;

}  // namespace
