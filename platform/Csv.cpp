/*
 * Reads and writes the program's CSV text. parse strips a UTF-8 byte order mark, then runs
 * checkLines over the whole input and refuses it at the first physical line that is overlong,
 * holds a NUL or is not UTF-8, before any record is split. Records split on Csv::Separator and on
 * CR LF, LF or a lone CR; quoted fields may span lines and double their quotes. CsvHeader takes
 * the first record as column names and maps chosen names to columns. CsvWriter encodes fields back
 * by the same quoting rules and stops writing after the first failed write.
 */
#include "platform/Csv.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>

namespace {

// Texts are translated under the context "Csv".
QString tr(const char* text)
{
    return QCoreApplication::translate("Csv", text);
}

// A document holding only the refusal and the line it concerns; readFile passes 0 where no line
// applies.
CsvDocument refused(const QString& message, int line)
{
    CsvDocument doc;
    doc.error = message;
    doc.errorLine = line;
    return doc;
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Length of the line end at p (CR LF, LF or a lone CR), 0 when there is none.
std::size_t lineEndLength(const char* p, const char* end)
{
    if (p >= end)
        return 0;
    if (*p == '\n')
        return 1;
    if (*p == '\r')
        return (p + 1 < end && p[1] == '\n') ? 2 : 1;
    return 0;
}

// The checks that refuse a file whatever its quoting: every physical line must be
// UTF-8, free of NUL bytes and not overlong.
CsvDocument checkLines(const char* begin, const char* end)
{
    // Lines are counted physically, as parse counts them, so a quoted field spanning lines is
    // checked line by line and a refusal names the same line numbers parse would.
    int line = 1;
    const char* p = begin;
    while (p < end) {
        const char* start = p;
        while (p < end && !isLineEnd(*p))
            ++p;
        const std::size_t length = std::size_t(p - start);
        if (length > Csv::MaxLineBytes)
            return refused(tr("Line %1 of the file is longer than 64 KiB.").arg(line), line);
        for (const char* q = start; q < p; ++q)
            if (*q == '\0')
                return refused(tr("Line %1 of the file holds a NUL character: the file is no text file.").arg(line),
                               line);
        if (!CsvReader::isUtf8(start, length))
            return refused(tr("Line %1 of the file is not UTF-8 text.").arg(line), line);
        p += lineEndLength(p, end);
        ++line;
    }
    return {};
}

}  // namespace

// Besides malformed sequences, refuses overlong forms (below `min`), surrogates and code points
// above 0x10FFFF. Lead bytes 0x80 to 0xBF and 0xF8 and up fall to the final else. Example: C0 80
// decodes to 0, below 0x80, and is refused.
bool CsvReader::isUtf8(const char* bytes, std::size_t length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned cp = 0;
        unsigned min = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // Fewer than `more` bytes follow the lead. Example: lead E2 as the second-to-last byte
        // gives length - i = 2, which is not above more = 2, so the sequence is refused.
        if (length - i <= std::size_t(more))
            return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned char t = s[i + std::size_t(k)];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += std::size_t(more) + 1;
    }
    return true;
}

CsvDocument CsvReader::parse(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        p += 3;

    CsvDocument checked = checkLines(p, end);
    if (!checked.ok())
        return checked;

    CsvDocument doc;
    int line = 1;
    QByteArray quoted;
    while (p < end) {
        CsvRecord record;
        record.line = line;
        // An empty line still becomes a record, marked blank with one empty field, so the line
        // numbers of later records stay right and callers can tell it apart.
        if (isLineEnd(*p)) {
            record.blank = true;
            record.fields.append(QString());
            p += lineEndLength(p, end);
            ++line;
            doc.records.push_back(std::move(record));
            continue;
        }
        // Each pass reads one field. After a separator the loop goes on, so "a,b," at the end of
        // the data gives three fields, the last one empty.
        for (;;) {
            if (p < end && *p == '"') {
                // The refusal names the line where the quote opened, not where the input ran out.
                const int quoteLine = line;
                quoted.clear();
                ++p;
                for (;;) {
                    if (p >= end)
                        return refused(tr("The quoted field that begins in line %1 is never closed.").arg(quoteLine),
                                       quoteLine);
                    if (*p == '"') {
                        if (p + 1 < end && p[1] == '"') {
                            quoted.append('"');
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    // Line ends inside quotes are kept as they stand in the file, and the counter
                    // still advances so the next record's line is its physical line.
                    if (isLineEnd(*p)) {
                        const std::size_t n = lineEndLength(p, end);
                        quoted.append(p, qsizetype(n));
                        p += n;
                        ++line;
                        continue;
                    }
                    quoted.append(*p++);
                }
                // Text after the closing quote belongs to the field as it stands.
                const char* rest = p;
                while (p < end && *p != Csv::Separator && !isLineEnd(*p))
                    ++p;
                quoted.append(rest, qsizetype(p - rest));
                record.fields.append(QString::fromUtf8(quoted));
            } else {
                const char* start = p;
                while (p < end && *p != Csv::Separator && !isLineEnd(*p))
                    ++p;
                record.fields.append(QString::fromUtf8(start, qsizetype(p - start)));
            }
            if (p < end && *p == Csv::Separator) {
                ++p;
                continue;
            }
            // At the end of the data there is no line end to skip; the record simply ends.
            if (p < end) {
                p += lineEndLength(p, end);
                ++line;
            }
            break;
        }
        doc.records.push_back(std::move(record));
    }
    return doc;
}

CsvDocument CsvReader::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(tr("The file %1 cannot be read.").arg(path), 0);
    const QByteArray bytes = file.readAll();
    // A short read counts as unreadable too, so a partly read file is never parsed.
    if (file.error() != QFileDevice::NoError)
        return refused(tr("The file %1 cannot be read.").arg(path), 0);
    return parse(bytes);
}

std::optional<CsvHeader> CsvHeader::fromDocument(const CsvDocument& doc, int maxColumns, QString* error)
{
    auto fail = [&](const QString& message) -> std::optional<CsvHeader> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // A refused document passes on its own message.
    if (!doc.ok())
        return fail(doc.error);
    if (doc.records.empty() || doc.records.front().blank)
        return fail(tr("The file has no header line naming its columns."));
    const CsvRecord& first = doc.records.front();
    // Only the count is checked here. Empty or repeated names are accepted and are refused only in
    // assign, when a role picks them.
    if (first.fields.size() > maxColumns)
        return fail(tr("The header in line %1 names %2 columns; at most %3 can be assigned.")
                        .arg(first.line)
                        .arg(first.fields.size())
                        .arg(maxColumns));
    CsvHeader header;
    header.names_ = first.fields;
    return header;
}

// Result slot i holds the header column of chosenNames[i], or -1 where that name is empty or not
// in the header. Example: header {"Date","Amount"} with chosen {"Amount","","Text"} gives
// {1,-1,-1}.
std::optional<std::vector<int>> CsvHeader::assign(const QStringList& chosenNames, QString* error) const
{
    std::vector<int> columns(std::size_t(chosenNames.size()), -1);
    for (qsizetype role = 0; role < chosenNames.size(); ++role) {
        const QString& name = chosenNames[role];
        if (name.isEmpty())
            continue;
        const qsizetype first = names_.indexOf(name);
        if (first < 0)
            continue;
        // A name found twice is ambiguous, so the whole assignment is refused rather than guessing
        // a column.
        if (names_.indexOf(name, first + 1) >= 0) {
            if (error)
                *error = tr("The header names the column \"%1\" more than once; give each column its own name.")
                             .arg(name);
            return std::nullopt;
        }
        // Two roles naming the same column would read the same data twice, so this is refused.
        for (qsizetype other = 0; other < role; ++other)
            if (columns[std::size_t(other)] == int(first)) {
                if (error)
                    *error = tr("The column \"%1\" is assigned to two roles; give each role its own column.").arg(name);
                return std::nullopt;
            }
        columns[std::size_t(role)] = int(first);
    }
    return columns;
}

CsvWriter::CsvWriter(QIODevice& out) : out_(out) {}

bool CsvWriter::write(const QByteArray& bytes)
{
    // Once a write comes up short, ok_ stays false: later calls write nothing and all return
    // false, so the caller can check once at the end.
    if (ok_ && out_.write(bytes) != bytes.size())
        ok_ = false;
    return ok_;
}

bool CsvWriter::writeByteOrderMark()
{
    return write(QByteArray("\xEF\xBB\xBF"));
}

bool CsvWriter::writeRecord(const QStringList& fields)
{
    return write(encodeRecord(fields));
}

// The check runs on the UTF-8 bytes. Bytes of multibyte characters are all 0x80 or above, so they
// never match the separator, a quote or a line end. Example: a"b is written as "a""b".
QByteArray CsvWriter::encodeField(const QString& field)
{
    const QByteArray utf8 = field.toUtf8();
    bool needsQuotes = false;
    for (char c : utf8)
        if (c == Csv::Separator || c == '"' || isLineEnd(c)) {
            needsQuotes = true;
            break;
        }
    if (!needsQuotes)
        return utf8;
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    for (char c : utf8) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
    return out;
}

QByteArray CsvWriter::encodeRecord(const QStringList& fields)
{
    QByteArray out;
    // A lone empty field is written quoted, so that it does not read back as a blank line.
    if (fields.size() == 1 && fields.front().isEmpty())
        return QByteArray("\"\"\r\n");
    // Fields are joined without a trailing separator, and every record ends in CR LF.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(Csv::Separator);
        out.append(encodeField(fields[i]));
    }
    out.append("\r\n");
    return out;
}
