/*
 * Tests the ribbon that a main window uses as its menu widget. The fixture builds a quick-access
 * action, an Accounting tab holding one group with one button, a hidden action that gets no
 * button, and an empty System tab, then shows the window and waits until it is active. The tests
 * check how each action, its button and the window relate: object names, shortcut context, and a
 * button's visibility following its action. They also check that tab visibility is set per tab or
 * for all tabs together, and that a shortcut depends on its action being enabled but not on the
 * tabs being shown.
 */
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class RibbonFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ribbon is parented to the window, so the window owns and deletes it; setMenuWidget
        // then places it above the central area.
        ribbon = new Ribbon(&window);
        window.setMenuWidget(ribbon);
        ribbon->addQuickAccess(QStringLiteral("ribbonOpen"), QStringLiteral("Open"), QStringLiteral("Open books"),
                               QKeySequence(QStringLiteral("Ctrl+O")));
        const int tab = ribbon->addTab(QStringLiteral("tabAccounting"), QStringLiteral("Accounting"));
        ribbon->addGroup(tab, QStringLiteral("ENTRY"));
        ribbon->addButton(tab, QStringLiteral("ENTRY"), QStringLiteral("ribbonBookingEntry"),
                          QStringLiteral("Booking Entry"), QString(), QKeySequence(QStringLiteral("Ctrl+E")));
        ribbon->addHiddenAction(QStringLiteral("ribbonImport"), QStringLiteral("Import"), QStringLiteral("Import csv"),
                                QKeySequence(QStringLiteral("Ctrl+I")));
        ribbon->addTab(QStringLiteral("tabSystem"), QStringLiteral("System"));
        window.resize(800, 400);
        window.show();
        window.activateWindow();
        // Window-context shortcuts only react in the active window, so the key clicks in the
        // shortcut test need this; a timeout stops the test here rather than failing later on
        // missed shortcuts.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QMainWindow window;
    Ribbon* ribbon = nullptr;
};

TEST_F(RibbonFixture, NamesButtonsAndShortcutContext)
{
    QAction* entry = ribbon->action(QStringLiteral("ribbonBookingEntry"));
    ASSERT_NE(entry, nullptr);
    // A window-wide context, together with the action being added to the window, lets Ctrl+E fire
    // wherever the focus is in the window.
    EXPECT_EQ(entry->shortcutContext(), Qt::WindowShortcut);
    EXPECT_TRUE(window.actions().contains(entry));
    // A button's object name is its action's name followed by "Button"; the two lookups below rely
    // on that rule.
    QToolButton* b = window.findChild<QToolButton*>(QStringLiteral("ribbonBookingEntryButton"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->defaultAction(), entry);
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_NE(window.findChild<QToolButton*>(QStringLiteral("ribbonOpenButton")), nullptr);
    // An action added through addHiddenAction keeps its shortcut but gets no button.
    EXPECT_EQ(window.findChild<QToolButton*>(QStringLiteral("ribbonImportButton")), nullptr);

    entry->setVisible(false);
    // isVisibleTo is checked against the window, so the result depends only on the action's
    // visibility and not on the screen.
    EXPECT_FALSE(b->isVisibleTo(&window));
    entry->setVisible(true);
    EXPECT_TRUE(b->isVisibleTo(&window));

    ribbon->setTabVisible(QStringLiteral("tabSystem"), false);
    EXPECT_FALSE(ribbon->isTabVisible(QStringLiteral("tabSystem")));
    EXPECT_TRUE(ribbon->isTabVisible(QStringLiteral("tabAccounting")));

    ribbon->setColourScheme(QStringLiteral("DarkGray"));
    EXPECT_EQ(ribbon->colourScheme(), QStringLiteral("DarkGray"));
}

TEST_F(RibbonFixture, TabsHideTogetherAndQuickAccessStays)
{
    ribbon->setTabsVisible(false);
    EXPECT_FALSE(ribbon->tabsVisible());
    // After setTabsVisible(false), the tab widget and the buttons on its tabs are hidden, while
    // the quick-access bar and its buttons stay shown.
    EXPECT_FALSE(ribbon->tabs()->isVisible());
    EXPECT_FALSE(window.findChild<QToolButton*>(QStringLiteral("ribbonBookingEntryButton"))->isVisible());
    EXPECT_TRUE(ribbon->quickAccessBar()->isVisible());
    EXPECT_TRUE(window.findChild<QToolButton*>(QStringLiteral("ribbonOpenButton"))->isVisible());
    ribbon->setTabsVisible(true);
    EXPECT_TRUE(ribbon->tabs()->isVisible());
}

TEST_F(RibbonFixture, ShortcutsFireOnlyForEnabledActions)
{
    struct Case {
        const char* action;
        Qt::Key key;
    };
    const Case cases[] = {{"ribbonBookingEntry", Qt::Key_E}, {"ribbonImport", Qt::Key_I}, {"ribbonOpen", Qt::Key_O}};
    // Trace for each action: the first Ctrl+key brings the count to 1, the press while disabled
    // leaves it at 1, and the press after re-enabling with tabs hidden brings it to 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* a = ribbon->action(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr);
        QSignalSpy fired(a, &QAction::triggered);
        QTest::keyClick(&window, c.key, Qt::ControlModifier);
        EXPECT_EQ(fired.count(), 1);
        a->setEnabled(false);
        QTest::keyClick(&window, c.key, Qt::ControlModifier);
        EXPECT_EQ(fired.count(), 1) << "a disabled item's shortcut does nothing";
        // Hidden tabs do not switch shortcuts off; only disabling does.
        a->setEnabled(true);
        ribbon->setTabsVisible(false);
        QTest::keyClick(&window, c.key, Qt::ControlModifier);
        EXPECT_EQ(fired.count(), 2);
        // Tabs are shown again so that the next case starts from the same state.
        ribbon->setTabsVisible(true);
    }
}

}  // namespace
