// Importing a file of 100,000 booking lines against inserting the journal and
// ledger rows the import wrote with plain prepared statements, in the same run:
// the import must post at no less than 0.3 times the rate of the plain inserts.

#include "bench/BenchSupport.h"
#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "platform/Csv.h"
#include "posting/BuchungsErfassung.h"
#include "posting/CsvBookingImport.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// Both the generated line count and the posted count that is checked.
constexpr int kLines = 100000;

QByteArray importFile()
{
    QByteArray bytes = "Datum;Beleg;Text;Soll;Haben;Betrag\r\n";
    // Reserves about 48 bytes per line, so the buffer seldom regrows while the lines are appended.
    bytes.reserve(kLines * 48);
    for (int i = 1; i <= kLines; ++i) {
        const bool sale = i % 2 == 0;
        bytes += QStringLiteral("%1.%2.2026;I-%3;Imported line %3;%4;%5;%6.%7\r\n")
                     .arg(1 + i % 28)
                     .arg(1 + i % 12)
                     .arg(i)
                     .arg(sale ? 1020 : 6000)
                     .arg(sale ? 3200 : 1020)
                     .arg(10 + i % 900)
                     .arg(i % 100, 2, 10, QLatin1Char('0'))
                     .toUtf8();
    }
    return bytes;
}

void BM_CsvBookingImport(benchmark::State& state)
{
    const QByteArray file = importFile();
    // The roles name the file's columns, in header order.
    const QStringList roles = {"Datum", "Beleg", "Text", "Soll", "Haben", "Betrag"};
    for (auto _ : state) {
        TableRows journal, ledger;
        double imported = 0;
        {
            BenchBooks books(QStringLiteral("BenchImport"));
            LoadInCS(App());
            TBuchungsErfassung engine(App());
            CsvBookingImport importer(App(), engine);
            CsvBookingImport::Options o;
            // The locale under which the import reads the dates and amounts of the file.
            o.locale = QLocale(QLocale::German, QLocale::Switzerland);
            const double start = Now();
            const auto r = importer.run(CsvReader::parse(file), roles, o);
            imported = Now() - start;
            // The run fails unless the import committed and posted every line.
            if (!r.committed || r.posted != kLines)
                throw std::runtime_error("the bench import did not post every line");
            // The rows are captured before the books close, to be replayed by the plain inserts.
            journal = CaptureRows(App().UniDBConnection1, QStringLiteral("BUCHUNG"));
            ledger = CaptureRows(App().UniDBConnection1, QStringLiteral("KONTOPOSITION"));
        }
        double raw = 0;
        {
            BenchBooks books(QStringLiteral("BenchImportRaw"));
            Connection& db = App().UniDBConnection1;
            const double start = Now();
            // All rows of both tables go in under one commit, as the floor.
            Transaction tx(db);
            InsertRows(db, QStringLiteral("BUCHUNG"), journal);
            InsertRows(db, QStringLiteral("KONTOPOSITION"), ledger);
            tx.commit();
            raw = Now() - start;
        }
        state.SetIterationTime(imported);
        // For example, 100,000 lines in 2 s is 50,000 per second. Against 200,000 per second for
        // the plain inserts that gives 0.25, below the 0.30 goal.
        const double importRate = kLines / imported, rawRate = kLines / raw;
        AddSummaryLine(QStringLiteral("CSV import of %1 lines: %2 s, %3 bookings/s; plain inserts of the same rows %4 s, %5 bookings/s; "
                                      "import/plain %6, goal >= 0.30")
                           .arg(kLines)
                           .arg(imported, 0, 'f', 3)
                           .arg(importRate, 0, 'f', 0)
                           .arg(raw, 0, 'f', 3)
                           .arg(rawRate, 0, 'f', 0)
                           .arg(importRate / rawRate, 0, 'f', 2));
    }
}
// Reports the import time only, with one iteration.
BENCHMARK(BM_CsvBookingImport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
