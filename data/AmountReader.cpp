/*
 * Parses amount text into Money in a single left-to-right pass under an AmountFormat, without
 * rounding. ReadAmount reads an optional sign, whole digits with group separators, one decimal
 * mark and up to four decimals. It tracks the length of the current digit group and refuses, with
 * a translated reason, any character that does not fit. The whole part is held in a 128-bit
 * integer that stops growing once past Money::MaxRaw, so long input cannot overflow before the
 * range check. Text that is blank after trimming gives a default ParsedMoney, not a refusal.
 */
#include "data/AmountReader.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("AmountReader", text); }

// U+2019 is the typographic right single quotation mark; U+00A0 and U+202F are the no-break and
// narrow no-break spaces.
bool isApostrophe(QChar c) { return c == QLatin1Char('\'') || c == QChar(0x2019); }
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F); }

// An apostrophe stands for the typographic one and a blank for the no-break
// blanks, since files and keyboards mix them; no other character groups.
bool isGroupSeparator(QChar c, QChar group)
{
    // A null separator, as ofLocale gives for a locale without one, groups nothing.
    if (group.isNull())
        return false;
    if (isApostrophe(group))
        return isApostrophe(c);
    if (isBlank(group))
        return isBlank(c);
    return c == group;
}

ParsedMoney refuse(const QString& reason)
{
    ParsedMoney out;
    out.status = ParsedMoney::Unreadable;
    out.reason = reason;
    return out;
}

}  // namespace

AmountFormat AmountFormat::typed()
{
    AmountFormat f;
    f.loneCommaIsMark = true;
    return f;
}

AmountFormat AmountFormat::withSeparators(QChar decimalMark, QChar groupSeparator)
{
    AmountFormat f;
    f.decimalMark = decimalMark;
    f.groupSeparator = groupSeparator;
    return f;
}

AmountFormat AmountFormat::ofLocale(const QLocale& locale)
{
    const QString mark = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // Only the first character of each locale string is used; an empty decimal point falls back to
    // ".".
    return withSeparators(mark.isEmpty() ? QLatin1Char('.') : mark.at(0), group.isEmpty() ? QChar() : group.at(0));
}

ParsedMoney ReadAmount(QStringView text, const AmountFormat& format)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return ParsedMoney();

    QChar mark = format.decimalMark;
    // With typed(), "12,5" has no "." and one ",", so "," becomes the mark and the text reads as
    // 12.50. "1,234,5" keeps "." as the mark and is refused at its first comma.
    if (format.loneCommaIsMark && !t.contains(format.decimalMark) && t.count(QLatin1Char(',')) == 1)
        mark = QLatin1Char(',');

    qsizetype i = 0;
    bool negative = false;
    // Only one leading sign is taken; a sign anywhere later is refused in the loop.
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        negative = t.at(0) == QLatin1Char('-');
        i = 1;
    }

    // The whole part, with the length of its current group of digits.
    __int128 whole = 0;
    bool tooLarge = false;
    int wholeDigits = 0;
    int groupDigits = 0;
    bool grouped = false;
    // The decimals, once the mark was read.
    bool afterMark = false;
    int decimals = 0;
    std::int64_t fraction = 0;

    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            const int d = c.unicode() - '0';
            if (afterMark) {
                // A fifth decimal is refused, not rounded, so fraction never exceeds four digits
                // and fits an int64.
                if (++decimals > 4)
                    return refuse(tr("more than four decimals"));
                fraction = fraction * 10 + d;
                continue;
            }
            ++wholeDigits;
            ++groupDigits;
            // After a separator, a fourth digit in a group is refused at once: "1'2345" fails at
            // the 5.
            if (grouped && groupDigits > 3)
                return refuse(tr("a group separator must stand between groups of three digits"));
            if (!tooLarge) {
                whole = whole * 10 + d;
                // Once past MaxRaw, later digits are still checked but no longer added, so whole
                // stays bounded.
                tooLarge = whole > Money::MaxRaw;
            }
        } else if (c == mark) {
            if (afterMark)
                return refuse(tr("more than one decimal mark"));
            // The group just before the mark must be complete: "1'23.5" is refused.
            if (grouped && groupDigits != 3)
                return refuse(tr("a group separator must stand between groups of three digits"));
            afterMark = true;
        } else if (isGroupSeparator(c, format.groupSeparator)) {
            if (afterMark)
                return refuse(tr("a group separator after the decimal mark"));
            // The first group has one to three digits, every later one three.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return refuse(tr("a group separator must stand between groups of three digits"));
            grouped = true;
            groupDigits = 0;
        } else if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            return refuse(tr("a sign stands only in front of the amount"));
        } else if (c == QLatin1Char(',') && format.loneCommaIsMark && !t.contains(format.decimalMark)) {
            return refuse(tr("more than one decimal mark"));
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            // The other mark of some other format: reading past it would be a guess.
            return refuse(tr("\"%1\" is neither the decimal mark nor the group separator here").arg(c));
        } else {
            return refuse(tr("\"%1\" is no part of an amount").arg(c));
        }
    }
    // "." or a lone sign is refused here; "5." reads as 5 and ".5" as 0.50.
    if (wholeDigits == 0 && decimals == 0)
        return refuse(tr("no digits"));
    // Text that ends on a short group, such as "1'23", is refused; with a mark this was already
    // checked when the mark was read.
    if (grouped && !afterMark && groupDigits != 3)
        return refuse(tr("a group separator must stand between groups of three digits"));

    // The decimals are scaled to four places: "12.5" gives fraction 5000 and raw = 12 *
    // Money::Scale + 5000.
    for (int k = decimals; k < 4; ++k)
        fraction *= 10;
    // tooLarge forces a value just above MaxRaw, so the single range check covers both an overlong
    // whole part and a sum past the limit.
    const __int128 raw = tooLarge ? __int128(Money::MaxRaw) + 1 : whole * Money::Scale + fraction;
    ParsedMoney out;
    if (raw > Money::MaxRaw) {
        out.status = ParsedMoney::TooLarge;
        out.reason = MoneyTooLargeMessage();
        return out;
    }
    out.status = ParsedMoney::Ok;
    // The sign is applied only after the check, so the result lies between -MaxRaw and MaxRaw;
    // "-0" gives zero.
    out.value = Money::fromRaw(static_cast<std::int64_t>(negative ? -raw : raw));
    return out;
}
