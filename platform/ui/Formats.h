#pragma once

#include "data/Money.h"

#include <QDate>
#include <QString>
#include <optional>

// The one place where amounts and dates become text and back. Amounts show two
// decimals, an apostrophe between thousands and a leading minus ("-1'234.50");
// dates show as dd.MM.yyyy.

// Rounded to cents, ties to even.
QString FormatMoney(Money value);
// Reads what people type in the program's own format: "1234.5", "1'234.50",
// "-12", "12,5". nullopt for empty text and for text that is no amount.
std::optional<Money> ParseMoney(const QString& text);

// "" for an invalid date.
QString FormatDate(const QDate& date);
// The period that lends its year to a date typed without one.
struct DatePeriod {
    QDate Von;
    QDate Bis;
    // The year of a day and month: the year in which it falls into the period,
    // else the period's first year; without a period the current year.
    int yearOf(int month, int day) const;
};

// Accepts what a bookkeeper types: d.M.yyyy, d.M.yy (00-49 -> 20xx, 50-99 -> 19xx),
// d.M. and d.M (the year from the period), ddMMyy, ddMMyyyy and yyyy-MM-dd.
// Invalid QDate for empty or unreadable text (31.04.2025 included).
QDate ParseDate(const QString& text, const DatePeriod& period = {});
