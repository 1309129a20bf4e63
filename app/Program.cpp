#include "app/Program.h"

#include "app/MainForm.h"
#include "app/WholeRunWindows.h"
#include "books/MainFormLogic.h"
#include "data/AppContext.h"
#include "data/Paths.h"
#include "platform/Clock.h"
#include "platform/ui/QtUi.h"
#include "posting/BuchungsErfassung.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "books/ui/KontoSetDlg.h"
#include "evaluations/ui/KontoPositionenDlg.h"

#include <QApplication>
#include <cstdlib>

namespace {
// Last line of defence: an error that escaped every guard of a command is shown
// to the user, and the program goes on with the next event.
class MerovantApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            if (App().ui)
                App().ui->ShowMessage(UserErrorText(e));
        }
        return false;
    }
};

// The windows that live for the whole run, in the order they are created. Those
// whose parts of the program are not built yet stay empty.
void CreateWholeRunWindows(AppContext& app, TForm1& form)
{
    WholeRunWindows& w = Windows();
    w.BookingStapelEasy = new TBookingStapelEasy(&form);
    w.BookingStapelEasy->setMainWindowState(&form.state());
    w.BookingStapel = new TBookingStapel(&form);
    w.BookingStapel->setMainWindowState(&form.state());
    w.BuchungsErfassung = new TBuchungsErfassung(app);
    // DebitorenOP, KreditorenOP, SplitBuchung, KostenBuchungsErfassung.
    w.KontoPositionen = new TKontoPositionen(app, &form);
    form.connectAccountSheets(*w.KontoPositionen);
    w.KontoSet = new TKontoSet(app, &form);
}
}  // namespace

int RunMerovant(int argc, char** argv)
{
    MerovantApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Merovant"));
    QApplication::setApplicationDisplayName(MainFormLogic::productTitle());
    QApplication::setApplicationVersion(QStringLiteral(MEROVANT_VERSION));

    static SystemClock clock;
    Paths paths = Paths::defaults(QCoreApplication::applicationDirPath());
    // The template, the help file and the report templates go into the data root
    // the first time; the user's copies there are left alone afterwards.
    EnsureDataRoot(paths);
    static QtUi ui(nullptr, MainFormLogic::productTitle());
    ResetApp(paths, &ui, &clock);
    AppContext& app = App();

    // Never destroyed: closing it ends the process.
    auto* Form1 = new TForm1(app);
    ui.setParent(Form1);
    Form1->setExitHook([] {
        // The books are closed; nothing else needs an orderly end.
        std::_Exit(0);
    });
    CreateWholeRunWindows(app, *Form1);

    Form1->showMaximized();
    return application.exec();
}
