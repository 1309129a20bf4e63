/*
 * Exercises the budget window and the two pivot windows, monthly profit/loss and cost centres,
 * against small books with one year of budget rows for 4000 and 6000. SetUp also posts March
 * movements on 6000, 3000 and 1020. Modal dialogs, print previews and file prompts are answered
 * through the test environment. answerPreview prints a preview to a PDF and returns its text.
 * pivotRow reads a pivot row by walking its tree texts, and sheetRow reads a row of an exported
 * xlsx. Each test then compares amounts, chart series, exports and printed text against values
 * that follow from those movements.
 */
#include "app/MainForm.h"
#include "books/BudgetMonths.h"
#include "books/BudgetRows.h"
#include "evaluations/ui/BABPivot.h"
#include "evaluations/ui/BudgetDlg.h"
#include "evaluations/ui/EntwicklungUnit.h"
#include "evaluations/ui/Pivot.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/SqlTableModel.h"
#include "support/Controls.h"
#include "support/ReportSupport.h"
#include "support/SheetReader.h"
#include "support/SmallBooks.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Dereferences the parse result without a check, so only valid amount literals may be passed.
Money chf(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

class BudgetPivotWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSmallBooks(env);
        // The open period spans twelve months, which sets the number of budget rows and
        // development steps below.
        App().AktBuchhaltung.Von = QDate(2026, 1, 1);
        App().AktBuchhaltung.Bis = QDate(2026, 12, 31);
        // Writes one budget row per month of the period for each account, before any test reads
        // BUDGET.
        for (int account : {4000, 6000})
            BudgetRowWriter(db()).write(account, BudgetMonths(App().AktBuchhaltung.Von, App().AktBuchhaltung.Bis));
        // March: rent 100.00 paid from the bank, sales of 250.00 into it.
        db().execScript(QStringLiteral(
            "INSERT INTO KONTOPOSITION (Konto_Nr, Konto_Name, BelegDatum, SHBasis) VALUES "
            "(6000, 'Rent', '2026-03-10', 1000000), (1020, 'Bank', '2026-03-10', -1000000),"
            "(3000, 'Sales', '2026-03-20', 2500000), (1020, 'Bank', '2026-03-20', 2500000);"));
    }
    static Connection& db() { return App().UniDBConnection1; }
    static QStringList column(const char* sql)
    {
        QStringList out;
        Query q(db(), QString::fromLatin1(sql));
        while (q.next())
            out << q.value(0).toVariant().toString();
        return out;
    }

    // Answers the next print preview by printing it into a PDF; returns the PDF's text through `text`.
    void answerPreview(QString* text)
    {
        // Emitting paintRequested makes the preview's own print routine render into the PDF
        // printer; returning 1 reports the preview as accepted.
        env.ui.answerModal(QStringLiteral("PrintPreview"), [this, text](QObject* o) {
            auto* dlg = qobject_cast<QPrintPreviewDialog*>(o);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return 0;
            const QString pdf = env.root() + QStringLiteral("/preview.pdf");
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            emit dlg->paintRequested(&printer);
            *text = PdfText(pdf);
            return 1;
        });
    }

    // The text of the cells of the pivot's row reached by these texts, by column caption.
    static QMap<QString, QString> pivotRow(PivotGrid& grid, const QStringList& path)
    {
        // Each text picks a child of the previous match by its column-0 text, and the last
        // matching child wins. If a step finds nothing, the result is an empty map.
        QModelIndex parent;
        QModelIndex row;
        for (const QString& t : path) {
            row = QModelIndex();
            for (int r = 0; r < grid.model()->rowCount(parent); ++r)
                if (grid.model()->index(r, 0, parent).data().toString() == t)
                    row = grid.model()->index(r, 0, parent);
            if (!row.isValid())
                return {};
            parent = row;
        }
        QMap<QString, QString> out;
        // Column 0 holds the row labels, so the cells start at column 1 and are keyed by their
        // header caption, e.g. "2026 March".
        for (int c = 1; c < grid.model()->columnCount(); ++c)
            out[grid.model()->headerData(c, Qt::Horizontal).toString()] = row.siblingAtColumn(c).data().toString();
        return out;
    }

    // The number cells of the exported row whose first cell holds this text (indented by its level).
    static QStringList sheetRow(const std::map<QString, SheetCell>& cells, const QString& firstCell)
    {
        QString row;
        // Finds the row number of the last string cell in column A whose trimmed text matches,
        // since exported labels are indented by their level.
        for (const auto& [ref, c] : cells)
            if (ref.startsWith(QLatin1Char('A')) && c.type == QStringLiteral("s") && c.value.trimmed() == firstCell)
                row = ref.mid(1);
        QStringList out;
        for (const auto& [ref, c] : cells)
            if (!row.isEmpty() && ref.mid(1) == row && c.type == QStringLiteral("n"))
                out << ref.left(1) + QLatin1Char('=') + c.value;
        return out;
    }

    TestEnv env;
};
}  // namespace

TEST_F(BudgetPivotWindowsTest, BudgetWindowShowsActualsTakesTypedBudgetsAndDevelopsThem)
{
    // A QPointer is used because the window deletes itself on close, as the last check confirms.
    QPointer<TBudget> w = new TBudget(App());
    w->show();
    // Only the expense accounts are listed, without a group row.
    ASSERT_EQ(w->tableAccount->dataRowCount(), 2);  // the expense accounts, no group row

    // Nothing focused: no development.
    QTest::mouseClick(w->bCalculateBudgets, Qt::LeftButton);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please select an account!"));
    EXPECT_TRUE(env.ui.modalNames.isEmpty());

    w->cxGrid1->setCurrentRow(1);
    ASSERT_EQ(w->cxGrid1->currentValue(QStringLiteral("Konto_Nr")).toInt(), 6000);
    // One row per month of the period; index 2 is March, the only month with rent.
    ASSERT_EQ(w->cxGrid2->rowCount(), 12);
    EXPECT_EQ(w->cxGrid2->value(2, QStringLiteral("MONTH")).toString(), QStringLiteral("March"));
    EXPECT_EQ(w->cxGrid2->moneyValue(2, QStringLiteral("VALUE")), chf("100"));
    EXPECT_EQ(w->cxGrid2->moneyValue(3, QStringLiteral("VALUE")), Money());
    // The footer difference is budget minus actual: 0 − 100.00 = −100.00.
    EXPECT_EQ(w->cxGrid2->footerText(QStringLiteral("DIFFERENCE")), QStringLiteral("-100.00"));

    // A typed budget is written at once; text that is no amount is refused and changes nothing.
    QAbstractItemModel* rows = w->tableBudget;
    // Writing to the model stores at once: 1'000.50 becomes raw 10005000, and the difference
    // becomes 1000.50 − 100.00 = 900.50.
    EXPECT_TRUE(rows->setData(rows->index(2, 2), QStringLiteral("1'000.50")));
    EXPECT_EQ(column("SELECT BUDGET FROM BUDGET WHERE ACCOUNT_ID = 6000 AND MONTH = 'March'"), QStringList{"10005000"});
    EXPECT_EQ(w->cxGrid2->moneyValue(2, QStringLiteral("DIFFERENCE")), chf("900.50"));
    EXPECT_EQ(w->cxGrid2->footerText(QStringLiteral("BUDGET")), QStringLiteral("1'000.50"));
    // Text that does not parse is refused with a message naming the bad part, and the stored
    // budget stays as it was.
    EXPECT_FALSE(rows->setData(rows->index(2, 2), QStringLiteral("a lot")));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("'a lot' is not a valid amount: \"a\" is no part of an amount"));
    EXPECT_EQ(column("SELECT BUDGET FROM BUDGET WHERE ACCOUNT_ID = 6000 AND MONTH = 'March'"), QStringList{"10005000"});

    // Final value: the inputs must not be zero, the dialog stays open until they are fine.
    env.ui.answerModal(QStringLiteral("TEntwicklung"), [this](QObject* o) {
        auto* d = qobject_cast<TEntwicklung*>(o);
        EXPECT_NE(d, nullptr);
        d->show();
        EXPECT_TRUE(d->rbFinalValue->isChecked());
        EXPECT_TRUE(d->eFinal->isEnabled());
        EXPECT_FALSE(d->ePercent->isEnabled());
        EXPECT_FALSE(d->cbExponentially->isEnabled());
        EXPECT_EQ(d->eStart->value(), Money());
        // With start and final both zero, OK only shows a message and the dialog stays open.
        QTest::mouseClick(d->bOK, Qt::LeftButton);
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter the data!"));
        EXPECT_TRUE(d->isVisible());
        // A start value that is no amount is never taken as another number (once 123.00).
        d->eFinal->setValue(chf("200"));
        d->eStart->clearValue();
        d->eStart->setFocus();
        // Typed key by key so the edit's own parsing is used; "1,2,3" must be refused, and no
        // BUDGET row may take 123.00, raw 1230000.
        QTest::keyClicks(d->eStart, QStringLiteral("1,2,3"));
        QTest::mouseClick(d->bOK, Qt::LeftButton);
        EXPECT_TRUE(env.ui.lastMessage().startsWith(QStringLiteral("\"1,2,3\" is no amount: "))) << env.ui.lastMessage().toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(column("SELECT count(*) FROM BUDGET WHERE ACCOUNT_ID = 6000 AND BUDGET = 1230000"), QStringList{"0"});
        d->eStart->setValue(chf("100"));
        d->eFinal->setValue(chf("200"));
        QTest::keyClick(d->eFinal, Qt::Key_Return);  // Enter runs OK
        EXPECT_EQ(d->result(), int(QDialog::Accepted));
        return d->result();
    });
    QTest::mouseClick(w->bCalculateBudgets, Qt::LeftButton);
    EXPECT_EQ(w->AktKonto_Nr, 6000);
    // From 100 to 200 over eleven steps, the expected values fit a rounded step of 9.09 added per
    // month: index 1 gives 109.09, and index 11 gives 100 + 11 × 9.09 = 199.99.
    EXPECT_EQ(w->cxGrid2->moneyValue(1, QStringLiteral("BUDGET")), chf("109.09"));
    EXPECT_EQ(w->cxGrid2->moneyValue(11, QStringLiteral("BUDGET")), chf("199.99"));
    // Only the focused account 6000 is developed; 4000 keeps all-zero budgets.
    EXPECT_EQ(column("SELECT count(*) FROM BUDGET WHERE ACCOUNT_ID = 4000 AND BUDGET <> 0"), QStringList{"0"});

    // Percentage: the final value is left for good; compounded growth.
    env.ui.answerModal(QStringLiteral("TEntwicklung"), [this](QObject* o) {
        auto* d = qobject_cast<TEntwicklung*>(o);
        d->show();
        // Once percentage is chosen, the final-value option is disabled and cannot be chosen again
        // in this dialog.
        d->rbPercentage->click();
        EXPECT_FALSE(d->eFinal->isEnabled());
        EXPECT_FALSE(d->rbFinalValue->isEnabled());
        EXPECT_TRUE(d->ePercent->isEnabled());
        EXPECT_TRUE(d->cbExponentially->isEnabled());
        d->eStart->setValue(chf("1000"));
        QTest::mouseClick(d->bOK, Qt::LeftButton);
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter the percentage!"));
        d->ePercent->setValue(chf("7.5"));
        d->cbExponentially->setChecked(true);
        QTest::mouseClick(d->bOK, Qt::LeftButton);
        return d->result();
    });
    QTest::mouseClick(w->bCalculateBudgets, Qt::LeftButton);
    // Compounded monthly from 1000 at 7.5%: index 2 is 1000 × 1.075² = 1155.625, shown as 1155.62.
    EXPECT_EQ(w->cxGrid2->moneyValue(2, QStringLiteral("BUDGET")), chf("1155.62"));

    QString text;
    answerPreview(&text);
    QTest::mouseClick(w->bFlexReport, Qt::LeftButton);
    for (const char* t : {"Budget", "Rent", "Material", "DIFFERENCE", "1'155.62"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(t))) << t << "\n" << text.toStdString();

    w->close();
    QApplication::processEvents();
    // Deferred deletes are only carried out when posted events are sent, so without this the
    // QPointer would still hold the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());  // it frees itself
}

TEST_F(BudgetPivotWindowsTest, MonthlyComparisonShowsProfitPerMonthWithItsChartAndExportsEveryMonth)
{
    // Raw 50000 is 5.00 on 4000 in April, so April's profit/loss is −5.00.
    db().exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, BelegDatum, SHBasis) VALUES (4000, '2026-04-01', 50000)"));
    TForm1 form(App());
    env.ui.answerModal(QStringLiteral("TPivotChart"), [this](QObject* o) {
        auto* d = qobject_cast<TPivotChart*>(o);
        EXPECT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Profit/Loss Year-Month "));
        d->show();
        PivotGrid& grid = *d->cxDBPivotGrid1;
        EXPECT_EQ(pivotRow(grid, {"3", "Expenses", "6000", "Rent"}).value("2026 March"), QStringLiteral("-100.00"));
        EXPECT_EQ(pivotRow(grid, {"4", "Revenue", "3000", "Sales"}).value("2026 March"), QStringLiteral("250.00"));
        const auto total = pivotRow(grid, {"PROFIT/LOSS"});
        // March is 250.00 sales − 100.00 rent = 150.00; the grand total adds April's −5.00 to give
        // 145.00.
        EXPECT_EQ(total.value("2026 March"), QStringLiteral("150.00"));
        EXPECT_EQ(total.value("GRAND TOTAL"), QStringLiteral("145.00"));
        // Building the pivot filled the AMREPORT work table with IDs 1 to 3.
        EXPECT_EQ(column("SELECT min(ID) || '-' || max(ID) FROM AMREPORT"), QStringList{"1-3"});

        // The chart: with nothing selected the profit by month; then the selected cells.
        QBarSeries* bars = qobject_cast<QBarSeries*>(grid.chart()->series().value(0));
        EXPECT_NE(bars, nullptr);
        if (!bars || bars->count() != 1)
            return 0;
        EXPECT_EQ(bars->barSets()[0]->label(), QStringLiteral("PROFIT/LOSS"));
        // With no selection, the chart shows the PROFIT/LOSS row across every column, the year
        // total included.
        EXPECT_EQ(grid.chartData().categories, (QStringList{"2026 March", "2026 April", "2026 Total"}));
        EXPECT_EQ(bars->barSets()[0]->at(0), 150.0);
        int march = -1;
        for (int c = 1; c < grid.model()->columnCount(); ++c)
            if (grid.model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("2026 March"))
                march = c;
        QItemSelectionModel* sel = grid.view()->selectionModel();
        // The first top-level row is Expenses; its child at row 1 is account 6000. The other
        // selected cell is March in the last top-level row, PROFIT/LOSS.
        const QModelIndex expenses = grid.model()->index(0, 0, grid.model()->index(0, 0));
        const QModelIndex account6000 = grid.model()->index(1, 0, expenses);
        sel->select(grid.model()->index(0, march, account6000), QItemSelectionModel::Select);
        sel->select(grid.model()->index(grid.model()->rowCount() - 1, march), QItemSelectionModel::Select);
        bars = qobject_cast<QBarSeries*>(grid.chart()->series().value(0));
        // A selection limits the chart to the selected columns and makes one bar set per selected
        // row.
        EXPECT_EQ(grid.chartData().categories, QStringList{"2026 March"});
        EXPECT_TRUE(bars && bars->count() == 2);
        if (!bars || bars->count() != 2)
            return 0;
        EXPECT_EQ(bars->barSets()[0]->label(), QStringLiteral("3 Expenses 6000 Rent"));
        EXPECT_EQ(bars->barSets()[0]->at(0), -100.0);
        EXPECT_EQ(bars->barSets()[1]->label(), QStringLiteral("PROFIT/LOSS"));

        // Collapsed in the grid, every month is still exported.
        grid.toggleColumn(march + 2);  // "2026 Total"
        EXPECT_EQ(grid.model()->columnCount(), 3);
        const QString file = env.root() + QStringLiteral("/Comparison");
        env.ui.fileAnswers.push_back(file);
        QTest::mouseClick(d->bExportExcel, Qt::LeftButton);
        const auto cells = readSheet(file + QStringLiteral(".xlsx"));
        // The export ignores the collapse: B March 150, C April −5, D year total 145, E grand
        // total 145; Rent has no C because it has no April amount.
        EXPECT_EQ(sheetRow(cells, QStringLiteral("PROFIT/LOSS")), (QStringList{"B=150", "C=-5", "D=145", "E=145"}));
        EXPECT_EQ(sheetRow(cells, QStringLiteral("Rent")), (QStringList{"B=-100", "D=-100", "E=-100"}));
        EXPECT_EQ(grid.model()->columnCount(), 3);  // the grid stays as it was

        QString text;
        answerPreview(&text);
        QTest::mouseClick(d->bFlexReport, Qt::LeftButton);
        EXPECT_TRUE(text.contains(QStringLiteral("PROFIT/LOSS"))) << text.toStdString();
        d->close();
        return 0;
    });
    form.sbKontenAnalyseClick();
    // Again: the work table starts at 1 and holds no rows of the first run.
    env.ui.answerModal(QStringLiteral("TPivotChart"), [](QObject* o) {
        static_cast<QDialog*>(o)->show();
        return 0;
    });
    form.sbKontenAnalyseClick();
    // Three rows with IDs 1 to 3 after the second run, so the work table was emptied and its
    // numbering restarted.
    EXPECT_EQ(column("SELECT count(*) || ' ' || min(ID) || '-' || max(ID) FROM AMREPORT"), QStringList{"3 1-3"});
}

TEST_F(BudgetPivotWindowsTest, CostCentreSheetShowsDistributedCostsAndExportsAndPrintsThem)
{
    db().execScript(QStringLiteral(
        "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (100, 'Production', 0), (200, 'Sales', 0);"
        "INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, KostenArt_Nr, Betrag, BelegDatum) VALUES "
        "(100, 6000, 600000, '2026-03-10'), (200, 6000, 400000, '2026-03-10'), (100, 4000, 250000, '2026-05-02'),"
        "(100, 4711, 990000, '2026-03-10');"));  // a cost type that is no account
    TForm1 form(App());
    form.mBABClick();
    QPointer<TBAB> w = form.findChild<TBAB*>();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    // Unlike the comparison window, this sheet is shown without a modal run and stays open.
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Operational accounting sheet"));
    PivotGrid& grid = *w->cxDBPivotGrid1;
    EXPECT_EQ(pivotRow(grid, {"6000", "Rent"}).value("2026 March 100 Production"), QStringLiteral("60.00"));
    // 60.00 + 40.00 + 25.00 = 125.00; the 99.00 on 4711 is left out.
    EXPECT_EQ(pivotRow(grid, {"Grand Total"}).value("Grand Total"), QStringLiteral("125.00"));
    EXPECT_TRUE(pivotRow(grid, {"4711"}).isEmpty());

    const QString file = env.root() + QStringLiteral("/Costs.xlsx");
    env.ui.fileAnswers.push_back(file);
    QTest::mouseClick(w->bExportExcel, Qt::LeftButton);
    const auto cells = readSheet(file);
    ASSERT_FALSE(sheetRow(cells, QStringLiteral("Grand Total")).isEmpty());
    // The last numeric cell is the grand total, in the letter that matches the grid's last column
    // index, since column A holds the labels.
    EXPECT_EQ(sheetRow(cells, QStringLiteral("Grand Total")).last(), QStringLiteral("%1=125").arg(QChar('A' + grid.model()->columnCount() - 1)));
    EXPECT_FALSE(sheetRow(cells, QStringLiteral("Material")).isEmpty());

    QString text;
    answerPreview(&text);
    QTest::mouseClick(w->bFlexReport, Qt::LeftButton);
    EXPECT_TRUE(text.contains(QStringLiteral("Operational acccounting sheet"))) << text.toStdString();
    w->close();
}

// A failed read shows "DB Error!" with its reason beside it, in both pivot windows.
TEST_F(BudgetPivotWindowsTest, BothPivotWindowsShowTheReasonBesideDbError)
{
    TForm1 form(App());
    const struct {
        const char* table;
        std::function<void()> open;
    } cases[] = {
        {"AMREPORT", [&] { form.sbKontenAnalyseClick(); }},
        {"KOSTEN_ST_POSITIONEN", [&] { form.mBABClick(); }},
    };
    for (const auto& c : cases) {
        env.ui.messages.clear();
        env.ui.answerModal(QStringLiteral("TPivotChart"), [](QObject* o) {
            static_cast<QDialog*>(o)->show();
            return 0;
        });
        // Renaming the table makes the window's read fail with "no such table".
        db().exec(QStringLiteral("ALTER TABLE %1 RENAME TO Gone").arg(QString::fromLatin1(c.table)));
        c.open();
        // The table is renamed back before the asserts, so a failed ASSERT cannot leave it missing
        // for the next case.
        db().exec(QStringLiteral("ALTER TABLE Gone RENAME TO %1").arg(QString::fromLatin1(c.table)));
        ASSERT_EQ(env.ui.messages.size(), 1) << c.table;
        // Compared in lower case so only the text matters: one message, "DB Error!" followed by
        // the driver's reason.
        EXPECT_EQ(env.ui.messages[0].toLower(), QStringLiteral("db error! no such table: %1.").arg(QString::fromLatin1(c.table).toLower()))
            << c.table;
    }
}
