/*
 * Keeps the budget rows of the BUDGET table filled. FillBudgetActuals reads the monthly ledger
 * sums of the expense accounts in one grouped query and keys them by account, year and month. It
 * then writes only the budget rows whose stored value differs, all in one transaction.
 * DevelopedBudgets works out a series of amounts from a BudgetDevelopment without touching the
 * database; DevelopBudgets checks the inputs, reads the account's row ids and writes the series
 * through BudgetRowUpdate. WriteTypedBudget reads one typed amount and writes it to a single row.
 */
#include "evaluations/Budgets.h"

#include "books/BudgetMonths.h"
#include "books/BudgetRows.h"

#include <QHash>
#include <QSet>

// The match against EnglishMonthName is exact text, so "january" or "March " gives 0. A budget row
// with month 0 never matches a period month in FillBudgetActuals.
int BudgetMonthNumber(const QString& englishName)
{
    for (int m = 1; m <= 12; ++m)
        if (EnglishMonthName(m) == englishName)
            return m;
    return 0;
}

namespace {
// The expense accounts, group rows left out.
const char* const kExpenseAccounts = "SELECT Konto_Nr FROM KONTO WHERE Spalten_Nr = 3 AND Konto_Nr <> 0";

// Packs the three numbers into one key: account 4711, year 2024 and month 3 give (4711 * 10000 +
// 2024) * 100 + 3 = 4711202403. Keys stay distinct only while the year is below 10000 and the
// month below 100.
inline qint64 monthKey(qint64 account, int year, int month) { return (account * 10000 + year) * 100 + month; }
}  // namespace

void FillBudgetActuals(Connection& db, QDate Von, QDate Bis)
{
    // An invalid date, a reversed range or a span past the next calendar year returns without
    // writing anything, not even zeros.
    if (!Von.isValid() || !Bis.isValid() || Bis < Von || Bis.year() > Von.year() + 1)
        return;
    QSet<int> months;  // year * 100 + month
    // Each entry is year * 100 + month, e.g. 202403; budget rows of months outside this set are
    // skipped.
    for (const auto& [year, name] : BudgetMonths(Von, Bis))
        months.insert(year * 100 + BudgetMonthNumber(name));
    // Widens the range to whole months: Von 2024-03-15 becomes 2024-03-01 and Bis 2024-04-10
    // becomes 2024-04-30.
    const QDate first(Von.year(), Von.month(), 1);
    const QDate last(Bis.year(), Bis.month(), QDate(Bis.year(), Bis.month(), 1).daysInMonth());

    Transaction tx(db);
    QHash<qint64, Money> sums;
    {
        // The year is cut from characters 1–4 of BelegDatum and the month from characters 6–7, the
        // positions of a yyyy-MM-dd text.
        Query q(db, QStringLiteral("SELECT Konto_Nr, substr(BelegDatum, 1, 4) AS Y, substr(BelegDatum, 6, 2) AS M, "
                                   "SUM(SHBasis) AS MonthTotal FROM KONTOPOSITION "
                                   "WHERE Konto_Nr IN (%1) AND BelegDatum >= :v AND BelegDatum <= :b "
                                   "GROUP BY Konto_Nr, Y, M")
                        .arg(QLatin1String(kExpenseAccounts)));
        q.bind(QStringLiteral("v"), first);
        q.bind(QStringLiteral("b"), last);
        while (q.next())
            sums.insert(monthKey(q.integer(QStringLiteral("Konto_Nr")), q.text(QStringLiteral("Y")).toInt(),
                                 q.text(QStringLiteral("M")).toInt()),
                        q.money(QStringLiteral("MonthTotal")));
    }
    struct Change {
        std::int64_t id;
        Money value;
    };
    // The changes are collected first and written only after the BUDGET select has finished
    // reading.
    std::vector<Change> changes;
    {
        Query q(db, QStringLiteral("SELECT ID, ACCOUNT_ID, YEAR, MONTH, VALUE FROM BUDGET WHERE ACCOUNT_ID IN (%1)")
                        .arg(QLatin1String(kExpenseAccounts)));
        while (q.next()) {
            const int year = q.toInt(QStringLiteral("YEAR"));
            const int month = BudgetMonthNumber(q.text(QStringLiteral("MONTH")));
            if (!months.contains(year * 100 + month))
                continue;
            // QHash::value gives a default-constructed Money for a month without ledger rows.
            const Money value = sums.value(monthKey(q.integer(QStringLiteral("ACCOUNT_ID")), year, month));
            // Rows that already hold their amount are left alone, so opening again writes little.
            if (q.isNull(QStringLiteral("VALUE")) || q.money(QStringLiteral("VALUE")) != value)
                changes.push_back({q.integer(QStringLiteral("ID")), value});
        }
    }
    BudgetRowUpdate update(db);
    for (const Change& c : changes)
        update.setValue(c.id, c.value);
    tx.commit();
}

QString DevelopmentInputMessage(const BudgetDevelopment& d)
{
    // FinalValue needs both start and final to be non-zero; the other modes check only the
    // percentage, so a zero start passes for them.
    if (d.mode == BudgetDevelopment::FinalValue)
        return d.start.isZero() || d.final.isZero() ? QStringLiteral("Please enter the data!") : QString();
    return d.percent.isZero() ? QStringLiteral("Please enter the percentage!") : QString();
}

std::vector<Money> DevelopedBudgets(const BudgetDevelopment& d, int n)
{
    std::vector<Money> out;
    if (n <= 0)
        return out;
    out.reserve(size_t(n));
    switch (d.mode) {
    case BudgetDevelopment::FinalValue: {
        if (n == 1) {
            // No step between one row: it takes the starting value.
            out.push_back(d.start.roundedToCents());
            break;
        }
        // The step is rounded before it is multiplied: start 100, final 200 and n 4 give a step of
        // 33.33 and the rows 100.00, 133.33, 166.66, 199.99.
        const Money step = ((d.final - d.start) / (n - 1)).roundedToCents();
        for (int k = 0; k < n; ++k)
            out.push_back((d.start + step * k).roundedToCents());
        break;
    }
    case BudgetDevelopment::Percentage: {
        // The increment stays the same on every row: start 100 at 7.5 gives 7.50, so the rows are
        // 100.00, 107.50, 115.00.
        const Money increment = PercentOf(d.start, d.percent).roundedToCents();
        for (int k = 0; k < n; ++k)
            out.push_back((d.start + increment * k).roundedToCents());
        break;
    }
    case BudgetDevelopment::Exponential: {
        Money running = d.start;
        // Compounds on the unrounded value: start 100 at 10 gives 100, 110, 121. The growth after
        // the last row is never computed.
        for (int k = 0; k < n; ++k) {
            out.push_back(running.roundedToCents());
            if (k + 1 < n)
                running = running + PercentOf(running, d.percent);
        }
        break;
    }
    }
    return out;
}

QString DevelopBudgets(Connection& db, int account, const BudgetDevelopment& d)
{
    const QString refused = DevelopmentInputMessage(d);
    if (!refused.isEmpty())
        return refused;
    std::vector<std::int64_t> ids;
    {
        // Ascending ID order pairs each row with budgets[i].
        Query q(db, QStringLiteral("SELECT ID FROM Budget WHERE Account_ID = :a ORDER BY ID"));
        q.bind(QStringLiteral("a"), account);
        while (q.next())
            ids.push_back(q.integer(QStringLiteral("ID")));
    }
    // An account without budget rows returns empty, as success, with nothing written.
    if (ids.empty())
        return QString();
    std::vector<Money> budgets;
    // The series is worked out before the transaction opens, so an overflow returns its message
    // with nothing written.
    try {
        budgets = DevelopedBudgets(d, int(ids.size()));
    } catch (const MoneyOverflow&) {
        return MoneyTooLargeMessage();
    }
    Transaction tx(db);
    BudgetRowUpdate update(db);
    for (size_t i = 0; i < ids.size(); ++i)
        update.setBudget(ids[i], budgets[i]);
    tx.commit();
    return QString();
}

QString WriteTypedBudget(Connection& db, std::int64_t budgetId, const QString& text)
{
    Money budget;
    // Blank or whitespace-only text keeps the default Money and writes it.
    if (!text.trimmed().isEmpty()) {
        const ParsedMoney parsed = Money::read(text);
        // TooLarge is checked before ok(), so an out-of-range amount gets the shared range message
        // instead of the parse reason.
        if (parsed.status == ParsedMoney::TooLarge)
            return MoneyTooLargeMessage();
        if (!parsed.ok())
            return QStringLiteral("'%1' is not a valid amount: %2").arg(text.trimmed(), parsed.reason);
        budget = parsed.value;
    }
    BudgetRowUpdate(db).setBudget(budgetId, budget);
    return QString();
}
