/*
 * Checks PivotTable, which files records under a tree of row nodes and a tree of column nodes and
 * sums their amounts for every pair of nodes, and the PivotSources loaders that fill a pivot from
 * the books. A pivot is set up with setRowFields and setColumnFields, fed with add, and read only
 * after build. The helpers below find nodes by their texts, so assertions read as paths of
 * captions. The source tests first fill AMREPORT with FillAMReport, then load the pivot and
 * compare its cells with SQL sums over that same table.
 */
#include "evaluations/PivotSources.h"
#include "platform/PivotTable.h"
#include "support/SmallBooks.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
// Dereferences the parse result without a check, so only texts that parse may be passed here; "-4"
// gives a negative amount.
Money chf(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// The row node reached by following the texts from the root.
int rowNode(const PivotTable& p, const QStringList& path)
{
    // An empty path returns Root itself; otherwise each text picks one child of the current node
    // and the search goes on from that child.
    int id = PivotTable::Root;
    for (const QString& t : path) {
        int found = -1;
        // Scans all children without stopping, so if two siblings share a text the last one wins.
        for (int k : p.node(PivotTable::Rows, id).children)
            if (p.node(PivotTable::Rows, k).text == t)
                found = k;
        // Returns -1 as soon as one step has no match, which the tests use to show that a row was
        // left out.
        if (found < 0)
            return -1;
        id = found;
    }
    return id;
}

int columnNamed(const PivotTable& p, const QString& caption)
{
    // Looks only among visible columns, so a column hidden under a collapsed parent gives -1.
    for (int c : p.visibleColumns())
        if (p.columnCaption(c) == caption)
            return c;
    return -1;
}

QString cellText(const PivotTable& p, int r, int c)
{
    // An empty result means no record fell on that pair; it shows as "-" so it differs from a sum
    // of 0.00. Amounts print with two decimals, e.g. -4 as "-4.00".
    const auto m = p.cell(r, c);
    return m ? m->toString(2) : QStringLiteral("-");
}

QStringList captions(const PivotTable& p)
{
    QStringList out;
    // Captions come in display order, with the grand total column last, as the expectations show.
    for (int c : p.visibleColumns())
        out << p.columnCaption(c);
    return out;
}

// Region and product by year and month of a date.
PivotTable sales()
{
    // Rows are region, then no. Both column fields read the same field d, split into year and
    // month, so each date falls under a year node and a month node below it.
    PivotTable p;
    p.setRowFields({{QStringLiteral("region"), QStringLiteral("REGION")}, {QStringLiteral("no"), QStringLiteral("NO")}});
    p.setColumnFields({{QStringLiteral("d"), QStringLiteral("YEAR"), PivotField::Year},
                       {QStringLiteral("d"), QStringLiteral("MONTH"), PivotField::Month}});
    // The first caption names the root row (the chart series "ALL"), the second the grand total
    // column ("TOTAL").
    p.setGrandTotalCaptions(QStringLiteral("ALL"), QStringLiteral("TOTAL"));
    const struct {
        const char* region;
        int no;
        QDate d;
        const char* amount;
    } records[] = {
        {"North", 1000, QDate(2026, 3, 5), "10"}, {"North", 900, QDate(2026, 3, 31), "2.5"},
        {"North", 1000, QDate(2027, 1, 1), "1"},  {"East", 1000, QDate(2026, 12, 1), "-4"},
        {"North", 1000, QDate(2026, 3, 9), "0.25"},
    };
    // Row keys are a text and a number, so the no level can sort as numbers; the date is passed
    // once for each column field.
    for (const auto& r : records)
        p.add({QString::fromLatin1(r.region), qint64(r.no)}, {r.d, r.d}, chf(r.amount));
    // Sums are read only after build, once every record has been added.
    p.build();
    return p;
}
}  // namespace

TEST(PivotTableTest, SumsEveryNodePairAndShowsColumnsAsExpanded)
{
    PivotTable p = sales();
    // Values ascending, numbers as numbers.
    EXPECT_EQ(p.node(PivotTable::Rows, rowNode(p, {"East"})).parent, PivotTable::Root);
    QStringList north;
    for (int k : p.node(PivotTable::Rows, rowNode(p, {"North"})).children)
        north << p.node(PivotTable::Rows, k).text;
    // Numeric order puts 900 before 1000, where a text sort would put "1000" first.
    EXPECT_EQ(north, (QStringList{"900", "1000"}));
    // Each year lists its months in date order, then its own total, and the grand total closes the
    // row. Months without records, such as 2026 January, get no column.
    EXPECT_EQ(captions(p), (QStringList{"2026 March", "2026 December", "2026 Total", "2027 January", "2027 Total", "TOTAL"}));

    struct Case {
        QStringList row;
        const char* column;
        const char* want;
    } const cases[] = {
        {{"North", "1000"}, "2026 March", "10.25"}, {{"North", "1000"}, "2026 December", "-"},
        {{"North"}, "2026 Total", "12.75"},         {{"North"}, "TOTAL", "13.75"},
        {{}, "2026 December", "-4.00"},             {{}, "TOTAL", "9.75"},
        {{"East", "1000"}, "2027 Total", "-"},
    };
    // Worked sums: North 1000 in March 2026 is 10 + 0.25 = 10.25. North over 2026 adds the 2.5 of
    // no 900 for 12.75, and the 1 of 2027 brings it to 13.75. The root total is 13.75 - 4 = 9.75.
    // East has no 2027 record, so that cell is empty.
    for (const Case& c : cases) {
        // An empty path stands for the root row, whose cells hold the column totals.
        const int r = c.row.isEmpty() ? PivotTable::Root : rowNode(p, c.row);
        // Stops the case before a -1 row would reach cell.
        ASSERT_GE(r, 0) << c.row.join(' ').toStdString();
        const int col = columnNamed(p, QString::fromLatin1(c.column));
        ASSERT_GE(col, 0) << c.column;
        EXPECT_EQ(cellText(p, r, col), QString::fromLatin1(c.want)) << c.row.join(' ').toStdString() << " " << c.column;
    }

    // A collapsed year stands alone with its sum; expanding brings its months back.
    const int y2026 = p.node(PivotTable::Columns, PivotTable::Root).children.front();
    // Collapsing hides the year's months and its total column, leaving the year node itself as the
    // column, captioned with the year alone.
    p.setExpanded(PivotTable::Columns, y2026, false);
    EXPECT_EQ(captions(p), (QStringList{"2026", "2027 January", "2027 Total", "TOTAL"}));
    // The year node's cell holds the same sum the "2026 Total" column showed: 10 + 2.5 + 0.25.
    EXPECT_EQ(cellText(p, rowNode(p, {"North"}), y2026), QStringLiteral("12.75"));
    // Leaves only the year nodes and the grand total visible.
    p.collapseAll();
    EXPECT_EQ(captions(p), (QStringList{"2026", "2027", "TOTAL"}));
    p.expandAll();
    // Expanding brings back all six columns of the first check.
    EXPECT_EQ(captions(p).size(), 6);
}

TEST(PivotTableTest, ASumBeyondTheRangeOfAmountsIsReportedNotWrapped)
{
    PivotTable p;
    // With no column fields the column root is the only column, so the cell at Root holds each
    // row's total.
    p.setRowFields({{QStringLiteral("a"), QStringLiteral("A")}});
    p.add({QStringLiteral("x")}, {}, Money::max());
    p.add({QStringLiteral("y")}, {}, Money::max());
    p.build();
    // A single max is still representable, so a leaf cell returns it unchanged.
    EXPECT_EQ(p.cell(rowNode(p, {"x"}), PivotTable::Root), Money::max());
    EXPECT_THROW(p.cell(PivotTable::Root, PivotTable::Root), MoneyOverflow);
}

TEST(PivotTableTest, TheChartShowsTheSelectionOrElseTheGrandTotalRow)
{
    const PivotTable p = sales();
    // With no selection the chart takes the root row across every visible column except the grand
    // total.
    const PivotChartData none = ChartOfPivot(p, {});
    EXPECT_EQ(none.categories, (QStringList{"2026 March", "2026 December", "2026 Total", "2027 January", "2027 Total"}));
    ASSERT_EQ(none.series.size(), 1u);
    EXPECT_EQ(none.series[0].name, QStringLiteral("ALL"));
    // These are the root row's sums: 12.75 for March (10 + 2.5 + 0.25), -4 for December, 8.75 for
    // the 2026 total, and 1 for January 2027 and for its total.
    EXPECT_EQ(none.series[0].values, (std::vector<double>{12.75, -4, 8.75, 1, 1}));

    const int north1000 = rowNode(p, {"North", "1000"}), east = rowNode(p, {"East"});
    const int march = columnNamed(p, QStringLiteral("2026 March")), december = columnNamed(p, QStringLiteral("2026 December"));
    // The selection is given out of order and includes a pair that holds no record.
    const PivotChartData some = ChartOfPivot(p, {{east, december}, {north1000, march}, {north1000, december}});
    // Categories follow column order rather than selection order, and hold only the selected
    // columns.
    EXPECT_EQ(some.categories, (QStringList{"2026 March", "2026 December"}));
    ASSERT_EQ(some.series.size(), 2u);
    // Series follow row order, so East comes before North 1000; a series name joins the path texts
    // with a space.
    EXPECT_EQ(some.series[0].name, QStringLiteral("East"));
    // A selected row with no value in a selected column plots 0, like East in March.
    EXPECT_EQ(some.series[0].values, (std::vector<double>{0, -4}));
    EXPECT_EQ(some.series[1].name, QStringLiteral("North 1000"));
    EXPECT_EQ(some.series[1].values, (std::vector<double>{10.25, 0}));
}

TEST(PivotSourcesTest, MonthlyComparisonSignsExpensesAndRevenueAndStartsAgainAtOne)
{
    TestEnv env;
    MakeSmallBooks(env);
    Connection& db = App().UniDBConnection1;
    // Only 6000, 3000 and 4000 reach AMREPORT; the counter rows on 1020 and 1000 are left out.
    db.execScript(QStringLiteral(
        "INSERT INTO KONTOPOSITION (Konto_Nr, BelegDatum, SHBasis) VALUES "
        "(6000, '2026-03-10', 1000000), (1020, '2026-03-10', -1000000),"  // rent paid: debit expense
        "(3000, '2026-03-20', 2500000), (1000, '2026-03-20', 2500000),"   // sales: credit revenue
        "(4000, '2026-04-02', 50000);"));
    // Returns the number of rows written.
    EXPECT_EQ(FillAMReport(db), 3);
    EXPECT_EQ(FillAMReport(db), 3);  // again: no rows of the first run remain
    // IDs start again at 1 after the second run, as the expected list shows.
    Query rows(db, QStringLiteral("SELECT ID, GroupNo, GroupName, Konto_Nr, Konto_Name, BelegDatum, SollBasis FROM AMREPORT ORDER BY ID"));
    QStringList got;
    while (rows.next())
        got << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(rows.text("ID"), rows.text("GroupNo"), rows.text("GroupName"), rows.text("Konto_Nr"), rows.text("Konto_Name"),
                        rows.text("BelegDatum"), rows.money("SollBasis").toString(2));
    // SollBasis keeps the sign of SHBasis for revenue and flips it for expenses: 1000000 on 6000
    // reads -100.00, and 2500000 on 3000 reads 250.00. IDs run by group first, so 4000 gets ID 1
    // even though it has the latest date.
    EXPECT_EQ(got, (QStringList{"1 3 Expenses 4000 Material 2026-04-02 -5.00", "2 3 Expenses 6000 Rent 2026-03-10 -100.00",
                                "3 4 Revenue 3000 Sales 2026-03-20 250.00"}));

    PivotTable p;
    // Row levels are GroupNo, GroupName, Konto_Nr and Konto_Name; columns are year and month.
    LoadMonthlyComparison(db, p);
    const int march = columnNamed(p, QStringLiteral("2026 March"));
    ASSERT_GE(march, 0);
    EXPECT_EQ(cellText(p, rowNode(p, {"3", "Expenses", "6000", "Rent"}), march), QStringLiteral("-100.00"));
    EXPECT_EQ(cellText(p, rowNode(p, {"4", "Revenue", "3000", "Sales"}), march), QStringLiteral("250.00"));
    EXPECT_EQ(p.node(PivotTable::Rows, PivotTable::Root).text, QStringLiteral("PROFIT/LOSS"));
    // March nets 250.00 - 100.00 = 150.00; the grand total also takes April's -5.00, giving
    // 145.00.
    EXPECT_EQ(cellText(p, PivotTable::Root, march), QStringLiteral("150.00"));
    EXPECT_EQ(cellText(p, PivotTable::Root, PivotTable::Root), QStringLiteral("145.00"));
    EXPECT_EQ(p.columnCaption(PivotTable::Root), QStringLiteral("GRAND TOTAL"));

    // Books without ledger rows on expense or revenue accounts give an empty pivot.
    db.exec(QStringLiteral("DELETE FROM KONTOPOSITION WHERE Konto_Nr IN (3000, 4000, 6000)"));
    EXPECT_EQ(FillAMReport(db), 0);
    // Loading into the same pivot replaces its earlier content, so the pivot comes out empty.
    LoadMonthlyComparison(db, p);
    EXPECT_TRUE(p.empty());
}

TEST(PivotSourcesTest, MonthlyComparisonNumbersRowsByDateAndRowsOfOneDateAsTheyWerePosted)
{
    TestEnv env;
    MakeSmallBooks(env);
    Connection& db = App().UniDBConnection1;
    // Posted out of date order, and on one date the larger amount first.
    db.execScript(QStringLiteral(
        "INSERT INTO KONTOPOSITION (Konto_Nr, BelegDatum, SHBasis) VALUES "
        "(3000, '2026-03-01', 70000), (6000, '2026-03-10', 3000000), (6000, '2026-03-10', 1000000),"
        "(6000, '2026-03-01', 500000), (4000, '2026-03-10', 20000);"));
    // Every ledger row gets its own AMREPORT row, even the two that share account and date.
    EXPECT_EQ(FillAMReport(db), 5);
    Query rows(db, QStringLiteral("SELECT ID, Konto_Nr, BelegDatum, SollBasis FROM AMREPORT ORDER BY ID"));
    QStringList got;
    while (rows.next())
        got << QStringLiteral("%1 %2 %3 %4").arg(rows.text("ID"), rows.text("Konto_Nr"), rows.text("BelegDatum"),
                                                 rows.money("SollBasis").toString(2));
    // Order is by group (3 before 4), then account number, then date. Rows of one date keep
    // posting order, so 3000000 (-300.00) comes before 1000000 (-100.00).
    EXPECT_EQ(got, (QStringList{"1 4000 2026-03-10 -2.00", "2 6000 2026-03-01 -50.00", "3 6000 2026-03-10 -300.00",
                                "4 6000 2026-03-10 -100.00", "5 3000 2026-03-01 7.00"}));
}

TEST(PivotSourcesTest, MonthlyComparisonHoldsTheSumsOfTheWorkTable)
{
    TestEnv env;
    MakeSmallBooks(env);
    Connection& db = App().UniDBConnection1;
    // An account number that four accounts share, under two names and three
    // columns (the asset account is left out); a ledger row without an amount.
    db.execScript(QStringLiteral(
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Spalten_Name) VALUES "
        "(6000, 'Rent old', 3, 'Expenses'), (6000, 'Rent', 4, 'Revenue'), (6000, 'Rent deposit', 1, 'Assets');"
        "INSERT INTO KONTOPOSITION (Konto_Nr, BelegDatum, SHBasis) VALUES "
        "(6000, '2026-03-10', 1000000), (6000, '2026-03-31', 20000), (6000, '2026-04-01', 30000), (6000, '2026-04-02', NULL),"
        "(4000, '2026-04-02', 50000), (3000, '2026-03-20', 2500000), (1020, '2026-03-20', 2500000);"));
    // On 6000, three accounts qualify (the asset one does not), each taking all four rows
    // including the one without an amount: 12 rows. 4000 and 3000 add one each, and 1020 is left
    // out.
    ASSERT_EQ(FillAMReport(db), 14);
    PivotTable p;
    LoadMonthlyComparison(db, p);
    // Groups the work table the way the pivot groups it; substr takes the year and month from the
    // ISO date.
    Query groups(db, QStringLiteral("SELECT GroupNo, GroupName, Konto_Nr, Konto_Name, substr(BelegDatum, 1, 7) AS Ym, SUM(SollBasis) AS Amount "
                                    "FROM AMREPORT GROUP BY GroupNo, GroupName, Konto_Nr, Konto_Name, Ym"));
    int n = 0;
    while (groups.next()) {
        const QStringList path{groups.text("GroupNo"), groups.text("GroupName"), groups.text("Konto_Nr"), groups.text("Konto_Name")};
        // Builds the column caption from the group's month, e.g. 2026-03 gives "2026 March", using
        // C-locale month names.
        const QDate month = QDate::fromString(groups.text("Ym") + QStringLiteral("-01"), Qt::ISODate);
        const QString caption = QStringLiteral("%1 %2").arg(month.year()).arg(QLocale::c().standaloneMonthName(month.month()));
        // Each pivot cell must equal the SQL sum of its group; the row with NULL adds nothing to
        // that sum.
        EXPECT_EQ(cellText(p, rowNode(p, path), columnNamed(p, caption)), groups.money("Amount").toString(2)) << path.join(' ').toStdString();
        ++n;
    }
    // Eight groups: each of the three 6000 accounts in March and April, 4000 in April, and 3000 in
    // March.
    EXPECT_EQ(n, 8);
    int leaves = 0;
    for (int r : p.rowOrder())
        leaves += p.isLeaf(PivotTable::Rows, r) && r != PivotTable::Root;
    EXPECT_EQ(leaves, 5);  // 4000, 6000 Rent old, 6000 Rent as expense, 6000 Rent as revenue, 3000
    // The grand total is compared with the raw sum, read as a wide integer and converted with
    // Money::fromWide.
    const Money total = Money::fromWide(db.scalar(QStringLiteral("SELECT SUM(SollBasis) FROM AMREPORT")).toVariant().toLongLong());
    EXPECT_EQ(cellText(p, PivotTable::Root, PivotTable::Root), total.toString(2));
}

TEST(PivotSourcesTest, CostCentreSheetLeavesOutPostingsWithoutTheirAccountOrCentre)
{
    TestEnv env;
    MakeSmallBooks(env);
    Connection& db = App().UniDBConnection1;
    // Of the four cost-centre rows, only the first two name both an existing centre and an
    // existing account.
    db.execScript(QStringLiteral(
        "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (100, 'Production', 0), (500, 'Product A', 1);"
        "INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, KostenArt_Nr, Betrag, BelegDatum, Stapel) VALUES "
        "(100, 6000, 600000, '2026-03-10', 0), (500, 6000, 400000, '2026-03-11', 1),"
        "(100, 4711, 990000, '2026-03-10', 0),"  // cost type that is no account
        "(777, 6000, 880000, '2026-03-10', 0);"));  // cost centre that does not exist
    PivotTable p;
    LoadCostCentreSheet(db, p);
    // Columns nest year, month, KS_Nr and KS_Name. Each centre gets its own total, followed by the
    // month total, the year total and Grand Total.
    EXPECT_EQ(captions(p), (QStringList{"2026 March 100 Production", "2026 March 100 Total", "2026 March 500 Product A",
                                        "2026 March 500 Total", "2026 March Total", "2026 Total", "Grand Total"}));
    EXPECT_EQ(rowNode(p, {"4711"}), -1);
    // Rent over all columns is 60.00 + 40.00; the 880000 booked on centre 777 is not part of it.
    EXPECT_EQ(cellText(p, rowNode(p, {"6000", "Rent"}), PivotTable::Root), QStringLiteral("100.00"));
    EXPECT_EQ(cellText(p, PivotTable::Root, columnNamed(p, QStringLiteral("2026 March 100 Production"))), QStringLiteral("60.00"));
}
