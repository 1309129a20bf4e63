// Books of 20,000 partners (10,000 customers, 10,000 suppliers, each with its own
// account) with 10,000 and 50,000 open items per side: Open (the whole command,
// with the chart cache and the escalation) on a day on which 1,000 items per side
// fall due, and the escalation of 10,000 due items per side, each beside its
// plain-SQL floor. Open on the day all 20,000 fall due at once is printed too.
// Then books of 110,000 partners: Open with nothing due beside reading the
// partners' numbers and names, the chart cache's build alone, and Open with
// 100,000 items due, which says what it is doing while it marks them.

#include "BenchSupport.h"
#include "JournalBooks.h"

#include "books/BooksLifecycle.h"
#include "books/ChartCache.h"
#include "data/Db.h"
#include "partners/Dunning.h"
#include "platform/AppContext.h"
#include "platform/IconStore.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <tuple>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int kPartnersPerSide = 10000;
// The items that fall due on an ordinary day, and at most at once.
constexpr int kDayDuePerSide = 1000;
constexpr int kAllDuePerSide = 10000;

// The books file with `items` open items per side, `due` of them due on each
// side, built once per size into the temporary folder.
QString partnerBooks(int items, int due, int partnersPerSide = kPartnersPerSide)
{
    static std::map<std::tuple<int, int, int>, QString> built;
    if (auto it = built.find({items, due, partnersPerSide}); it != built.end())
        return it->second;
    const QString target = QDir::tempPath() + QStringLiteral("/merovant-bench/partners-%1-%2-%3-%4.db")
                                                  .arg(getpid())
                                                  .arg(items)
                                                  .arg(due)
                                                  .arg(partnersPerSide);
    QDir().mkpath(QFileInfo(target).path());
    TestEnv env;
    const QString path = env.createBooks(QStringLiteral("Partners%1").arg(items));
    AppContext& app = App();
    app.StartDir = TestEnv::shareDir();
    Connection& db = app.UniDBConnection1;
    {
        Transaction tx(db);
        const QByteArray open = StatusIconBytes(app.StartDir, StatusIcon::Open);
        const QByteArray nothing = StatusIconBytes(app.StartDir, StatusIcon::Nothing);
        const QDate today = app.today();
        for (auto [partners, key, table, first] : {std::tuple{"DEBITOREN", "Debitor_Nr", "DEBITOREN_OP", 100000},
                                                   std::tuple{"KREDITOREN", "Kreditor_Nr", "KREDITOREN_OP", 200000}}) {
            // Each partner with its own account, as the partner dialogs write them.
            Query p(db, QStringLiteral("INSERT INTO %1 (%2, Name, Waehrung, MahnenNach, StatusVerbuchen, StatusMahnen)"
                                       " VALUES (:n, :name, 'CHF', 30, :s, :s)")
                            .arg(QString::fromLatin1(partners), QString::fromLatin1(key)));
            Query k(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Spalten_Nr, Name) VALUES (:n, 6, :name)"));
            for (int i = 0; i < partnersPerSide; ++i) {
                p.reset();
                p.bind(QStringLiteral("n"), first + i);
                p.bind(QStringLiteral("name"), QStringLiteral("Partner %1").arg(first + i));
                p.bind(QStringLiteral("s"), nothing);
                p.exec();
                k.reset();
                k.bind(QStringLiteral("n"), first + i);
                k.bind(QStringLiteral("name"), QStringLiteral("Partner %1").arg(first + i));
                k.exec();
            }
            Query q(db, QStringLiteral("INSERT INTO %1 (%2, Beleg, BelegDatum, Status, Status_Sign, OffenerBetrag, OffenerBasisBetrag,"
                                       " MahnDatum, Mahnstufe) VALUES (:p, :b, :bd, :s, 'A', :a, :a, :md, :l)")
                            .arg(QString::fromLatin1(table), QString::fromLatin1(key)));
            for (int i = 0; i < items; ++i) {
                q.reset();
                q.bind(QStringLiteral("p"), first + i % partnersPerSide);
                q.bind(QStringLiteral("b"), QStringLiteral("R-%1").arg(i));
                q.bind(QStringLiteral("bd"), today.addDays(-60 - i % 30));
                q.bind(QStringLiteral("s"), open);
                q.bind(QStringLiteral("a"), Money::fromCents(10000 + i % 5000));
                // The first `due` items are due, the others not yet.
                q.bind(QStringLiteral("md"), today.addDays(i < due ? -(i % 20) : 5 + i % 30));
                q.bind(QStringLiteral("l"), i % 3);
                q.exec();
            }
        }
        tx.commit();
    }
    db.close();
    QFile::remove(target);
    if (!QFile::copy(path, target))
        throw std::runtime_error("cannot keep the partner books");
    built[{items, due, partnersPerSide}] = target;
    return target;
}

// A fresh copy of the partner books for one run, in a test environment of its own.
struct PartnerScene {
    PartnerScene(int items, int due, int partnersPerSide = kPartnersPerSide)
    {
        const QString source = partnerBooks(items, due, partnersPerSide);
        env = std::make_unique<TestEnv>();
        path = env->paths.inData(QStringLiteral("PartnerBooks.db"));
        if (!QFile::copy(source, path))
            throw std::runtime_error("cannot copy the partner books");
        App().StartDir = TestEnv::shareDir();
        App().AktBuchhaltung.MahnTage2 = 15;
    }
    std::unique_ptr<TestEnv> env;
    QString path;
};

struct OpenFigures {
    double open = 0, escalation = 0, openFloor = 0, escalationFloor = 0;
    double chartCache = 0, namesFloor = 0;  // LoadInCS alone; the partners' numbers and names read
    int escalated = 0;
    int stepsTold = 0;  // steps the escalation told (the window that says what Open does)
};

// Open of the partner books with `due` items due on each side, and its floor: the
// partner rows and the chart read once and the escalation's two UPDATEs per side.
OpenFigures openPartnerBooks(int items, int due, int partnersPerSide = kPartnersPerSide)
{
    OpenFigures f;
    {
        PartnerScene s(items, due, partnersPerSide);
        BooksHooks hooks;
        hooks.SetStatiOP = [&](AppContext& app) {
            EscalationProgress progress;
            progress.step = [&f](int done, int count) {
                if (done < count)
                    ++f.stepsTold;
            };
            const double start = Now();
            f.escalated = SetStatiOP(app, progress).items;
            f.escalation = Now() - start;
        };
        s.env->ui.fileAnswers.push_back(s.path);
        const double start = Now();
        if (!SpeedButton_Open_Click(App(), s.env->form, hooks))
            throw std::runtime_error("the partner books did not open");
        f.open = Now() - start;
        // The chart cache alone, as Open builds it: the lists it must hold.
        const double cacheStart = Now();
        LoadInCS(App());
        f.chartCache = Now() - cacheStart;
        sbCloseClick(App(), s.env->form);
    }
    {
        PartnerScene s(items, due, partnersPerSide);
        Connection names;
        names.open(s.path);
        const double namesStart = Now();
        for (const char* sql : {"SELECT Debitor_Nr, Name FROM DEBITOREN", "SELECT Kreditor_Nr, Name FROM KREDITOREN",
                                "SELECT Konto_Nr, Name FROM KONTO"}) {
            Query q(names, QString::fromLatin1(sql));
            while (q.next()) {
                benchmark::DoNotOptimize(q.value(0));
                benchmark::DoNotOptimize(q.value(1));
            }
        }
        f.namesFloor = Now() - namesStart;
    }
    {
        PartnerScene s(items, due, partnersPerSide);
        Connection db;
        const double start = Now();
        db.open(s.path);
        for (const char* t : {"DEBITOREN", "KREDITOREN", "KONTO"}) {
            Query q(db, QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(t)));
            while (q.next())
                for (int c = 0; c < q.columnCount(); ++c)
                    benchmark::DoNotOptimize(q.value(c));
        }
        const double escalationStart = Now();
        PlainEscalation(db, StatusIconBytes(App().StartDir, StatusIcon::Due), App().today());
        f.escalationFloor = Now() - escalationStart;
        f.openFloor = Now() - start;
    }
    if (f.escalated != 2 * due)
        throw std::runtime_error("the escalation did not mark the due items");
    return f;
}

void BM_PartnerBooksOpen(benchmark::State& state)
{
    const int items = int(state.range(0));
    OpenFigures day, all;
    for (auto _ : state) {
        day = openPartnerBooks(items, kDayDuePerSide);
        all = openPartnerBooks(items, kAllDuePerSide);
    }
    state.counters["open_ms"] = day.open * 1000;
    state.counters["open_floor_ms"] = day.openFloor * 1000;
    state.counters["open_all_due_ms"] = all.open * 1000;
    state.counters["escalation_ms"] = all.escalation * 1000;
    state.counters["escalation_floor_ms"] = all.escalationFloor * 1000;
    AddSummaryLine(QStringLiteral("Open with %1 partners and %2 items per side, %3 of them due: %4 s (SQL floor %5 s); goal < 0.3 s")
                       .arg(2 * kPartnersPerSide)
                       .arg(items)
                       .arg(day.escalated)
                       .arg(day.open, 0, 'f', 3)
                       .arg(day.openFloor, 0, 'f', 3));
    AddSummaryLine(QStringLiteral("escalation of %1 due items (%2 items per side): %3 s (two plain UPDATEs per side %4 s); goal < 0.3 s")
                       .arg(all.escalated)
                       .arg(items)
                       .arg(all.escalation, 0, 'f', 3)
                       .arg(all.escalationFloor, 0, 'f', 3));
    AddSummaryLine(QStringLiteral("Open with %1 partners and %2 items per side, all %3 due items at once: %4 s (SQL floor %5 s),"
                                  " of which the escalation %6 s")
                       .arg(2 * kPartnersPerSide)
                       .arg(items)
                       .arg(all.escalated)
                       .arg(all.open, 0, 'f', 3)
                       .arg(all.openFloor, 0, 'f', 3)
                       .arg(all.escalation, 0, 'f', 3));
}

BENCHMARK(BM_PartnerBooksOpen)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 55,000 customers and 55,000 suppliers with 50,000 items per side.
constexpr int kLargePartnersPerSide = 55000;
constexpr int kLargeItemsPerSide = 50000;

void BM_PartnerBooksOpenLarge(benchmark::State& state)
{
    OpenFigures quiet, all;
    for (auto _ : state) {
        quiet = openPartnerBooks(kLargeItemsPerSide, 0, kLargePartnersPerSide);
        all = openPartnerBooks(kLargeItemsPerSide, kLargeItemsPerSide, kLargePartnersPerSide);
    }
    state.counters["open_ms"] = quiet.open * 1000;
    state.counters["names_floor_ms"] = quiet.namesFloor * 1000;
    state.counters["open_all_due_ms"] = all.open * 1000;
    AddSummaryLine(QStringLiteral("Open with %1 partners, nothing due: %2 s (reading the partners' numbers and names %3 s; the whole"
                                  " tables %4 s), of which the chart cache %5 s; goal < 0.3 s")
                       .arg(2 * kLargePartnersPerSide)
                       .arg(quiet.open, 0, 'f', 3)
                       .arg(quiet.namesFloor, 0, 'f', 3)
                       .arg(quiet.openFloor, 0, 'f', 3)
                       .arg(quiet.chartCache, 0, 'f', 3));
    AddSummaryLine(QStringLiteral("Open with %1 partners and %2 items due: %3 s (SQL floor %4 s), of which the escalation %5 s"
                                  " (two plain UPDATEs per side %6 s); the window saying so: %7")
                       .arg(2 * kLargePartnersPerSide)
                       .arg(all.escalated)
                       .arg(all.open, 0, 'f', 3)
                       .arg(all.openFloor, 0, 'f', 3)
                       .arg(all.escalation, 0, 'f', 3)
                       .arg(all.escalationFloor, 0, 'f', 3)
                       .arg(all.stepsTold > 0 ? QStringLiteral("shown, %1 steps").arg(all.stepsTold) : QStringLiteral("not shown")));
}
BENCHMARK(BM_PartnerBooksOpenLarge)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PartnerBooksSummary(benchmark::State& state)
{
    for (auto _ : state)
        PrintSummary();
}
BENCHMARK(BM_PartnerBooksSummary)->Iterations(1);

}  // namespace
