/*
 * Shows reports and grids in Qt's print preview. Both entry points go through runPreview, which
 * sets up a high-resolution printer with the given page layout and a preview dialog whose page
 * requests render the report HTML through PrintPages and PrintReportPages. The dialog runs through
 * the Ui port's RunModal, so the preview stays over the window that opened it.
 */
#include "platform/ui/ReportPreview.h"

#include "platform/ReportDocument.h"
#include "platform/Ui.h"
#include "platform/ui/GridPrinter.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {
int runPreview(Ui& ui, const ReportHtml& html, const QDate& printDate, const QPageLayout& layout, const QString& title,
               QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    printer.setDocName(title);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("ReportPreview"));
    dlg.setWindowTitle(title);
    dlg.setAccessibleName(QStringLiteral("Print preview"));
    // Each time the preview asks for pages, the HTML is laid out again on the printer the dialog
    // hands over, so page setup changes show in the preview.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&](QPrinter* p) { PrintPages(ui, *p, [&](QPagedPaintDevice& d) { return PrintReportPages(html, d, printDate); }); });
    return ui.RunModal(QStringLiteral("ReportPreview"), &dlg);
}
}  // namespace

void PreviewReportViewer::ShowReport(const PreparedReport& report)
{
    if (!ui_)
        return;
    // The template's own title names the window, else its file.
    const QString named = report.html.title().trimmed();
    // section(-1) takes the text after the last slash: "reports/invoice.html" gives
    // "invoice.html", and a path without a slash is kept whole.
    const QString title = !named.isEmpty() ? named : report.templatePath.section(QLatin1Char('/'), -1);
    runPreview(*ui_, report.html, report.printDate, ReportPageLayout(), title, parent_);
}

int PreviewGrid(Ui& ui, const DataGrid& grid, const QString& title, const QDate& printDate, QWidget* parent)
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 12.7),
                             QPageLayout::Millimeter);
    return runPreview(ui, PreviewPrinter::toHtml(grid, title), printDate, layout, title, parent);
}
