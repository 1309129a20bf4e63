#pragma once

#include "data/Money.h"

#include <QChar>
#include <QLocale>
#include <QStringView>

// How an amount's text is written: its decimal mark and the separator between
// its groups of three digits.
struct AmountFormat {
    QChar decimalMark = QLatin1Char('.');
    QChar groupSeparator = QLatin1Char('\'');
    // A lone "," (no "." in the text, only one ",") is the decimal mark too.
    bool loneCommaIsMark = false;

    // The program's own fields: "'" or "’" between groups, "." as the decimal
    // mark, and "12,5" read as 12.50 for those who type a comma.
    static AmountFormat typed();
    // A file written under a locale, given its decimal and group separators.
    static AmountFormat withSeparators(QChar decimalMark, QChar groupSeparator);
    // The separators of `locale` (a locale without a group separator groups nothing).
    static AmountFormat ofLocale(const QLocale& locale);
};

// The one reader of amount text. It never guesses: an amount is an optional
// sign, digits, group separators only between groups of three digits, one
// decimal mark and at most four decimals. Blanks around the text are ignored.
// Any other text is refused with the reason in ParsedMoney::reason; an amount
// beyond the range of amounts is TooLarge.
ParsedMoney ReadAmount(QStringView text, const AmountFormat& format);
