/*
 * Drives the account dialog through its own controls, with the test environment answering each
 * modal dialog by its class name through a registered callback. In the first run the VAT choice is
 * switched to none, which disables the VAT combo and drops its required mark. Return with an empty
 * category is refused with a message, and the category chooser is then answered by double-clicking
 * its first entry. OK ends the run, so Execute reports success with account 4500 and the cost-type
 * flag. The same dialog object is then shown again and cancelled with Escape, which checks that it
 * starts empty and records its closing.
 */
#include "books/ui/KontoSetDlg.h"
#include "platform/ui/Skin.h"
#include "support/Controls.h"
#include "support/SmallBooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(TKontoSetDialog, AddsAnAccountDrivenByItsControls)
{
    TestEnv env;
    MakeSmallBooks(env);
    // The base currency is set before the dialog is built, so the dialog sees CHF books when it
    // fills its controls.
    App().AktBuchhaltung.BasisWaehrung = QStringLiteral("CHF");
    TKontoSet dlg(App());
    // The callback is registered before Execute because Execute opens the dialog modally and only
    // returns once the callback has finished with it.
    env.ui.answerModal("TKontoSet", [&env](QObject* o) {
        auto* d = qobject_cast<TKontoSet*>(o);
        EXPECT_NE(d, nullptr);
        if (!d)
            return 0;
        d->show();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Account"));
        auto* vat = child<QComboBox>(d, "cbVAT");
        EXPECT_TRUE(child<QRadioButton>(d, "rgVATAssign")->isChecked());
        EXPECT_TRUE(vat->isEnabled());
        EXPECT_TRUE(IsMarkedRequired(vat));
        // The click goes to a fixed point near the button's left edge rather than its centre, as
        // with the checkbox below, so that it lands on the indicator.
        QTest::mouseClick(child<QRadioButton>(d, "rgVATNone"), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
        EXPECT_FALSE(vat->isEnabled());
        EXPECT_FALSE(IsMarkedRequired(vat));

        QTest::keyClicks(child<QLineEdit>(d, "ceNumber"), "4500");
        QTest::keyClicks(child<QLineEdit>(d, "eDesignation"), "Energy");
        // Return presses the default button while the category is still empty, so validation
        // refuses it and leaves the dialog open with the message checked next.
        QTest::keyClick(d, Qt::Key_Return);
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Category cannot be empty"));
        // Registered before the button click, because the category chooser opens modally from
        // inside bGetCategory's handler and must already have an answer.
        env.ui.answerModal("TCategory", [](QObject* c) {
            auto* list = qobject_cast<TCategory*>(c)->lbCategories;
            EXPECT_GT(list->count(), 0);
            emit list->itemDoubleClicked(list->item(0));
            return 1;
        });
        QTest::mouseClick(child<QPushButton>(d, "bGetCategory"), Qt::LeftButton);
        EXPECT_FALSE(child<QLineEdit>(d, "ceCategory")->text().isEmpty());
        QTest::mouseClick(child<QCheckBox>(d, "cCostType"), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
        QTest::mouseClick(child<QPushButton>(d, "bOK"), Qt::LeftButton);
        return d->result();
    });
    ASSERT_TRUE(dlg.Execute(KontoSetForm::Mode::Add, 3));
    EXPECT_EQ(dlg.form().Result.Result_Nr, 4500);
    // Checking cCostType earlier is what sets this flag to 1 in the result.
    EXPECT_EQ(dlg.form().Result.Element_EKostenStelle, 1);
    // The VAT number stays empty because choosing rgVATNone disabled the VAT combo.
    EXPECT_TRUE(dlg.form().Result.Element_MwStNr.isEmpty());

    // Reused: Escape cancels and the next show starts empty.
    env.ui.answerModal("TKontoSet", [](QObject* o) {
        auto* d = qobject_cast<TKontoSet*>(o);
        d->show();
        // The number field is empty on the second show even though 4500 was typed in the first, so
        // the form is reset between runs.
        EXPECT_TRUE(d->ceNumber->text().isEmpty());
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    });
    EXPECT_FALSE(dlg.Execute(KontoSetForm::Mode::Add, 1));
    // Escape ends the dialog without accepting it, so Execute returns false and the form records
    // that the dialog was closed.
    EXPECT_TRUE(dlg.form().KontoDlgClosed);
}
