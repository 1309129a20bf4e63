/*
 * These GUI tests drive the master-data windows (booking texts, cost instances, VAT codes,
 * bookkeeping settings and recurring booking templates) over the database seeded by the EntryBooks
 * fixture. Each test checks the rows written and what the entry windows and ribbon then offer.
 * Modal dialogs are handled by answer(): it hands env.ui a callback keyed by the dialog's object
 * name that runs the test's steps on the dialog, so each test calls answer before the click that
 * opens that dialog. Questions are answered through env.ui.confirmAnswers, set before the action
 * that asks, and messages are read back from env.ui.messages and lastMessage afterwards.
 */
#include "app/MainForm.h"
#include "app/Program.h"
#include "books/BooksLifecycle.h"
#include "books/MasterData.h"
#include "books/ui/BHEinstellungenDlg.h"
#include "books/ui/BTexteDlg.h"
#include "books/ui/KostenSTErfassungDlg.h"
#include "books/ui/KostenSTVerwaltungDlg.h"
#include "books/ui/MwStDAErfassungDlg.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MasterDetailModel.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skin.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "posting/ui/RBuchungDlg.h"
#include "posting/ui/RecurringDlg.h"
#include "support/Controls.h"
#include "support/EntryBooks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {
// The old content is selected and deleted before typing, so the text replaces what the field held
// instead of being appended. For example, a field showing "0" becomes "501" rather than "0501".
void type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Runs a single-value query and returns it as int. It is used for COUNT(*) and also to read one
// column, such as an account number.
int count(const QString& sql) { return App().UniDBConnection1.scalar(sql).toVariant().toInt(); }

class MasterDataWindowsTest : public EntryBooks {
protected:
    void SetUp() override
    {
        EntryBooks::SetUp();
        // Account 2200 is renamed and input-tax account 320 is added, so the VAT dialog's combos
        // list the entries "2200 MwSt" and "0320 Vorsteuer" that the VAT test picks by text.
        db().execScript(QStringLiteral("UPDATE KONTO SET Name = 'MwSt' WHERE Konto_Nr = 2200;"
                                       "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, MwSt_Konto) VALUES (320, 'Vorsteuer', 1, 'V');"));
        form = CreateProgram(App());
        form->show();
        // The main window starts without books; these are open already.
        LoadInCS(App());
        LoadInEroeffnungList(App());
    }

    // Answers the named dialog by running steps on it; returns the dialog's result.
    template <class D>
    void answer(const char* name, std::function<void(D&)> steps)
    {
        // If the modal object is not a D, the test records a failure and the callback returns 0
        // without running the steps. The dialog is shown first so that steps such as the isVisible
        // check run on a visible dialog.
        env.ui.answerModal(QString::fromLatin1(name), [steps](QObject* o) {
            auto* d = qobject_cast<D*>(o);
            EXPECT_NE(d, nullptr);
            if (!d)
                return 0;
            d->show();
            steps(*d);
            return d->result();
        });
    }

    // Owned by the fixture for the whole test and passed as parent to the windows the tests open.
    std::unique_ptr<TForm1> form;
};

TEST_F(MasterDataWindowsTest, TextsTypedInBookingTextsAreOfferedByTheEntryWindows)
{
    TBTexte texts(App(), form.get());
    texts.FormShow();
    texts.show();
    // Adds a grid row and opens its line editor, which findChild then locates.
    texts.bInsertClick();
    auto* editor = texts.cxGrid1->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("Rent March"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits what the editor holds once the key is handled.
    QApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Buchungstext WHERE Text = 'Rent March'")), 1);
    // A new row left empty is not written; Cancel edit drops it.
    texts.bInsertClick();
    texts.bCancelEditClick();
    // The grid and the table hold the same number of rows, which shows the cancelled empty row was
    // neither kept nor written.
    EXPECT_EQ(texts.cxGrid1->rowCount(), count(QStringLiteral("SELECT COUNT(*) FROM Buchungstext")));
    texts.bOK->click();

    // Both batch entry windows share the BatchEntryWindow base. Init reloads their text combo, so
    // the new text must appear in each.
    for (BatchEntryWindow* w : {static_cast<BatchEntryWindow*>(App().windows.BookingStapelEasy),
                                static_cast<BatchEntryWindow*>(App().windows.BookingStapel)}) {
        w->Init();
        // The window's object name is streamed so a failure shows which of the two windows lacked
        // the text.
        EXPECT_GE(w->cbStammText->indexOfText(QStringLiteral("Rent March")), 0) << w->objectName().toStdString();
    }

    // Deleting asks first.
    TBTexte again(App(), form.get());
    again.FormShow();
    again.show();
    // The row is found by its text. If several rows match, the last match becomes current.
    for (int r = 0; r < again.cxGrid1->rowCount(); ++r)
        if (again.cxGrid1->item(r, 0)->text() == QLatin1String("Rent March"))
            again.cxGrid1->setCurrentCell(r, 0);
    // The queued true answers the delete question with yes.
    env.ui.confirmAnswers = {true};
    again.bDelete->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Buchungstext WHERE Text = 'Rent March'")), 0);
}

TEST_F(MasterDataWindowsTest, CostInstancesAreRecordedAndDeletedOnlyWithoutPositions)
{
    // A QPointer becomes null if the window is destroyed, for example after close, instead of
    // dangling.
    QPointer<TKostenSTVerwaltung> w = ShowCostInstances(App(), form.get());
    // The first entry is saved with Return, the second with bSave. Choosing "Cost Bearer" puts 501
    // into the KostenTraeger list rather than KostenStellen, as checked below.
    answer<TKostenSTErfassung>("TKostenSTErfassung", [](TKostenSTErfassung& d) {
        type(d.eKS_Nr, QStringLiteral("10"));
        type(d.eKS_Name, QStringLiteral("Workshop"));
        QTest::keyClick(d.eKS_Name, Qt::Key_Return);
        // Ready for the next one.
        EXPECT_EQ(d.eKS_Nr->text(), QStringLiteral("0"));
        type(d.eKS_Nr, QStringLiteral("501"));
        type(d.eKS_Name, QStringLiteral("Project"));
        d.cbType->setCurrentIndex(d.cbType->findText(QStringLiteral("Cost Bearer")));
        d.bSave->click();
        // The same number again: refused and marked.
        type(d.eKS_Nr, QStringLiteral("10"));
        type(d.eKS_Name, QStringLiteral("Again"));
        // Saving number 10 a second time is refused. The message is checked only after the dialog
        // has ended.
        d.bSave->click();
        EXPECT_TRUE(IsMarkedRequired(d.eKS_Nr));
        d.bCancel->click();
    });
    w->bNew->click();
    EXPECT_EQ(env.ui.lastMessage(), kCostNumberExistsMessage);
    auto inList = [](const KostenKontoList& l, int nr) {
        return std::any_of(l.begin(), l.end(), [nr](const KostenKontoPtr& k) { return k->KostenKonto_Nr == nr; });
    };
    EXPECT_TRUE(inList(App().cache()->KostenStellen_KList, 10));
    EXPECT_TRUE(inList(App().cache()->KostenTraeger_KList, 501));
    // Two rows: instance 10 and instance 501.
    ASSERT_EQ(w->cxGrid1->rowCount(), 2);

    // Only batch positions: still refused, although the window does not show them.
    db().execScript(QStringLiteral("INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, Betrag, Stapel) VALUES (10, 40000, 1);"
                                   "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (30, 'Sales', 0);"
                                   "INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, Betrag, BelegDatum, Stapel) VALUES"
                                   " (30, 25000, '2026-02-01', 0), (30, 15000, '2026-03-01', 0), (30, 99000, '2026-03-02', 1);"));
    w->reload();
    ASSERT_EQ(w->cxGrid1->rowCount(), 3);
    // Only positions with Stapel = 0 are summed: 25000 + 15000 = 40000, shown as 4.00. The batch
    // amounts 40000 and 99000 are left out.
    EXPECT_EQ(w->lTotal->text(), QStringLiteral("Total: 4.00"));
    // The positions of an instance are read when it is opened, newest first.
    EXPECT_EQ(w->model()->detailCount(1), 0);
    w->cxGrid1->view()->expand(w->cxGrid1->proxy()->index(1, 0));
    ASSERT_EQ(w->model()->detailCount(1), 2);
    EXPECT_EQ(w->model()->detailValue(1, 0, QStringLiteral("Betrag")).toLongLong(), 15000);
    // Even after expanding, instance 10 in row 0 has no details, because its only position is a
    // batch position.
    w->bExpandClick();
    EXPECT_EQ(w->model()->detailCount(0), 0);
    w->cxGrid1->setCurrentRow(0);
    ASSERT_EQ(w->focusedNumber(), 10);
    // Deleting 10 is refused with the positions message, although its grid shows no positions.
    w->bDelete->click();
    EXPECT_EQ(env.ui.lastMessage(), kCostHasPositionsMessage);
    // Row 2 is 501, which has no positions, so after a yes it is deleted and the grid drops to two
    // rows.
    w->cxGrid1->setCurrentRow(2);
    env.ui.confirmAnswers = {true};
    w->bDelete->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST WHERE KS_Nr = 501")), 0);
    EXPECT_EQ(w->cxGrid1->rowCount(), 2);

    // Closing rebuilds the cache's lists.
    db().exec(QStringLiteral("INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (20, 'Shop', 0)"));
    w->close();
    QApplication::processEvents();
    EXPECT_TRUE(inList(App().cache()->KostenStellen_KList, 20));
    EXPECT_FALSE(inList(App().cache()->KostenTraeger_KList, 501));
}

TEST_F(MasterDataWindowsTest, VatCodesFromTheVatPage)
{
    form->sbMWSTClick();
    answer<TMwStDAErfassung>("TMwStDAErfassung", [](TMwStDAErfassung& d) {
        // A new code starts as plain VAT with the input-tax account combo disabled.
        EXPECT_TRUE(d.rbVat->isChecked());
        EXPECT_FALSE(d.cbVorsteuerKonto->isEnabled());
        type(d.eCode, QStringLiteral("UN77"));
        type(d.eProzent, QStringLiteral("7.7"));
        // The first save lacks an output-tax account. The second is refused because Netto and
        // Skonto are both checked, and the third, with both cleared, writes the row.
        d.bSave->click();  // no account yet
        d.cbUStKonto->setCurrentIndex(d.cbUStKonto->findText(QStringLiteral("2200 MwSt")));
        d.cNetto->setChecked(true);
        d.cSkonto->setChecked(true);
        d.bSave->click();
        d.cSkonto->setChecked(false);
        d.cNetto->setChecked(false);
        d.bSave->click();
    });
    form->bNeuerUStSatz->click();
    // The last two messages, in the order the two refused saves raised them.
    const QStringList shown = env.ui.messages.mid(env.ui.messages.size() - 2);
    EXPECT_EQ(shown, (QStringList{kVatAccountMessage, kVatNetDiscountMessage}));
    // count reads the stored account number here, not a row count.
    EXPECT_EQ(count(QStringLiteral("SELECT USt_Konto_Nr FROM Mehrwertsteuer_EFirma WHERE Code = 'UN77' AND Netto = 0 AND Skonto = 0")), 2200);

    // Update: "VAT minus" changes only the input-tax account.
    int row = -1;
    for (int r = 0; r < form->cxGrid2->rowCount(); ++r)
        if (form->cxGrid2->value(r, QStringLiteral("Code")).toString() == QLatin1String("UN77"))
            row = r;
    ASSERT_GE(row, 0);
    form->cxGrid2->setCurrentRow(row);
    answer<TMwStDAErfassung>("TMwStDAErfassung", [](TMwStDAErfassung& d) {
        EXPECT_EQ(d.eCode->text(), QStringLiteral("UN77"));
        // The percentage is shown with two decimals, so the typed 7.7 comes back as 7.70.
        EXPECT_EQ(d.eProzent->text(), QStringLiteral("7.70"));
        d.rbVatMinus->click();
        EXPECT_FALSE(d.cbUStKonto->isEnabled());
        d.cbVorsteuerKonto->setCurrentIndex(d.cbVorsteuerKonto->findText(QStringLiteral("0320 Vorsteuer")));
        // Return in the dialog saves. The rows checked below confirm the write.
        QTest::keyClick(&d, Qt::Key_Return);
    });
    form->bUpdateUStSatz->click();
    EXPECT_EQ(count(QStringLiteral("SELECT Vorsteuer_Konto_Nr FROM Mehrwertsteuer_EFirma WHERE Code = 'UN77'")), 320);
    // The output-tax account keeps 2200 after the "VAT minus" update.
    EXPECT_EQ(count(QStringLiteral("SELECT USt_Konto_Nr FROM Mehrwertsteuer_EFirma WHERE Code = 'UN77'")), 2200);

    // The window button is Cancel: nothing written.
    answer<TMwStDAErfassung>("TMwStDAErfassung", [](TMwStDAErfassung& d) {
        type(d.eCode, QStringLiteral("ZZ1"));
        // Closing by the window button ends the dialog without saving "ZZ1".
        d.close();
    });
    form->bNeuerUStSatz->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Mehrwertsteuer_EFirma WHERE Code = 'ZZ1'")), 0);

    // The entry windows see the new code when next shown.
    App().windows.BookingStapelEasy->Init();
    EXPECT_GE(App().windows.BookingStapelEasy->cbMwSt->indexOfText(QStringLiteral("UN77")), 0);

    // With no current row, Update shows the select-row message instead of opening the dialog.
    form->cxGrid2->setCurrentRow(-1);
    form->bUpdateUStSatz->click();
    EXPECT_EQ(env.ui.lastMessage(), kVatSelectRowMessage);
    // The VAT page is opened again before the row is searched for, then UN77 is deleted.
    form->sbMWSTClick();
    for (int r = 0; r < form->cxGrid2->rowCount(); ++r)
        if (form->cxGrid2->value(r, QStringLiteral("Code")).toString() == QLatin1String("UN77"))
            form->cxGrid2->setCurrentRow(r);
    form->bDelUStSatz->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Mehrwertsteuer_EFirma WHERE Code = 'UN77'")), 0);
}

TEST_F(MasterDataWindowsTest, SettingsSwitchTheEntryCommandsAndTheGridFonts)
{
    answer<TBH_Einstellungen>("TBH_Einstellungen", [](TBH_Einstellungen& d) {
        // An unreadable closing date is refused on its tab.
        d.cxPageControl1->setCurrentIndex(0);
        // Month 13 makes the date unreadable. The save is refused and the Accounting tab becomes
        // current.
        type(d.dbdateClosing, QStringLiteral("31.13.2026"));
        d.bSaveAll->click();
        EXPECT_EQ(d.cxPageControl1->tabText(d.cxPageControl1->currentIndex()), QStringLiteral("Accounting"));
        type(d.dbdateClosing, QStringLiteral("31.12.2026"));
        // A reminder fee that is no amount stops the save with its message (once 125.00).
        type(d.eMahnkosten[2], QStringLiteral("12..5"));
        d.bSaveAll->click();
        EXPECT_TRUE(d.isVisible());
        // Amounts are stored scaled by 10000 (12.5 is stored as 125000), so 1250000 would mean
        // 125.00 had been saved. The dialog stays open and nothing with that value is written.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHHALTUNG WHERE Mahnkosten2 = 1250000")), 0);
        type(d.eMahnkosten[2], QStringLiteral("12.5"));
        // Advanced entry is chosen so that the ribbon checks below see the advanced entry command
        // shown and the booking entry command hidden.
        d.rbAdvanced->setChecked(true);
        d.cLetters->setChecked(true);
        d.bSaveAll->click();
    });
    form->Buchhaltung2Click();
    EXPECT_TRUE(env.ui.messages.contains(kClosingDateUnreadableMessage));
    EXPECT_FALSE(env.ui.messages.filter(QStringLiteral("\"12..5\" is no amount: ")).isEmpty()) << env.ui.messages.join('\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHHALTUNG WHERE Mahnkosten2 = 125000")), 1);
    EXPECT_TRUE(form->dxRibbon1->action(QStringLiteral("ribbonAdvancedEntry"))->isVisible());
    EXPECT_FALSE(form->dxRibbon1->action(QStringLiteral("ribbonBookingEntry"))->isVisible());
    // The grid font is checked only when FontSizeFor returns a size for this display's DPI.
    if (const std::optional<int> size = FontSizeFor(true, form->logicalDpiY())) {
        EXPECT_EQ(form->dgBuchungen->font().pointSize(), *size);
    }

    // Cancel writes nothing.
    answer<TBH_Einstellungen>("TBH_Einstellungen", [](TBH_Einstellungen& d) {
        EXPECT_TRUE(d.rbAdvanced->isChecked());
        d.rbStandard->setChecked(true);
        d.bAbbrechen->click();
    });
    form->Buchhaltung2Click();
    // Column B still holds 1 from the earlier save, because Cancel wrote nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT B FROM BUCHHALTUNG")), 1);
}

TEST_F(MasterDataWindowsTest, TemplatesAreSavedPickedAndDeleted)
{
    TBookingStapelEasy* easy = App().windows.BookingStapelEasy;
    TBookingStapel* advanced = App().windows.BookingStapel;
    easy->Init();
    easy->show();
    fill(easy->entry(), QStringLiteral("R-7"), 80.0);
    easy->entry().setStammText(QStringLiteral("Rent"));
    easy->entry().selectMwStText(QStringLiteral("X77"));
    // Cancel in the name prompt keeps nothing.
    answer<TRBuchung>("TRBuchung", [](TRBuchung& d) { d.cxButton2->click(); });
    easy->cxButton1->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RBUCHUNG")), 0);
    answer<TRBuchung>("TRBuchung", [](TRBuchung& d) {
        type(d.eBezeichnung, QStringLiteral("Rent"));
        QTest::keyClick(d.eBezeichnung, Qt::Key_Return);
    });
    easy->cxButton1->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RBUCHUNG WHERE Bezeichnung = 'Rent' AND Beleg_Nr = 'R-7'")), 1);
    // The debit account of the saved entry is kept to compare with what the later picks fill in.
    const QString soll = easy->entry().cbSoll.text();

    // Picked by double-click into a fresh entry of the standard window.
    App().AdvancedEntryOpen = false;
    easy->Init();
    // Document number R-8 is set before the pick. It survives the pick, as checked below, while
    // the template's own number is R-7.
    easy->entry().eBeleg_Nr.text = QStringLiteral("R-8");
    auto pick = [this] {
        answer<TRecurring>("TRecurring", [](TRecurring& d) {
            ASSERT_EQ(d.gvRecurring->rowCount(), 1);
            d.gvRecurring->setCurrentRow(0);
            // Emitting rowActivated stands for the double-click that picks the row.
            emit d.gvRecurring->rowActivated();
        });
    };
    pick();
    easy->bOpenRecurring->click();
    EXPECT_EQ(easy->entry().cbSoll.text(), soll);
    // Both the entry data and the visible combo show the picked account.
    EXPECT_EQ(easy->cbSoll->currentText(), soll);
    EXPECT_EQ(easy->entry().eBasisBetrag.value, chf(80));
    EXPECT_EQ(easy->entry().cbStammText.text(), QStringLiteral("Rent"));
    EXPECT_EQ(easy->entry().eBeleg_Nr.text, QStringLiteral("R-8"));

    // After the advanced window was opened last, the pick fills that one.
    App().AdvancedEntryOpen = true;
    advanced->Init();
    easy->Init();
    pick();
    QTest::keyClick(easy->eBeleg_Nr, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(advanced->entry().cbSoll.text(), soll);
    EXPECT_FALSE(easy->entry().cbSoll.selected());
    easy->close();

    // The list deletes after its question.
    answer<TReturnBuchung>("TReturnBuchung", [this](TReturnBuchung& d) {
        ASSERT_EQ(d.cxGrid1->rowCount(), 1);
        d.cxGrid1->setCurrentRow(0);
        // The yes answer is queued inside the steps, before the delete click that asks.
        env.ui.confirmAnswers = {true};
        d.bDelete->click();
        EXPECT_EQ(d.cxGrid1->rowCount(), 0);
        d.bClose->click();
    });
    ShowRecurringList(App(), form.get());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RBUCHUNG")), 0);
}
}  // namespace
