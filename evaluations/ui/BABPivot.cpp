/*
 * Shows costs in a pivot grid with a chart beside it, reads them from the database each time the
 * dialog is shown, and offers an Excel export and a print preview of the grid. The constructor
 * builds the widgets and wires the buttons, showEvent reloads the data through FormShow, and the
 * export and preview handlers use whatever the pivot holds at that moment.
 */
#include "evaluations/ui/BABPivot.h"

#include "data/DbMessage.h"
#include "evaluations/PivotSources.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowFit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TBAB::TBAB(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("BAB"));
    setWindowTitle(QStringLiteral("Operational accounting sheet"));
    setAccessibleName(QStringLiteral("Operational accounting sheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);

    cxDBPivotGrid1 = Named(new PivotGrid(Qt::Horizontal, this), QStringLiteral("cxDBPivotGrid1"),
                           QStringLiteral("Costs by cost type and cost centre"));
    cxDBPivotGrid1->view()->setAccessibleName(QStringLiteral("Costs by cost type and cost centre"));
    // The chart is looked up by its object name among PivotGrid's children, so this line depends
    // on PivotGrid creating a child named pivotChart.
    cxDBPivotGrid1->findChild<QWidget*>(QStringLiteral("pivotChart"))->setAccessibleName(QStringLiteral("Chart"));
    bExportExcel = Named(new QPushButton(QStringLiteral("Export Excel"), this), QStringLiteral("bExportExcel"));
    bFlexReport = Named(new QPushButton(QStringLiteral("Flex-Report"), this), QStringLiteral("bFlexReport"));
    bClose = Named(new QPushButton(QStringLiteral("Close"), this), QStringLiteral("bClose"));
    // With auto-default off, pressing Enter does not trigger whichever button happens to have
    // focus.
    for (QPushButton* b : {bExportExcel, bFlexReport, bClose})
        b->setAutoDefault(false);

    auto* main = new QVBoxLayout(this);
    main->addWidget(cxDBPivotGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bExportExcel);
    buttons->addWidget(bFlexReport);
    buttons->addStretch(1);
    buttons->addWidget(bClose);
    main->addLayout(buttons);

    connect(bExportExcel, &QPushButton::clicked, this, &TBAB::bExportExcelClick);
    connect(bFlexReport, &QPushButton::clicked, this, &TBAB::bFlexReportClick);
    connect(bClose, &QPushButton::clicked, this, &QDialog::close);
    FitToScreen(this, QSize(1000, 600));
}

// This runs on every show, not only the first, so the sheet is read again each time the dialog
// reappears.
void TBAB::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TBAB::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    if (!app_.UniDBConnection1.isOpen())
        return;
    // If the read fails, the pivot is emptied, so it shows no rows rather than a partial load, and
    // the warning explains why.
    try {
        LoadCostCentreSheet(app_.UniDBConnection1, cxDBPivotGrid1->pivot());
    } catch (const DbError& e) {
        cxDBPivotGrid1->pivot().clear();
        app_.ui->ShowWarning(DbErrorText(e));
    }
    // This also runs after a failed read, when it expands the emptied pivot.
    cxDBPivotGrid1->expandAll();
}

void TBAB::bExportExcelClick()
{
    // The expanded sheet is exported, so collapsed groups still appear in full in the file.
    ExcelExport(*app_.ui, cxDBPivotGrid1->sheetExpanded(), QStringLiteral("cxDBPivotGrid1"), app_.paths.dataDir());
}

void TBAB::bFlexReportClick()
{
    PreviewPrinter::preview(*app_.ui, *cxDBPivotGrid1->model(), QStringLiteral("Operational acccounting sheet"), this);
}
