// Books of 20,000 partners (10,000 customers, 10,000 suppliers, each with its own
// account) with 10,000 and 50,000 open items per side, 10,000 of them due on each
// side: Open (the whole command, with the chart cache and the escalation) and the
// escalation alone, each beside its plain-SQL floor.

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
constexpr int kDuePerSide = 10000;

// The books file with `items` open items per side, built once per size into the
// temporary folder.
QString partnerBooks(int items)
{
    static std::map<int, QString> built;
    if (auto it = built.find(items); it != built.end())
        return it->second;
    const QString target = QDir::tempPath() + QStringLiteral("/merovant-bench/partners-%1-%2.db").arg(getpid()).arg(items);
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
                // The first kDuePerSide items are due, the others not yet.
                q.bind(QStringLiteral("md"), today.addDays(i < kDuePerSide ? -(i % 20) : 5 + i % 30));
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
    built[items] = target;
    return target;
}

// A fresh copy of the partner books for one run, in a test environment of its own.
struct PartnerScene {
    explicit PartnerScene(int items)
    {
        const QString source = partnerBooks(items);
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

void escalationFloor(Connection& db)
{
    const QByteArray due = StatusIconBytes(App().StartDir, StatusIcon::Due);
    Transaction tx(db);
    for (auto [items, partners, key] : {std::tuple{"DEBITOREN_OP", "DEBITOREN", "Debitor_Nr"},
                                        std::tuple{"KREDITOREN_OP", "KREDITOREN", "Kreditor_Nr"}}) {
        const QString where = QStringLiteral(
            "MahnDatum <= :t AND Status_Sign NOT IN ('M', 'B') AND OffenerBetrag > 0"
            " AND %1 IN (SELECT %1 FROM %2 WHERE MahnenNach > 0)")
                                  .arg(QString::fromLatin1(key), QString::fromLatin1(partners));
        db.exec(QStringLiteral("UPDATE %1 SET StatusMahnen = :s WHERE %2 IN (SELECT %2 FROM %3 WHERE %4)")
                    .arg(QString::fromLatin1(partners), QString::fromLatin1(key), QString::fromLatin1(items), where),
                {{QStringLiteral("s"), due}, {QStringLiteral("t"), App().today()}});
        db.exec(QStringLiteral("UPDATE %1 SET Status = :s, Status_Sign = 'M', MahnDatum = date(MahnDatum, '+15 days'),"
                               " Mahnstufe = min(coalesce(Mahnstufe, 0) + 1, max(3, coalesce(Mahnstufe, 0))) WHERE %2")
                    .arg(QString::fromLatin1(items), where),
                {{QStringLiteral("s"), due}, {QStringLiteral("t"), App().today()}});
    }
    tx.commit();
}

void BM_PartnerBooksOpen(benchmark::State& state)
{
    const int items = int(state.range(0));
    double open = 0, escalation = 0, openFloor = 0, escalationFloorTime = 0;
    int escalated = 0;
    for (auto _ : state) {
        {
            PartnerScene s(items);
            BooksHooks hooks;
            hooks.SetStatiOP = [&](AppContext& app) {
                const double start = Now();
                escalated = SetStatiOP(app).items;
                escalation = Now() - start;
            };
            s.env->ui.fileAnswers.push_back(s.path);
            const double start = Now();
            if (!SpeedButton_Open_Click(App(), s.env->form, hooks))
                throw std::runtime_error("the partner books did not open");
            open = Now() - start;
            sbCloseClick(App(), s.env->form);
        }
        {
            // The floor of Open: the partner rows and the chart read once and the escalation's two UPDATEs per side.
            PartnerScene s(items);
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
            escalationFloor(db);
            escalationFloorTime = Now() - escalationStart;
            openFloor = Now() - start;
        }
    }
    if (escalated != 2 * kDuePerSide)
        throw std::runtime_error("the escalation did not mark the due items");
    state.counters["open_ms"] = open * 1000;
    state.counters["escalation_ms"] = escalation * 1000;
    state.counters["open_floor_ms"] = openFloor * 1000;
    state.counters["escalation_floor_ms"] = escalationFloorTime * 1000;
    AddSummaryLine(QStringLiteral("Open with %1 partners and %2 items per side: %3 s (SQL floor %4 s); goal < 0.3 s")
                       .arg(2 * kPartnersPerSide)
                       .arg(items)
                       .arg(open, 0, 'f', 3)
                       .arg(openFloor, 0, 'f', 3));
    AddSummaryLine(QStringLiteral("escalation of %1 due items (%2 items per side): %3 s (two plain UPDATEs per side %4 s); goal < 0.3 s")
                       .arg(escalated)
                       .arg(items)
                       .arg(escalation, 0, 'f', 3)
                       .arg(escalationFloorTime, 0, 'f', 3));
}

BENCHMARK(BM_PartnerBooksOpen)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PartnerBooksSummary(benchmark::State& state)
{
    for (auto _ : state)
        PrintSummary();
}
BENCHMARK(BM_PartnerBooksSummary)->Iterations(1);

}  // namespace
