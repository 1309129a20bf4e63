#pragma once

#include "platform/Report.h"

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

// A report made ready to show: which report object of the data module holds it,
// the template it was loaded from and the HTML it becomes (written again, from
// the template and the datasets, each time it is printed).
struct PreparedReport {
    QString reportObject;  // "BilanzReport", "SaldenFilterReport", ...
    QString templatePath;
    ReportHtml html;
    QDate printDate;
};

// Shows prepared reports: the windows open the print preview (print, PDF),
// tests record what was shown.
class ReportViewer {
public:
    virtual ~ReportViewer() = default;
    virtual void ShowReport(const PreparedReport& report) = 0;
};

// Loads a template into a report object, prepares it afresh from the datasets
// and shows it. Throws ReportError when the template is missing or broken;
// then nothing is shown.
void LoadAndShowReport(ReportViewer& viewer, const QString& reportObject, const QString& templatePath,
                       const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const QDate& printDate);
