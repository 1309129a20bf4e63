#include "support/TestBooks.h"

#include "books/BooksLifecycle.h"
#include "books/ChartCache.h"
#include "core/LedgerChecks.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "platform/Csv.h"
#include "posting/BuchungsErfassung.h"
#include "posting/CsvBookingImport.h"

#include "support/CrashChild.h"

#include <QFile>
#include <cstdio>
#include <random>

// A bookings import killed at any moment leaves the books as they were before it
// or with everything the finished import posts: the file opens, every booking
// balances, and no part of the file is ever half imported.
namespace {

constexpr int kLines = 10000;
const QStringList kRoles = {"Datum", "Beleg", "Text", "Soll", "Haben", "Betrag"};

// Every hundredth line names an account the chart does not have and is skipped.
QByteArray importFile()
{
    QByteArray bytes = "Datum;Beleg;Text;Soll;Haben;Betrag\r\n";
    for (int i = 1; i <= kLines; ++i)
        bytes += QStringLiteral("%1.%2.2026;I-%3;Line %3;%4;1020;%5.%6\r\n")
                     .arg(1 + i % 28)
                     .arg(1 + i % 12)
                     .arg(i)
                     .arg(i % 100 == 0 ? 4711 : 6000)
                     .arg(10 + i % 90)
                     .arg(i % 100, 2, 10, QLatin1Char('0'))
                     .toUtf8();
    return bytes;
}
constexpr int kPosted = kLines - kLines / 100;

// Child side: imports the file into the books at `path`, reporting its start, every line and its end.
int importInChild(const QString& path, const QByteArray& file)
{
    AppContext& app = App();
    app.UniDBConnection1.open(path);
    LoadInCS(app);
    LoadInEroeffnungList(app);
    TBuchungsErfassung engine(app);
    CsvBookingImport importer(app, engine);
    CsvBookingImport::Options options;
    options.locale = QLocale(QLocale::German, QLocale::Switzerland);
    options.progress = [](int done, int) {
        ReportToParent(QStringLiteral("line %1").arg(done));
        return true;
    };
    ReportToParent(QStringLiteral("begin"));
    const CsvBookingImport::Result r = importer.run(CsvReader::parse(file), kRoles, options);
    ReportToParent(QStringLiteral("done"));
    return r.committed && r.posted == kPosted ? 0 : 2;
}

// Checks what the file holds and returns the number of the file's bookings in it.
int expectWholeBooks(const QString& path)
{
    EXPECT_TRUE(IsBooksFile(path));
    Connection db;
    db.open(path);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
    EXPECT_TRUE(LedgerBalances(db));
    // The balances belong to what was posted.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")).toVariant().toLongLong(),
              db.scalar(QStringLiteral("SELECT coalesce(sum(SHBasis), 0) FROM KONTOPOSITION WHERE Konto_Nr = 1020")).toVariant().toLongLong());
    return db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr LIKE 'I-%'")).toVariant().toInt();
}

TEST(CsvImportCrash, KilledAtCountedLinesTheBooksHoldNoneOrAllOfTheFile)
{
    TestEnv env;
    const QString master = env.createBooks(QStringLiteral("ImportCrash"));
    // Neither process may carry an open connection across the fork.
    App().UniDBConnection1.close();
    const QByteArray file = importFile();

    const QString work = env.paths.inData(QStringLiteral("ImportRun.db"));
    auto freshCopy = [&] {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(master, work));
    };

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);

    // One whole run posts every line but the skipped ones.
    freshCopy();
    const CrashRun whole = RunForkedCrashChild([&] { return importInChild(work, file); }, std::nullopt, random);
    ASSERT_TRUE(whole.exitedOk) << whole.err.constData();
    ASSERT_EQ(expectWholeBooks(work), kPosted);

    // The kill strikes after a drawn line, or (at kLines) in the import's tail or after it.
    std::uniform_int_distribution<int> line(0, kLines);
    for (int k = 0; k < 20; ++k) {
        freshCopy();
        const int killAt = line(random);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", kill " << k << " at line " << killAt);
        const CrashRun r = RunForkedCrashChild([&] { return importInChild(work, file); }, killAt, random);
        std::printf("kill %d: at line %d after %lld reported units\n", k, killAt, qlonglong(r.units.size()));
        ASSERT_TRUE(r.begun) << r.err.constData();
        ASSERT_FALSE(r.failed()) << r.err.constData();
        EXPECT_TRUE(r.units.size() == killAt || r.units.size() == killAt + 1) << r.units.size();
        const int posted = expectWholeBooks(work);
        EXPECT_TRUE(posted == 0 || posted == kPosted) << posted;
        if (r.units.size() < kLines) {
            EXPECT_EQ(posted, 0);
        }
        if (r.units.endsWith(QStringLiteral("done"))) {
            EXPECT_EQ(posted, kPosted);
        }
    }
}

}  // namespace
