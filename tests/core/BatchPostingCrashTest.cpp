/*
 * Kills a child process at random points while it posts a batch, to check that batch posting is
 * all or nothing. The test builds books with 1000 plain batch rows and 30 composed documents. For
 * each run it forks a child that opens a copy of the file, posts through BatchPosting and reports
 * begin, each row and done to the parent. The parent then reopens the file and checks its
 * integrity and the ledger balance. It also checks that every document sits in exactly one of
 * batch or bookings, and that composed documents were posted together or not at all.
 */
#include "support/TestBooks.h"

#include "books/ChartCache.h"
#include "core/LedgerChecks.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "data/Dataset.h"
#include "data/Keys.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"

#include "support/CrashChild.h"

#include <QFile>
#include <random>

// A posting killed at any moment leaves the books as they were before it or
// with the whole batch posted: the file opens, every booking balances, and every
// batch row is either posted or still in the batch, never both, never lost. A
// composed document is posted whole (summary booking, positions, merged open
// item, collapsed ledger rows) or still wholly in the batch.
namespace {

// Each plain document is a single batch row, inserted by the recursive script in the test body.
constexpr int kPlain = 1000;
// Composed documents: customer invoices over three revenue accounts, purchases over two expense accounts.
constexpr int kInvoices = 15;
constexpr int kPurchases = 15;
// Batch rows the child must post: 1000 + 3*15 + 2*15 = 1075.
constexpr int kRows = kPlain + 3 * kInvoices + 2 * kPurchases;
// Every plain row and composed document carries its own Beleg_Nr, so 1000 + 15 + 15 = 1030
// distinct document numbers span batch and bookings.
constexpr int kDocuments = kPlain + kInvoices + kPurchases;
// These match the DEBITOREN and KREDITOREN rows the test body inserts.
constexpr int kCustomer = 10100;
constexpr int kSupplier = 20100;

// Child side: posts the batch of the file at `path`, reporting its start, every
// replayed row and its end. Returns its exit code.
int postInChild(const QString& path)
{
    AppContext& app = App();
    app.UniDBConnection1.open(path);
    TBuchungsErfassung engine(app);
    BatchPosting posting(app, engine);
    BatchPosting::Options options;
    // Forwards the count of finished rows so the parent can time its kill; returning true lets the
    // posting go on.
    options.progress = [](int done, int) {
        ReportToParent(QStringLiteral("row %1").arg(done));
        return true;
    };
    ReportToParent(QStringLiteral("begin"));
    const BatchPosting::Result r = posting.bBookingOutClick(options);
    ReportToParent(QStringLiteral("done"));
    // A partial count gives exit code 2, which the parent does not count as a clean exit.
    return r.posted == kRows ? 0 : 2;
}

// One composed document: its number, how many batch rows it spans (3 for invoices, 2 for
// purchases), and whether the partner is a customer or a supplier.
struct ComposedCase {
    QString Beleg;
    int lines;
    bool invoice;
};

// Built fresh on each call so inserting and checking walk the same 30 documents in the same order:
// CI-1 to CI-15, then PU-1 to PU-15.
std::vector<ComposedCase> composedCases()
{
    std::vector<ComposedCase> cases;
    for (int i = 1; i <= kInvoices; ++i)
        cases.push_back({QStringLiteral("CI-%1").arg(i), 3, true});
    for (int i = 1; i <= kPurchases; ++i)
        cases.push_back({QStringLiteral("PU-%1").arg(i), 2, false});
    return cases;
}

// The composed documents as the entry windows leave them in the batch.
void addComposedDocuments(Connection& db)
{
    int day = 0;
    for (const ComposedCase& c : composedCases()) {
        // Each document gets its own date, one day after the previous one; with 30 documents the
        // modulo 200 never wraps.
        const QDate date = QDate(2026, 2, 1).addDays(day++ % 200);
        // Purchases use only the first two slots, so they book against 6000 and 6500 and never
        // 3600.
        const int accounts[3] = {c.invoice ? 3200 : 6000, c.invoice ? 3400 : 6500, 3600};
        for (int l = 0; l < c.lines; ++l) {
            // Each line takes a new CBuchung_Nr but shares the document's Beleg_Nr, which ties the
            // lines into one document.
            const int nr = GetNextID(db, QStringLiteral("CBUCHUNG"));
            // Invoices debit the customer and credit one account per line; purchases debit one
            // account per line and credit the supplier. Amounts grow by 100 cents per line: 10000,
            // 10100, 10200.
            InsertRow(db, QStringLiteral("CBUCHUNG"),
                      {{QStringLiteral("CBuchung_Nr"), nr},
                       {QStringLiteral("Split"), 1},
                       {QStringLiteral("BelegDatum"), date},
                       {QStringLiteral("BuchungsDatum"), QDate(2026, 12, 16)},
                       {QStringLiteral("Text1"), QStringLiteral("Composed line")},
                       {QStringLiteral("SollKonto_Nr"), c.invoice ? kCustomer : accounts[l]},
                       {QStringLiteral("HabenKonto_Nr"), c.invoice ? accounts[l] : kSupplier},
                       {QStringLiteral("Soll"), c.invoice ? QStringLiteral("10100 Customer") : QString()},
                       {QStringLiteral("Haben"), c.invoice ? QString() : QStringLiteral("20100 Supplier")},
                       {QStringLiteral("BasisBetrag"), Money::fromCents(10000 + 100 * l)},
                       {QStringLiteral("MwSt_Code"), c.invoice ? QStringLiteral("UN81") : QString()},
                       {QStringLiteral("Beleg_Nr"), c.Beleg},
                       {QStringLiteral("OPBeleg_Nr"), QStringLiteral("0")}});
        }
        // One SBOOKINGINFO row per document names the summary account and its side; the checks
        // expect it to be gone once the document is posted.
        InsertRow(db, QStringLiteral("SBOOKINGINFO"),
                  {{QStringLiteral("ID"), GetNextID(db, QStringLiteral("SBOOKINGINFO"))},
                   {QStringLiteral("BuchungsDatum"), QDate(2026, 12, 16)},
                   {QStringLiteral("BelegDatum"), date},
                   {QStringLiteral("Beleg"), c.Beleg},
                   {QStringLiteral("SumConto"), c.invoice ? kCustomer : kSupplier},
                   {QStringLiteral("SumContoName"), c.invoice ? QStringLiteral("Customer") : QStringLiteral("Supplier")},
                   {QStringLiteral("ContoType"), c.invoice ? QStringLiteral("D") : QStringLiteral("K")},
                   {QStringLiteral("SumContoSpalte"), c.invoice ? 1 : 2},
                   {QStringLiteral("SollHaben"), c.invoice ? QStringLiteral("S") : QStringLiteral("H")},
                   {QStringLiteral("FW"), 0}});
    }
}

// Every composed document is posted whole or still wholly in the batch; returns how many are posted.
int expectWholeDocuments(Connection& db, int customersCollective, int suppliersCollective)
{
    // Binds the document number to :D and reads a single count.
    auto count = [&](const QString& sql, const QString& D) {
        return db.scalar(sql, {{QStringLiteral("D"), D}}).toVariant().toInt();
    };
    int posted = 0;
    for (const ComposedCase& c : composedCases()) {
        SCOPED_TRACE(c.Beleg.toStdString());
        const int inBatch = count(QStringLiteral("SELECT count(*) FROM CBUCHUNG WHERE Beleg_Nr = :D"), c.Beleg);
        const int bookings = count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = :D"), c.Beleg);
        const int registered = count(QStringLiteral("SELECT count(*) FROM SBOOKINGINFO WHERE Beleg = :D"), c.Beleg);
        const QString items = c.invoice ? QStringLiteral("DEBITOREN_OP") : QStringLiteral("KREDITOREN_OP");
        const int openItems = count(QStringLiteral("SELECT count(*) FROM %1 WHERE Beleg = :D").arg(items), c.Beleg);
        // All lines still in the batch means unposted, so no booking, open item or ledger row may
        // exist, and the info row must remain.
        if (inBatch == c.lines) {
            EXPECT_EQ(bookings, 0);
            EXPECT_EQ(registered, 1);
            EXPECT_EQ(openItems, 0);
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = :D"), c.Beleg), 0);
            continue;
        }
        // Otherwise no line may remain in the batch; a partly posted document fails here.
        EXPECT_EQ(inBatch, 0);
        ++posted;
        EXPECT_EQ(bookings, 1);
        EXPECT_EQ(registered, 0);
        EXPECT_EQ(openItems, 1);
        // The summary equals the sum of the line amounts: 10000 + 10100 + 10200 = 30300 cents for
        // three lines, and 10000 + 10100 = 20100 for two.
        const Money sum = Money::fromCents(c.lines == 3 ? 30300 : 20100);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE Beleg_Nr = :D AND Split = 1"),
                            {{QStringLiteral("D"), c.Beleg}}).toVariant().toLongLong(),
                  sum.raw());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT OffenerBasisBetrag FROM %1 WHERE Beleg = :D").arg(items),
                            {{QStringLiteral("D"), c.Beleg}}).toVariant().toLongLong(),
                  sum.raw());
        // The single summary booking keeps one position per former batch line.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BOOKINGPOSITIONS WHERE Booking_Nr = "
                                       "(SELECT Buchung_Nr FROM BUCHUNG WHERE Beleg_Nr = :D)"),
                        c.Beleg),
                  c.lines);
        // The ledger rows collapse to exactly one row on the partner account and one on the
        // collective account set in the current books.
        const int partner = c.invoice ? kCustomer : kSupplier;
        const int collective = c.invoice ? customersCollective : suppliersCollective;
        for (int konto : {partner, collective})
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = :D AND Konto_Nr = :K"),
                                {{QStringLiteral("D"), c.Beleg}, {QStringLiteral("K"), konto}})
                          .toVariant()
                          .toInt(),
                      1)
                << konto;
    }
    return posted;
}

// What the file holds after a run, checked for the promises of the posting.
int expectWholeBooks(const QString& path)
{
    // Opens its own connection, apart from the App connection, to read the file as the child left
    // it.
    Connection db;
    db.open(path);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
    EXPECT_TRUE(LedgerBalances(db));
    // Counts distinct document numbers on each side; with none shared, the two counts must add up
    // to 1030.
    const int batch = db.scalar(QStringLiteral("SELECT count(DISTINCT Beleg_Nr) FROM CBUCHUNG")).toVariant().toInt();
    const int posted = db.scalar(QStringLiteral("SELECT count(DISTINCT Beleg_Nr) FROM BUCHUNG")).toVariant().toInt();
    const int both = db.scalar(QStringLiteral("SELECT count(*) FROM CBUCHUNG c JOIN BUCHUNG b ON b.Beleg_Nr = c.Beleg_Nr"))
                         .toVariant()
                         .toInt();
    EXPECT_EQ(both, 0);
    EXPECT_EQ(batch + posted, kDocuments);
    // The union confirms that all 1030 document numbers are still present in one table or the
    // other.
    const int named = db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT Beleg_Nr FROM CBUCHUNG UNION "
                                               "SELECT Beleg_Nr FROM BUCHUNG)"))
                          .toVariant()
                          .toInt();
    EXPECT_EQ(named, kDocuments);
    const int composedPosted =
        expectWholeDocuments(db, App().AktBuchhaltung.DebitorKonto_Nr, App().AktBuchhaltung.KreditorKonto_Nr);
    // Composed documents are posted all together in one run or not at all.
    EXPECT_TRUE(composedPosted == 0 || composedPosted == kInvoices + kPurchases) << composedPosted;
    // The balances belong to what was posted.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")).toVariant().toLongLong(),
              db.scalar(QStringLiteral("SELECT coalesce(sum(SHBasis), 0) FROM KONTOPOSITION WHERE Konto_Nr = 1020"))
                  .toVariant()
                  .toLongLong());
    // Returns the number of posted documents, which callers compare against 0 or 1030.
    return posted;
}

TEST(BatchPostingCrash, KilledAtRandomMomentsTheBooksStayWhole)
{
    TestEnv env;
    // master holds the prepared books; each run works on a fresh copy, so every run starts from
    // the same full batch.
    const QString master = env.createBooks(QStringLiteral("Crash"));
    LoadInEroeffnungList(App());
    Connection& db = App().UniDBConnection1;
    // Plain rows alternate by i. Even i books 1020 against 3200 with a tax code, and odd i books
    // 6500 against 1020 without one. Amounts are 100000 + 100*i, so row 1 carries 100100.
    db.execScript(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO CBUCHUNG (BelegDatum, BuchungsDatum, Beleg_Nr, Text1, SollKonto_Nr, Soll, HabenKonto_Nr, Haben, "
        "  BasisBetrag, MwSt_Code, OPBeleg_Nr) "
        "SELECT date('2026-01-01', '+' || (i % 300) || ' days'), '2026-12-16', 'K-' || i, 'Crash test', "
        "  CASE WHEN i % 2 = 0 THEN 1020 ELSE 6500 END, '', CASE WHEN i % 2 = 0 THEN 3200 ELSE 1020 END, '', "
        "  100000 + i * 100, CASE WHEN i % 2 = 0 THEN 'UN81' ELSE NULL END, '0' FROM n;"
        "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) VALUES (10100, 'Customer', 'CHF');"
        "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung) VALUES (20100, 'Supplier', 'CHF');"));
    addComposedDocuments(db);
    LoadInCS(App());
    // Neither process may carry an open connection across the fork.
    db.close();

    const QString work = env.paths.inData(QStringLiteral("CrashRun.db"));
    // The journal is removed as well, because a rollback journal left by a killed run next to the
    // new copy would be rolled back into it when the file is opened.
    auto freshCopy = [&] {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(master, work));
    };

    // The seed is traced with each kill, so a failing draw can be replayed.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);

    // One whole run posts the whole batch.
    freshCopy();
    // No kill point lets the child run to the end, proving the batch posts whole before any kill
    // is tried.
    const CrashRun whole = RunForkedCrashChild([&] { return postInChild(work); }, std::nullopt, random);
    ASSERT_TRUE(whole.exitedOk) << whole.err.constData();
    ASSERT_TRUE(whole.units.endsWith(QStringLiteral("done")));
    ASSERT_EQ(expectWholeBooks(work), kDocuments);

    // The kill strikes after a drawn row, or (at kRows) in the run's tail or after it.
    std::uniform_int_distribution<int> row(0, kRows);
    // Twenty kills, each on a fresh copy of the master.
    for (int k = 0; k < 20; ++k) {
        freshCopy();
        const int killAt = row(random);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", kill " << k << " at row " << killAt);
        const CrashRun r = RunForkedCrashChild([&] { return postInChild(work); }, killAt, random);
        std::printf("kill %d: at row %d after %lld reported units\n", k, killAt, qlonglong(r.units.size()));
        // A child that never began, or that failed for another reason, would make the kill checks
        // meaningless.
        ASSERT_TRUE(r.begun) << r.err.constData();
        ASSERT_FALSE(r.failed()) << r.err.constData();
        // The child may report one unit past the drawn row before the kill takes effect.
        EXPECT_TRUE(r.units.size() == killAt || r.units.size() == killAt + 1) << r.units.size();
        const int posted = expectWholeBooks(work);
        // Killed among the rows, before the run could commit: nothing is posted.
        if (r.units.size() < kRows) {
            EXPECT_EQ(posted, 0);
        }
        // A child that reported done posted everything. With all rows reported but no done, either
        // outcome passes as long as the books are whole.
        if (r.units.endsWith(QStringLiteral("done"))) {
            EXPECT_EQ(posted, kDocuments);
        }
    }
}

}  // namespace
