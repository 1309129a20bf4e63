#pragma once

#include "books/BooksWindow.h"

#include <QObject>
#include <QString>
#include <map>
#include <vector>

// What the main window shows, without widgets: ribbon items with their enabled and
// visible states, whether the ribbon's tab headers and groups are shown, the
// caption, the page, the page colours and the states and captions of named
// controls of the main window and of the whole-run windows that the books commands
// switch. The window draws it and listens to changed(); the commands and the tests
// work on it alone.
class MainWindowState : public QObject, public BooksWindow {
    Q_OBJECT
public:
    struct Item {
        QString name;      // e.g. "ribbonBookingEntry"
        QString caption;   // "Booking Entry"
        QString hint;
        QString shortcut;  // QKeySequence text, e.g. "Ctrl+E"
        QString tab;       // "tabAccounting", or "" for the quick-access toolbar, "-" for no group
        QString group;     // "TRANSACTIONS", may be empty
        QString handler;   // "Button_NeueBuchung_Click"
        bool enabled = true;
        bool visible = true;
    };

    explicit MainWindowState(QObject* parent = nullptr);

    const std::vector<Item>& items() const { return items_; }
    const Item* item(const QString& name) const;
    bool isEnabled(const QString& name) const;
    bool isVisible(const QString& name) const;
    void setEnabled(const QString& name, bool on);
    void setVisible(const QString& name, bool on);

    bool tabsVisible() const override { return tabsVisible_; }
    void setTabVisible(const QString& tab, bool on);
    bool tabVisible(const QString& tab) const;

    // The no-books state: New Period and the commands that need books disabled,
    // tab headers and groups hidden.
    void DisableRibbon() override;
    // The exact reverse.
    void EnableRibbon() override;
    // Entry mode of the books: 0 shows the standard entry command, 1 the advanced one;
    // the bookings page buttons follow. Other values change nothing.
    void ApplyEntryMode(int B) override;

    // An entry window closed: the commands that opened it come back, the standard
    // window's by the books' entry mode B (0: "Enter booking" and "Booking Entry",
    // 1: the advanced commands), the advanced window's always.
    void EntryWindowClosed(bool advanced, int B);

    QString caption() const { return caption_; }
    void setCaption(const QString& c) override;
    QString page() const { return page_; }
    void showPage(const QString& page) override;
    QString pageColourName() const { return skin_; }
    void setPageColourName(const QString& skin) override;
    QString ribbonScheme() const { return ribbonScheme_; }
    void setRibbonScheme(const QString& scheme) override;

    // Named controls outside the ribbon ("b1Buchung", "lBasisBetrag", columns, ...).
    bool controlEnabled(const QString& name, bool fallback = true) const;
    bool controlVisible(const QString& name, bool fallback = true) const;
    QString controlCaption(const QString& name, const QString& fallback = QString()) const;
    void setControlEnabled(const QString& name, bool on) override;
    void setControlVisible(const QString& name, bool on) override;
    void setControlCaption(const QString& name, const QString& caption) override;
    // Every named control that has a state of its own, for the windows that draw them.
    QStringList controlNames() const;

    // The fixed text of the status bar.
    static QString statusText();
    // Items switched by DisableRibbon/EnableRibbon besides New Period.
    static const QStringList& booksOnlyItems();

signals:
    void changed();

private:
    Item* find(const QString& name);
    std::vector<Item> items_;
    std::map<QString, bool> tabVisible_;
    std::map<QString, bool> controlEnabled_;
    std::map<QString, bool> controlVisible_;
    std::map<QString, QString> controlCaption_;
    bool tabsVisible_ = true;
    QString caption_;
    QString page_ = QStringLiteral("Logo");
    QString skin_;
    QString ribbonScheme_ = QStringLiteral("Office2010Blue");
};
