/*
 * Tests of the entry windows' field handlers: the VAT code proposed for an account pair, VAT and
 * net amounts worked out from amount and code, converting a foreign amount to the base amount,
 * enabling the currency fields, account balances, partner and cost flags, and the checks run when
 * a field is left. Each test opens windows through the EntryBooks fixture and chooses accounts
 * with its soll and haben helpers. It then checks both the visible controls and the window's state
 * struct, and reads any shown message from env.ui.messages.
 */
#include "support/EntryBooks.h"

#include "platform/AppContext.h"

namespace {

class EntryFieldsTest : public EntryBooks {};

// One proposal case: the two accounts with their PS kinds, which one is chosen first, the books'
// VersteuerTyp, and the code text expected afterwards.
struct ProposalCase {
    const char* name;
    int sollNr;
    const char* sollPS;
    int habenNr;
    const char* habenPS;
    bool habenFirst;  // the credit account is chosen before the debit account
    int versteuerTyp;
    const char* expected;  // "" = no code
};

TEST_F(EntryFieldsTest, ProposesTheVatCodeOfTheAccountPair)
{
    // When both accounts carry a code, the account chosen last wins, as rows three and four show.
    // A customer (PS "D") never replaces a code already proposed, and VersteuerTyp 1 suppresses
    // every proposal.
    const ProposalCase cases[] = {
        {"bank against expense takes the expense code", 1020, "S", 4000, "S", false, 0, "VM81"},
        {"revenue against bank takes the revenue code", 3400, "S", 1020, "S", false, 0, "UN81"},
        {"expense against revenue takes the account chosen last", 4000, "S", 3400, "S", false, 0, "UN81"},
        {"expense against revenue, chosen the other way", 4000, "S", 3400, "S", true, 0, "VM81"},
        {"two accounts without a code select none", 1020, "S", 2000, "S", false, 0, ""},
        {"a customer leaves the revenue account's own code", 10100, "D", 3400, "S", false, 0, "UN81"},
        {"a customer chosen last keeps what the bank left", 1020, "S", 10100, "D", false, 0, ""},
        {"a code missing from the list selects nothing", 1020, "S", 4400, "S", false, 0, ""},
        {"effective-rate books never get a proposal", 1020, "S", 4000, "S", false, 1, ""},
    };
    for (const ProposalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window is opened, and set again in every case so that no case inherits
        // the previous case's value.
        App().AktBuchhaltung.VersteuerTyp = c.versteuerTyp;
        auto e = open(EntryVariant::Standard);
        // The order of choosing matters, because the code of the account chosen last overrides the
        // earlier one.
        if (c.habenFirst) {
            haben(*e, c.habenNr, c.habenPS);
            soll(*e, c.sollNr, c.sollPS);
        } else {
            soll(*e, c.sollNr, c.sollPS);
            haben(*e, c.habenNr, c.habenPS);
        }
        // An empty expected text means cbMwSt has no selection.
        EXPECT_EQ(e->cbMwSt.text(), QLatin1String(c.expected));
    }
}

TEST_F(EntryFieldsTest, OneGeneralAccountAloneProposesItsCode)
{
    auto e = open(EntryVariant::Standard);
    soll(*e, 4000);
    EXPECT_EQ(e->cbMwSt.text(), QStringLiteral("VM81"));
    haben(*e, 1020);  // credit bank: neither pair rule applies, the bank has no code, the expense keeps it
    EXPECT_EQ(e->cbMwSt.text(), QStringLiteral("VM81"));
}

// The rows work out a 7.7% rate. A gross code takes VAT out of the amount: 100 / 1.077 gives a net
// of 92.85 and VAT of 7.15. A net code adds VAT on top: 100 * 0.077 gives 7.70. The same rate on
// 0.75 gives 0.05775, which is kept as 0.0578.
TEST_F(EntryFieldsTest, VatAmountAndNetAreKeptForTheBatchRow)
{
    struct Case {
        const char* code;
        double amount;
        double vat;
        double net;
    } const cases[] = {
        {"X77", 100.00, 7.15, 92.85},   // gross: VAT absorbs the rounding
        {"X77N", 100.00, 7.70, 100.00}, // net code: VAT on top
        {"X77", 107.70, 7.70, 100.00},
        {"X77N", 0.75, 0.0578, 0.75},   // net-code VAT stays to 0.0001
        {"0", 100.00, 0, 0},            // the item "0" means no VAT
    };
    auto e = open(EntryVariant::Standard);
    soll(*e, 1020);
    haben(*e, 4000);
    // The accounts stay fixed, and each case sets its amount before selecting its code, so the
    // result comes from the code selection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        e->setAmount(chf(c.amount));
        e->selectMwStText(QLatin1String(c.code));
        EXPECT_EQ(e->ceMwStBetrag.value, chf(c.vat));
        // The state fields must match the displayed VAT, because the batch row is built from them.
        EXPECT_EQ(e->state.MwStBetrag, chf(c.vat));
        EXPECT_EQ(e->state.NettoBetrag, chf(c.net));
    }
    // Choosing "0" clears the selection.
    EXPECT_FALSE(e->cbMwSt.selected());
    // An amount change recomputes with the chosen code.
    e->selectMwStText(QStringLiteral("X77"));
    // With X77 still chosen, the amount change alone recomputes the split: 200 / 1.077 gives
    // 185.70 net and 14.30 VAT.
    e->setAmount(chf(200));
    EXPECT_EQ(e->state.NettoBetrag, chf(185.70));
    EXPECT_EQ(e->state.MwStBetrag, chf(14.30));
}

TEST_F(EntryFieldsTest, DistributionRefusesACodeWithBothTaxAccounts)
{
    auto adv = open(EntryVariant::Advanced);
    soll(*adv, 1020);
    haben(*adv, 4000);
    adv->setAmount(chf(100));
    adv->selectMwStText(QStringLiteral("X77"));
    // This turns on the debit distribution, and under it a code with both tax accounts is refused.
    adv->cSollSplitClick(true);
    adv->selectMwStText(QStringLiteral("BOTH"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Booking not possible!"));
    // The value 7.15 is still the one left by X77, which proves the refused code changed nothing.
    EXPECT_EQ(adv->state.MwStBetrag, chf(7.15));  // nothing recomputed

    // Without a distribution the same code is computed, and the standard window never refuses it.
    adv->cSollSplitClick(false);
    adv->selectMwStText(QStringLiteral("BOTH"));
    EXPECT_EQ(adv->state.MwStBetrag, chf(7.49));
    const int before = int(env.ui.messages.size());
    auto plain = open(EntryVariant::Standard);
    // The flag is set directly rather than clicked. Comparing message counts then shows that the
    // standard window adds no message.
    plain->cSollSplit.checked = true;
    plain->setAmount(chf(100));
    plain->selectMwStText(QStringLiteral("BOTH"));
    EXPECT_EQ(int(env.ui.messages.size()), before);
}

// The first row divides out a rate quoted as base to foreign (110 becomes 100). The second inverts
// a rate quoted only as foreign to base (100 becomes 80). The third has no customer and forces GBP
// onto a revenue account, for which the table gives no usable rate.
TEST_F(EntryFieldsTest, ForeignAmountBecomesTheBaseAmount)
{
    struct Case {
        const char* name;
        int customer;
        double foreign;
        double base;  // < 0: unchanged
        const char* message;
    } const cases[] = {
        {"rate base -> foreign is divided out", 10200, 110.00, 100.00, ""},
        {"only foreign -> base: inverted", 10300, 100.00, 80.00, ""},
        {"a zero rate counts as none", 0, 50.00, -1, "Exchange rate is not included in the table!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = open(EntryVariant::Advanced);
        soll(*e, 1020);
        if (c.customer)
            haben(*e, c.customer, "D");
        else {
            haben(*e, 3400);
            e->eFWBetrag.enabled = true;
            e->eWaehrung.text = QStringLiteral("GBP");
        }
        // A distinct starting base amount makes an unchanged result visible.
        e->setAmount(chf(1.23));
        e->setForeignAmount(chf(c.foreign));
        // Messages are cleared just before the exit handler, so lastMessage reports only what that
        // handler showed.
        env.ui.messages.clear();
        e->eFWBetragExit();
        EXPECT_EQ(lastMessage(), QLatin1String(c.message));
        EXPECT_EQ(e->eBasisBetrag.value, c.base < 0 ? chf(1.23) : chf(c.base));
        if (c.base >= 0) {
            // Focus moves to the base amount only when a base amount was actually computed.
            EXPECT_EQ(e->focusRequest, QStringLiteral("eBasisBetrag"));
        }
    }
}

TEST_F(EntryFieldsTest, EmptyOrZeroForeignAmountChangesNothing)
{
    auto e = open(EntryVariant::Advanced);
    haben(*e, 10200, "D");
    e->setAmount(chf(5));
    // An empty Money and a cleared field are both tried, and neither may touch the base amount or
    // raise a message.
    e->setForeignAmount(Money());
    e->eFWBetragExit();
    e->clearForeignAmount();
    e->eFWBetragExit();
    EXPECT_EQ(e->eBasisBetrag.value, chf(5));
    EXPECT_TRUE(env.ui.messages.isEmpty());
}

TEST_F(EntryFieldsTest, OnlyForeignCurrencyAccountsEnableTheForeignAmount)
{
    struct Case {
        const char* name;
        int nr;
        const char* PS;
        bool enabled;
        const char* currency;
    } const cases[] = {
        {"customer in the base currency", 10100, "D", false, ""},
        {"customer with no currency", 10400, "D", false, ""},
        {"customer in EUR", 10200, "D", true, "EUR"},
        {"money account kept in EUR", 1025, "S", true, "EUR"},
        {"ordinary bank account", 1020, "S", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = open(EntryVariant::Advanced);
        // Each account is chosen on the debit side alone, so only its own currency decides the
        // result.
        soll(*e, c.nr, c.PS);
        EXPECT_EQ(e->eFWBetrag.enabled, c.enabled);
        EXPECT_EQ(e->eWaehrung.text, QLatin1String(c.currency));
    }
}

TEST_F(EntryFieldsTest, SwitchingToABaseAccountKeepsTheOtherSidesCurrency)
{
    auto e = open(EntryVariant::Advanced);
    soll(*e, 10200, "D");
    haben(*e, 3400);  // revenue: no currency of its own, the customer's stays
    EXPECT_TRUE(e->eFWBetrag.enabled);
    EXPECT_EQ(e->eWaehrung.text, QStringLiteral("EUR"));
    // With a base-currency account now on the debit side, neither side is foreign, so the field is
    // disabled and the currency text is emptied.
    soll(*e, 1020);  // now neither side is foreign
    EXPECT_FALSE(e->eFWBetrag.enabled);
    EXPECT_EQ(e->eWaehrung.text, QString());
}

TEST_F(EntryFieldsTest, TwoForeignMoneyAccountsAreABookingError)
{
    auto e = open(EntryVariant::Advanced);
    soll(*e, 1025);
    // Two foreign money accounts on the two sides are refused with a message.
    haben(*e, 2100);
    EXPECT_EQ(lastMessage(), QStringLiteral("Booking error!"));
    // The second account stays chosen; the currency fields keep the first account's state.
    EXPECT_EQ(e->habenAccount()->Konto_Nr, 2100);
    EXPECT_EQ(e->eWaehrung.text, QStringLiteral("EUR"));
}

TEST_F(EntryFieldsTest, BalancesOfTheChosenAccounts)
{
    auto plain = open(EntryVariant::Standard);
    soll(*plain, 1020);
    EXPECT_EQ(plain->ceSaldoSollKonto.value, chf(1234.56));

    // The advanced window shows what a customer still owes.
    auto adv = open(EntryVariant::Advanced);
    soll(*adv, 1020);
    haben(*adv, 10100, "D");
    EXPECT_EQ(adv->ceSaldoSollKonto.value, chf(1234.56));
    EXPECT_EQ(adv->ceSaldoHabenKonto.value, chf(500.50));
    haben(*adv, 20100, "K");  // a supplier without open items
    // A supplier with no open items shows an empty Money balance.
    EXPECT_EQ(adv->ceSaldoHabenKonto.value, Money());
}

TEST_F(EntryFieldsTest, PartnerFlagsAndCostMark)
{
    // The cost mark is written to the database and the expense list is reloaded, so account 6000
    // carries the mark when it is chosen.
    db().exec(QStringLiteral("UPDATE KONTO SET EKostenStelle = 1 WHERE Konto_Nr = 6000"));
    LoadInAufwandList(App());
    auto e = open(EntryVariant::Standard);
    soll(*e, 20100, "K");
    haben(*e, 10100, "D");
    EXPECT_TRUE(e->state.KreditorInvolved && e->state.KreditorSoll);
    EXPECT_TRUE(e->state.DebitorInvolved && e->state.DebitorHaben);
    haben(*e, 6000);
    EXPECT_FALSE(e->state.DebitorHaben);
    EXPECT_TRUE(e->state.KostenStelleInvolved);
    haben(*e, 3400);
    // Choosing a non-cost account does not reset the flag; only Init clears it.
    EXPECT_TRUE(e->state.KostenStelleInvolved);  // the mark stays until Init
    e->Init();
    EXPECT_FALSE(e->state.KostenStelleInvolved);
}

TEST_F(EntryFieldsTest, LeavingTheCreditFieldOnAnOpeningAccountClearsTheVat)
{
    auto e = open(EntryVariant::Standard);
    soll(*e, 4000);
    ASSERT_EQ(e->cbMwSt.text(), QStringLiteral("VM81"));
    haben(*e, 9000);
    e->selectMwStText(QStringLiteral("VM81"));
    // Leaving the credit field on account 9000 drops the chosen code and zeroes the VAT amount.
    e->cbHabenExit();
    EXPECT_FALSE(e->cbMwSt.selected());
    EXPECT_EQ(e->state.MwStBetrag, Money());
}

TEST_F(EntryFieldsTest, LeavingTheDocumentNumberWarnsAboutPostedNumbers)
{
    const char* const warning = "This Document no exists, please select another one!";
    auto e = open(EntryVariant::Standard);
    e->eBeleg_Nr.text = QStringLiteral("B-1");
    // B-1 is taken to be an already posted document number, so leaving the field warns.
    e->eBeleg_NrExit();
    EXPECT_EQ(lastMessage(), QLatin1String(warning));

    env.ui.messages.clear();
    e->eBeleg_Nr.text = QStringLiteral("B-2");
    // None of these three exits may warn: B-2 is a new number, BookingUpdated suppresses the check
    // for B-1, and the advanced window does not run the check.
    e->eBeleg_NrExit();
    e->eBeleg_Nr.text = QStringLiteral("B-1");
    e->BookingUpdated = true;
    e->eBeleg_NrExit();
    auto adv = open(EntryVariant::Advanced);
    adv->eBeleg_Nr.text = QStringLiteral("B-1");
    adv->eBeleg_NrExit();
    EXPECT_TRUE(env.ui.messages.isEmpty());
}

TEST_F(EntryFieldsTest, SwapRunsBothAccountHandlers)
{
    auto e = open(EntryVariant::Standard);
    soll(*e, 1020);
    haben(*e, 3400);
    // Swapping runs both account handlers. As a result the balances and the VAT proposal follow
    // the swapped sides, and the revenue account, now on the debit side, proposes UN81.
    e->SwapAccounts();
    EXPECT_EQ(e->sollAccount()->Konto_Nr, 3400);
    EXPECT_EQ(e->habenAccount()->Konto_Nr, 1020);
    EXPECT_EQ(e->state.SollKonto->Konto_Nr, 3400);
    EXPECT_EQ(e->ceSaldoHabenKonto.value, chf(1234.56));
    EXPECT_EQ(e->cbMwSt.text(), QStringLiteral("UN81"));
}

}  // namespace
