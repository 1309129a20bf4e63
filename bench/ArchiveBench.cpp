// Backup and restore of a folder of about 100 MB (four large files and 1,000
// small ones) beside a plain libzip loop with the same settings (fastest deflate,
// AES-128), each run in this process: the goal is at least 0.8 of the loop's rate
// without holding a whole file in memory.

#include "JournalBooks.h"

#include "platform/Archive.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

const QByteArray kPassword = QByteArrayLiteral("bench-password");

void makeFolder(const QString& dir)
{
    std::mt19937 random(7);
    auto write = [&](const QString& path, qint64 size) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the bench folder");
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 left = size; left > 0; left -= chunk.size()) {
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
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    const QDir base(source);
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        zip_source_t* src = zip_source_file(z, QFile::encodeName(path).constData(), 0, -1);
        const zip_int64_t i = zip_file_add(z, base.relativeFilePath(path).toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
        zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_128, kPassword.constData());
    }
    if (zip_close(z) != 0)
        throw std::runtime_error("plain backup failed");
}

void plainRestore(const QString& archive, const QString& target)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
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
    zip_discard(z);
}

void BM_BackupAndRestore(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    makeFolder(source);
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
        const double backupPeak = ProcessMemory().peakMB - memBefore;
        start = Now();
        plainBackup(source, plain);
        const double plainB = Now() - start;

        const QString restoredOurs = dir.filePath(QStringLiteral("restored-ours"));
        const QString restoredPlain = dir.filePath(QStringLiteral("restored-plain"));
        QDir().mkpath(restoredOurs);
        ResetPeakMemory();
        start = Now();
        if (!Archive::Restore(ours, restoredOurs, kPassword).ok)
            throw std::runtime_error("restore failed");
        const double restore = Now() - start;
        const double restorePeak = ProcessMemory().peakMB - memBefore;
        start = Now();
        plainRestore(plain, restoredPlain);
        const double plainR = Now() - start;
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
