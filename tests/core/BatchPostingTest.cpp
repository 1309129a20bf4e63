/*
 * Exercises the batch posting run, which takes rows staged in CBUCHUNG, plus one SBOOKINGINFO
 * register row per composed document, and passes them through BatchPosting::bBookingOutClick and a
 * TBuchungsErfassung engine into the journal BUCHUNG, the ledger KONTOPOSITION and the partners'
 * open items, then recomputes balances. The fixture stages rows with add and registerDocument,
 * runs the batch with post, and reads results back with single-value SQL helpers. The tests cover
 * date order, refused rows staying in the batch with their messages, failures inside a row, in the
 * tail or on a full disk, and cancellation. They also cover consolidating a composed document into
 * one summary booking, merging its open items, and incremental balances matching a full
 * recomputation.
 */
#include "support/EntryBooks.h"

#include "core/LedgerChecks.h"
#include "data/Dataset.h"
#include "data/Keys.h"
#include "ledger/Balances.h"
#include "posting/BatchPosting.h"
#include "ledger/Balances.h"
#include "posting/BuchungsErfassung.h"
#include "support/FullDiskVfs.h"

#include <random>

namespace {

// A batch row as the entry windows store it.
struct BatchRow {
    // The defaults describe a plain line that debits the bank 1020 and credits the revenue account
    // 3400. Tests override single fields with designated initializers, which C++ only accepts in
    // this declaration order.
    QDate BelegDatum = QDate(2026, 3, 5);
    int soll = 1020;
    int haben = 3400;
    QString Beleg_Nr = QStringLiteral("R-1");
    double amount = 100.0;
    // Marks the row as one line of a composed document; the lines are grouped by Beleg_Nr with the
    // register row written by registerDocument.
    bool split = false;
    // The default "0" leaves the engine's open-item field empty, as the discount probe test
    // expects for P-2.
    QString OPBeleg_Nr = QStringLiteral("0");
    QString Text1 = QStringLiteral("Line");
    // The side flags choose where account() looks the number up: "D" debtors, "K" creditors,
    // anything else the general accounts.
    QString sollPS = QStringLiteral("S");
    QString habenPS = QStringLiteral("S");
};

// Stages batch rows, runs the batch and counts main-window refreshes; every helper works on the
// fixture's db() and App().
class BatchPostingTest : public EntryBooks {
protected:
    // Returns a null KontoPtr when the number is unknown in the chosen collection, so callers test
    // the pointer before using it.
    static KontoPtr account(int nr, const QString& PS)
    {
        const TContoCollection& cs = *App().cache();
        if (PS == QLatin1String("D"))
            return cs.FindDebitorKonto(nr);
        if (PS == QLatin1String("K"))
            return cs.FindKreditorKonto(nr);
        return cs.FindKonto(nr);
    }

    // Writes one batch row the way the entry windows do and returns its CBuchung_Nr, which tests
    // compare against refused entries. An unknown account leaves its reference text empty, which
    // is how 3999 reaches the engine. sollText stores a chosen debit text instead, to model an
    // outdated one. Betrag and FremdWaehrung are not written here; tests set them afterwards with
    // UPDATE.
    static int add(const BatchRow& r, std::optional<QString> sollText = std::nullopt)
    {
        const KontoPtr s = account(r.soll, r.sollPS);
        const KontoPtr h = account(r.haben, r.habenPS);
        // The number is taken before the insert so the row and the return value agree.
        const int nr = GetNextID(db(), QStringLiteral("CBUCHUNG"));
        InsertRow(db(), QStringLiteral("CBUCHUNG"),
                  {{QStringLiteral("CBuchung_Nr"), nr},
                   {QStringLiteral("BelegDatum"), r.BelegDatum},
                   {QStringLiteral("BuchungsDatum"), QDate(2026, 12, 16)},
                   {QStringLiteral("Text1"), r.Text1},
                   {QStringLiteral("SollKonto_Nr"), r.soll},
                   {QStringLiteral("HabenKonto_Nr"), r.haben},
                   {QStringLiteral("Soll"), sollText ? *sollText : (s ? s->reference() : QString())},
                   {QStringLiteral("Haben"), h ? h->reference() : QString()},
                   {QStringLiteral("BasisBetrag"), chf(r.amount)},
                   {QStringLiteral("Beleg_Nr"), r.Beleg_Nr},
                   {QStringLiteral("OPBeleg_Nr"), r.OPBeleg_Nr},
                   {QStringLiteral("Split"), r.split ? 1 : 0}});
        // Later rows get higher numbers, so CBuchung_Nr order is entry order, which tests rely on
        // when they sort by it.
        return nr;
    }

    // A composed document's register row as the entry windows write it.
    static void registerDocument(const QString& beleg, int sumConto, const QString& type, int column,
                                 const QString& sollHaben)
    {
        // The register row names the summary account, its kind ("S", "D" or "K"), its column and
        // its debit/credit side; the run consumes it once the document is posted.
        const KontoPtr k = account(sumConto, type);
        InsertRow(db(), QStringLiteral("SBOOKINGINFO"),
                  {{QStringLiteral("Beleg"), beleg},
                   {QStringLiteral("BelegDatum"), QDate(2026, 3, 5)},
                   {QStringLiteral("BuchungsDatum"), QDate(2026, 12, 16)},
                   {QStringLiteral("SumConto"), sumConto},
                   {QStringLiteral("SumContoName"), k ? k->Konto_Name : QString()},
                   {QStringLiteral("ContoType"), type},
                   {QStringLiteral("SumContoSpalte"), column},
                   {QStringLiteral("SollHaben"), sollHaben},
                   {QStringLiteral("FW"), 0}});
    }

    // `hook` replaces the engine's own open-item bookkeeping, e.g. to post over hand-made items.
    BatchPosting::Result post(EntryVariant v = EntryVariant::Standard, BatchPosting::Options o = {},
                              OpenItemHook* hook = nullptr)
    {
        // Overwrites any variant in o, so the argument always decides which entry window the run
        // behaves like.
        o.variant = v;
        // Counts refreshes, so tests can check that the run refreshes once per call, also on an
        // empty batch or when it throws.
        o.refreshMainWindow = [this] { ++refreshed; };
        // A fresh engine per run; a null hook keeps the engine's own open-item step.
        TBuchungsErfassung engine(App(), hook);
        return BatchPosting(App(), engine).bBookingOutClick(o);
    }

    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }
    static QString text(const QString& sql) { return db().scalar(sql).toVariant().toString(); }
    // The scalar is read as a raw integer; the raw figures inserted below put 107.70 as 1077000,
    // so the raw unit is ten-thousandths.
    static Money money(const QString& sql) { return Money::fromRaw(db().scalar(sql).toVariant().toLongLong()); }

    // Incremented by each run's refreshMainWindow callback; reset only with the fixture.
    int refreshed = 0;
};

TEST_F(BatchPostingTest, ReplaysEveryRowInDateOrderAndRecomputesTheBalances)
{
    // Empties the journal so the order check below sees only this run's bookings.
    db().exec(QStringLiteral("DELETE FROM BUCHUNG"));
    // Entered later but dated earlier: posted first.
    add({.BelegDatum = QDate(2026, 3, 9), .Beleg_Nr = QStringLiteral("R-1"), .amount = 100});
    // Dated 2 March while the other two are dated 9 March, so this row must be journaled first
    // although it was entered second.
    add({.BelegDatum = QDate(2026, 3, 2), .soll = 6000, .haben = 1020, .Beleg_Nr = QStringLiteral("R-2"), .amount = 40});
    // A row whose stored account text is outdated posts to the account of its number.
    add({.BelegDatum = QDate(2026, 3, 9), .Beleg_Nr = QStringLiteral("R-3"), .amount = 10}, QStringLiteral("1020 Old name"));

    // Runs the standard variant with default options.
    const BatchPosting::Result r = post();
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(r.posted, 3);
    EXPECT_TRUE(r.refused.empty());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(refreshed, 1);
    // A fully posted batch leaves no rows behind.
    EXPECT_EQ(batchRows(), 0);
    // R-2 comes first by date; R-1 and R-3 share a date and keep their entry order.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(Beleg_Nr, ',') FROM (SELECT Beleg_Nr FROM BUCHUNG ORDER BY Buchung_Nr)")),
              QStringLiteral("R-2,R-1,R-3"));
    // R-3 was stored with "1020 Old name", yet it posts to account 1020, and its Soll text becomes
    // the account's current name.
    EXPECT_EQ(count(QStringLiteral("SELECT SollKonto_Nr FROM BUCHUNG WHERE Beleg_Nr = 'R-3'")), 1020);
    EXPECT_EQ(text(QStringLiteral("SELECT Soll FROM BUCHUNG WHERE Beleg_Nr = 'R-3'")),
              App().cache()->FindKonto(1020)->Konto_Name);
    // No open-item number reaches a row that stored none.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE OPBeleg_Nr IS NOT NULL AND OPBeleg_Nr <> ''")), 0);
    // Checks the ledger is consistent after the run.
    EXPECT_TRUE(LedgerBalances(db()));
    // Balances: the bank's is the sum of its ledger rows; an account without rows keeps its own.
    EXPECT_EQ(money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")), chf(100 + 10 - 40));
    EXPECT_EQ(money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 6000")), chf(40));
    // The run must not leave the application in import mode.
    EXPECT_EQ(App().ImportMode, false);

    // An empty batch still recomputes and refreshes.
    db().exec(QStringLiteral("UPDATE KONTO SET Saldo = 1 WHERE Konto_Nr = 1020"));
    // An empty batch reports zero rows but still runs the recomputation and the refresh.
    EXPECT_EQ(post().total, 0);
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")), chf(70));
}

// Records what the engine holds when it reaches the open-item step of each entry.
class DiscountProbe : public OpenItemHook {
public:
    QStringList seen;
    Decision beforeJournal(TBuchungsErfassung& engine, Path) override
    {
        // StateDiscount and eOPBeleg_Nr are read from the engine itself, so a value left over from
        // the previous row would show in the log.
        seen << engine.eBeleg_Nr.Text + (engine.StateDiscount ? QStringLiteral(":discount") : QStringLiteral(":none")) +
                    QStringLiteral(":") + engine.eOPBeleg_Nr.Text;
        return {};
    }
};

TEST_F(BatchPostingTest, EachRowCarriesItsOwnDiscountChoiceAndOpenItemNumber)
{
    add({.soll = 1020, .haben = 10100, .Beleg_Nr = QStringLiteral("P-1"), .OPBeleg_Nr = QStringLiteral("R-1"),
         .habenPS = QStringLiteral("D")});
    add({.soll = 1020, .haben = 10100, .Beleg_Nr = QStringLiteral("P-2"), .habenPS = QStringLiteral("D")});
    add({.soll = 1020, .haben = 10100, .Beleg_Nr = QStringLiteral("P-3"), .OPBeleg_Nr = QStringLiteral("R-2"),
         .habenPS = QStringLiteral("D")});
    // Only P-1 opts out of discount; P-2 follows it with neither the opt-out nor the open-item
    // number R-1.
    db().exec(QStringLiteral("UPDATE CBUCHUNG SET NoDiscount = 1 WHERE Beleg_Nr = 'P-1'"));
    DiscountProbe probe;
    TBuchungsErfassung engine(App(), &probe);
    // Built by hand instead of through post() so the probe sits in the engine; empty options give
    // the standard variant, and refreshed is not counted.
    BatchPosting(App(), engine).bBookingOutClick({});
    // No row inherits the choice or the item number of the row before.
    EXPECT_EQ(probe.seen, (QStringList{"P-1:none:R-1", "P-2:discount:", "P-3:discount:R-2"}));
}

TEST_F(BatchPostingTest, ARefusedRowStaysInTheBatchWithItsMessageAndTheOthersPost)
{
    add({.Beleg_Nr = QStringLiteral("R-1")});
    // 3999 is not an account, so the row is refused with "Account not found!".
    const int unknown = add({.soll = 1020, .haben = 3999, .Beleg_Nr = QStringLiteral("R-2")});
    // A debtor line whose foreign amount, set below, needs an exchange rate that the DELETE
    // removes.
    const int noRate = add({.soll = 1020, .haben = 10300, .Beleg_Nr = QStringLiteral("R-3"), .habenPS = QStringLiteral("D")});
    add({.Beleg_Nr = QStringLiteral("R-4")});
    // Gives the row a foreign amount, so its base amount must be converted.
    db().exec(QStringLiteral("UPDATE CBUCHUNG SET Betrag = 50000 WHERE Beleg_Nr = 'R-3'"));
    db().exec(QStringLiteral("DELETE FROM WECHSELKURS WHERE AusgangsWaehrung = 'USD'"));
    // Cost bookings of the batch: the posted row's becomes a posted one, the refused row's stays in the batch.
    db().execScript(QStringLiteral(
        "INSERT INTO KOSTENBUCHUNG (KBuchung_Nr, Beleg_Nr, Stapel) VALUES (71, 'R-1', 1), (72, 'R-2', 1);"
        "INSERT INTO KOSTEN_ST_POSITIONEN (KBuchung_Nr, Betrag, Stapel) VALUES (71, 10000, 1), (72, 10000, 1);"
        "UPDATE CBUCHUNG SET KostenBuchung_Nr = 71 WHERE Beleg_Nr = 'R-1';"
        "UPDATE CBUCHUNG SET KostenBuchung_Nr = 72 WHERE Beleg_Nr = 'R-2';"));

    const BatchPosting::Result r = post();
    EXPECT_EQ(r.posted, 2);
    ASSERT_EQ(r.refused.size(), 2u);
    // Refusals are reported in batch order, each with its own row number and message.
    EXPECT_EQ(r.refused[0].CBuchung_Nr, unknown);
    EXPECT_EQ(r.refused[0].message, QStringLiteral("Account not found!"));
    EXPECT_EQ(r.refused[1].CBuchung_Nr, noRate);
    EXPECT_EQ(r.refused[1].message, QStringLiteral("Exchange rate not found!"));
    EXPECT_EQ(r.left, 2);
    // The refusal message is also shown to the user, not only returned.
    EXPECT_TRUE(env.ui.messages.contains(QStringLiteral("Account not found!")));
    // Refused rows stay in CBUCHUNG, with no journal or ledger rows for them.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CBUCHUNG WHERE Beleg_Nr IN ('R-2', 'R-3')")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr IN ('R-1', 'R-4')")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr IN ('R-2', 'R-3')")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr IN ('R-2', 'R-3')")), 0);
    // Posting R-1 clears its cost booking's batch flag (71:0), while R-2's cost booking stays
    // flagged (72:1), in both tables.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(KBuchung_Nr || ':' || Stapel, ',') FROM "
                                  "(SELECT KBuchung_Nr, Stapel FROM KOSTENBUCHUNG ORDER BY 1)")),
              QStringLiteral("71:0,72:1"));
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(KBuchung_Nr || ':' || Stapel, ',') FROM "
                                  "(SELECT KBuchung_Nr, Stapel FROM KOSTEN_ST_POSITIONEN ORDER BY 1)")),
              QStringLiteral("71:0,72:1"));
}

TEST_F(BatchPostingTest, AFailureAfterTheEngineKeepsTheRowsBeforeItAndLosesNone)
{
    add({.Beleg_Nr = QStringLiteral("R-1")});
    add({.Beleg_Nr = QStringLiteral("R-2")});
    add({.Beleg_Nr = QStringLiteral("R-3")});
    // The trigger lets the engine post R-2, then aborts the step that removes it from the batch.
    db().exec(QStringLiteral("CREATE TRIGGER stuck BEFORE DELETE ON CBUCHUNG WHEN old.Beleg_Nr = 'R-2' "
                             "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    // The database error leaves the run, yet the main window is still refreshed once.
    EXPECT_THROW(post(), DbError);
    EXPECT_EQ(refreshed, 1);
    // Posted and gone from the batch, or still in the batch and not posted: never both.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(Beleg_Nr, ',') FROM (SELECT Beleg_Nr FROM CBUCHUNG ORDER BY 1)")),
              QStringLiteral("R-2,R-3"));
    // Only R-1 reached the journal.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr LIKE 'R-%'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = 'R-2'")), 0);
    // No transaction is left open after the error.
    EXPECT_EQ(db().transactionDepth(), 0);
}

// The disk fills halfway through the run: no row is refused with "DB Error!"
// and no rollback of unknown cause is reported; the one error that leaves the
// run names the full disk, and the books and the batch are as before.
TEST_F(BatchPostingTest, AFullDiskPostsNothingAndNamesTheCause)
{
    // 300 rows with long texts give the run enough pages to write that the disk can run full
    // partway.
    constexpr int rows = 300;
    for (int i = 0; i < rows; ++i)
        add({.Beleg_Nr = QStringLiteral("R-%1").arg(i), .Text1 = QStringLiteral("A line long enough to fill pages %1").arg(i)});
    // Journal size and bank balance before the run; a failed run must leave both unchanged.
    const int bookings = count(QStringLiteral("SELECT count(*) FROM BUCHUNG"));
    const Money bank = money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020"));

    FullDiskVfs disk;
    // Through the disk that runs full, with pages reaching the file while the run goes on.
    const QString path = db().path();
    db().close();
    db().open(path);
    // With only 8 pages of cache, pages go to the file while the run is still going instead of
    // waiting for the commit.
    db().execScript(QStringLiteral("PRAGMA cache_size = 8"));
    // Cleared so the later check sees only messages from this run.
    env.ui.messages.clear();
    BatchPosting::Options o;
    // Fills the disk when row 150 of 300 is reported; returning true never asks to cancel.
    o.progress = [&](int done, int) {
        if (done == rows / 2)
            disk.setFull(true);
        return true;
    };
    try {
        post(EntryVariant::Standard, o);
        ADD_FAILURE() << "the run reported success";
    } catch (const DbError& e) {
        // The error must name the full disk, not a refusal or a rollback of unknown cause.
        EXPECT_TRUE(e.isDiskFull()) << e.reason().toStdString();
        EXPECT_TRUE(UserErrorText(e).startsWith(QStringLiteral("The disk is full"))) << UserErrorText(e).toStdString();
    }
    // Frees the disk again so the checks below and the fixture can read and write.
    disk.setFull(false);
    // Proves the disk really refused writes, so the test did not pass by never hitting the full
    // disk.
    EXPECT_GT(disk.refusedWrites(), 0);
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db().transactionDepth(), 0);
    // Unlike a row failing after the engine, the full disk takes the whole run back: all 300 rows
    // are still batched, and the journal and balance are as before.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CBUCHUNG")), rows);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG")), bookings);
    EXPECT_EQ(money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")), bank);
}

// The run's tail (cost flags, consolidation, balances) failing takes the whole
// run back: every row stays in the batch, the journal, the ledger and the
// balances are as before, and the message says nothing was posted.
TEST_F(BatchPostingTest, AFailedTailTakesTheWholeRunBackAndSaysSo)
{
    struct Case {
        const char* step;
        const char* trigger;
    };
    // Each case makes one tail step fail by aborting its first write: consolidation inserts into
    // BOOKINGPOSITIONS, balances update KONTO.Saldo, cost flags update KOSTENBUCHUNG.
    const Case cases[] = {
        {"consolidation", "CREATE TRIGGER failing BEFORE INSERT ON BOOKINGPOSITIONS BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"},
        {"balances", "CREATE TRIGGER failing BEFORE UPDATE OF Saldo ON KONTO BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"},
        {"cost flags", "CREATE TRIGGER failing BEFORE UPDATE ON KOSTENBUCHUNG BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"},
    };
    // Brings balances up to date first, so the snapshot compares against recomputed values.
    UpdateSaldos(db());
    // Snapshot of journal count, ledger count and every non-zero balance, compared after each
    // failed case.
    const QString before = text(QStringLiteral("SELECT (SELECT count(*) FROM BUCHUNG) || ':' || (SELECT count(*) FROM KONTOPOSITION) "
                                               "|| ':' || (SELECT group_concat(Konto_Nr || '=' || Saldo) FROM KONTO WHERE Saldo <> 0)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Each case starts from an empty batch, register and cost table.
        db().execScript(QStringLiteral("DELETE FROM CBUCHUNG; DELETE FROM SBOOKINGINFO; DELETE FROM KOSTENBUCHUNG;"));
        add({.Beleg_Nr = QStringLiteral("R-1")});
        // A composed document C-1 of two lines, so the consolidation step has work.
        for (double a : {100.0, 50.0})
            add({.haben = 3400, .Beleg_Nr = QStringLiteral("C-1"), .amount = a, .split = true});
        registerDocument(QStringLiteral("C-1"), 1020, QStringLiteral("S"), 1, QStringLiteral("S"));
        // A batched cost booking on R-1, so the cost-flags step has work.
        db().exec(QStringLiteral("INSERT INTO KOSTENBUCHUNG (KBuchung_Nr, Beleg_Nr, Stapel) VALUES (71, 'R-1', 1)"));
        db().exec(QStringLiteral("UPDATE CBUCHUNG SET KostenBuchung_Nr = 71 WHERE Beleg_Nr = 'R-1'"));
        db().exec(QString::fromLatin1(c.trigger));

        try {
            post();
            ADD_FAILURE() << "the run reported success";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.reason().contains(QStringLiteral("disk trouble"))) << e.reason().toStdString();
            // The message must state the outcome, that nothing was posted and every row stays in
            // the batch, besides the cause.
            EXPECT_TRUE(e.reason().contains(QStringLiteral("nothing was posted, every row stays in the batch")))
                << e.reason().toStdString();
        }
        // Dropped before the checks and before the next case creates its own trigger under the
        // same name.
        db().exec(QStringLiteral("DROP TRIGGER failing"));
        // R-1 and both C-1 lines are still batched, the register row and the cost booking's batch
        // flag survive, and the snapshot is unchanged.
        EXPECT_EQ(batchRows(), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SBOOKINGINFO")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT Stapel FROM KOSTENBUCHUNG WHERE KBuchung_Nr = 71")), 1);
        EXPECT_EQ(text(QStringLiteral("SELECT (SELECT count(*) FROM BUCHUNG) || ':' || (SELECT count(*) FROM KONTOPOSITION) "
                                      "|| ':' || (SELECT group_concat(Konto_Nr || '=' || Saldo) FROM KONTO WHERE Saldo <> 0)")),
                  before);
        EXPECT_EQ(db().transactionDepth(), 0);
    }
    // Nothing is lost: the next run posts the batch whole.
    EXPECT_EQ(post().posted, 3);
    EXPECT_EQ(batchRows(), 0);
    // The recomputed bank balance agrees with its ledger rows.
    EXPECT_EQ(money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")),
              money(QStringLiteral("SELECT sum(SHBasis) FROM KONTOPOSITION WHERE Konto_Nr = 1020")));
}

// A composed document of two lines, one of them refused: neither line is
// posted, the document stays whole in the batch with its register row, and the
// rows around it post as usual.
TEST_F(BatchPostingTest, AComposedDocumentWithARefusedLinePostsNoLineAndStaysInTheBatch)
{
    // Emptied so the check below shows no consolidation row from this run.
    db().execScript(QStringLiteral("DELETE FROM BOOKINGPOSITIONS;"));
    add({.BelegDatum = QDate(2026, 3, 1), .Beleg_Nr = QStringLiteral("R-1")});
    add({.haben = 3400, .Beleg_Nr = QStringLiteral("C-1"), .amount = 100, .split = true, .Text1 = QStringLiteral("Line A")});
    // The second line of C-1 points at the unknown account 3999, so the whole document is refused.
    add({.haben = 3999, .Beleg_Nr = QStringLiteral("C-1"), .amount = 50, .split = true, .Text1 = QStringLiteral("Line B")});
    add({.BelegDatum = QDate(2026, 3, 9), .Beleg_Nr = QStringLiteral("R-2")});
    registerDocument(QStringLiteral("C-1"), 1020, QStringLiteral("S"), 1, QStringLiteral("S"));

    const BatchPosting::Result r = post();
    EXPECT_EQ(r.posted, 2);
    ASSERT_EQ(r.refused.size(), 2u);
    // The first refusal carries the line's own message; the second names the document.
    EXPECT_EQ(r.refused[0].message, QStringLiteral("Account not found!"));
    EXPECT_EQ(r.refused[1].Beleg_Nr, QStringLiteral("C-1"));
    EXPECT_EQ(r.left, 2);
    // Both lines stay batched in entry order.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(Text1, ',') FROM (SELECT Text1 FROM CBUCHUNG ORDER BY CBuchung_Nr)")),
              QStringLiteral("Line A,Line B"));
    // The dataset already holds one posted C-1 booking; this run adds none.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'C-1'")), 1);  // the older posted one
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Beleg_Nr = 'C-1'")), 0);
    // Consolidation does not run for a refused document.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BOOKINGPOSITIONS")), 0);
    // The register row is kept for the next attempt.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SBOOKINGINFO WHERE Beleg = 'C-1'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr IN ('R-1', 'R-2')")), 2);
    EXPECT_TRUE(LedgerBalances(db()));
}

TEST_F(BatchPostingTest, CancelStopsBetweenDocumentsAndLeavesTheRestInTheBatch)
{
    add({.BelegDatum = QDate(2026, 3, 1), .Beleg_Nr = QStringLiteral("R-1")});
    // Three lines crediting the bank, one composed document C-9 dated between R-1 and R-3.
    for (double a : {100.0, 50.0, 25.0})
        add({.BelegDatum = QDate(2026, 3, 2), .soll = 6000, .haben = 1020, .Beleg_Nr = QStringLiteral("C-9"), .amount = a,
             .split = true});
    add({.BelegDatum = QDate(2026, 3, 3), .Beleg_Nr = QStringLiteral("R-2")});
    add({.BelegDatum = QDate(2026, 3, 4), .Beleg_Nr = QStringLiteral("R-3")});
    // Side "H" because the bank is credited in this document.
    registerDocument(QStringLiteral("C-9"), 1020, QStringLiteral("S"), 1, QStringLiteral("H"));

    BatchPosting::Options o;
    // Cancel while the composed document's first line is being posted.
    o.progress = [](int done, int) { return done < 2; };
    const BatchPosting::Result r = post(EntryVariant::Standard, o);
    EXPECT_TRUE(r.cancelled);
    // R-1 and all three C-9 lines post: the stop takes effect only after the document is finished,
    // so R-2 and R-3 stay batched.
    EXPECT_EQ(r.posted, 4);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(Beleg_Nr, ',') FROM (SELECT Beleg_Nr FROM CBUCHUNG ORDER BY 1)")),
              QStringLiteral("R-2,R-3"));
    // The document was finished and consolidated before the run stopped.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'C-9'")), 1);
    // C-9 was consolidated, so its register row is used up.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SBOOKINGINFO")), 0);
    // The document's ledger rows sum to zero across its accounts.
    EXPECT_EQ(money(QStringLiteral("SELECT sum(SHBasis) FROM KONTOPOSITION WHERE Beleg_Nr = 'C-9'")), Money());
    // The next run posts the two rows left behind.
    EXPECT_EQ(post().posted, 2);
    EXPECT_EQ(batchRows(), 0);
}

TEST_F(BatchPostingTest, ComposedDocumentOnABankAccountBecomesOneSummaryBooking)
{
    for (EntryVariant v : {EntryVariant::Standard, EntryVariant::Advanced}) {
        SCOPED_TRACE(v == EntryVariant::Standard ? "standard" : "advanced");
        // Keeps bookings 1 and 2 and empties the ledger and the consolidation table, so each
        // variant starts alike.
        db().execScript(QStringLiteral("DELETE FROM BUCHUNG WHERE Buchung_Nr > 2; DELETE FROM KONTOPOSITION;"
                                       "DELETE FROM BOOKINGPOSITIONS;"));
        // An earlier posting of the same document number is not part of this one.
        db().exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, Beleg_Nr, SollBasis, SHBasis) "
                                 "VALUES (1020, 2, 'C-1', 500000, 500000)"));
        // Three lines of 100, 50 and 25, each with its own text, sum to 175.
        for (double a : {100.0, 50.0, 25.0})
            add({.haben = 3400, .Beleg_Nr = QStringLiteral("C-1"), .amount = a, .split = true,
                 .Text1 = QStringLiteral("Line ") + QString::number(a)});
        // A document with one line left is posted as an ordinary line.
        add({.haben = 3400, .Beleg_Nr = QStringLiteral("C-2"), .amount = 7, .split = true});
        // C-2 has a register row, yet with one line it is posted as an ordinary line; its register
        // row is still used up.
        registerDocument(QStringLiteral("C-2"), 1020, QStringLiteral("S"), 1, QStringLiteral("S"));
        registerDocument(QStringLiteral("C-1"), 1020, QStringLiteral("S"), 1, QStringLiteral("S"));
        // The summary booking takes the number the first line would get.
        const int firstLine = GetNextID(db(), QStringLiteral("BUCHUNG"));

        // posted counts lines: three of C-1 plus C-2.
        ASSERT_EQ(post(v).posted, 4);
        const QString summary = BatchPosting::summaryText(v);
        Query b(db(), QStringLiteral("SELECT * FROM BUCHUNG WHERE Beleg_Nr = 'C-1' AND Buchung_Nr > 2"));
        ASSERT_TRUE(b.next());
        EXPECT_EQ(b.toInt(QStringLiteral("Buchung_Nr")), firstLine);
        EXPECT_EQ(b.money(QStringLiteral("BasisBetrag")), chf(175));
        EXPECT_EQ(b.text(QStringLiteral("Text1")), summary);
        EXPECT_EQ(b.toInt(QStringLiteral("SollKonto_Nr")), 1020);
        // The summary has no credit account; the counter accounts are in BOOKINGPOSITIONS, one per
        // line.
        EXPECT_TRUE(b.isNull(QStringLiteral("HabenKonto_Nr")));
        EXPECT_EQ(b.toInt(QStringLiteral("Split")), 1);
        EXPECT_FALSE(b.next());
        // The earlier booking of the same number is untouched.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Buchung_Nr = 2")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'C-2'")), 1);

        Query p(db(), QStringLiteral("SELECT * FROM BOOKINGPOSITIONS ORDER BY ID"));
        QStringList positions;
        while (p.next()) {
            EXPECT_EQ(p.toInt(QStringLiteral("Booking_Nr")), firstLine);
            positions << QStringLiteral("%1 %2 %3").arg(p.integer(QStringLiteral("GegenKonto_Nr")))
                             .arg(p.text(QStringLiteral("Text")), p.money(QStringLiteral("BasisBetrag")).toString());
        }
        // The positions keep line order, counter account, text and amount.
        EXPECT_EQ(positions, (QStringList{"3400 Line 100 100.00", "3400 Line 50 50.00", "3400 Line 25 25.00"}));

        // One bank row for the three; the revenue rows stay; the earlier row stays apart.
        Query k(db(), QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Konto_Nr = 1020 AND Beleg_Nr = 'C-1' AND Buchung_Nr > 2"));
        ASSERT_TRUE(k.next());
        EXPECT_EQ(k.money(QStringLiteral("SHBasis")), chf(175));
        EXPECT_EQ(k.money(QStringLiteral("SollBasis")), chf(175));
        EXPECT_EQ(k.text(QStringLiteral("Text1")), summary);
        // The summary ledger row carries the value "e" in FremdWaehrung for a bank in the home
        // currency.
        EXPECT_EQ(k.text(QStringLiteral("FremdWaehrung")), QStringLiteral("e"));
        EXPECT_EQ(k.toInt(QStringLiteral("Buchung_Nr")), firstLine);
        EXPECT_FALSE(k.next());
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Konto_Nr = 1020 AND Buchung_Nr = 2")), 1);
        // The three revenue ledger rows are not merged; only the summary account's rows become
        // one.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Konto_Nr = 3400 AND Beleg_Nr = 'C-1'")), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SBOOKINGINFO")), 0);
        EXPECT_EQ(money(QStringLiteral("SELECT sum(SHBasis) FROM KONTOPOSITION WHERE Beleg_Nr = 'C-1' AND Buchung_Nr > 2 "
                                       "AND Konto_Nr = 1020")),
                  money(QStringLiteral("SELECT sum(SHBasis) FROM KONTOPOSITION WHERE Beleg_Nr = 'C-1' AND Konto_Nr = 3400")));
        // 50 from the earlier ledger row, 175 from the summary and 7 from C-2.
        EXPECT_EQ(money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")), chf(50 + 175 + 7));
    }
}

TEST_F(BatchPostingTest, AForeignCurrencySummaryCarriesTheRateAndTheForeignSum)
{
    for (double eur : {110.0, 55.0}) {
        // Account 1025 is expected to be kept in EUR; each line is then given a EUR amount of 110
        // or 55.
        add({.soll = 1025, .haben = 3400, .Beleg_Nr = QStringLiteral("X-1"), .split = true});
        db().exec(QStringLiteral("UPDATE CBUCHUNG SET Betrag = :B, FremdWaehrung = 'EUR' WHERE CBuchung_Nr = "
                                 "(SELECT max(CBuchung_Nr) FROM CBUCHUNG)"),
                  {{QStringLiteral("B"), chf(eur)}});
    }
    registerDocument(QStringLiteral("X-1"), 1025, QStringLiteral("S"), 1, QStringLiteral("S"));
    // Run through the advanced variant.
    ASSERT_EQ(post(EntryVariant::Advanced).posted, 2);

    // The base amounts come from the foreign ones at 1 CHF = 1.10 EUR.
    Query b(db(), QStringLiteral("SELECT * FROM BUCHUNG WHERE Beleg_Nr = 'X-1'"));
    ASSERT_TRUE(b.next());
    // 110 + 55 = 165 EUR at 1.10 gives 150 CHF as the summary's base amount.
    EXPECT_EQ(b.money(QStringLiteral("BasisBetrag")), chf(150));
    EXPECT_EQ(b.text(QStringLiteral("FremdWaehrung")), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(b.real(QStringLiteral("Kurs")), 1.10);
    EXPECT_EQ(b.money(QStringLiteral("Betrag")), chf(165));
    EXPECT_FALSE(b.next());
    Query k(db(), QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Beleg_Nr = 'X-1' AND Konto_Nr = 1025"));
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.money(QStringLiteral("SHBasis")), chf(150));
    // SH and Soll hold the foreign sum, SHBasis the base one.
    EXPECT_EQ(k.money(QStringLiteral("SH")), chf(165));
    EXPECT_EQ(k.money(QStringLiteral("Soll")), chf(165));
    // The account's currency, not the register's foreign-currency flag.
    EXPECT_EQ(k.text(QStringLiteral("FremdWaehrung")), QStringLiteral("EUR"));
    EXPECT_FALSE(k.next());
}

TEST_F(BatchPostingTest, AReplacedComposedBookingIsConsolidatedUnderItsPlaceholderNumber)
{
    struct Case {
        EntryVariant variant;
        // How many bookings carry Beleg_Nr "-1" after the run.
        int summaries;  // bookings of "-1" afterwards
    };
    // Only the standard window replaces posted bookings; the advanced one goes by the register's number.
    for (const Case& c : {Case{EntryVariant::Standard, 1}, Case{EntryVariant::Advanced, 2}}) {
        SCOPED_TRACE(c.summaries);
        // Journal, ledger and register are emptied so each variant counts only its own bookings.
        db().execScript(QStringLiteral("DELETE FROM BUCHUNG; DELETE FROM KONTOPOSITION; DELETE FROM SBOOKINGINFO;"));
        for (double a : {30.0, 20.0})
            add({.haben = 3400, .Beleg_Nr = QStringLiteral("-1"), .amount = a, .split = true});
        registerDocument(QStringLiteral("C-5"), 1020, QStringLiteral("S"), 1, QStringLiteral("S"));
        BatchPosting::Options o;
        // Runs as a replacement of already posted bookings.
        o.BookingUpdated = true;
        ASSERT_EQ(post(c.variant, o).posted, 2);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1'")), c.summaries);
        // The amounts total 50 whether the lines end up as one summary or two bookings.
        EXPECT_EQ(money(QStringLiteral("SELECT sum(BasisBetrag) FROM BUCHUNG WHERE Beleg_Nr = '-1'")), chf(50));
        // The register row is used up in both variants.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SBOOKINGINFO")), 0);
    }
}

TEST_F(BatchPostingTest, ComposedCustomerInvoiceMergesThePartnersOpenItemsOnly)
{
    // 2 % discount within 10 days; LoadInCS reloads the cache so the run sees the new terms.
    db().exec(QStringLiteral("UPDATE DEBITOREN SET SKONTOSATZ = 2, SKONTOTAGE = 10 WHERE Debitor_Nr = 10100"));
    LoadInCS(App());
    for (double a : {107.70, 53.85})
        add({.soll = 10100, .haben = 3400, .Beleg_Nr = QStringLiteral("F-1"), .amount = a, .split = true,
             .sollPS = QStringLiteral("D")});
    // The customer 10100 is the summary account of F-1.
    registerDocument(QStringLiteral("F-1"), 10100, QStringLiteral("D"), 1, QStringLiteral("S"));
    // The lines' items, seven parts' worth, made by hand with the engine's own item step
    // left out, and another customer's item under the same number.
    db().execScript(QStringLiteral(
        "DELETE FROM DEBITOREN_OP;"
        "INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, BelegDatum, MahnDatum, OffenerBetrag, OffenerBasisBetrag, "
        " MwSt_Konto_Nr, MwStKonto_Name, MwSt_Prozent) VALUES"
        " (10100, 'F-1', '2026-03-05', '2026-04-04', 1077000, 1077000, 2200, 'VAT owed', 7.7),"
        " (10100, 'F-1', '2026-03-05', '2026-04-04', 538500, 538500, 2200, 'VAT owed', 7.7),"
        " (10100, 'F-1', '2026-03-05', '2026-04-04', 100000, 100000, 2201, 'VAT none', 0),"
        " (10100, 'F-1', '2026-03-05', '2026-04-04', 10000, 10000, 2202, 'P3', 2.6),"
        " (10100, 'F-1', '2026-03-05', '2026-04-04', 10000, 10000, 2203, 'P4', 2.6),"
        " (10100, 'F-1', '2026-03-05', '2026-04-04', 10000, 10000, 2204, 'P5', 2.6),"
        " (10100, 'F-1', '2026-03-05', '2026-04-04', 10000, 10000, 2205, 'P6', 2.6),"
        " (10100, 'F-1', '2026-03-05', '2026-04-04', 10000, 10000, 2206, 'P7', 2.6),"
        " (10200, 'F-1', '2026-03-01', NULL, 990000, 900000, 2200, 'VAT owed', 7.7);"));

    // A plain hook replaces the engine's item step, so only the hand-made items exist.
    OpenItemHook handMadeItems;
    ASSERT_EQ(post(EntryVariant::Standard, {}, &handMadeItems).posted, 2);
    // The other customer's F-1 item is left alone.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP WHERE Debitor_Nr = 10200")), 1);
    Query op(db(), QStringLiteral("SELECT * FROM DEBITOREN_OP WHERE Debitor_Nr = 10100"));
    ASSERT_TRUE(op.next());
    // All eight items of 10100 merge into one: 107.70 + 53.85 + 10 + 5 = 176.55.
    EXPECT_EQ(op.money(QStringLiteral("OffenerBetrag")), chf(107.70 + 53.85 + 10 + 5));
    EXPECT_EQ(op.money(QStringLiteral("OffenerBasisBetrag")), chf(107.70 + 53.85 + 10 + 5));
    EXPECT_EQ(op.text(QStringLiteral("Beleg")), QStringLiteral("F-1"));
    EXPECT_EQ(op.text(QStringLiteral("Status_Sign")), QStringLiteral("A"));
    EXPECT_FALSE(op.blob(QStringLiteral("Status")).isEmpty());
    EXPECT_EQ(op.date(QStringLiteral("BelegDatum")), QDate(2026, 3, 5));
    // Document date 5 March plus 10 discount days gives 15 March; the reminder date is kept from
    // the items.
    EXPECT_EQ(op.date(QStringLiteral("SkontoDatum")), QDate(2026, 3, 15));
    EXPECT_EQ(op.date(QStringLiteral("MahnDatum")), QDate(2026, 4, 4));
    EXPECT_EQ(op.toInt(QStringLiteral("S_MwSt")), 1);
    // 2 % of 107.70 is 2.154, of which 7.7 % VAT is 0.1540; of 53.85: 1.077 -> 0.0770; of 1.00: 0.02 at 2.6 % -> 0.0005.
    const std::pair<int, double> parts[] = {{2200, 0.1540}, {2200, 0.0770}, {2202, 0.0005},
                                            {2203, 0.0005}, {2204, 0.0005}, {2205, 0.0005}};
    for (int i = 0; i < 6; ++i) {
        const QString n = QString::number(i + 1);
        EXPECT_EQ(op.toInt(QStringLiteral("MwSt_Nr") + n), parts[i].first) << i;
        EXPECT_EQ(op.money(QStringLiteral("SkontoBasisBetrag") + n), Money::fromDouble(parts[i].second)) << i;
    }
    EXPECT_FALSE(op.next());

    // The summary on the customer, one customer row and one collective row for the document.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = 'F-1'")), 1);
    EXPECT_EQ(money(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE Beleg_Nr = 'F-1'")), chf(161.55));
    Query c(db(), QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Beleg_Nr = 'F-1' AND Konto_Nr = 10100"));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.money(QStringLiteral("SHBasis")), chf(161.55));
    EXPECT_EQ(c.money(QStringLiteral("SollBasis")), chf(161.55));
    EXPECT_EQ(c.text(QStringLiteral("FremdWaehrung")), QStringLiteral("CHF"));
    EXPECT_FALSE(c.next());
    // A single collective row on 1100 texted "Split-Buchung" takes the document's total.
    Query s(db(), QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Beleg_Nr = 'F-1' AND Konto_Nr = 1100"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.money(QStringLiteral("SHBasis")), chf(161.55));
    EXPECT_EQ(s.money(QStringLiteral("SollBasis")), chf(161.55));
    EXPECT_EQ(s.text(QStringLiteral("Text1")), QStringLiteral("Split-Buchung"));
    EXPECT_FALSE(s.next());
    // The document's credit side in the ledger also totals 161.55.
    EXPECT_EQ(money(QStringLiteral("SELECT sum(HabenBasis) FROM KONTOPOSITION WHERE Beleg_Nr = 'F-1'")), chf(161.55));
}

TEST_F(BatchPostingTest, TheEnginesOwnItemsOfAComposedInvoiceBecomeOne)
{
    db().exec(QStringLiteral("UPDATE DEBITOREN SET SKONTOSATZ = 2, SKONTOTAGE = 10 WHERE Debitor_Nr = 10100"));
    LoadInCS(App());
    for (double a : {108.10, 54.05})
        add({.soll = 10100, .haben = 3400, .Beleg_Nr = QStringLiteral("F-2"), .amount = a, .split = true,
             .sollPS = QStringLiteral("D")});
    // With this VAT code the engine makes its own items for the lines.
    db().exec(QStringLiteral("UPDATE CBUCHUNG SET MwSt_Code = 'UN81'"));
    registerDocument(QStringLiteral("F-2"), 10100, QStringLiteral("D"), 1, QStringLiteral("S"));
    // Items of other documents, which the run must leave alone.
    const int before = count(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP WHERE Beleg <> 'F-2'"));

    ASSERT_EQ(post().posted, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP WHERE Beleg <> 'F-2'")), before);
    Query op(db(), QStringLiteral("SELECT * FROM DEBITOREN_OP WHERE Beleg = 'F-2'"));
    ASSERT_TRUE(op.next());
    EXPECT_EQ(op.toInt(QStringLiteral("Debitor_Nr")), 10100);
    // The engine's two items become one: 108.10 + 54.05 = 162.15.
    EXPECT_EQ(op.money(QStringLiteral("OffenerBetrag")), chf(162.15));
    EXPECT_EQ(op.toInt(QStringLiteral("S_MwSt")), 1);
    // 2 % of 108.10 is 2.162, with 8.1 % VAT in it: 0.1620; of 54.05: 0.0810.
    EXPECT_EQ(op.toInt(QStringLiteral("MwSt_Nr1")), 2200);
    EXPECT_EQ(op.money(QStringLiteral("SkontoBasisBetrag1")), chf(0.1620));
    EXPECT_EQ(op.toInt(QStringLiteral("MwSt_Nr2")), 2200);
    EXPECT_EQ(op.money(QStringLiteral("SkontoBasisBetrag2")), chf(0.0810));
    EXPECT_FALSE(op.next());
    EXPECT_EQ(money(QStringLiteral("SELECT BasisBetrag FROM BUCHUNG WHERE Beleg_Nr = 'F-2'")), chf(162.15));
    // No foreign currency, so the summary's foreign amount is zero.
    EXPECT_EQ(money(QStringLiteral("SELECT Betrag FROM BUCHUNG WHERE Beleg_Nr = 'F-2'")), Money());
    // One consolidation position per line.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM BOOKINGPOSITIONS")), 2);
}

TEST_F(BatchPostingTest, ComposedSupplierInvoiceMergesIntoOneItemAndOneCreditRowEach)
{
    // 3 % discount within 20 days for supplier 20100.
    db().exec(QStringLiteral("UPDATE KREDITOREN SET SKONTOSATZ = 3, SKONTOTAGE = 20 WHERE Kreditor_Nr = 20100"));
    LoadInCS(App());
    for (double a : {200.0, 100.0})
        add({.soll = 6000, .haben = 20100, .Beleg_Nr = QStringLiteral("E-1"), .amount = a, .split = true,
             .habenPS = QStringLiteral("K")});
    // Column 2 and side "H", since the supplier is credited.
    registerDocument(QStringLiteral("E-1"), 20100, QStringLiteral("K"), 2, QStringLiteral("H"));
    // Two hand-made items of 200.00 and 100.00 at 8.1 % input tax.
    db().exec(QStringLiteral(
        "INSERT INTO KREDITOREN_OP (Kreditor_Nr, Beleg, BelegDatum, OffenerBetrag, OffenerBasisBetrag, MwSt_Konto_Nr, "
        " MwStKonto_Name, MwSt_Prozent) VALUES (20100, 'E-1', '2026-03-05', 2000000, 2000000, 1170, 'Input tax', 8.1),"
        " (20100, 'E-1', '2026-03-05', 1000000, 1000000, 1170, 'Input tax', 8.1)"));

    OpenItemHook handMadeItems;
    ASSERT_EQ(post(EntryVariant::Advanced, {}, &handMadeItems).posted, 2);
    Query op(db(), QStringLiteral("SELECT * FROM KREDITOREN_OP"));
    ASSERT_TRUE(op.next());
    EXPECT_EQ(op.money(QStringLiteral("OffenerBetrag")), chf(300));
    // 5 March plus 20 days gives 25 March.
    EXPECT_EQ(op.date(QStringLiteral("SkontoDatum")), QDate(2026, 3, 25));
    // 3 % of 200.00 is 6.00, with 8.1 % VAT in it: 0.4496; of 100.00: 0.2248.
    EXPECT_EQ(op.money(QStringLiteral("SkontoBetrag1")), chf(0.4496));
    EXPECT_EQ(op.money(QStringLiteral("SkontoBetrag2")), chf(0.2248));
    // Only the two lines' parts are filled; slot three stays empty.
    EXPECT_EQ(op.toInt(QStringLiteral("MwSt_Nr3")), 0);
    EXPECT_FALSE(op.next());
    // The supplier and 2000 each get a single credit row of 300, with no debit amount.
    for (int konto : {20100, 2000}) {
        SCOPED_TRACE(konto);
        Query k(db(), QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Beleg_Nr = 'E-1' AND Konto_Nr = :K"));
        k.bind(QStringLiteral("K"), konto);
        ASSERT_TRUE(k.next());
        EXPECT_EQ(k.money(QStringLiteral("HabenBasis")), chf(300));
        EXPECT_EQ(k.money(QStringLiteral("SHBasis")), chf(300));
        EXPECT_EQ(k.money(QStringLiteral("SollBasis")), Money());
        EXPECT_FALSE(k.next());
    }
    EXPECT_EQ(text(QStringLiteral("SELECT Text1 FROM BUCHUNG WHERE Beleg_Nr = 'E-1'")), QStringLiteral("Split-Buchung"));
    // The summary books the supplier on the credit side.
    EXPECT_EQ(count(QStringLiteral("SELECT HabenKonto_Nr FROM BUCHUNG WHERE Beleg_Nr = 'E-1'")), 20100);
}

}  // namespace

// A Save in direct mode updates only the balances its rows touch. Over a run of
// random batches (invoices and payments of partners, VAT, foreign currency,
// composed documents) that update leaves every account with the balances the
// full recomputation gives.
TEST_F(BatchPostingTest, IncrementalBalancesEqualTheFullRecomputationOverRandomEntries)
{
    // Starts from recomputed balances, so any later difference comes from the incremental updates.
    UpdateSaldos(db());
    struct Side {
        int nr;
        const char* PS;
    };
    const std::vector<Side> sides = {{1020, "S"},  {3400, "S"},  {6000, "S"},  {4200, "S"},  {2100, "S"},
                                     {10100, "D"}, {10200, "D"}, {10300, "D"}, {20100, "K"}, {9000, "S"}};
    // Snapshot of every account's balance and foreign balance in rowid order, so two snapshots
    // compare element by element.
    auto balances = [] {
        std::vector<std::pair<qint64, qint64>> b;
        Query q(db(), QStringLiteral("SELECT Saldo, FW_Saldo FROM KONTO ORDER BY rowid"));
        while (q.next())
            b.emplace_back(q.value(0).toVariant().toLongLong(), q.value(1).toVariant().toLongLong());
        return b;
    };
    // A fixed seed makes every run draw the same batches.
    std::mt19937 random(23);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int posted = 0;
    for (int batch = 0; batch < 30; ++batch) {
        // One to three rows per batch.
        const int rows = 1 + pick(3);
        // Batches 3, 10, 17 and 24 of 0 to 29 are composed documents.
        const bool composed = batch % 7 == 3;
        const QString composedNr = QStringLiteral("K-%1").arg(batch);
        for (int r = 0; r < rows; ++r) {
            Side s = sides[size_t(pick(int(sides.size())))];
            Side h = sides[size_t(pick(int(sides.size())))];
            // Lines of a composed batch always debit the bank, matching its register row.
            if (composed)
                s = {1020, "S"};
            // A line whose two sides drew the same account has its credit side set to 3400.
            if (s.nr == h.nr)
                h = {3400, "S"};
            // Amounts run from 0.01 to 5000.00, with dates anywhere in the year.
            add({.BelegDatum = QDate(2026, 1 + pick(12), 1 + pick(28)),
                 .soll = s.nr,
                 .haben = h.nr,
                 .Beleg_Nr = composed ? composedNr : QStringLiteral("Z-%1-%2").arg(batch).arg(r),
                 .amount = double(1 + pick(500000)) / 100.0,
                 .split = composed,
                 .sollPS = QString::fromLatin1(s.PS),
                 .habenPS = QString::fromLatin1(h.PS)});
        }
        if (composed)
            registerDocument(composedNr, 1020, QStringLiteral("S"), 1, QStringLiteral("S"));
        // About one batch in three gives all its rows the VAT code X77.
        if (pick(3) == 0)
            db().exec(QStringLiteral("UPDATE CBUCHUNG SET MwSt_Code = 'X77'"));
        BatchPosting::Options direct;
        // Updates only the balances of accounts the run touches instead of recomputing all.
        direct.incrementalBalances = true;
        posted += post(EntryVariant::Standard, direct).posted;
        // Removes refused rows, so the next batch starts empty.
        db().exec(QStringLiteral("DELETE FROM CBUCHUNG"));
    }
    // Guards against the draws refusing so many rows that the comparison would prove little.
    ASSERT_GT(posted, 30);
    const auto incremental = balances();
    UpdateSaldos(db());
    // The incrementally kept balances must equal a full recomputation for every account.
    EXPECT_EQ(incremental, balances());
}
