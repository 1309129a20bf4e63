/*
 * Drives the edit of a posted booking through the real standard entry window and then checks the
 * journal tables directly. Each test looks up a booking by its Beleg_Nr. `edit` then gives
 * PostedBookingChange::editBooking a StandardEntryPort whose callbacks init, show and run the one
 * shared window, and the run callback lets a test lambda type and save in it. A saved edit returns
 * ReplacementPosted and is finished by completeEdit, or by a later deleteBooking while renameDue
 * is true. Edits that are dismissed or refused return KeptOld and must leave the database dump
 * unchanged.
 */
#include "support/PostedBooks.h"

#include "platform/ui/MoneyEdit.h"
#include "posting/PostedBookingChange.h"
#include "posting/ui/BuchungStapelEasyDlg.h"

#include <QPushButton>

// "Edit booking" through the real standard entry window: the replacement is
// posted under "-1", then the old booking goes and the replacement takes its number.
namespace {

class BookingEditTest : public PostedBooks {
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs before the engine and window are built from App().
        PostedBooks::SetUp();
        engine = std::make_unique<TBuchungsErfassung>(App());
        window = std::make_unique<TBookingStapelEasy>(App());
        // The window posts through this engine; `edit` relies on the link being made here, once
        // per test.
        window->setPostingEngine(engine.get());
    }

    // Edits the booking; `drive` is what the person does in the window while it is shown.
    PostedBookingChange::EditOutcome edit(int B, const std::function<void(TBookingStapelEasy&)>& drive)
    {
        // The four callbacks are init, show, and the run that stands in for a modal session; init
        // and show only reach the window.
        TBookingStapelEasy& w = *window;
        StandardEntryPort port{&w.entry(), [&w] { w.Init(); }, [&w] { w.show(); },
                               [&w, &drive] {
                                   // The run shows the window, lets `drive` act on it, then closes
                                   // it if it is still open. A drive that never saves therefore
                                   // ends the session as if the person closed the window.
                                   w.show();
                                   drive(w);
                                   if (w.isVisible())
                                       w.close();
                               }};
        return change.editBooking(B, port);
    }

    // Clicking OKBtn saves, and after a successful save the window is no longer visible.
    static void save(TBookingStapelEasy& w) { w.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click(); }
    static void amount(TBookingStapelEasy& w, const QString& text)
    {
        // Text is put straight into the MoneyEdit, so it is parsed the way the window parses typed
        // input; "150.00" is stored raw as 1500000.
        w.findChild<MoneyEdit*>(QStringLiteral("eBasisBetrag"))->setText(text);
    }
    static int placeholders()
    {
        // Sums the rows still under the placeholder number '-1' in all five tables a posting
        // writes to. Note that DEBITOREN_OP keys its number by `Beleg`, not `Beleg_Nr`. Zero means
        // no replacement is left half done.
        int n = 0;
        for (const char* sql : {"SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1'",
                                "SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = '-1'",
                                "SELECT count(*) FROM CBUCHUNG WHERE Beleg_Nr = '-1'",
                                "SELECT count(*) FROM DEBITOREN_OP WHERE Beleg = '-1'",
                                "SELECT count(*) FROM KOSTENBUCHUNG WHERE Beleg_Nr = '-1'"})
            n += count(QString::fromLatin1(sql));
        return n;
    }

    // Declared before `window`, so it is destroyed after it; the window keeps the raw pointer set
    // in SetUp.
    std::unique_ptr<TBuchungsErfassung> engine;
    // Built in the member initializers, which run before SetUp, from the same App() the engine and
    // window use.
    PostedBookingChange change{App()};
    std::unique_ptr<TBookingStapelEasy> window;
};

TEST_F(BookingEditTest, ASavedEditReplacesTheBookingUnderItsNumber)
{
    // R9 is booked as 100.00 on 6000/1020 in the base books, which the first check inside the
    // window confirms.
    const int R9 = bookingOf(QStringLiteral("Beleg_Nr = 'R9'"));
    ASSERT_EQ(edit(R9, [](TBookingStapelEasy& w) {
                  // The window opens with the booking, its composed command hidden.
                  EXPECT_EQ(w.findChild<MoneyEdit*>(QStringLiteral("eBasisBetrag"))->value(), chf(100));
                  // The split command stays hidden while the window serves an edit.
                  EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("bSplitBooking"))->isVisible());
                  amount(w, QStringLiteral("150.00"));
                  save(w);
              }),
              PostedBookingChange::EditOutcome::ReplacementPosted);
    EXPECT_FALSE(window->isVisible());
    // After the save exactly one BUCHUNG row sits under '-1', and the old R9 row is still there.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1'")), 1);
    // completeEdit removes the old booking and moves the replacement from '-1' to R9; on failure,
    // the last UI message explains why.
    ASSERT_TRUE(change.completeEdit()) << env.ui.lastMessage().toStdString();

    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'R9'")), 1);
    // The old Buchung_Nr is gone, so the replacement has a new number and takes over only the
    // Beleg_Nr.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = %1").arg(R9)), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE Beleg_Nr = 'R9'")).toVariant().toLongLong(),
              chf(150).raw());
    // Text and accounts are carried over unchanged; only the amount was typed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Text1 || ' ' || SollKonto_Nr || '/' || HabenKonto_Nr FROM BUCHUNG "
                                         "WHERE Beleg_Nr = 'R9'")).toVariant().toString(),
              QStringLiteral("Booking R9 6000/1020"));
    EXPECT_EQ(placeholders(), 0);
    // Once the edit is complete, the application's remembered original number and the window's
    // BookingUpdated flag are both reset.
    EXPECT_TRUE(App().OriginalBeleg_Nr.isEmpty());
    EXPECT_FALSE(window->entry().BookingUpdated);
    EXPECT_TRUE(EveryBookingBalances(db()));
    EXPECT_TRUE(wrongBalances(db()).isEmpty()) << wrongBalances(db()).toStdString();
    // Account 6000 holds only the replacement's 150.00, raw 1500000, and not 100 + 150.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 6000")).toVariant().toLongLong(),
              chf(150).raw());
}

TEST_F(BookingEditTest, AnEditWithoutAPostedReplacementKeepsTheOldBooking)
{
    struct Case {
        const char* name;
        std::function<void(TBookingStapelEasy&)> drive;
        // A different booking per case, since each case deletes its booking for good.
        const char* deletedAfter;  // another booking deleted afterwards
    };
    const Case cases[] = {
        {"closed without Save", [](TBookingStapelEasy& w) { amount(w, QStringLiteral("150.00")); }, "V1"},
        {"replacement refused by the engine",
         [](TBookingStapelEasy& w) {
             // The journal refuses the replacement's row when the engine writes it.
             db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON BUCHUNG WHEN NEW.Beleg_Nr = '-1' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
             amount(w, QStringLiteral("150.00"));
             save(w);
             db().exec(QStringLiteral("DROP TRIGGER refuse"));
         },
         "N1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int R9 = bookingOf(QStringLiteral("Beleg_Nr = 'R9'"));
        // The full dump taken before the edit must match afterwards: a refused or abandoned edit
        // leaves no row behind.
        const QString before = dump(db());
        EXPECT_EQ(edit(R9, c.drive), PostedBookingChange::EditOutcome::KeptOld);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(dump(db()), before);
        EXPECT_EQ(placeholders(), 0);
        EXPECT_FALSE(window->entry().BookingUpdated);
        // With no replacement posted, no rename is owed, so the following deleteBooking must not
        // move any booking to R9.
        EXPECT_FALSE(change.renameDue());
        // The next delete gives no booking another number.
        ASSERT_TRUE(change.deleteBooking(bookingOf(QStringLiteral("Beleg_Nr = '%1'").arg(QLatin1String(c.deletedAfter)))));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'R9'")), 1);
    }
}

TEST_F(BookingEditTest, ABookingWithANetVatCodeEditedUnchangedPostsTheSameRows)
{
    const int N1 = bookingOf(QStringLiteral("Beleg_Nr = 'N1'"));
    auto rowsOf = [](const QString& where) {
        QStringList rows;
        // Rows are compared in rowid order, so the replacement must write its KONTOPOSITION rows
        // in the same order as the original, not just the same set.
        Query q(db(), QStringLiteral("SELECT Konto_Nr, SollBasis, HabenBasis, SHBasis FROM KONTOPOSITION WHERE ") + where +
                          QStringLiteral(" ORDER BY rowid"));
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4").arg(q.integer(QStringLiteral("Konto_Nr"))).arg(q.integer(QStringLiteral("SollBasis")))
                        .arg(q.integer(QStringLiteral("HabenBasis"))).arg(q.integer(QStringLiteral("SHBasis")));
        return rows;
    };
    const QStringList before = rowsOf(QStringLiteral("Buchung_Nr = %1").arg(N1));
    const QString journal = db().scalar(QStringLiteral("SELECT BasisBetrag || ' ' || Netto || ' ' || MwSt || ' ' || MwSt_Code "
                                                       "FROM BUCHUNG WHERE Buchung_Nr = %1").arg(N1)).toVariant().toString();
    // The net VAT code gives N1 three position rows instead of two, which is what makes an
    // unchanged re-post worth checking.
    ASSERT_EQ(before.size(), 3);
    ASSERT_EQ(edit(N1, [](TBookingStapelEasy& w) { save(w); }), PostedBookingChange::EditOutcome::ReplacementPosted);
    ASSERT_TRUE(change.completeEdit());
    const int replacement = bookingOf(QStringLiteral("Beleg_Nr = 'N1'"));
    // A new Buchung_Nr under the old Beleg_Nr shows the rename happened; the amounts, net, VAT and
    // code must still match exactly.
    EXPECT_NE(replacement, N1);
    EXPECT_EQ(rowsOf(QStringLiteral("Buchung_Nr = %1").arg(replacement)), before);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT BasisBetrag || ' ' || Netto || ' ' || MwSt || ' ' || MwSt_Code "
                                         "FROM BUCHUNG WHERE Buchung_Nr = %1").arg(replacement)).toVariant().toString(),
              journal);
}

TEST_F(BookingEditTest, AFailingRenameKeepsBothBookingsUntilALaterDeleteCompletesIt)
{
    const int R9 = bookingOf(QStringLiteral("Beleg_Nr = 'R9'"));
    ASSERT_EQ(edit(R9, [](TBookingStapelEasy& w) {
                  amount(w, QStringLiteral("150.00"));
                  save(w);
              }),
              PostedBookingChange::EditOutcome::ReplacementPosted);
    // Any update of KONTOPOSITION now aborts, so the rename inside completeEdit fails partway.
    db().exec(QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE ON KONTOPOSITION BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const QString before = dump(db());
    EXPECT_FALSE(change.completeEdit());
    EXPECT_EQ(env.ui.lastMessage(), PostedBookingChange::kTransactionError);
    // The whole completeEdit rolls back: the dump, including the '-1' replacement, is exactly as
    // it was before the call.
    EXPECT_EQ(dump(db()), before);
    db().exec(QStringLiteral("DROP TRIGGER fail"));
    // The edit still awaits its rename: the next delete of this run completes it.
    EXPECT_TRUE(change.renameDue());
    // With the trigger gone, deleting V1 also carries out the owed rename: no '-1' rows remain,
    // and R9 has two BUCHUNG rows, the old booking and the renamed replacement.
    ASSERT_TRUE(change.deleteBooking(bookingOf(QStringLiteral("Beleg_Nr = 'V1'"))));
    EXPECT_EQ(placeholders(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'R9'")), 2);
    EXPECT_TRUE(EveryBookingBalances(db()));
}

}  // namespace
