/*
 * Tests saving, loading, applying and deleting recurring booking templates against the RBUCHUNG
 * table, using the EntryBooks fixture's database and entries. The first test fills an entry, saves
 * a template made from it, checks the stored row column by column, loads the template back by the
 * returned id, applies it to a fresh entry and then deletes it. The second test shows that a blank
 * entry still saves, and that applying a template with an unmatched account or an absent VAT code
 * leaves those selections alone while the amount is still taken.
 */
#include "support/EntryBooks.h"

#include "posting/RecurringBookings.h"

namespace {
class RecurringBookingsTest : public EntryBooks {
protected:
    // Reads the first value of the query as an int; used here only with COUNT(*) queries.
    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }
};

TEST_F(RecurringBookingsTest, AnEntrySavedAsATemplateFillsAnotherEntry)
{
    std::unique_ptr<BatchEntry> e = open(EntryVariant::Standard);
    fill(*e, QStringLiteral("R-5"), 200.0);
    e->setStammText(QStringLiteral("Monthly service"));
    e->selectMwStText(QStringLiteral("X77"));
    const QString soll = e->cbSoll.text(), haben = e->cbHaben.text();
    const int id = SaveRecurringTemplate(db(), TemplateOfEntry(*e, QStringLiteral("Service")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RBUCHUNG")), 1);
    Query q(db(), QStringLiteral("SELECT * FROM RBUCHUNG"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(QStringLiteral("ID")), id);
    EXPECT_EQ(q.text(QStringLiteral("Bezeichnung")), QStringLiteral("Service"));
    EXPECT_EQ(q.text(QStringLiteral("Soll")), soll);
    EXPECT_EQ(q.text(QStringLiteral("Haben")), haben);
    EXPECT_EQ(q.text(QStringLiteral("Text1")), QStringLiteral("Monthly service"));
    EXPECT_EQ(q.text(QStringLiteral("MwSt_Code")), QStringLiteral("X77"));
    EXPECT_EQ(q.money(QStringLiteral("BasisBetrag")), chf(200));
    EXPECT_EQ(q.text(QStringLiteral("Beleg_Nr")), QStringLiteral("R-5"));
    // The saved row keeps the code text in MwSt_Code while MwStID is expected to stay NULL.
    EXPECT_TRUE(q.isNull(QStringLiteral("MwStID")));

    // Picked into a fresh entry: text, accounts, amount and code; the rest stays.
    std::unique_ptr<BatchEntry> f = open(EntryVariant::Standard);
    // The date and document number are set before applying, so the checks at the end can show the
    // template leaves them unchanged.
    f->cxDateEdit1.date = QDate(2026, 4, 1);
    f->eBeleg_Nr.text = QStringLiteral("R-6");
    const std::optional<RecurringTemplate> t = LoadRecurringTemplate(db(), id);
    ASSERT_TRUE(t);
    ApplyRecurringTemplate(*f, *t);
    EXPECT_EQ(f->cbStammText.text(), QStringLiteral("Monthly service"));
    EXPECT_EQ(f->cbSoll.text(), soll);
    EXPECT_EQ(f->cbHaben.text(), haben);
    EXPECT_EQ(f->eBasisBetrag.value, chf(200));
    EXPECT_EQ(f->cbMwSt.text(), QStringLiteral("X77"));
    // A nonzero VAT amount is expected once the code X77 and the amount 200 are applied together.
    EXPECT_FALSE(f->ceMwStBetrag.value.isZero());
    EXPECT_EQ(f->cxDateEdit1.date, QDate(2026, 4, 1));
    EXPECT_EQ(f->eBeleg_Nr.text, QStringLiteral("R-6"));

    DeleteRecurringTemplate(db(), id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RBUCHUNG")), 0);
}

TEST_F(RecurringBookingsTest, EmptyFieldsUnknownAccountsAndNoCodeLeaveTheEntryAlone)
{
    // No field is required.
    std::unique_ptr<BatchEntry> blank = open(EntryVariant::Advanced);
    const int empty = SaveRecurringTemplate(db(), TemplateOfEntry(*blank, QString()));
    // A blank Advanced entry is expected to store empty strings, not NULL, in Soll and MwSt_Code.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RBUCHUNG WHERE ID = %1 AND Soll = '' AND MwSt_Code = ''").arg(empty)), 1);

    // Each of "e", empty, a blank and NULL means no VAT code: the choice stays.
    for (const char* none : std::initializer_list<const char*>{"e", "", " ", nullptr}) {
        RecurringTemplate t;
        // This text matches no account, so the Soll selection stays empty.
        t.Soll = QStringLiteral("1020 Renamed bank");  // the account's name changed since
        std::unique_ptr<BatchEntry> e = open(EntryVariant::Standard);
        e->selectMwStText(QStringLiteral("X77"));
        t.BasisBetrag = chf(50);
        // nullptr becomes a null QString, which is a different case from the empty string "".
        t.MwSt_Code = none ? QString::fromLatin1(none) : QString();
        ApplyRecurringTemplate(*e, t);
        EXPECT_FALSE(e->cbSoll.selected()) << (none ? none : "NULL");
        EXPECT_FALSE(e->cbHaben.selected());
        EXPECT_EQ(e->eBasisBetrag.value, chf(50));
        // In each case the earlier X77 choice survives; the streamed text names the case that
        // failed.
        EXPECT_EQ(e->cbMwSt.text(), QStringLiteral("X77")) << (none ? none : "NULL");
    }
}
}  // namespace
