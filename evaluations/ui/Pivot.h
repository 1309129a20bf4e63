#pragma once

#include <QDialog>

class PivotGrid;
class QPushButton;
struct AppContext;

// "Profit/Loss Year-Month ": the expense and revenue accounts by year and month
// with the profit or loss as grand total, and a column chart below. Shown modal
// and created anew each time; showing fills the work table AMREPORT afresh.
class TPivotChart : public QDialog {
    Q_OBJECT
public:
    explicit TPivotChart(AppContext& app, QWidget* parent = nullptr);

    void FormShow();
    void bFlexReportClick();
    void bExportExcelClick();

    PivotGrid* cxDBPivotGrid1 = nullptr;
    QPushButton* bFlexReport = nullptr;
    QPushButton* bExportExcel = nullptr;
    QPushButton* bClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& app_;
};
