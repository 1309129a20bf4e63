/*
 * Passes a failed read's message to a reporter and drops it when the reporter is empty; the ui
 * reporter holds app by reference.
 */
#include "platform/ui/GridErrorReporter.h"

#include "data/DbMessage.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"

void GridReportReadError(const GridErrorReporter& report, const DbError& e)
{
    if (report)
        report(DbErrorText(e));
}

GridErrorReporter GridReportToUi(AppContext& app)
{
    return [&app](const QString& message) { app.ui->ShowMessage(message); };
}
