/*
 * Tests the main window's logic against a widget-free MainWindowState, together with the data
 * module's fixed statements and the grid layout store. MainFormLogic is built over App() and the
 * state object. SetUp clears the global layout registry, then runs FormCreate and FormShow, so
 * every fixture test starts from the no-books state that the first test pins down. Page commands
 * take a loader callback that receives the query they opened, and window commands take callbacks
 * standing in for the window, so tests count or list rows instead of filling grids. The
 * DataModuleStatements tests build their own env and books, and their cases depend on running in
 * the listed order.
 */
#include "mainwindow/GridLayouts.h"
#include "mainwindow/MainFormLogic.h"
#include "mainwindow/MainWindowState.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "support/SmallBooks.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace {
// Reads one value through the first connection. SQL NULL becomes the text <null>, so a missing
// value is told apart from an empty string.
QString text(const QString& sql)
{
    SqlValue v = App().UniDBConnection1.scalar(sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toVariant().toString();
}

// Rows a page loader received: "Konto_Nr:SaldoPM" in the order they came.
QStringList accountRows(Query& q)
{
    QStringList rows;
    // raw() gives the stored integer of each amount, so the expected strings compare exact stored
    // values without formatting.
    while (q.next())
        rows << QStringLiteral("%1:%2").arg(q.integer(QStringLiteral("Konto_Nr"))).arg(q.money(QStringLiteral("SaldoPM")).raw());
    return rows;
}

class MainFormLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layout registry is global and outlives a test. Clearing it before FormCreate drops
        // views registered earlier, and TearDown clears it again, so views bound to one test's
        // QObjects never reach the next.
        GridLayouts().clear();
        logic.FormCreate();
        logic.FormShow();
    }
    void TearDown() override { GridLayouts().clear(); }

    // env and form are declared before logic, so both exist when logic is constructed from App()
    // and form.
    TestEnv env;
    MainWindowState form;
    MainFormLogic logic{App(), form};
};
}  // namespace

TEST_F(MainFormLogicTest, StartsWithOnlyTheQuickAccessCommandsAndTheLogoPage)
{
    AppContext& app = App();
    EXPECT_EQ(app.AppTitle, QStringLiteral("Merovant 2026"));
    EXPECT_EQ(form.caption(), app.AppTitle);
    EXPECT_EQ(form.page(), QStringLiteral("Logo"));
    EXPECT_FALSE(form.tabsVisible());
    EXPECT_TRUE(form.isEnabled(QStringLiteral("ribbonNew")));
    EXPECT_TRUE(form.isEnabled(QStringLiteral("ribbonOpen")));
    EXPECT_FALSE(form.isEnabled(QStringLiteral("ribbonNewPeriod")));
    // Every item booksOnlyItems returns must start disabled while no books are open.
    for (const QString& n : MainWindowState::booksOnlyItems())
        EXPECT_FALSE(form.isEnabled(n)) << n.toStdString();
    EXPECT_FALSE(app.BooksCreated || app.BooksOpened || app.BooksConnected);
    // StartDir is taken from the test environment's paths.
    EXPECT_EQ(app.StartDir, env.paths.startDir);
    ASSERT_NE(app.DataModule1, nullptr);
    // The bookings page and the whole-run windows' controls the main window switches.
    EXPECT_FALSE(form.controlVisible(QStringLiteral("PanelBuchungstypen")));
    EXPECT_FALSE(form.controlEnabled(QStringLiteral("bBuchungstypenAuswahl")));
    EXPECT_FALSE(form.controlVisible(QStringLiteral("cxProgressBar1")));
    for (const char* n : {"bEditBooking", "bDeleteBooking", "bBuchungstypen", "bBuchungstypenAuswahl", "DebitorenOP.bMahnung",
                          "BookingStapelEasy.labelVP", "BookingStapelEasy.eOPBeleg_Nr", "BookingStapelEasy.bSplitBooking"})
        EXPECT_TRUE(form.controlVisible(QString::fromLatin1(n), false)) << n;
    EXPECT_EQ(logic.bEditBookingTag, 0);
    EXPECT_FALSE(logic.StapelBooking);
}

// The ribbon as the program documents it, row by row: name, caption, hint (empty:
// the caption), shortcut, tab ("" quick-access toolbar, "-" in no group), group, handler.
TEST(MainWindowStateTable, RibbonItemsStatusTextAndNoBooksState)
{
    struct Row {
        const char *name, *caption, *hint, *shortcut, *tab, *group, *handler;
    } const rows[] = {
        {"ribbonNew", "New", "New Accounting", "Ctrl+N", "", "", "Neu1Click"},
        {"ribbonOpen", "Open", "", "Ctrl+O", "", "", "SpeedButton_Open_Click"},
        {"ribbonNewPeriod", "New Period", "New Accounting Period", "Ctrl+Shift+N", "", "", "NeueBuchungsperiode1Click"},
        {"ribbonBookingEntry", "Booking Entry", "", "Ctrl+E", "tabAccounting", "TRANSACTIONS", "Button_NeueBuchung_Click"},
        {"ribbonAdvancedEntry", "Advanced Entry", "", "Ctrl+A", "tabAccounting", "TRANSACTIONS", "bAdvancedClick"},
        {"ribbonTransactions", "Bookings", "", "Ctrl+T", "tabAccounting", "TRANSACTIONS", "sbBuchungClick"},
        {"ribbonAccountFrame", "Account Frame", "", "", "tabAccounting", "ACCOUNTS", "sbKontenrahmenClick"},
        {"ribbonAccountSheets", "Account Sheets", "", "Ctrl+S", "tabAccounting", "ACCOUNTS", "sbKontoClick"},
        {"ribbonAccountBudgets", "Account Budgets", "", "Ctrl+B", "tabAccounting", "ACCOUNTS", "sbBudgetClick"},
        {"ribbonBalanceSheet", "Balance Sheet", "", "", "tabAccounting", "EVALUATIONS", "sbBilanzClick"},
        {"ribbonProfit", "Profit", "", "", "tabAccounting", "EVALUATIONS", "sbGuVClick"},
        {"ribbonMonthComparison", "Monthly Comparison", "", "", "tabAccounting", "EVALUATIONS", "sbKontenAnalyseClick"},
        {"ribbonBalanceList", "Balance List", "", "", "tabAccounting", "EVALUATIONS", "Saldenliste1Click"},
        {"ribbonVATTable", "VAT Table", "", "", "tabAccounting", "VAT", "sbMWSTClick"},
        {"ribbonVATCalculation", "VAT Calculation", "", "", "tabAccounting", "VAT", "mVATCalcClick"},
        {"ribbonReportDesigner", "Report Designer", "", "Ctrl+D", "tabAccounting", "", "tbReportClick"},
        {"ribbonCostBookings", "Bookings", "Cost Bookings", "", "tabCostCenter", "COST CENTER TABLES", "KostenbuchungenClick"},
        {"ribbonCostAdministration", "Administration", "", "", "tabCostCenter", "COST CENTER TABLES", "KostenstellenClick"},
        {"ribbonCostAccounting", "Cost Center Accounting", "", "", "tabCostCenter", "EVALUATION", "mBABClick"},
        {"ribbonDebtor", "Vacant Positions", "", "Ctrl+C", "tabDebtorsCreditors", "CUSTOMER", "sbDebitorenClick"},
        {"ribbonDebtorAdministration", "Administration", "", "", "tabDebtorsCreditors", "CUSTOMER", "Debitorenverwaltung1Click"},
        {"ribbonCreditor", "Vacant Positions", "", "Ctrl+U", "tabDebtorsCreditors", "SUPPLIER", "sbKreditorenClick"},
        {"ribbonCreditorAdministration", "Administration", "", "", "tabDebtorsCreditors", "SUPPLIER", "Kreditorenverwaltung1Click"},
        {"ribbonPaymentTerm", "Payment Term", "", "", "tabDebtorsCreditors", "", "ribbonPaymentTermClick"},
        {"ribbonExport", "Export", "Export csv", "", "tabSystem", "SYSTEMS", "CSV2Click"},
        {"ribbonImport", "Import", "Import csv", "", "tabSystem", "SYSTEMS", "CSV1Click"},
        {"ribbonBackup", "Backup", "", "", "tabSystem", "DATA SECURITY", "mBackupClick"},
        {"ribbonRestore", "Restore", "", "", "tabSystem", "DATA SECURITY", "mRestoreClick"},
        {"ribbonAccountingSettings", "Accounting", "", "", "tabSystem", "SETTINGS", "Buchhaltung2Click"},
        {"ribbonSaveSettings", "Save Table Settings", "", "", "tabSystem", "SETTINGS", "abelleneinstellungenspeichern1Click"},
        {"ribbonHelp", "Help", "", "F1", "tabSystem", "", "KessraplanHilfesystem1Click"},
        {"ribbonSite", "Internet Site", "", "", "tabSystem", "", "ribbonSiteClick"},
        {"ribbonAbout", "About", "", "", "tabSystem", "", "About1Click"},
        {"ribbonBlue", "Default", "", "", "tabSystem", "STYLE", "ribbonBlueClick"},
        {"ribbonLight", "Light", "", "", "tabSystem", "STYLE", "ribbonLightClick"},
        {"ribbonDark", "Dark Gray", "", "", "tabSystem", "STYLE", "ribbonDarkClick"},
        {"ribbonPaymentTargets", "Payment Targets", "", "", "-", "", "Zahlungszieleverwaltung1Click"},
    };
    MainWindowState form;
    // The count is checked first, so an added or missing item fails here instead of shifting every
    // row comparison below.
    ASSERT_EQ(form.items().size(), std::size(rows));
    for (size_t k = 0; k < std::size(rows); ++k) {
        const Row& r = rows[k];
        const MainWindowState::Item& i = form.items()[k];
        // An empty hint in the table means the item's hint equals its caption, so Open expects the
        // hint Open, while New keeps New Accounting.
        const QString hint = QString::fromLatin1(*r.hint ? r.hint : r.caption);
        EXPECT_EQ(QStringList({i.name, i.caption, i.hint, i.shortcut, i.tab, i.group, i.handler}),
                  QStringList({r.name, r.caption, hint, r.shortcut, r.tab, r.group, r.handler}))
            << r.name;
    }

    // The status text writes shortcuts with a hyphen (Ctrl-O), while the items store them with a
    // plus sign (Ctrl+O).
    EXPECT_EQ(MainWindowState::statusText(),
              QStringLiteral("Open=Ctrl-O Transactions=Ctrl-T Booking entry=Ctrl-E Advanced Entry=Ctrl-A Account sheets=Ctrl-S "
                             "Budgets=Ctrl-B Customers=Ctrl-C Suppliers=Ctrl-U Report Designer=Ctrl-D"));

    // DisableRibbon disables New Period and exactly these nine; EnableRibbon undoes exactly that.
    const QStringList booksOnly = {"ribbonBookingEntry", "ribbonTransactions", "ribbonAccountSheets", "ribbonAccountBudgets",
                                   "ribbonHelp", "ribbonAdvancedEntry", "ribbonReportDesigner", "ribbonDebtor", "ribbonCreditor"};
    // Collects the names of disabled items and sorts them, so the comparison does not depend on
    // the order of items().
    auto disabled = [&form] {
        QStringList names;
        for (const MainWindowState::Item& i : form.items())
            if (!i.enabled)
                names << i.name;
        names.sort();
        return names;
    };
    QStringList expected = booksOnly + QStringList{"ribbonNewPeriod"};
    expected.sort();
    // DisableRibbon disables exactly the nine commands plus New Period and hides the tabs.
    // EnableRibbon enables everything and shows the tabs again, so the two toggle one fixed set.
    form.DisableRibbon();
    EXPECT_EQ(disabled(), expected);
    EXPECT_FALSE(form.tabsVisible());
    form.EnableRibbon();
    EXPECT_TRUE(disabled().isEmpty());
    EXPECT_TRUE(form.tabsVisible());
}

TEST_F(MainFormLogicTest, EntryModeAndRibbonStatesFollowTheBooks)
{
    // SetUp left the no-books state; EnableRibbon switches on New Period and every books-only
    // command.
    form.EnableRibbon();
    EXPECT_TRUE(form.tabsVisible());
    EXPECT_TRUE(form.isEnabled(QStringLiteral("ribbonNewPeriod")));
    for (const QString& n : MainWindowState::booksOnlyItems())
        EXPECT_TRUE(form.isEnabled(n)) << n.toStdString();

    // Mode 0 is standard entry and 1 advanced. On each of the five checks the two modes give
    // opposite results: standard shows Booking Entry and enables b1Buchung, advanced shows
    // Advanced Entry and enables bAdvanced and bComposed.
    struct Case {
        int B;
        bool standard;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        form.ApplyEntryMode(c.B);
        EXPECT_EQ(form.isVisible(QStringLiteral("ribbonBookingEntry")), c.standard) << c.B;
        EXPECT_EQ(form.isVisible(QStringLiteral("ribbonAdvancedEntry")), !c.standard) << c.B;
        EXPECT_EQ(form.controlEnabled(QStringLiteral("b1Buchung")), c.standard) << c.B;
        EXPECT_EQ(form.controlEnabled(QStringLiteral("bAdvanced")), !c.standard) << c.B;
        EXPECT_EQ(form.controlEnabled(QStringLiteral("bComposed")), !c.standard) << c.B;
    }
    // Coming from mode 1, mode 7 leaves Advanced Entry visible, so an unknown mode does not fall
    // back to standard.
    form.ApplyEntryMode(7);  // unknown modes change nothing
    EXPECT_TRUE(form.isVisible(QStringLiteral("ribbonAdvancedEntry")));

    // On an enabled ribbon DisableRibbon hides the tabs again and disables Help, one of the
    // books-only commands, while Open stays enabled.
    form.DisableRibbon();
    EXPECT_FALSE(form.tabsVisible());
    EXPECT_TRUE(form.isEnabled(QStringLiteral("ribbonOpen")));
    EXPECT_FALSE(form.isEnabled(QStringLiteral("ribbonHelp")));
}

TEST_F(MainFormLogicTest, BalanceSheetAndProfitListOnlyTheirColumnsWithABalance)
{
    MakeSmallBooks(env);
    AppContext& app = App();
    // These are stale values that the page commands must overwrite: both pages clear the filter
    // title, and the balance sheet sets ReportSource to a.
    app.AktFilterTitle = QStringLiteral("January");
    app.ReportSource = QStringLiteral("b");

    QStringList rows;
    // sbBilanzClick opens its query, hands it to the loader and returns true when no database
    // error occurred; the lambda copies the rows it is given.
    ASSERT_TRUE(logic.sbBilanzClick([&](Query& q) { rows = accountRows(q); }));
    // Columns 1 and 2 in chart order; SaldoPM carries the balance with the sign of its side.
    EXPECT_EQ(rows, (QStringList{"1000:5000000", "2000:-3000000", "2800:-2000000"}));
    // The current page is recorded both in the app context and in the form.
    EXPECT_EQ(app.AktPage, QStringLiteral("Bilanz"));
    EXPECT_EQ(form.page(), QStringLiteral("Bilanz"));
    EXPECT_EQ(app.ReportSource, QStringLiteral("a"));
    EXPECT_TRUE(app.AktFilterTitle.isEmpty());
    EXPECT_FALSE(form.controlVisible(QStringLiteral("cxGridBilanzADBTableView1ZWEITWAEHRUNG_SALDO")));
    EXPECT_FALSE(form.controlVisible(QStringLiteral("cxGridBilanzADBTableView1SUMMEBASISMONAT")));
    EXPECT_TRUE(form.controlVisible(QStringLiteral("cxGridBilanzADBTableView1VORJAHRES_SALDO"), false));
    // The balance sheet command sets the captions of its balance and previous-year columns.
    EXPECT_EQ(form.controlCaption(QStringLiteral("cxGridBilanzADBTableView1SALDOPM")), QStringLiteral("RESULT"));
    EXPECT_EQ(form.controlCaption(QStringLiteral("cxGridBilanzADBTableView1VORJAHRES_SALDO")), QStringLiteral("BALANCE LAST YEAR"));
    EXPECT_TRUE(form.controlCaption(QStringLiteral("cxLabel5"), QStringLiteral("unset")).isEmpty());

    app.AktFilterTitle = QStringLiteral("January");
    ASSERT_TRUE(logic.sbGuVClick([&](Query& q) { rows = accountRows(q); }));
    EXPECT_EQ(rows, (QStringList{"4000:-4000000", "3000:10000000"}));  // the order the balance sheet left
    EXPECT_EQ(app.AktPage, QStringLiteral("Erfolgsrechnung"));
    EXPECT_EQ(form.page(), QStringLiteral("Erfolgsrechnung"));
    EXPECT_TRUE(app.AktFilterTitle.isEmpty());
    // SaldoPM is made current for every account, also those the page does not show.
    EXPECT_EQ(text(QStringLiteral("SELECT SaldoPM FROM KONTO WHERE Konto_Nr = 6000")), QStringLiteral("0"));
    EXPECT_EQ(text(QStringLiteral("SELECT SaldoPM FROM KONTO WHERE Konto_Nr = 10100")), QStringLiteral("999"));

    // The profit page keeps whatever order the shared table was left with.
    app.dm().Konto.IndexFieldNames = QStringLiteral("Konto_Nr");
    ASSERT_TRUE(logic.sbGuVClick([&](Query& q) { rows = accountRows(q); }));
    EXPECT_EQ(rows, (QStringList{"3000:10000000", "4000:-4000000"}));
    // No message was shown during the whole test, so neither page reported an error.
    EXPECT_TRUE(app.ui != nullptr && env.ui.messages.isEmpty());
}

TEST_F(MainFormLogicTest, PageCommandsReportDbErrorAndLeaveThePage)
{
    MakeSmallBooks(env);
    AppContext& app = App();
    // A first successful balance sheet sets the page that the failing commands below must leave in
    // place.
    ASSERT_TRUE(logic.sbBilanzClick({}));
    // With the connection closed, every later query fails.
    app.UniDBConnection1.close();
    bool loaded = false;
    // Each guarded command shows one DB Error! and returns false before calling its loader, so
    // loaded stays false.
    EXPECT_FALSE(logic.sbGuVClick([&](Query&) { loaded = true; }));
    EXPECT_FALSE(logic.sbBilanzClick([&](Query&) { loaded = true; }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(WithoutReasons(env.ui.messages), (QStringList{"DB Error!", "DB Error!"}));
    // After both failures the page is still Bilanz, in the app context and in the form alike.
    EXPECT_EQ(app.AktPage, QStringLiteral("Bilanz"));
    EXPECT_EQ(form.page(), QStringLiteral("Bilanz"));
    // The bookings page is not guarded: its error reaches the caller.
    EXPECT_THROW(logic.sbBuchungClick({}), DbError);
}

TEST_F(MainFormLogicTest, OtherPagesShowTheirTables)
{
    MakeSmallBooks(env);
    AppContext& app = App();
    // Two bookings, R2 split with two position lines, so the master query and the detail query
    // must each yield two rows.
    app.UniDBConnection1.execScript(QStringLiteral(
        "INSERT INTO BUCHUNG (Buchung_Nr, Beleg_Nr, Split) VALUES (1, 'R1', 0), (2, 'R2', 1);"
        "INSERT INTO BOOKINGPOSITIONS (Booking_Nr, Text) VALUES (2, 'line a'), (2, 'line b');"));
    // These filters stand in for what an earlier user left. sbBuchungClick must drop both: masters
    // counts 2, and Konto is no longer filtered.
    app.dm().Buchung.setFilter(QStringLiteral("Beleg_Nr = 'R1'"));
    app.dm().Konto.setFilter(QStringLiteral("Spalten_Nr = 1"));
    int masters = 0, details = 0;
    // The bookings loader receives two queries: the bookings, and their position lines.
    logic.sbBuchungClick([&](Query& m, Query& d) {
        while (m.next())
            ++masters;
        while (d.next())
            ++details;
    });
    EXPECT_EQ(masters, 2);  // the filter a previous user left is dropped
    EXPECT_EQ(details, 2);
    EXPECT_FALSE(app.dm().Konto.Filtered);
    EXPECT_EQ(app.AktPage, QStringLiteral("TopBuchungen"));
    EXPECT_EQ(form.page(), QStringLiteral("TopBuchungen"));

    int codes = 0;
    logic.sbMWSTClick([&](Query& q) {
        while (q.next())
            ++codes;
    });
    // The small books' VAT table holds 15 codes, and the page query returns all of them.
    EXPECT_EQ(codes, 15);
    EXPECT_EQ(app.AktPage, QStringLiteral("MwStTableCH"));

    QStringList calls;
    // mVATCalcClick takes an unbind callback and a filter callback and calls them in that order.
    // The order is checked, so running the filter first fails.
    logic.mVATCalcClick([&] { calls << "unbind"; }, [&] { calls << "bFilterClick"; });
    EXPECT_EQ(calls, (QStringList{"unbind", "bFilterClick"}));
    EXPECT_EQ(app.AktPage, QStringLiteral("MwStAbrechnung"));
    EXPECT_EQ(form.page(), QStringLiteral("MwStAbrechnung"));
}

TEST_F(MainFormLogicTest, HelpSiteAndDesignerOpenTheirFixedTargets)
{
    logic.KessraplanHilfesystem1Click();
    logic.ribbonSiteClick();
    logic.tbReportClick();
    // The three commands hand their targets to the ui in call order: the help PDF in the data
    // root, the web site, and the report template.
    EXPECT_EQ(env.ui.documents, (QStringList{env.paths.inRoot("Merovant.pdf"), "https://www.merovant.ch",
                                             env.paths.inRoot("BalanceSheet1LevelReport.fr3")}));
    EXPECT_TRUE(QFile::exists(env.paths.inRoot("Merovant.pdf")));  // placed in the data root at start
    EXPECT_TRUE(env.ui.messages.isEmpty());

    // A missing template is reported, not handed to the editor.
    QFile::remove(env.paths.inRoot("BalanceSheet1LevelReport.fr3"));
    // With the template removed, tbReportClick adds no document and shows one message that names
    // the file.
    logic.tbReportClick();
    EXPECT_EQ(env.ui.documents.size(), 3);
    ASSERT_EQ(env.ui.messages.size(), 1);
    EXPECT_TRUE(env.ui.messages.front().contains("BalanceSheet1LevelReport.fr3"));
}

TEST_F(MainFormLogicTest, LayoutsAreStoredPerChartTemplateAndRestoredOnlyWithTheBookingsFile)
{
    AppContext& app = App();
    // KontenPlan_ID 3 becomes the suffix of every stored layout file, so Bookings.ini is saved as
    // Bookings.ini3.
    app.AktBuchhaltung.KontenPlan_ID = 3;
    QStringList restored;
    std::vector<std::unique_ptr<QObject>> owners;
    for (const GridLayoutEntry& e : GridLayoutTable()) {
        owners.push_back(std::make_unique<QObject>());
        const QString name = e.storageName;
        GridLayouts().registerView(
            name, owners.back().get(),
            [](const QString& file) {
                QFile f(file);
                return f.open(QIODevice::WriteOnly) && f.write("[layout]\n") > 0;
            },
            [&restored, name](const QString& file, bool withFilter) {
                restored << QStringLiteral("%1 %2 %3").arg(name, QFileInfo(file).fileName(), withFilter ? "filter" : "-");
                return true;
            });
    }
    // The expected order is both the order of GridLayoutTable and the order in which views are
    // restored below.
    const std::pair<const char*, const char*> table[] = {
        {"BalanceSheet.ini", "cxGridBilanzADBTableView1"},
        {"ProfitStatement.ini", "cxGridDBTableView1"},
        {"Bookings.ini", "dgBuchungenDBTableView1"},
        {"VAT.ini", "cxGrid2DBTableView1"},
        {"VATCalc.ini", "gvMCalculation"},
        {"BookEasy.ini", "BookingStapelEasy.cxGrid1DBTableView1"},
        {"Booka.ini", "BookingStapel.cxGrid1DBTableView1"},
        {"Bookb.ini", "BookingStapel.cxGridDBTableView1"},
        {"Account.ini", "KontoPositionen.cxGrid4DBTableView3"},
        {"AccountPositions.ini", "KontoPositionen.cxGrid4DBTableView4"},
        {"D_OP_La.ini", "DebitorenOP.cxGrid2DBTableView1"},
        {"D_OP_Lb.ini", "DebitorenOP.cxGrid2DBTableView2"},
        {"C_OP_La.ini", "KreditorenOP.cxGrid2DBTableView1"},
        {"C_OP_Lb.ini", "KreditorenOP.cxGrid2DBTableView2"},
    };
    ASSERT_EQ(GridLayoutTable().size(), std::size(table));
    for (size_t k = 0; k < std::size(table); ++k) {
        EXPECT_EQ(GridLayoutTable()[k].storageName, QString::fromLatin1(table[k].first)) << k;
        EXPECT_EQ(GridLayoutTable()[k].view, QString::fromLatin1(table[k].second)) << k;
    }
    // Saving writes one file per entry, named after the storage name plus the chart id, and
    // confirms with a message.
    logic.abelleneinstellungenspeichern1Click();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("The customizations of the tables have been saved!"));
    ASSERT_EQ(GridLayoutTable().size(), 14u);
    for (const GridLayoutEntry& e : GridLayoutTable())
        EXPECT_TRUE(QFile::exists(env.paths.inRoot(e.storageName + "3"))) << e.storageName.toStdString();
    // GridLayoutFile builds the same name for any id: BalanceSheet.ini with 1 gives
    // BalanceSheet.ini1 in the data root.
    EXPECT_EQ(GridLayoutFile(env.paths, "BalanceSheet.ini", 1), env.paths.inRoot("BalanceSheet.ini1"));

    // Books of another chart template find nothing to restore.
    app.AktBuchhaltung.KontenPlan_ID = 1;
    EXPECT_FALSE(logic.RestoreGridLayouts());
    EXPECT_TRUE(restored.isEmpty());

    app.AktBuchhaltung.KontenPlan_ID = 3;
    // Restores follow the table order. Only the balance sheet and the profit views, the first two,
    // are restored with the filter flag.
    ASSERT_TRUE(logic.RestoreGridLayouts());
    ASSERT_EQ(restored.size(), 14);
    for (size_t k = 0; k < std::size(table); ++k)
        EXPECT_TRUE(restored[int(k)].startsWith(QString::fromLatin1(table[k].first) + " ")) << restored[int(k)].toStdString();
    EXPECT_EQ(restored[0], QStringLiteral("BalanceSheet.ini BalanceSheet.ini3 filter"));
    EXPECT_EQ(restored[1], QStringLiteral("ProfitStatement.ini ProfitStatement.ini3 filter"));
    EXPECT_EQ(restored[2], QStringLiteral("Bookings.ini Bookings.ini3 -"));
    EXPECT_EQ(restored[13], QStringLiteral("C_OP_Lb.ini C_OP_Lb.ini3 -"));
    for (int i = 2; i < restored.size(); ++i)
        EXPECT_TRUE(restored[i].endsWith(" -")) << restored[i].toStdString();

    // Views whose window is gone are skipped; without the bookings file nothing is restored.
    owners.clear();
    restored.clear();
    EXPECT_TRUE(logic.RestoreGridLayouts());
    EXPECT_TRUE(restored.isEmpty());
    QFile::remove(env.paths.inRoot("Bookings.ini3"));
    EXPECT_FALSE(logic.RestoreGridLayouts());
}

TEST_F(MainFormLogicTest, WindowCommandsPrepareTheirWindows)
{
    MakeSmallBooks(env);
    AppContext& app = App();
    // The designer opens from the data root and saves into the books' data directory.
    EXPECT_EQ(app.dm().DesignerOpenDir, env.paths.dataRoot);
    EXPECT_EQ(app.dm().DesignerSaveDir, env.paths.dataDir());

    // Account Frame: the chart cache is rebuilt from an unfiltered KONTO, opening list included, before the editor.
    app.dm().Konto.setFilter(QStringLiteral("Spalten_Nr = 4"));
    bool editorSawCache = false;
    logic.sbKontenrahmenClick([&] {
        editorSawCache = app.cache() && app.cache()->EroeffnungBuilt && app.cache()->FindKonto(1000) != nullptr;
    });
    EXPECT_TRUE(editorSawCache);

    // The open-item windows stay shut while the posting engine's window shows.
    struct Case {
        bool engineShowing;
        int shown;
    } const cases[] = {{true, 0}, {false, 2}};
    for (const Case& c : cases) {
        // Both open-item commands consult engineShowing. True keeps both windows shut (0 shown);
        // false lets each one show once (2 shown).
        logic.engineShowing = [&c] { return c.engineShowing; };
        int shown = 0;
        logic.sbDebitorenClick([&] { ++shown; });
        logic.sbKreditorenClick([&] { ++shown; });
        EXPECT_EQ(shown, c.shown) << c.engineShowing;
    }
}

TEST_F(MainFormLogicTest, FormCloseFreesTheBooksAndClosesBothConnections)
{
    MakeSmallBooks(env);
    AppContext& app = App();
    // Opening the second connection gives FormClose two connections to close.
    app.UniDBConnection2.open(env.paths.templatePath());
    bool selChangeCleared = false;
    logic.clearSelChange = [&] { selChangeCleared = true; };
    // FormClose must call clearSelChange, set the data module and the chart collection to null,
    // and close both connections.
    logic.FormClose();
    EXPECT_TRUE(selChangeCleared);
    EXPECT_EQ(app.DataModule1, nullptr);
    EXPECT_EQ(app.ContoCollection, nullptr);
    EXPECT_FALSE(app.UniDBConnection1.isOpen());
    EXPECT_FALSE(app.UniDBConnection2.isOpen());
}

// The data module's fixed statements against books made from the real template.
TEST(DataModuleStatements, EachDoesWhatItsNameSays)
{
    TestEnv env;
    MakeSmallBooks(env);
    AppContext& app = App();
    Connection& db = app.UniDBConnection1;
    // Seeds known values. Every account's FW_Saldo is 100, its flag 0 and its month sums 5, with
    // SummeBasisSoll 7, so the checks can see which statements reset what. Open items, bookings,
    // positions and cost bookings share the documents R1 and -1, so the deletions and the document
    // replacement below have rows to hit.
    db.execScript(QStringLiteral(
        "UPDATE KONTO SET FW_Saldo = 100, FinalContoChanged = 0, SummeBasisMonat = 5, SummeBasisMonatKum = 5, BasisMonatDiff = 5, SummeBasisSoll = 7;"
        "INSERT INTO DEBITOREN (Debitor_Nr, Name) VALUES (10100, 'Customer One');"
        "INSERT INTO KREDITOREN (Kreditor_Nr, Name) VALUES (20100, 'Supplier One');"
        "INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg) VALUES (10100, 'R1'), (10200, 'R1'), (10100, '-1');"
        "INSERT INTO KREDITOREN_OP (Kreditor_Nr, Beleg) VALUES (20100, 'R1'), (20200, 'R1'), (20100, '-1');"
        "INSERT INTO BUCHUNG (Buchung_Nr, Beleg_Nr, BelegDatum) VALUES (1, 'R1', '2026-03-05'), (2, '-1', '2026-01-09'), (3, 'R3', '2026-11-30');"
        "INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, Beleg_Nr) VALUES (1000, 1, 'R1'), (3000, 1, 'R1'), (1000, 2, '-1');"
        "INSERT INTO BOOKINGPOSITIONS (Booking_Nr, Text) VALUES (2, 'a'), (2, 'b'), (3, 'c');"
        "INSERT INTO KOSTENBUCHUNG (KBuchung_Nr, Beleg_Nr) VALUES (1, 'R1'), (2, '-1'), (3, 'R3');"
        "INSERT INTO BUDGET (ACCOUNT_ID, YEAR, MONTH) VALUES (4000, 2026, 'January');"
        "INSERT INTO Konto_Report (Spalten_Nr, Konto_Nr, SummeBasisMonat, ZweitWaehrung_Saldo) VALUES "
        "(1, 1000, 10000, 1), (1, 1020, 20000, 2), (2, 2000, 40000, 4);"));
    TDataModule1& dm = app.dm();
    // Lists Konto_Nr:value for the four accounts in number order, where %1 is the column or
    // expression to show.
    const QString kontoList = QStringLiteral("SELECT group_concat(v, ' ') FROM (SELECT Konto_Nr || ':' || %1 AS v FROM KONTO "
                                             "WHERE Konto_Nr IN (1000, 2000, 3000, 4000) ORDER BY Konto_Nr)");

    // Traced: QryUpdateSaldoP leaves 999 on 2000 and 4000, which QryUpdateSaldoM then fills with
    // their negative balances. QryUpdateKontoSaldo(1000, 125000) adds to Saldo (5000000 to
    // 5125000) and flags 1000 only. QryUpdateKontoFWSaldo(2000, -50) adds to FW_Saldo (100 to 50)
    // and sets no flag; the 1 on 1000 is left from the case before.
    struct Case {
        const char* name;
        std::function<void()> run;
        QString check;
        QString expected;
    } cases[] = {
        {"QryUpdateSaldoP", [&] { dm.QryUpdateSaldoP(); }, kontoList.arg("SaldoPM"), "1000:5000000 2000:999 3000:10000000 4000:999"},
        {"QryUpdateSaldoM", [&] { dm.QryUpdateSaldoM(); }, kontoList.arg("SaldoPM"), "1000:5000000 2000:-3000000 3000:10000000 4000:-4000000"},
        {"QryUpdateKontoSaldo", [&] { dm.QryUpdateKontoSaldo(1000, Money::fromRaw(125000)); },
         kontoList.arg("Saldo || '/' || FinalContoChanged"), "1000:5125000/1 2000:3000000/0 3000:10000000/0 4000:4000000/0"},
        {"QryUpdateKontoFWSaldo", [&] { dm.QryUpdateKontoFWSaldo(2000, Money::fromRaw(-50)); },
         kontoList.arg("FW_Saldo || '/' || FinalContoChanged"), "1000:100/1 2000:50/0 3000:100/0 4000:100/0"},
        {"QryResetContoChanged", [&] { dm.QryResetContoChanged(); }, "SELECT sum(FinalContoChanged) FROM KONTO", "0"},
        {"QryUpdERSum", [&] { dm.QryUpdERSum(); },
         "SELECT sum(SummeBasisMonat) || '/' || sum(SummeBasisMonatKum) || '/' || sum(BasisMonatDiff) || '/' || min(SummeBasisSoll) FROM KONTO",
         "0/0/0/7"},
        {"qryDelDebiOP", [&] { dm.qryDelDebiOP("R1", 10100); },
         "SELECT group_concat(Debitor_Nr || Beleg, ' ') FROM (SELECT * FROM DEBITOREN_OP ORDER BY OP_Nr)", "10200R1 10100-1"},
        {"qryDelCrediOP", [&] { dm.qryDelCrediOP("R1", 20200); },
         "SELECT group_concat(Kreditor_Nr || Beleg, ' ') FROM (SELECT * FROM KREDITOREN_OP ORDER BY OP_Nr)", "20100R1 20100-1"},
        {"qryUpdBelegReplacement", [&] { dm.qryUpdBelegReplacement("R2", {}); },
         "SELECT (SELECT group_concat(Beleg_Nr, ' ') FROM (SELECT * FROM BUCHUNG ORDER BY Buchung_Nr)) || ' | ' ||"
         " (SELECT group_concat(Beleg_Nr, ' ') FROM (SELECT * FROM KONTOPOSITION ORDER BY rowid)) || ' | ' ||"
         " (SELECT group_concat(Beleg_Nr, ' ') FROM (SELECT * FROM KOSTENBUCHUNG ORDER BY KBuchung_Nr)) || ' | ' ||"
         " (SELECT group_concat(Beleg, ' ') FROM (SELECT * FROM DEBITOREN_OP ORDER BY OP_Nr)) || ' | ' ||"
         " (SELECT group_concat(Beleg, ' ') FROM (SELECT * FROM KREDITOREN_OP ORDER BY OP_Nr))",
         "R1 R2 R3 | R1 R1 R2 | R1 R2 R3 | R1 R2 | R1 R2"},
        {"qryDelBookingPositions", [&] { dm.qryDelBookingPositions(2); }, "SELECT group_concat(Text, ' ') FROM BOOKINGPOSITIONS", "c"},
        {"qryDelCostBooking", [&] { dm.qryDelCostBooking("R1"); }, "SELECT group_concat(KBuchung_Nr, ' ') FROM KOSTENBUCHUNG", "2 3"},
        {"QryDeleteKostenBuchung", [&] { dm.QryDeleteKostenBuchung(3); }, "SELECT group_concat(KBuchung_Nr, ' ') FROM KOSTENBUCHUNG", "2"},
        {"qryDeleteBudgets", [&] { dm.qryDeleteBudgets(); }, "SELECT count(*) FROM BUDGET", "0"},
        {"qryUpdStatus", [&] { dm.qryUpdStatus(); }, "SELECT Status FROM BUCHHALTUNG", "current"},
    };
    // In this order each case sees the rows the earlier ones left.
    for (const Case& c : cases) {
        // qryDelDebiOP("R1", 10100) removes only 10100's R1 row, and qryDelCrediOP("R1", 20200)
        // only 20200's. qryDelCostBooking deletes by document (KBuchung 1), QryDeleteKostenBuchung
        // by number (3). qryUpdBelegReplacement("R2", {}) turns document -1 into R2 in all five
        // tables.
        c.run();
        EXPECT_EQ(text(c.check), c.expected) << c.name;
    }

    EXPECT_EQ(dm.QryGetKontoBetrag(2800), Money::fromRaw(2000000));
    // An unknown account gives nullopt, not a zero amount.
    EXPECT_EQ(dm.QryGetKontoBetrag(4711), std::nullopt);
    EXPECT_EQ(dm.qryCountAccountPositions(1000), 2);
    EXPECT_EQ(dm.qryCountAccountPositions(4711), 0);
    EXPECT_EQ(dm.qryExistDebtor(10100), QStringLiteral("Customer One"));
    EXPECT_EQ(dm.qryExistDebtor(20100), std::nullopt);
    EXPECT_EQ(dm.qryExistCreditor(20100), QStringLiteral("Supplier One"));
    // The earliest and latest of the seeded document dates.
    EXPECT_EQ(dm.qryMinBelegDate(), QDate(2026, 1, 9));
    EXPECT_EQ(dm.qryMaxBelegDate(), QDate(2026, 11, 30));
    // Sums over Konto_Report: column 1 gives SummeBasisMonat 10000 + 20000 and column 2 gives
    // 40000. The W variants sum ZweitWaehrung_Saldo instead: 1 + 2 and 4.
    EXPECT_EQ(dm.qrySumAktiven(), Money::fromRaw(30000));
    EXPECT_EQ(dm.qrySumPassiven(), Money::fromRaw(40000));
    EXPECT_EQ(dm.qrySumAktivenW(), Money::fromRaw(3));
    EXPECT_EQ(dm.qrySumPassivenW(), Money::fromRaw(4));

    // 10200's R1 open item survives the deletions above as a single row.
    Query dop = dm.QryGetDOP(10200, "R1");
    ASSERT_TRUE(dop.next());
    EXPECT_FALSE(dop.next());
    Query kop = dm.QryGetKOP(20200, "R1");
    EXPECT_FALSE(kop.next());  // deleted above

    QStringList liquid;
    // Category 124 selects accounts 1000 and 1020.
    Query kat = dm.QryKategKontosDyn(124);
    while (kat.next())
        liquid << kat.text("Konto_Nr");
    EXPECT_EQ(liquid, (QStringList{"1000", "1020"}));
}

// The reading statements: the columns each selects (read by name, any case) and its rows.
TEST(DataModuleStatements, QueriesSelectTheirColumnsAndRows)
{
    TestEnv env;
    MakeSmallBooks(env);
    AppContext& app = App();
    // Seeds VAT marks on 1020 and 2000 and period sums on 1000 and 4000. March positions come with
    // rows qryVAT must leave out: V3 falls in April, and V4 is on the unmarked account 1000.
    // Partner 10100's positions and CBUCHUNG rows mix the document R1 with others, so only rows
    // with the matching document or OP document may come back.
    app.UniDBConnection1.execScript(QStringLiteral(
        "UPDATE KONTO SET MwSt_Konto = 'V' WHERE Konto_Nr = 1020;"
        "UPDATE KONTO SET MwSt_Konto = 'M' WHERE Konto_Nr = 2000;"
        "UPDATE KONTO SET SummeBasisMonat = 10 WHERE Konto_Nr IN (1000, 4000);"
        "INSERT INTO BUCHUNG (Buchung_Nr, Beleg_Nr, BelegDatum, Text1, Split) VALUES (7, 'R7', '2026-02-01', 'Sale', 1);"
        "INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, Beleg_Nr, BelegDatum, Text1, SHBasis, SH, KostenStelle_ID) VALUES "
        "(1020, 1, 'V1', '2026-03-01', 'in', 100, 0, NULL), (2000, 2, 'V2', '2026-03-31', 'in', 200, 0, NULL),"
        "(2000, 3, 'V3', '2026-04-01', 'later', 300, 0, NULL), (1000, 4, 'V4', '2026-03-15', 'no VAT account', 400, 0, NULL),"
        "(10100, 6, 'P2', '2026-01-02', 'payment', -50, -5, 'R1'), (10100, 5, 'R1', '2026-01-01', 'invoice', 50, 5, NULL),"
        "(10100, 8, 'R9', '2026-01-03', 'other', 70, 7, NULL);"
        "INSERT INTO CBUCHUNG (CBuchung_Nr, BelegDatum, Beleg_Nr, OPBeleg_Nr, Text1, SollKonto_Nr, HabenKonto_Nr) VALUES "
        "(1, '2026-01-01', 'R1', NULL, 'debit side', 10100, 3000), (2, '2026-01-02', 'Z5', 'R1', 'credit side', 1000, 10100),"
        "(3, '2026-01-03', 'R1', NULL, 'other account', 1000, 3000), (4, '2026-01-04', 'R2', NULL, 'other document', 10100, 3000);"
        "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (11, 'Workshop', 0), (12, 'Office', 0), (21, 'Product A', 1);"));
    TDataModule1& dm = app.dm();

    // Column names compare without regard to case; aliases keep their spelling.
    auto columns = [](const Query& q, bool folded = true) {
        QStringList names;
        for (int i = 0; i < q.columnCount(); ++i)
            names << (folded ? q.columnName(i).toUpper() : q.columnName(i));
        return names;
    };
    // Reads the named columns of each row and joins them with |. A NULL shows as an empty field,
    // as KostenStelle_ID does in the invoice row.
    auto rows = [](Query q, const QStringList& cols) {
        QStringList out;
        while (q.next()) {
            QStringList v;
            for (const QString& c : cols)
                v << q.value(c).toVariant().toString();
            out << v.join(QLatin1Char('|'));
        }
        return out;
    };

    Query bookings = dm.QryBookingsTable();
    EXPECT_EQ(columns(bookings), QStringList({"BUCHUNG_NR", "BUCHUNGSDATUM", "TEXT1", "SOLL", "HABEN", "SOLLKONTO_NR",
                                              "HABENKONTO_NR", "MWST_CODE", "BELEG_NR", "SOLL_SPALTE_NR", "HABEN_SPALTE_NR",
                                              "MWSTBUCHUNG", "BELEGDATUM", "BASISBETRAG", "SOLLINFO", "HABENINFO", "NETTO",
                                              "MWST", "SPLIT"}));
    // rows takes its Query by value, so the query is moved in.
    EXPECT_EQ(rows(std::move(bookings), {"Buchung_Nr", "Beleg_Nr", "Split"}), QStringList{"7|R7|1"});

    // The period runs from March 1 to March 31 inclusive: V2, dated the 31st, counts, and V3,
    // dated April 1, does not.
    Query vat = dm.qryVAT(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(columns(vat, false), QStringList({"KontoNr", "KontoName", "BelegDatum", "BelegNr", "SHBasis", "Spalten_Nr"}));
    // Only the VAT accounts, inside the period, the highest account first.
    EXPECT_EQ(rows(std::move(vat), {"KontoNr", "KontoName", "BelegNr", "SHBasis", "Spalten_Nr"}),
              (QStringList{"2000|Payables|V2|200|2", "1020|Bank|V1|100|1"}));

    EXPECT_EQ(columns(dm.QryBH()), QStringList({"FIRMA", "BEZEICHNUNG", "BASISWAEHRUNG", "ERFILTERTITLE"}));
    EXPECT_EQ(rows(dm.QryBH(), {"Firma", "BasisWaehrung"}), QStringList{"Muster AG|CHF"});

    // CBUCHUNG rows with 10100 on either side and R1 as document or OP document. Row 3 lacks the
    // partner and row 4 has document R2.
    EXPECT_EQ(rows(dm.QryGetDebiKrediCBuchungfromBeleg(10100, "R1"), {"BelegDatum", "OPBeleg_Nr", "Text1", "BasisBetrag", "Betrag"}),
              (QStringList{"2026-01-01||debit side|0|0", "2026-01-02|R1|credit side|0|0"}));
    // The invoice row comes first, although the payment was inserted first; R9 is left out.
    EXPECT_EQ(rows(dm.QryGetDebiKrediKPosFromBeleg(10100, "R1"), {"BelegDatum", "Text1", "SHBasis", "SH", "KostenStelle_ID"}),
              (QStringList{"2026-01-01|invoice|50|5|", "2026-01-02|payment|-50|-5|R1"}));

    // The statement asks for no order: the rows come in whatever order the chosen index gives.
    QStringList existing = rows(dm.QryExistKontoPosition(2000), {"Beleg_Nr"});
    // The statement sets no order, so the rows are sorted before the comparison.
    existing.sort();
    EXPECT_EQ(existing, (QStringList{"V2", "V3"}));
    EXPECT_TRUE(rows(dm.QryExistKontoPosition(6000), {"Beleg_Nr"}).isEmpty());
    // ST 0 selects the cost centres and ST 1 the cost carriers.
    EXPECT_EQ(rows(dm.QryGetKostenStellen(), {"KS_Nr", "KS_Name"}), (QStringList{"11|Workshop", "12|Office"}));
    EXPECT_EQ(rows(dm.QryGetKostenTraeger(), {"KS_Nr", "KS_Name"}), QStringList{"21|Product A"});

    // All accounts of columns 1 and 2 (3 and 4), group rows too; the SumBMonat variants only with a period sum.
    EXPECT_EQ(rows(dm.QryBilanz(), {"Konto_Nr"}), (QStringList{"0", "1000", "1020", "2000", "2800"}));
    // Profit lists 4000, 6000, 3000, not in number order.
    EXPECT_EQ(rows(dm.QryER(), {"Konto_Nr"}), (QStringList{"4000", "6000", "3000"}));
    // Only 1000 and 4000 carry a period sum, and each variant keeps its own one.
    EXPECT_EQ(rows(dm.QryBilanzSumBMonat(), {"Konto_Nr"}), QStringList{"1000"});
    EXPECT_EQ(rows(dm.QryERSumBMonat(), {"Konto_Nr"}), QStringList{"4000"});

    // The table components: their tables, design-time orders and the expense accounts' fixed filter.
    struct Table {
        const TableDataset& t;
        const char* name;
        const char* order;
    } const tables[] = {
        {dm.Konto, "KONTO", ""},
        {dm.Buchung, "BUCHUNG", "Buchung_Nr"},
        {dm.BookingPositions, "BOOKINGPOSITIONS", "ID"},
        {dm.Kontoposition, "KONTOPOSITION", ""},
        {dm.CBuchung, "CBUCHUNG", "BelegDatum"},
        {dm.Buchhaltung, "BUCHHALTUNG", ""},
        {dm.Debitoren, "DEBITOREN", "Debitor_Nr"},
        {dm.Kreditoren, "KREDITOREN", "Kreditor_Nr"},
        {dm.DebitorenOP, "DEBITOREN_OP", ""},
        {dm.KreditorenOP, "KREDITOREN_OP", ""},
        {dm.Wechselkurs, "WECHSELKURS", ""},
        {dm.MwSt_Einzelfirma, "Mehrwertsteuer_EFirma", ""},
        {dm.Buchungstext, "Buchungstext", ""},
        {dm.KostenBuchung_Positionen, "KOSTENBUCHUNG_POSITIONEN", "KBuchung_Nr"},
        {dm.Report_Konto, "Konto_Report", ""},
        {dm.Report_Kontoposition, "KontoPosition_Report", ""},
        {dm.tableAccount, "KONTO", ""},
        {dm.tableBudget, "BUDGET", ""},
        {dm.VATCalc, "VATCALC", ""},
    };
    // The order on Buchung and the filter on Konto are changed so that resetState must restore the
    // design-time values. Only tableAccount stays filtered, by its fixed filter.
    dm.Buchung.IndexFieldNames = QStringLiteral("BelegDatum");
    dm.Konto.setFilter(QStringLiteral("Spalten_Nr = 1"));
    dm.resetState();  // as every Open does
    for (const Table& t : tables) {
        EXPECT_EQ(t.t.TableName, QString::fromLatin1(t.name));
        EXPECT_EQ(t.t.IndexFieldNames, QString::fromLatin1(t.order)) << t.name;
        EXPECT_EQ(t.t.Filtered, &t.t == &dm.tableAccount) << t.name;
        // A count of zero or more only proves that the table exists.
        EXPECT_GE(t.t.count(app.UniDBConnection1), 0) << t.name;  // the table exists
    }
    // tableAccount's fixed filter yields the expense accounts 4000 and 6000.
    EXPECT_EQ(rows(dm.tableAccount.open(app.UniDBConnection1), {"Konto_Nr"}), (QStringList{"4000", "6000"}));
}
