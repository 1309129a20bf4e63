#include "platform/ui/ReportPreview.h"

#include "platform/ReportDocument.h"
#include "platform/Ui.h"
#include "platform/ui/GridPrinter.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace {
int runPreview(Ui& ui, const QString& html, const QDate& printDate, const QPageLayout& layout, const QString& title,
               QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    printer.setDocName(title);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("ReportPreview"));
    dlg.setWindowTitle(title);
    dlg.setAccessibleName(QStringLiteral("Print preview"));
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
    static const QRegularExpression titleTag(QStringLiteral("<title>([^<]*)</title>"), QRegularExpression::CaseInsensitiveOption);
    const auto m = titleTag.match(report.html);
    const QString title = m.hasMatch() && !m.captured(1).trimmed().isEmpty() ? m.captured(1).trimmed()
                                                                           : report.templatePath.section(QLatin1Char('/'), -1);
    runPreview(*ui_, report.html, report.printDate, ReportPageLayout(), title, parent_);
}

int PreviewGrid(Ui& ui, const DataGrid& grid, const QString& title, const QDate& printDate, QWidget* parent)
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 12.7),
                             QPageLayout::Millimeter);
    return runPreview(ui, PreviewPrinter::toHtml(grid, title), printDate, layout, title, parent);
}
