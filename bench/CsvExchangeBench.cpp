// "Bookings.csv" of 100,000 bookings (goal < 1 s) and the import of 10,000
// accounts (goal < 1 s), beside the plain SQL that reads the same rows or inserts
// the same accounts.

#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "data/Db.h"
#include "evaluations/AccountCsvImport.h"
#include "evaluations/CsvExport.h"
#include "platform/AppContext.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <stdexcept>

namespace {

// Times the whole export over a copy of 100,000 bookings. It then reads the same table in key
// order by SQL as the floor.
void BM_BookingsCsvExport(benchmark::State& state)
{
    // Built before the program state: building them sets up and tears down one of its own.
    const QString cached = CachedJournalBooks(100000);
    TestEnv env;
    const QString books = env.paths.inData(QStringLiteral("Export.db"));
    if (!QFile::copy(cached, books))
        throw std::runtime_error("cannot copy the cached books");
    AppContext& app = App();
    app.UniDBConnection1.open(books);
    // The flag is set here because the connection is opened directly instead of through
    // createBooks.
    app.BooksConnected = true;
    for (auto _ : state) {
        double start = Now();
        // Any non-empty result from run counts as a failed export.
        if (!CsvExport(app, QLocale::c()).run(true, false).isEmpty())
            throw std::runtime_error("export failed");
        const double took = Now() - start;
        start = Now();
        // Every row is fetched, and DoNotOptimize on one column keeps the read from being dropped.
        Query q(app.UniDBConnection1, QStringLiteral("SELECT * FROM BUCHUNG ORDER BY Buchung_Nr"));
        while (q.next())
            benchmark::DoNotOptimize(q.value(3));
        const double floor = Now() - start;
        // Only the export is the reported time. The SQL read appears in the summary line alone.
        state.SetIterationTime(took);
        AddSummaryLine(QStringLiteral("Bookings.csv of 100000 bookings: %1 s (reading them by SQL %2 s); goal < 1 s")
                           .arg(took, 0, 'f', 3)
                           .arg(floor, 0, 'f', 3));
    }
}
BENCHMARK(BM_BookingsCsvExport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AccountsCsvImport(benchmark::State& state)
{
    TestEnv env;
    env.createBooks(QStringLiteral("AccountsImport"));
    AppContext& app = App();
    // A header and 10,000 rows: numbers 20000 to 29999, the name "Account i" and a type cycling 1
    // to 4. For example, i=5 gives "20005;Account 5;2".
    QByteArray content("Nr;Name;Typ\n");
    for (int i = 0; i < 10000; ++i)
        content += QByteArray::number(20000 + i) + ";Account " + QByteArray::number(i) + ";" + QByteArray::number(1 + i % 4) + "\n";
    const QString file = env.paths.inData(QStringLiteral("accounts.csv"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    f.close();
    for (auto _ : state) {
        const double start = Now();
        const auto r = AccountCsvImport(app).run(file, QStringLiteral("Nr"), QStringLiteral("Name"), QStringLiteral("Typ"));
        const double took = Now() - start;
        // Requires both a finished import and exactly 10,000 new accounts.
        if (!r.imported || r.added != 10000)
            throw std::runtime_error("import failed");
        state.SetIterationTime(took);
        AddSummaryLine(QStringLiteral("import of 10000 accounts (2500 with 12 budget rows): %1 s; goal < 1 s").arg(took, 0, 'f', 3));
    }
}
// One iteration over the books and file built once before the loop.
BENCHMARK(BM_AccountsCsvImport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
