/*
 * Opens the program's windows and dialogs, one after another, on small test books and checks that
 * each fits the screen and a laptop. expectFits shows a window, bounds its size by the free screen
 * area or its own minimum, requires that minimum to fit kLaptop, then resizes it to kLaptop and
 * asks unreachable for controls whose centre falls outside the window. The main form is created
 * first because the other windows are given it as parent. Several windows need Init, Open,
 * FormShow or an opened table before they are checked.
 */
#include "app/AboutDlg.h"
#include "app/MainForm.h"
#include "app/Program.h"
#include "books/ui/BHEinstellungenDlg.h"
#include "books/ui/BHNewDlg.h"
#include "books/ui/BTexteDlg.h"
#include "books/ui/KostenSTErfassungDlg.h"
#include "books/ui/KostenSTVerwaltungDlg.h"
#include "books/ui/MwStDAErfassungDlg.h"
#include "posting/ui/RBuchungDlg.h"
#include "posting/ui/RecurringDlg.h"
#include "books/ui/BackupDlg.h"
#include "books/ui/RestoreDlg.h"
#include "books/ui/KontoPlanDlg.h"
#include "books/ui/KontoSetDlg.h"
#include "evaluations/ui/CSVExportDlg.h"
#include "evaluations/ui/CSVKontoImportADlg.h"
#include "evaluations/ui/KontoPositionenDlg.h"
#include "evaluations/ui/PeriodDlg.h"
#include "partners/ui/GetDOPDlg.h"
#include "partners/ui/GetKOPDlg.h"
#include "partners/ui/PartnerEntryDialog.h"
#include "partners/ui/PartnerListWindow.h"
#include "partners/ui/OpenItemWindow.h"
#include "partners/ui/AdresseErfassungDlg.h"
#include "partners/ui/ZahlZielErfassungDlg.h"
#include "partners/ui/Zahlungsziele.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "posting/ui/KostenBookingsDlg.h"
#include "evaluations/ui/BABPivot.h"
#include "evaluations/ui/BudgetDlg.h"
#include "evaluations/ui/EntwicklungUnit.h"
#include "evaluations/ui/Pivot.h"
#include "posting/ui/KostenBuchungsErfassungDlg.h"
#include "posting/ui/SplitBooking.h"
#include "support/SmallBooks.h"

#include <QAbstractButton>
#include <algorithm>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// What a laptop of 1366 x 768 leaves a window below a desktop panel and a title bar.
const QSize kLaptop(1366, 768 - 40 - 30);

// The visible controls that lie outside what the window shows: outside the
// window, or outside the viewport of a scroll area that would have to scroll.
QStringList unreachable(QWidget* window)
{
    QStringList out;
    const QRect shown = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden controls are skipped, and so are controls inside another top-level window, such
        // as a child dialog, which is checked on its own.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        // Only controls a user can act on count: buttons, status bars and anything that takes
        // focus. Plain labels and frames with NoFocus never fail the check.
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QStatusBar*>(w) && w->focusPolicy() == Qt::NoFocus)
            continue;
        // mapTo gives the control's corner in window coordinates. A control at 10,20 inside a
        // panel at 100,600 maps to 110,620.
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        // Only the centre has to be inside, so a control cut partly by the edge still counts as
        // reachable.
        if (!shown.contains(r.center()))
            out << w->objectName() + QStringLiteral(" at ") + QString::number(r.x()) + QLatin1Char(',') +
                       QString::number(r.y());
    }
    return out;
}

void expectFits(QWidget* window, const char* name)
{
    window->show();
    // Processes pending events so the window has its shown size and screen before anything is
    // measured.
    QApplication::processEvents();
    // Within the free area of the screen, unless the screen (800 x 600 in the tests)
    // is smaller than what the window needs at least.
    const QRect avail = window->screen()->availableGeometry();
    // Takes the larger of the layout's hint and any explicit minimum, in each dimension
    // separately.
    const QSize min = window->minimumSizeHint().expandedTo(window->minimumSize());
    // On an 800 x 600 screen, a window that needs at least 900 wide may be up to 900 wide, not
    // 800.
    EXPECT_LE(window->width(), std::max(avail.width(), min.width())) << name;
    EXPECT_LE(window->height(), std::max(avail.height(), min.height())) << name;
    // What it needs at least fits a laptop, with every control in view.
    EXPECT_LE(min.width(), kLaptop.width()) << name;
    EXPECT_LE(min.height(), kLaptop.height()) << name << " needs " << min.height();
    // kLaptop is 1366 x 698. A window whose maximum width is 500 is resized to 500 x 698 instead.
    window->resize(kLaptop.boundedTo(window->maximumSize()));
    QApplication::processEvents();
    const QStringList lost = unreachable(window);
    EXPECT_TRUE(lost.isEmpty()) << name << ": " << lost.join(QStringLiteral("; ")).toStdString();
}
}  // namespace

TEST(WindowFit, EveryWindowOpensOnTheScreenAndFitsALaptop)
{
    TestEnv env;
    MakeSmallBooks(env);
    std::unique_ptr<TForm1> form = CreateProgram(App());
    expectFits(form.get(), "Form1");
    // Both batch entry windows get Init before they are shown and checked.
    for (BatchEntryWindow* w : {static_cast<BatchEntryWindow*>(App().windows.BookingStapelEasy),
                                static_cast<BatchEntryWindow*>(App().windows.BookingStapel)}) {
        w->Init();
        expectFits(w, w->objectName().toLatin1().constData());
        w->close();
    }
    TNewBH newBooks(App(), env.form, form.get());
    expectFits(&newBooks, "TNewBH");
    TAboutBox about(App().ui, App().StartDir, form.get());
    expectFits(&about, "TAboutBox");
    App().windows.KontoPositionen->Open();
    expectFits(App().windows.KontoPositionen, "TKontoPositionen");
    App().windows.KontoPositionen->close();
    expectFits(App().windows.KontoSet, "TKontoSet");
    App().windows.KontoSet->close();
    {
        // The block destroys the chart and group dialogs at its end, before the later windows are
        // opened.
        TKontoPlan chart(App(), form.get());
        chart.Init();
        chart.LoadInTree();
        expectFits(&chart, "TKontoPlan");
        Group1Form groupForm(*App().ui);
        // The group form is put in Add mode before TGroup1 is built on it.
        groupForm.FormShow(Group1Form::Mode::Add);
        TGroup1 group(groupForm, &chart);
        expectFits(&group, "TGroup1");
        group.close();
        chart.close();
    }
    App().windows.KostenBuchungsErfassung->Init();
    expectFits(App().windows.KostenBuchungsErfassung, "TKostenBuchungsErfassung");
    App().windows.KostenBuchungsErfassung->close();
    expectFits(App().windows.SplitBuchung, "TSplitBuchung");
    App().windows.SplitBuchung->close();
    // Created with new and watched by a QPointer. The pointer turns null if the window is
    // destroyed when it closes.
    QPointer<TKostenBookings> costs = new TKostenBookings(App(), form.get());
    expectFits(costs, "TKostenBookings");
    costs->close();
    QPointer<TBudget> budget = new TBudget(App(), form.get());
    expectFits(budget, "TBudget");
    // Built on the budget window, so the budget is closed only after this check.
    TEntwicklung development(App(), *budget, form.get());
    expectFits(&development, "TEntwicklung");
    budget->close();
    TPivotChart comparison(App(), form.get());
    expectFits(&comparison, "TPivotChart");
    QPointer<TBAB> sheet = new TBAB(App(), form.get());
    expectFits(sheet, "TBAB");
    sheet->close();
    TKontoPositionenRange range(App(), form.get());
    expectFits(&range, "TKontoPositionenRange");
    TPeriodQueryDlg period(App(), PeriodKind::BalanceSheet, {}, form.get());
    expectFits(&period, "TPeriodQueryDlg");

    // Each partner side gets its own list window and its own entry dialog.
    for (PartnerSide side : {PartnerSide::Customer, PartnerSide::Supplier}) {
        QPointer<PartnerListWindow> list = ShowPartnerList(App(), side, form.get(), {});
        ASSERT_TRUE(list);
        expectFits(list, "PartnerListWindow");
        list->close();
        PartnerEntryDialog entry(App(), side, form.get());
        expectFits(&entry, "PartnerEntryDialog");
    }
    {
        QPointer<TKostenSTVerwaltung> costs = ShowCostInstances(App(), form.get());
        expectFits(costs, "TKostenSTVerwaltung");
        costs->close();
        TBTexte texts(App(), form.get());
        TKostenSTErfassung cost(App(), form.get());
        TMwStDAErfassung vat(App(), QString(), form.get());
        TBH_Einstellungen settings(App(), form->state(), {}, 96, form.get());
        TRBuchung name(App(), form.get());
        TRecurring picker(App(), nullptr, form.get());
        TReturnBuchung list(App(), form.get());
        // Each of these dialogs except name is brought up through FormShow before it is checked.
        texts.FormShow();
        cost.FormShow();
        vat.FormShow();
        settings.FormShow();
        picker.FormShow();
        list.FormShow();
        for (QDialog* d : std::initializer_list<QDialog*>{&texts, &cost, &vat, &settings, &name, &picker, &list}) {
            expectFits(d, d->objectName().toLatin1().constData());
            d->close();
        }
    }
    {
        TGetDOP customers(App(), form.get());
        // Each picker's table is filtered to one partner number before openTable, so it opens with
        // rows for that partner only.
        customers.tableDebitor.setFilter(QStringLiteral("Debitor_Nr = :N"), {{QStringLiteral("N"), 100000}});
        customers.openTable();
        TGetKOP suppliers(App(), form.get());
        suppliers.tableCreditor.setFilter(QStringLiteral("Kreditor_Nr = :N"), {{QStringLiteral("N"), 200000}});
        suppliers.openTable();
        for (QDialog* d : std::initializer_list<QDialog*>{&customers, &suppliers}) {
            expectFits(d, d->objectName().toLatin1().constData());
            d->close();
        }
    }
    // The open-item windows belong to App().windows. A null one stops the test before it is
    // dereferenced.
    for (QWidget* op : {static_cast<QWidget*>(App().windows.DebitorenOP), static_cast<QWidget*>(App().windows.KreditorenOP)}) {
        ASSERT_TRUE(op);
        expectFits(op, op->objectName().toLatin1().constData());
        op->close();
    }
}

TEST(WindowFit, TheBackupTermsAndAddressDialogsFitALaptop)
{
    TestEnv env;
    TBackup backup(App());
    expectFits(&backup, "TBackup");
    TRestore restore(App());
    expectFits(&restore, "TRestore");
    TZahlungszieleList terms(App());
    expectFits(&terms, "TZahlungszieleList");
    TZahlZielErfassung term(App());
    expectFits(&term, "TZahlZielErfassung");
    TAdresseErfassung address(App());
    expectFits(&address, "TAdresseErfassung");
    TCSVKontoImportA accounts(App());
    expectFits(&accounts, "TCSVKontoImportA");
    TCSVExport exports(App());
    expectFits(&exports, "TCSVExport");
}
