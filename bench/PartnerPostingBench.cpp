// Posting through the engine as the number of partners grows: 10,000 plain
// bookings, then customer invoices (each an open item), supplier invoices, the
// customers' payments and the suppliers' payments that settle those items, over
// books with 100, 22,000 and 110,000 customers and as many suppliers, in
// microseconds per booking. Each series is measured beside its plain-SQL floor:
// the same rows written, the same items deleted and the same partner rows
// updated by prepared statements in the same books. The goal is the same cost
// per booking at 110,000 partners as at 100, beyond what the floor itself grows:
// no lookup walks the partners. Figures are CPU time of the posting thread (the
// wall time beside them), so that other work on the machine counts less.

#include "bench/BenchSupport.h"
#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "platform/IconStore.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <array>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace {

constexpr int kBookings = 10000;
constexpr int kFirstCustomer = 100000;
// Far from the customers, so that no supplier shares a number with a customer.
constexpr int kFirstSupplier = 400000;

enum Series { Plain, CustomerInvoice, SupplierInvoice, CustomerPayment, SupplierPayment, SeriesCount };
const char* const kSeriesNames[] = {"plain booking", "customer invoice", "supplier invoice", "customer payment",
                                    "supplier payment"};

struct Figure {
    double engineUs = 0;  // CPU time per booking
    double floorUs = 0;
    double engineWallUs = 0;
    double floorWallUs = 0;
};
using Figures = std::array<Figure, SeriesCount>;

std::map<int, Figures>& perBooking()  // partners -> figures per series, µs per booking
{
    static std::map<int, Figures> m;
    return m;
}

struct InitFigure {
    double firstMs = 0;  // filling both account pickers from the chart
    double againMs = 0;  // Init for the next run of entries, the chart unchanged
};
std::map<int, InitFigure>& initTimes()
{
    static std::map<int, InitFigure> m;
    return m;
}

// Partners as the partner window stores them: with their account row and the
// "settled" picture in both status columns.
// CPU seconds of this thread: on a machine shared with other builds the wall
// clock mostly measures the others; waits for the disk are not counted.
double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void addPartners(int n)
{
    Connection& db = App().UniDBConnection1;
    const QByteArray settled = StatusIconBytes(App().StartDir, StatusIcon::Nothing);
    if (settled.isEmpty())
        throw std::runtime_error("the status pictures are missing");
    Transaction tx(db);
    Query d(db, QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, MahnenNach, StatusVerbuchen, StatusMahnen) "
                               "VALUES (:n, :name, 'CHF', 30, :icon, :icon)"));
    Query c(db, QStringLiteral("INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, MahnenNach, StatusVerbuchen, StatusMahnen) "
                               "VALUES (:n, :name, 'CHF', 30, :icon, :icon)"));
    Query k(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (:n, :name, 6)"));
    for (int i = 0; i < n; ++i) {
        for (const auto& [q, nr, name] : {std::tuple{&d, kFirstCustomer + i, QStringLiteral("Customer %1").arg(i)},
                                          std::tuple{&c, kFirstSupplier + i, QStringLiteral("Supplier %1").arg(i)}}) {
            q->reset();
            q->bind(QStringLiteral("n"), nr).bind(QStringLiteral("name"), name).bind(QStringLiteral("icon"), settled);
            q->exec();
            k.reset();
            k.bind(QStringLiteral("n"), nr).bind(QStringLiteral("name"), name);
            k.exec();
        }
    }
    tx.commit();
}

// What one series changed in the books, to do again with plain SQL.
struct Changes {
    std::map<QString, TableRows> inserted;                  // table -> rows added
    std::map<QString, std::vector<std::int64_t>> deleted;   // item table -> OP_Nr removed
    // partner table -> (number, StatusVerbuchen, StatusMahnen) rewritten
    std::map<QString, std::vector<std::array<SqlValue, 3>>> icons;
};

const QStringList kWrittenTables = {QStringLiteral("BUCHUNG"), QStringLiteral("KONTOPOSITION"),
                                    QStringLiteral("DEBITOREN_OP"), QStringLiteral("KREDITOREN_OP")};

std::int64_t maxRowid(Connection& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM ") + table).toVariant().toLongLong();
}

std::set<std::int64_t> itemNumbers(Connection& db, const QString& table)
{
    std::set<std::int64_t> s;
    Query q(db, QStringLiteral("SELECT OP_Nr FROM ") + table);
    while (q.next())
        s.insert(q.integer(QStringLiteral("OP_Nr")));
    return s;
}

struct PartnerIcons {
    QString table, key;
    std::map<int, std::pair<QByteArray, QByteArray>> byNr;
};

PartnerIcons readIcons(Connection& db, const QString& table, const QString& key, const std::set<int>& partners)
{
    PartnerIcons p{table, key, {}};
    Query q(db, QStringLiteral("SELECT StatusVerbuchen, StatusMahnen FROM %1 WHERE %2 = :n").arg(table, key));
    for (int nr : partners) {
        q.reset();
        q.bind(QStringLiteral("n"), nr);
        if (q.next())
            p.byNr[nr] = {q.blob(QStringLiteral("StatusVerbuchen")), q.blob(QStringLiteral("StatusMahnen"))};
    }
    q.reset();
    return p;
}

void insertRow(Query& q, const std::vector<SqlValue>& row)
{
    q.reset();
    for (int i = 0; i < int(row.size()); ++i)
        q.bind(i + 1, row[size_t(i)]);
    q.exec();
}

// Writes `c` with prepared statements, as the cheapest program could, booking
// by booking as the engine wrote it: each entry's item deleted, then its rows,
// so that the floor touches the pages in the same order.
void replayPlain(Connection& db, const Changes& c)
{
    struct Writer {
        std::unique_ptr<Query> q;
        const std::vector<std::vector<SqlValue>>* rows = nullptr;
        std::size_t perEntry = 0;
    };
    std::vector<Writer> inserts;
    for (const auto& [table, rows] : c.inserted) {
        if (rows.rows.empty())
            continue;
        QStringList params;
        for (int i = 0; i < rows.columns.size(); ++i)
            params << QStringLiteral("?");
        inserts.push_back({std::make_unique<Query>(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                           .arg(table, rows.columns.join(QStringLiteral(", ")),
                                                                params.join(QStringLiteral(", ")))),
                           &rows.rows, rows.rows.size() % kBookings == 0 ? rows.rows.size() / kBookings : 0});
    }
    std::vector<std::pair<std::unique_ptr<Query>, const std::vector<std::int64_t>*>> deletes;
    for (const auto& [table, numbers] : c.deleted) {
        if (numbers.size() != size_t(kBookings))
            throw std::runtime_error("a bench series deleted other than one item per entry");
        deletes.emplace_back(std::make_unique<Query>(db, QStringLiteral("DELETE FROM %1 WHERE OP_Nr = ?").arg(table)), &numbers);
    }
    for (std::size_t i = 0; i < std::size_t(kBookings); ++i) {
        for (auto& [q, numbers] : deletes) {
            q->reset();
            q->bind(1, SqlValue((*numbers)[i]));
            q->exec();
        }
        for (Writer& w : inserts)
            for (std::size_t r = i * w.perEntry; r < (i + 1) * w.perEntry; ++r)
                insertRow(*w.q, (*w.rows)[r]);
    }
    // Tables whose rows do not come evenly per entry follow in one go.
    for (Writer& w : inserts)
        if (w.perEntry == 0)
            for (const auto& row : *w.rows)
                insertRow(*w.q, row);
    for (const auto& [table, rows] : c.icons) {
        const QString key = table == QLatin1String("DEBITOREN") ? QStringLiteral("Debitor_Nr") : QStringLiteral("Kreditor_Nr");
        Query q(db, QStringLiteral("UPDATE %1 SET StatusVerbuchen = ?, StatusMahnen = ? WHERE %2 = ?").arg(table, key));
        for (const auto& r : rows) {
            q.reset();
            q.bind(1, r[1]);
            q.bind(2, r[2]);
            q.bind(3, r[0]);
            q.exec();
        }
    }
}

// Posts kBookings entries made by `entry` in one transaction and returns the
// engine's µs per booking; then undoes them and writes the same changes with
// plain SQL, which stay, and returns that floor beside it.
Figure measure(TBuchungsErfassung& engine, int partners, const std::function<TBuchungsErfassung::Entry(int)>& entry,
               const std::function<int(int)>& partnerOf)
{
    Connection& db = App().UniDBConnection1;
    std::map<QString, std::int64_t> before;
    for (const QString& t : kWrittenTables)
        before[t] = maxRowid(db, t);
    const auto dItems = itemNumbers(db, QStringLiteral("DEBITOREN_OP"));
    const auto kItems = itemNumbers(db, QStringLiteral("KREDITOREN_OP"));
    std::set<int> touched;
    for (int i = 0; i < kBookings; ++i)
        touched.insert(partnerOf(i));
    const PartnerIcons dIcons = readIcons(db, QStringLiteral("DEBITOREN"), QStringLiteral("Debitor_Nr"), touched);
    const PartnerIcons kIcons = readIcons(db, QStringLiteral("KREDITOREN"), QStringLiteral("Kreditor_Nr"), touched);
    (void)partners;

    Figure f;
    Changes c;
    {
        Transaction tx(db);
        const double start = Now();
        const double cpu = CpuNow();
        for (int i = 0; i < kBookings; ++i) {
            const auto r = engine.post(entry(i));
            if (!r.posted)
                throw std::runtime_error("a bench booking was refused: " + r.message.toStdString());
        }
        f.engineUs = (CpuNow() - cpu) / kBookings * 1e6;
        f.engineWallUs = (Now() - start) / kBookings * 1e6;

        for (const QString& t : kWrittenTables)
            c.inserted[t] = CaptureRows(db, t, before[t]);
        for (const auto& [table, old] : {std::pair{QStringLiteral("DEBITOREN_OP"), &dItems},
                                         std::pair{QStringLiteral("KREDITOREN_OP"), &kItems}}) {
            const auto now = itemNumbers(db, table);
            for (std::int64_t nr : *old)
                if (!now.count(nr))
                    c.deleted[table].push_back(nr);
        }
        for (const PartnerIcons* was : {&dIcons, &kIcons}) {
            const PartnerIcons now = readIcons(db, was->table, was->key, touched);
            for (const auto& [nr, icons] : now.byNr)
                if (was->byNr.at(nr) != icons)
                    c.icons[was->table].push_back({SqlValue(nr), SqlValue(icons.first), SqlValue(icons.second)});
        }
        tx.rollback();
    }
    {
        Transaction tx(db);
        const double start = Now();
        const double cpu = CpuNow();
        replayPlain(db, c);
        f.floorUs = (CpuNow() - cpu) / kBookings * 1e6;
        f.floorWallUs = (Now() - start) / kBookings * 1e6;
        tx.commit();
    }
    return f;
}

int customerOf(int i, int partners) { return kFirstCustomer + (i * 7919) % partners; }
int supplierOf(int i, int partners) { return kFirstSupplier + (i * 7919) % partners; }
Money invoiced(int i) { return Money::fromCents(10810 + i % 1000); }

void BM_PostingAsPartnersGrow(benchmark::State& state)
{
    const int partners = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        BenchBooks books(QStringLiteral("Partners%1").arg(partners));
        addPartners(partners);
        // The partners' pages reach the disk now, not while the first series is timed.
        {
            const int fd = ::open(App().AktBuchhaltung.DBPath.toLocal8Bit().constData(), O_RDONLY);
            const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!synced)
                throw std::runtime_error("the bench books could not be written to disk");
        }
        LoadInCS(App());
        LoadInEroeffnungList(App());
        TBuchungsErfassung engine(App());
        engine.cxCheckBox1.Checked = false;
        InitFigure init;
        double t0 = Now();
        engine.Init();
        init.firstMs = (Now() - t0) * 1e3;
        t0 = Now();
        engine.Init();
        init.againMs = (Now() - t0) * 1e3;
        initTimes()[partners] = init;
        engine.FormShow();
        const QDate day(2026, 1, 1);
        Figures fig;
        auto none = [](int) { return 0; };
        auto customer = [partners](int i) { return customerOf(i, partners); };
        auto supplier = [partners](int i) { return supplierOf(i, partners); };
        fig[Plain] = measure(engine, partners, [&](int i) {
            TBuchungsErfassung::Entry e;
            e.BelegDatum = day.addDays(i % 365);
            e.Text = QStringLiteral("Bench booking");
            e.Beleg_Nr = QStringLiteral("P%1").arg(i);
            e.SollKonto_Nr = i % 2 ? 6500 : 1020;
            e.HabenKonto_Nr = i % 2 ? 1020 : 3200;
            e.BasisBetrag = Money::fromCents(4550 + i % 700);
            return e;
        }, none);
        fig[CustomerInvoice] = measure(engine, partners, [&](int i) {
            TBuchungsErfassung::Entry e;
            e.BelegDatum = day.addDays(i % 365);
            e.Text = QStringLiteral("Invoice");
            e.Beleg_Nr = QStringLiteral("R%1").arg(i);
            e.SollKonto_Nr = customerOf(i, partners);
            e.HabenKonto_Nr = 3200;
            e.MwSt_Code = QStringLiteral("UN81");
            e.BasisBetrag = invoiced(i);
            return e;
        }, customer);
        fig[SupplierInvoice] = measure(engine, partners, [&](int i) {
            TBuchungsErfassung::Entry e;
            e.BelegDatum = day.addDays(i % 365);
            e.Text = QStringLiteral("Supplier invoice");
            e.Beleg_Nr = QStringLiteral("K%1").arg(i);
            e.SollKonto_Nr = 4200;
            e.HabenKonto_Nr = supplierOf(i, partners);
            e.MwSt_Code = QStringLiteral("VM81");
            e.BasisBetrag = invoiced(i);
            return e;
        }, supplier);
        fig[CustomerPayment] = measure(engine, partners, [&](int i) {
            TBuchungsErfassung::Entry e;
            e.BelegDatum = day.addDays(i % 365 + 20);
            e.Text = QStringLiteral("Payment");
            e.Beleg_Nr = QStringLiteral("Z%1").arg(i);
            e.OPBeleg_Nr = QStringLiteral("R%1").arg(i);
            e.SollKonto_Nr = 1020;
            e.HabenKonto_Nr = customerOf(i, partners);
            e.BasisBetrag = invoiced(i);
            e.StateDiscount = false;
            return e;
        }, customer);
        fig[SupplierPayment] = measure(engine, partners, [&](int i) {
            TBuchungsErfassung::Entry e;
            e.BelegDatum = day.addDays(i % 365 + 20);
            e.Text = QStringLiteral("Supplier payment");
            e.Beleg_Nr = QStringLiteral("Y%1").arg(i);
            e.OPBeleg_Nr = QStringLiteral("K%1").arg(i);
            e.SollKonto_Nr = supplierOf(i, partners);
            e.HabenKonto_Nr = 1020;
            e.BasisBetrag = invoiced(i);
            e.StateDiscount = false;
            return e;
        }, supplier);
        // Every payment settled its item exactly: nothing may be left open.
        const auto left = App().UniDBConnection1.scalar(QStringLiteral(
            "SELECT (SELECT count(*) FROM DEBITOREN_OP) + (SELECT count(*) FROM KREDITOREN_OP)")).toVariant().toLongLong();
        if (left != 0)
            throw std::runtime_error("bench payments left open items");
        engine.FormClose();
        state.ResumeTiming();
        for (int s = 0; s < SeriesCount; ++s) {
            state.counters[QStringLiteral("s%1_us").arg(s).toStdString()] = fig[size_t(s)].engineUs;
            state.counters[QStringLiteral("s%1_floor_us").arg(s).toStdString()] = fig[size_t(s)].floorUs;
        }
        perBooking()[partners] = fig;
    }
}

void BM_PostingAsPartnersGrowSummary(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& [partners, init] : initTimes())
            AddSummaryLine(QStringLiteral("engine Init with %1 customers and %1 suppliers: %2 ms filling the pickers, "
                                          "%3 ms for the next run with the chart unchanged (goal: the next run "
                                          "refills nothing, flat in the partners)")
                               .arg(partners)
                               .arg(init.firstMs, 0, 'f', 1)
                               .arg(init.againMs, 0, 'f', 2));
        const auto& m = perBooking();
        const auto base = m.find(100);
        for (const auto& [partners, fig] : m)
            for (int s = 0; s < SeriesCount; ++s) {
                const Figure& f = fig[size_t(s)];
                QString growth;
                if (base != m.end() && partners != 100) {
                    const Figure& b = base->second[size_t(s)];
                    growth = QStringLiteral(" (engine beyond floor %1 us, at 100 partners %2 us, x%3 of 100 partners; "
                                            "goal the same cost as at 100)")
                                 .arg(f.engineUs - f.floorUs, 0, 'f', 0)
                                 .arg(b.engineUs - b.floorUs, 0, 'f', 0)
                                 .arg(f.engineUs / b.engineUs, 0, 'f', 2);
                }
                AddSummaryLine(QStringLiteral("%1 customers and %1 suppliers: %2 %3 us CPU per booking (plain-SQL floor %4 us; "
                                              "wall %5 us, floor %6 us)%7")
                                   .arg(partners)
                                   .arg(QString::fromLatin1(kSeriesNames[s]))
                                   .arg(f.engineUs, 0, 'f', 0)
                                   .arg(f.floorUs, 0, 'f', 0)
                                   .arg(f.engineWallUs, 0, 'f', 0)
                                   .arg(f.floorWallUs, 0, 'f', 0)
                                   .arg(growth));
            }
        PrintSummary();
    }
}

}  // namespace

BENCHMARK(BM_PostingAsPartnersGrow)->Arg(100)->Arg(22000)->Arg(110000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostingAsPartnersGrowSummary)->Iterations(1);
