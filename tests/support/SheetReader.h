/*
 * Reads an .xlsx by piping its parts through the unzip tool and matching them with regular
 * expressions: the shared strings, then a format code for each style of cellXfs, then the cells of
 * the first sheet. describe renders one cell as "type:value@format", or "-" when the cell is
 * absent.
 */
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <map>

inline QByteArray unzipEntry(const QString& zip, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The cells of the first sheet of an .xlsx file, by reference ("B3"), as the
// sheet stores them: shared strings resolved, numbers as written, and for
// styled cells the number format of their style.
struct SheetCell {
    QString type;    // "s" text, "n" number, "b" flag
    QString value;
    QString format;  // "" for the general format
};
inline std::map<QString, SheetCell> readSheet(const QString& xlsx)
{
    QStringList strings;
    // Only an entry whose si holds a single t element matches; the position in the list is the
    // shared string's index.
    static const QRegularExpression si(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"));
    for (auto it = si.globalMatch(QString::fromUtf8(unzipEntry(xlsx, QStringLiteral("xl/sharedStrings.xml")))); it.hasNext();)
        strings << it.next().captured(1);

    const QString styles = QString::fromUtf8(unzipEntry(xlsx, QStringLiteral("xl/styles.xml")));
    std::map<QString, QString> formats;
    static const QRegularExpression numFmt(QStringLiteral("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\""));
    for (auto it = numFmt.globalMatch(styles); it.hasNext();) {
        const auto m = it.next();
        formats[m.captured(1)] = m.captured(2);
    }
    QStringList xfFormats;
    const QString xfs = styles.section(QStringLiteral("<cellXfs"), 1).section(QStringLiteral("</cellXfs>"), 0, 0);
    static const QRegularExpression xf(QStringLiteral("<xf numFmtId=\"(\\d+)\""));
    // Built-in format ids have no numFmt entry, so operator[] yields an empty code for them, read
    // as general.
    for (auto it = xf.globalMatch(xfs); it.hasNext();)
        xfFormats << formats[it.next().captured(1)];

    std::map<QString, SheetCell> cells;
    // A cell's attributes are captured together; a self-closing cell or one without v gets an
    // empty value, and a cell without t stays "n".
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+\\d+)\"((?: [a-z]+=\"[^\"]*\")*)(?:/>|>(?:<v>([^<]*)</v>)?</c>)"));
    static const QRegularExpression attr(QStringLiteral("([a-z]+)=\"([^\"]*)\""));
    const QString sheet = QString::fromUtf8(unzipEntry(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        SheetCell c{QStringLiteral("n"), m.captured(3), QString()};
        for (auto a = attr.globalMatch(m.captured(2)); a.hasNext();) {
            const auto am = a.next();
            if (am.captured(1) == QStringLiteral("t"))
                c.type = am.captured(2);
            else if (am.captured(1) == QStringLiteral("s"))
                c.format = xfFormats.value(am.captured(2).toInt());
        }
        // For shared-string cells the stored value is an index, e.g. v 3 becomes the fourth
        // string.
        if (c.type == QStringLiteral("s"))
            c.value = strings.value(c.value.toInt());
        cells[m.captured(1)] = c;
    }
    return cells;
}

inline QString describe(const std::map<QString, SheetCell>& cells, const QString& ref)
{
    const auto it = cells.find(ref);
    if (it == cells.end())
        return QStringLiteral("-");
    return it->second.type + QLatin1Char(':') + it->second.value +
           (it->second.format.isEmpty() ? QString() : QLatin1Char('@') + it->second.format);
}
