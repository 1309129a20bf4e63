/*
 * Exercises the year-end close, in which NeueBuchungsperiode1Click turns the open books into a new
 * file for the next year. The dialogs it would show are replaced by YearEndHooks callbacks, and
 * its name prompt and file picker are answered from queues on env.ui. The fixture creates the
 * books "Year2026", posts a year into them and expects the new books at Year2027.db in the data
 * folder. Most tests first snapshot the old file, then run the close and compare both files row by
 * row as text. Further tests drive the distribution and new-period dialog models, the opening
 * bookings and the monthly sums directly.
 */
#include "LedgerChecks.h"

#include "books/BooksLifecycle.h"
#include "books/YearEndClose.h"
#include "platform/AppContext.h"
#include "support/TestBooks.h"
#include "support/YearEndBooks.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
std::int64_t scalar(Connection& db, const QString& sql) { return db.scalar(sql).toVariant().toLongLong(); }

// The rows of a query as text, for comparing two files.
QStringList rows(Connection& db, const QString& sql)
{
    QStringList out;
    Query q(db, sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toVariant().toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

class YearEndClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        // createBooks returns the file path of the books it opens in App().
        oldPath = env.createBooks(QStringLiteral("Year2026"));
        // Posts the year's bookings, so there are balances, open items and a profit to close.
        YearEnd::PostYear(App());
        // The close names the new file after the answered name, so "Year2027" leads here.
        newPath = App().paths.inData(QStringLiteral("Year2027.db"));
    }

    // With distribute false, showNewPeriod stays empty, which the stop test uses as a cancelled
    // distribution dialog that returns false without a message.
    YearEndHooks hooks(bool distribute = true)
    {
        YearEndHooks h;
        if (distribute)
            h.showNewPeriod = [this](DistributionModel& d) {
                ++newPeriodShown;
                total = d.ceTotalDistribution;
                YearEnd::DistributeToAnnualProfit(d);
            };
        h.showNewPhase = [](NewPhaseModel& d) { YearEnd::EnterYear2027(d); };
        // Progress texts are collected so that a test can check that particular steps ran.
        h.progress = [this](const QString& s) { steps << s; };
        h.sbBilanzClick = [this] { ++balancePage; };
        h.setCaption = [this](const QString& c) { env.form.setCaption(c); };
        h.EnableRibbon = [this] { env.form.EnableRibbon(); };
        return h;
    }
    bool close(const YearEndHooks& h, const QString& name = QStringLiteral("Year2027"))
    {
        // The name is queued before the command runs, because the command reads its name prompt
        // from this queue; an empty QString tests the case with no name.
        env.ui.inputAnswers.push_back(name);
        return NeueBuchungsperiode1Click(App(), env.form, h);
    }

    TestEnv env;
    QString oldPath, newPath;
    int newPeriodShown = 0, balancePage = 0;
    Money total;
    QStringList steps;
};
}  // namespace

// The whole close of a year with every kind of account: the new file holds the
// carried chart and tables, the budget rows, one opening booking per carried
// balance with its ledger rows, and opens with the closing balance sheet.
TEST_F(YearEndClose, ClosesAYearIntoNewBooksThatOpenWithTheClosingBalanceSheet)
{
    Connection old;
    // The old file is read through its own connection and closed again before the close runs.
    old.open(oldPath);
    struct Old {
        int nr, col;
        std::int64_t saldo, fw;
    };
    std::vector<Old> before;
    {
        Query q(old, QStringLiteral("SELECT Konto_Nr, Spalten_Nr, Saldo, FW_Saldo FROM KONTO WHERE Konto_Nr <> 0 ORDER BY Konto_Nr"));
        while (q.next())
            before.push_back({q.toInt(QStringLiteral("Konto_Nr")), q.toInt(QStringLiteral("Spalten_Nr")),
                              q.integer(QStringLiteral("Saldo")), q.integer(QStringLiteral("FW_Saldo"))});
    }
    const QStringList oldJournal = rows(old, QStringLiteral("SELECT * FROM BUCHUNG ORDER BY Buchung_Nr"));
    const QStringList oldItems = rows(old, QStringLiteral("SELECT * FROM DEBITOREN_OP ORDER BY OP_Nr"))
                                 + rows(old, QStringLiteral("SELECT * FROM KREDITOREN_OP ORDER BY OP_Nr"));
    const QStringList oldPartners = rows(old, QStringLiteral("SELECT * FROM DEBITOREN ORDER BY rowid"))
                                    + rows(old, QStringLiteral("SELECT * FROM KREDITOREN ORDER BY rowid"));
    const QStringList oldVat = rows(old, QStringLiteral("SELECT Code, MwSt_Prozent, Vorsteuer_Konto_Nr, USt_Konto_Nr FROM Mehrwertsteuer_EFirma ORDER BY Code"));
    old.close();

    // On failure, every message the command showed is printed.
    ASSERT_TRUE(close(hooks())) << env.ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(env.ui.messages, QStringList{QStringLiteral("Balance is reopened!")});
    EXPECT_EQ(newPeriodShown, 1);
    EXPECT_EQ(balancePage, 1);
    EXPECT_TRUE(App().BooksOpened && App().BooksConnected);
    EXPECT_TRUE(env.form.isEnabled(QStringLiteral("ribbonNewPeriod")));
    EXPECT_EQ(env.form.caption(), App().AppTitle + QStringLiteral(" - ") + newPath);
    EXPECT_EQ(App().AktBuchhaltung.DBPath, newPath);
    EXPECT_EQ(App().UniDBConnection1.path(), newPath);
    // The temporary file beside the new books must be gone after a successful close.
    EXPECT_FALSE(QFileInfo::exists(NewBooksTempPath(newPath)));
    // Both a carrying step and the recomputation step must have reported progress.
    EXPECT_TRUE(steps.contains(QStringLiteral("Carrying DEBITOREN_OP")) && steps.contains(QStringLiteral("Recomputing the balances")));

    // Revenue 12000 + 2200 + 45000.1234 minus expenses 30000.25 + 3000 + 1650 + 500.
    const Money result = Money::fromDouble(24049.8734);
    // The dialog is offered the result in cents, 24049.87, while the distribution booking below
    // carries all four decimals.
    EXPECT_EQ(total, Money::fromDouble(24049.87));

    Connection& db = App().UniDBConnection1;
    // DiffBetrag 240498700 is the cent-rounded result in raw ten-thousandths; the rest is the new
    // period's header.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Firma, Bezeichnung, Status, SperrDatum, Von, Bis, Datum_Eroeff, SollVersteuerung, "
                                      "DiffBetrag, BasisWaehrung, Kontenplan_ID, DebitorKonto_Nr FROM BUCHHALTUNG")),
              QStringList{QStringLiteral("Test AG|Year 2027|Current|e|2027-01-01|2027-12-31|2027-01-01|1|240498700|CHF|1|1100")});

    // Balances: balance-sheet and personal accounts as closed (equity plus its
    // distribution), profit accounts and opening-balance accounts at 0; the
    // previous-year columns hold the closing balances.
    for (const Old& o : before) {
        SCOPED_TRACE("account " + std::to_string(o.nr));
        Query q(db, QStringLiteral("SELECT Saldo, FW_Saldo, Vorjahres_Saldo, Vorjahres_FW_Saldo FROM KONTO WHERE Konto_Nr = :n"));
        q.bind(QStringLiteral("n"), o.nr);
        ASSERT_TRUE(q.next());
        // Columns 1, 2 and 6 are carried. Every other column opens at 0, including the profit
        // accounts and the opening-balance accounts.
        const bool carried = o.col == 1 || o.col == 2 || o.col == 6;
        // Account 2979 also receives the distributed result, so its new balance is its old balance
        // plus raw 240498734.
        const std::int64_t expected = carried ? o.saldo + (o.nr == 2979 ? result.raw() : 0) : 0;
        EXPECT_EQ(q.integer(QStringLiteral("Saldo")), expected);
        EXPECT_EQ(q.integer(QStringLiteral("FW_Saldo")), carried ? o.fw : 0);
        EXPECT_EQ(q.integer(QStringLiteral("Vorjahres_Saldo")), carried ? o.saldo : 0);
        EXPECT_EQ(q.integer(QStringLiteral("Vorjahres_FW_Saldo")), carried ? o.fw : 0);
    }
    // The opening balance sheet balances and 9000 is cleared.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT SUM(Saldo) FROM KONTO WHERE Spalten_Nr = 1")),
              scalar(db, QStringLiteral("SELECT SUM(Saldo) FROM KONTO WHERE Spalten_Nr = 2")));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 9000")), 0);
    // Every account row has numeric balances and none left NULL.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM KONTO WHERE Saldo IS NULL OR FW_Saldo IS NULL")), 0);
    // The closed year's monthly movements.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT PJanuar, PFebruar, PMaerz, PApril, PMai, PJuni, PJuli FROM KONTO WHERE Konto_Nr = 4000")),
              QStringList{QStringLiteral("0|300002500|0|46500000|0|5000000|0")});
    EXPECT_EQ(rows(db, QStringLiteral("SELECT PFebruar, PMaerz, PMai FROM KONTO WHERE Konto_Nr = 3200")),
              QStringList{QStringLiteral("0|142000000|450001234")});
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT PJanuar FROM KONTO WHERE Konto_Nr = 9000")), 0);

    // The opening bookings, in the order of the chart's columns.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Text1, SollKonto_Nr, HabenKonto_Nr, BasisBetrag, FremdWaehrung, Betrag, BelegDatum, "
                                      "BuchungsDatum, COALESCE(Beleg_Nr, '') FROM BUCHUNG ORDER BY Buchung_Nr")),
              (QStringList{
                  QStringLiteral("Opening|1020|9000|1289998734|e|0|2027-01-01|2026-12-16|"),
                  QStringLiteral("Opening|1025|9000|55000000|EUR|50000000|2027-01-01|2026-12-16|"),
                  QStringLiteral("Opening|1100|9000|142000000|e|0|2027-01-01|2026-12-16|"),
                  QStringLiteral("Opening|9000|2000|46500000|e|0|2027-01-01|2026-12-16|"),
                  QStringLiteral("Opening|9000|2140|200000000|e|0|2027-01-01|2026-12-16|"),
                  QStringLiteral("Opening|9000|2800|1000000000|e|0|2027-01-01|2026-12-16|"),
                  QStringLiteral("Distribution of profit|9000|2979|240498734|e|0|2027-01-01|2026-12-16|"),
                  QStringLiteral("Opening|100100|9008|120000000|e|0|2027-01-01|2026-12-16|"),
                  QStringLiteral("Opening|100200|9008|22000000|EUR|20000000|2027-01-01|2026-12-16|"),
                  QStringLiteral("Opening|9009|200100|30000000|e|0|2027-01-01|2026-12-16|"),
                  QStringLiteral("Opening|9009|200200|16500000|EUR|15000000|2027-01-01|2026-12-16|"),
              }));
    // Two ledger rows per booking, the opening-balance side without signed amounts.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM KONTOPOSITION")), 22);
    // Exactly one row per booking sits on an opening-balance account, and each of these has no
    // signed base amount.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Konto_Nr IN (9000, 9008, 9009) AND SHBasis IS NULL")), 11);
    // The 2979 row has no foreign amount (SH NULL), while the EUR rows carry both their base and
    // their foreign amounts.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Konto_Nr, SHBasis, SH, FremdWaehrung FROM KONTOPOSITION WHERE Konto_Nr IN (1025, 100200, 200200, 2979) "
                                      "ORDER BY Konto_Nr")),
              (QStringList{QStringLiteral("1025|55000000|50000000|EUR"), QStringLiteral("2979|240498734|NULL|e"),
                           QStringLiteral("100200|22000000|20000000|EUR"), QStringLiteral("200200|16500000|15000000|EUR")}));
    // The ledger of the new books must balance.
    EXPECT_TRUE(LedgerBalances(db));

    // Carried tables: partners, open items (and no new ones), rates, texts, VAT codes.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM DEBITOREN_OP ORDER BY OP_Nr")) + rows(db, QStringLiteral("SELECT * FROM KREDITOREN_OP ORDER BY OP_Nr")),
              oldItems);
    // Four items confirm that something was actually carried.
    EXPECT_EQ(oldItems.size(), 4);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM DEBITOREN ORDER BY rowid")) + rows(db, QStringLiteral("SELECT * FROM KREDITOREN ORDER BY rowid")),
              oldPartners);
    // The single EUR to CHF rate is carried with its value 1.1.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT AusgangsWaehrung, ZielWaehrung, Text, AktuellerWechselkurs FROM WECHSELKURS")),
              QStringList{QStringLiteral("EUR|CHF|Euro|1.1")});
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Text FROM Buchungstext ORDER BY rowid")), (QStringList{QStringLiteral("Rent"), QStringLiteral("Sales")}));
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Z_Nr, Bezeichnung, N_Tage FROM ZAHLUNGSZIELE")), QStringList{QStringLiteral("1|30 days net|30")});
    EXPECT_EQ(rows(db, QStringLiteral("SELECT KS_Nr, KS_Name FROM KOSTEN_ST")), QStringList{QStringLiteral("1|Workshop")});
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Code, MwSt_Prozent, Vorsteuer_Konto_Nr, USt_Konto_Nr FROM Mehrwertsteuer_EFirma ORDER BY Code")), oldVat);
    // An expense account in a foreign currency would lose it; the EUR bank keeps its own.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT FremdWaehrung FROM KONTO WHERE Konto_Nr = 1025")), QStringList{QStringLiteral("EUR")});

    // Budget rows: twelve months of 2027 for every expense row, group rows included.
    const std::int64_t expenseRows = scalar(db, QStringLiteral("SELECT count(*) FROM KONTO WHERE Spalten_Nr = 3"));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM BUDGET")), expenseRows * 12);
    // Only the first two months are checked, each starting at 0 for both budget and value.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT YEAR, MONTH, BUDGET, VALUE FROM BUDGET WHERE ACCOUNT_ID = 4000 ORDER BY ID")).mid(0, 2),
              (QStringList{QStringLiteral("2027|January|0|0"), QStringLiteral("2027|February|0|0")}));

    // The old file keeps its year, with the closed result noted.
    Connection again;
    // The old file is reopened to show that the close did not rewrite its journal.
    again.open(oldPath);
    EXPECT_EQ(rows(again, QStringLiteral("SELECT * FROM BUCHUNG ORDER BY Buchung_Nr")), oldJournal);
    // The old books also record the cent-rounded result.
    EXPECT_EQ(scalar(again, QStringLiteral("SELECT DiffBetrag FROM BUCHHALTUNG")), 240498700);
}

// A result of exactly 0: no distribution dialog and no distribution booking.
TEST_F(YearEndClose, AResultOfZeroNeedsNoDistribution)
{
    // The year's profit already stands on the equity account.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE KONTO SET Saldo = Saldo + 240498734 WHERE Konto_Nr = 2979"));
    ASSERT_TRUE(close(hooks()));
    // The distribution dialog is never shown when the result is 0.
    EXPECT_EQ(newPeriodShown, 0);
    Connection& db = App().UniDBConnection1;
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Text1 = 'Distribution of profit'")), 0);
    // 2979 keeps exactly the balance set above, with nothing distributed onto it.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 2979")), 240498734);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT DiffBetrag FROM BUCHHALTUNG")), 0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = 9000")), 0);
}

// A missing exchange rate: the EUR bank and the EUR partners open with their
// carried base balance, and the rate message is shown.
TEST_F(YearEndClose, AMissingRateOpensTheForeignAccountsWithTheirCarriedBaseBalance)
{
    // Without rates, the EUR accounts cannot be revalued.
    App().UniDBConnection1.exec(QStringLiteral("DELETE FROM WECHSELKURS"));
    ASSERT_TRUE(close(hooks()));
    // Three messages, matching the three EUR accounts checked below.
    EXPECT_EQ(env.ui.messages.count(QStringLiteral("Exchange rate not found!")), 3);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Balance is reopened!"));
    Connection& db = App().UniDBConnection1;
    // Each keeps its carried base, for example 1025 at 5500.00 for 5000 EUR, which is 1.1 times
    // the foreign amount.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Konto_Nr, Saldo, FW_Saldo FROM KONTO WHERE Konto_Nr IN (1025, 100200, 200200) ORDER BY Konto_Nr")),
              (QStringList{QStringLiteral("1025|55000000|50000000"), QStringLiteral("100200|22000000|20000000"),
                           QStringLiteral("200200|16500000|15000000")}));
}

// A changed rate: the EUR bank's opening base follows today's rate, the
// partners keep their carried base.
TEST_F(YearEndClose, TheForeignBankOpensAtTodaysRateAndPartnersKeepTheirBase)
{
    // The rate moves from 1.1 to 1.2.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE WECHSELKURS SET AktuellerWechselkurs = 1.2"));
    ASSERT_TRUE(close(hooks()));
    Connection& db = App().UniDBConnection1;
    // 5000 EUR × 1.2 = 6000.00 gives raw 60000000 on the bank, while partner 100200 keeps 2200.00
    // for its 2000 EUR.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Konto_Nr, Saldo, FW_Saldo FROM KONTO WHERE Konto_Nr IN (1025, 100200) ORDER BY Konto_Nr")),
              (QStringList{QStringLiteral("1025|60000000|50000000"), QStringLiteral("100200|22000000|20000000")}));
}

// The ways the command stops, with what each leaves behind.
TEST_F(YearEndClose, StopsWithItsMessagesAndLeavesNoNewBooks)
{
    // Distribution dialog cancelled.
    YearEndHooks cancelled = hooks(false);
    // Without a distribution callback the close returns false and shows no message.
    EXPECT_FALSE(NeueBuchungsperiode1Click(App(), env.form, cancelled));
    EXPECT_TRUE(env.ui.messages.isEmpty());

    // Each attempt starts by opening the old books again through the open command, using the
    // queued file answer.
    auto reopen = [&] {
        env.ui.fileAnswers.push_back(oldPath);
        ASSERT_TRUE(SpeedButton_Open_Click(App(), env.form, BooksHooks{}));
    };
    // No name: the old books are marked "Current", nothing is created.
    reopen();
    // The status is set to 'x' first, so the check below shows that the refused close wrote
    // "Current" back.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET Status = 'x'"));
    EXPECT_FALSE(close(hooks(), QString()));
    {
        Connection old;
        old.open(oldPath);
        EXPECT_EQ(old.scalar(QStringLiteral("SELECT Status FROM BUCHHALTUNG")).toVariant().toString(), QStringLiteral("Current"));
    }
    // Names that are not plain, the open books, the template and existing books are refused.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral("Year2026"), QStringLiteral("a/b")}) {
        reopen();
        env.ui.messages.clear();
        EXPECT_FALSE(close(hooks(), name));
        ASSERT_EQ(env.ui.messages.size(), 1) << name.toStdString();
        EXPECT_TRUE(env.ui.messages[0].contains(QStringLiteral("Please"))) << env.ui.messages[0].toStdString();
    }
    // The new-period dialog left without OK: the message, and no file under either name.
    reopen();
    env.ui.messages.clear();
    YearEndHooks noPhase = hooks();
    // A phase hook that does nothing stands for leaving the dialog without OK.
    noPhase.showNewPhase = [](NewPhaseModel&) {};
    EXPECT_FALSE(close(noPhase));
    EXPECT_EQ(env.ui.messages, QStringList{QStringLiteral("Error due to termination of dialog!")});
    EXPECT_FALSE(QFileInfo::exists(newPath));
    EXPECT_FALSE(QFileInfo::exists(NewBooksTempPath(newPath)));
    // After this stop, the books connection is left closed.
    EXPECT_FALSE(App().UniDBConnection1.isOpen());

    // Books already marked as reopened.
    reopen();
    // The status 'NewPeriod' marks books that were already reopened.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET Status = 'NewPeriod'"));
    env.ui.messages.clear();
    EXPECT_FALSE(close(hooks()));
    EXPECT_EQ(env.ui.messages, QStringList{QStringLiteral("Bookkeeping has already been reopened!")});
    EXPECT_FALSE(QFileInfo::exists(newPath));

    // A missing template.
    reopen();
    App().UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET Status = 'Current'"));
    // Moving the template away makes the close fail before it creates a file.
    QFile::rename(App().paths.templatePath(), App().paths.templatePath() + QStringLiteral(".away"));
    env.ui.messages.clear();
    EXPECT_FALSE(close(hooks()));
    EXPECT_EQ(env.ui.messages, QStringList{QStringLiteral("File not found: BTemplate.db")});
    EXPECT_FALSE(QFileInfo::exists(newPath));
}

// An opening booking that fails (here the loan's ledger row) ends the close:
// its message names the account, the new books are gone under both names, and
// the closed books keep their journal, ledger and balances.
TEST_F(YearEndClose, AFailedOpeningBookingStopsTheCloseAndLeavesNoNewBooks)
{
    Connection& db = App().UniDBConnection1;
    // Snapshots of the old balances, bookings and ledger to compare after the failed close.
    const QStringList before = rows(db, QStringLiteral("SELECT Konto_Nr, Saldo, FW_Saldo FROM KONTO ORDER BY rowid"));
    const std::int64_t bookings = scalar(db, QStringLiteral("SELECT count(*) FROM BUCHUNG"));
    const std::int64_t ledger = scalar(db, QStringLiteral("SELECT count(*) FROM KONTOPOSITION"));

    YearEndHooks h = hooks();
    // The trigger is created inside the phase hook because, at that point, UniDBConnection1 is the
    // new file, so only the new books' ledger insert for 2140 aborts.
    h.showNewPhase = [](NewPhaseModel& d) {
        YearEnd::EnterYear2027(d);
        // The new file is the books connection now.
        App().UniDBConnection1.exec(QStringLiteral("CREATE TRIGGER failing BEFORE INSERT ON KONTOPOSITION "
                                                   "WHEN new.Konto_Nr = 2140 BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    };
    env.ui.messages.clear();
    EXPECT_FALSE(close(h));
    ASSERT_FALSE(env.ui.messages.isEmpty());
    // The last message must name the account whose opening booking failed.
    EXPECT_TRUE(env.ui.messages.last().contains(QStringLiteral("account 2140"))) << env.ui.messages.last().toStdString();
    EXPECT_FALSE(env.ui.messages.contains(QStringLiteral("Balance is reopened!")));
    EXPECT_FALSE(QFileInfo::exists(newPath));
    EXPECT_FALSE(QFileInfo::exists(NewBooksTempPath(newPath)));

    Connection old;
    old.open(oldPath);
    // The old books are unchanged by the aborted close.
    EXPECT_EQ(rows(old, QStringLiteral("SELECT Konto_Nr, Saldo, FW_Saldo FROM KONTO ORDER BY rowid")), before);
    EXPECT_EQ(scalar(old, QStringLiteral("SELECT count(*) FROM BUCHUNG")), bookings);
    EXPECT_EQ(scalar(old, QStringLiteral("SELECT count(*) FROM KONTOPOSITION")), ledger);
}

// The distribution dialog: the colour indicator and OK follow the sum; OK
// accepts only a complete distribution and puts the rounding difference on the
// account added last.
TEST(DistributionDialog, IndicatesTheSumAndAcceptsOnlyACompleteDistribution)
{
    TestEnv env;
    DistributionModel d(App());
    d.cbDistAccountsItems = {{EquityAccountText(2960, QStringLiteral("A")), {2960, Money()}},
                             {EquityAccountText(2979, QStringLiteral("B")), {2979, Money()}}};
    // The total offered is 1234.57, and the rounding difference of -0.0022 brings it to the exact
    // result of 1234.5678.
    d.ceTotalDistribution = Money::fromDouble(1234.57);
    d.RundungsDifferenz = Money::fromDouble(-0.0022);
    d.FormShow();

    // Adding with no account selected is refused with a message.
    EXPECT_FALSE(d.bAddClick());
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please select an account for distribution!"));
    d.cbDistAccounts = 0;
    EXPECT_TRUE(d.bAddClick());
    // The same account cannot be added twice.
    EXPECT_FALSE(d.bAddClick());
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("You have already inserted this account, please select another"));
    d.cbDistAccounts = 1;
    ASSERT_TRUE(d.bAddClick());
    ASSERT_EQ(d.gvDistribution.size(), 2u);
    // New lines go to the top, so row 0 is always the most recently added account.
    EXPECT_EQ(d.gvDistribution[0].Konto_Nr, 2979);  // the account added last comes first

    struct Case {
        double first, second;
        DistributionModel::Indicator indicator;
        bool ok;
    };
    // A sum of 1300 over the total shows Orange and 1200 under it shows White; only the exact
    // 1234.57 shows Lime and enables OK, while 1234.574 still counts as exact.
    for (const Case& c : {Case{1000, 300, DistributionModel::Indicator::Orange, false},
                          Case{1000, 200, DistributionModel::Indicator::White, false},
                          Case{1000, 234.57, DistributionModel::Indicator::Lime, true},
                          Case{1000.004, 234.57, DistributionModel::Indicator::Lime, true}}) {
        d.setAmount(0, Money::fromDouble(c.first));
        d.setAmount(1, Money::fromDouble(c.second));
        EXPECT_EQ(d.ceTotalIndicator, c.indicator) << c.first << " " << c.second;
        EXPECT_EQ(d.bOkEnabled, c.ok);
    }
    // Reset enables OK without lines, but OK refuses an empty or partial distribution.
    d.bResetClick();
    // After a reset OK is enabled even though no lines exist.
    EXPECT_TRUE(d.bOkEnabled);
    EXPECT_EQ(d.ceTotalIndicator, DistributionModel::Indicator::White);
    // OK with no lines fails, and PeriodDlgExit stays set.
    EXPECT_FALSE(d.bOkClick());
    EXPECT_TRUE(d.PeriodDlgExit);
    d.cbDistAccounts = 0;
    d.bAddClick();
    d.setAmount(0, Money::fromDouble(100));
    // A single line of 100 against 1234.57 is partial, so OK fails.
    EXPECT_FALSE(d.bOkClick());
    EXPECT_TRUE(d.PeriodDlgExit);

    d.cbDistAccounts = 1;
    d.bAddClick();
    // Row 0 is now 2979, added last; with 2960 at 100 the lines sum to 1234.57.
    d.setAmount(0, Money::fromDouble(1134.57));
    ASSERT_TRUE(d.bOkClick());
    EXPECT_FALSE(d.PeriodDlgExit);
    ASSERT_EQ(d.DistriList.size(), 2u);
    EXPECT_EQ(d.DistriList[0].Konto_Nr, 2979);
    // The line added last takes the rounding difference: 1134.57 - 0.0022 = 1134.5678.
    EXPECT_EQ(d.DistriList[0].Betrag, Money::fromDouble(1134.5678));
    EXPECT_EQ(d.DistriList[1].Betrag, Money::fromDouble(100));
}

// The equity accounts offered and their texts.
TEST(DistributionDialog, OffersTheEquityAccountsWithFourDigitNumbers)
{
    // As the cases show, 280 and 45 are padded to four digits, while 7 and 2979 stay as they are.
    EXPECT_EQ(EquityAccountText(280, QStringLiteral("Capital")), QStringLiteral("0280 Capital"));
    EXPECT_EQ(EquityAccountText(45, QStringLiteral("X")), QStringLiteral("0045 X"));
    EXPECT_EQ(EquityAccountText(7, QStringLiteral("Y")), QStringLiteral("7 Y"));
    EXPECT_EQ(EquityAccountText(2979, QStringLiteral("Z")), QStringLiteral("2979 Z"));

    TestEnv env;
    env.createBooks(QStringLiteral("EK"));
    Connection& db = App().UniDBConnection1;
    // Replaces the equity accounts with cases that differ in category, currency and Kurs_Konto.
    db.execScript(QStringLiteral("DELETE FROM KONTO WHERE Kategorie BETWEEN 211 AND 215;"
                                 "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Kategorie, FremdWaehrung, Kurs_Konto) VALUES"
                                 " (2800, 'Capital EUR', 2, 211, 'EUR', 'e'), (2801, 'Reserve', 2, 215, 'e', 'e'),"
                                 " (2802, 'Reserve EUR', 2, 215, 'EUR', 'e'), (2803, 'Reserve P', 2, 215, 'e', 'Passiv'),"
                                 " (2804, 'Reserve CHF', 2, 215, 'CHF', 'e'), (2805, 'Other', 2, 216, 'e', 'e');"));
    QStringList texts;
    for (const EquityAccountItem& i : QryEKKontos(db, QStringLiteral("CHF")))
        texts << i.Text;
    // Offered are 2800 (211, even in EUR), 2801 (no currency) and 2804 (in the base currency CHF).
    // Left out are 2802 (215 in EUR), 2803 (Kurs_Konto 'Passiv') and 2805 (category 216).
    EXPECT_EQ(texts, (QStringList{QStringLiteral("2800 Capital EUR"), QStringLiteral("2801 Reserve"), QStringLiteral("2804 Reserve CHF")}));
}

// The new-period dialog: required fields, the two date rules, and confirmation
// only after its row is written.
TEST(NewPhaseDialog, RefusesIncompleteOrWrongDatesAndConfirmsOnlyAfterWriting)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Phase"));
    NewPhaseModel d(App());
    // A name of blanks only counts as missing.
    d.cxTextEdit2 = QStringLiteral("  ");
    d.FormShow();
    auto r = d.cxButton1Click();
    // Both the blank name and the unset opening date are reported as missing.
    EXPECT_TRUE(r.missing.at(QStringLiteral("cxTextEdit2")) && r.missing.at(QStringLiteral("cxDateEdit3")));
    EXPECT_TRUE(d.PeriodDlgExit);

    struct Case {
        QDate von, bis;
        const char* message;
    };
    d.cxTextEdit2 = QStringLiteral("New AG");
    d.cxDateEdit3 = QDate(2027, 7, 1);
    // An end equal to the start is refused, and so is an end year two years after the start year.
    for (const Case& c : {Case{QDate(2027, 7, 1), QDate(2027, 7, 1), "The end date must be greater than the start date!"},
                          Case{QDate(2027, 7, 1), QDate(2029, 1, 1),
                               "The end year must be a maximum of one year longer than the beginning year!"}}) {
        d.cxDateEdit1 = c.von;
        d.cxDateEdit2 = c.bis;
        EXPECT_FALSE(d.cxButton1Click().saved);
        EXPECT_EQ(env.ui.lastMessage(), QString::fromLatin1(c.message));
        EXPECT_TRUE(d.PeriodDlgExit);
    }
    // A failed write keeps the dialog unconfirmed.
    App().UniDBConnection1.exec(QStringLiteral("CREATE TRIGGER no BEFORE UPDATE ON BUCHHALTUNG BEGIN SELECT RAISE(ABORT, 'no'); END"));
    d.cxDateEdit2 = QDate(2028, 12, 31);
    EXPECT_FALSE(d.cxButton1Click().saved);
    // The reason text is removed so that only the fixed message is compared.
    EXPECT_EQ(WithoutReason(env.ui.lastMessage()), QStringLiteral("DB Error!"));
    EXPECT_TRUE(d.PeriodDlgExit);
    App().UniDBConnection1.exec(QStringLiteral("DROP TRIGGER no"));
    // Once the write succeeds, the dialog confirms and the new end date reaches AktBuchhaltung.
    EXPECT_TRUE(d.cxButton1Click().saved);
    EXPECT_FALSE(d.PeriodDlgExit);
    EXPECT_EQ(App().AktBuchhaltung.Bis, QDate(2028, 12, 31));
    EXPECT_EQ(rows(App().UniDBConnection1, QStringLiteral("SELECT Firma, Status, SperrDatum, Von, Bis, Datum_Eroeff FROM BUCHHALTUNG")),
              QStringList{QStringLiteral("New AG|Current|e|2027-07-01|2028-12-31|2027-07-01")});
}

// The opening bookings follow the carried balances row by row: which rows book,
// on which sides, with which text and sign.
TEST(OpeningBookings, BookEveryCarriedBalanceAsTheTableSays)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Open"));
    Connection& db = App().UniDBConnection1;
    YearEnd::AddPartners(db);
    // Sets up a negative asset, a zero balance, equity, profit accounts and partner accounts,
    // including 300300, which has no booking expected below.
    db.execScript(QStringLiteral(
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (300300, 'Nobody', 6);"
        "UPDATE KONTO SET Saldo = -500000 WHERE Konto_Nr = 1000;"       // a negative asset
        "UPDATE KONTO SET Saldo = 0 WHERE Konto_Nr = 1020;"             // nothing to open
        "UPDATE KONTO SET Saldo = 100000000 WHERE Konto_Nr = 2800;"     // equity with a distribution line
        "UPDATE KONTO SET Saldo = 990000 WHERE Konto_Nr IN (4000, 3200);"  // profit accounts open at 0
        "UPDATE KONTO SET Saldo = 70000 WHERE Konto_Nr IN (100100, 300300);"
        "UPDATE KONTO SET Saldo = -20000 WHERE Konto_Nr = 200100;"));
    // A period from July 2027 to June 2028.
    App().AktBuchhaltung.Von = QDate(2027, 7, 1);
    App().AktBuchhaltung.Bis = QDate(2028, 6, 30);
    App().AktBuchhaltung.Datum_Eroeff = QDate(2027, 7, 1);
    // The list holds 2800 twice and the non-equity account 1000.
    const TDistriList distribution = {{2800, Money::fromDouble(2500)}, {2979, Money::fromDouble(-800)},
                                      {1000, Money::fromDouble(1)}, {2800, Money::fromDouble(7)}};
    PostOpeningBookings(App(), &distribution, {});

    // The 1000 line and the second 2800 line produce no booking, and the distribution on 2800
    // precedes its opening. A negative balance books on the usual sides with a negative amount;
    // 1020 at 0 and the profit accounts book nothing.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Text1, SollKonto_Nr, HabenKonto_Nr, BasisBetrag FROM BUCHUNG ORDER BY Buchung_Nr")),
              (QStringList{QStringLiteral("Opening|1000|9000|-500000"),
                           QStringLiteral("Distribution of profit|9000|2800|25000000"),
                           QStringLiteral("Opening|9000|2800|100000000"),
                           QStringLiteral("Distribution of profit|9000|2979|-8000000"),
                           QStringLiteral("Opening|100100|9008|70000"),
                           QStringLiteral("Opening|9009|200100|-20000")}));
    // 2800 ends at 100000000 + 25000000 = 125000000, while profit accounts, 9000 and 300300 end at
    // 0.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT Konto_Nr, Saldo FROM KONTO WHERE Konto_Nr IN (1000, 2800, 2979, 3200, 4000, 9000, 300300, 200100) "
                                      "ORDER BY Konto_Nr")),
              (QStringList{QStringLiteral("1000|-500000"), QStringLiteral("2800|125000000"), QStringLiteral("2979|-8000000"),
                           QStringLiteral("3200|0"), QStringLiteral("4000|0"), QStringLiteral("9000|0"),
                           QStringLiteral("200100|-20000"), QStringLiteral("300300|0")}));
    // No open item comes from an opening booking.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM DEBITOREN_OP")) + scalar(db, QStringLiteral("SELECT count(*) FROM KREDITOREN_OP")), 0);
    // A period from July to June: July to December of 2027, then January to June of 2028.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT YEAR || ' ' || MONTH FROM BUDGET WHERE ACCOUNT_ID = 4000 AND YEAR >= 2027 ORDER BY ID")),
              (QStringList{QStringLiteral("2027 July"), QStringLiteral("2027 August"), QStringLiteral("2027 September"),
                           QStringLiteral("2027 October"), QStringLiteral("2027 November"), QStringLiteral("2027 December"),
                           QStringLiteral("2028 January"), QStringLiteral("2028 February"), QStringLiteral("2028 March"),
                           QStringLiteral("2028 April"), QStringLiteral("2028 May"), QStringLiteral("2028 June")}));
}

// The monthly sums of the closed year: calendar months of the start year,
// February to the 29th in a year divisible by four, the opening-balance
// accounts' NULL sums as 0.
TEST(CalcVorInNewYear, WritesTheMonthlySumsOfTheStartYear)
{
    TestEnv env;
    // Two separate copies of the template serve as source and target.
    const QString a = env.copyTemplate(QStringLiteral("A"));
    const QString b = env.copyTemplate(QStringLiteral("B"));
    Connection from, to;
    from.open(a);
    to.open(b);
    for (Connection* c : {&from, &to})
        c->execScript(QStringLiteral("INSERT INTO KONTO (Konto_Nr, Spalten_Nr, PJanuar) VALUES (4000, 3, 5), (9000, 5, 5), (1020, 1, 5);"));
    from.execScript(QStringLiteral(
        "UPDATE KONTO SET SummeBasisMonat = 9, BasisMonatDiff = 9;"
        "INSERT INTO KONTOPOSITION (Konto_Nr, BelegDatum, SHBasis) VALUES (4000, '2028-01-01', 10), (4000, '2028-01-31', 20),"
        " (4000, '2028-02-29', 30), (4000, '2028-03-01', 40), (4000, '2029-01-15', 50), (9000, '2028-01-10', NULL),"
        " (1020, '2027-12-31', 60);"));
    // Only the 2028 positions count. January sums 10 + 20 = 30, 29 February is included at 30 and
    // March is 40; the 2029 and 2027 rows are ignored.
    CalcVorInNewYear(from, to, QStringLiteral("2028"));
    // The NULL sums of 9000 become 0, while 1020 keeps the 5 it already had in the target.
    EXPECT_EQ(rows(to, QStringLiteral("SELECT Konto_Nr, PJanuar, PFebruar, PMaerz, PDezember FROM KONTO ORDER BY Konto_Nr")),
              (QStringList{QStringLiteral("1020|5|0|0|0"), QStringLiteral("4000|30|30|40|0"), QStringLiteral("9000|0|0|0|0")}));
    // The source file's monthly sum columns are reset to 0 on every row.
    EXPECT_EQ(rows(from, QStringLiteral("SELECT DISTINCT SummeBasisMonat, BasisMonatDiff FROM KONTO")), QStringList{QStringLiteral("0|0")});
}
