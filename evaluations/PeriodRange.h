#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

struct TAktBuchhaltung;
class TDataModule1;

// How a period dialog restricts the books: the whole span of the journal, one
// month or one calendar quarter of the year in the year box.
enum class PeriodMode { WholeSpan, Months, Quarters };

// What the user chose in a period dialog. month and quarter count from 1.
struct PeriodChoice {
    PeriodMode mode = PeriodMode::Months;
    int month = 1;
    int quarter = 1;
    QString year;  // the year box's text; empty when nothing is chosen
};

// Both bounds inclusive, with the time-span text the pages and reports print.
struct PeriodRange {
    QDate Von;
    QDate Bis;
    QString title;
};

namespace Period {
// "January" .. "December".
const QStringList& monthNames();
// "1. Quarter" .. "4. Quarter", the items of the quarter group.
const QStringList& quarterItems();

// The last day of a month by the real calendar (February of 2028 ends on the 29th).
QDate lastDay(int year, int month);
// First to last day of the month; title "March 2025".
PeriodRange month(int year, int month);
// The calendar quarter; title "2.Quarter 2025".
PeriodRange quarter(int year, int quarter);
// From the earliest document date of the journal minus one day to the latest
// plus one day; nullopt when the journal is empty.
std::optional<PeriodRange> wholeSpan(TDataModule1& dm, const QString& title);

// The year box: the years of the books' period and the current year, newest first.
QStringList years(const TAktBuchhaltung& books, const QDate& today);
// The current year when it lies in the period, else the period's first year.
QString defaultYear(const TAktBuchhaltung& books, const QDate& today);
}  // namespace Period
