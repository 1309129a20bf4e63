/*
 * Tests how ReportPrinting stages accounts into the Konto_Report work table and chooses and
 * renders report templates. The fixture builds test books with MakeReportBooks and replaces the
 * two refresh callbacks so each test can record which statement view a print refreshes. The first
 * tests check the staged rows and shares directly in the database. The later tests drive
 * PrintClick and PrintAccountCards through the RecordingViewer, render what it was shown into a
 * PDF and search the text for lines, page footers and column captions. reportRows, timeSpan,
 * hasLine, pdfOf and expectLines are shared helpers for these checks.
 */
#include "data/DataModule.h"
#include "mainwindow/ReportPrinting.h"
#include "platform/ReportDocument.h"
#include "support/ReportBooks.h"
#include "support/ReportSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// "Konto_Nr:column value" of the Konto_Report rows in stored order.
QStringList reportRows(const QString& column)
{
    QStringList out;
    // The column is pasted into the SQL rather than bound, so callers can pass an expression such
    // as a string concatenation. ORDER BY rowid gives the order in which the rows were staged.
    Query q(App().UniDBConnection1, QStringLiteral("SELECT Konto_Nr, %1 AS V FROM Konto_Report ORDER BY rowid").arg(column));
    while (q.next())
        out << QStringLiteral("%1:%2").arg(q.integer(QStringLiteral("Konto_Nr"))).arg(q.value(QStringLiteral("V")).toVariant().toString());
    return out;
}

// Reads the stored period title. The PrintClick test sets it to 'old span' first, so a change
// shows that the print stored the current period.
QString timeSpan() { return App().UniDBConnection1.scalar(QStringLiteral("SELECT ERFilterTitle FROM BUCHHALTUNG")).toVariant().toString(); }

class ReportPrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The books must exist before a test stages or prints anything, because every expected
        // account, amount and header line comes from them.
        MakeReportBooks(env);
        // Each print records which statement view it refreshed instead of running the real
        // refresh, so the case table can compare the recorded sequence.
        printing.sbBilanzClick = [this] { refreshed << QStringLiteral("Bilanz"); };
        printing.sbGuVClick = [this] { refreshed << QStringLiteral("GuV"); };
    }

    TestEnv env;
    RecordingViewer viewer;
    // Members are built in declaration order, so env and viewer already exist when printing is
    // constructed with App() and viewer.
    ReportPrinting printing{App(), viewer};
    QStringList refreshed;
};
}  // namespace

TEST_F(ReportPrintingTest, BalanceSheetStagingCopiesTheAccountsAndTheirShares)
{
    App().UseSumBMonat = true;
    printing.StageBalanceSheet();
    // Amounts are stored as integers scaled by 10000: 123456000 is 12'345.60, which is the figure
    // the rendered balance sheet shows for account 1000.
    EXPECT_EQ(reportRows(QStringLiteral("SummeBasisMonat")),
              (QStringList{"1000:123456000", "1020:26544000", "2000:90000000", "2800:50000000"}));
    // Saldo_Minus keeps the asset balances and negates the liability balances (2000 and 2800).
    EXPECT_EQ(reportRows(QStringLiteral("Saldo_Minus")),
              (QStringList{"1000:123456000", "1020:26544000", "2000:-90000000", "2800:-50000000"}));
    EXPECT_EQ(reportRows(QStringLiteral("Vorjahres_Saldo")), (QStringList{"1000:100000000", "1020:0", "2000:0", "2800:0"}));
    EXPECT_EQ(reportRows(QStringLiteral("Spalten_Name || '/' || StructA_Name || '/' || StructAB_Name")).first(),
              QStringLiteral("1000:Assets/Current assets/Liquid funds"));
    // 12'345.60 / 15'000 = 82.304 %; 9'000 / 14'000 = 64.2857 % to four decimals.
    EXPECT_EQ(reportRows(QStringLiteral("AProzent")), (QStringList{"1000:823040", "1020:176960", "2000:642857", "2800:357143"}));
    // The report sees the accounts with a period sum, in column, group and account order.
    EXPECT_EQ(App().dm().Report_Konto.Filter, QStringLiteral("SummeBasisMonat <> 0"));
    EXPECT_EQ(App().dm().Report_Konto.IndexFieldNames, QStringLiteral("Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr"));

    // Without "Balance <> 0" the accounts without a period sum are copied too, and a
    // column whose sums total 0 gives its accounts a share of 0.
    App().UseSumBMonat = false;
    // Column 2 now sums to 90000000 + (-90000000) = 0, so its accounts 2000 and 2800 must get a
    // share of 0 rather than a division by zero.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE KONTO SET SummeBasisMonat = -90000000 WHERE Konto_Nr = 2800"));
    printing.StageBalanceSheet();
    // The list now starts with a row whose Konto_Nr is 0, and the asset shares are unchanged
    // because the asset column still totals 15'000.
    EXPECT_EQ(reportRows(QStringLiteral("AProzent")),
              (QStringList{"0:0", "1000:823040", "1020:176960", "2000:0", "2800:0"}));
    // Report_Konto reports 4 even though the table lists five rows.
    EXPECT_EQ(App().dm().Report_Konto.count(App().UniDBConnection1), 4);
}

TEST_F(ReportPrintingTest, ProfitStagingCopiesCategoriesAndNoShare)
{
    printing.StageBalanceSheet();
    printing.StageProfitStatement();
    // Expenses 4000 and 6000 are negated and revenue 3000 stays positive. They are staged in this
    // order, not in account order.
    EXPECT_EQ(reportRows(QStringLiteral("Saldo_Minus")), (QStringList{"4000:-120000000", "6000:-70000000", "3000:200000000"}));
    EXPECT_EQ(reportRows(QStringLiteral("Kategorie_Nr")), (QStringList{"4000:305", "6000:306", "3000:301"}));
    EXPECT_EQ(reportRows(QStringLiteral("AProzent")), (QStringList{"4000:0", "6000:0", "3000:0"}));
    EXPECT_FALSE(App().dm().Report_Konto.Filtered);
}

TEST_F(ReportPrintingTest, PrintClickChoosesTemplateAndReportObject)
{
    // Copying a delivered template under another name gives a valid user design for the cases with
    // an explicit output.
    const QString design = env.paths.inData(QStringLiteral("Mine.fr3"));
    QFile::copy(printing.productTemplate(ReportPrinting::BalanceSheet1), design);
    const QString broken = env.paths.inData(QStringLiteral("Broken.fr3"));
    QFile b(broken);
    b.open(QIODevice::WriteOnly);
    // The file is well-formed XML holding only an empty report element, so it is a template file
    // that PrintClick must reject as the wrong report.
    b.write("<?xml version=\"1.0\"?><TfrxReport/>");
    b.close();

    // page, source, level and balanceList set AktPage, ReportSource, AktBuchhaltung.A and
    // SaldenlisteFlag. shown is the viewer log as "object <- template", message is the expected UI
    // text, and refresh is the view that was refreshed.
    struct Case {
        const char* page;
        const char* source;
        int level;
        bool balanceList;
        ReportOutput output;
        const char* shown;    // "" for nothing
        const char* message;  // "" for none
        const char* refresh;
    } cases[] = {
        {"Bilanz", "b", 0, false, {}, "BilanzReport <- BalanceSheet3LevelReport.fr3", "", "Bilanz"},
        {"Bilanz", "b", 1, false, {}, "BilanzOneFilterReport <- BalanceSheet1LevelReport.fr3", "", "Bilanz"},
        {"Bilanz", "b", 2, false, {}, "", "", "Bilanz"},
        {"Bilanz", "a", 0, false, {}, "", "", "Bilanz"},
        {"Bilanz", "b", 1, false, {false, design}, "BilanzReport <- Mine.fr3", "", "Bilanz"},
        {"Bilanz", "b", 0, false, {false, broken}, "", "Please select the correct report!", "Bilanz"},
        {"Bilanz", "b", 0, false, {false, QString()}, "", "Please select the correct report!", "Bilanz"},
        {"Erfolgsrechnung", "b", 0, false, {}, "ErfolgsrechnungReport <- ProfitStatement2LevelReport.fr3", "", "GuV"},
        {"Erfolgsrechnung", "b", 1, false, {}, "ErfolgsrechnungReport <- ProfitStatement1LevelReport.fr3", "", "GuV"},
        {"Erfolgsrechnung", "b", 7, false, {}, "", "", "GuV"},
        {"Erfolgsrechnung", "b", 0, false, {false, design}, "ErfolgsrechnungReport <- Mine.fr3", "", "GuV"},
        {"TopBuchungen", "a", 9, true, {}, "SaldenFilterReport <- BalanceListReport.fr3", "", ""},
        {"Bilanz", "a", 9, true, {}, "SaldenFilterReport <- BalanceListReport.fr3", "", "Bilanz"},
        {"Erfolgsrechnung", "b", 0, true, {}, "SaldenFilterReport <- BalanceListReport.fr3", "", "GuV"},
        {"TopBuchungen", "b", 0, false, {}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.source + " " + std::to_string(c.level) + " " + c.shown);
        App().AktPage = QString::fromLatin1(c.page);
        App().ReportSource = QString::fromLatin1(c.source);
        App().AktBuchhaltung.A = c.level;
        App().UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET ERFilterTitle = 'old span'"));
        printing.SaldenlisteFlag = c.balanceList;
        viewer.shown.clear();
        refreshed.clear();
        env.ui.messages.clear();

        printing.PrintClick(c.output);

        EXPECT_EQ(viewer.log().join(QLatin1Char('|')), QString::fromLatin1(c.shown));
        EXPECT_EQ(env.ui.messages.join(QLatin1Char('|')), QString::fromUtf8(c.message));
        EXPECT_EQ(refreshed.join(QLatin1Char('|')), QString::fromLatin1(c.refresh));
        // Every print clears the balance-list flag, whether it showed a report, failed or showed
        // nothing.
        EXPECT_FALSE(printing.SaldenlisteFlag);
        // Example: Bilanz, source b, level 2 shows nothing but still counts as printed, so the
        // period becomes "March 2026". TopBuchungen with source b is printed but is not a
        // statement page, so "old span" stays.
        const bool printed = c.balanceList || QString::fromLatin1(c.source) == QStringLiteral("b");
        const bool onStatementPage = c.balanceList || QString::fromLatin1(c.page) != QStringLiteral("TopBuchungen");
        EXPECT_EQ(timeSpan(), printed && onStatementPage ? QStringLiteral("March 2026") : QStringLiteral("old span"));
    }
}

// Deletes each delivered template in turn and checks that PrintClick reports the missing file by
// name instead of showing a report.
TEST_F(ReportPrintingTest, AMissingDeliveredTemplateIsReportedAndShowsNothing)
{
    App().AktPage = QStringLiteral("Bilanz");
    for (const QString& name : {ReportPrinting::BalanceSheet1, ReportPrinting::BalanceList}) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(printing.productTemplate(name));
        // Level 1 on the Bilanz page selects the one-level balance sheet template. For the second
        // name the flag selects the balance list instead.
        App().AktBuchhaltung.A = 1;
        printing.SaldenlisteFlag = name == ReportPrinting::BalanceList;
        env.ui.messages.clear();
        printing.PrintClick();
        EXPECT_TRUE(viewer.shown.empty());
        // ASSERT stops this iteration before front() could be read from an empty list.
        ASSERT_EQ(env.ui.messages.size(), 1);
        EXPECT_TRUE(env.ui.messages.front().contains(name)) << env.ui.messages.front().toStdString();
        // The next print is no balance list again.
        EXPECT_FALSE(printing.SaldenlisteFlag);
    }
    // The work table keeps what was staged.
    EXPECT_EQ(App().dm().Report_Konto.count(App().UniDBConnection1), 4);
}

namespace {
// True when one line of the text holds every part, in this order.
bool hasLine(const QString& text, const QStringList& parts)
{
    // Parts are searched left to right within each line, and each search starts where the previous
    // match ended. Example: for "1000 Cash 12'345.60" with {"1000", "Cash"}, "1000" ends at 4 and
    // "Cash" is then found at 5. An empty parts list matches the first line.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        int at = 0;
        bool all = true;
        for (const QString& p : parts) {
            at = line.indexOf(p, at);
            if (at < 0) {
                all = false;
                break;
            }
            // Moving past the match stops one piece of text from satisfying two parts, such as two
            // equal amounts.
            at += int(p.size());
        }
        if (all)
            return true;
    }
    return false;
}

// Renders the report shown last into a PDF (kept in $MEROVANT_REPORT_OUT when set) and reads its text back.
QString pdfOf(const PreparedReport& r, const QTemporaryDir& dir)
{
    // The PDF takes the template's file name with .fr3 replaced by .pdf. Two reports from the same
    // template therefore overwrite each other in dir.
    const QString name = r.templatePath.section(QLatin1Char('/'), -1).replace(QStringLiteral(".fr3"), QStringLiteral(".pdf"));
    const QString pdf = dir.filePath(name);
    EXPECT_TRUE(WriteReportPdf(r.html, pdf, r.printDate));
    const QString keep = qEnvironmentVariable("MEROVANT_REPORT_OUT");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        // QFile::copy does not overwrite an existing file, so the old copy is removed first.
        QFile::remove(keep + QLatin1Char('/') + name);
        QFile::copy(pdf, keep + QLatin1Char('/') + name);
    }
    // The extracted text separates pages with form feeds, which the pagination tests split on.
    return PdfText(pdf);
}

using Lines = std::vector<QStringList>;
// Checks each expected line on its own, so a failure names the missing parts and prints the whole
// text.
void expectLines(const QString& text, const Lines& lines)
{
    for (const QStringList& l : lines)
        EXPECT_TRUE(hasLine(text, l)) << l.join(QStringLiteral(" .. ")).toStdString() << "\n" << text.toStdString();
}

// These lines come from the test books' company data and period, and from the print date of the
// prepared report. Every statement must show them.
const Lines kHeader = {{"Muster AG", "Test books"}, {"Bahnhofstrasse 5"}, {"Amounts in CHF"}, {"8001 Zürich"}, {"March 2026"},
                       {"Printed 16.12.2026", "Page 1 of 1"}};
}  // namespace

TEST_F(ReportPrintingTest, EveryShippedTemplatePrintsTheStatementAsABookkeeperReadsIt)
{
    EnsureGuiApplication();
    // The rendered PDFs live only as long as this directory object.
    QTemporaryDir dir;
    struct Case {
        const char* page;
        int level;
        bool balanceList;
        Lines lines;
    } cases[] = {
        {"Bilanz", 0, false,
         {{"Balance sheet"}, {"Assets"}, {"Current assets"}, {"Liquid funds"},
          {"1000", "Cash", "12'345.60", "82.30"}, {"1020", "Bank", "2'654.40", "17.70"},
          {"Total Liquid funds", "15'000.00", "100.00"}, {"Total Current assets", "15'000.00"}, {"Total Assets", "15'000.00"},
          {"Liabilities"}, {"Debts"}, {"Short-term"}, {"2000", "Payables", "9'000.00", "64.29"}, {"Total Short-term", "9'000.00"},
          {"Total Debts", "9'000.00"}, {"Equity"}, {"Capital"}, {"2800", "Equity", "5'000.00", "35.71"},
          {"Total Capital", "5'000.00"}, {"Total Liabilities", "14'000.00"}, {"Profit of the period", "1'000.00"}}},
        {"Bilanz", 1, false,
         {{"Balance sheet"}, {"Assets"}, {"1000", "Cash", "12'345.60", "82.30"}, {"1020", "Bank", "2'654.40"},
          {"Total Assets", "15'000.00"}, {"2000", "Payables", "9'000.00"}, {"2800", "Equity", "5'000.00"},
          {"Total Liabilities", "14'000.00"}, {"Profit of the period", "1'000.00"}}},
        {"Erfolgsrechnung", 0, false,
         {{"Profit and loss statement"}, {"Expenses"}, {"Material"}, {"4000", "Material", "12'000.00"}, {"Total Material", "12'000.00"},
          {"Other expenses"}, {"6000", "Rent", "7'000.00"}, {"Total Other expenses", "7'000.00"}, {"Total Expenses", "19'000.00"},
          {"Revenue"}, {"Operating revenue"}, {"3000", "Sales", "20'000.00"}, {"Total Operating revenue", "20'000.00"},
          {"Total Revenue", "20'000.00"}, {"Profit of the period", "1'000.00"}}},
        {"Erfolgsrechnung", 1, false,
         {{"Profit and loss statement"}, {"4000", "Material", "12'000.00"}, {"6000", "Rent", "7'000.00"},
          {"Total Expenses", "19'000.00"}, {"3000", "Sales", "20'000.00"}, {"Total Revenue", "20'000.00"},
          {"Profit of the period", "1'000.00"}}},
        {"TopBuchungen", 0, true,
         {{"Balance list"}, {"Account", "Description", "Debit", "Credit", "Balance"},
          {"1000", "Cash", "15'000.00", "2'654.40", "12'345.60"}, {"1020", "Bank", "2'654.40", "2'654.40"},
          {"2000", "Payables", "9'000.00", "9'000.00"}, {"2800", "Equity", "5'000.00", "5'000.00"},
          {"3000", "Sales", "20'000.00", "20'000.00"}, {"4000", "Material", "12'000.00", "12'000.00"},
          {"6000", "Rent", "7'000.00", "7'000.00"}, {"Total (7 accounts)", "36'654.40", "36'654.40"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.level));
        App().AktPage = QString::fromLatin1(c.page);
        App().AktBuchhaltung.A = c.level;
        printing.SaldenlisteFlag = c.balanceList;
        viewer.shown.clear();
        printing.PrintClick();
        // ASSERT makes sure front() on the next line refers to this case's report.
        ASSERT_EQ(viewer.shown.size(), 1u);
        const QString text = pdfOf(viewer.shown.front(), dir);
        expectLines(text, kHeader);
        expectLines(text, c.lines);
        // Accounts without a period sum and personal accounts stay off the statements.
        EXPECT_FALSE(hasLine(text, {"9000"}));
        EXPECT_FALSE(hasLine(text, {"10100"}));
    }
}

TEST_F(ReportPrintingTest, TheAccountCardReportPrintsTheStagedAccountsAndPostings)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    // Rows go straight into the report tables without staging, so only the card template's own
    // handling of them is tested. 7500000 renders as 750.00.
    App().UniDBConnection1.execScript(QStringLiteral(
        "INSERT INTO Konto_Report (Konto_Nr, Name, Saldo) VALUES (1000, 'Cash', 5000000), (2000, 'Payables', 3000000);"
        "INSERT INTO KontoPosition_Report (Konto_Nr, Buchung_Nr, BelegDatum, Beleg_Nr, Text1, GegenKonto_Nr, SollBasis, HabenBasis, SHBasis) VALUES"
        " (1000, 1, '2026-03-02', 'R-17', 'Sale <cash>', 3000, 7500000, 0, 7500000),"
        " (1000, 2, '2026-03-09', 'Q-3', 'To the bank', 1020, 0, 2500000, -2500000),"
        " (2000, 3, '2026-03-05', 'E-1', 'Invoice supplier', 4000, 0, 3000000, 3000000);"));
    App().AktFilterTitle = QStringLiteral("March 2026");
    printing.StoreTimeSpan();
    printing.PrintAccountCards(env.paths.inStartDir(QStringLiteral("KontenReport.fr3")));
    // Account cards use the KontoReport object and the template path given by the caller.
    ASSERT_EQ(viewer.log(), QStringList{"KontoReport <- KontenReport.fr3"});
    EXPECT_EQ(viewer.shown.front().templatePath, env.paths.inStartDir(QStringLiteral("KontenReport.fr3")));
    const QString text = pdfOf(viewer.shown.front(), dir);
    // The cards are headed by the period of their own rows, not by the last report's.
    expectLines(text, {{"Muster AG", "Test books"}, {"Bahnhofstrasse 5"}, {"Amounts in CHF"}, {"8001 Zürich"},
                       {"02.03.2026 - 09.03.2026"}, {"Printed 16.12.2026", "Page 1 of 1"}});
    EXPECT_FALSE(text.contains(QStringLiteral("March 2026")));
    expectLines(text, {{"Account cards"}, {"1000 Cash"}, {"02.03.2026", "R-17", "Sale <cash>", "3000", "750.00"},
                       {"09.03.2026", "Q-3", "To the bank", "1020", "250.00"}, {"Total of the postings", "750.00", "250.00"},
                       {"Balance of the account", "500.00"}, {"2000 Payables"}, {"05.03.2026", "E-1", "Invoice supplier", "300.00"},
                       {"Balance of the account", "300.00"}});
}

TEST_F(ReportPrintingTest, LongStatementsRunOverNumberedPagesWithTheColumnHeaderOnEach)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    // Adds 90 fixed-asset accounts, 1500 to 1589, of 1.00 each, so the balance sheet and balance
    // list both need several pages.
    for (int i = 0; i < 90; ++i)
        App().UniDBConnection1.exec(
            QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, StructAB_Nr, "
                           "StructAB_Name, SummeBasisMonat, SummeBasisMonatPM, SummeBasisSoll) "
                           "VALUES (:k, 'Fixed asset ' || :k, 1, 'Assets', 15, 'Fixed assets', 150, 'Equipment', 10000, 10000, 10000)"),
            {{QStringLiteral("k"), 1500 + i}});
    App().AktPage = QStringLiteral("Bilanz");
    // The first print uses the default level. The balance list is printed second because every
    // print resets the flag.
    printing.PrintClick();
    printing.SaldenlisteFlag = true;
    printing.PrintClick();
    ASSERT_EQ(viewer.shown.size(), 2u);
    for (const PreparedReport& r : viewer.shown) {
        SCOPED_TRACE(r.templatePath.toStdString());
        const QStringList pages = pdfOf(r, dir).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_GE(pages.size(), 2);
        // A trailing piece after the last form feed that is only blank is not counted as a page,
        // so n matches the "of N" in the footer.
        const int n = int(pages.size()) - (pages.back().trimmed().isEmpty() ? 1 : 0);
        for (int p = 0; p < n; ++p) {
            EXPECT_TRUE(hasLine(pages[p], {"Account", "Description"})) << p;
            // No group heading is left alone at the foot of a page.
            QStringList lines = pages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Drops blank lines and the footer so that the last remaining line is the last line of
            // the body.
            while (!lines.isEmpty() && (lines.back().trimmed().isEmpty() || lines.back().contains(QStringLiteral("Printed"))))
                lines.removeLast();
            ASSERT_FALSE(lines.isEmpty());
            static const QStringList headings = {"Assets", "Current assets", "Liquid funds", "Fixed assets", "Equipment",
                                                 "Liabilities", "Debts", "Short-term", "Equity", "Capital", "Summary"};
            EXPECT_FALSE(headings.contains(lines.back().trimmed())) << p << ": " << lines.back().toStdString();
            EXPECT_TRUE(hasLine(pages[p], {"Printed 16.12.2026", QStringLiteral("Page %1 of %2").arg(p + 1).arg(n)})) << p;
        }
        // The last added account must appear somewhere, so no rows are lost across the page
        // breaks.
        EXPECT_TRUE(hasLine(pages.join(QString()), {"1589", "Fixed asset 1589", "1.00"}));
    }
}

// A long card runs over numbered pages with its column captions on each, every
// posting once and in its order, a long text broken onto lines of its own cell,
// and the card's totals and the next card after the last posting.
TEST_F(ReportPrintingTest, ALongAccountCardRunsOverNumberedPagesWithItsCaptionsOnEach)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    const int rows = 300;
    Connection& db = App().UniDBConnection1;
    // A second card with one posting, Buchung_Nr 9999, follows account 1000 so the test can check
    // that it comes after the long card.
    db.execScript(QStringLiteral("INSERT INTO Konto_Report (Konto_Nr, Name, Saldo) VALUES (1000, 'Cash', 5000000), (2000, 'Payables', 3000000);"
                                 "INSERT INTO KontoPosition_Report (Konto_Nr, Buchung_Nr, BelegDatum, Beleg_Nr, Text1, GegenKonto_Nr, SollBasis, "
                                 "HabenBasis, SHBasis) VALUES (2000, 9999, '2026-03-05', 'E-1', 'Invoice supplier', 4000, 0, 3000000, 3000000);"));
    // 300 postings of 1.00 with document numbers R-0000 to R-0299. Posting 7 has a long text
    // containing &, < and > that must wrap inside its cell.
    for (int i = 0; i < rows; ++i)
        db.exec(QStringLiteral("INSERT INTO KontoPosition_Report (Konto_Nr, Buchung_Nr, BelegDatum, Beleg_Nr, Text1, GegenKonto_Nr, SollBasis, "
                               "HabenBasis, SHBasis) VALUES (1000, :n, '2026-03-02', :b, :t, 3000, 10000, 0, 10000)"),
                {{QStringLiteral("n"), i + 1},
                 {QStringLiteral("b"), QStringLiteral("R-%1").arg(i, 4, 10, QLatin1Char('0'))},
                 {QStringLiteral("t"), i == 7 ? QStringLiteral("Sale & <delivery> of the spare parts for the second production line "
                                                               "with mounting, transport and the instruction of the staff on site")
                                              : QStringLiteral("Sale %1").arg(i)}});
    printing.PrintAccountCards(env.paths.inStartDir(QStringLiteral("KontenReport.fr3")));
    ASSERT_EQ(viewer.shown.size(), 1u);
    const QStringList pages = pdfOf(viewer.shown.front(), dir).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 5);
    int next = 0;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_TRUE(hasLine(pages[p], {"Printed 16.12.2026", QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())}));
        // The page that starts the 2000 card carries that card's captions too, so the count of one
        // caption applies only to the other pages.
        if (!pages[p].contains(QStringLiteral("2000 Payables"))) {
            EXPECT_EQ(pages[p].count(QStringLiteral("Counter")), 1);
        }
        EXPECT_TRUE(hasLine(pages[p], {"Date", "Document", "Text", "Counter", "Debit", "Credit"}));
        // Only the R- numbers match, not E-1. Reading them page by page in order checks that each
        // posting appears once and in sequence.
        static const QRegularExpression doc(QStringLiteral("R-(\\d{4})"));
        for (auto it = doc.globalMatch(pages[p]); it.hasNext();)
            EXPECT_EQ(it.next().captured(1).toInt(), next++);
    }
    EXPECT_EQ(next, rows);
    const QString all = pages.join(QString());
    EXPECT_TRUE(hasLine(all, {"02.03.2026", "R-0007", "Sale & <delivery> of the spare parts", "3000", "1.00", "0.00"}));
    EXPECT_TRUE(hasLine(all, {"for the second production line with"}));
    EXPECT_TRUE(hasLine(all, {"instruction of the staff on site"}));
    // The total is 300 postings × 1.00 = 300.00 debit with no credit.
    EXPECT_TRUE(hasLine(all, {"Total of the postings", "300.00", "0.00"}));
    // The next card must begin only on the last page, after the final posting and the totals of
    // account 1000.
    EXPECT_TRUE(hasLine(pages.back(), {"2000 Payables"}));
    EXPECT_TRUE(hasLine(pages.back(), {"05.03.2026", "E-1", "Invoice supplier", "4000", "300.00"}));
}
