/*
 * Drives the cost-distribution dialog through the program's own windows as a person would, then
 * checks what lands in the cost tables. The fixture opens the books through the ribbon and leaves
 * the standard entry window ready. Each test types an entry with type or rent, registers the
 * dialog's answer with distribute, then calls OKBtnClick, which opens the modal dialog and runs
 * that answer. distribute must come before OKBtnClick, because the answer has to be registered
 * before the dialog it answers opens. Results are read from KOSTENBUCHUNG, its positions and
 * KOSTEN_ST_POSITIONEN through count and postedAmounts.
 */
#include "support/EntryBooks.h"

#include "app/MainForm.h"
#include "app/Program.h"
#include "platform/AppContext.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MasterDetailModel.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Ribbon.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "posting/ui/KostenBookingsDlg.h"
#include "posting/ui/KostenBuchungsErfassungDlg.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>

namespace {

// One line of the dialog as a person types it: the cost centre, an amount or
// none, optionally a cost unit, then "Insert".
struct TypedLine {
    // Matched against the item text of the cost-centre combo, such as "100 Production".
    const char* centre;
    const char* amount;  // "" leaves the amount empty
    // Null sets the cost-unit combo to index -1, so a unit picked for an earlier line is not
    // reused; otherwise it is matched by text like centre.
    const char* unit = nullptr;
};

// Builds on EntryBooks, whose books and env the tests use. Each test starts with the program wired
// and the standard entry window initialised and shown.
class CostWindowsTest : public EntryBooks {
protected:
    void SetUp() override
    {
        // The base books must exist before cost centres are added and before the program opens
        // them.
        EntryBooks::SetUp();
        // Adds centres 100 and 200 with ST 0 and 900 with ST 1, and sets EKostenStelle on 6000 and
        // 3400, the debit accounts whose entries the tests distribute.
        db().execScript(QStringLiteral(
            "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (100, 'Production', 0), (200, 'Sales', 0), (900, 'Project X', 1);"
            "UPDATE KONTO SET EKostenStelle = 1 WHERE Konto_Nr IN (6000, 3400);"));
        // The wired program opens the books, as a user would.
        const QString path = App().AktBuchhaltung.DBPath;
        // The path is read before the connection closes, then queued as the file-dialog answer
        // that ribbonOpen takes, so the books are reopened through the same dialog a user sees.
        form = CreateProgram(App());
        form->show();
        // Closing first lets the assert below show that it was ribbonOpen that reopened the books.
        App().UniDBConnection1.close();
        env.ui.fileAnswers.push_back(path);
        form->dxRibbon1->action(QStringLiteral("ribbonOpen"))->trigger();
        ASSERT_TRUE(App().UniDBConnection1.isOpen());
        // Not owned: the window is held by App().windows. Init prepares it before any test types
        // into it.
        easy = App().windows.BookingStapelEasy;
        easy->Init();
        easy->show();
    }

    // Reads the single value a query yields, such as a COUNT or the Stapel of the first row, as an
    // int.
    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }

    // The entry a person types into the standard window.
    void type(const QString& debit, const QString& credit, const QString& beleg, const QString& amount)
    {
        // Every entry typed here carries the same fixed date.
        easy->cxDateEdit1->setText(QStringLiteral("05.03.2026"));
        // Accounts are picked by their shown text, e.g. "6000 Rent".
        easy->cbSoll->setCurrentIndex(easy->cbSoll->indexOfText(debit));
        easy->cbHaben->setCurrentIndex(easy->cbHaben->indexOfText(credit));
        // cbMwSt is set to "0", so the amount the dialog measures against equals the typed 100.00,
        // as the "of 100.00" figure shows.
        easy->cbMwSt->setCurrentIndex(easy->cbMwSt->indexOfText(QStringLiteral("0")));
        easy->eBeleg_Nr->setText(beleg);
        easy->eBasisBetrag->setText(amount);
    }

    // Answers the dialog by typing the lines; `then` runs while it is still open.
    void distribute(std::vector<TypedLine> lines, std::function<void(TKostenBuchungsErfassung&)> then = {})
    {
        // lines and then are captured by value because the handler runs later, inside OKBtnClick,
        // after distribute has returned.
        env.ui.answerModal(QStringLiteral("TKostenBuchungsErfassung"), [lines, then](QObject* o) {
            auto* d = qobject_cast<TKostenBuchungsErfassung*>(o);
            for (const TypedLine& l : lines) {
                // Centre, unit and amount are set afresh for each line before Insert, so nothing
                // from the previous line stays in the fields.
                d->cbKostenStelle->setCurrentIndex(d->cbKostenStelle->indexOfText(QString::fromLatin1(l.centre)));
                d->cbKostenTraeger->setCurrentIndex(l.unit ? d->cbKostenTraeger->indexOfText(QString::fromLatin1(l.unit)) : -1);
                // An empty amount clears the field rather than typing "".
                // AnEmptyAmountTakesTheRest shows that this takes the remaining amount.
                if (*l.amount)
                    d->ceBetrag->setText(QString::fromLatin1(l.amount));
                else
                    d->ceBetrag->clearValue();
                // Insert is clicked even for lines that should be refused. The tests then check
                // what the dialog kept.
                d->bInsert->click();
            }
            // then runs after all lines, while the dialog is still open. It must close the dialog
            // itself if the lines did not, which the Cancel clicks do.
            if (then)
                then(*d);
            return 0;
        });
    }

    // Debit 6000 against credit 1020 for 100.00. The default document number K-1 is the one the
    // BUCHUNG checks look for.
    void rent(const char* beleg = "K-1") { type(QStringLiteral("6000 Rent"), QStringLiteral("1020 Bank"), QString::fromLatin1(beleg), QStringLiteral("100.00")); }

    // Amounts of KOSTEN_ST_POSITIONEN in ID order, compared against the order in which the lines
    // were typed.
    std::vector<Money> postedAmounts() const
    {
        std::vector<Money> out;
        Query q(db(), QStringLiteral("SELECT Betrag FROM KOSTEN_ST_POSITIONEN ORDER BY ID"));
        while (q.next())
            out.push_back(q.money(QStringLiteral("Betrag")));
        return out;
    }

    // Owns the main form, so it is destroyed at the end of each test.
    std::unique_ptr<TForm1> form;
    // Not owned; it points into App().windows.
    TBookingStapelEasy* easy = nullptr;
};

TEST_F(CostWindowsTest, LinesThatLeaveLessThanOneFrancSaveThemselves)
{
    rent();
    int headerStapel = -1;
    // The header's Stapel is read while the dialog is open: 1 then, and 0 once saved.
    distribute({{"100 Production", "60.00"}}, [&](TKostenBuchungsErfassung& d) {
        headerStapel = count(QStringLiteral("SELECT Stapel FROM KOSTENBUCHUNG"));
        EXPECT_EQ(d.form().runningTotal(), chf(60));
        d.cbKostenStelle->setCurrentIndex(d.cbKostenStelle->indexOfText(QStringLiteral("200 Sales")));
        d.ceBetrag->setText(QStringLiteral("39.50"));
        // 60.00 + 39.50 leaves 0.50 of 100.00, and this Insert closes the dialog without Save.
        d.bInsert->click();
        EXPECT_FALSE(d.isVisible());
    });
    // missing is printed only when the status is not Stored.
    const SaveResult saved = easy->OKBtnClick();
    EXPECT_EQ(saved.status, SaveResult::Stored) << saved.missing.join(",").toStdString();
    EXPECT_EQ(headerStapel, 1) << "in the batch";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN")), 2);
    EXPECT_EQ(postedAmounts(), (std::vector<Money>{chf(60), chf(39.50)}));
    // Posted at once: the cost booking and its postings are no longer the batch's.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG WHERE Beleg_Nr = 'K-1'")), 1);
    // After saving, the header and its postings no longer carry a batch mark.
    EXPECT_EQ(count(QStringLiteral("SELECT Stapel FROM KOSTENBUCHUNG")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(Stapel) FROM KOSTEN_ST_POSITIONEN")), 0);
}

// The figure under the lines measures them against the entry's net amount from
// the start, and the dialog shows no cost-unit combo.
TEST_F(CostWindowsTest, TheDistributedFigureIsMeasuredAgainstTheNetAmountFromTheStart)
{
    rent();
    QStringList figures;
    bool unitShown = true;
    // No lines are typed, so the first figure is read before any Insert.
    distribute({}, [&](TKostenBuchungsErfassung& d) {
        figures << d.lRunning->text();
        unitShown = d.cbKostenTraeger->isVisible();
        d.cbKostenStelle->setCurrentIndex(d.cbKostenStelle->indexOfText(QStringLiteral("100 Production")));
        d.ceBetrag->setText(QStringLiteral("60.00"));
        d.bInsert->click();
        figures << d.lRunning->text();
        // Cancel closes the dialog; the result of OKBtnClick is not checked here.
        d.bCancel->click();
    });
    easy->OKBtnClick();
    EXPECT_EQ(figures, QStringList({"Distributed 0.00 of 100.00", "Distributed 60.00 of 100.00"}));
    EXPECT_FALSE(unitShown);
}

TEST_F(CostWindowsTest, OneFrancLeftWaitsAndClosingDeletesTheCostBookingWhole)
{
    rent();
    // 60.00 + 39.00 leaves 1.00, which keeps the dialog open with KBuchung_OK false, unlike the
    // 0.50 left in the first test.
    distribute({{"100 Production", "60.00"}, {"200 Sales", "39.00"}}, [](TKostenBuchungsErfassung& d) {
        EXPECT_FALSE(d.form().KBuchung_OK);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN")), 2);
        // Cancel removes the header and both positions already written, and the entry stays
        // Pending with no batch row.
        d.bCancel->click();
    });
    EXPECT_EQ(easy->OKBtnClick().status, SaveResult::Pending);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN")), 0);
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG WHERE Beleg_Nr = 'K-1'")), 0);
}

TEST_F(CostWindowsTest, AnEmptyAmountTakesTheRest)
{
    rent();
    // The second line takes 100.00 − 60.00 = 40.00.
    distribute({{"100 Production", "60.00"}, {"200 Sales", ""}});
    EXPECT_EQ(easy->OKBtnClick().status, SaveResult::Stored);
    EXPECT_EQ(postedAmounts(), (std::vector<Money>{chf(60), chf(40)}));
}

TEST_F(CostWindowsTest, ALineBeyondTheTotalIsRefusedWithTheTotalUnchanged)
{
    rent();
    // 60.00 + 50.00 = 110.00 exceeds 100.00, so the second Insert is refused and only the first
    // position stays.
    distribute({{"100 Production", "60.00"}, {"200 Sales", "50.00"}}, [](TKostenBuchungsErfassung& d) {
        EXPECT_EQ(d.form().runningTotal(), chf(60));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN")), 1);
        d.bCancel->click();
    });
    easy->OKBtnClick();
    // The refusal message is read after the dialog has closed.
    EXPECT_TRUE(env.ui.messages.contains(QStringLiteral("The Amount is greater than the Total, please set the correct amount!")));
}

// Text that is no amount is neither read as another number nor taken for an empty
// field, which would distribute the rest.
TEST_F(CostWindowsTest, ALineAmountThatIsNoAmountIsRefusedWithItsMessage)
{
    rent();
    // "1,2,3" must not become 1.23 or 123, nor count as empty, which would take the 40.00 still
    // open.
    distribute({{"100 Production", "60.00"}, {"200 Sales", "1,2,3"}}, [this](TKostenBuchungsErfassung& d) {
        EXPECT_EQ(d.form().runningTotal(), chf(60));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN")), 1);
        EXPECT_TRUE(env.ui.lastMessage().startsWith(QStringLiteral("\"1,2,3\" is no amount: "))) << env.ui.lastMessage().toStdString();
        // Save with 40.00 undistributed must not accept the dialog or write a second position.
        d.bSave->click();
        // Either the dialog is still open or it ended without Accepted.
        EXPECT_TRUE(d.isVisible() || d.result() != QDialog::Accepted);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN")), 1);
        d.bCancel->click();
    });
    easy->OKBtnClick();
}

TEST_F(CostWindowsTest, SignsAndCostUnitsOfTheStandardWindow)
{
    // A revenue account on the debit side is a reduction of revenue.
    type(QStringLiteral("3400 Revenue from services"), QStringLiteral("1020 Bank"), QStringLiteral("K-2"), QStringLiteral("100.00"));
    // With 3400 on the debit side and an empty amount, the whole 100.00 is posted as −100.00.
    distribute({{"100 Production", ""}});
    ASSERT_EQ(easy->OKBtnClick().status, SaveResult::Stored);
    EXPECT_EQ(postedAmounts(), (std::vector<Money>{chf(-100)}));

    // A line with a cost unit is posted to the unit as well.
    db().exec(QStringLiteral("DELETE FROM KOSTEN_ST_POSITIONEN"));
    // The positions were cleared just above, so the counts below see only this entry's postings.
    rent("K-3");
    // With unit 900, one posting goes to centre 100 and one to unit 900, whose Betrag is 1000000
    // raw.
    distribute({{"100 Production", "", "900 Project X"}});
    ASSERT_EQ(easy->OKBtnClick().status, SaveResult::Stored);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN WHERE Kosten_ST_Nr = 900 AND Betrag = 1000000")), 1);
    EXPECT_EQ(postedAmounts().size(), size_t(2));
}

TEST_F(CostWindowsTest, WithoutACostCentreTheComboIsMarked)
{
    rent();
    distribute({}, [](TKostenBuchungsErfassung& d) {
        // An amount with no centre chosen: Insert marks the combo and writes nothing.
        d.ceBetrag->setText(QStringLiteral("10.00"));
        d.bInsert->click();
        EXPECT_TRUE(d.form().KostenStelleMissing);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG")), 0);
        d.bCancel->click();
    });
    easy->OKBtnClick();
}

TEST_F(CostWindowsTest, ARefusedEntryMakesNoCostBooking)
{
    // The document number is tested before the distribution is asked for.
    rent("B-1");
    // Refused by the document number check alone: no dialog answer is registered, and modalNames
    // shows none was opened.
    EXPECT_EQ(easy->OKBtnClick().status, SaveResult::Refused);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("This document number already exists!"));
    EXPECT_FALSE(env.ui.modalNames.contains(QStringLiteral("TKostenBuchungsErfassung")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG")), 0);

    // A composed line whose distribution was cancelled is not stored.
    easy->entry().ComposedMode = true;
    // ComposedMode, set just above, stays on for the rest of this test.
    rent("C-7");
    distribute({}, [](TKostenBuchungsErfassung& d) { d.bCancel->click(); });
    EXPECT_EQ(easy->OKBtnClick().status, SaveResult::Pending);
    EXPECT_EQ(batchRows(), 0);

    // A composed line whose row cannot be written keeps no cost booking either.
    db().exec(QStringLiteral("CREATE TRIGGER no_rows BEFORE INSERT ON CBUCHUNG BEGIN SELECT RAISE(ABORT, 'full'); END"));
    // The CBUCHUNG trigger above aborts every insert, so the composed row cannot be written. The
    // cost booking and positions made for it must be gone as well.
    distribute({{"100 Production", ""}});
    easy->OKBtnClick();
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN")), 0);
}

TEST_F(CostWindowsTest, TheListDeletesAPostedCostBookingWithItsLinesAndPostings)
{
    rent();
    distribute({{"100 Production", "60.00"}, {"200 Sales", ""}});
    ASSERT_EQ(easy->OKBtnClick().status, SaveResult::Stored);
    // Stapel 0 shows the cost booking is posted, not held in the batch.
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG WHERE Stapel = 0")), 1);

    auto* list = new TKostenBookings(App(), form.get());
    list->show();
    QApplication::processEvents();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Cost bookings"));
    EXPECT_EQ(list->model()->masterCount(), 1);
    // With no current row, Delete only asks for a selection and deletes nothing.
    list->cxGrid1->view()->setCurrentIndex(QModelIndex());
    list->bDelete->click();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please select a cost booking!"));

    list->cxGrid1->setCurrentRow(0);
    // The queued answer says yes to the confirmation that Delete asks for.
    env.ui.confirmAnswers.push_back(true);
    list->bDelete->click();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Do you really want to delete this cost booking?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN")), 0);
    // The list's model drops the deleted booking without being reopened.
    EXPECT_EQ(list->model()->masterCount(), 0);
    list->close();
}

TEST_F(CostWindowsTest, AdvancedWindowEntersCostModeAndColoursTheLines)
{
    easy->close();
    TBookingStapel* adv = App().windows.BookingStapel;
    adv->Init();
    adv->show();
    adv->cxDateEdit1->setText(QStringLiteral("05.03.2026"));
    adv->cbSoll->setCurrentIndex(adv->cbSoll->indexOfText(QStringLiteral("6000 Rent")));
    adv->cbHaben->setCurrentIndex(adv->cbHaben->indexOfText(QStringLiteral("1020 Bank")));
    adv->eBeleg_Nr->setText(QStringLiteral("K-9"));
    adv->eBasisBetrag->setText(QStringLiteral("100.00"));
    // Pending: the advanced window opens no dialog. It switches into cost mode instead, locking
    // the booking grid and the debit combo and showing 100.00 as the net figure to distribute.
    EXPECT_EQ(adv->OKBtnClick().status, SaveResult::Pending);
    EXPECT_FALSE(adv->cxGrid1DBTableView1->isEnabled());
    EXPECT_FALSE(adv->cbSoll->isEnabled());
    EXPECT_EQ(adv->ceNettoKostenBetrag->value(), chf(100));

    adv->cbKostenstelle->setCurrentIndex(adv->cbKostenstelle->indexOfText(QStringLiteral("100 Production")));
    adv->ceBetrag->setText(QStringLiteral("70.00"));
    // 70.00 of 100.00 leaves the lines Open.
    adv->bInsert->click();
    EXPECT_EQ(adv->costGrid()->rowCount(), 1);
    EXPECT_EQ(adv->costs().state, CostLinesState::Open);
    adv->cbKostenstelle->setCurrentIndex(adv->cbKostenstelle->indexOfText(QStringLiteral("200 Sales")));
    adv->ceBetrag->clearValue();
    // An empty amount takes the remaining 30.00. This completes the lines, stores the entry in the
    // batch and unlocks the grid; both positions carry Monat 3 from the 05.03.2026 date.
    adv->bInsert->click();
    EXPECT_EQ(adv->costs().state, CostLinesState::Complete);
    EXPECT_TRUE(adv->cxGrid1DBTableView1->isEnabled());
    EXPECT_EQ(batchRows(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN WHERE Monat = 3")), 2);

    // Selecting the stored row shows its lines; Book batch resets the panel.
    adv->cxGrid1DBTableView1->setCurrentRow(0);
    // Selecting the stored batch row loads its two cost lines back into the panel.
    EXPECT_EQ(adv->costGrid()->rowCount(), 2);
    // Booking the batch clears the cost state, the grid and the reconciliation sum.
    adv->bStapelBuchen->click();
    EXPECT_EQ(adv->costs().state, CostLinesState::None);
    EXPECT_EQ(adv->costGrid()->rowCount(), 0);
    EXPECT_EQ(adv->ceAbstimmSumme->value(), Money());
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(Stapel) FROM KOSTENBUCHUNG")), 0);
    adv->close();
}

}  // namespace
