/*
 * Lists each month of a period, in order, as its year paired with its English month name;
 * ExtendBudgets uses it for new budget rows.
 */
#include "books/BudgetMonths.h"

QString EnglishMonthName(int month)
{
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    // Months outside 1 to 12 give an empty name.
    if (month < 1 || month > 12)
        return QString();
    return QString::fromLatin1(names[month - 1]);
}

std::vector<std::pair<int, QString>> BudgetMonths(QDate Von, QDate Bis)
{
    std::vector<std::pair<int, QString>> months;
    if (!Von.isValid() || !Bis.isValid())
        return months;
    const int y1 = Von.year(), m1 = Von.month();
    const int y2 = Bis.year(), m2 = Bis.month();
    // Von 2024-07-01 and Bis 2025-06-30 give 12 pairs, from (2024, July) to (2025, June). Within
    // one year, a Bis month before Von's gives none.
    if (y1 == y2) {
        for (int m = m1; m <= m2; ++m)
            months.emplace_back(y1, EnglishMonthName(m));
    } else {
        // The period may span at most one year end, so only Von's and Bis's years count.
        for (int m = m1; m <= 12; ++m)
            months.emplace_back(y1, EnglishMonthName(m));
        for (int m = 1; m <= m2; ++m)
            months.emplace_back(y2, EnglishMonthName(m));
    }
    return months;
}
