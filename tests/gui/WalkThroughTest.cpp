#include "app/MainForm.h"
#include "app/Program.h"
#include "mainwindow/GridLayouts.h"
#include "platform/AppContext.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SqlTableModel.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "support/Controls.h"
#include "support/TestBooks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A bookkeeper's first day, end to end through the real main window: new books
// through the ribbon, one booking typed into the standard entry window and
// posted at once, seen in the journal and in the balance sheet, a refusal, and
// the journal still there after the books are opened again.
namespace {

// The picker item a user scrolls to: the account whose reference starts with its number.
int itemStartingWith(const AccountCombo* combo, const QString& prefix)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(prefix))
            return i;
    ADD_FAILURE() << "no item starting with " << prefix.toStdString();
    return -1;
}

// Replaces a field's text by typing, as after selecting it all.
void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QString row(const QString& sql)
{
    SqlValue v = App().UniDBConnection1.scalar(sql);
    return v.isNull() ? QString() : v.toVariant().toString();
}

int batchRows() { return row(QStringLiteral("SELECT COUNT(*) FROM CBUCHUNG")).toInt(); }

class WalkThroughTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = CreateProgram(App());
        form->setExitHook([this] { ++exits; });
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

        easy = App().windows.BookingStapelEasy;
        advanced = App().windows.BookingStapel;
    }
    void TearDown() override { form.reset(); }

    QAction* action(const char* name) { return form->dxRibbon1->action(QString::fromLatin1(name)); }
    QString page() { return form->PageControl1->currentWidget()->objectName(); }

    // The journal as the bookings page lists it: Beleg_Nr, text and amount of each row.
    QStringList journal()
    {
        QStringList rows;
        DataGrid* g = form->dgBuchungen;
        for (int r = 0; r < g->rowCount(); ++r)
            rows << QStringLiteral("%1 %2 %3").arg(g->value(r, QStringLiteral("Beleg_Nr")).toString(),
                                                   g->value(r, QStringLiteral("Text1")).toString(),
                                                   g->moneyValue(r, QStringLiteral("BasisBetrag")).toString());
        return rows;
    }

    // Ctrl+E in the main window, then the entry window in front, as the user sees it.
    void openStandardEntry()
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); }));
        QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(easy->isVisible());
        easy->activateWindow();
        // The window system reports the window active before the application moves its focus there.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == easy; }));
    }

    // The entry as a user makes it: date and texts typed, accounts picked from the lists.
    void typeEntry(const QString& date, const QString& debit, const QString& credit, const QString& beleg,
                   const QString& text, const QString& amount)
    {
        QWidget* w = easy;
        retype(child<DateEdit>(w, "cxDateEdit1"), date);
        auto* soll = child<AccountCombo>(w, "cbSoll");
        soll->setCurrentIndex(itemStartingWith(soll, debit));
        auto* haben = child<AccountCombo>(w, "cbHaben");
        haben->setCurrentIndex(itemStartingWith(haben, credit));
        retype(child<QLineEdit>(w, "eBeleg_Nr"), beleg);
        auto* stammText = child<AccountCombo>(w, "cbStammText");
        retype(stammText->lineEdit(), text);
        auto* betrag = child<MoneyEdit>(w, "eBasisBetrag");
        betrag->setFocus(Qt::TabFocusReason);
        retype(betrag, amount);
    }

    TestEnv env;
    std::unique_ptr<TForm1> form;
    TBookingStapelEasy* easy = nullptr;
    TBookingStapel* advanced = nullptr;
    int exits = 0;
};

TEST_F(WalkThroughTest, NewBooksFirstBookingPostedSeenInJournalAndBalanceSheetAndAfterReopening)
{
    // ---- New books through the ribbon: a name, then the new-books dialog filled in.
    env.ui.inputAnswers.push_back(QStringLiteral("Walk"));
    env.ui.answerModal(QStringLiteral("TNewBH"), [](QObject* o) {
        auto* dlg = qobject_cast<QWidget*>(o);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return int(QDialog::Rejected);
        QTest::keyClicks(child<QLineEdit>(dlg, "eFirma"), QStringLiteral("Walk GmbH"));
        QTest::keyClicks(child<QLineEdit>(dlg, "eStrasse"), QStringLiteral("Marktgasse 7"));
        QTest::keyClicks(child<QLineEdit>(dlg, "ePLZ"), QStringLiteral("3011"));
        QTest::keyClicks(child<QLineEdit>(dlg, "eOrt"), QStringLiteral("Bern"));
        auto* plan = child<QComboBox>(dlg, "cbKontenPlan");
        plan->setCurrentIndex(0);
        auto* land = child<QComboBox>(dlg, "cbLand");
        land->setCurrentIndex(land->findText(QStringLiteral("CH"), Qt::MatchStartsWith));
        retype(child<DateEdit>(dlg, "cxDateEdit1"), QStringLiteral("01.01.2026"));
        retype(child<DateEdit>(dlg, "cxDateEdit2"), QStringLiteral("31.12.2026"));
        auto* basis = child<QComboBox>(dlg, "cbBasisWaehrung");
        basis->setCurrentIndex(basis->findText(QStringLiteral("CHF"), Qt::MatchStartsWith));
        child<QPushButton>(dlg, "bSave")->click();
        return qobject_cast<QDialog*>(dlg)->result();
    });
    action("ribbonNew")->trigger();
    ASSERT_TRUE(env.ui.messages.isEmpty()) << env.ui.lastMessage().toStdString();
    ASSERT_TRUE(env.ui.modalAnswers[QStringLiteral("TNewBH")].empty());
    const QString path = env.paths.inData(QStringLiteral("Walk.db"));
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(form->windowTitle().endsWith(path)) << form->windowTitle().toStdString();
    EXPECT_TRUE(form->dxRibbon1->tabs()->isVisible());
    EXPECT_TRUE(form->dxRibbon1->isTabVisible(QStringLiteral("tabAccounting")));
    EXPECT_EQ(row(QStringLiteral("SELECT Firma FROM BUCHHALTUNG")), QStringLiteral("Walk GmbH"));
    EXPECT_EQ(batchRows(), 0);

    // ---- Ctrl+E: the standard window over the journal; one booking typed and saved with Enter.
    openStandardEntry();
    EXPECT_FALSE(advanced->isVisible());
    EXPECT_FALSE(action("ribbonBookingEntry")->isEnabled());
    QWidget* w = easy;
    typeEntry(QStringLiteral("05.03.2026"), QStringLiteral("1020 "), QStringLiteral("3200 "), QStringLiteral("R-1"),
              QStringLiteral("Sale of goods"), QStringLiteral("108.10"));
    EXPECT_EQ(child<DateEdit>(w, "cxDateEdit1")->date(), QDate(2026, 3, 5));
    EXPECT_TRUE(child<AccountCombo>(w, "cbSoll")->currentText().startsWith(QStringLiteral("1020 Bank")));
    // The revenue account proposes its VAT code, and the tax shows before saving.
    EXPECT_EQ(child<AccountCombo>(w, "cbMwSt")->currentText(), QStringLiteral("UN81"));
    EXPECT_EQ(child<MoneyEdit>(w, "ceMwStBetrag")->value(), Money::fromDouble(8.10));

    auto* betrag = child<MoneyEdit>(w, "eBasisBetrag");
    ASSERT_EQ(QApplication::focusWidget(), betrag);
    QTest::keyClick(betrag, Qt::Key_Return);
    ASSERT_TRUE(env.ui.messages.isEmpty()) << env.ui.lastMessage().toStdString();

    // ---- Posted at once: the batch is empty again, the journal holds the booking.
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(row(QStringLiteral("SELECT BelegDatum || '|' || Beleg_Nr || '|' || Text1 || '|' || SollKonto_Nr || '|' ||"
                                 " HabenKonto_Nr || '|' || MwSt_Code FROM BUCHUNG")),
              QStringLiteral("2026-03-05|R-1|Sale of goods|1020|3200|UN81"));
    EXPECT_EQ(Money::fromRaw(row(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG")).toLongLong()), Money::fromDouble(108.10));
    EXPECT_EQ(Money::fromRaw(row(QStringLiteral("SELECT Netto FROM BUCHUNG")).toLongLong()), Money::fromDouble(100.00));
    EXPECT_EQ(Money::fromRaw(row(QStringLiteral("SELECT MwSt FROM BUCHUNG")).toLongLong()), Money::fromDouble(8.10));
    EXPECT_EQ(row(QStringLiteral("SELECT MwSt_Prozent FROM Mehrwertsteuer_EFirma WHERE Code = 'UN81'")).toDouble(), 8.1);

    DataGrid* grid = child<DataGrid>(w, "cxGrid1DBTableView1");
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(betrag->value(), Money());
    EXPECT_EQ(QApplication::focusWidget(), child<DateEdit>(w, "cxDateEdit1"));  // ready for the next receipt

    // The main window shows the journal page behind the entry window, the new booking on top.
    EXPECT_EQ(page(), QStringLiteral("TopBuchungen"));
    EXPECT_EQ(journal(), QStringList{QStringLiteral("R-1 Sale of goods 108.10")});

    // ---- The balance sheet: the bank holds the receipt, the VAT owed its tax.
    action("ribbonBalanceSheet")->trigger();
    ASSERT_EQ(page(), QStringLiteral("Bilanz"));
    auto* balance = qobject_cast<SqlTableModel*>(form->cxGridBilanzA->sourceModel());
    ASSERT_NE(balance, nullptr);
    QStringList accounts;
    for (int r = 0; r < balance->dataRowCount(); ++r)
        if (Money::fromRaw(balance->rawValue(r, "SALDO").toLongLong()) != Money())
            accounts << balance->rawValue(r, "Konto_Nr").toString() + ":" +
                            Money::fromRaw(balance->rawValue(r, "SALDO").toLongLong()).toString();
    EXPECT_EQ(accounts, (QStringList{"1020:108.10", "2200:8.10"}));
    EXPECT_EQ(row(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 3200")).toLongLong(), Money::fromDouble(100).raw());

    // ---- A refusal: the same account on both sides stores and posts nothing.
    easy->activateWindow();
    typeEntry(QStringLiteral("06.03.2026"), QStringLiteral("1020 "), QStringLiteral("1020 "), QStringLiteral("R-2"),
              QStringLiteral("Wrong"), QStringLiteral("50"));
    QTest::keyClick(betrag, Qt::Key_Return);
    EXPECT_EQ(env.ui.messages, QStringList{QStringLiteral("Debit and credit accounts must be different!")});
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG")).toInt(), 1);

    // ---- Closing the window gives the command back.
    easy->close();
    EXPECT_FALSE(easy->isVisible());
    EXPECT_TRUE(action("ribbonBookingEntry")->isEnabled());

    // ---- The books opened again: the booking is in the journal, the batch is empty.
    env.ui.fileAnswers.push_back(path);
    action("ribbonOpen")->trigger();
    ASSERT_EQ(env.ui.messages.size(), 1) << env.ui.lastMessage().toStdString();
    EXPECT_TRUE(env.ui.fileAnswers.empty());
    EXPECT_TRUE(form->windowTitle().endsWith(path));
    action("ribbonTransactions")->trigger();
    EXPECT_EQ(journal(), QStringList{QStringLiteral("R-1 Sale of goods 108.10")});
    openStandardEntry();
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(betrag->value(), Money());
    easy->close();
    EXPECT_EQ(exits, 0);
}

}  // namespace
