#pragma once

#include <QSize>

class QWidget;

// Gives a top-level window the size it asks for, but never more than the free
// area of its screen (below panels, with room for the title bar and frame), and
// keeps it on that screen.
void FitToScreen(QWidget* window, QSize wanted);

// Shows a window that may already be open in front of the others, restored from
// the task bar when minimised, and gives it the keyboard: a command that opens a
// window the user has open already brings that one back instead of a second.
void BringToFront(QWidget* window);
