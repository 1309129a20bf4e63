/*
 * Drives the batch-entry window, BatchEntry, in both of its variants through the EntryBooks
 * fixture, which supplies the seeded books, open(), fill(), the soll()/haben() account pickers and
 * the captured messages on env.ui. A typical test opens a window, fills a complete entry, changes
 * one thing and calls OKBtnClick. It then checks the returned SaveResult, the last message and
 * warning, and the rows written to CBUCHUNG and SBOOKINGINFO. Loops that run once per variant
 * clear the batch tables first, because a stored row keeps fill()'s document number and would make
 * the next run fail the duplicate check.
 */
#include "support/EntryBooks.h"

#include "mainwindow/MainWindowState.h"
#include "platform/AppContext.h"
#include "data/DataModule.h"

namespace {

// Adds only a query shortcut to the fixture; every window, table and helper comes from EntryBooks.
class BatchEntryTest : public EntryBooks {
protected:
    // Reads the first column of the first row as an int, so it serves both COUNT(*) queries and
    // plain value reads such as Split or SumConto further down.
    static int count(const char* sql) { return db().scalar(QLatin1String(sql)).toVariant().toInt(); }
};

// Iterated by the tests that must hold for both windows, so each behaviour is checked once per
// variant.
const EntryVariant kBoth[] = {EntryVariant::Standard, EntryVariant::Advanced};

// Labels SCOPED_TRACE output; any variant other than Standard prints as "advanced".
const char* variantName(EntryVariant v) { return v == EntryVariant::Standard ? "standard" : "advanced"; }

// One row of the save-check table: setup spoils an otherwise storable entry so that exactly one
// check should decide the outcome in each window.
struct SaveCase {
    const char* name;
    std::function<void(BatchEntry&)> setup;  // runs on a complete bank-to-revenue entry
    const char* standard;                    // the refusal, or nullptr when the row is stored
    // Same rule as for standard, for the advanced window; the two texts often differ, and some
    // checks exist in only one window.
    const char* advanced;
};

// Every case runs in both windows on emptied tables, so one window's stored row cannot turn the
// other window's run into a duplicate refusal.
TEST_F(BatchEntryTest, SaveChecksInBothWindows)
{
    // Cases that change several fields rely on the order in which the window runs its checks,
    // since only the first refusal is shown.
    const SaveCase cases[] = {
        {"same account on both sides", [](BatchEntry& e) { haben(e, 1020); },
         "Debit and credit accounts must be different!", "Booking not possible!"},
        {"foreign amount empty",
         [](BatchEntry& e) {
             // Choosing 1025 on the debit side switches the foreign-amount field on, so the entry
             // now needs a foreign amount.
             soll(e, 1025);
             e.clearForeignAmount();
         },
         "Please enter a foreign currency amount!", "Please enter a foreign currency amount!"},
        {"foreign amount zero",
         [](BatchEntry& e) {
             soll(e, 1025);
             // Money() is zero: a zero amount gets its own refusal, separate from the empty field
             // in the case above.
             e.setForeignAmount(Money());
         },
         "Foreign currency amount must not be zero!", "FC amount must not be 0!"},
        {"customer against supplier",
         [](BatchEntry& e) {
             // Both sides are partner accounts here, a customer ("D") against a supplier ("K").
             soll(e, 10100, "D");
             haben(e, 20100, "K");
         },
         "Booking error!", "Booking not possible!"},
        {"negative customer payment",
         [](BatchEntry& e) {
             // The customer on the credit side plus an open-item number makes this a payment,
             // which is then given a negative amount; only the wording of the refusal differs
             // between the windows.
             haben(e, 10100, "D");
             e.eOPBeleg_Nr.text = QStringLiteral("R-1");
             e.setAmount(chf(-50));
         },
         "Amount must be greater than zero!", "Amount must not be 0!"},
        {"document number already posted", [](BatchEntry& e) { e.eBeleg_Nr.text = QStringLiteral("B-1"); },
         "This document number already exists!", nullptr},
        {"document number already in the batch",
         [](BatchEntry&) { db().exec(QStringLiteral("INSERT INTO CBUCHUNG (CBuchung_Nr, Beleg_Nr) VALUES (50, 'R-100')")); },
         "This document number already exists!", nullptr},
        {"output-tax discount code on an expense",
         [](BatchEntry& e) {
             // With the bank on the debit side, crediting 4000 turns the entry into an expense
             // discount, for which the output-tax code SU81 is refused.
             haben(e, 4000);
             e.selectMwStText(QStringLiteral("SU81"));
         },
         "Booking capture error: Not use the VAT for a expense discount!", nullptr},
        {"input-tax discount code on a revenue",
         [](BatchEntry& e) {
             // Revenue now sits on the debit side, so the input-tax code SV81 is refused there.
             soll(e, 3800);
             haben(e, 1020);
             e.selectMwStText(QStringLiteral("SV81"));
         },
         "Booking capture error: Not use the Input tax for a revenue discount!", nullptr},
        {"foreign money account against a partner in another currency",
         [](BatchEntry& e) {
             // Both sides are foreign now: the EUR money account against a customer in a third
             // currency, so neither side is in the base currency.
             soll(e, 1025);
             haben(e, 10300, "D");
             e.eOPBeleg_Nr.text = QStringLiteral("R-1");
             e.setForeignAmount(chf(10));
         },
         "An account must be the base currency!", "An account must be the base currency!"},
        {"two foreign money accounts",
         [](BatchEntry& e) {
             // Two foreign money accounts: again no side carries the base currency.
             soll(e, 1025);
             haben(e, 2100);
             e.setForeignAmount(chf(10));
         },
         "An account must be the base currency!", "An account must be the base currency!"},
        {"net code on an expense charged to a customer",
         [](BatchEntry& e) {
             // The customer 10100 here is in the base currency, so no foreign amount is needed and
             // only the advanced window's net-code check refuses.
             soll(e, 4200);
             haben(e, 10100, "D");
             e.eOPBeleg_Nr.text = QStringLiteral("R-1");
         },
         nullptr, "Booking not possible!"},
        // The net-code test comes after the foreign-amount test, just before the currency checks.
        {"net code on an expense charged to a customer in EUR, foreign amount missing",
         [](BatchEntry& e) {
             // The same entry with the EUR customer 10200: both windows stop at the missing
             // foreign amount before the net-code check is reached.
             soll(e, 4200);
             haben(e, 10200, "D");
             e.eOPBeleg_Nr.text = QStringLiteral("R-1");
             e.clearForeignAmount();
         },
         "Please enter a foreign currency amount!", "Please enter a foreign currency amount!"},
        // Ticking a distribution refills the account lists: the accounts are chosen afterwards.
        {"distribution without a total",
         [](BatchEntry& e) {
             // Debit distribution without a total: the standard window stores it, the advanced
             // window demands the total first.
             e.cSollSplitClick(true);
             soll(e, 6000);
             haben(e, 1020);
         },
         nullptr, "Please set the total amount of the composed transaction!"},
        {"distribution line with a negative amount",
         [](BatchEntry& e) {
             // The total is set to 500 but the line carries -5; the advanced window refuses the
             // line, the standard window stores it.
             e.cSollSplitClick(true);
             soll(e, 6000);
             haben(e, 1020);
             e.ceTotalSplitBetrag.set(chf(500));
             e.setAmount(chf(-5));
         },
         nullptr, "Amount must not be 0!"},
        {"supplier payment of a composed booking's item to an expense",
         [](BatchEntry& e) {
             // The whole open-item field is replaced, so it counts as switched on with "C-1", the
             // item of a composed booking, whatever the account choice set before.
             soll(e, 20100, "K");
             haben(e, 4000);
             e.eOPBeleg_Nr = TextField{QStringLiteral("C-1"), true, true, false};
         },
         "Booking out from Composed Bookings is not possible with a Expense/Revenue account",
         "Booking out from Composed Bookings is not possible with a Expense/Revenue account"},
        {"customer payment of a composed booking's item from a revenue",
         [](BatchEntry& e) {
             // The mirror case for a customer: paying a composed booking's item from revenue is
             // refused with the wider text.
             soll(e, 3400);
             haben(e, 10100, "D");
             e.eOPBeleg_Nr = TextField{QStringLiteral("C-1"), true, true, false};
         },
         "Booking out from Composed Bookings is not possible with a Expense/Revenue or a Asset account",
         "Booking out from Composed Bookings is not possible with a Expense/Revenue or a Asset account"},
        {"customer payment of an ordinary booking's item", [](BatchEntry& e) {
             // The same accounts with an ordinary booking's item, B-1, pass both windows.
             soll(e, 3400);
             haben(e, 10100, "D");
             e.eOPBeleg_Nr = TextField{QStringLiteral("B-1"), true, true, false};
         },
         nullptr, nullptr},
    };
    // Cases times variants: every rule is checked in each window.
    for (const SaveCase& c : cases)
        for (EntryVariant v : kBoth) {
            SCOPED_TRACE(std::string(c.name) + " / " + variantName(v));
            // Empties batch rows and composed-register rows so no earlier stored row can trigger
            // the duplicate-number refusal.
            db().execScript(QStringLiteral("DELETE FROM CBUCHUNG; DELETE FROM SBOOKINGINFO;"));
            env.ui.messages.clear();
            // A fresh window per run, so no marks, flags or account choices carry over from the
            // previous case.
            auto e = open(v);
            fill(*e);
            c.setup(*e);
            // Counted after setup, because the batch-duplicate case inserts its row in setup.
            const int before = batchRows();
            // Drops whatever opening, filling and setup reported, so lastMessage and the warnings
            // reflect only the save.
            env.ui.messages.clear();
            env.ui.warnings.clear();
            const SaveResult r = e->OKBtnClick();
            // Picks the expectation for the window under test; nullptr means the row must be
            // stored.
            const char* expected = v == EntryVariant::Standard ? c.standard : c.advanced;
            if (expected) {
                EXPECT_EQ(r.status, SaveResult::Refused);
                EXPECT_EQ(lastMessage(), QLatin1String(expected));
                // A refusal carries the warning sign.
                EXPECT_EQ(env.ui.warnings.value(env.ui.warnings.size() - 1), QLatin1String(expected));
                // A refused entry must leave the batch untouched.
                EXPECT_EQ(batchRows(), before);
            } else {
                // Streams the window's last message, so an unexpected refusal names its reason in
                // the failure output.
                EXPECT_EQ(r.status, SaveResult::Stored) << lastMessage().toStdString();
                EXPECT_TRUE(env.ui.messages.isEmpty());
                EXPECT_EQ(batchRows(), before + 1);
            }
            // Whatever happened, no database transaction may stay open after the save.
            EXPECT_EQ(db().transactionDepth(), 0);
        }
}

// Checks every column of one stored row, then the state the window keeps for the next entry.
TEST_F(BatchEntryTest, StoredRowCarriesEveryColumn)
{
    for (EntryVariant v : kBoth) {
        SCOPED_TRACE(variantName(v));
        db().exec(QStringLiteral("DELETE FROM CBUCHUNG"));
        auto e = open(v);
        fill(*e);
        // The chosen standard text ends up in Text1.
        e->setStammText(QStringLiteral("Sale"));
        // The open-item lookup enables the field and "No Discount" for payments.
        e->eOPBeleg_Nr = TextField{QStringLiteral("OP-7"), true, true, false};
        e->cDiscount = CheckField{true, true};
        // fill()'s default VAT code; the stored base amount 108.10 splits under it into 100.00 net
        // plus 8.10 VAT, that is 8.1 % of the net.
        ASSERT_EQ(e->cbMwSt.text(), QStringLiteral("UN81"));

        const SaveResult r = e->OKBtnClick();
        ASSERT_EQ(r.status, SaveResult::Stored) << lastMessage().toStdString();
        Query q(db(), QStringLiteral("SELECT * FROM CBUCHUNG"));
        ASSERT_TRUE(q.next());
        // The key written to the row is the one reported in the SaveResult.
        EXPECT_EQ(q.integer(QStringLiteral("CBuchung_Nr")), r.CBuchung_Nr);
        EXPECT_EQ(q.integer(QStringLiteral("Split")), 0);
        EXPECT_EQ(q.text(QStringLiteral("BelegDatum")), QStringLiteral("2026-03-05"));
        EXPECT_EQ(q.text(QStringLiteral("BuchungsDatum")), QStringLiteral("2026-12-16"));
        EXPECT_EQ(q.text(QStringLiteral("Text1")), QStringLiteral("Sale"));
        EXPECT_EQ(q.integer(QStringLiteral("SollKonto_Nr")), 1020);
        EXPECT_EQ(q.integer(QStringLiteral("HabenKonto_Nr")), 3400);
        EXPECT_EQ(q.text(QStringLiteral("Soll")), QStringLiteral("1020 Bank"));
        EXPECT_EQ(q.text(QStringLiteral("Haben")), QStringLiteral("3400 Revenue from services"));
        // A base-currency entry stores zero in Betrag; its amount goes to BasisBetrag.
        EXPECT_EQ(q.money(QStringLiteral("Betrag")), Money());
        EXPECT_EQ(q.text(QStringLiteral("FremdWaehrung")), QStringLiteral("e"));
        EXPECT_EQ(q.money(QStringLiteral("BasisBetrag")), chf(108.10));
        EXPECT_EQ(q.text(QStringLiteral("MwSt_Code")), QStringLiteral("UN81"));
        EXPECT_EQ(q.money(QStringLiteral("NettoBetrag")), chf(100.00));
        EXPECT_EQ(q.money(QStringLiteral("MwStBetrag")), chf(8.10));
        EXPECT_EQ(q.text(QStringLiteral("Beleg_Nr")), QStringLiteral("R-100"));
        EXPECT_EQ(q.text(QStringLiteral("OPBeleg_Nr")), QStringLiteral("OP-7"));
        // No cost booking number was set for this entry, so the column stays NULL (compare
        // DeleteTakesTheWholeCostBooking, where 5 is written).
        EXPECT_TRUE(q.isNull(QStringLiteral("KostenBuchung_Nr")));
        // The ticked "No Discount" box is stored as 1.
        EXPECT_EQ(q.integer(QStringLiteral("NoDiscount")), 1);
        // Columns the window never writes stay NULL.
        for (const char* unwritten : {"TEXT2", "KURS", "MWSTID", "KOSTENSTELLE"})
            EXPECT_TRUE(q.isNull(QLatin1String(unwritten))) << unwritten;

        // Ready for the next entry: amount and VAT 0, accounts kept, focus on the date.
        EXPECT_EQ(e->eBasisBetrag.value, Money());
        EXPECT_EQ(e->ceMwStBetrag.value, Money());
        EXPECT_EQ(e->sollAccount()->Konto_Nr, 1020);
        EXPECT_EQ(e->focusRequest, QStringLiteral("cxDateEdit1"));
        // The window remembers the key just stored; direct posting reads it (see
        // DirectModePostsAfterStoring).
        EXPECT_EQ(e->LastCBuchung_Nr, r.CBuchung_Nr);
        // The window stays open after a store.
        EXPECT_FALSE(e->BookingDlgExit);

        // Without the open-item field the row says "0"; the next key follows.
        e->eOPBeleg_Nr = TextField{QStringLiteral("stale"), false, false, false};
        // A new document number, since R-100 is already in the batch.
        e->eBeleg_Nr.text = QStringLiteral("R-101");
        e->setAmount(chf(10));
        const SaveResult second = e->OKBtnClick();
        ASSERT_EQ(second.status, SaveResult::Stored);
        // Keys follow one another: the second row gets the first key plus one.
        EXPECT_EQ(second.CBuchung_Nr, r.CBuchung_Nr + 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT OPBeleg_Nr FROM CBUCHUNG WHERE CBuchung_Nr = :n"),
                              {{QStringLiteral("n"), second.CBuchung_Nr}})
                      .toVariant()
                      .toString(),
                  QStringLiteral("0"));
    }
}

TEST_F(BatchEntryTest, ImportedRowsTakeTheHiddenBookingDate)
{
    // Only the advanced window reads the hidden second date, and only while importing.
    App().ImportMode = true;
    for (EntryVariant v : kBoth) {
        SCOPED_TRACE(variantName(v));
        db().exec(QStringLiteral("DELETE FROM CBUCHUNG"));
        auto e = open(v);
        fill(*e);
        // Set in both windows; the standard one ignores it and keeps the booking date it uses
        // elsewhere in these tests.
        e->cxDateEdit2.date = QDate(2026, 1, 31);
        ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored) << lastMessage().toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT BuchungsDatum FROM CBUCHUNG")).toVariant().toString(),
                  v == EntryVariant::Advanced ? QStringLiteral("2026-01-31") : QStringLiteral("2026-12-16"));
    }
}

// Two rows: one with the "0" VAT item, and one where a leftover foreign amount must not be stored.
TEST_F(BatchEntryTest, NoVatAndForeignAmountColumns)
{
    for (EntryVariant v : kBoth) {
        SCOPED_TRACE(variantName(v));
        db().exec(QStringLiteral("DELETE FROM CBUCHUNG"));
        // The item "0": empty code, net and VAT 0.
        auto e = open(v);
        fill(*e);
        // The "0" item carries no VAT object (see InitFillsTheLists), so code, net and VAT are
        // stored empty or zero.
        e->selectMwStText(QStringLiteral("0"));
        ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored);
        // A foreign amount left in a field that the next account disabled is not stored.
        soll(*e, 1025);
        e->setForeignAmount(chf(110));
        // Leaving the foreign field converts 110 at the fixture's EUR rate into a base amount of
        // 100.
        e->eFWBetragExit();
        ASSERT_EQ(e->eBasisBetrag.value, chf(100));
        // The bank account switches the foreign field off but leaves its 110 in place; the save
        // must ignore it.
        soll(*e, 1020);
        ASSERT_FALSE(e->eFWBetrag.enabled);
        // A new document number, so the second save is not refused as a duplicate.
        e->eBeleg_Nr.text = QStringLiteral("R-101");
        ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored);

        Query q(db(), QStringLiteral("SELECT MwSt_Code, NettoBetrag, MwStBetrag, Betrag, FremdWaehrung, BasisBetrag "
                                     "FROM CBUCHUNG ORDER BY CBuchung_Nr"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(QStringLiteral("MwSt_Code")), QString());
        EXPECT_EQ(q.money(QStringLiteral("NettoBetrag")), Money());
        EXPECT_EQ(q.money(QStringLiteral("MwStBetrag")), Money());
        ASSERT_TRUE(q.next());
        // The second row stores zero foreign amount despite the 110 left in the switched-off
        // field; the converted base amount 100 stays.
        EXPECT_EQ(q.money(QStringLiteral("Betrag")), Money());
        EXPECT_EQ(q.text(QStringLiteral("FremdWaehrung")), QStringLiteral("e"));
        EXPECT_EQ(q.money(QStringLiteral("BasisBetrag")), chf(100));
    }
}

TEST_F(BatchEntryTest, NegativeForeignAmountIsStored)
{
    // A credit note to a customer in EUR, paid back from the EUR account.
    auto e = open(EntryVariant::Advanced);
    fill(*e);
    // Customer and money account are both in EUR, so this is not the two-foreign-accounts refusal
    // seen in SaveChecksInBothWindows.
    soll(*e, 10200, "D");
    haben(*e, 1025);
    // The conversion keeps the sign: -110 at the fixture's rate gives a base amount of -100.
    e->setForeignAmount(chf(-110));
    e->eFWBetragExit();
    // Negative foreign amounts pass the advanced window's checks and are stored as entered.
    ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored) << lastMessage().toStdString();
    Query q(db(), QStringLiteral("SELECT Betrag, FremdWaehrung, BasisBetrag FROM CBUCHUNG"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.money(QStringLiteral("Betrag")), chf(-110));
    // With foreign accounts, FremdWaehrung holds the real currency code.
    EXPECT_EQ(q.text(QStringLiteral("FremdWaehrung")), QStringLiteral("EUR"));
    EXPECT_EQ(q.money(QStringLiteral("BasisBetrag")), chf(-100));
}

// Besides refusing, the two-foreign-accounts check empties both account pickers.
TEST_F(BatchEntryTest, TwoForeignMoneyAccountsClearBothAccounts)
{
    auto e = open(EntryVariant::Standard);
    fill(*e);
    soll(*e, 1025);
    haben(*e, 2100);
    e->setForeignAmount(chf(10));
    // Refused with "An account must be the base currency!", as in SaveChecksInBothWindows.
    e->OKBtnClick();
    EXPECT_FALSE(e->cbSoll.selected());
    EXPECT_FALSE(e->cbHaben.selected());
    // Both are missing now, so the next Save only colours them.
    const SaveResult again = e->OKBtnClick();
    EXPECT_EQ(again.status, SaveResult::Incomplete);
    // Missing fields are reported in form order, debit before credit.
    EXPECT_EQ(again.missing, (QStringList{QStringLiteral("cbSoll"), QStringLiteral("cbHaben")}));
}

// Blank required fields stop the save silently: status Incomplete, the fields listed and marked,
// no message, no row.
TEST_F(BatchEntryTest, RequiredFieldsAreOnlyMarked)
{
    // One spoiled field set per window, with the field names expected in the order the window
    // reports them.
    struct Case {
        EntryVariant v;
        std::function<void(BatchEntry&)> spoil;
        QStringList missing;
    } const cases[] = {
        {EntryVariant::Standard, [](BatchEntry& e) { e.setAmount(Money()); }, {QStringLiteral("eBasisBetrag")}},
        {EntryVariant::Advanced, [](BatchEntry& e) { e.setAmount(Money()); }, {QStringLiteral("eBasisBetrag")}},
        {EntryVariant::Standard, [](BatchEntry& e) { e.eBeleg_Nr.text = QStringLiteral("   "); }, {QStringLiteral("eBeleg_Nr")}},
        {EntryVariant::Standard,
         [](BatchEntry& e) {
             // An invalid QDate is an empty date; the blank open-item number is reported after it.
             e.cxDateEdit1.date = QDate();
             e.eOPBeleg_Nr = TextField{QStringLiteral(" "), true, true, false};
         },
         {QStringLiteral("cxDateEdit1"), QStringLiteral("eOPBeleg_Nr")}},
        // The advanced window does not require the open-item number.
        {EntryVariant::Advanced,
         [](BatchEntry& e) {
             e.cxDateEdit1.date = QDate();
             // Same spoil for the advanced window: only the date is reported, since it does not
             // require the open-item number.
             e.eOPBeleg_Nr = TextField{QString(), true, true, false};
         },
         {QStringLiteral("cxDateEdit1")}},
        {EntryVariant::Standard, [](BatchEntry& e) { e.selectHaben(-1); }, {QStringLiteral("cbHaben")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing.join(',').toStdString() + " / " + variantName(c.v));
        auto e = open(c.v);
        fill(*e);
        c.spoil(*e);
        const SaveResult r = e->OKBtnClick();
        EXPECT_EQ(r.status, SaveResult::Incomplete);
        EXPECT_EQ(r.missing, c.missing);
        // The marks kept on the window match the returned list, compared as a set.
        EXPECT_EQ(e->requiredMissing, QSet<QString>(c.missing.begin(), c.missing.end()));
        EXPECT_TRUE(env.ui.messages.isEmpty());
        // Nothing is stored in any case, so the count stays 0 without clearing the tables between
        // runs.
        EXPECT_EQ(batchRows(), 0);
    }
    // Filled again, the marks go.
    auto e = open(EntryVariant::Standard);
    fill(*e, QStringLiteral("R-100"), 0);
    // Whatever this first Save marks must be gone once the amount is given and the entry is
    // stored.
    e->OKBtnClick();
    e->setAmount(chf(5));
    EXPECT_EQ(e->OKBtnClick().status, SaveResult::Stored);
    EXPECT_TRUE(e->requiredMissing.isEmpty());
}

TEST_F(BatchEntryTest, ReplacementOfAPostedBooking)
{
    // Built by hand instead of with open(), so the replacement flag and the date can be set
    // between Init and FormShow.
    auto e = std::make_unique<BatchEntry>(App(), EntryVariant::Standard);
    e->Init();
    // Set before FormShow, the flag means a posted booking is being replaced, and FormShow then
    // keeps the preset date.
    e->BookingUpdated = true;
    e->cxDateEdit1.date = QDate(2026, 2, 1);
    e->FormShow();
    EXPECT_EQ(e->cxDateEdit1.date, QDate(2026, 2, 1));  // the booking's own date stays
    // B-1 is already posted, yet a replacement may reuse it, unlike the duplicate case in
    // SaveChecksInBothWindows.
    fill(*e, QStringLiteral("B-1"));
    ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored) << lastMessage().toStdString();
    // The stored row carries "-1" as its number, while the real number is kept on the application
    // context.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Beleg_Nr FROM CBUCHUNG")).toVariant().toString(), QStringLiteral("-1"));
    EXPECT_EQ(App().OriginalBeleg_Nr, QStringLiteral("B-1"));
    e->FormClose();
    EXPECT_TRUE(e->BookingUpdated);  // a replacement was stored: the posting clears it

    // Abandoned: closing or the next Init ends the replacement.
    e->Init();
    EXPECT_FALSE(e->BookingUpdated);
    e->BookingUpdated = true;
    e->FormClose();
    EXPECT_FALSE(e->BookingUpdated);
}

// Composed lines share one document number and get a single row in the SBOOKINGINFO register.
TEST_F(BatchEntryTest, ComposedLinesAndTheirRegisterRow)
{
    // Standard window in composed mode: the document number may repeat and exist already.
    auto e = open(EntryVariant::Standard);
    // Composed mode on the debit side, with the toggle switched off before filling; with it on the
    // standard window posts each row directly (see DirectModePostsAfterStoring).
    e->ComposedMode = true;
    e->ComposedSollHaben = QStringLiteral("S");
    e->dxToggleSwitchClick(false);
    // B-1 already exists as a posted booking, yet a composed line may use it.
    fill(*e, QStringLiteral("B-1"), 60);
    ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored) << lastMessage().toStdString();
    e->setAmount(chf(40));
    // A second line with the same number is stored too.
    ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored) << lastMessage().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CBUCHUNG WHERE Split = 1 AND Beleg_Nr = 'B-1'"), 2);
    {
        // One register row for the document, not one per line: a second next() finds nothing.
        Query q(db(), QStringLiteral("SELECT * FROM SBOOKINGINFO"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(QStringLiteral("ID")), 1);
        EXPECT_EQ(q.text(QStringLiteral("Beleg")), QStringLiteral("B-1"));
        // The register's sum account is fill()'s debit account, the bank.
        EXPECT_EQ(q.integer(QStringLiteral("SumConto")), 1020);
        EXPECT_EQ(q.text(QStringLiteral("SumContoName")), QStringLiteral("Bank"));
        EXPECT_EQ(q.text(QStringLiteral("ContoType")), QStringLiteral("S"));
        EXPECT_EQ(q.integer(QStringLiteral("SumContoSpalte")), 1);
        EXPECT_EQ(q.text(QStringLiteral("SollHaben")), QStringLiteral("S"));
        // Base-currency entry, so the foreign flag is 0.
        EXPECT_EQ(q.integer(QStringLiteral("FW")), 0);
        EXPECT_EQ(q.text(QStringLiteral("BuchungsDatum")), QStringLiteral("2026-12-16"));
        EXPECT_EQ(q.text(QStringLiteral("BelegDatum")), QStringLiteral("2026-03-05"));
        EXPECT_FALSE(q.next());
    }

    // Advanced credit distribution summed up on a customer in EUR.
    db().execScript(QStringLiteral("DELETE FROM CBUCHUNG; DELETE FROM SBOOKINGINFO;"));
    auto adv = open(EntryVariant::Advanced);
    // The credit distribution is ticked before filling, because ticking refills the account lists.
    adv->cHabenSplitClick(true);
    fill(*adv, QStringLiteral("D-9"));
    // The total is given after fill(), so fill() cannot overwrite it.
    adv->ceTotalSplitBetrag.set(chf(300));
    // The EUR customer is summed up on the debit side, so a foreign amount is required and
    // converted here.
    soll(*adv, 10200, "D");
    adv->setForeignAmount(chf(110));
    adv->eFWBetragExit();
    ASSERT_EQ(adv->OKBtnClick().status, SaveResult::Stored) << lastMessage().toStdString();
    // Reads the Split value of the single row: a distribution line is marked 1.
    EXPECT_EQ(count("SELECT Split FROM CBUCHUNG"), 1);
    Query q(db(), QStringLiteral("SELECT * FROM SBOOKINGINFO"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(QStringLiteral("SumConto")), 10200);
    EXPECT_EQ(q.text(QStringLiteral("ContoType")), QStringLiteral("D"));
    EXPECT_EQ(q.text(QStringLiteral("SollHaben")), QStringLiteral("S"));
    // The sum account is foreign, so the register flags it with 1.
    EXPECT_EQ(q.integer(QStringLiteral("FW")), 1);

    // A debit distribution sums up on the credit account.
    adv->cSollSplitClick(true);
    EXPECT_FALSE(adv->cHabenSplit.checked);
    // Date, accounts, number and amount are entered again after the tick, as in the distribution
    // cases of SaveChecksInBothWindows.
    adv->cxDateEdit1.date = QDate(2026, 3, 5);
    soll(*adv, 6000);
    haben(*adv, 1020);
    adv->eBeleg_Nr.text = QStringLiteral("D-10");
    adv->setAmount(chf(50));
    ASSERT_EQ(adv->OKBtnClick().status, SaveResult::Stored) << lastMessage().toStdString();
    // With the debit side distributed, the register sums on the credit account, 1020, and marks
    // the row "H".
    EXPECT_EQ(count("SELECT SumConto FROM SBOOKINGINFO WHERE Beleg = 'D-10' AND SollHaben = 'H'"), 1020);
}

TEST_F(BatchEntryTest, AdvancedWindowRollsBackOnEveryFailure)
{
    // The trigger aborts every insert into CBUCHUNG, so each store fails inside the database.
    db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON CBUCHUNG BEGIN SELECT RAISE(ABORT, 'full'); END"));
    auto adv = open(EntryVariant::Advanced);
    fill(*adv);
    const SaveResult r = adv->OKBtnClick();
    // The advanced window catches the error, reports Failed with its own text and leaves no
    // transaction open.
    EXPECT_EQ(r.status, SaveResult::Failed);
    EXPECT_EQ(WithoutReason(lastMessage()), QStringLiteral("DB Error!"));
    EXPECT_EQ(db().transactionDepth(), 0);

    // The standard window does not guard its insert.
    auto plain = open(EntryVariant::Standard);
    fill(*plain);
    // The standard window lets the DbError escape OKBtnClick.
    EXPECT_THROW(plain->OKBtnClick(), DbError);

    // Later writes are not swallowed by a transaction left open.
    db().exec(QStringLiteral("DROP TRIGGER refuse"));
    // The same advanced window stores once the trigger is gone.
    ASSERT_EQ(adv->OKBtnClick().status, SaveResult::Stored);
    // A second connection only sees committed data, so the count of 1 shows the row was not held
    // in a transaction left open.
    Connection other;
    other.open(App().AktBuchhaltung.DBPath);
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT COUNT(*) FROM CBUCHUNG")).toVariant().toInt(), 1);
}

// Deleting a batch row also removes its cost booking from all three cost tables and leaves other
// cost bookings alone.
TEST_F(BatchEntryTest, DeleteTakesTheWholeCostBooking)
{
    auto adv = open(EntryVariant::Advanced);
    fill(*adv);
    adv->Stapel_KostenBuchung_Nr = 5;  // saved by the cost panel for this entry
    const int withCosts = adv->OKBtnClick().CBuchung_Nr;
    // The cost booking number is cleared after the store, so the next entry does not inherit it.
    EXPECT_EQ(adv->Stapel_KostenBuchung_Nr, 0);
    fill(*adv, QStringLiteral("R-101"));
    const int plain = adv->OKBtnClick().CBuchung_Nr;
    // The tables start empty, so the first stored row has key 1 and carries cost booking 5.
    ASSERT_EQ(count("SELECT KostenBuchung_Nr FROM CBUCHUNG WHERE CBuchung_Nr = 1"), 5);
    // Cost booking 5 has two positions and two cost-centre rows; booking 6 has one of each and
    // must survive.
    db().execScript(QStringLiteral(
        "INSERT INTO KOSTENBUCHUNG (KBuchung_Nr, Beleg_Nr, Stapel) VALUES (5, 'R-100', 1), (6, 'X', 1);"
        "INSERT INTO KOSTENBUCHUNG_POSITIONEN (KBUCHUNG_NR, KostenStelle_Nr, Betrag) VALUES (5, 1, 60), (5, 2, 40), (6, 1, 9);"
        "INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, KBuchung_Nr, Betrag, Stapel) VALUES (1, 5, 600000, 1), (2, 5, 400000, 1),"
        " (1, 6, 90000, 1);"));

    EXPECT_FALSE(adv->bDelClick(withCosts));
    EXPECT_EQ(count("SELECT COUNT(*) FROM KOSTENBUCHUNG WHERE KBuchung_Nr = 5"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN WHERE KBUCHUNG_NR = 5"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN WHERE KBuchung_Nr = 5"), 0);
    // Another cost booking stays whole.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KOSTENBUCHUNG") + count("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN") +
                  count("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN"),
              3);
    EXPECT_EQ(batchRows(), 1);
    EXPECT_TRUE(adv->bDelClick(plain));  // the batch is empty now
    EXPECT_EQ(batchRows(), 0);
}

// Reset must undo every field, flag and mark set by a partly entered payment in both windows,
// except the date.
TEST_F(BatchEntryTest, ResetClearsTheEntry)
{
    for (EntryVariant v : kBoth) {
        SCOPED_TRACE(variantName(v));
        auto e = open(v);
        fill(*e);
        // The EUR customer on the debit side makes this a payment with a foreign amount, so all
        // the fields below can be set.
        soll(*e, 10200, "D");
        e->setStammText(QStringLiteral("Invoice"));
        e->eOPBeleg_Nr = TextField{QStringLiteral("OP-1"), true, true, false};
        e->cDiscount = CheckField{true, true};
        e->setForeignAmount(chf(12));
        e->state.KostenDone = true;
        e->setAmount(Money());
        // The zero amount makes this Save mark eBasisBetrag, a mark that Reset must clear.
        e->OKBtnClick();  // marks the amount
        e->bResetClick();

        EXPECT_TRUE(e->requiredMissing.isEmpty());
        EXPECT_FALSE(e->cbSoll.selected());
        EXPECT_FALSE(e->cbHaben.selected());
        // Account choices and the derived partner flags are all cleared.
        EXPECT_FALSE(e->state.SollChosen || e->state.HabenChosen || e->state.DebitorInvolved || e->state.FWSollPerson);
        EXPECT_FALSE(e->state.KostenDone);
        EXPECT_FALSE(e->cDiscount.checked || e->cDiscount.enabled);
        EXPECT_TRUE(e->eBeleg_Nr.text.isEmpty());
        EXPECT_TRUE(e->eOPBeleg_Nr.text.isEmpty());
        EXPECT_FALSE(e->eOPBeleg_Nr.enabled || e->eOPBeleg_Nr.tabStop);
        EXPECT_FALSE(e->cbMwSt.selected());
        EXPECT_EQ(e->ceSaldoSollKonto.value, Money());
        EXPECT_EQ(e->ceSaldoHabenKonto.value, Money());
        EXPECT_EQ(e->eBasisBetrag.value, Money());
        EXPECT_EQ(e->eFWBetrag.value, Money());
        EXPECT_FALSE(e->eFWBetrag.enabled);
        EXPECT_TRUE(e->eWaehrung.text.isEmpty());
        EXPECT_FALSE(e->cbStammText.selected());
        EXPECT_TRUE(e->cbStammText.text().isEmpty());
        // The date stays.
        EXPECT_EQ(e->cxDateEdit1.date, QDate(2026, 3, 5));
    }
}

// An expense account marked for cost centres holds its row back until a cost distribution is done.
TEST_F(BatchEntryTest, CostDistributionDecidesWhetherTheRowIsStored)
{
    // Marks 6000 as a cost-centre account; the expense list is reloaded so the window sees the
    // change.
    db().exec(QStringLiteral("UPDATE KONTO SET EKostenStelle = 1 WHERE Konto_Nr = 6000"));
    LoadInAufwandList(App());
    auto e = open(EntryVariant::Standard);
    fill(*e);
    soll(*e, 6000);
    haben(*e, 1020);
    e->selectMwStText(QStringLiteral("X77"));
    // Under X77, 107.70 splits into 100 net plus 7.70 VAT; the net is what the distribution
    // receives.
    e->setAmount(chf(107.70));

    // Nothing answers yet: the row waits for its distribution.
    EXPECT_EQ(e->OKBtnClick().status, SaveResult::Pending);
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(e->AktKostenNettoBetrag, chf(100));

    int asked = 0;
    KontoPtr askedFor;
    // The handler counts calls and records the account; 6000 is on the debit side, so debitSide
    // must be true.
    e->OpenCostDistribution = [&](BatchEntry&, const KontoPtr& k, bool debitSide) {
        ++asked;
        askedFor = k;
        EXPECT_TRUE(debitSide);
        return CostOutcome::Done;
    };
    // Done from the handler lets the row be stored.
    EXPECT_EQ(e->OKBtnClick().status, SaveResult::Stored);
    EXPECT_EQ(askedFor->Konto_Nr, 6000);
    // The next cost-type entry gets its own distribution.
    e->eBeleg_Nr.text = QStringLiteral("R-101");
    e->setAmount(chf(10));
    EXPECT_EQ(e->OKBtnClick().status, SaveResult::Stored);
    // One call per entry: a finished distribution does not carry over to the next entry.
    EXPECT_EQ(asked, 2);

    // In composed mode a line whose distribution was not saved is not stored either.
    e->OpenCostDistribution = [](BatchEntry&, const KontoPtr&, bool) { return CostOutcome::NotDone; };
    e->ComposedMode = true;
    e->setAmount(chf(10));
    // NotDone in composed mode also leaves the line Pending: the two earlier rows stay the only
    // ones.
    EXPECT_EQ(e->OKBtnClick().status, SaveResult::Pending);
    EXPECT_EQ(batchRows(), 2);
}

// In direct mode each stored row is handed to posting at once; the standard window starts in that
// mode, the advanced window in batch mode.
TEST_F(BatchEntryTest, DirectModePostsAfterStoring)
{
    for (EntryVariant v : kBoth) {
        SCOPED_TRACE(variantName(v));
        auto e = open(v);
        int posted = 0;
        // The hook stands in for posting; it counts the calls and checks that the row is already
        // in CBUCHUNG.
        e->bBookingOutClick = [&](BatchEntry& w) {
            ++posted;
            // The posting sees the row just stored.
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CBUCHUNG WHERE CBuchung_Nr = :n"),
                                  {{QStringLiteral("n"), w.LastCBuchung_Nr}})
                          .toVariant()
                          .toInt(),
                      1);
        };
        // Emptied after open(), so the row checked by the hook is the one stored in this run.
        db().exec(QStringLiteral("DELETE FROM CBUCHUNG"));
        fill(*e);
        ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored);
        EXPECT_EQ(posted, v == EntryVariant::Standard ? 1 : 0);
        EXPECT_EQ(e->lBookingMethod, v == EntryVariant::Standard ? QStringLiteral("Book direct") : QStringLiteral("Book batch"));
        // Turning the toggle on switches either window to direct mode.
        e->dxToggleSwitchClick(true);
        EXPECT_EQ(e->lBookingMethod, QStringLiteral("Book direct"));
        if (v == EntryVariant::Advanced) {
            // In direct mode the advanced window hides its composed group.
            EXPECT_FALSE(e->composedGroupVisible);
        }
        fill(*e, QStringLiteral("R-101"));
        ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored);
        // After the switch the advanced window posts once, while the standard window has now
        // posted twice.
        EXPECT_EQ(posted, v == EntryVariant::Standard ? 2 : 1);
    }
}

// Opening a window loads the account, VAT and standard-text lists and sets the initial field
// state.
TEST_F(BatchEntryTest, InitFillsTheLists)
{
    for (EntryVariant v : kBoth) {
        SCOPED_TRACE(variantName(v));
        // The texts exist only while the window opens; the count of 2 below shows they were read
        // during open().
        db().exec(QStringLiteral("INSERT INTO Buchungstext (Text) VALUES ('Rent'), ('Office supplies')"));
        auto e = open(v);
        db().exec(QStringLiteral("DELETE FROM Buchungstext"));
        // Every account of the seven lists, once, sorted by text.
        const TContoCollection& cs = *App().cache();
        const size_t total = cs.Aktiven_KList.size() + cs.Passiven_KList.size() + cs.Aufwand_KList.size() +
                             cs.Ertrag_KList.size() + cs.Debitoren_KList.size() + cs.Kreditoren_KList.size() +
                             cs.Eroeffnung_KList.size();
        // Both pickers hold the accounts of all seven lists.
        ASSERT_EQ(size_t(e->cbSoll.count()), total);
        EXPECT_EQ(e->cbHaben.count(), e->cbSoll.count());
        // Sorted when no item's text sorts before the previous one under AccountPicker::textLess.
        for (int i = 1; i < e->cbSoll.count(); ++i)
            EXPECT_FALSE(AccountPicker::textLess(e->cbSoll.at(i).text, e->cbSoll.at(i - 1).text));
        // item() returns an index, so >= 0 means present; partner accounts are looked up with
        // their "K"/"D" kind.
        EXPECT_GE(item(e->cbSoll, 9000), 0);
        EXPECT_GE(item(e->cbSoll, 20100, "K"), 0);
        // VAT codes in table order, then "0" without a code.
        ASSERT_GT(e->cbMwSt.count(), 3);
        EXPECT_EQ(e->cbMwSt.at(0).text, QStringLiteral("UN81"));
        EXPECT_EQ(e->cbMwSt.at(e->cbMwSt.count() - 1).text, QStringLiteral("0"));
        // The final "0" item is the only one without a VAT object.
        EXPECT_FALSE(e->cbMwSt.at(e->cbMwSt.count() - 1).object);
        // X77N is a net code: Netto is 1 and it posts to input-tax account 1170.
        const MwStPtr x = e->cbMwSt.at(e->cbMwSt.indexOf(QStringLiteral("X77N"))).object;
        EXPECT_EQ(x->Netto, 1);
        EXPECT_EQ(x->Vorsteuer_Konto_Nr, 1170);
        EXPECT_EQ(e->cbStammText.count(), 2);
        // Sorting puts "Office supplies" before "Rent".
        EXPECT_EQ(e->cbStammText.at(0).text, QStringLiteral("Office supplies"));
        EXPECT_EQ(e->Stapel_AbstimmKonto_Nr, -1);
        // Both fields stay off until accounts are chosen.
        EXPECT_FALSE(e->eOPBeleg_Nr.enabled);
        EXPECT_FALSE(e->eFWBetrag.enabled);
        EXPECT_EQ(e->cxDateEdit1.date, QDate(2026, 12, 16));  // shown: today
    }
}

TEST_F(BatchEntryTest, ListFailuresShowTheWindowsText)
{
    // With the text table renamed, loading the standard texts fails in each window.
    db().exec(QStringLiteral("ALTER TABLE Buchungstext RENAME TO Buchungstext_gone"));
    for (EntryVariant v : kBoth) {
        env.ui.messages.clear();
        auto e = open(v);
        // Each window shows its own text for the same failure.
        EXPECT_EQ(WithoutReason(lastMessage()), v == EntryVariant::Standard ? QStringLiteral("DB access error!") : QStringLiteral("DB Error!"));
        EXPECT_GT(e->cbSoll.count(), 0);  // filled before the failure
        // The VAT list ends up empty after the failure.
        EXPECT_EQ(e->cbMwSt.count(), 0);
    }
}

// Closing the window tells the main window to re-enable the entry commands that belong to the
// variant and to B.
TEST_F(BatchEntryTest, ClosingReenablesTheMainWindowsEntryCommands)
{
    struct Case {
        EntryVariant v;
        int B;
        QStringList controls;
        const char* ribbon;
    } const cases[] = {
        {EntryVariant::Standard, 0, {QStringLiteral("b1Buchung")}, "ribbonBookingEntry"},
        {EntryVariant::Standard, 1, {QStringLiteral("bAdvanced"), QStringLiteral("bComposed")}, "ribbonAdvancedEntry"},
        {EntryVariant::Advanced, 0, {QStringLiteral("bAdvanced"), QStringLiteral("bComposed")}, "ribbonAdvancedEntry"},
    };
    const QStringList all = {QStringLiteral("b1Buchung"), QStringLiteral("bAdvanced"), QStringLiteral("bComposed")};
    for (const Case& c : cases) {
        MainWindowState mw;
        // Everything starts disabled, so whatever is enabled afterwards comes from the close.
        for (const QString& n : all)
            mw.setControlEnabled(n, false);
        mw.setEnabled(QStringLiteral("ribbonBookingEntry"), false);
        mw.setEnabled(QStringLiteral("ribbonAdvancedEntry"), false);
        // B is read when the window closes; with B = 1 even the standard window restores the
        // advanced commands.
        App().AktBuchhaltung.B = c.B;
        auto e = open(c.v);
        // A leftover mark, to check that closing clears it.
        e->requiredMissing.insert(QStringLiteral("cbSoll"));
        // The closed signal is wired the way the main window would wire it, passing the variant
        // and B.
        QObject::connect(e.get(), &BatchEntry::closed, &mw, [&] { mw.EntryWindowClosed(c.v == EntryVariant::Advanced, c.B); });
        e->FormClose();
        EXPECT_TRUE(e->requiredMissing.isEmpty());
        EXPECT_FALSE(e->SelChange);
        for (const QString& n : all)
            EXPECT_EQ(mw.controlEnabled(n), c.controls.contains(n)) << n.toStdString();
        EXPECT_TRUE(mw.isEnabled(QLatin1String(c.ribbon)));
        // The bools add up as 0 or 1, so exactly one of the two ribbons is enabled.
        EXPECT_EQ(mw.isEnabled(QStringLiteral("ribbonBookingEntry")) + mw.isEnabled(QStringLiteral("ribbonAdvancedEntry")), 1);
    }
}

TEST_F(BatchEntryTest, StatusBarTexts)
{
    // The two texts differ in spacing and capitals and in the advanced window's extra keys, so the
    // exact strings are compared.
    EXPECT_EQ(BatchEntry::statusText(EntryVariant::Standard),
              QStringLiteral("Ctrl-r=Recurring Bookings Ctrl-x=Exchange Debit and Credit accounts  F5=Booking Entry"));
    EXPECT_EQ(BatchEntry::statusText(EntryVariant::Advanced),
              QStringLiteral("Ctrl-r=Recurring Bookings Ctrl-x=Exchange debit and credit accounts F5=Booking entry "
                             "F6=Summary account F7=Batch  "));
    auto e = open(EntryVariant::Standard);
    // The amount caption names the base currency, CHF here.
    EXPECT_EQ(e->amountCaption(), QStringLiteral("Amount CHF"));
}

}  // namespace

// The open-item field and "No Discount" open only for a payment: a customer on the credit side or
// a supplier on the debit side, with the other side a money account.
TEST_F(EntryBooks, OnlyAPaymentOpensTheOpenItemFieldAndNoDiscount)
{
    struct Case {
        int soll;
        const char* sollPS;
        int haben;
        const char* habenPS;
        bool payment;
    } const cases[] = {
        {1020, "S", 10100, "D", true},   // a customer pays
        {20100, "K", 1020, "S", true},   // a supplier is paid
        {10100, "D", 3400, "S", false},  // a customer's invoice
        {4200, "S", 20100, "K", false},  // a supplier's invoice
        {1020, "S", 3400, "S", false},
    };
    for (EntryVariant v : {EntryVariant::Standard, EntryVariant::Advanced})
        for (const Case& c : cases) {
            // Traces the two accounts and the window.
            SCOPED_TRACE(testing::Message() << c.soll << "/" << c.haben << (v == EntryVariant::Standard ? " standard" : " advanced"));
            auto e = open(v);
            soll(*e, c.soll, c.sollPS);
            EXPECT_FALSE(e->eOPBeleg_Nr.enabled) << "one side alone decides nothing";
            haben(*e, c.haben, c.habenPS);
            // Field, tab stop and discount box all follow the same decision.
            EXPECT_EQ(e->eOPBeleg_Nr.enabled, c.payment);
            EXPECT_EQ(e->eOPBeleg_Nr.tabStop, c.payment);
            EXPECT_EQ(e->cDiscount.enabled, c.payment);
        }

    // Turning a payment into an invoice empties the field; "No Discount" keeps its tick.
    auto e = open(EntryVariant::Standard);
    soll(*e, 1020);
    haben(*e, 10100, "D");
    e->eOPBeleg_Nr.text = QStringLiteral("R-1");
    e->cDiscount.checked = true;
    // Revenue on debit and bank on credit is an ordinary entry: the field is switched off and
    // emptied, the discount box is switched off but keeps its tick.
    soll(*e, 3400);
    haben(*e, 1020);
    EXPECT_FALSE(e->eOPBeleg_Nr.enabled);
    EXPECT_TRUE(e->eOPBeleg_Nr.text.isEmpty());
    EXPECT_FALSE(e->cDiscount.enabled);
    EXPECT_TRUE(e->cDiscount.checked);
}

// The VAT shown for a payment follows whatever decides its path, in both windows:
// the picker's choice, the number typed, the accounts chosen after the code
// (also where no code is proposed), and a payment turned into another entry.
TEST_F(EntryBooks, ThePaymentsVatFollowsItsItemWhicheverWayItIsChosen)
{
    // Both windows, each with VersteuerTyp 0 and 1; under 0 choosing accounts proposes VAT codes.
    for (EntryVariant v : {EntryVariant::Standard, EntryVariant::Advanced})
        for (int versteuerTyp : {0, 1}) {
            SCOPED_TRACE(testing::Message() << (v == EntryVariant::Standard ? "standard" : "advanced") << ", VersteuerTyp "
                                            << versteuerTyp);
            // Set before open(), so the window is created under that setting.
            App().AktBuchhaltung.VersteuerTyp = versteuerTyp;
            auto e = open(v);
            QString picked = QStringLiteral("R-2");
            // The picker hook returns picked, captured by reference, so later changes to picked
            // reach later calls.
            e->ChooseOpenItem = [&picked](BatchEntry&, bool, int) { return picked; };
            e->setAmount(chf(54.05));
            e->selectMwStText(QStringLiteral("X77"));
            // 54.05 under X77 splits into 50.19 net plus 3.86 VAT.
            ASSERT_EQ(e->ceMwStBetrag.value, chf(3.86)) << "no payment yet";
            // Choosing the bank, then the customer on credit, makes a payment and calls the
            // picker, which returns R-2.
            soll(*e, 1020);
            haben(*e, 10100, "D");
            // The bank proposes its own (no) code where codes are proposed.
            if (versteuerTyp == 0)
                e->selectMwStText(QStringLiteral("X77"));
            EXPECT_EQ(e->eOPBeleg_Nr.text, QStringLiteral("R-2"));
            EXPECT_EQ(e->ceMwStBetrag.value, Money()) << "the picked item is settled: no VAT";
            EXPECT_EQ(e->state.MwStBetrag, Money());
            // An unknown number counts as an advance: the code applies again, 3.86 VAT on 50.19
            // net.
            e->setOpenItemNumber(QStringLiteral("NONE-1"));
            EXPECT_EQ(e->ceMwStBetrag.value, chf(3.86)) << "a number of no item: an advance with its code";
            EXPECT_EQ(e->state.NettoBetrag, chf(50.19));
            e->setOpenItemNumber(QString());
            EXPECT_EQ(e->ceMwStBetrag.value, Money()) << "no number: an advance without VAT";
            // The credit account becomes revenue: an ordinary entry with its VAT again.
            haben(*e, 3400);
            EXPECT_FALSE(e->eOPBeleg_Nr.enabled);
            // Revenue on credit: under 0 the account proposes UN81, so 54.05 gives 4.05 VAT on
            // 50.00 net; under 1, X77 stays with 3.86.
            EXPECT_EQ(e->cbMwSt.text(), versteuerTyp == 0 ? QStringLiteral("UN81") : QStringLiteral("X77"));
            EXPECT_EQ(e->ceMwStBetrag.value, versteuerTyp == 0 ? chf(4.05) : chf(3.86));
            // Back to the customer, the picker closed without a choice: an advance.
            picked = BatchEntry::NoOpenItemChosen;
            e->selectMwStText(QStringLiteral("X77"));
            haben(*e, 10100, "D");
            EXPECT_EQ(e->cbMwSt.text(), QStringLiteral("X77")) << "a partner chosen proposes no code";
            EXPECT_TRUE(e->eOPBeleg_Nr.text.isEmpty());
            // No item and no number: an advance without VAT, even with X77 shown.
            EXPECT_EQ(e->ceMwStBetrag.value, Money());
        }
}
