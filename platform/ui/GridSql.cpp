#include "platform/ui/GridSql.h"

namespace {
// LIKE folds the case of ASCII letters only; a text with other letters that have
// two cases ("über", "ZÜRICH") is found through GLOB with both forms of each letter.
bool needsUnicodeFold(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 128 && (c.toLower() != c || c.toUpper() != c))
            return true;
    return false;
}
}  // namespace

QString GridShownSql(const QString& v, ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Text:
        return v;
    case ColumnKind::Integer:
        return QStringLiteral("CAST(%1 AS TEXT)").arg(v);
    case ColumnKind::Code:
        return QStringLiteral("CASE WHEN trim(%1) IN ('', 'e') THEN NULL ELSE %1 END").arg(v);
    case ColumnKind::Date:
        return QStringLiteral("strftime('%d.%m.%Y', %1)").arg(v);
    case ColumnKind::Money: {
        // Ten-thousandths to cents, ties to even, then the apostrophe groups. Built
        // by replace(), not arg(): the printf patterns would read as place markers.
        QString cents = QStringLiteral("(@v / 100 + CASE WHEN abs(@v % 100) > 50 OR (abs(@v % 100) = 50 AND (@v / 100) % 2 <> 0) "
                                       "THEN (CASE WHEN @v < 0 THEN -1 ELSE 1 END) ELSE 0 END)");
        cents.replace(QLatin1String("@v"), v);
        QString shown = QStringLiteral("CASE WHEN @v IS NOT NULL THEN (CASE WHEN @c < 0 THEN '-' ELSE '' END || "
                                       "replace(printf('%,d', abs(@c) / 100), ',', '''') || '.' || printf('%02d', abs(@c) % 100)) END");
        shown.replace(QLatin1String("@c"), cents);
        return shown.replace(QLatin1String("@v"), v);
    }
    case ColumnKind::Flag:
        break;
    }
    return QStringLiteral("NULL");
}

QString GridSortSql(const QString& column, ColumnKind kind)
{
    return kind == ColumnKind::Text || kind == ColumnKind::Code ? column + QStringLiteral(" COLLATE NOCASE") : column;
}

QString GridMatchSql(const QString& shown, const QString& text, const QString& param)
{
    // Concatenated, not arg()ed: the shown text holds printf patterns.
    return QLatin1Char('(') + shown +
           (needsUnicodeFold(text) ? QStringLiteral(") GLOB :") + param
                                   : QStringLiteral(") LIKE :") + param + QStringLiteral(" ESCAPE '\\'"));
}

QString GridMatchPattern(const QString& text)
{
    if (needsUnicodeFold(text)) {
        QString p = QStringLiteral("*");
        for (QChar c : text) {
            QString forms(c);
            for (QChar f : {c.toLower(), c.toUpper()})
                if (!forms.contains(f))
                    forms += f;
            if (forms.size() > 1 || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
                p += QLatin1Char('[') + forms + QLatin1Char(']');
            else
                p += c;
        }
        return p + QLatin1Char('*');
    }
    // The text as a substring to find, never a pattern of its own.
    QString needle = text;
    needle.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + needle + QLatin1Char('%');
}

QString GridMatchAnySql(const QStringList& shown, const QString& text, const QString& param)
{
    if (shown.isEmpty())
        return QStringLiteral("0");
    // One match over the texts joined by a separator no typed text holds is far
    // cheaper than a match per column; a text that holds it matches column by column.
    const QChar separator(0x1f);
    if (text.contains(separator)) {
        QStringList each;
        for (const QString& s : shown)
            each << GridMatchSql(s, text, param);
        return QLatin1Char('(') + each.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    QStringList parts;
    for (const QString& s : shown)
        parts << QStringLiteral("coalesce(") + s + QStringLiteral(", '')");
    return GridMatchSql(parts.join(QStringLiteral(" || char(31) || ")), text, param);
}
