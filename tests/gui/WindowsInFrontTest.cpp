#include "app/MainForm.h"
#include "evaluations/ui/KontoPositionenDlg.h"
#include "partners/ui/OpenItemWindow.h"
#include "partners/ui/PartnerListWindow.h"
#include "platform/AppContext.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/Ribbon.h"
#include "support/Controls.h"
#include "support/MainWindowBooks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Answers every message box as soon as it shows, and notes over which window it came.
class MessageAnswerer : public QObject {
public:
    QStringList texts;
    QList<QPointer<QWidget>> owners;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                texts << box->text();
                owners << QPointer<QWidget>(box->parentWidget() ? box->parentWidget()->window() : nullptr);
                QMetaObject::invokeMethod(box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
            }
        return QObject::eventFilter(watched, event);
    }
};

// The program with its real message boxes in place of the scripted ones.
class WindowsInFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = MainWindowOnSmallBooks(env, {});
        ASSERT_TRUE(App().BooksOpened) << env.ui.lastMessage().toStdString();
        real = std::make_unique<QtUi>(form.get(), QStringLiteral("Merovant"));
        App().ui = real.get();
        qApp->installEventFilter(&answerer);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&answerer);
        App().ui = &env.ui;
    }

    QAction* action(const char* name) const { return form->dxRibbon1->action(QString::fromLatin1(name)); }

    static QWidget* activeAfter(QWidget* w)
    {
        // The window asks for the keyboard back; the platform answers with an event.
        (void)QTest::qWaitForWindowActive(w);
        return QApplication::activeWindow();
    }

    TestEnv env;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QtUi> real;
    MessageAnswerer answerer;
};
}  // namespace

TEST_F(WindowsInFront, AWindowStaysActiveAfterItsOwnRefusal)
{
    struct Case {
        const char* what;
        const char* command;                           // ribbon command that opens the window
        std::function<QWidget*()> window;              // the window it opened
        std::function<void(QWidget*)> refuse;          // what makes the window refuse
        const char* message;
    } const cases[] = {
        {"customers", "ribbonDebtorAdministration",
         [] {
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (qobject_cast<PartnerListWindow*>(w) && w->isVisible())
                     return w;
             return static_cast<QWidget*>(nullptr);
         },
         [](QWidget* w) {
             auto* list = static_cast<PartnerListWindow*>(w);
             list->cxGrid1->setCurrentRow(-1);
             QTest::mouseClick(child<QPushButton>(w, "bEdit"), Qt::LeftButton);
         },
         "Please select a customer!"},
        {"customers' open items", "ribbonDebtor", [] { return static_cast<QWidget*>(App().windows.DebitorenOP); },
         [](QWidget* w) { QTest::mouseClick(child<QCheckBox>(w, "cxCheckBox1"), Qt::LeftButton); },
         "Please enter a part amount and after a vacant position!"},
        {"suppliers' open items", "ribbonCreditor", [] { return static_cast<QWidget*>(App().windows.KreditorenOP); },
         [](QWidget* w) { QTest::mouseClick(child<QCheckBox>(w, "cxCheckBox1"), Qt::LeftButton); },
         "Please enter a part amount and select a vacant position!"},
    };
    for (const Case& c : cases) {
        answerer.texts.clear();
        answerer.owners.clear();
        action(c.command)->trigger();
        QWidget* w = c.window();
        ASSERT_TRUE(w) << c.what;
        ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << c.what;
        c.refuse(w);
        ASSERT_EQ(answerer.texts, QStringList{QString::fromLatin1(c.message)}) << c.what;
        // The message came over the window that refused, and the window kept the keyboard.
        EXPECT_EQ(answerer.owners.value(0), w) << c.what;
        EXPECT_EQ(activeAfter(w), w) << c.what;
        // The same command again brings this window back rather than a second one.
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
        action(c.command)->trigger();
        EXPECT_EQ(c.window(), w) << c.what;
        EXPECT_EQ(activeAfter(w), w) << c.what;
        w->close();
    }
}

TEST_F(WindowsInFront, NewAndNewPeriodAreReachedByTabAndByTheirShortcuts)
{
    for (const char* name : {"ribbonNew", "ribbonNewPeriod"}) {
        auto* b = form->findChild<QToolButton*>(QString::fromLatin1(name) + QStringLiteral("Button"));
        ASSERT_TRUE(b) << name;
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << name;
        EXPECT_FALSE(action(name)->shortcut().isEmpty()) << name;
    }
    // Tab from the quick-access bar's first command reaches the others.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* first = form->findChild<QToolButton*>(QStringLiteral("ribbonNewButton"));
    first->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << i;
        reached << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(reached, (QStringList{"ribbonNewButton", "ribbonOpenButton", "ribbonNewPeriodButton"}));

    // Each shortcut belongs to one command only.
    for (const char* name : {"ribbonNew", "ribbonNewPeriod"}) {
        int holders = 0;
        for (QAction* a : form->actions())
            holders += a->shortcut() == action(name)->shortcut() ? 1 : 0;
        EXPECT_EQ(holders, 1) << name;
    }
    // The shortcut runs the command as the button does: New asks for the name of the books.
    App().ui = &env.ui;
    env.ui.inputAnswers.push_back(std::nullopt);
    QTest::keySequence(form.get(), action("ribbonNew")->shortcut());
    EXPECT_TRUE(env.ui.inputAnswers.empty());
}
