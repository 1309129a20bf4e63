/*
 * Tests the export and print pieces apart from the main window: the xlsx export of a DataGrid, the
 * TRMStdInd chooser between the standard report and a design file, and PrintPages. The export test
 * puts an in-memory table behind a grid with a hidden column and a filter, then reads the written
 * cells back as type, value and number format. Each chooser case drives a fresh dialog and
 * compares Exit, Ind, DesignDatei and the messages. The print tests compare a failed and a
 * successful print into a PDF, and the page counts of preview, print and report PDF.
 */
#include "evaluations/ui/RMStdIndDlg.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/SqlTableModel.h"
#include "support/NearlyFullDisk.h"
#include "support/ReportSupport.h"
#include "support/ScriptedUi.h"
#include "support/SheetReader.h"
#include "support/TestBooks.h"

#include <QDir>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(GridExportTest, WritesTheVisibleColumnsAndFilteredRowsAsTypedCells)
{
    QTemporaryDir dir;
    Connection db;
    db.open(QStringLiteral(":memory:"), Connection::Mode::ReadWriteCreate);
    // Betrag holds ten-thousandths: 12345000 exports as 1234.5, -50000 as -5 and 7 as 0.0007.
    db.execScript(QStringLiteral(
        "CREATE TABLE T (Konto_Nr INTEGER, Name TEXT, BelegDatum TEXT, Betrag INTEGER, Intern TEXT, Aktiv INTEGER);"
        "INSERT INTO T VALUES (1000, 'Cash & <coins>', '2026-01-15', 12345000, 'secret', 1);"
        "INSERT INTO T VALUES (1020, 'Bank', '2026-02-28', -50000, 'secret', 0);"
        "INSERT INTO T VALUES (2000, 'Payables', '2026-03-01', 7, 'secret', 1);"
        "INSERT INTO T VALUES (2800, 'Equity', '2026-03-02', 1, 'secret', 1);"));
    SqlTableModel model;
    // The kinds pick the cell types checked below: Money a number formatted #,##0.00, Date a
    // serial number with dd.mm.yyyy, Flag a boolean; the caption renames the Betrag header to
    // Amount.
    model.setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
    model.setColumnKind(QStringLiteral("BelegDatum"), ColumnKind::Date);
    model.setColumnKind(QStringLiteral("Aktiv"), ColumnKind::Flag);
    model.setCaption(QStringLiteral("Betrag"), QStringLiteral("Amount"));
    Query q(db, QStringLiteral("SELECT * FROM T ORDER BY Konto_Nr"));
    model.load(q);

    QWidget window;
    auto* grid = new DataGrid(&window);
    grid->setObjectName(QStringLiteral("cxGrid1"));
    grid->setSourceModel(&model);
    // Hidden columns are not written, so Aktiv moves up to column E and F1 stays empty.
    grid->setColumnVisible(QStringLiteral("Intern"), false);
    // Three of the four names contain an "a", so rows 2 to 4 hold them and A5 is empty.
    grid->setFilterText(QStringLiteral("Name"), QStringLiteral("a"));  // not Equity

    ScriptedUi ui;
    ui.fileAnswers.push_back(dir.filePath(QStringLiteral("Export.xls")));
    // Looks the grid up by object name under window and asks ui for the file name.
    ExcelExport(ui, &window, QStringLiteral("cxGrid1"), dir.path());
    const QString file = dir.filePath(QStringLiteral("Export.xlsx"));
    ASSERT_TRUE(QFile::exists(file));
    // Asked for Export.xls, the export writes Export.xlsx and leaves no .xls file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Export.xls"))));
    // The export says where the file went, under the name it got.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("The table was exported to \"%1\".").arg(QDir::toNativeSeparators(file))});
    ui.messages.clear();

    const auto cells = readSheet(file);
    // Dates are serials counted in days from 30.12.1899.
    const int jan15 = QDate(1899, 12, 30).daysTo(QDate(2026, 1, 15));
    // Each entry is the type read back ("s" text, "n" number, "b" boolean) and the value, with the
    // number format after @, or "-" for an empty cell; the name is compared in its escaped form.
    const std::pair<const char*, QString> expected[] = {
        {"A1", "s:Konto_Nr"}, {"B1", "s:Name"}, {"C1", "s:BelegDatum"}, {"D1", "s:Amount"}, {"E1", "s:Aktiv"}, {"F1", "-"},
        {"A2", "n:1000"}, {"B2", "s:Cash &amp; &lt;coins&gt;"}, {"C2", QStringLiteral("n:%1@dd.mm.yyyy").arg(jan15)},
        {"D2", "n:1234.5@#,##0.00"}, {"E2", "b:1"},
        {"A3", "n:1020"}, {"D3", "n:-5@#,##0.00"}, {"E3", "b:0"},
        {"A4", "n:2000"}, {"D4", "n:0@#,##0.00"},  // 0.0007 shows as 0.00
        {"A5", "-"},
    };
    for (const auto& [ref, value] : expected)
        EXPECT_EQ(describe(cells, QString::fromLatin1(ref)), value) << ref;

    // A model without a grid (the pivot views) exports every column and row.
    const GridSheet whole = SheetOfModel(model);
    EXPECT_EQ(whole.headers, (QStringList{"Konto_Nr", "Name", "BelegDatum", "Amount", "Intern", "Aktiv"}));
    EXPECT_EQ(whole.rows.size(), 4u);

    // A filter the rows do not all pass leaves them out.
    grid->setFilterText(QStringLiteral("Name"), QStringLiteral("bank"));
    ui.fileAnswers.push_back(file);
    ExcelExport(ui, &window, QStringLiteral("cxGrid1"), dir.path());
    const auto filtered = readSheet(file);
    EXPECT_EQ(describe(filtered, QStringLiteral("A2")), QStringLiteral("n:1020"));
    EXPECT_EQ(describe(filtered, QStringLiteral("A3")), QStringLiteral("-"));

    // Cancelled, or a grid the window does not have: nothing is written.
    ui.fileAnswers.push_back(std::nullopt);
    ExcelExport(ui, &window, QStringLiteral("cxGrid1"), dir.path());
    ui.fileAnswers.push_back(dir.filePath(QStringLiteral("Other.xlsx")));
    ExcelExport(ui, &window, QStringLiteral("cxDBPivotGrid1"), dir.path());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Other.xlsx"))));

    // A file that cannot be written is reported, and no success.
    ui.messages.clear();
    // The missing folder makes the write fail, and the one message names x.xlsx.
    ui.fileAnswers.push_back(dir.filePath(QStringLiteral("no/such/folder/x.xlsx")));
    ExcelExport(ui, &window, QStringLiteral("cxGrid1"), dir.path());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.front().contains(QStringLiteral("x.xlsx")));
}

namespace {
// Needs only TestEnv, whose scripted UI answers the chooser's file dialog and collects its
// messages.
class ChooserTest : public ::testing::Test {
protected:
    TestEnv env;
};
}  // namespace

TEST_F(ChooserTest, StandardDesignAndTheFrame)
{
    const QString design = env.paths.inData(QStringLiteral("Mine.fr3"));
    // One case: how to drive the dialog, then the expected Exit, Ind, DesignDatei and joined
    // messages.
    struct Case {
        const char* name;
        std::function<void(TRMStdInd&)> drive;
        bool exit, ind;
        QString designDatei;
        const char* message;
    } cases[] = {
        {"standard", [](TRMStdInd& d) { QTest::mouseClick(d.bOK, Qt::LeftButton); }, false, false, QString(), ""},
        {"enter runs OK", [](TRMStdInd& d) { QTest::keyClick(&d, Qt::Key_Return); }, false, false, QString(), ""},
        {"design with a file",
         [](TRMStdInd& d) {
             d.rbDesign->click();
             d.bDesignDatei->click();
             QTest::mouseClick(d.bOK, Qt::LeftButton);
         },
         false, true, design, ""},
        {"a name typed without extension",
         [&](TRMStdInd& d) {
             // chopped(4) drops ".fr3", and DesignDatei still comes back with the extension.
             env.ui.fileAnswers.front() = design.chopped(4);
             d.rbDesign->click();
             d.bDesignDatei->click();
             QTest::mouseClick(d.bOK, Qt::LeftButton);
         },
         false, true, design, ""},
        {"design without a file",
         [](TRMStdInd& d) {
             // With Design chosen but no file, OK shows the message and the dialog stays open
             // until the frame closes it, which counts as an exit.
             d.rbDesign->click();
             QTest::mouseClick(d.bOK, Qt::LeftButton);
             EXPECT_TRUE(d.isVisible());
             d.close();
         },
         true, false, QString(), "Bitte wählen Sie eine Design-Datei!"},
        {"back to standard keeps the file name only in the edit",
         [](TRMStdInd& d) {
             // Back on Standard the edit keeps the name but is disabled, and DesignDatei() returns
             // empty.
             d.rbDesign->click();
             d.bDesignDatei->click();
             d.rbStandard->click();
             EXPECT_FALSE(d.eDesignDatei->isEnabled());
             EXPECT_FALSE(d.eDesignDatei->text().isEmpty());
             QTest::mouseClick(d.bOK, Qt::LeftButton);
         },
         false, false, QString(), ""},
        {"closed by the frame", [](TRMStdInd& d) { d.close(); }, true, false, QString(), ""},
        {"escape", [](TRMStdInd& d) { QTest::keyClick(&d, Qt::Key_Escape); }, true, false, QString(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no messages and exactly one queued file answer, the design path.
        env.ui.messages.clear();
        env.ui.fileAnswers.clear();
        env.ui.fileAnswers.push_back(design);
        // A new dialog for each case, so no choice from an earlier case carries over.
        TRMStdInd dlg(App());
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Report"));
        EXPECT_TRUE(dlg.rbStandard->isChecked());
        EXPECT_FALSE(dlg.eDesignDatei->isEnabled());
        // Before any file button press the file dialog starts in the data directory.
        EXPECT_EQ(dlg.model().FileDialogDir, env.paths.dataDir());
        dlg.show();
        // Waits until the window is exposed so the key and mouse events reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        c.drive(dlg);
        EXPECT_EQ(dlg.Exit(), c.exit);
        EXPECT_EQ(dlg.Ind(), c.ind);
        EXPECT_EQ(dlg.DesignDatei(), c.designDatei);
        EXPECT_EQ(env.ui.messages.join(QLatin1Char('|')), QString::fromUtf8(c.message));
        if (QString::fromLatin1(c.name) == QStringLiteral("design with a file")) {
            EXPECT_EQ(dlg.model().FileDialogDir, App().StartDir);  // the button opens the start directory
        }
    }
}


// Printing into a PDF file from the print preview goes through a temporary file:
// on a full disk the earlier file stays and the person hears why; the preview's
// own painting is not touched.
TEST(PrintIntoFile, APdfFromThePreviewReplacesTheEarlierFileOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    {
        // An earlier file with known bytes lets the test see whether the failed print touched it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier print");
    }
    QString html = QStringLiteral("<html><body>");
    // Two thousand paragraphs give a print that spans many pages.
    for (int i = 0; i < 2000; ++i)
        html += QStringLiteral("<p>Line %1 of a printed grid</p>").arg(i);
    html += QStringLiteral("</body></html>");
    ScriptedUi ui;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const auto paint = [&](QPagedPaintDevice& d) { return PrintReportPages(html, d, QDate(2026, 3, 31)); };
    {
        // The full disk lasts only for this scope; the second PrintPages below runs after it ends.
        NearlyFullDisk disk(16 * 1024);
        PrintPages(ui, printer, paint);
    }
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains(path)) << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("disk full"))) << ui.messages[0].toStdString();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the earlier print"));
    kept.close();
    // Listing hidden files too shows that no temporary file was left next to the kept one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("printed.pdf")});

    PrintPages(ui, printer, paint);
    // A successful print adds no message, and the file now holds a PDF.
    EXPECT_EQ(ui.messages.size(), 1);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("%PDF"));
}

// A long table shows in the print preview on the pages it prints: the preview,
// a print into a file and the PDF of the report have the same pages, and the
// print holds every row once.
TEST(PrintIntoFile, ALongTableShowsInThePreviewOnThePagesItPrints)
{
    QTemporaryDir dir;
    // Zero-padded row numbers, Row-0000 to Row-0399, let the loop below read each number back from
    // four characters.
    QString html = QStringLiteral("<html><body><h2>Cards</h2><table width=\"100%\"><thead><tr><th>Date</th><th>Text</th>"
                                  "<th align=\"right\">Amount</th></tr></thead>");
    for (int i = 0; i < 400; ++i)
        html += QStringLiteral("<tr><td>02.03.2026</td><td>Row-%1</td><td align=\"right\">%2.00</td></tr>").arg(i, 4, 10, QLatin1Char('0')).arg(i);
    html += QStringLiteral("</table></body></html>");
    const auto paint = [&](QPagedPaintDevice& d) { return PrintReportPages(html, d, QDate(2026, 3, 31)); };

    QPrinter printer(QPrinter::HighResolution);
    // The preview uses ReportPageLayout and the same paint function as the print, so its page
    // count is the one the other two must match.
    printer.setPageLayout(ReportPageLayout());
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { paint(*p); });
    preview.updatePreview();
    const int shown = preview.pageCount();
    EXPECT_GT(shown, 3);

    ScriptedUi ui;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    PrintPages(ui, printer, paint);
    EXPECT_TRUE(ui.messages.isEmpty());
    const QString report = dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(WriteReportPdf(html, report, QDate(2026, 3, 31)));
    // PdfText ends each page with a form feed, so splitting on it gives one string per page.
    const QStringList printedPages = PdfText(printed).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const QStringList reportPages = PdfText(report).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    EXPECT_EQ(printedPages.size(), shown);
    EXPECT_EQ(reportPages.size(), shown);
    int next = 0;
    for (const QString& page : printedPages) {
        // The table header repeats once on every page; "Date" appears nowhere else, since the row
        // dates read 02.03.2026.
        EXPECT_EQ(page.count(QStringLiteral("Date")), 1);
        // Each "Row-" must carry the next number, so a row printed twice, skipped or out of order
        // fails; next reaching 400 means every row printed once.
        for (int at = page.indexOf(QStringLiteral("Row-")); at >= 0; at = page.indexOf(QStringLiteral("Row-"), at + 1))
            EXPECT_EQ(page.mid(at + 4, 4).toInt(), next++);
    }
    EXPECT_EQ(next, 400);
}
