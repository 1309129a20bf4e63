// Invoices that open items and payments that settle them, through the engine,
// each series in one transaction on fresh books built from the real template:
// 1,000 customers with 2 % discount, invoices with output VAT, three payments in
// four settled exactly within the discount period (discount, its VAT and the
// payment), the fourth in part.

#include "Figures.h"

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kCustomers = 1000;
const QDate kInvoiceDate(2026, 12, 10);  // within the 10 discount days of the bench's "today"

// Customers repeat every 1,000 entries: i = 1000 bills customer 100000 again, so each customer
// gets n / 1000 invoices.
int customerOf(int i) { return 100000 + i % kCustomers; }

TBuchungsErfassung::Entry invoiceFor(int i)
{
    TBuchungsErfassung::Entry e;
    e.BelegDatum = kInvoiceDate;
    e.Text = QStringLiteral("Bench invoice");
    e.SollKonto_Nr = customerOf(i);
    e.HabenKonto_Nr = 3200;
    e.Beleg_Nr = QStringLiteral("R-%1").arg(i);
    e.MwSt_Code = QStringLiteral("UN81");
    // Whole amounts from 100 to 999 units, the same formula paymentFor uses to work out what it
    // owes.
    e.BasisBetrag = Money::fromUnits(100 + i % 900);
    return e;
}

TBuchungsErfassung::Entry paymentFor(int i)
{
    TBuchungsErfassung::Entry e;
    // Two days after the invoice, inside the 10 discount days the customers are given.
    e.BelegDatum = kInvoiceDate.addDays(2);
    e.Text = QStringLiteral("Bench payment");
    e.SollKonto_Nr = 1020;
    e.HabenKonto_Nr = customerOf(i);
    e.Beleg_Nr = QStringLiteral("Z-%1").arg(i);
    // Names the invoice this payment settles, R-i, as invoiceFor numbered it.
    e.OPBeleg_Nr = QStringLiteral("R-%1").arg(i);
    const Money invoiced = Money::fromUnits(100 + i % 900);
    // One entry in four pays 50 units in part; the others pay the amount less 2 %, taken as 2
    // cents per unit: i = 5 is invoiced 105 units and pays 105.00 − 2.10 = 102.90.
    e.BasisBetrag = i % 4 == 3 ? Money::fromUnits(50) : invoiced - Money::fromCents(2 * (100 + i % 900));
    e.StateDiscount = true;
    return e;
}

struct Books {
    Books()
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(QStringLiteral("OpenItemBench"));
        Connection& db = App().UniDBConnection1;
        Transaction tx(db);
        // Ten discount days at 2 %, matching the payment dates and amounts above.
        Query partner(db, QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SKONTOTAGE, SKONTOSATZ, "
                                         "MahnenNach) VALUES (:N, :Name, 'CHF', 10, 2, 30)"));
        // Each customer also gets a KONTO row with its number, which the entries use as their
        // account.
        Query account(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (:N, :Name, 6)"));
        for (int c = 0; c < kCustomers; ++c) {
            const QString name = QStringLiteral("Customer %1").arg(c);
            partner.bind(QStringLiteral("N"), 100000 + c).bind(QStringLiteral("Name"), name).exec();
            // Reset after each exec so the statement can run again with the next customer's
            // values.
            partner.reset();
            account.bind(QStringLiteral("N"), 100000 + c).bind(QStringLiteral("Name"), name).exec();
            account.reset();
        }
        tx.commit();
        LoadInCS(App());
        LoadInEroeffnungList(App());
    }
    std::unique_ptr<TestEnv> env;
};

template <typename Make>
double postAll(TBuchungsErfassung& engine, int n, Make make)
{
    const auto start = std::chrono::steady_clock::now();
    // The whole series runs in one transaction; a refused entry throws before the commit.
    Transaction tx(App().UniDBConnection1);
    for (int i = 0; i < n; ++i)
        if (!engine.post(make(i)).posted)
            throw std::runtime_error("a bench entry was refused: " + engine.lastResult().message.toStdString());
    tx.commit();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

int journalRows()
{
    return int(App().UniDBConnection1.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toInt());
}

void BM_InvoicesAndPayments(benchmark::State& state)
{
    const int n = int(state.range(0));
    double invoiceSeconds = 0, paymentSeconds = 0;
    int paymentBookings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Books books;
            TBuchungsErfassung engine(App());
            engine.Init();
            engine.FormShow();
            state.ResumeTiming();
            invoiceSeconds += postAll(engine, n, invoiceFor);
            state.PauseTiming();
            // Counting before and after the payments gives every journal row they wrote, discount
            // and its VAT included, so this can exceed n.
            const int before = journalRows();
            state.ResumeTiming();
            paymentSeconds += postAll(engine, n, paymentFor);
            state.PauseTiming();
            paymentBookings += journalRows() - before;
            engine.FormClose();
        }
        state.ResumeTiming();
    }
    // Rates divide counts summed over all iterations by seconds summed over them: 3 iterations of
    // 1,000 invoices in 0.6 s in all give 5,000 per second.
    const double iterations = double(state.iterations());
    state.counters["entries_per_second"] =
        benchmark::Counter(2.0 * n * iterations, benchmark::Counter::kIsRate);
    BenchFigures::OpenItems& f = Figures().openItems[n];
    f.invoicesPerSecond = n * iterations / invoiceSeconds;
    f.paymentsPerSecond = n * iterations / paymentSeconds;
    f.bookingsPerSecond = paymentBookings / paymentSeconds;
}

BENCHMARK(BM_InvoicesAndPayments)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
// The 100,000 run builds fresh books too, so it runs once.
BENCHMARK(BM_InvoicesAndPayments)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
