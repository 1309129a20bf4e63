/*
 * Drives the simple window TBookingStapelEasy and the advanced window TBookingStapel through their
 * child widgets, found by object name, the way a user would: typing, picking, clicking and
 * pressing keys. After each step the tests check what the window shows and what landed in the
 * database. The EntryBooks fixture supplies the shared state: App(), the test environment env with
 * its queued dialog answers and recorded messages, db(), chf() amounts and the batchRows() count.
 * Each test builds a window, calls Init() before show(), and only then fills fields, because the
 * account lists and defaults exist only after Init. The checks compare BUCHUNG rows, batch rows
 * and window state.
 */
#include "support/EntryBooks.h"

#include "app/Program.h"
#include "mainwindow/GridLayouts.h"
#include "mainwindow/MainWindowState.h"
#include "platform/AppContext.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "posting/ui/EntryCommands.h"
#include "support/SheetReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// Fixture for every test here; it adds only widget lookup and input helpers to EntryBooks.
class EntryWindowTest : public EntryBooks {
protected:
    template <class T>
    static T* child(QWidget& w, const char* name)
    {
        // The lookup is by exact object name, so renaming a widget in a window breaks every test
        // that uses that name.
        T* c = w.findChild<T*>(QLatin1String(name));
        // A non-fatal check: the failure names the missing widget, and the null pointer still goes
        // back to the caller.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // Fills the entry the way a person would: typing and picking.
    static void type(QWidget& w, const QString& date, const QString& debit, const QString& credit, const QString& beleg,
                     const QString& amount)
    {
        // Fields are set in this order: date, debit, credit, document number, amount, so the
        // amount comes last and the window's derived values see the full entry.
        child<DateEdit>(w, "cxDateEdit1")->setText(date);
        auto* soll = child<AccountCombo>(w, "cbSoll");
        // Picking by display text keeps the test independent of where an account sits in the list.
        soll->setCurrentIndex(soll->indexOfText(debit));
        auto* haben = child<AccountCombo>(w, "cbHaben");
        haben->setCurrentIndex(haben->indexOfText(credit));
        child<QLineEdit>(w, "eBeleg_Nr")->setText(beleg);
        child<MoneyEdit>(w, "eBasisBetrag")->setText(amount);
    }

    static void press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Only a key press is built, with no matching release, which is enough for the windows'
        // shortcut handling tested here.
        QKeyEvent e(QEvent::KeyPress, key, mods);
        // sendEvent delivers synchronously to the given widget whatever has focus, so the key's
        // effect is visible on the next line.
        QApplication::sendEvent(target, &e);
    }
};

// The simple window posts straight away on Save, with no batch step.
TEST_F(EntryWindowTest, SavePostsTheEntryAtOnceAndRefreshesTheMainWindow)
{
    TBookingStapelEasy w(App());
    int refreshed = 0;
    // The refresh callback is set before Init so that every later save can be counted.
    w.setMainWindowRefresh([&] { ++refreshed; });
    w.Init();
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Booking entry"));
    EXPECT_EQ(child<QLabel>(w, "lBasisBetrag")->text(), QStringLiteral("Amount CHF"));
    EXPECT_EQ(child<QLabel>(w, "lStatus")->text(),
              QStringLiteral("Ctrl-r=Recurring Bookings Ctrl-x=Exchange Debit and Credit accounts  F5=Booking Entry"));
    // The default date is the same fixed date that the advanced window returns to after its last
    // row is deleted.
    EXPECT_EQ(child<DateEdit>(w, "cxDateEdit1")->date(), QDate(2026, 12, 16));
    EXPECT_FALSE(child<MoneyEdit>(w, "eFWBetrag")->isVisible());
    EXPECT_TRUE(child<QPushButton>(w, "bSplitBooking")->isVisible());

    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
         QStringLiteral("R-100"), QStringLiteral("108.10"));
    // Picking the two accounts fills in the VAT code; with 108.10 typed, 8.10 of it is shown as
    // VAT.
    EXPECT_EQ(child<AccountCombo>(w, "cbMwSt")->currentText(), QStringLiteral("UN81"));
    EXPECT_EQ(child<MoneyEdit>(w, "ceMwStBetrag")->value(), chf(8.10));
    // The debit account's balance reflects the fixture's bookings for that account.
    EXPECT_EQ(child<MoneyEdit>(w, "ceSaldoSollKonto")->value(), chf(1234.56));

    child<QPushButton>(w, "OKBtn")->click();
    EXPECT_TRUE(env.ui.messages.isEmpty()) << lastMessage().toStdString();
    // Nothing stays in the batch: the simple window posts the entry itself.
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(refreshed, 1);
    // The stored column holds Money's raw integer, so it is compared with chf(108.10).raw() and
    // not with a float.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE Beleg_Nr = 'R-100'")).toVariant().toLongLong(),
              chf(108.10).raw());
    DataGrid* grid = child<DataGrid>(w, "cxGrid1DBTableView1");
    // After a save the grid and the entry fields are empty again, ready for the next entry.
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(child<MoneyEdit>(w, "eBasisBetrag")->value(), Money());
    EXPECT_TRUE(child<AccountCombo>(w, "cbSoll")->currentText().isEmpty());

    // Enter saves too: the next entry is posted as well.
    type(w, QStringLiteral("06.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
         QStringLiteral("R-101"), QStringLiteral("20"));
    // Return in the document field saves just as OK does, and the refresh count rises to 2.
    press(child<QLineEdit>(w, "eBeleg_Nr"), Qt::Key_Return);
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr IN ('R-100', 'R-101')")).toVariant().toInt(), 2);
}

// The advanced window collects entries in the batch, and Book batch then posts them.
TEST_F(EntryWindowTest, BookBatchPostsTheAdvancedBatchWithProgressAndCancel)
{
    TBookingStapel w(App());
    w.Init();
    w.show();
    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
         QStringLiteral("R-100"), QStringLiteral("50"));
    child<QPushButton>(w, "OKBtn")->click();
    // OK in the advanced window only adds a batch row; nothing is posted yet.
    ASSERT_EQ(batchRows(), 1);
    auto* book = child<QPushButton>(w, "bStapelBuchen");
    EXPECT_EQ(book->text(), QStringLiteral("Book batch"));
    book->click();
    EXPECT_EQ(batchRows(), 0);
    EXPECT_EQ(child<DataGrid>(w, "cxGrid1DBTableView1")->rowCount(), 0);

    // A long batch shows its progress; Cancel leaves the rest in the batch.
    db().execScript(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO CBUCHUNG (BelegDatum, Beleg_Nr, Text1, SollKonto_Nr, Soll, HabenKonto_Nr, Haben, BasisBetrag, OPBeleg_Nr) "
        "SELECT '2026-03-06', 'L-' || i, 'Long', 1020, '1020 Bank', 3400, '3400 Revenue from services', 100000, '0' FROM n;"));
    // A zero-delay timer fires only when an event loop runs, so it reaches the progress dialog
    // only while bBookingOutClick is processing events during the posting, and cancels it from
    // inside.
    QTimer::singleShot(0, &w, [&w] {
        auto* dlg = w.findChild<QProgressDialog*>(QStringLiteral("BatchPostingProgress"));
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Book batch"));
        dlg->cancel();
    });
    // The call returns only once posting has stopped, with the count of rows posted and whether it
    // was cancelled.
    const BatchPosting::Result r = w.bBookingOutClick();
    EXPECT_TRUE(r.cancelled);
    // Posting between 1 and 399 rows shows that the cancel landed in the middle and not before or
    // after the run.
    EXPECT_GT(r.posted, 0);
    EXPECT_LT(r.posted, 400);
    // Each row is either posted or still in the batch: for example 150 posted leaves 250 batch
    // rows.
    EXPECT_EQ(batchRows(), 400 - r.posted);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr LIKE 'L-%'")).toVariant().toInt(), r.posted);
    // No document number is both posted and still in the batch, so each posted row left the batch.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM CBUCHUNG c JOIN BUCHUNG b ON b.Beleg_Nr = c.Beleg_Nr")).toVariant().toInt(), 0);
    EXPECT_EQ(child<DataGrid>(w, "cxGrid1DBTableView1")->rowCount(), 400 - r.posted);
}

// The export button writes the batch rows to a spreadsheet file chosen through the file dialog.
TEST_F(EntryWindowTest, ExportExcelWritesTheBatchRows)
{
    TBookingStapel w(App());
    w.Init();
    w.show();
    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
         QStringLiteral("R-200"), QStringLiteral("75.50"));
    child<QPushButton>(w, "OKBtn")->click();
    ASSERT_EQ(batchRows(), 1);
    const QString file = env.root() + QStringLiteral("/Batch.xlsx");
    // Each queued answer is used by the next file dialog; here it returns this path as the chosen
    // file.
    env.ui.fileAnswers.push_back(file);
    child<QPushButton>(w, "cxButton5")->click();
    const auto cells = readSheet(file);
    bool document = false, amount = false;
    // Every cell is scanned, so the check does not depend on which column holds the document
    // number or the amount.
    for (const auto& [ref, c] : cells) {
        document = document || (c.type == QStringLiteral("s") && c.value == QStringLiteral("R-200"));
        amount = amount || (c.type == QStringLiteral("n") && c.value.toDouble() == 75.5);
    }
    // On failure, the message describes cell A2 to help locate the written rows.
    EXPECT_TRUE(document) << describe(cells, QStringLiteral("A2")).toStdString();
    EXPECT_TRUE(amount);
    // Cancelling the file dialog writes nothing.
    QFile::remove(file);
    // An empty answer acts as a cancelled dialog, after which no file may appear.
    env.ui.fileAnswers.push_back(std::nullopt);
    child<QPushButton>(w, "cxButton5")->click();
    EXPECT_FALSE(QFile::exists(file));
}

// A missing amount only marks the field and saves nothing.
TEST_F(EntryWindowTest, MissingAmountIsColouredWithoutAMessage)
{
    TBookingStapelEasy w(App());
    w.Init();
    w.show();
    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
         QStringLiteral("R-100"), QString());
    child<QPushButton>(w, "OKBtn")->click();

    auto* amount = child<MoneyEdit>(w, "eBasisBetrag");
    EXPECT_TRUE(IsMarkedRequired(amount));
    // The field is coloured as well as flagged, while the other fields keep a white background.
    EXPECT_EQ(amount->palette().color(QPalette::Base), QColor(253, 228, 153));
    EXPECT_EQ(child<QLineEdit>(w, "eBeleg_Nr")->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(IsMarkedRequired(child<AccountCombo>(w, "cbSoll")));
    EXPECT_TRUE(env.ui.messages.isEmpty());
    EXPECT_EQ(batchRows(), 0);

    // Closing colours it white again.
    w.close();
    // Closing the window removes the mark from the field.
    EXPECT_FALSE(IsMarkedRequired(amount));
}

// Text that is no amount is never saved as another number: the field shows it
// holds none, keeps the text to be corrected, and Save stops with its message.
TEST_F(EntryWindowTest, AnAmountThatIsNoAmountCannotBeSaved)
{
    // Each malformed amount is refused as it is typed, kept as text, and blocks Save with a
    // message quoting it.
    TBookingStapelEasy w(App());
    w.Init();
    w.show();
    auto* amount = child<MoneyEdit>(w, "eBasisBetrag");
    for (const char* typed : {"12..5", "1,2,3", "1.200.00"}) {
        SCOPED_TRACE(typed);
        type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
             QStringLiteral("R-100"), QString());
        // The amount needs focus so that the typed keys go through the field's own input handling,
        // as a user's would.
        amount->setFocus();
        QTest::keyClicks(amount, QString::fromLatin1(typed));
        EXPECT_TRUE(amount->isEmpty());
        EXPECT_EQ(amount->value(), Money());
        // refusal() holds the reason, which the Save message later repeats after the quoted text.
        EXPECT_FALSE(amount->refusal().isEmpty());
        EXPECT_EQ(amount->palette().color(QPalette::Base), QColor(255, 205, 205));
        child<QLineEdit>(w, "eBeleg_Nr")->setFocus();  // leaving the field keeps the text as typed
        EXPECT_EQ(amount->text(), QString::fromLatin1(typed));

        // Messages are cleared before each save so that exactly one message can be expected per
        // typed value.
        env.ui.messages.clear();
        child<QPushButton>(w, "OKBtn")->click();
        ASSERT_EQ(env.ui.messages.size(), 1);
        EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("\"") + QString::fromLatin1(typed) + QStringLiteral("\" is no amount: ")))
            << lastMessage().toStdString();
        EXPECT_EQ(batchRows(), 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'R-100'")).toVariant().toInt(), 0);
        // The text is cleared so the next typed value starts from an empty field.
        amount->clearValue();
    }
    // Corrected, it saves.
    env.ui.messages.clear();
    // The same field, with valid text, clears the refusal and saves 12.50.
    QTest::keyClicks(amount, QStringLiteral("12.5"));
    EXPECT_TRUE(amount->refusal().isEmpty());
    child<QPushButton>(w, "OKBtn")->click();
    EXPECT_TRUE(env.ui.messages.isEmpty()) << lastMessage().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE Beleg_Nr = 'R-100'")).toVariant().toLongLong(),
              chf(12.50).raw());
}

// Ctrl-X swaps the debit and credit accounts, and Reset clears the whole entry.
TEST_F(EntryWindowTest, ResetAndSwapByKeyboard)
{
    TBookingStapelEasy w(App());
    w.Init();
    w.show();
    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
         QStringLiteral("R-100"), QStringLiteral("50"));
    auto* soll = child<AccountCombo>(w, "cbSoll");
    auto* haben = child<AccountCombo>(w, "cbHaben");
    // The key is sent to the debit combo, so the swap does not depend on which widget has focus.
    press(soll, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(soll->currentText(), QStringLiteral("3400 Revenue from services"));
    EXPECT_EQ(haben->currentText(), QStringLiteral("1020 Bank"));

    child<QPushButton>(w, "bReset")->click();
    EXPECT_EQ(soll->currentIndex(), -1);
    EXPECT_EQ(haben->currentIndex(), -1);
    EXPECT_TRUE(child<QLineEdit>(w, "eBeleg_Nr")->text().isEmpty());
    EXPECT_EQ(child<MoneyEdit>(w, "eBasisBetrag")->value(), Money());
    EXPECT_EQ(child<AccountCombo>(w, "cbMwSt")->currentIndex(), -1);
    // After a reset the open-item number field is disabled until an account enables it again.
    EXPECT_FALSE(child<QLineEdit>(w, "eOPBeleg_Nr")->isEnabled());
}

// Deleting batch rows clears the entry only once the last row is gone.
TEST_F(EntryWindowTest, DeletingTheLastRowStartsTheAdvancedWindowAfresh)
{
    TBookingStapel w(App());
    w.Init();
    w.show();
    // The advanced window's title ends in two spaces, and the test compares it with those spaces.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Booking entry  "));
    EXPECT_EQ(child<QLabel>(w, "lBeleg_Nr")->text(), QStringLiteral("Doc no *"));
    EXPECT_EQ(child<QLabel>(w, "lBookingMethod")->text(), QStringLiteral("Book batch"));
    EXPECT_TRUE(child<MoneyEdit>(w, "eFWBetrag")->isVisible());
    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
         QStringLiteral("B-1"), QStringLiteral("30"));
    child<QPushButton>(w, "OKBtn")->click();
    type(w, QStringLiteral("06.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
         QStringLiteral("B-1"), QStringLiteral("40"));
    child<QPushButton>(w, "OKBtn")->click();
    // Two rows with the same document number are both accepted here.
    ASSERT_EQ(batchRows(), 2);  // the advanced window lets numbers repeat

    DataGrid* grid = child<DataGrid>(w, "cxGrid1DBTableView1");
    grid->setCurrentRow(0);
    child<QPushButton>(w, "bDel")->click();
    EXPECT_EQ(batchRows(), 1);
    // One row remains, so the entry still shows the last debit account typed.
    EXPECT_EQ(child<AccountCombo>(w, "cbSoll")->currentText(), QStringLiteral("1020 Bank"));  // no restart yet

    grid->setCurrentRow(0);
    child<QPushButton>(w, "bDel")->click();
    EXPECT_EQ(batchRows(), 0);
    // The window stays open after the restart; only its fields, date and grid are reset.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(child<AccountCombo>(w, "cbSoll")->currentIndex(), -1);
    EXPECT_TRUE(child<QLineEdit>(w, "eBeleg_Nr")->text().isEmpty());
    EXPECT_EQ(child<DateEdit>(w, "cxDateEdit1")->date(), QDate(2026, 12, 16));
    EXPECT_EQ(grid->rowCount(), 0);
}

// A row entered with the credit split ticked gets a background colour only in the Split column.
TEST_F(EntryWindowTest, ComposedLinesAreHighlightedInTheSplitColumn)
{
    TBookingStapel w(App());
    w.Init();
    w.show();
    // Ticking the distribution refills the account lists: the accounts come after it.
    child<QCheckBox>(w, "cHabenSplit")->click();
    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("3400 Revenue from services"),
         QStringLiteral("D-1"), QStringLiteral("30"));
    // The total split amount is set after the accounts, because the checkbox click refills the
    // account lists.
    child<MoneyEdit>(w, "ceTotalSplitBetrag")->setText(QStringLiteral("100"));
    child<QPushButton>(w, "OKBtn")->click();
    ASSERT_EQ(batchRows(), 1) << lastMessage().toStdString();
    DataGrid* grid = child<DataGrid>(w, "cxGrid1DBTableView1");
    QAbstractItemModel* m = grid->view()->model();
    // The column is found by name, so the check does not depend on the column order.
    const int col = grid->columnIndex(QStringLiteral("Split"));
    ASSERT_GE(col, 0);
    EXPECT_EQ(m->index(0, col).data(Qt::BackgroundRole).value<QColor>(), QColor(208, 253, 200));
    // Other cells of the same row have no background role at all.
    EXPECT_FALSE(m->index(0, grid->columnIndex(QStringLiteral("Beleg_Nr"))).data(Qt::BackgroundRole).isValid());
}

// The main window's commands open an entry window, disable their own controls while it is open,
// and enable them again when it closes.
TEST_F(EntryWindowTest, EntryCommandsOpenTheWindowsAndClosingGivesTheCommandsBack)
{
    TBookingStapelEasy easy(App());
    TBookingStapel advanced(App());
    MainWindowState mw;
    int refreshed = 0;
    EntryWindows windows{mw, easy, advanced, [&] { ++refreshed; }};
    // App().AktBuchhaltung.B is set before each command because the tests after it expect the
    // controls to follow it.
    App().AktBuchhaltung.B = 0;

    Button_NeueBuchung_Click(windows);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(easy.isVisible());
    EXPECT_FALSE(mw.controlEnabled(QStringLiteral("b1Buchung")));
    EXPECT_FALSE(mw.isEnabled(QStringLiteral("ribbonBookingEntry")));
    EXPECT_FALSE(App().AdvancedEntryOpen);
    // A filled debit list shows that the command ran Init on the window it opened.
    EXPECT_GT(easy.entry().cbSoll.count(), 0);  // Init ran
    easy.close();
    EXPECT_TRUE(mw.controlEnabled(QStringLiteral("b1Buchung")));
    EXPECT_TRUE(mw.isEnabled(QStringLiteral("ribbonBookingEntry")));

    App().AktBuchhaltung.B = 1;
    bAdvancedClick(windows);
    EXPECT_EQ(refreshed, 2);
    EXPECT_TRUE(advanced.isVisible());
    EXPECT_TRUE(App().AdvancedEntryOpen);
    EXPECT_FALSE(mw.controlEnabled(QStringLiteral("bAdvanced")));
    EXPECT_FALSE(mw.controlEnabled(QStringLiteral("bComposed")));
    EXPECT_FALSE(mw.isEnabled(QStringLiteral("ribbonAdvancedEntry")));
    advanced.close();
    EXPECT_TRUE(mw.controlEnabled(QStringLiteral("bAdvanced")));
    EXPECT_TRUE(mw.isEnabled(QStringLiteral("ribbonAdvancedEntry")));

    // "Composed " opens the standard window with the composed dialog, without refreshing the page.
    int composed = 0;
    // A counting callback replaces the composed dialog, and it checks that the window is already
    // visible when it is called.
    easy.OpenComposedBooking = [&](TBookingStapelEasy& w) {
        ++composed;
        EXPECT_TRUE(w.isVisible());
    };
    bComposedClick(windows);
    // The composed command opens the window but does not call the refresh, so the count stays 2.
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(composed, 1);
    EXPECT_FALSE(mw.controlEnabled(QStringLiteral("bComposed")));
    easy.close();
    EXPECT_TRUE(mw.controlEnabled(QStringLiteral("bComposed")));  // entry mode 1
}

// Building the two windows, without calling Init, registers their grid layout files.
TEST_F(EntryWindowTest, GridLayoutsAreRegistered)
{
    TBookingStapelEasy easy(App());
    TBookingStapel advanced(App());
    EXPECT_EQ(GridLayouts().isRegistered(QStringLiteral("BookEasy.ini")), true);
    EXPECT_EQ(GridLayouts().isRegistered(QStringLiteral("Booka.ini")), true);
    EXPECT_EQ(GridLayouts().isRegistered(QStringLiteral("Bookb.ini")), true);
    // The advanced window's cost grid is a second grid, distinct from the batch grid.
    EXPECT_EQ(advanced.costGrid()->objectName(), QStringLiteral("cxGridDBTableView1"));
}


// F6 brings the batch grid and its buttons into keyboard focus; F5 from inside the grid returns to
// the date and removes them again.
TEST_F(EntryWindowTest, F5LeavesTheBatchForTheEntryAndF6EntersIt)
{
    TBookingStapel w(App());
    w.Init();
    w.show();
    // Focus changes need an active window, so the window is made active first.
    QApplication::setActiveWindow(&w);
    DataGrid* grid = child<DataGrid>(w, "cxGrid1DBTableView1");
    auto* del = child<QPushButton>(w, "bDel");
    EXPECT_EQ(grid->view()->focusPolicy(), Qt::ClickFocus);  // out of the tab order when shown

    press(child<AccountCombo>(w, "cbSoll"), Qt::Key_F6);
    EXPECT_EQ(grid->view()->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(del->focusPolicy(), Qt::StrongFocus);

    // F5 from the grid's filter row goes back to the date.
    auto* filter = grid->findChild<QLineEdit*>(QStringLiteral("filter_Beleg_Nr"));
    ASSERT_NE(filter, nullptr);
    filter->setFocus(Qt::OtherFocusReason);
    press(filter, Qt::Key_F5);
    EXPECT_TRUE(child<DateEdit>(w, "cxDateEdit1")->hasFocus() ||
                child<DateEdit>(w, "cxDateEdit1")->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(grid->view()->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(del->focusPolicy(), Qt::ClickFocus);
    // The advanced window's status text differs from the simple one's and lists F6 and F7 as well.
    EXPECT_EQ(child<QLabel>(w, "lStatus")->text(),
              QStringLiteral("Ctrl-r=Recurring Bookings Ctrl-x=Exchange debit and credit accounts F5=Booking entry "
                             "F6=Summary account F7=Batch  "));
}


// Short dates take their year from the books, and a date that does not exist stays as typed and
// marked.
TEST_F(EntryWindowTest, ShortDatesTakeTheYearOfTheBooksAndUnreadableOnesStayMarked)
{
    TBookingStapelEasy w(App());
    w.Init();
    w.show();
    auto* date = child<DateEdit>(w, "cxDateEdit1");
    // The focus-out is sent directly because leaving the field is what makes the date editor read
    // its text.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // For example "15.1." and "150126" both give 15 January 2026, and "3.2.26" gives 3 February
    // 2026.
    for (const auto& [typed, expected] : {std::pair{"15.1.", QDate(2026, 1, 15)}, std::pair{"150126", QDate(2026, 1, 15)},
                                          std::pair{"3.2.26", QDate(2026, 2, 3)}}) {
        date->selectAll();
        QTest::keyClicks(date, QString::fromLatin1(typed));
        QApplication::sendEvent(date, &out);
        EXPECT_EQ(w.entry().cxDateEdit1.date, expected) << typed;
        EXPECT_FALSE(IsMarkedRequired(date)) << typed;
    }
    date->selectAll();
    // 31 April does not exist, so the text is kept, the entry date is invalid and the field is
    // marked.
    QTest::keyClicks(date, QStringLiteral("31.04.2025"));
    QApplication::sendEvent(date, &out);
    EXPECT_EQ(date->text(), QStringLiteral("31.04.2025"));
    EXPECT_FALSE(w.entry().cxDateEdit1.date.isValid());
    EXPECT_TRUE(IsMarkedRequired(date));
    // Another change of the entry keeps the text and the mark.
    child<QLineEdit>(w, "eBeleg_Nr")->setText(QStringLiteral("R-9"));
    // Changing other parts of the entry must not overwrite the date text or remove its mark.
    w.entry().setAmount(chf(10));
    EXPECT_EQ(date->text(), QStringLiteral("31.04.2025"));
    EXPECT_TRUE(IsMarkedRequired(date));
    // Saving with an invalid date returns Incomplete and adds no batch row.
    EXPECT_EQ(w.OKBtnClick().status, SaveResult::Incomplete);
    EXPECT_EQ(batchRows(), 0);
}

// The widgets Tab visits from the date field, once round.
QList<QWidget*> tabChain(QWidget& w)
{
    // Object names are compared, so the list collects the widgets Tab visits in the order visited.
    QList<QWidget*> chain;
    QWidget* date = w.findChild<QWidget*>(QStringLiteral("cxDateEdit1"));
    date->setFocus(Qt::OtherFocusReason);
    // At most 80 steps; the loop stops early when focus is lost, returns to the date, or repeats a
    // widget.
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        if (!f || f == date || chain.contains(f))
            break;
        chain << f;
    }
    return chain;
}

// Both windows keep Tab out of the grid and off read-only fields; in the advanced window F6 lets
// Tab reach the grid.
TEST_F(EntryWindowTest, TabSkipsTheBatchAndReadOnlyFieldsUntilF6)
{
    TBookingStapelEasy easy(App());
    TBookingStapel advanced(App());
    for (BatchEntryWindow* w : {static_cast<BatchEntryWindow*>(&easy), static_cast<BatchEntryWindow*>(&advanced)}) {
        w->Init();
        w->show();
        QApplication::setActiveWindow(w);
        // Activation can arrive asynchronously, and Tab does nothing until the window is really
        // active.
        ASSERT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }));
        DataGrid* grid = child<DataGrid>(*w, "cxGrid1DBTableView1");
        QStringList visited;
        for (QWidget* f : tabChain(*w)) {
            visited << f->objectName();
            EXPECT_FALSE(grid->isAncestorOf(f)) << w->objectName().toStdString() << ": " << f->objectName().toStdString();
            auto* line = qobject_cast<QLineEdit*>(f);
            // A line edit reached by Tab must be writable; any other widget type passes this
            // check.
            EXPECT_FALSE(line && line->isReadOnly()) << f->objectName().toStdString();
        }
        EXPECT_TRUE(visited.contains(QStringLiteral("eBeleg_Nr"))) << visited.join(", ").toStdString();
        EXPECT_FALSE(visited.contains(QStringLiteral("eWaehrung")));
        if (w == &advanced) {
            // Only the advanced window is checked after F6: the grid must then appear in the Tab
            // order.
            press(child<AccountCombo>(*w, "cbSoll"), Qt::Key_F6);
            bool reachesGrid = false;
            for (QWidget* f : tabChain(*w))
                reachesGrid = reachesGrid || grid->isAncestorOf(f);
            EXPECT_TRUE(reachesGrid);
        }
        w->close();
    }
}

// Clicking the caption label toggles the direct-booking switch, and the caption text changes with
// it.
TEST_F(EntryWindowTest, ClickingTheDirectModeCaptionTogglesTheSwitch)
{
    TBookingStapel w(App());
    w.Init();
    w.show();
    auto* caption = child<QLabel>(w, "lBookingMethod");
    auto* toggle = child<QCheckBox>(w, "dxToggleSwitch");
    ASSERT_FALSE(toggle->isChecked());
    EXPECT_EQ(caption->text(), QStringLiteral("Book batch"));
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    // The switch's state reaches the entry model as well as the checkbox.
    EXPECT_TRUE(w.entry().dxToggleSwitch.checked);
    EXPECT_EQ(caption->text(), QStringLiteral("Book direct"));
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_FALSE(w.entry().dxToggleSwitch.checked);
    EXPECT_EQ(caption->text(), QStringLiteral("Book batch"));
}
}  // namespace

TEST_F(EntryWindowTest, AnAdvanceShowsNoVatItWillNotBook)
{
    // A customer credited without an open-item number: an advance, which books no VAT.
    // The list of the customer's items that the choice offers is closed without a choice.
    for (int i = 0; i < 4; ++i)
        env.ui.answerModal(QStringLiteral("TGetDOP"), [](QObject*) { return 0; });
    TBookingStapel w(App());
    // Connecting the pickers lets choosing a customer account open the TGetDOP dialog, which the
    // queued answers then close.
    ConnectOpenItemPickers(App(), w);
    w.Init();
    w.show();
    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("10100 Customer CHF"), QStringLiteral("V-1"),
         QStringLiteral("54.05"));
    auto* vat = child<AccountCombo>(w, "cbMwSt");
    vat->setCurrentIndex(vat->indexOfText(QStringLiteral("UN81")));
    auto* shown = child<MoneyEdit>(w, "ceMwStBetrag");
    auto* op = child<QLineEdit>(w, "eOPBeleg_Nr");
    // A customer on the credit side enables the open-item number field, which stays empty here.
    ASSERT_TRUE(op->isEnabled());
    EXPECT_TRUE(op->text().isEmpty());
    EXPECT_EQ(vat->currentText(), QStringLiteral("UN81"));
    // The VAT code stays selected, yet the shown VAT is zero because no item number is given.
    EXPECT_EQ(shown->value(), Money());

    child<QPushButton>(w, "OKBtn")->click();
    child<QPushButton>(w, "bStapelBuchen")->click();
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join('|').toStdString();
    // The posted row carries no VAT amount.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'V-1' AND coalesce(MwSt, 0) = 0")).toVariant().toInt(), 1);
    // No line was posted to account 2200 for this document.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = 'V-1' AND Konto_Nr = 2200")).toVariant().toInt(), 0);
    // The advance waits as a credit of the customer.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OffenerBetrag FROM DEBITOREN_OP WHERE Debitor_Nr = 10100 AND OffenerBetrag < 0")).toVariant().toLongLong(),
              chf(-54.05).raw());
}

// The VAT shown changes with each keystroke in the item number, and what is shown is what the
// batch stores and posting books.
TEST_F(EntryWindowTest, TheAdvancedWindowsVatFollowsTheOpenItemNumber)
{
    // A customer credited through the bank with a code the engine can book there.
    // No item number: an advance, booked without VAT. The number of one of the
    // customer's items: the payment settles it and books no VAT line. A number
    // that names no item: an advance that keeps its code, booked with its VAT.
    for (int i = 0; i < 4; ++i)
        env.ui.answerModal(QStringLiteral("TGetDOP"), [](QObject*) { return 0; });
    TBookingStapel w(App());
    ConnectOpenItemPickers(App(), w);
    w.Init();
    w.show();
    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("10100 Customer CHF"), QStringLiteral("V-2"),
         QStringLiteral("54.05"));
    auto* vat = child<AccountCombo>(w, "cbMwSt");
    vat->setCurrentIndex(vat->indexOfText(QStringLiteral("X77")));
    auto* shown = child<MoneyEdit>(w, "ceMwStBetrag");
    auto* op = child<QLineEdit>(w, "eOPBeleg_Nr");
    ASSERT_TRUE(op->isEnabled());
    EXPECT_EQ(shown->value(), Money());

    op->setFocus();
    QTest::keyClicks(op, QStringLiteral("R-9"));
    // R-9 names no item of this customer, so the amount is treated as an advance and keeps the VAT
    // of code X77.
    EXPECT_EQ(shown->value(), chf(3.86)) << "a number of no item: an advance with its VAT";
    op->clear();
    EXPECT_EQ(shown->value(), Money()) << "the number cleared: an advance without VAT";
    QTest::keyClicks(op, QStringLiteral("R-9"));
    EXPECT_EQ(shown->value(), chf(3.86));
    // Backspace and "2" turn R-9 into R-2, an existing item whose payment books no VAT.
    QTest::keyClick(op, Qt::Key_Backspace);
    QTest::keyClicks(op, QStringLiteral("2"));
    EXPECT_EQ(shown->value(), Money()) << "the number of an item: its payment books no VAT";
    EXPECT_EQ(vat->currentText(), QStringLiteral("X77"));

    // What was shown is what the batch row keeps and the posting books.
    child<QPushButton>(w, "OKBtn")->click();
    type(w, QStringLiteral("05.03.2026"), QStringLiteral("1020 Bank"), QStringLiteral("10100 Customer CHF"), QStringLiteral("V-3"),
         QStringLiteral("54.05"));
    vat->setCurrentIndex(vat->indexOfText(QStringLiteral("X77")));
    op->setText(QStringLiteral("R-9"));
    EXPECT_EQ(shown->value(), chf(3.86));
    child<QPushButton>(w, "OKBtn")->click();
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join('|').toStdString();
    ASSERT_EQ(batchRows(), 2);
    // The document number is passed as a named parameter B instead of being written into the SQL
    // text.
    auto stored = [this](const char* beleg) {
        return db().scalar(QStringLiteral("SELECT MwStBetrag FROM CBUCHUNG WHERE Beleg_Nr = :B"), {{QStringLiteral("B"), QString::fromUtf8(beleg)}})
            .toVariant()
            .toLongLong();
    };
    // The batch rows keep exactly the VAT each entry showed: zero for V-2 and 3.86 for V-3.
    EXPECT_EQ(stored("V-2"), 0);
    EXPECT_EQ(stored("V-3"), chf(3.86).raw());
    child<QPushButton>(w, "bStapelBuchen")->click();
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join('|').toStdString();
    ASSERT_EQ(batchRows(), 0);
    auto booked = [this](const char* beleg) {
        return db().scalar(QStringLiteral("SELECT coalesce(sum(MwSt), 0) FROM BUCHUNG WHERE Beleg_Nr = :B"), {{QStringLiteral("B"), QString::fromUtf8(beleg)}})
            .toVariant()
            .toLongLong();
    };
    // Posting books the same VAT amounts that the batch rows stored.
    EXPECT_EQ(booked("V-2"), 0);
    EXPECT_EQ(booked("V-3"), chf(3.86).raw());
    // The item was paid in part; the number of no item left an advance.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OffenerBetrag FROM DEBITOREN_OP WHERE Debitor_Nr = 10100 AND Beleg = 'R-2'")).toVariant().toLongLong(),
              chf(200.50 - 54.05).raw());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OffenerBetrag FROM DEBITOREN_OP WHERE Debitor_Nr = 10100 AND OffenerBetrag < 0")).toVariant().toLongLong(),
              chf(-54.05).raw());
}

// Typing digits into an account combo picks the matching account from the list the entry model
// also holds.
TEST_F(EntryWindowTest, TypingAnAccountNumberChoosesItFromTheSharedList)
{
    // The combos read the cache's accounts in place; typing still chooses by the reference text.
    TBookingStapel w(App());
    ConnectOpenItemPickers(App(), w);
    w.Init();
    w.show();
    auto* soll = child<AccountCombo>(w, "cbSoll");
    // Both combos use one list, so the widget and the entry model have the same number of
    // accounts.
    EXPECT_EQ(soll->count(), w.entry().cbSoll.count());
    soll->setFocus();
    QTest::keyClicks(soll, QStringLiteral("1020"));
    EXPECT_EQ(soll->currentText(), QStringLiteral("1020 Bank"));
    EXPECT_EQ(w.entry().cbSoll.text(), QStringLiteral("1020 Bank"));
    ASSERT_TRUE(soll->currentAccount());
    // Pointer equality shows that the combo and the entry model refer to the same account object.
    EXPECT_EQ(soll->currentAccount(), w.entry().sollAccount());
    // Queued before the customer is picked, because picking it on the credit side opens the item
    // picker.
    env.ui.answerModal(QStringLiteral("TGetDOP"), [](QObject*) { return 0; });  // the customer's items, none chosen
    auto* haben = child<AccountCombo>(w, "cbHaben");
    haben->setCurrentIndex(haben->indexOfText(QStringLiteral("10100 Customer CHF")));
    // After the pick, the entry model's credit account has PS equal to "D".
    EXPECT_EQ(w.entry().habenAccount()->PS, QStringLiteral("D"));
}
