#include "app/MainForm.h"
#include "books/GridLayouts.h"
#include "support/Controls.h"
#include "support/ReportBooks.h"
#include "support/ReportSupport.h"
#include "support/SheetReader.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class ReportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GridLayouts().clear();
        MakeReportBooks(env);
        form = std::make_unique<TForm1>(App());
        App().AktFilterTitle = QStringLiteral("March 2026");
        App().ReportSource = QStringLiteral("b");
        App().UseSumBMonat = true;
    }
    void TearDown() override
    {
        form.reset();
        GridLayouts().clear();
    }

    // Answers the next preview by printing its pages into a PDF and returns its text there.
    void answerPreview(QString* text, QPageLayout* layout, QString* title)
    {
        env.ui.answerModal(QStringLiteral("ReportPreview"), [this, text, layout, title](QObject* o) {
            auto* dlg = qobject_cast<QPrintPreviewDialog*>(o);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return 0;
            const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageLayout(dlg->printer()->pageLayout());
            emit dlg->paintRequested(&printer);
            if (layout)
                *layout = dlg->printer()->pageLayout();
            if (title)
                *title = dlg->windowTitle();
            *text = PdfText(pdf);
            return 1;
        });
    }

    TestEnv env;
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
};
}  // namespace

TEST_F(ReportCommandsTest, ReportButtonsPrintThroughThePreview)
{
    form->sbBilanzClick();
    // What the period dialog hands over before printing.
    form->bilanzQueryDialog = [] {
        App().ReportSource = QStringLiteral("b");
        return ReportOutput{};
    };
    QString text;
    QPageLayout layout;
    answerPreview(&text, &layout, nullptr);
    QTest::mouseClick(child<QPushButton>(form.get(), "bBilanzQuery"), Qt::LeftButton);
    EXPECT_EQ(env.ui.modalNames, QStringList{"ReportPreview"});
    EXPECT_TRUE(text.contains(QStringLiteral("Balance sheet")));
    EXPECT_TRUE(text.contains(QStringLiteral("12'345.60")));
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);

    // The balance list from the ribbon; a cancelled dialog prints nothing.
    form->saldenQueryDialog = [] { return true; };
    form->Saldenliste1Click();
    EXPECT_EQ(env.ui.modalNames.size(), 1);
    form->saldenQueryDialog = [] { return false; };
    answerPreview(&text, nullptr, nullptr);
    form->Saldenliste1Click();
    EXPECT_TRUE(text.contains(QStringLiteral("Balance list")));
    EXPECT_FALSE(form->printing().SaldenlisteFlag);
}

TEST_F(ReportCommandsTest, FlexReportAndExcelExportOfThePages)
{
    form->sbBilanzClick();
    QString text, title;
    QPageLayout layout;
    answerPreview(&text, &layout, &title);
    form->sbBuchungClick();
    QTest::mouseClick(child<QPushButton>(form.get(), "cxButtonFlexReport"), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Transactions"));
    EXPECT_TRUE(text.contains(QStringLiteral("Transactions")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1")));
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    EXPECT_NEAR(layout.margins(QPageLayout::Millimeter).left(), 12.7, 0.01);

    const QString file = dir.filePath(QStringLiteral("Balance.xls"));
    env.ui.fileAnswers.push_back(file);
    QTest::mouseClick(child<QPushButton>(form.get(), "cxButton4"), Qt::LeftButton);
    const auto cells = readSheet(dir.filePath(QStringLiteral("Balance.xlsx")));
    bool cashFound = false;
    for (const auto& [ref, c] : cells)
        cashFound = cashFound || (c.type == QStringLiteral("s") && c.value == QStringLiteral("Cash"));
    EXPECT_TRUE(cashFound);
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join(QLatin1Char('|')).toStdString();
}
