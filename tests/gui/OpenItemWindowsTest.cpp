/*
 * GUI tests for the suppliers' and customers' open-item windows, which drive them as a user would:
 * mouse clicks on grid rows, key presses and button presses. Each test first writes items and
 * partners into the books through the OpenItemBooks fixture (addItem, db), then builds a
 * TKreditorenOP or TDebitorenOP and calls ShowVacantPositions before touching any control. The
 * tests check results in three places: the window's controls, its tree model and grid (model(),
 * cxGrid2, desk()), and the database rows (item, count). Messages, file choices, confirmations and
 * modal dialogs go through env.ui, so the answers must be queued before the button that asks for
 * them is pressed.
 */
#include "core/LedgerChecks.h"
#include "core/OpenItemBooks.h"

#include "app/MainForm.h"
#include "app/Program.h"
#include "mainwindow/GridLayouts.h"
#include "partners/ui/OpenItemTreeModel.h"
#include "partners/ui/OpenItemWindow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MoneyEdit.h"
#include "support/Controls.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {
// Helpers shared by the tests. An ASSERT inside a helper ends only that helper, not the calling
// test.
class OpenItemWindows : public OpenItemBooks {
protected:
    // Clicks the item's row as a user does: the partner row is opened first.
    static void clickItem(OpenItemWindow& w, int op, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The item row lives under its partner row in a proxied tree, so the source index from the
        // model must be mapped through the proxy before the view can use it.
        QTreeView* v = w.cxGrid2->view();
        const QModelIndex i = w.cxGrid2->proxy()->mapFromSource(w.model().itemIndex(op));
        ASSERT_TRUE(i.isValid()) << op;
        // Expanding the partner row is needed: a collapsed child has no visual rectangle, and the
        // click would land elsewhere.
        v->expand(i.parent());
        // Scrolling puts the row inside the viewport, so the centre of visualRect is a real point
        // on the screen.
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, mods, v->visualRect(i).center());
    }
    static void press(QPushButton* b)
    {
        ASSERT_TRUE(b);
        // The object name in the failure output says which button was disabled.
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Picks the bank whose entry text starts with the number and a space, so that 1020 does not
    // also match an entry starting with 10200. If nothing matches, the current entry stays; if
    // several match, the last one wins.
    static void chooseBank(OpenItemWindow& w, int nr)
    {
        auto* cb = child<QComboBox>(&w, "cbBank");
        for (int i = 0; i < cb->count(); ++i)
            if (cb->itemText(i).startsWith(QString::number(nr) + QLatin1Char(' ')))
                cb->setCurrentIndex(i);
    }
};
}  // namespace

TEST_F(OpenItemWindows, SupplierPaysAnItemAndBooksThePoint)
{
    // The item is 100 open and lies in inPeriod(), which the checks below read as a proposed 98 to
    // pay and 2 as discount.
    const int op = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod());
    TKreditorenOP w(App());
    w.ShowVacantPositions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Suppliers"));
    // The suppliers' window hides this export button; the customers' window shows its own one,
    // bExportExcel.
    EXPECT_FALSE(child<QPushButton>(&w, "bExcelExport")->isVisible());
    EXPECT_EQ(child<QPushButton>(&w, "bReset")->text(), QStringLiteral("Reset/TZ"));

    clickItem(w, op);
    // A plain click selects exactly one item; with one unpaid item, Pay is on and Book is off.
    EXPECT_EQ(w.desk().SelCount, 1);
    EXPECT_TRUE(child<QPushButton>(&w, "bZahlen")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&w, "bBuchen")->isEnabled());
    EXPECT_EQ(child<MoneyEdit>(&w, "eB")->value(), chf(98));
    EXPECT_EQ(child<MoneyEdit>(&w, "eSkonto")->value(), chf(2));
    // The row shows what the selection wrote.
    EXPECT_EQ(w.cxGrid2->footerMoney(QStringLiteral("ZahlBetrag")), chf(98));

    // Pay without a bank: the message.
    press(child<QPushButton>(&w, "bZahlen"));
    // With no bank chosen, Pay only reports the message and changes nothing, so the same press
    // works once a bank is set.
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please select a bank account!"));
    chooseBank(w, 1020);
    press(child<QPushButton>(&w, "bZahlen"));
    // After paying, the item carries status "B" and cannot be paid again. The next click offers
    // Book and Undo instead.
    EXPECT_EQ(item(PartnerSide::Supplier, op)->Status_Sign, QStringLiteral("B"));
    EXPECT_FALSE(child<QPushButton>(&w, "bZahlen")->isEnabled());

    // The point: Book and Undo.
    clickItem(w, op);
    EXPECT_TRUE(child<QPushButton>(&w, "bBuchen")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&w, "bUndo")->isEnabled());
    child<QLineEdit>(&w, "eBeleg_Nr")->setText(QStringLiteral("Z-7"));
    press(child<QPushButton>(&w, "bBuchen"));
    // Booking removes the open item and writes two bookings under the receipt number typed in, and
    // the ledger still balances.
    EXPECT_FALSE(item(PartnerSide::Supplier, op));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'Z-7'")), 2);
    EXPECT_TRUE(LedgerBalances(db()));
    EXPECT_EQ(w.model().itemCount(), 0);

    // Escape closes (hides) the window; it stays for the next command.
    QTest::keyClick(&w, Qt::Key_Escape);
    // The same object is shown again by the next ShowVacantPositions, which is what lets the
    // window stay alive across commands.
    EXPECT_FALSE(w.isVisible());
    w.ShowVacantPositions();
    EXPECT_TRUE(w.isVisible());
}

TEST_F(OpenItemWindows, SupplierUndoRestoresTheItemAndShiftResets)
{
    // Both items lie in pastPeriod(), unlike the first test.
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, pastPeriod());
    const int b = addItem(PartnerSide::Supplier, SupCHF, "R-2", 40, 40, pastPeriod());
    TKreditorenOP w(App());
    w.ShowVacantPositions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    clickItem(w, a);
    chooseBank(w, 1020);
    press(child<QPushButton>(&w, "bZahlen"));
    clickItem(w, a);
    // Undo after Pay brings the item back to status "A" with its full 100 open.
    press(child<QPushButton>(&w, "bUndo"));
    EXPECT_EQ(item(PartnerSide::Supplier, a)->Status_Sign, QStringLiteral("A"));
    EXPECT_EQ(item(PartnerSide::Supplier, a)->OffenerBetrag, chf(100));

    // Two items by Ctrl+click: Offset on, Pay off; Shift+click resets.
    clickItem(w, a);
    // Ctrl+click adds to the selection. Two items enable Offset, and Pay is then off because it
    // needs a single item.
    clickItem(w, b, Qt::ControlModifier);
    EXPECT_EQ(w.desk().SelCount, 2);
    EXPECT_TRUE(child<QPushButton>(&w, "bVerrechnen")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&w, "bZahlen")->isEnabled());
    // Shift+click on an already selected item clears the whole selection, both the desk's count
    // and the view's selected rows.
    clickItem(w, a, Qt::ShiftModifier);
    EXPECT_EQ(w.desk().SelCount, 0);
    EXPECT_TRUE(w.cxGrid2->view()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(OpenItemWindows, CustomerOffsetsDeletesSearchesAndExports)
{
    // A credit of -30 and an invoice of 50 for the same customer; the item in the other currency
    // stays out of the offset.
    const int credit = addItem(PartnerSide::Customer, CusCHF, "G-1", -30, -30, pastPeriod());
    const int inv = addItem(PartnerSide::Customer, CusCHF, "R-<1>", 50, 50, pastPeriod());
    const int other = addItem(PartnerSide::Customer, CusEUR, "R-9", 10, 11, pastPeriod());
    TDebitorenOP w(App());
    w.ShowVacantPositions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Customers"));
    EXPECT_TRUE(child<QPushButton>(&w, "bExportExcel")->isVisible());
    // The customers' window has no Pay button at all, not just a disabled one.
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("bZahlen")), nullptr);

    clickItem(w, credit);
    clickItem(w, inv, Qt::ControlModifier);
    press(child<QPushButton>(&w, "bVerrechnen"));
    EXPECT_FALSE(item(PartnerSide::Customer, credit));
    // Offsetting the -30 credit against the 50 invoice removes the credit and leaves 50 - 30 = 20
    // open on the invoice.
    EXPECT_EQ(item(PartnerSide::Customer, inv)->OffenerBetrag, chf(20));
    EXPECT_EQ(item(PartnerSide::Customer, inv)->Verrechnen, 5);

    // Search focuses the item with that document number.
    child<QLineEdit>(&w, "eSearchReBeleg")->setText(QStringLiteral("R-9"));
    press(child<QPushButton>(&w, "bSearchReBeleg"));
    // The current index of the view belongs to the proxy, so it is mapped back to the source
    // before the model can give the item number.
    EXPECT_EQ(w.model().itemNr(w.cxGrid2->proxy()->mapToSource(w.cxGrid2->view()->currentIndex())), other);

    // Export: every value escaped, into the chosen file with the extension "html".
    QTemporaryDir dir;
    // The answered file name has no extension; the check below finds "items.html", so the export
    // adds it.
    env.ui.fileAnswers = {dir.filePath(QStringLiteral("items"))};
    const QString workingDir = QDir::currentPath();
    press(child<QPushButton>(&w, "bExportExcel"));
    // The export must leave the process's working directory as it found it.
    EXPECT_EQ(QDir::currentPath(), workingDir) << "the export leaves the working directory alone";
    QFile f(dir.filePath(QStringLiteral("items.html")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // The document number "R-<1>" must appear only with its angle brackets escaped as HTML
    // entities.
    EXPECT_TRUE(html.contains(QStringLiteral("R-&lt;1&gt;")));
    EXPECT_FALSE(html.contains(QStringLiteral("R-<1>")));

    // Delete after Yes.
    clickItem(w, inv);
    // The queued Yes answers the confirmation that bDel asks; its text then becomes the last
    // message.
    env.ui.confirmAnswers = {true};
    press(child<QPushButton>(&w, "bDel"));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("You want really delete the vp?"));
    EXPECT_FALSE(item(PartnerSide::Customer, inv));

    // The preview opens as a modal dialog.
    env.ui.answerModal(QStringLiteral("PrintPreview"), [](QObject*) { return 0; });
    press(child<QPushButton>(&w, "cxButton1"));
    EXPECT_TRUE(env.ui.modalNames.contains(QStringLiteral("PrintPreview")));
}

TEST_F(OpenItemWindows, ControlsHaveNamesAndBothLevelsJoinTheLayoutRegistry)
{
    auto sup = std::make_unique<TKreditorenOP>(App());
    auto cus = std::make_unique<TDebitorenOP>(App());
    // Both windows are checked: every named button, line edit, combo box and check box needs an
    // accessible name. Qt's own "qt_" children are skipped.
    for (QWidget* w : {static_cast<QWidget*>(sup.get()), static_cast<QWidget*>(cus.get())})
        for (QWidget* c : w->findChildren<QWidget*>())
            if (!c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")) &&
                (qobject_cast<QPushButton*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
                 qobject_cast<QCheckBox*>(c))) {
                EXPECT_FALSE(c->accessibleName().isEmpty()) << c->objectName().toStdString();
            }
    // Building the two windows registers all four layout files, one per grid level for each side.
    for (const char* f : {"D_OP_La.ini", "D_OP_Lb.ini", "C_OP_La.ini", "C_OP_Lb.ini"})
        EXPECT_TRUE(GridLayouts().isRegistered(QString::fromLatin1(f))) << f;

    // A hidden item column comes back from the item level's file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("C_OP_Lb.ini"));
    sup->cxGrid2->setColumnVisible(QStringLiteral("Text1"), false);
    // The false argument saves and restores the item level; the true argument used below is for
    // the partner level.
    ASSERT_TRUE(sup->saveLevelLayout(file, false));
    sup->cxGrid2->setColumnVisible(QStringLiteral("Text1"), true);
    ASSERT_TRUE(sup->restoreLevelLayout(file, false));
    // Restoring the item level's file hides Text1 again, because that file holds the item columns.
    EXPECT_FALSE(sup->cxGrid2->isColumnVisible(QStringLiteral("Text1")));
    // The partner level's file leaves the item columns alone.
    ASSERT_TRUE(sup->saveLevelLayout(dir.filePath(QStringLiteral("C_OP_La.ini")), true));
    sup->cxGrid2->setColumnVisible(QStringLiteral("Text1"), true);
    ASSERT_TRUE(sup->restoreLevelLayout(dir.filePath(QStringLiteral("C_OP_La.ini")), true));
    // Text1 stays visible because the partner level's file does not touch item columns.
    EXPECT_TRUE(sup->cxGrid2->isColumnVisible(QStringLiteral("Text1")));
    sup.reset();
    // Destroying only the suppliers' window takes C_OP_La.ini off the registry, so the C_ files
    // belong to that window's life.
    EXPECT_FALSE(GridLayouts().isRegistered(QStringLiteral("C_OP_La.ini")));
}

TEST_F(OpenItemWindows, FilterRowFindsItemsByPartnerAndByItemColumns)
{
    addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, pastPeriod());
    addItem(PartnerSide::Supplier, SupEUR, "R-2", 40, 44, pastPeriod());
    TKreditorenOP w(App());
    w.ShowVacantPositions();
    EXPECT_EQ(w.cxGrid2->rowCount(), 2);
    // The Name filter works on the partner rows: "EUR" keeps only the EUR supplier, and the footer
    // sums its single 40 item.
    w.cxGrid2->setFilterText(QStringLiteral("Name"), QStringLiteral("EUR"));
    ASSERT_EQ(w.cxGrid2->rowCount(), 1);
    EXPECT_EQ(w.cxGrid2->footerMoney(QStringLiteral("OffenerBetrag")), chf(40));
    w.cxGrid2->clearFilters();
    // A filter on an item column also leaves one row, with that item's 100 in the footer.
    w.cxGrid2->setFilterText(QStringLiteral("Beleg"), QStringLiteral("R-1"));
    EXPECT_EQ(w.cxGrid2->rowCount(), 1);
    EXPECT_EQ(w.cxGrid2->footerMoney(QStringLiteral("OffenerBetrag")), chf(100));
}

TEST_F(OpenItemWindows, VacantPositionsCommandsShowTheWholeRunWindows)
{
    addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, pastPeriod());
    // Clearing the registry first means only windows created by this program can count; the clear
    // at the end leaves nothing behind for later tests.
    GridLayouts().clear();
    std::unique_ptr<TForm1> program = CreateProgram(App());
    TForm1& form = *program;
    WholeRunWindows& w = App().windows;
    // CreateProgram builds both windows before any command is given.
    ASSERT_TRUE(w.KreditorenOP && w.DebitorenOP);
    form.sbKreditorenClick();
    EXPECT_TRUE(w.KreditorenOP->isVisible());
    EXPECT_EQ(w.KreditorenOP->model().itemCount(), 1);
    EXPECT_FALSE(w.DebitorenOP->isVisible());
    form.sbDebitorenClick();
    EXPECT_TRUE(w.DebitorenOP->isVisible());
    // A second command brings the shown window to the front with fresh rows.
    addItem(PartnerSide::Supplier, SupCHF, "R-2", 10, 10, pastPeriod());
    // A second command on a window already shown reloads its rows, so the item added since then is
    // counted.
    form.sbKreditorenClick();
    EXPECT_EQ(w.KreditorenOP->model().itemCount(), 2);
    EXPECT_TRUE(GridLayouts().isRegistered(QStringLiteral("C_OP_La.ini")));
    GridLayouts().clear();
}

TEST_F(OpenItemWindows, BookNeedsADateAndOpenedPartnersStayOpenAfterPay)
{
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, pastPeriod());
    TKreditorenOP w(App());
    w.ShowVacantPositions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    clickItem(w, a);
    chooseBank(w, 1020);
    press(child<QPushButton>(&w, "bZahlen"));
    const QModelIndex partner = w.cxGrid2->proxy()->mapFromSource(w.model().partnerIndex(SupCHF));
    // Paying reloads the rows, but the partner row the user opened stays expanded.
    EXPECT_TRUE(w.cxGrid2->view()->isExpanded(partner));
    clickItem(w, a);
    // With the booking date cleared, Book refuses with a message. The item keeps status "B" and no
    // booking row is written.
    child<DateEdit>(&w, "cxDateEdit1")->clear();
    press(child<QPushButton>(&w, "bBuchen"));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter the date of the bookings!"));
    EXPECT_EQ(item(PartnerSide::Supplier, a)->Status_Sign, QStringLiteral("B"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG")), 0);
}

// Books written before the status icons became small PNGs hold 32-pixel ICO
// pictures in their item and partner rows; they open and show those pictures
// beside the new ones.
TEST_F(OpenItemWindows, BooksWithTheEarlierIconPicturesShowThem)
{
    const QByteArray fresh = StatusIconBytes(App().StartDir, StatusIcon::Open);
    // The new status picture is a PNG of under 1 KiB, while the earlier ICO built below is over
    // 4000 bytes.
    ASSERT_TRUE(fresh.startsWith("\x89PNG"));
    EXPECT_LT(fresh.size(), 1024);
    QImage old(32, 32, QImage::Format_ARGB32);
    old.fill(QColor(46, 125, 50));
    QByteArray ico;
    QBuffer buffer(&ico);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(old.save(&buffer, "ICO"));
    // The size check makes sure the stored bytes really are the large earlier kind.
    ASSERT_GT(ico.size(), 4000);

    const int early = addItem(PartnerSide::Customer, CusCHF, "R-1", 100, 100, pastPeriod());
    const int late = addItem(PartnerSide::Customer, CusCHF, "R-2", 50, 50, pastPeriod());
    // Only the first item and the partner get the ICO; the second item keeps the picture that
    // addItem gave it.
    db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET Status = :s WHERE OP_Nr = :n"),
              {{QStringLiteral("s"), ico}, {QStringLiteral("n"), early}});
    db().exec(QStringLiteral("UPDATE DEBITOREN SET StatusMahnen = :s WHERE Debitor_Nr = :n"),
              {{QStringLiteral("s"), ico}, {QStringLiteral("n"), CusCHF}});
    TDebitorenOP w(App());
    w.ShowVacantPositions();
    const auto& columns = w.model().columns();
    // Looks up the model's column by name. If no column has that name it returns -1, which gives
    // an invalid index, and the null-image assert then fails.
    auto column = [&](const char* name) {
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c].name == QLatin1String(name))
                return int(c);
        return -1;
    };
    auto picture = [&](const QModelIndex& row, const char* name) {
        const QModelIndex i = w.model().index(row.row(), column(name), row.parent());
        // Draws the decoration at 16 pixels, so both picture formats are compared at the size the
        // grid shows them.
        return w.model().data(i, Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    };
    for (int op : {early, late}) {
        const QImage shown = picture(w.model().itemIndex(op), "Status");
        ASSERT_FALSE(shown.isNull()) << op;
        // A visible pixel in the middle shows that a picture was decoded, whichever format it came
        // from.
        EXPECT_GT(qAlpha(shown.pixel(8, 8)), 0) << op;
    }
    const QImage partner = picture(w.model().partnerIndex(CusCHF), "StatusMahnen");
    ASSERT_FALSE(partner.isNull());
    // The partner's ICO shows its own green fill, so the earlier picture is shown as it was
    // stored.
    EXPECT_EQ(QColor(partner.pixel(8, 8)).rgb(), QColor(46, 125, 50).rgb());
}

TEST_F(OpenItemWindows, TheKeyboardReachesPaymentAndBookingBeforeTheFilterFields)
{
    struct Case {
        PartnerSide side;
        std::vector<const char*> before;  // controls Tab reaches before the first filter field
    } const cases[] = {
        {PartnerSide::Supplier, {"eGesamtZahlBetrag", "bZahlen", "cbBank", "bVerrechnen", "bBuchen", "cxDateEdit1"}},
        {PartnerSide::Customer, {"eGesamtZahlBetrag", "bVerrechnen", "bBuchen", "cxDateEdit1"}},
    };
    for (const Case& c : cases) {
        // Holding either window through the base type puts both sides through the same focus
        // checks.
        std::unique_ptr<OpenItemWindow> w;
        if (c.side == PartnerSide::Supplier)
            w = std::make_unique<TKreditorenOP>(App());
        else
            w = std::make_unique<TDebitorenOP>(App());
        w->ShowVacantPositions();
        // The focus chain from the search field, as Tab walks it.
        QStringList chain;
        QWidget* start = child<QLineEdit>(w.get(), "eSearchReBeleg");
        // Walks the focus chain once round, stopping when it comes back to the search field or
        // runs out.
        for (QWidget* n = start->nextInFocusChain(); n && n != start; n = n->nextInFocusChain())
            chain << n->objectName();
        qsizetype firstFilter = -1;
        for (qsizetype i = 0; i < chain.size() && firstFilter < 0; ++i)
            if (chain[i].startsWith(QStringLiteral("filter_")))
                firstFilter = i;
        // Every expected control must come before the first grid filter field in the Tab order.
        ASSERT_GE(firstFilter, 0);
        for (const char* name : c.before) {
            const qsizetype at = chain.indexOf(QString::fromLatin1(name));
            EXPECT_GE(at, 0) << name;
            // The customers' list has no Pay button or bank box, because its window has neither.
            EXPECT_LT(at, firstFilter) << name;
        }
        w->close();
    }
}

TEST_F(OpenItemWindows, StatusPicturesSayWhatTheyMean)
{
    const int open = addItem(PartnerSide::Customer, CusCHF, QStringLiteral("R-1"), 100, 100, inPeriod());
    const int reminded = addItem(PartnerSide::Customer, CusCHF, QStringLiteral("R-2"), 50, 50, inPeriod(), "G");
    // The stored pictures are set directly, so the accessible texts must come from the picture
    // itself.
    db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET Status = :s WHERE OP_Nr = :n"),
              {{QStringLiteral("s"), StatusIconBytes(App().StartDir, StatusIcon::Reminded)}, {QStringLiteral("n"), reminded}});
    db().exec(QStringLiteral("UPDATE DEBITOREN SET StatusMahnen = :s WHERE Debitor_Nr = :n"),
              {{QStringLiteral("s"), StatusIconBytes(App().StartDir, StatusIcon::Nothing)}, {QStringLiteral("n"), CusCHF}});
    TDebitorenOP w(App());
    w.ShowVacantPositions();
    const OpenItemTreeModel& m = w.model();
    auto said = [&](const QModelIndex& row, const char* column) {
        // Here the column comes from the grid by name, and the row index is moved to that column
        // with siblingAtColumn.
        const int c = w.cxGrid2->columnIndex(QString::fromLatin1(column));
        return row.siblingAtColumn(c).data(Qt::AccessibleTextRole).toString();
    };
    EXPECT_EQ(said(m.itemIndex(open), "Status"), QStringLiteral("open"));
    EXPECT_EQ(said(m.itemIndex(reminded), "Status"), QStringLiteral("reminded"));
    // The Nothing picture on the partner reads as "settled".
    EXPECT_EQ(said(m.partnerIndex(CusCHF), "StatusMahnen"), QStringLiteral("settled"));
}

// Partners go by their company where they have one, as the pickers name them;
// the filter row and the sort on the name column work on that shown name.
TEST_F(OpenItemWindows, PartnersAreShownFilteredAndSortedByTheirCompany)
{
    // Partner 100400 has only blanks as company, so it counts as a person and is named "Bauer
    // Beat".
    db().execScript(QStringLiteral(
        "INSERT INTO DEBITOREN (Debitor_Nr, FIRMA, Vorname, Name, VName, Waehrung, SKONTOSATZ, SKONTOTAGE, MahnenNach) VALUES"
        " (100300, 'Alpha GmbH', 'Anna', 'Keller', 'Anna Keller', 'CHF', 2, 10, 30),"
        " (100400, '  ', 'Beat', 'Bauer', 'Beat Bauer', 'CHF', 2, 10, 30),"
        " (100500, 'Zimmer AG', 'Urs', 'Aebi', 'Urs Aebi', 'CHF', 2, 10, 30);"
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Kategorie) VALUES (100300, 'Alpha GmbH Keller Anna', 6, 0),"
        " (100400, 'Bauer Beat', 6, 0), (100500, 'Zimmer AG Aebi Urs', 6, 0);"));
    for (int nr : {100300, 100400, 100500})
        addItem(PartnerSide::Customer, nr, QStringLiteral("R-%1").arg(nr), 10, 10, pastPeriod());
    addItem(PartnerSide::Customer, CusCHF, "R-1", 10, 10, pastPeriod());
    TDebitorenOP w(App());
    w.ShowVacantPositions();
    // The names in the grid's order, readable when a check fails.
    auto shown = [&] {
        QStringList names;
        // Reads the Name column in the grid's current row order, after any filter and sort.
        for (int r = 0; r < w.cxGrid2->rowCount(); ++r)
            names << w.cxGrid2->value(r, QStringLiteral("Name")).toString();
        return names.join(QStringLiteral(" | ")).toStdString();
    };
    // By number: a company by its company, a person (no company, or blanks only) by last and first name.
    EXPECT_EQ(shown(), "Customer CHF | Customer EUR | Alpha GmbH | Bauer Beat | Zimmer AG");

    struct Case {
        const char* text;
        const char* found;
    } const cases[] = {
        {"Alpha", "Alpha GmbH"},
        {"alpha gm", "Alpha GmbH"},
        {"Bauer", "Bauer Beat"},
        {"Keller", ""},  // the contact of a company is not its shown name
        {"Aebi", ""},
    };
    for (const Case& c : cases) {
        // Each case replaces the Name filter; "alpha gm" shows that matching ignores case and
        // finds text inside the name.
        w.cxGrid2->setFilterText(QStringLiteral("Name"), QString::fromLatin1(c.text));
        EXPECT_EQ(shown(), c.found) << c.text;
    }
    w.cxGrid2->clearFilters();

    // Sorting orders by the shown names, not by the last names behind them.
    w.cxGrid2->sortBy(QStringLiteral("Name"), Qt::AscendingOrder);
    // Sorting goes by the shown name, so "Customer CHF" falls between "Bauer Beat" and "Zimmer
    // AG".
    EXPECT_EQ(shown(), "Alpha GmbH | Bauer Beat | Customer CHF | Customer EUR | Zimmer AG");
    w.cxGrid2->sortBy(QStringLiteral("Name"), Qt::DescendingOrder);
    EXPECT_EQ(shown(), "Zimmer AG | Customer EUR | Customer CHF | Bauer Beat | Alpha GmbH");

    // The export names the partners as the window does.
    QTemporaryDir dir;
    // This answer already ends in ".html", and the file is still written under exactly that name.
    env.ui.fileAnswers = {dir.filePath(QStringLiteral("items.html"))};
    press(child<QPushButton>(&w, "bExportExcel"));
    QFile f(dir.filePath(QStringLiteral("items.html")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Alpha GmbH</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Bauer Beat</td>")));
    // A company's contact person never shows up as a name cell in the export.
    EXPECT_FALSE(html.contains(QStringLiteral("<td>Keller</td>")));

    // The suppliers' window names its partners the same way.
    db().exec(QStringLiteral("UPDATE KREDITOREN SET FIRMA = 'Lieferant AG' WHERE Kreditor_Nr = :n"), {{QStringLiteral("n"), SupEUR}});
    addItem(PartnerSide::Supplier, SupEUR, "R-2", 10, 11, pastPeriod());
    TKreditorenOP s(App());
    s.ShowVacantPositions();
    ASSERT_EQ(s.cxGrid2->rowCount(), 2);
    EXPECT_EQ(s.cxGrid2->value(0, QStringLiteral("Name")).toString(), QStringLiteral("Supplier CHF"));
    EXPECT_EQ(s.cxGrid2->value(1, QStringLiteral("Name")).toString(), QStringLiteral("Lieferant AG"));
    s.cxGrid2->setFilterText(QStringLiteral("Name"), QStringLiteral("Lieferant"));
    ASSERT_EQ(s.cxGrid2->rowCount(), 1);
    EXPECT_EQ(s.cxGrid2->value(0, QStringLiteral("Name")).toString(), QStringLiteral("Lieferant AG"));
}

// The footer sums its columns together; one sum beyond any amount says so and
// leaves the others, and the count of items, standing.
TEST_F(OpenItemWindows, AFooterSumBeyondAnyAmountLeavesTheOtherSumsStanding)
{
    addItem(PartnerSide::Customer, CusCHF, "R-1", 1, 1, pastPeriod());
    addItem(PartnerSide::Customer, CusEUR, "R-2", 1, 1, pastPeriod());
    // There is no WHERE clause, so both items get the huge base amount and a ZahlBetrag of 10000
    // raw.
    db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET OffenerBasisBetrag = 9000000000000000000, ZahlBetrag = 10000"));
    TDebitorenOP w(App());
    w.ShowVacantPositions();
    EXPECT_EQ(w.model().itemCount(), 2);
    // Only the overflowing column shows the message in place of a sum. ZahlBetrag adds up
    // normally: two times 10000 raw gives chf(2).
    EXPECT_EQ(w.cxGrid2->footerText(QStringLiteral("OffenerBasisBetrag")), MoneyTooLargeMessage());
    EXPECT_EQ(w.cxGrid2->footerMoney(QStringLiteral("ZahlBetrag")), chf(2));
    EXPECT_EQ(w.cxGrid2->footerMoney(QStringLiteral("RestBetrag")), Money());
    // One of the items alone has a sum again.
    w.cxGrid2->setFilterText(QStringLiteral("Beleg"), QStringLiteral("R-1"));
    // With one item left, its raw amount fits again and is shown as the sum.
    EXPECT_EQ(w.cxGrid2->footerMoney(QStringLiteral("OffenerBasisBetrag")), Money::fromRaw(9000000000000000000));
    EXPECT_EQ(w.cxGrid2->footerMoney(QStringLiteral("ZahlBetrag")), chf(1));
    // The overflow is only shown in the footer; it never raises a message.
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join(QLatin1Char('\n')).toStdString();
}
