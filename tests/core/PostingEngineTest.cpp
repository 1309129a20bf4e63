/*
 * Tests the posting engine end to end on small books built in the fixture: partners, extra
 * foreign-currency accounts, exchange rates and VAT codes are inserted, the chart cache is loaded,
 * and only then is the engine initialised and shown. Most tests hand an Entry to post(), which
 * also checks that the ledger still balances, and then read the journal row in BUCHUNG and the
 * ledger rows in KONTOPOSITION through journal() and expectRows(). Others drive the engine's
 * controls the way a caller does through choose(), or call its split, conversion and balance
 * routines directly. The cases cover VAT splits, partner and collective accounts, currency
 * conversion, open-item hooks, refusals with their messages, and rollback when a write fails.
 */
#include "LedgerChecks.h"

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "ledger/Balances.h"
#include "ledger/BookingWriter.h"
#include "posting/BuchungsErfassung.h"
#include "support/TestBooks.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
// Parses a decimal literal into Money and dereferences the result unchecked, so every literal
// passed here must be a valid amount.
Money m(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

// Date the test environment treats as today; the engine stamps it as BuchungsDatum, as expectRows
// checks.
const QDate kToday(2026, 12, 16);
// Document date of every entry built here; it must come back unchanged on the journal row and on
// every ledger row.
const QDate kBeleg(2026, 3, 14);

using Entry = TBuchungsErfassung::Entry;

// One expected ledger row: account, side, amount, signed amount (nullptr: NULL),
// and optionally the foreign part.
struct Row {
    // Account number the ledger row is expected to carry in Konto_Nr.
    int konto;
    // Decides which column holds the amount: with 'S', SollBasis holds it and HabenBasis must be
    // zero, and the reverse for 'H'.
    char side;  // 'S' debit, 'H' credit
    // Unsigned base amount, put on the side named by side.
    const char* amount;
    // Signed base amount: positive where the account grows by the chart's rules, negative where it
    // falls; nullptr means SHBasis must be NULL, as on the opening-balance rows.
    const char* sh;
    // Foreign amount on the same side as the base amount; nullptr means both foreign columns must
    // be zero.
    const char* foreign = nullptr;
    // Signed foreign amount; nullptr means the SH column must be NULL.
    const char* foreignSh = nullptr;
    // Defaults to "e", which rows without a foreign amount carry in FremdWaehrung in these tests.
    const char* currency = "e";
};

// Each test gets fresh books from SetUp, so booking numbers start at 1 and the counts of BUCHUNG
// and KONTOPOSITION rows start at zero.
class PostingEngine : public ::testing::Test {
protected:
    // The order matters: the rows must be in the database before LoadInCS and LoadInEroeffnungList
    // fill the cache, and the cache must be filled before Init, which builds the account pickers
    // from it.
    void SetUp() override
    {
        // Fixes today as kToday, so BuchungsDatum can be checked exactly.
        env = std::make_unique<TestEnv>(kToday);
        env->createBooks(QStringLiteral("Posting"));
        // The script adds three customers in CHF, EUR and USD, a supplier, their personal accounts
        // in column 6, the USD and GBP bank accounts, a CHF to EUR rate of 0.5, zero GBP rates
        // both ways and one VAT code per kind of case.
        Connection& db = App().UniDBConnection1;
        // Partners and what the shipped chart lacks for these cases.
        db.execScript(QStringLiteral(
            "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SammelKonto_Nr, SammelKonto, SKONTOTAGE, SKONTOSATZ, MahnenNach)"
            " VALUES (10001, 'Muster AG', 'CHF', 1100, 'Trade receivables', 10, 2, 30),"
            "        (10002, 'Euro Kunde', 'EUR', 1100, 'Trade receivables', 10, 2, 30),"
            "        (10003, 'Dollar Kunde', 'USD', 1100, 'Trade receivables', 10, 2, 30);"
            "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, SammelKonto_Nr, SammelKonto, SKONTOTAGE, SKONTOSATZ, MahnenNach)"
            " VALUES (20001, 'Lieferant GmbH', 'CHF', 2000, 'Trade payables', 10, 2, 30);"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (10001, 'Muster AG', 6), (10002, 'Euro Kunde', 6),"
            " (10003, 'Dollar Kunde', 6), (20001, 'Lieferant GmbH', 6);"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, StructA_Nr, StructAB_Nr, Kategorie, Kurs_Konto, FremdWaehrung)"
            " VALUES (1026, 'Bank USD', 1, 10, 100, 124, 'Aktiv', 'USD'), (1027, 'Bank GBP', 1, 10, 100, 124, 'Aktiv', 'GBP');"
            "INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) VALUES ('CHF', 'EUR', 0.5),"
            " ('CHF', 'GBP', 0), ('GBP', 'CHF', 0);"
            "INSERT INTO Mehrwertsteuer_EFirma (Code, MwSt_Prozent, Vorsteuer_Konto_Nr, Vorsteuer_Konto_Name, USt_Konto_Nr,"
            " USt_Konto_Name, Netto, Skonto) VALUES"
            " ('U77', 7.7, 0, '', 2200, 'VAT owed', 0, 0),"
            " ('U77N', 7.7, 0, '', 2200, 'VAT owed', 1, 0),"
            " ('V77', 7.7, 1170, 'Input tax on material, goods and services', 0, '', 0, 0),"
            " ('VU77', 7.7, 1170, 'Input tax on material, goods and services', 2200, 'VAT owed', 0, 0),"
            " ('SU77', 7.7, 0, '', 2200, 'VAT owed', 0, 1),"
            " ('SV77', 7.7, 1170, 'Input tax on material, goods and services', 0, '', 0, 1),"
            " ('NEG', -7.7, 0, '', 2200, 'VAT owed', 0, 0),"
            " ('0', 0, 0, '', 0, '', 0, 0);"));
        // Reloads the cached chart so the accounts and partners just inserted become visible to
        // the engine.
        LoadInCS(App());
        LoadInEroeffnungList(App());
        engine = std::make_unique<TBuchungsErfassung>(App());
        // Cleared before Init; the FormClose check in CallersCanDriveTheControlsDirectly expects
        // the box to end up unchecked.
        engine->cxCheckBox1.Checked = false;
        engine->Init();
        engine->FormShow();
        // Drops whatever setup showed, so each test sees only its own messages.
        env->ui.messages.clear();
    }

    Connection& db() { return App().UniDBConnection1; }

    // The entry's BuchungsDatum is deliberately not kToday, which lets the tests prove the engine
    // writes today's date instead; an empty code means no VAT.
    static Entry entry(int soll, int haben, const char* base, const char* code = "")
    {
        Entry e;
        e.BelegDatum = kBeleg;
        e.BuchungsDatum = QDate(2026, 4, 1);
        e.Text = QStringLiteral("Test booking");
        e.SollKonto_Nr = soll;
        e.HabenKonto_Nr = haben;
        e.Beleg_Nr = QStringLiteral("B-1");
        e.BasisBetrag = m(base);
        e.MwSt_Code = QString::fromUtf8(code);
        return e;
    }

    // Every call, posted or refused, is followed by a check that the ledger balances, so a refusal
    // must not leave half a booking behind either.
    TBuchungsErfassung::PostResult post(const Entry& e)
    {
        auto r = engine->post(e);
        EXPECT_TRUE(LedgerBalances(db()));
        return r;
    }

    // Chooses the accounts and the VAT code as a caller does, without saving.
    void choose(int soll, int haben, const char* code, const char* base, const char* foreign = nullptr)
    {
        // Finds a picker item by account number, as items are matched by Data and not by text; -1
        // when the account is absent, which leaves the picker with nothing chosen, as for the 0
        // entries of the flag table.
        auto index = [](const TBuchungsErfassung::TAccountCombo& cb, int nr) {
            for (int i = 0; i < int(cb.Items().size()); ++i)
                if (cb.Items()[size_t(i)].Data->Konto_Nr == nr)
                    return i;
            return -1;
        };
        // Each picker is first cleared to -1 so that choosing an account always goes through the
        // change from no account, even when the same index was chosen before.
        engine->cbSoll.setItemIndex(-1);
        engine->cbSoll.setItemIndex(index(engine->cbSoll, soll));
        engine->cbHaben.setItemIndex(-1);
        engine->cbHaben.setItemIndex(index(engine->cbHaben, haben));
        // The base amount is set after the accounts, because choosing an account may reset the
        // amount fields.
        engine->eBasisBetrag.Value = m(base);
        if (foreign)
            engine->eFWBetrag.Value = m(foreign);
        // The VAT picker is looked up by the code's text; an unknown text leaves the picker on
        // whatever IndexOf returns.
        engine->cbMwSt.setItemIndex(engine->cbMwSt.IndexOf(QString::fromUtf8(code)));
    }

    void expectRows(int buchungNr, const std::vector<Row>& expected)
    {
        // Orders by rowid, the order of insertion, so each expected vector also fixes the order in
        // which the engine writes its rows.
        Query q(db(), QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Buchung_Nr = :B ORDER BY rowid"));
        q.bind(QStringLiteral("B"), buchungNr);
        size_t i = 0;
        while (q.next()) {
            // Fails at once on a row past the expected ones instead of reading beyond the vector.
            ASSERT_LT(i, expected.size()) << "more rows than expected";
            const Row& e = expected[i];
            SCOPED_TRACE(testing::Message() << "row " << i << " account " << e.konto);
            EXPECT_EQ(q.toInt(QStringLiteral("Konto_Nr")), e.konto);
            const Money amount = m(e.amount);
            // The side not named in the Row must hold an empty Money, not the amount with a sign.
            EXPECT_EQ(q.money(QStringLiteral("SollBasis")), e.side == 'S' ? amount : Money());
            EXPECT_EQ(q.money(QStringLiteral("HabenBasis")), e.side == 'H' ? amount : Money());
            // A signed amount present in the Row requires a non-NULL SHBasis; otherwise the column
            // must be NULL, not zero.
            if (e.sh) {
                ASSERT_FALSE(q.isNull(QStringLiteral("SHBasis")));
                EXPECT_EQ(q.money(QStringLiteral("SHBasis")), m(e.sh));
            } else {
                EXPECT_TRUE(q.isNull(QStringLiteral("SHBasis")));
            }
            // The foreign amount follows the same side rule as the base amount.
            const Money foreign = e.foreign ? m(e.foreign) : Money();
            EXPECT_EQ(q.money(QStringLiteral("Soll")), e.side == 'S' ? foreign : Money());
            EXPECT_EQ(q.money(QStringLiteral("Haben")), e.side == 'H' ? foreign : Money());
            if (e.foreignSh)
                EXPECT_EQ(q.money(QStringLiteral("SH")), m(e.foreignSh));
            else
                EXPECT_TRUE(q.isNull(QStringLiteral("SH")));
            EXPECT_EQ(q.text(QStringLiteral("FremdWaehrung")), QString::fromUtf8(e.currency));
            EXPECT_EQ(q.date(QStringLiteral("BelegDatum")), kBeleg);
            EXPECT_EQ(q.date(QStringLiteral("BuchungsDatum")), kToday);
            EXPECT_EQ(q.text(QStringLiteral("Beleg_Nr")), QStringLiteral("B-1"));
            ++i;
        }
        // Catches rows missing at the end, which the loop alone would not notice.
        EXPECT_EQ(i, expected.size()) << "rows of booking " << buchungNr;
    }

    // Returns the query already standing on the journal row of the given booking, so callers read
    // its columns directly.
    Query journal(int buchungNr)
    {
        Query q(db(), QStringLiteral("SELECT * FROM BUCHUNG WHERE Buchung_Nr = :B"));
        q.bind(QStringLiteral("B"), buchungNr);
        EXPECT_TRUE(q.next());
        return q;
    }

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TBuchungsErfassung> engine;
};

// Counts the rows of a table named by the caller; only fixed table names are passed here.
int rowCount(Connection& db, const QString& table)
{
    Query q(db, QStringLiteral("SELECT count(*) AS n FROM ") + table);
    q.next();
    return q.toInt(QStringLiteral("n"));
}
}  // namespace

TEST_F(PostingEngine, BooksOfTheFixtureHaveTheirCollectiveAccounts)
{
    // The fixture books use 1100 as collective account for customers and 2000 for suppliers, chart
    // template 1 and CHF as base currency, which the later expectations depend on.
    EXPECT_EQ(App().AktBuchhaltung.DebitorKonto_Nr, 1100);
    EXPECT_EQ(App().AktBuchhaltung.KreditorKonto_Nr, 2000);
    EXPECT_EQ(App().AktBuchhaltung.KontenPlan_ID, 1);
    EXPECT_EQ(App().AktBuchhaltung.BasisWaehrung, QStringLiteral("CHF"));
    EXPECT_GE(engine->cbMwSt.IndexOf(QStringLiteral("U77")), 0);
    // The pickers list accounts by number and name, opening-balance accounts and partners
    // included.
    EXPECT_GE(engine->cbSoll.IndexOf(QStringLiteral("9000 Opening balance real accounts")), 0);
    EXPECT_GE(engine->cbHaben.IndexOf(QStringLiteral("10001 Muster AG")), 0);
}

TEST_F(PostingEngine, PlainBookingWritesOneJournalRowAndTwoSignedLedgerRows)
{
    Entry e = entry(1020, 3200, "250.00");
    // With number 0, the engine must resolve the debit account from its reference text alone.
    e.SollKonto_Nr = 0;
    e.Soll = QStringLiteral("1020 Bank");  // by reference text, as batch rows carry it
    auto r = post(e);
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    // The first booking of fresh books takes number 1.
    EXPECT_EQ(r.Buchung_Nr, 1);
    EXPECT_TRUE(env->ui.messages.isEmpty());

    Query j = journal(1);
    EXPECT_EQ(j.money(QStringLiteral("BasisBetrag")), m("250.00"));
    EXPECT_EQ(j.date(QStringLiteral("BelegDatum")), kBeleg);
    EXPECT_EQ(j.date(QStringLiteral("BuchungsDatum")), kToday);  // not the batch line's date
    EXPECT_EQ(j.text(QStringLiteral("Text1")), QStringLiteral("Test booking"));
    EXPECT_EQ(j.toInt(QStringLiteral("SollKonto_Nr")), 1020);
    // The journal keeps the account's name without its number.
    EXPECT_EQ(j.text(QStringLiteral("Soll")), QStringLiteral("Bank"));
    EXPECT_EQ(j.toInt(QStringLiteral("HabenKonto_Nr")), 3200);
    // Column numbers and info values are taken from the chart for each side: 1020 sits in column 1
    // and 3200 in column 4.
    EXPECT_EQ(j.toInt(QStringLiteral("Soll_Spalte_Nr")), 1);
    EXPECT_EQ(j.toInt(QStringLiteral("Haben_Spalte_Nr")), 4);
    EXPECT_EQ(j.toInt(QStringLiteral("SollInfo")), 124);
    EXPECT_EQ(j.toInt(QStringLiteral("HabenInfo")), 401);
    EXPECT_EQ(j.text(QStringLiteral("BuchungsTyp")), QStringLiteral(" "));
    EXPECT_EQ(j.toInt(QStringLiteral("Split")), 0);
    // No VAT code is stored as NULL, not as an empty text.
    EXPECT_TRUE(j.isNull(QStringLiteral("MwSt_Code")));
    EXPECT_TRUE(j.isNull(QStringLiteral("OPBeleg_Nr")));
    EXPECT_EQ(j.text(QStringLiteral("FremdWaehrung")), QStringLiteral("e"));
    // Both signed amounts are positive here: the debited asset grows and the credited revenue
    // grows.
    expectRows(1, {{1020, 'S', "250.00", "250.00"}, {3200, 'H', "250.00", "250.00"}});
    // Rows without VAT carry "e" in MwStID, like FremdWaehrung on base-currency rows.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(MwStID) FROM KONTOPOSITION")).toVariant().toString(),
              QStringLiteral("e,e"));

    // A composed-booking line, and "0" as VAT code means none.
    e = entry(6500, 1020, "12.00", "0");
    e.Split = true;
    r = post(e);
    ASSERT_TRUE(r.posted);
    Query j2 = journal(2);
    EXPECT_EQ(j2.toInt(QStringLiteral("Split")), 1);
    EXPECT_TRUE(j2.isNull(QStringLiteral("MwSt_Code")));
    EXPECT_EQ(j2.money(QStringLiteral("Netto")), Money());
    // The bank credited falls, so its signed amount is -12.00 while the expense debited grows by
    // 12.00.
    expectRows(2, {{6500, 'S', "12.00", "12.00"}, {1020, 'H', "12.00", "-12.00"}});
}

TEST_F(PostingEngine, CallersCanDriveTheControlsDirectly)
{
    // The calling protocol step by step, with the VAT item "0" chosen.
    engine->cxDateEdit1.Date = kBeleg;
    engine->cxDateEdit2.Date = QDate(2026, 5, 5);
    engine->cbStammText.Text = QStringLiteral("By hand");
    engine->cbSoll.setItemIndex(-1);
    engine->cbSoll.setItemIndex(engine->cbSoll.IndexOf(QStringLiteral("1025 Bank EUR")));
    engine->cbHaben.setItemIndex(-1);
    engine->cbHaben.setItemIndex(engine->cbHaben.IndexOf(QStringLiteral("3200 Revenue from trade goods")));
    engine->eBeleg_Nr.Text = QStringLiteral("B-1");
    // Choosing the EUR bank enables the foreign amount and shows its currency.
    ASSERT_TRUE(engine->eFWBetrag.Enabled);
    EXPECT_EQ(engine->eWaehrung.Text, QStringLiteral("EUR"));
    engine->eFWBetrag.Value = m("21.05");
    // Leaving the field converts 21.05 EUR at 1 CHF = 0.5 EUR: 21.05 / 0.5 = 42.10 CHF base.
    ASSERT_TRUE(engine->eFWBetragExit());
    EXPECT_EQ(engine->eBasisBetrag.value(), m("42.10"));
    engine->cbMwSt.setItemIndex(engine->cbMwSt.IndexOf(QStringLiteral("0")));
    ASSERT_GE(engine->cbMwSt.ItemIndex(), 0);
    engine->Split = false;
    // Posts from the controls; on failure the result's message explains why.
    ASSERT_TRUE(engine->OKBtnClick()) << engine->lastResult().message.toStdString();
    EXPECT_TRUE(LedgerBalances(db()));
    Query j = journal(1);
    EXPECT_TRUE(j.isNull(QStringLiteral("MwSt_Code")));
    EXPECT_EQ(j.text(QStringLiteral("Text1")), QStringLiteral("By hand"));
    // Only the revalued bank carries the foreign part; the revenue row has base amounts only.
    expectRows(1, {{1025, 'S', "42.10", "42.10", "21.05", "21.05", "EUR"}, {3200, 'H', "42.10", "42.10"}});
    // The Save leaves the controls ready for the next entry.
    EXPECT_EQ(engine->cbSoll.ItemIndex(), -1);
    EXPECT_FALSE(engine->eFWBetrag.Enabled);
    EXPECT_EQ(engine->eBasisBetrag.value(), Money());
    EXPECT_FALSE(engine->AktSollKonto);
    // Closing the form leaves the check box unchecked.
    engine->FormClose();
    EXPECT_FALSE(engine->cxCheckBox1.Checked);
}

// Each case posts one VAT entry and checks the journal's gross, net and VAT together with every
// ledger row and its counter account.
TEST_F(PostingEngine, VatBookingsOfSaleAndPurchase)
{
    struct Case {
        const char* what;
        int soll, haben;
        const char* base;
        const char* code;
        const char* gross;
        const char* net;
        const char* vat;
        std::vector<Row> rows;
        // The counter account of a row is the other side of the split line that wrote it, not
        // simply the other account of the entry.
        std::vector<int> gegen;  // Gegenkonto_Nr of each row: the other side of the row's own line
    } cases[] = {
        {"sale against the bank", 1020, 3200, "107.70", "U77", "107.70", "100.00", "7.70",
         {{1020, 'S', "107.70", "107.70"}, {3200, 'H', "100.00", "100.00"}, {2200, 'H', "7.70", "7.70"}},
         {3200, 1020, 1020}},
        {"sale with a net code", 1020, 3200, "100.00", "U77N", "107.70", "100.00", "7.70",
         {{1020, 'S', "107.70", "107.70"}, {3200, 'H', "100.00", "100.00"}, {2200, 'H', "7.70", "7.70"}},
         {3200, 1020, 1020}},
        {"net code keeps the VAT to the ten-thousandth", 1020, 3200, "0.75", "U77N", "0.8078", "0.75", "0.0578",
         {{1020, 'S', "0.8078", "0.8078"}, {3200, 'H', "0.75", "0.75"}, {2200, 'H', "0.0578", "0.0578"}},
         {3200, 1020, 1020}},
        {"purchase from the bank", 4200, 1020, "107.70", "V77", "107.70", "100.00", "7.70",
         {{4200, 'S', "100.00", "100.00"}, {1170, 'S', "7.70", "7.70"}, {1020, 'H', "107.70", "-107.70"}},
         {1020, 1020, 4200}},
        {"investment from the bank", 1500, 1020, "21.05", "V77", "21.05", "19.54", "1.51",
         {{1500, 'S', "19.54", "19.54"}, {1170, 'S', "1.51", "1.51"}, {1020, 'H', "21.05", "-21.05"}},
         {1020, 1020, 1500}},
        {"negative sale", 1020, 3200, "-107.70", "U77", "-107.70", "-100.00", "-7.70",
         {{1020, 'S', "-107.70", "-107.70"}, {3200, 'H', "-100.00", "-100.00"}, {2200, 'H', "-7.70", "-7.70"}},
         {3200, 1020, 1020}},
        // Input tax credited against a receivable: the receivable falls, it is
        // column 1 whatever the line assumed.
        {"bank to receivable", 1020, 1100, "107.70", "V77", "107.70", "100.00", "7.70",
         {{1020, 'S', "100.00", "100.00"}, {1100, 'H', "100.00", "-100.00"}, {1170, 'S', "7.70", "7.70"},
          {1100, 'H', "7.70", "-7.70"}},
         {1100, 1020, 1100, 1170}},
        // A discount-correction code books the VAT part back against the customer.
        {"discount granted", 3800, 10001, "10.77", "SU77", "10.77", "10.00", "0.77",
         {{10001, 'H', "10.77", "-10.77"}, {3800, 'S', "10.00", "-10.00"}, {1100, 'H', "10.00", "-10.00"},
          {2200, 'S', "0.77", "-0.77"}, {1100, 'H', "0.77", "-0.77"}},
         {3800, 10001, 3800, 10001, 2200}},
    };
    // Bookings are numbered 1, 2, ... in posting order, one per case, since every case must post.
    int nr = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The net of 107.70 with 7.7 % is 107.70 / 1.077 = 100.00 and the VAT 7.70; with the net
        // code U77N the base of 100.00 is the net and the gross becomes 107.70.
        auto r = post(entry(c.soll, c.haben, c.base, c.code));
        ASSERT_TRUE(r.posted) << r.message.toStdString();
        EXPECT_EQ(r.Buchung_Nr, ++nr);
        Query j = journal(nr);
        // In every case net plus VAT equals gross, e.g. 19.54 + 1.51 = 21.05, and for the net code
        // 0.75 + 0.0578 = 0.8078, the VAT 0.75 × 0.077 = 0.05775 kept to four places.
        EXPECT_EQ(j.money(QStringLiteral("BasisBetrag")), m(c.gross));
        EXPECT_EQ(j.money(QStringLiteral("Netto")), m(c.net));
        EXPECT_EQ(j.money(QStringLiteral("MwSt")), m(c.vat));
        EXPECT_EQ(j.text(QStringLiteral("MwSt_Code")), QString::fromUtf8(c.code));
        expectRows(nr, c.rows);
        // A NULL Konto_Name marks the partner's personal row, which the later partner test shows
        // directly.
        Query rows(db(), QStringLiteral(
            "SELECT Gegenkonto_Nr, MwStID, Konto_Name IS NULL AS personal FROM KONTOPOSITION WHERE Buchung_Nr = :B ORDER BY rowid"));
        rows.bind(QStringLiteral("B"), nr);
        std::vector<int> gegen;
        while (rows.next()) {
            gegen.push_back(rows.toInt(QStringLiteral("Gegenkonto_Nr")));
            // The rows of the split carry the code; the partner's own row stands apart.
            if (!rows.flag(QStringLiteral("personal"))) {
                EXPECT_EQ(rows.text(QStringLiteral("MwStID")), QString::fromUtf8(c.code));
            }
        }
        EXPECT_EQ(gegen, c.gegen);
    }
    // Booking 1, a plain sale with U77, has only that one code across all its rows.
    Query ids(db(), QStringLiteral("SELECT DISTINCT MwStID FROM KONTOPOSITION WHERE Buchung_Nr = 1"));
    ASSERT_TRUE(ids.next());
    EXPECT_EQ(ids.text(QStringLiteral("MwStID")), QStringLiteral("U77"));
    EXPECT_FALSE(ids.next());
}

TEST_F(PostingEngine, PartnerBookingsWriteThePersonalRowFirstAndUseTheCollectiveAccount)
{
    // Customer invoice with VAT.
    Entry e = entry(10001, 3200, "107.70", "U77");
    // A customer invoice writes four rows: the personal row first, then the collective account
    // with the same amount, then revenue with the net and the VAT account with the tax.
    auto r = post(e);
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    expectRows(1, {{10001, 'S', "107.70", "107.70"}, {1100, 'S', "107.70", "107.70"},
                   {3200, 'H', "100.00", "100.00"}, {2200, 'H', "7.70", "7.70"}});
    Query own(db(), QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Buchung_Nr = 1 ORDER BY rowid"));
    ASSERT_TRUE(own.next());
    // The personal row has no Konto_Name and takes the revenue account as its counter account.
    EXPECT_TRUE(own.isNull(QStringLiteral("Konto_Name")));
    EXPECT_EQ(own.toInt(QStringLiteral("Gegenkonto_Nr")), 3200);
    ASSERT_TRUE(own.next());
    // The collective row carries the name stored with the customer as its collective account.
    EXPECT_EQ(own.text(QStringLiteral("Konto_Name")), QStringLiteral("Trade receivables"));
    Query j = journal(1);
    EXPECT_EQ(j.toInt(QStringLiteral("SollKonto_Nr")), 10001);
    EXPECT_EQ(j.text(QStringLiteral("Soll")), QStringLiteral("Muster AG"));
    EXPECT_TRUE(j.isNull(QStringLiteral("OPBeleg_Nr")));  // the field is off for an invoice

    // Customer payment: the open-item number travels with the booking.
    e = entry(1020, 10001, "100.00");
    e.OPBeleg_Nr = QStringLiteral("R-17");
    r = post(e);
    ASSERT_TRUE(r.posted);
    expectRows(2, {{10001, 'H', "100.00", "-100.00"}, {1020, 'S', "100.00", "100.00"}, {1100, 'H', "100.00", "-100.00"}});
    EXPECT_EQ(journal(2).text(QStringLiteral("OPBeleg_Nr")), QStringLiteral("R-17"));
    // On the personal row the open-item number is stored in KostenStelle_ID.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT KostenStelle_ID FROM KONTOPOSITION WHERE Buchung_Nr = 2 AND Konto_Nr = 10001"))
                  .toVariant().toString(), QStringLiteral("R-17"));

    // Supplier invoice with input tax.
    r = post(entry(4200, 20001, "107.70", "V77"));
    ASSERT_TRUE(r.posted);
    expectRows(3, {{20001, 'H', "107.70", "107.70"}, {4200, 'S', "100.00", "100.00"},
                   {1170, 'S', "7.70", "7.70"}, {2000, 'H', "107.70", "107.70"}});
    // The credit side takes column 2, the supplier's column in the journal.
    EXPECT_EQ(journal(3).toInt(QStringLiteral("Haben_Spalte_Nr")), 2);

    // Supplier payment without VAT.
    r = post(entry(20001, 1020, "50.00"));
    ASSERT_TRUE(r.posted);
    // Paying the supplier reduces the liability, so the personal and collective rows are signed
    // -50.00, like the bank credited.
    expectRows(4, {{20001, 'S', "50.00", "-50.00"}, {2000, 'S', "50.00", "-50.00"}, {1020, 'H', "50.00", "-50.00"}});
}

TEST_F(PostingEngine, ForeignCurrencyMoneyAccountAndPartner)
{
    // Bank EUR is revalued: the foreign amount converts at 1 CHF = 0.5 EUR.
    Entry e = entry(1025, 3200, "0");
    e.FWBetrag = m("100.00");
    auto r = post(e);
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    Query j = journal(1);
    EXPECT_EQ(j.money(QStringLiteral("BasisBetrag")), m("200.00"));
    EXPECT_EQ(j.money(QStringLiteral("Betrag")), m("100.00"));
    EXPECT_EQ(j.text(QStringLiteral("FremdWaehrung")), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(j.real(QStringLiteral("Kurs")), 0.5);
    // Because the revalued EUR bank takes part, the booking is an exchange-rate booking with
    // KursKonto set.
    EXPECT_EQ(j.text(QStringLiteral("BuchungsTyp")), QStringLiteral("Kursbuchung"));
    EXPECT_EQ(j.toInt(QStringLiteral("KursKonto")), 1);
    expectRows(1, {{1025, 'S', "200.00", "200.00", "100.00", "100.00", "EUR"}, {3200, 'H', "200.00", "200.00"}});

    // The same with VAT: the foreign net and VAT go with the money account only.
    e = entry(1025, 3200, "0", "U77");
    e.FWBetrag = m("107.70");
    r = post(e);
    ASSERT_TRUE(r.posted);
    Query j2 = journal(2);
    EXPECT_EQ(j2.money(QStringLiteral("BasisBetrag")), m("215.40"));
    EXPECT_EQ(j2.money(QStringLiteral("Netto")), m("200.00"));
    EXPECT_EQ(j2.money(QStringLiteral("MwSt")), m("15.40"));
    EXPECT_EQ(j2.money(QStringLiteral("Betrag")), m("107.70"));
    EXPECT_EQ(j2.toInt(QStringLiteral("KursKonto")), 1);
    expectRows(2, {{1025, 'S', "215.40", "215.40", "107.70", "107.70", "EUR"},
                   {3200, 'H', "200.00", "200.00"},
                   {2200, 'H', "15.40", "15.40"}});

    // A customer in EUR: the personal row carries the foreign amount; no
    // revalued account takes part, so it is no exchange-rate booking.
    e = entry(10002, 3200, "0");
    e.FWBetrag = m("30.00");
    r = post(e);
    ASSERT_TRUE(r.posted);
    Query j3 = journal(3);
    EXPECT_EQ(j3.money(QStringLiteral("BasisBetrag")), m("60.00"));
    EXPECT_EQ(j3.money(QStringLiteral("Betrag")), m("30.00"));
    EXPECT_EQ(j3.text(QStringLiteral("FremdWaehrung")), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(j3.real(QStringLiteral("Kurs")), 0.5);
    EXPECT_EQ(j3.text(QStringLiteral("BuchungsTyp")), QStringLiteral(" "));
    EXPECT_TRUE(j3.isNull(QStringLiteral("KursKonto")));
    expectRows(3, {{10002, 'S', "60.00", "60.00", "30.00", "30.00", "EUR"},
                   {1100, 'S', "60.00", "60.00"},
                   {3200, 'H', "60.00", "60.00"}});
}

TEST_F(PostingEngine, InitResetsTheEngineAndStopsAtUnreadableVatCodes)
{
    TDataModule1& dm = App().dm();
    // Dirties every field Init is meant to reset, including the index field names of five
    // datasets.
    auto stale = [&] {
        engine->cbStammText.Items << QStringLiteral("old text");
        engine->eOPBeleg_Nr.Enabled = engine->eOPBeleg_Nr.TabStop = true;
        engine->eFWBetrag.Enabled = true;
        engine->eFWBetrag.Value = m("3.00");
        engine->eBasisBetrag.Value = m("4.00");
        engine->Split = true;
        engine->SelChange = false;
        App().OPSelEnabled = true;
        for (TableDataset* t : {&dm.Buchung, &dm.Konto, &dm.Kontoposition, &dm.DebitorenOP, &dm.KreditorenOP})
            t->IndexFieldNames = QStringLiteral("Beleg_Nr");
    };
    // The reset state, plus both pickers holding the same items with opening accounts and
    // suppliers included.
    auto expectReset = [&] {
        EXPECT_TRUE(engine->cbStammText.Items.isEmpty());
        EXPECT_FALSE(engine->eOPBeleg_Nr.Enabled);
        EXPECT_FALSE(engine->eOPBeleg_Nr.TabStop);
        EXPECT_FALSE(engine->eFWBetrag.Enabled);
        EXPECT_EQ(engine->eFWBetrag.value(), Money());
        EXPECT_EQ(engine->eBasisBetrag.value(), Money());
        EXPECT_FALSE(engine->Split);
        EXPECT_TRUE(engine->SelChange);
        EXPECT_FALSE(App().OPSelEnabled);
        // Both pickers hold every list of the chart, the opening-balance accounts included.
        EXPECT_GE(engine->cbSoll.IndexOf(QStringLiteral("9009 Opening balance suppliers")), 0);
        EXPECT_GE(engine->cbHaben.IndexOf(QStringLiteral("20001 Lieferant GmbH")), 0);
        EXPECT_EQ(engine->cbSoll.Items().size(), engine->cbHaben.Items().size());
    };

    stale();
    engine->Init();
    expectReset();
    EXPECT_GE(engine->cbMwSt.IndexOf(QStringLiteral("U77")), 0);
    // A successful Init clears the index field names of these datasets.
    for (TableDataset* t : {&dm.Buchung, &dm.Konto, &dm.Kontoposition, &dm.DebitorenOP, &dm.KreditorenOP})
        EXPECT_TRUE(t->IndexFieldNames.isEmpty()) << t->TableName.toStdString();
    EXPECT_TRUE(env->ui.messages.isEmpty());

    // Unreadable VAT codes: the message, and Init ends there.
    db().execScript(QStringLiteral("ALTER TABLE Mehrwertsteuer_EFirma RENAME TO gone;"));
    stale();
    engine->Init();
    // One error message is shown.
    EXPECT_EQ(WithoutReasons(env->ui.messages), QStringList{QStringLiteral("DB Error!")});
    // The reset and the pickers still come out right, so Init does them before reading the VAT
    // codes.
    expectReset();
    EXPECT_TRUE(engine->cbMwSt.Items().empty());
    // The index field names keep their stale value, so Init stops before clearing them when the
    // VAT codes cannot be read.
    EXPECT_EQ(dm.Buchung.IndexFieldNames, QStringLiteral("Beleg_Nr"));
}

TEST_F(PostingEngine, InitTakesUpAccountsAddedOrDeletedSinceTheLastRun)
{
    const QString notFound = QStringLiteral("Account not found!");
    // Before the customer exists, its number is refused with this message.
    EXPECT_EQ(post(entry(10004, 3200, "10.00")).message, notFound);

    // A new customer, and one that shares the bank's number.
    db().execScript(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, MahnenNach) VALUES"
                                   " (10004, 'Neu AG', 'CHF', 30), (1020, 'Bank Kunde', 'CHF', 30);"
                                   "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (10004, 'Neu AG', 6);"));
    // Both the debitor list is reloaded and Init is run again; the engine picks up the new
    // customer only through Init.
    LoadInDebitorenList(App());
    engine->Init();
    engine->FormShow();

    // The new customer on either side: the invoice opens its item, the payment settles it.
    Entry invoice = entry(10004, 3200, "10.00");
    invoice.Beleg_Nr = QStringLiteral("R-4");
    auto r = post(invoice);
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    Entry payment = entry(1020, 10004, "10.00");
    payment.OPBeleg_Nr = QStringLiteral("R-4");
    r = post(payment);
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    // The invoice opened item R-4 and the payment quoting it settled it, so no open item is left.
    EXPECT_EQ(rowCount(db(), QStringLiteral("DEBITOREN_OP")), 0);
    expectRows(r.Buchung_Nr, {{10004, 'H', "10.00", "-10.00"}, {1020, 'S', "10.00", "10.00"}, {1100, 'H', "10.00", "-10.00"}});

    // The reference tells the bank from the customer of the same number, on either side.
    const QString bank = QStringLiteral("1020 Bank");
    const QString twin = QStringLiteral("1020 Bank Kunde");
    const QString revenue = App().cache()->FindKonto(3200)->reference();
    struct Case {
        QString soll, haben;
        std::vector<Row> rows;
    };
    // The twin customer as debit adds its collective row; the bank as debit does not; the bank
    // debited against the twin credited writes three rows, the twin's own row first.
    const Case cases[] = {
        {twin, revenue, {{1020, 'S', "5.00", "5.00"}, {1100, 'S', "5.00", "5.00"}, {3200, 'H', "5.00", "5.00"}}},
        {bank, revenue, {{1020, 'S', "5.00", "5.00"}, {3200, 'H', "5.00", "5.00"}}},
        {bank, twin, {{1020, 'H', "5.00", "-5.00"}, {1020, 'S', "5.00", "5.00"}, {1100, 'H', "5.00", "-5.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soll.toStdString() + " / " + c.haben.toStdString());
        Entry e = entry(0, 0, "5.00");
        e.Soll = c.soll;
        e.Haben = c.haben;
        r = post(e);
        ASSERT_TRUE(r.posted) << r.message.toStdString();
        expectRows(r.Buchung_Nr, c.rows);
    }

    // An account the chart editor deleted leaves both pickers at the next Init.
    TContoCollection& cs = *App().cache();
    ASSERT_TRUE(post(entry(4200, 1020, "1.00")).posted);
    // Removes 4200 from the cached expense list and reports the change, as a chart editor would.
    std::erase_if(cs.Aufwand_KList, [](const KontoPtr& k) { return k->Konto_Nr == 4200; });
    cs.ListsChanged();
    engine->Init();
    engine->FormShow();
    // After Init the deleted account is refused on either side.
    EXPECT_EQ(post(entry(4200, 1020, "1.00")).message, notFound);
    EXPECT_EQ(post(entry(1020, 4200, "1.00")).message, notFound);
}

TEST_F(PostingEngine, LeavingTheForeignAmountConvertsItAtTheStoredRate)
{
    // USD has only the reverse row: 1 USD = 0.9 CHF.
    db().exec(QStringLiteral("INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) "
                             "VALUES ('USD', 'CHF', 0.9)"));
    struct Case {
        const char* what;
        int konto;
        const char* foreign;  // nullptr: the field is empty
        bool converted;
        const char* base;     // eBasisBetrag afterwards; it starts at 12.00
        double kurs;          // rate the booking keeps; 0 = none
        const char* message;
    } cases[] = {
        {"empty field", 1025, nullptr, true, "12.00", 0.0, nullptr},
        {"zero", 1025, "0", true, "12.00", 0.0, nullptr},
        {"row from the base currency", 1025, "21.05", true, "42.10", 0.5, nullptr},
        {"only the reverse row", 1026, "100.00", true, "90.00", 1.0 / 0.9, nullptr},
        {"rates of zero in both directions", 1027, "10.00", false, "12.00", 0.0, "Exchange rate not found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->ui.messages.clear();
        choose(c.konto, 3200, "", "12.00", c.foreign);
        // Empties the field that choose() left untouched.
        if (!c.foreign)
            engine->eFWBetrag.Value.reset();
        ASSERT_TRUE(engine->eFWBetrag.Enabled);
        EXPECT_EQ(engine->eFWBetragExit(), c.converted);
        EXPECT_EQ(engine->eBasisBetrag.value(), m(c.base));
        EXPECT_DOUBLE_EQ(engine->AktFWKurs, c.kurs);
        EXPECT_EQ(env->ui.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        // Clears the debit picker so the next case's choice starts from no account.
        engine->cbSoll.setItemIndex(-1);
    }

    // The reverse rate reaches the journal row as foreign units per base unit.
    Entry e = entry(1026, 3200, "0");
    e.FWBetrag = m("100.00");
    auto r = post(e);
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    Query j = journal(r.Buchung_Nr);
    EXPECT_EQ(j.money(QStringLiteral("BasisBetrag")), m("90.00"));
    EXPECT_EQ(j.money(QStringLiteral("Betrag")), m("100.00"));
    EXPECT_EQ(j.text(QStringLiteral("FremdWaehrung")), QStringLiteral("USD"));
    // The journal stores the rate as foreign units per base unit, 1 / 0.9 for the reverse row.
    EXPECT_DOUBLE_EQ(j.real(QStringLiteral("Kurs")), 1.0 / 0.9);
    expectRows(r.Buchung_Nr, {{1026, 'S', "90.00", "90.00", "100.00", "100.00", "USD"}, {3200, 'H', "90.00", "90.00"}});
}

TEST_F(PostingEngine, AccountChoiceSetsThePartnerAndCurrencyFlags)
{
    struct Case {
        int soll, haben;  // 0: not chosen
        bool debitor, debitorImHaben, kreditor, kreditorImSoll;
        bool sollFW, habenFW, sollKurs, habenKurs;
        bool opBeleg, foreign;
        const char* currency;
    } cases[] = {
        {1020, 3200, false, false, false, false, false, false, false, false, false, false, ""},
        {10001, 3200, true, false, false, false, false, false, false, false, false, false, ""},   // CHF is the base
        {1020, 10001, true, true, false, false, false, false, false, false, true, false, ""},     // customer pays
        {20001, 1020, false, false, true, true, false, false, false, false, true, false, ""},     // supplier paid
        {4200, 20001, false, false, true, false, false, false, false, false, false, false, ""},   // supplier invoice
        {10002, 3200, true, false, false, false, true, false, false, false, false, true, "EUR"},
        {1025, 10002, true, true, false, false, false, true, true, false, true, true, "EUR"},
        {6500, 1026, false, false, false, false, false, false, false, true, false, true, "USD"},
        {20001, 0, false, false, true, true, false, false, false, false, false, false, ""},       // no credit yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.soll << " / " << c.haben);
        // Only the accounts are chosen, no VAT code and a base of 0, then the flags are read.
        choose(c.soll, c.haben, "", "0");
        EXPECT_EQ(engine->DebitorBuchung, c.debitor);
        EXPECT_EQ(engine->DebitorImHaben, c.debitorImHaben);
        EXPECT_EQ(engine->KreditorBuchung, c.kreditor);
        EXPECT_EQ(engine->KreditorImSoll, c.kreditorImSoll);
        EXPECT_EQ(engine->SollFW, c.sollFW);
        EXPECT_EQ(engine->HabenFW, c.habenFW);
        EXPECT_EQ(engine->SollKurs, c.sollKurs);
        EXPECT_EQ(engine->HabenKurs, c.habenKurs);
        EXPECT_EQ(engine->eOPBeleg_Nr.Enabled, c.opBeleg);
        EXPECT_EQ(engine->eOPBeleg_Nr.TabStop, c.opBeleg);
        EXPECT_EQ(engine->foreignAmountApplies(), c.foreign);
        EXPECT_EQ(engine->eWaehrung.Text, QString::fromUtf8(c.currency));
    }
    EXPECT_TRUE(env->ui.messages.isEmpty());
}

TEST_F(PostingEngine, EachEntryStartsFromItsOwnAccounts)
{
    // After a foreign-currency entry a base-currency customer takes its base
    // amount and no currency.
    Entry fx = entry(1025, 3200, "0");
    fx.FWBetrag = m("10.00");
    ASSERT_TRUE(post(fx).posted);
    // Posting resets the controls: no foreign amount applies and the open-item text is empty.
    EXPECT_FALSE(engine->foreignAmountApplies());
    EXPECT_TRUE(engine->eOPBeleg_Nr.Text.isEmpty());

    choose(10001, 3200, "", "0");
    EXPECT_FALSE(engine->foreignAmountApplies());  // CHF is the base currency
    choose(10002, 3200, "", "0");
    EXPECT_TRUE(engine->foreignAmountApplies());
    EXPECT_EQ(engine->eWaehrung.Text, QStringLiteral("EUR"));
    choose(1020, 10001, "", "0");
    EXPECT_TRUE(engine->eOPBeleg_Nr.Enabled);
    // A foreign currency on both sides: the credit account's, chosen last.
    choose(1026, 10002, "", "0");
    EXPECT_EQ(engine->eWaehrung.Text, QStringLiteral("EUR"));
    choose(10002, 1026, "", "0");
    EXPECT_EQ(engine->eWaehrung.Text, QStringLiteral("USD"));
    // Two revalued money accounts are refused as a pair, so the currency of the debit one stays.
    choose(1025, 1026, "", "0");  // refused as a pair; the first one's currency stays
    EXPECT_EQ(engine->eWaehrung.Text, QStringLiteral("EUR"));

    auto r = post(entry(10001, 3200, "40.00"));
    ASSERT_TRUE(r.posted);
    Query j = journal(2);
    EXPECT_EQ(j.money(QStringLiteral("BasisBetrag")), m("40.00"));
    // A base-currency customer after a foreign entry leaves Betrag empty and FremdWaehrung "e".
    EXPECT_EQ(j.money(QStringLiteral("Betrag")), Money());
    EXPECT_EQ(j.text(QStringLiteral("FremdWaehrung")), QStringLiteral("e"));

    // An account reference that is not found refuses the entry instead of using
    // the account chosen before.
    Entry lost = entry(0, 3200, "5.00");
    // A changed reference text must refuse the entry rather than fall back to the account chosen
    // earlier.
    lost.Soll = QStringLiteral("1020 Bank account renamed");
    r = post(lost);
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(r.message, QStringLiteral("Account not found!"));
    // A refusal is shown with the warning sign.
    EXPECT_TRUE(env->ui.warnings.contains(QStringLiteral("Account not found!")));
    // Only the two earlier bookings exist; the refusal wrote nothing.
    EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 2);
}

TEST_F(PostingEngine, OpeningBookingsWriteJournalAndLedgerRowsOnly)
{
    // A recording hook that would refuse every open-item step.
    struct Refusing : OpenItemHook {
        int calls = 0;
        void lookupItem(TBuchungsErfassung&) override { ++calls; }
        Decision beforeJournal(TBuchungsErfassung&, Path) override
        {
            ++calls;
            return {Decision::Refused, QStringLiteral("refused")};
        }
    } hook;
    engine->setOpenItemHook(&hook);

    auto r = post(entry(1020, 9000, "1000.00"));
    ASSERT_TRUE(r.posted);
    // The opening-balance account's row has SHBasis NULL, which UpdateSaldos later leaves out of
    // balances.
    expectRows(1, {{1020, 'S', "1000.00", "1000.00"}, {9000, 'H', "1000.00", nullptr}});

    // A customer balance, negative included, goes on the customer's own account.
    r = post(entry(10001, 9008, "-80.00"));
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    expectRows(2, {{10001, 'S', "-80.00", "-80.00"}, {9008, 'H', "-80.00", nullptr}});

    // A foreign-currency customer keeps its foreign balance on that row.
    Entry fx = entry(10002, 9008, "0");
    fx.FWBetrag = m("25.00");
    r = post(fx);
    ASSERT_TRUE(r.posted);
    // 25 EUR at 0.5 gives 50 CHF on the customer's own row.
    expectRows(3, {{10002, 'S', "50.00", "50.00", "25.00", "25.00", "EUR"}, {9008, 'H', "50.00", nullptr}});

    // Without a rate the carried base balance is posted, the message shown once,
    // but only for the opening bookings of the year-end close.
    Entry usd = entry(10003, 9008, "300.00");
    usd.FWBetrag = m("310.00");
    engine->CarriedOpeningBookings = true;
    r = post(usd);
    engine->CarriedOpeningBookings = false;
    ASSERT_TRUE(r.posted);
    EXPECT_EQ(env->ui.messages, QStringList{QStringLiteral("Exchange rate not found!")});
    expectRows(4, {{10003, 'S', "300.00", "300.00", "310.00", "310.00", "USD"}, {9008, 'H', "300.00", nullptr}});
    // No opening booking consulted the hook.
    EXPECT_EQ(hook.calls, 0);

    // Outside opening bookings the hook decides.
    r = post(entry(10001, 3200, "10.00"));
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(r.message, QStringLiteral("refused"));
    EXPECT_EQ(hook.calls, 1);
    // The refused entry added no journal row.
    EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 4);
}

TEST_F(PostingEngine, OpenItemHookRunsInsideTheEntry)
{
    struct Recording : OpenItemHook {
        std::vector<Path> paths;
        int lookups = 0;
        Decision next;
        void lookupItem(TBuchungsErfassung&) override { ++lookups; }
        // Runs before the journal row is written: it sees the gross in amounts.B and writes an
        // open item through the same connection, inside the entry's own transaction.
        Decision beforeJournal(TBuchungsErfassung& e, Path p) override
        {
            paths.push_back(p);
            EXPECT_EQ(e.amounts.B, m("107.70"));
            e.app().UniDBConnection1.exec(QStringLiteral(
                "INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg) VALUES (10001, 'B-1')"));
            return next;
        }
    } hook;
    engine->setOpenItemHook(&hook);

    ASSERT_TRUE(post(entry(10001, 3200, "107.70", "U77")).posted);
    // A customer invoice takes the NewItem path and needs no lookup.
    EXPECT_EQ(hook.paths, std::vector<OpenItemHook::Path>{OpenItemHook::Path::NewItem});
    EXPECT_EQ(hook.lookups, 0);
    EXPECT_EQ(rowCount(db(), QStringLiteral("DEBITOREN_OP")), 1);

    // A refusal takes back what the hook wrote.
    hook.next = {OpenItemHook::Decision::Refused, QStringLiteral("In the case of a minus amount, the document number must refer to an existing open item!")};
    auto r = post(entry(1020, 10001, "107.70"));
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(hook.paths.back(), OpenItemHook::Path::Payment);
    EXPECT_EQ(hook.lookups, 1);
    EXPECT_EQ(rowCount(db(), QStringLiteral("DEBITOREN_OP")), 1);
    EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 1);

    // A payment the hook booked itself writes no further rows.
    hook.next = {OpenItemHook::Decision::Booked, QString()};
    db().exec(QStringLiteral("DELETE FROM DEBITOREN_OP"));
    r = post(entry(1020, 10001, "107.70"));
    EXPECT_TRUE(r.posted);
    EXPECT_EQ(r.Buchung_Nr, 0);
    EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 1);
    EXPECT_EQ(rowCount(db(), QStringLiteral("DEBITOREN_OP")), 1);
}

TEST_F(PostingEngine, RefusedEntriesWriteNothingAndSayWhy)
{
    struct Case {
        const char* what;
        int soll, haben;
        const char* code;
        const char* foreign;
        const char* message;
    } cases[] = {
        {"customer against supplier", 10001, 20001, "", nullptr, "Booking error!"},
        {"two customers", 10001, 10002, "", nullptr, "Booking error!"},
        {"two revalued money accounts", 1025, 1026, "", "10.00", "Booking error!"},
        {"no rate for the currency", 1026, 3200, "", "10.00", "Exchange rate not found!"},
        {"a stored rate of zero", 1027, 3200, "", "10.00", "Exchange rate not found!"},
        {"input-tax code on a sale", 1020, 3200, "V77", nullptr, "The VAT code has no tax account for this booking!"},
        {"output-tax discount code on a discount received", 20001, 4900, "SU77", nullptr,
         "The VAT code has no tax account for this booking!"},
        {"negative percentage", 1020, 3200, "NEG", nullptr, "The VAT code has a negative percentage!"},
        {"unknown VAT code", 1020, 3200, "X99", nullptr, "VAT code not found!"},
        {"no account", 1020, 0, "", nullptr, "Account not found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->ui.messages.clear();
        Entry e = entry(c.soll, c.haben, "100.00", c.code);
        if (c.foreign)
            e.FWBetrag = m(c.foreign);
        auto r = post(e);
        EXPECT_FALSE(r.posted);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        // The reason is shown exactly once, and the result carries the same list of messages.
        EXPECT_EQ(env->ui.messages, QStringList{QString::fromUtf8(c.message)});  // shown once
        EXPECT_EQ(r.messages, env->ui.messages);
        // No journal and no ledger row is written for any refusal.
        EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 0);
        EXPECT_EQ(rowCount(db(), QStringLiteral("KONTOPOSITION")), 0);
    }
    // The choice itself already warns about two revalued money accounts.
    env->ui.messages.clear();
    // Choosing the two revalued accounts already shows the refusal message, before any posting.
    choose(1025, 1026, "", "0");
    EXPECT_EQ(env->ui.messages, QStringList{QStringLiteral("Booking error!")});
}

TEST_F(PostingEngine, AFailedEntryLeavesNoRow)
{
    // The trigger aborts only the revenue row, which is written after other rows of the same
    // entry.
    db().execScript(QStringLiteral(
        "CREATE TRIGGER fail_revenue BEFORE INSERT ON KONTOPOSITION WHEN NEW.Konto_Nr = 3200 "
        "BEGIN SELECT RAISE(ABORT, 'forced'); END;"));
    auto r = post(entry(1020, 3200, "107.70", "U77"));
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(WithoutReason(r.message), QStringLiteral("DB Error!"));
    // The whole entry is undone and no transaction is left open.
    EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 0);
    EXPECT_EQ(rowCount(db(), QStringLiteral("KONTOPOSITION")), 0);
    EXPECT_EQ(db().transactionDepth(), 0);

    // Inside a caller's transaction only the failed entry goes.
    {
        // Inside the caller's transaction, the failing entry is undone alone and the successful
        // one survives the outer commit.
        Transaction outer(db());
        auto ok = post(entry(6500, 1020, "5.00"));
        ASSERT_TRUE(ok.posted) << ok.message.toStdString();
        EXPECT_FALSE(post(entry(1020, 3200, "1.00")).posted);
        outer.commit();
    }
    EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 1);
    EXPECT_EQ(rowCount(db(), QStringLiteral("KONTOPOSITION")), 2);

    db().execScript(QStringLiteral("DROP TRIGGER fail_revenue;"));
    r = post(entry(1020, 3200, "1.00"));
    ASSERT_TRUE(r.posted);
    // Number 2 follows the one committed booking, so failed entries did not use up a number.
    EXPECT_EQ(r.Buchung_Nr, 2);  // the failed entries used no key
}

TEST_F(PostingEngine, VatSplitTable)
{
    struct Line {
        int soll, sollSpalte, haben, habenSpalte;
    };
    struct Case {
        const char* what;
        int soll, haben;
        const char* code;
        bool split;
        Line first, second;
        bool firstSollKurs = false;
    } cases[] = {
        {"discount code, expense credited", 20001, 4900, "SV77", true, {20001, 2, 4900, 3}, {20001, 2, 1170, 1}},
        {"discount code, revenue debited", 3800, 10001, "SU77", true, {3800, 4, 10001, 1}, {2200, 2, 10001, 1}},
        {"discount code elsewhere", 1020, 3200, "SU77", false, {}, {}},
        {"tax on acquisitions", 4200, 1020, "VU77", false, {}, {}},
        {"expense with output tax, supplier", 4200, 20001, "U77", true, {4200, 3, 20001, 2}, {2200, 2, 20001, 2}},
        {"expense with output tax", 4200, 1020, "U77", true, {4200, 3, 1020, 1}, {2200, 2, 1020, 1}},
        {"customer to revenue", 10001, 3200, "U77", true, {10001, 1, 3200, 4}, {10001, 1, 2200, 2}},
        {"customer to liability", 10001, 2030, "U77", true, {10001, 1, 2030, 2}, {10001, 1, 2200, 2}},
        {"money account to asset", 1020, 1100, "V77", true, {1020, 1, 1100, 1}, {1170, 1, 1100, 1}},
        {"revalued money account to asset", 1025, 1100, "V77", true, {1025, 1, 1100, 1}, {1170, 1, 1100, 1}},
        {"expense, supplier", 4200, 20001, "V77", true, {4200, 3, 20001, 2}, {1170, 1, 20001, 2}},
        {"investment, customer", 1500, 10001, "V77", true, {1500, 1, 10001, 1}, {1170, 1, 10001, 1}},
        {"long-term asset from the bank", 1400, 1020, "V77", true, {1400, 1, 1020, 1}, {1170, 1, 1020, 1}},
        {"intangible asset from the bank", 1700, 1020, "V77", true, {1700, 1, 1020, 1}, {1170, 1, 1020, 1}},
        {"asset to revenue", 1020, 3200, "U77", true, {1020, 1, 3200, 4}, {1020, 1, 2200, 2}},
        {"asset to liability", 1140, 2100, "U77", true, {1140, 1, 2100, 2}, {1140, 1, 2200, 2}},
        {"supplier to revenue", 20001, 3200, "U77", true, {20001, 2, 3200, 4}, {20001, 2, 2200, 2}},
        {"liability to revenue", 2100, 3200, "U77", true, {2100, 2, 3200, 4}, {2100, 2, 2200, 2}},
        {"liability to bank", 2100, 1020, "U77", false, {}, {}},
        {"no code", 1020, 3200, "", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Chooses the accounts with 107.70 and a foreign amount of 0, then asks the engine to plan
        // the VAT lines without posting.
        choose(c.soll, c.haben, c.code, "107.70", "0");
        QString refusal;
        ASSERT_TRUE(engine->cbMwStBookingsGenerate(&refusal)) << refusal.toStdString();
        // Discount codes split only against the expense credited or revenue debited; VU77, a
        // liability against the bank and no code make no split.
        ASSERT_EQ(engine->MwStSplit, c.split);
        if (!c.split)
            continue;
        const TBooking& f = engine->FirstBooking;
        const TBooking& s = engine->SecondBooking;
        EXPECT_EQ(f.Soll_Nr, c.first.soll);
        EXPECT_EQ(f.SollSpalte, c.first.sollSpalte);
        EXPECT_EQ(f.Haben_Nr, c.first.haben);
        EXPECT_EQ(f.HabenSpalte, c.first.habenSpalte);
        EXPECT_EQ(s.Soll_Nr, c.second.soll);
        EXPECT_EQ(s.SollSpalte, c.second.sollSpalte);
        EXPECT_EQ(s.Haben_Nr, c.second.haben);
        EXPECT_EQ(s.HabenSpalte, c.second.habenSpalte);
        // Both lines divide 107.70 into a net of 100.00 and VAT of 7.70.
        EXPECT_EQ(f.Basis_Betrag, m("100.00"));
        EXPECT_EQ(s.Basis_Betrag, m("7.70"));
        // The money account's flag is dropped on the net line of an asset purchase.
        EXPECT_FALSE(f.Soll_KursKonto);
        EXPECT_FALSE(s.Soll_KursKonto || s.Haben_KursKonto);
    }
    // Other chart templates make no split.
    App().AktBuchhaltung.KontenPlan_ID = 2;
    choose(1020, 3200, "U77", "107.70");
    EXPECT_TRUE(engine->cbMwStBookingsGenerate());
    EXPECT_FALSE(engine->MwStSplit);
}

TEST_F(PostingEngine, TaxOnAcquisitionsPostsWithoutSplit)
{
    // VU77 names both tax accounts yet makes no split; the journal keeps MwSt_Code NULL and the
    // rows look like a plain supplier invoice.
    auto r = post(entry(4200, 20001, "100.00", "VU77"));
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    Query j = journal(1);
    EXPECT_EQ(j.money(QStringLiteral("BasisBetrag")), m("100.00"));
    EXPECT_TRUE(j.isNull(QStringLiteral("MwSt_Code")));
    expectRows(1, {{20001, 'H', "100.00", "100.00"}, {4200, 'S', "100.00", "100.00"}, {2000, 'H', "100.00", "100.00"}});
}

TEST_F(PostingEngine, GenerateBuchungSignsByTheChartAndRollsBackOnFailure)
{
    engine->cbStammText.Text = QStringLiteral("Entry text");
    // Column 1 passed for the VAT account: the chart keeps it in column 2.
    const int nr = engine->GenerateBuchung(kBeleg, 1, 4, QStringLiteral("VAT owed"), QStringLiteral("Cash discounts granted"),
                                           2200, 3800, m("1.50"), QStringLiteral("EUR"), m("3.00"),
                                           QStringLiteral("ignored"), QStringLiteral("B-1"), kToday);
    ASSERT_EQ(nr, 1);
    expectRows(1, {{2200, 'S', "1.50", "-1.50"}, {3800, 'H', "1.50", "1.50"}});
    Query j = journal(1);
    // The journal text comes from the engine's text field, not from the "ignored" argument; both
    // rows carry it too.
    EXPECT_EQ(j.text(QStringLiteral("Text1")), QStringLiteral("Entry text"));
    EXPECT_EQ(j.toInt(QStringLiteral("Soll_Spalte_Nr")), 2);
    // The currency and foreign amount passed leave Betrag empty.
    EXPECT_EQ(j.money(QStringLiteral("Betrag")), Money());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Text1 = 'Entry text'")).toVariant().toInt(), 2);

    struct Failure {
        const char* trigger;
        const char* message;
    } failures[] = {
        {"CREATE TRIGGER f BEFORE INSERT ON BUCHUNG BEGIN SELECT RAISE(ABORT, 'x'); END;", "Fehler bei DB-Zugriff!"},
        {"CREATE TRIGGER f BEFORE INSERT ON KONTOPOSITION WHEN NEW.Konto_Nr = 3800 BEGIN SELECT RAISE(ABORT, 'x'); END;",
         "DB Error!"},
    };
    for (const Failure& f : failures) {
        env->ui.messages.clear();
        db().execScript(QString::fromUtf8(f.trigger));
        // The free function form returns 0 on failure and leaves the one earlier booking and its
        // two rows as they were.
        EXPECT_EQ(::GenerateBuchung(App(), kBeleg, 2, 4, QStringLiteral("VAT owed"), QStringLiteral("Cash discounts granted"),
                                    2200, 3800, m("1.50"), QString(), Money(), QStringLiteral("t"), QStringLiteral("B-2"), kToday),
                  0);
        EXPECT_EQ(WithoutReasons(env->ui.messages), QStringList{QString::fromUtf8(f.message)});
        EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 1);
        EXPECT_EQ(rowCount(db(), QStringLiteral("KONTOPOSITION")), 2);
        db().execScript(QStringLiteral("DROP TRIGGER f;"));
    }
}

TEST_F(PostingEngine, UpdateSaldosRecomputesAccountsWithRows)
{
    // Stale balances of 999 are stored on three accounts and a group placeholder 0 is added; the
    // stored integers read back in ten-thousandths, so 999 is 0.0999 and 70000 is 7.00.
    db().execScript(QStringLiteral(
        "UPDATE KONTO SET Saldo = 999, FW_Saldo = 999 WHERE Konto_Nr IN (9000, 6500, 1025);"
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Saldo) VALUES (0, 'Group', 1, 70000);"));
    ASSERT_TRUE(post(entry(1020, 9000, "1000.00")).posted);
    ASSERT_TRUE(post(entry(10001, 3200, "107.70", "U77")).posted);
    Entry fx = entry(1025, 1020, "0");
    fx.FWBetrag = m("40.00");
    ASSERT_TRUE(post(fx).posted);
    // A stray row on the placeholder number must not give the group rows a balance.
    db().exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, SHBasis) VALUES (0, 99, 10000)"));

    UpdateSaldos(db());
    auto saldo = [&](int nr, const char* column) {
        Query q(db(), QStringLiteral("SELECT %1 AS v FROM KONTO WHERE Konto_Nr = :K").arg(QString::fromUtf8(column)));
        q.bind(QStringLiteral("K"), nr);
        EXPECT_TRUE(q.next());
        return q.money(QStringLiteral("v"));
    };
    // 1000.00 from the opening booking minus 80.00, the base of 40 EUR at 0.5 paid into the EUR
    // bank.
    EXPECT_EQ(saldo(1020, "Saldo"), m("920.00"));   // 1000 - 80
    EXPECT_EQ(saldo(1020, "FW_Saldo"), Money());     // no foreign part
    EXPECT_EQ(saldo(1025, "Saldo"), m("80.00"));
    EXPECT_EQ(saldo(1025, "FW_Saldo"), m("40.00"));
    // 9000 has only rows with SHBasis NULL, so its balances become zero.
    EXPECT_EQ(saldo(9000, "Saldo"), Money());        // only unsigned rows
    EXPECT_EQ(saldo(9000, "FW_Saldo"), Money());
    EXPECT_EQ(saldo(10001, "Saldo"), m("107.70"));   // the personal account's own row
    EXPECT_EQ(saldo(1100, "Saldo"), m("107.70"));
    EXPECT_EQ(saldo(2200, "Saldo"), m("7.70"));
    // 6500 has no rows, so its stale balance is not touched.
    EXPECT_EQ(saldo(6500, "Saldo"), m("0.0999"));    // no rows: kept
    EXPECT_EQ(saldo(0, "Saldo"), m("7.00"));         // group placeholder untouched

    // Sums past the money range are refused and change no balance.
    db().exec(QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, SHBasis) VALUES (6500, 9223372036854775807), (6500, 1)"));
    EXPECT_THROW(UpdateSaldos(db()), DbError);
    EXPECT_EQ(saldo(6500, "Saldo"), m("0.0999"));
    EXPECT_EQ(saldo(1020, "Saldo"), m("920.00"));
}

TEST_F(PostingEngine, EntryWithoutUsableRateIsRefusedOutsideTheYearEndClose)
{
    // A JPY bank with a stored rate of -1, the third kind of unusable rate next to USD without a
    // row and GBP at zero.
    db().execScript(QStringLiteral(
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, StructA_Nr, StructAB_Nr, Kategorie, Kurs_Konto, FremdWaehrung)"
        " VALUES (1028, 'Bank JPY', 1, 10, 100, 124, 'Aktiv', 'JPY');"
        "INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) VALUES ('CHF', 'JPY', -1);"));
    LoadInCS(App());
    LoadInEroeffnungList(App());
    engine->Init();

    // No rate (USD), rate 0 (GBP), rate -1 (JPY): refused against the opening
    // account as anywhere else, nothing written.
    for (int cash : {1026, 1027, 1028}) {
        env->ui.messages.clear();
        Entry e = entry(cash, 9000, "0");
        e.FWBetrag = m("100.00");
        const auto r = post(e);
        EXPECT_FALSE(r.posted) << cash;
        EXPECT_EQ(r.message, QStringLiteral("Exchange rate not found!")) << cash;
        EXPECT_EQ(env->ui.messages, QStringList{QStringLiteral("Exchange rate not found!")}) << cash;
    }
    EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 0);

    // The year-end close's opening bookings carry the base balance.
    engine->CarriedOpeningBookings = true;
    Entry carried = entry(1028, 9000, "80.00");
    carried.FWBetrag = m("100.00");
    EXPECT_TRUE(post(carried).posted);
    EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 1);
}

TEST_F(PostingEngine, AmountsBeyondTheRangeAreRefusedAndWriteNothing)
{
    const QString tooLarge = MoneyTooLargeMessage();
    // Net plus VAT of a net code past the largest amount.
    auto r = post(entry(1020, 3200, "900000000000000.00", "U77N"));
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(r.message, tooLarge);

    // A hostile rate of 1e-20 would turn 100 USD into an amount beyond any books.
    db().exec(QStringLiteral("INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) VALUES ('CHF', 'USD', 1e-20)"));
    engine->Init();
    Entry fx = entry(1026, 3200, "0");
    fx.FWBetrag = m("100.00");
    r = post(fx);
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(r.message, tooLarge);
    EXPECT_EQ(rowCount(db(), QStringLiteral("BUCHUNG")), 0);
    EXPECT_EQ(rowCount(db(), QStringLiteral("KONTOPOSITION")), 0);

    // The largest gross amount itself still posts and balances.
    r = post(entry(1020, 3200, "922337203685477.58"));
    EXPECT_TRUE(r.posted) << r.message.toStdString();
    UpdateSaldos(db());
    // A second one would make a balance beyond the range: the recomputation is
    // refused as a whole and the stored balances stay.
    r = post(entry(1020, 3200, "922337203685477.58"));
    EXPECT_TRUE(r.posted) << r.message.toStdString();
    const auto saldo = [&] { return db().scalar(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 1020")).toVariant().toLongLong(); };
    const auto before = saldo();
    // The recomputation throws, leaves the stored balance as it was and closes its transaction.
    EXPECT_THROW(UpdateSaldos(db()), DbError);
    EXPECT_EQ(saldo(), before);
    EXPECT_EQ(db().transactionDepth(), 0);
}
