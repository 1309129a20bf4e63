/*
 * Tests the account dialog's logic without widgets. Each test calls FormShow with a mode, a column
 * and, for edits, an existing node, then sets the field values directly and calls bOKClick. It
 * then checks the messages the scripted ui received, the read-only and enabled flags, and the
 * Result the dialog fills. SetUp builds small books with CHF as base currency and one booking on
 * accounts 1000 and 2800.
 */
#include "books/KontoSetForm.h"
#include "support/LedgerBooks.h"

#include <gtest/gtest.h>

namespace {
class KontoSetFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSmallBooks(env);
        App().AktBuchhaltung.BasisWaehrung = QStringLiteral("CHF");
        // This booking gives account 1000 ledger rows, which later makes its name read-only in
        // Edit mode.
        WriteBooking(QDate(2026, 3, 1), 1000, 2800, Money::fromCents(100), QStringLiteral("K1"));
    }
    TestEnv env;
    // env is declared before form, so it is constructed first and exists when form takes App().
    KontoSetForm form{App()};
};
}  // namespace

TEST_F(KontoSetFormTest, OkChecksInTheDialogsOrder)
{
    // Each case fails at exactly one check. Its fields pass every earlier check, so the single
    // message shows where the dialog stops: "0" and "" both fail the number check before the
    // category is looked at.
    struct Case {
        KontoSetForm::Mode mode;
        const char *number, *name, *category, *currency, *message;
    } const cases[] = {
        {KontoSetForm::Mode::Add, "0", "Cash", "124", "", "Value must be greater than 0"},
        {KontoSetForm::Mode::Add, "", "Cash", "124", "", "Value must be greater than 0"},
        {KontoSetForm::Mode::Add, "100000", "Cash", "124", "", "Maximum value is 99999"},
        {KontoSetForm::Mode::Add, "1500", "Cash", "", "", "Category cannot be empty"},
        {KontoSetForm::Mode::Add, "1500", "Cash", "124", "CHF", "Please select only if you would like to assign a foreign currency"},
        {KontoSetForm::Mode::Add, "1500", "  ", "124", "", "Please enter the datas!"},
        {KontoSetForm::Mode::Add, "1000", "Cash", "124", "", "This account no already exists, please select an other!"},
        // An opening-balance account's number is taken too.
        {KontoSetForm::Mode::Add, "9000", "Cash", "124", "", "This account no already exists, please select an other!"},
        {KontoSetForm::Mode::Edit, "1020", "", "124", "", "Please enter the datas!"},
    };
    for (const Case& c : cases) {
        // Node 1020 is passed to every case; in the Edit case it is the account being edited,
        // which fails only on its blank name.
        KontoSetForm::Node node;
        node.Nr = 1020;
        form.FormShow(c.mode, 1, node);
        form.ceNumber = QString::fromLatin1(c.number);
        form.eDesignation = QString::fromLatin1(c.name);
        form.ceCategory = QString::fromLatin1(c.category);
        form.Waehrung = QString::fromLatin1(c.currency);
        // Clearing per case lets the equality below prove that exactly one message was shown.
        env.ui.messages.clear();
        EXPECT_FALSE(form.bOKClick()) << c.message;
        EXPECT_EQ(env.ui.messages, QStringList{QString::fromLatin1(c.message)});
        // A refused OK leaves KontoDlgClosed true, unlike the accepted OK in the next test.
        EXPECT_TRUE(form.KontoDlgClosed);
    }
    EXPECT_EQ(form.ceNumber, QStringLiteral("1020"));
    // In Add mode on column 1, 9000 is the number of an opening-balance account. Besides refusing,
    // the dialog resets the number field to "0".
    form.FormShow(KontoSetForm::Mode::Add, 1);
    form.ceNumber = QStringLiteral("9000");
    form.eDesignation = QStringLiteral("x");
    form.ceCategory = QStringLiteral("124");
    EXPECT_FALSE(form.bOKClick());
    EXPECT_EQ(form.ceNumber, QStringLiteral("0"));
}

TEST_F(KontoSetFormTest, ANewExpenseAccountWithCostTypeAndVatCode)
{
    // Column 3 enables the cost type and preselects VAT assignment. The code list must not be
    // empty, so that its first entry can be chosen below.
    form.FormShow(KontoSetForm::Mode::Add, 3);
    EXPECT_TRUE(form.cCostTypeEnabled);
    EXPECT_TRUE(form.assignVat);
    EXPECT_TRUE(form.cbVATRequired);
    ASSERT_FALSE(form.cbVATItems.isEmpty());
    form.ceNumber = QStringLiteral("4500");
    form.eDesignation = QStringLiteral("Energy");
    form.ceCategory = QStringLiteral("305");
    form.cCostType = true;
    form.cbVAT = form.cbVATItems.front();
    ASSERT_TRUE(form.bOKClick());
    EXPECT_FALSE(form.KontoDlgClosed);
    EXPECT_EQ(form.Result.Result_Nr, 4500);
    EXPECT_EQ(form.Result.Element_Name, QStringLiteral("Energy"));
    EXPECT_EQ(form.Result.Element_Kategorie, 305);
    EXPECT_EQ(form.Result.Element_MwStNr, form.cbVATItems.front());
    // Checking cCostType stores 1, and a column-3 account gets a budget account of its own number.
    EXPECT_EQ(form.Result.Element_EKostenStelle, 1);
    EXPECT_EQ(form.Result.Element_Waehrung, QStringLiteral("e"));
    EXPECT_EQ(form.BudgetKonto_Nr, 4500);

    // An asset account: no cost type, no VAT preselected, no budget.
    form.FormShow(KontoSetForm::Mode::Add, 1);
    EXPECT_FALSE(form.cCostTypeEnabled);
    EXPECT_FALSE(form.assignVat);
    form.ceNumber = QStringLiteral("1500");
    form.eDesignation = QStringLiteral("Machines");
    form.ceCategory = QStringLiteral("124");
    // Setting cCostType and cbVAT on a column-1 account has no effect: the Result gets 0, an empty
    // VAT code and -1 for no budget.
    form.cCostType = true;
    form.cbVAT = QStringLiteral("ignored");
    ASSERT_TRUE(form.bOKClick());
    EXPECT_EQ(form.Result.Element_EKostenStelle, 0);
    EXPECT_TRUE(form.Result.Element_MwStNr.isEmpty());
    EXPECT_EQ(form.BudgetKonto_Nr, -1);
}

TEST_F(KontoSetFormTest, EditShowsTheAccountAndKeepsWhatTheDialogCannotShow)
{
    KontoSetForm::Node node;
    node.Nr = 1000;
    node.Name = QStringLiteral("Cash");
    node.Kategorie = 124;
    node.MwSt_Code = QStringLiteral("e");
    node.MwSt_Konto = QStringLiteral("e");
    node.Kennzahl = QStringLiteral("200");
    form.FormShow(KontoSetForm::Mode::Edit, 1, node);
    EXPECT_TRUE(form.ceNumberReadOnly);
    // The account has ledger rows: its name stays.
    EXPECT_TRUE(form.eDesignationReadOnly);
    EXPECT_EQ(form.eDesignationHint, QStringLiteral("This account name must not be changed, because it contains bookings"));
    ASSERT_TRUE(form.bOKClick());
    // Kennzahl is not among the fields the dialog edits, yet OK carries it from the node into the
    // Result.
    EXPECT_EQ(form.Result.Element_Kennzahl, QStringLiteral("200"));

    // A tax account shows "no assignment"; books with another VAT method offer no codes.
    node.Nr = 1020;
    // With MwSt_Konto set to V the dialog offers no VAT assignment. Account 1020 has no ledger
    // rows, so its name stays editable.
    node.MwSt_Konto = QStringLiteral("V");
    form.FormShow(KontoSetForm::Mode::Edit, 3, node);
    EXPECT_FALSE(form.assignVat);
    EXPECT_FALSE(form.eDesignationReadOnly);
    // With VersteuerTyp 1 the VAT group is disabled and no codes are offered, even for column 3,
    // which had codes above.
    App().AktBuchhaltung.VersteuerTyp = 1;
    form.FormShow(KontoSetForm::Mode::Add, 3);
    EXPECT_FALSE(form.rgVATEnabled);
    EXPECT_FALSE(form.assignVat);
    EXPECT_TRUE(form.cbVATItems.isEmpty());
}
