/*
 * Drives OpenItemDesk, the logic behind the open-item window, through FakeGrid clicks on the books
 * of OpenItemBooks and checks its counters, control states, sums and the rows it writes. The tests
 * cover the selection rules of suppliers and customers, part payments, Pay turning items into a
 * payment point with member copies in KOP_Positionen, Undo restoring them, Offset netting credits
 * in selection order, deletion, search, HTML export and the exchange difference. Failures are
 * forced with SQLite triggers to check that each action is rolled back as a whole. Tests that
 * click call FormShow first.
 */
#include "core/OpenItemBooks.h"

#include <QFile>
#include <QTemporaryDir>
#include <limits>

namespace {
// Adds a ready set of four items for the table-driven selection test.
class OpenItemSelection : public OpenItemBooks {
protected:
    // The grid comes before the desk, which holds a pointer to it; members are destroyed in
    // reverse order, so the desk goes first.
    struct Setup {
        FakeGrid grid;
        std::unique_ptr<OpenItemDesk> desk;
        std::vector<int> ops;  // items in the order made
    };
    // Supplier CHF: 100.00 in period, 50.00 out of period, -30.00 credit, and one payment point.
    Setup make(PartnerSide side)
    {
        Setup s;
        const int p = side == PartnerSide::Supplier ? SupCHF : CusCHF;
        s.ops.push_back(addItem(side, p, "R-1", 100, 100, inPeriod()));
        s.ops.push_back(addItem(side, p, "R-2", 50, 50, pastPeriod()));
        s.ops.push_back(addItem(side, p, "G-1", -30, -30, pastPeriod()));
        // Sign "B" makes SP-1 a payment point, as Pay does to an item, not an open item.
        s.ops.push_back(addItem(side, p, "SP-1", 70, 70, pastPeriod(), "B"));
        s.grid.items[p] = s.ops;
        // The desk gets the grid as its view, through which it clears or deselects rows and
        // reloads.
        s.desk = std::make_unique<OpenItemDesk>(App(), side, &s.grid);
        s.desk->FormShow();
        return s;
    }
};
}  // namespace

TEST_F(OpenItemSelection, ClickSequencesSetCounterActionsSumsAndPaymentColumns)
{
    struct Click {
        int index;  // into the items made: 0 = 100.00 in period, 1 = 50.00, 2 = credit -30.00, 3 = point
        bool ctrl;
    };
    struct Case {
        const char* name;
        PartnerSide side;
        std::vector<Click> clicks;
        int count;
        // Expected states of the Pay, Offset, Book and Undo controls.
        bool pay, offset, book, undo;
        double open, discount, payment;
        std::vector<int> order;       // indexes in selection order
        std::vector<double> zahl;     // ZahlBetrag written per item 0..3
    };
    const PartnerSide S = PartnerSide::Supplier, C = PartnerSide::Customer;
    // A plain click on the credit after two items shows the sides differ: the supplier desk resets
    // to nothing selected, while the customer desk keeps the count and sums of two and its order
    // holds only the credit. ZahlBetrag written before a reset stays on the rows (98 and 50),
    // while a deselect takes it back to 0.
    const Case cases[] = {
        {"one item in period: 2 % discount", S, {{0, false}}, 1, true, false, false, false, 100, 2, 98, {0}, {98, 0, 0, 0}},
        {"second item by Ctrl: offset, no pay", S, {{0, false}, {1, true}}, 2, false, true, false, false, 150, 2, 148, {0, 1}, {98, 50, 0, 0}},
        {"selection order kept", S, {{1, false}, {0, true}}, 2, false, true, false, false, 150, 2, 148, {1, 0}, {98, 50, 0, 0}},
        {"deselect takes back what was counted", S, {{0, false}, {1, true}, {0, true}}, 1, true, false, false, false, 50, 0, 50, {1}, {0, 50, 0, 0}},
        {"deselect the only item: nothing selected", S, {{0, false}, {0, true}}, 0, false, false, false, false, 0, 0, 0, {}, {0, 0, 0, 0}},
        {"credit alone: offset, no pay", S, {{2, false}}, 1, false, true, false, false, -30, 0, -30, {2}, {0, 0, -30, 0}},
        {"plain click after two: supplier resets", S, {{0, false}, {1, true}, {2, false}}, 0, false, false, false, false, 0, 0, 0, {}, {98, 50, 0, 0}},
        {"plain click after two: customer ignores", C, {{0, false}, {1, true}, {2, false}}, 2, false, true, false, false, 150, 2, 148, {2}, {98, 50, 0, 0}},
        {"point: book and undo", S, {{3, false}}, 1, false, false, true, true, 0, 0, 0, {3}, {0, 0, 0, 0}},
        {"point on customers: book, no undo", C, {{3, false}}, 1, false, false, true, false, 0, 0, 0, {3}, {0, 0, 0, 0}},
        {"point then open item: reset", S, {{3, false}, {0, true}}, 0, false, false, false, false, 0, 0, 0, {}, {0, 0, 0, 0}},
        {"open item then point: reset", S, {{0, false}, {3, true}}, 0, false, false, false, false, 0, 0, 0, {}, {98, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Items of the previous case are deleted so each case starts from its own four; cases name
        // items by index because their OP_Nr values differ between cases.
        db().exec(QStringLiteral("DELETE FROM KREDITOREN_OP"));
        db().exec(QStringLiteral("DELETE FROM DEBITOREN_OP"));
        Setup s = make(c.side);
        for (const Click& k : c.clicks)
            s.grid.click(*s.desk, s.ops[size_t(k.index)], k.ctrl);
        OpenItemDesk& d = *s.desk;
        EXPECT_EQ(d.SelCount, c.count);
        EXPECT_EQ(d.controls.pay, c.pay);
        EXPECT_EQ(d.controls.offset, c.offset);
        EXPECT_EQ(d.controls.book, c.book);
        EXPECT_EQ(d.controls.undo, c.undo);
        EXPECT_EQ(d.sums.open, chf(c.open));
        EXPECT_EQ(d.sums.discount, chf(c.discount));
        EXPECT_EQ(d.sums.payment, chf(c.payment));
        std::vector<int> order;
        for (int i : c.order)
            order.push_back(s.ops[size_t(i)]);
        // The order is compared only when something stays selected.
        if (c.count > 0) {
            EXPECT_EQ(d.selectionOrder(), order);
        }
        // ZahlBetrag is read back from the table, so this checks what the desk wrote, not its
        // sums.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(item(c.side, s.ops[i])->ZahlBetrag, chf(c.zahl[i])) << "item " << i;
        // No case leaves selection handling switched off.
        EXPECT_TRUE(App().OPSelEnabled);
    }
}

TEST_F(OpenItemSelection, DiscountKeepsFourDecimalsAndForeignBaseValuesComeFromTheBaseAmount)
{
    // 123.45 at 2 % is 2.469, kept as raw 24690 and not rounded to cents; the payment is 123.45 -
    // 2.469 = 120.981, raw 1209810.
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 123.45, 123.45, inPeriod());
    // The EUR item is 100 with a base of 108: the discount is 2 % of 100 = 2, in base 2 % of 108 =
    // 2.16, leaving a base payment of 108 - 2.16 = 105.84.
    const int b = addItem(PartnerSide::Supplier, SupEUR, "R-2", 100, 108, inPeriod());
    FakeGrid g;
    g.items[SupCHF] = {a};
    g.items[SupEUR] = {b};
    OpenItemDesk d(App(), PartnerSide::Supplier, &g);
    d.FormShow();
    g.click(d, a);
    EXPECT_EQ(d.sums.discount, Money::fromRaw(24690));
    EXPECT_EQ(d.sums.payment, Money::fromRaw(1209810));
    const auto row = item(PartnerSide::Supplier, a);
    EXPECT_EQ(row->SkontoBetrag, Money::fromRaw(24690));
    EXPECT_EQ(row->ZahlBasisBetrag, Money::fromRaw(1209810));
    g.click(d, b);
    // The EUR supplier's item makes the partner foreign, and base sums are then kept beside the
    // plain ones.
    EXPECT_TRUE(d.partner.foreign);
    EXPECT_EQ(d.sums.discount, chf(2));
    EXPECT_EQ(d.sums.discountBase, chf(2.16));
    EXPECT_EQ(d.sums.paymentBase, chf(105.84));
    // The plain click moved the selection: the first item's columns were not cleared
    // by the logic (it only writes the item it handles), the new one holds its values.
    EXPECT_EQ(item(PartnerSide::Supplier, b)->ZahlBasisBetrag, chf(105.84));
}

TEST_F(OpenItemSelection, PartPaymentRulesAndMessages)
{
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod());
    const int b = addItem(PartnerSide::Supplier, SupCHF, "R-2", 50, 50, inPeriod());
    const int e = addItem(PartnerSide::Supplier, SupEUR, "R-3", 100, 110, pastPeriod());
    FakeGrid g;
    g.items[SupCHF] = {a, b};
    g.items[SupEUR] = {e};
    OpenItemDesk d(App(), PartnerSide::Supplier, &g);
    d.FormShow();

    // Box ticked, no amount: the click is refused.
    d.cxCheckBox1Click(true);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter a part amount and select a vacant position!"));
    EXPECT_EQ(g.click(d, a), SelectionOutcome::Stopped);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter an amount!"));
    EXPECT_EQ(d.SelCount, 0);

    // 40.00 of 100.00: no discount even inside the period, rest 60.00.
    g.selected.clear();
    // 40 of the 100 item is no full payment, so no discount even in period; the rest is 100 - 40 =
    // 60, the same in base for a CHF item.
    d.eGesamtZahlBetragChanged(chf(40));
    g.click(d, a);
    EXPECT_EQ(d.sums.payment, chf(40));
    EXPECT_EQ(d.sums.discount, Money());
    EXPECT_EQ(d.rest, chf(60));
    EXPECT_EQ(d.restBase, chf(60));
    EXPECT_TRUE(d.controls.pay);
    EXPECT_EQ(item(PartnerSide::Supplier, a)->ZahlBetrag, chf(40));
    // A second item with the part amount: reset and the message.
    EXPECT_EQ(g.click(d, b, true), SelectionOutcome::Reset);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("The part amount is only applicable to one open item!"));
    EXPECT_EQ(d.SelCount, 0);
    EXPECT_TRUE(g.selected.empty());

    // The part amount equal to the item: the row is deselected with the message.
    d.cxCheckBox1Click(true);
    // 50 equals the whole item, which a part payment may not reach.
    d.eGesamtZahlBetragChanged(chf(50));
    EXPECT_EQ(g.click(d, b), SelectionOutcome::Stopped);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Part amount must be less than the VP amount!"));
    EXPECT_EQ(d.SelCount, 0);
    EXPECT_EQ(g.selected.count(b), 0u);

    // A foreign partner's base part follows the ratio.
    d.bResetClick();
    d.cxCheckBox1Click(true);
    d.eGesamtZahlBetragChanged(chf(25));
    // 25 of the 100 EUR item with base 110 pays 25 × 110 / 100 = 27.5 in base and leaves 110 -
    // 27.5 = 82.5.
    g.click(d, e);
    EXPECT_EQ(d.sums.paymentBase, chf(27.5));
    EXPECT_EQ(d.restBase, chf(82.5));

    // A negative amount closes and shows the window again.
    d.eGesamtZahlBetragChanged(chf(-1));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Amount must be positive!"));
    EXPECT_FALSE(d.controls.partPaymentChecked);
    EXPECT_EQ(d.SelCount, 0);
}

TEST_F(OpenItemSelection, SelectionHandlingOffIgnoresClicks)
{
    const int a = addItem(PartnerSide::Customer, CusCHF, "R-1", 100, 100, inPeriod());
    FakeGrid g;
    g.items[CusCHF] = {a};
    OpenItemDesk d(App(), PartnerSide::Customer, &g);
    d.FormShow();
    // With OPSelEnabled off the desk returns Ignored and writes nothing to the item.
    App().OPSelEnabled = false;
    EXPECT_EQ(g.click(d, a), SelectionOutcome::Ignored);
    EXPECT_EQ(item(PartnerSide::Customer, a)->ZahlBetrag, Money());
    // bResetClick switches selection handling back on.
    d.bResetClick();
    EXPECT_TRUE(App().OPSelEnabled);
}

// ---------------------------------------------------------------- Pay

TEST_F(OpenItemSelection, PayTurnsTheItemIntoAPointWithAMemberCopy)
{
    // The item has VAT account 1170 at 8.1 %, which the member copy carries along.
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod(), "A", 1170, 8.1);
    FakeGrid g;
    g.items[SupCHF] = {a};
    OpenItemDesk d(App(), PartnerSide::Supplier, &g);
    d.FormShow();
    g.click(d, a);
    // Pay takes the chosen bank and returns whether a point was made.
    ASSERT_TRUE(d.bZahlenClick(bank(1020)));
    const auto p = item(PartnerSide::Supplier, a);
    EXPECT_EQ(p->Status_Sign, QStringLiteral("B"));
    EXPECT_EQ(p->Status, StatusIconBytes(App().StartDir, StatusIcon::PaymentPoint));
    EXPECT_EQ(p->OffenerBetrag, chf(100));
    EXPECT_EQ(p->SkontoBetrag, chf(2));
    EXPECT_EQ(p->ZahlBetrag, chf(98));
    EXPECT_EQ(p->ZahlBasisBetrag, chf(98));
    EXPECT_EQ(p->Selected, SelectedCode::PaymentPoint);
    // The item itself becomes the point, with the Selected code and bank 1020; a CHF bank for a
    // CHF supplier leaves FW_Booking at 0 and FW at "e".
    EXPECT_EQ(p->BankKonto_Nr, 1020);
    EXPECT_EQ(p->FW_Booking, 0);
    EXPECT_EQ(p->FW, QStringLiteral("e"));
    // One member copy links the point to itself, SelectedPoint_Nr and OP_Nr both being the item,
    // with raw amounts: 980000 is 98.00 and 20000 is 2.00.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen WHERE SelectedPoint_Nr = %1 AND OP_Nr = %1 "
                                   "AND ZahlBetrag = 980000 AND SkontoBetrag = 20000 AND MwSt_Konto_Nr = 1170").arg(a)),
              1);
    // The supplier's booking picture switches to the payment point as well.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT StatusVerbuchen FROM KREDITOREN WHERE Kreditor_Nr = 200100")).toVariant().toByteArray(),
              StatusIconBytes(App().StartDir, StatusIcon::PaymentPoint));
    // After Pay the selection is reset and the grid reloaded at least once.
    EXPECT_EQ(d.SelCount, 0);
    EXPECT_GE(g.reloads, 1);
}

TEST_F(OpenItemSelection, PayWithPartAmountAndTheCurrencyRules)
{
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod());
    const int e = addItem(PartnerSide::Supplier, SupEUR, "R-2", 100, 110, pastPeriod());
    // A USD bank gives a third currency to pay the EUR supplier with.
    db().exec(QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Kategorie, FremdWaehrung) VALUES (1026, 'Bank USD', 1, 124, 'USD')"));
    FakeGrid g;
    g.items[SupCHF] = {a};
    g.items[SupEUR] = {e};
    OpenItemDesk d(App(), PartnerSide::Supplier, &g);
    d.FormShow();
    d.cxCheckBox1Click(true);
    d.eGesamtZahlBetragChanged(chf(40));
    g.click(d, a);
    // No bank chosen.
    EXPECT_FALSE(d.bZahlenClick(std::nullopt));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please select a bank account!"));
    // A EUR bank for a CHF supplier is a foreign payment in EUR.
    ASSERT_TRUE(d.bZahlenClick(bank(1025)));
    auto p = item(PartnerSide::Supplier, a);
    EXPECT_EQ(p->ZahlBetrag, chf(40));
    EXPECT_EQ(p->RestBetrag, chf(60));
    EXPECT_EQ(p->SkontoBetrag, Money());
    EXPECT_EQ(p->FW_Booking, 1);
    EXPECT_EQ(p->FW, QStringLiteral("EUR"));

    // A USD bank for a EUR supplier is refused and changes nothing.
    g.click(d, e);
    EXPECT_FALSE(d.bZahlenClick(bank(1026)));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Accounts with different foreign currencies may not be booked against each other!"));
    // The refused Pay leaves the item open, and selection handling is on again.
    EXPECT_EQ(item(PartnerSide::Supplier, e)->Status_Sign, QStringLiteral("A"));
    EXPECT_TRUE(App().OPSelEnabled);
}

TEST_F(OpenItemSelection, PayOfSeveralItemsMergesThemAndUndoRestoresEveryColumn)
{
    // Both items lie past their discount period; a carries VAT, b has sign "M".
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, pastPeriod(), "A", 1170, 8.1);
    const int b = addItem(PartnerSide::Supplier, SupCHF, "R-2", 50, 50, pastPeriod(), "M");
    // Extra columns are filled so the round trip covers more columns than addItem sets.
    db().exec(QStringLiteral("UPDATE KREDITOREN_OP SET MwSt_Nr1 = 1170, MwSt1 = 'Input tax', SkontoBetrag1 = 12345, "
                             "NaS_Konto_Nr = 6500, NaS_Konto = 'Flat', NaS_Prozent = 50 WHERE OP_Nr = %1").arg(a));
    FakeGrid g;
    g.items[SupCHF] = {a, b};
    OpenItemDesk d(App(), PartnerSide::Supplier, &g);
    d.FormShow();
    g.click(d, a);
    g.click(d, b, true);
    // Lists every column of the row as name=value except Selected and SelectedPoint_Nr, so before
    // and after can be compared whole.
    const auto columnsOf = [&](int op) {
        Query q(db(), QStringLiteral("SELECT * FROM KREDITOREN_OP WHERE OP_Nr = %1").arg(op));
        q.next();
        QStringList v;
        for (int i = 0; i < q.columnCount(); ++i)
            if (q.columnName(i) != QLatin1String("Selected") && q.columnName(i) != QLatin1String("SelectedPoint_Nr"))
                v << q.columnName(i) + QLatin1Char('=') + q.value(i).toVariant().toString();
        return v;
    };
    const QStringList beforeA = columnsOf(a), beforeB = columnsOf(b);
    // Paying two items keeps one row: a becomes the point with 100 + 50 = 150 open, b's row is
    // gone, and both members are copied under point a.
    ASSERT_TRUE(d.bZahlenClick(bank(1020)));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KREDITOREN_OP")), 1);
    EXPECT_EQ(item(PartnerSide::Supplier, a)->OffenerBetrag, chf(150));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen WHERE SelectedPoint_Nr = %1").arg(a)), 2);

    // Undo makes both rows again from the copies with every listed column as before, and removes
    // all copies.
    ASSERT_TRUE(d.bUndoClick(a));
    EXPECT_EQ(columnsOf(a), beforeA);
    EXPECT_EQ(columnsOf(b), beforeB);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen")), 0);
    // No row stays marked selected.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KREDITOREN_OP WHERE Selected = 1")), 0);
    // A member was due: the supplier shows the reminder picture again.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT StatusMahnen FROM KREDITOREN WHERE Kreditor_Nr = 200100")).toVariant().toByteArray(),
              StatusIconBytes(App().StartDir, StatusIcon::Due));
}

TEST_F(OpenItemSelection, PayUndoAndOffsetRollBackOnAFailure)
{
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 100, 100, inPeriod());
    const int c = addItem(PartnerSide::Supplier, SupCHF, "G-1", -30, -30, pastPeriod());
    FakeGrid g;
    g.items[SupCHF] = {a, c};
    OpenItemDesk d(App(), PartnerSide::Supplier, &g);
    d.FormShow();
    // Pay fails while writing the partner's picture: nothing of it stays.
    db().exec(QStringLiteral("CREATE TRIGGER fail_icons BEFORE UPDATE OF StatusVerbuchen ON KREDITOREN BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    g.click(d, a);
    EXPECT_FALSE(d.bZahlenClick(bank(1020)));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("DB Error, Transaction is rolled back!"));
    EXPECT_EQ(item(PartnerSide::Supplier, a)->Status_Sign, QStringLiteral("A"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen")), 0);
    EXPECT_TRUE(App().OPSelEnabled);
    // Each trigger is dropped before the next step, so only one failure is forced at a time.
    db().exec(QStringLiteral("DROP TRIGGER fail_icons"));

    // Offset fails on the update of the positive item, after the credit was deleted.
    db().exec(QStringLiteral("CREATE TRIGGER fail_offset BEFORE UPDATE OF Verrechnen ON KREDITOREN_OP BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    d.bResetClick();
    // The credit is clicked first and the positive item by Ctrl, as Offset works in selection
    // order.
    g.click(d, c);
    g.click(d, a, true);
    EXPECT_FALSE(d.bVerrechnenClick());
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("DB Error, Transaction is rolled back!"));
    // Both rows exist again, so the deletion of the credit went back with the failed update.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KREDITOREN_OP")), 2);
    db().exec(QStringLiteral("DROP TRIGGER fail_offset"));

    // Undo fails while restoring the members, after the point was deleted.
    d.bResetClick();
    g.click(d, a);
    ASSERT_TRUE(d.bZahlenClick(bank(1020)));
    db().exec(QStringLiteral("CREATE TRIGGER fail_undo BEFORE INSERT ON KREDITOREN_OP BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    EXPECT_FALSE(d.bUndoClick(a));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("DB Error, Transaction is rolled back!"));
    // After the rollback the point and its single copy are back.
    EXPECT_EQ(item(PartnerSide::Supplier, a)->Status_Sign, QStringLiteral("B"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen")), 1);
}

// ---------------------------------------------------------------- Offset

TEST_F(OpenItemSelection, OffsetNetsCreditsAgainstItemsInSelectionOrder)
{
    struct Case {
        const char* name;
        PartnerSide side;
        std::vector<double> amounts;  // selected in this order
        std::vector<double> left;     // open amounts left, by OP_Nr
        // Verrechnen values of the rows left, by OP_Nr.
        std::vector<int> verrechnen;
        double credit;                // new "U" item, 0 for none
    };
    // -30 against 20 then 50 uses up 20 and takes 10 from 50, leaving 40; -80 against 50 leaves
    // nothing but a new credit row of -30, also when the customer selects the positive item first.
    const Case cases[] = {
        {"credit -30 against 20 then 50", PartnerSide::Supplier, {-30, 20, 50}, {40}, {5}, 0},
        {"credit -80 against 50", PartnerSide::Supplier, {-80, 50}, {}, {}, -30},
        {"customers: credit -80 against 50", PartnerSide::Customer, {50, -80}, {}, {}, -30},
        // Inside the discount period: offsetting grants no discount, both are used up.
        {"credit -100 against 100 in period", PartnerSide::Supplier, {-100, 100}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM KREDITOREN_OP"));
        db().exec(QStringLiteral("DELETE FROM DEBITOREN_OP"));
        const int p = c.side == PartnerSide::Supplier ? SupCHF : CusCHF;
        FakeGrid g;
        std::vector<int> ops;
        // Every item lies inside its discount period and has its base equal to its amount.
        for (double a : c.amounts)
            ops.push_back(addItem(c.side, p, QStringLiteral("X"), a, a, inPeriod()));
        g.items[p] = ops;
        OpenItemDesk d(App(), c.side, &g);
        d.FormShow();
        for (size_t i = 0; i < ops.size(); ++i)
            g.click(d, ops[i], i > 0);
        ASSERT_TRUE(d.bVerrechnenClick());
        const OpenItemTables& t = OpenItemTablesOf(c.side);
        // Rows with sign U are the new credits and are checked apart; all other rows are listed by
        // OP_Nr.
        Query q(db(), QStringLiteral("SELECT OffenerBetrag, OffenerBasisBetrag, Verrechnen, Status_Sign, Beleg, SkontoDatum, MahnDatum FROM %1 "
                                     "WHERE Status_Sign <> 'U' ORDER BY OP_Nr").arg(t.items));
        std::vector<double> left;
        std::vector<int> verr;
        while (q.next()) {
            left.push_back(q.money(QStringLiteral("OffenerBetrag")).toDouble());
            verr.push_back(q.toInt(QStringLiteral("Verrechnen")));
            // For a CHF partner the base still equals the open amount after netting.
            EXPECT_EQ(q.money(QStringLiteral("OffenerBasisBetrag")), q.money(QStringLiteral("OffenerBetrag")));
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(verr, c.verrechnen);
        // At most one new credit row is checked.
        Query u(db(), QStringLiteral("SELECT * FROM %1 WHERE Status_Sign = 'U'").arg(t.items));
        if (c.credit != 0) {
            ASSERT_TRUE(u.next());
            EXPECT_EQ(u.money(QStringLiteral("OffenerBetrag")), chf(c.credit));
            EXPECT_EQ(u.money(QStringLiteral("OffenerBasisBetrag")), chf(c.credit));
            EXPECT_EQ(u.text(QStringLiteral("Beleg")), QStringLiteral("e"));
            EXPECT_EQ(u.date(QStringLiteral("SkontoDatum")), today().addDays(-1));
            EXPECT_EQ(u.date(QStringLiteral("MahnDatum")), today().addDays(1000));
            EXPECT_EQ(u.toInt(t.partnerKey), p);
        } else {
            EXPECT_FALSE(u.next());
        }
        EXPECT_EQ(d.SelCount, 0);
        EXPECT_FALSE(d.controls.offset);
    }
}

TEST_F(OpenItemSelection, OffsetNeedsTwoItems)
{
    for (PartnerSide side : {PartnerSide::Supplier, PartnerSide::Customer}) {
        const int p = side == PartnerSide::Supplier ? SupCHF : CusCHF;
        const int c = addItem(side, p, "G-1", -30, -30, pastPeriod());
        FakeGrid g;
        g.items[p] = {c};
        OpenItemDesk d(App(), side, &g);
        d.FormShow();
        // A single credit turns Offset on, but Offset itself refuses with the offsetNeedsTwo text
        // and keeps the credit.
        g.click(d, c);
        EXPECT_TRUE(d.controls.offset);
        EXPECT_FALSE(d.bVerrechnenClick());
        EXPECT_EQ(env.ui.lastMessage(), d.texts().offsetNeedsTwo);
        EXPECT_TRUE(item(side, c));
    }
}

// ---------------------------------------------------------------- Delete, search, export

TEST_F(OpenItemSelection, DeleteAsksAndClearsThePartnerPicturesWhenTheListIsEmpty)
{
    const int a = addItem(PartnerSide::Customer, CusCHF, "R-1", 100, 100, inPeriod());
    const int b = addItem(PartnerSide::Customer, CusCHF, "R-2", 50, 50, inPeriod());
    // Both partner pictures get a placeholder so their clearing can be seen.
    db().exec(QStringLiteral("UPDATE DEBITOREN SET StatusMahnen = x'01', StatusVerbuchen = x'01'"));
    FakeGrid g;
    g.items[CusCHF] = {a, b};
    OpenItemDesk d(App(), PartnerSide::Customer, &g);
    d.FormShow();
    EXPECT_FALSE(d.bDelClick({}));  // no selection view yet: no question
    EXPECT_TRUE(env.ui.messages.isEmpty());
    g.click(d, a);
    // confirmAnswers holds the answer to the next question; false keeps the item.
    env.ui.confirmAnswers = {false};
    EXPECT_FALSE(d.bDelClick(g.selectedIn(CusCHF)));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("You want really delete the vp?"));
    EXPECT_TRUE(item(PartnerSide::Customer, a));
    env.ui.confirmAnswers = {true};
    // The first deletion leaves b, so the selection view stays.
    ASSERT_TRUE(d.bDelClick(g.selectedIn(CusCHF)));
    EXPECT_FALSE(item(PartnerSide::Customer, a));
    EXPECT_TRUE(d.selectionView.has_value());
    g.click(d, b);
    env.ui.confirmAnswers = {true};
    ASSERT_TRUE(d.bDelClick(g.selectedIn(CusCHF)));
    // Deleting the last item drops the selection view and sets the partner's reminder picture to
    // Nothing.
    EXPECT_FALSE(d.selectionView.has_value());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT StatusMahnen FROM DEBITOREN WHERE Debitor_Nr = 100100")).toVariant().toByteArray(),
              StatusIconBytes(App().StartDir, StatusIcon::Nothing));
    EXPECT_TRUE(App().OPSelEnabled);
}

TEST_F(OpenItemSelection, SearchFindsTheFirstItemOfEachPartnerAndExportEscapesEveryValue)
{
    // R-7 is used by both suppliers, R-8 only by the CHF one.
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-7", 100, 100, inPeriod());
    addItem(PartnerSide::Supplier, SupCHF, "R-8", 10, 10, inPeriod());
    const int b = addItem(PartnerSide::Supplier, SupEUR, "R-7", 5, 5, inPeriod());
    // A desk without a grid view, as search and export need none.
    OpenItemDesk d(App(), PartnerSide::Supplier);
    // Each hit is a pair of partner and OP_Nr, one per partner; "R-" finds nothing, so only whole
    // values match.
    const auto hits = d.SearchBeleg(QStringLiteral("R-7"));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], std::make_pair(int(SupCHF), a));
    EXPECT_EQ(hits[1], std::make_pair(int(SupEUR), b));
    EXPECT_TRUE(d.SearchBeleg(QStringLiteral("R-")).empty());

    // A supplier without items is a row of the grid, so of the export too.
    db().exec(QStringLiteral("INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung) VALUES (200900, 'Idle Supplier', 'CHF')"));
    // Markup and quotes in partner and item texts must come out as entities: & < > " and ' each.
    db().exec(QStringLiteral("UPDATE KREDITOREN SET Name = '<b>Smith & \"Sons\"</b>' WHERE Kreditor_Nr = 200100"));
    db().exec(QStringLiteral("UPDATE KREDITOREN_OP SET Text1 = '<script>alert(''x'')</script>' WHERE OP_Nr = %1").arg(a));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("op.html"));
    ASSERT_TRUE(d.ExportHtml(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Smith")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Smith &amp; &quot;Sons&quot;&lt;/b&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;")));
    // Grid amounts are printed with two decimals.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>100.00</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Vacant positions suppliers")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>200900</td><td>Idle Supplier</td>"))) << html.toStdString();
    // FormatGridMoney groups thousands with commas.
    EXPECT_EQ(FormatGridMoney(chf(-1234567.5)), QStringLiteral("-1,234,567.50"));
}

TEST_F(OpenItemSelection, ExchangeDifferenceOfTheWindowsIsTheSharedCalculation)
{
    OpenItemDesk d(App(), PartnerSide::Customer);
    // kurs is an output, set to -1 first to see whether the call writes it.
    double kurs = -1;
    // 1,000 EUR recorded at 1,080 CHF, worth 1,100 today.
    EXPECT_EQ(d.Berechne_Kursdifferenz(chf(1000), chf(1080), QStringLiteral("EUR"), kurs), chf(20));
    // 1000 EUR at 1.10 is 1100 CHF, 20 above the 1080 recorded; the percentage is 20 of 1080.
    EXPECT_NEAR(d.KursDiff_Prozent, 20.0 / 1080.0 * 100.0, 1e-9);
    // kurs receives the inverse rate, 1 / 1.10.
    EXPECT_NEAR(kurs, 1 / 1.10, 1e-12);
    kurs = -1;
    // USD has no rate in the table: the difference is zero, kurs stays -1, the percentage is 0 and
    // a message is shown.
    EXPECT_EQ(d.Berechne_Kursdifferenz(chf(10), chf(10), QStringLiteral("USD"), kurs), Money());
    EXPECT_EQ(kurs, -1);
    EXPECT_EQ(d.KursDiff_Prozent, 0.0);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Wechselkurs ist nicht in Tabelle enthalten!"));
}

TEST_F(OpenItemSelection, OffsetOfAForeignPartnerNetsBothCurrencies)
{
    // EUR customer: a credit of -30 EUR (-33 CHF) against 50 EUR (55 CHF).
    const int c = addItem(PartnerSide::Customer, CusEUR, "G-1", -30, -33, pastPeriod());
    const int a = addItem(PartnerSide::Customer, CusEUR, "R-1", 50, 55, pastPeriod());
    FakeGrid g;
    g.items[CusEUR] = {c, a};
    OpenItemDesk d(App(), PartnerSide::Customer, &g);
    d.FormShow();
    g.click(d, c);
    g.click(d, a, true);
    // The credit row is deleted; 50 - 30 = 20 is left, and in base 55 - 33 = 22.
    ASSERT_TRUE(d.bVerrechnenClick());
    EXPECT_FALSE(item(PartnerSide::Customer, c));
    const auto left = item(PartnerSide::Customer, a);
    EXPECT_EQ(left->OffenerBetrag, chf(20));
    EXPECT_EQ(left->OffenerBasisBetrag, chf(22));
    EXPECT_EQ(left->Verrechnen, VerrechnenCode::Offset);
}

TEST_F(OpenItemSelection, UndoOfAForeignPartPaymentPointRestoresTheItem)
{
    // 100 EUR with a base of 108, paid 30 as a part payment through the EUR bank.
    const int a = addItem(PartnerSide::Supplier, SupEUR, "R-1", 100, 108, inPeriod());
    FakeGrid g;
    g.items[SupEUR] = {a};
    OpenItemDesk d(App(), PartnerSide::Supplier, &g);
    d.FormShow();
    d.cxCheckBox1Click(true);
    d.eGesamtZahlBetragChanged(chf(30));
    g.click(d, a);
    ASSERT_TRUE(d.bZahlenClick(bank(1025)));
    auto p = item(PartnerSide::Supplier, a);
    EXPECT_EQ(p->ZahlBetrag, chf(30));
    // The base follows the ratio: 30 × 108 / 100 = 32.4 paid and 108 - 32.4 = 75.6 left.
    EXPECT_EQ(p->ZahlBasisBetrag, chf(32.4));
    EXPECT_EQ(p->RestBetrag, chf(70));
    EXPECT_EQ(p->RestBasisBetrag, chf(75.6));
    EXPECT_EQ(p->FW_Booking, 1);
    // Undo restores the open amounts and clears the rest, the foreign flag and the bank of the
    // point.
    ASSERT_TRUE(d.bUndoClick(a));
    p = item(PartnerSide::Supplier, a);
    EXPECT_EQ(p->Status_Sign, QStringLiteral("A"));
    EXPECT_EQ(p->OffenerBetrag, chf(100));
    EXPECT_EQ(p->OffenerBasisBetrag, chf(108));
    EXPECT_EQ(p->RestBetrag, Money());
    EXPECT_EQ(p->FW_Booking, 0);
    EXPECT_EQ(p->BankKonto_Nr, 0);
}

// A discount rate read from the books that no amount survives (1e34 %): the
// product is refused before it is formed, and the click changes nothing, so Pay
// stays off and no Book can delete the item without a booking.
TEST_F(OpenItemSelection, ADiscountRateBeyondAnyAmountLeavesTheSelectionAsItWas)
{
    // PercentOf and OpenItemMath::Times throw std::overflow_error for these products, while an
    // ordinary rate still gives its exact result.
    EXPECT_THROW(PercentOf(chf(1000), 1e34), std::overflow_error);
    EXPECT_THROW(OpenItemMath::Times(Money::fromRaw(std::numeric_limits<std::int64_t>::max()), 1e30), std::overflow_error);
    EXPECT_EQ(PercentOf(chf(1000), 2.5), chf(25));

    // The rate is written to the supplier before the desk is made.
    db().exec(QStringLiteral("UPDATE KREDITOREN SET SKONTOSATZ = 1e34 WHERE Kreditor_Nr = 200100"));
    const int a = addItem(PartnerSide::Supplier, SupCHF, "R-1", 1000, 1000, inPeriod());
    FakeGrid g;
    g.items[SupCHF] = {a};
    OpenItemDesk d(App(), PartnerSide::Supplier, &g);
    d.FormShow();
    // The click stops with one message and leaves no selection, view, sums, parts or ZahlBetrag
    // behind.
    EXPECT_EQ(g.click(d, a), SelectionOutcome::Stopped);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(d.SelCount, 0);
    EXPECT_FALSE(d.selectionView.has_value());
    EXPECT_FALSE(d.controls.pay);
    EXPECT_FALSE(d.controls.book);
    EXPECT_TRUE(d.paymentParts.empty());
    EXPECT_TRUE(d.selectionOrder().empty());
    EXPECT_TRUE(g.selected.empty());
    EXPECT_EQ(d.sums.payment, Money());
    EXPECT_EQ(item(PartnerSide::Supplier, a)->ZahlBetrag, Money());
    EXPECT_TRUE(App().OPSelEnabled);

    // Nothing is selected, so Pay makes no point and the item keeps its amount.
    EXPECT_FALSE(d.bZahlenClick(bank(1020)));
    EXPECT_EQ(item(PartnerSide::Supplier, a)->Status_Sign, QStringLiteral("A"));
    EXPECT_EQ(item(PartnerSide::Supplier, a)->OffenerBetrag, chf(1000));
}

// The open-item products beyond the range of amounts (or of 128 bits) are
// refused as amounts, never wrapped and never a generic error.
TEST(OpenItemMath, ProductsBeyondTheRangeOfAmountsThrowTheAmountError)
{
    // 150 % of max lies above MaxRaw.
    EXPECT_THROW(PercentOf(Money::max(), 150), MoneyOverflow);
    EXPECT_THROW(OpenItemMath::Times(Money::max(), 2.5), MoneyOverflow);
    EXPECT_THROW(OpenItemMath::Ratio(Money::max(), Money::max(), Money::fromRaw(1)), MoneyOverflow);
    // Two percentages of seventeen digits: the product needs more than 128 bits.
    EXPECT_THROW(PercentOfPercent(Money::max(), 1.2345678901234567, 98.765432109876543), MoneyOverflow);
    // A two-percentage product within range still gives the exact 1.62.
    EXPECT_EQ(PercentOfPercent(Money::fromDouble(1000), 2, 8.1), Money::fromDouble(1.62));
    EXPECT_EQ(PercentOf(Money::fromDouble(-200), 2.5), Money::fromDouble(-5));
}
