#pragma once

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

// The months that get a budget row for a period from Von to Bis, as (year,
// English month name) pairs in calendar order: every month from Von's month to
// Bis's month of the same year, or, across a year end, Von's month to December and
// January to Bis's month of the next year. Callers choose the accounts.
std::vector<std::pair<int, QString>> BudgetMonths(QDate Von, QDate Bis);

// "January" to "December" for 1 to 12; empty otherwise.
QString EnglishMonthName(int month);
