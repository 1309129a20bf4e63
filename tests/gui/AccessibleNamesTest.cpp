/*
 * Opens the program's windows and dialogs on the books the EntryBooks fixture provides and checks
 * what Qt's accessibility layer reports for their controls. The central helper, unnamed, gathers
 * fault strings from four checks: a recursive walk of the accessible tree for focusable widgets
 * without a name, valueFaults for combo-box values and list selections and for line-edit read-only
 * states, a comparison of what combo boxes and named plain-text labels show with their full
 * announcement, and a pass over focusable widgets that rejects an empty name, the object name or
 * the current value as the name. Each test shows a window, expects an empty fault list and prints
 * the list when it is not empty. Some windows get Init, FormShow, filters or grid lines first, so
 * that the checked controls hold content.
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
#include "books/ui/FolderTree.h"
#include "books/ui/RestoreDlg.h"
#include "books/ui/KontoPlanDlg.h"
#include "books/ui/KontoSetDlg.h"
#include "books/ui/NewPeriodDlg.h"
#include "books/ui/NewPhaseDlg.h"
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
#include "platform/ui/Accessibility.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/ReportPreview.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "posting/ui/KostenBookingsDlg.h"
#include "evaluations/ui/BABPivot.h"
#include "evaluations/ui/BudgetDlg.h"
#include "evaluations/ui/EntwicklungUnit.h"
#include "evaluations/ui/Pivot.h"
#include "posting/ui/KostenBuchungsErfassungDlg.h"
#include "posting/ui/SplitBooking.h"
#include "support/EntryBooks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// What a screen reader says a control is.
QString spokenName(QWidget* w)
{
    // Qt may have no accessible interface for the widget; the empty string returned then makes
    // unnamed report the widget as having no name.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// Only combo boxes and line edits have a value here; for any other widget this returns an empty
// string, which unnamed treats as nothing to compare the name against.
QString currentValue(QWidget* w)
{
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return QString();
}

// All a screen reader says of a control: its name, value and description.
QString announcement(QWidget* w)
{
    // Name, value and description are joined with spaces; callers only test whether the shown text
    // is contained in the result, so a figure counts as announced whichever of the three parts
    // carries it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        return {};
    return QStringList({a->text(QAccessible::Name), a->text(QAccessible::Value), a->text(QAccessible::Description)}).join(QLatin1Char(' '));
}

// What a combo box shows, as the user sees it.
QString shownText(const QComboBox* c)
{
    // An editable combo shows the text of its line edit; a non-editable one shows the item at the
    // current index, or nothing when that index is -1.
    if (c->lineEdit())
        return c->lineEdit()->text();
    return c->currentIndex() < 0 ? QString() : c->itemText(c->currentIndex());
}

// The parts of the accessible tree that take the focus must have a name too:
// the editors inside combo boxes, the fields Qt's own dialogs add.
void unnamedInTree(QAccessibleInterface* a, const QString& path, QStringList& faults, int depth = 0)
{
    // A null interface ends the branch, and the depth limit of 40 stops the recursion however deep
    // the tree goes.
    if (!a || depth > 40)
        return;
    for (int i = 0; i < a->childCount(); ++i) {
        // Children that come back null or invalid are skipped rather than dereferenced.
        QAccessibleInterface* c = a->child(i);
        if (!c || !c->isValid())
            continue;
        const QAccessible::State st = c->state();
        // The path is built from object names, so an object without one adds an empty segment, for
        // example "form//cbSoll".
        const QString where = path + QLatin1Char('/') + (c->object() ? c->object()->objectName() : QString());
        // Items of grids and lists speak with their text; the controls are what counts.
        const bool control = c->object() && c->object()->isWidgetType();
        // A fault needs all of these at once: a widget behind the interface, focusable, neither
        // invisible nor offscreen, and a name that is empty or only whitespace.
        if (control && st.focusable && !st.invisible && !st.offscreen && c->text(QAccessible::Name).trimmed().isEmpty())
            faults << QStringLiteral("%1 (%2): no name in the accessible tree")
                          .arg(where, QString::fromLatin1(c->object()->metaObject()->className()));
        // The walk descends only through widgets, so children of grid and list items are never
        // visited.
        if (control)
            unnamedInTree(c, where, faults, depth + 1);
    }
}

// A closed combo box announces its current entry as its value, also one that
// shows no entry yet (tried with its first entry, then put back); a text field
// is announced read-only exactly when typing into it does nothing.
void valueFaults(QWidget* w, QStringList& faults)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        return;
    const QString where = QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        auto check = [&] {
            // The accessible value must match exactly what the combo shows; shownText is used so
            // that the check follows what the user sees in the closed box.
            if (a->text(QAccessible::Value) != shownText(c))
                faults << QStringLiteral("%1: value \"%2\", shows \"%3\"").arg(where, a->text(QAccessible::Value), shownText(c));
            // Its list of entries has the shown entry selected, and only that.
            QStringList selected;
            // The first accessible child is read as the combo's list of entries; when it offers no
            // table interface no selection is read and selected stays empty.
            QAccessibleInterface* list = a->childCount() > 0 ? a->child(0) : nullptr;
            if (list && list->tableInterface())
                for (QAccessibleInterface* cell : list->tableInterface()->selectedCells())
                    selected << cell->text(QAccessible::Name);
            // With no current entry no cell may be selected; otherwise exactly one, named by the
            // current item's text, so a current entry "UN81" expects the list ["UN81"].
            const QStringList expected = c->currentIndex() < 0 ? QStringList() : QStringList{c->itemText(c->currentIndex())};
            if (selected != expected)
                faults << QStringLiteral("%1: its list selects \"%2\", shows \"%3\"").arg(where, selected.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
        };
        check();
        // Only a non-editable combo that shows nothing but has entries is also tried with its
        // first entry, so value and selection are seen to follow a change of index; other combos
        // are checked only as they are.
        if (!c->isEditable() && c->currentIndex() < 0 && c->count() > 0) {
            // Blocking the combo's signals keeps the trial index from reaching the window's slots,
            // and the index is set back to -1 so the window is left as it was found.
            const QSignalBlocker quiet(c);
            c->setCurrentIndex(0);
            check();
            c->setCurrentIndex(-1);
        }
        return;
    }
    // Disabled line edits are left out of the read-only check.
    if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isEnabled()) {
        const QAccessible::State st = a->state();
        const bool readOnly = e->isReadOnly();
        // Three announced facts must agree with isReadOnly: the readOnly state equals it, the
        // editable state is its opposite, and an editable-text interface exists only when the
        // field is not read-only. A read-only field passes only with readOnly set, editable clear
        // and a null interface.
        if (bool(st.readOnly) != readOnly || bool(st.editable) == readOnly || (a->editableTextInterface() != nullptr) == readOnly)
            faults << QStringLiteral("%1: announced %2 but %3").arg(where, st.editable ? QStringLiteral("editable") : QStringLiteral("read-only"),
                                                                       readOnly ? QStringLiteral("read-only") : QStringLiteral("editable"));
    }
}

// Every control of the window that takes the focus (or is a button) must be
// announced by what it is: a name, not its object name and not its value.
// Combo boxes and labels that show figures must also announce what they show.
QStringList unnamed(QWidget* window)
{
    QStringList faults;
    // The tree walk starts at the window, with its object name as the first segment of every
    // reported path.
    unnamedInTree(QAccessible::queryAccessibleInterface(window), window->objectName(), faults);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Only visible widgets whose top-level window is this one are checked here; widgets
        // belonging to another top-level window are left out.
        if (w->window() != window || !w->isVisible())
            continue;
        valueFaults(w, faults);
        QString shown;
        // Combo boxes always compare their shown text; a label is compared only when it has an
        // accessible name set and plain text, since rich text would not appear character for
        // character in its announcement.
        if (auto* c = qobject_cast<QComboBox*>(w))
            shown = shownText(c);
        else if (auto* l = qobject_cast<QLabel*>(w); l && !l->accessibleName().isEmpty() && !Qt::mightBeRichText(l->text()))
            shown = l->text();
        // Blank shown text is not checked, so a combo with no choice or an empty label passes;
        // otherwise the shown text must appear somewhere in name, value or description.
        if (!shown.trimmed().isEmpty() && !announcement(w).contains(shown))
            faults << QStringLiteral("%1 (%2): announces \"%3\", not what it shows: \"%4\"")
                          .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), announcement(w), shown);
    }
    QList<QWidget*> all = window->findChildren<QWidget*>();
    // The window itself is prepended so that it must have a name of its own even when its focus
    // policy is NoFocus.
    all.prepend(window);
    for (QWidget* w : all) {
        if (w->window() != window && w != window)
            continue;
        const bool focusable = w->focusPolicy() != Qt::NoFocus;
        // Widgets with focus policy NoFocus are skipped; the window is the only exception.
        if (!focusable && w != window)
            continue;
        // Parts that a control of its own speaks for (a combo box's line edit, a view's viewport).
        if (w->focusProxy())
            continue;
        const QString name = spokenName(w);
        const QString value = currentValue(w);
        QString why;
        // Only the first failing reason is reported, in this order: an empty name, a name equal to
        // the object name, then a name equal to a non-empty current value; an empty line edit
        // without a name is therefore "no name", not "its value".
        if (name.trimmed().isEmpty())
            why = QStringLiteral("no name");
        else if (name == w->objectName())
            why = QStringLiteral("its object name");
        else if (!value.isEmpty() && name == value)
            why = QStringLiteral("its value");
        if (!why.isEmpty())
            faults << QStringLiteral("%1 (%2 \"%3\"): %4")
                          .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), name, why);
    }
    return faults;
}

// Adds nothing to EntryBooks; the tests rely on the books and the env it sets up.
class AccessibleNamesTest : public EntryBooks {};
}  // namespace

// Windows are shown one at a time, checked and closed before the next, so each failure message
// lists the faults of a single window.
TEST_F(AccessibleNamesTest, EveryWindowNamesEveryControl)
{
    std::unique_ptr<TForm1> form = CreateProgram(App());
    form->show();
    form->sbBuchungClick();
    form->sbBilanzClick();
    // unnamed is called a second time only to build the failure message; the list is computed
    // again, not reused.
    EXPECT_TRUE(unnamed(form.get()).isEmpty()) << unnamed(form.get()).join("\n").toStdString();

    TBookingStapelEasy* easy = App().windows.BookingStapelEasy;
    TBookingStapel* advanced = App().windows.BookingStapel;
    // The easy and the advanced batch windows go through the same checks through their common
    // BatchEntryWindow base.
    for (BatchEntryWindow* w : {static_cast<BatchEntryWindow*>(easy), static_cast<BatchEntryWindow*>(advanced)}) {
        w->Init();
        w->show();
        // With a choice made, the pickers still say what they are.
        w->entry().selectSoll(0);
        w->entry().selectHaben(1);
        w->entry().setStammText(QStringLiteral("Rent"));
        const QStringList faults = unnamed(w);
        EXPECT_TRUE(faults.isEmpty()) << w->objectName().toStdString() << ":\n" << faults.join("\n").toStdString();
        EXPECT_EQ(spokenName(w->cbSoll), QStringLiteral("Debit account *"));
        EXPECT_EQ(spokenName(w->lBasisBetrag->buddy()), QStringLiteral("Amount CHF"));
        // The calendar button beside the date speaks too.
        QStringList dateButtons;
        // The date editor's buttons are gathered by their spoken names, and one of them must be
        // "Open calendar".
        for (QAbstractButton* b : w->cxDateEdit1->findChildren<QAbstractButton*>())
            dateButtons << spokenName(b);
        EXPECT_TRUE(dateButtons.contains(QStringLiteral("Open calendar"))) << dateButtons.join(", ").toStdString();
        w->close();
    }
    // The two batch windows must not share one spoken name, so a screen-reader user can tell them
    // apart.
    EXPECT_NE(spokenName(easy), spokenName(advanced));

    TNewBH newBooks(App(), env.form, form.get());
    newBooks.show();
    EXPECT_TRUE(unnamed(&newBooks).isEmpty()) << unnamed(&newBooks).join("\n").toStdString();
    // The year-end close's dialogs, with a distribution line in the grid.
    DistributionModel distribution(App());
    // A single distribution account with an empty Money is enough; selecting it and calling
    // bAddClick puts a line into the grid before the dialog is checked.
    distribution.cbDistAccountsItems = {{QStringLiteral("2979 Annual profit or loss"), {2979, Money()}}};
    TNewPeriod closing(App(), distribution, form.get());
    closing.cbDistAccounts->setCurrentIndex(0);
    closing.bAddClick();
    closing.show();
    EXPECT_TRUE(unnamed(&closing).isEmpty()) << unnamed(&closing).join("\n").toStdString();
    NewPhaseModel phase(App());
    TNewPhase newPeriod(App(), phase, form.get());
    newPeriod.show();
    EXPECT_TRUE(unnamed(&newPeriod).isEmpty()) << unnamed(&newPeriod).join("\n").toStdString();
    TAboutBox about(App().ui, App().StartDir, form.get());
    about.show();
    EXPECT_TRUE(unnamed(&about).isEmpty()) << unnamed(&about).join("\n").toStdString();

    // The evaluation windows and the account dialog.
    App().windows.KontoPositionen->Open();
    EXPECT_TRUE(unnamed(App().windows.KontoPositionen).isEmpty()) << unnamed(App().windows.KontoPositionen).join("\n").toStdString();
    App().windows.KontoPositionen->close();
    for (QWidget* w : std::initializer_list<QWidget*>{App().windows.KontoSet}) {
        w->show();
        EXPECT_TRUE(unnamed(w).isEmpty()) << unnamed(w).join("\n").toStdString();
        w->close();
    }
    {
        // The chart editor with its trees filled, and its group dialog.
        TKontoPlan chart(App(), form.get());
        chart.Init();
        chart.LoadInTree();
        // The group dialog is built from a Group1Form set to Add mode first, with the chart editor
        // as its parent.
        Group1Form groupForm(*App().ui);
        groupForm.FormShow(Group1Form::Mode::Add);
        TGroup1 group(groupForm, &chart);
        for (QDialog* d : std::initializer_list<QDialog*>{&chart, &group}) {
            d->show();
            EXPECT_TRUE(unnamed(d).isEmpty()) << d->objectName().toStdString() << ":\n" << unnamed(d).join("\n").toStdString();
            d->close();
        }
    }
    // The cost distribution dialog and the list of cost bookings.
    App().windows.KostenBuchungsErfassung->Init();
    App().windows.KostenBuchungsErfassung->show();
    EXPECT_TRUE(unnamed(App().windows.KostenBuchungsErfassung).isEmpty())
        << unnamed(App().windows.KostenBuchungsErfassung).join("\n").toStdString();
    App().windows.KostenBuchungsErfassung->close();
    // The composed-booking dialog.
    App().windows.SplitBuchung->show();
    EXPECT_TRUE(unnamed(App().windows.SplitBuchung).isEmpty()) << unnamed(App().windows.SplitBuchung).join("\n").toStdString();
    App().windows.SplitBuchung->close();
    // QPointer turns into null if the window is deleted, so no dangling pointer is left behind
    // after close.
    QPointer<TKostenBookings> costs = new TKostenBookings(App(), form.get());
    costs->show();
    EXPECT_TRUE(unnamed(costs).isEmpty()) << unnamed(costs).join("\n").toStdString();
    costs->close();
    // The budget window with its development dialog and the two pivot views.
    QPointer<TBudget> budget = new TBudget(App(), form.get());
    budget->show();
    EXPECT_TRUE(unnamed(budget).isEmpty()) << unnamed(budget).join("\n").toStdString();
    TEntwicklung development(App(), *budget, form.get());
    development.show();
    EXPECT_TRUE(unnamed(&development).isEmpty()) << unnamed(&development).join("\n").toStdString();
    development.close();
    budget->close();
    TPivotChart comparison(App(), form.get());
    comparison.show();
    EXPECT_TRUE(unnamed(&comparison).isEmpty()) << unnamed(&comparison).join("\n").toStdString();
    comparison.close();
    QPointer<TBAB> sheet = new TBAB(App(), form.get());
    sheet->show();
    EXPECT_TRUE(unnamed(sheet).isEmpty()) << unnamed(sheet).join("\n").toStdString();
    sheet->close();
    TKontoPositionenRange range(App(), form.get());
    range.show();
    EXPECT_TRUE(unnamed(&range).isEmpty()) << unnamed(&range).join("\n").toStdString();
    TPeriodQueryDlg period(App(), PeriodKind::BalanceSheet, {}, form.get());
    period.show();
    EXPECT_TRUE(unnamed(&period).isEmpty()) << unnamed(&period).join("\n").toStdString();

    // Both partner sides get the same checks: their list window and a fresh entry dialog; a null
    // list ends the test at the ASSERT.
    for (PartnerSide side : {PartnerSide::Customer, PartnerSide::Supplier}) {
        QPointer<PartnerListWindow> list = ShowPartnerList(App(), side, form.get(), {});
        ASSERT_TRUE(list);
        EXPECT_TRUE(unnamed(list).isEmpty()) << unnamed(list).join("\n").toStdString();
        list->close();
        PartnerEntryDialog entry(App(), side);
        entry.show();
        EXPECT_TRUE(unnamed(&entry).isEmpty()) << unnamed(&entry).join("\n").toStdString();
    }
    // The master-data windows and the recurring-booking dialogs.
    {
        QPointer<TKostenSTVerwaltung> costs = ShowCostInstances(App(), form.get());
        EXPECT_TRUE(unnamed(costs).isEmpty()) << unnamed(costs).join("\n").toStdString();
        costs->close();
        TBTexte texts(App(), form.get());
        TKostenSTErfassung cost(App(), form.get());
        TMwStDAErfassung vat(App(), QString(), form.get());
        TBH_Einstellungen settings(App(), form->state(), {}, 96, form.get());
        TRBuchung name(App(), form.get());
        TRecurring picker(App(), nullptr, form.get());
        TReturnBuchung list(App(), form.get());
        // FormShow runs on the dialogs that call for it before they are shown; name gets no
        // FormShow call.
        texts.FormShow();
        cost.FormShow();
        vat.FormShow();
        settings.FormShow();
        picker.FormShow();
        list.FormShow();
        for (QDialog* d : std::initializer_list<QDialog*>{&texts, &cost, &vat, &settings, &name, &picker, &list}) {
            d->show();
            EXPECT_TRUE(unnamed(d).isEmpty()) << d->objectName().toStdString() << ":\n" << unnamed(d).join("\n").toStdString();
            d->close();
        }
    }
    // The print preview, with its zoom and page fields.
    QStringList previewFaults = {QStringLiteral("not shown")};
    // The preview is modal, so it is reached through answerModal: the handler shows it, checks it,
    // closes it and returns 0.
    env.ui.answerModal(QStringLiteral("ReportPreview"), [&](QObject* o) {
        auto* d = qobject_cast<QWidget*>(o);
        if (!d)
            return 0;
        d->show();
        previewFaults = unnamed(d);
        d->close();
        return 0;
    });
    // Previewing the main form's dgBuchungen grid with a title and a date is what raises the modal
    // preview.
    PreviewGrid(env.ui, *form->findChild<DataGrid*>(QStringLiteral("dgBuchungen")), QStringLiteral("Transactions"),
                QDate(2026, 3, 5), form.get());
    EXPECT_TRUE(previewFaults.isEmpty()) << previewFaults.join("\n").toStdString();
    // The open-item pickers, with items listed.
    {
        TGetDOP customers(App(), form.get());
        // Filtering on one customer number and one supplier number puts items into the pickers'
        // lists before they are checked.
        customers.tableDebitor.setFilter(QStringLiteral("Debitor_Nr = :N"), {{QStringLiteral("N"), 10100}});
        customers.openTable();
        TGetKOP suppliers(App(), form.get());
        suppliers.tableCreditor.setFilter(QStringLiteral("Kreditor_Nr = :N"), {{QStringLiteral("N"), 20100}});
        suppliers.openTable();
        for (QDialog* d : std::initializer_list<QDialog*>{&customers, &suppliers}) {
            d->show();
            EXPECT_TRUE(unnamed(d).isEmpty()) << d->objectName().toStdString() << ":\n" << unnamed(d).join("\n").toStdString();
            d->close();
        }
    }
    // The two open-item windows must already exist in App().windows; a null one fails the test.
    for (QWidget* op : {static_cast<QWidget*>(App().windows.DebitorenOP), static_cast<QWidget*>(App().windows.KreditorenOP)}) {
        ASSERT_TRUE(op);
        op->show();
        EXPECT_TRUE(unnamed(op).isEmpty()) << op->objectName().toStdString() << ":\n" << unnamed(op).join("\n").toStdString();
        op->close();
    }
}

TEST_F(AccessibleNamesTest, CombosAndFigureLabelsAnnounceWhatTheyShow)
{
    std::unique_ptr<TForm1> form = CreateProgram(App());
    form->show();
    // The program's start leaves the chart cache to the opening of books.
    LoadInCS(App());
    TBookingStapelEasy* easy = App().windows.BookingStapelEasy;
    easy->Init();
    easy->show();
    easy->cbSoll->setCurrentIndex(easy->cbSoll->indexOfText(QStringLiteral("1020 Bank")));
    easy->cbMwSt->setCurrentIndex(easy->cbMwSt->indexOfText(QStringLiteral("UN81")));
    const QString debit = easy->cbSoll->currentText();
    const QString code = easy->cbMwSt->currentText();
    // These asserts stop the test when nothing was selected, since an empty string would be
    // contained in any announcement and the later checks would pass without meaning anything.
    ASSERT_FALSE(debit.isEmpty());
    ASSERT_FALSE(code.isEmpty());
    // The label says what the control is, the announcement also what is chosen.
    EXPECT_EQ(spokenName(easy->cbSoll), QStringLiteral("Debit account *"));
    EXPECT_TRUE(announcement(easy->cbSoll).contains(debit)) << announcement(easy->cbSoll).toStdString();
    EXPECT_TRUE(announcement(easy->cbMwSt).contains(code)) << announcement(easy->cbMwSt).toStdString();
    // A cleared choice announces no stale value.
    easy->cbMwSt->setCurrentIndex(-1);
    EXPECT_FALSE(announcement(easy->cbMwSt).contains(code)) << announcement(easy->cbMwSt).toStdString();
    easy->close();

    // The totals line of the balance sheet speaks its figures, not only its name.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE KONTO SET Saldo = 1230000 WHERE Konto_Nr = 1020"));
    form->sbBilanzClick();
    const QString totals = form->lBalanceTotals->text();
    ASSERT_FALSE(totals.isEmpty());
    EXPECT_EQ(spokenName(form->lBalanceTotals), QStringLiteral("Balance sheet totals"));
    EXPECT_TRUE(announcement(form->lBalanceTotals).contains(totals)) << announcement(form->lBalanceTotals).toStdString();

    // The figures change (here a new balance): what is heard changes with them.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE KONTO SET Saldo = 4560000 WHERE Konto_Nr = 1020"));
    form->sbBilanzClick();
    const QString changed = form->lBalanceTotals->text();
    // The stale-value check below means something only if the text really changed; with 1230000
    // replaced by 4560000 the totals line must read differently.
    ASSERT_NE(changed, totals) << changed.toStdString();
    EXPECT_TRUE(announcement(form->lBalanceTotals).contains(changed)) << announcement(form->lBalanceTotals).toStdString();
    EXPECT_FALSE(announcement(form->lBalanceTotals).contains(totals)) << announcement(form->lBalanceTotals).toStdString();
}

// The figures a window computes are announced read-only, offer no editing, and
// typing into them changes nothing.
TEST_F(AccessibleNamesTest, ComputedFiguresAreAnnouncedReadOnly)
{
    std::unique_ptr<TForm1> form = CreateProgram(App());
    form->show();
    TBookingStapelEasy* easy = App().windows.BookingStapelEasy;
    easy->Init();
    easy->show();
    App().windows.KontoSet->show();
    App().windows.SplitBuchung->show();
    // Each pair gives the expected start of the spoken name and the field holding a computed
    // figure; the name only has to begin with the label.
    const std::pair<const char*, QLineEdit*> figures[] = {
        {"Category", App().windows.KontoSet->ceCategory},
        {"Balance debit", easy->ceSaldoSollKonto},
        {"Balance credit", easy->ceSaldoHabenKonto},
        {"VAT amount", easy->ceMwStBetrag},
        {"Distributed", App().windows.SplitBuchung->ceAktuellerBetrag},
    };
    for (const auto& [label, field] : figures) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(a) << label;
        EXPECT_TRUE(spokenName(field).startsWith(QString::fromLatin1(label))) << label << ": " << spokenName(field).toStdString();
        EXPECT_TRUE(a->state().readOnly) << label;
        EXPECT_FALSE(a->state().editable) << label;
        EXPECT_EQ(a->editableTextInterface(), nullptr) << label;
        const QString before = field->text();
        // Typing "7" into the focused field must change neither its text nor its announced value,
        // both compared with the text read before typing.
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("7"));
        EXPECT_EQ(field->text(), before) << label;
        EXPECT_EQ(a->text(QAccessible::Value), before) << label;
    }
    // A field that takes typing stays announced editable.
    QAccessibleInterface* amount = QAccessible::queryAccessibleInterface(easy->eBasisBetrag);
    ASSERT_TRUE(amount);
    EXPECT_TRUE(amount->state().editable);
    EXPECT_FALSE(amount->state().readOnly);
    EXPECT_NE(amount->editableTextInterface(), nullptr);
    easy->close();
    App().windows.KontoSet->close();
    App().windows.SplitBuchung->close();
}

TEST_F(AccessibleNamesTest, TheBackupTermsAndAddressDialogsNameEveryControl)
{
    // As the program does when it starts.
    InstallAccessibleNames();
    TBackup backup(App());
    backup.show();
    EXPECT_TRUE(unnamed(&backup).isEmpty()) << unnamed(&backup).join("\n").toStdString();
    // The source tree of the backup dialog must carry exactly this name.
    EXPECT_EQ(spokenName(backup.tvSource), QStringLiteral("Please select the source directory"));
    TRestore restore(App());
    restore.show();
    EXPECT_TRUE(unnamed(&restore).isEmpty()) << unnamed(&restore).join("\n").toStdString();
    TZahlungszieleList terms(App());
    terms.show();
    EXPECT_TRUE(unnamed(&terms).isEmpty()) << unnamed(&terms).join("\n").toStdString();
    TZahlZielErfassung term(App());
    term.show();
    EXPECT_TRUE(unnamed(&term).isEmpty()) << unnamed(&term).join("\n").toStdString();
    TAdresseErfassung address(App());
    address.show();
    EXPECT_TRUE(unnamed(&address).isEmpty()) << unnamed(&address).join("\n").toStdString();
    TCSVKontoImportA accounts(App());
    accounts.show();
    EXPECT_TRUE(unnamed(&accounts).isEmpty()) << unnamed(&accounts).join("\n").toStdString();
    TCSVExport exports(App());
    exports.show();
    EXPECT_TRUE(unnamed(&exports).isEmpty()) << unnamed(&exports).join("\n").toStdString();
}
