// Posting through the engine as the number of partners grows: 10,000 plain
// bookings and 10,000 customer invoices (each an open item) over books with 100,
// 22,000 and 110,000 customers, in microseconds per booking. The goal is the same
// cost per booking at 110,000 partners as at 100: no lookup walks the partners.

#include "bench/BenchSupport.h"
#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>

namespace {

constexpr int kBookings = 10000;
constexpr int kFirstCustomer = 100000;

std::map<int, std::pair<double, double>>& perBooking()  // partners -> (plain, invoice) µs per booking
{
    static std::map<int, std::pair<double, double>> m;
    return m;
}

void addCustomers(int n)
{
    Connection& db = App().UniDBConnection1;
    Transaction tx(db);
    Query d(db, QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, MahnenNach) VALUES (:n, :name, 'CHF', 30)"));
    Query k(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (:n, :name, 6)"));
    for (int i = 0; i < n; ++i)
        for (Query* q : {&d, &k}) {
            q->reset();
            q->bind(QStringLiteral("n"), kFirstCustomer + i);
            q->bind(QStringLiteral("name"), QStringLiteral("Customer %1").arg(i));
            q->exec();
        }
    tx.commit();
}

// Seconds per booking of kBookings entries made by `entry`, in one transaction.
template <class Entry>
double post(TBuchungsErfassung& engine, Entry entry)
{
    const double start = Now();
    Transaction tx(App().UniDBConnection1);
    for (int i = 0; i < kBookings; ++i)
        if (!engine.post(entry(i)).posted)
            throw std::runtime_error("a bench booking was refused");
    tx.commit();
    return (Now() - start) / kBookings;
}

void BM_PostingAsPartnersGrow(benchmark::State& state)
{
    const int partners = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        BenchBooks books(QStringLiteral("Partners%1").arg(partners));
        addCustomers(partners);
        LoadInEroeffnungList(App());
        TBuchungsErfassung engine(App());
        engine.cxCheckBox1.Checked = false;
        engine.Init();
        engine.FormShow();
        state.ResumeTiming();
        const double plain = post(engine, [](int i) {
            TBuchungsErfassung::Entry e;
            e.BelegDatum = QDate(2026, 1, 1).addDays(i % 365);
            e.Text = QStringLiteral("Bench booking");
            e.Beleg_Nr = QStringLiteral("P%1").arg(i);
            e.SollKonto_Nr = i % 2 ? 6500 : 1020;
            e.HabenKonto_Nr = i % 2 ? 1020 : 3200;
            e.BasisBetrag = Money::fromCents(4550 + i % 700);
            return e;
        });
        const double invoice = post(engine, [partners](int i) {
            TBuchungsErfassung::Entry e;
            e.BelegDatum = QDate(2026, 1, 1).addDays(i % 365);
            e.Text = QStringLiteral("Invoice");
            e.Beleg_Nr = QStringLiteral("R%1").arg(i);
            e.SollKonto_Nr = kFirstCustomer + (i * 7919) % partners;
            e.HabenKonto_Nr = 3200;
            e.MwSt_Code = QStringLiteral("UN81");
            e.BasisBetrag = Money::fromCents(10810 + i % 1000);
            return e;
        });
        state.PauseTiming();
        engine.FormClose();
        state.ResumeTiming();
        state.counters["plain_us"] = plain * 1e6;
        state.counters["invoice_us"] = invoice * 1e6;
        perBooking()[partners] = {plain * 1e6, invoice * 1e6};
    }
}

void BM_PostingAsPartnersGrowSummary(benchmark::State& state)
{
    for (auto _ : state) {
        const auto& m = perBooking();
        const auto base = m.find(100);
        for (const auto& [partners, us] : m)
            AddSummaryLine(QStringLiteral("posting with %1 partners: plain booking %2 us, invoice %3 us per booking%4")
                               .arg(partners)
                               .arg(us.first, 0, 'f', 0)
                               .arg(us.second, 0, 'f', 0)
                               .arg(base == m.end() || partners == 100
                                        ? QString()
                                        : QStringLiteral(" (x%1 and x%2 of 100 partners; goal the same cost as at 100)")
                                              .arg(us.first / base->second.first, 0, 'f', 2)
                                              .arg(us.second / base->second.second, 0, 'f', 2)));
        PrintSummary();
    }
}

}  // namespace

BENCHMARK(BM_PostingAsPartnersGrow)->Arg(100)->Arg(22000)->Arg(110000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostingAsPartnersGrowSummary)->Iterations(1);
