/*
 * Tests the master-data operations: saving, caching and deleting cost instances, checking and
 * storing VAT codes, and how batch posting treats a row whose VAT code is gone. The fixture builds
 * on EntryBooks, so every test shares its database and the env.ui log of messages and scripted
 * confirm answers. Inside a test, steps depend on rows that earlier steps wrote, so their order
 * matters. The helpers count and value read one scalar from the database, and inList searches a
 * cache list.
 */
#include "support/EntryBooks.h"

#include "books/MasterData.h"
#include "data/Dataset.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"

namespace {
class MasterDataTest : public EntryBooks {
protected:
    void SetUp() override
    {
        // The base SetUp must run first so the database exists before the script below touches
        // KONTO.
        EntryBooks::SetUp();
        // Accounts 320 and 11700 are marked 'V' so that VatAccountItems for "V" has two entries,
        // and 2200 is renamed so its item reads "2200 MwSt".
        db().execScript(QStringLiteral(
            "UPDATE KONTO SET Name = 'MwSt' WHERE Konto_Nr = 2200;"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, MwSt_Konto) VALUES (320, 'Vorsteuer', 1, 'V'),"
            " (11700, 'Input tax big', 1, 'V');"));
    }
    // Converts the scalar to int, so COUNT(*) queries compare directly.
    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }
    static QVariant value(const QString& sql) { return db().scalar(sql).toVariant(); }
    // A linear scan by KostenKonto_Nr that returns false for an empty list.
    static bool inList(const KostenKontoList& l, int nr)
    {
        for (const KostenKontoPtr& k : l)
            if (k->KostenKonto_Nr == nr)
                return true;
        return false;
    }
};

TEST_F(MasterDataTest, CostInstancesAreCheckedSavedIntoTheCacheAndDeletedOnlyWithoutPositions)
{
    // Number 0 and no name: one message, both fields marked, nothing written.
    CostSaveResult r = SaveCostInstance(App(), {0, QString(), 0, QString()});
    EXPECT_FALSE(r.saved);
    EXPECT_TRUE(r.numberMissing);
    EXPECT_TRUE(r.nameMissing);
    // Only the number message appears even though both fields failed, so the number is reported
    // first.
    EXPECT_EQ(env.ui.messages, QStringList{kCostNumberMessage});
    // A name of blanks only colours it.
    r = SaveCostInstance(App(), {10, QStringLiteral("  "), 0, QString()});
    EXPECT_TRUE(r.nameMissing);
    EXPECT_FALSE(r.numberMissing);
    // The blank-name failure adds no second message; the log still holds the one from before.
    EXPECT_EQ(env.ui.messages.size(), 1);
    // Neither failed save wrote a row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST")), 0);

    ASSERT_TRUE(SaveCostInstance(App(), {10, QStringLiteral("Workshop"), 0, QStringLiteral("Hall")}).saved);
    // Type 1 sends the instance to KostenTraeger_KList and type 0 to KostenStellen_KList, as the
    // next three checks show.
    ASSERT_TRUE(SaveCostInstance(App(), {501, QStringLiteral("Project"), 1, QString()}).saved);
    EXPECT_TRUE(inList(App().cache()->KostenStellen_KList, 10));
    EXPECT_TRUE(inList(App().cache()->KostenTraeger_KList, 501));
    EXPECT_FALSE(inList(App().cache()->KostenStellen_KList, 501));
    // The type is stored in the ST column.
    EXPECT_EQ(value(QStringLiteral("SELECT ST FROM KOSTEN_ST WHERE KS_Nr = 501")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Bemerkung FROM KOSTEN_ST WHERE KS_Nr = 10")).toString(), QStringLiteral("Hall"));
    // The number is taken whatever the type.
    r = SaveCostInstance(App(), {10, QStringLiteral("Other"), 1, QString()});
    EXPECT_FALSE(r.saved);
    EXPECT_TRUE(r.numberMissing);
    EXPECT_EQ(env.ui.lastMessage(), kCostNumberExistsMessage);
    // The refused save leaves the existing row's name untouched.
    EXPECT_EQ(value(QStringLiteral("SELECT KS_Name FROM KOSTEN_ST WHERE KS_Nr = 10")).toString(), QStringLiteral("Workshop"));

    // Deleting: none chosen, a batch position, then a No and a Yes.
    EXPECT_FALSE(DeleteCostInstance(App(), std::nullopt));
    EXPECT_EQ(env.ui.lastMessage(), kCostSelectMessage);
    db().exec(QStringLiteral("INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, Betrag, Stapel) VALUES (10, 50000, 1)"));
    // Any position blocks deletion, including one that only sits in a batch (Stapel 1).
    EXPECT_FALSE(DeleteCostInstance(App(), 10));
    EXPECT_EQ(env.ui.lastMessage(), kCostHasPositionsMessage);
    // Answers are used in order: the first delete gets No and the second gets Yes.
    env.ui.confirmAnswers = {false, true};
    EXPECT_FALSE(DeleteCostInstance(App(), 501));
    EXPECT_EQ(env.ui.lastMessage(), kCostDeleteQuestion);
    EXPECT_TRUE(DeleteCostInstance(App(), 501));
    // Only instance 10 remains, because its position kept it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOSTEN_ST")), 1);
    // The posted positions' total leaves the batch ones out.
    db().exec(QStringLiteral("INSERT INTO KOSTEN_ST_POSITIONEN (Kosten_ST_Nr, Betrag, Stapel) VALUES (10, 12500, 0)"));
    // The batch row of 50000 is excluded and only the Stapel 0 row of 12500 counts.
    EXPECT_EQ(PostedCostPositionsTotal(db()), Money::fromRaw(12500));
}

TEST_F(MasterDataTest, VatDialogChecksInItsOrder)
{
    // The baseline is a valid code with 7.7 percent on VAT account 2200. Each case below changes a
    // copy of it.
    const VatCodeInput good{QStringLiteral("UN77"), QString(), 7.7, false, QString(), QStringLiteral("2200 MwSt"), false, false};
    struct Case {
        const char* what;
        std::function<void(VatCodeInput&)> change;
        QString message;
    } const cases[] = {
        {"everything wrong", [](VatCodeInput& i) { i = {QString(), QString(), std::nullopt, false, QString(), QString(), true, true}; },
         kVatAccountMessage},
        {"only the other type's account", [](VatCodeInput& i) { i.vatMinus = true; }, kVatAccountMessage},
        {"net and discount, no percentage", [](VatCodeInput& i) { i.netto = i.skonto = true; i.percent.reset(); }, kVatNetDiscountMessage},
        {"percentage 0, no code", [](VatCodeInput& i) { i.percent = 0.0; i.code.clear(); }, kVatPercentMessage},
        {"percentage below 0", [](VatCodeInput& i) { i.percent = -1.0; }, kVatPercentMessage},
        {"no percentage", [](VatCodeInput& i) { i.percent.reset(); }, kVatPercentMessage},
        {"code of blanks", [](VatCodeInput& i) { i.code = QStringLiteral("  "); }, kVatCodeMessage},
        {"all fine", [](VatCodeInput&) {}, QString()},
    };
    for (const Case& c : cases) {
        VatCodeInput in = good;
        c.change(in);
        // An empty string means the input passed. c.what labels any failing case.
        EXPECT_EQ(CheckVatCode(in), c.message) << c.what;
    }
}

TEST_F(MasterDataTest, VatCodesAreWrittenUpdatedAndDeleted)
{
    // Items are built from accounts of the given type as "number name", and 320 is padded to four
    // digits.
    const QStringList minus = VatAccountItems(db(), QStringLiteral("V"));
    EXPECT_TRUE(minus.contains(QStringLiteral("0320 Vorsteuer"))) << minus.join(", ").toStdString();
    EXPECT_TRUE(minus.contains(QStringLiteral("11700 Input tax big")));
    EXPECT_TRUE(VatAccountItems(db(), QStringLiteral("M")).contains(QStringLiteral("2200 MwSt")));

    // An empty original code means insert. The account item is split into number and name.
    WriteVatCode(db(), QString(), {QStringLiteral("UN77"), QString(), 7.7, false, QString(), QStringLiteral("2200 MwSt"), false, false});
    Query q(db(), QStringLiteral("SELECT * FROM Mehrwertsteuer_EFirma WHERE Code = 'UN77'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(QStringLiteral("USt_Konto_Nr")), 2200);
    EXPECT_EQ(q.text(QStringLiteral("USt_Konto_Name")), QStringLiteral("MwSt"));
    EXPECT_DOUBLE_EQ(q.real(QStringLiteral("MwSt_Prozent")), 7.7);
    // Unchecked flags are stored as 0, and empty account and description fields as NULL.
    EXPECT_EQ(q.integer(QStringLiteral("Netto")), 0);
    EXPECT_EQ(q.integer(QStringLiteral("Skonto")), 0);
    EXPECT_TRUE(q.isNull(QStringLiteral("Vorsteuer_Konto_Nr")));
    EXPECT_TRUE(q.isNull(QStringLiteral("Beschreibung")));

    WriteVatCode(db(), QString(), {QStringLiteral("VM77"), QStringLiteral("Input"), 7.7, true, QStringLiteral("0320 Vorsteuer"), QString(), true, false});
    EXPECT_EQ(value(QStringLiteral("SELECT Vorsteuer_Konto_Nr FROM Mehrwertsteuer_EFirma WHERE Code = 'VM77'")).toInt(), 320);
    WriteVatCode(db(), QString(), {QStringLiteral("VB77"), QString(), 7.7, true, QStringLiteral("11700 Input tax big"), QString(), false, true});
    EXPECT_EQ(value(QStringLiteral("SELECT Vorsteuer_Konto_Nr FROM Mehrwertsteuer_EFirma WHERE Code = 'VB77'")).toInt(), 11700);
    // The key refuses a code a second time.
    EXPECT_THROW(WriteVatCode(db(), QString(), {QStringLiteral("UN77"), QString(), 8.1, false, QString(), QStringLiteral("2200 MwSt"), false, false}),
                 DbError);

    // Update with "VAT minus": only the input-tax account changes, the description stays when none is typed.
    WriteVatCode(db(), QStringLiteral("UN77"), {QStringLiteral("UN77"), QString(), 8.1, true, QStringLiteral("0320 Vorsteuer"), QString(), false, false});
    Query u(db(), QStringLiteral("SELECT * FROM Mehrwertsteuer_EFirma WHERE Code = 'UN77'"));
    ASSERT_TRUE(u.next());
    // The update sets the input-tax account and keeps the VAT account and the new percentage.
    EXPECT_EQ(u.toInt(QStringLiteral("Vorsteuer_Konto_Nr")), 320);
    EXPECT_EQ(u.toInt(QStringLiteral("USt_Konto_Nr")), 2200);
    EXPECT_DOUBLE_EQ(u.real(QStringLiteral("MwSt_Prozent")), 8.1);
    // ReadVatCode returns an empty optional when the code is missing.
    const std::optional<VatCodeRow> shown = ReadVatCode(db(), QStringLiteral("VM77"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->description, QStringLiteral("Input"));
    EXPECT_TRUE(shown->netto);

    // A code a batch row uses stays; an unused one goes at once.
    db().exec(QStringLiteral("INSERT INTO CBUCHUNG (CBuchung_Nr, Beleg_Nr, MwSt_Code) VALUES (900, 'R-9', 'UN77')"));
    // A CBUCHUNG row that references the code blocks deletion and shows a message.
    EXPECT_FALSE(DeleteVatCode(App(), QStringLiteral("UN77")));
    EXPECT_EQ(env.ui.lastMessage(), kVatUsedInBatchMessage);
    EXPECT_TRUE(DeleteVatCode(App(), QStringLiteral("VB77")));
    // One row is left, UN77, and VB77 was deleted with no confirm question.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Mehrwertsteuer_EFirma WHERE Code IN ('UN77', 'VB77')")), 1);
}

TEST_F(MasterDataTest, ABatchRowWhoseVatCodeWasRemovedStaysInTheBatch)
{
    std::unique_ptr<BatchEntry> e = open(EntryVariant::Advanced);
    fill(*e, QStringLiteral("R-77"));
    e->selectMwStText(QStringLiteral("X77"));
    // The row is stored in the batch with VAT code X77.
    ASSERT_EQ(e->OKBtnClick().status, SaveResult::Stored);
    // Removed by other means than the page's Delete.
    db().exec(QStringLiteral("DELETE FROM Mehrwertsteuer_EFirma WHERE Code = 'X77'"));
    // The engine is handed to BatchPosting, which posts through it.
    TBuchungsErfassung engine(App());
    BatchPosting::Options o;
    o.variant = EntryVariant::Advanced;
    const BatchPosting::Result r = BatchPosting(App(), engine).bBookingOutClick(o);
    // The row is refused, not posted. It is reported by its Beleg_Nr and stays in the batch, and
    // no BUCHUNG row is written.
    EXPECT_EQ(r.posted, 0);
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].Beleg_Nr, QStringLiteral("R-77"));
    EXPECT_EQ(batchRows(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG WHERE Beleg_Nr = 'R-77'")), 0);
}
}  // namespace
