#include "platform/ui/GridErrorReporter.h"

#include "data/Db.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"

void GridReportReadError(const GridErrorReporter& report, const DbError& e)
{
    if (report)
        report(QStringLiteral("DB Error! %1.").arg(ErrorReason(e)));
}

GridErrorReporter GridReportToUi(AppContext& app)
{
    return [&app](const QString& message) { app.ui->ShowMessage(message); };
}
