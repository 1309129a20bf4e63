/*
 * Converts amounts and dates between values and text. Money goes through SwissAmount and
 * Money::parse. Dates go out in one fixed dd.MM.yyyy form and come in from several typed forms,
 * and a date without a year asks DatePeriod::yearOf for one.
 */
#include "platform/ui/Formats.h"

#include "platform/AmountText.h"

#include <QRegularExpression>
#include <algorithm>

QString FormatMoney(Money value) { return SwissAmount(value); }

std::optional<Money> ParseMoney(const QString& text)
{
    return Money::parse(text);
}

QString FormatDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

int DatePeriod::yearOf(int month, int day) const
{
    if (!Von.isValid())
        return QDate::currentDate().year();
    // A period spans a year or two; a damaged end date must not run the loop for ages.
    const int last = std::min(Bis.isValid() ? Bis.year() : Von.year(), Von.year() + 10);
    // Takes the first year in which the day exists and lies inside the period. For 01.07.2024 to
    // 30.06.2025, 15.3 fails in 2024 because it is before the start, so it gives 2025; 29.2 fits
    // neither year and falls back to 2024.
    for (int y = Von.year(); y <= last; ++y) {
        const QDate d(y, month, day);
        if (d.isValid() && d >= Von && (!Bis.isValid() || d <= Bis))
            return y;
    }
    return Von.year();
}

namespace {
int fullYear(const QString& digits)
{
    const int y = digits.toInt();
    if (digits.size() == 4)
        return y;
    // Two digits pivot at 50: 49 gives 2049, 50 gives 1950.
    return y + (y < 50 ? 2000 : 1900);
}
}  // namespace

QDate ParseDate(const QString& text, const DatePeriod& period)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    static const QRegularExpression noYear(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.?$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    // Each form builds a QDate from its numbers, and QDate is invalid for a day the month lacks,
    // so 31.04.2025 reads as no date.
    if (auto m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (auto m = dotted.match(t); m.hasMatch())
        return QDate(fullYear(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt());
    if (auto m = packed.match(t); m.hasMatch())
        return QDate(fullYear(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt());
    if (auto m = noYear.match(t); m.hasMatch()) {
        const int day = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        return QDate(period.yearOf(month, day), month, day);
    }
    return {};
}
