/*
 * Checks the bookings page of the fully wired main window: its Edit and Delete commands, their
 * refusals and confirmation, and the transaction-type highlighting of the journal grid. `open`
 * builds the main window over a journal given as SQL and switches to the page through the ribbon.
 * Dialogs and confirmations are answered in advance through the test environment's UI stubs
 * (answerModal, confirmAnswers, fileAnswers), so every click runs to completion. Afterwards the
 * tests read the database with `count` and read the grid's model roles through `rowOf`.
 */
#include "support/MainWindowBooks.h"

#include "ledger/Balances.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MasterDetailModel.h"
#include "platform/ui/MoneyEdit.h"
#include "posting/PostedBookingChange.h"
#include "posting/ui/BuchungStapelEasyDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QSettings>
#include <QFrame>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <gtest/gtest.h>

// The bookings page's own commands on the wired main window: Edit and Delete
// with their refusals, and the transaction-type highlighting of the journal.
namespace {

Connection& db() { return App().UniDBConnection1; }
// Reads the first column of the first row as an int; it is also used for Saldo and BasisBetrag,
// whose raw values fit an int here.
int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }

class BookingsPageTest : public ::testing::Test {
protected:
    void open(const QString& journal)
    {
        // The journal script runs while the window is built, so the page reads these rows when it
        // first opens. An empty string opens the page over an empty journal.
        form = MainWindowOnSmallBooks(env, [&] { db().execScript(journal); });
        form->dxRibbon1->action(QStringLiteral("ribbonTransactions"))->trigger();
        // As an ASSERT inside a void helper, a failure here only leaves `open`; the calling test
        // carries on.
        ASSERT_EQ(form->PageControl1->currentWidget()->objectName(), QStringLiteral("TopBuchungen"));
    }
    void click(const char* button) { form->findChild<QPushButton*>(QLatin1String(button))->click(); }
    // The standard window that an edit opens takes `amount` and saves.
    void answerTheEditWith(const QString& amount)
    {
        // Registered before the click that opens the window; the answer stands in for the modal
        // run and returns 0 as its result.
        env.ui.answerModal(QStringLiteral("TBookingStapelEasy"), [amount](QObject* dialog) {
            auto* w = qobject_cast<TBookingStapelEasy*>(dialog);
            w->show();
            w->findChild<MoneyEdit*>(QStringLiteral("eBasisBetrag"))->setText(amount);
            w->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
            return 0;
        });
    }
    QCheckBox* box(const char* name) { return form->findChild<QCheckBox*>(QLatin1String(name)); }

    // The look of the journal row of a document number.
    QModelIndex rowOf(const QString& beleg)
    {
        auto* m = form->findChild<MasterDetailModel*>(QStringLiteral("dgBuchungenDBTableView2"));
        for (int r = 0; r < m->masterCount(); ++r)
            if (m->masterValue(r, QStringLiteral("Beleg_Nr")).toString() == beleg)
                return m->index(r, m->masterColumnIndex(QStringLiteral("Text1")));
        ADD_FAILURE() << "no row " << beleg.toStdString();
        return {};
    }
    QColor background(const QString& beleg)
    {
        const QVariant v = rowOf(beleg).data(Qt::BackgroundRole);
        // No brush gives an invalid QColor, which compares equal to a default-built `none`.
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    bool underlined(const QString& beleg) { return rowOf(beleg).data(Qt::FontRole).value<QFont>().underline(); }

    TestEnv env;
    std::unique_ptr<TForm1> form;
};

// Amounts are raw, with 10000 per unit: 1000000 is 100.00. Booking 1 is an ordinary R9 on
// 6000/1020. Booking 2 is an invoice with an open item for customer 10100, and its KONTOPOSITION
// rows name account 1000 where its BUCHUNG row names 10100.
const QString kJournal = QStringLiteral(
    "INSERT INTO BUCHUNG (Buchung_Nr, BelegDatum, Beleg_Nr, Text1, SollKonto_Nr, Soll, HabenKonto_Nr, Haben, BasisBetrag) VALUES"
    " (1, '2026-03-05', 'R9', 'Rent', 6000, 'Rent', 1020, 'Bank', 1000000),"
    " (2, '2026-03-06', 'F1', 'Invoice', 10100, 'Customer One', 3000, 'Sales', 500000);"
    "INSERT INTO KONTOPOSITION (Konto_Nr, Konto_Name, Buchung_Nr, BelegDatum, Beleg_Nr, SollBasis, HabenBasis, SHBasis) VALUES"
    " (6000, 'Rent', 1, '2026-03-05', 'R9', 1000000, 0, 1000000), (1020, 'Bank', 1, '2026-03-05', 'R9', 0, 1000000, -1000000),"
    " (1000, 'Cash', 2, '2026-03-06', 'F1', 500000, 0, 500000), (3000, 'Sales', 2, '2026-03-06', 'F1', 0, 500000, 500000);"
    "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) VALUES (10100, 'Customer One', 'CHF');"
    "INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, OffenerBetrag) VALUES (10100, 'F1', 500000);");

TEST_F(BookingsPageTest, WithoutARowEditAndDeleteAskForOne)
{
    open(QString());
    env.ui.messages.clear();
    click("bEditBooking");
    click("bDeleteBooking");
    // With no rows, both commands answer kSelectRow, one message per click in click order, before
    // doing anything else.
    EXPECT_EQ(env.ui.messages, (QStringList{PostedBookingChange::kSelectRow, PostedBookingChange::kSelectRow}));

    // "Recurring booking" and "Base data" open their windows modally.
    for (const char* dialog : {"TReturnBuchung", "TBTexte"})
        env.ui.answerModal(QLatin1String(dialog), [](QObject*) { return 0; });
    click("cxButton6");
    click("cxButton2");
    // Only the last two modal names are compared, so windows opened earlier by the page do not
    // matter.
    EXPECT_EQ(env.ui.modalNames.mid(env.ui.modalNames.size() - 2),
              (QStringList{QStringLiteral("TReturnBuchung"), QStringLiteral("TBTexte")}));
}

TEST_F(BookingsPageTest, EditAndDeleteRefuseWithTheirMessagesAndChangeNothing)
{
    open(kJournal);
    const QString before = db().scalar(QStringLiteral("SELECT group_concat(Buchung_Nr) FROM BUCHUNG")).toVariant().toString();
    // The newest booking, the customer's invoice, has the focus.
    ASSERT_EQ(form->dgBuchungen->currentValue(QStringLiteral("Buchung_Nr")).toInt(), 2);
    env.ui.messages.clear();
    click("bEditBooking");
    // Editing the invoice is refused with kInconsistency before any window opens.
    EXPECT_EQ(env.ui.messages, QStringList{PostedBookingChange::kInconsistency});
    EXPECT_TRUE(env.ui.modalNames.isEmpty());

    env.ui.confirmAnswers.push_back(false);
    click("bDeleteBooking");
    // A refused confirmation leaves the Buchung_Nr list unchanged.
    EXPECT_EQ(env.ui.messages.last(), PostedBookingChange::kConfirmDelete);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(Buchung_Nr) FROM BUCHUNG")).toVariant().toString(), before);

    env.ui.confirmAnswers.push_back(true);
    click("bDeleteBooking");
    // The confirmed delete removes booking 2 together with its open item in DEBITOREN_OP.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP")), 0);
    // The emptied sales account shows 0, the page is read afresh.
    EXPECT_EQ(count(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 3000")), 0);
    // After the page is reread, the focus falls to booking 1, the only row left.
    EXPECT_EQ(form->dgBuchungen->currentValue(QStringLiteral("Buchung_Nr")).toInt(), 1);
}

TEST_F(BookingsPageTest, EditBookingRunsTheStandardWindowAndReplacesTheBooking)
{
    open(kJournal);
    // The balances in step with the journal's rows, as posting leaves them.
    UpdateSaldos(db());
    // Rows run newest first: row 0 is booking 2, so row 1 is booking 1.
    form->dgBuchungen->setCurrentRow(1);
    ASSERT_EQ(form->dgBuchungen->currentValue(QStringLiteral("Buchung_Nr")).toInt(), 1);
    answerTheEditWith(QStringLiteral("150.00"));
    click("bEditBooking");
    // The window is closed again once the edit finishes.
    EXPECT_FALSE(App().windows.BookingStapelEasy->isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'R9'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE Beleg_Nr = 'R9'")), 1500000);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1'")) +
                  count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = '-1'")),
              0);
    // 150.00 typed in the window is 1500000 raw, and account 6000 carries only the replacement.
    EXPECT_EQ(count(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 6000")), 1500000);
    // The edit tag on the form is reset to 0 when the edit ends.
    EXPECT_EQ(form->logic().bEditBookingTag, 0);
}

// When the delete that completes an edit fails, the page still shows what the
// journal holds: the old booking beside its replacement under "-1".
TEST_F(BookingsPageTest, AnEditWhoseDeleteFailsShowsBothBookings)
{
    open(kJournal);
    UpdateSaldos(db());
    form->dgBuchungen->setCurrentRow(1);
    ASSERT_EQ(form->dgBuchungen->currentValue(QStringLiteral("Buchung_Nr")).toInt(), 1);
    // Every delete on BUCHUNG now aborts, so the step that removes the old booking fails after the
    // replacement was posted.
    db().exec(QStringLiteral("CREATE TRIGGER fail BEFORE DELETE ON BUCHUNG BEGIN SELECT RAISE(ABORT, 'no'); END"));
    answerTheEditWith(QStringLiteral("150.00"));
    click("bEditBooking");
    EXPECT_EQ(env.ui.messages.last(), PostedBookingChange::kTransactionError);
    // Three rows: the old R9, the invoice F1, and the replacement still under '-1'.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG")), 3);
    // The page is reread even after the failure, so the '-1' row is visible and not just present
    // in the table.
    EXPECT_TRUE(rowOf(QStringLiteral("-1")).isValid());
    EXPECT_TRUE(rowOf(QStringLiteral("R9")).isValid());
    db().exec(QStringLiteral("DROP TRIGGER fail"));
}

TEST_F(BookingsPageTest, TheLastTickedMatchingTypeColoursTheRowOnceTheSelectionIsShown)
{
    // Categories: 307 depreciation, 111 fixed assets; column 4 revenue.
    open(QStringLiteral(
        "INSERT INTO BUCHUNG (Buchung_Nr, Beleg_Nr, SollKonto_Nr, HabenKonto_Nr, Soll_Spalte_Nr, Haben_Spalte_Nr, SollInfo, HabenInfo)"
        " VALUES (1, 'D1', 6000, 3000, 3, 4, 307, 301), (2, 'I1', 6000, 1000, 3, 1, 307, 111),"
        " (3, 'I2', 1000, 6000, 1, 3, 111, 307), (4, 'S1', 6000, 1020, 3, 1, 306, 124);"));
    // Rows D1, I1 and I2 all carry 307 on the Soll side; I1 carries 111 only on the Haben side and
    // I2 only on the Soll side; S1 matches none of the ticked categories.
    const QColor none;
    const QColor depreciation(210, 242, 233), investment(215, 228, 242), revenue(208, 253, 200);

    // The panel comes and goes with its selection command.
    auto* panel = form->findChild<QFrame*>(QStringLiteral("PanelBuchungstypen"));
    EXPECT_FALSE(panel->isVisible());
    click("bBuchungstypen");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(form->bBuchungstypenAuswahl->isEnabled());

    // Ticking alone changes nothing while the highlighting is off.
    box("cxCheckBox1")->setChecked(true);
    box("cxCheckBox8")->setChecked(true);
    // Ticked boxes have no effect until bBuchungstypenAuswahl is clicked; that click also disables
    // the button.
    EXPECT_EQ(background(QStringLiteral("D1")), none);
    click("bBuchungstypenAuswahl");
    EXPECT_FALSE(form->bBuchungstypenAuswahl->isEnabled());
    // With boxes 1 and 8 both matching D1, box 8, the later one, decides the colour.
    EXPECT_EQ(background(QStringLiteral("D1")), depreciation);
    EXPECT_EQ(background(QStringLiteral("S1")), none);
    // The boxes are read when a row is painted.
    box("cxCheckBox8")->setChecked(false);
    // Unticking box 8 alone recolours D1 with box 1's colour at the next read of the role, with no
    // click.
    EXPECT_EQ(background(QStringLiteral("D1")), revenue);

    box("cxCheckBox1")->setChecked(false);
    box("cxCheckBox5")->setChecked(true);
    // Box 5 colours and underlines I2, which has 111 on its Soll side, but not I1, which has it on
    // its Haben side.
    EXPECT_EQ(background(QStringLiteral("I1")), none);
    EXPECT_FALSE(underlined(QStringLiteral("I1")));
    EXPECT_EQ(background(QStringLiteral("I2")), investment);
    EXPECT_TRUE(underlined(QStringLiteral("I2")));

    // Reset unticks the boxes and turns highlighting off again, so re-ticking box 5 shows nothing
    // until the selection is applied once more.
    click("bReset");
    EXPECT_FALSE(box("cxCheckBox5")->isChecked());
    EXPECT_TRUE(form->bBuchungstypenAuswahl->isEnabled());
    box("cxCheckBox5")->setChecked(true);
    EXPECT_EQ(background(QStringLiteral("I2")), none);

    // Hiding the panel disables the selection command again.
    click("bBuchungstypen");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(form->bBuchungstypenAuswahl->isEnabled());
}

}  // namespace

namespace {

TEST_F(BookingsPageTest, SaveTableSettingsWritesEveryOneOfTheFourteenLayouts)
{
    open(QString());
    env.ui.messages.clear();
    // Saving through the ribbon writes one layout file per entry of GridLayoutTable, at storage
    // level 1.
    form->dxRibbon1->action(QStringLiteral("ribbonSaveSettings"))->trigger();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("The customizations of the tables have been saved!"));
    for (const GridLayoutEntry& e : GridLayoutTable())
        EXPECT_TRUE(QFile::exists(GridLayoutFile(env.paths, e.storageName, 1))) << e.storageName.toStdString();
    // The account sheets' ledger-row level keeps the columns only its rows fill.
    QSettings positions(GridLayoutFile(env.paths, QStringLiteral("AccountPositions.ini"), 1), QSettings::IniFormat);
    // The account-position layout keeps Gegenkonto_Nr but has no Konto_Nr group.
    EXPECT_TRUE(positions.childGroups().contains(QStringLiteral("Gegenkonto_Nr")));
    EXPECT_FALSE(positions.childGroups().contains(QStringLiteral("Konto_Nr")));
}

}  // namespace
