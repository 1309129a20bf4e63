#include "platform/ui/GridSql.h"

#include "data/Db.h"
#include "data/Money.h"

#include <QStringList>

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

// Whether the text a cell of that kind shows can contain the text at all.
bool shownCanHold(ColumnKind kind, const QString& text)
{
    QString allowed;
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::Code:
        return true;
    case ColumnKind::Flag:
        return false;
    case ColumnKind::Integer:
        allowed = QStringLiteral("0123456789-");
        break;
    case ColumnKind::Money:
        allowed = QStringLiteral("0123456789-.'");
        break;
    case ColumnKind::Date:
        allowed = QStringLiteral("0123456789.");
        break;
    }
    for (QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}
}  // namespace

QString GridIdent(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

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

QString GridMatchAnySql(const std::vector<std::pair<QString, ColumnKind>>& columns, const QString& text, const QString& param)
{
    // One match per column, joined by OR: SQLite stops at the first that holds,
    // and no text is built from several columns (which would cost a copy per
    // column and row, and could match across a column boundary). A column whose
    // shown text cannot hold the text (letters in a number or a date) is left
    // out, so a search for a name does not turn every number into text.
    QStringList each;
    for (const auto& [column, kind] : columns)
        if (shownCanHold(kind, text))
            each << GridMatchSql(GridShownSql(column, kind), text, param);
    if (each.isEmpty())
        return QStringLiteral("0");
    return QLatin1Char('(') + each.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

bool GridSumOverflowed(const DbError& e) { return e.reason().contains(QLatin1String("integer overflow"), Qt::CaseInsensitive); }

std::int64_t GridFooterSum(Query& q)
{
    try {
        q.next();
    } catch (const DbError& e) {
        if (GridSumOverflowed(e))
            throw MoneyOverflow();
        throw;
    }
    const SqlValue v = q.value(0);
    if (v.isNull())
        return 0;
    const SqlMoney m = MoneyFromSqlValue(v);
    if (m.status == SqlMoney::OutOfRange)
        throw MoneyOverflow();
    return m.value.raw();
}
