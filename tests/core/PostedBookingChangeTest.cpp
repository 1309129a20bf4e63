/*
 * Checks PostedBookingChange, which deletes a posted booking from BUCHUNG together with the rows
 * that depend on it, and decides whether a posted booking may be edited. The PostedBooks fixture
 * supplies books whose bookings are found by their Beleg_Nr through bookingOf; count, dump,
 * ledgerByBooking and wrongBalances read the database back. Most cases run inside a Transaction
 * that is rolled back at the end, so each starts from the same books. Failure cases require the
 * kTransactionError message and a dump equal to the one taken before, so a refused delete leaves
 * every table as it was.
 */
#include "support/PostedBooks.h"

#include "ledger/Balances.h"
#include "posting/PostedBookingChange.h"

#include <functional>
#include <map>

namespace {

// Adds to the shared books a reader for the customer open items.
class PostedBookingChangeTest : public PostedBooks {
protected:
    static QStringList openItems()
    {
        QStringList items;
        // Ordered by rowid so the lists from before and after compare item by item.
        Query q(db(), QStringLiteral("SELECT Debitor_Nr, Beleg, OffenerBetrag FROM DEBITOREN_OP ORDER BY rowid"));
        while (q.next())
            items << QStringLiteral("%1 %2 %3").arg(q.integer(QStringLiteral("Debitor_Nr"))).arg(q.text(QStringLiteral("Beleg")))
                         .arg(q.integer(QStringLiteral("OffenerBetrag")));
        return items;
    }
};

TEST_F(PostedBookingChangeTest, DeleteRemovesOnlyTheBookingsOwnRows)
{
    // Each case picks a booking with a WHERE clause on BUCHUNG and states what else its delete
    // must remove.
    struct Case {
        const char* name;
        const char* where;        // picks the booking
        bool itemsGone;           // its customer's items of the number go
        int emptiedAccount;       // left without ledger rows (0: none)
    };
    const Case cases[] = {
        {"plain", "Beleg_Nr = 'R9'", false, 6000},
        {"VAT", "Beleg_Nr = 'V1'", false, 0},
        {"customer invoice", "Beleg_Nr = 'F1' AND SollKonto_Nr = 10100", true, 0},
        {"customer payment", "Beleg_Nr = 'P1' AND HabenKonto_Nr = 10100", false, 0},
        {"composed", "Beleg_Nr = 'C5'", false, 3200},
        {"opening booking with an empty number", "coalesce(Beleg_Nr, '') = '' AND SollKonto_Nr = 1020", false, 0},
    };
    // The starting books must hold two BOOKINGPOSITIONS rows, every booking must balance and
    // stored balances must match the rows; otherwise the later comparisons would show nothing.
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM BOOKINGPOSITIONS")), 2);
    ASSERT_TRUE(EveryBookingBalances(db()));
    ASSERT_TRUE(wrongBalances(db()).isEmpty()) << wrongBalances(db()).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same books.
        Transaction books(db());
        const int B = bookingOf(QString::fromLatin1(c.where));
        // 0 means no booking matched the clause.
        ASSERT_NE(B, 0);
        const int journal = count(QStringLiteral("SELECT count(*) FROM BUCHUNG"));
        // Snapshot of the KONTOPOSITION rows grouped by booking number, used to check that other
        // bookings' rows stay as they were.
        std::map<int, QStringList> ledger = ledgerByBooking(db());
        const QString orphans = QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Buchung_Nr NOT IN "
                                               "(SELECT Buchung_Nr FROM BUCHUNG)");
        // Only the consolidated composed booking has counter rows whose line bookings are gone.
        const int orphansBefore = count(orphans);
        const QStringList items = openItems();
        // coalesce turns a missing number into an empty text, as with the opening booking.
        const QString number = db().scalar(QStringLiteral("SELECT coalesce(Beleg_Nr, '') FROM BUCHUNG WHERE Buchung_Nr = :B"),
                                           {{QStringLiteral("B"), B}}).toVariant().toString();

        PostedBookingChange change(App());
        ASSERT_TRUE(change.deleteBooking(B));

        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG")), journal - 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = %1").arg(B)), 0);
        // No ledger row of it stays, and every other booking keeps its rows as they were.
        std::map<int, QStringList> after = ledgerByBooking(db());
        EXPECT_EQ(after.count(B), 0u);
        // Deleting C5 clears every orphan row; any other delete leaves the orphan count as it was.
        EXPECT_EQ(count(orphans), number == QLatin1String("C5") ? 0 : orphansBefore);
        // Drops from both snapshots every booking number no longer in BUCHUNG, which covers the
        // deleted booking and the orphan groups, so the maps compare only surviving bookings.
        // erase returns the next iterator, so the loop stays valid.
        for (auto* rows : {&ledger, &after})
            for (auto it = rows->begin(); it != rows->end();)
                it = count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = %1").arg(it->first))
                         ? std::next(it)
                         : rows->erase(it);
        EXPECT_EQ(after, ledger);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BOOKINGPOSITIONS WHERE Booking_Nr = %1").arg(B)), 0);
        // C5 owns both BOOKINGPOSITIONS rows.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BOOKINGPOSITIONS")), number == QLatin1String("C5") ? 0 : 2);

        QStringList expectedItems = items;
        if (c.itemsGone)
            expectedItems.removeIf([&](const QString& i) { return i.startsWith(QStringLiteral("10100 ") + number + QLatin1Char(' ')); });
        EXPECT_EQ(openItems(), expectedItems);
        if (c.itemsGone) {
            // Ensures the case really had items to lose, so the equality above is not trivially
            // met.
            EXPECT_LT(expectedItems.size(), items.size());
        }

        // The delete must leave every booking balanced and every stored balance equal to its rows.
        EXPECT_TRUE(EveryBookingBalances(db()));
        EXPECT_TRUE(wrongBalances(db()).isEmpty()) << wrongBalances(db()).toStdString();
        // An emptied account must show a Saldo of exactly 0.
        if (c.emptiedAccount != 0) {
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Konto_Nr = %1").arg(c.emptiedAccount)), 0);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = %1").arg(c.emptiedAccount))
                          .toVariant().toLongLong(), 0);
        }
        books.rollback();
    }
}

// The balances follow the rows without a recomputation: each account whose rows
// went moves by exactly their sums, one left without rows shows 0, and every
// other account keeps what it showed, even where that was out of step.
TEST_F(PostedBookingChangeTest, DeleteMovesOnlyItsAccountsByWhatWentAndAnEmptiedOneShowsZero)
{
    struct Case {
        const char* name;
        const char* where;
        int emptiedAccount;
    };
    const Case cases[] = {{"plain", "Beleg_Nr = 'R9'", 6000}, {"composed", "Beleg_Nr = 'C5'", 3200}};
    // Reads the stored Saldo and FW_Saldo per account, skipping account 0 as the update below
    // does.
    auto balances = [] {
        std::map<int, std::pair<qint64, qint64>> b;
        Query q(db(), QStringLiteral("SELECT Konto_Nr, Saldo, FW_Saldo FROM KONTO WHERE Konto_Nr <> 0"));
        while (q.next())
            b[q.toInt(QStringLiteral("Konto_Nr"))] = {q.integer(QStringLiteral("Saldo")), q.integer(QStringLiteral("FW_Saldo"))};
        return b;
    };
    // Sums SHBasis and SH over each account's rows; an account without rows is absent from the
    // map, which is how emptied accounts are told apart.
    auto ledgerSums = [] {
        std::map<int, std::pair<qint64, qint64>> b;
        Query q(db(), QStringLiteral("SELECT Konto_Nr, coalesce(sum(SHBasis), 0), coalesce(sum(SH), 0), count(*) "
                                     "FROM KONTOPOSITION GROUP BY Konto_Nr"));
        while (q.next())
            b[q.toInt(QStringLiteral("Konto_Nr"))] = {q.value(1).toVariant().toLongLong(), q.value(2).toVariant().toLongLong()};
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transaction books(db());
        // Stored balances that no longer match the rows, on every account.
        db().exec(QStringLiteral("UPDATE KONTO SET Saldo = Saldo + 70000, FW_Saldo = FW_Saldo + 30000 WHERE Konto_Nr <> 0"));
        const auto before = balances();
        const auto rowsBefore = ledgerSums();
        PostedBookingChange change(App());
        ASSERT_TRUE(change.deleteBooking(bookingOf(QString::fromLatin1(c.where))));
        const auto after = balances();
        const auto rowsAfter = ledgerSums();
        int moved = 0;
        for (const auto& [konto, was] : before) {
            SCOPED_TRACE(konto);
            const bool hadRows = rowsBefore.count(konto) > 0;
            const bool hasRows = rowsAfter.count(konto) > 0;
            // Emptied accounts must show {0, 0}. Accounts that keep rows move by exactly what
            // their rows lost, so the +70000/+30000 offset survives. Accounts that had no rows
            // keep their value.
            std::pair<qint64, qint64> expected = was;
            if (hadRows && !hasRows) {
                expected = {0, 0};
            } else if (hadRows) {
                // For example, if an account's rows lost 1000000, a Saldo of X + 70000 must become
                // X + 70000 - 1000000. Any recomputation from the rows would have removed the
                // offset.
                expected.first -= rowsBefore.at(konto).first - rowsAfter.at(konto).first;
                expected.second -= rowsBefore.at(konto).second - rowsAfter.at(konto).second;
            }
            moved += expected != was ? 1 : 0;
            EXPECT_EQ(after.at(konto), expected);
        }
        // At least two accounts must move, so a delete that changed no balance cannot pass.
        EXPECT_GE(moved, 2);
        EXPECT_EQ(after.at(c.emptiedAccount), (std::pair<qint64, qint64>{0, 0}));
        books.rollback();
    }
}

// Money arithmetic is checked: a balance the delete would carry beyond the range
// of amounts refuses the delete whole instead of wrapping.
TEST_F(PostedBookingChangeTest, ABalanceThatWouldLeaveTheRangeOfAmountsRefusesTheDelete)
{
    // Deleting R9 gives the bank back its 100.00.
    db().exec(QStringLiteral("UPDATE KONTO SET Saldo = 9223372036854775000 WHERE Konto_Nr = 1020"));
    // Only 807 separates that Saldo from 9223372036854775807, the largest qint64, so giving the
    // bank back its 100.00 would leave the range.
    const QString before = dump(db());
    PostedBookingChange change(App());
    EXPECT_FALSE(change.deleteBooking(bookingOf(QStringLiteral("Beleg_Nr = 'R9'"))));
    // The refusal uses kTransactionError, the same message a failing step gives.
    EXPECT_EQ(env.ui.messages, QStringList{PostedBookingChange::kTransactionError});
    EXPECT_EQ(dump(db()), before);
}

// A supplier's invoice (the supplier on the credit side) takes that supplier's
// open items of its number along; a payment to the supplier takes none, and no
// other supplier's item goes.
TEST_F(PostedBookingChangeTest, DeletingASuppliersInvoiceRemovesOnlyItsOwnOpenItems)
{
    {
        TBuchungsErfassung engine(App());
        engine.cxCheckBox1.Checked = false;
        engine.Init();
        engine.FormShow();
        postEntry(engine, 6000, 20100, QStringLiteral("K1"), 80.00);
        postEntry(engine, 20100, 1020, QStringLiteral("K2"), 30.00);  // an advance: an item of its own
        engine.FormClose();
        // Brings the stored balances up to date so wrongBalances starts empty.
        UpdateSaldos(db());
    }
    // Another supplier's items under the same numbers.
    db().exec(QStringLiteral("INSERT INTO KREDITOREN_OP (Kreditor_Nr, Beleg, OffenerBetrag) VALUES "
                             "(20200, 'K1', 10000), (20200, 'K2', 10000)"));
    auto items = [] {
        // Lists items as "Kreditor_Nr Beleg" in OP_Nr order.
        return db().scalar(QStringLiteral("SELECT group_concat(Kreditor_Nr || ' ' || Beleg, ', ') FROM "
                                          "(SELECT * FROM KREDITOREN_OP ORDER BY OP_Nr)")).toVariant().toString();
    };
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM KREDITOREN_OP WHERE Kreditor_Nr = 20100 AND Beleg = 'K1'")), 1);
    struct Case {
        const char* name;
        const char* where;
        const char* itemsAfter;
    };
    const Case cases[] = {
        {"invoice", "Beleg_Nr = 'K1' AND HabenKonto_Nr = 20100", "20100 K2, 20200 K1, 20200 K2"},
        {"payment", "Beleg_Nr = 'K2' AND SollKonto_Nr = 20100", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transaction books(db());
        const QString before = items();
        PostedBookingChange change(App());
        ASSERT_TRUE(change.deleteBooking(bookingOf(QString::fromLatin1(c.where))));
        EXPECT_EQ(items(), c.itemsAfter ? QString::fromLatin1(c.itemsAfter) : before);
        EXPECT_TRUE(wrongBalances(db()).isEmpty()) << wrongBalances(db()).toStdString();
        books.rollback();
    }
}

TEST_F(PostedBookingChangeTest, DeleteTakesTheCostBookingOfItsOwnAccountsWholeAndLeavesOthers)
{
    const int R9 = bookingOf(QStringLiteral("Beleg_Nr = 'R9'"));
    // One cost booking of the rent account, one of another account under the same number.
    db().execScript(QStringLiteral(
        "INSERT INTO KOSTENBUCHUNG (KBuchung_Nr, Beleg_Nr, KostenArt_Nr, GesamtBetrag) VALUES (1, 'R9', 6000, 1000000),"
        " (2, 'R9', 4400, 1000000);"
        "INSERT INTO KOSTENBUCHUNG_POSITIONEN (KBUCHUNG_NR, KostenStelle_Nr, Betrag) VALUES (1, 10, 100), (2, 10, 100);"
        "INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, KBuchung_Nr, KostenArt_Nr, Betrag) VALUES (10, 1, 6000, 1000000),"
        " (10, 2, 4400, 1000000);"));
    // Cost booking 1 is on 6000, an account of R9 (deleting R9 empties 6000 above); cost booking 2
    // is on 4400 under the same number.
    PostedBookingChange change(App());
    ASSERT_TRUE(change.deleteBooking(R9));
    // Only cost booking 2 may remain in the header, its lines and the cost-centre rows.
    // KBUCHUNG_NR and KBuchung_Nr name the same column because SQL names ignore case.
    for (const char* table : {"KOSTENBUCHUNG", "KOSTENBUCHUNG_POSITIONEN", "KOSTEN_ST_POSITIONEN"})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(KBuchung_Nr) FROM %1").arg(QLatin1String(table)))
                      .toVariant().toString(), QStringLiteral("2")) << table;
}

TEST_F(PostedBookingChangeTest, AFailingStepTakesTheWholeDeleteBackWithItsMessage)
{
    // Gives F1 and C5 cost bookings, so the cost steps have rows to delete when those bookings go.
    db().execScript(QStringLiteral(
        "INSERT INTO KOSTENBUCHUNG (KBuchung_Nr, Beleg_Nr, KostenArt_Nr, GesamtBetrag) VALUES (1, 'F1', 3400, 2000000),"
        " (2, 'C5', 3200, 200000);"
        "INSERT INTO KOSTENBUCHUNG_POSITIONEN (KBUCHUNG_NR, KostenStelle_Nr, Betrag) VALUES (1, 10, 100), (2, 10, 100);"
        "INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, KBuchung_Nr, KostenArt_Nr, Betrag) VALUES (10, 1, 3400, 2000000),"
        " (10, 2, 3200, 200000);"));
    // Each step names a table the delete writes to, a booking whose delete reaches that table, and
    // the kind of statement to refuse.
    struct Step {
        const char* table;
        const char* booking;
        const char* event = "DELETE";
    };
    const Step steps[] = {
        {"DEBITOREN_OP", "Beleg_Nr = 'F1' AND SollKonto_Nr = 10100"},
        {"BOOKINGPOSITIONS", "Beleg_Nr = 'C5'"},
        {"BUCHUNG", "Beleg_Nr = 'R9'"},
        {"KONTOPOSITION", "Beleg_Nr = 'R9'"},
        {"KOSTENBUCHUNG", "Beleg_Nr = 'F1' AND SollKonto_Nr = 10100"},
        {"KOSTENBUCHUNG_POSITIONEN", "Beleg_Nr = 'C5'"},
        {"KOSTEN_ST_POSITIONEN", "Beleg_Nr = 'F1' AND SollKonto_Nr = 10100"},
        // The balances of the accounts that lose rows, the last step.
        {"KONTO", "Beleg_Nr = 'R9'", "UPDATE"},
    };
    // A BEFORE trigger raising ABORT makes the statement on that table fail, so the delete breaks
    // off at exactly that step.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.table);
        const QString table = QString::fromLatin1(s.table);
        db().exec(QStringLiteral("CREATE TRIGGER fail BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .arg(QLatin1String(s.event), table));
        // Taken after the trigger is created, so the trigger is not counted as a difference.
        const QString before = dump(db());
        env.ui.messages.clear();
        PostedBookingChange change(App());
        EXPECT_FALSE(change.deleteBooking(bookingOf(QString::fromLatin1(s.booking))));
        // Whichever step fails, the same message is shown and every earlier step is undone.
        EXPECT_EQ(env.ui.messages, QStringList{PostedBookingChange::kTransactionError});
        EXPECT_EQ(dump(db()), before);
        // Dropped so the next step can create its own trigger under the same name.
        db().exec(QStringLiteral("DROP TRIGGER fail"));
    }
}

TEST_F(PostedBookingChangeTest, EditRefusesBookingsThatCarryPartnersDiscountsOrRates)
{
    // Sets the discount accounts that bookings 903 and 904 use.
    App().AktBuchhaltung.GewaehrteSkonti_Nr = 3800;
    App().AktBuchhaltung.ErhalteneSkonti_Nr = 4900;
    db().execScript(QStringLiteral(
        "INSERT INTO BUCHUNG (Buchung_Nr, Beleg_Nr, SollKonto_Nr, HabenKonto_Nr, BasisBetrag, BuchungsTyp) VALUES"
        " (901, 'X1', 20100, 1020, 10000, NULL),"   // a supplier paid
        " (902, 'X2', 1020, 20100, 10000, NULL),"   // a supplier's invoice on the credit side
        " (903, 'X3', 3800, 10100, 10000, NULL),"   // granted discount
        " (904, 'X4', 2000, 4900, 10000, NULL),"    // received discount
        " (905, 'X5', 1020, 3400, 10000, 'Kursbuchung'),"
        " (906, 'X6', 1020, 3400, 10000, NULL),"
        " (907, 'X7', NULL, 3400, 10000, NULL),"
        " (908, 'X8', 1020, 0, 10000, NULL);"));
    PostedBookingChange change(App());
    using R = PostedBookingChange::Route;
    const std::pair<int, R> cases[] = {
        {bookingOf(QStringLiteral("Beleg_Nr = 'F1' AND SollKonto_Nr = 10100")), R::Refused},
        {bookingOf(QStringLiteral("Beleg_Nr = 'P1' AND HabenKonto_Nr = 10100")), R::Refused},
        {901, R::Refused}, {902, R::Refused}, {903, R::Refused}, {904, R::Refused}, {905, R::Refused},
        {906, R::Plain}, {907, R::ComposedDebit}, {908, R::ComposedCredit},
    };
    // Supplier or customer sides, the discount accounts and a BuchungsTyp of 'Kursbuchung' give
    // Refused. A missing debit account (907) or a credit account of 0 (908) marks a composed
    // booking and picks its side.
    for (const auto& [nr, route] : cases)
        EXPECT_EQ(change.route(*PostedBooking::read(db(), nr)), route) << nr;

    // With discount accounts 0 every composed booking meets "an account equals the discount account".
    App().AktBuchhaltung.GewaehrteSkonti_Nr = 0;
    // The same booking that routed as ComposedDebit above is now refused.
    EXPECT_EQ(change.route(*PostedBooking::read(db(), 907)), R::Refused);
}

TEST_F(PostedBookingChangeTest, ARefusedEditOrAComposedOneWithoutItsDialogChangesNothing)
{
    App().AktBuchhaltung.GewaehrteSkonti_Nr = 3800;
    App().AktBuchhaltung.ErhalteneSkonti_Nr = 4900;
    BatchEntry entry(App(), EntryVariant::Standard);
    int shown = 0;
    // The port wraps the entry with an init callback and two show callbacks that only count, so
    // shown tells whether any dialog came up.
    StandardEntryPort port{&entry, [&] { entry.Init(); }, [&] { ++shown; }, [&] { ++shown; }};
    db().exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr, Beleg_Nr, SollKonto_Nr, HabenKonto_Nr, BasisBetrag) VALUES "
                             "(907, 'X7', NULL, 3400, 10000)"));
    const QString before = dump(db());
    PostedBookingChange change(App());
    using O = PostedBookingChange::EditOutcome;
    EXPECT_EQ(change.editBooking(bookingOf(QStringLiteral("Beleg_Nr = 'F1' AND SollKonto_Nr = 10100")), port), O::Refused);
    EXPECT_EQ(change.editBooking(907, port), O::Refused);
    EXPECT_EQ(env.ui.messages, (QStringList{PostedBookingChange::kInconsistency, PostedBookingChange::kComposedNotReady}));
    EXPECT_EQ(shown, 0);
    // Neither refusal writes anything to the books.
    EXPECT_EQ(dump(db()), before);
}

}  // namespace
