#pragma once

#include <QString>
#include <QWidget>

class DataGrid;
class QLabel;

// Makes the program's controls speak for themselves to screen readers: the
// pickers say what they are, not what is chosen, and the small buttons inside
// line edits (clear, calendar) and the ribbon's overflow button get names.
// The program's wiring installs it once.
void InstallAccessibleNames();

// Shows a new figure in a label named for what it shows ("Balance sheet
// totals") and tells a screen reader that what it shows has changed.
void SetFigureText(QLabel* label, const QString& text);

// A grid and its view announced as `name` ("Bookings"), not by object name.
void NameGrid(DataGrid* grid, const QString& name);

// The control with its object name, the name the program and the tests know it
// by; for controls whose accessible name comes from their label.
template <class W>
W* Named(W* w, const QString& objectName)
{
    w->setObjectName(objectName);
    return w;
}

// Gives a control the object name the program finds it by and the name a
// screen reader announces, which says what the control is.
template <class W>
W* Named(W* w, const QString& objectName, const QString& accessible)
{
    w->setObjectName(objectName);
    w->setAccessibleName(accessible);
    return w;
}
