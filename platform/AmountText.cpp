/*
 * Formats money as a Swiss-style amount: rounded to cents, the whole part grouped in threes with
 * apostrophes, decimals after a dot, and a minus sign only when the rounded amount is not zero.
 */
#include "platform/AmountText.h"

QString SwissAmount(Money value)
{
    const Money cents = value.roundedToCents();
    const QString plain = cents.toString(2);  // "-1234.50"
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString digits = negative ? plain.mid(1) : plain;
    const int dot = digits.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? digits : digits.left(dot);
    const QString decimals = dot < 0 ? QString() : digits.mid(dot);

    QString grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    for (int i = 0; i < whole.size(); ++i) {
        // For 1234567 (size 7), apostrophes go before i=1 and i=4, giving 1'234'567.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char('\'');
        grouped += whole.at(i);
    }
    QString out = grouped + decimals;
    if (negative && !cents.isZero())
        out.prepend(QLatin1Char('-'));
    return out;
}
