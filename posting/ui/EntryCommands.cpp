/*
 * Opens the standard or the advanced booking entry window from the main window. Each command
 * disables the commands that would open the same window again and sets AdvancedEntryOpen. It then
 * hands the window the main window state and the refresh callback before calling Init and show.
 */
#include "posting/ui/EntryCommands.h"

#include "mainwindow/MainWindowState.h"
#include "platform/AppContext.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"

void Button_NeueBuchung_Click(EntryWindows& w)
{
    // The bookings page is refreshed first, when a callback is set.
    if (w.sbBuchungClick)
        w.sbBuchungClick();
    w.state.setControlEnabled(QStringLiteral("b1Buchung"), false);
    w.state.setEnabled(QStringLiteral("ribbonBookingEntry"), false);
    w.easy.app().AdvancedEntryOpen = false;
    w.easy.setMainWindowState(&w.state);
    w.easy.setMainWindowRefresh(w.sbBuchungClick);
    w.easy.Init();
    w.easy.show();
}

void bAdvancedClick(EntryWindows& w)
{
    if (w.sbBuchungClick)
        w.sbBuchungClick();
    w.state.setControlEnabled(QStringLiteral("bAdvanced"), false);
    w.state.setControlEnabled(QStringLiteral("bComposed"), false);
    w.state.setEnabled(QStringLiteral("ribbonAdvancedEntry"), false);
    // This is the only command that sets the flag to true; the other two set it to false.
    w.easy.app().AdvancedEntryOpen = true;
    w.advanced.setMainWindowState(&w.state);
    w.advanced.setMainWindowRefresh(w.sbBuchungClick);
    w.advanced.Init();
    w.advanced.show();
}

void bComposedClick(EntryWindows& w)
{
    // Unlike the other two commands, this one neither refreshes the bookings page first nor
    // disables b1Buchung.
    w.state.setControlEnabled(QStringLiteral("bAdvanced"), false);
    w.state.setControlEnabled(QStringLiteral("bComposed"), false);
    w.state.setEnabled(QStringLiteral("ribbonAdvancedEntry"), false);
    w.easy.app().AdvancedEntryOpen = false;
    w.easy.setMainWindowState(&w.state);
    w.easy.setMainWindowRefresh(w.sbBuchungClick);
    w.easy.Init();
    w.easy.show();
    // The split dialog is opened after show, so it appears over the window that is already
    // initialised and visible.
    w.easy.bSplitBookingClick();
}
