/*
 * FitToScreen bounds a wanted size by the screen's free area, less an allowance for the frame,
 * then centres the window. BringToFront restores, raises and activates a window.
 */
#include "platform/ui/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void FitToScreen(QWidget* window, QSize wanted)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect avail = screen->availableGeometry();
    // The frame is not known before the window is shown; leave room for a usual one.
    const QSize frame(16, 40);
    const QSize size = wanted.boundedTo(avail.size() - frame).expandedTo(window->minimumSize());
    window->resize(size);
    QRect g = window->frameGeometry();
    g.moveCenter(avail.center());
    // When the minimum size makes the frame larger than the free area, centring gives negative
    // offsets, and clamping keeps the title bar on screen.
    g.moveTopLeft(QPoint(std::max(avail.left(), g.left()), std::max(avail.top(), g.top())));
    window->move(g.topLeft());
}

void BringToFront(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}
