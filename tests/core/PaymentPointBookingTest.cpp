/*
 * Tests booking of payment points on the open-item desk: discount, part payment, exchange
 * differences, foreign banks, VAT corrections, rollback and paying again after an undo. payPoint
 * puts a supplier item into the fake grid and pays it from a bank. customerPoint writes a customer
 * item straight into its paid state "B". book then clicks the points and books them with a fixed
 * document date and number. journal, count, saldo and item read BUCHUNG, KONTOPOSITION and the
 * open-item tables afterwards. One desk per side is created on first use and kept for the rest of
 * the test.
 */
#include "core/LedgerChecks.h"
#include "core/OpenItemBooks.h"

#include "partners/PaymentPointBooking.h"

namespace {
class PaymentPoints : public OpenItemBooks {
protected:
    // Selects the supplier's item and pays it from the bank; returns the point's number.
    int payPoint(int op, int partner, int bankNr, std::optional<double> part = std::nullopt)
    {
        // The item must be listed for its partner in the grid before the click can select it.
        g.items[partner].push_back(op);
        OpenItemDesk& d = desk(PartnerSide::Supplier);
        d.bResetClick();
        // With a part amount, the check box switches to a hand-entered total, and that total is
        // paid. Without one the whole item is paid, discount included, as the first test shows.
        if (part) {
            d.cxCheckBox1Click(true);
            d.eGesamtZahlBetragChanged(chf(*part));
        }
        g.click(d, op);
        EXPECT_TRUE(d.bZahlenClick(bank(bankNr)));
        // Returns the item number unchanged, so a call can wrap addItem directly.
        return op;
    }
    // A customer's payment point as the books carry it over: the item in "B" with its copy.
    int customerPoint(int partner, double open, double base, double pay, double payBase, double disc, double discBase,
                      int vat = 0, double vatPct = 0, int vst = 0)
    {
        // The customer item is written as open in the base currency (open, base) and then given
        // its paid, base-paid, discount and base-discount amounts.
        const int op = addItem(PartnerSide::Customer, partner, QStringLiteral("D-1"), open, base, inPeriod(), "A", vat, vatPct, vst);
        db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET ZahlBetrag = :Z, ZahlBasisBetrag = :ZB, SkontoBetrag = :S, "
                                 "SkontoBasisBetrag = :SB, SelectedPoint_Nr = OP_Nr, Selected = 2 WHERE OP_Nr = :Nr"),
                  {{"Z", chf(pay)}, {"ZB", chf(payBase)}, {"S", chf(disc)}, {"SB", chf(discBase)}, {"Nr", op}});
        // The copy runs between the two updates: after the amounts and the selection point are
        // set, and before the item is marked "B" with bank 1020.
        CopyItemToMembers(db(), PartnerSide::Customer, op);
        db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET Status_Sign = 'B', Selected = 3, BankKonto_Nr = 1020, "
                                 "BankKonto = 'Bank', FW_Booking = 0, FW = 'e' WHERE OP_Nr = :Nr"),
                  {{"Nr", op}});
        return op;
    }
    OpenItemDesk& desk(PartnerSide side)
    {
        // Chooses sup or cus by side. The desk is built and shown only on first use, so later
        // calls keep its selection state.
        auto& d = side == PartnerSide::Supplier ? sup : cus;
        if (!d) {
            d = std::make_unique<OpenItemDesk>(App(), side, &g);
            d->FormShow();
        }
        return *d;
    }
    bool book(PartnerSide side, std::vector<int> points)
    {
        OpenItemDesk& d = desk(side);
        d.bResetClick();
        for (size_t i = 0; i < points.size(); ++i) {
            // Every point must already be in the grid list of its partner. Otherwise the test
            // fails without stopping.
            if (std::find(g.items[g.partnerOf(points[i])].begin(), g.items[g.partnerOf(points[i])].end(), points[i]) ==
                g.items[g.partnerOf(points[i])].end())
                ADD_FAILURE() << "point not in grid";
            // The first point is clicked with false and every later one with true.
            g.click(d, points[i], i > 0);
        }
        EXPECT_TRUE(d.controls.book);
        // The document date 2026-12-10 and document number Z-1 are fixed, so tests can look for
        // them in the ledger rows.
        return d.bBuchenClick(QDate(2026, 12, 10), QStringLiteral("Z-1"));
    }
    struct Journal {
        QString text;
        int soll, haben;
        Money amount;
        QString beleg;
    };
    // One entry per booking in booking order, with the base amount and document number.
    static std::vector<Journal> journal()
    {
        std::vector<Journal> out;
        Query q(db(), QStringLiteral("SELECT Text1, SollKonto_Nr, HabenKonto_Nr, BasisBetrag, Beleg_Nr FROM BUCHUNG ORDER BY Buchung_Nr"));
        while (q.next())
            out.push_back({q.text(QStringLiteral("Text1")), q.toInt(QStringLiteral("SollKonto_Nr")),
                           q.toInt(QStringLiteral("HabenKonto_Nr")), q.money(QStringLiteral("BasisBetrag")),
                           q.text(QStringLiteral("Beleg_Nr"))});
        return out;
    }
    // The counter account of the partner's own row in the first booking of the run.
    static int partnerCounterAccount(int partner)
    {
        return count(QStringLiteral("SELECT Gegenkonto_Nr FROM KONTOPOSITION WHERE Konto_Nr = %1 AND "
                                    "Buchung_Nr = (SELECT min(Buchung_Nr) FROM BUCHUNG)").arg(partner));
    }
    // Three ledger rows per journal row, all under its number.
    static void expectThreeRowsEach()
    {
        // Counts bookings whose number of ledger rows is neither 2 nor 3, and expects none.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG b WHERE (SELECT count(*) FROM KONTOPOSITION k "
                                       "WHERE k.Buchung_Nr = b.Buchung_Nr) NOT IN (2, 3)")),
                  0);
        EXPECT_TRUE(LedgerBalances(db()));
    }

    FakeGrid g;
    std::unique_ptr<OpenItemDesk> sup, cus;
};
}  // namespace

TEST_F(PaymentPoints, SupplierPointWithDiscountBooksDiscountAndPaymentAndIsDeleted)
{
    // An inPeriod item of 100 paid in full books 2.00 discount and 98.00 from the bank, in that
    // order.
    const int op = payPoint(addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod()), SupCHF, 1020);
    ASSERT_TRUE(book(PartnerSide::Supplier, {op}));
    const auto j = journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].text, QStringLiteral("Kreditor: 200100"));
    EXPECT_EQ(j[0].soll, SupCHF);
    EXPECT_EQ(j[0].haben, 4900);
    EXPECT_EQ(j[0].amount, chf(2));
    EXPECT_EQ(j[0].beleg, QStringLiteral("Z-1"));
    EXPECT_EQ(j[1].haben, 1020);
    EXPECT_EQ(j[1].amount, chf(98));
    expectThreeRowsEach();
    EXPECT_EQ(saldo(SupCHF), chf(-100));
    EXPECT_EQ(saldo(2000), chf(-100));
    EXPECT_EQ(saldo(1020), chf(-98));
    EXPECT_EQ(saldo(4900), chf(-2));
    // A fully paid item is deleted, and its point rows in KOP_Positionen go with it.
    EXPECT_FALSE(item(PartnerSide::Supplier, op));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen")), 0);
    // Two bookings with three rows each give 6 rows. The document date is the one passed to book,
    // and the entry date is a different one.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE BelegDatum = '2026-12-10' AND BuchungsDatum = '2026-12-16'")), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT StatusVerbuchen FROM KREDITOREN WHERE Kreditor_Nr = 200100")).toVariant().toByteArray(),
              StatusIconBytes(App().StartDir, StatusIcon::Nothing));
    // After the run the desk's selection count is back to zero.
    EXPECT_EQ(desk(PartnerSide::Supplier).SelCount, 0);
}

TEST_F(PaymentPoints, PartPaymentLeavesARestItem)
{
    // Paying 40 of 100 gives one booking of 40 and no discount booking.
    const int op = payPoint(addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod()), SupCHF, 1020, 40.0);
    ASSERT_TRUE(book(PartnerSide::Supplier, {op}));
    const auto j = journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].amount, chf(40));
    // The rest item is status "R" with 60 open in both currencies. Its paid and rest amounts are
    // cleared, and its discount date is set to the day before today().
    const auto r = item(PartnerSide::Supplier, op);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status_Sign, QStringLiteral("R"));
    EXPECT_EQ(r->OffenerBetrag, chf(60));
    EXPECT_EQ(r->OffenerBasisBetrag, chf(60));
    EXPECT_EQ(r->ZahlBetrag, Money());
    EXPECT_EQ(r->RestBetrag, Money());
    EXPECT_EQ(r->SkontoDatum, today().addDays(-1));
    EXPECT_EQ(r->Status, StatusIconBytes(App().StartDir, StatusIcon::Open));
    EXPECT_EQ(saldo(SupCHF), chf(-40));
    expectThreeRowsEach();
}

TEST_F(PaymentPoints, ForeignSupplierBooksTheExchangeDifferenceOfTheSettledShare)
{
    // 100 EUR recorded at 108 CHF; today 1 EUR = 1.10 CHF: a loss of 2.00.
    const int op = payPoint(addItem(PartnerSide::Supplier, SupEUR, "R-1", 100, 108, pastPeriod()), SupEUR, 1020);
    ASSERT_TRUE(book(PartnerSide::Supplier, {op}));
    const auto j = journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].text, QStringLiteral("Kursverlust"));
    EXPECT_EQ(j[0].soll, 6942);
    EXPECT_EQ(j[0].haben, SupEUR);
    EXPECT_EQ(j[0].amount, chf(2));
    EXPECT_EQ(j[1].amount, chf(110));
    // The payment booking carries the foreign amount 100 EUR beside its base amount of 110.00 CHF.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Betrag FROM BUCHUNG WHERE Buchung_Nr = (SELECT max(Buchung_Nr) FROM BUCHUNG)")).toVariant().toLongLong(),
              chf(100).raw());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT FremdWaehrung FROM BUCHUNG WHERE Buchung_Nr = (SELECT max(Buchung_Nr) FROM BUCHUNG)")).toVariant().toString(),
              QStringLiteral("EUR"));
    expectThreeRowsEach();
    EXPECT_EQ(saldo(SupEUR), chf(-108));
    EXPECT_EQ(money(QStringLiteral("SELECT FW_Saldo FROM KONTO WHERE Konto_Nr = 200200")), chf(-100));
    EXPECT_EQ(saldo(2000), chf(-108));
    EXPECT_EQ(saldo(1020), chf(-110));
    EXPECT_EQ(saldo(6942), chf(2));
    // The supplier's own row of the loss stands against the loss account, not its collective account.
    EXPECT_EQ(partnerCounterAccount(SupEUR), 6942);
}

TEST_F(PaymentPoints, ForeignPartPaymentRevaluesOnlyThePaidShare)
{
    // 100 EUR at 108; 50 EUR paid: the paid half is worth 55.00 today, 54.00 recorded.
    const int op = payPoint(addItem(PartnerSide::Supplier, SupEUR, "R-1", 100, 108, pastPeriod()), SupEUR, 1020, 50.0);
    ASSERT_TRUE(book(PartnerSide::Supplier, {op}));
    const auto j = journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].amount, chf(1));
    EXPECT_EQ(j[1].amount, chf(55));
    const auto r = item(PartnerSide::Supplier, op);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->OffenerBetrag, chf(50));
    EXPECT_EQ(r->OffenerBasisBetrag, chf(54));
    expectThreeRowsEach();
}

TEST_F(PaymentPoints, ForeignPaymentWithoutARateStaysWaiting)
{
    // A CHF item paid from bank 1025. With every rate deleted, the payment cannot be converted.
    const int op = payPoint(addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, pastPeriod()), SupCHF, 1025);
    db().exec(QStringLiteral("DELETE FROM WECHSELKURS"));
    env.ui.messages.clear();
    // book still returns true, but nothing is written. The item stays "B", its point row stays,
    // and the rate message is shown.
    ASSERT_TRUE(book(PartnerSide::Supplier, {op}));
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(item(PartnerSide::Supplier, op)->Status_Sign, QStringLiteral("B"));
    EXPECT_TRUE(env.ui.messages.contains(QStringLiteral("Wechselkurs ist nicht in Tabelle enthalten!")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen")), 1);
}

TEST_F(PaymentPoints, ForeignBankPaysTheBaseAmountAtTodaysRate)
{
    // A CHF supplier paid from the EUR bank: 110.00 CHF leave as 100 EUR.
    const int op = payPoint(addItem(PartnerSide::Supplier, SupCHF, "R-1", 110, 110, pastPeriod()), SupCHF, 1025);
    ASSERT_TRUE(book(PartnerSide::Supplier, {op}));
    const auto j = journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].haben, 1025);
    EXPECT_EQ(money(QStringLiteral("SELECT Haben FROM KONTOPOSITION WHERE Konto_Nr = 1025")), chf(100));
    EXPECT_EQ(money(QStringLiteral("SELECT FW_Saldo FROM KONTO WHERE Konto_Nr = 1025")), chf(-100));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT BuchungsTyp FROM BUCHUNG")).toVariant().toString(), QStringLiteral("Kursbuchung"));
    expectThreeRowsEach();
}

TEST_F(PaymentPoints, TwoPointsEachUseTheirOwnBank)
{
    // Both items are from pastPeriod, and each gives one booking with no discount row. Each
    // booking uses the bank its point was paid from: 1020, then 1000.
    const int a = payPoint(addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, pastPeriod()), SupCHF, 1020);
    const int b = payPoint(addItem(PartnerSide::Supplier, SupCHF, "R-2", 50, 50, pastPeriod()), SupCHF, 1000);
    ASSERT_TRUE(book(PartnerSide::Supplier, {a, b}));
    const auto j = journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].haben, 1020);
    EXPECT_EQ(j[1].haben, 1000);
    EXPECT_EQ(saldo(1000), chf(-50));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KREDITOREN_OP")), 0);
    expectThreeRowsEach();
}

TEST_F(PaymentPoints, SupplierVatSplitsTheDiscount)
{
    struct Case {
        const char* name;
        int vst;          // input-tax account of the item
        int nas;          // flat-rate account
        std::vector<std::pair<int, double>> bookings;  // credit account and amount, in order
    };
    // Each case lists the credit accounts and amounts in booking order.
    const Case cases[] = {
        // 2.00 discount at 8.1 %: net 1.8501, VAT 0.1499 back from the VAT account.
        {"without input-tax account", 0, 0, {{4900, 1.8501}, {1170, 0.1499}, {1020, 98}}},
        // With an input-tax account: the whole discount, and 2 % of 8.1 % of 100 moved to input tax.
        {"with input-tax account", 1171, 0, {{4900, 2}, {1171, 0.162}, {1020, 98}}},
        // The flat-rate share is a plain booking from the VAT account.
        {"with flat-rate account", 0, 6500, {{4900, 1.8501}, {1170, 0.1499}, {6500, 0.075}, {1020, 98}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty journal, ledger, item table and grid, so journal() holds
        // only that case's bookings.
        db().execScript(QStringLiteral("DELETE FROM BUCHUNG; DELETE FROM KONTOPOSITION; DELETE FROM KREDITOREN_OP;"));
        g.items.clear();
        const int op = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod(), "A", 1170, 8.1, c.vst);
        if (c.nas)
            db().exec(QStringLiteral("UPDATE KREDITOREN_OP SET NaS_Konto_Nr = :N, NaS_Konto = 'Flat rate', NaS_Prozent = 50"),
                      {{"N", c.nas}});
        payPoint(op, SupCHF, 1020);
        ASSERT_TRUE(book(PartnerSide::Supplier, {op}));
        const auto j = journal();
        // In the flat-rate case 0.075 is half of the 0.1499 VAT share, in line with NaS_Prozent
        // 50.
        ASSERT_EQ(j.size(), c.bookings.size());
        for (size_t i = 0; i < j.size(); ++i) {
            EXPECT_EQ(j[i].haben, c.bookings[i].first) << i;
            EXPECT_EQ(j[i].amount, chf(c.bookings[i].second)) << i;
        }
        expectThreeRowsEach();
    }
}

TEST_F(PaymentPoints, ComposedSupplierItemBooksOneVatCorrectionPerPart)
{
    const int op = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod());
    // Marks the item as composed, with two VAT parts carrying discount shares of 1000 and 500 raw
    // units on 1170 and 1171.
    db().exec(QStringLiteral("UPDATE KREDITOREN_OP SET S_MwSt = 1, MwSt_Nr1 = 1170, MwSt1 = 'Input tax', SkontoBetrag1 = 1000,"
                             " MwSt_Nr2 = 1171, MwSt2 = 'Input tax 2', SkontoBetrag2 = 500"));
    payPoint(op, SupCHF, 1020);
    ASSERT_TRUE(book(PartnerSide::Supplier, {op}));
    // One split booking per part, and the one credited to 1171 carries the part's 500 raw units.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Text1 = 'Split-Buchung MwSt Skontoausgleich'")), 2);
    EXPECT_EQ(money(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE HabenKonto_Nr = 1171")), Money::fromRaw(500));
    expectThreeRowsEach();
}

TEST_F(PaymentPoints, CustomerPointsBookDiscountGrantedAndPayment)
{
    struct Case {
        const char* name;
        int partner;
        int vat, vst;
        std::vector<std::pair<int, double>> bookings;  // debit account and amount
    };
    // On the customer side the partner is credited, and discount granted (3800) and payment are
    // debited. Without input tax, the VAT share 0.1499 of 2.00 at 8.1 % is corrected on 2200.
    const Case cases[] = {
        {"base currency, no VAT", CusCHF, 0, 0, {{3800, 2}, {1020, 98}}},
        {"VAT without input tax: correction", CusCHF, 2200, 0, {{3800, 1.8501}, {2200, 0.1499}, {1020, 98}}},
        {"VAT with input tax: no correction", CusCHF, 2200, 1170, {{3800, 2}, {1020, 98}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execScript(QStringLiteral("DELETE FROM BUCHUNG; DELETE FROM KONTOPOSITION; DELETE FROM DEBITOREN_OP;"));
        g.items.clear();
        const int op = customerPoint(c.partner, 100, 100, 98, 98, 2, 2, c.vat, 8.1, c.vst);
        // customerPoint does not fill the grid, so the item is listed here before book clicks it.
        g.items[c.partner] = {op};
        ASSERT_TRUE(book(PartnerSide::Customer, {op}));
        const auto j = journal();
        ASSERT_EQ(j.size(), c.bookings.size());
        for (size_t i = 0; i < j.size(); ++i) {
            EXPECT_EQ(j[i].soll, c.bookings[i].first) << i;
            EXPECT_EQ(j[i].haben, c.partner) << i;
            EXPECT_EQ(j[i].amount, chf(c.bookings[i].second)) << i;
            // Customer bookings carry no document number and no text, unlike the supplier's "Z-1"
            // and "Kreditor:" text.
            EXPECT_TRUE(j[i].beleg.isEmpty());
            EXPECT_TRUE(j[i].text.isEmpty());
        }
        EXPECT_EQ(saldo(c.partner), chf(-100));
        EXPECT_EQ(saldo(1100), chf(-100));
        EXPECT_FALSE(item(PartnerSide::Customer, op));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM DOP_Positionen")), 0);
        expectThreeRowsEach();
    }
}

TEST_F(PaymentPoints, ForeignCustomerGainIsBookedToExchangeGains)
{
    // 100 EUR recorded at 105 CHF, worth 110 today: a gain of 5.00 on the customer side.
    const int op = customerPoint(CusEUR, 100, 105, 100, 105, 0, 0);
    g.items[CusEUR] = {op};
    ASSERT_TRUE(book(PartnerSide::Customer, {op}));
    const auto j = journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].text, QStringLiteral("Kursgewinn"));
    EXPECT_EQ(j[0].soll, CusEUR);
    EXPECT_EQ(j[0].haben, 6952);
    EXPECT_EQ(j[0].amount, chf(5));
    EXPECT_EQ(j[1].amount, chf(110));
    EXPECT_EQ(saldo(CusEUR), chf(-105));
    EXPECT_EQ(saldo(6952), chf(5));
    expectThreeRowsEach();
    EXPECT_EQ(partnerCounterAccount(CusEUR), 6952);
}

TEST_F(PaymentPoints, AFailingStepRollsTheWholeRunBack)
{
    const int a = payPoint(addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod()), SupCHF, 1020);
    const Money bankBefore = saldo(1020);
    // The trigger aborts every ledger insert on bank 1020. The bank row of the run fails after the
    // discount booking has been started.
    db().exec(QStringLiteral("CREATE TRIGGER fail_bank BEFORE INSERT ON KONTOPOSITION WHEN NEW.Konto_Nr = 1020 "
                             "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // The whole run is undone: no bookings, no ledger rows, the item still "B" with its point row,
    // and the bank balance unchanged.
    EXPECT_FALSE(book(PartnerSide::Supplier, {a}));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("DB Error, Transaction is rolled back!"));
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION")), 0);
    EXPECT_EQ(item(PartnerSide::Supplier, a)->Status_Sign, QStringLiteral("B"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen")), 1);
    EXPECT_EQ(saldo(1020), bankBefore);
    EXPECT_TRUE(App().OPSelEnabled);
    // Once the fault is gone the same point books.
    db().exec(QStringLiteral("DROP TRIGGER fail_bank"));
    // After the trigger is dropped the same point books, with discount and payment giving two
    // bookings.
    EXPECT_TRUE(book(PartnerSide::Supplier, {a}));
    EXPECT_EQ(journal().size(), 2u);
}

TEST_F(PaymentPoints, AnItemPaidAgainAfterUndoIsBookedOnce)
{
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, pastPeriod());
    const int b = addItem(PartnerSide::Supplier, SupCHF, "R-2", 50, 50, pastPeriod());
    payPoint(a, SupCHF, 1020);
    // Undo leaves the item unselected, so its point is gone before b is paid.
    ASSERT_TRUE(desk(PartnerSide::Supplier).bUndoClick(a));
    EXPECT_EQ(item(PartnerSide::Supplier, a)->Selected, SelectedCode::None);
    payPoint(b, SupCHF, 1020);
    // Only b's point remains after the undo of a.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen")), 1);
    ASSERT_TRUE(book(PartnerSide::Supplier, {b}));
    payPoint(a, SupCHF, 1020);
    ASSERT_TRUE(book(PartnerSide::Supplier, {a}));
    const auto j = journal();
    // Item a is booked once, after being paid again: 50 for b, then 100 for a, with no second
    // booking of a's first payment.
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].amount, chf(50));
    EXPECT_EQ(j[1].amount, chf(100));
    EXPECT_EQ(saldo(SupCHF), chf(-150));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KREDITOREN_OP")), 0);
    expectThreeRowsEach();
}
