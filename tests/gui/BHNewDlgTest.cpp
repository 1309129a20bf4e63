/*
 * Drives the new-books dialog through its own widgets and then checks the rows the creation
 * writes. The first test walks the validation in stages: an empty save, a partial fill, equal
 * currencies, and finally a valid Enter press. After that it reads the BUCHHALTUNG and BUDGET
 * tables. The second test cancels and checks that no books file, open connection or tabs remain.
 * Each test registers its modal callback before calling Neu1Click, because that callback is what
 * answers the dialog once it opens.
 */
#include "books/BooksLifecycle.h"
#include "books/ui/BHNewDlg.h"
#include "platform/AppContext.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Skin.h"
#include "support/Controls.h"
#include "support/TestBooks.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {
// Returns the text of the label whose buddy is the control. When no label points at it, a fixed
// placeholder comes back, so a missing label shows up as a readable mismatch in the expectation.
QString buddyCaption(QObject* dlg, QWidget* control)
{
    for (QLabel* l : dlg->findChildren<QLabel*>())
        if (l->buddy() == control)
            return l->text();
    return QStringLiteral("<no label>");
}

// Only a Return press is sent, synchronously, so whatever reacts to it has run before the next
// assertion.
void pressEnterIn(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Only the new-books hook is filled, so Neu1Click shows the real TNewBH dialog with a null parent.
BooksHooks dialogHooks()
{
    BooksHooks hooks;
    hooks.showNewBooksDialog = [](AppContext& app, BooksWindow& form) { ShowNewBooksDialog(app, form, nullptr); };
    return hooks;
}
}  // namespace

TEST(TNewBHDialog, DrivenByItsControlsCreatesTheBooks)
{
    TestEnv env;
    // Set before the dialog is built; the test then expects the Blue radio button checked and the
    // window colour to be kBlueSkinColour.
    App().AktSkinColor = QStringLiteral("Blue");
    env.ui.answerModal(QStringLiteral("TNewBH"), [&](QObject* o) {
        auto* dlg = qobject_cast<TNewBH*>(o);
        EXPECT_NE(dlg, nullptr);
        // Returning 0 on a failed cast avoids dereferencing null; the EXPECT above has already
        // failed the test.
        if (!dlg)
            return 0;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("New Accounting"));
        // Pairs of object name and expected buddy caption; the trailing and double spaces belong
        // to the expected texts.
        const std::pair<const char*, const char*> captions[] = {
            {"eFirma", "Company *"}, {"eBezeichnung", "Description "}, {"cbKontenPlan", "Account frame *"},
            {"eStrasse", "Street/Nr *"}, {"ePLZ", "Post Code *"}, {"eOrt", "City *"}, {"eUSt", "VAT  "},
            {"cbLand", "State/Country *"}, {"cxDateEdit1", "Opening date *"}, {"cxDateEdit2", "Period end *"},
            {"cbBasisWaehrung", "Base currency *"}, {"cbZweiteWaehrung", "Second currency"},
        };
        for (const auto& [name, caption] : captions) {
            // A control that child does not return is skipped here instead of being dereferenced.
            if (QWidget* w = child<QWidget>(dlg, name)) {
                EXPECT_EQ(buddyCaption(dlg, w), QString::fromLatin1(caption)) << name;
            }
        }
        auto* bSave = child<QPushButton>(dlg, "bSave");
        auto* cancel = child<QPushButton>(dlg, "cxButton1");
        EXPECT_EQ(bSave->text(), QStringLiteral("Save"));
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(child<QWidget>(dlg, "rgColors")->property("title").toString(), QStringLiteral("Background"));
        EXPECT_TRUE(child<QRadioButton>(dlg, "rgColorsBlue")->isChecked());
        EXPECT_EQ(dlg->palette().color(QPalette::Window), kBlueSkinColour);

        auto* kontenPlan = child<QComboBox>(dlg, "cbKontenPlan");
        auto* land = child<QComboBox>(dlg, "cbLand");
        auto* basis = child<QComboBox>(dlg, "cbBasisWaehrung");
        auto* zweit = child<QComboBox>(dlg, "cbZweiteWaehrung");
        EXPECT_EQ(kontenPlan->count(), 3);
        // An index of -1 means nothing is selected, so the plan and the country count as missing
        // on the first save.
        EXPECT_EQ(kontenPlan->currentIndex(), -1);
        EXPECT_EQ(land->count(), 243);
        EXPECT_EQ(land->currentIndex(), -1);
        EXPECT_EQ(basis->count(), 162);

        // Save with nothing filled in: every required field coloured, no message.
        bSave->click();
        // These nine are the starred captions; the description is checked separately as not
        // required.
        for (const char* name : {"eFirma", "eStrasse", "ePLZ", "eOrt", "cbKontenPlan", "cxDateEdit1", "cxDateEdit2", "cbLand", "cbBasisWaehrung"})
            EXPECT_TRUE(IsMarkedRequired(child<QWidget>(dlg, name))) << name;
        EXPECT_FALSE(IsMarkedRequired(child<QWidget>(dlg, "eBezeichnung")));
        EXPECT_TRUE(env.ui.messages.isEmpty());
        // A result of 0 means the dialog has not been accepted.
        EXPECT_EQ(dlg->result(), 0);

        child<QLineEdit>(dlg, "eStrasse")->setText(QStringLiteral("Seestrasse 5"));
        child<QLineEdit>(dlg, "ePLZ")->setText(QStringLiteral("6000"));
        child<QLineEdit>(dlg, "eOrt")->setText(QStringLiteral("Luzern"));
        child<QLineEdit>(dlg, "eBezeichnung")->setText(QStringLiteral("Year 2026"));
        // The plan is chosen by its item data 3, not by its position; the check below sees that id
        // on the application's current books.
        kontenPlan->setCurrentIndex(kontenPlan->findData(3));
        land->setCurrentIndex(land->findText(QStringLiteral("CH Switzerland ")));
        basis->setCurrentIndex(basis->findText(QStringLiteral("CHF   Schweizer Franken")));
        // The second currency is made equal to the base on purpose, so that the later Enter press
        // trips the currency rule.
        zweit->setCurrentIndex(zweit->findText(QStringLiteral("CHF   Schweizer Franken")));
        child<DateEdit>(dlg, "cxDateEdit1")->setDate(QDate(2026, 4, 1));
        child<DateEdit>(dlg, "cxDateEdit2")->setDate(QDate(2027, 3, 31));
        child<QRadioButton>(dlg, "rgColorsLight")->setChecked(true);
        EXPECT_EQ(App().AktBuchhaltung.KontenPlan_ID, 3);  // choosing the template loads its accounts

        // The company is still missing: only it stays coloured.
        bSave->click();
        EXPECT_TRUE(IsMarkedRequired(child<QWidget>(dlg, "eFirma")));
        EXPECT_FALSE(IsMarkedRequired(child<QWidget>(dlg, "eOrt")));
        EXPECT_FALSE(IsMarkedRequired(child<QWidget>(dlg, "cbLand")));

        child<QLineEdit>(dlg, "eFirma")->setText(QStringLiteral("See AG"));
        // Enter in a line edit saves. With the company now filled in, only the equal-currency rule
        // fails, which gives exactly one message and no accept.
        pressEnterIn(child<QLineEdit>(dlg, "eOrt"));
        EXPECT_EQ(env.ui.messages, QStringList{QStringLiteral("Base and second currency must differ!")});
        EXPECT_EQ(dlg->result(), 0);

        // Switching to EUR clears the last rule, so this Enter press accepts, and the callback
        // hands that result back.
        zweit->setCurrentIndex(zweit->findText(QStringLiteral("EUR   Eurozone")));
        pressEnterIn(child<QLineEdit>(dlg, "eOrt"));  // Enter saves
        EXPECT_FALSE(IsMarkedRequired(child<QWidget>(dlg, "eFirma")));
        return dlg->result();
    });

    // An answer queued for an input prompt raised during Neu1Click; the dialog itself is answered
    // by the callback above.
    env.ui.inputAnswers.push_back(QStringLiteral("See"));
    ASSERT_TRUE(Neu1Click(App(), env.form, dialogHooks()));
    // Exactly one modal window, the dialog, was shown.
    EXPECT_EQ(env.ui.modalNames, QStringList{QStringLiteral("TNewBH")});

    Connection& db = App().UniDBConnection1;
    Query row(db, QStringLiteral("SELECT * FROM BUCHHALTUNG"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text(QStringLiteral("Firma")), QStringLiteral("See AG"));
    EXPECT_EQ(row.text(QStringLiteral("Bezeichnung")), QStringLiteral("Year 2026"));
    // BH_Typ is set through no control in this test.
    EXPECT_EQ(row.text(QStringLiteral("BH_Typ")), QStringLiteral("Sole proprietors"));
    EXPECT_EQ(row.text(QStringLiteral("ZweitWaehrung")), QStringLiteral("EUR"));
    EXPECT_EQ(row.text(QStringLiteral("Land")), QStringLiteral("CH"));
    EXPECT_EQ(row.date(QStringLiteral("Von")), QDate(2026, 4, 1));
    EXPECT_EQ(row.text(QStringLiteral("SKIN")), QStringLiteral("Light"));
    EXPECT_FALSE(row.next());
    // April to March: nine months of 2026 and three of 2027 per expense account.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(DISTINCT MONTH || YEAR) FROM BUDGET")).toVariant().toInt(), 12);
    // Restricted to the lowest account id, only January to March fall in 2027, which gives 3 rows.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM BUDGET WHERE YEAR = 2027 AND ACCOUNT_ID = "
                                       "(SELECT min(ACCOUNT_ID) FROM BUDGET)")).toVariant().toInt(), 3);
}

TEST(TNewBHDialog, CancelLeavesNoBooks)
{
    TestEnv env;
    env.ui.answerModal(QStringLiteral("TNewBH"), [](QObject* o) {
        auto* dlg = qobject_cast<TNewBH*>(o);
        // The company is filled in before Cancel, so a refusal cannot come from validation.
        child<QLineEdit>(dlg, "eFirma")->setText(QStringLiteral("Never"));
        child<QPushButton>(dlg, "cxButton1")->click();
        return dlg->result();
    });
    env.ui.inputAnswers.push_back(QStringLiteral("Never"));
    EXPECT_FALSE(Neu1Click(App(), env.form, dialogHooks()));
    // Nothing named after the answered text exists in the data folder, no connection stays open,
    // and the form shows no tabs.
    EXPECT_FALSE(QFileInfo::exists(env.paths.inData(QStringLiteral("Never.db"))));
    EXPECT_FALSE(App().UniDBConnection1.isOpen());
    EXPECT_FALSE(env.form.tabsVisible());
}
