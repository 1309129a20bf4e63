/*
 * Tests budget rows kept for each month of a period. DevelopedBudgets spreads a BudgetDevelopment
 * over a number of rows, and DevelopBudgets writes the result onto an account's rows.
 * FillBudgetActuals sums the postings of each month into VALUE, and WriteTypedBudget stores one
 * typed amount. The fixture builds small books, writes rows with BudgetRowWriter over
 * BudgetMonths, adds postings straight into KONTOPOSITION and reads rows back in ID order. Refused
 * and failed writes must leave every row as it was.
 */
#include "books/BudgetMonths.h"
#include "books/BudgetRows.h"
#include "evaluations/Budgets.h"
#include "support/SmallBooks.h"

#include <gtest/gtest.h>

namespace {
// The parsed optional is dereferenced unchecked, so only valid amount texts belong here.
Money chf(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// Two decimals, so rows are compared in cents; 1155.625, for example, appears as 1155.62.
QStringList moneyTexts(const std::vector<Money>& values)
{
    QStringList out;
    for (Money m : values)
        out << m.toString(2);
    return out;
}

class BudgetsTest : public ::testing::Test {
protected:
    void SetUp() override { MakeSmallBooks(env); }
    Connection& db() { return App().UniDBConnection1; }

    // Writes one row per month from von to bis for the account.
    void budgetRows(int account, QDate von, QDate bis)
    {
        BudgetRowWriter(db()).write(account, BudgetMonths(von, bis));
    }
    // Adds one posting of the amount on the date to the account; FillBudgetActuals sums these.
    void ledger(int account, const char* date, const char* amount)
    {
        db().exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, BelegDatum, SHBasis) VALUES (:k, :d, :a)"),
                  {{QStringLiteral("k"), account}, {QStringLiteral("d"), QString::fromLatin1(date)}, {QStringLiteral("a"), chf(amount)}});
    }
    // "YEAR MONTH BUDGET VALUE" of an account's rows in the order they were made.
    QStringList rows(int account, const char* columns = "YEAR || ' ' || MONTH || ' ' || VALUE")
    {
        QStringList out;
        // columns is placed in the SQL as an expression, so callers can pick other columns. VALUE
        // comes out as stored, so 15 reads as 150000.
        Query q(db(), QStringLiteral("SELECT %1 AS R FROM BUDGET WHERE ACCOUNT_ID = :a ORDER BY ID").arg(QLatin1String(columns)));
        q.bind(QStringLiteral("a"), account);
        while (q.next())
            out << q.text(QStringLiteral("R"));
        return out;
    }
    QStringList budgets(int account)
    {
        QStringList out;
        // BUDGET is read as Money and shown with two decimals.
        Query q(db(), QStringLiteral("SELECT BUDGET FROM BUDGET WHERE ACCOUNT_ID = :a ORDER BY ID"));
        q.bind(QStringLiteral("a"), account);
        while (q.next())
            out << q.money(QStringLiteral("BUDGET")).toString(2);
        return out;
    }

    TestEnv env;
};
}  // namespace

TEST(BudgetDevelopmentTest, ModesGiveTheirRowsInExactMoney)
{
    using D = BudgetDevelopment;
    // The FinalValue rows match a step of (final − start) / (n − 1) rounded to the cent. From 100
    // to 200 over 12 rows, 100 / 11 gives 9.09, so row 2 is 109.09 and row 12 is 100 + 11 × 9.09 =
    // 199.99; downwards the last row is 200 − 99.99 = 100.01. Percentage adds 10 % of the start
    // each row (1000, 1100, 1200), while Exponential grows from the previous row (1100 × 1.1 =
    // 1210).
    struct Case {
        D::Mode mode;
        const char *start, *final, *percent;
        int n;
        QStringList want;  // first rows and, after "..", the last one
    } const cases[] = {
        {D::FinalValue, "100", "200", "0", 12, {"100.00", "109.09", "118.18", "..", "199.99"}},
        {D::FinalValue, "200", "100", "0", 12, {"200.00", "190.91", "..", "100.01"}},
        {D::FinalValue, "100", "200", "0", 2, {"100.00", "200.00"}},
        // One row has no step: it takes the starting value.
        {D::FinalValue, "100", "200", "0", 1, {"100.00"}},
        {D::Percentage, "1000", "0", "10", 3, {"1000.00", "1100.00", "1200.00"}},
        {D::Exponential, "1000", "0", "10", 3, {"1000.00", "1100.00", "1210.00"}},
        // 1,155.625 rounds to the even cent; the growth goes on from the four-decimal value.
        {D::Exponential, "1000", "0", "7.5", 3, {"1000.00", "1075.00", "1155.62"}},
        {D::Exponential, "1000", "0", "7.5", 4, {"1000.00", "1075.00", "1155.62", "1242.30"}},
        // An increment of 0.025 rounds to the even cent.
        {D::Percentage, "0.05", "0", "50", 2, {"0.05", "0.07"}},
    };
    for (const Case& c : cases) {
        const D d{c.mode, chf(c.start), chf(c.final), chf(c.percent)};
        const QStringList got = moneyTexts(DevelopedBudgets(d, c.n));
        // The size is checked first, so mid() and last() below work on the whole list.
        ASSERT_EQ(got.size(), c.n) << c.start << " " << c.n;
        QStringList shown;
        // When want holds ".." at index dots, only the first dots rows and the last row are
        // compared. Index 3, for example, compares rows 1 to 3 and row 12.
        const int dots = int(c.want.indexOf(QStringLiteral("..")));
        if (dots < 0)
            shown = got;
        else
            shown = got.mid(0, dots) << QStringLiteral("..") << got.last();
        EXPECT_EQ(shown, c.want) << c.start << " -> " << c.final << " " << c.percent << " % over " << c.n;
    }
}

TEST_F(BudgetsTest, DevelopmentWritesTheAccountsRowsInTheirOrderOrRefusesWithNothingWritten)
{
    // 6000 gets twelve monthly rows and 4000 gets three; developing 6000 must leave the budgets of
    // 4000 as they were.
    budgetRows(6000, QDate(2026, 1, 1), QDate(2026, 12, 31));
    budgetRows(4000, QDate(2026, 1, 1), QDate(2026, 3, 31));
    const QStringList untouched = budgets(4000);

    // An empty string means the development was written.
    EXPECT_EQ(DevelopBudgets(db(), 6000, {BudgetDevelopment::FinalValue, chf("100"), chf("200"), Money()}), QString());
    const QStringList developed = budgets(6000);
    ASSERT_EQ(developed.size(), 12);
    EXPECT_EQ(developed.first(), QStringLiteral("100.00"));
    EXPECT_EQ(developed.last(), QStringLiteral("199.99"));
    EXPECT_EQ(budgets(4000), untouched);

    struct Refusal {
        BudgetDevelopment d;
        QString message;
    } const refusals[] = {
        {{BudgetDevelopment::FinalValue, Money(), chf("200"), Money()}, QStringLiteral("Please enter the data!")},
        {{BudgetDevelopment::FinalValue, chf("100"), Money(), Money()}, QStringLiteral("Please enter the data!")},
        {{BudgetDevelopment::Percentage, chf("100"), Money(), Money()}, QStringLiteral("Please enter the percentage!")},
        {{BudgetDevelopment::Exponential, chf("100"), Money(), Money()}, QStringLiteral("Please enter the percentage!")},
        // Twelve rows doubling from 900 billion leave the range of amounts long before the last.
        {{BudgetDevelopment::Exponential, chf("900000000000"), Money(), chf("100")}, MoneyTooLargeMessage()},
        {{BudgetDevelopment::FinalValue, chf("-900000000000000"), chf("900000000000000"), Money()}, MoneyTooLargeMessage()},
    };
    // Each refusal must return its message and leave the rows exactly as the successful
    // development left them.
    for (const Refusal& r : refusals) {
        EXPECT_EQ(DevelopBudgets(db(), 6000, r.d), r.message);
        EXPECT_EQ(budgets(6000), developed) << r.message.toStdString();
    }
    // An account without budget rows gets nothing and no message.
    EXPECT_EQ(DevelopBudgets(db(), 1000, {BudgetDevelopment::Percentage, chf("1"), Money(), chf("5")}), QString());
}

TEST_F(BudgetsTest, AFailingRowWriteLeavesEveryRowAsItWas)
{
    budgetRows(6000, QDate(2026, 1, 1), QDate(2026, 12, 31));
    // A first development gives the rows growing budgets, so an undone update shows in the
    // comparison.
    ASSERT_EQ(DevelopBudgets(db(), 6000, {BudgetDevelopment::Percentage, chf("50"), Money(), chf("10")}), QString());
    const QStringList before = budgets(6000);
    const QString ids = db().scalar(QStringLiteral("SELECT group_concat(ID) FROM (SELECT ID FROM BUDGET WHERE ACCOUNT_ID = 6000 ORDER BY ID)"))
                            .toVariant()
                            .toString();
    // Each row in turn, first to last, is made the failing one. DevelopBudgets must throw DbError
    // and also undo the updates it already made to earlier rows.
    for (const QString& id : ids.split(QLatin1Char(','))) {
        db().exec(QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE ON BUDGET WHEN NEW.ID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .arg(id));
        EXPECT_THROW(DevelopBudgets(db(), 6000, {BudgetDevelopment::FinalValue, chf("1"), chf("2"), Money()}), DbError) << id.toStdString();
        EXPECT_EQ(budgets(6000), before) << id.toStdString();
        // Dropped each round, so the next trigger can take the same name.
        db().exec(QStringLiteral("DROP TRIGGER fail"));
    }
}

TEST_F(BudgetsTest, ActualsFillEachMonthOfThePeriodInItsOwnYear)
{
    struct Case {
        QDate von, bis;
        std::vector<std::pair<const char*, const char*>> postings;  // on 6000
        QStringList want;  // rows of 6000 that are not 0
        int zeroRows;      // rows of the period at 0
    } const cases[] = {
        // July to June: each half in its own year; the day after the period is left out.
        {QDate(2025, 7, 1), QDate(2026, 6, 30),
         {{"2025-07-01", "10"}, {"2025-07-31", "5"}, {"2025-12-31", "7.25"}, {"2026-01-01", "3"}, {"2026-06-30", "1"}, {"2026-07-01", "99"}},
         {"2025 July 150000", "2025 December 72500", "2026 January 30000", "2026 June 10000"}, 8},
        // 29 February of a leap year belongs to February.
        {QDate(2028, 1, 1), QDate(2028, 12, 31), {{"2028-02-29", "4"}, {"2028-03-01", "2"}}, {"2028 February 40000", "2028 March 20000"}, 10},
        // A period starting inside a month sums the whole month.
        {QDate(2026, 3, 15), QDate(2026, 4, 30), {{"2026-03-01", "8"}, {"2026-04-30", "-2"}}, {"2026 March 80000", "2026 April -20000"}, 0},
    };
    for (const Case& c : cases) {
        // Each case starts with no budget rows and no postings.
        db().exec(QStringLiteral("DELETE FROM BUDGET"));
        db().exec(QStringLiteral("DELETE FROM KONTOPOSITION"));
        budgetRows(6000, c.von, c.bis);
        budgetRows(3000, c.von, c.bis);  // revenue: never an expense account's actuals
        // Setting 990000 on every row shows which rows were rewritten: months of 6000 without
        // postings must come back as 0, while the rows of 3000 must keep 990000.
        db().exec(QStringLiteral("UPDATE BUDGET SET VALUE = 990000"));  // stale amounts are replaced
        for (const auto& [date, amount] : c.postings) {
            ledger(6000, date, amount);
            ledger(3000, date, amount);
            // 4000 has no budget rows, so its postings must land nowhere.
            ledger(4000, date, "1000");  // another expense account
        }
        // In the first case July sums 10 + 5 = 15, stored as 150000, and the 99 on 2026-07-01 lies
        // after the period. Twelve months with four of them posted leave 8 rows at 0.
        FillBudgetActuals(db(), c.von, c.bis);
        QStringList nonZero;
        int zeros = 0;
        for (const QString& r : rows(6000))
            r.endsWith(QStringLiteral(" 0")) ? void(++zeros) : void(nonZero << r);
        EXPECT_EQ(nonZero, c.want) << c.von.toString().toStdString();
        EXPECT_EQ(zeros, c.zeroRows) << c.von.toString().toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM BUDGET WHERE ACCOUNT_ID = 3000 AND VALUE <> 990000")).toVariant().toInt(), 0);
    }
}

TEST_F(BudgetsTest, APeriodOverThreeYearsGetsNoActuals)
{
    budgetRows(6000, QDate(2026, 1, 1), QDate(2026, 12, 31));
    db().exec(QStringLiteral("UPDATE BUDGET SET VALUE = 10000"));
    ledger(6000, "2026-05-05", "70");
    // December 2025 to January 2027 touches three calendar years; every VALUE must stay 10000,
    // even May 2026 with its posting.
    FillBudgetActuals(db(), QDate(2025, 12, 1), QDate(2027, 1, 31));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM BUDGET WHERE VALUE <> 10000")).toVariant().toInt(), 0);
}

TEST_F(BudgetsTest, TypedBudgetsAreAmountsOrRefused)
{
    // A single January row. Every case writes that same row, so a refusal must leave what the last
    // accepted case stored.
    budgetRows(6000, QDate(2026, 1, 1), QDate(2026, 1, 31));
    const std::int64_t id = db().scalar(QStringLiteral("SELECT ID FROM BUDGET")).toVariant().toLongLong();
    // Accepted forms include an apostrophe as thousands mark and a comma as decimal mark; an empty
    // entry stores 0.
    struct Case {
        const char* typed;
        QString message;
        const char* stored;
    } const cases[] = {
        {"1'234.50", QString(), "1234.50"},
        {"12,5", QString(), "12.50"},
        {"ten", QStringLiteral("'ten' is not a valid amount: \"t\" is no part of an amount"), "12.50"},
        // Never read as another number: these once stored 123.00 and 125.00.
        {"1,2,3", QStringLiteral("'1,2,3' is not a valid amount: more than one decimal mark"), "12.50"},
        {"12..5", QStringLiteral("'12..5' is not a valid amount: more than one decimal mark"), "12.50"},
        {"99999999999999999999", MoneyTooLargeMessage(), "12.50"},
        {"", QString(), "0.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteTypedBudget(db(), id, QString::fromLatin1(c.typed)), c.message) << c.typed;
        EXPECT_EQ(budgets(6000), QStringList{QString::fromLatin1(c.stored)}) << c.typed;
    }
}
