#pragma once

#include "platform/ReportViewer.h"

class DataGrid;
class QWidget;
class Ui;

// Shows prepared reports in the print preview, from which the user sets up the
// page, prints or prints to a PDF file. The preview runs through
// ui.RunModal("ReportPreview", ...).
class PreviewReportViewer : public ReportViewer {
public:
    PreviewReportViewer(Ui* ui, QWidget* parent) : ui_(ui), parent_(parent) {}
    void ShowReport(const PreparedReport& report) override;

private:
    Ui* ui_;
    QWidget* parent_;
};

// "Flex-Report": the grid as the user sees it under its title, on A4 portrait
// with 12.7 mm margins, in the same preview. Returns the preview's result.
int PreviewGrid(Ui& ui, const DataGrid& grid, const QString& title, const QDate& printDate, QWidget* parent);
