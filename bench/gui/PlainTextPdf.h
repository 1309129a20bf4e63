#pragma once

#include "JournalBooks.h"
#include "platform/ReportDocument.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The floor of a printed report: `rows` lines of text drawn on PDF pages of the
// report's size and resolution, each cell at its column (a share of the page
// width in percent), with no layout at all. Returns the seconds it took.
inline double PlainTextPdf(const QString& path, int rows, const std::vector<int>& columnPercents,
                           const std::function<QStringList(int row)>& cellsOf)
{
    const double start = Now();
    WritePdfFile(path, ReportPageLayout(), 300, [&](QPagedPaintDevice& device) {
        QPainter p(&device);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(9);
        p.setFont(f);
        const int line = p.fontMetrics().height();
        const int w = device.width();
        int y = line;
        for (int r = 0; r < rows; ++r) {
            if (y + line > device.height()) {
                device.newPage();
                y = line;
            }
            const QStringList cells = cellsOf(r);
            for (qsizetype k = 0; k < cells.size() && k < qsizetype(columnPercents.size()); ++k)
                p.drawText(w * columnPercents[size_t(k)] / 100, y, cells[k]);
            y += line;
        }
        return QString();
    });
    return Now() - start;
}
