// Arbitrary bytes as the bookings import's file: the reader, the header, the
// assignment of the six roles and the reading of every data line's fields.
// Whatever the bytes, the reader either refuses the file or yields records, and
// every line is either read or skipped with a message; nothing may crash.

#include "posting/CsvBookingLine.h"

#include <QByteArray>
#include <QLocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CsvDocument doc = CsvReader::parse(bytes);
    if (!doc.ok()) {
        if (!doc.records.empty() || doc.errorLine < 1)
            std::abort();
        return 0;
    }
    QString error;
    const auto names = CsvBookingLine::readHeader(doc, &error);
    if (!names)
        return 0;
    if (names->size() > CsvBookingLine::MaxColumns)
        std::abort();

    // The roles take the header's columns in file order, as a user assigning them
    // one by one would; a short header leaves roles without a column.
    QStringList chosen;
    for (int role = 0; role < CsvBookingLine::RoleCount; ++role)
        chosen << (role < names->size() ? names->at(role) : QString());
    const auto columns = CsvBookingLine::assignRoles(doc, chosen, &error);
    if (!columns)
        return 0;

    static const QLocale swiss(QLocale::German, QLocale::Switzerland);
    const CsvBookingLine::Context context{swiss, QDate(2026, 12, 16), QDate(2026, 1, 1), QDate(2026, 12, 31)};
    CsvBookingLine::Carry carry;
    for (std::size_t i = 1; i < doc.records.size(); ++i) {
        const auto fields = CsvBookingLine::readFields(doc.records[i], *columns, context, carry, &error);
        if (fields && !fields->date.isValid())
            std::abort();
        if (!fields && error.isEmpty())
            std::abort();
    }
    return 0;
}
