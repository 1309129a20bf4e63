#include "data/Db.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/SqlTableModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// A small journal in an in-memory database: bookings with their positions.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        model.setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
        model.setColumnKind(QStringLiteral("BelegDatum"), ColumnKind::Date);
        model.setCaption(QStringLiteral("Betrag"), QStringLiteral("Amount"));
    }

    void loadFlat()
    {
        Query q(db, QStringLiteral("SELECT * FROM BUCHUNG ORDER BY Buchung_Nr"));
        model.load(q);
    }

    QStringList column(const DataGrid& g, const QString& name)
    {
        QStringList out;
        for (int r = 0; r < g.rowCount(); ++r)
            out << g.value(r, name).toString();
        return out;
    }

    QTemporaryDir dir;
    Connection db;
    SqlTableModel model;
};

// Fails at run time on the row whose Buchung_Nr is 3 (abs() of the smallest integer overflows).
const char* const kFailsOnThirdRow =
    "SELECT Buchung_Nr, CASE WHEN Buchung_Nr = 3 THEN abs(-9223372036854775807 - 1) ELSE Betrag END AS Betrag "
    "FROM BUCHUNG ORDER BY Buchung_Nr";

TEST_F(GridFixture, FailedLoadKeepsThePreviousRows)
{
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    loadFlat();
    ASSERT_EQ(model.rowCount(), 4);
    Query bad(db, QString::fromLatin1(kFailsOnThirdRow));
    EXPECT_THROW(model.load(bad), DbError);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.rawValue(3, QStringLiteral("Text")).toString(), QStringLiteral("rent deposit"));
    EXPECT_EQ(model.columnIndex(QStringLiteral("Text")), 3);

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
    EXPECT_EQ(model.index(0, betrag).data().toString(), QStringLiteral("1'500.00"));
    EXPECT_EQ(model.index(0, betrag).data(GridRole::Raw).toLongLong(), 15000000);
    EXPECT_TRUE(model.index(0, betrag).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_EQ(model.index(0, datum).data().toString(), QStringLiteral("15.01.2026"));
    EXPECT_EQ(model.index(0, datum).data(GridRole::Raw).toDate(), QDate(2026, 1, 15));
    EXPECT_FALSE(model.hasChildren(model.index(0, 0)));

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
    g.sortBy(QStringLiteral("Betrag"), Qt::AscendingOrder);
    // As text "12'345.67" < "1'500.00" < "900.00"; by value the other way round.
    EXPECT_EQ(column(g, QStringLiteral("Buchung_Nr")), (QStringList{"4", "2", "1", "3"}));
    g.sortBy(QStringLiteral("BelegDatum"), Qt::DescendingOrder);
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
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.footerText(QStringLiteral("Betrag")), QStringLiteral("3'123.46"));
    EXPECT_EQ(g.footerMoney(QStringLiteral("Betrag")), Money::fromRaw(31234567));

    // A second column narrows further: both must match. Shown text is matched (dd.MM.yyyy).
    g.setFilterText(QStringLiteral("BelegDatum"), QStringLiteral(".2026"));
    EXPECT_EQ(column(g, QStringLiteral("Buchung_Nr")), (QStringList{"1", "3"}));
    EXPECT_EQ(g.footerText(QStringLiteral("Betrag")), QStringLiteral("3'000.00"));

    // A reload keeps the filter.
    loadFlat();
    EXPECT_EQ(g.rowCount(), 2);

    g.clearFilters();
    EXPECT_EQ(g.rowCount(), 4);
    EXPECT_EQ(text->text(), QString());
}

TEST_F(GridFixture, LayoutRoundTripWithAndWithoutFilter)
{
    loadFlat();
    const QString file = dir.filePath(QStringLiteral("Bookings.ini1"));
    {
        DataGrid g;
        g.setSourceModel(&model);
        QHeaderView* h = g.view()->header();
        h->setStretchLastSection(false);
        h->moveSection(h->visualIndex(model.columnIndex(QStringLiteral("Betrag"))), 0);
        g.setColumnWidth(QStringLiteral("Text"), 222);
        g.setColumnVisible(QStringLiteral("Beleg_Nr"), false);
        g.sortBy(QStringLiteral("Buchung_Nr"), Qt::DescendingOrder);
        g.setFilterText(QStringLiteral("Text"), QStringLiteral("rent"));
        ASSERT_TRUE(g.saveLayout(file));
    }
    QSettings ini(file, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Layout/Columns")).toStringList().value(0), QStringLiteral("Betrag"));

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
        EXPECT_EQ(g.rowCount(), 4) << "the stored filter stays out";
        EXPECT_EQ(column(g, QStringLiteral("Buchung_Nr")).first(), QStringLiteral("4"));
    }
    {
        // Restored before the window has loaded any rows: the layout waits for the columns.
        SqlTableModel later;
        later.setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
        DataGrid g;
        g.setSourceModel(&later);
        ASSERT_TRUE(g.restoreLayout(file, true));
        Query q(db, QStringLiteral("SELECT * FROM BUCHUNG"));
        later.load(q);
        EXPECT_EQ(g.view()->header()->logicalIndex(0), later.columnIndex(QStringLiteral("Betrag")));
        EXPECT_FALSE(g.isColumnVisible(QStringLiteral("Beleg_Nr")));
        EXPECT_EQ(g.rowCount(), 3);
        // Saving again writes what was restored.
        const QString again = dir.filePath(QStringLiteral("again.ini"));
        ASSERT_TRUE(g.saveLayout(again));
        EXPECT_EQ(QSettings(again, QSettings::IniFormat).value(QStringLiteral("Filter/Text")).toString(),
                  QStringLiteral("rent"));
    }
    DataGrid g;
    EXPECT_FALSE(g.restoreLayout(dir.filePath(QStringLiteral("missing.ini1")), true));
}

TEST_F(GridFixture, MasterDetailChildrenFilterAndCurrentValues)
{
    MasterDetailModel md;
    md.setLink(QStringLiteral("Buchung_Nr"), QStringLiteral("Buchung_Nr"));
    md.setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
    md.setDetailColumnKind(QStringLiteral("SH"), ColumnKind::Money);
    md.setDetailCaption(QStringLiteral("SH"), QStringLiteral("Amount"));
    Query master(db, QStringLiteral("SELECT * FROM BUCHUNG ORDER BY Buchung_Nr"));
    Query detail(db, QStringLiteral("SELECT * FROM BOOKINGPOSITIONS ORDER BY Pos_Nr"));
    md.load(master, detail);

    ASSERT_EQ(md.masterCount(), 4);
    EXPECT_EQ(md.detailCount(0), 2);
    EXPECT_EQ(md.detailCount(1), 2);
    EXPECT_EQ(md.detailCount(2), 0);
    EXPECT_EQ(md.detailValue(0, 1, QStringLiteral("Konto_Nr")).toInt(), 1020);
    const QModelIndex first = md.index(0, 0);
    ASSERT_EQ(md.rowCount(first), 3);  // caption row + two positions
    EXPECT_TRUE(md.index(0, 0, first).data(GridRole::IsDetailHeader).toBool());
    EXPECT_EQ(md.index(0, md.detailColumnIndex(QStringLiteral("SH")), first).data().toString(), QStringLiteral("Amount"));
    const QModelIndex pos2 = md.index(2, md.detailColumnIndex(QStringLiteral("SH")), first);
    EXPECT_EQ(pos2.data().toString(), QStringLiteral("-1'500.00"));
    EXPECT_EQ(md.parent(pos2), first);
    EXPECT_EQ(md.detailRowOf(pos2), 1);
    EXPECT_FALSE(md.hasChildren(md.index(2, 0)));

    DataGrid g;
    g.setSourceModel(&md);
    g.setFooterSum(QStringLiteral("Betrag"), true);
    g.setFilterText(QStringLiteral("Text"), QStringLiteral("office"));
    ASSERT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.footerText(QStringLiteral("Betrag")), QStringLiteral("900.00")) << "details are not summed";
    const QModelIndex row = g.proxy()->index(0, 0);
    EXPECT_EQ(g.proxy()->rowCount(row), 3) << "details follow their master through the filter";

    g.expandAll();
    g.view()->setCurrentIndex(g.proxy()->index(1, 0, row));
    EXPECT_TRUE(g.currentIsDetail());
    EXPECT_EQ(g.currentValue(QStringLiteral("Konto_Nr")).toInt(), 6500);
    EXPECT_EQ(g.currentMoney(QStringLiteral("SH")), Money::fromUnits(900));
    EXPECT_EQ(g.currentValue(QStringLiteral("Beleg_Nr")).toString(), QStringLiteral("K-7")) << "master's column";

    // The details sort under their caption row.
    g.sortBy(QStringLiteral("Buchung_Nr"), Qt::DescendingOrder);
    EXPECT_TRUE(g.proxy()->index(0, 0, g.proxy()->index(0, 0)).data(GridRole::IsDetailHeader).toBool());

    // Placed under named master columns, detail cells keep their own names and values
    // whichever master columns are hidden; details not placed do not show.
    md.setDetailPlacement({{QStringLiteral("SH"), QStringLiteral("Betrag")}, {QStringLiteral("Konto_Nr"), QStringLiteral("Beleg_Nr")}});
    EXPECT_EQ(md.columnCount(), 5);
    const QModelIndex m0 = md.index(0, 0);
    const int betrag = md.masterColumnIndex(QStringLiteral("Betrag"));
    const int beleg = md.masterColumnIndex(QStringLiteral("Beleg_Nr"));
    EXPECT_EQ(md.index(0, betrag, m0).data().toString(), QStringLiteral("Amount"));  // the caption row
    EXPECT_EQ(md.index(1, betrag, m0).data().toString(), QStringLiteral("1'500.00"));
    EXPECT_EQ(md.index(1, betrag, m0).data(GridRole::ColumnName).toString(), QStringLiteral("SH"));
    EXPECT_EQ(md.index(2, beleg, m0).data().toInt(), 1020);
    EXPECT_FALSE(md.index(1, md.masterColumnIndex(QStringLiteral("Buchung_Nr")), m0).data().isValid());
    g.setColumnVisible(QStringLiteral("Buchung_Nr"), false);
    g.expandAll();
    const QModelIndex filtered = g.proxy()->index(0, 0);
    g.view()->setCurrentIndex(g.proxy()->index(1, 0, filtered));
    EXPECT_EQ(g.currentValue(QStringLiteral("Konto_Nr")).toInt(), 6500);
    EXPECT_EQ(g.currentMoney(QStringLiteral("SH")), Money::fromUnits(900));
}

TEST_F(GridFixture, GroupedRowsCarrySumsAndFooterCountsRowsOnce)
{
    db.execScript(QStringLiteral(
        "CREATE TABLE KONTO (Konto_Nr INTEGER, Konto_Name TEXT, Spalten_Name TEXT, StructA_Name TEXT, Saldo INTEGER);"
        "INSERT INTO KONTO VALUES (1000, 'Kasse', 'Aktiven', 'Umlaufvermoegen', 10000);"
        "INSERT INTO KONTO VALUES (1020, 'Bank', 'Aktiven', 'Umlaufvermoegen', 25000);"
        "INSERT INTO KONTO VALUES (1500, 'Maschinen', 'Aktiven', 'Anlagevermoegen', 70000);"
        "INSERT INTO KONTO VALUES (2000, 'Kreditoren', 'Passiven', 'Fremdkapital', 30000);"));
    SqlTableModel m;
    m.setColumnKind(QStringLiteral("Saldo"), ColumnKind::Money);
    m.setGroupColumns({QStringLiteral("Spalten_Name"), QStringLiteral("StructA_Name")});
    Query q(db, QStringLiteral("SELECT * FROM KONTO ORDER BY Konto_Nr"));
    m.load(q);

    ASSERT_EQ(m.rowCount(), 2);
    const int saldo = m.columnIndex(QStringLiteral("Saldo"));
    const QModelIndex aktiven = m.index(0, 0);
    EXPECT_EQ(aktiven.data().toString(), QStringLiteral("Aktiven"));
    EXPECT_TRUE(aktiven.data(GridRole::IsGroup).toBool());
    EXPECT_EQ(m.index(0, saldo).data().toString(), QStringLiteral("10.50"));
    ASSERT_EQ(m.rowCount(aktiven), 2);
    EXPECT_EQ(m.index(0, 0, aktiven).data().toString(), QStringLiteral("Umlaufvermoegen"));
    EXPECT_EQ(m.index(0, saldo, aktiven).data().toString(), QStringLiteral("3.50"));
    EXPECT_EQ(m.rowCount(m.index(0, 0, aktiven)), 2);

    DataGrid g;
    g.setSourceModel(&m);
    g.setFooterSum(QStringLiteral("Saldo"), true);
    EXPECT_EQ(g.footerText(QStringLiteral("Saldo")), QStringLiteral("13.50"));
    g.setFilterText(QStringLiteral("Konto_Name"), QStringLiteral("bank"));
    ASSERT_EQ(g.rowCount(), 1) << "only the group holding a match stays";
    EXPECT_EQ(g.value(0, QStringLiteral("Group")).toString(), QStringLiteral("Aktiven"));
    EXPECT_EQ(g.footerText(QStringLiteral("Saldo")), QStringLiteral("2.50"));
    g.clearFilters();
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
    m.setColumnKind(QStringLiteral("BelegDatum"), ColumnKind::Date);
    m.setCaption(QStringLiteral("BelegDatum"), QStringLiteral("Document date"));
    m.setCaption(QStringLiteral("Gegenkonto"), QStringLiteral("Counter account"));
    Query q(db, QStringLiteral("SELECT * FROM J ORDER BY Nr"));
    m.load(q);
    DataGrid g;
    g.setSourceModel(&m);
    const QString html = PreviewPrinter::toHtml(g, QStringLiteral("Journal"));
    EXPECT_FALSE(html.contains(QStringLiteral(">e<"))) << "the no-value marker";
    EXPECT_FALSE(html.contains(QStringLiteral(">0<"))) << "account 0 refers to no account";
    EXPECT_TRUE(html.contains(QStringLiteral(">1020<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">EUR<")));

    // Laid out far narrower than its columns want, dates and captions still take one line.
    auto doc = PreviewPrinter::document(html);
    doc->setTextWidth(160);
    doc->documentLayout()->documentSize();
    int checked = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString t = b.text().replace(QChar::Nbsp, QLatin1Char(' '));
        if (t == QStringLiteral("15.01.2026") || t == QStringLiteral("Document date") || t == QStringLiteral("Counter account")) {
            EXPECT_EQ(b.layout()->lineCount(), 1) << t.toStdString();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3);
}

}  // namespace
