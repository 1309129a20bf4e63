#include "books/ChartCache.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "support/TestBooks.h"

#include <gtest/gtest.h>

namespace {
QStringList numbers(const KontoList& list)
{
    QStringList n;
    for (const auto& k : list)
        n << QString::number(k->Konto_Nr);
    return n;
}

// A template copy with a tiny chart: two asset accounts (inserted out of order),
// no liabilities, one expense and one revenue account, a group placeholder, an
// opening-balance account, a customer's personal account, two customers, one
// supplier and cost centres and units.
class ChartCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = env.copyTemplate(QStringLiteral("Cache"));
        app().UniDBConnection1.open(path);
        db().execScript(QStringLiteral(
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, StructA_Nr, StructAB_Nr, StructAB_Name, Kategorie, Kennzahl, "
            "MwSt_Konto, MwSt_Satz, Kurs_Konto, FremdWaehrung, Saldo, FW_Saldo, KostenVerteilungs_Nr, EKostenStelle) VALUES "
            "(1020, 'Bank',      1, 10, 100, 'Liquid', 124, '0',        'e', '',   'e',     'e',   20000, 0, 7, 0),"
            "(1000, 'Cash',      1, 10, 100, 'Liquid', 124, '0',        'e', NULL, 'e',     'e',   10000, 0, 0, 0),"
            "(0,    'Group',     1, 10, 0,   'e',      0,   '0',        'e', NULL, 'e',     'e',   0,     0, 0, 0),"
            "(4000, 'Material',  3, 40, 400, 'Goods',  305, '0',        'V', 'VM', 'e',     'e',   0,     0, 3, 1),"
            "(6952, 'Gains',     4, 69, 695, 'Rates',  0,   'WKGewinn', 'e', ' ',  'Aktiv', 'EUR', 0,     5, 2, 0),"
            "(9000, 'Opening',   5, 90, 900, 'Open',   0,   '0',        'e', NULL, 'e',     'e',   0,     0, 0, 0),"
            "(100001, 'Alpha',   6, 0,  0,   '',       0,   '0',        'e', NULL, 'e',     'e',   0,     0, 0, 0);"
            "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SammelKonto_Nr, SammelKonto, SKONTOTAGE, SKONTOSATZ, MahnenNach, "
            "A_Prozent, MahnStop, MahnStopBis, Count_SP, Count_Mahnen) VALUES "
            "(100002, 'Beta',  'CHF', NULL, 'ignored', 10, 2.5, 30, NULL, 0, NULL,         0, 0),"
            "(100001, 'Alpha', 'EUR', 1100, 'Trade receivables', 5, 1.5, 20, 3.0, 1, '2026-06-30', 2, 1);"
            "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, SammelKonto_Nr, SammelKonto) VALUES (200001, 'Gamma', 'CHF', 2000, 'Trade payables');"
            "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (1, 'Workshop', 0), (2, 'Office', 0), (3, 'Product A', 1);"));
    }
    AppContext& app() { return App(); }
    Connection& db() { return App().UniDBConnection1; }
    TContoCollection& cs() { return *App().cache(); }

    TestEnv env;
};
}  // namespace

TEST_F(ChartCacheTest, BuildsEveryListWithItsFieldMap)
{
    LoadInCS(app());
    EXPECT_FALSE(cs().EroeffnungBuilt);
    EXPECT_TRUE(cs().Eroeffnung_KList.empty());
    LoadInEroeffnungList(app());

    EXPECT_EQ(numbers(cs().Aktiven_KList), QStringList({"1000", "1020"}));  // table order, placeholder left out
    EXPECT_TRUE(cs().Passiven_KList.empty());                               // an empty column does not stop the others
    EXPECT_EQ(numbers(cs().Aufwand_KList), QStringList({"4000"}));
    EXPECT_EQ(numbers(cs().Ertrag_KList), QStringList({"6952"}));
    EXPECT_EQ(numbers(cs().Eroeffnung_KList), QStringList({"9000"}));
    EXPECT_EQ(numbers(cs().Debitoren_KList), QStringList({"100001", "100002"}));  // by number, not insertion
    EXPECT_EQ(numbers(cs().Kreditoren_KList), QStringList({"200001"}));
    ASSERT_EQ(cs().KostenStellen_KList.size(), 2u);
    ASSERT_EQ(cs().KostenTraeger_KList.size(), 1u);
    EXPECT_EQ(cs().KostenTraeger_KList[0]->KostenKonto_Name, QStringLiteral("Product A"));

    // "e", empty, a single blank and NULL all mean "no VAT code".
    EXPECT_EQ(cs().Aktiven_KList[0]->MwSt_Code, QStringLiteral("e"));
    EXPECT_EQ(cs().Aktiven_KList[1]->MwSt_Code, QStringLiteral("e"));
    EXPECT_EQ(cs().Ertrag_KList[0]->MwSt_Code, QStringLiteral("e"));
    const TKonto& material = *cs().Aufwand_KList[0];
    EXPECT_EQ(material.MwSt_Code, QStringLiteral("VM"));
    EXPECT_EQ(material.PS, QStringLiteral("S"));
    EXPECT_EQ(material.KostenVerteilungs_Nr, 3);
    EXPECT_EQ(material.EKostenStelle, 1);
    EXPECT_EQ(material.MwSt_Konto, QStringLiteral("V"));
    EXPECT_EQ(material.StructAB_Name, QStringLiteral("Goods"));
    EXPECT_TRUE(material.StructA_Name.isEmpty());  // never loaded
    const TKonto& gains = *cs().Ertrag_KList[0];
    EXPECT_EQ(gains.Kennzahl, QStringLiteral("WKGewinn"));
    EXPECT_EQ(gains.Kurs_Konto, QStringLiteral("Aktiv"));
    EXPECT_EQ(gains.FremdWaehrung, QStringLiteral("EUR"));
    EXPECT_EQ(gains.FWSaldo, Money::fromRaw(5));
    EXPECT_EQ(cs().Aktiven_KList[1]->Saldo, Money::fromRaw(20000));

    const TKonto& alpha = *cs().Debitoren_KList[0];
    EXPECT_EQ(alpha.PS, QStringLiteral("D"));
    EXPECT_EQ(alpha.Spalten_Nr, 1);
    EXPECT_EQ(alpha.FremdWaehrung, QStringLiteral("EUR"));
    EXPECT_EQ(alpha.SammelKonto_Nr, 1100);
    EXPECT_EQ(alpha.SammelKonto_Name, QStringLiteral("Trade receivables"));
    EXPECT_EQ(alpha.SkontoTage, 5);
    EXPECT_DOUBLE_EQ(alpha.SkontoSatz, 1.5);
    EXPECT_EQ(alpha.MahnTage, 20);
    EXPECT_DOUBLE_EQ(alpha.AusbuchenProzent, 3.0);
    EXPECT_EQ(alpha.MahnStop, 1);
    EXPECT_EQ(alpha.MahnStopBis, QDate(2026, 6, 30));
    EXPECT_EQ(alpha.Count_SP, 2);
    EXPECT_EQ(alpha.MwSt_Code, QStringLiteral("e"));
    const TKonto& beta = *cs().Debitoren_KList[1];
    EXPECT_EQ(beta.SammelKonto_Nr, 0);
    EXPECT_TRUE(beta.SammelKonto_Name.isEmpty());  // the name only comes with a number
    EXPECT_DOUBLE_EQ(beta.AusbuchenProzent, 0.0);
    EXPECT_FALSE(beta.MahnStopBis.isValid());
    const TKonto& gamma = *cs().Kreditoren_KList[0];
    EXPECT_EQ(gamma.PS, QStringLiteral("K"));
    EXPECT_EQ(gamma.Spalten_Nr, 2);
    EXPECT_EQ(cs().Eroeffnung_KList[0]->Spalten_Nr, 5);
    EXPECT_TRUE(cs().Eroeffnung_KList[0]->Kurs_Konto.isEmpty());  // opening accounts carry number, name, column only
}

TEST_F(ChartCacheTest, FindersSearchTheirListsOnly)
{
    LoadInCS(app());
    LoadInEroeffnungList(app());
    ASSERT_TRUE(cs().FindKonto(1000));
    EXPECT_EQ(cs().FindKonto(100001)->PS, QStringLiteral("D"));  // customers are found too, not their column-6 row
    EXPECT_EQ(cs().FindKonto(9000)->Spalten_Nr, 5);
    EXPECT_EQ(cs().FindKonto(100001), cs().FindDebitorKonto(100001));  // the entry itself
    EXPECT_FALSE(cs().FindDebitorKonto(1000));
    EXPECT_FALSE(cs().FindKreditorKonto(100001));
    EXPECT_TRUE(cs().FindKreditorKonto(200001));
    EXPECT_FALSE(cs().FindKonto(0));
    EXPECT_TRUE(cs().ExistKontoInKP(6952));
    for (int onlyElsewhere : {9000, 100001, 200001})
        EXPECT_FALSE(cs().ExistKontoInKP(onlyElsewhere)) << onlyElsewhere;
    EXPECT_TRUE(cs().ExistKonto(3, 4000));
    EXPECT_FALSE(cs().ExistKonto(1, 4000));
}

// The finders hash each list; the hash must keep first-match order across lists
// and within one, and follow lists that grow or are rebuilt after a lookup.
TEST_F(ChartCacheTest, FindersKeepListOrderAndFollowChangedLists)
{
    db().execScript(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name) VALUES (1020, 'Bank customer'), (1000, 'Cash');"));
    LoadInCS(app());
    LoadInEroeffnungList(app());
    EXPECT_EQ(cs().FindKonto(1020)->PS, QStringLiteral("S"));           // the general account comes first
    EXPECT_EQ(cs().FindDebitorKonto(1020)->Konto_Name, QStringLiteral("Bank customer"));
    EXPECT_EQ(cs().FindByReference(QStringLiteral("1020 Bank customer"))->PS, QStringLiteral("D"));
    EXPECT_EQ(cs().FindByReference(QStringLiteral("1000 Cash"))->PS, QStringLiteral("S"));  // same text: first list wins
    for (const char* none : {"1020 Nobody", "1020", "Bank 1020", "", "01020 Bank"})
        EXPECT_FALSE(cs().FindByReference(QString::fromLatin1(none))) << none;

    // Two entries of one number in one list: the first one.
    auto twin = std::make_shared<TKonto>(*cs().FindKonto(1000));
    twin->Konto_Name = QStringLiteral("Twin");
    cs().Aktiven_KList.push_back(twin);
    EXPECT_NE(cs().FindKonto(1000), twin);
    EXPECT_EQ(cs().FindByReference(QStringLiteral("1000 Twin")), twin);
    // An entry appended after a lookup is found.
    auto late = std::make_shared<TKonto>();
    late->Konto_Nr = 1999;
    cs().Aktiven_KList.push_back(late);
    EXPECT_EQ(cs().FindKonto(1999), late);
    EXPECT_TRUE(cs().ExistKontoInKP(1999));

    // A rebuild of the same size gives the new entries.
    const KontoPtr before = cs().FindDebitorKonto(1020);
    db().exec(QStringLiteral("UPDATE DEBITOREN SET Name = 'Renamed' WHERE Debitor_Nr = 1020"));
    LoadInDebitorenList(app());
    EXPECT_NE(cs().FindDebitorKonto(1020), before);
    EXPECT_EQ(cs().FindDebitorKonto(1020)->Konto_Name, QStringLiteral("Renamed"));
}

TEST_F(ChartCacheTest, PartnersGoByTheNameOfTheirOwnAccountRow)
{
    // Alpha's own account has a fuller name, and a later row of its number does
    // not count; Beta has no own account, only a general account of its number;
    // Delta's own account has a blank name; Gamma's own account is in column 7.
    db().execScript(QStringLiteral(
        "UPDATE KONTO SET Name = 'Alpha GmbH Keller Anna' WHERE Konto_Nr = 100001;"
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (100001, 'Later row', 6), (100002, 'General', 1),"
        " (100003, '  ', 6), (200001, 'Gamma AG Meier Urs', 7);"
        "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) VALUES (100003, 'Delta', 'CHF');"));
    const std::pair<int, const char*> expected[] = {
        {100001, "Alpha GmbH Keller Anna"}, {100002, "Beta"}, {100003, "Delta"}, {200001, "Gamma AG Meier Urs"}};
    LoadInCS(app());
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        for (const auto& [nr, name] : expected) {
            const KontoPtr k = nr < 200000 ? cs().FindDebitorKonto(nr) : cs().FindKreditorKonto(nr);
            ASSERT_TRUE(k) << nr;
            EXPECT_EQ(k->Konto_Name, QString::fromUtf8(name)) << nr << (rebuild ? " after the partner lists were rebuilt" : "");
        }
        LoadInDebitorenList(app());
        LoadInKreditorenList(app());
    }
    EXPECT_EQ(cs().FindKonto(100002)->Konto_Name, QStringLiteral("General"));  // the general account keeps its own name
}

TEST_F(ChartCacheTest, RowsWithAnUnknownColumnDoNotEmptyTheCache)
{
    db().execScript(QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (777, 'Imported zero', 0), "
                                   "(778, 'Imported negative', -2), (779, 'Imported null', NULL), (780, 'Imported seven', 7)"));
    LoadInCS(app());
    EXPECT_EQ(numbers(cs().Aktiven_KList), QStringList({"1000", "1020"}));
    EXPECT_EQ(numbers(cs().Aufwand_KList), QStringList({"4000"}));
    EXPECT_EQ(numbers(cs().Ertrag_KList), QStringList({"6952"}));
    EXPECT_FALSE(cs().FindKonto(777));
    EXPECT_FALSE(cs().FindKonto(780));
}

TEST_F(ChartCacheTest, RebuildsReplaceEntriesAndOldEntriesKeepTheirValues)
{
    app().BooksOpened = true;
    LoadInCS(app());
    const KontoPtr oldCash = cs().FindKonto(1000);
    const KontoPtr oldAlpha = cs().FindDebitorKonto(100001);
    const KontoPtr oldMaterial = cs().FindKonto(4000);
    db().execScript(QStringLiteral("UPDATE KONTO SET Name = 'Petty cash' WHERE Konto_Nr = 1000;"
                                   "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, StructA_Nr, StructAB_Nr, KostenVerteilungs_Nr) VALUES (1010, 'Post', 1, 10, 100, 9);"
                                   "UPDATE DEBITOREN SET Name = 'Alpha Ltd' WHERE Debitor_Nr = 100001;"
                                   // The cache names a partner by its account, as the partner dialog renames both.
                                   "UPDATE KONTO SET Name = 'Alpha Ltd' WHERE Konto_Nr = 100001;"
                                   "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (4, 'Product B', 1);"));

    LoadInAktivenList(app());
    LoadInAufwandList(app());
    LoadInDebitorenList(app());
    LoadInKSList(app());

    EXPECT_EQ(oldCash->Konto_Name, QStringLiteral("Cash"));
    EXPECT_EQ(cs().FindKonto(1000)->Konto_Name, QStringLiteral("Petty cash"));
    EXPECT_NE(cs().FindKonto(1000), oldCash);
    EXPECT_EQ(numbers(cs().Aktiven_KList), QStringList({"1000", "1010", "1020"}));
    // Columns 1 and 2 are rebuilt without the distribution key, columns 3 and 4 with it.
    EXPECT_EQ(cs().FindKonto(1010)->KostenVerteilungs_Nr, 0);
    EXPECT_EQ(cs().FindKonto(4000)->KostenVerteilungs_Nr, 3);
    EXPECT_EQ(oldMaterial->KostenVerteilungs_Nr, 3);

    EXPECT_EQ(oldAlpha->Konto_Name, QStringLiteral("Alpha"));
    const KontoPtr alpha = cs().FindDebitorKonto(100001);
    EXPECT_EQ(alpha->Konto_Name, QStringLiteral("Alpha Ltd"));
    // The partner rebuild leaves the write-off percentage and the dunning stop out.
    EXPECT_DOUBLE_EQ(alpha->AusbuchenProzent, 0.0);
    EXPECT_EQ(alpha->MahnStop, 0);
    EXPECT_FALSE(alpha->MahnStopBis.isValid());
    EXPECT_EQ(alpha->SammelKonto_Nr, 1100);
    EXPECT_EQ(cs().KostenTraeger_KList.size(), 2u);

    // Freeing the cache leaves entries held by pickers alive.
    FreeChartCache(app());
    EXPECT_EQ(app().cache(), nullptr);
    EXPECT_EQ(oldCash->Konto_Name, QStringLiteral("Cash"));
}

TEST_F(ChartCacheTest, ColumnBuildersSetTheSharedOrderOnlyForBooksOfThisRun)
{
    LoadInCS(app());
    TableDataset& konto = app().dm().Konto;
    struct Case {
        bool created, opened;
        QStringList expected;
    } cases[] = {
        {false, false, {"1020", "1000"}},  // the order its last user left stays
        {true, false, {"1000", "1020"}},
        {false, true, {"1000", "1020"}},
    };
    for (const Case& c : cases) {
        app().BooksCreated = c.created;
        app().BooksOpened = c.opened;
        konto.IndexFieldNames = QStringLiteral("Konto_Nr DESC");
        LoadInAktivenList(app());
        EXPECT_EQ(numbers(cs().Aktiven_KList), c.expected) << c.created << c.opened;
    }
}

TEST_F(ChartCacheTest, GuardedBuildersReportDbErrorAndUnguardedOnesThrow)
{
    LoadInCS(app());
    LoadInEroeffnungList(app());
    // With no books flag set the builders keep the table name the shared table has.
    app().dm().Konto.TableName = QStringLiteral("NO_SUCH_TABLE");
    LoadInPassivenList(app());
    LoadInEroeffnungList(app());
    EXPECT_EQ(WithoutReasons(env.ui.messages), QStringList({"DB Error!", "DB Error!"}));
    EXPECT_TRUE(cs().Passiven_KList.empty());
    EXPECT_TRUE(cs().Eroeffnung_KList.empty());

    db().exec(QStringLiteral("DROP TABLE KREDITOREN"));
    EXPECT_THROW(LoadInKreditorenList(app()), DbError);
    EXPECT_THROW(LoadInCS(app()), DbError);
}
