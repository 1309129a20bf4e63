/*
 * Tests of what the open-item tree model and the account sheets model do when a database read
 * fails. The failure is forced by renaming a table away and back. A load that the caller starts
 * throws DbError to that caller, keeps the rows shown, and leaves the begin and end reset signals
 * balanced. A read that the view starts (sorting, filtering, a footer sum, paging) is reported to
 * the reporter the model was built with, prefixed "DB Error! ". The program's own UI messages stay
 * empty. QAbstractItemModelTester checks each model's consistency throughout.
 */
#include "data/Db.h"
#include "evaluations/AccountSheets.h"
#include "evaluations/ui/AccountSheetsModel.h"
#include "ledger/OpenItems.h"
#include "partners/ui/OpenItemTreeModel.h"
#include "support/TestBooks.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// A model whose read fails keeps the rows it showed, and never leaves its views
// in a reset that was announced but not finished.
namespace {
struct ResetCounts {
    // Spies on both reset signals. It is created after the first load, so only resets after that
    // are counted.
    explicit ResetCounts(QAbstractItemModel& m) : begun(&m, &QAbstractItemModel::modelAboutToBeReset), ended(&m, &QAbstractItemModel::modelReset) {}
    QSignalSpy begun;
    QSignalSpy ended;
};
}  // namespace

TEST(GridModelRead, AFailedReadLeavesTheRowsShownAndNoResetOpen)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Read"));
    Connection& db = App().UniDBConnection1;
    db.execScript(QStringLiteral(
        "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) VALUES (100100, 'Customer', 'CHF'), (100200, 'Other', 'CHF');"
        "INSERT INTO DEBITOREN_OP (OP_Nr, Debitor_Nr, Beleg, OffenerBetrag, OffenerBasisBetrag) VALUES (1, 100100, 'R-1', 10000, 10000);"));

    {
        SCOPED_TRACE("open items");
        QStringList reported;
        OpenItemTreeModel model(PartnerSide::Customer, [&reported](const QString& e) { reported << e; });
        // Fatal mode stops the test at the first inconsistency the tester finds in the model.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.load(db);
        ASSERT_EQ(model.partnerCount(), 2);
        ResetCounts resets(model);
        // With the table renamed, the next query fails. It is renamed back before the checks so
        // that the later load can succeed.
        db.exec(QStringLiteral("ALTER TABLE DEBITOREN_OP RENAME TO DEBITOREN_OP_AWAY"));
        EXPECT_THROW(model.load(db), DbError);
        db.exec(QStringLiteral("ALTER TABLE DEBITOREN_OP_AWAY RENAME TO DEBITOREN_OP"));
        // Equal counts mean that any reset the failed load began was also ended.
        EXPECT_EQ(resets.begun.count(), resets.ended.count());
        EXPECT_EQ(model.partnerCount(), 2);
        EXPECT_EQ(model.itemCount(), 1);
        model.load(db);
        // The successful reload ends exactly one reset, so the failed load ended none and, by the
        // equal counts, began none.
        EXPECT_EQ(resets.ended.count(), 1);
        // Failed loads are thrown to the caller, so the constructor's reporter gets nothing.
        EXPECT_TRUE(reported.isEmpty()) << "a failed load is the caller's to report";
    }
    {
        SCOPED_TRACE("account sheets");
        AccountSheetsModel model{GridErrorReporter()};
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Each account's positions are read with a query that returns no rows, so only the account
        // rows are loaded.
        auto none = [&db](int) { return Query(db, QStringLiteral("SELECT * FROM KONTOPOSITION WHERE 0")); };
        Query all(db, QStringLiteral("SELECT * FROM KONTO WHERE Konto_Nr > 0 ORDER BY Konto_Nr"));
        model.load(all, none);
        const int accounts = model.accountCount();
        ASSERT_GT(accounts, 2);
        ResetCounts resets(model);
        // The third account's row fails while it is read (abs() of the smallest integer overflows).
        Query failing(db, QStringLiteral("SELECT k.*, CASE WHEN k.Konto_Nr = (SELECT Konto_Nr FROM KONTO WHERE Konto_Nr > 0 "
                                         "ORDER BY Konto_Nr LIMIT 1 OFFSET 2) THEN abs(-9223372036854775807 - 1) END AS Fails "
                                         "FROM KONTO k WHERE k.Konto_Nr > 0 ORDER BY k.Konto_Nr"));
        EXPECT_THROW(model.load(failing, none), DbError);
        EXPECT_EQ(resets.begun.count(), resets.ended.count());
        // The accounts read before the failing row are not kept; the earlier full list stays.
        EXPECT_EQ(model.accountCount(), accounts);
    }
}

// A read that the view asks for (a new order, a footer sum) has no caller to
// catch its failure: the open-item model tells the reporter it was made with,
// and the program's own message box hears nothing of it.
TEST(GridModelRead, TheOpenItemModelTellsItsOwnReporterOfAFailedRead)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Reported"));
    Connection& db = App().UniDBConnection1;
    db.execScript(QStringLiteral(
        "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung) VALUES (200100, 'Supplier', 'CHF');"
        "INSERT INTO KREDITOREN_OP (OP_Nr, Kreditor_Nr, Beleg, OffenerBetrag, OffenerBasisBetrag) VALUES (1, 200100, 'R-1', 10000, 10000);"));
    QStringList reported;
    OpenItemTreeModel model(PartnerSide::Supplier, [&reported](const QString& e) { reported << e; });
    model.load(db);
    ASSERT_EQ(model.itemCount(), 1);
    int money = -1;
    // Finds the first Money column, used for the filter and the footer sum.
    for (size_t c = 0; c < model.columns().size(); ++c)
        if (model.columns()[c].kind == ColumnKind::Money && money < 0)
            money = int(c);
    ASSERT_GE(money, 0);

    db.exec(QStringLiteral("ALTER TABLE KREDITOREN_OP RENAME TO KREDITOREN_OP_AWAY"));
    // Sorting reads the rows again; that read fails and is reported once.
    model.sort(1, Qt::DescendingOrder);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("DB Error! "))) << reported[0].toStdString();
    EXPECT_EQ(model.itemCount(), 1) << "the rows shown stay";
    // A filter read while the table is back, its footer sum asked for while it is away.
    db.exec(QStringLiteral("ALTER TABLE KREDITOREN_OP_AWAY RENAME TO KREDITOREN_OP"));
    // The filter's read succeeds while the table is back, so no new report is added.
    model.setColumnFilters({{money, QStringLiteral("100")}});
    ASSERT_EQ(reported.size(), 1);
    db.exec(QStringLiteral("ALTER TABLE KREDITOREN_OP RENAME TO KREDITOREN_OP_AWAY"));
    // A failed sum comes back as nullopt and adds the second report.
    EXPECT_FALSE(model.columnSum(money).has_value());
    EXPECT_EQ(reported.size(), 2);
    db.exec(QStringLiteral("ALTER TABLE KREDITOREN_OP_AWAY RENAME TO KREDITOREN_OP"));
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join(QLatin1Char('|')).toStdString();
}

// The account sheets read an account's rows when the view opens it, scrolls on
// or back, or goes to its end: a failed read of each tells the model's own
// reporter, the rows held stay, and the program's message box hears nothing.
TEST(GridModelRead, TheAccountSheetsModelTellsItsOwnReporterOfAFailedRead)
{
    TestEnv env;
    env.createBooks(QStringLiteral("SheetsReported"));
    Connection& db = App().UniDBConnection1;
    // Three pages of rows, so reading on, reading back and going to the end each need another
    // page. Dates repeat every nine rows.
    const int rows = 3 * AccountSheetsModel::PageSize;
    {
        Transaction tx(db);
        Query ins(db, QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Beleg_Nr, BelegDatum, SH, SHBasis) VALUES (1000, :b, :d, 100, 100)"));
        for (int r = 0; r < rows; ++r)
            ins.bind(QStringLiteral("b"), QStringLiteral("S-%1").arg(r)).bind(QStringLiteral("d"), QDate(2026, 1, 1).addDays(r % 9)).exec();
        tx.commit();
    }
    // Builds a page query that reads positions forward, or backward when backwards is set.
    const auto page = [&db](bool backwards) {
        return AccountSheetsModel::PageQuery([&db, backwards](int nr, const std::optional<AccountSheets::PositionCursor>& from, int limit) {
            return AccountSheets(db).positionPage(nr, std::nullopt, from, limit, std::nullopt, backwards);
        });
    };
    struct Case {
        const char* name;
        std::function<void(AccountSheetsModel&)> before;  // with the table there
        std::function<void(AccountSheetsModel&)> read;    // with the table away
    };
    // Fetches the first page of the single account row.
    const auto open = [](AccountSheetsModel& m) { m.fetchMore(m.index(0, 0)); };
    // Each case prepares the model with the table present, then makes one read while the table is
    // away.
    const Case cases[] = {
        {"opening", [](AccountSheetsModel&) {}, open},
        {"reading on", open, [](AccountSheetsModel& m) { m.readOn(0); }},
        {"reading back",
         [open](AccountSheetsModel& m) {
             open(m);
             while (m.canReadOn(0))
                 m.readOn(0);
         },
         [](AccountSheetsModel& m) { m.fetchEarlier(0); }},
        {"End", open, [](AccountSheetsModel& m) { m.readLast(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList reported;
        AccountSheetsModel m([&reported](const QString& e) { reported << e; });
        m.setHeldLimit(2 * AccountSheetsModel::PageSize);
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        Query accounts = AccountSheets(db).qryFilter();
        // The model gets the accounts, forward and backward page queries and a per-account count.
        m.load(accounts, page(false), page(true), [&db](int nr) { return AccountSheets(db).positionCount(nr); });
        ASSERT_EQ(m.accountCount(), 1);
        c.before(m);
        // The held count and the first value are taken before the failure, to check afterwards
        // that nothing was dropped or replaced.
        const int held = m.positionsHeld(0);
        const QVariant first = m.positionValue(0, 0, QStringLiteral("Beleg_Nr"));
        db.exec(QStringLiteral("ALTER TABLE KONTOPOSITION RENAME TO KONTOPOSITION_AWAY"));
        c.read(m);
        db.exec(QStringLiteral("ALTER TABLE KONTOPOSITION_AWAY RENAME TO KONTOPOSITION"));
        // Exactly one report per failed read, whichever read it was.
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].startsWith(QStringLiteral("DB Error! "))) << reported[0].toStdString();
        EXPECT_EQ(m.positionsHeld(0), held) << "the rows held stay";
        EXPECT_EQ(m.positionValue(0, 0, QStringLiteral("Beleg_Nr")), first);
    }
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join(QLatin1Char('|')).toStdString();
}
