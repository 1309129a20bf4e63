/*
 * Tests the data layer on a scratch SQLite file: GetNextID, Query binding and typed reads by name
 * or by place, nested Transaction savepoints, CopyFile and the conversion of SQL values to money.
 * Each Scratch test gets a fresh database in its own temporary folder, with one BUCHUNG table.
 * MoneyFromSqlValue is tested alone and then through Query::money, which must follow the same
 * rules and turn a failed conversion into a DbError. DbError must keep the statement for the log
 * while keeping it out of the text a user sees.
 */
#include "data/Db.h"
#include "data/FileCopy.h"
#include "data/Keys.h"
#include "support/TestBooks.h"

#include <QFile>
#include <QTemporaryDir>
#include <limits>
#include <optional>
#include <gtest/gtest.h>

namespace {
class Scratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ReadWriteCreate creates t.db inside the temporary folder that this test alone uses.
        db.open(dir.filePath(QStringLiteral("t.db")), Connection::Mode::ReadWriteCreate);
        // AUTOINCREMENT makes SQLite keep the highest key ever used, which the GetNextID test
        // relies on after its delete.
        db.execScript(QStringLiteral("CREATE TABLE BUCHUNG (Buchung_Nr INTEGER PRIMARY KEY AUTOINCREMENT, Beleg_Nr TEXT, "
                                     "BasisBetrag INTEGER NOT NULL DEFAULT 0, BelegDatum TEXT)"));
    }
    // dir is declared before db, so db is destroyed first and closes the file before the folder is
    // removed.
    QTemporaryDir dir;
    Connection db;
};
}  // namespace

TEST_F(Scratch, GetNextIdFollowsTheSequenceAndNeverWrites)
{
    // Called twice with no insert in between, it gives 1 both times, so it only reads and reserves
    // nothing.
    EXPECT_EQ(GetNextID(db, QStringLiteral("BUCHUNG")), 1);
    EXPECT_EQ(GetNextID(db, QStringLiteral("BUCHUNG")), 1);  // no insert in between
    db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr) VALUES (1)"));
    db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr) VALUES (2)"));
    EXPECT_EQ(GetNextID(db, QStringLiteral("BUCHUNG")), 3);
    db.exec(QStringLiteral("DELETE FROM BUCHUNG WHERE Buchung_Nr = 2"));
    EXPECT_EQ(GetNextID(db, QStringLiteral("BUCHUNG")), 3);  // SQLite keeps the highest key ever used
    EXPECT_EQ(GetNextID(db, QStringLiteral("buchung")), 1);  // the name compares case-sensitively
}

TEST_F(Scratch, TypedValuesRoundTripAndColumnsIgnoreCase)
{
    Query ins(db, QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr, Beleg_Nr, BasisBetrag, BelegDatum) VALUES (:n, :b, :m, :d)"));
    // bind takes a name with or without the leading colon and returns the query, so calls chain;
    // Money::fromRaw binds the raw integer.
    ins.bind(QStringLiteral("n"), 7).bind(QStringLiteral(":b"), QStringLiteral("R-1")).bind(QStringLiteral("m"), Money::fromRaw(1234500))
        .bind(QStringLiteral("d"), QDate(2026, 3, 1));
    ins.exec();
    Query q(db, QStringLiteral("SELECT * FROM buchung"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.money(QStringLiteral("BASISBETRAG")).raw(), 1234500);
    EXPECT_EQ(q.date(QStringLiteral("belegdatum")), QDate(2026, 3, 1));
    EXPECT_EQ(q.text(QStringLiteral("Beleg_NR")), QStringLiteral("R-1"));
    // A column the row lacks and a parameter the statement lacks both throw DbError instead of
    // giving an empty value.
    EXPECT_THROW(q.text(QStringLiteral("NoSuchColumn")), DbError);
    EXPECT_FALSE(q.next());
    EXPECT_THROW(Query(db, QStringLiteral("SELECT 1")).bind(QStringLiteral("missing"), 1), DbError);
    // Dates stored as ISO text keep their order in SQL comparisons.
    db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr, BelegDatum) VALUES (8, :d)"), {{QStringLiteral("d"), QDate(2025, 12, 31)}});
    EXPECT_EQ(std::get<std::int64_t>(db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE BelegDatum >= :v"),
                                                {{QStringLiteral("v"), QDate(2026, 1, 1)}}).storage()), 1);
}

// A named read finds its column whatever the case, the first of two columns of
// one name, and no column for a name that only shares its length or letters.
TEST_F(Scratch, NamedReadsFindTheFirstColumnOfThatNameInAnyCase)
{
    // Wert and wert are the same name in different case, Beleg_Nr and Beleg_Nx share a length, and
    // ab and ba share their letters.
    Query q(db, QStringLiteral("SELECT 1 AS Wert, 2 AS wert, 3 AS \"Größe\", 4 AS Beleg_Nr, 5 AS Beleg_Nx, 6 AS ab, 7 AS ba"));
    ASSERT_TRUE(q.next());
    // GRÖSSE finds nothing while GRÖßE finds größe, so case folding maps letter to letter and
    // never turns ß into SS; an empty name matches no column.
    const std::pair<const char*, int> cases[] = {
        {"Wert", 0}, {"WERT", 0}, {"wert", 0}, {"GRÖSSE", -1}, {"größe", 2}, {"GRÖßE", 2},
        {"beleg_nr", 3}, {"BELEG_NX", 4}, {"Beleg_N", -1}, {"AB", 5}, {"Ba", 6}, {"", -1},
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ(q.columnIndex(QString::fromUtf8(name)), index) << name;
    EXPECT_EQ(q.integer(QStringLiteral("wErT")), 1);
    EXPECT_EQ(q.integer(QStringLiteral("Größe")), 3);
}

TEST_F(Scratch, NestedTransactionsRollBackOnlyTheirOwnWork)
{
    {
        // Rows 1 and 3 remain: the first inner scope ends without commit and undoes only its own
        // row 2, and the second inner commit keeps row 3 until the outer commit.
        Transaction outer(db);
        db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr) VALUES (1)"));
        {
            Transaction inner(db);
            db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr) VALUES (2)"));
        }  // not committed: rolled back to the savepoint
        {
            Transaction inner(db);
            db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr) VALUES (3)"));
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(std::get<std::int64_t>(db.scalar(QStringLiteral("SELECT group_concat(Buchung_Nr) = '1,3' FROM BUCHUNG")).storage()), 1);
    {
        // A top-level transaction left without commit undoes row 4 when its scope ends, so two
        // rows stay and the depth is back at 0.
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO BUCHUNG (Buchung_Nr) VALUES (4)"));
    }
    EXPECT_EQ(std::get<std::int64_t>(db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).storage()), 2);
    EXPECT_EQ(db.transactionDepth(), 0);
}

TEST(CopyFile, ReplacesTheDestinationCompletelyAndLeavesNothingOnFailure)
{
    QTemporaryDir dir;
    QString src = dir.filePath(QStringLiteral("src.bin"));
    QString dst = dir.filePath(QStringLiteral("dst.db"));
    QByteArray payload(3 * 1048576 + 17, 'x');  // several buffer lengths and a remainder
    // A single 'y' at the one-MiB offset shows up if a chunk is dropped, repeated or shifted.
    payload[1048576] = 'y';
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(payload);
        QFile g(dst);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(5 * 1048576, 'o'));  // longer than the source
    }
    // The destination's old 5 MiB must be cut to the source's length, not merely overwritten at
    // the front.
    ASSERT_TRUE(CopyFile(src, dst));
    QFile r(dst);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), payload);

    // A missing source fails without creating the destination, and a missing folder fails as well.
    EXPECT_FALSE(CopyFile(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("new.db"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.db"))));
    EXPECT_FALSE(CopyFile(src, dir.filePath(QStringLiteral("no/such/folder/x.db"))));
    // Only src.bin and dst.db remain, so no failed copy left a temporary file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left behind
}

TEST(SqlMoney, EverySqlValueBecomesMoneyTheSameWay)
{
    struct Case {
        SqlValue value;
        SqlMoney::Status status;
        std::int64_t raw;
    } cases[] = {
        {SqlValue(), SqlMoney::Null, 0},
        {SqlValue(1234500LL), SqlMoney::Ok, 1234500},
        {SqlValue(-9223372036854775807LL), SqlMoney::Ok, -9223372036854775807LL},
        {SqlValue(std::numeric_limits<long long>::min()), SqlMoney::OutOfRange, 0},
        {SqlValue(2.5), SqlMoney::Ok, 2},    // ties to even
        {SqlValue(3.5), SqlMoney::Ok, 4},
        {SqlValue(-2.5), SqlMoney::Ok, -2},
        {SqlValue(1e19), SqlMoney::OutOfRange, 0},
        {SqlValue(QStringLiteral(" 1234500 ")), SqlMoney::Ok, 1234500},
        {SqlValue(QStringLiteral("12.50")), SqlMoney::Ok, 12},  // a decimal, not 0
        {SqlValue(QStringLiteral("13.5")), SqlMoney::Ok, 14},
        {SqlValue(QStringLiteral("")), SqlMoney::Ok, 0},
        {SqlValue(QStringLiteral("99999999999999999999")), SqlMoney::OutOfRange, 0},
        {SqlValue(QStringLiteral("twelve")), SqlMoney::NotANumber, 0},
        {SqlValue(QByteArray("\x01", 1)), SqlMoney::NotANumber, 0},
    };
    for (const auto& c : cases) {
        const SqlMoney m = MoneyFromSqlValue(c.value);
        EXPECT_EQ(m.status, c.status) << c.value.toVariant().toString().toStdString();
        EXPECT_EQ(m.value.raw(), c.raw) << c.value.toVariant().toString().toStdString();
    }
}

TEST_F(Scratch, MoneyColumnsReadThroughTheOneConversion)
{
    // Column v has no declared type, so each value keeps its kind: text '12.50', the reals 7.5 and
    // 1e30, and text 'x'.
    db.execScript(QStringLiteral("CREATE TABLE T (v); INSERT INTO T VALUES ('12.50'), (7.5), (1e30), ('x')"));
    Query q(db, QStringLiteral("SELECT v FROM T ORDER BY rowid"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.money(QStringLiteral("v")).raw(), 12);
    ASSERT_TRUE(q.next());
    // 7.5 rounds to the even 8.
    EXPECT_EQ(q.money(QStringLiteral("v")).raw(), 8);
    ASSERT_TRUE(q.next());
    // Out of range and not a number both reach the caller of money as a DbError.
    EXPECT_THROW(q.money(QStringLiteral("v")), DbError);
    ASSERT_TRUE(q.next());
    EXPECT_THROW(q.money(QStringLiteral("v")), DbError);
}

// A read by the column's place gives what the read by its name gives, for every
// kind of stored value, and a place the statement has not is an error, not a
// read of some other memory.
TEST_F(Scratch, ReadsByPlaceGiveWhatReadsByNameGive)
{
    // One row for each kind of stored value: NULL, integer, real, text, and date-like text.
    db.execScript(QStringLiteral("CREATE TABLE V (v); INSERT INTO V VALUES (NULL), (42), (7.75), ('12.50'), ('2026-03-01'), ('x')"));
    Query q(db, QStringLiteral("SELECT v FROM V ORDER BY rowid"));
    // Before the first next there is no current row, so even a read by a valid place throws.
    EXPECT_THROW(q.text(0), DbError) << "no current row";
    while (q.next()) {
        const QString v = QStringLiteral("v");
        EXPECT_EQ(q.isNull(0), q.isNull(v));
        EXPECT_EQ(q.text(0), q.text(v));
        EXPECT_EQ(q.integer(0), q.integer(v));
        EXPECT_EQ(q.real(0), q.real(v));
        EXPECT_EQ(q.date(0), q.date(v));
        // An amount read either way, or none where the text is no amount.
        const auto amount = [&q](const auto& column) -> std::optional<std::int64_t> {
            try {
                return q.money(column).raw();
            } catch (const DbError&) {
                return std::nullopt;
            }
        };
        EXPECT_EQ(amount(0), amount(v)) << q.text(v).toStdString();
        // An amount exists exactly when the text holds neither 'x' nor '-': NULL, 42, 7.75 and
        // '12.50' give amounts, while the date text and 'x' throw.
        EXPECT_EQ(amount(0).has_value(), !q.text(v).contains(QLatin1Char('x')) && !q.text(v).contains(QLatin1Char('-')));
        // The statement has one column, so places 1 and -1 are out of range on every row.
        EXPECT_THROW(q.text(1), DbError);
        EXPECT_THROW(q.integer(-1), DbError);
    }
}

TEST_F(Scratch, ErrorsTellTheReasonAndKeepTheStatementForTheLog)
{
    try {
        db.exec(QStringLiteral("INSERT INTO NoSuchTable (secret_column) VALUES (1)"));
        FAIL() << "no error";
    } catch (const DbError& e) {
        // The statement stays in the error for the log, but neither what() nor the user text
        // carries it; the user text keeps SQLite's reason.
        EXPECT_TRUE(e.statement().contains(QStringLiteral("secret_column")));
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("secret_column")));
        const QString shown = UserErrorText(e);
        EXPECT_TRUE(shown.contains(QStringLiteral("no such table: NoSuchTable"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("INSERT")));
    }
    // A money overflow and a locked database each get a fixed user message in place of the raw
    // error text.
    EXPECT_EQ(UserErrorText(MoneyOverflow()), MoneyTooLargeMessage());
    EXPECT_EQ(UserErrorText(DbError(QStringLiteral("database is locked"), 5)),
              QStringLiteral("The books are in use by another program. Please try again later."));
}

TEST_F(Scratch, TextBoundInPlaceOutlivesItsTemporaryAcrossSavepoints)
{
    // One prepared query is rebound and run on every pass through the loop.
    Query ins(db, QStringLiteral("INSERT INTO BUCHUNG (Beleg_Nr) VALUES (:b)"));
    Transaction outer(db);
    for (int i = 0; i < 50; ++i) {
        // inner always commits but entry commits only for even i, so each odd row is undone with
        // its entry savepoint; this leaves 25 rows, starting R-0, R-2, R-4.
        Transaction entry(db);
        Transaction inner(db);
        // A fresh temporary each time: the bound text must outlive it until the step.
        ins.bind(QStringLiteral("b"), QStringLiteral("R-%1").arg(i)).exec();
        inner.commit();
        if (i % 2 == 0)
            entry.commit();  // odd entries roll back
    }
    outer.commit();
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG")).toVariant().toInt(), 25);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(Beleg_Nr) FROM (SELECT Beleg_Nr FROM BUCHUNG ORDER BY Buchung_Nr LIMIT 3)"))
                  .toVariant().toString(),
              QStringLiteral("R-0,R-2,R-4"));
}
