#pragma once

#include <QString>
#include <functional>

struct AppContext;
class DbError;

// Told the message of a read that failed while the view asked for rows or sums
// (sort, filter row, scrolling, footer), where no caller is there to catch it.
// A grid model is handed one when it is made.
using GridErrorReporter = std::function<void(const QString& message)>;

// Tells the reporter "DB Error!" with the reason of the failed read.
void GridReportReadError(const GridErrorReporter& report, const DbError& e);
// Shows the message to the person through the window's ui, as it is when a read fails.
GridErrorReporter GridReportToUi(AppContext& app);
