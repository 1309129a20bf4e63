#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <vector>

class QIODevice;

// The program's one reader and writer of ";"-separated text files (the imports of
// accounts and bookings, the export of "Bookings.csv" and "Accounts.csv").
//
// Format: RFC 4180 with ";" as separator. Files are UTF-8, with or without a
// byte-order mark. A line ends with CR LF, LF or a lone CR. A field that starts
// with a double quote runs to the next lone double quote; "" inside it is one
// quote, and separators and line breaks inside it belong to the field. Fields are
// taken as they stand, never trimmed. The writer quotes a field only when it
// holds ";", a double quote, CR or LF, and ends every line with CR LF.
namespace Csv {
constexpr char Separator = ';';
// Longer physical lines refuse the whole file: no real bank statement or journal
// has them, and a file without line breaks would otherwise be one giant header.
constexpr std::size_t MaxLineBytes = 64 * 1024;
}

// One record of the file: its fields and the line (1-based) on which it starts.
struct CsvRecord {
    int line = 0;
    QStringList fields;
    // The line held nothing at all (not even a quoted empty field).
    bool blank = false;

    // The i-th field, empty when the record has fewer fields: a short line counts
    // its missing fields as empty.
    QString field(int i) const { return i >= 0 && i < fields.size() ? fields[i] : QString(); }
};

// A whole file as read. When the file is refused, `error` says why and names the
// line, `errorLine` holds that line, and `records` is empty: an import writes
// nothing of a refused file.
struct CsvDocument {
    std::vector<CsvRecord> records;
    QString error;
    int errorLine = 0;
    bool ok() const { return error.isEmpty(); }
};

class CsvReader {
public:
    // Reads text already in memory. Refuses the whole text, naming the line, when
    // it is not UTF-8, holds a NUL byte, leaves a quoted field open or has a line
    // longer than Csv::MaxLineBytes.
    static CsvDocument parse(const QByteArray& bytes);
    // Reads a file; a file that cannot be opened or read is refused with its name.
    static CsvDocument readFile(const QString& path);

    // Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
    // nothing beyond U+10FFFF).
    static bool isUtf8(const char* bytes, std::size_t length);
};

// The header of an import file and the columns the user assigned to its roles.
class CsvHeader {
public:
    // The first record's fields; refused with a message when the file has no
    // header or more columns than the import can assign.
    static std::optional<CsvHeader> fromDocument(const CsvDocument& doc, int maxColumns, QString* error);

    const QStringList& names() const { return names_; }
    int columnCount() const { return int(names_.size()); }

    // Column index of each role's chosen name (-1 for a role left unassigned).
    // Refused, with a message, when one column is chosen for two roles or a chosen
    // name occurs twice in the header: either would leave a role empty on every line.
    std::optional<std::vector<int>> assign(const QStringList& chosenNames, QString* error) const;

private:
    QStringList names_;
};

// Writes records to a device. Every write is checked: ok() turns false at the
// first failure and stays so.
class CsvWriter {
public:
    explicit CsvWriter(QIODevice& out);

    // The UTF-8 byte-order mark, for files that begin with one.
    bool writeByteOrderMark();
    bool writeRecord(const QStringList& fields);
    bool ok() const { return ok_; }

    // The field as written: quoted, inner quotes doubled, only when it must be.
    static QByteArray encodeField(const QString& field);
    // One record with its CR LF.
    static QByteArray encodeRecord(const QStringList& fields);

private:
    bool write(const QByteArray& bytes);
    QIODevice& out_;
    bool ok_ = true;
};
