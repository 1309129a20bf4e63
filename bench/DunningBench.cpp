// The escalation run by Open over 10,000 and 100,000 open items of 2,000
// customers and 500 suppliers, most of them due, against the same change written
// as two plain UPDATE statements. Both run on fresh books built from the real
// template. The count of steps told says whether Open shows the window that
// says what it is doing (0: none, below the quiet count of due items).

#include "BenchSupport.h"
#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "partners/Dunning.h"
#include "platform/IconStore.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kCustomers = 2000;
constexpr int kSuppliers = 500;

struct DunningBooks {
    explicit DunningBooks(int items)
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("Dunning"));
        AppContext& app = App();
        app.StartDir = TestEnv::shareDir();
        app.AktBuchhaltung.MahnTage2 = 15;
        Connection& db = app.UniDBConnection1;
        Transaction tx(db);
        Query cus(db, QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, MahnenNach) VALUES (:n, :name, 'CHF', 30)"));
        Query sup(db, QStringLiteral("INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, MahnenNach) VALUES (:n, :name, 'CHF', 30)"));
        for (int i = 0; i < kCustomers + kSuppliers; ++i) {
            Query& q = i < kCustomers ? cus : sup;
            const int nr = i < kCustomers ? 100000 + i : 200000 + i;
            q.reset();
            q.bind(QStringLiteral("n"), nr);
            q.bind(QStringLiteral("name"), QStringLiteral("Partner %1").arg(nr));
            q.exec();
        }
        const QByteArray open = StatusIconBytes(app.StartDir, StatusIcon::Open);
        const QDate today = app.today();
        for (const char* table : {"DEBITOREN_OP", "KREDITOREN_OP"}) {
            const bool customers = QByteArray(table) == "DEBITOREN_OP";
            Query q(db, QStringLiteral("INSERT INTO %1 (%2, Beleg, BelegDatum, Status, Status_Sign, OffenerBetrag, OffenerBasisBetrag,"
                                       " MahnDatum, Mahnstufe) VALUES (:p, :b, :bd, :s, 'A', :a, :a, :md, :l)")
                            .arg(QString::fromLatin1(table), customers ? QStringLiteral("Debitor_Nr") : QStringLiteral("Kreditor_Nr")));
            const int n = customers ? items * 4 / 5 : items / 5;
            for (int i = 0; i < n; ++i) {
                q.reset();
                q.bind(QStringLiteral("p"), customers ? 100000 + i % kCustomers : 200000 + kCustomers + i % kSuppliers);
                q.bind(QStringLiteral("b"), QStringLiteral("R-%1").arg(i));
                q.bind(QStringLiteral("bd"), today.addDays(-60 - i % 30));
                q.bind(QStringLiteral("s"), open);
                q.bind(QStringLiteral("a"), Money::fromCents(10000 + i % 5000));
                // Nine in ten are due, one in ten not yet.
                q.bind(QStringLiteral("md"), today.addDays(i % 10 == 0 ? 5 : -(i % 20)));
                q.bind(QStringLiteral("l"), i % 3);
                q.exec();
            }
        }
        tx.commit();
        LoadInCS(app);
    }
    std::unique_ptr<TestEnv> env;
};

void BM_EscalationOnOpen(benchmark::State& state)
{
    const int n = int(state.range(0));
    int escalated = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            DunningBooks books(n);
            // Told as Open tells its window: beyond the quiet count of due items.
            EscalationProgress progress;
            steps = 0;
            progress.step = [&steps](int done, int count) {
                if (done < count)
                    ++steps;
            };
            state.ResumeTiming();
            escalated = SetStatiOP(App(), progress).items;
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (escalated == 0)
        throw std::runtime_error("nothing was escalated");
    state.counters["items_escalated"] = escalated;
    // Steps of the window that says what Open is doing; 0: no window.
    state.counters["window_steps"] = steps;
}

// The floor: the same rows changed by one UPDATE per table and one per partner table.
void BM_EscalationPlainSql(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            DunningBooks books(n);
            const QByteArray due = StatusIconBytes(App().StartDir, StatusIcon::Due);
            state.ResumeTiming();
            PlainEscalation(App().UniDBConnection1, due, App().today());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_EscalationOnOpen)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscalationPlainSql)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
