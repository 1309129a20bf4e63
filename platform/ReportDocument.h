#pragma once

#include <QDate>
#include <QPageLayout>
#include <QString>
#include <QTextDocument>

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

// Lays a report out on the pages of a printer or PDF writer, whose page layout
// the caller set, and prints the footer on every page: the print date on the
// left, "Page n of m" on the right.
void PrintReportPages(const QString& html, QPagedPaintDevice& device, const QDate& printDate);

// The page layout of every report: A4 portrait with margins for binding.
QPageLayout ReportPageLayout();
void SetReportPageLayout(QPagedPaintDevice& device);

// Writes the report as a PDF file; false when the file cannot be written.
bool WriteReportPdf(const QString& html, const QString& pdfPath, const QDate& printDate);
