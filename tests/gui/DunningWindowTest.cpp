/*
 * GUI tests of reminders in the customer open-item window. The first test opens small books filled
 * by a script and checks what opening did to their items and the customer's StatusMahnen icon. The
 * DunningWindow fixture sets MahnTage2 and the texts and costs of two levels. It adds items with a
 * chosen level, selects rows by control-clicking them in the grid, and answers the two modal
 * dialogs in advance. The preview's answer prints the report to a PDF and hands back its text. The
 * tests click bMahnung and check that text and each item's Status_Sign.
 */
#include "core/OpenItemBooks.h"

#include "app/MainForm.h"
#include "books/BooksLifecycle.h"
#include "evaluations/ui/RMStdIndDlg.h"
#include "partners/Dunning.h"
#include "partners/ui/OpenItemTreeModel.h"
#include "partners/ui/OpenItemWindow.h"
#include "platform/ui/DataGrid.h"
#include "support/Controls.h"
#include "support/MainWindowBooks.h"
#include "support/ReportSupport.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

TEST(DunningOpen, OpeningTheBooksEscalatesTheDueItems)
{
    TestEnv env;
    // The lambda fills the books the main window is shown on; the checks below only read back what
    // opening did to those rows.
    auto form = MainWindowOnSmallBooks(env, [] {
        App().UniDBConnection1.execScript(QStringLiteral(
            "UPDATE BUCHHALTUNG SET MahnTage2 = 15;"
            "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, MahnenNach) VALUES (100100, 'Customer', 'CHF', 30);"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Kategorie) VALUES (100100, 'Customer', 6, 0);"
            "INSERT INTO DEBITOREN_OP (OP_Nr, Debitor_Nr, Beleg, Status_Sign, OffenerBetrag, OffenerBasisBetrag, MahnDatum, Mahnstufe)"
            " VALUES (1, 100100, 'R-1', 'A', 1000000, 1000000, '2026-12-01', 0), (2, 100100, 'R-2', 'A', 1000000, 1000000, '2026-12-31', 0);"));
    });
    // On failure the last UI message is printed, so a refused opening shows its reason.
    ASSERT_TRUE(App().BooksOpened) << env.ui.lastMessage().toStdString();
    Connection& db = App().UniDBConnection1;
    // Sign, level and date are joined into one string so one comparison covers all three: item 1
    // went from A at level 0 to M at level 1, and its MahnDatum moved forward by the MahnTage2 of
    // 15 days.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Status_Sign || Mahnstufe || ' ' || MahnDatum FROM DEBITOREN_OP WHERE OP_Nr = 1")).toVariant().toString(),
              QStringLiteral("M1 2026-12-16"));
    // Item 2 keeps sign A and level 0.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Status_Sign || Mahnstufe FROM DEBITOREN_OP WHERE OP_Nr = 2")).toVariant().toString(),
              QStringLiteral("A0"));
    // StatusMahnen stores the icon's bytes, so it is compared with the Due icon's bytes read from
    // the start directory.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT StatusMahnen FROM DEBITOREN")).toVariant().toByteArray(),
              StatusIconBytes(App().StartDir, StatusIcon::Due));
}

namespace {
// Fixture on the open-item books with reminder settings for levels 1 and 2.
class DunningWindow : public OpenItemBooks {
protected:
    void SetUp() override
    {
        OpenItemBooks::SetUp();
        App().AktBuchhaltung.MahnTage2 = 15;
        // The costs of 5 for level 1 and 15 for level 2 add up to the 20.00 a letter shows when
        // one customer has items at both levels.
        App().AktBuchhaltung.Mahnungen[1] = {QStringLiteral("First reminder."), chf(5)};
        App().AktBuchhaltung.Mahnungen[2] = {QStringLiteral("Second reminder."), chf(15)};
    }
    // Adds a customer item dated today with the given sign, M unless told otherwise. A second
    // statement then sets its Mahnstufe and sets MahnDatum to today, because addItem takes no
    // level. Returns the new OP_Nr.
    static int dueItem(int partner, const char* beleg, double amount, int level, const char* sign = "M")
    {
        const int op = addItem(PartnerSide::Customer, partner, QString::fromLatin1(beleg), amount, amount, today(), sign);
        db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET Mahnstufe = :l, MahnDatum = :d WHERE OP_Nr = :n"),
                  {{QStringLiteral("l"), level}, {QStringLiteral("d"), today()}, {QStringLiteral("n"), op}});
        return op;
    }
    // Maps a source index through the grid's proxy and expands the parent so a child row has a
    // visual rect. It then scrolls to the row and control-clicks it, so each call adds to the
    // selection instead of replacing it.
    static void select(TDebitorenOP& w, const QModelIndex& source)
    {
        QTreeView* v = w.cxGrid2->view();
        const QModelIndex i = w.cxGrid2->proxy()->mapFromSource(source);
        // An ASSERT here ends only this helper, not the calling test.
        ASSERT_TRUE(i.isValid());
        if (i.parent().isValid())
            v->expand(i.parent());
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, v->visualRect(i).center());
    }
    // Answers the chooser with OK on "Standard", then the preview by printing it to a PDF.
    void answerChooserAndPreview(QString* text)
    {
        // Answers are registered by dialog name before the click that opens the dialogs. The
        // chooser is shown so that clicking bOK acts on a visible button.
        env.ui.answerModal(QStringLiteral("TRMStdInd"), [](QObject* o) {
            auto* d = qobject_cast<TRMStdInd*>(o);
            EXPECT_NE(d, nullptr);
            d->show();
            QTest::mouseClick(d->bOK, Qt::LeftButton);
            return 1;
        });
        // The text pointer is captured, so the caller's QString must outlive the click that opens
        // the preview. A dialog of another type returns 0 and leaves text unchanged.
        env.ui.answerModal(QStringLiteral("ReportPreview"), [this, text](QObject* o) {
            auto* dlg = qobject_cast<QPrintPreviewDialog*>(o);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return 0;
            const QString pdf = env.root() + QStringLiteral("/preview.pdf");
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageLayout(dlg->printer()->pageLayout());
            // Emitting paintRequested makes the report draw itself onto the PDF printer as the
            // preview would, with the preview's page layout.
            emit dlg->paintRequested(&printer);
            *text = PdfText(pdf);
            return 1;
        });
    }
};
}  // namespace

TEST_F(DunningWindow, ReminderButtonRemindsTheSelectedCustomers)
{
    // Two items of CusCHF at levels 2 and 1, and one of CusEUR that is never selected.
    const int a = dueItem(CusCHF, "INV-1", 400, 2);
    const int b = dueItem(CusCHF, "INV-2", 100, 1);
    const int other = dueItem(CusEUR, "INV-3", 70, 1);
    TDebitorenOP w(App());
    w.ShowVacantPositions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QPushButton* bMahnung = child<QPushButton>(&w, "bMahnung");
    ASSERT_TRUE(bMahnung && bMahnung->isVisible());
    EXPECT_EQ(bMahnung->text(), QStringLiteral("Reminder"));
    EXPECT_FALSE(bMahnung->accessibleName().isEmpty());

    // Closed by its frame: nothing happens.
    env.ui.answerModal(QStringLiteral("TRMStdInd"), [](QObject*) { return 0; });
    // Nothing is selected yet and the chooser returns 0, so item a keeps its sign.
    QTest::mouseClick(bMahnung, Qt::LeftButton);
    EXPECT_EQ(item(PartnerSide::Customer, a)->Status_Sign, QStringLiteral("M"));

    // Selecting the partner row reminds every due item of that customer.
    select(w, w.model().partnerIndex(CusCHF));
    QString text;
    answerChooserAndPreview(&text);
    QTest::mouseClick(bMahnung, Qt::LeftButton);
    // modalNames records each modal in order: the cancelled chooser, then the chooser and preview
    // of the second click.
    EXPECT_EQ(env.ui.modalNames, (QStringList{"TRMStdInd", "TRMStdInd", "ReportPreview"}));
    // 400 + 100 gives the total of 500.00; the costs of level 1 and level 2 give 5 + 15 = 20.00.
    for (const char* s : {"Reminder level 2", "Reminder level 1", "INV-1", "400.00", "INV-2", "100.00", "Total amount", "500.00",
                          "Reminder costs", "20.00", "Total including VAT"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(s))) << s;
    EXPECT_FALSE(text.contains(QStringLiteral("INV-3")));
    // Printed items change from M to G, while the CusEUR item keeps M.
    EXPECT_EQ(item(PartnerSide::Customer, a)->Status_Sign, QStringLiteral("G"));
    EXPECT_EQ(item(PartnerSide::Customer, b)->Status_Sign, QStringLiteral("G"));
    EXPECT_EQ(item(PartnerSide::Customer, other)->Status_Sign, QStringLiteral("M"));
}

TEST_F(DunningWindow, ReminderButtonRemindsTheSelectedItemsOfOneCustomer)
{
    const int a = dueItem(CusCHF, "INV-1", 400, 1);
    const int b = dueItem(CusCHF, "INV-2", 100, 1);
    const int open = dueItem(CusCHF, "INV-9", 50, 0, "A");
    TDebitorenOP w(App());
    w.ShowVacantPositions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Two item rows of one customer are selected; the one with sign A is not due.
    select(w, w.model().itemIndex(a));
    select(w, w.model().itemIndex(open));
    // With item rows selected, customers stays empty and customer names their partner. items lists
    // the selected OP_Nr in selection order, including the item that is not due.
    const ReminderSelection s = w.reminderSelection();
    EXPECT_TRUE(s.customers.empty());
    EXPECT_EQ(s.customer, CusCHF);
    EXPECT_EQ(s.items, (std::vector<int>{a, open}));

    QString text;
    answerChooserAndPreview(&text);
    QTest::mouseClick(child<QPushButton>(&w, "bMahnung"), Qt::LeftButton);
    // Only INV-1 is reminded: INV-2 was not selected and INV-9 is not due, so both keep their
    // signs.
    EXPECT_TRUE(text.contains(QStringLiteral("INV-1")));
    EXPECT_FALSE(text.contains(QStringLiteral("INV-2")));
    EXPECT_FALSE(text.contains(QStringLiteral("INV-9")));
    EXPECT_EQ(item(PartnerSide::Customer, a)->Status_Sign, QStringLiteral("G"));
    EXPECT_EQ(item(PartnerSide::Customer, b)->Status_Sign, QStringLiteral("M"));
    EXPECT_EQ(item(PartnerSide::Customer, open)->Status_Sign, QStringLiteral("A"));
}

TEST_F(DunningWindow, TheLetterGoesToTheCompanyAndGreetsTheContactOnce)
{
    db().exec(QStringLiteral("UPDATE DEBITOREN SET FIRMA = 'Alpha GmbH', Vorname = 'Anna', Name = 'Keller', VName = 'Anna Keller',"
                             " Anrede = 'Ms', Strasse = 'Seestrasse 4', PLZ = '8002', Ort = 'Zurich' WHERE Debitor_Nr = :n"),
              {{QStringLiteral("n"), CusCHF}});
    // The shipped texts of the levels, with their paragraphs.
    ReadReminderTexts(App());
    // Items at two levels for one customer, so one letter carries both level texts.
    dueItem(CusCHF, "INV-1", 400, 1);
    dueItem(CusCHF, "INV-2", 100, 2);
    TDebitorenOP w(App());
    w.ShowVacantPositions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    select(w, w.model().partnerIndex(CusCHF));
    QString text;
    answerChooserAndPreview(&text);
    QTest::mouseClick(child<QPushButton>(&w, "bMahnung"), Qt::LeftButton);

    // Blank lines are dropped and inner spacing is collapsed, so the checks don't depend on how
    // the PDF spaces its text.
    QStringList lines;
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lines << l.simplified();
    // The address: company, contact, street, town, one a line.
    const qsizetype at = lines.indexOf(QStringLiteral("Alpha GmbH"));
    ASSERT_GE(at, 0) << text.toStdString();
    // The four lines that follow the company line, in order.
    EXPECT_EQ(lines.mid(at, 4), (QStringList{"Alpha GmbH", "Anna Keller", "Seestrasse 4", "8002 Zurich"})) << text.toStdString();
    // One greeting with the salutation of the record, one closing, for two levels.
    EXPECT_EQ(lines.count(QStringLiteral("Dear Ms Keller,")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Kind regards")), 1) << text.toStdString();
    // Guards against the surname being added twice to the greeting.
    EXPECT_FALSE(text.contains(QStringLiteral("Ms Keller Keller")));
    // The level texts keep their lines: the title stands on a line of its own.
    EXPECT_TRUE(lines.contains(QStringLiteral("Payment reminder"))) << text.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Second reminder"))) << text.toStdString();
}

TEST_F(DunningWindow, TheSupplierWindowHasNoReminderButton)
{
    TKreditorenOP w(App());
    // The supplier window is built without a bMahnung child.
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("bMahnung")), nullptr);
}
