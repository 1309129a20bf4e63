// The template every set of books starts from, checked in the file the build made.
#include "data/Db.h"
#include "support/TestBooks.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
class TemplateTest : public ::testing::Test {
protected:
    // Opened read-only, so no test can change the built template that the other tests inspect.
    void SetUp() override { db.open(TestEnv::builtTemplate(), Connection::Mode::ReadOnly); }

    std::int64_t count(const QString& sql, std::initializer_list<std::pair<QString, SqlValue>> p = {})
    {
        // std::get assumes the query yields an integer value; the callers below rely on this for
        // counts and for a single Kategorie value.
        return std::get<std::int64_t>(db.scalar(sql, p).storage());
    }
    // (notnull, default) of a column.
    std::pair<bool, QString> column(const QString& table, const QString& name)
    {
        Query q(db, QStringLiteral("SELECT * FROM pragma_table_info(:t) WHERE name = :n COLLATE NOCASE"));
        q.bind(QStringLiteral("t"), table).bind(QStringLiteral("n"), name);
        // An absent column reads as not-null false with the default "<missing>", which the tests
        // compare against.
        if (!q.next())
            return {false, QStringLiteral("<missing>")};
        // dflt_value is the default's SQL text, so a text default keeps its quotes, as in "'e'"
        // below.
        return {q.flag(QStringLiteral("notnull")), q.text(QStringLiteral("dflt_value"))};
    }

    Connection db;
};

// Paired by index with the KONTENPLAN ids 1, 3 and 5 in the chart test.
const char* const kChartTables[] = {"KR_KMU", "KR_EinzelU", "KR_Ver"};
}  // namespace

TEST_F(TemplateTest, KeyTablesCountFromOneAndAreNamedAsTheirCallersSpellThem)
{
    // An empty sqlite_sequence means no AUTOINCREMENT table has handed out a key yet, so each of
    // them starts from 1.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sqlite_sequence")), 0);
    for (const char* t : {"BUCHUNG", "CBUCHUNG", "SBOOKINGINFO", "RBUCHUNG", "DEBITOREN_OP", "KREDITOREN_OP", "BUDGET",
                          "ZAHLUNGSZIELE", "MAHNUNGSTUFEN", "LieferAdresse", "KOSTEN_ST_POSITIONEN",
                          "KOSTENBUCHUNG_POSITIONEN", "KOSTENBUCHUNG", "BOOKINGPOSITIONS"}) {
        // sqlite_sequence keeps the declared name, and the key lookup compares it exactly.
        Query q(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :n"));
        // The name is matched exactly against the catalogue, so a table declared with different
        // spelling fails here.
        q.bind(QStringLiteral("n"), QString::fromLatin1(t));
        ASSERT_TRUE(q.next()) << t;
        // The stored CREATE text must declare AUTOINCREMENT for every listed table.
        EXPECT_TRUE(q.text(QStringLiteral("sql")).contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive)) << t;
    }
    Query mode(db, QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(mode.next());
    EXPECT_NE(mode.value(0).toVariant().toString().toLower(), QStringLiteral("wal"));
}

TEST_F(TemplateTest, BalancesAndMarkersNeverStartAsNull)
{
    // Each column must be NOT NULL with default 0, so a KONTO row inserted without it starts at 0.
    for (const char* c : {"Saldo", "FW_Saldo", "SaldoPM", "FinalContoChanged", "EKostenStelle", "SummeBasisMonat"}) {
        auto [notNull, def] = column(QStringLiteral("KONTO"), QString::fromLatin1(c));
        EXPECT_TRUE(notNull) << c;
        EXPECT_EQ(def, QStringLiteral("0")) << c;
    }
    for (const char* c : {"FremdWaehrung", "MwSt_Konto", "Kurs_Konto"})
        EXPECT_EQ(column(QStringLiteral("KONTO"), QString::fromLatin1(c)).second, QStringLiteral("'e'")) << c;
    EXPECT_NE(column(QStringLiteral("CBUCHUNG"), QStringLiteral("NoDiscount")).second, QStringLiteral("<missing>"));
    for (const char* c : {"VSt_Konto_Nr", "VStKonto_Name"})
        EXPECT_NE(column(QStringLiteral("DEBITOREN_OP"), QString::fromLatin1(c)).second, QStringLiteral("<missing>")) << c;
    // Payment positions carry every column of their item, so undoing a payment restores the item.
    for (auto [item, pos] : {std::pair{"KREDITOREN_OP", "KOP_Positionen"}, std::pair{"DEBITOREN_OP", "DOP_Positionen"}}) {
        Query q(db, QStringLiteral("SELECT name FROM pragma_table_info(:t)"));
        q.bind(QStringLiteral("t"), QString::fromLatin1(item));
        while (q.next())
            EXPECT_NE(column(QString::fromLatin1(pos), q.text(QStringLiteral("name"))).second, QStringLiteral("<missing>"))
                << pos << "." << q.text(QStringLiteral("name")).toStdString();
    }
}

TEST_F(TemplateTest, BooksTablesShipEmpty)
{
    // Table names cannot be bound as parameters, so each name is appended to the SQL text.
    for (const char* t : {"KONTO", "BUCHUNG", "KONTOPOSITION", "CBUCHUNG", "DEBITOREN_OP", "KREDITOREN_OP", "BUCHHALTUNG",
                          "DEBITOREN", "KREDITOREN", "WECHSELKURS", "Buchungstext", "ZAHLUNGSZIELE", "KOSTEN_ST", "BUDGET",
                          "Konto_Report", "VATCALC"})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(t)), 0) << t;
}

TEST_F(TemplateTest, EveryChartTemplateIsCompleteForTheBooksItStarts)
{
    // The ordered subquery makes group_concat yield exactly '1,3,5', and the comparison gives 1
    // when true, so the plan holds these three ids and no others.
    EXPECT_EQ(count(QStringLiteral("SELECT group_concat(KontenPlan_ID) = '1,3,5' FROM (SELECT KontenPlan_ID FROM KONTENPLAN ORDER BY 1)")), 1);
    const char* ids[] = {"1", "3", "5"};
    for (int i = 0; i < 3; ++i) {
        const QString chart = QString::fromLatin1(kChartTables[i]);
        SCOPED_TRACE(chart.toStdString());
        EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM ") + chart), 60);
        // No account numbered 0 and no row outside columns 1 to 5.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE Konto_Nr = 0 OR Spalten_Nr NOT BETWEEN 1 AND 5")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE Konto_Nr = 9000 AND Spalten_Nr = 5 AND Name = 'Opening balance real accounts'")), 1);
        // Both 9008 and 9009 must sit in column 5, next to 9000.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE Konto_Nr IN (9008, 9009) AND Spalten_Nr = 5")), 2);
        EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE Kategorie = 124 AND Spalten_Nr = 1")), 2);
        EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE Kategorie BETWEEN 211 AND 215")), 1);
        EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE MwSt_Konto = 'V'")), 1);
        EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE MwSt_Konto = 'M'")), 1);
        // Every category used by the chart must exist in KATEGORIE.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" c WHERE NOT EXISTS (SELECT 1 FROM KATEGORIE k WHERE k.KAT_CODE = c.Kategorie)")), 0);
        // coalesce treats NULL like an empty code, so only rows that carry a VAT code must find it
        // in Mehrwertsteuer_EFirma.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" c WHERE coalesce(c.MwSt, '') <> '' AND NOT EXISTS (SELECT 1 FROM Mehrwertsteuer_EFirma m WHERE m.Code = c.MwSt)")), 0);
        // The exchange accounts carry their marker where both the chart editor and the settlements look.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE Kurs_Konto = 'WKGewinn' AND Kennzahl = 'WKGewinn'")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE Kurs_Konto = 'WKVerlust' AND Kennzahl = 'WKVerlust'")), 1);
        // Every special account the books take from KONTENPLAN exists in the chart under that name.
        Query plan(db, QStringLiteral("SELECT * FROM KONTENPLAN WHERE KontenPlan_ID = :id"));
        // The KONTENPLAN row of this chart's id, paired through kChartTables.
        plan.bind(QStringLiteral("id"), QString::fromLatin1(ids[i]).toInt());
        ASSERT_TRUE(plan.next());
        for (const char* a : {"DebitorKonto", "KreditorKonto", "GewaehrteSkonti", "ErhalteneSkonti", "KGewinnKonto", "KVerlustKonto"}) {
            // For each name column X, KONTENPLAN holds the account number in X_Nr; the chart needs
            // exactly one row with that number and that name.
            const QString nr = QString::fromLatin1(a) + QStringLiteral("_Nr");
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + chart + QStringLiteral(" WHERE Konto_Nr = :n AND Name = :m"),
                            {{QStringLiteral("n"), plan.integer(nr)}, {QStringLiteral("m"), plan.text(QString::fromLatin1(a))}}),
                      1)
                << a;
        }
        // count() reads the single Kategorie value here rather than a count: the debtor account
        // must be in category 122 and the creditor account, checked next, in 241.
        EXPECT_EQ(count(QStringLiteral("SELECT Kategorie FROM ") + chart + QStringLiteral(" WHERE Konto_Nr = :n"),
                        {{QStringLiteral("n"), plan.integer(QStringLiteral("DebitorKonto_Nr"))}}), 122);
        EXPECT_EQ(count(QStringLiteral("SELECT Kategorie FROM ") + chart + QStringLiteral(" WHERE Konto_Nr = :n"),
                        {{QStringLiteral("n"), plan.integer(QStringLiteral("KreditorKonto_Nr"))}}), 241);
    }
}

TEST_F(TemplateTest, CategoriesVatCodesAndReminderTextsAreThere)
{
    // Each code must appear exactly once.
    for (int code : {111, 112, 113, 122, 124, 211, 212, 213, 214, 215, 241, 305, 306, 307, 315, 321, 2411})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KATEGORIE WHERE KAT_CODE = :c"), {{QStringLiteral("c"), code}}), 1) << code;
    // The current Swiss rates, each as output VAT and as input tax.
    for (double rate : {8.1, 2.6, 3.8}) {
        // The rate is bound as a double and compared for equality with the stored percent; a
        // nonzero account number marks the output or input side.
        EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM Mehrwertsteuer_EFirma WHERE MwSt_Prozent = :p AND USt_Konto_Nr <> 0"), {{QStringLiteral("p"), rate}}), 1) << rate;
        EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM Mehrwertsteuer_EFirma WHERE MwSt_Prozent = :p AND Vorsteuer_Konto_Nr <> 0"), {{QStringLiteral("p"), rate}}), 1) << rate;
    }
    // All three reminder rows must be present, each with a text of 20 to 2000 characters.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ReminderText WHERE ID IN (1, 2, 3) AND length(Text) BETWEEN 20 AND 2000")), 3);
}
