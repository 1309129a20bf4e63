#pragma once

#include <QColor>
#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <vector>

class QAction;
class QFrame;



// A simple, clean icon: the glyph (one or two letters) on a rounded tile.
QIcon RibbonGlyphIcon(const QString& glyph, const QColor& colour);

// The main window's ribbon: a quick-access bar on top that always shows, and
// tab pages of titled groups of large buttons. Every command is a QAction with
// the item's name, registered on the parent window so its shortcut works
// wherever the focus is; a disabled or hidden action does not fire.
class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    QToolBar* quickAccessBar() const { return quick_; }
    QTabWidget* tabs() const { return tabs_; }

    QAction* addQuickAccess(const QString& objectName, const QString& caption, const QString& hint,
                            const QKeySequence& shortcut, const QIcon& icon = {});
    // Returns the tab's index.
    int addTab(const QString& objectName, const QString& caption);
    // The caption may be empty (an untitled group); it also names the group for addButton.
    void addGroup(int tab, const QString& caption);
    QAction* addButton(int tab, const QString& group, const QString& objectName, const QString& caption,
                       const QString& hint, const QKeySequence& shortcut, const QIcon& icon = {});
    // A command in no group: the action and its shortcut exist, no button shows.
    QAction* addHiddenAction(const QString& objectName, const QString& caption, const QString& hint,
                             const QKeySequence& shortcut);

    // Tab headers and groups together; the quick-access bar stays.
    void setTabsVisible(bool visible);
    bool tabsVisible() const { return tabsVisible_; }
    void setTabVisible(const QString& objectName, bool visible);
    bool isTabVisible(const QString& objectName) const;
    int tabIndex(const QString& objectName) const;
    QAction* action(const QString& objectName) const;
    QToolButton* button(const QString& objectName) const;

    // "Office2010Blue", "DarkGray", "Office2010Silver"; other names keep the look, the name is stored.
    void setColourScheme(const QString& name);
    QString colourScheme() const { return scheme_; }

private:
    struct Group {
        int tab;
        QString caption;
        QFrame* frame;
        QWidget* buttons;
    };
    QAction* makeAction(const QString& objectName, const QString& caption, const QString& hint,
                        const QKeySequence& shortcut, const QIcon& icon);
    Group* findGroup(int tab, const QString& caption);
    void updateGroupVisibility();

    QToolBar* quick_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::vector<Group> groups_;
    std::vector<QAction*> actions_;
    QString scheme_;
    bool tabsVisible_ = true;
};
