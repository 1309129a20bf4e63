// Books written before an index was added to the template get it on Open, with
// exactly the template's definition.
#include "data/BooksIndexes.h"
#include "data/Db.h"
#include "support/TestBooks.h"

#include <QFile>
#include <QStringList>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Every index of the file with its table, uniqueness and key columns (name,
// direction, collation), as SQLite reads the definitions.
QStringList indexShapes(Connection& db)
{
    QStringList out;
    Query q(db, QStringLiteral("SELECT m.name AS name, m.tbl_name AS tbl, x.name AS col, x.desc AS dsc, x.coll AS coll"
                               " FROM sqlite_master m, pragma_index_xinfo(m.name) x"
                               " WHERE m.type = 'index' AND m.sql IS NOT NULL AND x.key = 1 ORDER BY lower(m.name), x.seqno"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(q.text(QStringLiteral("name")).toLower(), q.text(QStringLiteral("tbl")),
                                                   q.text(QStringLiteral("col")), q.text(QStringLiteral("dsc")),
                                                   q.text(QStringLiteral("coll")));
    return out;
}

// A copy of the template, open, with the indexes it declares.
class BooksIndexesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = env.copyTemplate(QStringLiteral("Old"));
        db.open(path);
        declared = indexShapes(db);
    }
    TestEnv env;
    QString path;
    Connection db;
    QStringList declared;
};

TEST_F(BooksIndexesTest, BooksWithoutTheLaterIndexesGetTheTemplatesDefinitions)
{
    std::vector<std::pair<int, int>> told;
    const IndexProgress progress = [&](int done, int count) { told.emplace_back(done, count); };
    EXPECT_EQ(CreateMissingIndexes(db, progress), 0);
    EXPECT_EQ(indexShapes(db), declared) << "books that have every index keep them as they are";
    EXPECT_TRUE(told.empty()) << "nothing to wait for";

    // The indexes books of earlier versions lack.
    for (const char* name : {"KONTOPOSITION_Konto_SH", "DEBITOREN_OP_Reminder", "KREDITOREN_OP_Reminder",
                             "DEBITOREN_OP_Partner_Sums", "KREDITOREN_OP_Partner_Sums", "LieferAdresse_Debitor_ID"})
        db.exec(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(name)));
    ASSERT_NE(indexShapes(db), declared);
    EXPECT_EQ(CreateMissingIndexes(db, progress), 0);
    EXPECT_EQ(indexShapes(db), declared);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
}

// Books of the version whose escalation read the items by reminder date alone get
// the wider index that replaces it, and lose the old one; books that cannot be
// written keep the old one and open.
TEST_F(BooksIndexesTest, TheOldReminderDateIndexGivesWayToTheWiderOne)
{
    for (const char* side : {"DEBITOREN", "KREDITOREN"}) {
        db.exec(QStringLiteral("DROP INDEX %1_OP_Reminder").arg(QString::fromLatin1(side)));
        db.exec(QStringLiteral("CREATE INDEX %1_OP_MahnDatum ON %1_OP (MahnDatum)").arg(QString::fromLatin1(side)));
    }
    const QStringList old = indexShapes(db);
    db.close();

    db.open(path, Connection::Mode::ReadOnly);
    EXPECT_EQ(CreateMissingIndexes(db), 2);
    EXPECT_EQ(indexShapes(db), old);
    db.close();

    db.open(path);
    EXPECT_EQ(CreateMissingIndexes(db), 0);
    EXPECT_EQ(indexShapes(db), declared);
}

}  // namespace
