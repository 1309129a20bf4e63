// Arbitrary bytes as the text of an amount, read in the program's own format and
// in a locale's: the first byte chooses the format, the rest is the text. Every
// text is read as an amount or refused with a reason; an amount read is exactly
// the one written, so its plain form reads back as the same amount; nothing may crash.

#include "data/AmountReader.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const AmountFormat formats[] = {
        AmountFormat::typed(),
        AmountFormat::withSeparators(QLatin1Char('.'), QLatin1Char(',')),   // English
        AmountFormat::withSeparators(QLatin1Char(','), QLatin1Char('.')),   // German
        AmountFormat::withSeparators(QLatin1Char('.'), QChar(0x2019)),      // Swiss German
        AmountFormat::withSeparators(QLatin1Char(','), QChar(0x202F)),      // French
        AmountFormat::withSeparators(QLatin1Char('.'), QChar()),            // no grouping
    };
    const AmountFormat& format = formats[data[0] % (sizeof formats / sizeof formats[0])];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const ParsedMoney p = ReadAmount(text, format);
    switch (p.status) {
    case ParsedMoney::Empty:
        if (!text.trimmed().isEmpty())
            std::abort();
        break;
    case ParsedMoney::Unreadable:
    case ParsedMoney::TooLarge:
        if (p.reason.isEmpty())
            std::abort();
        break;
    case ParsedMoney::Ok: {
        // The plain form ("-1234.5678") is text of the program's own format.
        const ParsedMoney again = ReadAmount(p.value.toString(4), AmountFormat::typed());
        if (!again.ok() || again.value != p.value)
            std::abort();
        // An amount has at least one digit.
        bool digit = false;
        for (QChar c : text)
            digit = digit || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!digit)
            std::abort();
        break;
    }
    }
    return 0;
}
