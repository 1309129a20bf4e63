/*
 * Builds the date ranges and year-box contents of the period dialogs. It supplies the fixed month
 * and quarter names, month and quarter ranges with their printed titles, and the whole span of the
 * journal from the data module's earliest and latest document dates. It also derives the
 * selectable years, and the preselected one, from the books' period and today's date.
 */
#include "evaluations/PeriodRange.h"

#include "data/BooksState.h"
#include "data/DataModule.h"

#include <algorithm>
#include <set>

namespace Period {

const QStringList& monthNames()
{
    static const QStringList names = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
    return names;
}

const QStringList& quarterItems()
{
    static const QStringList items = {"1. Quarter", "2. Quarter", "3. Quarter", "4. Quarter"};
    return items;
}

QDate lastDay(int year, int month)
{
    // QDate::daysInMonth of the month's first day gives its length, leap years included.
    const QDate first(year, month, 1);
    return QDate(year, month, first.daysInMonth());
}

PeriodRange month(int year, int m)
{
    // An out-of-range month is pulled to 1 or 12 rather than refused, so month 13 gives December.
    m = std::clamp(m, 1, 12);
    return {QDate(year, m, 1), lastDay(year, m), monthNames().at(m - 1) + QLatin1Char(' ') + QString::number(year)};
}

PeriodRange quarter(int year, int q)
{
    q = std::clamp(q, 1, 4);
    // Quarter 2 gives firstMonth 4, and the last day comes from month 6, so the range is April 1
    // to June 30.
    const int firstMonth = 3 * (q - 1) + 1;
    return {QDate(year, firstMonth, 1), lastDay(year, firstMonth + 2),
            QString::number(q) + QStringLiteral(".Quarter ") + QString::number(year)};
}

std::optional<PeriodRange> wholeSpan(TDataModule1& dm, const QString& title)
{
    const QDate first = dm.qryMinBelegDate();
    const QDate last = dm.qryMaxBelegDate();
    // Either date being invalid counts as an empty journal.
    if (!first.isValid() || !last.isValid())
        return std::nullopt;
    return PeriodRange{first.addDays(-1), last.addDays(1), title};
}

QStringList years(const TAktBuchhaltung& books, const QDate& today)
{
    // The descending set drops today's year when the period already holds it, and yields the years
    // newest first.
    std::set<int, std::greater<int>> ys;
    // A period with a missing bound or with reversed bounds adds no years, leaving only today's
    // year.
    if (books.Von.isValid() && books.Bis.isValid() && books.Von <= books.Bis)
        for (int y = books.Von.year(); y <= books.Bis.year(); ++y)
            ys.insert(y);
    if (today.isValid())
        ys.insert(today.year());
    QStringList out;
    for (int y : ys)
        out << QString::number(y);
    return out;
}

QString defaultYear(const TAktBuchhaltung& books, const QDate& today)
{
    const bool inPeriod = books.Von.isValid() && books.Bis.isValid() && today.isValid() && books.Von <= today &&
                          today <= books.Bis;
    // Without a valid period start today's year is used; if today is invalid as well, the result
    // is an empty string.
    if (inPeriod || !books.Von.isValid())
        return today.isValid() ? QString::number(today.year()) : QString();
    return QString::number(books.Von.year());
}

}  // namespace Period
