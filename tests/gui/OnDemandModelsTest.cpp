#include "data/Db.h"
#include "evaluations/AccountSheets.h"
#include "evaluations/ui/AccountSheetsModel.h"
#include "ledger/OpenItems.h"
#include "partners/ui/OpenItemTreeModel.h"
#include "support/TestBooks.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

// The grids that read their rows a page at a time: what a page leaves unread is
// still found, filtered and summed, because order, filters and sums run in SQL.
namespace {
int column(const OpenItemTreeModel& m, const char* name)
{
    for (size_t c = 0; c < m.columns().size(); ++c)
        if (m.columns()[c].name == QLatin1String(name))
            return int(c);
    return -1;
}
}  // namespace

TEST(OnDemandModels, OpenItemsBeyondTheFirstPageAreFoundFilteredAndSummed)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Pages"));
    Connection& db = App().UniDBConnection1;
    // Three pages of customers, one item each; the last customer has a second item.
    const int partners = 3 * OpenItemTreeModel::PageSize;
    {
        Transaction tx(db);
        Query p(db, QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) VALUES (:n, :name, 'CHF')"));
        Query i(db, QStringLiteral("INSERT INTO DEBITOREN_OP (OP_Nr, Debitor_Nr, Beleg, BelegDatum, OffenerBetrag, OffenerBasisBetrag) "
                                   "VALUES (:op, :n, :b, '2026-03-01', :a, :a)"));
        for (int k = 0; k < partners; ++k) {
            p.bind(QStringLiteral("n"), 100000 + k).bind(QStringLiteral("name"), QStringLiteral("Customer %1").arg(k)).exec();
            i.bind(QStringLiteral("op"), k + 1).bind(QStringLiteral("n"), 100000 + k).bind(QStringLiteral("b"), QStringLiteral("R-%1").arg(k))
                .bind(QStringLiteral("a"), Money::fromCents(100)).exec();
        }
        i.bind(QStringLiteral("op"), partners + 1).bind(QStringLiteral("n"), 100000 + partners - 1)
            .bind(QStringLiteral("b"), QStringLiteral("G-1")).bind(QStringLiteral("a"), Money::fromCents(-50)).exec();
        tx.commit();
    }
    QStringList errors;
    OpenItemTreeModel m(PartnerSide::Customer, [&errors](const QString& e) { errors << e; });
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.load(db);
    EXPECT_EQ(m.partnerCount(), OpenItemTreeModel::PageSize);
    EXPECT_EQ(m.itemCount(), partners + 1);
    const int open = column(m, "OffenerBasisBetrag");
    EXPECT_EQ(m.columnSum(open), Money::fromCents(100 * partners - 50).raw()) << "the footer sums every item, not the page";

    // The last customer's items are read on when asked for, newest and then by number.
    const QModelIndex last = m.itemIndex(partners + 1);
    ASSERT_TRUE(last.isValid());
    EXPECT_EQ(m.partnerNr(last), 100000 + partners - 1);
    EXPECT_EQ(m.itemsOf(100000 + partners - 1), (std::vector<int>{partners, partners + 1}));

    // Filters: an item column's text, a partner column's text, both; the sums follow.
    struct Case {
        const char* column;
        const char* text;
        int partnersShown;
        std::int64_t sumCents;
    } cases[] = {
        {"Beleg", "G-1", 1, -50},
        {"Name", "Customer 29", 11, 11 * 100 - 50},  // 29 and 290..299
        {"OffenerBasisBetrag", "-0.50", 1, -50},     // the shown text, sign and cents
        {"Beleg", "100%", 0, 0},                     // the typed text is a text, never a pattern
    };
    for (const Case& c : cases) {
        m.setColumnFilters({{column(m, c.column), QString::fromLatin1(c.text)}});
        m.fetchAll();
        EXPECT_EQ(m.partnerCount(), c.partnersShown) << c.column << " " << c.text;
        EXPECT_EQ(m.columnSum(open), Money::fromCents(c.sumCents).raw()) << c.column << " " << c.text;
    }
    m.setColumnFilters({});

    // Sorting by an item column orders each partner's items in SQL; a partner column orders the partners.
    m.sort(column(m, "OffenerBasisBetrag"), Qt::AscendingOrder);
    ASSERT_TRUE(m.partnerIndex(100000 + partners - 1).isValid());
    EXPECT_EQ(m.itemsOf(100000 + partners - 1), (std::vector<int>{partners + 1, partners}));
    m.sort(column(m, "PartnerNr"), Qt::DescendingOrder);
    EXPECT_EQ(m.partnerNr(m.index(0, 0)), 100000 + partners - 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

TEST(OnDemandModels, AnAccountsRowsComeAPageAtATime)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Sheets"));
    Connection& db = App().UniDBConnection1;
    const int rows = 2 * AccountSheetsModel::PageSize + 50;
    {
        Transaction tx(db);
        Query ins(db, QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Beleg_Nr, BelegDatum, SH, SHBasis) VALUES (1000, :b, :d, 100, 100)"));
        for (int r = 0; r < rows; ++r)
            ins.bind(QStringLiteral("b"), QStringLiteral("B-%1").arg(r)).bind(QStringLiteral("d"), QDate(2026, 1, 1).addDays(r % 300)).exec();
        tx.commit();
    }
    AccountSheetsModel m{GridErrorReporter()};
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Query accounts = AccountSheets(db).qryFilter();
    m.load(accounts, AccountSheetsModel::PageQuery([&db](int nr, const std::optional<AccountSheets::PositionCursor>& after, int limit) {
               return AccountSheets(db).positionPage(nr, std::nullopt, after, limit);
           }));
    ASSERT_EQ(m.accountCount(), 1);
    const QModelIndex account = m.index(0, 0);
    EXPECT_TRUE(m.hasChildren(account));
    if (m.positionsHeld(0) == 0)
        m.fetchMore(account);  // as a view does when the account opens (the tester may have)
    EXPECT_EQ(m.positionsHeld(0), AccountSheetsModel::PageSize) << "opening reads one page";
    EXPECT_EQ(m.rowCount(account), AccountSheetsModel::PageSize + 1) << "and its caption row";
    // A view's own fetch (which a tree view repeats at every layout) reads no more;
    // the next page comes when asked for.
    EXPECT_FALSE(m.canFetchMore(account));
    ASSERT_TRUE(m.canReadOn(0));
    m.readOn(0);
    EXPECT_EQ(m.positionsHeld(0), 2 * AccountSheetsModel::PageSize);
    // Asked for all of them, the rest come, each row once and in the list's order.
    EXPECT_EQ(m.positionCount(0), rows);
    EXPECT_FALSE(m.canFetchMore(account));
    Query whole = AccountSheets(db).positions(1000);
    for (int r = 0; whole.next(); ++r)
        ASSERT_EQ(m.positionValue(0, r, QStringLiteral("Beleg_Nr")).toString(), whole.text(QStringLiteral("Beleg_Nr"))) << r;
}

// Holding a window of an account's rows: reading on past the held limit lets go
// of the rows at the start, reading back brings them again, End holds the last
// page alone; the rows held are always one unbroken stretch of the account's
// list, and its row count comes from SQL without reading a row.
TEST(OnDemandModels, AnAccountHoldsAWindowOfItsRowsEitherWay)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Window"));
    Connection& db = App().UniDBConnection1;
    const int rows = 5 * AccountSheetsModel::PageSize + 30;
    {
        Transaction tx(db);
        Query ins(db, QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Beleg_Nr, BelegDatum, SH, SHBasis) VALUES (1000, :b, :d, :sh, :sh)"));
        // Ties of amount and date, so that the row order decides too.
        for (int r = 0; r < rows; ++r)
            ins.bind(QStringLiteral("b"), QStringLiteral("W-%1").arg(r))
                .bind(QStringLiteral("d"), QDate(2026, 1, 1).addDays(r % 7))
                .bind(QStringLiteral("sh"), 100 * (r % 5))
                .exec();
        tx.commit();
    }
    QStringList whole;
    for (Query q = AccountSheets(db).positions(1000); q.next();)
        whole << q.text(QStringLiteral("Beleg_Nr"));
    ASSERT_EQ(whole.size(), rows);

    AccountSheetsModel m{GridErrorReporter()};
    m.setHeldLimit(2 * AccountSheetsModel::PageSize);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Query accounts = AccountSheets(db).qryFilter();
    const auto page = [&db](bool backwards) {
        return AccountSheetsModel::PageQuery([&db, backwards](int nr, const std::optional<AccountSheets::PositionCursor>& from, int limit) {
            return AccountSheets(db).positionPage(nr, std::nullopt, from, limit, std::nullopt, backwards);
        });
    };
    m.load(accounts, page(false), page(true), [&db](int nr) { return AccountSheets(db).positionCount(nr); });
    ASSERT_EQ(m.accountCount(), 1);
    const QModelIndex account = m.index(0, 0);
    if (m.positionsHeld(0) == 0)
        m.fetchMore(account);
    // The rows held are whole[first, first + held), in order.
    const auto heldStretch = [&]() -> int {
        const int held = m.positionsHeld(0);
        const int first = int(whole.indexOf(m.positionValue(0, 0, QStringLiteral("Beleg_Nr")).toString()));
        EXPECT_GE(first, 0);
        EXPECT_LE(first + held, rows);
        for (int r = 0; r < held && first >= 0 && first + r < rows; ++r)
            EXPECT_EQ(m.positionValue(0, r, QStringLiteral("Beleg_Nr")).toString(), whole[first + r]) << "held row " << r;
        EXPECT_EQ(m.rowCount(account), held + 1) << "and the caption row";
        return first;
    };
    EXPECT_EQ(m.positionCount(0), rows);
    EXPECT_EQ(m.positionsHeld(0), AccountSheetsModel::PageSize) << "counted without reading";

    // Down to the end: never more than the limit held, the last row of the list reached.
    EXPECT_FALSE(m.canFetchEarlier(0));
    for (int guard = 0; m.canReadOn(0) && guard < 100; ++guard) {
        m.readOn(0);
        ASSERT_LE(m.positionsHeld(0), m.heldLimit());
    }
    EXPECT_EQ(heldStretch() + m.positionsHeld(0), rows);
    ASSERT_TRUE(m.canFetchEarlier(0));

    // Back up to the start: the rows let go of come again, and the end goes.
    for (int guard = 0; m.canFetchEarlier(0) && guard < 100; ++guard) {
        m.fetchEarlier(0);
        ASSERT_LE(m.positionsHeld(0), m.heldLimit());
    }
    EXPECT_EQ(heldStretch(), 0);
    ASSERT_TRUE(m.canReadOn(0));

    // End: the last page alone, read backwards; nothing more after it, the rows before it readable.
    ASSERT_TRUE(m.readLast(0));
    EXPECT_EQ(m.positionsHeld(0), AccountSheetsModel::PageSize);
    EXPECT_EQ(heldStretch(), rows - AccountSheetsModel::PageSize);
    EXPECT_FALSE(m.canReadOn(0));
    EXPECT_TRUE(m.canFetchEarlier(0));
    EXPECT_FALSE(m.readLast(0)) << "the end is held already";
    m.fetchEarlier(0);
    EXPECT_EQ(heldStretch() + m.positionsHeld(0), rows);
}
