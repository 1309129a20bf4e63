/*
 * Tests the dunning chain on a fixture of open-item books. The escalation (SetStatiOP) marks due
 * customer and supplier items with "M", moves their reminder date and level, and flags the
 * partner. The staging run (StageReminders) turns marked customer items into MAHNUNG,
 * MAHNUNGSTUFEN and MahnungPositionen rows and sets the items to "G". RunReminders then renders
 * those rows through a report template. The Dunning fixture fixes the reminder interval, the
 * interest rate and each level's text and fee, and its helpers seed items through SQL so each test
 * controls letter, level and dates. Money columns read back as integers in ten-thousandths, so
 * 1700.00 shows as 17000000.
 */
#include "core/OpenItemBooks.h"

#include "data/ContoCollection.h"
#include "data/BooksIndexes.h"
#include "partners/Dunning.h"
#include "platform/ReportDatasets.h"
#include "platform/ReportDocument.h"
#include "support/ReportSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <set>

namespace {
class Dunning : public OpenItemBooks {
protected:
    // Runs the base fixture first, then overrides the dunning settings in the shared App()
    // context: the 15 days each escalation adds to an item's reminder date, 5 % default interest,
    // and for levels 1 to 3 the text and fee that staging writes into MAHNUNGSTUFEN.
    void SetUp() override
    {
        OpenItemBooks::SetUp();
        TAktBuchhaltung& b = App().AktBuchhaltung;
        b.MahnTage2 = 15;
        b.Verzugszins = 5;
        b.Mahnungen[1] = {QStringLiteral("We kindly remind you of the items below."), chf(10)};
        b.Mahnungen[2] = {QStringLiteral("Second reminder: please pay within ten days."), chf(20)};
        b.Mahnungen[3] = {QStringLiteral("Last reminder before collection."), chf(30)};
        // Customer 100100 gets a full address so the MAHNUNG row and the printed letter can be
        // checked field by field; 100200 keeps empty address fields, as its expected MAHNUNG row
        // shows.
        db().exec(QStringLiteral("UPDATE DEBITOREN SET Anrede = 'Herr', Vorname = 'Hans', Name = 'Muster', VName = 'Hans Muster',"
                                 " Strasse = 'Seestrasse 5', PLZ = '8002', Ort = 'Zürich', Land = 'CH' WHERE Debitor_Nr = 100100"));
    }
    // An item with its reminder date, level and status.
    static int due(PartnerSide side, int partner, const QString& beleg, double amount, QDate MahnDatum, int level,
                   const char* sign = "A", QDate BelegDatum = QDate())
    {
        // Creates the item through the base helper dated today, then overwrites reminder date,
        // level and optionally the document date by OP_Nr in the side's own item table; coalesce
        // keeps the stored BelegDatum when :b is NULL.
        const int op = addItem(side, partner, beleg, amount, amount, today(), sign);
        db().exec(QStringLiteral("UPDATE %1 SET MahnDatum = :d, Mahnstufe = :l, BelegDatum = coalesce(:b, BelegDatum) WHERE OP_Nr = :n")
                      .arg(OpenItemTablesOf(side).items),
                  {{QStringLiteral("d"), MahnDatum}, {QStringLiteral("l"), level}, {QStringLiteral("b"), BelegDatum},
                   {QStringLiteral("n"), op}});
        return op;
    }
    // Expected bytes of a status icon, read relative to the app's StartDir, compared byte for byte
    // with the Status and StatusMahnen blobs.
    static QByteArray icon(StatusIcon i) { return StatusIconBytes(App().StartDir, i); }
    static QByteArray partnerReminderIcon(PartnerSide side, int nr)
    {
        // Reads the partner's StatusMahnen blob; a NULL column reads back as an empty array, which
        // the item-run test compares against.
        const OpenItemTables& t = OpenItemTablesOf(side);
        return db().scalar(QStringLiteral("SELECT StatusMahnen FROM %1 WHERE %2 = %3").arg(t.partners, t.partnerKey).arg(nr))
            .toVariant()
            .toByteArray();
    }
    // Renders each result row as its cells joined by '|', so whole tables compare as string lists;
    // NULL cells become empty strings, as in the "100200|||Customer EUR" row.
    static QStringList rows(const QString& sql)
    {
        QStringList out;
        Query q(db(), sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << q.value(i).toVariant().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};
}  // namespace

// Each case seeds one item alone and runs one escalation. Escalated items get "M", the Due icon on
// item and partner, and a reminder date 15 days later; a date equal to today counts as due,
// tomorrow does not. Letters M and B, and zero or negative amounts, stay as they were. The level
// rises by one up to 3; at 3 or above it stays and one max-level message is shown.
TEST_F(Dunning, EscalationMarksDueItemsMovesTheirDateAndLevel)
{
    const QDate t = today();
    struct Case {
        const char* name;
        PartnerSide side;
        int partner;
        double amount;
        int daysToDate;  // MahnDatum relative to today
        int level;
        const char* sign;
        // escalated says whether the run counts and marks the item; newLevel is its Mahnstufe
        // afterwards, equal to the old level when it is not escalated.
        bool escalated;
        int newLevel;
    };
    const PartnerSide C = PartnerSide::Customer, S = PartnerSide::Supplier;
    const Case cases[] = {
        {"customer: date passed", C, CusCHF, 100, -3, 0, "A", true, 1},
        {"date equal to today", C, CusCHF, 100, 0, 0, "A", true, 1},
        {"date tomorrow", C, CusCHF, 100, 1, 0, "A", false, 0},
        {"reminded item due again", C, CusCHF, 100, -1, 1, "G", true, 2},
        {"rest item", C, CusCHF, 100, -1, 1, "R", true, 2},
        {"credit left over", C, CusCHF, 100, -1, 0, "U", true, 1},
        {"other origin", C, CusCHF, 100, -1, 2, "F", true, 3},
        {"already due", C, CusCHF, 100, -1, 1, "M", false, 1},
        {"payment point", S, SupCHF, 100, -1, 0, "B", false, 0},
        {"negative credit", C, CusCHF, -100, -1, 0, "A", false, 0},
        {"zero amount", C, CusCHF, 0, -1, 0, "A", false, 0},
        {"level 3 stays with the message", C, CusCHF, 100, -1, 3, "G", true, 3},
        {"a level above 3 from carried data stays", C, CusCHF, 100, -1, 5, "G", true, 5},
        {"supplier: date passed", S, SupCHF, 100, -5, 0, "A", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied each round so the result count of 1 or 0 comes from this case's
        // item alone, and the UI messages are cleared so only this run's messages are compared.
        db().exec(QStringLiteral("DELETE FROM DEBITOREN_OP"));
        db().exec(QStringLiteral("DELETE FROM KREDITOREN_OP"));
        env.ui.messages.clear();
        const int op = due(c.side, c.partner, QStringLiteral("R-1"), c.amount, t.addDays(c.daysToDate), c.level, c.sign);
        const EscalationResult r = SetStatiOP(App());
        const OpenItem i = *item(c.side, op);
        EXPECT_EQ(r.items, c.escalated ? 1 : 0);
        EXPECT_EQ(i.Mahnstufe, c.newLevel);
        EXPECT_EQ(i.Status_Sign, c.escalated ? QStringLiteral("M") : QString::fromLatin1(c.sign));
        // For an escalated item the expected date is the old one plus the fixture's 15 days, e.g.
        // 3 days ago becomes 12 days ahead.
        EXPECT_EQ(i.MahnDatum, t.addDays(c.daysToDate + (c.escalated ? 15 : 0)));
        if (c.escalated) {
            EXPECT_EQ(i.Status, icon(StatusIcon::Due));
            EXPECT_EQ(partnerReminderIcon(c.side, c.partner), icon(StatusIcon::Due));
        }
        // Only an item that escalates while already at level 3 or higher raises the max-level
        // message; an unescalated item at a high level raises none.
        EXPECT_EQ(env.ui.messages, c.level >= 3 && c.escalated ? QStringList{kMaxReminderLevelMessage} : QStringList{});
    }
}

// Beyond the quiet count of due items the escalation tells each of its steps and
// its end, so that Open can say what it is doing; at or below it, nothing. A run
// that fails still tells its end, and changes nothing.
TEST_F(Dunning, ALongEscalationTellsItsStepsAndItsEnd)
{
    const QDate t = today();
    using Steps = std::vector<std::pair<int, int>>;
    // quiet is the item count the run may pass without telling; told lists every (done, count)
    // pair the step callback must receive, in order. The failing case expects the same pairs as
    // "one more", so its end is told despite the throw.
    const struct {
        const char* name;
        int customerItems, supplierItems, quiet;
        bool failOnSuppliers;
        Steps told;
    } cases[] = {
        {"as many as the quiet count", 3, 2, 5, false, {}},
        {"one more", 3, 2, 4, false, {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
        {"customers only", 2, 0, 0, false, {{0, 2}, {1, 2}, {2, 2}}},
        {"failing at the suppliers", 3, 2, 0, true, {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM DEBITOREN_OP"));
        db().exec(QStringLiteral("DELETE FROM KREDITOREN_OP"));
        for (int i = 0; i < c.customerItems; ++i)
            due(PartnerSide::Customer, CusCHF, QStringLiteral("C-%1").arg(i), 100, t.addDays(-1), 0);
        for (int i = 0; i < c.supplierItems; ++i)
            due(PartnerSide::Supplier, SupCHF, QStringLiteral("S-%1").arg(i), 100, t.addDays(-1), 0);
        // A trigger that aborts any status update on supplier items makes the run fail on the
        // supplier side, so the test can check that the customer items' changes were rolled back.
        if (c.failOnSuppliers)
            db().exec(QStringLiteral("CREATE TRIGGER FailEscalation BEFORE UPDATE OF Status_Sign ON KREDITOREN_OP"
                                     " BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        // Snapshot of the customer items before the run, compared after the failed run.
        const QStringList before = rows(QStringLiteral("SELECT OP_Nr, Status_Sign, Mahnstufe, MahnDatum FROM DEBITOREN_OP ORDER BY OP_Nr"));
        Steps told;
        EscalationProgress progress;
        progress.quietItems = c.quiet;
        // The callback only records; it captures told by reference, so it must not be called after
        // this iteration.
        progress.step = [&told](int done, int count) { told.emplace_back(done, count); };
        if (c.failOnSuppliers) {
            EXPECT_THROW(SetStatiOP(App(), progress), DbError);
            EXPECT_EQ(rows(QStringLiteral("SELECT OP_Nr, Status_Sign, Mahnstufe, MahnDatum FROM DEBITOREN_OP ORDER BY OP_Nr")), before)
                << "the customers' items are as they were";
            // The trigger is dropped so the following cases run on normal tables.
            db().exec(QStringLiteral("DROP TRIGGER FailEscalation"));
        } else {
            EXPECT_EQ(SetStatiOP(App(), progress).items, c.customerItems + c.supplierItems);
        }
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(Dunning, EscalationSkipsPartnersWithoutDaysToReminderOrOutsideTheChartCache)
{
    // CusEUR reminds after 0 days; 100999 is no customer of the chart cache.
    db().exec(QStringLiteral("UPDATE DEBITOREN SET MahnenNach = 0 WHERE Debitor_Nr = 100200"));
    // LoadInCS reloads the chart cache after the SQL change, so the account the escalation reads
    // for CusEUR now has no days to the first reminder.
    LoadInCS(App());
    const QDate past = today().addDays(-40);
    const int never = due(PartnerSide::Customer, CusEUR, QStringLiteral("E-1"), 100, past, 0);
    const int unknown = due(PartnerSide::Customer, 100999, QStringLiteral("X-1"), 100, past, 0);
    const int a = due(PartnerSide::Customer, CusCHF, QStringLiteral("C-1"), 100, past, 0);
    const int b = due(PartnerSide::Customer, CusCHF, QStringLiteral("C-2"), 100, past, 3);
    const EscalationResult r = SetStatiOP(App());
    // Only a and b escalate: a goes from level 0 to 1, b stays at 3 and raises one message; both
    // belong to CusCHF, hence one partner.
    EXPECT_EQ(r.items, 2);
    EXPECT_EQ(r.partners, 1);
    EXPECT_EQ(item(PartnerSide::Customer, never)->Status_Sign, QStringLiteral("A"));
    EXPECT_EQ(item(PartnerSide::Customer, unknown)->Status_Sign, QStringLiteral("A"));
    EXPECT_EQ(item(PartnerSide::Customer, a)->Mahnstufe, 1);
    EXPECT_EQ(item(PartnerSide::Customer, b)->Status_Sign, QStringLiteral("M"));
    // CusEUR had nothing escalated, so its StatusMahnen stays empty.
    EXPECT_TRUE(partnerReminderIcon(PartnerSide::Customer, CusEUR).isEmpty());
    EXPECT_EQ(env.ui.messages, QStringList{kMaxReminderLevelMessage});
    // Opening again the same day: nothing more is due; the "M" items are left alone.
    EXPECT_EQ(SetStatiOP(App()).items, 0);
}

TEST_F(Dunning, EscalationOfAMixedBookLeavesEachItemAsTheItemRulesSay)
{
    // Every status letter (and none), reminder dates before, on and after today
    // or unreadable, positive and credit amounts and the levels around the last
    // one, for a customer and a supplier that remind, a customer that does not
    // (days to the first reminder 0) and items of a customer the chart cache does
    // not hold, all in one escalation. Each item must end as the rules for one
    // item give it, and only the partners with an escalated item are marked.
    db().exec(QStringLiteral("UPDATE DEBITOREN SET MahnenNach = 0 WHERE Debitor_Nr = 100200"));
    LoadInCS(App());
    // Every partner gets a placeholder picture first, so an unmarked partner is seen to keep it
    // rather than being overwritten.
    const QByteArray nothing = QByteArrayLiteral("old partner picture");
    db().exec(QStringLiteral("UPDATE DEBITOREN SET StatusMahnen = :p"), {{QStringLiteral("p"), nothing}});
    db().exec(QStringLiteral("UPDATE KREDITOREN SET StatusMahnen = :p"), {{QStringLiteral("p"), nothing}});
    const QDate t = today();
    // Placeholder item icon, so an untouched item can be told from one whose Status was rewritten.
    const QByteArray oldIcon = QByteArrayLiteral("old item picture");

    // What was seeded for one item, kept to compute the expected outcome; nullSign tells a NULL
    // Status_Sign from an empty one, and mahnDatum is nullopt for a NULL date.
    struct Item {
        PartnerSide side;
        int partner, op;
        QString sign;
        bool nullSign;
        std::optional<QString> mahnDatum;
        Money amount;
        int level;
    };
    std::vector<Item> items;
    const std::pair<PartnerSide, int> partners[] = {
        {PartnerSide::Customer, CusCHF}, {PartnerSide::Customer, CusEUR}, {PartnerSide::Customer, 100999}, {PartnerSide::Supplier, SupCHF}};
    const auto iso = [](QDate d) { return std::optional<QString>(d.toString(Qt::ISODate)); };
    // Dates cover 20 days ago, today, tomorrow, NULL, an empty string and a text that
    // QDate::fromString cannot read.
    const std::optional<QString> dates[] = {iso(t.addDays(-20)), iso(t), iso(t.addDays(1)), std::nullopt, QString(), QStringLiteral("someday")};
    const int levels[] = {0, 2, 3};
    // The grid has 4 partners × 9 signs × 6 dates × 2 amounts = 432 combinations. n counts them,
    // so consecutive combinations take levels 0, 2 and 3 in turn. Only positive items 20 days
    // overdue get all three levels, and they supply the due items at the last level.
    int n = 0;
    // One transaction around the several hundred inserts and updates, committed before the
    // escalation runs.
    Transaction tx(db());
    for (const auto& [side, partner] : partners)
        for (const char* sign : {"A", "R", "U", "F", "M", "G", "B", "", "null"})
            for (const std::optional<QString>& date : dates)
                for (double amount : {100.0, -50.0}) {
                    // Every level for positive items long due, the levels in turn for the others.
                    const int turn = levels[n++ % 3];
                    for (int level : levels) {
                        if (level != turn && !(amount > 0 && date == dates[0]))
                            continue;
                        // The sign text "null" makes the item's Status_Sign SQL NULL, while ""
                        // stores an empty string.
                        const bool nullSign = QByteArray(sign) == "null";
                        Item i{side, partner, 0, nullSign ? QString() : QString::fromLatin1(sign), nullSign, date, chf(amount), level};
                        // The Beleg uses the combination counter, so the extra levels of one
                        // combination share a Beleg.
                        i.op = addItem(side, partner, QStringLiteral("D-%1").arg(n), amount, amount, t, nullSign ? "" : sign);
                        db().exec(QStringLiteral("UPDATE %1 SET MahnDatum = :d, Mahnstufe = :l, Status = :s, Status_Sign = :sign WHERE OP_Nr = :n")
                                      .arg(OpenItemTablesOf(side).items),
                                  {{QStringLiteral("d"), date ? SqlValue(*date) : SqlValue()},
                                   {QStringLiteral("l"), level},
                                   {QStringLiteral("s"), oldIcon},
                                   {QStringLiteral("sign"), nullSign ? SqlValue() : SqlValue(i.sign)},
                                   {QStringLiteral("n"), i.op}});
                        items.push_back(i);
                    }
                }
    tx.commit();

    // One escalation over the whole book; the loop below checks each row against the rule for a
    // single item.
    const EscalationResult r = SetStatiOP(App());

    int escalated = 0, atLast = 0;
    std::set<int> marked;
    for (const Item& i : items) {
        const QString what = QStringLiteral("partner %1, sign '%2', date %3, amount %4, level %5")
                                 .arg(i.partner)
                                 .arg(i.nullSign ? QStringLiteral("NULL") : i.sign, i.mahnDatum.value_or(QStringLiteral("NULL")), i.amount.toString())
                                 .arg(i.level);
        SCOPED_TRACE(what.toStdString());
        // The expected rule mirrors the escalation. The partner must be in the chart cache with
        // MahnTage above 0. The date must be due as OpenItemDates::ReminderDue judges it, where an
        // unreadable text gives an invalid QDate. EscalationMayMark must accept sign and amount.
        const KontoPtr k = i.side == PartnerSide::Customer ? App().cache()->FindDebitorKonto(i.partner)
                                                           : App().cache()->FindKreditorKonto(i.partner);
        const QDate date = i.mahnDatum ? QDate::fromString(*i.mahnDatum, Qt::ISODate) : QDate();
        const bool due = k && k->MahnTage > 0 && OpenItemDates::ReminderDue(t, date) && EscalationMayMark(i.sign, i.amount);
        Query q(db(), QStringLiteral("SELECT Status, Status_Sign, MahnDatum, Mahnstufe FROM %1 WHERE OP_Nr = :n").arg(OpenItemTablesOf(i.side).items));
        q.bind(QStringLiteral("n"), i.op);
        ASSERT_TRUE(q.next());
        if (due) {
            ++escalated;
            atLast += i.level >= 3;
            marked.insert(i.partner);
            EXPECT_EQ(q.blob(QStringLiteral("Status")), icon(StatusIcon::Due));
            EXPECT_EQ(q.text(QStringLiteral("Status_Sign")), QStringLiteral("M"));
            EXPECT_EQ(q.date(QStringLiteral("MahnDatum")), OpenItemDates::NextMahnDatum(date, 15));
            // A due item at level 3 or more keeps its level; below that, NextMahnstufe gives the
            // new one.
            EXPECT_EQ(q.toInt(QStringLiteral("Mahnstufe")), i.level >= 3 ? i.level : OpenItemDates::NextMahnstufe(i.level));
        } else {
            // An untouched item must keep every column as seeded, including whether sign and date
            // are NULL.
            EXPECT_EQ(q.blob(QStringLiteral("Status")), oldIcon);
            EXPECT_EQ(q.isNull(QStringLiteral("Status_Sign")), i.nullSign);
            EXPECT_EQ(q.text(QStringLiteral("Status_Sign")), i.sign);
            EXPECT_EQ(q.isNull(QStringLiteral("MahnDatum")), !i.mahnDatum);
            EXPECT_EQ(q.text(QStringLiteral("MahnDatum")), i.mahnDatum.value_or(QString()));
            EXPECT_EQ(q.toInt(QStringLiteral("Mahnstufe")), i.level);
        }
    }
    // The fixture must hold both kinds, and some due items at the last level.
    ASSERT_GT(escalated, 10);
    ASSERT_GT(atLast, 0);
    // The result counts must match what the rows show, and only CusCHF and SupCHF can be marked,
    // since CusEUR does not remind and 100999 is outside the cache.
    EXPECT_EQ(r.items, escalated);
    EXPECT_EQ(r.partners, int(marked.size()));
    EXPECT_EQ(marked, (std::set<int>{CusCHF, SupCHF}));
    // One max-level message for each escalated item at level 3 or higher.
    EXPECT_EQ(env.ui.messages, QStringList(atLast, kMaxReminderLevelMessage));
    for (const auto& [side, partner] : partners) {
        // 100999 is skipped: only partners known to the chart cache have their picture compared.
        if (partner == 100999)
            continue;
        EXPECT_EQ(partnerReminderIcon(side, partner), marked.count(partner) ? icon(StatusIcon::Due) : nothing) << partner;
    }
}

// CreateMissingIndexes, which Open runs before the escalation, must restore both reminder-date
// indexes on writable books. On read-only books the escalation must still run, with or without the
// supplier index.
TEST_F(Dunning, BooksWithoutTheReminderDateIndexGetItAndReadOnlyBooksEscalateWithoutIt)
{
    const auto indexes = [] {
        // Index names are lowered so the comparison does not depend on the case they were created
        // with.
        return rows(QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index' AND name LIKE '%_OP_Reminder' ORDER BY 1"));
    };
    const QStringList both{QStringLiteral("debitoren_op_reminder"), QStringLiteral("kreditoren_op_reminder")};
    ASSERT_EQ(indexes(), both);
    db().exec(QStringLiteral("DROP INDEX DEBITOREN_OP_Reminder"));
    db().exec(QStringLiteral("DROP INDEX KREDITOREN_OP_Reminder"));
    // The item is added while both indexes are missing and must still be found and escalated.
    const int op = due(PartnerSide::Customer, CusCHF, QStringLiteral("C-1"), 100, today().addDays(-1), 0);
    // What Open runs before the escalation.
    EXPECT_EQ(CreateMissingIndexes(db()), 0);
    // Both exist again although the call returned 0, so the count is not of indexes created;
    // below, on read-only books lacking one, it returns 1.
    EXPECT_EQ(indexes(), both);
    EXPECT_EQ(SetStatiOP(App()).items, 1);
    EXPECT_EQ(item(PartnerSide::Customer, op)->Status_Sign, QStringLiteral("M"));

    // Nothing due on books that cannot be written: the escalation only reads,
    // with the index and, for books that lack it, without.
    const QString path = db().path();
    // The first pass opens read-only with both indexes. The second drops the supplier index while
    // still writable, then reopens read-only, where the index cannot be recreated.
    for (bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with the index" : "without the index");
        if (!withIndex)
            db().exec(QStringLiteral("DROP INDEX KREDITOREN_OP_Reminder"));
        db().close();
        db().open(path, Connection::Mode::ReadOnly);
        EXPECT_EQ(CreateMissingIndexes(db()), withIndex ? 0 : 1);
        // The item escalated above now has a date 14 days ahead, so nothing is due and the
        // read-only run writes nothing.
        EXPECT_EQ(SetStatiOP(App()).items, 0);
        db().close();
        db().open(path);
    }
    // Reopening writable at the end does not bring the supplier index back, since
    // CreateMissingIndexes is not called again.
    EXPECT_EQ(indexes(), QStringList{QStringLiteral("debitoren_op_reminder")});
}

// The work of the escalation's statements, counted in SQLite's own steps, which
// do not depend on the machine: it must stay the same when the partners' other
// items grow tenfold.
TEST_F(Dunning, TheEscalationReadsTheDueItemsAndNotThePartnersOtherItems)
{
    // A static counter, so the capture-less lambda below converts to the plain function pointer
    // that sqlite3_trace_v2 requires.
    static long long steps = 0;
    const auto countSteps = [](unsigned, void*, void* statement, void*) {
        // With SQLITE_TRACE_PROFILE the callback runs as each statement finishes, and its third
        // argument is the statement; its VM step count is read without being reset.
        steps += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 0);
        return 0;
    };
    // Adds n not-yet-due items per partner, dated 5 to 34 days ahead with levels 0 to 2, which the
    // escalation must skip.
    const auto others = [&](int n) {
        Transaction tx(db());
        for (int i = 0; i < n; ++i) {
            due(PartnerSide::Customer, CusCHF, QStringLiteral("N-%1").arg(i), 100, today().addDays(5 + i % 30), i % 3);
            due(PartnerSide::Supplier, SupCHF, QStringLiteral("N-%1").arg(i), 100, today().addDays(5 + i % 30), i % 3);
        }
        tx.commit();
    };
    // Replaces the five due items per side with fresh ones dated today back to 4 days ago. Both
    // measurements therefore escalate the same 10 items and count only the statements SetStatiOP
    // runs.
    const auto escalationSteps = [&] {
        db().exec(QStringLiteral("DELETE FROM DEBITOREN_OP WHERE Beleg LIKE 'D-%'"));
        db().exec(QStringLiteral("DELETE FROM KREDITOREN_OP WHERE Beleg LIKE 'D-%'"));
        for (int i = 0; i < 5; ++i) {
            due(PartnerSide::Customer, CusCHF, QStringLiteral("D-%1").arg(i), 100, today().addDays(-i), 0);
            due(PartnerSide::Supplier, SupCHF, QStringLiteral("D-%1").arg(i), 100, today().addDays(-i), 1);
        }
        steps = 0;
        // Tracing is switched off right after the call, so the following inserts are not counted.
        sqlite3_trace_v2(db().handle(), SQLITE_TRACE_PROFILE, countSteps, nullptr);
        const int escalated = SetStatiOP(App()).items;
        sqlite3_trace_v2(db().handle(), 0, nullptr, nullptr);
        EXPECT_EQ(escalated, 10);
        return steps;
    };
    others(40);
    const long long few = escalationSteps();
    // Raises the other items from 40 to 400 per partner.
    others(360);
    const long long many = escalationSteps();
    EXPECT_GT(few, 0);
    // The step count may grow by less than a tenth: a first run of 1000 steps allows at most 1099.
    EXPECT_LT(many, few + few / 10) << few << " steps beside 40 other items per partner, " << many << " beside 400";
}

// The cases fix how Greeting treats surrounding spaces, a trailing comma, a salutation that
// already holds the last name or a whole greeting, an empty salutation and an empty last name;
// every result ends in exactly one comma.
TEST(ReminderGreeting, TakesTheSalutationOfTheRecord)
{
    struct Case {
        const char *salutation, *lastName, *greeting;
    } const cases[] = {
        {"Ms", "Keller", "Dear Ms Keller,"},
        {"  Mr ", "Meier", "Dear Mr Meier,"},
        {"Mrs Keller,", "Keller", "Dear Mrs Keller,"},
        {"Dear Ms Keller,", "Keller", "Dear Ms Keller,"},
        {"Dear customer", "Keller", "Dear customer,"},
        {"Sehr geehrte Frau Keller", "Keller", "Sehr geehrte Frau Keller,"},
        {"", "Keller", "Dear Sir or Madam,"},
        {"Dr.", "", "Dear Dr.,"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportDatasets::Greeting(QString::fromUtf8(c.salutation), QString::fromUtf8(c.lastName)),
                  QString::fromUtf8(c.greeting))
            << c.salutation;
}

// The expected values follow amount × ((1 + rate/100)^(days/360) − 1), rounded to four decimals.
// For example, 36 days at 5 % on 1000 give 1000 × (1.05^0.1 − 1) = 4.8909, and 720 days give 1000
// × (1.05² − 1) = 102.5.
TEST(DunningInterest, CompoundsYearlyOver360DayYearsToTenThousandths)
{
    struct Case {
        const char* name;
        QDate from, to;
        double amount, rate;
        const char* expected;
    };
    // Days are calendar days between the dates: 28 Feb to 1 Mar 2024 counts 2, and all of 2024
    // counts 366, hence a little more than 50.
    const Case cases[] = {
        {"36 days at 5 %", QDate(2026, 1, 1), QDate(2026, 2, 6), 1000, 5, "4.8909"},
        {"360 days are one year", QDate(2026, 1, 1), QDate(2026, 12, 27), 1000, 5, "50.0000"},
        {"two years compound", QDate(2025, 1, 1), QDate(2026, 12, 22), 1000, 5, "102.5000"},
        {"leap day counts as a day", QDate(2024, 2, 28), QDate(2024, 3, 1), 36000, 3.6, "7.0741"},
        {"over a leap year", QDate(2024, 1, 1), QDate(2025, 1, 1), 1000, 5, "50.8542"},
        {"same day: none", QDate(2026, 3, 1), QDate(2026, 3, 1), 1000, 5, "0.0000"},
        {"rate 0: none", QDate(2026, 1, 1), QDate(2026, 6, 1), 1000, 0, "0.0000"},
        {"small amount", QDate(2026, 1, 1), QDate(2026, 1, 31), 12.35, 7.5, "0.0747"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BerechneVerzugsZins(c.from, c.to, Money::fromDouble(c.amount), c.rate), *Money::parse(QString::fromLatin1(c.expected)));
    }
}

// Three marked CusCHF items at levels 2, 1 and 2 and one open item are staged for CusCHF and
// CusEUR. The sum is the items 1000 + 500 + 200, one fee per level row (20 and 10) and 36 days of
// interest on each item, giving 17383146. CusEUR still gets a zero MAHNUNG row, and the returned 2
// matches the two rows.
TEST_F(Dunning, CustomerRunWritesOneLevelRowPerLevelAndSumsFeesInterestAndItems)
{
    const QDate t = today();
    // Escalated 36 days ago (MahnDatum moved on by 15 since).
    const QDate escalated = t.addDays(-36).addDays(15);
    const int a = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-1"), 1000, escalated, 2, "M", QDate(2026, 9, 1));
    const int b = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-2"), 500, escalated, 1, "M", QDate(2026, 8, 1));
    const int c = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-3"), 200, escalated, 2, "M", QDate(2026, 7, 1));
    const int open = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-4"), 300, escalated, 0, "A");
    // Rows of an earlier run must not print again.
    db().execScript(QStringLiteral("INSERT INTO MAHNUNGSTUFEN (Debitor_Nr, Mahnstufe, Mahnkosten) VALUES (100100, 1, 990000);"
                                   "INSERT INTO MahnungPositionen (MAHNSTUFE_ID, Beleg, OffenerBetrag) VALUES (1, 'OLD', 10000);"));
    // The earlier run's OLD position and its fee row of 99 are gone afterwards, as the exact table
    // contents below show.
    ASSERT_EQ(StageReminders(App(), {{CusCHF, CusEUR}, 0, {}}), 2);

    EXPECT_EQ(rows(QStringLiteral("SELECT Debitor_Nr, Anrede, Vorname, Name, VName, Strasse, PLZ, Ort, Land, Waehrung, SumDebitorBetrag,"
                                  " Verzugszins FROM MAHNUNG ORDER BY Debitor_Nr")),
              (QStringList{"100100|Herr|Hans|Muster|Hans Muster|Seestrasse 5|8002|Zürich|CH|CHF|17383146|83146",
                           "100200|||Customer EUR||||||EUR|0|0"}))
        << "1700 + fees 20 + 10 + interest 4.8909 + 2.4455 + 0.9782";
    // Level rows are written highest level first, and positions follow their level row in
    // document-date order, so R-3 of July precedes R-1 of September.
    EXPECT_EQ(rows(QStringLiteral("SELECT Debitor_Nr, Mahnstufe, Mahntext, Mahnkosten FROM MAHNUNGSTUFEN ORDER BY ID")),
              (QStringList{"100100|2|Second reminder: please pay within ten days.|200000",
                           "100100|1|We kindly remind you of the items below.|100000"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT s.Mahnstufe, p.Beleg, p.BelegDatum, p.MahnDatum, p.Text1, p.OffenerBetrag FROM MahnungPositionen p"
                                  " JOIN MAHNUNGSTUFEN s ON s.ID = p.MAHNSTUFE_ID ORDER BY p.rowid")),
              (QStringList{"2|R-3|2026-07-01|" + DbDate::toText(t.addDays(-36)) + "|Text of R-3|2000000",
                           "2|R-1|2026-09-01|" + DbDate::toText(t.addDays(-36)) + "|Text of R-1|10000000",
                           "1|R-2|2026-08-01|" + DbDate::toText(t.addDays(-36)) + "|Text of R-2|5000000"}));
    // After staging the reminded items carry "G" and the Reminded icon, the open "A" item is
    // untouched, and both partners' reminder icons are reset to Nothing.
    for (int op : {a, b, c}) {
        EXPECT_EQ(item(PartnerSide::Customer, op)->Status_Sign, QStringLiteral("G"));
        EXPECT_EQ(item(PartnerSide::Customer, op)->Status, icon(StatusIcon::Reminded));
    }
    EXPECT_EQ(item(PartnerSide::Customer, open)->Status_Sign, QStringLiteral("A"));
    EXPECT_EQ(partnerReminderIcon(PartnerSide::Customer, CusCHF), icon(StatusIcon::Nothing));
    EXPECT_EQ(partnerReminderIcon(PartnerSide::Customer, CusEUR), icon(StatusIcon::Nothing));
}

// A reminder run that fails at the second customer's first position leaves
// everything as before the run: the earlier run's rows, the items' letters and
// icons, and the partners' reminder icons.
TEST_F(Dunning, AFailedRunLeavesTheEarlierRunItemsAndIconsAsTheyWere)
{
    // Both customers get one marked item, and an earlier run's rows plus a two-byte partner icon
    // exist, so the rollback can be compared against them.
    const QDate d = today().addDays(-36);
    const int a = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-1"), 1000, d, 1, "M");
    const int b = due(PartnerSide::Customer, CusEUR, QStringLiteral("E-1"), 500, d, 1, "M");
    db().execScript(QStringLiteral("INSERT INTO MAHNUNG (Debitor_Nr, SumDebitorBetrag) VALUES (100100, 10000);"
                                   "INSERT INTO MAHNUNGSTUFEN (Debitor_Nr, Mahnstufe, Mahnkosten) VALUES (100100, 1, 990000);"
                                   "INSERT INTO MahnungPositionen (MAHNSTUFE_ID, Beleg, OffenerBetrag) VALUES (1, 'OLD', 10000);"
                                   "UPDATE DEBITOREN SET StatusMahnen = x'0102';"));
    // One string summing up all three staging tables, so a single comparison shows that none of
    // them changed.
    const QString run = QStringLiteral(
        "SELECT (SELECT group_concat(Debitor_Nr || ':' || SumDebitorBetrag) FROM MAHNUNG) || '/' || "
        "(SELECT group_concat(Debitor_Nr || ':' || Mahnstufe) FROM MAHNUNGSTUFEN) || '/' || "
        "(SELECT group_concat(Beleg) FROM MahnungPositionen)");
    const QStringList before = rows(run);
    // The trigger aborts only inserts of positions whose level row belongs to 100200, so the run
    // gets through CusCHF and fails at CusEUR's first position.
    db().exec(QStringLiteral("CREATE TRIGGER failing BEFORE INSERT ON MahnungPositionen "
                             "WHEN (SELECT Debitor_Nr FROM MAHNUNGSTUFEN WHERE ID = new.MAHNSTUFE_ID) = 100200 "
                             "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    EXPECT_THROW(StageReminders(App(), {{CusCHF, CusEUR}, 0, {}}), DbError);
    // A depth of 0 shows the run's transaction was closed after the error.
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(rows(run), before);
    for (int op : {a, b}) {
        EXPECT_EQ(item(PartnerSide::Customer, op)->Status_Sign, QStringLiteral("M"));
        EXPECT_NE(item(PartnerSide::Customer, op)->Status, icon(StatusIcon::Reminded));
    }
    for (int partner : {CusCHF, CusEUR})
        EXPECT_EQ(partnerReminderIcon(PartnerSide::Customer, partner), QByteArray("\x01\x02", 2));
}

// With rate 0 and no fee for level 1, the two items sum to 200 with no interest. Level 0 is staged
// under level 1 and level 7 under level 3. The -5 fee of level 3 ends as 0, as the rows "3|0" and
// "1|0" show.
TEST_F(Dunning, RunWithoutInterestRateOrFeesAndWithALevelOutOfRange)
{
    App().AktBuchhaltung.Verzugszins = 0;
    App().AktBuchhaltung.Mahnungen[1].Mahnkosten = Money();
    App().AktBuchhaltung.Mahnungen[3].Mahnkosten = chf(-5);
    due(PartnerSide::Customer, CusCHF, QStringLiteral("R-1"), 100, today().addDays(-100), 0, "M");
    due(PartnerSide::Customer, CusCHF, QStringLiteral("R-2"), 100, today().addDays(-100), 7, "M");
    StageReminders(App(), {{CusCHF}, 0, {}});
    EXPECT_EQ(rows(QStringLiteral("SELECT SumDebitorBetrag, Verzugszins FROM MAHNUNG")), QStringList{"2000000|0"});
    EXPECT_EQ(rows(QStringLiteral("SELECT Mahnstufe, Mahnkosten FROM MAHNUNGSTUFEN ORDER BY ID")), (QStringList{"3|0", "1|0"}));
}

// The item run passes no partner list, one partner and the chosen OP_Nr values, and only chosen
// items marked "M" are staged. StatusMahnen is nulled before each case to see whether that run
// reset it.
TEST_F(Dunning, ItemRunTakesOnlyTheChosenDueItems)
{
    const QDate d = today().addDays(-10);
    const int a = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-1"), 100, d, 1, "M", QDate(2026, 5, 1));
    const int b = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-2"), 200, d, 2, "M", QDate(2026, 6, 1));
    const int c = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-3"), 300, d, 1, "M", QDate(2026, 4, 1));
    const int notDue = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-4"), 400, d, 1, "G");
    const int left = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-5"), 500, d, 1, "M");
    App().AktBuchhaltung.Verzugszins = 0;

    struct Case {
        const char* name;
        std::vector<int> chosen;
        QStringList mahnung;
        QStringList levels;
        QStringList positions;
        bool partnerCleared;
    };
    // Case two sums 100 + 200 + 300 plus fees 20 and 10, i.e. 630. The partner icon is reset only
    // when the run takes the partner's last "M" item, in case three (500 + 10).
    const Case cases[] = {
        {"nothing due among the chosen", {notDue}, {}, {}, {}, false},
        // Grid order a, b, c: the levels are written once each, highest first.
        {"three chosen of four due", {a, b, c, notDue}, {"100100|6300000"}, {"2|200000", "1|100000"}, {"R-2", "R-3", "R-1"}, false},
        {"the last due item", {left}, {"100100|5100000"}, {"1|100000"}, {"R-5"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        db().exec(QStringLiteral("UPDATE DEBITOREN SET StatusMahnen = NULL"));
        // The cases run in order on shared tables, so case three's exact contents show that case
        // two's rows were replaced.
        StageReminders(App(), {{}, CusCHF, k.chosen});
        EXPECT_EQ(rows(QStringLiteral("SELECT Debitor_Nr, SumDebitorBetrag FROM MAHNUNG")), k.mahnung);
        EXPECT_EQ(rows(QStringLiteral("SELECT Mahnstufe, Mahnkosten FROM MAHNUNGSTUFEN ORDER BY ID")), k.levels);
        EXPECT_EQ(rows(QStringLiteral("SELECT Beleg FROM MahnungPositionen ORDER BY rowid")), k.positions);
        EXPECT_EQ(partnerReminderIcon(PartnerSide::Customer, CusCHF), k.partnerCleared ? icon(StatusIcon::Nothing) : QByteArray());
    }
    EXPECT_EQ(item(PartnerSide::Customer, notDue)->Status_Sign, QStringLiteral("G"));
}

// Renders the letter for CusCHF and CusEUR through the delivered template, writes the viewer's
// HTML to PDF and reads the text back, split into pages at form feeds. CusCHF's two items are on
// the first page and CusEUR's item on the second.
TEST_F(Dunning, ReminderLetterPdfReadsBackWithItemsFeesInterestAndTotal)
{
    EnsureGuiApplication();
    const QDate escalated = today().addDays(-36).addDays(15);
    due(PartnerSide::Customer, CusCHF, QStringLiteral("INV-4711"), 1000, escalated, 2, "M", QDate(2026, 9, 1));
    due(PartnerSide::Customer, CusCHF, QStringLiteral("INV-4712"), 250.5, escalated, 1, "M", QDate(2026, 10, 3));
    due(PartnerSide::Customer, CusEUR, QStringLiteral("INV-5000"), 80, escalated, 1, "M", QDate(2026, 10, 5));
    RecordingViewer viewer;
    // Empty template options select the delivered ReminderReport.fr3, as the viewer log shows.
    RunReminders(App(), viewer, {{CusCHF, CusEUR}, 0, {}}, {});
    ASSERT_EQ(viewer.log(), QStringList{"MahnungReport <- ReminderReport.fr3"}) << env.ui.lastMessage().toStdString();
    const QString pdf = env.root() + QStringLiteral("/reminder.pdf");
    ASSERT_TRUE(WriteReportPdf(viewer.shown.front().html, pdf, viewer.shown.front().printDate));
    // Setting MEROVANT_KEEP_REPORT to a file path keeps a copy of the PDF for inspection.
    if (qEnvironmentVariableIsSet("MEROVANT_KEEP_REPORT"))
        QFile::copy(pdf, qEnvironmentVariable("MEROVANT_KEEP_REPORT"));
    const QString text = PdfText(pdf);
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    const QString first = pages[0];
    for (const char* s : {"Test AG", "Bahnhofstrasse 1", "Herr", "Hans Muster", "Seestrasse 5", "8002 Zürich", "Reminder",
                          "Customer no. 100100", "Reminder level 2", "Reminder level 1", "Second reminder: please pay within ten days.",
                          "01.09.2026", "INV-4711", "1'000.00", "03.10.2026", "INV-4712", "250.50", "Total amount", "1'250.50",
                          "Default interest", "Total including VAT", "Kind regards"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(s))) << s;
    // Fees 20.00 and 10.00, together 30.00; interest 4.8909 + 1.2252 = 6.1161; total 1286.6161.
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Reminder costs\\s+20.00"))));
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Reminder costs\\s+10.00"))));
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Reminder costs\\s+30.00"))));
    // Interest of 6.1161 prints as 6.12, and the total of 1286.6161 as 1'286.62.
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Default interest\\s+6.12"))));
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Total including VAT CHF\\s+1'286.62"))));
    EXPECT_FALSE(first.contains(QStringLiteral("INV-5000")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("INV-5000")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Customer no. 100200")));
}

// Runs with a custom template that holds no template and with one that does not exist. Each time
// the viewer shows nothing and the wrong-template message appears, while staging has still taken
// place: the item is "G" and its one position is there.
TEST_F(Dunning, ABrokenOrMissingTemplateIsReportedAndTheMarksStay)
{
    const int op = due(PartnerSide::Customer, CusCHF, QStringLiteral("R-1"), 100, today(), 1, "M");
    const QString broken = env.root() + QStringLiteral("/Mine.fr3");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no template");
    f.close();
    for (const QString& path : {broken, env.root() + QStringLiteral("/Missing.fr3")}) {
        RecordingViewer viewer;
        // The sign is set back to "M" each round so the second path also runs with a marked item.
        db().exec(QStringLiteral("UPDATE DEBITOREN_OP SET Status_Sign = 'M'"));
        RunReminders(App(), viewer, {{CusCHF}, 0, {}}, {true, path});
        EXPECT_TRUE(viewer.shown.empty());
        EXPECT_EQ(env.ui.lastMessage(), kWrongReminderReportMessage);
        EXPECT_EQ(item(PartnerSide::Customer, op)->Status_Sign, QStringLiteral("G"));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM MahnungPositionen")), 1);
    }
    // The delivered template missing from the share folder: the engine's own words, naming the file.
    QTemporaryDir emptyShare;
    // An empty directory as StartDir leaves the delivered template missing; the message must then
    // name the file.
    App().StartDir = emptyShare.path();
    RecordingViewer viewer;
    RunReminders(App(), viewer, {{CusCHF}, 0, {}}, {});
    EXPECT_TRUE(viewer.shown.empty());
    EXPECT_TRUE(env.ui.lastMessage().contains(QStringLiteral("ReminderReport.fr3"))) << env.ui.lastMessage().toStdString();
}
