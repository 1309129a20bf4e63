#pragma once

#include <QString>

// What opening, creating, closing and carrying books ask of the main window:
// its caption, its ribbon and pages, and the captions of a few named controls.
// The main window's model implements it, so the books logic never reaches up to it.
class BooksWindow {
public:
    virtual ~BooksWindow() = default;

    virtual void setCaption(const QString& c) = 0;
    virtual bool tabsVisible() const = 0;
    virtual void DisableRibbon() = 0;
    virtual void EnableRibbon() = 0;
    virtual void ApplyEntryMode(int B) = 0;
    virtual void showPage(const QString& page) = 0;
    virtual void setPageColourName(const QString& skin) = 0;
    virtual void setRibbonScheme(const QString& scheme) = 0;
    virtual void setControlEnabled(const QString& name, bool on) = 0;
    virtual void setControlVisible(const QString& name, bool on) = 0;
    virtual void setControlCaption(const QString& name, const QString& caption) = 0;
};
