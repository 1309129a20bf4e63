/*
 * Drives the year-end close through the GUI. Each test builds books for the closing year, posts
 * the year, closes the books and reopens them from the ribbon in a fresh main window. The New
 * Period command then shows the distribution dialog and, once that is accepted, the new-phase
 * dialog. env.ui.answerModal registers one callback per dialog class; the callback checks the
 * dialog, operates it through its controls and returns its result. The file and name answers
 * queued on env.ui, and every callback, must be in place before the command is triggered.
 */
#include "books/BooksLifecycle.h"
#include "books/ui/NewPeriodDlg.h"
#include "books/ui/NewPhaseDlg.h"
#include "platform/AppContext.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"
#include "support/Controls.h"
#include "support/MainWindowBooks.h"
#include "support/TestBooks.h"
#include "support/YearEndBooks.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {
// Sends the key synchronously with no modifiers, so the dialog has already handled it, and its
// result can be checked, when this returns.
void press(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Finds the caption through the label whose buddy is the control, not through the control's name;
// the placeholder makes a missing label show up as a readable mismatch in the failed comparison.
QString buddyCaption(QObject* dlg, QWidget* control)
{
    for (QLabel* l : dlg->findChildren<QLabel*>())
        if (l->buddy() == control)
            return l->text();
    return QStringLiteral("<no label>");
}

// The program's main window over the closing year, opened through the ribbon.
std::unique_ptr<TForm1> MainWindowOnClosingYear(TestEnv& env, QString* path)
{
    *path = env.createBooks(QStringLiteral("Year2026"));
    YearEnd::PostYear(App());
    // The year is posted and the books closed on the test environment's form, so that the ribbon's
    // open command reopens them in the new window.
    sbCloseClick(App(), env.form);
    auto form = CreateProgram(App());
    form->show();
    // Queued before the trigger, so the open command takes this path as its file answer.
    env.ui.fileAnswers.push_back(*path);
    form->dxRibbon1->action(QStringLiteral("ribbonOpen"))->trigger();
    return form;
}
}  // namespace

// New Period from the ribbon, both dialogs driven through their controls.
TEST(YearEndDialogs, TheRibbonCommandClosesTheYearThroughBothDialogs)
{
    TestEnv env;
    QString oldPath;
    auto form = MainWindowOnClosingYear(env, &oldPath);
    // The name given to the new year's books; the checks after the command expect the database
    // Year2027.db.
    env.ui.inputAnswers.push_back(QStringLiteral("Year2027"));
    env.ui.answerModal(QStringLiteral("TNewPeriod"), [](QObject* o) {
        auto* dlg = qobject_cast<TNewPeriod*>(o);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return 0;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Closing"));
        EXPECT_EQ(buddyCaption(dlg, dlg->ceTotalDistribution), QStringLiteral("Total amount"));
        EXPECT_EQ(buddyCaption(dlg, dlg->cbDistAccounts), QStringLiteral("Account"));
        // The dialog offers the year's result, rounded to cents, as the total to distribute.
        EXPECT_EQ(dlg->ceTotalDistribution->value(), Money::fromDouble(24049.87));
        EXPECT_FALSE(dlg->bOk->isEnabled());
        // Enter does nothing while OK is disabled.
        press(dlg, Qt::Key_Return);
        EXPECT_EQ(dlg->result(), 0);

        auto* combo = child<QComboBox>(dlg, "cbDistAccounts");
        combo->setCurrentIndex(combo->findText(QStringLiteral("2979 Annual profit or loss")));
        child<QPushButton>(dlg, "bAdd")->click();
        auto* grid = child<QTableWidget>(dlg, "gvDistribution");
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("2979"));
        // 30000 exceeds the total of 24049.87, so OK stays disabled and the total field turns
        // orange; entering exactly the total enables OK and turns the field green.
        grid->item(0, 1)->setText(QStringLiteral("30000"));
        EXPECT_FALSE(dlg->bOk->isEnabled());
        EXPECT_EQ(dlg->ceTotalDistribution->palette().color(QPalette::Base), QColor(255, 128, 0));
        grid->item(0, 1)->setText(QStringLiteral("24049.87"));
        EXPECT_TRUE(dlg->bOk->isEnabled());
        EXPECT_EQ(dlg->ceTotalDistribution->palette().color(QPalette::Base), QColor(0, 255, 0));
        press(dlg, Qt::Key_Return);
        EXPECT_EQ(dlg->result(), int(QDialog::Accepted));
        return dlg->result();
    });
    env.ui.answerModal(QStringLiteral("TNewPhase"), [](QObject* o) {
        auto* dlg = qobject_cast<TNewPhase*>(o);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return 0;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("New period"));
        EXPECT_FALSE(dlg->windowFlags() & Qt::WindowCloseButtonHint);
        const std::pair<const char*, const char*> captions[] = {{"cxTextEdit2", "Company *"}, {"cxTextEdit1", "Description"},
                                                                {"cxDateEdit1", "Phase start *"}, {"cxDateEdit2", "Phase end *"},
                                                                {"cxDateEdit3", "Opening date *"}};
        for (const auto& [name, caption] : captions)
            EXPECT_EQ(buddyCaption(dlg, child<QWidget>(dlg, name)), QString::fromLatin1(caption)) << name;
        EXPECT_EQ(dlg->cxTextEdit2->text(), QStringLiteral("Test AG"));
        // Pressing this button while the dates are still empty does not accept the dialog, and
        // only empty required fields are marked, not the prefilled company.
        child<QPushButton>(dlg, "cxButton1")->click();
        EXPECT_TRUE(IsMarkedRequired(dlg->cxDateEdit1));
        EXPECT_FALSE(IsMarkedRequired(dlg->cxTextEdit2));
        EXPECT_EQ(dlg->result(), 0);
        dlg->cxTextEdit1->setText(QStringLiteral("Year 2027"));
        dlg->cxDateEdit1->setDate(QDate(2027, 1, 1));
        dlg->cxDateEdit2->setDate(QDate(2027, 12, 31));
        dlg->cxDateEdit3->setDate(QDate(2027, 1, 1));
        press(dlg, Qt::Key_Return);
        EXPECT_EQ(dlg->result(), int(QDialog::Accepted));
        return dlg->result();
    });
    form->dxRibbon1->action(QStringLiteral("ribbonNewPeriod"))->trigger();

    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Balance is reopened!"));
    const QString newPath = App().paths.inData(QStringLiteral("Year2027.db"));
    EXPECT_EQ(App().AktBuchhaltung.DBPath, newPath);
    EXPECT_TRUE(QFileInfo::exists(newPath));
    EXPECT_TRUE(form->dxRibbon1->action(QStringLiteral("ribbonNewPeriod"))->isEnabled());
    // The balance is compared in raw money units against 24049.8734, which is finer than the
    // 24049.87 shown and typed in the grid, so the test expects the unrounded result to be booked.
    EXPECT_EQ(App().UniDBConnection1.scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 2979")).toVariant().toLongLong(),
              Money::fromDouble(24049.8734).raw());
    EXPECT_EQ(App().AktPage, QStringLiteral("Bilanz"));
}

// Escape leaves the distribution dialog unconfirmed: the close stops and
// creates nothing.
TEST(YearEndDialogs, EscapeInTheDistributionDialogStopsTheClose)
{
    TestEnv env;
    QString oldPath;
    auto form = MainWindowOnClosingYear(env, &oldPath);
    // Cleared so that any message from here on can only come from the New Period command.
    env.ui.messages.clear();
    env.ui.answerModal(QStringLiteral("TNewPeriod"), [](QObject* o) {
        auto* dlg = qobject_cast<QDialog*>(o);
        press(dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg->result(), int(QDialog::Rejected));
        return dlg->result();
    });
    form->dxRibbon1->action(QStringLiteral("ribbonNewPeriod"))->trigger();
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.lastMessage().toStdString();
    EXPECT_TRUE(env.ui.inputAnswers.empty());
    // After the stopped close, no Year2027 database may exist and the books must remain
    // disconnected.
    EXPECT_FALSE(QFileInfo::exists(App().paths.inData(QStringLiteral("Year2027.db"))));
    EXPECT_FALSE(App().BooksConnected);
}
