/*
 * Drives the standard and advanced payment-entry windows and the customer and supplier open-item
 * pickers against real books, so that an open-item payment is checked end to end. The fixture
 * posts invoices through the booking engine. A stubbed modal answer stands in for the person at
 * the picker. A test then picks accounts, leaves the open-item field to get the amount proposal,
 * saves, and reads the database tables. The fixture's helpers are meant to be called in that
 * order: pick before the account choice that opens the picker, and leave before the proposal is
 * read. The picker fixture also inserts items directly, so it can check columns, footers, paging
 * and that picking writes nothing.
 */
#include "core/LedgerChecks.h"
#include "support/TestBooks.h"

#include "app/Program.h"
#include "books/ChartCache.h"
#include "data/Keys.h"
#include "ledger/OpenItems.h"
#include "partners/ui/GetDOPDlg.h"
#include "partners/ui/GetKOPDlg.h"
#include "platform/AppContext.h"
#include "platform/IconStore.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Formats.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/MoneyEdit.h"
#include "posting/BuchungsErfassung.h"
#include "posting/RecurringBookings.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {
// Fixed "today" given to TestEnv, so every discount deadline below is measured from one known day.
const QDate kToday(2026, 12, 16);
// Invoices of these days: the ten days of discount end today, ended yesterday, ended long ago.
const QDate kDueToday = kToday.addDays(-10);
const QDate kDueYesterday = kToday.addDays(-11);
// An invoice date so old that both its discount days and its discount day are long past, whichever
// rule a window applies.
const QDate kLongAgo(2026, 10, 1);

// Turns a decimal text into Money by dereferencing the parse result unchecked, so only literal
// amounts that parse are passed.
Money m(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// Books of chart 1 (CHF) with partners that grant 2 % discount for 10 days:
// customers 10001 and 10002, suppliers 20001 and 20003 (CHF) and 20002 (EUR;
// one EUR is worth two CHF). Invoices are posted through the engine, so that
// their items, ledger rows and discount days are the real ones.
class OpenItemEntryTest : public ::testing::Test {
protected:
    // Each test gets fresh books. Partners and exchange rate are inserted before the loaders run,
    // and messages gathered during setup are cleared so a test sees only its own.
    void SetUp() override
    {
        // TestEnv takes kToday, so the window date and every discount check use that day rather
        // than the real clock.
        env = std::make_unique<TestEnv>(kToday);
        env->createBooks(QStringLiteral("OpenItemEntry"));
        // Partner accounts get KONTO rows so they can be chosen in the account lists. The
        // CHF-to-EUR rate of 0.5 is what turns 200.00 EUR into 400.00 CHF in the euro-supplier
        // test.
        db().execScript(QStringLiteral(
            "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SKONTOTAGE, SKONTOSATZ, MahnenNach) VALUES"
            " (10001, 'Muster AG', 'CHF', 10, 2, 30), (10002, 'Zweiter Kunde', 'CHF', 10, 2, 30);"
            "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, SKONTOTAGE, SKONTOSATZ, MahnenNach) VALUES"
            " (20001, 'Lieferant GmbH', 'CHF', 10, 2, 30), (20002, 'Euro Lieferant', 'EUR', 10, 2, 30),"
            " (20003, 'Zweiter Lieferant', 'CHF', 10, 2, 30);"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (10001, 'Muster AG', 6), (10002, 'Zweiter Kunde', 6),"
            " (20001, 'Lieferant GmbH', 6), (20002, 'Euro Lieferant', 6), (20003, 'Zweiter Lieferant', 6);"
            "INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) VALUES ('CHF', 'EUR', 0.5);"));
        LoadInCS(App());
        LoadInEroeffnungList(App());
        env->ui.messages.clear();
    }

    static Connection& db() { return App().UniDBConnection1; }
    // Reads the first column of a one-row query as an int; used for row counts.
    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }
    // Reads a scalar as Money's raw integer, not as a decimal, so the SQL must return a stored
    // amount column or a sum of one.
    static Money money(const QString& sql) { return Money::fromRaw(db().scalar(sql).toVariant().toLongLong()); }

    // A customer's invoice (customer debited, revenue credited) or a supplier's
    // (expense debited, supplier credited), without VAT.
    static void invoice(int partner, const char* beleg, const char* amount, QDate date, const char* foreign = nullptr)
    {
        // A new engine for each invoice, set up with Init and FormShow before post, so no state
        // carries between invoices.
        TBuchungsErfassung engine(App());
        engine.Init();
        engine.FormShow();
        TBuchungsErfassung::Entry e;
        e.BelegDatum = date;
        e.Text = QStringLiteral("Invoice %1").arg(QLatin1String(beleg));
        // Partner numbers below 20000 are customers (10001, 10002), all others suppliers, which
        // decides which side the partner is booked on.
        const bool customer = partner < 20000;
        e.SollKonto_Nr = customer ? partner : 4200;
        e.HabenKonto_Nr = customer ? 3200 : partner;
        e.Beleg_Nr = QLatin1String(beleg);
        e.BasisBetrag = m(amount);
        // The foreign amount is set only for foreign-currency partners. The EUR invoice passes "0"
        // as base and "200.00" here, and the engine derives the 400.00 CHF base.
        if (foreign)
            e.FWBetrag = m(foreign);
        // A failed post stops the calling test through ASSERT, with the engine's message.
        const TBuchungsErfassung::PostResult r = engine.post(e);
        ASSERT_TRUE(r.posted) << r.message.toStdString();
    }

    // The next showing of the picker: the person double-clicks the row of that
    // document number, or closes the picker without a choice (a null text).
    void pick(const char* dialog, const QString& beleg)
    {
        // Registers the answer for the next showing of the named dialog only, so pick must run
        // before the account choice that opens it.
        env->ui.answerModal(QLatin1String(dialog), [beleg](QObject* o) {
            auto* d = dynamic_cast<OpenItemPickerDlg*>(o);
            EXPECT_NE(d, nullptr);
            if (!d)
                return int(QDialog::Rejected);
            // Shown and events processed so the grid has rows and a layout before visualRect is
            // asked for a cell.
            d->show();
            QApplication::processEvents();
            // A null text means "closed without a choice": Escape rejects, and the dialog's own
            // result is handed back.
            if (beleg.isNull()) {
                QTest::keyClick(d, Qt::Key_Escape);
                return d->result();
            }
            DataGrid* grid = d->grid();
            int row = -1;
            // If several rows carry the same number, the last one wins, because row is overwritten
            // on each match.
            for (int i = 0; i < grid->rowCount(); ++i)
                if (grid->value(i, QStringLiteral("Beleg")).toString() == beleg)
                    row = i;
            EXPECT_GE(row, 0) << "no item " << beleg.toStdString() << " in the picker";
            // A missing row is reported and the picker rejected, so the test goes on with an empty
            // choice rather than hanging.
            if (row < 0) {
                d->reject();
                return d->result();
            }
            QTreeView* view = grid->view();
            const QRect cell = view->visualRect(view->model()->index(row, grid->columnIndex(QStringLiteral("Beleg"))));
            // A real double-click at the cell centre, so the dialog's own double-click handling
            // chooses the row.
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            return d->result();
        });
    }

    // Accounts picked from the lists, as a person picks them: debit first.
    static void accounts(BatchEntryWindow& w, const char* debit, const char* credit)
    {
        // Debit is set before credit because choosing a partner account can open the picker, and
        // the order decides which side triggers it.
        w.cbSoll->setCurrentIndex(w.cbSoll->indexOfText(QString::fromUtf8(debit)));
        w.cbHaben->setCurrentIndex(w.cbHaben->indexOfText(QString::fromUtf8(credit)));
        // Both entries must resolve to accounts; a text missing from a list leaves index -1 and
        // stops the test here.
        ASSERT_TRUE(w.entry().sollAccount() && w.entry().habenAccount()) << debit << " / " << credit;
    }

    // Sends FocusOut straight to the field, because the proposal is computed when the open-item
    // field is left, not when its text changes.
    static void leave(QWidget* field)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }

    // The rest of a payment, Save, and in the advanced window "Book batch".
    static void saveAndPost(BatchEntryWindow& w, const char* beleg = "Z-1")
    {
        // The document number is filled last; then OK saves the entry.
        w.eBeleg_Nr->setText(QLatin1String(beleg));
        w.OKBtn->click();
        // Only the advanced window has a batch to book. The tests expect the batch table empty
        // after this in both windows.
        if (auto* advanced = qobject_cast<TBookingStapel*>(&w))
            advanced->bStapelBuchen->click();
    }

    static std::unique_ptr<BatchEntryWindow> window(EntryVariant v)
    {
        std::unique_ptr<BatchEntryWindow> w;
        if (v == EntryVariant::Standard)
            w = std::make_unique<TBookingStapelEasy>(App());
        else
            w = std::make_unique<TBookingStapel>(App());
        // The pickers are connected before Init, so the account choices made afterwards open them.
        ConnectOpenItemPickers(App(), *w);
        w->Init();
        w->show();
        // The entry date is today, which is what the discount deadline is compared with.
        w->cxDateEdit1->setDate(kToday);
        return w;
    }
    static const char* name(EntryVariant v) { return v == EntryVariant::Standard ? "standard" : "advanced"; }

    std::unique_ptr<TestEnv> env;
};

// A customer pays invoice R-1 of 1,000.00: the picker fills the open-item field,
// leaving it proposes the amount, and the posting settles the item exactly,
// with the discount booked only when it was proposed.
TEST_F(OpenItemEntryTest, ACustomerPaymentIsProposedAndSettlesTheItemInBothWindows)
{
    // One payment of invoice R-1 for 1000.00. Each case varies the invoice date, the debit account
    // and the "No Discount" box.
    struct Case {
        const char* name;
        QDate invoiced;
        const char* debit;
        bool noDiscount;
        const char* proposed;
        const char* discount;  // booked on 3800, "0" for none
    };
    // With 2 % discount, the proposal is 1000.00 less 20.00 = 980.00 and 20.00 is booked on 3800.
    // A revenue account as debit, "No Discount", or a discount day already passed each give the
    // full 1000.00 with no discount.
    const Case cases[] = {
        {"discount due today", kDueToday, "1020 Bank", false, "980.00", "20.00"},
        {"No Discount", kDueToday, "1020 Bank", true, "1000.00", "0"},
        {"a revenue account paid", kDueToday, "3200 Revenue from trade goods", false, "1000.00", "0"},
        {"discount date passed", kDueYesterday, "1020 Bank", false, "1000.00", "0"},
    };
    for (EntryVariant v : {EntryVariant::Standard, EntryVariant::Advanced})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name(v)) + ": " + c.name);
            // Items, bookings and ledger rows are wiped so each case starts from a single invoice.
            db().execScript(QStringLiteral("DELETE FROM DEBITOREN_OP; DELETE FROM BUCHUNG; DELETE FROM KONTOPOSITION;"));
            invoice(10001, "R-1", "1000.00", c.invoiced);
            auto w = window(v);
            pick("TGetDOP", QStringLiteral("R-1"));
            accounts(*w, c.debit, "10001 Muster AG");
            EXPECT_EQ(w->eOPBeleg_Nr->text(), QStringLiteral("R-1"));
            // Choosing the item alone fills only the number; the amount appears once the field is
            // left.
            EXPECT_TRUE(w->eBasisBetrag->value().isZero()) << "the picker alone proposes nothing";
            // VAT rate "0" is chosen so the payment books no VAT and the ledger check holds.
            w->cbMwSt->setCurrentIndex(w->cbMwSt->indexOfText(QStringLiteral("0")));
            if (c.noDiscount)
                w->cDiscount->click();
            leave(w->eOPBeleg_Nr);
            EXPECT_EQ(w->eBasisBetrag->value(), m(c.proposed));

            saveAndPost(*w);
            EXPECT_TRUE(env->ui.warnings.isEmpty()) << env->ui.warnings.join(QStringLiteral("; ")).toStdString();
            // Nothing is left waiting in the batch table, so the payment was really posted in both
            // windows.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CBUCHUNG")), 0);
            // The item is gone only when the payment plus any discount equals its 1000.00 exactly.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DEBITOREN_OP")), 0) << "settled exactly";
            EXPECT_EQ(money(QStringLiteral("SELECT coalesce(SUM(BasisBetrag), 0) FROM BUCHUNG WHERE SollKonto_Nr = 3800")),
                      m(c.discount));
            EXPECT_TRUE(LedgerBalances(db()));
            env->ui.messages.clear();
            env->ui.warnings.clear();
        }
}

// The standard window grants the discount until the item's discount day, the
// advanced one until the invoice date plus the customer's discount days.
TEST_F(OpenItemEntryTest, TheAdvancedWindowTakesItsDeadlineFromTheDiscountDays)
{
    struct Case {
        // The item's discount day is moved away from invoice date + 10, so the two windows' rules
        // give different answers.
        const char* SkontoDatum;  // moved away from invoice date + 10 days
        const char* standard;
        const char* advanced;
    };
    // First case: the invoice is dated ten days back, so invoice + 10 days is today and the
    // advanced window grants 980.00, while the discount day was moved to the day before and the
    // standard window proposes 1000.00. Second case: the invoice is long past its ten days
    // (advanced 1000.00), but the discount day lies after today (standard 980.00).
    const Case cases[] = {{"2026-12-15", "1000.00", "980.00"}, {"2026-12-31", "980.00", "1000.00"}};
    int n = 0;
    for (const Case& c : cases) {
        const QString beleg = QStringLiteral("R-%1").arg(++n);
        // The invoice date is chosen from the case's discount-day text, tying each case to the
        // dates described above.
        invoice(10001, beleg.toLatin1().constData(), "1000.00", c.SkontoDatum == QLatin1String("2026-12-15") ? kDueToday : kLongAgo);
        // Matched by document number, so only this case's item gets the changed discount day.
        db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET SkontoDatum = :D WHERE Beleg = :B"),
                  {{QStringLiteral("D"), QString::fromLatin1(c.SkontoDatum)}, {QStringLiteral("B"), beleg}});
        for (EntryVariant v : {EntryVariant::Standard, EntryVariant::Advanced}) {
            SCOPED_TRACE(std::string(name(v)) + ", discount day " + c.SkontoDatum);
            auto w = window(v);
            pick("TGetDOP", beleg);
            accounts(*w, "1020 Bank", "10001 Muster AG");
            leave(w->eOPBeleg_Nr);
            EXPECT_EQ(w->eBasisBetrag->value(), m(v == EntryVariant::Standard ? c.standard : c.advanced));
        }
    }
}

// A supplier in EUR is paid in EUR: the proposal is the item's foreign amount,
// in the foreign-amount field; the amount field keeps what it had.
TEST_F(OpenItemEntryTest, AEuroSupplierItemProposesItsForeignAmount)
{
    // Base amount "0" and foreign 200.00: the engine derives the 400.00 CHF base at two CHF per
    // EUR, as the next line checks.
    invoice(20002, "E-1", "0", kLongAgo, "200.00");
    ASSERT_EQ(money(QStringLiteral("SELECT OffenerBasisBetrag FROM KREDITOREN_OP WHERE Beleg = 'E-1'")), m("400.00"));
    for (EntryVariant v : {EntryVariant::Standard, EntryVariant::Advanced}) {
        SCOPED_TRACE(name(v));
        auto w = window(v);
        pick("TGetKOP", QStringLiteral("E-1"));
        accounts(*w, "20002 Euro Lieferant", "1020 Bank");
        leave(w->eOPBeleg_Nr);
        // The proposal lands in the foreign-amount field as the EUR open amount (200.00), not as
        // the 400.00 CHF base.
        EXPECT_EQ(w->entry().eFWBetrag.value, m("200.00"));
        EXPECT_TRUE(w->eBasisBetrag->value().isZero());
    }
}

// An item reduced by credits is paid less its discount until its discount day,
// "No Discount" or not.
TEST_F(OpenItemEntryTest, AnOffsetItemIsProposedLessItsDiscountEvenWithNoDiscount)
{
    invoice(10001, "R-1", "400.00", kDueToday);
    // Marks every customer item as offset by credits.
    db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET Verrechnen = 5"));
    for (EntryVariant v : {EntryVariant::Standard, EntryVariant::Advanced}) {
        SCOPED_TRACE(name(v));
        auto w = window(v);
        pick("TGetDOP", QStringLiteral("R-1"));
        accounts(*w, "1020 Bank", "10001 Muster AG");
        leave(w->eOPBeleg_Nr);
        // 400.00 less 2 % discount (8.00) gives 392.00, while the discount day is still today.
        EXPECT_EQ(w->eBasisBetrag->value(), m("392.00"));
        w->cDiscount->click();
        // Unlike an ordinary item, where "No Discount" restores the full amount, the offset item
        // keeps 392.00.
        EXPECT_EQ(w->eBasisBetrag->value(), m("392.00")) << "No Discount leaves an offset item's proposal";
        EXPECT_TRUE(w->entry().DebiVerrechnet);
    }
}

// The advanced window lists what happened to the item: its invoice and a
// payment still waiting in the batch, negated.
TEST_F(OpenItemEntryTest, TheHistoryShowsTheInvoiceAndABatchPayment)
{
    invoice(10001, "R-1", "1000.00", kDueToday);
    auto w = window(EntryVariant::Advanced);
    auto* advanced = static_cast<TBookingStapel*>(w.get());
    pick("TGetDOP", QStringLiteral("R-1"));
    accounts(*w, "1020 Bank", "10001 Muster AG");
    leave(w->eOPBeleg_Nr);
    ASSERT_EQ(w->eBasisBetrag->value(), m("980.00"));
    // Before any payment, the history's first row is the invoice's 1000.00 and its second row has
    // no amount.
    EXPECT_EQ(advanced->gOPView->item(0, 2)->text(), FormatMoney(m("1000.00")));
    EXPECT_TRUE(advanced->gOPView->item(1, 2)->text().isEmpty());
    w->eBeleg_Nr->setText(QStringLiteral("Z-1"));
    // OK alone stores the payment in the batch (CBUCHUNG) without booking it, so it counts as
    // waiting.
    w->OKBtn->click();
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CBUCHUNG WHERE OPBeleg_Nr = 'R-1'")), 1);

    // The next payment of the same item shows the first one waiting.
    leave(w->eOPBeleg_Nr);
    const OpenItemPanel& panel = w->entry().gOPView;
    // Two rows are filled with data, while records is padded to at least MinRecords and the grid
    // shows every record.
    ASSERT_EQ(panel.filled, 2);
    EXPECT_GE(panel.records.size(), size_t(OpenItemPanel::MinRecords));
    EXPECT_EQ(panel.records[0].amount, m("1000.00"));
    // The waiting payment of 980.00 shows negated, reducing the invoice's 1000.00.
    EXPECT_EQ(panel.records[1].amount, m("-980.00"));
    EXPECT_EQ(advanced->gOPView->rowCount(), int(panel.records.size()));
    EXPECT_EQ(advanced->gOPView->item(0, 0)->text(), kDueToday.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(advanced->gOPView->item(1, 2)->text(), FormatMoney(m("-980.00")));
    EXPECT_TRUE(advanced->gOPView->item(1, 1)->text().isEmpty()) << "VP DOCUMENT NO stays empty";
}

// Two suppliers each sent an invoice "1001": the payment of one settles that
// one's item and never moves to the other's.
TEST_F(OpenItemEntryTest, TwoSuppliersWithTheSameInvoiceNumberKeepTheirOwnItems)
{
    for (EntryVariant v : {EntryVariant::Standard, EntryVariant::Advanced}) {
        SCOPED_TRACE(name(v));
        // Supplier items and bookings are cleared so each window starts with just the two "1001"
        // invoices.
        db().execScript(QStringLiteral("DELETE FROM KREDITOREN_OP; DELETE FROM BUCHUNG; DELETE FROM KONTOPOSITION;"));
        invoice(20001, "1001", "300.00", kLongAgo);
        invoice(20003, "1001", "700.00", kLongAgo);
        auto w = window(v);
        // The picker opens when supplier 20003 is chosen as debit. If both items were listed, pick
        // would take the last row carrying "1001".
        pick("TGetKOP", QStringLiteral("1001"));
        accounts(*w, "20003 Zweiter Lieferant", "1020 Bank");
        leave(w->eOPBeleg_Nr);
        EXPECT_EQ(w->cbSoll->currentText(), QStringLiteral("20003 Zweiter Lieferant"));
        // 700.00 is the second supplier's invoice; a proposal of 300.00 would mean the other
        // supplier's item had been used.
        EXPECT_EQ(w->eBasisBetrag->value(), m("700.00"));
        saveAndPost(*w);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KREDITOREN_OP WHERE Kreditor_Nr = 20003")), 0);
        // The first supplier's 300.00 item stays open and untouched.
        EXPECT_EQ(money(QStringLiteral("SELECT OffenerBetrag FROM KREDITOREN_OP WHERE Kreditor_Nr = 20001")), m("300.00"));
        EXPECT_TRUE(LedgerBalances(db()));
    }
}

// What a person may get wrong leaves the entry as it was.
TEST_F(OpenItemEntryTest, AnUnknownNumberOrNoChoiceLeavesTheEntry)
{
    invoice(10001, "R-1", "1000.00", kDueToday);
    for (EntryVariant v : {EntryVariant::Standard, EntryVariant::Advanced}) {
        SCOPED_TRACE(name(v));
        auto w = window(v);
        // The picker is closed without a choice, so the field stays empty and editable.
        pick("TGetDOP", QString());
        accounts(*w, "1020 Bank", "10001 Muster AG");
        EXPECT_TRUE(w->eOPBeleg_Nr->text().isEmpty()) << "closed without a choice";
        EXPECT_TRUE(w->eOPBeleg_Nr->isEnabled());

        // A number no item carries proposes nothing.
        w->eBasisBetrag->setText(QStringLiteral("123.45"));
        w->eOPBeleg_Nr->setText(QStringLiteral("X-9"));
        leave(w->eOPBeleg_Nr);
        EXPECT_EQ(w->eBasisBetrag->value(), m("123.45"));
        // An unknown number also leaves the chosen credit account alone.
        EXPECT_EQ(w->cbHaben->currentText(), QStringLiteral("10001 Muster AG"));

        // Another customer chosen, the picker closed: the number typed stays.
        pick("TGetDOP", QString());
        w->cbHaben->setCurrentIndex(w->cbHaben->indexOfText(QStringLiteral("10002 Zweiter Kunde")));
        EXPECT_EQ(w->eOPBeleg_Nr->text(), QStringLiteral("X-9"));
    }

    // The standard window stores no payment without its open item.
    auto w = window(EntryVariant::Standard);
    pick("TGetDOP", QString());
    accounts(*w, "1020 Bank", "10001 Muster AG");
    w->eBeleg_Nr->setText(QStringLiteral("Z-1"));
    w->eBasisBetrag->setText(QStringLiteral("50"));
    const int bookings = count(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG"));
    // OKBtnClick is called directly to get the save result, which a button click would not return.
    const SaveResult r = w->OKBtnClick();
    EXPECT_EQ(r.status, SaveResult::Incomplete);
    // The standard window reports the open-item field as required and missing; the counts before
    // and after show nothing was booked or batched.
    EXPECT_TRUE(w->entry().requiredMissing.contains(QStringLiteral("eOPBeleg_Nr")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG")), bookings);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CBUCHUNG")), 0);
}

// The picker opens once for each choice of accounts, also when Ctrl+X swaps
// them or a template fills both.
TEST_F(OpenItemEntryTest, ThePickerOpensOncePerChoice)
{
    invoice(10001, "R-1", "1000.00", kDueToday);
    auto w = window(EntryVariant::Standard);
    // A customer as debit and the bank as credit is an invoice, not a payment, so no picker opens.
    accounts(*w, "10001 Muster AG", "1020 Bank");  // an invoice: no picker
    EXPECT_EQ(env->ui.modalNames.count(QStringLiteral("TGetDOP")), 0);
    pick("TGetDOP", QStringLiteral("R-1"));
    // Ctrl+X on the debit list swaps debit and credit; with the customer now credit, the picker
    // opens once.
    QKeyEvent swap(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
    QApplication::sendEvent(w->cbSoll, &swap);
    EXPECT_EQ(w->cbHaben->currentText(), QStringLiteral("10001 Muster AG"));
    EXPECT_EQ(env->ui.modalNames.count(QStringLiteral("TGetDOP")), 1);
    // The swap's single showing chose R-1, so the number filled in is that one.
    EXPECT_EQ(w->eOPBeleg_Nr->text(), QStringLiteral("R-1"));

    // A template filling a bank debit and another customer's credit in one step.
    RecurringTemplate t;
    t.Soll = QStringLiteral("1020 Bank");
    t.Haben = QStringLiteral("10002 Zweiter Kunde");
    t.BasisBetrag = m("10.00");
    pick("TGetDOP", QString());
    ApplyRecurringTemplate(w->entry(), t);
    // Only the customer picker opened for the template, and just once more; the supplier picker
    // never opened.
    EXPECT_EQ(env->ui.modalNames.count(QStringLiteral("TGetDOP")), 2);
    EXPECT_EQ(env->ui.modalNames.count(QStringLiteral("TGetKOP")), 0);
}

// ---------------------------------------------------------------- the pickers

class OpenItemPickerTest : public OpenItemEntryTest {
protected:
    // Inserts a picker row directly, bypassing the engine, with the same value in base and foreign
    // columns and fixed dates. Status "M" gets the due picture and any other sign the open one.
    static void item(PartnerSide side, int partner, const char* beleg, const char* status, const char* open,
                     const char* discount, const char* pay, const char* rest)
    {
        OpenItem it;
        // The item number comes from GetNextID on the side's table, so numbers do not clash with
        // existing items.
        it.OP_Nr = GetNextID(db(), side == PartnerSide::Customer ? QStringLiteral("DEBITOREN_OP") : QStringLiteral("KREDITOREN_OP"));
        it.Partner_Nr = partner;
        it.Beleg = QLatin1String(beleg);
        it.BelegDatum = QDate(2026, 11, 2);
        it.Text1 = QStringLiteral("Item %1").arg(QLatin1String(beleg));
        it.Status_Sign = QLatin1String(status);
        it.Status = StatusIconBytes(App().StartDir, QLatin1String(status) == "M" ? StatusIcon::Due : StatusIcon::Open);
        it.OffenerBetrag = it.OffenerBasisBetrag = m(open);
        it.SkontoBetrag = it.SkontoBasisBetrag = m(discount);
        it.ZahlBetrag = it.ZahlBasisBetrag = m(pay);
        it.RestBetrag = it.RestBasisBetrag = m(rest);
        it.SkontoDatum = QDate(2026, 11, 12);
        it.MahnDatum = QDate(2026, 12, 2);
        it.Mahnstufe = 1;
        it.MwSt_Konto_Nr = 2200;
        InsertOpenItem(db(), side, it);
    }

    // SHA-256 of the whole book file. Comparing it before and after proves the pickers wrote
    // nothing to disk.
    static QByteArray fileHash()
    {
        QFile f(App().AktBuchhaltung.DBPath);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // Header captions in on-screen order, skipping hidden columns, so the check covers what a
    // person sees.
    static QStringList captions(DataGrid* grid)
    {
        QStringList out;
        QHeaderView* h = grid->view()->header();
        for (int v = 0; v < h->count(); ++v) {
            const int c = h->logicalIndex(v);
            if (!h->isSectionHidden(c))
                out << grid->view()->model()->headerData(c, Qt::Horizontal).toString();
        }
        return out;
    }

    // Customer 10001 gets three items (R-1, P-1 and R-2), customer 10002 one, and supplier 20001
    // one, so the filters have rows to keep and rows to drop.
    void SetUp() override
    {
        OpenItemEntryTest::SetUp();
        item(PartnerSide::Customer, 10001, "R-1", "A", "1000.00", "20.00", "980.00", "0");
        item(PartnerSide::Customer, 10002, "R-9", "A", "55.00", "0", "0", "0");
        item(PartnerSide::Customer, 10001, "P-1", "B", "300.00", "6.00", "294.00", "0");
        item(PartnerSide::Customer, 10001, "R-2", "M", "-40.50", "0", "0", "12.25");
        item(PartnerSide::Supplier, 20001, "K-1", "A", "75.00", "1.50", "73.50", "0");
    }
};

TEST_F(OpenItemPickerTest, ThePickersListOnlyTheirPartnersItemsAndChangeNothing)
{
    const QByteArray before = fileHash();
    {
        // The picker is built and filtered by hand rather than through a window, so its own table
        // and grid are checked directly.
        TGetDOP d(App());
        d.tableDebitor.setFilter(QStringLiteral("Debitor_Nr = :N"), {{QStringLiteral("N"), 10001}});
        d.openTable();
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Vacant Positions (Please double click on the row you want book out)"));
        // "empty" is the picker's number while nothing has been chosen.
        EXPECT_EQ(d.actVP_No, QStringLiteral("empty"));
        DataGrid* g = d.gDOPDBTableView;
        // Only 10001's three items are listed, not 10002's R-9.
        ASSERT_EQ(g->rowCount(), 3);
        // In the order of the items' numbers, payment points and items due for a reminder too.
        EXPECT_EQ(g->value(0, QStringLiteral("Beleg")).toString(), QStringLiteral("R-1"));
        EXPECT_EQ(g->value(1, QStringLiteral("Beleg")).toString(), QStringLiteral("P-1"));
        EXPECT_EQ(g->value(2, QStringLiteral("Beleg")).toString(), QStringLiteral("R-2"));
        EXPECT_EQ(captions(g), (QStringList{"DATE", "DOCUMENT NO", "STATUS", "TEXT1", "OUTSTANDING BALANCE", "DISCOUNT AMOUNT",
                                            "PAY AMOUNT", "REMAINING AMOUNT", "SKONTODATUM", "REMINDER DATE",
                                            "REMINDER LEVEL", "VAT ACCOUNT NO"}));
        EXPECT_EQ(g->view()->selectionBehavior(), QAbstractItemView::SelectRows);
        // The status shows as its picture, not as bytes.
        const QModelIndex status = g->view()->model()->index(0, g->columnIndex(QStringLiteral("Status")));
        EXPECT_FALSE(status.data(Qt::DecorationRole).value<QIcon>().isNull());
        // The status bytes are shown only as an icon; the display text stays empty.
        EXPECT_TRUE(status.data(Qt::DisplayRole).toString().isEmpty());
        const QModelIndex amount = g->view()->model()->index(0, g->columnIndex(QStringLiteral("OffenerBasisBetrag")));
        EXPECT_EQ(amount.data(Qt::DisplayRole).toString(), FormatMoney(m("1000.00")));
        // Each footer sums its column.
        const std::pair<const char*, const char*> sums[] = {
            {"OffenerBasisBetrag", "1259.50"}, {"SkontoBetrag", "26.00"}, {"ZahlBetrag", "1274.00"}, {"RestBetrag", "12.25"}};
        // Footer sums over R-1, P-1 and R-2: 1000.00 + 300.00 - 40.50 = 1259.50; 20.00 + 6.00 =
        // 26.00; 980.00 + 294.00 = 1274.00; rest 12.25. Each is checked against the rows' sum, the
        // footer's value and its formatted text.
        for (const auto& [column, sum] : sums) {
            Money shown;
            for (int r = 0; r < g->rowCount(); ++r)
                shown += g->moneyValue(r, QLatin1String(column));
            EXPECT_EQ(shown, m(sum)) << column;
            EXPECT_EQ(g->footerMoney(QLatin1String(column)), shown) << column;
            EXPECT_EQ(g->footerText(QLatin1String(column)), FormatMoney(shown)) << column;
        }
        // Closed without a double-click while a row is focused: nothing chosen.
        g->setCurrentRow(1);
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.actVP_No, QStringLiteral("empty"));
    }
    {
        TGetKOP d(App());
        d.tableCreditor.setFilter(QStringLiteral("Kreditor_Nr = :N"), {{QStringLiteral("N"), 20001}});
        d.openTable();
        d.show();
        QApplication::processEvents();
        DataGrid* g = d.gKOPDBTableView;
        ASSERT_EQ(g->rowCount(), 1);
        EXPECT_EQ(captions(g), (QStringList{"DATE", "DOCUMENT", "STATUS", "TEXT", "OUTSTANDING BALANCE", "DISCOUNT AMOUNT",
                                            "PAY AMOUNT", "REMAINING AMOUNT", "DISCOUNT DATE", "REMINDER DATE",
                                            "REMINDER LEVEL", "VAT ACCOUNT NO"}));
        // The supplier picker selects single cells, unlike the customer picker's whole rows, but a
        // double-click still chooses the row.
        EXPECT_EQ(g->view()->selectionBehavior(), QAbstractItemView::SelectItems);
        // A double-click on a cell chooses its row.
        QTreeView* view = g->view();
        const QRect cell = view->visualRect(view->model()->index(0, g->columnIndex(QStringLiteral("Text1"))));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(d.actVP_No, QStringLiteral("K-1"));
        // Choosing closes the picker as accepted.
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(fileHash(), before) << "the pickers only read";
}

TEST_F(OpenItemPickerTest, ADoubleClickOnAnEmptyListGivesAnEmptyNumber)
{
    TGetDOP d(App());
    // 19999 has no items, so the list is empty and the footer shows zero.
    d.tableDebitor.setFilter(QStringLiteral("Debitor_Nr = :N"), {{QStringLiteral("N"), 19999}});
    d.openTable();
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.gDOPDBTableView->rowCount(), 0);
    EXPECT_EQ(d.gDOPDBTableView->footerText(QStringLiteral("OffenerBasisBetrag")), FormatMoney(Money()));
    // A double-click on empty space still closes the picker, with a null number rather than the
    // "empty" text.
    QTest::mouseDClick(d.gDOPDBTableView->view()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(d.actVP_No, QString());
    EXPECT_FALSE(d.isVisible());
}

// A partner with many items: the picker reads the first page, not every row,
// and its footer still sums them all.
TEST_F(OpenItemPickerTest, APartnerWithManyItemsIsReadAPageAtATime)
{
    // Adds 600 items for customer 10002 next to its R-9, each with raw amount 10000.
    db().execScript(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, OffenerBasisBetrag, OffenerBetrag) "
        "SELECT 10002, 'M-' || i, 10000, 10000 FROM n;"));
    TGetDOP d(App());
    d.tableDebitor.setFilter(QStringLiteral("Debitor_Nr = :N"), {{QStringLiteral("N"), 10002}});
    d.openTable();
    // Fewer than all 601 rows are read into the grid, while the count of matching rows, taken in
    // SQL, is all 601.
    EXPECT_LT(d.DSDebitor->masterCount(), 601);
    EXPECT_EQ(d.DSDebitor->matchingCount(), 601);
    // 55.00 for R-9 plus 600 × 1.00 gives 655.00, so each raw 10000 reads as 1.00, and the footer
    // sums rows never read.
    EXPECT_EQ(d.gDOPDBTableView->footerMoney(QStringLiteral("OffenerBasisBetrag")), m("655.00"));
}
}  // namespace
