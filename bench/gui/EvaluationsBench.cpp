// The period queries and the account sheets window on large books, beside the
// cheapest query over the same ledger rows: one sum per account. The books are
// posted through the engine once per size and kept under /tmp for later runs.

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/FileCopy.h"
#include "evaluations/PeriodQuery.h"
#include "evaluations/ui/AccountSheetsModel.h"
#include "evaluations/AccountSheets.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {
// The bench chart's accounts are numbered kFirstAccount to kFirstAccount + 199, so 30000 to 30199.
constexpr int kAccounts = 200;
constexpr int kFirstAccount = 30000;
const QDate kFirstDay(2016, 1, 1);
// Bookings are spread evenly over this span: booking i falls on day i * 3653 / bookings. The last
// one therefore lands on day 3652 at most.
constexpr int kDays = 3653;  // ten years

// Each booking count gets its own file, so the 25,000 and 100,000 books are built once each and
// reused by later runs.
QString cachedBooks(int bookings)
{
    return QStringLiteral("/tmp/merovant-bench/evaluations-%1.db").arg(bookings);
}

// Account i of the bench chart: columns 1 to 4 in turn.
int column(int i) { return i % 4 + 1; }

// The pairs of a booking: a quarter of all bookings touch the first account
// (the bank), the rest spread over every account.
std::pair<int, int> accountsOf(int i)
{
    // The multiply wraps modulo 2^32, which is defined for unsigned values. For i = 1, h =
    // 2654435761, (h >> 8) % 200 = 89 and (h >> 20) % 200 = 131, so the booking goes to 30089 and
    // 30131.
    std::uint32_t h = std::uint32_t(i) * 2654435761u;
    const int a = i % 4 == 0 ? 0 : int((h >> 8) % kAccounts);
    int b = int((h >> 20) % kAccounts);
    // Debit and credit must differ. On a clash b moves to the next account and wraps, so 199
    // becomes 0.
    if (b == a)
        b = (b + 1) % kAccounts;
    return {kFirstAccount + a, kFirstAccount + b};
}

void buildBooks(int bookings, const QString& target)
{
    // Dated at the end of 2025, so the books created below cover the current year.
    TestEnv env(QDate(2025, 12, 31));
    // A books period spans at most two years; the journal itself holds the ten.
    env.createBooks(QStringLiteral("EvalBench"), 1, QDate(2025, 1, 1), QDate(2025, 12, 31));
    Connection& db = App().UniDBConnection1;
    {
        Transaction tx(db);
        Query ins(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, "
                                     "StructAB_Nr, StructAB_Name, Kategorie) VALUES (:n, :name, :c, :cn, :a, 'Bench', :a, 'Bench', 0)"));
        const char* names[] = {"", "Assets", "Liabilities", "Expenses", "Revenue"};
        for (int i = 0; i < kAccounts; ++i) {
            ins.bind(QStringLiteral("n"), kFirstAccount + i)
                .bind(QStringLiteral("name"), QStringLiteral("Bench account %1").arg(i))
                .bind(QStringLiteral("c"), column(i))
                .bind(QStringLiteral("cn"), QString::fromLatin1(names[column(i)]))
                .bind(QStringLiteral("a"), 900 + column(i));
            ins.exec();
        }
        tx.commit();
    }
    // Reloaded after the accounts are inserted, so the engine set up below finds the 200 new
    // accounts in the cache.
    LoadInCS(App());
    LoadInEroeffnungList(App());
    TBuchungsErfassung engine(App());
    engine.cxCheckBox1.Checked = false;
    engine.Init();
    engine.FormShow();
    // All postings run in one transaction. A refused booking throws before the commit, so the
    // built books are kept only when every booking was posted.
    Transaction tx(db);
    for (int i = 0; i < bookings; ++i) {
        TBuchungsErfassung::Entry e;
        // Taken in 64 bits, so i * kDays cannot overflow int for large counts. Example: for 25,000
        // bookings, i = 12500 gives day 1826 after kFirstDay.
        e.BelegDatum = kFirstDay.addDays(int((std::int64_t(i) * kDays) / bookings));
        e.Text = QStringLiteral("Bench booking");
        e.Beleg_Nr = QString::number(i);
        std::tie(e.SollKonto_Nr, e.HabenKonto_Nr) = accountsOf(i);
        // Amounts run from 1000 to 99999 cents and then repeat every 99,000 bookings.
        e.BasisBetrag = Money::fromCents(1000 + i % 99000);
        if (!engine.post(e).posted)
            throw std::runtime_error("a bench booking was refused");
    }
    tx.commit();
    engine.FormClose();
    // The connection is closed before the database file is copied to the cache path.
    db.close();
    QDir().mkpath(QFileInfo(target).path());
    if (!CopyFile(App().AktBuchhaltung.DBPath, target))
        throw std::runtime_error("cannot keep the bench books");
}

// Seconds of the fastest of five runs.
double timed(const std::function<void()>& f)
{
    // Starts above any real run, so the first run always sets it.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Counts ledger rows, within Von to Bis inclusive when a range is given and over the whole table
// otherwise. These counts are the row figures printed beside each timing.
int ledgerRows(Connection& db, const std::optional<PeriodRange>& r)
{
    Query q(db, r ? QStringLiteral("SELECT count(*) AS N FROM KONTOPOSITION WHERE BelegDatum >= :Von AND BelegDatum <= :Bis")
                  : QStringLiteral("SELECT count(*) AS N FROM KONTOPOSITION"));
    if (r)
        q.bind(QStringLiteral("Von"), r->Von).bind(QStringLiteral("Bis"), r->Bis);
    q.next();
    return q.toInt(QStringLiteral("N"));
}

void BM_PeriodQueries(benchmark::State& state)
{
    const int bookings = int(state.range(0));
    const QString cached = cachedBooks(bookings);
    // The books are built only on the first run for this size. After that the cached file is
    // reused.
    if (!QFileInfo::exists(cached))
        buildBooks(bookings, cached);

    TestEnv env(QDate(2025, 12, 31));
    const QString path = env.paths.inData(QStringLiteral("EvalBench.db"));
    // The benchmark works on a copy, so nothing done here changes the cached books.
    if (!CopyFile(cached, path))
        throw std::runtime_error("cannot copy the bench books");
    AppContext& app = App();
    app.UniDBConnection1.open(path);
    app.AktBuchhaltung.BasisWaehrung = QStringLiteral("CHF");
    Connection& db = app.UniDBConnection1;
    LoadInCS(app);

    struct Line {
        QString what;
        double seconds;
        int rows;
    };
    std::vector<Line> lines;
    const int allRows = ledgerRows(db, std::nullopt);
    // The cheapest read over every ledger row, timed once outside the state loop. Every printed
    // ratio is divided by this value.
    const double floor = timed([&] {
        Query q(db, QStringLiteral("SELECT Konto_Nr, sum(SHBasis) FROM KONTOPOSITION GROUP BY Konto_Nr"));
        while (q.next()) {
        }
    });
    lines.push_back({QStringLiteral("floor: sum per account"), floor, allRows});

    const PeriodChoice month{PeriodMode::Months, 6, 1, QStringLiteral("2021")};
    const PeriodChoice whole{PeriodMode::WholeSpan, 1, 1, QString()};
    // The row count paired with the one-month choice below is the ledger rows of June 2021.
    const int monthRows = ledgerRows(db, Period::month(2021, 6));
    const struct {
        PeriodKind kind;
        const char* name;
    } kinds[] = {{PeriodKind::BalanceSheet, "balance sheet"}, {PeriodKind::Profit, "profit"}, {PeriodKind::BalanceList, "balance list"}};
    for (auto _ : state) {
        for (const auto& k : kinds) {
            // Each of the three kinds is run with both choices, which makes six timed lines.
            for (const auto& [choice, label, rows] :
                 {std::tuple{month, "one month", monthRows}, std::tuple{whole, "whole span", allRows}}) {
                PeriodQuery q(app, k.kind);
                const double s = timed([&] {
                    // FormShow is inside the timed call, so every one of the five runs includes
                    // it.
                    q.FormShow();
                    if (!q.bOKClick(choice))
                        throw std::runtime_error("a bench query found no rows");
                });
                lines.push_back({QStringLiteral("%1, %2").arg(QLatin1String(k.name), QLatin1String(label)), s, rows});
            }
        }

        // The account sheets window's model as the window fills it on opening
        // (the accounts with rows), then its busiest account opened.
        int busiestRows = 0;
        // busiestRows ends as the position count of account 30000. Per accountsOf, at least a
        // quarter of all bookings touch it.
        const double sheets = timed([&] {
            AccountSheetsModel m{GridErrorReporter()};
            Query accounts = AccountSheets(db).qryFilter();
            m.load(accounts, [&db](int nr) { return AccountSheets(db).positions(nr); });
            for (int r = 0; r < m.accountCount(); ++r)
                if (m.accountNr(r) == kFirstAccount)
                    busiestRows = m.positionCount(r);
        });
        lines.push_back({QStringLiteral("account sheets, busiest account"), sheets, busiestRows});
    }

    // Each line is printed with its seconds, its ledger rows and its ratio to the floor, so a
    // value of 1.00x equals the floor.
    std::printf("\nevaluations over %d bookings (%d ledger rows):\n", bookings, allRows);
    for (const Line& l : lines)
        std::printf("  %-34s %8.4f s  %7d ledger rows  %5.2fx floor\n", qPrintable(l.what), l.seconds, l.rows, l.seconds / floor);
    state.counters["ledger_rows"] = allRows;
    app.UniDBConnection1.close();
}

// Runs one iteration per size. The reported figures come from timed() and the printout, not from
// the framework's own timing.
BENCHMARK(BM_PeriodQueries)->Arg(25000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodQueries)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
