// The year-end close of books with 100,000 bookings, 2,000 customers and 1,000
// suppliers with open items, against a plain byte copy of the same file. The
// books are built once through the engine and kept under /tmp, keyed by the
// template they were built from.

#include "books/BooksLifecycle.h"
#include "books/YearEndClose.h"
#include "data/FileCopy.h"
#include "platform/AppContext.h"
#include "support/TestBooks.h"
#include "support/YearEndBooks.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {
// kBookings is the total count in BUCHUNG, including the bookings PostYear already made.
constexpr int kBookings = 100000;
constexpr int kCustomers = 2000;
constexpr int kSuppliers = 1000;

QString templateKey()
{
    QFile f(TestEnv::builtTemplate());
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("none");
    // Twelve hex digits of the template's SHA-256 go into the cache file name, so a rebuilt
    // template makes a new cache. An unreadable template gives the key "none".
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().left(12));
}

void buildBooks(const QString& target)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Bench2026"));
    AppContext& app = App();
    Connection& db = app.UniDBConnection1;
    {
        Transaction tx(db);
        Query d(db, QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SKONTOSATZ, SKONTOTAGE, MahnenNach) "
                                   "VALUES (:n, :name, 'CHF', 2, 10, 30)"));
        Query k(db, QStringLiteral("INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, SKONTOSATZ, SKONTOTAGE, MahnenNach) "
                                   "VALUES (:n, :name, 'CHF', 2, 10, 30)"));
        Query konto(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (:n, :name, 6)"));
        // Each partner also gets a KONTO row with the same number and name. The reused queries are
        // reset before rebinding.
        auto add = [&](Query& q, int nr, const QString& name) {
            for (Query* s : {&q, &konto}) {
                s->reset();
                s->bind(QStringLiteral("n"), nr);
                s->bind(QStringLiteral("name"), name);
                s->exec();
            }
        };
        for (int i = 0; i < kCustomers; ++i)
            add(d, 110000 + i, QStringLiteral("Customer %1").arg(i));
        for (int i = 0; i < kSuppliers; ++i)
            add(k, 210000 + i, QStringLiteral("Supplier %1").arg(i));
        tx.commit();
    }
    YearEnd::PostYear(app, 0);  // the fixture's own partners, EUR bank and composed booking
    auto ready = YearEnd::ReadyEngine(app);
    TBuchungsErfassung& engine = *ready;
    Transaction tx(db);
    // Counting the existing bookings makes the loop only top up to kBookings.
    const int posted = int(db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toLongLong());
    for (int i = posted; i < kBookings; ++i) {
        // Days stay at 28 or below, so each date is valid in every month. For example, i=30 gives
        // 3 Mar.
        const QDate date(2026, 1 + i % 12, 1 + i % 28);
        const QString beleg = QStringLiteral("B%1").arg(i);
        // The first kCustomers iterations book one invoice to each customer in turn: i=posted hits
        // 110000. The next kSuppliers iterations hit one supplier each. The rest alternate between
        // 1020/3200 and 4000/1020 by parity.
        if (i < kCustomers + posted)
            YearEnd::Post(engine, date, 110000 + (i - posted), 3200, 500 + i % 300, beleg);
        else if (i < kCustomers + kSuppliers + posted)
            YearEnd::Post(engine, date, 4000, 210000 + (i - posted - kCustomers), 200 + i % 100, beleg);
        else if (i % 2 == 0)
            YearEnd::Post(engine, date, 1020, 3200, 100 + i % 1000, beleg);
        else
            YearEnd::Post(engine, date, 4000, 1020, 50 + i % 500, beleg);
    }
    engine.FormClose();
    // Balances are updated inside the same transaction, so they are committed together with the
    // bookings.
    UpdateSaldos(db);
    tx.commit();
    // The books are closed before the database file is copied to the cache.
    sbCloseClick(app, env.form);
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!CopyFile(env.paths.inData(QStringLiteral("Bench2026.db")), target))
        throw std::runtime_error("cannot cache the bench books");
}

QString cachedBooks()
{
    // The path is computed once per process. The books are built only when no books file exists at
    // that path, and the path includes both the booking count and the template key.
    static const QString path = QStringLiteral("/tmp/merovant-bench/yearend-%1-%2.db").arg(kBookings).arg(templateKey());
    if (!IsBooksFile(path))
        buildBooks(path);
    return path;
}

void BM_YearEndClose(benchmark::State& state)
{
    // Any build of the cache happens here, outside the timed loop.
    const QString cached = cachedBooks();
    for (auto _ : state) {
        state.PauseTiming();
        {
            TestEnv env;
            const QString books = env.paths.inData(QStringLiteral("Bench2026.db"));
            // Every iteration closes a fresh copy of the same cached books, so each close starts
            // from the same state.
            CopyFile(cached, books);
            // The queued file answer is used by the open. The name queued next is used by the
            // close.
            env.ui.fileAnswers.push_back(books);
            if (!SpeedButton_Open_Click(App(), env.form, BooksHooks{}))
                throw std::runtime_error("cannot open the bench books");
            env.ui.inputAnswers.push_back(QStringLiteral("Bench2027"));
            YearEndHooks hooks;
            // These hooks fill the distribution and new-phase dialogs that the close shows.
            hooks.showNewPeriod = [](DistributionModel& d) { YearEnd::DistributeToAnnualProfit(d); };
            hooks.showNewPhase = [](NewPhaseModel& d) { YearEnd::EnterYear2027(d); };
            // Only the close itself is timed. Opening, checking and counting run while paused.
            state.ResumeTiming();
            const bool ok = NeueBuchungsperiode1Click(App(), env.form, hooks);
            state.PauseTiming();
            if (!ok)
                throw std::runtime_error(("the close failed: " + env.ui.lastMessage()).toStdString());
            // The count is read from the books left open after the close.
            state.counters["opening_bookings"] =
                double(App().UniDBConnection1.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toLongLong());
        }
        state.ResumeTiming();
    }
}

// The floor: copying the same file byte by byte.
void BM_CopyBooksFile(benchmark::State& state)
{
    const QString cached = cachedBooks();
    for (auto _ : state) {
        state.PauseTiming();
        TestEnv env;
        const QString target = env.paths.inData(QStringLiteral("Copy.db"));
        // Only the copy is timed. Removing the target runs paused.
        state.ResumeTiming();
        if (!CopyFile(cached, target))
            throw std::runtime_error("copy failed");
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_YearEndClose)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBooksFile)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
