/*
 * Tests how the batch entry dialog splits an entry over cost centres and units through its cost
 * panel, and how the batch row selection works with both. CostBooks seeds cost centres, a cost
 * unit and two distribution keys, builds the chart cache and opens an Advanced entry with a
 * CostPanel bound to it; its helpers type a rent entry, insert hand lines through the panel and
 * read stored amounts back. The tests check that an entry whose account demands a distribution
 * stays pending in cost mode until its lines reach the net amount, and only then writes postings,
 * the cost booking and one batch row. They also cover automatic splits by key, refused input and
 * rollback on database failure. SelectionBooks adds a BatchRowSelection over the same entry and
 * panel for reconciliation sums, row editing and the open-item panel.
 */
#include "support/EntryBooks.h"

#include "data/DataModule.h"
#include "posting/BatchRowSelection.h"
#include "posting/CostDistribution.h"

namespace {

// Books with three cost centres and a cost unit, rent (6000) and services
// revenue (3400) demanding a distribution, and a key 1/1/1 on the centres.
class CostBooks : public EntryBooks {
protected:
    void SetUp() override
    {
        EntryBooks::SetUp();
        // Key 1 has a total quantity of 3 and three lines of quantity 1, so each centre gets a
        // third. Key 2 has a total of 0 and is used only by the case that expects the key to be
        // refused.
        db().execScript(QStringLiteral(
            "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (100, 'Production', 0), (200, 'Sales', 0),"
            " (300, 'Admin', 0), (900, 'Project X', 1);"
            "UPDATE KONTO SET EKostenStelle = 1 WHERE Konto_Nr IN (6000, 3400);"
            "INSERT INTO KOSTENVERTEILUNG (KostenVerteilungs_Nr, GesamtMenge) VALUES (1, 3), (2, 0);"
            "INSERT INTO KOSTENVERTEILUNG_LISTS (KostenVerteilungs_Nr, KostenStelle_Nr, KostenStelle, KostenTraeger_Nr, Menge)"
            " VALUES (1, 100, 'Production', 0, 1), (1, 200, 'Sales', 0, 1), (1, 300, 'Admin', 0, 1),"
            " (2, 100, 'Production', 0, 1);"));
        // The cache is built after the seed rows, so it holds the EKostenStelle flags. Tests that
        // change KONTO later rebuild the affected list themselves with LoadInAufwandList.
        LoadInCS(App());
        LoadInEroeffnungList(App());
        e = open(EntryVariant::Advanced);
        // The panel works on the same entry object, so cost mode, the net amount and the cost
        // pickers are shared between the two.
        panel = std::make_unique<CostPanel>(*e);
    }

    // Returns the first column of the first row as an int, so it also reads single values such as
    // KBuchung_Nr, not just counts.
    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }
    static int costBookings() { return count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG")); }
    static int costLines() { return count(QStringLiteral("SELECT COUNT(*) FROM KOSTENBUCHUNG_POSITIONEN")); }
    // Counts the per-centre postings, which are separate from the cost lines that costLines counts
    // and the panel shows.
    static int postings() { return count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN")); }

    // Rent paid from the bank: the debit account demands the distribution.
    void rent(double amount, const char* vat = nullptr)
    {
        // The March 2026 date is what the Monat = 3 AND Jahr = 2026 check in the first test looks
        // for.
        e->cxDateEdit1.date = QDate(2026, 3, 5);
        soll(*e, 6000);
        haben(*e, 1020);
        e->eBeleg_Nr.text = QStringLiteral("K-1");
        // A null vat selects the empty VAT text, so the net amount equals the typed amount.
        e->selectMwStText(vat ? QString::fromLatin1(vat) : QString());
        e->setAmount(chf(amount));
    }

    void line(int centre, double amount, int unit = 0)
    {
        // Pickers are matched by their shown "number name" text; a zero number clears the picker
        // with index -1.
        e->cbKostenstelle.itemIndex = centre ? e->cbKostenstelle.indexOf(centreText(centre)) : -1;
        e->cbKostenTraeger.itemIndex = unit ? e->cbKostenTraeger.indexOf(QStringLiteral("900 Project X")) : -1;
        // Zero is typed as an empty field rather than as 0.00; the panel then takes the remaining
        // amount (see the revenue test).
        if (amount == 0)
            panel->ceBetrag = MoneyField{Money(), true};
        else
            panel->ceBetrag.set(chf(amount));
        panel->bInsertClick();
    }

    static QString centreText(int nr)
    {
        // Any number other than 100 or 200 falls through to Admin, so line(300, ...) selects it.
        switch (nr) {
        case 100: return QStringLiteral("100 Production");
        case 200: return QStringLiteral("200 Sales");
        default: return QStringLiteral("300 Admin");
        }
    }

    // Returns the first shown line with that amount; tests keep amounts distinct so the match is
    // unique. If nothing matches it records a failure and returns 0, which the panel treats as no
    // line chosen.
    int lineId(double amount) const
    {
        for (const CostLine& l : panel->shownLines())
            if (l.Betrag == chf(amount))
                return l.ID;
        ADD_FAILURE() << "no line of " << amount;
        return 0;
    }

    // Ordered by ID, which gives the amounts in the order they were posted.
    std::vector<Money> postedAmounts() const
    {
        std::vector<Money> out;
        Query q(db(), QStringLiteral("SELECT Betrag FROM KOSTEN_ST_POSITIONEN ORDER BY ID"));
        while (q.next())
            out.push_back(q.money(QStringLiteral("Betrag")));
        return out;
    }

    // panel is declared after e, so it is destroyed first, while the entry it refers to still
    // exists.
    std::unique_ptr<BatchEntry> e;
    std::unique_ptr<CostPanel> panel;
};

TEST_F(CostBooks, HandLinesWaitUntilTheyReachTheNetAmount)
{
    rent(100);
    // Saving does not store the entry yet; it switches to cost mode and locks the batch grid until
    // the lines are complete.
    EXPECT_EQ(e->OKBtnClick().status, SaveResult::Pending);
    EXPECT_TRUE(e->CostMode);
    EXPECT_FALSE(e->BatchGridEnabled);
    EXPECT_EQ(e->ceNettoKostenBetrag.value, chf(100));

    // 70 + 20 = 90 is below the net 100, so the state stays Open and nothing is posted or added to
    // the batch.
    line(100, 70);
    line(200, 20);
    EXPECT_EQ(panel->state, CostLinesState::Open);
    EXPECT_EQ(postings(), 0);
    EXPECT_EQ(batchRows(), 0);
    EXPECT_TRUE(e->CostMode);

    // The 20.00 line becomes 30.00 in the grid: the lines reach the total.
    e->SelChange = true;
    panel->lineAmountChanged(lineId(20), chf(30));
    EXPECT_EQ(panel->state, CostLinesState::Complete);
    EXPECT_FALSE(e->CostMode);
    EXPECT_TRUE(e->BatchGridEnabled);
    // Once 70 + 30 = 100, both postings are written together with the batch row.
    EXPECT_EQ(postedAmounts(), (std::vector<Money>{chf(70), chf(30)}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN WHERE Monat = 3 AND Jahr = 2026 AND Stapel = 1")), 2);
    ASSERT_EQ(batchRows(), 1);
    const int kb = count(QStringLiteral("SELECT KBuchung_Nr FROM KOSTENBUCHUNG"));
    // The batch row is linked to the cost booking through its number.
    EXPECT_EQ(count(QStringLiteral("SELECT KostenBuchung_Nr FROM CBUCHUNG")), kb);
    // The total is compared in raw units, so a scaling error would show.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GesamtBetrag FROM KOSTENBUCHUNG")).toVariant().toLongLong(), chf(100).raw());
}

// Rent on the debit side gives a positive total; revenue account 3400 on the debit side stores the
// total as -100, while the single posting stays +100.
TEST_F(CostBooks, RevenueOnTheDebitSideSignsTheTotalNotThePostings)
{
    e->cxDateEdit1.date = QDate(2026, 3, 5);
    soll(*e, 3400);
    haben(*e, 1020);
    e->eBeleg_Nr.text = QStringLiteral("K-2");
    e->selectMwStText(QString());
    e->setAmount(chf(100));
    EXPECT_EQ(e->OKBtnClick().status, SaveResult::Pending);
    line(100, 0);  // an empty amount takes the rest
    EXPECT_EQ(batchRows(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GesamtBetrag FROM KOSTENBUCHUNG")).toVariant().toLongLong(), chf(-100).raw());
    EXPECT_EQ(postedAmounts(), (std::vector<Money>{chf(100)}));
}

TEST_F(CostBooks, ALineWithACostUnitIsPostedTwice)
{
    rent(100);
    e->OKBtnClick();
    line(100, 100, 900);
    // One line with both a centre and a unit gives one posting for centre 100 and one for unit
    // 900.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN WHERE Kosten_ST_Nr = 100")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN WHERE Kosten_ST_Nr = 900")), 1);
}

TEST_F(CostBooks, DistributionKeySplitsTheNetAmountToTenThousandths)
{
    // Pointing rent at key 1 lets the entry be split at once instead of waiting for hand lines.
    db().exec(QStringLiteral("UPDATE KONTO SET KostenVerteilungs_Nr = 1 WHERE Konto_Nr = 6000"));
    LoadInAufwandList(App());
    // The entry's account lists are refilled so it sees the rebuilt Aufwand list with the key.
    e->RefillAccountLists();
    const struct {
        const char* name;
        double amount;
        const char* vat;
    } cases[] = {{"without VAT", 100, nullptr}, {"gross with 7.7 % VAT", 107.70, "X77"}};
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rent(c.amount, c.vat);
        // Each case gets its own document number so the CBUCHUNG query below finds only its own
        // row.
        e->eBeleg_Nr.text = QStringLiteral("K-%1").arg(++row);
        ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored);
        // MAX, because the second case adds a second cost booking next to the first.
        const int kb = count(QStringLiteral("SELECT MAX(KBuchung_Nr) FROM KOSTENBUCHUNG"));
        std::vector<Money> amounts;
        for (const CostLine& l : CostBookings::lines(db(), kb))
            amounts.push_back(l.Betrag);
        // 100.00 is 1000000 raw (the ledger test below maps 5000000 raw to 500.00); thirds of it
        // are 333333, 333333, and 333334 on the last line, so the sum is exactly 1000000.
        EXPECT_EQ(amounts, (std::vector<Money>{Money::fromRaw(333333), Money::fromRaw(333333), Money::fromRaw(333334)}));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN WHERE KBuchung_Nr = %1").arg(kb)), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT KostenBuchung_Nr FROM CBUCHUNG WHERE Beleg_Nr = 'K-%1'").arg(row)), kb);
        EXPECT_FALSE(e->CostMode);
    }
}

TEST_F(CostBooks, AKeyThatCannotBeUsedAsksForAHandDistribution)
{
    const struct {
        const char* name;
        const char* setup;
    } cases[] = {{"total quantity 0", "UPDATE KONTO SET KostenVerteilungs_Nr = 2 WHERE Konto_Nr = 6000"},
                 {"no lines", "UPDATE KONTO SET KostenVerteilungs_Nr = 7 WHERE Konto_Nr = 6000;"
                              "INSERT INTO KOSTENVERTEILUNG VALUES (7, 5)"},
                 {"a missing cost centre", "UPDATE KONTO SET KostenVerteilungs_Nr = 8 WHERE Konto_Nr = 6000;"
                                           "INSERT INTO KOSTENVERTEILUNG VALUES (8, 1);"
                                           "INSERT INTO KOSTENVERTEILUNG_LISTS VALUES (8, 555, 'Gone', 0, '', 1)"}};
    // The cases build on each other: each repoints rent to a new key, so the list is rebuilt and
    // the entry re-initialised first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execScript(QString::fromLatin1(c.setup));
        LoadInAufwandList(App());
        e->Init();
        rent(100);
        const int before = int(env.ui.messages.size());
        EXPECT_EQ(e->OKBtnClick().status, SaveResult::Pending);
        ASSERT_GT(int(env.ui.messages.size()), before);
        // Each unusable key must fall back to a hand distribution with a message, leave the entry
        // in cost mode and write no cost booking.
        EXPECT_TRUE(env.ui.lastMessage().contains(QStringLiteral("by hand"))) << env.ui.lastMessage().toStdString();
        EXPECT_TRUE(e->CostMode);
        EXPECT_EQ(costBookings(), 0);
        // Leaves cost mode so the next case starts from a fresh entry.
        panel->resetCostEntry();
    }
}

TEST_F(CostBooks, ChangeAndDeleteRewriteThePostingsWhenTheLinesMatchAgain)
{
    rent(100);
    e->OKBtnClick();
    line(100, 60);
    line(200, 40);
    ASSERT_EQ(batchRows(), 1);
    const int kb = count(QStringLiteral("SELECT KostenBuchung_Nr FROM CBUCHUNG"));
    // Loads the stored booking into the panel; with 60 + 40 it is Complete.
    panel->showCostBooking(kb);
    EXPECT_EQ(panel->state, CostLinesState::Complete);

    // Taking a line out for a change puts its amount and centre back into the editors and removes
    // all postings until the lines add up again.
    panel->cxButton77Click(lineId(40));
    EXPECT_EQ(postings(), 0);
    EXPECT_EQ(panel->state, CostLinesState::Open);
    EXPECT_EQ(panel->ceBetrag.value, chf(40));
    EXPECT_EQ(e->cbKostenstelle.text(), QStringLiteral("200 Sales"));
    e->cbKostenstelle.itemIndex = e->cbKostenstelle.indexOf(QStringLiteral("300 Admin"));
    // Re-inserting the line under Admin restores the total, so the postings are written again with
    // the new centre.
    panel->bInsertClick();
    EXPECT_EQ(panel->state, CostLinesState::Complete);
    EXPECT_EQ(postedAmounts(), (std::vector<Money>{chf(60), chf(40)}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST_POSITIONEN WHERE Kosten_ST_Nr = 300")), 1);

    panel->cxButton3Click(lineId(60));
    EXPECT_EQ(postings(), 0);
    EXPECT_EQ(panel->state, CostLinesState::Open);
    // After the delete, re-adding 60 completes the lines again; the postings are rewritten while
    // the existing batch row is kept.
    line(100, 60);
    EXPECT_EQ(postings(), 2);
    EXPECT_EQ(batchRows(), 1) << "no second batch row";
}

TEST_F(CostBooks, BadCostInputIsRefusedAndWritesNothing)
{
    rent(100);
    e->OKBtnClick();
    e->SelChange = true;
    const struct {
        const char* name;
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {"no cost centre nor unit", [&] { line(0, 10); }, "Please enter the cost center!"},
        {"a cost unit without a centre", [&] { line(0, 10, 900); }, "Kostenstelle ist leer"},
        {"Change costs without a line", [&] { panel->cxButton77Click(0); }, "Please choose a cost booking!"},
        {"Delete without a line", [&] { panel->cxButton3Click(0); }, "Please choose a cost booking!"},
        {"Delete of a line that is gone", [&] { panel->cxButton3Click(999); }, "Please choose a cost booking!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(lastMessage(), QLatin1String(c.message));
        EXPECT_EQ(costBookings(), 0);
        EXPECT_EQ(costLines(), 0);
    }
    line(100, 70);
    // A zero amount is refused and the line keeps its 70.
    panel->lineAmountChanged(lineId(70), Money());
    EXPECT_EQ(lastMessage(), QStringLiteral("Amount changed must not be zero, delete the item!"));
    EXPECT_EQ(panel->shownLines().at(0).Betrag, chf(70));
}

TEST_F(CostBooks, AnEntryResetDuringItsDistributionLeavesNoCostBooking)
{
    rent(100);
    e->OKBtnClick();
    line(100, 30);
    // The cost booking is created with the first line, before the lines are complete.
    EXPECT_EQ(costBookings(), 1);
    // Resetting the entry must delete that partial booking and its lines and leave cost mode.
    e->bResetBDlgClick();
    EXPECT_EQ(costBookings(), 0);
    EXPECT_EQ(costLines(), 0);
    EXPECT_FALSE(e->CostMode);
    EXPECT_EQ(panel->state, CostLinesState::None);
}

TEST_F(CostBooks, AFailureInThePostingsLeavesNothingOfTheEntry)
{
    // The trigger makes every insert of a posting fail, so completing the lines fails at the last
    // step.
    db().exec(QStringLiteral("CREATE TRIGGER fail_costs BEFORE INSERT ON KOSTEN_ST_POSITIONEN "
                             "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    const auto nothingLeft = [] {
        EXPECT_EQ(costBookings(), 0);
        EXPECT_EQ(costLines(), 0);
        EXPECT_EQ(postings(), 0);
        EXPECT_EQ(batchRows(), 0);
    };
    {
        SCOPED_TRACE("lines typed by hand");
        rent(100);
        e->OKBtnClick();
        line(100, 60);
        line(200, 40);
        EXPECT_EQ(WithoutReason(lastMessage()), QStringLiteral("DB Error!"));
        // The failure undoes the cost booking, its lines and the batch row, not only the postings.
        nothingLeft();
        // Cost mode is left, so the second block starts with a fresh entry in the same fixture.
        EXPECT_FALSE(e->CostMode);
    }
    {
        SCOPED_TRACE("lines from a distribution key");
        db().exec(QStringLiteral("UPDATE KONTO SET KostenVerteilungs_Nr = 1 WHERE Konto_Nr = 6000"));
        LoadInAufwandList(App());
        e->RefillAccountLists();
        rent(100);
        // With a key the failure happens during saving, so OK reports Failed instead of Pending.
        EXPECT_EQ(e->OKBtnClick().status, SaveResult::Failed);
        EXPECT_EQ(WithoutReason(lastMessage()), QStringLiteral("DB Error!"));
        nothingLeft();
    }
}

TEST_F(CostBooks, AFailedChangeOrDeleteOfALineKeepsTheLinesAndTheirPostings)
{
    rent(100);
    e->OKBtnClick();
    line(100, 60);
    line(200, 40);
    ASSERT_EQ(postedAmounts(), (std::vector<Money>{chf(60), chf(40)}));
    e->SelChange = true;
    // Both triggers are created only after the two postings are stored, so only the change and the
    // delete fail.
    db().exec(QStringLiteral("CREATE TRIGGER fail_change BEFORE UPDATE ON KOSTENBUCHUNG_POSITIONEN "
                             "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    db().exec(QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON KOSTENBUCHUNG_POSITIONEN "
                             "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"amount changed", [&] { panel->lineAmountChanged(lineId(40), chf(30)); }},
        {"line deleted", [&] { panel->cxButton3Click(lineId(40)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(WithoutReason(lastMessage()), QStringLiteral("DB Error!"));
        // After either failure the two lines, the shown 40 and both postings are unchanged.
        EXPECT_EQ(costLines(), 2);
        EXPECT_EQ(panel->shownLines().at(1).Betrag, chf(40));
        EXPECT_EQ(postedAmounts(), (std::vector<Money>{chf(60), chf(40)}));
    }
}

// ---------------------------------------------------------------- row selection

class SelectionBooks : public CostBooks {
protected:
    void SetUp() override
    {
        CostBooks::SetUp();
        // The selection is bound to the same entry and panel, so choosing a batch row can refill
        // the entry and show its cost booking.
        selection = std::make_unique<BatchRowSelection>(*e, *panel);
        // Fills the reconciliation account picker.
        selection->fillAccounts();
        e->SelChange = true;
    }

    // Writes a batch row straight into CBUCHUNG. The account number columns take the leading
    // number of each "number name" reference, and the text goes into Soll and Haben. A non-zero
    // split marks a composed line.
    static void row(int nr, const char* soll, const char* haben, double amount, int split = 0)
    {
        const auto number = [](const char* ref) { return QString::fromLatin1(ref).section(QLatin1Char(' '), 0, 0).toInt(); };
        db().exec(QStringLiteral("INSERT INTO CBUCHUNG (CBuchung_Nr, BelegDatum, Beleg_Nr, OPBeleg_Nr, SollKonto_Nr, Soll, "
                                 "HabenKonto_Nr, Haben, BasisBetrag, Split) VALUES (:N, '2026-03-01', :B, '0', :SN, :S, :HN, :H, :A, :SP)"),
                  {{QStringLiteral("N"), nr},
                   {QStringLiteral("B"), QStringLiteral("D-%1").arg(nr)},
                   {QStringLiteral("SN"), number(soll)},
                   {QStringLiteral("S"), QString::fromLatin1(soll)},
                   {QStringLiteral("HN"), number(haben)},
                   {QStringLiteral("H"), QString::fromLatin1(haben)},
                   {QStringLiteral("A"), chf(amount)},
                   {QStringLiteral("SP"), split}});
    }

    void choose(int account, const char* PS, int startRow)
    {
        // startRow is the batch row the reconciliation starts from.
        selection->cbAbstimmkontoPropertiesEditValueChanged(AccountItem(selection->cbAbstimmkonto, account, PS), startRow);
    }

    Money shown(int rowNr)
    {
        // Selecting a row updates the reconciliation sum, which is then read back.
        selection->cxGrid1DBTableView1SelectionChanged(rowNr);
        return selection->ceAbstimmSumme.value;
    }

    std::unique_ptr<BatchRowSelection> selection;
};

TEST_F(SelectionBooks, ReconciliationFollowsTheRowsByTheirKeys)
{
    // The bank balance of 1000 is the starting value for the reconciliation.
    db().exec(QStringLiteral("UPDATE KONTO SET Saldo = :S WHERE Konto_Nr = 1020"), {{QStringLiteral("S"), chf(1000)}});
    row(1, "1020 Bank", "3400 Revenue from services", 200);
    row(2, "6000 Rent", "2000 Trade payables", 30);
    row(3, "6000 Rent", "1020 Bank", 50);

    choose(1020, "S", 1);
    EXPECT_EQ(selection->ceAbstimmSumme.value, chf(1000)) << "the posted balance to start from";
    EXPECT_EQ(shown(1), chf(1200));
    EXPECT_EQ(shown(2), chf(1200)) << "a row without the account changes nothing";
    // Row 3 credits the bank with 50: 1200 - 50 = 1150.
    EXPECT_EQ(shown(3), chf(1150));

    // The statement's opening balance typed over the shown one, at the third row.
    selection->ceAbstimmSumme.set(chf(900));
    selection->ceAbstimmSummeExit();
    // The typed 900 is taken as the opening balance and the rows up to the third are applied
    // again: 900 + 200 - 50 = 1050.
    EXPECT_EQ(selection->ceAbstimmSumme.value, chf(1050));

    // Started at the second row, selecting the first goes backwards.
    choose(1020, "S", 2);
    // From row 2 back to row 1, the 200 debit is taken off: 1000 - 200 = 800.
    EXPECT_EQ(shown(1), chf(800));

    // Reset clears the reconciliation account on the entry, the picker and the sum.
    selection->bResetClick();
    EXPECT_EQ(e->Stapel_AbstimmKonto_Nr, 0);
    EXPECT_FALSE(selection->cbAbstimmkonto.selected());
    EXPECT_EQ(selection->ceAbstimmSumme.value, Money());
}

TEST_F(SelectionBooks, ASupplierGrowsOnTheCreditSide)
{
    row(1, "6000 Rent", "20100 Supplier CHF", 300);
    row(2, "20100 Supplier CHF", "1020 Bank", 120);
    choose(20100, "K", 1);
    // For a supplier a credit increases the sum: +300, then the 120 debit gives 180.
    EXPECT_EQ(shown(1), chf(300));
    EXPECT_EQ(shown(2), chf(180));
}

TEST_F(SelectionBooks, AnEmptyBatchTakesNoReconciliationAccount)
{
    choose(1020, "S", 0);
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Please enter the first booking, after set the reconciliation account, amount, and tap enter!"));
    EXPECT_FALSE(selection->cbAbstimmkonto.selected());
    EXPECT_EQ(e->Stapel_AbstimmKonto_Nr, 0);
}

TEST_F(SelectionBooks, ComposedLinesCannotBeChangedOnTheirOwn)
{
    row(1, "6000 Rent", "1020 Bank", 50);
    row(2, "6000 Rent", "1020 Bank", 50, 1);
    selection->cxGrid1DBTableView1SelectionChanged(2);
    // A split row (composed line) cannot be undone on its own.
    EXPECT_FALSE(selection->bBuchungUndoEnabled);
    selection->cxGrid1DBTableView1SelectionChanged(1);
    EXPECT_TRUE(selection->bBuchungUndoEnabled);
    // Selecting a plain row loads its number and base amount into the entry.
    EXPECT_EQ(e->AktCBuchung_Nr, 1);
    EXPECT_EQ(e->AktBasisBetrag, chf(50));
}

TEST_F(SelectionBooks, SelectingARowShowsItsCostBooking)
{
    rent(100);
    e->OKBtnClick();
    line(100, 100);
    const int kb = count(QStringLiteral("SELECT KostenBuchung_Nr FROM CBUCHUNG"));
    row(50, "6000 Rent", "1020 Bank", 10);
    // Selects the batch row that carries a cost booking, looked up by its CBUCHUNG number.
    selection->cxGrid1DBTableView1SelectionChanged(count(QStringLiteral("SELECT CBuchung_Nr FROM CBUCHUNG WHERE KostenBuchung_Nr > 0")));
    EXPECT_EQ(panel->currentKBuchung_Nr, kb);
    // That row's cost booking is shown editable and complete, with its net amount in the entry.
    EXPECT_TRUE(panel->editorsEditable);
    EXPECT_EQ(panel->state, CostLinesState::Complete);
    EXPECT_EQ(e->ceNettoKostenBetrag.value, chf(100));
    // A row without a cost booking clears the panel and makes its editors read-only.
    selection->cxGrid1DBTableView1SelectionChanged(50);
    EXPECT_EQ(panel->currentKBuchung_Nr, 0);
    EXPECT_FALSE(panel->editorsEditable);
    EXPECT_EQ(panel->state, CostLinesState::None);
}

TEST_F(SelectionBooks, OpenItemPanelShowsTheItemsHistory)
{
    // The invoice's ledger line and a payment waiting in the batch.
    db().execScript(QStringLiteral(
        "INSERT INTO KONTOPOSITION (Buchung_Nr, Konto_Nr, Beleg_Nr, BelegDatum, Text1, SHBasis, SH) VALUES"
        " (10, 10100, 'R-5', '2026-02-01', 'Invoice', 5000000, 5000000);"
        "INSERT INTO CBUCHUNG (CBuchung_Nr, BelegDatum, Beleg_Nr, OPBeleg_Nr, Text1, SollKonto_Nr, Soll, HabenKonto_Nr, Haben,"
        " BasisBetrag) VALUES (1, '2026-03-01', 'Z-1', 'R-5', 'Payment', 1020, '1020 Bank', 10100, '10100 Customer CHF', 5000000);"));
    soll(*e, 1020);
    haben(*e, 10100, "D");
    selection->cxGrid1DBTableView1SelectionChanged(1);
    // The view always holds at least MinRecords records, while filled counts the used ones.
    ASSERT_GE(selection->gOPView.records.size(), size_t(OpenItemPanel::MinRecords));
    ASSERT_EQ(selection->gOPView.filled, 2);
    EXPECT_EQ(selection->gOPView.records[0].amount, chf(500));
    EXPECT_EQ(selection->gOPView.records[0].text, QStringLiteral("Invoice"));
    // The payment in the batch appears as -500 against the 500 invoice, 5000000 raw.
    EXPECT_EQ(selection->gOPView.records[1].amount, chf(-500));

    // An item marked for offsetting shows the entry against it.
    db().exec(QStringLiteral("INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, BelegDatum, Text1, OffenerBetrag, Verrechnen) "
                             "VALUES (10100, 'R-9', '2026-02-10', 'Offset item', 4000000, 5)"));
    // The entry now refers to item R-9, which is marked for offsetting, so the panel shows that
    // item and the typed entry against it.
    e->LastBeleg_Nr = QStringLiteral("R-9");
    soll(*e, 10100, "D");
    haben(*e, 3400);
    e->cxDateEdit1.date = QDate(2026, 3, 7);
    e->setAmount(chf(120));
    selection->cxGrid1DBTableView1SelectionChanged(1);
    EXPECT_TRUE(e->DebiVerrechnet);
    EXPECT_EQ(selection->gOPView.records[0].amount, chf(400));
    EXPECT_EQ(selection->gOPView.records[0].text, QStringLiteral("Offset item"));
    // The second record is the current entry: its 120 and its date, not a stored row.
    EXPECT_EQ(selection->gOPView.records[1].amount, chf(120));
    EXPECT_EQ(selection->gOPView.records[1].date, QDate(2026, 3, 7));
}

}  // namespace
