/*
 * Checks the books settings form against books of 2025 whose period ends 31.12.2025. The fixture
 * creates those books and counts the accounts and budget rows. moveTo opens the form, replaces the
 * closing date and saves. The tests check three things. A later closing date adds zero budget rows
 * for each new month and each account row. Each refused or failed save leaves the file, the
 * in-memory books and the budget rows unchanged. Fees, reminder days, entry mode, font sizes and
 * reminder texts reach both the file and App().AktBuchhaltung.
 */
#include "support/TestBooks.h"

#include "books/BooksLifecycle.h"
#include "books/BooksSettings.h"
#include "books/MasterData.h"
#include "data/Keys.h"

#include <gtest/gtest.h>

namespace {
// Books of 2025 with the period end 31.12.2025, opened as Open leaves them.
class BooksSettingsTest : public ::testing::Test {
protected:
    // Runs before each test. The two counts are the baselines: a move to a later month must add
    // rows in multiples of accounts, and a refused save must leave exactly budgetsBefore rows.
    void SetUp() override
    {
        // Every date check below is measured from this period end of 2025-12-31.
        env.createBooks(QStringLiteral("Settings"), 1, QDate(2025, 1, 1), QDate(2025, 12, 31));
        accounts = count(QStringLiteral("SELECT COUNT(*) FROM KONTO"));
        ASSERT_GT(accounts, 0);
        budgetsBefore = count(QStringLiteral("SELECT COUNT(*) FROM BUDGET"));
    }

    static Connection& db() { return App().UniDBConnection1; }
    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }
    // Reads Bis as the text stored in the file, so the tests see what reached the file and compare
    // it in the form 2026-03-31, apart from the in-memory App().AktBuchhaltung.Bis.
    static QString fileBis() { return db().scalar(QStringLiteral("SELECT Bis FROM BUCHHALTUNG")).toVariant().toString(); }

    // Opens the form as a user would, replaces only the closing date and saves.
    // FeesDaysEntryModeAndFonts shows that a value below 96 here leaves the font sizes as they
    // are.
    BooksSettings::SaveResult moveTo(const std::optional<QDate>& bis)
    {
        BooksSettings s(App());
        s.FormShow();
        s.row.Bis = bis;
        return s.bSaveAllClick(env.form, 96);
    }

    TestEnv env;
    int accounts = 0;
    int budgetsBefore = 0;
};

TEST_F(BooksSettingsTest, ALaterClosingDateAddsTheMonthsForEveryAccountRow)
{
    ASSERT_TRUE(moveTo(QDate(2026, 3, 31)).saved);
    EXPECT_EQ(fileBis(), QStringLiteral("2026-03-31"));
    EXPECT_EQ(App().AktBuchhaltung.Bis, QDate(2026, 3, 31));
    // Moving from December 2025 to March 2026 adds January, February and March: three rows for
    // each KONTO row, so 40 accounts would give 120 new rows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUDGET")), budgetsBefore + 3 * accounts);
    for (const char* month : {"January", "February", "March"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUDGET WHERE YEAR = 2026 AND MONTH = '%1'")
                            .arg(QLatin1String(month))),
                  accounts)
            << month;
    // New rows start with both BUDGET and VALUE at 0.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUDGET WHERE YEAR = 2026 AND (BUDGET <> 0 OR VALUE <> 0)")), 0);
    // Group rows take part as well.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUDGET WHERE YEAR = 2026 AND ACCOUNT_ID = 0")),
              3 * count(QStringLiteral("SELECT COUNT(*) FROM KONTO WHERE KONTO_NR = 0")));

    // Within the same month: the date is stored, no rows are added.
    const int rows = count(QStringLiteral("SELECT COUNT(*) FROM BUDGET"));
    // Both the file and the in-memory books move to mid-March, so the next save starts from a
    // month that already has its rows.
    db().exec(QStringLiteral("UPDATE BUCHHALTUNG SET Bis = '2026-03-15'"));
    App().AktBuchhaltung.Bis = QDate(2026, 3, 15);
    ASSERT_TRUE(moveTo(QDate(2026, 3, 31)).saved);
    EXPECT_EQ(fileBis(), QStringLiteral("2026-03-31"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUDGET")), rows);
}

TEST_F(BooksSettingsTest, RefusalsWriteNothing)
{
    // Each case also changes the firm name, so a refusal must drop that unrelated change too. The
    // negative fee case sets a valid date, so only the fee can cause its refusal. tab names the
    // tab that should be shown with the error.
    struct Case {
        const char* what;
        std::function<void(BooksSettings&)> change;
        QString message;
        QString tab;
    } const cases[] = {
        {"unreadable date", [](BooksSettings& s) { s.row.Bis.reset(); }, kClosingDateUnreadableMessage, QStringLiteral("Accounting")},
        {"earlier date", [](BooksSettings& s) { s.row.Bis = QDate(2025, 11, 30); }, kClosingDateEarlierMessage, QStringLiteral("Accounting")},
        {"two years on", [](BooksSettings& s) { s.row.Bis = QDate(2027, 1, 31); }, kClosingDateYearMessage, QStringLiteral("Accounting")},
        {"negative fee", [](BooksSettings& s) { s.row.Bis = QDate(2026, 1, 31); s.row.Mahnkosten[2] = Money::fromDouble(-1); },
         kReminderNegativeMessage, QStringLiteral("Reminder costs")},
        {"negative days", [](BooksSettings& s) { s.row.MahnTage2 = -3; }, kReminderNegativeMessage, QStringLiteral("Reminder costs")},
    };
    for (const Case& c : cases) {
        BooksSettings s(App());
        s.FormShow();
        s.row.Firma = QStringLiteral("Changed AG");
        c.change(s);
        const BooksSettings::SaveResult r = s.bSaveAllClick(env.form, 96);
        EXPECT_FALSE(r.saved) << c.what;
        EXPECT_EQ(env.ui.lastMessage(), c.message) << c.what;
        EXPECT_EQ(r.tab, c.tab) << c.what;
        // The file's Bis and Firma, the row count and the in-memory Bis are all checked, so a
        // refusal that wrote any of them before failing is caught.
        EXPECT_EQ(fileBis(), QStringLiteral("2025-12-31")) << c.what;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Firma FROM BUCHHALTUNG")).toVariant().toString(), QStringLiteral("Test AG"))
            << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUDGET")), budgetsBefore) << c.what;
        EXPECT_EQ(App().AktBuchhaltung.Bis, QDate(2025, 12, 31)) << c.what;
    }
    // The refused later date gives the field the remembered one back.
    BooksSettings s(App());
    s.FormShow();
    // A date in January 2027 is refused like the "two years on" case above; restoreBis asks for
    // the field to get the stored date back.
    s.row.Bis = QDate(2027, 1, 31);
    EXPECT_TRUE(s.bSaveAllClick(env.form, 96).restoreBis);
    EXPECT_EQ(s.row.Bis, QDate(2025, 12, 31));
}

TEST_F(BooksSettingsTest, AFailureOnTheLastBudgetRowLeavesTheOldClosingDate)
{
    // The IDs of the new rows run on from GetNextID, three per account, so the last one is next +
    // 3 × accounts − 1. For example, next 500 and 40 accounts give 619.
    const int last = GetNextID(db(), QStringLiteral("BUDGET")) + 3 * accounts - 1;
    // The trigger aborts only that final insert, after every other new row was written, so the
    // checks prove the whole save is undone as one.
    db().exec(QStringLiteral("CREATE TRIGGER fail_last BEFORE INSERT ON BUDGET WHEN NEW.ID = %1 "
                             "BEGIN SELECT RAISE(ABORT, 'injected'); END")
                  .arg(last));
    const BooksSettings::SaveResult r = moveTo(QDate(2026, 3, 31));
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(WithoutReason(env.ui.lastMessage()), kDbErrorMessage);
    EXPECT_EQ(fileBis(), QStringLiteral("2025-12-31"));
    EXPECT_EQ(App().AktBuchhaltung.Bis, QDate(2025, 12, 31));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUDGET")), budgetsBefore);
    // Without the fault the same move goes through.
    db().exec(QStringLiteral("DROP TRIGGER fail_last"));
    EXPECT_TRUE(moveTo(QDate(2026, 3, 31)).saved);
}

TEST_F(BooksSettingsTest, FeesDaysEntryModeAndFonts)
{
    // The in-memory fee is set to 20 first. The check after the save then shows that the form's 0
    // replaced it in App().AktBuchhaltung, not only in the file.
    App().AktBuchhaltung.Mahnungen[1].Mahnkosten = Money::fromDouble(20);
    BooksSettings s(App());
    s.FormShow();
    s.row.Mahnkosten[1] = Money();
    s.row.Mahnkosten[3] = Money::fromDouble(35);
    s.row.MahnTage2 = 14;
    // Entry mode 1 is stored as B = 1 and shows the advanced entry ribbon in place of the booking
    // entry one.
    s.rgBookingCapture = 1;
    s.cLetters = true;
    const BooksSettings::SaveResult r = s.bSaveAllClick(env.form, 96);
    ASSERT_TRUE(r.saved);
    // A fee of 0 is charged from now on, not only after reopening.
    EXPECT_EQ(App().AktBuchhaltung.Mahnungen[1].Mahnkosten, Money());
    EXPECT_EQ(App().AktBuchhaltung.Mahnungen[3].Mahnkosten, Money::fromDouble(35));
    EXPECT_EQ(App().AktBuchhaltung.MahnTage2, 14);
    // Money is stored with four decimals, so 35 becomes 350000.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Mahnkosten3 FROM BUCHHALTUNG")).toVariant().toLongLong(), 350000);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT B FROM BUCHHALTUNG")).toVariant().toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Big FROM BUCHHALTUNG")).toVariant().toInt(), 1);
    EXPECT_EQ(App().AktBuchhaltung.B, 1);
    EXPECT_TRUE(env.form.item(QStringLiteral("ribbonAdvancedEntry"))->visible);
    EXPECT_FALSE(env.form.item(QStringLiteral("ribbonBookingEntry"))->visible);
    // With 96 passed in, the result carries the sizes 10 for the grid and 8 for the editor.
    EXPECT_EQ(r.fonts.grid, 10);
    EXPECT_EQ(r.fonts.editor, 8);

    BooksSettings back(App());
    back.FormShow();
    EXPECT_EQ(back.rgBookingCapture, 1);
    // Switching back to 0 must show the booking entry ribbon again.
    back.rgBookingCapture = 0;
    back.cLetters = true;
    const BooksSettings::SaveResult low = back.bSaveAllClick(env.form, 72);
    EXPECT_FALSE(low.fonts.grid.has_value());  // below 96 dpi the sizes stay
    EXPECT_TRUE(env.form.item(QStringLiteral("ribbonBookingEntry"))->visible);
}

TEST_F(BooksSettingsTest, AReminderTextGoesToTheTemplateFirst)
{
    BooksSettings s(App());
    s.FormShow();
    // Picking reminder 2 loads its text from App().AktBuchhaltung into the editor field.
    s.rgTextePropertiesEditValueChanged(2);
    EXPECT_EQ(s.reTexte, App().AktBuchhaltung.Mahnungen[2].Text);
    // 2001 characters are refused with the length message, and bSaveTextClick returns false.
    s.reTexte = QString(2001, QLatin1Char('x'));
    EXPECT_FALSE(s.bSaveTextClick());
    EXPECT_EQ(env.ui.lastMessage(), kReminderTextLengthMessage);

    s.reTexte = QStringLiteral("Second reminder: please pay now.");
    ASSERT_TRUE(s.bSaveTextClick());
    EXPECT_EQ(App().AktBuchhaltung.Mahnungen[2].Text, QStringLiteral("Second reminder: please pay now."));
    // Books opened afterwards read it from the template.
    App().AktBuchhaltung.Mahnungen[2].Text.clear();
    ReadReminderTexts(App());
    EXPECT_EQ(App().AktBuchhaltung.Mahnungen[2].Text, QStringLiteral("Second reminder: please pay now."));

    // A template that refuses the write leaves the books state as it was.
    {
        Connection t;
        t.open(env.paths.templatePath());
        // Only the template gets this trigger, so the failure that follows can only come from the
        // template write.
        t.exec(QStringLiteral("CREATE TRIGGER no_text BEFORE UPDATE ON ReminderText BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }
    s.reTexte = QStringLiteral("Lost");
    EXPECT_FALSE(s.bSaveTextClick());
    EXPECT_TRUE(env.ui.lastMessage().contains(env.paths.templatePath())) << env.ui.lastMessage().toStdString();
    EXPECT_EQ(App().AktBuchhaltung.Mahnungen[2].Text, QStringLiteral("Second reminder: please pay now."));
}
}  // namespace
