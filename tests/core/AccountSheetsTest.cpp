#include "books/BooksLifecycle.h"
#include "books/ChartCache.h"
#include "data/ContoCollection.h"
#include "evaluations/AccountSheets.h"
#include "support/LedgerBooks.h"

#include <gtest/gtest.h>
#include <optional>

namespace {
Money chf(double v) { return Money::fromDouble(v); }

QStringList column(Query q, const char* name)
{
    QStringList out;
    while (q.next())
        out << q.text(QString::fromLatin1(name));
    return out;
}

// The small books with bookings over two years:
//   D-1 2025-12-30 Cash 1000 / Equity 2800   100.00
//   D-2 2026-01-05 Material 4000 / Cash 1000  40.00
//   D-3 2026-02-10 Cash 1000 / Sales 3000     25.00
class AccountSheetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSmallBooks(env);
        WriteBooking(QDate(2025, 12, 30), 1000, 2800, chf(100), QStringLiteral("D-1"));
        WriteBooking(QDate(2026, 1, 5), 4000, 1000, chf(40), QStringLiteral("D-2"));
        WriteBooking(QDate(2026, 2, 10), 1000, 3000, chf(25), QStringLiteral("D-3"));
    }
    static Connection& db() { return App().UniDBConnection1; }
    static int count(const char* table)
    {
        return db().scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toVariant().toInt();
    }
    static AccountCardReport::Item item(int nr, const char* name)
    {
        auto k = std::make_shared<TKonto>();
        k->Konto_Nr = nr;
        k->Konto_Name = QString::fromLatin1(name);
        return {AccountCardReport::ItemText(nr, k->Konto_Name), k};
    }
    static AccountCardReport::DateField date(const char* text, QDate d) { return {QString::fromLatin1(text), d}; }

    TestEnv env;
};
}  // namespace

TEST_F(AccountSheetsTest, TheWindowsModesListTheirAccounts)
{
    AccountSheets s(db());
    EXPECT_EQ(column(s.ADOTable1(), "Konto_Nr"),
              (QStringList{"1000", "1020", "2000", "2800", "3000", "4000", "6000", "9000", "10100"}));
    EXPECT_EQ(column(s.qryFilter(), "Konto_Nr"), (QStringList{"1000", "2800", "3000", "4000"}));
    EXPECT_EQ(column(s.qryBelegNrAccounts(QStringLiteral("D-2")), "Konto_Nr"), (QStringList{"1000", "4000"}));
    EXPECT_EQ(column(s.qryBelegNrDetails(QStringLiteral("D-2")), "Konto_Nr"), (QStringList{"1000", "4000"}));
    // A document number that does not exist, or one that looks like SQL, finds nothing.
    EXPECT_TRUE(column(s.qryBelegNrAccounts(QStringLiteral("D-9")), "Konto_Nr").isEmpty());
    EXPECT_TRUE(column(s.qryBelegNrAccounts(QStringLiteral("' OR 1=1 --")), "Konto_Nr").isEmpty());
}

TEST_F(AccountSheetsTest, AnAccountsRowsSortBySignedAmountThenNewestFirstWithTheirFooter)
{
    AccountSheets s(db());
    EXPECT_EQ(column(s.positions(1000), "Beleg_Nr"), (QStringList{"D-2", "D-3", "D-1"}));
    EXPECT_EQ(column(s.positions(1000, QStringLiteral("D-3")), "Beleg_Nr"), QStringList{"D-3"});
    const AccountSheets::Footer f = s.footer(1000);
    EXPECT_EQ(f.rows, 3);
    EXPECT_EQ(f.SollBasis, chf(125));
    EXPECT_EQ(f.HabenBasis, chf(40));
    EXPECT_EQ(f.SHBasis, chf(85));
    EXPECT_EQ(f.maxBelegDatum, QDate(2026, 2, 10));
    EXPECT_EQ(s.footer(1000, QStringLiteral("D-1")).SHBasis, chf(100));
}

// Pages read one after another, whatever their size, give the rows of the whole
// list in its order: ties of amount and date, rows without a signed amount
// (opening-balance accounts) and rows without a date included, each once.
TEST_F(AccountSheetsTest, PagesOfAnAccountFollowEachOtherInTheListsOrder)
{
    Transaction tx(db());
    Query ins(db(), QStringLiteral("INSERT INTO KONTOPOSITION (Konto_Nr, Beleg_Nr, BelegDatum, SH, SHBasis) VALUES (2000, :b, :d, :sh, :sh)"));
    const struct {
        const char* beleg;
        const char* date;  // nullptr: none
        std::optional<int> sh;
    } rows[] = {{"P-1", "2026-01-05", 500}, {"P-2", "2026-01-05", 500}, {"P-3", nullptr, 500},  {"P-4", "2026-03-01", 500},
                {"P-5", "2026-01-05", std::nullopt}, {"P-6", nullptr, std::nullopt}, {"P-7", "2026-02-01", -300},
                {"P-8", "2026-02-01", -300}, {"P-9", "2026-01-01", 900}};
    for (const auto& r : rows)
        ins.bind(QStringLiteral("b"), QString::fromLatin1(r.beleg))
            .bind(QStringLiteral("d"), r.date ? SqlValue(QString::fromLatin1(r.date)) : SqlValue())
            .bind(QStringLiteral("sh"), r.sh ? SqlValue(*r.sh) : SqlValue())
            .exec();
    tx.commit();
    AccountSheets s(db());
    const QStringList whole = column(s.positions(2000), "Beleg_Nr");
    ASSERT_EQ(whole.size(), 9);
    EXPECT_EQ(s.positionCount(2000), 9);
    // The account's document numbers read page after page, each from where the
    // last ended; backwards from the end, each page the rows before the last one
    // read, nearest first, which must give the same list.
    const auto pagedOneWay = [&](int size, const std::optional<AccountSheets::PositionOrder>& order, bool backwards) {
        QStringList out;
        std::optional<AccountSheets::PositionCursor> after;
        for (int page = 0; page < 20; ++page) {
            Query q = s.positionPage(2000, std::nullopt, after, size, order, backwards);
            int n = 0;
            while (q.next()) {
                if (backwards)
                    out.prepend(q.text(QStringLiteral("Beleg_Nr")));
                else
                    out << q.text(QStringLiteral("Beleg_Nr"));
                after = AccountSheets::cursorAt(q);
                ++n;
            }
            if (n < size)
                break;
        }
        return out;
    };
    const auto paged = [&](int size, const std::optional<AccountSheets::PositionOrder>& order) {
        const QStringList forwards = pagedOneWay(size, order, false);
        EXPECT_EQ(pagedOneWay(size, order, true), forwards) << "backwards, pages of " << size;
        return forwards;
    };
    for (int size : {1, 2, 4, 9, 20})
        EXPECT_EQ(paged(size, std::nullopt), whole) << "pages of " << size;
    // An order chosen by a column: the same pages in that order, done in SQL. Rows
    // without a value come first going up and last going down; equal values
    // (every row of the account has no text) keep the order the rows were written in.
    const struct {
        const char* column;
        bool descending;
        QStringList expected;
    } orders[] = {
        {"BelegDatum", false, {"P-3", "P-6", "P-9", "P-1", "P-2", "P-5", "P-7", "P-8", "P-4"}},
        {"BelegDatum", true, {"P-4", "P-8", "P-7", "P-5", "P-2", "P-1", "P-9", "P-6", "P-3"}},
        {"beleg_nr", true, {"P-9", "P-8", "P-7", "P-6", "P-5", "P-4", "P-3", "P-2", "P-1"}},
        {"SH", true, {"P-9", "P-4", "P-3", "P-2", "P-1", "P-8", "P-7", "P-6", "P-5"}},
        {"Text1", false, {"P-1", "P-2", "P-3", "P-4", "P-5", "P-6", "P-7", "P-8", "P-9"}},
        {"Text1", true, {"P-9", "P-8", "P-7", "P-6", "P-5", "P-4", "P-3", "P-2", "P-1"}},
        {"Name", false, whole},  // not a ledger column: the sheets' own order
    };
    for (const auto& o : orders) {
        const AccountSheets::PositionOrder order{QString::fromLatin1(o.column), o.descending};
        for (int size : {1, 2, 4, 20})
            EXPECT_EQ(paged(size, order), o.expected) << o.column << (o.descending ? " down" : " up") << ", pages of " << size;
    }

    // With a document number, only its rows.
    Query one = s.positionPage(1000, QStringLiteral("D-3"), std::nullopt, 10);
    EXPECT_EQ(column(std::move(one), "Beleg_Nr"), QStringList{"D-3"});
}

namespace {
// Every row of every account with rows, in the sheets' order, read in pages of
// two, and each account's footer: what the window shows.
QStringList sheetsContent(Connection& db)
{
    AccountSheets s(db);
    QStringList out;
    Query accounts = s.qryFilter();
    while (accounts.next()) {
        const int nr = accounts.toInt(QStringLiteral("Konto_Nr"));
        std::optional<AccountSheets::PositionCursor> after;
        for (int n = 2; n == 2;) {
            Query page = s.positionPage(nr, std::nullopt, after, 2);
            for (n = 0; page.next(); ++n) {
                out << QStringLiteral("%1 %2 %3").arg(nr).arg(page.text(QStringLiteral("Beleg_Nr")), page.text(QStringLiteral("SH")));
                after = AccountSheets::cursorAt(page);
            }
        }
        const AccountSheets::Footer f = s.footer(nr);
        out << QStringLiteral("%1 footer %2 %3 %4 %5 %6 %7 %8 %9")
                   .arg(nr)
                   .arg(f.rows)
                   .arg(f.SHBasis.toString(), f.SH.toString(), f.SollBasis.toString(), f.HabenBasis.toString(), f.Soll.toString(),
                        f.Haben.toString(), f.maxBelegDatum.toString(Qt::ISODate));
    }
    return out;
}

QString plan(Connection& db, const QString& sql)
{
    Query q(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    q.bind(QStringLiteral("K"), 1000);
    QStringList steps;
    while (q.next())
        steps << q.text(QStringLiteral("detail"));
    return steps.join(QLatin1Char('\n'));
}
}  // namespace

// Books written before the sheets' ledger index get it, as the template declares
// it, the first time they are opened; the sheets show the same rows and sums
// with it, and read their page and footer from it alone.
TEST_F(AccountSheetsTest, BooksWithoutTheSheetsIndexGetItOnOpenAndShowTheSameRows)
{
    // Foreign amounts, so that the footer's foreign columns have something to sum.
    db().exec(QStringLiteral("UPDATE KONTOPOSITION SET Soll = SollBasis * 2, Haben = HabenBasis * 2, SH = SHBasis * 2"));
    // The index's columns with their direction and collation, as SQLite reads its definition.
    const auto indexColumns = [] {
        Query q(db(), QStringLiteral("SELECT name, desc, coll FROM pragma_index_xinfo('KONTOPOSITION_Konto_SH') WHERE key = 1"));
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1 %2 %3").arg(q.text(QStringLiteral("name")), q.text(QStringLiteral("desc")), q.text(QStringLiteral("coll")));
        return out;
    };
    const QStringList declared = indexColumns();
    ASSERT_EQ(declared.size(), 8) << "the template declares the index";
    const QStringList shown = sheetsContent(db());
    ASSERT_GT(shown.size(), 8);

    db().exec(QStringLiteral("DROP INDEX KONTOPOSITION_Konto_SH"));
    EXPECT_EQ(sheetsContent(db()), shown) << "the sheets read the same rows without the index";
    const QString path = App().AktBuchhaltung.DBPath;
    db().close();
    env.ui.fileAnswers.push_back(path);
    ASSERT_TRUE(SpeedButton_Open_Click(App(), env.form, BooksHooks{})) << env.ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(env.ui.messages.isEmpty());
    EXPECT_EQ(indexColumns(), declared);
    EXPECT_EQ(sheetsContent(db()), shown);

    // A second Open finds the index and leaves the books as they are.
    const int schemaVersion = db().scalar(QStringLiteral("PRAGMA schema_version")).toVariant().toInt();
    env.ui.fileAnswers.push_back(path);
    ASSERT_TRUE(SpeedButton_Open_Click(App(), env.form, BooksHooks{}));
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA schema_version")).toVariant().toInt(), schemaVersion);

    // The first page and the footer, foreign columns included, come from the index alone.
    const QString page = plan(db(), QStringLiteral("SELECT rowid FROM KONTOPOSITION WHERE Konto_Nr = :K "
                                                   "ORDER BY SH, BelegDatum DESC, rowid DESC LIMIT 200"));
    EXPECT_TRUE(page.contains(QStringLiteral("COVERING INDEX KONTOPOSITION_Konto_SH"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("TEMP B-TREE FOR ORDER BY"))) << page.toStdString();
    const QString footer = plan(db(), QStringLiteral("SELECT count(*), sum(SHBasis), sum(SH), sum(SollBasis), sum(HabenBasis), "
                                                     "sum(Soll), sum(Haben), max(BelegDatum) FROM KONTOPOSITION WHERE Konto_Nr = :K"));
    EXPECT_TRUE(footer.contains(QStringLiteral("COVERING INDEX"))) << footer.toStdString();
}

TEST(AccountCardReportTest, ItemsPadTwoAndThreeDigitNumbers)
{
    struct Case {
        int nr;
        const char* text;
    } const cases[] = {{320, "0320 Cash"}, {10, "0010 Cash"}, {100003, "100003 Cash"}, {1000, "1000 Cash"}, {5, "5 Cash"}};
    for (const Case& c : cases)
        EXPECT_EQ(AccountCardReport::ItemText(c.nr, QStringLiteral("Cash")), QString::fromLatin1(c.text));
}

TEST_F(AccountSheetsTest, EntireListTakesTheChartCacheSortedByText)
{
    db().exec(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name) VALUES (100003, 'Zeta Customer')"));
    LoadInCS(App());
    QStringList texts;
    for (const auto& i : AccountCardReport::EntireList(*App().cache()))
        texts << i.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("1000 Cash")));
    EXPECT_TRUE(texts.contains(QStringLiteral("100003 Zeta Customer")));
    EXPECT_FALSE(texts.contains(QStringLiteral("9000 Opening balance real accounts")));
    QStringList sorted = texts;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(texts, sorted);
}

TEST_F(AccountSheetsTest, StagingRefusesMissingDatesAndAnEmptySelection)
{
    db().exec(QStringLiteral("INSERT INTO Konto_Report (Konto_Nr, Name) VALUES (1, 'earlier')"));
    struct Case {
        std::vector<AccountCardReport::Item> selection;
        AccountCardReport::DateField from, to;
        const char* message;
    } const cases[] = {
        {{item(1000, "Cash")}, date("", {}), date("31.12.2026", {2026, 12, 31}), "Please enter From to!"},
        {{item(1000, "Cash")}, date("01.01.2026", {2026, 1, 1}), date("  ", {}), "Please enter From to!"},
        {{}, date("01.01.2026", {2026, 1, 1}), date("31.12.2026", {2026, 12, 31}), "No accounts in the selection list!"},
    };
    for (const Case& c : cases) {
        env.ui.messages.clear();
        EXPECT_FALSE(AccountCardReport::Stage(db(), env.ui, c.selection, c.from, c.to, false));
        EXPECT_EQ(env.ui.messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(count("Konto_Report"), 1) << "nothing written";
    }
}

TEST_F(AccountSheetsTest, StagingCopiesTheChosenAccountsAndTheirRowsOfTheRangeOnce)
{
    const std::vector<AccountCardReport::Item> selection = {item(4000, "Material"), item(1000, "Cash"), item(100003, "Partner")};
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(AccountCardReport::Stage(db(), env.ui, selection, date("01.01.2026", {2026, 1, 1}),
                                             date("31.12.2026", {2026, 12, 31}), false));
    Query a = AccountCardReport::ReportAccount(db());
    QStringList accounts;
    while (a.next())
        accounts << QStringLiteral("%1 %2 %3").arg(a.integer("Konto_Nr")).arg(a.text("Name"), a.money("Saldo").toString());
    // In the order chosen; the partner without a KONTO row has no balance.
    EXPECT_EQ(accounts, (QStringList{"4000 Material 400.00", "1000 Cash 500.00", "100003 Partner 0.00"}));
    EXPECT_EQ(column(AccountCardReport::ReportKontoPositions(db()), "Beleg_Nr"), (QStringList{"D-2", "D-3", "D-2"}));

    ASSERT_TRUE(AccountCardReport::Stage(db(), env.ui, selection, {}, {}, true));
    EXPECT_EQ(column(AccountCardReport::ReportKontoPositions(db()), "BelegDatum"),
              (QStringList{"2025-12-30", "2026-01-05", "2026-02-10", "2026-01-05"}));
}

TEST_F(AccountSheetsTest, AnUnreadableDateStopsAfterTheAccountsAreStaged)
{
    db().exec(QStringLiteral("INSERT INTO KontoPosition_Report (Konto_Nr, Beleg_Nr) VALUES (1, 'old')"));
    EXPECT_FALSE(AccountCardReport::Stage(db(), env.ui, {item(1000, "Cash")}, date("32.13.2026", {}),
                                          date("31.12.2026", {2026, 12, 31}), false));
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("'32.13.2026' is not a valid date"));
    EXPECT_EQ(count("Konto_Report"), 1);
    EXPECT_EQ(column(AccountCardReport::ReportKontoPositions(db()), "Beleg_Nr"), QStringList{"old"});
}
