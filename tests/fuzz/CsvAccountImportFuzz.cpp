// Arbitrary bytes as the accounts import's file: the reader, the header of at
// most ten columns, the assignment of the three roles and the reading of every
// data line. Every line is an account, a skipped line or the end of the import,
// and a line that is not an account always says why; nothing may crash.

#include "evaluations/AccountCsvLine.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CsvDocument doc = CsvReader::parse(bytes);
    if (!doc.ok())
        return 0;
    QString error;
    const auto header = CsvHeader::fromDocument(doc, 10, &error);
    if (!header)
        return 0;
    if (header->columnCount() > 10)
        std::abort();
    // The roles take the header's first three names, as a user choosing in order would.
    QStringList chosen;
    for (int role = 0; role < 3; ++role)
        chosen << header->names().value(role);
    const auto columns = header->assign(chosen, &error);
    if (!columns)
        return 0;
    for (std::size_t i = 1; i < doc.records.size(); ++i) {
        if (doc.records[i].blank)
            break;
        const AccountCsvLine l = AccountCsvLine::read(doc.records[i], *columns, chosen);
        if (l.outcome == AccountCsvLine::Outcome::Account) {
            if (l.number < 1 || l.number > 99999 || l.type < 1 || l.type > 4 || l.name.trimmed().isEmpty())
                std::abort();
        } else if (l.message.isEmpty()) {
            std::abort();
        }
        if (l.outcome == AccountCsvLine::Outcome::Abort)
            break;
    }
    return 0;
}
