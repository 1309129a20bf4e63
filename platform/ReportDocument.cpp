#include "platform/ReportDocument.h"

#include "data/FileReplacement.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>

namespace {
QFont reportFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(9);
    // No ligatures, so that the text copied or extracted from a PDF reads as typed.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}
bool keepsWithNext(const QTextBlock& b)
{
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().anchorNames().contains(QStringLiteral("keep-with-next")))
            return true;
    }
    return false;
}

// The block of text at a point of the laid-out document, or an invalid block.
QTextBlock textAt(QTextDocument& doc, const QPointF& p)
{
    const int pos = doc.documentLayout()->hitTest(p, Qt::ExactHit);
    if (pos < 0)
        return {};
    const QTextBlock b = doc.findBlock(pos);
    return b.text().trimmed().isEmpty() ? QTextBlock() : b;
}

// Starts a new page before the heading. A heading in a cell that spans
// columns is left where it is: the layout would skip a whole page there.
void breakBefore(const QTextBlock& heading)
{
    QTextCursor c(heading);
    if (const QTextTable* table = c.currentTable(); table && table->cellAt(c).columnSpan() > 1)
        return;
    QTextBlockFormat f = heading.blockFormat();
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        return;
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.setBlockFormat(f);
}

// A heading a template marks with the anchor "keep-with-next" does not end a
// page: when only headings follow the last row of a page, the first of them
// starts the next page instead.
void keepHeadingsWithNext(QTextDocument& doc, const QSizeF& body, qreal mm)
{
    static const double columns[] = {0.02, 0.12, 0.2, 0.3, 0.45, 0.6, 0.8, 0.95};
    for (int page = 0; page < doc.pageCount(); ++page) {
        const qreal bottom = (page + 1) * body.height();
        QTextBlock last;
        QTextBlock firstHeading;
        // Upwards from the foot of the page to the last line that is no heading.
        for (qreal y = bottom - mm / 2; y > bottom - 40 * mm; y -= mm) {
            QTextBlock found;
            for (double x : columns) {
                found = textAt(doc, QPointF(body.width() * x, y));
                if (found.isValid())
                    break;
            }
            if (!found.isValid() || found == last)
                continue;
            last = found;
            if (!keepsWithNext(found))
                break;
            firstHeading = found;
        }
        if (firstHeading.isValid())
            breakBefore(firstHeading);
    }
}
}  // namespace

ReportDocument::ReportDocument(const QString& html, QObject* parent) : QTextDocument(parent)
{
    setDefaultFont(reportFont());
    setDocumentMargin(0);
    setHtml(html);
}

QVariant ReportDocument::loadResource(int type, const QUrl&)
{
    // Every name gets an answer, and never the named thing: for an image Qt would
    // otherwise open the name itself, as a path relative to the working folder, a
    // file: URL or an absolute path, and embed what it finds in the report. The
    // program ships no pictures for its reports, so a picture prints as one
    // transparent dot and a style sheet as an empty one.
    if (type == QTextDocument::ImageResource) {
        static const QImage nothing = [] {
            QImage dot(1, 1, QImage::Format_ARGB32);
            dot.fill(Qt::transparent);
            return dot;
        }();
        return nothing;
    }
    return QString();
}

QPageLayout ReportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 12), QPageLayout::Millimeter);
}

void SetReportPageLayout(QPagedPaintDevice& device) { device.setPageLayout(ReportPageLayout()); }

QString PrintReportPages(const QString& html, QPagedPaintDevice& device, const QDate& printDate, int maxPages)
{
    ReportDocument doc(html);
    doc.documentLayout()->setPaintDevice(&device);
    // Layout again for the device's resolution.
    doc.setHtml(html);

    const qreal mm = device.logicalDpiY() / 25.4;
    const qreal footerHeight = 9 * mm;
    const QSizeF body(device.width(), device.height() - footerHeight);
    doc.setPageSize(body);
    keepHeadingsWithNext(doc, body, mm);
    const int pages = doc.pageCount();
    if (pages > maxPages)
        return QStringLiteral("the report has more than %L1 pages").arg(maxPages);

    QPainter p(&device);
    QFont footerFont = reportFont();
    footerFont.setPointSizeF(7.5);
    const QString dateText = QStringLiteral("Printed %1").arg(printDate.toString(QStringLiteral("dd.MM.yyyy")));
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device.newPage();
        p.save();
        p.translate(0, -i * body.height());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, i * body.height(), body.width(), body.height());
        p.setClipRect(ctx.clip);
        doc.documentLayout()->draw(&p, ctx);
        p.restore();

        const QRectF foot(0, body.height() + 3 * mm, body.width(), footerHeight - 3 * mm);
        p.setPen(QPen(QColor(120, 120, 120), 0.2 * mm));
        p.drawLine(QPointF(0, foot.top()), QPointF(body.width(), foot.top()));
        p.setPen(QColor(60, 60, 60));
        p.setFont(footerFont);
        p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, dateText);
        p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages));
    }
    return QString();
}

bool WritePdfFile(const QString& path, const QPageLayout& layout, int resolution, const PaintPages& paint, QString* message)
{
    FileReplacement out(path);
    if (out.open()) {
        // The writer is gone, and its last bytes written, before the file is committed.
        QPdfWriter writer(&out.device());
        writer.setResolution(resolution);
        writer.setCreator(QStringLiteral("Merovant"));
        writer.setPageLayout(layout);
        if (const QString why = paint(writer); !why.isEmpty())
            out.fail(why);
    }
    if (out.commit())
        return true;
    if (message)
        *message = out.message();
    return false;
}

bool WriteReportPdf(const QString& html, const QString& pdfPath, const QDate& printDate, QString* message)
{
    return WritePdfFile(pdfPath, ReportPageLayout(), 300,
                        [&](QPagedPaintDevice& device) { return PrintReportPages(html, device, printDate); }, message);
}
