/*
 * Tests of the editing widgets and the helpers they rely on. ParseMoney, FormatMoney, ParseDate
 * and FormatDate are run over tables of typed input. Each case is named by SCOPED_TRACE, so a
 * failure shows the input. MoneyEdit and DateEdit are driven by keystrokes, inserts and focus-out
 * events, and their signals are counted with QSignalSpy. AccountCombo is checked with items of its
 * own, with a list kept outside it, and in free-text mode. Skin colours and required marks are
 * checked across all editor kinds, and QtUi's document URLs and message box icons close the file.
 */
#include "platform/ui/AccountCombo.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Formats.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/Skin.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(Formats, MoneyParseAndFormatTable)
{
    // One row of the table: the typed text, the expected cents or nullopt when the input must be
    // refused, and the text FormatMoney shows.
    struct Case {
        const char* typed;
        std::optional<std::int64_t> cents;  // nullopt: no value
        const char* shown;
    };
    const Case cases[] = {
        {"1234.5", 123450, "1'234.50"},
        {"1'234.50", 123450, "1'234.50"},
        {"1\u2019234.50", 123450, "1'234.50"},
        {"-12", -1200, "-12.00"},
        {"12,5", 1250, "12.50"},
        {"1.234,50", std::nullopt, ""},  // another format's grouping: no amount, never a guess
        {"1234567.891", 123456789, "1'234'567.89"},
        {"0.005", 0, "0.00"},       // half to even: 0.005 -> 0.00
        {"-0.001", 0, "0.00"},      // no "-0.00"
        {"999.995", 100000, "1'000.00"},
        {"100", 10000, "100.00"},
        {"", std::nullopt, ""},
        {"   ", std::nullopt, ""},
        {"12a", std::nullopt, ""},
        {"--1", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<Money> m = ParseMoney(QString::fromUtf8(c.typed));
        // Parsed and expected must agree on whether there is a value; an ASSERT here ends the
        // whole test at the first mismatch.
        ASSERT_EQ(m.has_value(), c.cents.has_value());
        if (!m)
            continue;
        EXPECT_EQ(FormatMoney(*m), QString::fromUtf8(c.shown));
        // Compared after rounding, since a parsed amount may hold more than cents: "1234567.891"
        // shows as 1'234'567.89 and rounds to 123456789 cents.
        EXPECT_EQ(m->roundedToCents(), Money::fromCents(*c.cents));
    }
}

TEST(Formats, DateParseTable)
{
    struct Case {
        const char* typed;
        QDate date;
    };
    // Dots, ISO form and surrounding blanks are accepted; a two-digit year 26 reads as 2026 and 99
    // as 1999. A day beyond its month, a missing day or month 13 give a null QDate.
    const Case cases[] = {
        {"31.12.2026", QDate(2026, 12, 31)}, {"1.2.26", QDate(2026, 2, 1)},  {"01.02.99", QDate(1999, 2, 1)},
        {"2026-03-04", QDate(2026, 3, 4)},   {" 5.6.2027 ", QDate(2027, 6, 5)}, {"31.02.2026", QDate()},
        {"", QDate()},                       {"12.2026", QDate()},           {"2026-13-01", QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ParseDate(QString::fromLatin1(c.typed)), c.date);
    }
    // The short forms; a missing year comes from the books' period, here one that
    // runs from July 2025 to June 2026.
    const DatePeriod period{QDate(2025, 7, 1), QDate(2026, 6, 30)};
    // A day and month without a year take the year in which that month falls inside the period:
    // January lands in the later year and August in the earlier. Six digits read as ddmmyy and
    // eight as ddmmyyyy; seven are refused. "29.2." is refused because the February inside this
    // period has no 29th.
    const Case shortForms[] = {
        {"15.1.", QDate(2026, 1, 15)},    {"15.8.", QDate(2025, 8, 15)},   {"3.4", QDate(2026, 4, 3)},
        {"150125", QDate(2025, 1, 15)},   {"15012026", QDate(2026, 1, 15)}, {"1.7.25", QDate(2025, 7, 1)},
        {"31.04.2025", QDate()},          {"310425", QDate()},             {"29.2.", QDate()},
        {"1234567", QDate()},             {"15..", QDate()},
    };
    for (const Case& c : shortForms) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ParseDate(QString::fromLatin1(c.typed), period), c.date);
    }
    // Without a period the year is this year's; a period of one year lends its year.
    EXPECT_EQ(ParseDate(QStringLiteral("2.3.")), QDate(QDate::currentDate().year(), 3, 2));
    EXPECT_EQ(ParseDate(QStringLiteral("2.3."), DatePeriod{QDate(2024, 1, 1), QDate(2024, 12, 31)}), QDate(2024, 3, 2));
    // A null date formats as an empty string.
    EXPECT_EQ(FormatDate(QDate(2026, 1, 5)), QStringLiteral("05.01.2026"));
    EXPECT_EQ(FormatDate(QDate()), QString());
}

TEST(MoneyEdit, RefusesAmountsBeyondTheRangeWithAMessage)
{
    MoneyEdit e;
    // inputRefused is counted so each refusal can be checked.
    QSignalSpy refused(&e, &MoneyEdit::inputRefused);
    // 1'000'000'000'000'000 is one digit too many: the last keystroke is refused,
    // the field keeps the amount it had instead of wrapping to a negative one.
    QTest::keyClicks(&e, QStringLiteral("1000000000000000"));
    EXPECT_EQ(e.text(), QStringLiteral("100000000000000"));
    EXPECT_EQ(e.value(), Money::fromUnits(100000000000000));
    // The refused keystroke emits inputRefused once, and lastRefusal holds the message shown.
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(e.lastRefusal(), MoneyTooLargeMessage());

    // Pasted text too.
    e.clear();
    // A pasted text that is too long is refused whole: the field stays empty and the refusal count
    // goes to 2.
    e.insert(QStringLiteral("99999999999999999999"));
    EXPECT_TRUE(e.text().isEmpty());
    EXPECT_EQ(refused.count(), 2);
    // Grouping marks in pasted text are accepted, and an amount this close to the limit still
    // parses exactly.
    e.insert(QStringLiteral("-922'337'203'685'477.58"));
    EXPECT_EQ(e.value(), -Money::fromRaw(9223372036854775800));
}

TEST(MoneyEdit, TypingSettingClearingAndReformat)
{
    MoneyEdit e;
    QSignalSpy changed(&e, &MoneyEdit::valueChanged);
    EXPECT_TRUE(e.isEmpty());
    // Amounts are right-aligned.
    EXPECT_TRUE(e.alignment() & Qt::AlignRight);

    // setValue formats with grouping and two decimals and emits valueChanged once.
    e.setValue(Money::fromCents(123450));
    EXPECT_EQ(e.text(), QStringLiteral("1'234.50"));
    EXPECT_FALSE(e.isEmpty());
    EXPECT_EQ(changed.count(), 1);
    e.setValue(Money::fromCents(123450));
    EXPECT_EQ(changed.count(), 1) << "the same amount again is no change";

    e.clear();
    // The letter is dropped and the keystrokes before it stay. valueChanged carries the parsed
    // amount while typing, before any reformat.
    QTest::keyClicks(&e, QStringLiteral("-98.7x"));  // the letter is refused
    EXPECT_EQ(e.text(), QStringLiteral("-98.7"));
    EXPECT_EQ(e.value(), -Money::fromCents(9870));
    EXPECT_EQ(changed.last().at(0).value<Money>(), -Money::fromCents(9870));

    // Leaving the field reformats the typed text to two decimals.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&e, &out);
    EXPECT_EQ(e.text(), QStringLiteral("-98.70"));

    // clearValue empties the field; value() then equals a default Money.
    e.clearValue();
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.value(), Money());
    EXPECT_EQ(e.text(), QString());

    e.setReadOnlyLook(true);
    EXPECT_TRUE(e.isReadOnly());
}

TEST(DateEdit, TypedFormsEmptyAndSignal)
{
    DateEdit e;
    QSignalSpy changed(&e, &DateEdit::dateChanged);
    EXPECT_TRUE(e.isEmpty());
    // The date is parsed while typing, not only on leaving the field.
    QTest::keyClicks(&e, QStringLiteral("3.4.26"));
    EXPECT_EQ(e.date(), QDate(2026, 4, 3));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&e, &out);
    EXPECT_EQ(e.text(), QStringLiteral("03.04.2026"));

    e.setDate(QDate(2025, 12, 31));
    EXPECT_EQ(e.text(), QStringLiteral("31.12.2025"));
    e.clear();
    EXPECT_TRUE(e.isEmpty());
    EXPECT_FALSE(e.date().isValid());
    EXPECT_EQ(e.text(), QString());
    // At least three changes: the typed date, setDate and clear. The last one carries an invalid
    // date.
    ASSERT_GE(changed.count(), 3);
    EXPECT_FALSE(changed.last().at(0).toDate().isValid());

    // Text that is no date stays when the user moves on, marked as a missing value.
    QTest::keyClicks(&e, QStringLiteral("31.02.2026"));
    // No date is read from the text, so the field counts as empty while the text stays.
    EXPECT_TRUE(e.isEmpty());
    QApplication::sendEvent(&e, &out);
    EXPECT_EQ(e.text(), QStringLiteral("31.02.2026"));
    EXPECT_TRUE(e.isUnreadable());
    EXPECT_TRUE(IsMarkedRequired(&e));
    // Mended, the mark goes; the missing year comes from the period.
    e.setPeriod(DatePeriod{QDate(2026, 1, 1), QDate(2026, 12, 31)});
    e.selectAll();
    QTest::keyClicks(&e, QStringLiteral("28.2."));
    // Once the text reads as a date, the required mark is removed at once, before focus leaves.
    EXPECT_EQ(e.date(), QDate(2026, 2, 28));
    EXPECT_FALSE(IsMarkedRequired(&e));
    QApplication::sendEvent(&e, &out);
    EXPECT_EQ(e.text(), QStringLiteral("28.02.2026"));
}

// Builds an account with only its number and name set.
KontoPtr konto(int nr, const char* name)
{
    auto k = std::make_shared<TKonto>();
    k->Konto_Nr = nr;
    k->Konto_Name = QString::fromUtf8(name);
    return k;
}

TEST(AccountCombo, SortedItemsAccountsAndChangeSignal)
{
    AccountCombo cb;
    QSignalSpy changed(&cb, &AccountCombo::currentChanged);
    const KontoPtr bank = konto(1020, "Bank");
    cb.addAccount(konto(2000, "Kreditoren"));
    cb.addAccount(bank);
    cb.addAccount(konto(1000, "Kasse"));
    // Items show "number name" and sort as text, so "300 Zins" comes after "2000 Kreditoren".
    cb.addAccount(konto(300, "Zins"));  // text order, as a sorted combo has it
    EXPECT_EQ(cb.currentIndex(), -1) << "filling must not choose an item";
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(cb.count(), 4);
    EXPECT_EQ(cb.itemText(0), QStringLiteral("1000 Kasse"));
    EXPECT_EQ(cb.itemText(1), QStringLiteral("1020 Bank"));
    EXPECT_EQ(cb.itemText(2), QStringLiteral("2000 Kreditoren"));
    EXPECT_EQ(cb.itemText(3), QStringLiteral("300 Zins"));
    EXPECT_EQ(cb.currentAccount(), nullptr);

    cb.setCurrentIndex(cb.indexOfText(QStringLiteral("1020 Bank")));
    EXPECT_EQ(cb.currentAccount(), bank);
    EXPECT_EQ(cb.currentText(), QStringLiteral("1020 Bank"));
    EXPECT_EQ(changed.count(), 1);
    cb.addAccount(konto(1010, "Post"));  // lands above the chosen item: no change of choice
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(cb.currentAccount(), bank);
    // Index -1 clears the choice and counts as a change.
    cb.setCurrentIndex(-1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(cb.currentAccount(), nullptr);
    EXPECT_EQ(cb.currentText(), QString());
    // Text lookup is case-sensitive: "bank" does not match "Bank".
    EXPECT_EQ(cb.indexOfText(QStringLiteral("1020 bank")), -1);

    AccountCombo vat;
    // Unsorted, items keep the order they were added. Items added with plain data have no account,
    // so currentAccount stays null.
    vat.setSorted(false);
    vat.addItem(QStringLiteral("V77"), 7);
    vat.addItem(QStringLiteral("0"));
    EXPECT_EQ(vat.itemText(1), QStringLiteral("0"));
    vat.setCurrentIndex(0);
    EXPECT_EQ(vat.currentData().toInt(), 7);
    EXPECT_EQ(vat.currentAccount(), nullptr);
}

// The entry windows' account lists stay in the entry; the combo reads them from
// there. Choosing by index, by typing the number and by text works as with items
// of its own, and the size does not come from measuring the items.
TEST(AccountCombo, ShowsAListKeptElsewhere)
{
    const KontoPtr bank = konto(1020, "Bank");
    // The combo reads this vector through a pointer. It is declared before the combo, so it is
    // destroyed after it.
    std::vector<PickItem<KontoPtr>> accounts;
    for (const KontoPtr& k : {konto(1000, "Kasse"), bank, konto(2000, "Kreditoren")})
        accounts.push_back({k->reference(), k});
    AccountCombo cb;
    QSignalSpy changed(&cb, &AccountCombo::currentChanged);
    cb.showAccounts(&accounts);
    EXPECT_EQ(cb.currentIndex(), -1) << "showing must not choose an item";
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(cb.count(), 3);
    EXPECT_EQ(cb.itemText(1), QStringLiteral("1020 Bank"));
    EXPECT_EQ(cb.accountAt(2)->Konto_Nr, 2000);
    // Kept to show that the size hint stays the same once the list is very large.
    const QSize small = cb.sizeHint();

    cb.setCurrentIndex(cb.indexOfText(QStringLiteral("1020 Bank")));
    EXPECT_EQ(cb.currentAccount(), bank);
    EXPECT_EQ(cb.currentText(), QStringLiteral("1020 Bank"));
    EXPECT_EQ(changed.count(), 1);
    QTest::keyClicks(&cb, QStringLiteral("2000"));
    EXPECT_EQ(cb.currentText(), QStringLiteral("2000 Kreditoren")) << "typing the number chooses the account";
    EXPECT_EQ(changed.count(), 2);

    // A list that shrinks before the combo hears of it shows nothing beyond its end.
    accounts.pop_back();
    EXPECT_EQ(cb.itemText(2), QString());
    EXPECT_EQ(cb.accountAt(2), nullptr);

    // 100000 items with no account are added to the two that are left, so the combo reports 100002
    // rows once shown again.
    for (int i = 0; i < 100000; ++i)
        accounts.push_back({QStringLiteral("%1 Partner with a rather long name %1").arg(100000 + i), nullptr});
    cb.showAccounts(&accounts);
    EXPECT_EQ(cb.count(), 100002);
    EXPECT_EQ(cb.currentIndex(), -1);
    EXPECT_EQ(cb.sizeHint(), small) << "the size does not come from the items";
    // clearItems empties the combo.
    cb.clearItems();
    EXPECT_EQ(cb.count(), 0);
}

TEST(AccountCombo, FreeTextKeepsSortedListAndTypedText)
{
    AccountCombo cb;
    // In free-text mode the list stays sorted, "Material" before "Rent", and the edit text is kept
    // apart from the chosen index.
    cb.setFreeText(true);
    cb.addItem(QStringLiteral("Rent"));
    cb.addItem(QStringLiteral("Material"));
    EXPECT_EQ(cb.itemText(0), QStringLiteral("Material"));
    EXPECT_EQ(cb.text(), QString());
    cb.setText(QStringLiteral("Something new"));
    EXPECT_EQ(cb.text(), QStringLiteral("Something new"));
    EXPECT_EQ(cb.currentIndex(), -1);
    cb.addItem(QStringLiteral("Zebra"));
    EXPECT_EQ(cb.text(), QStringLiteral("Something new")) << "adding items keeps the typed text";
    cb.setText(QStringLiteral("Rent"));
    // Setting a text that matches an item chooses that item.
    EXPECT_EQ(cb.currentIndex(), cb.indexOfText(QStringLiteral("Rent")));
}

TEST(Skin, ColoursAndRequiredMarks)
{
    // Skin names are case-sensitive: "blue" and an empty name give an invalid colour.
    EXPECT_EQ(SkinColor(QStringLiteral("Blue")), QColor(185, 215, 255));
    EXPECT_EQ(SkinColor(QStringLiteral("Gray")), QColor(192, 192, 192));
    EXPECT_TRUE(SkinColor(QStringLiteral("Light")).isValid());
    EXPECT_FALSE(SkinColor(QStringLiteral("blue")).isValid());
    EXPECT_FALSE(SkinColor(QString()).isValid());

    QWidget page;
    ApplySkin(&page, QStringLiteral("Blue"));
    EXPECT_EQ(page.palette().color(QPalette::Window), QColor(185, 215, 255));
    EXPECT_TRUE(page.autoFillBackground());
    // An unknown skin name leaves the palette applied before.
    ApplySkin(&page, QStringLiteral("Purple"));
    EXPECT_EQ(page.palette().color(QPalette::Window), QColor(185, 215, 255)) << "other names change nothing";

    QLineEdit line;
    QComboBox combo;
    MoneyEdit money;
    DateEdit date;
    AccountCombo account;
    // Each editor kind must take the same marks. Marking sets the Base colour, unmarking restores
    // white, and the disabled Base stays the application's disabled colour in both states.
    for (QWidget* w : std::initializer_list<QWidget*>{&line, &combo, &money, &date, &account}) {
        SCOPED_TRACE(w->metaObject()->className());
        MarkRequired(w, true);
        EXPECT_TRUE(IsMarkedRequired(w));
        EXPECT_EQ(w->palette().color(QPalette::Base), QColor(253, 228, 153));
        MarkRequired(w, false);
        EXPECT_FALSE(IsMarkedRequired(w));
        EXPECT_EQ(w->palette().color(QPalette::Base), QColor(Qt::white));
        // A disabled editor looks disabled, marked or not.
        const QColor disabled = QApplication::palette(w).color(QPalette::Disabled, QPalette::Base);
        EXPECT_NE(disabled, QColor(Qt::white));
        EXPECT_EQ(w->palette().color(QPalette::Disabled, QPalette::Base), disabled);
        MarkRequired(w, true);
        EXPECT_EQ(w->palette().color(QPalette::Disabled, QPalette::Base), disabled);
    }
}

TEST(QtUi, DocumentsOpenAsUrlsNeverThroughAShell)
{
    // http and https texts are kept as they are, as URLs.
    EXPECT_EQ(QtUi::documentUrl(QStringLiteral("https://example.org/a?b=1")), QUrl(QStringLiteral("https://example.org/a?b=1")));
    EXPECT_EQ(QtUi::documentUrl(QStringLiteral("http://example.org")), QUrl(QStringLiteral("http://example.org")));
    // Any other text becomes one local file path, kept whole with its shell punctuation, so it
    // opens as a file and is never split into a command.
    const QUrl file = QtUi::documentUrl(QStringLiteral("/data/Merovant/My; rm -rf ~.pdf"));
    EXPECT_TRUE(file.isLocalFile());
    EXPECT_EQ(file.toLocalFile(), QStringLiteral("/data/Merovant/My; rm -rf ~.pdf"));
}

}  // namespace

TEST(QtUi, RefusalsCarryTheWarningSignMessagesTheInformationSign)
{
    QtUi ui(nullptr, QStringLiteral("Merovant"));
    for (bool warning : {true, false}) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        // The zero timer fires inside the message box's own event loop. It reads the icon and text
        // and then accepts the box so the Show call returns. If no modal box is active nothing is
        // read, and the icon stays NoIcon.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                icon = box->icon();
                text = box->text();
                box->accept();
            }
        });
        if (warning)
            ui.ShowWarning(QStringLiteral("Booking error!"));
        else
            ui.ShowMessage(QStringLiteral("The customizations of the tables have been saved!"));
        EXPECT_EQ(icon, warning ? QMessageBox::Warning : QMessageBox::Information) << text.toStdString();
    }
}
