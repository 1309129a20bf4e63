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
// Accepts what people type: "1234.5", "1'234.50", "-12", "12,5", "1.234,50".
// nullopt for empty or unreadable text.
std::optional<Money> ParseMoney(const QString& text);

// "" for an invalid date.
QString FormatDate(const QDate& date);
// Accepts dd.MM.yyyy, d.M.yyyy, d.M.yy (00-49 -> 20xx, 50-99 -> 19xx) and yyyy-MM-dd.
// Invalid QDate for empty or unreadable text.
QDate ParseDate(const QString& text);
