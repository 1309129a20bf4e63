/*
 * Checks the CSV exchange in both directions. The account import places new accounts in the chart,
 * with budget rows for expense accounts, and the export writes bookings and accounts files that
 * read back and import into new books. The fixture creates books and removes two sample accounts
 * so that the import has something to add. Helpers write CSV files into the data folder, turn
 * queries into pipe-joined rows and walk the chart editor's trees. Further tests cover
 * all-or-nothing undo of a faulty account run, skipped lines with their numbers, locale date forms
 * in the export, write failures that keep the earlier file, and a forked child killed at random
 * lines of a large account import.
 */
#include "support/TestBooks.h"

#include "books/BooksLifecycle.h"
#include "books/ChartCache.h"
#include "books/KontoPlan.h"
#include "data/ContoCollection.h"
#include "platform/Csv.h"
#include "data/Db.h"
#include "evaluations/AccountCsvImport.h"
#include "evaluations/CsvExport.h"
#include "platform/AppContext.h"
#include "posting/BuchungsErfassung.h"
#include "posting/CsvBookingImport.h"
#include "support/CrashChild.h"
#include "support/NearlyFullDisk.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {
Connection& db() { return App().UniDBConnection1; }

// Each result row becomes the text of its columns joined by '|', so that whole rows compare as one
// string.
QStringList rows(const QString& sql)
{
    QStringList out;
    Query q(db(), sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << q.value(i).toVariant().toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }

// A failed open is recorded as a test failure but the path is still returned, so the caller then
// reads a missing or empty file.
QString writeCsv(const TestEnv& env, const char* name, const QByteArray& content)
{
    const QString path = env.paths.inData(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    return path;
}

class CsvExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.createBooks(QStringLiteral("Exchange"));
        // The sample accounts are not in the chart yet.
        db().exec(QStringLiteral("DELETE FROM KONTO WHERE Konto_Nr IN (1000, 6000)"));
        // Their budget rows go too, so the import's budget rows for 6000 can be counted from zero.
        db().exec(QStringLiteral("DELETE FROM BUDGET WHERE ACCOUNT_ID IN (1000, 6000)"));
    }
    AccountCsvImport::Result import(const QString& path)
    {
        // Maps the header names Nr, Bezeichnung and Typ to account number, name and type.
        return AccountCsvImport(App()).run(path, QStringLiteral("Nr"), QStringLiteral("Bezeichnung"), QStringLiteral("Typ"));
    }
    TestEnv env;
};
}  // namespace

TEST_F(CsvExchange, AccountsGoIntoTheirGroupWithBudgetRowsAndASecondRunFindsThemThere)
{
    // Liabilities go under the super group as assets do; expenses have none.
    const QString path = writeCsv(env, "konten.csv", "Nr;Bezeichnung;Typ\r\n1000;Kasse;1\r\n2455;Darlehen;2\r\n6000;Miete;3\r\n");
    QString error;
    // readHeader returns the header fields in file order.
    EXPECT_EQ(AccountCsvImport(App()).readHeader(path, &error),
              (QStringList{QStringLiteral("Nr"), QStringLiteral("Bezeichnung"), QStringLiteral("Typ")}));
    const AccountCsvImport::Result r = import(path);
    ASSERT_TRUE(r.imported) << r.error.toStdString();
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(AccountCsvImport::messageFor(r), QStringLiteral("Accounts were imported successfully"));
    // Types 1 and 2 land under super group 1 "Neu", while type 3 gets group 0 with an empty name;
    // every imported account goes into group 1 "Imported Accounts".
    EXPECT_EQ(rows(QStringLiteral("SELECT Konto_Nr, Name, Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, StructAB_Nr, "
                                  "StructAB_Name FROM KONTO WHERE Konto_Nr IN (1000, 2455, 6000) ORDER BY Konto_Nr")),
              (QStringList{QStringLiteral("1000|Kasse|1|Assets|1|Neu|1|Imported Accounts"),
                           QStringLiteral("2455|Darlehen|2|Liabilities|1|Neu|1|Imported Accounts"),
                           QStringLiteral("6000|Miete|3|Expenses|0||1|Imported Accounts")}));
    // Only the expense account gets twelve zero budget rows; the asset account gets none.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUDGET WHERE ACCOUNT_ID = 6000 AND BUDGET = 0 AND VALUE = 0")), 12);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUDGET WHERE ACCOUNT_ID = 1000")), 0);
    // The chart cache knows them at once.
    EXPECT_TRUE(App().cache()->FindKonto(6000));

    const AccountCsvImport::Result again = import(path);
    ASSERT_TRUE(again.imported);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.skipped,
              (QStringList{QStringLiteral("Line 2: Account no: 1000 already exists in the account framework!"),
                           QStringLiteral("Line 3: Account no: 2455 already exists in the account framework!"),
                           QStringLiteral("Line 4: Account no: 6000 already exists in the account framework!")}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUDGET WHERE ACCOUNT_ID = 6000")), 12);
}

namespace {
// The texts from a root of an editor's tree down to a node, the first match on each level.
QStringList pathTo(const ChartTree& tree, const QStringList& texts)
{
    QStringList found;
    // Starts at the roots and descends into the children of each match, stopping at the first text
    // not found, so the result equals the input only when every level matched.
    const std::vector<std::unique_ptr<ChartNode>>* level = &tree.roots();
    for (const QString& text : texts) {
        const auto it = std::find_if(level->begin(), level->end(), [&text](const auto& n) { return n->text() == text; });
        if (it == level->end())
            break;
        found << text;
        level = &(*it)->children();
    }
    return found;
}
}  // namespace

TEST_F(CsvExchange, ImportedAccountsShowInTheChartEditorsTrees)
{
    ASSERT_TRUE(import(writeCsv(env, "konten.csv", "Nr;Bezeichnung;Typ\n1000;Kasse;1\n6000;Miete;3\n")).imported);
    KontoPlanLogic editor(App());
    editor.Init();
    ASSERT_TRUE(editor.LoadInTree());
    // tree(1) holds asset accounts and tree(3) expense accounts, by type; node texts are number
    // and name.
    const QStringList assets{QStringLiteral("1 Neu"), QStringLiteral("1 Imported Accounts"), QStringLiteral("1000 Kasse")};
    EXPECT_EQ(pathTo(editor.tree(1), assets), assets);
    const QStringList expenses{QStringLiteral("1 Imported Accounts"), QStringLiteral("6000 Miete")};
    EXPECT_EQ(pathTo(editor.tree(3), expenses), expenses);
    // Loading the trees put no message in front of the user.
    EXPECT_TRUE(App().ui == &env.ui && env.ui.messages.isEmpty());
}

TEST_F(CsvExchange, AnEmptyFieldOrANumberThatIsNoWholeNumberUndoesTheWholeRun)
{
    const int accounts = count(QStringLiteral("SELECT count(*) FROM KONTO"));
    const int budgets = count(QStringLiteral("SELECT count(*) FROM BUDGET"));
    struct Case {
        const char* content;
        const char* error;
    };
    // The first account line of each file is valid, yet a fault on a later line undoes it too; in
    // the last case a short line counts its missing field as empty.
    const Case undone[] = {
        {"Nr;Bezeichnung;Typ\n6000;Miete;3\n1000;;1\n", "Line 3: the field \"Bezeichnung\" is empty. No account was imported."},
        {"Nr;Bezeichnung;Typ\n6000;Miete;3\n10x0;Kasse;1\n", "Line 3: \"10x0\" is not a whole number. No account was imported."},
        {"Nr;Bezeichnung;Typ\n6000;Miete;3\n1000;Kasse;1.5\n", "Line 3: \"1.5\" is not a whole number. No account was imported."},
        {"Nr;Bezeichnung;Typ\n6000;Miete\n", "Line 2: the field \"Typ\" is empty. No account was imported."},
    };
    for (const Case& c : undone) {
        const AccountCsvImport::Result r = import(writeCsv(env, "bad.csv", c.content));
        EXPECT_FALSE(r.imported) << c.content;
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.content;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTO")), accounts) << c.content;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUDGET")), budgets) << c.content;
    }
}

TEST_F(CsvExchange, RefusedFilesAndAssignmentsWriteNothingAndBadLinesAreSkippedWithTheirNumber)
{
    const int accounts = count(QStringLiteral("SELECT count(*) FROM KONTO"));
    QString error;
    // More than ten columns, a file that is no UTF-8 text, one column for two roles.
    EXPECT_FALSE(AccountCsvImport(App()).readHeader(writeCsv(env, "wide.csv", "a;b;c;d;e;f;g;h;i;j;k\n1;2;3;4;5;6;7;8;9;10;11\n"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A byte that is not valid UTF-8 refuses the whole file.
    EXPECT_FALSE(import(writeCsv(env, "latin1.csv", "Nr;Bezeichnung;Typ\n1000;K\xe4sse;1\n")).imported);
    // Assigning Nr to both the number and the name role is refused.
    const AccountCsvImport::Result twice = AccountCsvImport(App()).run(
        writeCsv(env, "twice.csv", "Nr;Bezeichnung;Typ\n1000;Kasse;1\n"), QStringLiteral("Nr"), QStringLiteral("Nr"),
        QStringLiteral("Typ"));
    EXPECT_FALSE(twice.imported);
    EXPECT_FALSE(twice.error.isEmpty());
    // An unassigned role is refused with its own message.
    EXPECT_EQ(AccountCsvImport(App()).run(writeCsv(env, "x.csv", "Nr;Bezeichnung;Typ\n"), QString(), QStringLiteral("Nr"),
                                          QStringLiteral("Typ"))
                  .error,
              QStringLiteral("Please assign all fields first!"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTO")), accounts);

    // Out-of-range numbers and types are skipped with their line, however many
    // digits the number has; reading ends at an empty line.
    const AccountCsvImport::Result r = import(writeCsv(
        env, "mixed.csv", "Nr;Bezeichnung;Typ\n0;Null;1\n100000;Zu gross;1\n9000;Eröffnung;5\n1000;\"Kasse; Haupt\";1\n"
                          "12345678901234567890;IBAN;1\n-99999999999;Minus;1\n\n6000;Miete;3\n"));
    ASSERT_TRUE(r.imported) << r.error.toStdString();
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.skipped, (QStringList{QStringLiteral("Line 2: Account no: 0 must be between 1 and 99999!"),
                                      QStringLiteral("Line 3: Account no: 100000 must be between 1 and 99999!"),
                                      QStringLiteral("Line 4: Type 5 of account no 9000 must be 1, 2, 3 or 4!"),
                                      QStringLiteral("Line 6: Account no: 12345678901234567890 must be between 1 and 99999!"),
                                      QStringLiteral("Line 7: Account no: -99999999999 must be between 1 and 99999!")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT Name FROM KONTO WHERE Konto_Nr = 1000")), QStringList{QStringLiteral("Kasse; Haupt")});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTO WHERE Konto_Nr = 6000")), 0);
}

TEST_F(CsvExchange, TheExportReadsBackFieldForFieldAndItsAccountsImportIntoNewBooks)
{
    // Booking 3 has debit account 0 and booking 4 a NULL credit; in both, the distributed side
    // lies in BOOKINGPOSITIONS.
    db().execScript(QString::fromUtf8(
        "INSERT INTO BUCHUNG (Buchung_Nr, BelegDatum, BuchungsDatum, Beleg_Nr, Text1, SollKonto_Nr, HabenKonto_Nr, BasisBetrag, Betrag) VALUES "
        "(1, '2026-03-05', '2026-03-06', 'R1', 'Miete; März \"Büro\"\nzweite Zeile', 6000, 1020, 12000000, 0),"
        "(2, '2026-03-07', '2026-03-07', 'R2', 'EUR invoice', 1020, 3200, 1000000, 950000),"
        "(3, '2026-03-08', '2026-03-08', 'S1', 'Composed Booking', 0, 1020, 3000000, 0),"
        // The distributed side as the batch posting leaves it: NULL.
        "(4, '2026-03-09', '2026-03-09', 'S2', 'Composed Booking', 1020, NULL, 5400000, 0);"
        "INSERT INTO BOOKINGPOSITIONS (Booking_Nr, GegenKonto_Nr, Text, BasisBetrag, Betrag) VALUES "
        "(3, 6000, 'Teil 1', 1000000, 0), (3, 6100, 'Teil 2', 1500000, 0), (3, 6200, 'Teil 3', 500050, 0),"
        "(4, 3400, 'Sales A', 3000000, 0), (4, 3200, 'Sales B', 2400000, 0);"));
    CsvExport exporter(App(), QLocale(QLocale::German, QLocale::Switzerland));
    // The first flag is used for the bookings file and the second for the accounts file; an empty
    // string means success.
    ASSERT_EQ(exporter.run(true, true), QString());

    QFile raw(exporter.bookingsPath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The file starts with a byte-order mark and the upper-case header, and ends lines with CR LF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "DATE;BOOKING DATE;TEXT;DEBIT ACCOUNT;CREDIT ACCOUNT;AMOUNT;DOCUMENT NO\r\n"));
    const CsvDocument doc = CsvReader::parse(bytes);
    ASSERT_TRUE(doc.ok()) << doc.error.toStdString();
    QStringList lines;
    for (const CsvRecord& r : doc.records)
        lines << r.fields.join(QStringLiteral(" | "));
    // A split booking becomes one line per position, with that position's text, account and amount
    // against the booking's single account. R2 shows 95.00 from Betrag rather than the base
    // 100.00, 500050 prints as 50.005 keeping its third decimal, and the text with quotes, a
    // semicolon and a newline survives the round trip.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("DATE | BOOKING DATE | TEXT | DEBIT ACCOUNT | CREDIT ACCOUNT | AMOUNT | DOCUMENT NO"),
                         QString::fromUtf8("05.03.2026 | 06.03.2026 | Miete; März \"Büro\"\nzweite Zeile | 6000 | 1020 | 1200.00 | R1"),
                         QStringLiteral("07.03.2026 | 07.03.2026 | EUR invoice | 1020 | 3200 | 95.00 | R2"),
                         QStringLiteral("08.03.2026 | 08.03.2026 | Teil 1 | 6000 | 1020 | 100.00 | S1"),
                         QStringLiteral("08.03.2026 | 08.03.2026 | Teil 2 | 6100 | 1020 | 150.00 | S1"),
                         QStringLiteral("08.03.2026 | 08.03.2026 | Teil 3 | 6200 | 1020 | 50.005 | S1"),
                         QStringLiteral("09.03.2026 | 09.03.2026 | Sales A | 1020 | 3400 | 300.00 | S2"),
                         QStringLiteral("09.03.2026 | 09.03.2026 | Sales B | 1020 | 3200 | 240.00 | S2"),
                     }));

    const CsvDocument accounts = CsvReader::readFile(exporter.accountsPath());
    ASSERT_TRUE(accounts.ok());
    EXPECT_EQ(accounts.records.front().fields, (QStringList{QStringLiteral("ACCOUNT NO"), QStringLiteral("NAME"), QStringLiteral("TYPE NO")}));
    // One exported line for each account except account 0, plus the header.
    EXPECT_EQ(int(accounts.records.size()) - 1, count(QStringLiteral("SELECT count(*) FROM KONTO WHERE Konto_Nr <> 0")));

    // Into new books of the same chart: the import runs through, finding the
    // accounts there and skipping the opening-balance and partner columns.
    const QString exported = env.paths.inData(QStringLiteral("exported-accounts.csv"));
    ASSERT_TRUE(QFile::copy(exporter.accountsPath(), exported));
    sbCloseClick(App(), env.form);
    env.createBooks(QStringLiteral("Fresh"));
    // Removing 1020 from the fresh books leaves exactly one account for the import to add.
    db().exec(QStringLiteral("DELETE FROM KONTO WHERE Konto_Nr = 1020"));
    const AccountCsvImport::Result r = AccountCsvImport(App()).run(exported, QStringLiteral("ACCOUNT NO"),
                                                                   QStringLiteral("NAME"), QStringLiteral("TYPE NO"));
    ASSERT_TRUE(r.imported) << r.error.toStdString();
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT StructAB_Name FROM KONTO WHERE Konto_Nr = 1020")),
              QStringList{QStringLiteral("Imported Accounts")});
    // Every other exported account is skipped, either as already present or because its type lies
    // outside 1 to 4.
    EXPECT_EQ(r.skipped.size() + 1, int(accounts.records.size()) - 1);
    EXPECT_TRUE(r.skipped.filter(QStringLiteral("must be 1, 2, 3 or 4!")).size() > 0) << "the opening-balance accounts";
}

// Exported dates are numeric in the locale's order and separator with a
// four-digit year; a locale without a numeric order gets dd.MM.yyyy, never
// "5 Dec 2026".
TEST_F(CsvExchange, ExportedDatesAreNumericInTheLocalesOrder)
{
    const struct {
        QLocale locale;
        const char* date;
    } cases[] = {
        {QLocale::c(), "05.12.2026"},
        {QLocale(QLocale::German, QLocale::Switzerland), "05.12.2026"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/5/2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "05/12/2026"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "2026-12-05"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "2026/12/05"},
    };
    // The C locale falls back to dd.MM.yyyy; the US form keeps month first without padding but
    // with a four-digit year.
    for (const auto& c : cases)
        EXPECT_EQ(CsvExport(App(), c.locale).dateText(QDate(2026, 12, 5)), QString::fromLatin1(c.date))
            << c.locale.name().toStdString() << " " << c.locale.dateFormat(QLocale::ShortFormat).toStdString();
}

TEST_F(CsvExchange, AnExportThatCannotBeWrittenSaysWhichFileAndKeepsTheOldOne)
{
    CsvExport exporter(App(), QLocale::c());
    ASSERT_EQ(exporter.run(true, false), QString());
    QFile old(exporter.bookingsPath());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    ASSERT_TRUE(QDir().mkpath(exporter.accountsPath()));  // a folder stands where the file belongs
    // Both files are requested; the accounts write fails and the message names that file.
    const QString problem = exporter.run(true, true);
    EXPECT_TRUE(problem.contains(QStringLiteral("Accounts.csv"))) << problem.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The bookings file still reads exactly as before.
    EXPECT_EQ(old.readAll(), before);
}

// The disk fills while the export's last step writes the file: the message names
// the cause, and the earlier file stays whole with no part of the new one beside it.
TEST_F(CsvExchange, AnExportOnAFullDiskSaysSoAndKeepsTheOldFile)
{
    CsvExport exporter(App(), QLocale::c());
    ASSERT_EQ(exporter.run(false, true), QString());
    QFile old(exporter.accountsPath());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    // The old accounts file must exceed 2048 bytes for its rewrite to run into the nearly full
    // disk.
    ASSERT_GT(before.size(), 2048);
    // Hidden files are listed too, so that no temporary or partial file may be left beside the old
    // one.
    const QStringList filesBefore = QDir(env.paths.dataDir()).entryList(QDir::Files | QDir::Hidden);
    QString problem;
    {
        // The guard lasts only for this block, so the checks after it run with normal space.
        const NearlyFullDisk disk(1024);
        problem = exporter.run(false, true);
    }
    EXPECT_TRUE(problem.contains(QStringLiteral("Accounts.csv"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("the disk is full"))) << problem.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    EXPECT_EQ(QDir(env.paths.dataDir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

// Twenty kills while 1,000 accounts are imported: the books hold none of them or
// all, each expense account with its budget rows.
TEST(CsvAccountsCrash, AKilledImportLeavesNoneOrAllOfItsAccounts)
{
    TestEnv env;
    const QString books = env.createBooks(QStringLiteral("ImportCrash"));
    constexpr int kAccounts = 1000;
    QByteArray content("Nr;Name;Typ\n");
    // Types cycle 1 to 4, so 250 of the 1000 accounts are expenses and must bring 250 × 12 = 3000
    // budget rows.
    for (int i = 0; i < kAccounts; ++i)
        content += QByteArray::number(50000 + i) + ";Imported " + QByteArray::number(i) + ";" + QByteArray::number(1 + i % 4) + "\n";
    const QString file = env.paths.inData(QStringLiteral("many.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const int budgetsBefore = App().UniDBConnection1.scalar(QStringLiteral("SELECT count(*) FROM BUDGET")).toVariant().toInt();
    // Closed in the parent; in each round the child works on a fresh copy of the books.
    sbCloseClick(App(), env.form);
    const QString work = env.paths.inData(QStringLiteral("ImportCrashRun.db"));
    // Runs in the forked child. It opens the work copy, marks the books connected and calls
    // LoadInCS before reporting begin; a report per line lets the parent time its kill. The exit
    // value is 0 only when every account was added.
    auto importInChild = [&] {
        AppContext& app = App();
        app.UniDBConnection1.open(work);
        app.BooksConnected = true;
        LoadInCS(app);
        ReportToParent(QStringLiteral("begin"));
        const auto r = AccountCsvImport(app).run(file, QStringLiteral("Nr"), QStringLiteral("Name"), QStringLiteral("Typ"),
                                                 [](int line) { ReportToParent(QStringLiteral("line %1").arg(line)); });
        ReportToParent(QStringLiteral("done"));
        return r.imported && r.added == kAccounts ? 0 : 2;
    };
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Kill points run from 0 to 1000 inclusive, so a kill after the last line is possible.
    std::uniform_int_distribution<int> line(0, kAccounts);
    for (int k = 0; k < 20; ++k) {
        // The copy and any leftover SQLite rollback journal are removed, so each round starts from
        // the untouched books.
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(books, work));
        const int killAt = line(random);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", kill " << k << " at line " << killAt);
        const CrashRun r = RunForkedCrashChild(importInChild, killAt, random);
        ASSERT_TRUE(r.begun) << r.err.constData();
        ASSERT_FALSE(r.failed()) << r.err.constData();
        Connection check;
        check.open(work);
        EXPECT_EQ(check.scalar(QStringLiteral("PRAGMA integrity_check")).toVariant().toString(), QStringLiteral("ok"));
        const int added = check.scalar(QStringLiteral("SELECT count(*) FROM KONTO WHERE StructAB_Name = 'Imported Accounts'")).toVariant().toInt();
        const int budgets = check.scalar(QStringLiteral("SELECT count(*) FROM BUDGET")).toVariant().toInt() - budgetsBefore;
        // Either no imported account and no new budget row, or all 1000 accounts with their 3000
        // budget rows; anything in between fails.
        EXPECT_TRUE((added == 0 && budgets == 0) || (added == kAccounts && budgets == kAccounts / 4 * 12))
            << added << " accounts, " << budgets << " budget rows";
    }
}

// Bookings exported to "Bookings.csv" and imported by the bookings import into new
// books of the same chart give the same journal.
TEST_F(CsvExchange, ExportedBookingsImportIntoNewBooksAsTheSameJournal)
{
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    const QByteArray journal = QString::fromUtf8(
        "Datum;Beleg;Text;Soll;Haben;Betrag\r\n"
        "05.03.2026;R1;\"Miete; März \"\"Büro\"\"\";6000;1020;1200.00\r\n"
        "07.03.2026;R2;Bareinlage;1020;2800;500.55\r\n"
        "31.03.2026;R3;Material;4000;1020;99.95\r\n").toUtf8();
    // Each call builds a fresh engine for the books currently open and expects all three lines
    // posted and committed.
    auto importInto = [&](const CsvDocument& doc, const QStringList& roles) {
        TBuchungsErfassung engine(App());
        CsvBookingImport::Options options;
        options.locale = swiss;
        const CsvBookingImport::Result r = CsvBookingImport(App(), engine).run(doc, roles, options);
        EXPECT_TRUE(r.committed) << CsvBookingImport::summary(r).toStdString();
        EXPECT_EQ(r.posted, 3);
    };
    const QString journalOf = QStringLiteral(
        "SELECT BelegDatum, Beleg_Nr, Text1, SollKonto_Nr, HabenKonto_Nr, BasisBetrag FROM BUCHUNG ORDER BY Buchung_Nr");
    importInto(CsvReader::parse(journal), {QStringLiteral("Datum"), QStringLiteral("Beleg"), QStringLiteral("Text"),
                                           QStringLiteral("Soll"), QStringLiteral("Haben"), QStringLiteral("Betrag")});
    const QStringList before = rows(journalOf);
    ASSERT_EQ(before.size(), 3);
    // Only the bookings file is written; its header names then serve as the roles for the second
    // import.
    ASSERT_EQ(CsvExport(App(), swiss).run(true, false), QString());
    const QString exported = env.paths.inData(QStringLiteral("exported-bookings.csv"));
    ASSERT_TRUE(QFile::copy(CsvExport(App(), swiss).bookingsPath(), exported));

    sbCloseClick(App(), env.form);
    // New books of the same chart, so the same accounts exist for the second import.
    env.createBooks(QStringLiteral("Again"));
    importInto(CsvReader::readFile(exported), {QStringLiteral("DATE"), QStringLiteral("DOCUMENT NO"), QStringLiteral("TEXT"),
                                               QStringLiteral("DEBIT ACCOUNT"), QStringLiteral("CREDIT ACCOUNT"),
                                               QStringLiteral("AMOUNT")});
    // Dates, document numbers, texts with quotes and amounts with cents all come back unchanged,
    // in the same order.
    EXPECT_EQ(rows(journalOf), before);
}
