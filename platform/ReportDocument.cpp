#include "platform/ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextFrame>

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
}  // namespace

ReportDocument::ReportDocument(const QString& html, QObject* parent) : QTextDocument(parent)
{
    setDefaultFont(reportFont());
    setDocumentMargin(0);
    setHtml(html);
}

QVariant ReportDocument::loadResource(int, const QUrl&) { return {}; }

QPageLayout ReportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 12), QPageLayout::Millimeter);
}

void SetReportPageLayout(QPagedPaintDevice& device) { device.setPageLayout(ReportPageLayout()); }

void PrintReportPages(const QString& html, QPagedPaintDevice& device, const QDate& printDate)
{
    ReportDocument doc(html);
    doc.documentLayout()->setPaintDevice(&device);
    // Layout again for the device's resolution.
    doc.setHtml(html);

    const qreal mm = device.logicalDpiY() / 25.4;
    const qreal footerHeight = 9 * mm;
    const QSizeF body(device.width(), device.height() - footerHeight);
    doc.setPageSize(body);
    const int pages = doc.pageCount();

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
}

bool WriteReportPdf(const QString& html, const QString& pdfPath, const QDate& printDate)
{
    QFile probe(pdfPath);
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    QPdfWriter writer(pdfPath);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Merovant"));
    SetReportPageLayout(writer);
    PrintReportPages(html, writer, printDate);
    return true;
}
