/*
 * Runs the main window's report commands end to end. A scripted period dialog chooses the span,
 * and the print preview is answered by printing its pages into a PDF whose text the test then
 * searches. The tests also export grid pages to xlsx and read the cells back, and print account
 * cards from the account sheets window. SetUp builds the report books and a fresh window.
 * answerPreview, like every scripted answer, has to be registered before the command that opens
 * the preview.
 */
#include "app/MainForm.h"
#include "books/ChartCache.h"
#include "mainwindow/GridLayouts.h"
#include "evaluations/ui/KontoPositionenDlg.h"
#include "evaluations/ui/PeriodDlg.h"
#include "support/Controls.h"
#include "support/LedgerBooks.h"
#include "support/ReportBooks.h"
#include "support/ReportSupport.h"
#include "support/SheetReader.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class ReportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the window exists too, so no layout left over from another test shapes
        // its grids.
        GridLayouts().clear();
        MakeReportBooks(env);
        form = std::make_unique<TForm1>(App());
    }
    void TearDown() override
    {
        form.reset();
        GridLayouts().clear();
    }

    // Answers the next preview by printing its pages into a PDF and returns its text there.
    void answerPreview(QString* text, QPageLayout* layout, QString* title)
    {
        // text must point somewhere; layout and title may be null when a test does not check them.
        env.ui.answerModal(QStringLiteral("ReportPreview"), [this, text, layout, title](QObject* o) {
            auto* dlg = qobject_cast<QPrintPreviewDialog*>(o);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return 0;
            const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // The PDF takes the preview's own page layout, and emitting paintRequested runs the
            // same painting the preview shows, so the text read back is what would be printed from
            // it.
            printer.setPageLayout(dlg->printer()->pageLayout());
            emit dlg->paintRequested(&printer);
            if (layout)
                *layout = dlg->printer()->pageLayout();
            if (title)
                *title = dlg->windowTitle();
            *text = PdfText(pdf);
            // 1 is the value of QDialog::Accepted.
            return 1;
        });
    }

    TestEnv env;
    // Holds the preview PDF and the exported sheets for the length of a test.
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
};
}  // namespace

TEST_F(ReportCommandsTest, PeriodDialogsThenPrintThroughThePreview)
{
    // March: cash 100.00 from equity, 80.00 material paid cash, 50.00 sales into the bank.
    WriteBooking(QDate(2026, 3, 10), 1000, 2800, Money::fromUnits(100), QStringLiteral("B1"));
    WriteBooking(QDate(2026, 3, 15), 4000, 1000, Money::fromUnits(80), QStringLiteral("B2"));
    WriteBooking(QDate(2026, 3, 20), 1020, 3000, Money::fromUnits(50), QStringLiteral("B3"));
    // One answer reused for both dialogs; it clicks through QAbstractButton::click rather than
    // mouse events and returns the code that bOK left.
    const auto march = [](QObject* o) {
        auto* d = qobject_cast<TPeriodQueryDlg*>(o);
        EXPECT_NE(d, nullptr);
        if (!d)
            return 0;
        d->show();
        child<QRadioButton>(d, "rgMonthMarch")->click();
        child<QPushButton>(d, "bOK")->click();
        return d->result();
    };

    // Selects the balance sheet page first; both answers are queued before the click that opens
    // the dialog and then the preview.
    form->sbBilanzClick();
    env.ui.answerModal(QStringLiteral("TBilanzQuery"), march);
    QString text, title;
    QPageLayout layout;
    answerPreview(&text, &layout, &title);
    QTest::mouseClick(form->bBilanzQuery, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Balance sheet"));
    // The preview opens only after the dialog was accepted.
    EXPECT_EQ(env.ui.modalNames, (QStringList{"TBilanzQuery", "ReportPreview"}));
    // Cash 100.00 - 80.00 = 20.00 and bank 50.00; the loss is 80.00 expenses - 50.00 sales =
    // 30.00, so assets 70.00 equal equity 100.00 less that loss.
    for (const char* t : {"Balance sheet", "March 2026", "Cash", "20.00", "Bank", "50.00", "Equity", "100.00",
                          "Loss of the period", "30.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);

    // The balance list from the ribbon; a cancelled dialog prints nothing.
    env.ui.answerModal(QStringLiteral("TSaldenQuery"), [](QObject* o) {
        static_cast<QDialog*>(o)->reject();
        return 0;
    });
    form->Saldenliste1Click();
    EXPECT_EQ(env.ui.modalNames.size(), 3);
    EXPECT_FALSE(form->SaldenlisteFlag);
    env.ui.answerModal(QStringLiteral("TSaldenQuery"), march);
    answerPreview(&text, nullptr, nullptr);
    form->Saldenliste1Click();
    // 2 modals from the balance sheet, 1 from the cancel and 2 now: the dialog and its preview.
    EXPECT_EQ(env.ui.modalNames.size(), 5);
    // 100.00 + 80.00 + 50.00 = 230.00 over the five accounts 1000, 1020, 2800, 3000 and 4000 that
    // the March bookings touch.
    for (const char* t : {"Balance list", "March 2026", "Material", "80.00", "Total (5 accounts)", "230.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // The flag is cleared after the printed list just as after the cancelled one.
    EXPECT_FALSE(form->SaldenlisteFlag);
}

TEST_F(ReportCommandsTest, FlexReportAndExcelExportOfThePages)
{
    form->sbBilanzClick();
    QString text, title;
    QPageLayout layout;
    // The preview answer is queued before the journal page's flex report button opens it.
    answerPreview(&text, &layout, &title);
    form->sbBuchungClick();
    QTest::mouseClick(child<QPushButton>(form.get(), "cxButtonFlexReport"), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Transactions"));
    EXPECT_TRUE(text.contains(QStringLiteral("Transactions")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1")));
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    // The left margin is 12.7 mm, half an inch.
    EXPECT_NEAR(layout.margins(QPageLayout::Millimeter).left(), 12.7, 0.01);

    const QString file = dir.filePath(QStringLiteral("Balance.xls"));
    // The answer ends in .xls, yet the sheet is read from Balance.xlsx: the export writes under
    // the xlsx extension.
    env.ui.fileAnswers.push_back(file);
    QTest::mouseClick(child<QPushButton>(form.get(), "cxButton4"), Qt::LeftButton);
    const auto cells = readSheet(dir.filePath(QStringLiteral("Balance.xlsx")));
    bool cashFound = false;
    for (const auto& [ref, c] : cells)
        cashFound = cashFound || (c.type == QStringLiteral("s") && c.value == QStringLiteral("Cash"));
    EXPECT_TRUE(cashFound);

    // The journal with its booking: the document number as text, the amount as an amount.
    WriteBooking(QDate(2026, 3, 10), 1000, 2800, Money::fromCents(123456), QStringLiteral("B1"));
    form->sbBuchungClick();
    env.ui.fileAnswers.push_back(dir.filePath(QStringLiteral("Journal")));
    QTest::mouseClick(form->bBuchungenExcelExport, Qt::LeftButton);
    std::map<QString, QString> byHeader;
    const auto journal = readSheet(dir.filePath(QStringLiteral("Journal.xlsx")));
    for (const auto& [ref, c] : journal) {
        // Header cells are the two-character references ending in 1 (A1 to Z1); each header maps
        // to the description of the cell below it in row 2.
        if (ref.endsWith(QLatin1Char('1')) && ref.size() == 2)
            byHeader[c.value] = describe(journal, ref.left(1) + QLatin1Char('2'));
    }
    EXPECT_EQ(byHeader["Document"], QStringLiteral("s:B1"));
    EXPECT_EQ(byHeader["Amount"], QStringLiteral("n:1234.56@#,##0.00"));
    // The date is a serial counted in days from 30.12.1899, carrying a dd.mm.yyyy format.
    EXPECT_EQ(byHeader["Date"], QStringLiteral("n:%1@dd.mm.yyyy").arg(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 10))));
    // Each export says where its file went, under the name it got.
    EXPECT_EQ(env.ui.messages,
              QStringList({QStringLiteral("The table was exported to \"%1\".").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("Balance.xlsx")))),
                           QStringLiteral("The table was exported to \"%1\".").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("Journal.xlsx"))))}));
}

TEST_F(ReportCommandsTest, AccountCardReportFromTheAccountSheets)
{
    WriteBooking(QDate(2026, 3, 10), 1000, 2800, Money::fromUnits(100), QStringLiteral("B1"));
    WriteBooking(QDate(2026, 3, 15), 4000, 1000, Money::fromUnits(80), QStringLiteral("B2"));
    LoadInCS(App());
    // The last report printed was of another period; the cards show their own.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET ERFilterTitle = 'December 2026'"));
    TKontoPositionen window(App(), form.get());
    form->connectAccountSheets(window);
    window.show();
    EXPECT_TRUE(window.bStdReport->isVisible());
    env.ui.answerModal(QStringLiteral("TKontoPositionenRange"), [](QObject* o) {
        auto* d = qobject_cast<TKontoPositionenRange*>(o);
        EXPECT_NE(d, nullptr);
        if (!d)
            return 0;
        d->show();
        // Selects the cash account in the full list, moves it with bMove, then asks for the entire
        // period.
        for (QListWidgetItem* item : d->lbEntireList->findItems(QStringLiteral("1000 Cash"), Qt::MatchExactly))
            item->setSelected(true);
        d->bMove->click();
        d->cbEntirePeriod->click();
        d->bOK->click();
        return d->result();
    });
    QString text;
    answerPreview(&text, nullptr, nullptr);
    window.bStdReport->click();
    EXPECT_EQ(env.ui.modalNames, (QStringList{"TKontoPositionenRange", "ReportPreview"}));
    // The range line runs from the first posting, 10.03.2026, to the last, 15.03.2026.
    for (const char* t : {"Account cards", "1000 Cash", "10.03.2026", "B1", "100.00", "15.03.2026", "B2", "80.00",
                          "Total of the postings", "10.03.2026 - 15.03.2026"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("December 2026"))) << text.toStdString();
}
