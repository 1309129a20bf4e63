/*
 * Exercises the main window built by CreateProgram through its ribbon actions, keyboard shortcuts
 * and page buttons, using small books written to disk by the test support. The fixture creates,
 * shows and activates the window before each test and counts calls to its exit hook instead of
 * letting the process end. It opens books the way a user would: it stores the entry mode B, closes
 * the main connection, queues the file path as the file dialog's answer and triggers the Open
 * action. Tests then read the current page by its object name, the database through a scalar
 * helper, and messages, opened documents and modal dialogs through the environment's recorded UI.
 * Application-wide event filters catch progress dialogs that exist only while Open is working.
 */
#include "app/AboutDlg.h"
#include "app/MainForm.h"
#include "app/Program.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "mainwindow/GridLayouts.h"
#include "books/ui/BHNewDlg.h"
#include "data/DataModule.h"
#include "posting/ui/CSVImportDlg.h"
#include "posting/ui/CSVBuchungenImportDlg.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skin.h"
#include "platform/ui/SqlTableModel.h"
#include "posting/ui/BatchEntryWindow.h"
#include "support/Controls.h"
#include "support/SmallBooks.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Runs a scalar query on the main connection and turns the value into text, with SQL NULL becoming
// an empty string, so that results such as a count compare as "2".
QString text(const QString& sql)
{
    SqlValue v = App().UniDBConnection1.scalar(sql);
    return v.isNull() ? QString() : v.toVariant().toString();
}

class MainFormTest : public ::testing::Test {
protected:
    // Keyboard shortcuts sent by the tests reach the window only when it is active, so setup stops
    // the test if activation never happens.
    void SetUp() override
    {
        form = CreateProgram(App());
        // Each exit is counted rather than ending the process, so closing tests can check that the
        // hook ran exactly once.
        form->setExitHook([this] { ++exits; });
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The window is destroyed before the fixture's environment, so its closing still finds the
    // environment in place.
    void TearDown() override { form.reset(); }

    // Returns the ribbon's action for a model item name; the item check in the first test asserts
    // that it is not null.
    QAction* action(const QString& name) { return form->dxRibbon1->action(name); }
    QString page() { return form->PageControl1->currentWidget()->objectName(); }

    // Small books written to disk and opened through the ribbon's Open command.
    QString openBooks(int KontenPlan_ID = 1, int B = 0, const QString& name = QStringLiteral("Small"))
    {
        // An existing file of that name is reused, so repeated opens in one test reopen the same
        // books together with the changes already made to them; otherwise new small books are
        // created under the given chart template.
        const QString path = QFileInfo::exists(env.paths.inData(name + ".db")) ? env.paths.inData(name + ".db")
                                                                                 : MakeSmallBooks(env, KontenPlan_ID, name);
        // B is the books' entry mode, where 0 gives the standard entry and 1 the advanced one. It
        // is written through the main connection, which must therefore still hold these books, and
        // that connection is then closed so that Open does the opening itself.
        App().UniDBConnection1.exec("UPDATE BUCHHALTUNG SET B = :b", {{"b", B}});
        App().UniDBConnection1.close();
        // The queued path is taken by the file dialog that the Open action shows.
        env.ui.fileAnswers.push_back(path);
        action("ribbonOpen")->trigger();
        return path;
    }

    TestEnv env;
    std::unique_ptr<TForm1> form;
    int exits = 0;
};
}  // namespace

TEST_F(MainFormTest, StartsWithTheQuickAccessBarAndTheStartPage)
{
    EXPECT_EQ(form->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Merovant 2026"));
    EXPECT_EQ(form->minimumSize(), QSize(800, 300));
    EXPECT_EQ(page(), QStringLiteral("Logo"));
    // Before any books are open only the quick access bar is shown, and the ribbon's tabs stay
    // hidden.
    EXPECT_FALSE(form->dxRibbon1->tabs()->isVisible());
    EXPECT_TRUE(form->dxRibbon1->quickAccessBar()->isVisible());
    EXPECT_TRUE(action("ribbonNew")->isEnabled());
    EXPECT_TRUE(action("ribbonOpen")->isEnabled());
    EXPECT_FALSE(action("ribbonNewPeriod")->isEnabled());
    // Every command that needs open books starts disabled; the failing name is streamed into the
    // message.
    for (const QString& n : MainWindowState::booksOnlyItems())
        EXPECT_FALSE(action(n)->isEnabled()) << n.toStdString();
    EXPECT_EQ(form->StatusText->text(), MainWindowState::statusText());
    EXPECT_TRUE(form->statusBar()->isVisible());
    EXPECT_FALSE(form->cxProgressBar1->isVisible());
    EXPECT_FALSE(form->PanelBuchungstypen->isVisibleTo(form.get()));
    EXPECT_FALSE(form->bBuchungstypenAuswahl->isEnabled());

    // Every command is drawn from the model with its caption, hint, shortcut and handler.
    const QStringList tabs = {"Accounting", "Cost Center", "Accounts Receivable and Payable", "System"};
    // The ribbon tabs appear in this fixed order, as checked by position.
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(form->dxRibbon1->tabs()->tabText(i), tabs[i]);
    // Each model item must produce an action with its caption, shortcut and a tooltip beginning
    // with its hint, and its handler must be both registered and a real slot.
    for (const MainWindowState::Item& i : form->state().items()) {
        QAction* a = action(i.name);
        ASSERT_NE(a, nullptr) << i.name.toStdString();
        EXPECT_EQ(a->text(), i.caption);
        EXPECT_EQ(a->shortcut(), QKeySequence(i.shortcut)) << i.name.toStdString();
        EXPECT_TRUE(a->toolTip().startsWith(i.hint)) << i.name.toStdString();
        EXPECT_TRUE(TForm1::handlers().contains(i.handler)) << i.handler.toStdString();
        // indexOfSlot expects a normalized signature, so the handler name is given with an empty
        // argument list, and a result of -1 means no such slot.
        EXPECT_GE(form->metaObject()->indexOfSlot((i.handler + "()").toLatin1()), 0) << i.handler.toStdString();
        const bool hasButton = form->dxRibbon1->button(i.name) != nullptr
            || form->dxRibbon1->quickAccessBar()->widgetForAction(a) != nullptr;
        // An item whose tab is "-" has no button on a tab or in the quick access bar; every other
        // item has one.
        EXPECT_EQ(hasButton, i.tab != "-") << i.name.toStdString();
    }
    // The bookings page's buttons.
    const std::pair<QPushButton*, const char*> buttons[] = {
        {form->b1Buchung, "Enter booking"},  {form->bAdvanced, "Advanced"},       {form->bComposed, "Composed "},
        {form->bEditBooking, "Edit booking"}, {form->bDeleteBooking, "Delete booking"}, {form->cxButton6, "Recurring booking"},
        {form->cxButton2, "Base data"},       {form->bBuchungstypen, "Transaction types"},
        {form->bBuchungstypenAuswahl, "Show Selection"}, {form->bReset, "Reset"},
        {form->cxButtonFlexReport, "Flex-Report"}, {form->bBuchungenExcelExport, "Excel-Export"}};
    for (const auto& [b, caption] : buttons)
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
    // Pages, grids, views and labels that later tests reach by name must exist as children of the
    // window.
    for (const char* n : {"TopBuchungen", "Bilanz", "Logo", "Erfolgsrechnung", "MwStAbrechnung", "MwStTableCH", "KursBuchungen",
                          "Kurs_Table", "tsBalance", "dgBuchungenDBTableView1", "cxGridBilanzADBTableView1", "cxGridDBTableView1",
                          "gvMCalculation", "cxGrid2DBTableView1", "cxLabel5", "cxLabel7"})
        EXPECT_NE(form->findChild<QObject*>(QString::fromLatin1(n)), nullptr) << n;
}

TEST_F(MainFormTest, WithoutBooksOnlyOpenAnswersItsShortcut)
{
    // Each books-only command is paired with the letter that, together with Ctrl, is its shortcut.
    const std::pair<const char*, int> disabled[] = {
        {"ribbonBookingEntry", Qt::Key_E}, {"ribbonAdvancedEntry", Qt::Key_A}, {"ribbonTransactions", Qt::Key_T},
        {"ribbonAccountSheets", Qt::Key_S}, {"ribbonAccountBudgets", Qt::Key_B}, {"ribbonDebtor", Qt::Key_C},
        {"ribbonCreditor", Qt::Key_U},      {"ribbonReportDesigner", Qt::Key_D}};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Each spy is attached before its shortcut is sent, so any trigger of the disabled action
    // would be counted.
    for (const auto& [name, key] : disabled) {
        spies.push_back(std::make_unique<QSignalSpy>(action(name), &QAction::triggered));
        QTest::keyClick(form.get(), Qt::Key(key), Qt::ControlModifier);
    }
    QSignalSpy help(action("ribbonHelp"), &QAction::triggered);
    // F1 belongs to Help, which is also disabled without books.
    QTest::keyClick(form.get(), Qt::Key_F1);
    for (size_t i = 0; i < spies.size(); ++i)
        EXPECT_EQ(spies[i]->count(), 0) << disabled[i].first;
    EXPECT_EQ(help.count(), 0);
    // No help or other document was opened, and the start page stays in place.
    EXPECT_TRUE(env.ui.documents.isEmpty());
    EXPECT_EQ(page(), QStringLiteral("Logo"));

    // std::nullopt answers the file dialog as cancelled; an empty queue afterwards shows that the
    // dialog really asked.
    env.ui.fileAnswers.push_back(std::nullopt);  // the file dialog is cancelled
    QSignalSpy open(action("ribbonOpen"), &QAction::triggered);
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(open.count(), 1);
    EXPECT_TRUE(env.ui.fileAnswers.empty());
    // Cancelling Open is silent and leaves the ribbon tabs hidden.
    EXPECT_TRUE(env.ui.messages.isEmpty());
    EXPECT_FALSE(form->dxRibbon1->tabs()->isVisible());
}

TEST_F(MainFormTest, OpenShowsTheRibbonForTheBooksEntryMode)
{
    struct Case {
        int B;
        bool standard;
    } const cases[] = {{0, true}, {1, false}, {0, true}};
    for (const Case& c : cases) {
        // openBooks finds the file from the first round, so each round reopens the same books with
        // only B changed.
        const QString path = openBooks(1, c.B);
        ASSERT_TRUE(env.ui.messages.isEmpty()) << env.ui.lastMessage().toStdString();
        // The title is the program's name followed by the path of the open books.
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Merovant 2026 - ") + path);
        EXPECT_TRUE(form->dxRibbon1->tabs()->isVisible());
        EXPECT_TRUE(action("ribbonNewPeriod")->isEnabled());
        EXPECT_TRUE(action("ribbonHelp")->isEnabled());
        // The standard entry command is visible only in mode 0 and the advanced one only in mode
        // 1; the bookings page's buttons follow the same split.
        EXPECT_EQ(action("ribbonBookingEntry")->isVisible(), c.standard) << c.B;
        EXPECT_EQ(action("ribbonAdvancedEntry")->isVisible(), !c.standard) << c.B;
        EXPECT_EQ(form->b1Buchung->isEnabled(), c.standard) << c.B;
        EXPECT_EQ(form->bAdvanced->isEnabled(), !c.standard) << c.B;
        EXPECT_EQ(form->bComposed->isEnabled(), !c.standard) << c.B;
        EXPECT_EQ(page(), QStringLiteral("Logo"));
    }
    // Ctrl+T now shows the journal.
    QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(page(), QStringLiteral("TopBuchungen"));
}

// Books of an earlier version lack indexes that Open builds: a window says what
// the wait is for while it does, with the count, and is gone when the books are open.
TEST_F(MainFormTest, OpeningOlderBooksShowsTheirPreparationUntilTheIndexesStand)
{
    // Creates the books, then drops two indexes through a separate connection whose scope ends
    // before the main connection opens the file.
    const QString path = MakeSmallBooks(env, 1, QStringLiteral("Older"));
    {
        Connection older;
        older.open(path);
        older.exec(QStringLiteral("DROP INDEX KONTOPOSITION_Konto_SH"));
        older.exec(QStringLiteral("DROP INDEX DEBITOREN_OP_Reminder"));
    }
    // openBooks writes B through the main connection before closing it, so that connection must
    // hold these books.
    App().UniDBConnection1.open(path);

    // Records the accessible name and label of the preparation progress dialog each time it is
    // shown; returning false lets every event through unchanged.
    struct Watch : QObject {
        QStringList labels;
        QStringList names;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("PreparingBooksProgress")) {
                auto* d = static_cast<QProgressDialog*>(o);
                names << d->accessibleName();
                labels << d->labelText();
            }
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    openBooks(1, 0, QStringLiteral("Older"));
    qApp->removeEventFilter(&watch);

    ASSERT_TRUE(env.ui.messages.isEmpty()) << env.ui.lastMessage().toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Merovant 2026 - ") + path);
    // One show with the label of the first of two steps, one step for each dropped index.
    EXPECT_EQ(watch.labels, QStringList{QStringLiteral("Preparing the books for this version of the program (1 of 2)...")});
    EXPECT_EQ(watch.names, QStringList{QStringLiteral("Progress of preparing the books")});
    // The progress dialog is gone once Open returns, and both indexes exist again.
    EXPECT_EQ(form->findChild<QProgressDialog*>(QStringLiteral("PreparingBooksProgress")), nullptr);
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('KONTOPOSITION_Konto_SH', 'DEBITOREN_OP_Reminder')")),
              QStringLiteral("2"));

    // Opened again: nothing to prepare, no window.
    qApp->installEventFilter(&watch);
    openBooks(1, 0, QStringLiteral("Older"));
    qApp->removeEventFilter(&watch);
    // The second Open adds nothing to the recorded labels, because no index is missing any more.
    EXPECT_EQ(watch.labels.size(), 1);
}

// Opening books on which more items fall due than the escalation marks without a
// word shows the window that says what Open is doing, with its steps, and it is
// gone once the items are marked; at the quiet count no window shows.
TEST_F(MainFormTest, OpeningWithManyItemsDueSaysSoUntilTheyAreMarked)
{
    MakeSmallBooks(env, 1, QStringLiteral("Due"));
    Connection& db = App().UniDBConnection1;
    // A debtor whose items can become due for a reminder, needed for the open items inserted next.
    db.exec(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, MahnenNach) VALUES (100200, 'Late Payer', 'CHF', 30)"));
    const QDate dueOn = App().today().addDays(-1);
    // Three open items of 100.00, with raw value 1000000 at four decimal places, status 'A',
    // reminder level 0 and reminder date yesterday, so all of them are due when the books are
    // opened.
    for (int i = 0; i < 3; ++i)
        db.exec(QStringLiteral("INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, BelegDatum, Status_Sign, OffenerBetrag, OffenerBasisBetrag,"
                               " MahnDatum, Mahnstufe) VALUES (100200, :b, :d, 'A', 1000000, 1000000, :d, 0)"),
                {{QStringLiteral("b"), QStringLiteral("R-%1").arg(i)}, {QStringLiteral("d"), dueOn}});

    struct Watch : QObject {
        QStringList labels;
        QStringList names;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("EscalationProgress")) {
                auto* d = static_cast<QProgressDialog*>(o);
                names << d->accessibleName();
                labels << d->labelText();
            }
            return false;
        }
    };
    // With three items due, a quiet count of 3 shows no window and a quiet count of 2 shows one;
    // the window therefore appears only when more items are due than the quiet count.
    const struct {
        int quiet;
        QStringList labels;
    } cases[] = {
        {3, {}},
        {2, {QStringLiteral("Marking the items due for a reminder (1 of 2)...")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quiet);
        // The items due again, as on the first Open of the day.
        App().UniDBConnection1.exec(QStringLiteral("UPDATE DEBITOREN_OP SET Status_Sign = 'A', MahnDatum = :d, Mahnstufe = 0"),
                                    {{QStringLiteral("d"), dueOn}});
        // The threshold is set on the window before Open, which reads it while marking.
        form->escalationQuietItems = c.quiet;
        Watch watch;
        qApp->installEventFilter(&watch);
        openBooks(1, 0, QStringLiteral("Due"));
        qApp->removeEventFilter(&watch);
        ASSERT_TRUE(App().UniDBConnection1.isOpen());
        EXPECT_EQ(watch.labels, c.labels);
        if (!c.labels.isEmpty()) {
            EXPECT_EQ(watch.names, QStringList{QStringLiteral("Progress of marking the items due for a reminder")});
        }
        EXPECT_EQ(form->findChild<QProgressDialog*>(QStringLiteral("EscalationProgress")), nullptr);
        // Whether or not a window was shown, all three items end up marked 'M'.
        EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP WHERE Status_Sign = 'M'")), QStringLiteral("3"));
    }
}

TEST_F(MainFormTest, NewRunsTheNewBooksDialog)
{
    // Cancelled: the copied file goes again and the ribbon stays closed.
    env.ui.inputAnswers.push_back(QStringLiteral("Cancelled"));
    env.ui.answerModal("TNewBH", [](QObject* d) {
        EXPECT_NE(qobject_cast<TNewBH*>(d), nullptr);
        // Rejecting the new-books dialog leaves no file, leaves the ribbon tabs hidden and leaves
        // the bare title.
        return int(QDialog::Rejected);
    });
    action("ribbonNew")->trigger();
    EXPECT_FALSE(QFile::exists(env.paths.inData("Cancelled.db")));
    EXPECT_FALSE(form->dxRibbon1->tabs()->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Merovant 2026"));

    env.ui.inputAnswers.push_back(QStringLiteral("Fresh"));
    env.ui.answerModal("TNewBH", [](QObject* d) {
        auto* dlg = qobject_cast<TNewBH*>(d);
        dlg->eFirma->setText("Fresh AG");
        dlg->eStrasse->setText("Hauptstrasse 3");
        dlg->ePLZ->setText("3000");
        dlg->eOrt->setText("Bern");
        dlg->cbKontenPlan->setCurrentIndex(0);
        // findText with MatchStartsWith picks the first entry whose text starts with the code, so
        // the exact wording of the entry does not matter.
        dlg->cbLand->setCurrentIndex(dlg->cbLand->findText("CH", Qt::MatchStartsWith));
        dlg->cbBasisWaehrung->setCurrentIndex(dlg->cbBasisWaehrung->findText("CHF", Qt::MatchStartsWith));
        dlg->cxDateEdit1->setDate(QDate(2026, 1, 1));
        dlg->cxDateEdit2->setDate(QDate(2026, 12, 31));
        // Saving accepts the dialog; its result is handed back from the modal callback.
        dlg->bSave->click();
        return dlg->result();
    });
    action("ribbonNew")->trigger();
    ASSERT_TRUE(env.ui.messages.isEmpty()) << env.ui.lastMessage().toStdString();
    EXPECT_TRUE(form->dxRibbon1->tabs()->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Merovant 2026 - ") + env.paths.inData("Fresh.db"));
    // The new books are open on the main connection and hold the firm entered in the dialog.
    EXPECT_EQ(text("SELECT Firma FROM BUCHHALTUNG"), QStringLiteral("Fresh AG"));
}

TEST_F(MainFormTest, ColourSchemesColourRibbonAndPagesAndAreStored)
{
    openBooks();
    struct Case {
        const char* item;
        const char* ribbon;
        const char* skin;
    } const cases[] = {{"ribbonDark", "DarkGray", "Gray"}, {"ribbonLight", "Office2010Silver", "Light"},
                       {"ribbonBlue", "Office2010Blue", "Blue"}};
    for (const Case& c : cases) {
        action(c.item)->trigger();
        EXPECT_EQ(text("SELECT RIBBON || '/' || SKIN FROM BUCHHALTUNG"), QStringLiteral("%1/%2").arg(c.ribbon, c.skin));
        EXPECT_EQ(form->dxRibbon1->colourScheme(), QString::fromLatin1(c.ribbon));
        EXPECT_EQ(App().AktSkinColor, QString::fromLatin1(c.skin));
        for (QWidget* p : {form->TopBuchungen, form->MwStTableCH, form->MwStAbrechnung, form->Erfolgsrechnung, form->tsBalance})
            EXPECT_EQ(p->palette().color(QPalette::Window), SkinColor(c.skin)) << c.item << " " << p->objectName().toStdString();
    }
    // The loop ended with the blue case, and the blue skin paints the journal page in this colour.
    EXPECT_EQ(form->TopBuchungen->palette().color(QPalette::Window), QColor(185, 215, 255));

    // Reopening brings the stored scheme back.
    action("ribbonDark")->trigger();
    // The live skin is switched to Blue directly after the dark scheme was stored; reopening
    // brings back DarkGray and the grey page colour, so the stored pair decides the result.
    form->SetColorSkin("Blue");
    openBooks();
    EXPECT_EQ(form->dxRibbon1->colourScheme(), QStringLiteral("DarkGray"));
    EXPECT_EQ(form->tsBalance->palette().color(QPalette::Window), QColor(192, 192, 192));
}

TEST_F(MainFormTest, BalanceSheetAndProfitPagesShowTheirAccounts)
{
    openBooks();
    action("ribbonBalanceSheet")->trigger();
    ASSERT_EQ(page(), QStringLiteral("Bilanz"));
    // The balance grid's source model gives access to the raw values behind what is displayed.
    auto* model = qobject_cast<SqlTableModel*>(form->cxGridBilanzA->sourceModel());
    ASSERT_NE(model, nullptr);
    QStringList accounts;
    for (int r = 0; r < model->dataRowCount(); ++r)
        accounts << model->rawValue(r, "Konto_Nr").toString() + ":" + model->rawValue(r, "SaldoPM").toString();
    // Raw amounts have four decimal places: 5000000 is 500.00, and -3000000 and -2000000 are
    // -300.00 and -200.00.
    EXPECT_EQ(accounts, (QStringList{"1000:5000000", "2000:-3000000", "2800:-2000000"}));
    DataGrid* g = form->cxGridBilanzA;
    // Assets are never added to liabilities: the signed column sums to the result.
    EXPECT_FALSE(g->hasFooterSum("SALDO"));
    // The signed column sums to zero: 500.00 - 300.00 - 200.00 = 0, so the balance grid's footer
    // shows an empty amount.
    EXPECT_EQ(g->footerMoney("SALDOPM"), Money());
    EXPECT_FALSE(g->hasFooterSum("SUMMEBASISMONAT"));
    // With the result of 600.00 from the profit page, liabilities of 500.00 plus the result exceed
    // the assets of 500.00 by 600.00, which is the difference shown.
    EXPECT_EQ(form->lBalanceTotals->text(), QStringLiteral("Total assets 500.00 = total liabilities 500.00 + result 600.00  (difference -600.00)"));
    for (const char* hidden : {"ZWEITWAEHRUNG_SALDO", "SALDOPM_ZWEITWAEHRUNG", "SUMMEBASISMONAT", "SUMMEBASISMONATPM",
                               "SUMMEFWMONAT", "rowid_", "Spalten_Nr"})
        EXPECT_FALSE(g->isColumnVisible(hidden)) << hidden;
    for (const char* shown : {"Konto_Nr", "Name", "SALDO", "SALDOPM", "VORJAHRES_SALDO"})
        EXPECT_TRUE(g->isColumnVisible(shown)) << shown;
    auto caption = [g](const char* c) { return g->proxy()->headerData(g->columnIndex(c), Qt::Horizontal).toString(); };
    EXPECT_EQ(caption("SALDOPM"), QStringLiteral("RESULT"));
    EXPECT_EQ(caption("VORJAHRES_SALDO"), QStringLiteral("BALANCE LAST YEAR"));
    // The caption of the balance column carries the currency code that Open sets from the base
    // currency.
    EXPECT_EQ(caption("SALDO"), QStringLiteral("Balance CHF"));  // set by Open for the base currency
    EXPECT_TRUE(form->cxLabel5->text().isEmpty());

    action("ribbonProfit")->trigger();
    ASSERT_EQ(page(), QStringLiteral("Erfolgsrechnung"));
    EXPECT_FALSE(form->cxGridERA->hasFooterSum("Saldo"));
    // The profit footer is 6000000 raw, or 600.00, which is revenue of 1'000.00 minus expenses of
    // 400.00.
    EXPECT_EQ(form->cxGridERA->footerMoney("SaldoPM"), Money::fromRaw(6000000));
    EXPECT_EQ(form->lProfitTotals->text(), QStringLiteral("Revenue 1'000.00 - expenses 400.00 = result 600.00"));
    EXPECT_FALSE(form->cxGridERA->isColumnVisible("SummeBasisMonat"));
    EXPECT_TRUE(form->cxGridERA->isColumnVisible("SaldoPM"));

    action("ribbonVATTable")->trigger();
    EXPECT_EQ(page(), QStringLiteral("MwStTableCH"));
    EXPECT_EQ(form->cxGrid2->rowCount(), 15);
    // The query dialog that the VAT calculation opens is rejected; the page still switches and no
    // message appears.
    env.ui.answerModal("TMQry", [](QObject* d) {
        qobject_cast<QDialog*>(d)->reject();
        return 0;
    });
    action("ribbonVATCalculation")->trigger();
    EXPECT_EQ(page(), QStringLiteral("MwStAbrechnung"));
    EXPECT_EQ(App().AktPage, QStringLiteral("MwStAbrechnung"));
    EXPECT_TRUE(env.ui.messages.isEmpty());
}

TEST_F(MainFormTest, JournalShowsNewestFirstWithTheLinesOfComposedBookings)
{
    openBooks();
    // Bookings are inserted out of order, and number 3 is composed: it has no debit account, the
    // flag Split set to 1, and two position lines.
    App().UniDBConnection1.execScript(
        "INSERT INTO BUCHUNG (Buchung_Nr, BelegDatum, Beleg_Nr, Text1, SollKonto_Nr, HabenKonto_Nr, Haben, BasisBetrag, Split) VALUES "
        "(1, '2026-01-05', 'R1', 'Sale', 1000, 3000, 'Sales', 1000000, 0), (3, '2026-01-07', 'R3', 'Composed', 0, 1000, 'Cash', 300000, 1),"
        "(2, '2026-01-06', 'R2', 'Rent', 6000, 1000, 'Cash', 200000, 0);"
        "INSERT INTO BOOKINGPOSITIONS (Booking_Nr, GegenKonto_Nr, GegenKonto, Text, BasisBetrag) VALUES "
        "(3, 4000, 'Material', 'line a', 100000), (3, 6000, 'Rent', 'line b', 200000);");
    // The tester checks the journal model's consistency through every change that follows and
    // aborts the test at the first violation.
    QAbstractItemModelTester tester(form->dgBuchungen->sourceModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    action("ribbonTransactions")->trigger();
    DataGrid* g = form->dgBuchungen;
    ASSERT_EQ(page(), QStringLiteral("TopBuchungen"));
    EXPECT_EQ(g->sortColumn(), QStringLiteral("Buchung_Nr"));
    EXPECT_EQ(g->sortOrder(), Qt::DescendingOrder);
    // Sorting by Buchung_Nr in descending order lists 3, 2, 1 whatever order the rows were
    // inserted in.
    EXPECT_EQ((QStringList{g->value(0, "Buchung_Nr").toString(), g->value(1, "Buchung_Nr").toString(), g->value(2, "Buchung_Nr").toString()}),
              (QStringList{"3", "2", "1"}));
    EXPECT_EQ(g->currentValue("Buchung_Nr").toInt(), 3);  // the newest booking has the focus
    // The stored "no currency" marker shows as an empty cell.
    const QModelIndex first = g->proxy()->index(0, 0);
    EXPECT_TRUE(first.siblingAtColumn(g->columnIndex("FremdWaehrung")).data().toString().isEmpty());

    // The composed booking's lines show their text and amount under the journal's visible columns.
    g->expandAll();
    // Under the composed booking there is a caption row followed by its two lines, so the row at
    // index 1 is "line a".
    ASSERT_EQ(g->proxy()->rowCount(first), 3);  // caption row and two lines
    const QModelIndex line = g->proxy()->index(1, 0, first);
    for (const char* column : {"Text1", "BasisBetrag", "SollKonto_Nr"})
        EXPECT_FALSE(g->view()->isColumnHidden(g->columnIndex(column))) << column;
    EXPECT_EQ(line.siblingAtColumn(g->columnIndex("Text1")).data().toString(), QStringLiteral("line a"));
    // The line's raw 100000 is displayed as 10.00.
    EXPECT_EQ(line.siblingAtColumn(g->columnIndex("BasisBetrag")).data().toString(), QStringLiteral("10.00"));
    EXPECT_EQ(line.siblingAtColumn(g->columnIndex("SollKonto_Nr")).data().toInt(), 4000);
}

TEST_F(MainFormTest, DatabaseErrorsAreShownAndTheWindowGoesOn)
{
    openBooks();
    action("ribbonBalanceSheet")->trigger();
    // The connection is closed behind the window's back so that the next commands fail in the
    // database.
    App().UniDBConnection1.close();
    // The profit command catches its own failure, shows "DB Error!" and leaves the balance page in
    // place.
    action("ribbonProfit")->trigger();  // guarded by the command itself
    EXPECT_EQ(WithoutReasons(env.ui.messages), QStringList{"DB Error!"});
    EXPECT_EQ(page(), QStringLiteral("Bilanz"));
    // The journal command has no guard of its own, so the window-wide guard reports the failure
    // with a message of its own.
    action("ribbonTransactions")->trigger();  // not guarded: the window's guard shows the error
    ASSERT_EQ(env.ui.messages.size(), 2);
    EXPECT_FALSE(env.ui.messages[1].isEmpty());
    EXPECT_NE(env.ui.messages[1], QStringLiteral("DB Error!"));

    // What reaches the person is SQLite's reason in a sentence, never the statement.
    App().UniDBConnection1.open(App().AktBuchhaltung.DBPath);
    // guarded runs the callback and turns a database failure into one message that holds SQLite's
    // reason and not the SQL text.
    form->guarded([] { App().UniDBConnection1.exec(QStringLiteral("UPDATE NoSuchTable SET Secret = 1")); });
    ASSERT_EQ(env.ui.messages.size(), 3);
    EXPECT_EQ(env.ui.messages[2], QStringLiteral("The database could not complete the step: no such table: NoSuchTable."));
}

// A new user's way to the bank file: the System tab's "Import" beside "Export",
// the chooser, the bookings import; the file's lines are then bookings.
TEST_F(MainFormTest, TheRibbonsImportTakesABankFileIntoTheBooks)
{
    openBooks();
    const QString file = env.paths.inData(QStringLiteral("bank.csv"));
    {
        // Amounts use the current locale's decimal point, so the import reads them as 250.00 and
        // 80.50 under any locale.
        const QString point = QLocale().decimalPoint();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((QStringLiteral("Datum;Beleg;Text;Soll;Haben;Betrag\r\n03.02.2026;B1;Rent February;6000;1020;250") + point +
                 QStringLiteral("00\r\n04.02.2026;B2;Cash to bank;1020;1000;80") + point + QStringLiteral("50\r\n"))
                    .toUtf8());
    }
    QToolButton* import = form->dxRibbon1->button(QStringLiteral("ribbonImport"));
    QToolButton* exportButton = form->dxRibbon1->button(QStringLiteral("ribbonExport"));
    ASSERT_TRUE(import);
    ASSERT_TRUE(exportButton);
    // Import must sit in the same ribbon group as Export, and the System tab is made current so
    // that the button can be visible and clicked.
    EXPECT_EQ(import->parentWidget(), exportButton->parentWidget()) << "Import stands in the group of Export";
    EXPECT_EQ(import->text(), QStringLiteral("Import"));
    EXPECT_EQ(import->toolTip(), QStringLiteral("Import csv"));
    form->dxRibbon1->tabs()->setCurrentIndex(form->dxRibbon1->tabIndex(QStringLiteral("tabSystem")));
    ASSERT_TRUE(import->isVisible());

    bool imported = false;
    // The chooser is answered by selecting the transactions import and pressing OK, which leads on
    // to the bookings import dialog.
    env.ui.answerModal(QStringLiteral("TCSVImport"), [&](QObject* o) {
        auto* chooser = qobject_cast<TCSVImport*>(o);
        if (!chooser)
            return 0;
        chooser->rbTransactions->setChecked(true);
        chooser->bOK->click();
        return 0;
    });
    env.ui.answerModal(QStringLiteral("TCSVBuchungenImport"), [&](QObject* o) {
        auto* dialog = qobject_cast<TCSVBuchungenImport*>(o);
        if (!dialog)
            return 0;
        // The file answer is queued just before the browse button, whose file dialog takes it.
        env.ui.fileAnswers.push_back(file);
        dialog->cxButtonEdit1Button->click();
        QComboBox* combos[] = {dialog->cxComboBox1, dialog->cxComboBox3, dialog->cxComboBox4,
                               dialog->cxComboBox5, dialog->cxComboBox6, dialog->cxComboBox7};
        // Each of the six mapping combos is set to the entry at its own position; the bookings
        // expected below come out of the file only with this pairing.
        for (int i = 0; i < 6; ++i)
            combos[i]->setCurrentIndex(i);
        dialog->cxButton1->click();
        imported = true;
        return 0;
    });
    QTest::mouseClick(import, Qt::LeftButton);
    ASSERT_TRUE(imported) << env.ui.modalNames.join(", ").toStdString();
    EXPECT_EQ(env.ui.modalNames, QStringList({"TCSVImport", "TCSVBuchungenImport"}));
    // The import reports its outcome as a message, so the list of messages is not empty.
    EXPECT_FALSE(env.ui.messages.isEmpty());
    // Raw amounts of 2500000 and 805000 are 250.00 and 80.50, and each booking keeps its debit and
    // credit account from the file.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(Beleg_Nr || ':' || SollKonto_Nr || '>' || HabenKonto_Nr || '=' || "
                                  "BasisBetrag, ' ') FROM (SELECT * FROM BUCHUNG ORDER BY Beleg_Nr)")),
              QStringLiteral("B1:6000>1020=2500000 B2:1020>1000=805000"))
        << env.ui.messages.join(" | ").toStdString();
    // The journal shows them, newest first.
    action("ribbonTransactions")->trigger();
    DataGrid* g = form->dgBuchungen;
    ASSERT_GE(g->proxy()->rowCount(), 2);
    // B2, imported after B1, is listed first, and the second row keeps the text of the rent line.
    EXPECT_EQ((QStringList{g->value(0, "Beleg_Nr").toString(), g->value(1, "Beleg_Nr").toString()}), (QStringList{"B2", "B1"}));
    EXPECT_EQ(g->value(1, "Text1").toString(), QStringLiteral("Rent February"));
}

TEST_F(MainFormTest, LayoutsAreSavedPerChartTemplateAndRestoredOnOpen)
{
    // Books of chart template 3 save their layouts to files ending in "3", and no file for
    // template 1 is written.
    openBooks(3, 0, "Three");
    action("ribbonBalanceSheet")->trigger();
    action("ribbonTransactions")->trigger();
    form->cxGridBilanzA->setFilterText("Name", "Ca");
    form->dgBuchungen->setFilterText("Text1", "rent");
    form->cxGridBilanzA->setColumnWidth("Name", 333);
    action("ribbonSaveSettings")->trigger();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("The customizations of the tables have been saved!"));
    for (const char* f : {"BalanceSheet.ini3", "ProfitStatement.ini3", "Bookings.ini3", "VAT.ini3", "VATCalc.ini3"})
        EXPECT_TRUE(QFile::exists(env.paths.inRoot(f))) << f;
    EXPECT_FALSE(QFile::exists(env.paths.inRoot("Bookings.ini1")));

    // The filters and the column width are changed after saving, so that reopening has to bring
    // back the saved state.
    form->cxGridBilanzA->clearFilters();
    form->dgBuchungen->clearFilters();
    form->cxGridBilanzA->setColumnWidth("Name", 120);
    openBooks(3, 0, "Three");
    EXPECT_EQ(form->cxGridBilanzA->filterText("Name"), QStringLiteral("Ca"));  // restored with its filter
    EXPECT_EQ(form->cxGridBilanzA->view()->header()->sectionSize(form->cxGridBilanzA->columnIndex("Name")), 333);
    // The journal's filter was set before saving but is not restored, while the balance grid gets
    // back both its filter and its width.
    EXPECT_TRUE(form->dgBuchungen->filterText("Text1").isEmpty());  // restored without

    // Books of chart template 1 find no layouts: nothing changes.
    form->cxGridBilanzA->clearFilters();
    // Books of chart template 1 find no layout files of their own, so the cleared filter stays
    // empty.
    openBooks(1, 0, "One");
    EXPECT_TRUE(form->cxGridBilanzA->filterText("Name").isEmpty());
}

TEST_F(MainFormTest, HelpSiteDesignerAndAbout)
{
    openBooks();
    action("ribbonHelp")->trigger();
    action("ribbonSite")->trigger();
    action("ribbonReportDesigner")->trigger();
    // Help, the web site and the report designer each open a document, recorded in call order.
    EXPECT_EQ(env.ui.documents, (QStringList{env.paths.inRoot("Merovant.pdf"), "https://www.merovant.ch",
                                             env.paths.inRoot("BalanceSheet1LevelReport.fr3")}));
    env.ui.answerModal("TAboutBox", [this](QObject* d) {
        auto* about = qobject_cast<TAboutBox*>(d);
        EXPECT_NE(about, nullptr);
        EXPECT_EQ(about->ProductName->text(), QStringLiteral("Merovant 2026"));
        EXPECT_TRUE(about->Links->text().contains(TAboutBox::makerMail()));
        // The maker's label cannot be edited, and activating the mail link opens it as a document
        // before the box is closed.
        EXPECT_FALSE(about->Maker->textInteractionFlags().testFlag(Qt::TextEditable));
        emit about->Links->linkActivated("mailto:" + TAboutBox::makerMail());
        about->cxButton1->click();
        EXPECT_EQ(env.ui.documents.last(), "mailto:" + TAboutBox::makerMail());
        return about->result();
    });
    action("ribbonAbout")->trigger();
    EXPECT_EQ(env.ui.modalNames.last(), QStringLiteral("TAboutBox"));
    EXPECT_TRUE(env.ui.messages.isEmpty());
}

TEST_F(MainFormTest, FontSizesReachTheGridsAndEditors)
{
    // The first size goes to the grid views and the second to line edits as a class font.
    form->applyFontSizes(12, 10);
    EXPECT_EQ(form->cxGridBilanzA->view()->font().pointSize(), 12);
    EXPECT_EQ(form->dgBuchungen->view()->font().pointSize(), 12);
    QLineEdit editor;
    // Class fonts reach a widget only when it is polished, so the editor is polished before its
    // font is read.
    editor.ensurePolished();  // class fonts reach a widget when it is polished
    EXPECT_EQ(editor.font().pointSize(), 10);
    // std::nullopt for both sizes leaves the earlier sizes in place, as the grid keeps 12.
    form->applyFontSizes(std::nullopt, std::nullopt);  // nothing to change
    EXPECT_EQ(form->cxGrid2->view()->font().pointSize(), 12);
    // Resets the line edit class font to the application's font, so later tests do not inherit
    // size 10.
    QApplication::setFont(QApplication::font(), "QLineEdit");
}

TEST_F(MainFormTest, ClosingShutsTheBooksAndEndsThroughTheHook)
{
    openBooks();
    // The second connection is opened too, to show that closing the window shuts both connections.
    App().UniDBConnection2.open(env.paths.templatePath());
    form->close();
    // Closing runs the exit hook once, closes both connections and clears the data module and the
    // account collection.
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(App().UniDBConnection1.isOpen());
    EXPECT_FALSE(App().UniDBConnection2.isOpen());
    EXPECT_EQ(App().DataModule1, nullptr);
    EXPECT_EQ(App().ContoCollection, nullptr);
}

TEST_F(MainFormTest, FirstShowingMakesTheEntryWindowsOpenItemControlsVisible)
{
    // A second main window shares the entry windows through App().windows; its first show must
    // make the open-item controls visible even though they were hidden beforehand.
    std::unique_ptr<TForm1> second = CreateProgram(App());
    TBookingStapelEasy* easy = App().windows.BookingStapelEasy;
    ASSERT_NE(easy, nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{easy->labelVP, easy->eOPBeleg_Nr, easy->bSplitBooking})
        w->setVisible(false);
    second->show();
    for (QWidget* w : std::initializer_list<QWidget*>{easy->labelVP, easy->eOPBeleg_Nr, easy->bSplitBooking})
        EXPECT_TRUE(w->isVisibleTo(easy)) << w->objectName().toStdString();
}

TEST_F(MainFormTest, CtrlEOpensTheStandardEntryWindowOverTheJournal)
{
    // The entry windows already exist before any books are opened, so references to them can be
    // taken first.
    TBookingStapelEasy& easy = *App().windows.BookingStapelEasy;
    TBookingStapel& advanced = *App().windows.BookingStapel;

    openBooks(1, 0);
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(easy.isVisible());
    EXPECT_FALSE(advanced.isVisible());
    EXPECT_EQ(page(), QStringLiteral("TopBuchungen"));
    // While the entry window is open, its ribbon command and page button are disabled, and closing
    // the window enables them again.
    EXPECT_FALSE(action("ribbonBookingEntry")->isEnabled());
    EXPECT_FALSE(form->b1Buchung->isEnabled());
    easy.close();
    EXPECT_TRUE(action("ribbonBookingEntry")->isEnabled());
    EXPECT_TRUE(form->b1Buchung->isEnabled());
}

TEST_F(MainFormTest, EveryWayOfClosingAnEntryWindowGivesItsCommandBackOnce)
{
    // Escape, the title bar and "Close"; then the shortcut opens the window again.
    enum class Way { Escape, TitleBar, Button };
    struct Case {
        int B;
        Qt::Key shortcut;
        const char* ribbon;
        const char* pageButton;
    };
    // Mode 0 uses Ctrl+E and the standard window, and mode 1 uses Ctrl+A and the advanced window,
    // each on books of its own.
    const Case cases[] = {{0, Qt::Key_E, "ribbonBookingEntry", "b1Buchung"}, {1, Qt::Key_A, "ribbonAdvancedEntry", "bAdvanced"}};
    for (const Case& c : cases) {
        openBooks(1, c.B, QStringLiteral("Close%1").arg(c.B));
        BatchEntryWindow* w = c.B == 0 ? static_cast<BatchEntryWindow*>(App().windows.BookingStapelEasy)
                                       : static_cast<BatchEntryWindow*>(App().windows.BookingStapel);
        int closings = 0;
        // Counts each close signal of the window's entry; the connection is removed at the end of
        // the round so that the next round starts from zero.
        const QMetaObject::Connection counting =
            QObject::connect(&w->entry(), &BatchEntry::closed, form.get(), [&] { ++closings; });
        // Escape is used again last, to show that a window closed several times still opens and
        // closes cleanly.
        for (Way way : {Way::Escape, Way::TitleBar, Way::Button, Way::Escape}) {
            form->activateWindow();
            // Opening the entry window took the focus away, and the shortcut reaches only the
            // active main window.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
            QTest::keyClick(form.get(), c.shortcut, Qt::ControlModifier);
            ASSERT_TRUE(w->isVisible()) << c.B;
            EXPECT_FALSE(action(c.ribbon)->isEnabled());
            const int before = closings;
            switch (way) {
            case Way::Escape:
                // Escape is sent to the date editor inside the window, as a person typing in it
                // would send it.
                QTest::keyClick(child<QWidget>(w, "cxDateEdit1"), Qt::Key_Escape);
                break;
            case Way::TitleBar:
                // Closing the native window handle stands for the title bar's close button.
                w->windowHandle()->close();
                break;
            case Way::Button:
                QTest::mouseClick(child<QPushButton>(w, "bClose"), Qt::LeftButton);
                break;
            }
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(closings, before + 1) << c.B << " " << int(way);
            EXPECT_TRUE(action(c.ribbon)->isEnabled()) << c.B << " " << int(way);
            EXPECT_TRUE(form->findChild<QPushButton*>(QLatin1String(c.pageButton))->isEnabled());
        }
        // Closing the books with the window open closes it too.
        QTest::keyClick(form.get(), c.shortcut, Qt::ControlModifier);
        ASSERT_TRUE(w->isVisible());
        env.ui.fileAnswers.push_back(std::nullopt);
        action("ribbonOpen")->trigger();
        EXPECT_FALSE(w->isVisible());
        // Four closings from the loop plus one from Open, which closes the window even when its
        // file dialog is cancelled.
        EXPECT_EQ(closings, 5);
        QObject::disconnect(counting);
    }
    // Quitting with an entry window open closes it first.
    openBooks(1, 0, QStringLiteral("Quit"));
    BatchEntryWindow* easy = App().windows.BookingStapelEasy;
    int closings = 0;
    QObject::connect(&easy->entry(), &BatchEntry::closed, form.get(), [&] { ++closings; });
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(easy->isVisible());
    form->close();
    EXPECT_FALSE(easy->isVisible());
    EXPECT_EQ(closings, 1);
    // Quitting closes the entry window first, so its close signal fires once before the single
    // exit.
    EXPECT_EQ(exits, 1);
}

namespace {
// The names of every group row of a grouped model, as "level:name".
QStringList groupNames(const QAbstractItemModel* m, const QModelIndex& parent = {}, int level = 0)
{
    // A row counts as a group only when it has children; leaves are skipped, and the recursion
    // raises the level, so the top groups come out as "0:Expenses" and their subgroups with "1:".
    QStringList names;
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        if (m->rowCount(i) == 0)
            continue;
        names << QString::number(level) + QLatin1Char(':') + i.data().toString();
        names += groupNames(m, i, level + 1);
    }
    return names;
}
}  // namespace

TEST_F(MainFormTest, ProfitAndBalancePagesShowTheChartsRealGroupNames)
{
    struct Case {
        int chart;
        const char* expenseGroup;
    };
    const Case cases[] = {{1, "Material, goods and services"}, {3, "Material, goods and services"},
                          {5, "Event and project expenses"}};
    for (const Case& c : cases) {
        // The books are created for the given chart template; the update below runs on the main
        // connection, which then holds them.
        env.createBooks(QStringLiteral("Groups%1").arg(c.chart), c.chart);
        // Four accounts get a balance so that their groups have rows; a group without accounts
        // would have no children and would not be listed.
        App().UniDBConnection1.exec(QStringLiteral("UPDATE KONTO SET Saldo = 1000000 WHERE Konto_Nr IN (1000, 2000, 4000, 3200)"));
        // The page handlers are called directly to rebuild the profit and balance grids.
        form->sbGuVClick();
        const QStringList profit = groupNames(form->cxGridERA->sourceModel());
        EXPECT_TRUE(profit.contains(QStringLiteral("0:Expenses"))) << profit.join(", ").toStdString();
        EXPECT_TRUE(profit.contains(QStringLiteral("1:") + QLatin1String(c.expenseGroup))) << profit.join(", ").toStdString();
        form->sbBilanzClick();
        const QStringList balance = groupNames(form->cxGridBilanzA->sourceModel());
        EXPECT_TRUE(balance.contains(QStringLiteral("1:Current assets"))) << balance.join(", ").toStdString();
        EXPECT_TRUE(balance.contains(QStringLiteral("2:Cash and cash equivalents"))) << balance.join(", ").toStdString();
        for (const QString& n : profit + balance)
            EXPECT_FALSE(n.endsWith(QLatin1String(":e")) || n.endsWith(QLatin1Char(':'))) << c.chart << " " << n.toStdString();
    }
}
