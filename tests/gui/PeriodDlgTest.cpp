/*
 * Scripts the main window's period query dialogs for the balance sheet, the profit statement, the
 * balance list and the VAT calculation. Each test checks both how the dialog's controls react and
 * what the window shows once the dialog closes. A test registers an answer under the dialog's name
 * through answer, then triggers the command that opens it. env.ui runs those steps when that modal
 * appears and takes their result as the dialog's. SetUp rebuilds the window for every test and
 * swaps printing for a counter, so prints tells how many reports a command started.
 */
#include "app/MainForm.h"
#include "mainwindow/GridLayouts.h"
#include "evaluations/ui/PeriodDlg.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SqlTableModel.h"
#include "support/Controls.h"
#include "support/LedgerBooks.h"
#include "support/MainWindowBooks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {
Money chf(double v) { return Money::fromDouble(v); }

// Clicks a button where a person would: radio buttons and check boxes on their indicator.
void click(QWidget* w)
{
    // Inside a void helper the assertion returns early, so a child that was not found fails the
    // test instead of being dereferenced.
    ASSERT_NE(w, nullptr);
    // For a radio button 20 pixels high the click lands at (6, 10), near the left edge on the
    // vertical middle; push buttons, tool buttons and other widgets get the centre of their rect.
    const bool indicator = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, indicator ? QPoint(6, w->height() / 2) : w->rect().center());
}

// The main window over the small books with the March bookings.
class PeriodDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from a fresh window over books already holding the March bookings, so
        // no test sees what another one booked or chose.
        form = MainWindowOnSmallBooks(env, WriteMarchBookings);
        // Replaces the window's print hook with a counter, so a confirmed dialog shows up as
        // prints == 1 and a cancelled one leaves it at 0.
        form->PrintClick = [this] { ++prints; };
    }
    void TearDown() override
    {
        // The window goes first; clearing the shared layouts afterwards also drops anything stored
        // while it lived, so the next test's grids start without it.
        form.reset();
        GridLayouts().clear();
    }

    QAction* action(const QString& name) { return form->dxRibbon1->action(name); }
    QString page() { return form->PageControl1->currentWidget()->objectName(); }
    // Scripts the dialog: shows it, runs the steps, returns its result code.
    void answer(const char* dialog, std::function<void(TPeriodQueryDlg*)> steps)
    {
        // Only registers the answer; it runs when a modal of that name opens later, so a test must
        // call answer before the click or action that opens the dialog.
        env.ui.answerModal(QString::fromLatin1(dialog), [steps](QObject* o) {
            auto* d = qobject_cast<TPeriodQueryDlg*>(o);
            // A dialog of another type records a failure and answers 0, the value of
            // QDialog::Rejected.
            EXPECT_NE(d, nullptr);
            if (!d)
                return 0;
            // Shown first so the steps' visibility checks and mouse clicks act on a visible
            // window.
            d->show();
            steps(d);
            // The steps decide this code, e.g. accepted after bOK or Return, rejected after
            // Escape.
            return d->result();
        });
    }

    TestEnv env;
    std::unique_ptr<TForm1> form;
    int prints = 0;
};
}  // namespace

TEST_F(PeriodDlgTest, BalanceSheetForMarchShowsThePeriodAndBalancesWithTheResult)
{
    // The ribbon action comes before the dialog is opened through bBilanzQuery.
    action("ribbonBalanceSheet")->trigger();
    answer("TBilanzQuery", [](TPeriodQueryDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Time span Balance sheet"));
        // The defaults: months filter on January, quarter group disabled, year 2026, standard
        // output with the design file edit disabled, and the hidden balance check box already
        // checked.
        EXPECT_TRUE(child<QRadioButton>(d, "rbFilterMonths")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "rgMonthJanuary")->isChecked());
        EXPECT_FALSE(child<QGroupBox>(d, "rgQuarter")->isEnabled());
        auto* year = child<QComboBox>(d, "cbYear");
        EXPECT_EQ(year->currentText(), QStringLiteral("2026"));
        EXPECT_TRUE(child<QRadioButton>(d, "rgOutputStandard")->isChecked());
        auto* file = child<QLineEdit>(d, "beDesignFile");
        EXPECT_FALSE(file->isEnabled());
        auto* hidden = child<QCheckBox>(d, "cbBalanceNotZero");
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_TRUE(hidden->isChecked());

        // A design file, then a change of mode: the output goes back to Standard.
        click(child<QRadioButton>(d, "rgOutputDesignFile"));
        EXPECT_TRUE(file->isEnabled());
        EXPECT_FALSE(d->StandardReport);
        click(child<QRadioButton>(d, "rbFilterQuarters"));
        EXPECT_TRUE(child<QRadioButton>(d, "rgOutputStandard")->isChecked());
        EXPECT_TRUE(d->StandardReport);
        EXPECT_TRUE(child<QGroupBox>(d, "rgQuarter")->isEnabled());
        EXPECT_FALSE(child<QGroupBox>(d, "rgMonth")->isEnabled());
        click(child<QRadioButton>(d, "rbWholeSpan"));
        EXPECT_FALSE(year->isEnabled());
        click(child<QRadioButton>(d, "rbFilterMonths"));
        click(child<QRadioButton>(d, "rgMonthMarch"));
        click(child<QPushButton>(d, "bOK"));
    });
    click(form->bBilanzQuery);
    // Only the query dialog ran as a modal, since printing goes to the counter.
    EXPECT_EQ(env.ui.modalNames, QStringList{"TBilanzQuery"});
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.lastMessage().toStdString();
    EXPECT_EQ(prints, 1);
    EXPECT_FALSE(form->LastPeriodDialog.ExitDlg);
    // The label combines the chosen month and year: March and 2026 give "March 2026".
    EXPECT_EQ(form->cxLabel5->text(), QStringLiteral("March 2026"));

    DataGrid* g = form->cxGridBilanzA;
    auto* model = qobject_cast<SqlTableModel*>(g->sourceModel());
    // Reads Konto_Nr from the model's raw values in model order, not from the grid's displayed
    // text.
    QStringList rows;
    for (int r = 0; r < model->dataRowCount(); ++r)
        rows << model->rawValue(r, "Konto_Nr").toString();
    EXPECT_EQ(rows, (QStringList{"1000", "1020", "2800"}));
    // For a period the period sum columns show, and the running balance columns below are hidden.
    for (const char* c : {"SUMMEBASISMONAT", "SUMMEBASISMONATPM", "SUMMEFWMONAT"})
        EXPECT_TRUE(g->isColumnVisible(c)) << c;
    for (const char* c : {"SALDO", "SALDOPM", "VORJAHRES_SALDO"})
        EXPECT_FALSE(g->isColumnVisible(c)) << c;
    // Only the PM column gets a footer; its -30 is the result in the totals line, where 70.00 =
    // 100.00 + (-30.00).
    EXPECT_FALSE(g->hasFooterSum("SUMMEBASISMONAT"));
    EXPECT_EQ(g->footerMoney("SUMMEBASISMONATPM"), chf(-30));
    EXPECT_EQ(form->lBalanceTotals->text(), QStringLiteral("Total assets 70.00 = total liabilities 100.00 + result -30.00"));

    // Back to the running balances: the period columns go.
    action("ribbonBalanceSheet")->trigger();
    EXPECT_FALSE(g->isColumnVisible("SUMMEBASISMONAT"));
    EXPECT_TRUE(g->isColumnVisible("SALDO"));
    EXPECT_TRUE(form->cxLabel5->text().isEmpty());
}

TEST_F(PeriodDlgTest, ProfitForTheEntirePeriodWithADesignFile)
{
    action("ribbonProfit")->trigger();
    // Queued before the dialog opens: the design file button takes this name, and the dialog adds
    // ".fr3", giving the DesignDatei checked below.
    env.ui.fileAnswers.push_back(env.root() + "/Own");
    answer("TERQuery", [](TPeriodQueryDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Time span Profit & Loss Statement"));
        // The profit dialog has no quarter radio at all, and its quarter group is hidden.
        EXPECT_EQ(d->findChild<QRadioButton*>("rbFilterQuarters"), nullptr);
        EXPECT_FALSE(child<QGroupBox>(d, "rgQuarter")->isVisible());
        auto* entire = child<QCheckBox>(d, "cbEntirePeriod");
        EXPECT_FALSE(entire->isChecked());
        click(entire);
        EXPECT_FALSE(child<QComboBox>(d, "cbYear")->isEnabled());
        EXPECT_FALSE(child<QGroupBox>(d, "rgMonth")->isEnabled());
        click(child<QRadioButton>(d, "rgOutputDesignFile"));
        click(child<QToolButton>(d, "beDesignFileButton"));
        // Return closes the dialog as bOK would, so ExitDlg stays false below.
        QTest::keyClick(d, Qt::Key_Return);
    });
    click(form->bERQuery);
    EXPECT_FALSE(form->LastPeriodDialog.ExitDlg);
    EXPECT_FALSE(form->LastPeriodDialog.StandardReport);
    EXPECT_EQ(form->LastPeriodDialog.DesignDatei, env.root() + "/Own.fr3");
    EXPECT_EQ(form->cxLabel7->text(), QStringLiteral("Entire booking period"));
    DataGrid* g = form->cxGridERA;
    EXPECT_TRUE(g->isColumnVisible("SummeBasisMonatPM"));
    EXPECT_FALSE(g->isColumnVisible("Saldo"));
    EXPECT_EQ(g->footerMoney("SummeBasisMonatPM"), chf(-60));
    // 50.00 revenue minus 110.00 expenses gives the -60.00 that the footer of SummeBasisMonatPM
    // sums.
    EXPECT_EQ(form->lProfitTotals->text(), QStringLiteral("Revenue 50.00 - expenses 110.00 = result -60.00"));
    EXPECT_EQ(prints, 1);
}

TEST_F(PeriodDlgTest, BalanceListRefusesAnEmptyYearAndCancelsWithEscape)
{
    answer("TSaldenQuery", [this](TPeriodQueryDlg* d) {
        EXPECT_TRUE(d->windowTitle().isEmpty());
        // The flag is already set while the dialog is open and is cleared again after the cancel.
        EXPECT_TRUE(form->SaldenlisteFlag);
        // Index -1 leaves the year empty; bOK then shows the message and keeps the dialog open.
        child<QComboBox>(d, "cbYear")->setCurrentIndex(-1);
        click(child<QPushButton>(d, "bOK"));
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter the year!"));
        EXPECT_TRUE(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    });
    action("ribbonBalanceList")->trigger();
    // Escape leaves ExitDlg set, clears the flag and prints nothing.
    EXPECT_TRUE(form->LastPeriodDialog.ExitDlg);
    EXPECT_FALSE(form->SaldenlisteFlag);
    EXPECT_EQ(prints, 0);
}

TEST_F(PeriodDlgTest, BalanceListOfAQuarterShowsDebitEqualsCredit)
{
    answer("TSaldenQuery", [](TPeriodQueryDlg* d) {
        click(child<QRadioButton>(d, "rbFilterQuarters"));
        click(child<QPushButton>(d, "bOK"));
    });
    action("ribbonBalanceList")->trigger();
    EXPECT_TRUE(form->SaldenlisteFlag);
    EXPECT_EQ(prints, 1);
    // A balance list shows on the Erfolgsrechnung page in cxGridERA, the grid the profit report
    // also uses.
    EXPECT_EQ(page(), QStringLiteral("Erfolgsrechnung"));
    EXPECT_EQ(form->cxLabel7->text(), QStringLiteral("1.Quarter 2026"));
    DataGrid* g = form->cxGridERA;
    for (const char* c : {"SummeBasisSoll", "SummeBasisHaben", "SummeBasisMonat", "SummeBasisMonatPM"})
        EXPECT_TRUE(g->isColumnVisible(c)) << c;
    // Debit and credit each sum to 230.00, which the totals label states as an equality;
    // SummeBasisMonat gets no footer.
    EXPECT_EQ(g->footerMoney("SummeBasisSoll"), chf(230));
    EXPECT_EQ(g->footerMoney("SummeBasisHaben"), chf(230));
    EXPECT_FALSE(g->hasFooterSum("SummeBasisMonat"));
    EXPECT_EQ(form->lProfitTotals->text(), QStringLiteral("Total debit 230.00 = total credit 230.00"));

    // Switching to the profit report hides the debit and credit columns again.
    action("ribbonProfit")->trigger();
    EXPECT_FALSE(g->isColumnVisible("SummeBasisSoll"));
}

TEST_F(PeriodDlgTest, VatCalculationFromTheRibbonFillsTheVatPage)
{
    // Adds the tax accounts and two bookings, in February and March, both inside the first
    // quarter.
    AddTaxAccounts();
    WriteBooking(QDate(2026, 2, 10), 1170, 1000, chf(8.1), QStringLiteral("V1"));
    WriteBooking(QDate(2026, 3, 12), 1020, 2200, chf(4.05), QStringLiteral("V2"));
    answer("TMQry", [](TPeriodQueryDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("VAT Calculation"));
        EXPECT_EQ(child<QRadioButton>(d, "rbFilterQuarters")->text(), QStringLiteral("Filter quartals"));
        click(child<QRadioButton>(d, "rbFilterQuarters"));
        click(child<QPushButton>(d, "bOK"));
        // After OK the dialog names the chosen quarter in AktQuartal.
        EXPECT_EQ(qobject_cast<TMQry*>(d)->AktQuartal, QStringLiteral("1. Quarter"));
    });
    action("ribbonVATCalculation")->trigger();
    EXPECT_EQ(page(), QStringLiteral("MwStAbrechnung"));
    EXPECT_EQ(form->lFilterVAT->text(), QStringLiteral("1.Quarter 2026"));
    DataGrid* g = form->cxGridMCalculation;
    // Both first-quarter bookings appear as rows; the assertion stops the test here if the count
    // differs.
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->footerMoney("SALDO"), chf(-4.05));

    // The page's Filter button for a month without VAT rows: the message, and the
    // cancelled dialog leaves the table empty.
    answer("TMQry", [this](TPeriodQueryDlg* d) {
        // June has no VAT rows, so bOK shows "No data!" and the dialog stays open until bCancel.
        click(child<QRadioButton>(d, "rgMonthJune"));
        click(child<QPushButton>(d, "bOK"));
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("No data!"));
        click(child<QPushButton>(d, "bCancel"));
    });
    // The page's own bFilter opens TMQry again; besides the table, the filter label ends up empty
    // too.
    click(form->bFilter);
    EXPECT_EQ(g->rowCount(), 0);
    EXPECT_TRUE(form->lFilterVAT->text().isEmpty());
}
