#pragma once

#include <QDialog>

class PivotGrid;
class QPushButton;
struct AppContext;

// "Operational accounting sheet": the costs distributed to cost centres and cost
// units by cost type, year, month and cost centre, with a column chart beside.
// Opened from the ribbon, not modal; it frees itself when closed.
class TBAB : public QDialog {
    Q_OBJECT
public:
    explicit TBAB(AppContext& app, QWidget* parent = nullptr);

    void FormShow();
    void bExportExcelClick();
    void bFlexReportClick();

    PivotGrid* cxDBPivotGrid1 = nullptr;
    QPushButton* bExportExcel = nullptr;
    QPushButton* bFlexReport = nullptr;
    QPushButton* bClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& app_;
};
