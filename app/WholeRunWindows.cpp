/*
 * Holds the program's one set of whole-run windows and builds the two open-item windows, tying
 * each window's after-booking step to the bookings page and its display to the main window's two
 * "Vacant Positions" commands.
 */
#include "app/WholeRunWindows.h"

#include "app/MainForm.h"
#include "partners/ui/OpenItemWindow.h"

WholeRunWindows& Windows()
{
    static WholeRunWindows windows;
    return windows;
}

void CreateOpenItemWindows(AppContext& app, TForm1& form, WholeRunWindows& w)
{
    w.DebitorenOP = new TDebitorenOP(app, &form);
    w.KreditorenOP = new TKreditorenOP(app, &form);
    for (OpenItemWindow* op : {static_cast<OpenItemWindow*>(w.DebitorenOP), static_cast<OpenItemWindow*>(w.KreditorenOP)})
        op->afterBooking = [&form] { form.sbBuchungClick(); };
    form.customerOpenItems = [op = w.DebitorenOP] { op->ShowVacantPositions(); };
    form.supplierOpenItems = [op = w.KreditorenOP] { op->ShowVacantPositions(); };
}
