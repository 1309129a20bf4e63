#pragma once

#include <QDate>
#include <QPageLayout>
#include <QString>
#include <QTextDocument>
#include "platform/Report.h"
#include "platform/ReportCost.h"
#include <functional>

class QPagedPaintDevice;

// The text document of a rendered report. It loads no resources: an image or
// style sheet named in a template, by path, relative name or URL of any scheme,
// is never read from disk or network; images print as nothing.
class ReportDocument : public QTextDocument {
public:
    explicit ReportDocument(const QString& html, QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// The rows of short tables that a report's text may hold between its long
// tables and still be laid out as one document, as a short report is; with
// more, every table of the report is laid out as a long one is. Laid out as
// one document such rows take about four times as long as in pieces, and 8 KB
// each held at once: at this limit that is some 0.3 s and 8 MB, no more than a
// report of a few long tables costs.
constexpr int kReportShortTableRows = 1000;

// Lays a report out on the pages of a printer or PDF writer, whose page layout
// the caller set, and prints the footer on every page: the print date on the
// left, "Page n of m" on the right. A report of more than maxPages pages prints
// nothing: the reason is returned (empty when printed). A report written from
// its template is written twice (to count its pages, then to draw them), in
// pieces, and never held whole.
QString PrintReportPages(const ReportHtml& html, QPagedPaintDevice& device, const QDate& printDate, int maxPages = ReportCost::kMaxPages,
                         int shortTableRows = kReportShortTableRows);

// The page layout of every report: A4 portrait with margins for binding.
QPageLayout ReportPageLayout();
void SetReportPageLayout(QPagedPaintDevice& device);

// Draws pages on a paged device (a PDF writer or a printer); returns why it
// printed nothing, or an empty text.
using PaintPages = std::function<QString(QPagedPaintDevice&)>;

// Writes a PDF file whose pages paint draws, with the page layout and resolution
// given. The file replaces an earlier one only once it is complete; false with
// the message (the file and the reason, "disk full") when it cannot be written.
bool WritePdfFile(const QString& path, const QPageLayout& layout, int resolution, const PaintPages& paint,
                  QString* message = nullptr);

// Writes the report as a PDF file, as WritePdfFile does.
bool WriteReportPdf(const ReportHtml& html, const QString& pdfPath, const QDate& printDate, QString* message = nullptr);
