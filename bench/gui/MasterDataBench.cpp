// The settings' period extension, the cost instances window and the template
// picker over large books, each against a plain statement doing the same reads
// or writes. Moving the closing date by three months for 20,000 partners (whose
// KONTO rows get budget rows as well) must take well under a second; the window
// and the picker must open in well under 0.3 s with 100,000 positions and 10,000
// templates: they read on demand or once, and create no widget per row.

#include "books/BooksSettings.h"
#include "books/ui/KostenSTVerwaltungDlg.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "platform/ui/DataGrid.h"
#include "posting/ui/RecurringDlg.h"
#include "support/TestBooks.h"
#include "BenchBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

namespace {

// Books of 2025 with many partner accounts, cost positions and templates.
struct LargeMasterData {
    LargeMasterData()
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("MasterBench"), 1, QDate(2025, 1, 1), QDate(2025, 12, 31));
        Connection& db = App().UniDBConnection1;
        Transaction t(db);
        Query account(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (:Nr, :Name, 6)"));
        for (int i = 0; i < 20000; ++i)
            account.bind(QStringLiteral("Nr"), 100000 + i).bind(QStringLiteral("Name"), QStringLiteral("Partner %1").arg(i)).exec();
        Query cost(db, QStringLiteral("INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (:Nr, :Name, :ST)"));
        for (int i = 1; i <= 200; ++i)
            cost.bind(QStringLiteral("Nr"), i).bind(QStringLiteral("Name"), QStringLiteral("Cost %1").arg(i)).bind(QStringLiteral("ST"), i % 2).exec();
        Query pos(db, QStringLiteral("INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, KBuchung_Nr, KostenArt_Nr, Betrag, BelegDatum, Stapel)"
                                     " VALUES (:K, :B, 6000, :A, '2025-06-30', 0)"));
        for (int i = 0; i < 100000; ++i)
            pos.bind(QStringLiteral("K"), 1 + i % 200).bind(QStringLiteral("B"), i).bind(QStringLiteral("A"), 10000 + i).exec();
        Query tmpl(db, QStringLiteral("INSERT INTO RBUCHUNG (ID, Bezeichnung, Text1, Soll, Haben, BasisBetrag, MwSt_Code, Beleg_Nr)"
                                      " VALUES (:ID, :N, 'Monthly rent', '6000 Rent', '1020 Bank', 150000, 'e', :B)"));
        for (int i = 1; i <= 10000; ++i)
            tmpl.bind(QStringLiteral("ID"), i).bind(QStringLiteral("N"), QStringLiteral("Template %1").arg(i))
                .bind(QStringLiteral("B"), QStringLiteral("R-%1").arg(i)).exec();
        t.commit();
    }
    std::unique_ptr<TestEnv> env;
};

LargeMasterData& books()
{
    return benchBooks<LargeMasterData>("masterdata", [] { return std::make_shared<LargeMasterData>(); });
}

// OK in the settings with the closing date three months later; undone outside the timing.
void BM_SettingsMoveClosingDate(benchmark::State& state)
{
    LargeMasterData& b = books();
    Connection& db = App().UniDBConnection1;
    const int accounts = db.scalar(QStringLiteral("SELECT COUNT(*) FROM KONTO")).toVariant().toInt();
    for (auto _ : state) {
        BooksSettings s(App());
        s.FormShow();
        s.row.Bis = QDate(2026, 3, 31);
        if (!s.bSaveAllClick(b.env->form, 96).saved)
            state.SkipWithError("not saved");
        state.PauseTiming();
        db.exec(QStringLiteral("DELETE FROM BUDGET WHERE YEAR = 2026"));
        db.exec(QStringLiteral("UPDATE BUCHHALTUNG SET Bis = '2025-12-31'"));
        App().AktBuchhaltung.Bis = QDate(2025, 12, 31);
        state.ResumeTiming();
    }
    state.counters["budget rows"] = 3.0 * accounts;
}

// The floor: the same rows by one plain statement in one transaction.
void BM_BudgetRowsPlain(benchmark::State& state)
{
    books();
    Connection& db = App().UniDBConnection1;
    for (auto _ : state) {
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO BUDGET (ACCOUNT_ID, YEAR, MONTH, BUDGET, VALUE) SELECT KONTO_NR, 2026, m.name, 0, 0"
                               " FROM KONTO, (SELECT 'January' AS name UNION ALL SELECT 'February' UNION ALL SELECT 'March') m"));
        t.commit();
        state.PauseTiming();
        db.exec(QStringLiteral("DELETE FROM BUDGET WHERE YEAR = 2026"));
        state.ResumeTiming();
    }
}

void BM_OpenCostInstances(benchmark::State& state)
{
    books();
    for (auto _ : state) {
        auto* w = new TKostenSTVerwaltung(App());
        w->FormShow();
        w->show();
        QApplication::processEvents();
        if (w->cxGrid1->rowCount() == 0)
            state.SkipWithError("rows missing");
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
    state.counters["positions"] = 100000;
}

void BM_OpenTemplatePicker(benchmark::State& state)
{
    books();
    for (auto _ : state) {
        auto* w = new TRecurring(App(), nullptr);
        w->FormShow();
        w->show();
        QApplication::processEvents();
        if (w->gvRecurring->rowCount() != 10000)
            state.SkipWithError("rows missing");
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
    state.counters["templates"] = 10000;
}

void BM_ReadTemplatesPlain(benchmark::State& state)
{
    books();
    for (auto _ : state)
        if (ReadEveryCell(QStringLiteral("SELECT * FROM RBUCHUNG ORDER BY ID")) != 10000)
            state.SkipWithError("rows missing");
}

}  // namespace

BENCHMARK(BM_BudgetRowsPlain)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsMoveClosingDate)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCostInstances)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTemplatesPlain)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTemplatePicker)->Iterations(3)->Unit(benchmark::kMillisecond);
