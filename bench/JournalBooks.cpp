/*
 * Builds books with n bookings posted through the engine and keeps them as a cache file, reads
 * this process's resident memory from /proc, gives a steady clock, and gathers summary lines.
 * AddSummaryLine and PrintSummary share one static list of lines. RegisterSummaryBenchmark adds a
 * benchmark that runs `first`, then prints and empties that list, so it must be registered after
 * the benchmarks whose lines it should print.
 */
#include "JournalBooks.h"

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {
// Varied texts, accounts, VAT codes and amounts, so that sorting and filtering
// meet what real journals hold.
TBuchungsErfassung::Entry journalEntry(int i)
{
    struct Kind {
        int soll, haben;
        const char* code;
        const char* text;
    };
    static const Kind kinds[] = {
        {1020, 3200, "UN81", "Invoice customer"}, {6500, 1020, "", "Office supplies"}, {6000, 1020, "", "Rent office"},
        {4000, 1000, "", "Material purchase"},    {1000, 3200, "UN81", "Cash sale"},    {6500, 1000, "", "Bank fees"},
    };
    // The six kinds repeat every six entries: i = 7 takes kinds[1], office supplies with no VAT
    // code.
    const Kind& k = kinds[i % 6];
    TBuchungsErfassung::Entry e;
    e.BelegDatum = QDate(2026, 1, 1).addDays(i % 365);
    e.Text = QString::fromLatin1(k.text) + QLatin1Char(' ') + QString::number(i % 97);
    e.Beleg_Nr = QStringLiteral("B-%1").arg(i);
    e.SollKonto_Nr = k.soll;
    e.HabenKonto_Nr = k.haben;
    e.MwSt_Code = QString::fromLatin1(k.code);
    // The cast makes the product 64-bit, since i * 7919 passes the int range once i exceeds about
    // 271,000. Amounts run from 1000 to 500999 cents, e.g. i = 1 gives 8919 cents.
    e.BasisBetrag = Money::fromCents(1000 + std::int64_t(i) * 7919 % 500000);
    return e;
}

QStringList& summary()
{
    // A function-local static, so the list exists whenever a benchmark first adds to it.
    static QStringList lines;
    return lines;
}
}  // namespace

QString CachedJournalBooks(int n)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/merovant-bench");
    // The version names the entries journalEntry makes: change both together.
    const QString path = dir + QStringLiteral("/journal-v2-%1.db").arg(n);
    // A file only ever appears at `path` through the rename below, so if it exists it was fully
    // built.
    if (QFile::exists(path))
        return path;
    QDir().mkpath(dir);
    std::fprintf(stderr, "building books with %d bookings through the engine (once) ...\n", n);
    const double start = Now();
    QString built;
    {
        TestEnv env;
        built = env.createBooks(QStringLiteral("Bench"));
        LoadInEroeffnungList(App());
        TBuchungsErfassung engine(App());
        engine.cxCheckBox1.Checked = false;
        engine.Init();
        engine.FormShow();
        // Commits every 20,000 bookings: n = 50,000 gives three transactions of 20,000, 20,000 and
        // 10,000.
        constexpr int Batch = 20000;
        for (int from = 0; from < n; from += Batch) {
            Transaction tx(App().UniDBConnection1);
            for (int i = from; i < std::min(n, from + Batch); ++i)
                if (!engine.post(journalEntry(i)).posted)
                    throw std::runtime_error("a bench booking was refused");
            tx.commit();
        }
        engine.FormClose();
        // The connection is closed before the copy so that the file is not still held open while
        // it is copied.
        App().UniDBConnection1.close();
        // Copying to a side file and renaming it means an interrupted copy leaves only the .part
        // file, which the next build removes.
        const QString tmp = path + QStringLiteral(".part");
        QFile::remove(tmp);
        if (!QFile::copy(built, tmp) || !QFile::rename(tmp, path))
            throw std::runtime_error("cannot write the cached books");
    }
    std::fprintf(stderr, "... built in %.1f s: %s\n", Now() - start, qPrintable(path));
    return path;
}

Memory ProcessMemory()
{
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string key;
    // Reads one key token per line; when it is one of the two wanted keys, the number after it in
    // kB is read and turned into MB, e.g. 204800 kB gives 200 MB.
    while (status >> key) {
        double kb = 0;
        if (key == "VmRSS:" && status >> kb)
            m.rssMB = kb / 1024.0;
        else if (key == "VmHWM:" && status >> kb)
            m.peakMB = kb / 1024.0;
        // Skips the rest of the line, so the next read starts at the next key.
        status.ignore(1 << 16, '\n');
    }
    return m;
}

void ResetPeakMemory()
{
    // "5" resets the peak resident size of the process to its current size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Now()
{
    // The epoch of steady_clock is unspecified, so only differences between two calls mean
    // anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AddSummaryLine(const QString& line) { summary() << line; }

void PrintSummary()
{
    for (const QString& l : summary())
        std::printf("%s\n", qPrintable(l));
    std::fflush(stdout);
    // Emptied after printing, so a later summary prints only lines added since.
    summary().clear();
}

void RegisterSummaryBenchmark(const char* name, const std::function<void()>& first)
{
    // `first` is captured by value, so the lambda keeps its own copy after this call returns.
    benchmark::RegisterBenchmark(name, [first](benchmark::State& state) {
        for (auto _ : state) {
            if (first)
                first();
            PrintSummary();
        }
    })->Iterations(1);
}
