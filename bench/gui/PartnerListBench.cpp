// The customers' list window over 1,000, 20,000 and 100,000 partners: time and
// resident memory of opening it, sorting it by name, filtering it by a typed
// text (filter row and find panel), jumping to its last row (Ctrl+End), the
// card view and a refresh that keeps the focus on a partner deep in the list,
// each beside the plain SQL that reads the same rows. The window reads a page,
// never every partner, so each step costs about its floor whatever the size.

#include "BenchBooks.h"
#include "JournalBooks.h"

#include "platform/AppContext.h"
#include "data/Db.h"
#include "partners/PartnerList.h"
#include "partners/ui/DebitorenVerwaltung.h"
#include "platform/IconStore.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PagedTableModel.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Books with n customers, each with its personal account and status pictures.
struct PartnerBooks {
    explicit PartnerBooks(int n)
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("Bench%1").arg(n));
        Connection& db = App().UniDBConnection1;
        const QByteArray icon = StatusIconBytes(App().StartDir, StatusIcon::Nothing);
        Transaction t(db);
        Query partner(db, QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, FIRMA, Anrede, Name, Vorname, VName, Strasse, PLZ, Ort,"
                                         " Land, EMail, Tel, Waehrung, FremdWaehrung, MahnenNach, SKONTOTAGE, SKONTOSATZ,"
                                         " StatusVerbuchen, StatusMahnen) VALUES (:Nr, :Firma, 'Herr', :Name, 'Hans', :VName,"
                                         " 'Bahnhofstrasse 1', '8000', 'Zurich', 'CH Switzerland ', :Mail, '044 123 45 67',"
                                         " 'CHF', 'CHF', 30, 10, 2, :Icon, :Icon)"));
        Query account(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (:Nr, :Name, 6)"));
        for (int i = 0; i < n; ++i) {
            const int nr = 100000 + i;
            // Names do not follow the numbers, so sorting by name reorders the list.
            const QString name = QStringLiteral("Meier %1").arg((i * 7919) % n);
            partner.bind(QStringLiteral("Nr"), nr)
                .bind(QStringLiteral("Firma"), QStringLiteral("Firma %1 AG").arg(i))
                .bind(QStringLiteral("Name"), name)
                .bind(QStringLiteral("VName"), QStringLiteral("Hans ") + name)
                .bind(QStringLiteral("Mail"), QStringLiteral("hans%1@example.ch").arg(i))
                .bind(QStringLiteral("Icon"), icon)
                .exec();
            account.bind(QStringLiteral("Nr"), nr).bind(QStringLiteral("Name"), name).exec();
        }
        t.commit();
    }
    std::unique_ptr<TestEnv> env;
};

// The books of n partners and the window over them, kept across the steps of one size.
struct ListScene {
    explicit ListScene(int n) : n(n)
    {
        benchBooks<PartnerBooks>("partners" + std::to_string(n), [n] { return std::make_shared<PartnerBooks>(n); });
        QApplication::processEvents();
        baselineMB = ProcessMemory().rssMB;
    }
    ~ListScene() { delete window; }
    TDebitorenVerwaltung& open()
    {
        delete window;
        window = new TDebitorenVerwaltung(App());
        window->resize(1366, 768);
        window->FormShow();
        window->show();
        return *window;
    }
    DataGrid& grid() { return *window->cxGrid1; }
    // Each step starts from the list as it opens: by number, nothing filtered, the table view.
    void plain()
    {
        if (!window)
            open();
        if (!window->isGridView)
            window->bCardViewClick();
        window->FindPanel->clear();
        grid().clearFilters();
        grid().sortBy(window->kind().key, Qt::AscendingOrder);
        // From the first page read anew, wherever the step before left the list.
        window->reload();
        paint();
    }
    void paint()
    {
        QApplication::processEvents();
        (window->isGridView ? grid().view()->viewport() : window->cxGrid1DBCardView1->viewport())->grab();
    }

    int n;
    double baselineMB = 0;
    TDebitorenVerwaltung* window = nullptr;
};

std::unique_ptr<ListScene> g_scene;
// A window left when the summary did not run is not destroyed after the application is gone.
struct LeaveTheLastScene {
    ~LeaveTheLastScene() { (void)g_scene.release(); }
} leaveTheLastScene;

ListScene& scene(int n)
{
    if (!g_scene || g_scene->n != n) {
        g_scene.reset();
        g_scene = std::make_unique<ListScene>(n);
    }
    return *g_scene;
}

QString columns()
{
    QStringList cols;
    for (const PartnerColumn& c : PartnerColumns(PartnerKindOf(PartnerSide::Customer)))
        cols << c.name;
    return cols.join(QStringLiteral(", "));
}

// The floor: the rows a step shows, by plain SQL over the same columns, every cell read.
double sqlFloor(const QString& whereAndOrder, int limit = 150)
{
    const double start = Now();
    benchmark::DoNotOptimize(ReadEveryCell(QStringLiteral("SELECT %1 FROM DEBITOREN %2 LIMIT %3").arg(columns(), whereAndOrder).arg(limit)));
    return Now() - start;
}

void complain(const char* what) { std::fprintf(stderr, "partner list: %s\n", what); }

// Runs one step and reports how long until the model is ready and until the
// first screen is painted, beside the SQL floor of the same rows, and the
// resident memory above that of the books alone.
// The goal at 100,000 partners: the time and the memory, or only the memory for a
// step that reads every row.
enum class Goal { TimeAndMemory, Memory };

void measure(benchmark::State& state, const char* what, const std::function<void(ListScene&)>& before,
             const std::function<void(ListScene&)>& step, const QString& floorSql, int floorLimit = 150,
             Goal goal = Goal::TimeAndMemory)
{
    const int n = int(state.range(0));
    ListScene& s = scene(n);
    for (auto _ : state) {
        state.PauseTiming();
        if (before)
            before(s);
        state.ResumeTiming();
        ResetPeakMemory();
        const double start = Now();
        step(s);
        const double ready = Now() - start;
        s.paint();
        const double painted = Now() - start;
        const Memory mem = ProcessMemory();
        const double floor = sqlFloor(floorSql, floorLimit);
        state.SetIterationTime(painted);
        state.counters["ready_ms"] = ready * 1000;
        state.counters["floor_ms"] = floor * 1000;
        state.counters["above_books_MB"] = mem.rssMB - s.baselineMB;
        AddSummaryLine(QStringLiteral("customers %1 N=%2: ready %3 s, painted %4 s (SQL floor %5 s: ready x%6), "
                                      "resident %7 MB above the books' %8 MB, peak %9 MB%10")
                           .arg(QString::fromLatin1(what))
                           .arg(n)
                           .arg(ready, 0, 'f', 4)
                           .arg(painted, 0, 'f', 4)
                           .arg(floor, 0, 'f', 4)
                           .arg(ready / floor, 0, 'f', 1)
                           .arg(mem.rssMB - s.baselineMB, 0, 'f', 0)
                           .arg(s.baselineMB, 0, 'f', 0)
                           .arg(mem.peakMB, 0, 'f', 0)
                           .arg(n != 100000           ? QString()
                                : goal == Goal::Memory ? QStringLiteral("; goal < 100 MB above the books")
                                                       : QStringLiteral("; goal < 0.2 s, < 100 MB above the books")));
    }
}

void BM_OpenCustomerList(benchmark::State& state)
{
    measure(
        state, "window opened", nullptr,
        [](ListScene& s) {
            TDebitorenVerwaltung& w = s.open();
            QApplication::processEvents();
            if (w.cxGrid1->rowCount() == 0 || w.focusedNumber() != 100000)
                complain("the window did not open on the first partner");
        },
        QStringLiteral("ORDER BY Debitor_Nr"));
}

void BM_SortCustomersByName(benchmark::State& state)
{
    measure(
        state, "sorted by name", [](ListScene& s) { s.plain(); },
        [](ListScene& s) {
            s.grid().sortBy(QStringLiteral("Name"), Qt::AscendingOrder);
            if (s.grid().value(0, QStringLiteral("Name")).toString() != QLatin1String("Meier 0"))
                complain("sorting by name did not put Meier 0 first");
        },
        QStringLiteral("ORDER BY Name COLLATE NOCASE, Debitor_Nr"));
}

void BM_FilterCustomersByText(benchmark::State& state)
{
    measure(
        state, "filter row NAME \"Meier 777\"", [](ListScene& s) { s.plain(); },
        [](ListScene& s) {
            s.grid().setFilterText(QStringLiteral("Name"), QStringLiteral("Meier 777"));
            if (s.grid().rowCount() == 0)
                complain("the filter row found nothing");
        },
        QStringLiteral("WHERE Name LIKE '%Meier 777%' ORDER BY Debitor_Nr"));
}

void BM_SearchCustomers(benchmark::State& state)
{
    measure(
        state, "find panel \"hans777@\"", [](ListScene& s) { s.plain(); },
        [](ListScene& s) {
            s.window->FindPanel->setText(QStringLiteral("hans777@"));
            if (s.grid().rowCount() != 1)
                complain("the find panel did not find the one partner");
        },
        // Every column whose shown text can hold the text, as the find panel searches.
        QStringLiteral("WHERE FIRMA LIKE '%hans777@%' OR Anrede LIKE '%hans777@%' OR Name LIKE '%hans777@%' OR Vorname LIKE '%hans777@%'"
                       " OR Strasse LIKE '%hans777@%' OR PLZ LIKE '%hans777@%' OR Ort LIKE '%hans777@%' OR Land LIKE '%hans777@%'"
                       " OR EMail LIKE '%hans777@%' OR MOBIL LIKE '%hans777@%' OR Tel LIKE '%hans777@%' OR INTERNET LIKE '%hans777@%'"
                       " OR SKONTOSATZ LIKE '%hans777@%' OR VName LIKE '%hans777@%' OR Waehrung LIKE '%hans777@%' OR UST_ID_NR LIKE '%hans777@%'"
                       " ORDER BY Debitor_Nr"));
}

void BM_JumpToLastCustomer(benchmark::State& state)
{
    measure(
        state, "Ctrl+End to the last row", [](ListScene& s) { s.plain(); },
        [](ListScene& s) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(s.grid().view(), &press);
            if (s.window->focusedNumber() != 100000 + s.n - 1)
                complain("Ctrl+End did not reach the last partner");
        },
        QStringLiteral("ORDER BY Debitor_Nr DESC"), 100);
}

void BM_CustomerCardViewToItsEnd(benchmark::State& state)
{
    measure(
        state, "card view, End to the last card", [](ListScene& s) { s.plain(); },
        [](ListScene& s) {
            s.window->bCardViewClick();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(s.window->cxGrid1DBCardView1, &press);
            if (s.window->focusedNumber() != 100000 + s.n - 1)
                complain("End in the card view did not reach the last partner");
        },
        QStringLiteral("ORDER BY Debitor_Nr DESC"), 100);
}

void BM_CustomerRefreshKeepsADeepFocus(benchmark::State& state)
{
    measure(
        state, "refresh by name, focus on the last partner", [](ListScene& s) {
            s.plain();
            s.grid().sortBy(QStringLiteral("Name"), Qt::AscendingOrder);
        },
        [](ListScene& s) {
            const int last = 100000 + s.n - 1;
            s.window->reload(last);
            if (s.window->focusedNumber() != last)
                complain("the refresh lost the focused partner");
        },
        QStringLiteral("ORDER BY Name COLLATE NOCASE, Debitor_Nr"));
}

// Reading on page by page to the last partner, as scrolling down does: the rows
// held stay bounded, so does memory.
void BM_CustomerScrollThroughAll(benchmark::State& state)
{
    measure(
        state, "scrolled through every row", [](ListScene& s) { s.plain(); },
        [](ListScene& s) {
            QAbstractItemModel* m = s.grid().sourceModel();
            while (m->canFetchMore({}))
                m->fetchMore({});
            s.grid().view()->scrollToBottom();
            if (m->rowCount() > s.n || m->rowCount() > PagedTableModel::DefaultHeldLimit)
                complain("scrolling held more rows than its limit");
        },
        QStringLiteral("ORDER BY Debitor_Nr"), -1, Goal::Memory);
}

// Each size in turn: the window first, while the process is fresh.
struct Registration {
    Registration()
    {
        for (int n : {1000, 20000, 100000}) {
            for (auto [name, fn] : {std::pair{"BM_OpenCustomerList", &BM_OpenCustomerList},
                                    std::pair{"BM_SortCustomersByName", &BM_SortCustomersByName},
                                    std::pair{"BM_FilterCustomersByText", &BM_FilterCustomersByText},
                                    std::pair{"BM_SearchCustomers", &BM_SearchCustomers},
                                    std::pair{"BM_JumpToLastCustomer", &BM_JumpToLastCustomer},
                                    std::pair{"BM_CustomerCardViewToItsEnd", &BM_CustomerCardViewToItsEnd},
                                    std::pair{"BM_CustomerRefreshKeepsADeepFocus", &BM_CustomerRefreshKeepsADeepFocus},
                                    std::pair{"BM_CustomerScrollThroughAll", &BM_CustomerScrollThroughAll}})
                benchmark::RegisterBenchmark(name, fn)->Arg(n)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
        // Closes the last window and prints the figures, each beside its floor and goal.
        RegisterSummaryBenchmark("BM_CustomerListSummary", [] { g_scene.reset(); });
    }
} registration;

}  // namespace

// The window benchmarks' program: an application for the widgets, offscreen unless told otherwise.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    releaseBenchBooks();
    benchmark::Shutdown();
    return 0;
}
