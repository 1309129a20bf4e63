/*
 * Tests the grid stack on in-memory SQLite data. SqlTableModel reads a query into rows and shown
 * text, and MasterDetailModel reads a master table in pages with detail rows under each master.
 * DataGrid puts a proxy with sorting, a filter row, footer sums and a saved layout over either
 * model, and PreviewPrinter turns the grid into HTML. GridFixture loads a four-row journal whole.
 * SqlGridFixture writes 450 bookings, so that paging, reading in sort order, bounded holding and
 * failing reads can be checked against orders and filters computed in the test itself. Each model
 * the tests build is watched by a QAbstractItemModelTester in fatal mode.
 */
#include "data/Db.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/MasterDetailModel.h"
#include "platform/ui/SqlTableModel.h"
#include "platform/AppContext.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

namespace {

// A small journal in an in-memory database: bookings with their positions.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ":memory:" gives each test its own empty database, discarded with the connection.
        db.open(QStringLiteral(":memory:"), Connection::Mode::ReadWriteCreate);
        db.execScript(QStringLiteral(
            "CREATE TABLE BUCHUNG (Buchung_Nr INTEGER, BelegDatum TEXT, Beleg_Nr TEXT, Text TEXT, Betrag INTEGER);"
            "INSERT INTO BUCHUNG VALUES (1, '2026-01-15', 'R-1', 'Rent January', 15000000);"
            "INSERT INTO BUCHUNG VALUES (2, '2026-02-03', 'K-7', 'Office <paper> & ink', 9000000);"
            "INSERT INTO BUCHUNG VALUES (3, '2026-02-20', 'R-2', 'Rent February', 15000000);"
            "INSERT INTO BUCHUNG VALUES (4, '2025-12-31', 'X-1', 'rent deposit', 1234567);"
            "CREATE TABLE BOOKINGPOSITIONS (Pos_Nr INTEGER, Buchung_Nr INTEGER, Konto_Nr INTEGER, SH INTEGER);"
            "INSERT INTO BOOKINGPOSITIONS VALUES (1, 1, 6000, 15000000);"
            "INSERT INTO BOOKINGPOSITIONS VALUES (2, 1, 1020, -15000000);"
            "INSERT INTO BOOKINGPOSITIONS VALUES (3, 2, 6500, 9000000);"
            "INSERT INTO BOOKINGPOSITIONS VALUES (4, 2, 1000, -9000000);"
            "INSERT INTO BOOKINGPOSITIONS VALUES (5, 99, 1000, 1);"));  // no master: dropped
        // Kinds and captions are set before any load, so they apply to the columns the load
        // creates.
        model.setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
        model.setColumnKind(QStringLiteral("BelegDatum"), ColumnKind::Date);
        model.setCaption(QStringLiteral("Betrag"), QStringLiteral("Amount"));
        // In fatal mode, any breach of the item-model contract stops the test at the change that
        // caused it.
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Reloads the same model, replacing its rows; used again mid-test to check what survives a
    // reload.
    void loadFlat()
    {
        Query q(db, QStringLiteral("SELECT * FROM BUCHUNG ORDER BY Buchung_Nr"));
        model.load(q);
    }

    // Reads the grid's shown rows, so sorting and filtering decide what is listed.
    QStringList column(const DataGrid& g, const QString& name)
    {
        QStringList out;
        for (int r = 0; r < g.rowCount(); ++r)
            out << g.value(r, name).toString();
        return out;
    }

    QTemporaryDir dir;
    Connection db;
    QStringList reported;  // failed reads the view asked for
    // Collects messages instead of showing them, so tests can assert on them.
    GridErrorReporter report = [this](const QString& message) { reported << message; };
    SqlTableModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Fails at run time on the row whose Buchung_Nr is 3 (abs() of the smallest integer overflows).
const char* const kFailsOnThirdRow =
    "SELECT Buchung_Nr, CASE WHEN Buchung_Nr = 3 THEN abs(-9223372036854775807 - 1) ELSE Betrag END AS Betrag "
    "FROM BUCHUNG ORDER BY Buchung_Nr";

TEST_F(GridFixture, FailedLoadKeepsThePreviousRows)
{
    loadFlat();
    ASSERT_EQ(model.rowCount(), 4);
    Query bad(db, QString::fromLatin1(kFailsOnThirdRow));
    // Row 3 fails partway through the read. The model must keep its four earlier rows and its
    // column map rather than hold a partial read.
    EXPECT_THROW(model.load(bad), DbError);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.rawValue(3, QStringLiteral("Text")).toString(), QStringLiteral("rent deposit"));
    EXPECT_EQ(model.columnIndex(QStringLiteral("Text")), 3);

    // A model with nothing loaded stays empty, with no columns, after the same failure.
    SqlTableModel fresh;
    QAbstractItemModelTester freshTester(&fresh, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Query again(db, QString::fromLatin1(kFailsOnThirdRow));
    EXPECT_THROW(fresh.load(again), DbError);
    EXPECT_EQ(fresh.rowCount(), 0);
    EXPECT_EQ(fresh.columnCount(), 0);
}

TEST_F(GridFixture, ModelKindsDisplayAndHeaderNames)
{
    loadFlat();
    ASSERT_EQ(model.rowCount(), 4);
    const int betrag = model.columnIndex(QStringLiteral("Betrag"));
    const int datum = model.columnIndex(QStringLiteral("BelegDatum"));
    EXPECT_EQ(model.headerData(betrag, Qt::Horizontal).toString(), QStringLiteral("Amount"));
    EXPECT_EQ(model.headerData(betrag, Qt::Horizontal, GridRole::ColumnName).toString(), QStringLiteral("Betrag"));
    // Raw amounts carry four decimals: 15000000 shows as 1'500.00, with ' as the thousands
    // separator.
    EXPECT_EQ(model.index(0, betrag).data().toString(), QStringLiteral("1'500.00"));
    EXPECT_EQ(model.index(0, betrag).data(GridRole::Raw).toLongLong(), 15000000);
    EXPECT_TRUE(model.index(0, betrag).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    // The stored text '2026-01-15' shows as 15.01.2026, and its raw value is a QDate.
    EXPECT_EQ(model.index(0, datum).data().toString(), QStringLiteral("15.01.2026"));
    EXPECT_EQ(model.index(0, datum).data(GridRole::Raw).toDate(), QDate(2026, 1, 15));
    EXPECT_FALSE(model.hasChildren(model.index(0, 0)));

    // Amounts are read by the data layer's one conversion: reals to even, decimal text, nothing unreadable.
    GridColumnSet cols;
    // Reals round half to even: 12344.5 becomes 12344 and 12345.5 becomes 12346. Unreadable text
    // and NULL give an empty QVariant.
    const std::pair<SqlValue, QVariant> amounts[] = {
        {SqlValue(qint64(15000000)), QVariant(qint64(15000000))}, {SqlValue(12344.5), QVariant(qint64(12344))},
        {SqlValue(12345.5), QVariant(qint64(12346))},             {SqlValue(QStringLiteral("12.50")), QVariant(qint64(12))},
        {SqlValue(QStringLiteral("abc")), QVariant()},            {SqlValue(), QVariant()},
    };
    for (const auto& [stored, raw] : amounts)
        EXPECT_EQ(cols.rawValue(stored, ColumnKind::Money), raw) << stored.toVariant().toString().toStdString();

    // A code column shows the stored "no value" marker as an empty cell; real codes stay.
    const std::pair<const char*, const char*> codes[] = {{"e", ""}, {"", ""}, {" ", ""}, {"EUR", "EUR"}, {"E", "E"}, {"UN81", "UN81"}};
    for (const auto& [stored, shown] : codes)
        EXPECT_EQ(GridDisplayValue(QString::fromLatin1(stored), ColumnKind::Code).toString(), QString::fromLatin1(shown)) << stored;
}

TEST_F(GridFixture, SortsMoneyAndDatesByValueNotText)
{
    loadFlat();
    DataGrid g;
    g.setSourceModel(&model);
    // Ascending by value: 123.4567 (4), 900.00 (2), then the two 1'500.00 rows 1 and 3 in their
    // loaded order.
    g.sortBy(QStringLiteral("Betrag"), Qt::AscendingOrder);
    // As text "12'345.67" < "1'500.00" < "900.00"; by value the other way round.
    EXPECT_EQ(column(g, QStringLiteral("Buchung_Nr")), (QStringList{"4", "2", "1", "3"}));
    g.sortBy(QStringLiteral("BelegDatum"), Qt::DescendingOrder);
    // Descending dates: 2026-02-20 (3), 2026-02-03 (2), 2026-01-15 (1), 2025-12-31 (4).
    EXPECT_EQ(column(g, QStringLiteral("Buchung_Nr")), (QStringList{"3", "2", "1", "4"}));
    EXPECT_EQ(g.sortColumn(), QStringLiteral("BelegDatum"));
}

TEST_F(GridFixture, FilterRowAndsColumnsAndFooterSumsTheRowsLeft)
{
    loadFlat();
    DataGrid g;
    g.setSourceModel(&model);
    g.setFooterSum(QStringLiteral("Betrag"), true);
    EXPECT_EQ(g.footerText(QStringLiteral("Betrag")), QStringLiteral("4'023.46"));  // 1500+900+1500+123.4567

    g.setFilterRowVisible(true);
    auto* text = g.findChild<QLineEdit*>(QStringLiteral("filter_Text"));
    ASSERT_NE(text, nullptr);
    text->setText(QStringLiteral("RENT"));  // case-insensitive substring
    // "Rent January", "Rent February" and "rent deposit" match. 1500 + 1500 + 123.4567 =
    // 3'123.4567 is shown rounded as 3'123.46, while footerMoney keeps all four places.
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.footerText(QStringLiteral("Betrag")), QStringLiteral("3'123.46"));
    EXPECT_EQ(g.footerMoney(QStringLiteral("Betrag")), Money::fromRaw(31234567));

    // A second column narrows further: both must match. Shown text is matched (dd.MM.yyyy).
    g.setFilterText(QStringLiteral("BelegDatum"), QStringLiteral(".2026"));
    // Row 4 is dated 31.12.2025, so ".2026" drops it, leaving 1500 + 1500 = 3'000.00.
    EXPECT_EQ(column(g, QStringLiteral("Buchung_Nr")), (QStringList{"1", "3"}));
    EXPECT_EQ(g.footerText(QStringLiteral("Betrag")), QStringLiteral("3'000.00"));

    // A reload keeps the filter.
    loadFlat();
    // The reloaded rows pass through both filters again, leaving rows 1 and 3.
    EXPECT_EQ(g.rowCount(), 2);

    g.clearFilters();
    EXPECT_EQ(g.rowCount(), 4);
    // Clearing also empties the filter row's edit.
    EXPECT_EQ(text->text(), QString());
}

// A footer sum beyond the range of amounts has no figure: the footer shows the
// amount message instead of a wrapped number, and the sum read in code throws.
TEST_F(GridFixture, FooterSumBeyondTheRangeOfAmountsShowsTheAmountMessage)
{
    // Two amounts of 9e18 raw add up past the largest qint64 (about 9.22e18), so no figure exists
    // for the sum.
    db.exec(QStringLiteral("UPDATE BUCHUNG SET Betrag = 9000000000000000000 WHERE Buchung_Nr IN (1, 3)"));
    loadFlat();
    DataGrid g;
    g.setSourceModel(&model);
    g.setFooterSum(QStringLiteral("Betrag"), true);
    EXPECT_EQ(g.footerText(QStringLiteral("Betrag")), MoneyTooLargeMessage());
    EXPECT_THROW(g.footerMoney(QStringLiteral("Betrag")), MoneyOverflow);
    // The filter leaves one of the two: a figure again.
    g.setFilterText(QStringLiteral("Text"), QStringLiteral("January"));
    // With only row 1 left, the sum is 9e18 raw, which fits.
    EXPECT_EQ(g.footerMoney(QStringLiteral("Betrag")), Money::fromRaw(9000000000000000000));
}

TEST_F(GridFixture, LayoutRoundTripWithAndWithoutFilter)
{
    loadFlat();
    // The layout is an INI file, read back here with QSettings.
    const QString file = dir.filePath(QStringLiteral("Bookings.ini1"));
    {
        DataGrid g;
        g.setSourceModel(&model);
        QHeaderView* h = g.view()->header();
        // Once Betrag moves to the front, Text is the last section, and stretching it would
        // override its 222 width.
        h->setStretchLastSection(false);
        h->moveSection(h->visualIndex(model.columnIndex(QStringLiteral("Betrag"))), 0);
        g.setColumnWidth(QStringLiteral("Text"), 222);
        g.setColumnVisible(QStringLiteral("Beleg_Nr"), false);
        g.sortBy(QStringLiteral("Buchung_Nr"), Qt::DescendingOrder);
        g.setFilterText(QStringLiteral("Text"), QStringLiteral("rent"));
        ASSERT_TRUE(g.saveLayout(file));
    }
    QSettings ini(file, QSettings::IniFormat);
    // Columns are stored by name in visual order, with Betrag first.
    EXPECT_EQ(ini.value(QStringLiteral("Layout/Columns")).toStringList().value(0), QStringLiteral("Betrag"));

    // These checks are shared by each restore below.
    auto check = [&](DataGrid& g) {
        QHeaderView* h = g.view()->header();
        EXPECT_EQ(h->logicalIndex(0), model.columnIndex(QStringLiteral("Betrag")));
        EXPECT_EQ(h->sectionSize(model.columnIndex(QStringLiteral("Text"))), 222);
        EXPECT_FALSE(g.isColumnVisible(QStringLiteral("Beleg_Nr")));
        EXPECT_TRUE(g.isColumnVisible(QStringLiteral("Text")));
        EXPECT_EQ(g.sortColumn(), QStringLiteral("Buchung_Nr"));
        EXPECT_EQ(g.sortOrder(), Qt::DescendingOrder);
    };
    {
        DataGrid g;
        g.setSourceModel(&model);
        // true restores the stored filter as well: "rent" matches 1, 3 and 4, which sort
        // descending as 4, 3, 1.
        ASSERT_TRUE(g.restoreLayout(file, true));
        check(g);
        EXPECT_EQ(column(g, QStringLiteral("Buchung_Nr")), (QStringList{"4", "3", "1"}));
        EXPECT_EQ(g.filterText(QStringLiteral("Text")), QStringLiteral("rent"));
    }
    {
        DataGrid g;
        g.setSourceModel(&model);
        ASSERT_TRUE(g.restoreLayout(file, false));
        check(g);
        // false restores order, widths and sorting but no filter: all four rows, 4 first.
        EXPECT_EQ(g.rowCount(), 4) << "the stored filter stays out";
        EXPECT_EQ(column(g, QStringLiteral("Buchung_Nr")).first(), QStringLiteral("4"));
    }
    {
        // Restored before the window has loaded any rows: the layout waits for the columns.
        SqlTableModel later;
        QAbstractItemModelTester laterTester(&later, QAbstractItemModelTester::FailureReportingMode::Fatal);
        later.setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
        DataGrid g;
        g.setSourceModel(&later);
        // The layout is restored into a model with no columns yet. Order, hidden column and filter
        // are applied once load creates the columns.
        ASSERT_TRUE(g.restoreLayout(file, true));
        Query q(db, QStringLiteral("SELECT * FROM BUCHUNG"));
        later.load(q);
        EXPECT_EQ(g.view()->header()->logicalIndex(0), later.columnIndex(QStringLiteral("Betrag")));
        EXPECT_FALSE(g.isColumnVisible(QStringLiteral("Beleg_Nr")));
        EXPECT_EQ(g.rowCount(), 3);
        // Saving again writes what was restored.
        const QString again = dir.filePath(QStringLiteral("again.ini"));
        // The restored filter, held until the columns came, is written back under Filter/Text.
        ASSERT_TRUE(g.saveLayout(again));
        EXPECT_EQ(QSettings(again, QSettings::IniFormat).value(QStringLiteral("Filter/Text")).toString(),
                  QStringLiteral("rent"));
    }
    DataGrid g;
    // A missing file restores nothing and reports false.
    EXPECT_FALSE(g.restoreLayout(dir.filePath(QStringLiteral("missing.ini1")), true));
}

TEST_F(GridFixture, MasterDetailChildrenFilterAndCurrentValues)
{
    // The reporter collects read failures that the view triggers.
    MasterDetailModel md(report);
    // Master Buchung_Nr is matched to detail Buchung_Nr.
    md.setLink(QStringLiteral("Buchung_Nr"), QStringLiteral("Buchung_Nr"));
    md.setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
    md.setDetailColumnKind(QStringLiteral("SH"), ColumnKind::Money);
    md.setDetailCaption(QStringLiteral("SH"), QStringLiteral("Amount"));
    QAbstractItemModelTester tester(&md, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Position 5 points at booking 99, which has no master row, so it is not shown.
    md.open(db, TableDataset(QStringLiteral("BUCHUNG")), TableDataset(QStringLiteral("BOOKINGPOSITIONS")));

    ASSERT_EQ(md.masterCount(), 4);
    EXPECT_EQ(md.detailCount(0), 2);
    EXPECT_EQ(md.detailCount(1), 2);
    // Booking 3 has no positions.
    EXPECT_EQ(md.detailCount(2), 0);
    EXPECT_EQ(md.detailValue(0, 1, QStringLiteral("Konto_Nr")).toInt(), 1020);
    const QModelIndex first = md.index(0, 0);
    ASSERT_EQ(md.rowCount(first), 3);  // caption row + two positions
    EXPECT_TRUE(md.index(0, 0, first).data(GridRole::IsDetailHeader).toBool());
    EXPECT_EQ(md.index(0, md.detailColumnIndex(QStringLiteral("SH")), first).data().toString(), QStringLiteral("Amount"));
    // Row 2 under the first master is its second position: 1020 with -15000000. detailRowOf counts
    // positions without the caption row, so it gives 1.
    const QModelIndex pos2 = md.index(2, md.detailColumnIndex(QStringLiteral("SH")), first);
    EXPECT_EQ(pos2.data().toString(), QStringLiteral("-1'500.00"));
    EXPECT_EQ(md.parent(pos2), first);
    EXPECT_EQ(md.detailRowOf(pos2), 1);
    EXPECT_FALSE(md.hasChildren(md.index(2, 0)));

    DataGrid g;
    g.setSourceModel(&md);
    g.setFooterSum(QStringLiteral("Betrag"), true);
    // "office" matches booking 2 only. The footer sums master Betrag, giving 900.00, and leaves
    // out the ±900.00 positions.
    g.setFilterText(QStringLiteral("Text"), QStringLiteral("office"));
    ASSERT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.footerText(QStringLiteral("Betrag")), QStringLiteral("900.00")) << "details are not summed";
    const QModelIndex row = g.proxy()->index(0, 0);
    EXPECT_EQ(g.proxy()->rowCount(row), 3) << "details follow their master through the filter";

    g.expandAll();
    // Row 1 under the filtered master is its first position: 6500, with SH 9000000 raw, which is
    // 900 units. Columns the detail lacks are read from its master.
    g.view()->setCurrentIndex(g.proxy()->index(1, 0, row));
    EXPECT_TRUE(g.currentIsDetail());
    EXPECT_EQ(g.currentValue(QStringLiteral("Konto_Nr")).toInt(), 6500);
    EXPECT_EQ(g.currentMoney(QStringLiteral("SH")), Money::fromUnits(900));
    EXPECT_EQ(g.currentValue(QStringLiteral("Beleg_Nr")).toString(), QStringLiteral("K-7")) << "master's column";

    // The details sort under their caption row.
    g.sortBy(QStringLiteral("Buchung_Nr"), Qt::DescendingOrder);
    // With the office filter still on, the only row is booking 2, and its caption row must stay
    // first among its children after the sort.
    EXPECT_TRUE(g.proxy()->index(0, 0, g.proxy()->index(0, 0)).data(GridRole::IsDetailHeader).toBool());

    // Placed under named master columns, detail cells keep their own names and values
    // whichever master columns are hidden; details not placed do not show.
    g.clearFilters();
    g.sortBy(QStringLiteral("Buchung_Nr"), Qt::AscendingOrder);
    // SH shows under Betrag and Konto_Nr under Beleg_Nr. Pos_Nr and the detail Buchung_Nr have no
    // place and are not shown.
    md.setDetailPlacement({{QStringLiteral("SH"), QStringLiteral("Betrag")}, {QStringLiteral("Konto_Nr"), QStringLiteral("Beleg_Nr")}});
    EXPECT_EQ(md.columnCount(), 6);  // rowid_ and the five columns
    const QModelIndex m0 = md.index(0, 0);
    const int betrag = md.masterColumnIndex(QStringLiteral("Betrag"));
    const int beleg = md.masterColumnIndex(QStringLiteral("Beleg_Nr"));
    // Row 0 under a master is the caption row, and rows 1 and 2 are its positions.
    EXPECT_EQ(md.index(0, betrag, m0).data().toString(), QStringLiteral("Amount"));  // the caption row
    EXPECT_EQ(md.index(1, betrag, m0).data().toString(), QStringLiteral("1'500.00"));
    EXPECT_EQ(md.index(1, betrag, m0).data(GridRole::ColumnName).toString(), QStringLiteral("SH"));
    EXPECT_EQ(md.index(2, beleg, m0).data().toInt(), 1020);
    // A master column with nothing placed under it leaves detail cells empty.
    EXPECT_FALSE(md.index(1, md.masterColumnIndex(QStringLiteral("Buchung_Nr")), m0).data().isValid());
    // Hiding a master column must not shift which detail value a cell reads.
    g.setColumnVisible(QStringLiteral("Buchung_Nr"), false);
    g.setFilterText(QStringLiteral("Text"), QStringLiteral("office"));
    g.expandAll();
    const QModelIndex filtered = g.proxy()->index(0, 0);
    g.view()->setCurrentIndex(g.proxy()->index(1, 0, filtered));
    EXPECT_EQ(g.currentValue(QStringLiteral("Konto_Nr")).toInt(), 6500);
    EXPECT_EQ(g.currentMoney(QStringLiteral("SH")), Money::fromUnits(900));
}

TEST_F(GridFixture, GroupedRowsCarrySumsAndFooterCountsRowsOnce)
{
    // The raw Saldo values 10000, 25000, 70000 and 30000 are 1.00, 2.50, 7.00 and 3.00.
    db.execScript(QStringLiteral(
        "CREATE TABLE KONTO (Konto_Nr INTEGER, Konto_Name TEXT, Spalten_Name TEXT, StructA_Name TEXT, Saldo INTEGER);"
        "INSERT INTO KONTO VALUES (1000, 'Kasse', 'Aktiven', 'Umlaufvermoegen', 10000);"
        "INSERT INTO KONTO VALUES (1020, 'Bank', 'Aktiven', 'Umlaufvermoegen', 25000);"
        "INSERT INTO KONTO VALUES (1500, 'Maschinen', 'Aktiven', 'Anlagevermoegen', 70000);"
        "INSERT INTO KONTO VALUES (2000, 'Kreditoren', 'Passiven', 'Fremdkapital', 30000);"));
    SqlTableModel m;
    QAbstractItemModelTester groupedTester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setColumnKind(QStringLiteral("Saldo"), ColumnKind::Money);
    // There are two group levels: Spalten_Name, then StructA_Name within it.
    m.setGroupColumns({QStringLiteral("Spalten_Name"), QStringLiteral("StructA_Name")});
    Query q(db, QStringLiteral("SELECT * FROM KONTO ORDER BY Konto_Nr"));
    m.load(q);

    // The top level holds only the groups Aktiven and Passiven.
    ASSERT_EQ(m.rowCount(), 2);
    const int saldo = m.columnIndex(QStringLiteral("Saldo"));
    const QModelIndex aktiven = m.index(0, 0);
    EXPECT_EQ(aktiven.data().toString(), QStringLiteral("Aktiven"));
    EXPECT_TRUE(aktiven.data(GridRole::IsGroup).toBool());
    // A group row carries the sum of its accounts: 1.00 + 2.50 + 7.00 = 10.50. Umlaufvermoegen,
    // whose accounts come first in Konto_Nr order, has 1.00 + 2.50 = 3.50.
    EXPECT_EQ(m.index(0, saldo).data().toString(), QStringLiteral("10.50"));
    ASSERT_EQ(m.rowCount(aktiven), 2);
    EXPECT_EQ(m.index(0, 0, aktiven).data().toString(), QStringLiteral("Umlaufvermoegen"));
    EXPECT_EQ(m.index(0, saldo, aktiven).data().toString(), QStringLiteral("3.50"));
    EXPECT_EQ(m.rowCount(m.index(0, 0, aktiven)), 2);

    DataGrid g;
    g.setSourceModel(&m);
    g.setFooterSum(QStringLiteral("Saldo"), true);
    // 13.50 counts each of the four accounts once; group sums are not added on top.
    EXPECT_EQ(g.footerText(QStringLiteral("Saldo")), QStringLiteral("13.50"));
    g.setFilterText(QStringLiteral("Konto_Name"), QStringLiteral("bank"));
    ASSERT_EQ(g.rowCount(), 1) << "only the group holding a match stays";
    EXPECT_EQ(g.value(0, QStringLiteral("Group")).toString(), QStringLiteral("Aktiven"));
    // Only Bank's 2.50 remains in the sum.
    EXPECT_EQ(g.footerText(QStringLiteral("Saldo")), QStringLiteral("2.50"));
    g.clearFilters();
    // Filtering on the group column keeps Passiven and its 3.00.
    g.setFilterText(QStringLiteral("Group"), QStringLiteral("passiven"));
    EXPECT_EQ(g.footerText(QStringLiteral("Saldo")), QStringLiteral("3.00"));
}

TEST_F(GridFixture, PrinterShowsVisibleColumnsFilteredRowsEscapedWithSums)
{
    loadFlat();
    DataGrid g;
    g.setSourceModel(&model);
    g.setColumnVisible(QStringLiteral("Beleg_Nr"), false);
    g.setFooterSum(QStringLiteral("Betrag"), true);
    g.setFilterText(QStringLiteral("Text"), QStringLiteral("office"));
    // Title and cell text are HTML-escaped, the filter leaves only booking 2, and the hidden
    // Beleg_Nr column is left out.
    const QString html = PreviewPrinter::toHtml(g, QStringLiteral("Bookings <2026>"));
    EXPECT_TRUE(html.contains(QStringLiteral("Bookings &lt;2026&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("Office &lt;paper&gt; &amp; ink")));
    EXPECT_FALSE(html.contains(QStringLiteral("<paper>")));
    EXPECT_FALSE(html.contains(QStringLiteral("Rent January")));
    EXPECT_FALSE(html.contains(QStringLiteral("K-7"))) << "hidden column";
    EXPECT_EQ(html.count(QStringLiteral("900.00")), 2) << "the row and the footer";
    EXPECT_FALSE(PreviewPrinter::document(html)->isEmpty());
}

TEST_F(GridFixture, PrinterKeepsDatesAndCaptionsOnOneLineAndLeavesNoValueEmpty)
{
    db.execScript(QStringLiteral(
        "CREATE TABLE J (Nr INTEGER, BelegDatum TEXT, Gegenkonto INTEGER, Marker TEXT, Text TEXT, A TEXT, B TEXT, C TEXT);"
        "INSERT INTO J VALUES (7, '2026-01-15', 0, 'e', 'one', 'x', 'y', 'z');"
        "INSERT INTO J VALUES (8, '2026-02-03', 1020, 'EUR', 'two', 'x', 'y', 'z');"));
    SqlTableModel m;
    QAbstractItemModelTester printedTester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setColumnKind(QStringLiteral("BelegDatum"), ColumnKind::Date);
    m.setCaption(QStringLiteral("BelegDatum"), QStringLiteral("Document date"));
    m.setCaption(QStringLiteral("Gegenkonto"), QStringLiteral("Counter account"));
    Query q(db, QStringLiteral("SELECT * FROM J ORDER BY Nr"));
    m.load(q);
    DataGrid g;
    g.setSourceModel(&m);
    const QString html = PreviewPrinter::toHtml(g, QStringLiteral("Journal"));
    // The marker "e" and Gegenkonto 0 print as empty cells, while 1020 and EUR print.
    EXPECT_FALSE(html.contains(QStringLiteral(">e<"))) << "the no-value marker";
    EXPECT_FALSE(html.contains(QStringLiteral(">0<"))) << "account 0 refers to no account";
    EXPECT_TRUE(html.contains(QStringLiteral(">1020<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">EUR<")));

    // Laid out far narrower than its columns want, dates and captions still take one line.
    auto doc = PreviewPrinter::document(html);
    // 160 is far less than the eight columns want. documentSize() forces the layout, so lineCount
    // below is filled.
    doc->setTextWidth(160);
    doc->documentLayout()->documentSize();
    int checked = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // The comparison uses plain spaces, so a caption whose words are joined by non-breaking
        // spaces still matches.
        const QString t = b.text().replace(QChar::Nbsp, QLatin1Char(' '));
        if (t == QStringLiteral("15.01.2026") || t == QStringLiteral("Document date") || t == QStringLiteral("Counter account")) {
            EXPECT_EQ(b.layout()->lineCount(), 1) << t.toStdString();
            ++checked;
        }
    }
    // One date (only row 7 has 15.01.2026) and two captions.
    EXPECT_EQ(checked, 3);
}

}  // namespace

namespace {

// A journal large enough for several pages, with ties, NULL amounts, mixed case and "e" codes.
class SqlGridFixture : public ::testing::Test {
protected:
    // The fixture's own copy of each booking, from which expected orders, filters and sums are
    // computed apart from the model.
    struct Row {
        qint64 nr;
        // nullopt stands for a NULL amount in the table.
        std::optional<qint64> amount;
        QString text;
        QDate date;
        // Either the "e" marker or EUR.
        QString code;
    };

    void SetUp() override
    {
        db.open(QStringLiteral(":memory:"), Connection::Mode::ReadWriteCreate);
        db.execScript(QStringLiteral(
            "CREATE TABLE BUCHUNG (Buchung_Nr INTEGER PRIMARY KEY, BelegDatum TEXT, Text1 TEXT, BasisBetrag INTEGER, MwSt_Code TEXT);"
            "CREATE TABLE BOOKINGPOSITIONS (ID INTEGER PRIMARY KEY, Booking_Nr INTEGER, GegenKonto_Nr INTEGER, BasisBetrag INTEGER);"));
        // A single transaction covers all 450 inserts and their positions.
        Transaction tx(db);
        Query ins(db, QStringLiteral("INSERT INTO BUCHUNG VALUES (:n, :d, :t, :a, :c)"));
        Query pos(db, QStringLiteral("INSERT INTO BOOKINGPOSITIONS (Booking_Nr, GegenKonto_Nr, BasisBetrag) VALUES (:n, :k, :a)"));
        // Indexed by i % 4, so the texts differ only in case or are "office".
        static const char* const texts[] = {"rent ", "Rent ", "office ", "RENT "};
        for (qint64 i = 1; i <= 450; ++i) {
            // Worked example: i = 1 gives the text "Rent 1" (1 % 4 = 1, 1 % 11 = 1), the date
            // 2026-01-14 (13 days on), the code EUR, and (37 − 25) × 1234505 = 14814060. Every
            // seventh booking keeps a NULL amount.
            Row r{i, std::nullopt, QString::fromLatin1(texts[i % 4]) + QString::number(i % 11),
                  QDate(2026, 1, 1).addDays(int(i * 13 % 300)), i % 5 == 0 ? QStringLiteral("e") : QStringLiteral("EUR")};
            if (i % 7 != 0)
                r.amount = ((i * 37) % 50 - 25) * 1234505;  // cent ties of both parities, thousands
            rows.push_back(r);
            ins.bind(QStringLiteral("n"), r.nr).bind(QStringLiteral("d"), r.date).bind(QStringLiteral("t"), r.text)
                .bind(QStringLiteral("a"), r.amount ? SqlValue(*r.amount) : SqlValue()).bind(QStringLiteral("c"), r.code);
            ins.exec();
            if (i % 50 == 0)  // a composed booking with two lines
                for (int k : {4000, 6000}) {
                    // The lines get 40000 and 60000 raw, so 6000 sorts after 4000 ascending.
                    pos.bind(QStringLiteral("n"), i).bind(QStringLiteral("k"), k).bind(QStringLiteral("a"), k * 10);
                    pos.exec();
                }
        }
        tx.commit();
        // Masters link to details through Booking_Nr. The placement puts GegenKonto_Nr under Text1
        // and the detail amount under BasisBetrag.
        md.setLink(QStringLiteral("Buchung_Nr"), QStringLiteral("Booking_Nr"));
        md.setColumnKind(QStringLiteral("BasisBetrag"), ColumnKind::Money);
        md.setColumnKind(QStringLiteral("BelegDatum"), ColumnKind::Date);
        md.setColumnKind(QStringLiteral("MwSt_Code"), ColumnKind::Code);
        md.setDetailColumnKind(QStringLiteral("BasisBetrag"), ColumnKind::Money);
        md.setDetailPlacement({{QStringLiteral("GegenKonto_Nr"), QStringLiteral("Text1")},
                               {QStringLiteral("BasisBetrag"), QStringLiteral("BasisBetrag")}});
        // Before the grid, so that it checks each change before the view reacts to it.
        tester = std::make_unique<QAbstractItemModelTester>(&md, QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid.setSourceModel(&md);
    }

    // Reopens the model on the two tables; the tests use it to start a fresh read.
    void open() { md.open(db, TableDataset(QStringLiteral("BUCHUNG")), TableDataset(QStringLiteral("BOOKINGPOSITIONS"))); }

    // Every row through the view's own paging, as the grid shows them.
    QList<qint64> shownNumbers()
    {
        // Fetches every page first. An invalid parent means the top level.
        while (md.canFetchMore({}))
            md.fetchMore({});
        QList<qint64> out;
        for (int r = 0; r < grid.rowCount(); ++r)
            out << grid.value(r, QStringLiteral("Buchung_Nr")).toLongLong();
        return out;
    }

    std::vector<Row> rows;
    Connection db;
    QStringList reported;  // failed reads the view asked for
    GridErrorReporter report = [this](const QString& message) { reported << message; };
    MasterDetailModel md{report};
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Declared last, so it is destroyed first, before the model it shows.
    DataGrid grid;
};

TEST_F(SqlGridFixture, PagesFollowTheGridOrderInBothDirections)
{
    open();
    // Only the first page is read, although the count of matching rows is all 450.
    EXPECT_EQ(md.masterCount(), MasterDetailModel::PageSize) << "the first page only";
    EXPECT_EQ(md.matchingCount(), 450);

    // The order the grid has always given: NULLs first ascending, text without case,
    // and rows of equal value in key order whichever the direction.
    auto expected = [&](auto less, bool descending) {
        // rows is in Buchung_Nr order. stable_sort with the arguments swapped for descending keeps
        // equal values in ascending key order in both directions.
        std::vector<Row> sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const Row& a, const Row& b) {
            return descending ? less(b, a) : less(a, b);
        });
        QList<qint64> out;
        for (const Row& r : sorted)
            out << r.nr;
        return out;
    };
    // NULL sorts before any amount; two NULLs compare equal, so their key order decides.
    auto byAmount = [](const Row& a, const Row& b) { return !a.amount ? bool(b.amount) : b.amount && *a.amount < *b.amount; };
    auto byText = [](const Row& a, const Row& b) { return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0; };
    auto byDate = [](const Row& a, const Row& b) { return a.date < b.date; };
    auto byNr = [](const Row& a, const Row& b) { return a.nr < b.nr; };
    // Each column is checked in both directions against the test's own sort.
    for (bool descending : {false, true}) {
        const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
        grid.sortBy(QStringLiteral("BasisBetrag"), order);
        EXPECT_EQ(shownNumbers(), expected(byAmount, descending)) << descending;
        grid.sortBy(QStringLiteral("Text1"), order);
        EXPECT_EQ(shownNumbers(), expected(byText, descending)) << descending;
        grid.sortBy(QStringLiteral("BelegDatum"), order);
        EXPECT_EQ(shownNumbers(), expected(byDate, descending)) << descending;
        grid.sortBy(QStringLiteral("Buchung_Nr"), order);
        EXPECT_EQ(shownNumbers(), expected(byNr, descending)) << descending;
    }

    // Lines of composed bookings come with their page, under their caption row.
    grid.sortBy(QStringLiteral("Buchung_Nr"), Qt::DescendingOrder);
    // Booking 450 is composed and comes first descending.
    ASSERT_EQ(grid.value(0, QStringLiteral("Buchung_Nr")).toInt(), 450);
    const QModelIndex first = grid.proxy()->index(0, 0);
    // A caption row plus two lines.
    ASSERT_EQ(grid.proxy()->rowCount(first), 3);
    const int text = grid.columnIndex(QStringLiteral("Text1"));
    // The Text1 column shows the detail's GegenKonto_Nr, and the first line is 4000.
    EXPECT_EQ(grid.proxy()->index(1, text, first).data().toInt(), 4000);
    grid.sortBy(QStringLiteral("BasisBetrag"), Qt::DescendingOrder);  // lines sort with their masters
    // Descending amounts put the line with 60000 before the one with 40000.
    const int nr450 = shownNumbers().indexOf(450);
    const QModelIndex booking = grid.proxy()->index(nr450, 0);
    EXPECT_EQ(grid.proxy()->index(1, text, booking).data().toInt(), 6000);
}

TEST_F(SqlGridFixture, SortAndFilterKeepExpandedRowsAndTheCurrentRow)
{
    open();
    grid.sortBy(QStringLiteral("Buchung_Nr"), Qt::DescendingOrder);
    auto rowOf = [&](int nr) { return shownNumbers().indexOf(nr); };  // fetches on to the end
    for (int nr : {400, 100})
        grid.view()->expand(grid.proxy()->index(rowOf(nr), 0));
    grid.view()->setCurrentIndex(grid.proxy()->index(2, 0, grid.proxy()->index(rowOf(400), 0)));  // its second line

    // Re-read in another order, the bookings stay open and the line current.
    grid.sortBy(QStringLiteral("BasisBetrag"), Qt::AscendingOrder);
    // The re-read loads pages afresh, so not all 450 are held, yet the current line and the
    // expanded bookings are found again.
    ASSERT_LT(md.masterCount(), 450);
    EXPECT_EQ(grid.currentValue(QStringLiteral("GegenKonto_Nr")).toInt(), 6000);
    EXPECT_EQ(grid.currentValue(QStringLiteral("Buchung_Nr")).toInt(), 400);
    EXPECT_TRUE(grid.view()->isExpanded(grid.proxy()->index(rowOf(400), 0)));
    EXPECT_TRUE(grid.view()->isExpanded(grid.proxy()->index(rowOf(100), 0)));
    // 150 has lines but was never expanded.
    EXPECT_FALSE(grid.view()->isExpanded(grid.proxy()->index(rowOf(150), 0)));
    // "rent 4" matches 400 (400 % 4 = 0 gives "rent ", 400 % 11 = 4).
    grid.setFilterText(QStringLiteral("Text1"), QStringLiteral("rent 4"));
    EXPECT_TRUE(grid.view()->isExpanded(grid.proxy()->index(rowOf(400), 0)));
    EXPECT_EQ(grid.currentValue(QStringLiteral("Buchung_Nr")).toInt(), 400);
    grid.clearFilters();

    // Expanded all, the rows fetched later open too.
    grid.sortBy(QStringLiteral("Buchung_Nr"), Qt::AscendingOrder);
    grid.collapseAll();
    // expandAll also opens rows that rowOf fetches later.
    grid.expandAll();
    const int row400 = rowOf(400);
    EXPECT_TRUE(grid.view()->isExpanded(grid.proxy()->index(row400, 0)));
    EXPECT_FALSE(grid.view()->isExpanded(grid.proxy()->index(row400 - 1, 0))) << "rows without lines stay as they are";
}

TEST_F(SqlGridFixture, SortAndFilterGivenBeforeTheFirstReadApplyToIt)
{
    // As a restored layout does: the grid knows its sort and filter before the model has columns.
    MasterDetailModel later(report);
    later.setLink(QStringLiteral("Buchung_Nr"), QStringLiteral("Booking_Nr"));
    DataGrid g;
    g.setSourceModel(&later);
    // After the grid: a sort the grid asks for while the reset is announced must wait for its end.
    QAbstractItemModelTester laterTester(&later, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Sort and filter reach the grid while later has no columns yet.
    g.sortBy(QStringLiteral("Buchung_Nr"), Qt::DescendingOrder);
    g.setFilterText(QStringLiteral("Text1"), QStringLiteral("office"));
    later.open(db, TableDataset(QStringLiteral("BUCHUNG")), TableDataset(QStringLiteral("BOOKINGPOSITIONS")));
    ASSERT_GT(g.rowCount(), 1);
    EXPECT_EQ(g.value(0, QStringLiteral("Buchung_Nr")).toInt(), 450);  // the last "office" booking (450 % 4 == 2)
    for (int r = 0; r < g.rowCount(); ++r)
        ASSERT_TRUE(g.value(r, QStringLiteral("Text1")).toString().startsWith(QStringLiteral("office"))) << r;
    EXPECT_GT(g.value(0, QStringLiteral("Buchung_Nr")).toInt(), g.value(1, QStringLiteral("Buchung_Nr")).toInt());
}

TEST_F(SqlGridFixture, FilterRowMatchesTheShownTextAndSumsEveryMatchingRow)
{
    open();
    grid.setFooterSum(QStringLiteral("BasisBetrag"), true);
    qint64 all = 0;
    for (const Row& r : rows)
        all += r.amount.value_or(0);
    EXPECT_EQ(grid.footerMoney(QStringLiteral("BasisBetrag")), Money::fromRaw(all)) << "not only the fetched rows";

    // Each filter matches what the cell shows: the formatted amount, the dd.MM.yyyy date,
    // no "e" for a missing code, text without regard to case.
    grid.setFilterText(QStringLiteral("Text1"), QStringLiteral("rent 1"));
    // Matches "rent 1" in any case, which takes texts ending in 1 or 10 among the rent variants;
    // office rows never match.
    QList<qint64> rentOne;
    qint64 rentSum = 0;
    for (const Row& r : rows)
        if (r.text.contains(QStringLiteral("rent 1"), Qt::CaseInsensitive)) {
            rentOne << r.nr;
            rentSum += r.amount.value_or(0);
        }
    EXPECT_EQ(shownNumbers(), rentOne);
    EXPECT_EQ(grid.footerMoney(QStringLiteral("BasisBetrag")), Money::fromRaw(rentSum));
    grid.clearFilters();
    // rows[16] is booking 17: (17 × 37 % 50 − 25) × 1234505 = 4 × 1234505 = 4938020, shown as
    // 493.80.
    const QString someAmount = GridDisplayValue(*rows[16].amount, ColumnKind::Money).toString();
    // "'" and "-" test the separators and signs of the shown text, which raw values lack. "e" on
    // MwSt_Code matches EUR rows only, since the "e" marker shows empty.
    for (const auto& [column, needle] : std::vector<std::pair<QString, QString>>{
             {"BasisBetrag", someAmount}, {"BasisBetrag", "'"}, {"BasisBetrag", "-"}, {"BasisBetrag", "5.5"},
             {"BasisBetrag", "0.00"}, {"BelegDatum", ".02.2026"}, {"MwSt_Code", "e"}}) {
        grid.setFilterText(column, needle);
        QList<qint64> want;
        for (int r = 0; r < int(rows.size()); ++r) {
            const Row& row = rows[size_t(r)];
            const QVariant raw = column == QLatin1String("BasisBetrag")
                                     ? (row.amount ? QVariant(*row.amount) : QVariant())
                                     : column == QLatin1String("BelegDatum") ? QVariant(row.date) : QVariant(row.code);
            // The kind comes from the model's header, so the expected text is formatted as the
            // model formats it.
            const ColumnKind kind = ColumnKind(md.headerData(md.masterColumnIndex(column), Qt::Horizontal, GridRole::Kind).toInt());
            if (GridDisplayValue(raw, kind).toString().contains(needle, Qt::CaseInsensitive))
                want << row.nr;
        }
        // Each needle matches at least one row, so an empty result cannot pass by chance.
        EXPECT_FALSE(want.isEmpty()) << column.toStdString();
        EXPECT_EQ(shownNumbers(), want) << column.toStdString() << " " << needle.toStdString();
        grid.clearFilters();
    }
    // Clearing the filters brings back all 450.
    EXPECT_EQ(shownNumbers().size(), 450);
}

TEST_F(SqlGridFixture, TypingInTheFilterRowReadsAfterAPauseOrOnEnter)
{
    open();
    grid.setFilterRowVisible(true);
    auto* edit = grid.findChild<QLineEdit*>(QStringLiteral("filter_Text1"));
    ASSERT_NE(edit, nullptr);
    // Keystrokes alone start no read.
    QTest::keyClicks(edit, QStringLiteral("office"));
    EXPECT_EQ(md.matchingCount(), 450) << "not one read per keystroke";
    // Waits up to five pauses for the delayed read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return md.matchingCount() < 450; }, 5 * DataGrid::TypingPauseMs));
    const int office = md.matchingCount();
    QTest::keyClicks(edit, QStringLiteral(" 1"));
    // Enter reads at once, without waiting for the pause.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_LT(md.matchingCount(), office) << "Enter reads at once";
    EXPECT_EQ(grid.filterText(QStringLiteral("Text1")), QStringLiteral("office 1"));
}

TEST_F(SqlGridFixture, FilterTextWithQuotesAndSqlKeywordsOnlyFilters)
{
    // Six extra rows, making 456.
    db.execScript(QStringLiteral(
        "INSERT INTO BUCHUNG (Buchung_Nr, Text1, BasisBetrag) VALUES (900, 'O''Brien''s invoice', 1), "
        "(901, 'x'' OR ''1''=''1', 2), (902, '100% _done_', 3), (903, 'C:\\Temp\\x', 4), (904, '100 done', 5), "
        "(905, 'Überweisung ZÜRICH [*]', 6);"));
    open();
    // Each needle is matched literally and without case, so quotes, SQL words, % and _,
    // backslashes and brackets do nothing special.
    const std::pair<const char*, QList<qint64>> cases[] = {
        {"o'brien", {900}},
        {"' OR '1'='1", {901}},
        {"' OR 1=1 --", {}},
        {"'; DROP TABLE BUCHUNG; --", {}},
        {"\" OR \"\"=\"", {}},
        {"%", {902}},   // no wildcards: a literal percent sign
        {"_done_", {902}},
        {"100%", {902}},
        {"c:\\temp", {903}},
        {"überweisung", {905}},  // letters beyond ASCII without regard to case too
        {"zürich [*]", {905}},
        {"zürich*", {}},
        {") OR (1=1", {}},
    };
    for (const auto& [needle, want] : cases) {
        grid.setFilterText(QStringLiteral("Text1"), QString::fromUtf8(needle));
        EXPECT_EQ(shownNumbers(), want) << needle;
    }
    grid.clearFilters();
    // No row was added or lost by any needle.
    EXPECT_EQ(md.matchingCount(), 456) << "nothing was changed or dropped";
}

TEST_F(SqlGridFixture, FailedReadsKeepTheRowsShown)
{
    // The third row fails while it is read (abs() of the smallest integer overflows).
    db.execScript(QStringLiteral(
        "CREATE TABLE BAD (Buchung_Nr INTEGER PRIMARY KEY);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) INSERT INTO BAD SELECT i FROM n;"
        "ALTER TABLE BAD ADD COLUMN Betrag INTEGER "
        "GENERATED ALWAYS AS (CASE WHEN Buchung_Nr IN (3, 250) THEN abs(-9223372036854775807 - 1) ELSE 1 END);"));
    // BAD has 700 rows, and its generated Betrag fails on rows 3 and 250.
    open();
    ASSERT_EQ(md.masterCount(), MasterDetailModel::PageSize);
    // Reopening on BAD fails at row 3, within the first page, and the model keeps the BUCHUNG page
    // and its values.
    EXPECT_THROW(md.open(db, TableDataset(QStringLiteral("BAD")), TableDataset(QStringLiteral("BOOKINGPOSITIONS"))), DbError);
    EXPECT_EQ(md.masterCount(), MasterDetailModel::PageSize);
    EXPECT_EQ(md.masterValue(0, QStringLiteral("Text1")).toString(), rows[0].text);

    MasterDetailModel fresh(report);
    QAbstractItemModelTester freshTester(&fresh, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fresh.setLink(QStringLiteral("Buchung_Nr"), QStringLiteral("Booking_Nr"));
    EXPECT_THROW(fresh.open(db, TableDataset(QStringLiteral("BAD")), TableDataset(QStringLiteral("BOOKINGPOSITIONS"))), DbError);
    EXPECT_EQ(fresh.rowCount(), 0);

    // A page that fails later (row 250, past the rows read ahead) ends the fetching; the rows read stay.
    TableDataset later(QStringLiteral("BAD"));
    // Only rows after 3 are read, so the first pages come in cleanly.
    later.setFilter(QStringLiteral("Buchung_Nr > :From"), {{QStringLiteral(":From"), 3}});
    fresh.open(db, later, TableDataset(QStringLiteral("BOOKINGPOSITIONS")));
    const int held = MasterDetailModel::PageSize + MasterDetailModel::ReadAhead;
    // The held rows are 4 to held + 3, so row 250 lies past them, and its failure comes only with
    // a later fetch.
    ASSERT_LT(held + 3, 250);
    EXPECT_EQ(fresh.masterCount(), MasterDetailModel::PageSize);
    fresh.fetchMore({});
    EXPECT_EQ(fresh.masterCount(), held);
    EXPECT_TRUE(reported.isEmpty());
    // This fetch reaches row 250. Nothing is added, fetching stops, and the error is reported
    // once.
    fresh.fetchMore({});
    EXPECT_EQ(fresh.masterCount(), held);
    EXPECT_FALSE(fresh.canFetchMore({}));
    EXPECT_EQ(fresh.masterValue(0, QStringLiteral("Buchung_Nr")).toInt(), 4);
    // The person learns that the journal stops short, and why.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("DB Error! "))) << reported[0].toStdString();
    EXPECT_TRUE(reported[0].contains(QStringLiteral("integer overflow"))) << reported[0].toStdString();
}

// The end of a long list is read backwards, nothing in between, and however far
// the person moves in either direction the model holds a bounded stretch of it,
// each stretch the rows of the grid's order without gap or repeat.
TEST_F(SqlGridFixture, EndsAreReadDirectlyAndTheRowsHeldStayBounded)
{
    // The model may hold at most two pages.
    const int limit = 2 * MasterDetailModel::PageSize;
    struct Case {
        const char* column;
        Qt::SortOrder order;
        const char* filter;
    } cases[] = {
        {"Buchung_Nr", Qt::DescendingOrder, ""}, {"Buchung_Nr", Qt::AscendingOrder, ""},
        {"BasisBetrag", Qt::AscendingOrder, ""},  {"BasisBetrag", Qt::DescendingOrder, ""},
        {"Text1", Qt::AscendingOrder, ""},        {"BelegDatum", Qt::DescendingOrder, "rent"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.column) + (c.order == Qt::DescendingOrder ? " desc " : " asc ") + c.filter;
        // The full order is first collected with the default limit, then the model is reopened
        // holding at most limit rows.
        md.setHeldLimit(MasterDetailModel::DefaultHeldLimit);
        grid.clearFilters();
        if (*c.filter)
            grid.setFilterText(QStringLiteral("Text1"), QString::fromLatin1(c.filter));
        grid.sortBy(QString::fromLatin1(c.column), c.order);
        open();
        const QList<qint64> all = shownNumbers();
        // More rows than the limit plus one page, so moving either way has to drop rows.
        ASSERT_GT(all.size(), limit + MasterDetailModel::PageSize) << what;
        md.setHeldLimit(limit);
        open();

        auto held = [&] {
            QList<qint64> out;
            for (int r = 0; r < md.masterCount(); ++r)
                out << md.masterValue(r, QStringLiteral("Buchung_Nr")).toLongLong();
            return out;
        };
        // A stretch of the whole order, bounded, each composed booking with its lines.
        auto checkStretch = [&](const char* step) {
            const QList<qint64> h = held();
            ASSERT_FALSE(h.isEmpty()) << what << step;
            ASSERT_LE(h.size(), limit) << what << step;
            const qsizetype at = all.indexOf(h.first());
            ASSERT_GE(at, 0) << what << step;
            EXPECT_EQ(h, all.mid(at, h.size())) << what << step;
            // Each held booking whose number is a multiple of 50 has its two lines; all others
            // have none.
            for (int r = 0; r < md.masterCount(); ++r)
                EXPECT_EQ(md.detailCount(r), h[r] % 50 == 0 ? 2 : 0) << what << step << " " << h[r];
        };

        // End: the last rows, read backwards, with nothing after them.
        grid.view()->setFocus();
        // Ctrl+End reads the last page directly, without the pages between.
        QTest::keyClick(grid.view(), Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(held(), all.mid(all.size() - MasterDetailModel::PageSize)) << what;
        EXPECT_FALSE(md.canFetchMore({})) << what;
        EXPECT_EQ(grid.currentValue(QStringLiteral("Buchung_Nr")).toLongLong(), all.last()) << what;

        // Back to the start page by page, the rows at the end let go of.
        int steps = 0;
        // The cap of 100 steps ends the loop even if canFetchEarlier stays true.
        while (md.canFetchEarlier() && ++steps < 100) {
            md.fetchEarlier();
            checkStretch(" backwards");
        }
        EXPECT_EQ(held(), all.mid(0, limit)) << what;

        // And on to the end again, the rows at the start let go of.
        while (md.canFetchMore({}) && ++steps < 200) {
            // steps keeps counting from the backward pass, so the loops stop at 200 steps in
            // total.
            md.fetchMore({});
            checkStretch(" forwards");
        }
        EXPECT_EQ(held(), all.mid(all.size() - limit)) << what;
        EXPECT_TRUE(md.canFetchEarlier()) << what;

        // Home reads the first rows again; Up on the first row of a later stretch reads the rows before it.
        QTest::keyClick(grid.view(), Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(held().first(), all.first()) << what;
        EXPECT_FALSE(md.canFetchEarlier()) << what;
        EXPECT_EQ(grid.currentValue(QStringLiteral("Buchung_Nr")).toLongLong(), all.first()) << what;
        // End, then row 0 of the held stretch and Up: the row before it is read and becomes
        // current, all[size − PageSize − 1].
        QTest::keyClick(grid.view(), Qt::Key_End);
        grid.setCurrentRow(0);
        QTest::keyClick(grid.view(), Qt::Key_Up);
        checkStretch(" up");
        EXPECT_GT(md.masterCount(), MasterDetailModel::PageSize) << what;
        EXPECT_EQ(grid.currentValue(QStringLiteral("Buchung_Nr")).toLongLong(),
                  all[all.size() - MasterDetailModel::PageSize - 1]) << what;

        // Print and export still take every row from the first on.
        grid.fetchAll();
        // fetchAll holds every row in order regardless of the limit.
        EXPECT_EQ(held(), all) << what;
    }
}

// The sum the database refuses to form (beyond the range of amounts) shows the
// amount message, not "0.00".
TEST_F(SqlGridFixture, AnSqlFooterSumBeyondTheRangeOfAmountsShowsTheAmountMessage)
{
    // Two amounts of 9e18 raw make SQLite's sum() fail with an integer overflow.
    db.exec(QStringLiteral("UPDATE BUCHUNG SET BasisBetrag = 9000000000000000000 WHERE Buchung_Nr IN (1, 2)"));
    open();
    grid.setFooterSum(QStringLiteral("BasisBetrag"), true);
    EXPECT_EQ(grid.footerText(QStringLiteral("BasisBetrag")), MoneyTooLargeMessage());
    EXPECT_THROW(grid.footerMoney(QStringLiteral("BasisBetrag")), MoneyOverflow);
}

TEST_F(SqlGridFixture, PrintoutTakesEveryRowTheFilterLeaves)
{
    open();
    grid.setFilterText(QStringLiteral("Text1"), QStringLiteral("office"));
    const QString html = PreviewPrinter::toHtml(grid, QStringLiteral("Bookings"));
    int want = 0;
    for (const Row& r : rows)
        want += r.text.startsWith(QStringLiteral("office")) ? 1 : 0;
    EXPECT_GT(want, MasterDetailModel::PageSize / 2);
    // Each office booking prints once; ">office " marks the start of its Text1 cell.
    EXPECT_EQ(html.count(QStringLiteral(">office ")), want);
    // No rent variant in any case reaches the printout.
    EXPECT_FALSE(html.contains(QStringLiteral(">rent "), Qt::CaseInsensitive));
}

}  // namespace
