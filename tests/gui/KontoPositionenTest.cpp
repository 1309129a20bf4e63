#include "app/MainForm.h"
#include "platform/WholeRunWindows.h"
#include "books/ChartCache.h"
#include "mainwindow/GridLayouts.h"
#include "evaluations/ui/AccountSheetsModel.h"
#include "evaluations/ui/KontoPositionenDlg.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/Ribbon.h"
#include "support/Controls.h"
#include "support/LedgerBooks.h"
#include "support/MainWindowBooks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {
Money chf(double v) { return Money::fromDouble(v); }

class KontoPositionenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = MainWindowOnSmallBooks(env, [] {
            WriteBooking(QDate(2026, 3, 10), 1000, 2800, chf(100), QStringLiteral("B1"));
            WriteBooking(QDate(2026, 3, 15), 4000, 1000, chf(80), QStringLiteral("B2"));
            WriteBooking(QDate(2026, 4, 20), 1000, 3000, chf(50), QStringLiteral("B3"));
        });
        window = App().windows.KontoPositionen;
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { form.reset(); }

    QAction* action(const QString& name) { return form->dxRibbon1->action(name); }
    QStringList accounts() const
    {
        QStringList out;
        for (int r = 0; r < window->model()->accountCount(); ++r)
            out << QString::number(window->model()->accountNr(r));
        return out;
    }
    // The documents of an account's rows in the grid's order after opening it in the view.
    QStringList documentsOf(int Konto_Nr)
    {
        AccountSheetsModel* m = window->model();
        for (int r = 0; r < m->accountCount(); ++r) {
            if (m->accountNr(r) != Konto_Nr)
                continue;
            const QModelIndex account = window->cxGrid4->proxy()->mapFromSource(m->index(r, 0));
            window->cxGrid4->view()->expand(account);
            QStringList docs;
            for (int c = 1; c < window->cxGrid4->proxy()->rowCount(account); ++c)
                docs << window->cxGrid4->proxy()->index(c, 1, account).data().toString();
            return docs;
        }
        return {QStringLiteral("<no account>")};
    }

    TestEnv env;
    std::unique_ptr<TForm1> form;
    TKontoPositionen* window = nullptr;
};
}  // namespace

TEST_F(KontoPositionenTest, OpensOnTheAccountsWithRowsAndReadsRowsOnlyWhenAnAccountOpens)
{
    action("ribbonAccountSheets")->trigger();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Account sheets"));
    EXPECT_TRUE(child<QCheckBox>(window, "cbOnlyWithPositions")->isChecked());
    // The account card report opens from its button.
    EXPECT_TRUE(child<QPushButton>(window, "bStdReport")->isVisible());
    EXPECT_EQ(accounts(), (QStringList{"1000", "2800", "3000", "4000"}));
    EXPECT_EQ(window->model()->accountsRead(), 0);
    DataGrid* g = window->cxGrid4;
    EXPECT_EQ(g->proxy()->headerData(g->columnIndex("Saldo"), Qt::Horizontal).toString(), QStringLiteral("BALANCE CHF"));
    EXPECT_FALSE(g->isColumnVisible("FremdWaehrung"));
    EXPECT_TRUE(g->isColumnVisible("Gegenkonto_Nr"));

    // Newest first among the rows of one sign; the credit row (negative on an asset) first.
    EXPECT_EQ(documentsOf(1000), (QStringList{"B2", "B3", "B1"}));
    EXPECT_EQ(window->model()->accountsRead(), 1);
    g->setCurrentRow(0);
    EXPECT_EQ(window->currentFooter().SHBasis, chf(70));
    EXPECT_EQ(child<QLabel>(window, "lPositionsFooter")->text(),
              QStringLiteral("Rows 3   Debit 150.00   Credit 80.00   Balance 70.00   Debit FC 150.00   Credit FC 80.00   "
                             "Balance FC 70.00   Latest 20.04.2026"));

    // All accounts without the check box.
    QTest::mouseClick(window->cbOnlyWithPositions, Qt::LeftButton, Qt::NoModifier, QPoint(6, window->cbOnlyWithPositions->height() / 2));
    EXPECT_EQ(window->mode(), TKontoPositionen::Mode::AllAccounts);
    EXPECT_EQ(accounts(), (QStringList{"1000", "1020", "2000", "2800", "3000", "4000", "6000", "9000", "10100"}));
}

TEST_F(KontoPositionenTest, SearchByDocumentNumberAndReset)
{
    action("ribbonAccountSheets")->trigger();
    QTest::keyClicks(window->eBelegNr, "B2");
    QTest::mouseClick(window->bSearch, Qt::LeftButton);
    EXPECT_EQ(accounts(), (QStringList{"1000", "4000"}));
    EXPECT_EQ(documentsOf(1000), QStringList{"B2"});
    EXPECT_EQ(window->currentFooter().rows, 0);

    window->eBelegNr->setText("nope");
    QTest::keyClick(window->eBelegNr, Qt::Key_Return);
    EXPECT_TRUE(accounts().isEmpty());

    QTest::mouseClick(window->bReset, Qt::LeftButton);
    EXPECT_FALSE(window->cbOnlyWithPositions->isChecked());
    EXPECT_EQ(accounts().size(), 9);
}

TEST_F(KontoPositionenTest, ClosingRefreshesTheBalanceSheetPage)
{
    action("ribbonBalanceSheet")->trigger();
    form->state().setVisible("ribbonAccountFrame", false);
    form->state().setControlCaption("cxLabel5", "stale");
    action("ribbonAccountSheets")->trigger();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(form->state().isVisible("ribbonAccountFrame"));
    EXPECT_TRUE(form->cxLabel5->text().isEmpty());
}

TEST_F(KontoPositionenTest, F7MovesBetweenTheAccountAndItsRows)
{
    action("ribbonAccountSheets")->trigger();
    window->cxGrid4->setCurrentRow(0);  // account 1000
    QTest::keyClick(window, Qt::Key_F7);
    EXPECT_FALSE(window->cxGrid4->currentIsDetail());
    QTest::keyClick(window, Qt::Key_F7);
    EXPECT_TRUE(window->cxGrid4->currentIsDetail());
    QTest::keyClick(window, Qt::Key_F7);
    EXPECT_FALSE(window->cxGrid4->currentIsDetail());
}

TEST_F(KontoPositionenTest, FlexReportPreviewsTheGrid)
{
    action("ribbonAccountSheets")->trigger();
    env.ui.answerModal("PrintPreview", [](QObject*) { return 1; });
    QTest::mouseClick(window->bFlexReport, Qt::LeftButton);
    EXPECT_EQ(env.ui.modalNames, QStringList{"PrintPreview"});
}

TEST_F(KontoPositionenTest, StdReportStagesTheChosenAccounts)
{
    LoadInCS(App());
    action("ribbonAccountSheets")->trigger();
    QString shown;
    window->showCardReport = [&shown](const QString& file) { shown = file; };
    env.ui.answerModal("TKontoPositionenRange", [this](QObject* o) {
        auto* d = qobject_cast<TKontoPositionenRange*>(o);
        EXPECT_NE(d, nullptr);
        if (!d)
            return 0;
        d->show();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Account card report"));
        EXPECT_EQ(d->lbSelection->count(), 0);
        const auto found = d->lbEntireList->findItems("1000 Cash", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (found.isEmpty())
            return 0;
        found.front()->setSelected(true);
        QTest::mouseClick(d->bMove, Qt::LeftButton);
        EXPECT_EQ(d->lbSelection->count(), 1);
        EXPECT_TRUE(d->lbEntireList->findItems("1000 Cash", Qt::MatchExactly).isEmpty());
        QTest::mouseClick(d->bOK, Qt::LeftButton);
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter From to!"));
        QTest::keyClicks(d->deFrom, "01.04.2026");
        QTest::keyClicks(d->deTo, "30.04.2026");
        QTest::keyClick(d, Qt::Key_Return);
        return d->result();
    });
    window->bStdReport->click();
    EXPECT_TRUE(shown.endsWith("/KontenReport.fr3"));
    Query q(App().UniDBConnection1, "SELECT Konto_Nr, Beleg_Nr FROM KontoPosition_Report");
    QStringList rows;
    while (q.next())
        rows << QString::number(q.integer("Konto_Nr")) + " " + q.text("Beleg_Nr");
    EXPECT_EQ(rows, QStringList{"1000 B3"});
}

// Sorting the ledger rows by a header orders them in SQL: the first rows shown
// are the first of all the account's rows in that order, not the first of the
// page that happened to be read, and the open account stays open.
TEST_F(KontoPositionenTest, AHeadersOrderReadsTheFirstRowsOfTheWholeAccount)
{
    // Opening an account reads a few pages (the view asks for more as it lays out): many more rows than that.
    const int n = 8 * AccountSheetsModel::PageSize;
    {
        Transaction tx(App().UniDBConnection1);
        // The larger the amount the older the row: the oldest comes last in the sheets' own order.
        for (int i = 0; i < n; ++i)
            WriteBooking(QDate(2026, 1, 1).addDays(n - 1 - i), 1000, 3000, chf(1 + i / 2.0), QStringLiteral("S%1").arg(i));
        tx.commit();
    }
    action("ribbonAccountSheets")->trigger();
    DataGrid* g = window->cxGrid4;
    AccountSheetsModel* m = window->model();
    const auto accountIndex = [&] {
        for (int r = 0; r < m->accountCount(); ++r)
            if (m->accountNr(r) == 1000)
                return g->proxy()->mapFromSource(m->index(r, 0));
        return QModelIndex();
    };
    ASSERT_LT(documentsOf(1000).size(), n);
    const struct {
        const char* column;  // its ledger field
        Qt::SortOrder order;
        const char* first;   // what the first ledger row shows in that column
    } cases[] = {
        {"Konto_Nr", Qt::AscendingOrder, "01.01.2026"},                // document date, oldest
        {"Konto_Nr", Qt::DescendingOrder, "19.05.2030"},               // the newest
        {"SollBasis", Qt::DescendingOrder, "800.50"},                  // the largest debit
        {"Name", Qt::AscendingOrder, "B1"},                            // document number: "B1" before every "S…"
    };
    // Each page of an order no index gives sorts every row of the account: a sort
    // reads the open account's first page once, with the view laid out after it.
    static int pageReads = 0;
    const auto countPages = [](unsigned, void*, void* statement, void*) {
        if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).contains("AS key_ FROM KONTOPOSITION WHERE rowid IN ("))
            ++pageReads;
        return 0;
    };
    for (const auto& c : cases) {
        pageReads = 0;
        sqlite3_trace_v2(App().UniDBConnection1.handle(), SQLITE_TRACE_STMT, countPages, nullptr);
        g->sortBy(QString::fromLatin1(c.column), c.order);
        QApplication::processEvents();
        sqlite3_trace_v2(App().UniDBConnection1.handle(), 0, nullptr, nullptr);
        EXPECT_EQ(pageReads, 1) << c.column << " " << int(c.order);
        const QModelIndex account = accountIndex();
        ASSERT_TRUE(account.isValid());
        EXPECT_TRUE(g->view()->isExpanded(account)) << c.column;
        ASSERT_GT(g->proxy()->rowCount(account), 1) << c.column;
        EXPECT_EQ(g->proxy()->index(1, g->columnIndex(QString::fromLatin1(c.column)), account).data().toString(),
                  QString::fromLatin1(c.first))
            << c.column << " " << int(c.order);
        EXPECT_LT(m->positionsHeld(m->accountRowOf(g->proxy()->mapToSource(account))), n) << "a few pages, not the whole account";
    }
}

// End in an account's rows reads its last page backwards and nothing in between;
// Up on the first row held reads the rows before it, and the person lands on the
// row just before the one they were on, as in a list held whole.
TEST_F(KontoPositionenTest, EndAndUpReadAnAccountsRowsFromEitherEnd)
{
    const int n = 6 * AccountSheetsModel::PageSize;
    {
        Transaction tx(App().UniDBConnection1);
        for (int i = 0; i < n; ++i)
            WriteBooking(QDate(2026, 1, 1).addDays(i % 300), 1000, 3000, chf(1 + i % 7), QStringLiteral("E%1").arg(i));
        tx.commit();
    }
    QStringList whole;
    for (Query q = AccountSheets(App().UniDBConnection1).positions(1000); q.next();)
        whole << q.text(QStringLiteral("Beleg_Nr"));
    action("ribbonAccountSheets")->trigger();
    DataGrid* g = window->cxGrid4;
    AccountSheetsModel* m = window->model();
    QModelIndex account;
    for (int r = 0; r < m->accountCount(); ++r)
        if (m->accountNr(r) == 1000)
            account = g->proxy()->mapFromSource(m->index(r, 0));
    ASSERT_TRUE(account.isValid());
    QTreeView* view = g->view();
    view->expand(account);
    ASSERT_GT(g->proxy()->rowCount(account), 1);
    view->setCurrentIndex(g->proxy()->index(1, 0, account));
    const int row = m->accountRowOf(g->proxy()->mapToSource(account));
    const auto current = [&] { return view->currentIndex().siblingAtColumn(1).data().toString(); };

    // Laid out anew, the view reads no more of the open account.
    const int opened = m->positionsHeld(row);
    ASSERT_LT(opened, n);
    for (int i = 0; i < 3; ++i) {
        view->doItemsLayout();
        QApplication::processEvents();
    }
    EXPECT_EQ(m->positionsHeld(row), opened);
    // Scrolled down to its last row held (other accounts follow it), the account reads on, in its order.
    view->scrollTo(g->proxy()->index(g->proxy()->rowCount(account) - 1, 0, account), QAbstractItemView::PositionAtBottom);
    QApplication::processEvents();
    EXPECT_GT(m->positionsHeld(row), opened);
    EXPECT_EQ(g->proxy()->index(opened + 1, 1, account).data().toString(), whole[opened]);

    // The footer of the account was summed when it became current: End sums nothing again.
    static int sums = 0;
    sums = 0;
    sqlite3_trace_v2(App().UniDBConnection1.handle(), SQLITE_TRACE_STMT, [](unsigned, void*, void* statement, void*) {
        if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).contains("sum(SHBasis)"))
            ++sums;
        return 0;
    }, nullptr);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    sqlite3_trace_v2(App().UniDBConnection1.handle(), 0, nullptr, nullptr);
    EXPECT_EQ(sums, 0);
    EXPECT_EQ(current(), whole.last());
    EXPECT_EQ(m->positionsHeld(row), AccountSheetsModel::PageSize) << "the last page alone";
    EXPECT_EQ(window->currentFooter().rows, n + 3) << "the footer counts every row of the account";

    view->setCurrentIndex(g->proxy()->index(1, 0, account));
    ASSERT_EQ(current(), whole[whole.size() - AccountSheetsModel::PageSize]);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_GT(m->positionsHeld(row), AccountSheetsModel::PageSize);
    EXPECT_EQ(current(), whole[whole.size() - AccountSheetsModel::PageSize - 1]);
}

// Print and export take every row of each account the filter row leaves, in the
// grid's order, however few of them the window holds (after End, the last page
// alone; an account never opened, none), and the window holds what it held.
TEST_F(KontoPositionenTest, PrintAndExportTakeEveryRowOfTheAccountsShown)
{
    const int n = 3 * AccountSheetsModel::PageSize;
    {
        Transaction tx(App().UniDBConnection1);
        for (int i = 0; i < n; ++i)
            WriteBooking(QDate(2026, 1, 1).addDays(i % 300), 1000, 3000, chf(1 + i % 7), QStringLiteral("P%1").arg(i));
        tx.commit();
    }
    action("ribbonAccountSheets")->trigger();
    DataGrid* g = window->cxGrid4;
    AccountSheetsModel* m = window->model();
    int row = -1;
    for (int r = 0; r < m->accountCount(); ++r)
        if (m->accountNr(r) == 1000)
            row = r;
    ASSERT_GE(row, 0);
    const QModelIndex account = g->proxy()->mapFromSource(m->index(row, 0));
    g->view()->expand(account);
    g->view()->setCurrentIndex(g->proxy()->index(1, 0, account));
    QTest::keyClick(g->view(), Qt::Key_End);
    ASSERT_EQ(m->positionsHeld(row), AccountSheetsModel::PageSize) << "the last page alone";
    const QVariant firstHeld = m->positionValue(row, 0, QStringLiteral("Beleg_Nr"));

    // Per account shown, its document numbers in the sheets' own order.
    const auto expected = [&] {
        QStringList out;
        for (int r = 0; r < g->proxy()->rowCount(); ++r) {
            const int nr = m->accountNr(m->accountRowOf(g->proxy()->mapToSource(g->proxy()->index(r, 0))));
            out << QString::number(nr);
            for (Query q = AccountSheets(App().UniDBConnection1).positions(nr); q.next();)
                out << q.text(QStringLiteral("Beleg_Nr"));
        }
        return out;
    };
    const auto exported = [&] {
        const GridSheet sheet = SheetOfGrid(*g);
        const int number = int(sheet.headers.indexOf(QStringLiteral("ACCOUNT NO")));
        const int name = int(sheet.headers.indexOf(QStringLiteral("NAME")));
        EXPECT_GE(number, 0);
        EXPECT_GE(name, 0);
        QStringList out;
        for (const SheetRow& r : sheet.rows) {
            if (r.indent == 0)
                out << QString::number(std::get<std::int64_t>(r.cells[size_t(number)]));
            else if (!r.bold)  // not the caption row
                out << std::get<QString>(r.cells[size_t(name)]);
        }
        return out;
    };
    const auto printedRows = [&] {
        const QString html = PreviewPrinter::toHtml(*g, QStringLiteral("Account sheets"));
        return int(html.count(QStringLiteral("<tr>")) - 1);  // less the header; caption rows have a class of their own
    };
    const struct {
        const char* filter;  // on the account number, "" for none
    } cases[] = {{""}, {"1000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        g->proxy()->setColumnFilter(g->columnIndex(QStringLiteral("Konto_Nr")), QString::fromLatin1(c.filter));
        const QStringList want = expected();
        ASSERT_GT(want.size(), n);
        EXPECT_EQ(want.size() == n + 4, *c.filter != 0) << "the filter leaves account 1000 alone";
        const QStringList got = exported();
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "every row, in the grid's order";
        EXPECT_EQ(printedRows(), want.size());
        EXPECT_EQ(m->positionsHeld(row), AccountSheetsModel::PageSize) << "the window holds what it held";
        EXPECT_EQ(m->positionValue(row, 0, QStringLiteral("Beleg_Nr")), firstHeld);
    }
}

// A row that cannot be read for print or export is reported with its reason; no
// preview and no file show a part of the rows as if it were all of them.
TEST_F(KontoPositionenTest, AFailedReadForPrintOrExportIsReportedAndShowsNothing)
{
    action("ribbonAccountSheets")->trigger();
    const QString file = QDir(env.root()).filePath(QStringLiteral("sheets.xlsx"));
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"print", [&] { QTest::mouseClick(window->bFlexReport, Qt::LeftButton); }},
        {"export",
         [&] {
             env.ui.fileAnswers.push_back(file);
             ExcelExport(env.ui, *window->cxGrid4, QStringLiteral("cxGrid4"), env.root());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.ui.messages.clear();
        App().UniDBConnection1.exec(QStringLiteral("ALTER TABLE KONTOPOSITION RENAME TO KONTOPOSITION_AWAY"));
        c.run();
        App().UniDBConnection1.exec(QStringLiteral("ALTER TABLE KONTOPOSITION_AWAY RENAME TO KONTOPOSITION"));
        ASSERT_EQ(env.ui.messages.size(), 1);
        EXPECT_TRUE(env.ui.messages[0].startsWith(QStringLiteral("DB Error! "))) << env.ui.messages[0].toStdString();
        EXPECT_TRUE(env.ui.modalNames.isEmpty());
        EXPECT_FALSE(QFile::exists(file));
    }
}
