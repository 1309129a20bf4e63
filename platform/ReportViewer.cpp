/*
 * Builds a report from the template at templatePath and the datasets, then hands it with its print
 * date to the viewer.
 */
#include "platform/ReportViewer.h"

void LoadAndShowReport(ReportViewer& viewer, const QString& reportObject, const QString& templatePath,
                       const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const QDate& printDate)
{
    const ReportTemplate t = ReportTemplate::load(templatePath);
    viewer.ShowReport({reportObject, templatePath, t.prepare(datasets, ReportInfo{printDate}), printDate});
}
