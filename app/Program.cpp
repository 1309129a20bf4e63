#include "app/Program.h"

#include "app/MainForm.h"
#include "mainwindow/MainFormLogic.h"
#include "platform/AppContext.h"
#include "data/Paths.h"
#include "platform/Clock.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/QtUi.h"
#include "posting/BuchungsErfassung.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "posting/ui/KostenBuchungsErfassungDlg.h"
#include "posting/ui/SplitBooking.h"
#include "books/ui/KontoSetDlg.h"
#include "evaluations/ui/KontoPositionenDlg.h"
#include "partners/ui/GetDOPDlg.h"
#include "partners/ui/GetKOPDlg.h"
#include "partners/ui/OpenItemWindow.h"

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
            App().ui->ShowMessage(UserErrorText(e));
        }
        return false;
    }
};

}  // namespace

void ConnectOpenItemPickers(AppContext& app, BatchEntryWindow& w)
{
    // The partner's number reaches the table's filter as a bound value.
    w.PickOpenItem = [&app](QWidget* parent, bool customer, int partnerNr, bool presetPartner) {
        if (customer) {
            TGetDOP picker(app, parent);
            if (presetPartner)
                picker.actDebitor_Nr = partnerNr;
            picker.tableDebitor.setFilter(QStringLiteral("Debitor_Nr = :Debitor_Nr"),
                                          {{QStringLiteral("Debitor_Nr"), partnerNr}});
            picker.openTable();
            app.ui->RunModal(QStringLiteral("TGetDOP"), &picker);
            return picker.actVP_No;
        }
        TGetKOP picker(app, parent);
        picker.tableCreditor.setFilter(QStringLiteral("Kreditor_Nr = :Kreditor_Nr"),
                                       {{QStringLiteral("Kreditor_Nr"), partnerNr}});
        picker.openTable();
        app.ui->RunModal(QStringLiteral("TGetKOP"), &picker);
        return picker.actVP_No;
    };
}

void CreateWholeRunWindows(AppContext& app, TForm1& form)
{
    WholeRunWindows& w = app.windows;
    w.BookingStapelEasy = new TBookingStapelEasy(app, &form);
    w.BookingStapelEasy->setMainWindowState(&form.state());
    w.BookingStapel = new TBookingStapel(app, &form);
    w.BookingStapel->setMainWindowState(&form.state());
    ConnectOpenItemPickers(app, *w.BookingStapelEasy);
    ConnectOpenItemPickers(app, *w.BookingStapel);
    w.BuchungsErfassung = std::make_shared<TBuchungsErfassung>(app);
    // Both entry windows post through the one engine.
    w.BookingStapelEasy->setPostingEngine(w.BuchungsErfassung.get());
    w.BookingStapel->setPostingEngine(w.BuchungsErfassung.get());
    w.DebitorenOP = new TDebitorenOP(app, &form);
    w.KreditorenOP = new TKreditorenOP(app, &form);
    for (OpenItemWindow* op : {static_cast<OpenItemWindow*>(w.DebitorenOP), static_cast<OpenItemWindow*>(w.KreditorenOP)})
        op->afterBooking = [&form] { form.sbBuchungClick(); };
    form.customerOpenItems = [op = w.DebitorenOP] { op->ShowVacantPositions(); };
    form.supplierOpenItems = [op = w.KreditorenOP] { op->ShowVacantPositions(); };
    // The composed-booking dialog works through the standard window; direct mode stays off while it is open.
    w.SplitBuchung = new TSplitBuchung(app, *w.BookingStapelEasy, &form);
    w.BookingStapelEasy->OpenComposedBooking = [dlg = w.SplitBuchung](TBookingStapelEasy&) {
        dlg->form().Direct = false;
        dlg->ShowModal();
    };
    // "Edit booking" on a composed booking: the dialog enters its replacement.
    form.postedBookings().editComposedBooking = [dlg = w.SplitBuchung](const ComposedBookingEdit& c) {
        dlg->form().prepareEdit(c);
        dlg->form().Direct = false;
        dlg->ShowModal();
    };
    w.KostenBuchungsErfassung = new TKostenBuchungsErfassung(app, &form);
    w.BookingStapelEasy->entry().OpenCostDistribution = [dlg = w.KostenBuchungsErfassung](
                                                            BatchEntry& e, const KontoPtr& account, bool debitSide) {
        return dlg->OpenCostDistribution(e, account, debitSide);
    };
    w.KontoPositionen = new TKontoPositionen(app, &form);
    form.connectAccountSheets(*w.KontoPositionen);
    w.KontoSet = new TKontoSet(app, &form);
}

std::unique_ptr<TForm1> CreateProgram(AppContext& app)
{
    InstallAccessibleNames();
    auto form = std::make_unique<TForm1>(app);
    CreateWholeRunWindows(app, *form);
    return form;
}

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
    TForm1* Form1 = CreateProgram(app).release();
    ui.setParent(Form1);
    Form1->setExitHook([] {
        // The books are closed; nothing else needs an orderly end.
        std::_Exit(0);
    });

    Form1->showMaximized();
    return application.exec();
}
