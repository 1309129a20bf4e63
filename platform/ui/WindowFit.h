#pragma once

#include <QSize>

class QWidget;

// Gives a top-level window the size it asks for, but never more than the free
// area of its screen (below panels, with room for the title bar and frame), and
// keeps it on that screen.
void FitToScreen(QWidget* window, QSize wanted);
