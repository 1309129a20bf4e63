#include "platform/ui/Formats.h"

#include <QRegularExpression>

QString FormatMoney(Money value)
{
    const QString plain = value.roundedToCents().toString(2);  // "-1234.50"
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString digits = negative ? plain.mid(1) : plain;
    const int dot = digits.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? digits : digits.left(dot);
    const QString decimals = dot < 0 ? QString() : digits.mid(dot);

    QString grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    for (int i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char('\'');
        grouped += whole.at(i);
    }
    QString out = grouped + decimals;
    // A value that rounds to zero shows without a sign.
    if (negative && !value.roundedToCents().isZero())
        out.prepend(QLatin1Char('-'));
    return out;
}

std::optional<Money> ParseMoney(const QString& text)
{
    return Money::parse(text);
}

QString FormatDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QDate ParseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    if (auto m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (auto m = dotted.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += year < 50 ? 2000 : 1900;
        return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    return {};
}
