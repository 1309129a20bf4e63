#include "app/Program.h"

#include "data/AppContext.h"
#include "data/Paths.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QMainWindow>

int RunMerovant(int argc, char** argv)
{
    QApplication app(argc, argv);
    static SystemClock clock;
    Paths paths = Paths::defaults(QCoreApplication::applicationDirPath());
    EnsureDataRoot(paths);
    ResetApp(paths, nullptr, &clock);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Merovant"));
    w.show();
    return app.exec();
}
