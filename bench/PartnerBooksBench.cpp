// Books of 20,000 partners (10,000 customers, 10,000 suppliers, each with its own
// account) with 10,000 and 50,000 open items per side: Open (the whole command,
// with the chart cache and the escalation) on a day on which 1,000 items per side
// fall due, and the escalation of 10,000 due items per side, each beside its
// plain-SQL floor. Open on the day all 20,000 fall due at once is printed too.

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
QString partnerBooks(int items, int due)
{
    static std::map<std::pair<int, int>, QString> built;
    if (auto it = built.find({items, due}); it != built.end())
        return it->second;
    const QString target =
        QDir::tempPath() + QStringLiteral("/merovant-bench/partners-%1-%2-%3.db").arg(getpid()).arg(items).arg(due);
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
            for (int i = 0; i < kPartnersPerSide; ++i) {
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
                q.bind(QStringLiteral("p"), first + i % kPartnersPerSide);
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
    built[{items, due}] = target;
    return target;
}

// A fresh copy of the partner books for one run, in a test environment of its own.
struct PartnerScene {
    PartnerScene(int items, int due)
    {
        const QString source = partnerBooks(items, due);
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
    int escalated = 0;
};

// Open of the partner books with `due` items due on each side, and its floor: the
// partner rows and the chart read once and the escalation's two UPDATEs per side.
OpenFigures openPartnerBooks(int items, int due)
{
    OpenFigures f;
    {
        PartnerScene s(items, due);
        BooksHooks hooks;
        hooks.SetStatiOP = [&](AppContext& app) {
            const double start = Now();
            f.escalated = SetStatiOP(app).items;
            f.escalation = Now() - start;
        };
        s.env->ui.fileAnswers.push_back(s.path);
        const double start = Now();
        if (!SpeedButton_Open_Click(App(), s.env->form, hooks))
            throw std::runtime_error("the partner books did not open");
        f.open = Now() - start;
        sbCloseClick(App(), s.env->form);
    }
    {
        PartnerScene s(items, due);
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

void BM_PartnerBooksSummary(benchmark::State& state)
{
    for (auto _ : state)
        PrintSummary();
}
BENCHMARK(BM_PartnerBooksSummary)->Iterations(1);

}  // namespace
