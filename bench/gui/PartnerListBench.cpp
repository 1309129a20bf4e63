// Opening the customers' list window over many partners against reading the
// same rows with a plain query. The window must open in well under a second for
// 20,000 partners: it reads the rows once and creates no widget per row.

#include "platform/AppContext.h"
#include "data/Db.h"
#include "partners/PartnerList.h"
#include "partners/ui/DebitorenVerwaltung.h"
#include "platform/IconStore.h"
#include "platform/ui/DataGrid.h"
#include "support/TestBooks.h"
#include "BenchBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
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
            const QString name = QStringLiteral("Meier %1").arg(i);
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

void books(int n)
{
    benchBooks<PartnerBooks>("partners" + std::to_string(n), [n] { return std::make_shared<PartnerBooks>(n); });
}

void BM_OpenCustomerList(benchmark::State& state)
{
    const int n = int(state.range(0));
    books(n);
    for (auto _ : state) {
        auto* w = new TDebitorenVerwaltung(App());
        w->FormShow();
        w->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->cxGrid1->rowCount());
        if (w->cxGrid1->rowCount() != n)
            state.SkipWithError("rows missing");
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
    state.counters["partners"] = n;
}

void BM_ReadPartnerRowsPlain(benchmark::State& state)
{
    const int n = int(state.range(0));
    books(n);
    for (auto _ : state) {
        if (ReadEveryCell(PartnerListSql(PartnerKindOf(PartnerSide::Customer))) != n)
            state.SkipWithError("rows missing");
    }
    state.counters["partners"] = n;
}

}  // namespace

BENCHMARK(BM_ReadPartnerRowsPlain)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCustomerList)->Arg(1000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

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
