/*
 * Tests the partner helpers. Name building and mail links are checked as plain functions without a
 * database. The PartnerBooks fixture builds small books before every test and works through the
 * application's first connection. With it, the tests check number proposals per customer or
 * supplier range, payment-term lookup and storage, and the refilling of the advanced entry
 * window's account lists.
 */
#include "support/SmallBooks.h"

#include "platform/AppContext.h"
#include "data/Db.h"
#include "partners/Partners.h"
#include "partners/PaymentTerms.h"
#include "posting/BatchEntry.h"
#include "books/ChartCache.h"
#include "data/ContoCollection.h"

#include <gtest/gtest.h>

// The account name puts the company first, then surname and first name: "Muster AG" with Meier,
// Hans gives "Muster AG Meier Hans". The full name starts with the first name instead.
TEST(PartnerNames, AccountNameAndFullNameTakeTheirOwnOrder)
{
    // Each case pairs the company text with the account name expected for the partner Meier Hans.
    struct Case {
        const char* firma;
        const char* account;
    } const cases[] = {
        {"Muster AG", "Muster AG Meier Hans"},
        {"", "Meier Hans"},
        {"   ", "Meier Hans"},  // a company of blanks counts as none
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartnerAccountName(QString::fromLatin1(c.firma), "Meier", "Hans"), QString::fromLatin1(c.account)) << c.firma;
    EXPECT_EQ(PartnerFullName("Hans", "Meier"), "Hans Meier");
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_FALSE(IsBlank(" x "));
}

TEST(PartnerMail, TheAddressBecomesThePathOfAMailtoLink)
{
    // Blanks around the address are trimmed. An empty or blank address gives an empty string, not
    // a bare "mailto:".
    EXPECT_EQ(MailLink("  hans@muster.ch "), "mailto:hans@muster.ch");
    EXPECT_EQ(MailLink(""), "");
    EXPECT_EQ(MailLink("   "), "");
    // Nothing after the address turns into headers, attachments or a second recipient.
    EXPECT_EQ(MailLink("a@b.ch?attach=/etc/passwd&cc=x@y.ch"), "mailto:a@b.ch%3Fattach=/etc/passwd&cc=x@y.ch");
    // "?" becomes %3F and "#" becomes %23, so the whole input stays in the link's path.
    EXPECT_EQ(MailLink("a@b.ch#frag"), "mailto:a@b.ch%23frag");
}

class PartnerBooks : public ::testing::Test {
protected:
    // The small books are rebuilt in SetUp, which runs before every test of this fixture.
    void SetUp() override { MakeSmallBooks(env); }
    // Static so that test bodies and helpers reach the same connection of App() without an
    // instance.
    static Connection& db() { return App().UniDBConnection1; }
    TestEnv env;
};

TEST_F(PartnerBooks, TheNumberProposalStartsEachRangeAndFollowsTheHighestNumber)
{
    const PartnerKind& c = PartnerKindOf(PartnerSide::Customer);
    const PartnerKind& s = PartnerKindOf(PartnerSide::Supplier);
    // On empty tables the proposal is the first number of each range: 100000 for customers, 200000
    // for suppliers.
    EXPECT_EQ(ProposePartnerNumber(db(), c), 100000);
    EXPECT_EQ(ProposePartnerNumber(db(), s), 200000);
    db().execScript(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr) VALUES (100000), (100007);"
                                   "INSERT INTO KREDITOREN (Kreditor_Nr) VALUES (299999);"));
    // The highest existing number 100007 plus one. The gap 100001 to 100006 is not refilled.
    EXPECT_EQ(ProposePartnerNumber(db(), c), 100008);
    // Beyond the range: Save refuses it.
    EXPECT_EQ(ProposePartnerNumber(db(), s), 300000);
}

TEST_F(PartnerBooks, APaymentTermIsFoundByTheBeginningOfItsName)
{
    db().execScript(QStringLiteral("INSERT INTO ZAHLUNGSZIELE (Bezeichnung, N_Tage, S_Tage, S_Prozent) VALUES"
                                   " ('30 days', 30, 0, 0), ('10 days 2%', 40, 10, 2), ('10 days 3%', 50, 10, 3), ('100%_net', 5, 0, 0);"));
    // Names come back in table order, which here is insertion order.
    EXPECT_EQ(PaymentTermNames(db()), (QStringList{"30 days", "10 days 2%", "10 days 3%", "100%_net"}));
    // The first term in table order whose name begins with the text.
    const auto t = FindPaymentTerm(db(), "10 days");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Bezeichnung, "10 days 2%");
    EXPECT_EQ(t->N_Tage, 40);
    EXPECT_EQ(t->S_Tage, 10);
    EXPECT_EQ(t->S_Prozent, 2.0);
    // "%" and "_" are ordinary characters.
    ASSERT_TRUE(FindPaymentTerm(db(), "100%_"));
    EXPECT_EQ(FindPaymentTerm(db(), "100%_")->N_Tage, 5);
    // "1_" finds nothing and "%" alone finds nothing, so neither acts as a wildcard the way it
    // would in SQL LIKE.
    EXPECT_FALSE(FindPaymentTerm(db(), "1_"));
    EXPECT_FALSE(FindPaymentTerm(db(), "%"));
    EXPECT_FALSE(FindPaymentTerm(db(), "60 days"));
}

// The term the entry dialog stores is the term the partner dialogs copy: one
// PaymentTerm for both, a new one starting at 30 reminder days.
TEST_F(PartnerBooks, AStoredPaymentTermIsFoundAsItWasStored)
{
    PaymentTerm fresh;
    EXPECT_EQ(fresh.N_Tage, 30);
    const PaymentTerm stored{QStringLiteral("14 days 1.5%"), 45, 14, 1.456};
    // The first term stored in the empty table is given number 1.
    const int z = InsertPaymentTerm(db(), stored);
    EXPECT_EQ(z, 1);
    const std::optional<PaymentTerm> found = FindPaymentTerm(db(), QStringLiteral("14 days"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Bezeichnung, stored.Bezeichnung);
    EXPECT_EQ(found->N_Tage, 45);
    EXPECT_EQ(found->S_Tage, 14);
    EXPECT_DOUBLE_EQ(found->S_Prozent, 1.46);  // stored to two decimals
    // Storing the found term again adds a second row with number 2. An equal name is not refused.
    EXPECT_EQ(InsertPaymentTerm(db(), *found), 2);
    EXPECT_EQ(PaymentTermNames(db()), (QStringList{"14 days 1.5%", "14 days 1.5%"}));
}

// After a customer is added and the customer list is reloaded, refilling adds exactly one entry to
// both the debit and the credit list. Entries read "number name", and the changed signal fires.
TEST_F(PartnerBooks, TheAdvancedEntryWindowsAccountListsAreRefilledFromTheRebuiltCache)
{
    LoadInCS(App());
    BatchEntry entry(App(), EntryVariant::Advanced);
    entry.Init();
    const int before = entry.cbSoll.count();
    db().execScript(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name) VALUES (100000, 'New customer');"));
    LoadInDebitorenList(App());
    int changes = 0;
    // Connected only after Init and the reload, so only signals emitted by the refill are counted.
    QObject::connect(&entry, &EntryFields::changed, [&] { ++changes; });
    entry.RefillAccountLists();
    EXPECT_EQ(entry.cbSoll.count(), before + 1);
    EXPECT_EQ(entry.cbHaben.count(), before + 1);
    EXPECT_GE(entry.cbSoll.indexOf("100000 New customer"), 0);
    EXPECT_GT(changes, 0);
}
