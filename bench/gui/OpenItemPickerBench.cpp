// A customer's payment in books of 100,000 bookings whose customer has 10,000
// open items (among 50,000 of other customers): the open-item picker must show
// the customer's items in under 0.2 s (it reads the first page and sums the
// footer in SQL), and leaving the open-item field of the advanced window
// (partner, proposal, history) must take under 50 ms. Beside each the plain
// SQL that reads the same rows.

#include "BenchBooks.h"
#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "data/Db.h"
#include "partners/ui/GetDOPDlg.h"
#include "platform/AppContext.h"
#include "platform/ui/DataGrid.h"
#include "posting/BatchEntry.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {
// The script below adds customers 100000 to 100099; this one owns the 10,000 R- items, while the
// 50,000 O- items go to 100001 + i % 99, so i = 5 lands on customer 100006.
constexpr int kCustomer = 100000;
constexpr int kItems = 10000;
constexpr int kOtherItems = 50000;

// Builds the books for one payment: the cached journal books copied in, 100 customers with
// accounts, 60,000 open items each with an invoice row, then LoadInCS and LoadInEroeffnungList
// after the commit so they read the new rows.
struct PaymentBooks {
    PaymentBooks()
    {
        // Built before the program state: building them sets up and tears down one of its own.
        const QString cached = CachedJournalBooks(100000);
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("OpenItemPayment"));
        const QString books = env->paths.inData(QStringLiteral("Journal.db"));
        // A failed copy throws, so no benchmark runs on books without the journal.
        if (!QFile::copy(cached, books))
            throw std::runtime_error("cannot copy the cached books");
        Connection& db = App().UniDBConnection1;
        db.open(books);
        Transaction t(db);
        // The customer's items are inserted between two halves of the others, not at the table's
        // start; R-5000 gets the open amount 1000000 + 5000 = 1005000, and each item's account row
        // gets Buchung_Nr 900000 + OP_Nr.
        db.execScript(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
            "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SKONTOTAGE, SKONTOSATZ) "
            "SELECT 100000 + i, 'Kunde ' || i, 'CHF', 10, 2 FROM n;"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) SELECT Debitor_Nr, Name, 6 FROM DEBITOREN;"
            // The other customers' items first, then the customer's, then more of the others.
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
            "INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, BelegDatum, Text1, OffenerBetrag, OffenerBasisBetrag,"
            " SkontoDatum, MahnDatum, Status_Sign) "
            "SELECT 100001 + i % 99, 'O-' || i, '2026-12-01', 'Invoice O-' || i, 1000000 + i, 1000000 + i,"
            " '2026-12-11', '2026-12-31', 'A' FROM n WHERE i <= 25000;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, BelegDatum, Text1, OffenerBetrag, OffenerBasisBetrag,"
            " SkontoDatum, MahnDatum, Status_Sign) "
            "SELECT 100000, 'R-' || i, '2026-12-10', 'Invoice R-' || i, 1000000 + i, 1000000 + i,"
            " '2026-12-20', '2027-01-09', 'A' FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 25001 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
            "INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, BelegDatum, Text1, OffenerBetrag, OffenerBasisBetrag,"
            " SkontoDatum, MahnDatum, Status_Sign) "
            "SELECT 100001 + i % 99, 'O-' || i, '2026-12-01', 'Invoice O-' || i, 1000000 + i, 1000000 + i,"
            " '2026-12-11', '2026-12-31', 'A' FROM n;"
            // Each item's invoice row on the customer's account.
            "INSERT INTO KONTOPOSITION (Buchung_Nr, Konto_Nr, Beleg_Nr, BelegDatum, Text1, SHBasis, SH) "
            "SELECT 900000 + OP_Nr, Debitor_Nr, Beleg, BelegDatum, Text1, OffenerBasisBetrag, OffenerBetrag FROM DEBITOREN_OP;"));
        t.commit();
        LoadInCS(App());
        LoadInEroeffnungList(App());
    }
    std::unique_ptr<TestEnv> env;
};

// Every benchmark calls this first; benchBooks receives the key and the factory that builds
// PaymentBooks.
PaymentBooks& books() { return benchBooks<PaymentBooks>("openitempayment", [] { return std::make_shared<PaymentBooks>(); }); }

// Per-iteration seconds written by the four benchmarks and read by the summaries; a summary stays
// silent while either of its two figures is still zero.
double g_picker = 0, g_pickerFloor = 0, g_leave = 0, g_leaveFloor = 0;

void pickerSummary(const benchmark::State&)
{
    // Runs as the teardown of BM_OpenItemPicker; the plain benchmark is registered before it, so
    // both figures are set when all four run in registered order.
    if (g_picker > 0 && g_pickerFloor > 0)
        std::printf("open-item picker over %d items of one customer (%d bookings, %d items in all): %.4f s "
                    "(first page and footer sums by plain SQL %.4f s); goal < 0.2 s\n",
                    kItems, 100000, kItems + kOtherItems, g_picker, g_pickerFloor);
}

void leaveSummary(const benchmark::State&)
{
    if (g_leave > 0 && g_leaveFloor > 0)
        std::printf("leaving the open-item field (partner, proposal, history): %.2f ms "
                    "(its queries by plain SQL %.2f ms); goal < 50 ms\n",
                    g_leave * 1000, g_leaveFloor * 1000);
}

// Times each picker from its construction through filtering, opening, showing and one event pass;
// took is summed by hand, so the paused check and the deletion stay out of g_picker.
void BM_OpenItemPicker(benchmark::State& state)
{
    books();
    double took = 0;
    for (auto _ : state) {
        const double start = Now();
        auto* d = new TGetDOP(App());
        d->tableDebitor.setFilter(QStringLiteral("Debitor_Nr = :N"), {{QStringLiteral("N"), kCustomer}});
        d->openTable();
        d->show();
        QApplication::processEvents();
        const bool shown = d->gDOPDBTableView->rowCount() > 0 &&
                           !d->gDOPDBTableView->footerMoney(QStringLiteral("OffenerBasisBetrag")).isZero();
        took += Now() - start;
        state.PauseTiming();
        // The view holds only a page, but matchingCount must cover all 10,000 of the customer's
        // items.
        if (!shown || d->DSDebitor->matchingCount() != kItems)
            state.SkipWithError("items missing");
        delete d;
        state.ResumeTiming();
    }
    state.counters["items"] = kItems;
    g_picker = took / double(state.iterations());
}

// The floor: the same first 150 rows by rowid, plus the footer's four sums and count, timed over
// the whole loop including query preparation.
void BM_OpenItemPickerPlain(benchmark::State& state)
{
    books();
    const double start = Now();
    for (auto _ : state) {
        Query q(App().UniDBConnection1, QStringLiteral("SELECT rowid AS rowid_, * FROM DEBITOREN_OP WHERE Debitor_Nr = :N "
                                                       "ORDER BY rowid LIMIT 150"));
        q.bind(QStringLiteral("N"), kCustomer);
        int rows = 0;
        while (q.next()) {
            for (int c = 0; c < q.columnCount(); ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
        Query sums(App().UniDBConnection1,
                   QStringLiteral("SELECT SUM(OffenerBasisBetrag), SUM(SkontoBetrag), SUM(ZahlBetrag), SUM(RestBetrag), COUNT(*) "
                                  "FROM DEBITOREN_OP WHERE Debitor_Nr = :N"));
        sums.bind(QStringLiteral("N"), kCustomer);
        sums.next();
        benchmark::DoNotOptimize(sums.value(0));
        // With 10,000 matching items the page must come back full, at exactly 150 rows.
        if (rows != 150)
            state.SkipWithError("rows missing");
    }
    g_pickerFloor = (Now() - start) / double(state.iterations());
}

// The advanced window's model with bank and customer chosen, a payment of the
// same item waiting in the batch.
struct LeaveScene {
    // One batch row pays part of R-5000 from account 1020 to customer 100000; PaymentBooks never
    // adds account 1020, so it must come from the cached journal books, as FindKonto's result is
    // used at once.
    LeaveScene() : entry(App(), EntryVariant::Advanced)
    {
        App().UniDBConnection1.exec(QStringLiteral(
            "INSERT INTO CBUCHUNG (BelegDatum, Beleg_Nr, OPBeleg_Nr, Text1, SollKonto_Nr, Soll, HabenKonto_Nr, Haben, BasisBetrag) "
            "VALUES ('2026-12-15', 'Z-1', 'R-5000', 'Part payment', 1020, '1020 Bank', 100000, '100000 Kunde 0', 1000000)"));
        entry.Init();
        entry.FormShow();
        entry.selectSoll(entry.cbSoll.indexOf(App().cache()->FindKonto(1020)->reference()));
        entry.selectHaben(entry.cbHaben.indexOf(App().cache()->FindDebitorKonto(kCustomer)->reference()));
    }
    // Clearing every CBUCHUNG row removes the batch row before the next benchmark builds its own
    // scene.
    ~LeaveScene() { App().UniDBConnection1.exec(QStringLiteral("DELETE FROM CBUCHUNG")); }
    BatchEntry entry;
};

void BM_LeaveOpenItemField(benchmark::State& state)
{
    books();
    LeaveScene scene;
    BatchEntry& e = scene.entry;
    int n = 0;
    const double start = Now();
    for (auto _ : state) {
        // 5000 + n++ % 2 alternates R-5000 (n = 0) and R-5001 (n = 1), so every exit sees a
        // changed number; only R-5000 has the waiting payment.
        e.eOPBeleg_Nr.text = QStringLiteral("R-%1").arg(5000 + n++ % 2);
        e.eOPBeleg_NrExit();
        // Both numbers are open items of the customer, so each exit must give a proposed amount
        // and at least one row in the item view.
        if (!e.ProposedAmount || e.gOPView.filled < 1)
            state.SkipWithError("no proposal");
    }
    g_leave = (Now() - start) / double(state.iterations());
}

// The floor of leaving the field: four reads for R-5000 alone, namely the item twice, its account
// rows and the batch rows on either side, reading only the first column of each row.
void BM_LeaveOpenItemFieldPlain(benchmark::State& state)
{
    books();
    LeaveScene scene;
    Connection& db = App().UniDBConnection1;
    const double start = Now();
    for (auto _ : state) {
        const std::initializer_list<std::pair<QString, SqlValue>> p = {{QStringLiteral("D"), kCustomer},
                                                                      {QStringLiteral("B"), QStringLiteral("R-5000")}};
        for (const char* sql :
             {"SELECT OP_Nr, BelegDatum, SkontoDatum, OffenerBasisBetrag, OffenerBetrag, Status_Sign FROM DEBITOREN_OP "
              "WHERE Debitor_Nr = :D AND Beleg = :B",
              "SELECT BelegDatum, Text1, OffenerBetrag, Verrechnen, SkontoDatum FROM Debitoren_OP WHERE Debitor_Nr = :D AND Beleg = :B",
              "SELECT BelegDatum, Text1, SHBasis, SH FROM KONTOPOSITION WHERE Konto_Nr = :D AND (Beleg_Nr = :B OR KostenStelle_ID = :B) "
              "ORDER BY Buchung_Nr",
              "SELECT BelegDatum, OPBeleg_Nr, Text1, BasisBetrag, Betrag FROM CBUCHUNG WHERE (SollKonto_Nr = :D OR HabenKonto_Nr = :D) "
              "AND (Beleg_Nr = :B OR OPBeleg_Nr = :B) ORDER BY CBuchung_Nr"}) {
            Query q(db, QLatin1String(sql));
            for (const auto& [name, value] : p)
                q.bind(name, value);
            while (q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
    }
    g_leaveFloor = (Now() - start) / double(state.iterations());
}

}  // namespace

// Each plain benchmark is registered before its window benchmark, whose teardown prints both; the
// window runs get fixed counts of 5 and 200, the plain ones let the library pick.
BENCHMARK(BM_OpenItemPickerPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenItemPicker)->Iterations(5)->Unit(benchmark::kMillisecond)->Teardown(pickerSummary);
BENCHMARK(BM_LeaveOpenItemFieldPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeaveOpenItemField)->Iterations(200)->Unit(benchmark::kMillisecond)->Teardown(leaveSummary);
