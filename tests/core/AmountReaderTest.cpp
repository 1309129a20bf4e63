#include "data/AmountReader.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

namespace {

// The separators of a real locale, as the bookings import takes them.
AmountFormat localeFormat(QLocale::Language language, QLocale::Territory territory)
{
    return AmountFormat::ofLocale(QLocale(language, territory));
}

}  // namespace

// Every text either reads as exactly the amount written or is refused with a
// reason; no text is read as another number.
TEST(AmountReader, ReadsExactlyWhatIsWrittenOrRefuses)
{
    const AmountFormat typed = AmountFormat::typed();
    const AmountFormat english = localeFormat(QLocale::English, QLocale::UnitedStates);
    const AmountFormat german = localeFormat(QLocale::German, QLocale::Germany);
    const AmountFormat swiss = localeFormat(QLocale::German, QLocale::Switzerland);
    constexpr std::int64_t refused = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        const AmountFormat& format;
        std::int64_t raw;  // `refused` when the text is no amount
    } cases[] = {
        // The program's own format.
        {"1'234.50", typed, 12345000},
        {"-1\u2019234.50", typed, -12345000},
        {"12,5", typed, 125000},
        {"1'000,50", typed, 10005000},
        {"1,000", typed, 10000},  // a lone comma is the decimal mark
        {"+7", typed, 70000},
        {".5", typed, 5000},
        {"0.0001", typed, 1},
        {"  12.30 ", typed, 123000},
        {"12..5", typed, refused},
        {"1.200.00", typed, refused},
        {"1,2,3", typed, refused},
        {"1,234.50", typed, refused},
        {"1.234,50", typed, refused},
        {"1.00001", typed, refused},
        {"1'2'3", typed, refused},
        {"1'23", typed, refused},
        {"1234'567", typed, refused},
        {"'123", typed, refused},
        {"1 000", typed, refused},
        {"1-2", typed, refused},
        {"--1", typed, refused},
        {"-", typed, refused},
        {"12a", typed, refused},
        {"1e3", typed, refused},
        // A file written under English: "," groups.
        {"1,000", english, 10000000},
        {"1,000.50", english, 10005000},
        {"1,234,567.8", english, 12345678000},
        {"1,2,3.4.5", english, refused},
        {"1.000,50", english, refused},
        {"1,00", english, refused},
        {"1.00001", english, refused},
        // Under German: "." groups, "," is the mark.
        {"1.000", german, 10000000},
        {"1.000,50", german, 10005000},
        {"-0,05", german, -500},
        {"1.200.00", german, refused},
        {"1,000.50", german, refused},
        {"12,,5", german, refused},
        // Under Swiss German: either apostrophe groups.
        {"1'000.50", swiss, 10005000},
        {"1\u2019000.50", swiss, 10005000},
        {"1,000.50", swiss, refused},
        // The edges of the range of amounts.
        {"922'337'203'685'477.5807", typed, Money::MaxRaw},
        {"-922337203685477.5807", typed, -Money::MaxRaw},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const ParsedMoney p = ReadAmount(text, c.format);
        if (c.raw == refused) {
            EXPECT_EQ(p.status, ParsedMoney::Unreadable) << c.text;
            EXPECT_FALSE(p.reason.isEmpty()) << c.text;
        } else {
            ASSERT_EQ(p.status, ParsedMoney::Ok) << c.text << ": " << p.reason.toStdString();
            EXPECT_EQ(p.value.raw(), c.raw) << c.text;
        }
    }
}

TEST(AmountReader, TellsEmptyAndTooLargeApart)
{
    const AmountFormat typed = AmountFormat::typed();
    EXPECT_EQ(ReadAmount(u"  ", typed).status, ParsedMoney::Empty);
    for (const char16_t* big : {u"922337203685477.5808", u"1000000000000000", u"-99999999999999999999999999999999"}) {
        const ParsedMoney p = ReadAmount(big, typed);
        EXPECT_EQ(p.status, ParsedMoney::TooLarge) << QString::fromUtf16(big).toStdString();
        EXPECT_EQ(p.reason, MoneyTooLargeMessage());
    }
    // Leading zeros are digits like any other and never reach the range.
    EXPECT_EQ(ReadAmount(QString(128, QLatin1Char('0')) + QStringLiteral("12.5"), typed).value.raw(), 125000);
}
