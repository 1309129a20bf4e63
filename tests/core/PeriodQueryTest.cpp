/*
 * Tests the period calculations and the PeriodQuery dialog for balance sheet, profit, balance list
 * and VAT. Free tests check the days and titles of months and quarters and the choice of year. The
 * fixture builds small books with the March bookings and one extra customer row. query() creates a
 * dialog whose hooks record label texts and page switches. Tests call bOKClick with a PeriodChoice
 * and then read the scratch sum columns of KONTO, the application's filter title and report
 * source, and the VATCALC table.
 */
#include "data/BooksState.h"
#include "data/DataModule.h"
#include "evaluations/PeriodQuery.h"
#include "support/LedgerBooks.h"

#include <gtest/gtest.h>
#include <map>

namespace {
Money chf(double v) { return Money::fromDouble(v); }

// Reads one raw integer column of an account's KONTO row as Money. The column name is put into the
// SQL text and the account number is bound as a parameter.
Money scratch(int konto, const char* column)
{
    return Money::fromRaw(App()
                              .UniDBConnection1
                              .scalar(QStringLiteral("SELECT %1 FROM KONTO WHERE Konto_Nr = :k").arg(QLatin1String(column)),
                                      {{QStringLiteral("k"), konto}})
                              .toVariant()
                              .toLongLong());
}

// The fields are mode, month, quarter and year. monthOf fixes the quarter at 1 and quarterOf fixes
// the month at 1. An empty year is used to provoke the refusal.
PeriodChoice monthOf(int month, const char* year = "2026") { return {PeriodMode::Months, month, 1, QString::fromLatin1(year)}; }
PeriodChoice quarterOf(int q, const char* year = "2026") { return {PeriodMode::Quarters, 1, q, QString::fromLatin1(year)}; }
// The whole span carries no year.
PeriodChoice whole() { return {PeriodMode::WholeSpan, 1, 1, QString()}; }

// Books with the March bookings and a personal account's row
//   B5 20.03. Customer 10100               10.00 (only the customer's row)
class PeriodQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSmallBooks(env);
        WriteMarchBookings();
        // Only the customer's side is written: 100000 raw units on account 10100, with no counter
        // row.
        App().UniDBConnection1.exec(QStringLiteral(
            "INSERT INTO KONTOPOSITION (Konto_Nr, BelegDatum, Beleg_Nr, SollBasis, SHBasis) VALUES (10100, '2026-03-20', 'B5', 100000, 100000)"));
    }

    PeriodQuery query(PeriodKind kind)
    {
        PeriodQuery::Hooks hooks;
        // Keeps the last text written to each label for the whole test.
        hooks.setLabel = [this](const QString& l, const QString& t) { labels[l] = t; };
        hooks.switchPage = [this](const PeriodPage& p) { pages.push_back(p); };
        // Hooks are given before FormShow runs, so labels and pages set while showing are recorded
        // too.
        PeriodQuery q(App(), kind, hooks);
        q.FormShow();
        return q;
    }

    TestEnv env;
    std::map<QString, QString> labels;
    std::vector<PeriodPage> pages;
};
}  // namespace

TEST(PeriodRangeTest, MonthsAndQuartersCoverTheirDaysInclusive)
{
    struct Case {
        PeriodRange got;
        QDate von, bis;
        const char* title;
    } const cases[] = {
        {Period::month(2025, 3), {2025, 3, 1}, {2025, 3, 31}, "March 2025"},
        {Period::month(2028, 2), {2028, 2, 1}, {2028, 2, 29}, "February 2028"},
        {Period::month(2025, 2), {2025, 2, 1}, {2025, 2, 28}, "February 2025"},
        {Period::month(2024, 2), {2024, 2, 1}, {2024, 2, 29}, "February 2024"},
        // The calendar, not "divisible by four": 2100 is no leap year.
        {Period::month(2100, 2), {2100, 2, 1}, {2100, 2, 28}, "February 2100"},
        {Period::month(2026, 12), {2026, 12, 1}, {2026, 12, 31}, "December 2026"},
        {Period::quarter(2025, 1), {2025, 1, 1}, {2025, 3, 31}, "1.Quarter 2025"},
        {Period::quarter(2025, 2), {2025, 4, 1}, {2025, 6, 30}, "2.Quarter 2025"},
        {Period::quarter(2025, 3), {2025, 7, 1}, {2025, 9, 30}, "3.Quarter 2025"},
        {Period::quarter(2025, 4), {2025, 10, 1}, {2025, 12, 31}, "4.Quarter 2025"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.Von, c.von) << c.title;
        EXPECT_EQ(c.got.Bis, c.bis) << c.title;
        EXPECT_EQ(c.got.title, QString::fromLatin1(c.title));
    }
}

// The year box lists today's year first, then the period's first year if it differs. The default
// is today's year when today lies in the period, and otherwise the period's first year.
TEST(PeriodRangeTest, TheYearBoxHoldsThePeriodsYearsAndTheCurrentYear)
{
    struct Case {
        QDate von, bis, today;
        QStringList years;
        const char* chosen;
    } const cases[] = {
        {{2026, 1, 1}, {2026, 12, 31}, {2026, 12, 16}, {"2026"}, "2026"},
        // A period not starting in January spans two years; today lies in it.
        {{2025, 7, 1}, {2026, 6, 30}, {2026, 2, 1}, {"2026", "2025"}, "2026"},
        // Today after the period: the period's first year is chosen.
        {{2025, 7, 1}, {2026, 6, 30}, {2026, 12, 16}, {"2026", "2025"}, "2025"},
        {{2024, 1, 1}, {2024, 12, 31}, {2026, 12, 16}, {"2026", "2024"}, "2024"},
    };
    for (const Case& c : cases) {
        TAktBuchhaltung b;
        b.Von = c.von;
        b.Bis = c.bis;
        EXPECT_EQ(Period::years(b, c.today), c.years) << c.chosen;
        EXPECT_EQ(Period::defaultYear(b, c.today), QString::fromLatin1(c.chosen));
    }
}

TEST_F(PeriodQueryTest, WholeSpanRunsFromTheDayBeforeTheFirstToTheDayAfterTheLastDocument)
{
    App().UniDBConnection1.exec(QStringLiteral("DELETE FROM BUCHUNG"));
    WriteBooking(QDate(2026, 3, 5), 1000, 2800, chf(1), QStringLiteral("W1"));
    WriteBooking(QDate(2026, 11, 20), 1000, 2800, chf(1), QStringLiteral("W2"));
    // The range widens the first and last document dates by one day: 2026-03-05 gives 03-04 and
    // 2026-11-20 gives 11-21.
    const auto r = Period::wholeSpan(App().dm(), QStringLiteral("t"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Von, QDate(2026, 3, 4));
    EXPECT_EQ(r->Bis, QDate(2026, 11, 21));
}

// SummeBasisMonatPM flips the sign of liabilities in the balance sheet (2800: 100 to -100) and of
// account 4000 in the profit query (80 to -80). The balance list keeps both columns equal, and
// 10100 stays at zero there despite its March row.
TEST_F(PeriodQueryTest, EachDialogWritesItsColumnsWithItsSigns)
{
    // Konto_Nr -> {SummeBasisMonat, SummeBasisMonatPM} after a March query.
    struct Case {
        PeriodKind kind;
        std::map<int, std::pair<double, double>> sums;
    } const cases[] = {
        {PeriodKind::BalanceSheet,
         {{1000, {20, 20}}, {1020, {50, 50}}, {2800, {100, -100}}, {2000, {0, 0}}, {4000, {0, 0}}, {3000, {0, 0}}}},
        {PeriodKind::Profit, {{4000, {80, -80}}, {3000, {50, 50}}, {6000, {0, 0}}, {1000, {0, 0}}}},
        {PeriodKind::BalanceList,
         {{1000, {20, 20}}, {2800, {100, 100}}, {4000, {80, 80}}, {3000, {50, 50}}, {6000, {0, 0}}, {10100, {0, 0}}}},
    };
    for (const Case& c : cases) {
        PeriodQuery q = query(c.kind);
        ASSERT_TRUE(q.bOKClick(monthOf(3))) << int(c.kind);
        EXPECT_FALSE(q.ExitDlg);
        for (const auto& [konto, s] : c.sums) {
            EXPECT_EQ(scratch(konto, "SummeBasisMonat"), chf(s.first)) << int(c.kind) << " " << konto;
            EXPECT_EQ(scratch(konto, "SummeBasisMonatPM"), chf(s.second)) << int(c.kind) << " " << konto;
        }
    }
    // Debit and credit only from the balance list; the last query was the balance list.
    EXPECT_EQ(scratch(1000, "SummeBasisSoll"), chf(100));
    EXPECT_EQ(scratch(1000, "SummeBasisHaben"), chf(80));
    EXPECT_EQ(scratch(10100, "SummeBasisSoll"), Money());
}

TEST_F(PeriodQueryTest, TheBalanceSheetBalancesWithThePeriodsResult)
{
    PeriodQuery q = query(PeriodKind::BalanceSheet);
    ASSERT_TRUE(q.bOKClick(monthOf(3)));
    const AccountTotals t = ReadAccountTotals(App().UniDBConnection1, true);
    const Money result = ProfitOfRange(App().UniDBConnection1, q.range);
    // The assets are 20 on 1000 plus 50 on 1020, which makes 70 = 100 − 30: liabilities plus the
    // March result.
    EXPECT_EQ(t.assets, chf(70));
    EXPECT_EQ(t.liabilities, chf(100));
    EXPECT_EQ(result, chf(-30));
    EXPECT_EQ(t.assets, t.liabilities + result);

    PeriodQuery p = query(PeriodKind::Profit);
    ASSERT_TRUE(p.bOKClick(monthOf(5)));
    const AccountTotals pt = ReadAccountTotals(App().UniDBConnection1, true);
    // May has only the expense of 30, so its result is also -30.
    EXPECT_EQ(pt.expenses, chf(30));
    EXPECT_EQ(pt.revenue, Money());
    EXPECT_EQ(ProfitOfRange(App().UniDBConnection1, p.range), chf(-30));
}

TEST_F(PeriodQueryTest, TitlesLabelsAndHandOverValuesFollowTheDialog)
{
    struct Case {
        PeriodKind kind;
        PeriodChoice choice;
        const char* label;       // nullptr: no label written
        const char* labelText;
        const char* filterTitle;
        const char* reportSource;
    } const cases[] = {
        {PeriodKind::BalanceSheet, monthOf(3), "cxLabel5", "March 2026", "March 2026", "b"},
        {PeriodKind::BalanceSheet, quarterOf(1), "cxLabel5", "1.Quarter 2026", "1.Quarter 2026", "b"},
        {PeriodKind::BalanceSheet, whole(), "cxLabel5", "The whole period", "The whole period", "b"},
        {PeriodKind::Profit, monthOf(5), "cxLabel7", "May 2026", "May 2026", "b"},
        {PeriodKind::Profit, whole(), "cxLabel7", "Entire booking period", "Entire booking period", "b"},
        {PeriodKind::BalanceList, quarterOf(1), "cxLabel7", "1.Quarter 2026", "1.Quarter 2026", "b"},
        {PeriodKind::BalanceList, whole(), nullptr, "", "Whole time span", "a"},
        {PeriodKind::Vat, whole(), "lFilterVAT", "All booking period", "unchanged", "unchanged"},
    };
    // The VAT booking gives the VAT dialog data for its whole-period case.
    AddTaxAccounts();
    WriteBooking(QDate(2026, 3, 10), 1170, 1000, chf(8.1), QStringLiteral("V1"));
    for (const Case& c : cases) {
        labels.clear();
        // Reset to a marker before every case, so a dialog that leaves these values alone shows
        // "unchanged".
        App().AktFilterTitle = QStringLiteral("unchanged");
        App().ReportSource = QStringLiteral("unchanged");
        PeriodQuery q = query(c.kind);
        ASSERT_TRUE(q.bOKClick(c.choice)) << c.filterTitle;
        if (c.label) {
            EXPECT_EQ(labels[QString::fromLatin1(c.label)], QString::fromLatin1(c.labelText));
        } else {
            EXPECT_TRUE(labels.empty());
        }
        EXPECT_EQ(App().AktFilterTitle, QString::fromLatin1(c.filterTitle));
        EXPECT_EQ(App().ReportSource, QString::fromLatin1(c.reportSource));
    }
}

TEST_F(PeriodQueryTest, UseSumBMonatFollowsTheHiddenBoxAndTheProfitQuery)
{
    PeriodQuery b = query(PeriodKind::BalanceSheet);
    // With BalanceNotZero false the balance sheet sets UseSumBMonat to false. The profit query
    // sets it to true.
    b.BalanceNotZero = false;
    ASSERT_TRUE(b.bOKClick(monthOf(3)));
    EXPECT_FALSE(App().UseSumBMonat);
    PeriodQuery p = query(PeriodKind::Profit);
    ASSERT_TRUE(p.bOKClick(monthOf(3)));
    EXPECT_TRUE(App().UseSumBMonat);
    // The balance list leaves it alone.
    App().UseSumBMonat = false;
    PeriodQuery l = query(PeriodKind::BalanceList);
    ASSERT_TRUE(l.bOKClick(monthOf(3)));
    EXPECT_FALSE(App().UseSumBMonat);
}

TEST_F(PeriodQueryTest, RefusalsShowTheirMessageKeepTheDialogOpenAndHaveResetTheSums)
{
    struct Case {
        PeriodKind kind;
        PeriodChoice choice;
        const char* message;
        const char* clearedLabel;
    } const cases[] = {
        {PeriodKind::BalanceSheet, monthOf(3, ""), "Please enter the year!", nullptr},
        {PeriodKind::Profit, monthOf(3, ""), "Please enter the year!", nullptr},
        {PeriodKind::BalanceList, quarterOf(1, ""), "Please enter the year!", nullptr},
        {PeriodKind::Vat, quarterOf(1, ""), "Please enter the year!", nullptr},
        {PeriodKind::BalanceSheet, monthOf(1), "No data!", "cxLabel5"},
        {PeriodKind::Profit, monthOf(1), "No data!", nullptr},
        {PeriodKind::BalanceList, monthOf(1), "No balances for this time span!", nullptr},
        {PeriodKind::Vat, monthOf(1), "No data!", "lFilterVAT"},
    };
    for (const Case& c : cases) {
        // Sums of an earlier query are reset by the refused one (not by the VAT calculation).
        PeriodQuery before = query(PeriodKind::BalanceList);
        ASSERT_TRUE(before.bOKClick(monthOf(3)));
        labels.clear();
        pages.clear();
        App().ReportSource = QStringLiteral("a");
        env.ui.messages.clear();
        PeriodQuery q = query(c.kind);
        EXPECT_FALSE(q.bOKClick(c.choice)) << c.message;
        EXPECT_TRUE(q.ExitDlg);
        // Exactly one message per refusal, and no page switch.
        EXPECT_EQ(env.ui.messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_TRUE(pages.empty());
        if (c.clearedLabel) {
            EXPECT_EQ(labels.at(QString::fromLatin1(c.clearedLabel)), QString());
        }
        if (c.kind != PeriodKind::Vat) {
            // A refused non-VAT query has reset account 1000's sum and set report source "b",
            // replacing the "a" set just before.
            EXPECT_EQ(scratch(1000, "SummeBasisMonat"), Money()) << c.message;
            EXPECT_EQ(App().ReportSource, QStringLiteral("b"));
        }
    }
}

TEST_F(PeriodQueryTest, TheWholeSpanOfAnEmptyJournalWritesNothing)
{
    // Marks account 1000 with 123 raw units to show that an empty journal leaves the sums
    // untouched.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE KONTO SET SummeBasisMonat = 123 WHERE Konto_Nr = 1000"));
    App().UniDBConnection1.exec(QStringLiteral("DELETE FROM BUCHUNG"));
    for (PeriodKind k : {PeriodKind::BalanceSheet, PeriodKind::Profit, PeriodKind::BalanceList, PeriodKind::Vat}) {
        env.ui.messages.clear();
        PeriodQuery q = query(k);
        EXPECT_FALSE(q.bOKClick(whole()));
        EXPECT_TRUE(q.ExitDlg);
        // Each kind refuses with its own no-data message.
        EXPECT_EQ(env.ui.messages, QStringList{InfoOf(k).noDataMessage});
    }
    EXPECT_EQ(scratch(1000, "SummeBasisMonat"), Money::fromRaw(123));
}

TEST_F(PeriodQueryTest, AccountsWithRowsOnlyOutsideTheRangeLeaveThePeriodGrid)
{
    PeriodQuery q = query(PeriodKind::Profit);
    ASSERT_TRUE(q.bOKClick(monthOf(3)));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].view, QStringLiteral("cxGridDBTableView1"));
    QStringList shown;
    Query rows = App().dm().Konto.open(App().UniDBConnection1);
    while (rows.next())
        shown << QString::number(rows.integer(QStringLiteral("Konto_Nr")));
    // Rent has only its May row; ordered by column, group and number.
    EXPECT_EQ(shown, (QStringList{"4000", "3000"}));
}

TEST_F(PeriodQueryTest, PagesSumOnlyTheSignedColumnsAndShowLastYearForTheWholeSpan)
{
    PeriodQuery b = query(PeriodKind::BalanceSheet);
    ASSERT_TRUE(b.bOKClick(monthOf(3)));
    // The same balance sheet dialog is run twice, so three page switches are expected in all.
    ASSERT_TRUE(b.bOKClick(whole()));
    PeriodQuery l = query(PeriodKind::BalanceList);
    ASSERT_TRUE(l.bOKClick(monthOf(3)));
    ASSERT_EQ(pages.size(), 3u);
    // The first page sums only the signed column and hides the prior-year balance. The whole-span
    // page shows it.
    EXPECT_EQ(pages[0].footerOn, QStringList{"SUMMEBASISMONATPM"});
    EXPECT_TRUE(pages[0].footerOff.contains("SUMMEBASISMONAT"));
    EXPECT_TRUE(pages[0].hidden.contains("VORJAHRES_SALDO"));
    EXPECT_TRUE(pages[1].shown.contains("VORJAHRES_SALDO"));
    EXPECT_EQ(pages[2].footerOn, (QStringList{"SummeBasisSoll", "SummeBasisHaben"}));
    EXPECT_FALSE(pages[2].expand);
    // Debit equals credit over the balance list's columns.
    const AccountTotals t = ReadAccountTotals(App().UniDBConnection1, true);
    // After the March balance list, debit and credit both total 230.
    EXPECT_EQ(t.debit, chf(230));
    EXPECT_EQ(t.credit, chf(230));
}

TEST_F(PeriodQueryTest, PeriodsThatDoNotStartInJanuaryAndLeapDays)
{
    // With the earlier ledger rows gone, only the four bookings below count.
    App().UniDBConnection1.exec(QStringLiteral("DELETE FROM KONTOPOSITION"));
    WriteBooking(QDate(2025, 8, 31), 4000, 1000, chf(11), QStringLiteral("A1"));
    WriteBooking(QDate(2026, 2, 1), 4000, 1000, chf(22), QStringLiteral("A2"));
    WriteBooking(QDate(2028, 2, 29), 4000, 1000, chf(44), QStringLiteral("A3"));
    WriteBooking(QDate(2028, 3, 1), 4000, 1000, chf(88), QStringLiteral("A4"));
    struct Case {
        PeriodChoice choice;
        double expense;
    } const cases[] = {
        {quarterOf(3, "2025"), 11}, {quarterOf(1, "2026"), 22}, {monthOf(8, "2025"), 11},
        {monthOf(2, "2028"), 44},   {monthOf(3, "2028"), 88},   {whole(), 165},
    };
    for (const Case& c : cases) {
        PeriodQuery q = query(PeriodKind::BalanceList);
        ASSERT_TRUE(q.bOKClick(c.choice)) << c.expense;
        EXPECT_EQ(scratch(4000, "SummeBasisMonat"), chf(c.expense));
    }
}

TEST_F(PeriodQueryTest, VatCalculationRowsCarryTheTaxSideSign)
{
    AddTaxAccounts();
    WriteBooking(QDate(2026, 3, 10), 1170, 1000, chf(8.1), QStringLiteral("V1"));   // input tax paid
    WriteBooking(QDate(2026, 3, 12), 1020, 2200, chf(4.05), QStringLiteral("V2"));  // VAT charged
    WriteBooking(QDate(2026, 3, 14), 2200, 1020, chf(1), QStringLiteral("V3"));     // VAT corrected
    WriteBooking(QDate(2026, 4, 1), 1170, 1000, chf(9), QStringLiteral("V4"));      // another month
    PeriodQuery q = query(PeriodKind::Vat);
    ASSERT_TRUE(q.bOKClick(monthOf(3)));
    EXPECT_FALSE(q.ExitDlg);
    QStringList rows;
    // Rows are read in insertion order.
    Query v(App().UniDBConnection1, QStringLiteral("SELECT KONTONR, NAME, BELEGDATUM, BELEG, SALDO FROM VATCALC ORDER BY rowid"));
    while (v.next())
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(v.integer("KONTONR"))
                    .arg(v.text("NAME"), v.text("BELEGDATUM"), v.text("BELEG"))
                    .arg(v.money("SALDO").toString());
    // Account number descending; input tax against, VAT owed for the tax office.
    EXPECT_EQ(rows, (QStringList{"2200 VAT owed 2026-03-12 V2 4.05", "2200 VAT owed 2026-03-14 V3 -1.00",
                                 "1170 Input tax 2026-03-10 V1 -8.10"}));
    EXPECT_EQ(labels["lFilterVAT"], QStringLiteral("March 2026"));

    // Showing the dialog again empties the table, also when it is then cancelled.
    PeriodQuery again = query(PeriodKind::Vat);
    // Before any click the new dialog has emptied VATCALC and its ExitDlg is already true.
    EXPECT_TRUE(again.ExitDlg);
    EXPECT_EQ(App().UniDBConnection1.scalar(QStringLiteral("SELECT count(*) FROM VATCALC")).toVariant().toInt(), 0);
}
