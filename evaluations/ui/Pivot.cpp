/*
 * Shows profit and loss by year and month in a pivot grid with a chart, with a print preview and
 * an Excel export. Each time the dialog is shown, it applies the skin and reloads the data from
 * the open connection: FillAMReport and then LoadMonthlyComparison into the grid's pivot. A
 * database error clears the pivot and shows a warning. The buttons preview the grid's model or
 * write its expanded sheet to an xlsx file.
 */
#include "evaluations/ui/Pivot.h"

#include "data/DbMessage.h"
#include "evaluations/PivotSources.h"
#include "platform/AppContext.h"
#include "platform/Spreadsheet.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowFit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TPivotChart::TPivotChart(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("PivotChart"));
    setWindowTitle(QStringLiteral("Profit/Loss Year-Month "));
    setAccessibleName(QStringLiteral("Profit/Loss Year-Month"));
    setSizeGripEnabled(true);

    cxDBPivotGrid1 = Named(new PivotGrid(Qt::Vertical, this), QStringLiteral("cxDBPivotGrid1"),
                           QStringLiteral("Profit and loss by year and month"));
    cxDBPivotGrid1->view()->setAccessibleName(QStringLiteral("Profit and loss by year and month"));
    cxDBPivotGrid1->findChild<QWidget*>(QStringLiteral("pivotChart"))->setAccessibleName(QStringLiteral("Chart"));
    bFlexReport = Named(new QPushButton(QStringLiteral("Flex-Report"), this), QStringLiteral("bFlexReport"));
    bExportExcel = Named(new QPushButton(QStringLiteral("Export Excel"), this), QStringLiteral("bExportExcel"));
    bClose = Named(new QPushButton(QStringLiteral("Close"), this), QStringLiteral("bClose"));
    // Without auto-default, pressing Enter in the dialog does not trigger one of these buttons.
    for (QPushButton* b : {bFlexReport, bExportExcel, bClose})
        b->setAutoDefault(false);

    auto* main = new QVBoxLayout(this);
    main->addWidget(cxDBPivotGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bFlexReport);
    buttons->addWidget(bExportExcel);
    buttons->addStretch(1);
    buttons->addWidget(bClose);
    main->addLayout(buttons);

    connect(bFlexReport, &QPushButton::clicked, this, &TPivotChart::bFlexReportClick);
    connect(bExportExcel, &QPushButton::clicked, this, &TPivotChart::bExportExcelClick);
    connect(bClose, &QPushButton::clicked, this, &QDialog::close);
    FitToScreen(this, QSize(900, 640));
}

void TPivotChart::showEvent(QShowEvent* event)
{
    // The data is reloaded on every show, not only the first time.
    FormShow();
    QDialog::showEvent(event);
}

void TPivotChart::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // Without an open connection, only the skin is applied and the pivot keeps whatever it held.
    if (!app_.UniDBConnection1.isOpen())
        return;
    try {
        FillAMReport(app_.UniDBConnection1);
        LoadMonthlyComparison(app_.UniDBConnection1, cxDBPivotGrid1->pivot());
    } catch (const DbError& e) {
        // On error the grid is emptied, so stale or partly loaded figures are not shown.
        cxDBPivotGrid1->pivot().clear();
        app_.ui->ShowWarning(DbErrorText(e));
    }
    // Runs after a successful load or a clear, so every level is visible.
    cxDBPivotGrid1->expandAll();
}

void TPivotChart::bFlexReportClick()
{
    PreviewPrinter::preview(*app_.ui, *cxDBPivotGrid1->model(), QStringLiteral("Profit/Loss Year-Month"), this);
}

void TPivotChart::bExportExcelClick()
{
    const auto chosen = app_.ui->SaveFile(QStringLiteral("Export Excel"), app_.paths.dataDir(), QStringLiteral("Excel (*.xlsx)"),
                                          QStringLiteral("Profit-Loss.xlsx"));
    // A cancelled dialog or an empty name writes nothing.
    if (!chosen || chosen->isEmpty())
        return;
    // The expanded sheet is exported, so every year and month row goes to the file.
    ExportSheet(*app_.ui, cxDBPivotGrid1->sheetExpanded(), QStringLiteral("Profit-Loss"), *chosen);
}
