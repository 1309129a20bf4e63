// A process that runs the year-end close of a set of books and reports on
// standard output when it begins and after each step (the crash tests'
// protocol, support/CrashChild.h). The crash test kills it at a drawn step and
// checks what it left.
//
// Usage: merovant_yearend_child <data root> <books file> <new name>

#include "books/BooksLifecycle.h"
#include "books/YearEndClose.h"
#include "mainwindow/MainWindowState.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "support/CrashChild.h"
#include "support/ScriptedUi.h"
#include "support/YearEndBooks.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <data root> <books file> <new name>\n", argv[0]);
        return 2;
    }
    Paths paths;
    paths.dataRoot = QString::fromLocal8Bit(argv[1]);
    ScriptedUi ui;
    FixedClock clock(QDate(2026, 12, 16));
    ResetApp(paths, &ui, &clock);
    AppContext& app = App();
    MainWindowState form;

    ui.fileAnswers.push_back(QString::fromLocal8Bit(argv[2]));
    if (!SpeedButton_Open_Click(app, form, BooksHooks{})) {
        std::fprintf(stderr, "open failed: %s\n", qUtf8Printable(ui.lastMessage()));
        return 1;
    }
    ui.inputAnswers.push_back(QString::fromLocal8Bit(argv[3]));
    YearEndHooks hooks;
    hooks.showNewPeriod = [](DistributionModel& d) { YearEnd::DistributeToAnnualProfit(d); };
    hooks.showNewPhase = [](NewPhaseModel& d) { YearEnd::EnterYear2027(d); };
    hooks.progress = [](const QString& step) { ReportToParent(step); };
    ReportToParent(QStringLiteral("begin"));
    const bool ok = NeueBuchungsperiode1Click(app, form, hooks);
    ReportToParent(ok ? QStringLiteral("done") : QStringLiteral("failed"));
    if (!ok)
        std::fprintf(stderr, "close failed: %s\n", qUtf8Printable(ui.messages.join(QLatin1Char('|'))));
    ResetApp(Paths{}, nullptr, nullptr);
    return ok ? 0 : 1;
}
