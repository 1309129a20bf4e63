// The budget window, the monthly comparison and the cost-centre sheet on books
// with 100,000 bookings and 500 expense accounts (and 100,000 cost postings):
// the budget window must open in under 0.5 s (its actual amounts written), the
// two pivot views must be ready (work table filled, pivot and chart built) in
// under 0.3 s each. Beside each, the plain SQL that reads the same rows.

#include "BenchBooks.h"
#include "JournalBooks.h"

#include "books/BudgetMonths.h"
#include "books/BudgetRows.h"
#include "books/ChartCache.h"
#include "data/Db.h"
#include "evaluations/ui/BABPivot.h"
#include "evaluations/ui/BudgetDlg.h"
#include "evaluations/ui/Pivot.h"
#include "platform/AppContext.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/SqlTableModel.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>

namespace {

constexpr int kBookings = 100000;
constexpr int kExpenseAccounts = 500;

// Expense accounts 70000 to 70499 in column 3, each with budget rows for 2026. Bookings 1 to
// 100000 have dates cycling through the year by i % 365. Every fourth booking is a sale from 3200
// into bank 1020; the others are expenses 70000 + i % 500 paid from the bank. Each booking gets a
// debit and a credit ledger row, and the bank's credit row has a negative SHBasis. Ten cost
// centres 100 to 190 are added, with ST true for 180 and 190. They take 100,000 cost postings over
// the first 50 expense accounts.
struct EvaluationBooks {
    EvaluationBooks()
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("BenchBudget"));
        Connection& db = App().UniDBConnection1;
        Transaction t(db);
        // %1 is 499, so the count runs 0 to 499 and adds exactly kExpenseAccounts accounts.
        db.execScript(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Spalten_Name) SELECT 70000 + i, 'Expense ' || i, 3, 'Expenses' FROM n;")
                          .arg(kExpenseAccounts - 1));
        BudgetRowWriter budgets(db);
        for (int i = 0; i < kExpenseAccounts; ++i)
            budgets.write(70000 + i, BudgetMonths(QDate(2026, 1, 1), QDate(2026, 12, 31)));
        // Each booking: an expense paid from the bank, every fourth a sale into the bank.
        db.execScript(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO BUCHUNG (Buchung_Nr, BelegDatum, Beleg_Nr, Text1, SollKonto_Nr, HabenKonto_Nr, BasisBetrag) "
            "SELECT i, date('2026-01-01', '+' || (i % 365) || ' days'), 'B' || i, 'Bench', "
            "CASE WHEN i % 4 = 0 THEN 1020 ELSE 70000 + i % %2 END, CASE WHEN i % 4 = 0 THEN 3200 ELSE 1020 END, 10000 + i FROM n;"
            "INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, BelegDatum, Beleg_Nr, SollBasis, SHBasis) "
            "SELECT SollKonto_Nr, Buchung_Nr, BelegDatum, Beleg_Nr, BasisBetrag, BasisBetrag FROM BUCHUNG;"
            "INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, BelegDatum, Beleg_Nr, HabenBasis, SHBasis) "
            "SELECT HabenKonto_Nr, Buchung_Nr, BelegDatum, Beleg_Nr, BasisBetrag, "
            "CASE WHEN HabenKonto_Nr = 1020 THEN -BasisBetrag ELSE BasisBetrag END FROM BUCHUNG;"
            "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) SELECT 100 + 10 * value, 'Centre ' || value, value >= 8 "
            "FROM (WITH RECURSIVE v(value) AS (SELECT 0 UNION ALL SELECT value + 1 FROM v WHERE value < 9) SELECT value FROM v);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, KBuchung_Nr, KostenArt_Nr, Betrag, BelegDatum, Stapel) "
            "SELECT 100 + 10 * (i % 10), i, 70000 + i % 50, 5000 + i, date('2026-01-01', '+' || (i % 365) || ' days'), 0 FROM n;")
                          .arg(kBookings)
                          .arg(kExpenseAccounts));
        // All inserts are committed together in one transaction.
        t.commit();
        // Loaded after the commit, so the chart cache includes the 500 new expense accounts.
        LoadInCS(App());
    }
    std::unique_ptr<TestEnv> env;
};

// Built once under this key and reused until another benchmark's books replace it or the program's
// open books file changes.
EvaluationBooks& books() { return benchBooks<EvaluationBooks>("budget-pivots", [] { return std::make_shared<EvaluationBooks>(); }); }

double plainSeconds(const QString& sql)
{
    const double start = Now();
    ReadEveryCell(sql);
    return Now() - start;
}

void BM_OpenBudgetWindow(benchmark::State& state)
{
    books();
    // The printed figure is the worst of the three iterations, not the library's mean.
    double worst = 0;
    for (auto _ : state) {
        const double start = Now();
        auto* w = new TBudget(App());
        w->resize(900, 700);
        w->show();
        QApplication::processEvents();
        const double took = Now() - start;
        worst = std::max(worst, took);
        // The row check and the delete run with timing paused, so the library's time covers only
        // the opening.
        state.PauseTiming();
        if (w->tableAccount->dataRowCount() < kExpenseAccounts)
            state.SkipWithError("accounts missing");
        delete w;
        state.ResumeTiming();
    }
    // Groups by account and month: substr(BelegDatum, 1, 7) turns '2026-03-15' into '2026-03'.
    const double floor = plainSeconds(QStringLiteral(
        "SELECT Konto_Nr, substr(BelegDatum, 1, 7), sum(SHBasis) FROM KONTOPOSITION WHERE Konto_Nr IN "
        "(SELECT Konto_Nr FROM KONTO WHERE Spalten_Nr = 3) GROUP BY 1, 2"));
    std::printf("budget window, %d bookings, %d expense accounts: opens in %.3f s (grouped month sums by SQL %.3f s); goal < 0.5 s\n",
                kBookings, kExpenseAccounts, worst, floor);
}

void BM_MonthlyComparison(benchmark::State& state)
{
    books();
    double worst = 0;
    for (auto _ : state) {
        const double start = Now();
        // Lives on the stack, so it is destroyed at the end of each loop pass, after ResumeTiming
        // and outside the measured start-to-took span.
        TPivotChart w(App());
        w.resize(1000, 700);
        w.show();
        QApplication::processEvents();
        const double took = Now() - start;
        worst = std::max(worst, took);
        state.PauseTiming();
        if (w.cxDBPivotGrid1->chartData().series.empty())
            state.SkipWithError("no chart");
        w.close();
        state.ResumeTiming();
    }
    // Reads the same ledger rows the comparison needs, columns 3 and 4, in its grouping order.
    const double floor = plainSeconds(QStringLiteral(
        "SELECT k.Spalten_Nr, k.Spalten_Name, k.Konto_Nr, k.Name, p.BelegDatum, p.SHBasis FROM KONTOPOSITION p "
        "JOIN KONTO k ON k.Konto_Nr = p.Konto_Nr WHERE k.Spalten_Nr IN (3, 4) ORDER BY 1, 3, 5"));
    // The window must also write every one of those rows into its work table:
    // the plain SQL that does only that (emptied, then filled in no order, one
    // transaction) is the other part of its floor.
    const double writeStart = Now();
    {
        Connection& db = App().UniDBConnection1;
        Transaction t(db);
        // The work table is emptied and refilled inside one transaction. The commit is inside the
        // timed span.
        db.exec(QStringLiteral("delete from AMReport"));
        db.exec(QStringLiteral(
            "INSERT INTO AMREPORT (GroupNo, GroupName, Konto_Nr, Konto_Name, BelegDatum, SollBasis) "
            "SELECT k.Spalten_Nr, k.Spalten_Name, k.Konto_Nr, k.Name, p.BelegDatum, p.SHBasis FROM KONTOPOSITION p "
            "JOIN KONTO k ON k.Konto_Nr = p.Konto_Nr WHERE k.Spalten_Nr IN (3, 4)"));
        t.commit();
    }
    const double write = Now() - writeStart;
    std::printf("monthly comparison, %d bookings: ready in %.3f s (reading its ledger rows by SQL %.3f s, writing them into its work "
                "table by SQL %.3f s); goal < 0.3 s\n",
                kBookings, worst, floor, write);
}

void BM_CostCentreSheet(benchmark::State& state)
{
    books();
    double worst = 0;
    for (auto _ : state) {
        const double start = Now();
        auto* w = new TBAB(App());
        w->resize(1000, 700);
        w->show();
        QApplication::processEvents();
        const double took = Now() - start;
        worst = std::max(worst, took);
        state.PauseTiming();
        // A sheet whose pivot produced no chart series is reported as an error instead of a time.
        if (w->cxDBPivotGrid1->chartData().series.empty())
            state.SkipWithError("no chart");
        delete w;
        state.ResumeTiming();
    }
    // Joins each cost posting to its centre and account name, ordered by ST, as a read-only floor
    // for the sheet.
    const double floor = plainSeconds(QStringLiteral(
        "SELECT p.BelegDatum, s.KS_Nr, s.KS_Name, p.KostenArt_Nr, p.Betrag, k.Name FROM KOSTEN_ST_POSITIONEN p "
        "JOIN KOSTEN_ST s ON s.KS_Nr = p.Kosten_ST_Nr JOIN KONTO k ON k.Konto_Nr = p.KostenArt_Nr ORDER BY s.ST"));
    std::printf("cost-centre sheet, %d cost postings: ready in %.3f s (reading them by SQL %.3f s); goal < 0.3 s\n", kBookings, worst,
                floor);
}

}  // namespace

// Three iterations each without manual time: the library measures the loop body minus the paused
// checks and deletes, while the printed line gives the worst pass.
BENCHMARK(BM_OpenBudgetWindow)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthlyComparison)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CostCentreSheet)->Iterations(3)->Unit(benchmark::kMillisecond);
