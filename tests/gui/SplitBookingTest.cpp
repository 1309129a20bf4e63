/*
 * Tests the composed-booking dialog TSplitBuchung. It takes one total against a fixed account and
 * distributes it over at most six lines; each line is saved as a row of the standard entry
 * window's batch, and once the lines reach the total they are posted as one summary booking. The
 * fixture, built on EntryBooks, creates the standard window and the dialog and hooks the window's
 * OpenComposedBooking to show the dialog. run() registers the user's actions as the modal answer
 * and clicks the window's split-booking button. Checks read the batch (batchRows), the register
 * table SBOOKINGINFO and the posted tables BUCHUNG, BOOKINGPOSITIONS and KONTOPOSITION, and test
 * that the ledger still balances. Further tests cover editing a posted composed booking through
 * PostedBookingChange, cost distributions leaving together with their line, and the advanced
 * window's credit distribution.
 */
#include "support/EntryBooks.h"

#include "core/LedgerChecks.h"
#include "data/Dataset.h"
#include "data/Keys.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"
#include "posting/PostedBookingChange.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "posting/ui/KostenBuchungsErfassungDlg.h"
#include "posting/ui/SplitBooking.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// The composed-booking dialog over the standard window, driven as a person
// would: the main window's "Composed " opens the standard window and the
// dialog; `user` acts in the dialog while it is open.
class SplitBookingTest : public EntryBooks {
protected:
    void SetUp() override
    {
        // The base SetUp creates the books and the environment that App() and env need, so it must
        // run before the windows are built.
        EntryBooks::SetUp();
        easy = std::make_unique<TBookingStapelEasy>(App());
        // The dialog holds the standard window by reference; since easy is declared before dlg,
        // dlg is destroyed first and never outlives the window.
        dlg = std::make_unique<TSplitBuchung>(App(), *easy);
        easy->OpenComposedBooking = [this](TBookingStapelEasy&) { dlg->ShowModal(); };
    }

    void run(const std::function<void(TSplitBuchung&)>& user)
    {
        // The dialog is shown inside the callback so that visibility checks in user work. If the
        // booking did not complete and hide the dialog, it is closed, which runs the same close
        // path a person would; the returned 0 is the modal result.
        env.ui.answerModal(QStringLiteral("TSplitBuchung"), [this, user](QObject*) {
            dlg->show();
            user(*dlg);
            if (dlg->isVisible())
                dlg->close();
            return 0;
        });
        // The standard window is initialised and shown before the click, which reaches the dialog
        // through OpenComposedBooking and its ShowModal, answered by the callback above.
        easy->Init();
        easy->show();
        easy->bSplitBookingClick();
    }

    static void head(TSplitBuchung& d, const QString& beleg, const QString& total, const QString& fixed)
    {
        // The date is typed in day.month.year form, here the 5th of March.
        d.cxDateEdit1->setText(QStringLiteral("05.03.2026"));
        d.eBeleg_Nr->setText(beleg);
        d.eBasisBetrag->setText(total);
        d.cbKonto_1->setCurrentIndex(d.cbKonto_1->indexOfText(fixed));
    }

    // One distribution line; an empty amount takes the rest.
    static void line(TSplitBuchung& d, const QString& account, const QString& amount)
    {
        d.cbKonto_n->setCurrentIndex(d.cbKonto_n->indexOfText(account));
        // An empty amount field is how a line asks for the remaining amount: with a total of 100
        // and 60 already distributed, this line takes 40.
        if (amount.isEmpty())
            d.ceBetrag->clearValue();
        else
            d.ceBetrag->setText(amount);
        d.bInsert->click();
    }

    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }
    // Money columns hold raw integer amounts, so the scalar is read as a 64-bit integer and
    // wrapped without any conversion.
    static Money money(const QString& sql) { return Money::fromRaw(db().scalar(sql).toVariant().toLongLong()); }

    std::unique_ptr<TBookingStapelEasy> easy;
    std::unique_ptr<TSplitBuchung> dlg;
};

const QString kBank = QStringLiteral("1020 Bank");
const QString kServices = QStringLiteral("3400 Revenue from services");
const QString kGoods = QStringLiteral("3200 Revenue from trade goods");

TEST_F(SplitBookingTest, ALineAndTheRestPostOneSummaryBookingAndCloseBothWindows)
{
    // This starts true so that the later check proves the toggle was actually read as off while
    // the dialog was open.
    bool directDuring = true;
    run([&](TSplitBuchung& d) {
        EXPECT_TRUE(d.rbCredit->isChecked());
        EXPECT_EQ(d.l1_Konto->text(), QStringLiteral("Debit account nr *"));
        EXPECT_EQ(d.gManVerteilung->title(), QStringLiteral("Distribution credit"));
        EXPECT_EQ(d.cxDateEdit1->date(), QDate(2026, 12, 16));
        // The fixed account is a money or customer account, never a collective one.
        EXPECT_GE(d.cbKonto_1->indexOfText(QStringLiteral("10100 Customer CHF")), 0);
        EXPECT_LT(d.cbKonto_1->indexOfText(QStringLiteral("1100 Accounts receivable")), 0);
        directDuring = easy->entry().dxToggleSwitch.checked;
        head(d, QStringLiteral("K-100"), QStringLiteral("100.00"), kBank);
        line(d, kServices, QStringLiteral("60.00"));
        EXPECT_FALSE(d.rgSplit->isEnabled());
        EXPECT_EQ(d.ceAktuellerBetrag->value(), chf(60));
        EXPECT_EQ(d.cxListView->topLevelItemCount(), 1);
        EXPECT_EQ(batchRows(), 1);
        // The rest line takes 40, the lines reach 100, and the booking is posted and the dialog
        // hidden within this click.
        line(d, kGoods, QString());
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(env.ui.messages.isEmpty()) << lastMessage().toStdString();
    EXPECT_FALSE(directDuring);
    EXPECT_FALSE(dlg->form().ExitDlg);
    EXPECT_FALSE(easy->isVisible());
    EXPECT_TRUE(easy->entry().dxToggleSwitch.checked);
    EXPECT_FALSE(easy->entry().ComposedMode);
    // After posting, the batch and the SBOOKINGINFO register are both empty.
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SBOOKINGINFO")), 0);

    // The document yields exactly one BUCHUNG, the summary booking of 100 debited to 1020, with
    // two positions summing to 100 and a single 1020 ledger row of 100.
    Query b(db(), QStringLiteral("SELECT * FROM BUCHUNG WHERE Beleg_Nr = 'K-100'"));
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.money(QStringLiteral("BasisBetrag")), chf(100));
    EXPECT_EQ(b.text(QStringLiteral("Text1")), QStringLiteral("Composed Booking"));
    EXPECT_EQ(b.toInt(QStringLiteral("SollKonto_Nr")), 1020);
    const int nr = b.toInt(QStringLiteral("Buchung_Nr"));
    EXPECT_FALSE(b.next());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BOOKINGPOSITIONS WHERE Booking_Nr = %1").arg(nr)), 2);
    EXPECT_EQ(money(QStringLiteral("SELECT sum(BasisBetrag) FROM BOOKINGPOSITIONS WHERE Booking_Nr = %1").arg(nr)), chf(100));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = 'K-100' AND Konto_Nr = 1020")), 1);
    EXPECT_EQ(money(QStringLiteral("SELECT SHBasis FROM KONTOPOSITION WHERE Beleg_Nr = 'K-100' AND Konto_Nr = 1020")),
              chf(100));
    // Every ledger row of the document belongs to the summary booking.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = 'K-100' AND Buchung_Nr <> %1").arg(nr)), 0);
    EXPECT_TRUE(LedgerBalances(db()));
}

// Bad input is refused with its message and writes nothing.
TEST_F(SplitBookingTest, BadInputIsRefusedAndNothingIsWritten)
{
    // Marking 3600 as needing a cost centre makes its lines depend on a cost distribution, which
    // this test never answers; LoadInCS reloads the account data so the flag takes effect.
    db().exec(QStringLiteral("UPDATE KONTO SET EKostenStelle = 1 WHERE Konto_Nr = 3600"));
    LoadInCS(App());
    run([&](TSplitBuchung& d) {
        // Nothing filled in: the required fields are coloured.
        d.cxDateEdit1->clear();
        d.bInsert->click();
        for (QWidget* w : std::initializer_list<QWidget*>{d.cxDateEdit1, d.eBeleg_Nr, d.eBasisBetrag, d.cbKonto_1, d.cbKonto_n})
            EXPECT_TRUE(IsMarkedRequired(w)) << w->objectName().toStdString();
        EXPECT_EQ(batchRows(), 0);

        // A foreign-currency account is not taken, on either side; a base-currency one is.
        d.cbKonto_1->setCurrentIndex(d.cbKonto_1->indexOfText(QStringLiteral("1025 Bank EUR")));
        EXPECT_EQ(lastMessage(), QStringLiteral("Foreign currency account not allowed in Composed transactions, "
                                                "please use the Advanced booking entry!"));
        EXPECT_EQ(d.cbKonto_1->currentIndex(), -1);
        env.ui.messages.clear();
        d.cbKonto_1->setCurrentIndex(d.cbKonto_1->indexOfText(QStringLiteral("10100 Customer CHF")));
        EXPECT_TRUE(env.ui.messages.isEmpty());
        d.cbKonto_1->setCurrentIndex(d.cbKonto_1->indexOfText(QStringLiteral("10200 Customer EUR")));
        EXPECT_EQ(d.cbKonto_1->currentIndex(), -1);

        // A document number the journal already holds.
        head(d, QStringLiteral("B-1"), QStringLiteral("100.00"), kBank);
        line(d, kServices, QStringLiteral("60.00"));
        EXPECT_EQ(lastMessage(), QStringLiteral("This Document no exists, please select another one!"));
        EXPECT_EQ(batchRows(), 0);
        EXPECT_EQ(d.cxListView->topLevelItemCount(), 0);

        // A line beyond the total; the sum stays.
        head(d, QStringLiteral("K-101"), QStringLiteral("100.00"), kBank);
        line(d, kServices, QStringLiteral("60.00"));
        // A line the standard window does not store (its cost distribution was not saved) is not counted.
        line(d, QStringLiteral("3600 Other revenue"), QStringLiteral("10.00"));
        EXPECT_EQ(d.cxListView->topLevelItemCount(), 1);
        EXPECT_EQ(d.form().SplitSumme, chf(60));
        EXPECT_EQ(batchRows(), 1);
        line(d, kGoods, QStringLiteral("50.00"));
        EXPECT_EQ(lastMessage(), QStringLiteral("The Amount is greater than the Total, please set the correct amount!"));
        EXPECT_EQ(d.ceAktuellerBetrag->value(), chf(60));
        EXPECT_EQ(d.form().SplitSumme, chf(60));
        EXPECT_EQ(d.cxListView->topLevelItemCount(), 1);
        EXPECT_EQ(batchRows(), 1);

        // A line amount that is no amount is refused with its message, never taken as 125.00.
        line(d, kGoods, QStringLiteral("12..5"));
        EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("\"12..5\" is no amount: "))) << lastMessage().toStdString();
        EXPECT_EQ(d.form().SplitSumme, chf(60));
        EXPECT_EQ(batchRows(), 1);

        // Six lines at most.
        for (int i = 0; i < 5; ++i)
            line(d, kGoods, QStringLiteral("1.00"));
        EXPECT_EQ(batchRows(), 6);
        line(d, kGoods, QStringLiteral("1.00"));
        EXPECT_EQ(lastMessage(), QStringLiteral("Maximum 6 items in Distribution"));
        EXPECT_EQ(batchRows(), 6);
        EXPECT_EQ(d.form().SplitSumme, chf(65));
    });
    // Closed unfinished: exactly the dialog's lines leave the batch.
    EXPECT_TRUE(dlg->form().ExitDlg);
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'K-101'")), 0);
    EXPECT_FALSE(easy->isVisible());
    EXPECT_TRUE(easy->entry().dxToggleSwitch.checked);
}

TEST_F(SplitBookingTest, ClosingAnUnfinishedBookingDiscardsItsLinesOnlyAndReopensOnCredit)
{
    // A row of the advanced window's batch under the same number is not the dialog's.
    InsertRow(db(), QStringLiteral("CBUCHUNG"),
              {{QStringLiteral("CBuchung_Nr"), GetNextID(db(), QStringLiteral("CBUCHUNG"))},
               {QStringLiteral("BelegDatum"), QDate(2026, 3, 5)},
               {QStringLiteral("SollKonto_Nr"), 6000},
               {QStringLiteral("HabenKonto_Nr"), 1020},
               {QStringLiteral("Soll"), QStringLiteral("6000 Rent")},
               {QStringLiteral("Haben"), kBank},
               {QStringLiteral("BasisBetrag"), chf(5)},
               {QStringLiteral("Beleg_Nr"), QStringLiteral("K-102")},
               {QStringLiteral("OPBeleg_Nr"), QStringLiteral("0")}});
    run([&](TSplitBuchung& d) {
        // On the debit side the labels swap: the fixed account becomes the credit account and the
        // lines are distributed on debit.
        d.rbDebit->click();
        EXPECT_EQ(d.l1_Konto->text(), QStringLiteral("Credit account nr *"));
        EXPECT_EQ(d.gManVerteilung->title(), QStringLiteral("Distribution debit"));
        head(d, QStringLiteral("K-102"), QStringLiteral("300.00"), kBank);
        line(d, QStringLiteral("6000 Rent"), QStringLiteral("100.00"));
        line(d, QStringLiteral("6500 Office supplies"), QStringLiteral("100.00"));
        // Three rows: the pre-inserted row plus the dialog's two lines; the register row is
        // recorded with side 'H' for this debit distribution.
        EXPECT_EQ(batchRows(), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SBOOKINGINFO WHERE Beleg = 'K-102' AND SollHaben = 'H'")), 1);
    });
    // Only the foreign row remains after the close, and no batch row still carries Split = 1.
    EXPECT_EQ(batchRows(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CBUCHUNG WHERE Split = 1")), 0);

    // Reopening starts fresh: credit side, side choice enabled again, no lines, no document
    // number.
    run([&](TSplitBuchung& d) {
        EXPECT_TRUE(d.rbCredit->isChecked());
        EXPECT_TRUE(d.rgSplit->isEnabled());
        EXPECT_EQ(d.cxListView->topLevelItemCount(), 0);
        EXPECT_TRUE(d.eBeleg_Nr->text().isEmpty());
    });
    // The next posting drops the register row of the discarded lines.
    easy->Init();
    easy->bBookingOutClick();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SBOOKINGINFO")), 0);
}

TEST_F(SplitBookingTest, AComposedCustomerInvoiceGetsOneMergedOpenItemWithItsVatParts)
{
    // A discount rate and discount days are set on customer 10100 and reloaded before the dialog
    // uses it.
    db().exec(QStringLiteral("UPDATE DEBITOREN SET SkontoSatz = 2, SkontoTage = 10 WHERE Debitor_Nr = 10100"));
    LoadInCS(App());
    run([&](TSplitBuchung& d) {
        head(d, QStringLiteral("F-100"), QStringLiteral("300.00"), QStringLiteral("10100 Customer CHF"));
        line(d, kServices, QStringLiteral("200.00"));
        line(d, kGoods, QString());
    });
    EXPECT_TRUE(env.ui.messages.isEmpty()) << lastMessage().toStdString();
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'F-100'")), 1);
    // A composed invoice with the customer as fixed account gives one open item of the whole 300,
    // flagged S_MwSt with two VAT references, one per revenue line.
    Query op(db(), QStringLiteral("SELECT * FROM DEBITOREN_OP WHERE Beleg = 'F-100'"));
    ASSERT_TRUE(op.next());
    EXPECT_EQ(op.toInt(QStringLiteral("Debitor_Nr")), 10100);
    EXPECT_EQ(op.money(QStringLiteral("OffenerBasisBetrag")), chf(300));
    EXPECT_EQ(op.integer(QStringLiteral("S_MwSt")), 1);
    EXPECT_NE(op.integer(QStringLiteral("MwSt_Nr1")), 0);
    EXPECT_NE(op.integer(QStringLiteral("MwSt_Nr2")), 0);
    EXPECT_FALSE(op.next());
    EXPECT_TRUE(LedgerBalances(db()));
}

// The posting refuses one line of the document: no line is posted, the booking
// counts as not completed and its lines leave the batch when the dialog closes.
TEST_F(SplitBookingTest, ADocumentThePostingRefusesPostsNoLine)
{
    // The second line loses its account between Save and posting.
    db().exec(QStringLiteral("CREATE TRIGGER lost AFTER INSERT ON CBUCHUNG WHEN NEW.HabenKonto_Nr = 3200 BEGIN "
                             "UPDATE CBUCHUNG SET HabenKonto_Nr = 3999, Haben = '3999 Gone' WHERE CBuchung_Nr = NEW.CBuchung_Nr; END"));
    run([&](TSplitBuchung& d) {
        head(d, QStringLiteral("K-103"), QStringLiteral("100.00"), kBank);
        line(d, kServices, QStringLiteral("60.00"));
        line(d, kGoods, QString());
        // Even a refused posting hides the dialog; ExitDlg stays set, and nothing from K-103
        // reaches BUCHUNG or KONTOPOSITION.
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(lastMessage(), QStringLiteral("Account not found!"));
    EXPECT_TRUE(dlg->form().ExitDlg);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'K-103'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = 'K-103'")), 0);
    EXPECT_EQ(batchRows(), 0);
    EXPECT_TRUE(LedgerBalances(db()));
}

// "Edit booking" on a posted composed booking: the dialog enters the
// replacement, which takes the old booking's place and number; no "-1" stays.
TEST_F(SplitBookingTest, AnEditedComposedBookingIsReplacedUnderItsOwnNumber)
{
    run([&](TSplitBuchung& d) {
        head(d, QStringLiteral("K-200"), QStringLiteral("100.00"), kBank);
        line(d, kServices, QStringLiteral("60.00"));
        line(d, kGoods, QString());
    });
    // count() returns the first column as an int, so here it reads the booking number rather than
    // a count.
    const int old = count(QStringLiteral("SELECT Buchung_Nr FROM BUCHUNG WHERE Beleg_Nr = 'K-200'"));
    ASSERT_GT(old, 0);

    PostedBookingChange change(App());
    // PostedBookingChange hands the posted booking to this hook, which loads it into the dialog
    // with prepareEdit and opens it modally.
    change.editComposedBooking = [this](const ComposedBookingEdit& c) {
        dlg->form().prepareEdit(c);
        dlg->ShowModal();
    };
    // The port gives the change the standard window's entry together with callbacks that
    // initialise and show that window; the fourth callback does nothing.
    StandardEntryPort port{&easy->entry(), [this] { easy->Init(); }, [this] { easy->show(); }, [] {}};
    env.ui.answerModal(QStringLiteral("TSplitBuchung"), [this](QObject*) {
        TSplitBuchung& d = *dlg;
        d.show();
        // The booking as it was: side, fixed account, date, number and total.
        EXPECT_TRUE(d.rbCredit->isChecked());
        EXPECT_EQ(d.cbKonto_1->currentText(), kBank);
        EXPECT_EQ(d.cxDateEdit1->date(), QDate(2026, 3, 5));
        EXPECT_EQ(d.eBeleg_Nr->text(), QStringLiteral("K-200"));
        // The total is raised to 120 and distributed as 70 plus the rest, 50 on 3600.
        d.eBasisBetrag->setText(QStringLiteral("120.00"));
        line(d, kServices, QStringLiteral("70.00"));
        line(d, QStringLiteral("3600 Other revenue"), QString());
        return 0;
    });
    // The edit reports ReplacementPosted, and completeEdit must then succeed before the old
    // booking is gone.
    ASSERT_EQ(change.editBooking(old, port), PostedBookingChange::EditOutcome::ReplacementPosted)
        << lastMessage().toStdString();
    ASSERT_TRUE(change.completeEdit());

    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = %1").arg(old)), 0);
    Query b(db(), QStringLiteral("SELECT * FROM BUCHUNG WHERE Beleg_Nr = 'K-200'"));
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.money(QStringLiteral("BasisBetrag")), chf(120));
    const int nr = b.toInt(QStringLiteral("Buchung_Nr"));
    EXPECT_FALSE(b.next());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BOOKINGPOSITIONS WHERE Booking_Nr = %1").arg(nr)), 2);
    EXPECT_EQ(money(QStringLiteral("SELECT sum(BasisBetrag) FROM BOOKINGPOSITIONS WHERE Booking_Nr = %1").arg(nr)), chf(120));
    EXPECT_EQ(money(QStringLiteral("SELECT SHBasis FROM KONTOPOSITION WHERE Beleg_Nr = 'K-200' AND Konto_Nr = 1020")), chf(120));
    // Neither a booking nor a ledger row under document "-1" remains, and the batch and register
    // are empty.
    for (const char* sql : {"SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1'",
                            "SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = '-1'",
                            "SELECT count(*) FROM CBUCHUNG", "SELECT count(*) FROM SBOOKINGINFO"})
        EXPECT_EQ(count(QString::fromLatin1(sql)), 0) << sql;
    // The stored balance of 1020 must equal the sum of its ledger rows after the swap.
    EXPECT_EQ(money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")),
              money(QStringLiteral("SELECT sum(SHBasis) FROM KONTOPOSITION WHERE Konto_Nr = 1020")));
    EXPECT_TRUE(LedgerBalances(db()));
}

// An edit closed before the total is reached keeps the old booking whole.
TEST_F(SplitBookingTest, AnEditLeftUnfinishedKeepsTheOldComposedBooking)
{
    run([&](TSplitBuchung& d) {
        head(d, QStringLiteral("K-201"), QStringLiteral("100.00"), kBank);
        line(d, kServices, QStringLiteral("60.00"));
        line(d, kGoods, QString());
    });
    const int old = count(QStringLiteral("SELECT Buchung_Nr FROM BUCHUNG WHERE Beleg_Nr = 'K-201'"));
    PostedBookingChange change(App());
    change.editComposedBooking = [this](const ComposedBookingEdit& c) {
        dlg->form().prepareEdit(c);
        dlg->ShowModal();
    };
    StandardEntryPort port{&easy->entry(), [this] { easy->Init(); }, [this] { easy->show(); }, [] {}};
    env.ui.answerModal(QStringLiteral("TSplitBuchung"), [this](QObject*) {
        dlg->show();
        // One line of 10 against the old total of 100 leaves the edit unfinished when the dialog
        // closes.
        line(*dlg, kServices, QStringLiteral("10.00"));
        EXPECT_EQ(batchRows(), 1);
        dlg->close();
        return 0;
    });
    // KeptOld: the old booking stays with its 100, the batch is emptied, and the entry is not
    // marked as updated.
    EXPECT_EQ(change.editBooking(old, port), PostedBookingChange::EditOutcome::KeptOld);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = %1 AND BasisBetrag = %2")
                        .arg(old)
                        .arg(chf(100).raw())),
              1);
    EXPECT_EQ(batchRows(), 0);
    EXPECT_FALSE(easy->entry().BookingUpdated);
    EXPECT_TRUE(LedgerBalances(db()));
}

// A typed amount that reaches the total exactly is taken and completes the booking.
TEST_F(SplitBookingTest, ATypedAmountThatCompletesTheTotalPostsTheBooking)
{
    run([&](TSplitBuchung& d) {
        head(d, QStringLiteral("K-105"), QStringLiteral("100.00"), kBank);
        line(d, kServices, QStringLiteral("60.00"));
        // A typed 40 reaching 100 exactly completes the booking just as an empty rest line does.
        line(d, kGoods, QStringLiteral("40.00"));
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(env.ui.messages.isEmpty()) << lastMessage().toStdString();
    EXPECT_FALSE(dlg->form().ExitDlg);
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(money(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE Beleg_Nr = 'K-105'")), chf(100));
    EXPECT_EQ(money(QStringLiteral("SELECT sum(p.BasisBetrag) FROM BOOKINGPOSITIONS p JOIN BUCHUNG b "
                                   "ON b.Buchung_Nr = p.Booking_Nr WHERE b.Beleg_Nr = 'K-105'")),
              chf(100));
}

// A line whose distribution was saved and that then leaves the batch unposted
// takes its cost booking along, lines and postings included.
TEST_F(SplitBookingTest, ALineThatLeavesTheBatchUnpostedTakesItsCostBookingAlong)
{
    // Cost centre 100 exists and 3400 now requires a cost distribution, so the first line of each
    // case opens the cost dialog.
    db().execScript(QStringLiteral("INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (100, 'Production', 0);"
                                   "UPDATE KONTO SET EKostenStelle = 1 WHERE Konto_Nr = 3400;"));
    LoadInCS(App());
    TKostenBuchungsErfassung costs(App());
    // Cost distributions in the entry go to a real cost dialog, answered below, so they are saved.
    easy->entry().OpenCostDistribution = [&costs](BatchEntry& e, const KontoPtr& account, bool debitSide) {
        return costs.OpenCostDistribution(e, account, debitSide);
    };
    struct Case {
        const char* what;
        bool refusedAtPosting;  // the second line loses its account before the posting
    };
    const Case cases[] = {{"closed unfinished", false}, {"a line refused by the posting", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refusedAtPosting)
            db().exec(QStringLiteral("CREATE TRIGGER lost AFTER INSERT ON CBUCHUNG WHEN NEW.HabenKonto_Nr = 3200 BEGIN "
                                     "UPDATE CBUCHUNG SET HabenKonto_Nr = 3999, Haben = '3999 Gone' "
                                     "WHERE CBuchung_Nr = NEW.CBuchung_Nr; END"));
        env.ui.answerModal(QStringLiteral("TKostenBuchungsErfassung"), [](QObject* o) {
            auto* d = qobject_cast<TKostenBuchungsErfassung*>(o);
            d->cbKostenStelle->setCurrentIndex(d->cbKostenStelle->indexOfText(QStringLiteral("100 Production")));
            d->ceBetrag->clearValue();  // the rest: the distribution is complete and saved
            d->bInsert->click();
            return 0;
        });
        run([&](TSplitBuchung& d) {
            head(d, QStringLiteral("K-106"), QStringLiteral("100.00"), kBank);
            line(d, kServices, QStringLiteral("60.00"));
            // After the first line, one batch row and one cost-centre position exist.
            ASSERT_EQ(batchRows(), 1);
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOSTEN_ST_POSITIONEN")), 1);
            if (c.refusedAtPosting)
                line(d, kGoods, QString());
        });
        // In both cases the line leaves unposted and takes its cost booking, cost lines and
        // cost-centre postings with it.
        EXPECT_TRUE(dlg->form().ExitDlg);
        EXPECT_EQ(batchRows(), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'K-106'")), 0);
        for (const char* table : {"KOSTENBUCHUNG", "KOSTENBUCHUNG_POSITIONEN", "KOSTEN_ST_POSITIONEN"})
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0) << table;
        // The trigger is dropped so the next case starts without it; IF EXISTS covers the first
        // case, which creates none.
        db().exec(QStringLiteral("DROP TRIGGER IF EXISTS lost"));
        env.ui.messages.clear();
    }
}

// "Credit distribution" in the advanced window, summed on a EUR bank account.
TEST_F(SplitBookingTest, AnAdvancedCreditDistributionOnAForeignAccountCountsForeignAmounts)
{
    TBookingStapel w(App());
    w.Init();
    w.show();
    ASSERT_TRUE(w.cxGroupBox2->isVisible());
    // Turning on credit distribution filters the lists: the debit side drops 6000 Rent but keeps
    // the customer account, and the credit side lists revenue but not the bank.
    w.cHabenSplit->click();
    EXPECT_TRUE(w.entry().cHabenSplit.checked);
    EXPECT_LT(w.cbSoll->indexOfText(QStringLiteral("6000 Rent")), 0);
    EXPECT_GE(w.cbSoll->indexOfText(QStringLiteral("10100 Customer CHF")), 0);
    EXPECT_GE(w.cbHaben->indexOfText(kServices), 0);
    EXPECT_LT(w.cbHaben->indexOfText(kBank), 0);

    auto save = [&](const QString& credit, const QString& fc) {
        w.cxDateEdit1->setText(QStringLiteral("05.03.2026"));
        w.cbSoll->setCurrentIndex(w.cbSoll->indexOfText(QStringLiteral("1025 Bank EUR")));
        w.cbHaben->setCurrentIndex(w.cbHaben->indexOfText(credit));
        w.eBeleg_Nr->setText(QStringLiteral("S-1"));
        w.eFWBetrag->setText(fc);
        QFocusEvent out(QEvent::FocusOut);  // leaving the field converts the foreign amount
        QApplication::sendEvent(w.eFWBetrag, &out);
        w.OKBtn->click();
    };
    // No total yet.
    save(kServices, QStringLiteral("60.00"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Please set the total amount of the composed transaction!"));
    EXPECT_EQ(batchRows(), 0);

    // Trace: total 100, 60 saved; the running amount shows 60 highlighted, the amount field is
    // prefilled with the remaining 40, and the debit account accepts focus only by click.
    w.ceTotalSplitBetrag->setText(QStringLiteral("100.00"));
    save(kServices, QStringLiteral("60.00"));
    ASSERT_EQ(batchRows(), 1);
    EXPECT_EQ(w.ceCurrentSplitBetrag->value(), chf(60));
    EXPECT_EQ(w.ceCurrentSplitBetrag->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(w.eFWBetrag->value(), chf(40));
    EXPECT_EQ(w.cbSoll->focusPolicy(), Qt::ClickFocus);

    // Saving the 40 completes the distribution: two rows, a register row on side 'S', and the
    // window's distribution state back to its start.
    save(kGoods, QStringLiteral("40.00"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Splitt-Buchung ist erfasst!"));
    EXPECT_EQ(batchRows(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT FW FROM SBOOKINGINFO WHERE Beleg = 'S-1' AND SollHaben = 'S'")), 1);
    EXPECT_FALSE(w.cHabenSplit->isChecked());
    EXPECT_EQ(w.ceTotalSplitBetrag->value(), Money());
    EXPECT_EQ(w.ceCurrentSplitBetrag->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(w.cbSoll->focusPolicy(), Qt::StrongFocus);
    EXPECT_GE(w.cbSoll->indexOfText(QStringLiteral("6000 Rent")), 0);

    // Posting the batch yields one booking labelled "Split-Buchung" and leaves the batch empty.
    w.findChild<QPushButton*>(QStringLiteral("bStapelBuchen"))->click();
    EXPECT_EQ(batchRows(), 0);
    Query b(db(), QStringLiteral("SELECT * FROM BUCHUNG WHERE Beleg_Nr = 'S-1'"));
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.text(QStringLiteral("Text1")), QStringLiteral("Split-Buchung"));
    EXPECT_FALSE(b.next());
    EXPECT_TRUE(LedgerBalances(db()));
    w.close();
}

}  // namespace
