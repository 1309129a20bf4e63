// Backup and restore of a folder of about 100 MB (four large files and 1,000
// small ones) beside a plain libzip loop with the same settings (fastest deflate,
// AES-128), each run in this process: the goal is at least 0.8 of the loop's rate
// without holding a whole file in memory.
//
// Restore of books with a million bookings, the folder's only file, beside a plain
// libzip extraction of the same archive (goal: within 1.1 times its time), and the
// update backup after the books changed beside a plain libzip replacement of the
// entry (goal: no second full read, so about 1.0 times).

#include "JournalBooks.h"

#include "platform/Archive.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// Our archive and all three plain libzip loops use this one password, so each encrypts and
// decrypts its entries the same way.
const QByteArray kPassword = QByteArrayLiteral("bench-password");

// Builds the backup source: four 23 MiB files and 1,000 files of 8 KiB spread over 20 subfolders,
// about 100 MB in all; the fixed seed gives the same content on every run.
void makeFolder(const QString& dir)
{
    std::mt19937 random(7);
    auto write = [&](const QString& path, qint64 size) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the bench folder");
        // One 1 MiB chunk is refilled with fresh letters on each pass; the last write is cut to
        // what is left, so a 23 MiB file takes exactly 23 passes and an 8 KiB file writes only
        // 8,192 bytes of a single pass.
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 left = size; left > 0; left -= chunk.size()) {
            // Sixteen letters carry 4 bits in each 8-bit byte, which is where the halving comes
            // from.
            for (char& c : chunk)
                c = char('a' + random() % 16);  // compresses to about half, as ledgers and text do
            f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
        }
    };
    for (int i = 0; i < 4; ++i)
        write(dir + QStringLiteral("/large%1.db").arg(i), 23LL << 20);
    for (int i = 0; i < 1000; ++i)
        write(dir + QStringLiteral("/small/%1/file%2.txt").arg(i % 20).arg(i), 8 * 1024);
}

// The same archive written by the plainest libzip loop.
void plainBackup(const QString& source, const QString& archive)
{
    // Neither the open nor the adds are checked; libzip reads the sources and writes the archive
    // only at zip_close, so that call holds nearly all of the timed work.
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    const QDir base(source);
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        zip_source_t* src = zip_source_file(z, QFile::encodeName(path).constData(), 0, -1);
        const zip_int64_t i = zip_file_add(z, base.relativeFilePath(path).toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        // Level 1 is deflate's fastest setting, matching the settings the benchmark compares
        // against.
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
        zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_128, kPassword.constData());
    }
    if (zip_close(z) != 0)
        throw std::runtime_error("plain backup failed");
}

void plainRestore(const QString& archive, const QString& target)
{
    int code = 0;
    // Reads in 64 KiB pieces and creates each file's folder before writing, since entries sit in
    // subfolders of the source.
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        // Entries that end in a slash are folders and have nothing to extract.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        const QString path = target + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        zip_file_t* f = zip_fopen_index_encrypted(z, zip_uint64_t(i), 0, kPassword.constData());
        for (zip_int64_t got; (got = zip_fread(f, buffer.data(), buffer.size())) > 0;)
            out.write(buffer.data(), got);
        zip_fclose(f);
    }
    // zip_discard closes the read-only archive without writing anything back.
    zip_discard(z);
}

// The plainest extraction of every file entry with libzip: read in 1 MiB pieces,
// written with write(2), nothing checked, nothing synced.
void plainExtract(const QString& archive, const QString& target)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!z)
        throw std::runtime_error("plain extraction cannot open the archive");
    std::vector<char> buffer(1 << 20);
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // No folder is created here, so this extraction fits only archives whose files sit at the
        // top level, as the books archive's single Books.db does.
        const int fd = ::open(QFile::encodeName(target + QLatin1Char('/') + name).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        zip_file_t* f = zip_fopen_index_encrypted(z, zip_uint64_t(i), 0, kPassword.constData());
        if (fd < 0 || !f)
            throw std::runtime_error("plain extraction failed");
        for (zip_int64_t got; (got = zip_fread(f, buffer.data(), buffer.size())) > 0;)
            if (::write(fd, buffer.data(), size_t(got)) != got)
                throw std::runtime_error("plain extraction cannot write");
        zip_fclose(f);
        ::close(fd);
    }
    zip_discard(z);
}

// The plainest update of one entry: replaced from its file, no password check.
void plainReplace(const QString& archive, const QString& file, const char* entry)
{
    int code = 0;
    // Flags 0 open the existing archive for change without truncating it.
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), 0, &code);
    // -1 when the archive did not open or has no such entry; that leaves src null and makes the
    // chain below throw.
    const zip_int64_t i = z ? zip_name_locate(z, entry, 0) : -1;
    zip_source_t* src = i >= 0 ? zip_source_file(z, QFile::encodeName(file).constData(), 0, -1) : nullptr;
    // The chain stops at the first failure; zip_close is where the new entry is compressed,
    // encrypted and written.
    if (!src || zip_file_replace(z, zip_uint64_t(i), src, 0) != 0
        || zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1) != 0
        || zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_128, kPassword.constData()) != 0
        || zip_close(z) != 0)
        throw std::runtime_error("plain replacement failed");
}

// QFile::copy does not overwrite an existing target, so the old file is removed first.
void copyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy the bench file");
}

// Times our restore and update backup of the million-booking books against plain libzip, three
// rounds each, and reports best times, per-round ratios and peak memory.
void BM_RestoreAndUpdateMillionBookings(benchmark::State& state)
{
    const QString cached = CachedJournalBooks(1000000);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Data"));
    QDir().mkpath(source);
    const QString books = source + QStringLiteral("/Books.db");
    copyOver(cached, books);
    // Bytes over 2^20, for the MB shown in the summary line.
    const double mb = double(QFileInfo(books).size()) / (1 << 20);
    const QString archive = dir.filePath(QStringLiteral("Daten.fxc"));
    // The first backup is made once, outside the timing; every restore and every update round
    // starts from this archive.
    if (!Archive::Backup(source, archive, kPassword).ok)
        throw std::runtime_error("backup failed");
    const QString work = dir.filePath(QStringLiteral("work.fxc"));
    constexpr int kRounds = 3;
    for (auto _ : state) {
        double total = 0;
        // Restore beside the plain extraction, in turns, each into an empty folder.
        QStringList ratios;
        double best = 0, bestPlain = 0, restorePeak = 0;
        for (int round = 0; round < kRounds; ++round) {
            const QString ours = dir.filePath(QStringLiteral("ours%1").arg(round));
            const QString plain = dir.filePath(QStringLiteral("plain%1").arg(round));
            QDir().mkpath(ours);
            QDir().mkpath(plain);
            // The resident size is read before the peak is reset, so peak minus this value is the
            // growth caused by the restore.
            const double memBefore = ProcessMemory().rssMB;
            ResetPeakMemory();
            double start = Now();
            if (!Archive::Restore(archive, ours, kPassword).ok)
                throw std::runtime_error("restore failed");
            const double restore = Now() - start;
            restorePeak = std::max(restorePeak, ProcessMemory().peakMB - memBefore);
            start = Now();
            plainExtract(archive, plain);
            const double plainR = Now() - start;
            total += restore;
            ratios << QString::number(restore / plainR, 'f', 2);
            // Round 0 seeds the best times; the later rounds keep the minimum.
            best = round == 0 ? restore : std::min(best, restore);
            bestPlain = round == 0 ? plainR : std::min(bestPlain, plainR);
            // Both folders are removed so that each round extracts into empty folders again.
            QDir(ours).removeRecursively();
            QDir(plain).removeRecursively();
        }
        // The goal ratio is best over bestPlain, e.g. 2.2 s against 2.0 s gives 1.10, just within
        // the goal.
        AddSummaryLine(QStringLiteral("restore of books with 1,000,000 bookings (%1 MB): best %2 s, plain libzip "
                                      "extraction best %3 s, %4 of it (goal <= 1.1); per round %5; peak +%6 MB")
                           .arg(mb, 0, 'f', 0)
                           .arg(best, 0, 'f', 2)
                           .arg(bestPlain, 0, 'f', 2)
                           .arg(best / bestPlain, 0, 'f', 2)
                           .arg(ratios.join(QStringLiteral(", ")))
                           .arg(restorePeak, 0, 'f', 0));

        // The books changed since the backup: the update replaces their entry.
        ratios.clear();
        for (int round = 0; round < kRounds; ++round) {
            // Each round moves the modification time further ahead (60, 120, 180 s), so the books
            // never match the time stored at backup; the check below requires exactly one replaced
            // entry.
            const QDateTime later = QDateTime::currentDateTime().addSecs(60 * (round + 1));
            QFile touched(books);
            // setFileTime needs an open file, hence the ReadWrite open with nothing written.
            if (!touched.open(QIODevice::ReadWrite) || !touched.setFileTime(later, QFileDevice::FileModificationTime))
                throw std::runtime_error("cannot date the books");
            touched.close();
            // The archive is copied afresh before each timed run, so ours and the plain
            // replacement both start from the same original backup.
            copyOver(archive, work);
            double start = Now();
            const Archive::BackupResult b = Archive::Backup(source, work, kPassword);
            const double update = Now() - start;
            if (!b.ok || b.replaced != 1)
                throw std::runtime_error("update backup failed");
            copyOver(archive, work);
            start = Now();
            plainReplace(work, books, "Books.db");
            const double plainU = Now() - start;
            total += update;
            ratios << QStringLiteral("%1 s / %2 s = %3").arg(update, 0, 'f', 2).arg(plainU, 0, 'f', 2).arg(update / plainU, 0, 'f', 2);
        }
        AddSummaryLine(QStringLiteral("update backup of the changed books: ours / plain libzip replacement per round "
                                      "%1 (goal about 1.0: no second full read)")
                           .arg(ratios.join(QStringLiteral(", "))));
        // Only our restore and update times make up the reported iteration time; the plain libzip
        // times serve only for the ratios.
        state.SetIterationTime(total);
    }
}
// One iteration with manual time: the folders and books are large, and the timing set by
// SetIterationTime leaves out the setup.
BENCHMARK(BM_RestoreAndUpdateMillionBookings)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BackupAndRestore(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    makeFolder(source);
    // 4 × 23 + 1000 × 8 / 1024 = 92 + 7.8 ≈ 100 MB, matching what makeFolder writes.
    const double mb = 4 * 23 + 1000 * 8.0 / 1024;
    for (auto _ : state) {
        const QString ours = dir.filePath(QStringLiteral("ours.fxc"));
        const QString plain = dir.filePath(QStringLiteral("plain.fxc"));
        ResetPeakMemory();
        const double memBefore = ProcessMemory().rssMB;
        double start = Now();
        if (!Archive::Backup(source, ours, kPassword).ok)
            throw std::runtime_error("backup failed");
        const double backup = Now() - start;
        // Growth over the resident size measured before the backup.
        const double backupPeak = ProcessMemory().peakMB - memBefore;
        start = Now();
        plainBackup(source, plain);
        const double plainB = Now() - start;

        const QString restoredOurs = dir.filePath(QStringLiteral("restored-ours"));
        const QString restoredPlain = dir.filePath(QStringLiteral("restored-plain"));
        // Only our restore target is created here; plainRestore makes its own folders file by
        // file.
        QDir().mkpath(restoredOurs);
        ResetPeakMemory();
        start = Now();
        if (!Archive::Restore(ours, restoredOurs, kPassword).ok)
            throw std::runtime_error("restore failed");
        const double restore = Now() - start;
        // This is measured against the same memBefore taken before the backup, after the peak was
        // reset again.
        const double restorePeak = ProcessMemory().peakMB - memBefore;
        start = Now();
        plainRestore(plain, restoredPlain);
        const double plainR = Now() - start;
        // The iteration time is our backup plus our restore; the plain runs are excluded.
        state.SetIterationTime(backup + restore);
        AddSummaryLine(QStringLiteral("backup of %1 MB: %2 MB/s (plain libzip loop %3 MB/s, %4 of it; goal >= 0.8), "
                                      "peak +%5 MB")
                           .arg(mb, 0, 'f', 0)
                           .arg(mb / backup, 0, 'f', 1)
                           .arg(mb / plainB, 0, 'f', 1)
                           .arg(plainB / backup, 0, 'f', 2)
                           .arg(backupPeak, 0, 'f', 0));
        AddSummaryLine(QStringLiteral("restore of %1 MB: %2 MB/s (plain libzip loop %3 MB/s, %4 of it; goal >= 0.8), "
                                      "peak +%5 MB")
                           .arg(mb, 0, 'f', 0)
                           .arg(mb / restore, 0, 'f', 1)
                           .arg(mb / plainR, 0, 'f', 1)
                           .arg(plainR / restore, 0, 'f', 2)
                           .arg(restorePeak, 0, 'f', 0));
    }
}
BENCHMARK(BM_BackupAndRestore)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
