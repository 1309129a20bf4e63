#include "data/Db.h"
#include "partners/Partners.h"
#include "partners/ui/DebitorenVerwaltung.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/PagedTableModel.h"
#include "support/TestBooks.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <vector>

// The customers and suppliers lists read their rows a page at a time: what a
// page leaves unread is still found, ordered, focused and printed, because
// order, filters and search run in SQL and paging resumes where it stopped.
namespace {
Connection& db() { return App().UniDBConnection1; }

// Three and a half pages of customers. Names repeat, differ in case and are
// sometimes missing, so paging meets ties and NULLs on every page boundary.
constexpr int Partners = 3 * PagedTableModel::PageSize + PagedTableModel::PageSize / 2;

void fillPartners()
{
    Transaction tx(db());
    Query p(db(), QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Vorname, Ort, Waehrung) VALUES (:n, :name, :first, :town, 'CHF')"));
    for (int k = 0; k < Partners; ++k) {
        const int group = (k * 37) % 50;
        const SqlValue name = k % 17 == 0 ? SqlValue() : SqlValue(QStringLiteral("%1eier %2").arg(k % 2 ? QStringLiteral("M") : QStringLiteral("m")).arg(group, 2, 10, QLatin1Char('0')));
        p.bind(QStringLiteral("n"), 100000 + k)
            .bind(QStringLiteral("name"), name)
            .bind(QStringLiteral("first"), QStringLiteral("Hans"))
            .bind(QStringLiteral("town"), k == Partners - 7 ? QStringLiteral("100% a_b") : QStringLiteral("100 aXb"))
            .exec();
    }
    tx.commit();
}

std::vector<std::int64_t> keysBy(const QString& whereAndOrder)
{
    std::vector<std::int64_t> keys;
    Query q(db(), QStringLiteral("SELECT Debitor_Nr FROM DEBITOREN ") + whereAndOrder);
    while (q.next())
        keys.push_back(q.value(0).toVariant().toLongLong());
    return keys;
}

std::vector<std::int64_t> heldKeys(const PagedTableModel& m)
{
    std::vector<std::int64_t> keys;
    for (int r = 0; r < m.rowCount(); ++r)
        keys.push_back(m.keyAt(r));
    return keys;
}

const QStringList Columns{QStringLiteral("Debitor_Nr"), QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Ort"),
                          QStringLiteral("Waehrung")};

class PartnerListOnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.createBooks(QStringLiteral("OnDemand"));
        fillPartners();
    }
    TestEnv env;
    QStringList reported;  // failed reads the view asked for
    GridErrorReporter report = [this](const QString& message) { reported << message; };
};
}  // namespace

TEST_F(PartnerListOnDemand, PagesForwardsAndBackwardsGiveEveryRowOnceInTheSqlOrder)
{
    PagedTableModel m(report);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.open(db(), QStringLiteral("DEBITOREN"), Columns, QStringLiteral("Debitor_Nr"));
    EXPECT_EQ(m.rowCount(), PagedTableModel::PageSize) << "opening reads a page, not the table";
    EXPECT_EQ(m.matchingCount(), Partners);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, GridRole::ColumnName).toString(), "Debitor_Nr");

    struct Case {
        const char* column;
        Qt::SortOrder order;
        const char* sql;
    } const cases[] = {
        {"Debitor_Nr", Qt::AscendingOrder, "ORDER BY Debitor_Nr"},
        {"Debitor_Nr", Qt::DescendingOrder, "ORDER BY Debitor_Nr DESC"},
        {"Name", Qt::AscendingOrder, "ORDER BY Name COLLATE NOCASE, Debitor_Nr"},
        {"Name", Qt::DescendingOrder, "ORDER BY Name COLLATE NOCASE DESC, Debitor_Nr"},
    };
    for (const Case& c : cases) {
        const std::vector<std::int64_t> expected = keysBy(QString::fromLatin1(c.sql));
        m.sort(m.columnIndex(QString::fromLatin1(c.column)), c.order);
        while (m.canFetchMore({}))
            m.fetchMore({});
        EXPECT_EQ(heldKeys(m), expected) << "forwards " << c.sql;

        // From the end backwards to the start: the same rows, none twice.
        m.sort(-1);
        m.sort(m.columnIndex(QString::fromLatin1(c.column)), c.order);
        ASSERT_TRUE(m.readLast()) << c.sql;
        EXPECT_EQ(m.rowCount(), PagedTableModel::PageSize);
        EXPECT_EQ(m.keyAt(m.rowCount() - 1), expected.back());
        while (m.canFetchEarlier())
            m.fetchEarlier();
        EXPECT_EQ(heldKeys(m), expected) << "backwards " << c.sql;
    }
}

TEST_F(PartnerListOnDemand, TheHeldRowsStayBoundedAndTheOnesLetGoOfComeBack)
{
    PagedTableModel m(report);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setHeldLimit(2 * PagedTableModel::PageSize);
    m.open(db(), QStringLiteral("DEBITOREN"), Columns, QStringLiteral("Debitor_Nr"));
    m.sort(m.columnIndex(QStringLiteral("Name")), Qt::AscendingOrder);
    const std::vector<std::int64_t> expected = keysBy(QStringLiteral("ORDER BY Name COLLATE NOCASE, Debitor_Nr"));
    while (m.canFetchMore({})) {
        m.fetchMore({});
        EXPECT_LE(m.rowCount(), m.heldLimit());
    }
    EXPECT_EQ(m.keyAt(m.rowCount() - 1), expected.back());
    ASSERT_TRUE(m.canFetchEarlier()) << "the first rows were let go of";
    while (m.canFetchEarlier())
        m.fetchEarlier();
    const std::vector<std::int64_t> held = heldKeys(m);
    EXPECT_EQ(held, std::vector<std::int64_t>(expected.begin(), expected.begin() + std::ptrdiff_t(held.size())));

    // Print and export take every row, beyond the limit.
    m.fetchAll();
    EXPECT_EQ(heldKeys(m), expected);
}

TEST_F(PartnerListOnDemand, FilterAndSearchTakeTheTypedTextAsTextAndNeverMatchAcrossColumns)
{
    PagedTableModel m(report);
    m.open(db(), QStringLiteral("DEBITOREN"), Columns, QStringLiteral("Debitor_Nr"));
    struct Case {
        const char* filterColumn;  // nullptr: the search over every column
        const char* text;
        int rows;
    } const cases[] = {
        {"Ort", "100% a_b", 1},       // % and _ are themselves, not patterns
        {"Ort", "0%", 1},
        {nullptr, "a_b", 1},
        {nullptr, "MEIER 07", -1},    // -1: as many as SQL finds, whatever the case
        {nullptr, "07Hans", 0},       // name and first name never join into one text
        {nullptr, "Hans100", 0},
        {nullptr, "CHF", Partners},   // any column, every row
        {nullptr, "100349", 1},       // the number, shown as a text
        {nullptr, "0%", 1},
    };
    const int expectedGroup07 = int(keysBy(QStringLiteral("WHERE Name LIKE '%eier 07%'")).size());
    for (const Case& c : cases) {
        if (c.filterColumn) {
            m.setSearchText(QString());
            m.setColumnFilters({{m.columnIndex(QString::fromLatin1(c.filterColumn)), QString::fromLatin1(c.text)}});
        } else {
            m.setColumnFilters({});
            m.setSearchText(QString::fromLatin1(c.text));
        }
        m.fetchAll();
        const int want = c.rows < 0 ? expectedGroup07 : c.rows;
        EXPECT_EQ(m.rowCount(), want) << c.text;
        EXPECT_EQ(m.matchingCount(), want) << c.text;
    }
}

TEST_F(PartnerListOnDemand, OpeningAroundARowHoldsItWhereverItStandsInTheOrder)
{
    PagedTableModel m(report);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.open(db(), QStringLiteral("DEBITOREN"), Columns, QStringLiteral("Debitor_Nr"));
    m.sort(m.columnIndex(QStringLiteral("Name")), Qt::DescendingOrder);
    const std::vector<std::int64_t> expected = keysBy(QStringLiteral("ORDER BY Name COLLATE NOCASE DESC, Debitor_Nr"));
    // Deep in the list, at its end and at its start.
    for (const size_t at : {size_t(Partners / 2 + 3), size_t(Partners - 1), size_t(0)}) {
        const std::int64_t key = expected[at];
        m.open(db(), QStringLiteral("DEBITOREN"), Columns, QStringLiteral("Debitor_Nr"), key);
        const int row = m.rowOfKey(key);
        ASSERT_GE(row, 0) << at;
        EXPECT_EQ(m.canFetchEarlier(), at > size_t(row)) << at;
        // The rows held are the stretch of the order around it, and reading on either way completes it.
        while (m.canFetchEarlier())
            m.fetchEarlier();
        while (m.canFetchMore({}))
            m.fetchMore({});
        EXPECT_EQ(heldKeys(m), expected) << at;
    }
    // A row the filter leaves out: the list opens at its start.
    m.setColumnFilters({{m.columnIndex(QStringLiteral("Name")), QStringLiteral("eier 1")}});
    m.open(db(), QStringLiteral("DEBITOREN"), Columns, QStringLiteral("Debitor_Nr"), 100000);  // no name
    EXPECT_FALSE(m.canFetchEarlier());
    EXPECT_EQ(m.rowOfKey(100000), -1);
    EXPECT_EQ(m.keyAt(0), keysBy(QStringLiteral("WHERE Name LIKE '%eier 1%' ORDER BY Name COLLATE NOCASE DESC, Debitor_Nr")).front());
}

TEST_F(PartnerListOnDemand, TheWindowFindsFocusesDeletesAndPrintsPartnersBeyondTheFirstPage)
{
    auto* w = new TDebitorenVerwaltung(App());
    QPointer<QWidget> alive(w);
    w->resize(900, 600);
    w->FormShow();
    w->show();
    QApplication::processEvents();
    EXPECT_LT(w->cxGrid1->rowCount(), Partners) << "the window reads a page";
    EXPECT_EQ(w->focusedNumber(), 100000);

    // The find panel finds a partner no page read yet holds.
    w->FindPanel->setText(QStringLiteral("100% a_b"));
    ASSERT_EQ(w->cxGrid1->rowCount(), 1);
    EXPECT_EQ(w->cxGrid1->value(0, QStringLiteral("Debitor_Nr")).toInt(), 100000 + Partners - 7);
    w->FindPanel->clear();

    // A refresh keeps the focus on a partner far down the order by name.
    w->cxGrid1->sortBy(QStringLiteral("Name"), Qt::AscendingOrder);
    const std::vector<std::int64_t> byName = keysBy(QStringLiteral("ORDER BY Name COLLATE NOCASE, Debitor_Nr"));
    const int deep = int(byName[Partners - 40]);
    w->reload(deep);
    EXPECT_EQ(w->focusedNumber(), deep);
    EXPECT_EQ(w->cxGrid1->sortColumn(), "Name") << "the refresh keeps the order";
    // ... and the focused row where it stood on the screen.
    QTreeView* view = w->cxGrid1->view();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    for (int i = 0; i < 3; ++i)
        QApplication::sendEvent(view, &down);
    const int moved = w->focusedNumber().value_or(0);
    const int shownAt = view->visualRect(view->currentIndex()).top();
    ASSERT_GT(shownAt, 0);
    w->reload(moved);
    EXPECT_EQ(w->focusedNumber(), moved);
    EXPECT_EQ(view->visualRect(view->currentIndex()).top(), shownAt);
    w->reload(deep);

    // Deleting it puts the focus on the partner after it, in the same order.
    env.ui.confirmAnswers.push_back(true);
    w->bDeleteClick();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM DEBITOREN WHERE Debitor_Nr = :n"), {{QStringLiteral("n"), deep}})
                  .toVariant()
                  .toInt(),
              0);
    EXPECT_EQ(w->focusedNumber(), int(byName[Partners - 39]));

    // End and Home reach the ends of the list, in the table and in the card view.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(w->cxGrid1->view(), &end);
    EXPECT_EQ(w->focusedNumber(), int(byName.back()));
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    QApplication::sendEvent(w->cxGrid1->view(), &home);
    EXPECT_EQ(w->focusedNumber(), int(byName.front()));
    w->bCardViewClick();
    ASSERT_FALSE(w->isGridView);
    QKeyEvent cardEnd(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(w->cxGrid1DBCardView1, &cardEnd);
    EXPECT_EQ(w->focusedNumber(), int(byName.back()));
    EXPECT_LT(w->cxGrid1DBCardView1->model()->rowCount(), Partners) << "the cards are the rows held, not every partner";
    w->bCardViewClick();

    // Flex-Report prints every partner.
    env.ui.answerModal(QStringLiteral("PrintPreview"), [](QObject*) { return 0; });
    w->bFlexReportClick();
    EXPECT_EQ(w->cxGrid1->rowCount(), Partners - 1);
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(PartnerListOnDemand, TheGridsSheetHoldsEveryRowFromTheFirstWhateverStretchIsHeld)
{
    PagedTableModel m(report);
    m.setHeldLimit(2 * PagedTableModel::PageSize);
    DataGrid grid;
    grid.setSourceModel(&m);
    m.open(db(), QStringLiteral("DEBITOREN"), Columns, QStringLiteral("Debitor_Nr"));
    // Only the last rows are held, and a long list is more than the model keeps.
    ASSERT_TRUE(m.readLast());
    ASSERT_LT(grid.rowCount(), Partners);
    const GridSheet sheet = SheetOfGrid(grid);
    ASSERT_EQ(sheet.rows.size(), size_t(Partners));
    EXPECT_EQ(sheet.rows.front().cells.front(), SheetValue(std::int64_t(100000)));
    EXPECT_EQ(sheet.rows.back().cells.front(), SheetValue(std::int64_t(100000 + Partners - 1)));
}
