/*
 * Checks the open-item model without posting anything: status letters, the dates derived from a
 * document date, the table names and number ranges of each partner side, and storing items, member
 * copies and partner icons in a copied "Items" database. The row tests run once for customers and
 * once for suppliers. `t()` supplies each side's table and column names, so the same SQL serves
 * both. Expected icon blobs are always read from the icon files in `TestEnv::shareDir()`, so a
 * stored picture counts only if it is the whole file.
 */
#include "support/TestBooks.h"

#include "data/Db.h"
#include "ledger/OpenItems.h"
#include "platform/IconStore.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Reads a whole icon file from the share folder. A failed open is reported with the file name and
// then yields an empty array, so the comparison that follows also fails rather than passing on two
// empty values.
QByteArray fileBytes(const QString& name)
{
    QFile f(TestEnv::shareDir() + QLatin1Char('/') + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}
}  // namespace

// Each letter is checked against every predicate and also round-trips through ParseItemStatus and
// StatusLetter. Only "B" is a payment point and not open. Only "M" and "B" refuse escalation of a
// positive amount.
TEST(OpenItemStatus, LettersTellOpenItemsFromPaymentPointsAndWhatTheEscalationMarks)
{
    // One row per letter: whether it is open, whether it is a payment point, whether escalation
    // may mark a positive amount, and the icon it shows.
    struct Case {
        const char* sign;
        bool open;
        bool point;
        bool escalatePositive;
        StatusIcon icon;
    } cases[] = {
        {"A", true, false, true, StatusIcon::Open},
        {"R", true, false, true, StatusIcon::Open},
        {"U", true, false, true, StatusIcon::Open},
        {"F", true, false, true, StatusIcon::Open},
        {"M", true, false, false, StatusIcon::Due},
        {"G", true, false, true, StatusIcon::Reminded},
        {"B", false, true, false, StatusIcon::PaymentPoint},
    };
    for (const Case& c : cases) {
        const QString s = QString::fromLatin1(c.sign);
        EXPECT_EQ(IsOpenStatus(s), c.open) << c.sign;
        EXPECT_EQ(IsPaymentPoint(s), c.point) << c.sign;
        // 100 whole units stands for an ordinary positive debt. Whether escalation may mark it
        // depends only on the letter.
        EXPECT_EQ(EscalationMayMark(s, Money::fromUnits(100)), c.escalatePositive) << c.sign;
        // A credit is never escalated, whatever its letter.
        EXPECT_FALSE(EscalationMayMark(s, Money::fromUnits(-100))) << c.sign;
        // A zero amount is refused as well, so only a strictly positive amount can be escalated.
        EXPECT_FALSE(EscalationMayMark(s, Money())) << c.sign;
        // The parse must succeed before it is dereferenced twice below. ASSERT stops this case
        // rather than reading an empty optional.
        ASSERT_TRUE(ParseItemStatus(s)) << c.sign;
        EXPECT_EQ(StatusLetter(*ParseItemStatus(s)), s);
        EXPECT_EQ(ItemStatusIcon(*ParseItemStatus(s)), c.icon) << c.sign;
    }
    // Parsing is strict. An empty string, a blank, a lower-case letter, an unknown letter and two
    // letters are all rejected, and none counts as open or as a point.
    for (const char* bad : {"", " ", "a", "X", "AB"}) {
        EXPECT_FALSE(ParseItemStatus(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(IsOpenStatus(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(IsPaymentPoint(QString::fromLatin1(bad))) << bad;
    }
    // The partner-level pictures depend only on a flag: a pending point shows the point icon, a
    // due item shows the due icon, and otherwise Nothing.
    EXPECT_EQ(PartnerBookingIcon(true), StatusIcon::PaymentPoint);
    EXPECT_EQ(PartnerBookingIcon(false), StatusIcon::Nothing);
    EXPECT_EQ(PartnerReminderIcon(true), StatusIcon::Due);
    EXPECT_EQ(PartnerReminderIcon(false), StatusIcon::Nothing);
}

// All dates are day arithmetic on QDate, so month ends and year changes come for free. 2026 is not
// a leap year, so February has 28 days.
TEST(OpenItemDates, DiscountAndReminderDatesFollowTheDocumentDate)
{
    using namespace OpenItemDates;
    const QDate doc(2026, 2, 27);
    const QDate today(2026, 12, 16);
    struct Case {
        int days;
        QDate skonto;
    } discount[] = {
        {10, QDate(2026, 3, 9)},  // across the end of February
        {1, QDate(2026, 2, 28)},
        {0, QDate(2026, 2, 26)},  // no discount days: the day before, so no discount applies
        {-5, QDate(2026, 2, 26)},
    };
    // The discount date is the document date plus the days. With 10 days, 27 Feb becomes 9 Mar.
    // Zero or negative days clamp to the day before the document, the same as WithoutDiscount.
    for (const Case& c : discount)
        EXPECT_EQ(SkontoDatum(doc, c.days), c.skonto) << c.days;
    EXPECT_EQ(WithoutDiscount(doc), QDate(2026, 2, 26));
    // Yesterday crosses the year boundary: 1 Jan 2026 gives 31 Dec 2025.
    EXPECT_EQ(Yesterday(QDate(2026, 1, 1)), QDate(2025, 12, 31));
    // 27 Feb plus 30 days is 29 Mar. The next reminder adds its interval to the previous reminder
    // date, not to the document date.
    EXPECT_EQ(MahnDatum(doc, 30), QDate(2026, 3, 29));
    EXPECT_EQ(NextMahnDatum(QDate(2026, 3, 29), 14), QDate(2026, 4, 12));
    // A credit's reminder date lies 1000 days after today: 16 Dec 2026 plus 365, plus 366 for the
    // leap year 2028, plus 269 gives 11 Sep 2029.
    EXPECT_EQ(CreditMahnDatum(today), QDate(2029, 9, 11));

    // The discount is due up to and including its last day.
    EXPECT_TRUE(DiscountDue(QDate(2026, 3, 9), SkontoDatum(doc, 10)));
    EXPECT_FALSE(DiscountDue(QDate(2026, 3, 10), SkontoDatum(doc, 10)));
    // With 0 days the last discount day is the day before the document, so even a payment on the
    // document date gets none.
    EXPECT_FALSE(DiscountDue(doc, SkontoDatum(doc, 0)));  // not even on the document date
    // An invalid date is never due, for the discount or, below, for a reminder.
    EXPECT_FALSE(DiscountDue(today, QDate()));
    // The reminder falls due on its date, not before; an offset credit practically never.
    EXPECT_TRUE(ReminderDue(QDate(2026, 3, 29), MahnDatum(doc, 30)));
    EXPECT_FALSE(ReminderDue(QDate(2026, 3, 28), MahnDatum(doc, 30)));
    // Today plus 999 days is still one day before the credit's reminder date.
    EXPECT_FALSE(ReminderDue(today.addDays(999), CreditMahnDatum(today)));
    EXPECT_FALSE(ReminderDue(today, QDate()));

    // The reminder level rises by one per call and stays at 3 once it gets there.
    for (auto [from, to] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 3}})
        EXPECT_EQ(NextMahnstufe(from), to) << from;
}

// Each side maps to its item table, its member table and its partner key column.
TEST(OpenItemTables, SidesNameTheirTablesAndPartnerRanges)
{
    EXPECT_EQ(OpenItemTablesOf(PartnerSide::Customer).items, "DEBITOREN_OP");
    EXPECT_EQ(OpenItemTablesOf(PartnerSide::Customer).members, "DOP_Positionen");
    EXPECT_EQ(OpenItemTablesOf(PartnerSide::Supplier).items, "KREDITOREN_OP");
    EXPECT_EQ(OpenItemTablesOf(PartnerSide::Supplier).partnerKey, "Kreditor_Nr");
    // Partner numbers from 100000 to 199999 are customers and from 200000 to 299999 suppliers.
    // Both ends of each range are checked.
    EXPECT_EQ(SideOfPartnerNumber(100000), PartnerSide::Customer);
    EXPECT_EQ(SideOfPartnerNumber(199999), PartnerSide::Customer);
    EXPECT_EQ(SideOfPartnerNumber(200000), PartnerSide::Supplier);
    EXPECT_EQ(SideOfPartnerNumber(299999), PartnerSide::Supplier);
    // Numbers outside both ranges give an empty optional, including a five-digit number such as
    // 10100.
    EXPECT_FALSE(SideOfPartnerNumber(99999));
    EXPECT_FALSE(SideOfPartnerNumber(300000));
    EXPECT_FALSE(SideOfPartnerNumber(10100));
}

// Each test gets its own copy of the "Items" template database. GetParam picks the side, and `t()`
// gives that side's table and column names.
class OpenItemRows : public ::testing::TestWithParam<PartnerSide> {
protected:
    void SetUp() override { db.open(env.copyTemplate(QStringLiteral("Items"))); }
    const OpenItemTables& t() const { return OpenItemTablesOf(GetParam()); }
    // Table and condition are pasted into the SQL text, so `where` must be valid SQL. The default
    // "1" counts every row.
    int count(const QString& table, const QString& where = QStringLiteral("1"))
    {
        return int(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)).toVariant().toInt());
    }

    TestEnv env;
    Connection db;
};

// Fills every field of the model, including the supplier-only VAT code and flat-rate fields, then
// reads the item back by its number.
TEST_P(OpenItemRows, AnItemIsWrittenAndReadBackWithEveryColumnOfTheModel)
{
    OpenItem i;
    i.OP_Nr = 7;
    i.Partner_Nr = GetParam() == PartnerSide::Customer ? 100001 : 200001;
    i.Beleg = QStringLiteral("R-17");
    i.BelegDatum = QDate(2026, 3, 1);
    i.Text1 = QStringLiteral("Invoice");
    i.Status = StatusIconBytes(TestEnv::shareDir(), StatusIcon::Open);
    i.Status_Sign = StatusLetter(ItemStatus::Open);
    // Money keeps four decimals in its raw value: fromCents(100000) is 1000.00, and
    // fromRaw(10800040) is 1080.0040.
    i.OffenerBetrag = Money::fromCents(100000);
    i.OffenerBasisBetrag = Money::fromRaw(10800040);
    i.SkontoDatum = OpenItemDates::SkontoDatum(i.BelegDatum, 10);
    i.MahnDatum = OpenItemDates::MahnDatum(i.BelegDatum, 30);
    i.MwSt_Konto_Nr = 2200;
    i.MwStKonto_Name = QStringLiteral("VAT owed");
    i.MwSt_Prozent = 8.1;
    i.S_MwSt = 1;
    i.MwSt_Nr = {2200, 2201, 0, 0, 0, 0};
    i.MwSt = {QStringLiteral("VAT 8.1"), QStringLiteral("VAT 2.6"), {}, {}, {}, {}};
    i.SkontoPart = {Money::fromCents(81), Money::fromCents(26), {}, {}, {}, {}};
    i.Verrechnen = VerrechnenCode::Offset;
    i.FW_Booking = FwBookingCode::Foreign;
    i.FW = QStringLiteral("EUR");
    if (GetParam() == PartnerSide::Supplier) {
        i.MwSt_Code = QStringLiteral("V81");
        i.NaS_Konto_Nr = 6500;
        i.NaS_Konto = QStringLiteral("Flat rate");
        i.NaS_Prozent = 50.0;
    }
    InsertOpenItem(db, GetParam(), i);

    const auto back = FindOpenItem(db, GetParam(), 7);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Partner_Nr, i.Partner_Nr);
    EXPECT_EQ(back->Beleg, i.Beleg);
    EXPECT_EQ(back->BelegDatum, i.BelegDatum);
    // The stored status must be the whole Open icon file, A.ico, byte for byte.
    EXPECT_EQ(back->Status, fileBytes(QStringLiteral("A.ico")));
    EXPECT_TRUE(back->isOpen());
    EXPECT_FALSE(back->isCredit());
    EXPECT_EQ(back->OffenerBasisBetrag, i.OffenerBasisBetrag);
    // Both dates come from the 1 Mar 2026 document date: plus 10 days gives 11 Mar, plus 30 days
    // gives 31 Mar.
    EXPECT_EQ(back->SkontoDatum, QDate(2026, 3, 11));
    EXPECT_EQ(back->MahnDatum, QDate(2026, 3, 31));
    EXPECT_EQ(back->MwSt_Nr, i.MwSt_Nr);
    EXPECT_EQ(back->MwSt, i.MwSt);
    EXPECT_EQ(back->SkontoPart, i.SkontoPart);
    // The Offset code reads back as the stored number 5.
    EXPECT_EQ(back->Verrechnen, 5);
    EXPECT_EQ(back->FW, "EUR");
    EXPECT_EQ(back->MwSt_Code, i.MwSt_Code);
    EXPECT_EQ(back->NaS_Konto_Nr, i.NaS_Konto_Nr);
    // The per-part amounts sit in the side's own columns.
    EXPECT_EQ(count(t().items, t().discountPart + QStringLiteral("2 = 2600")), 1);

    // With no number of its own the item takes the table's next key.
    OpenItem credit;
    credit.Partner_Nr = i.Partner_Nr;
    credit.Beleg = QStringLiteral("e");
    credit.Status_Sign = StatusLetter(ItemStatus::Credit);
    credit.OffenerBetrag = Money::fromUnits(-5);
    InsertOpenItem(db, GetParam(), credit);
    // The credit was given no OP_Nr, so it received 8, the number after 7. No further row exists
    // at 9. A negative amount with the credit letter is both a credit and open.
    const auto c = FindOpenItem(db, GetParam(), 8);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isCredit());
    EXPECT_TRUE(c->isOpen());
    EXPECT_FALSE(FindOpenItem(db, GetParam(), 9));
}

// CopyItemToMembers and RestoreMembers are checked as an exact round trip. Every column, including
// blobs and unset ones, must come back as it was.
TEST_P(OpenItemRows, MemberCopiesRestoreTheItemsExactly)
{
    // Every column of the item table exists in the member table, in the same order.
    auto columns = [&](const QString& table) {
        QStringList names;
        Query q(db, QStringLiteral("SELECT name FROM pragma_table_info(:T) ORDER BY cid"));
        q.bind(QStringLiteral("T"), table);
        while (q.next())
            names << q.text(QStringLiteral("name")).toLower();
        return names;
    };
    ASSERT_FALSE(columns(t().items).isEmpty());
    // Same names in the same order is what lets the member table hold a full copy of an item row.
    EXPECT_EQ(columns(t().items), columns(t().members));

    const int nr = GetParam() == PartnerSide::Customer ? 100001 : 200001;
    // Two items share SelectedPoint_Nr 3, so one restore by that number must bring back both. The
    // blob values x'0102' and x'03' test byte copying.
    db.execScript(QStringLiteral("INSERT INTO %1 (OP_Nr, %2, Beleg, OffenerBetrag, Buchung_Nr2, MwSt_Prozent3, RestBasisBetrag,"
                                 " Selected, SelectedPoint_Nr, Status) VALUES"
                                 " (3, %3, 'R-3', 1000000, 44, 2.6, 1234, 2, 3, x'0102'),"
                                 " (4, %3, 'R-4', 500000, 45, 7.7, 99, 1, 3, x'03');")
                      .arg(t().items, t().partnerKey, QString::number(nr)));
    const QString all = QStringLiteral("SELECT * FROM %1 ORDER BY OP_Nr").arg(t().items);
    // Renders each row as its column values joined by '|', in OP_Nr order. The before and after
    // images are then compared as plain strings.
    auto dump = [&] {
        QStringList rows;
        Query q(db, all);
        while (q.next()) {
            QStringList v;
            for (int c = 0; c < q.columnCount(); ++c)
                v << q.value(c).toVariant().toString();
            rows << v.join(QLatin1Char('|'));
        }
        return rows;
    };
    const QStringList before = dump();
    // Both items are copied to the member table before any item is removed.
    CopyItemToMembers(db, GetParam(), 3);
    CopyItemToMembers(db, GetParam(), 4);
    EXPECT_EQ(count(t().members, QStringLiteral("SelectedPoint_Nr = 3")), 2);

    // Emptying the item table leaves the member copies as the only source for the restore.
    db.exec(QStringLiteral("DELETE FROM %1").arg(t().items));
    RestoreMembers(db, GetParam(), 3);
    // The restore returns every value unchanged and removes the copies it used, leaving the member
    // table empty.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(count(t().members), 0);
}

// ResetPartnerIconsWhenClear resets each of the two pictures on its own. It only does so when none
// of the partner's items still needs that picture.
TEST_P(OpenItemRows, PartnerIconsGoBackToNothingPendingOnlyWhenNoItemNeedsThem)
{
    const int nr = GetParam() == PartnerSide::Customer ? 100001 : 200001;
    const QString startDir = TestEnv::shareDir();
    db.exec(QStringLiteral("INSERT INTO %1 (%2, Name) VALUES (:N, 'Partner')").arg(t().partners, t().partnerKey),
            {{QStringLiteral("N"), nr}});
    // SetPartnerIcons writes the payment-point picture (SP.ico) to StatusVerbuchen and the due
    // picture (M.ico) to StatusMahnen.
    SetPartnerIcons(db, GetParam(), nr, StatusIcon::PaymentPoint, StatusIcon::Due, startDir);
    auto icon = [&](const char* column) {
        Query q(db, QStringLiteral("SELECT %1 FROM %2").arg(QString::fromLatin1(column), t().partners));
        EXPECT_TRUE(q.next());
        return q.blob(QString::fromLatin1(column));
    };
    EXPECT_EQ(icon("StatusVerbuchen"), fileBytes(QStringLiteral("SP.ico")));
    EXPECT_EQ(icon("StatusMahnen"), fileBytes(QStringLiteral("M.ico")));

    // A point and a due item remain: nothing changes.
    db.exec(QStringLiteral("INSERT INTO %1 (%2, Status_Sign) VALUES (:N, 'B'), (:N, 'M'), (:O, 'A')").arg(t().items, t().partnerKey),
            {{QStringLiteral("N"), nr}, {QStringLiteral("O"), nr + 1}});
    // The partner has one "B" and one "M" item. The "A" item belongs to the next partner number
    // and must not count for this one.
    ResetPartnerIconsWhenClear(db, GetParam(), nr, startDir);
    EXPECT_EQ(icon("StatusVerbuchen"), fileBytes(QStringLiteral("SP.ico")));
    EXPECT_EQ(icon("StatusMahnen"), fileBytes(QStringLiteral("M.ico")));

    // The point is gone: only its picture goes back to E.ico.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE Status_Sign = 'B'").arg(t().items));
    ResetPartnerIconsWhenClear(db, GetParam(), nr, startDir);
    EXPECT_EQ(icon("StatusVerbuchen"), fileBytes(QStringLiteral("E.ico")));
    EXPECT_EQ(icon("StatusMahnen"), fileBytes(QStringLiteral("M.ico")));

    db.exec(QStringLiteral("DELETE FROM %1 WHERE Status_Sign = 'M'").arg(t().items));
    ResetPartnerIconsWhenClear(db, GetParam(), nr, startDir);
    EXPECT_EQ(icon("StatusMahnen"), fileBytes(QStringLiteral("E.ico")));
}

// One PartnerIconReset is reused across partners and rounds. A result is never carried over from
// the previous partner.
TEST_P(OpenItemRows, OnePreparedIconResetServesPartnerAfterPartner)
{
    // The engine keeps one reset for a whole run: each partner must get its own
    // answer, whatever the partner before it had.
    const int a = GetParam() == PartnerSide::Customer ? 100001 : 200001;
    const int b = a + 1;
    const QString startDir = TestEnv::shareDir();
    for (int nr : {a, b}) {
        db.exec(QStringLiteral("INSERT INTO %1 (%2, Name) VALUES (:N, 'Partner')").arg(t().partners, t().partnerKey),
                {{QStringLiteral("N"), nr}});
        SetPartnerIcons(db, GetParam(), nr, StatusIcon::PaymentPoint, StatusIcon::Due, startDir);
    }
    auto icons = [&](int nr) {
        Query q(db, QStringLiteral("SELECT StatusVerbuchen, StatusMahnen FROM %1 WHERE %2 = :N").arg(t().partners, t().partnerKey));
        q.bind(QStringLiteral("N"), nr);
        EXPECT_TRUE(q.next());
        return std::pair{q.blob(QStringLiteral("StatusVerbuchen")), q.blob(QStringLiteral("StatusMahnen"))};
    };
    const QByteArray E = fileBytes(QStringLiteral("E.ico"));
    const QByteArray SP = fileBytes(QStringLiteral("SP.ico"));
    const QByteArray M = fileBytes(QStringLiteral("M.ico"));
    // a keeps a point, b a due item; an item of status "A" counts for neither.
    db.exec(QStringLiteral("INSERT INTO %1 (%2, Status_Sign) VALUES (:A, 'B'), (:A, 'A'), (:B, 'M')").arg(t().items, t().partnerKey),
            {{QStringLiteral("A"), a}, {QStringLiteral("B"), b}});

    // The reset is built once per side and then run for each partner number in turn.
    PartnerIconReset reset(db, GetParam());
    reset.run(a, startDir);
    reset.run(b, startDir);
    // a has a point but no due item, so only its StatusMahnen resets. b has the opposite, so only
    // its StatusVerbuchen resets.
    EXPECT_EQ(icons(a), std::pair(SP, E));
    EXPECT_EQ(icons(b), std::pair(E, M));

    // a's point becomes a due item. After its pictures are set again, a now keeps only the due
    // picture.
    db.exec(QStringLiteral("UPDATE %1 SET Status_Sign = 'M' WHERE Status_Sign = 'B'").arg(t().items));
    SetPartnerIcons(db, GetParam(), a, StatusIcon::PaymentPoint, StatusIcon::Due, startDir);
    reset.run(a, startDir);
    EXPECT_EQ(icons(a), std::pair(E, M));

    // With every "M" item deleted, neither partner needs a picture. Both are set again, and one
    // pass resets both pictures of both partners.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE Status_Sign = 'M'").arg(t().items));
    SetPartnerIcons(db, GetParam(), b, StatusIcon::PaymentPoint, StatusIcon::Due, startDir);
    for (int nr : {a, b})
        reset.run(nr, startDir);
    EXPECT_EQ(icons(a), std::pair(E, E));
    EXPECT_EQ(icons(b), std::pair(E, E));
}

// The name generator gives readable suffixes, Customers and Suppliers, to the parameterised test
// names.
INSTANTIATE_TEST_SUITE_P(BothSides, OpenItemRows, ::testing::Values(PartnerSide::Customer, PartnerSide::Supplier),
                         [](const auto& info) { return info.param == PartnerSide::Customer ? "Customers" : "Suppliers"; });

// Each of the five icons must load as the complete file that StatusIconFile names.
TEST(IconStore, HandsOutTheWholeFileAndNothingForAMissingOne)
{
    for (StatusIcon i : {StatusIcon::Open, StatusIcon::Nothing, StatusIcon::Due, StatusIcon::PaymentPoint, StatusIcon::Reminded}) {
        const QByteArray b = StatusIconBytes(TestEnv::shareDir(), i);
        EXPECT_FALSE(b.isEmpty()) << StatusIconFile(i).toStdString();
        EXPECT_EQ(b, fileBytes(StatusIconFile(i)));
    }
    // A folder that does not exist gives an empty array rather than an error.
    EXPECT_TRUE(StatusIconBytes(QStringLiteral("/nonexistent-folder"), StatusIcon::Open).isEmpty());
}
