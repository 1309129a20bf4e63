/*
 * Tests the CSV layer. CsvReader::parse and readFile turn bytes into records, each with the line
 * it starts on, or refuse the whole file with an error that names the line. CsvWriter encodes
 * fields and records that parse back unchanged, and CsvHeader maps chosen role names to header
 * columns. Each test runs one loop over a table of cases and puts the case name in every failure
 * message.
 */
#include "platform/Csv.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records as "field|field" per record, blank lines as "<blank>", for compact tables.
QStringList flatten(const CsvDocument& doc)
{
    // A blank record becomes "<blank>", so it differs from a record with one empty field, which
    // flattens to "".
    QStringList out;
    for (const CsvRecord& r : doc.records)
        out << (r.blank ? QStringLiteral("<blank>") : r.fields.join(QLatin1Char('|')));
    return out;
}

}  // namespace

TEST(CsvReader, ReadsRecordsAsTheyStand)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList records;
        std::vector<int> lines;
    } cases[] = {
        {"CR LF", "a;b\r\nc;d\r\n", {"a|b", "c|d"}, {1, 2}},
        {"LF only", "a;b\nc;d\n", {"a|b", "c|d"}, {1, 2}},
        {"lone CR", "a;b\rc;d", {"a|b", "c|d"}, {1, 2}},
        {"no line end at the end", "a;b\r\nc;d", {"a|b", "c|d"}, {1, 2}},
        {"byte-order mark", "\xEF\xBB\xBF" "Date;Text\r\n", {"Date|Text"}, {1}},
        {"no trimming", " a ; b \r\n", {" a | b "}, {1}},
        {"empty fields", ";;x;\r\n", {"||x|"}, {1}},
        {"blank lines kept with their numbers", "h\r\n\r\nx\r\n\r\n", {"h", "<blank>", "x", "<blank>"}, {1, 2, 3, 4}},
        {"quoted separator and doubled quote", "\"Rent; \"\"May\"\"\";1\r\n", {"Rent; \"May\"|1"}, {1}},
        {"quoted empty field is no blank line", "\"\"\r\n", {""}, {1}},
        {"quoted line break stays in the field", "\"two\r\nlines\";x\r\nnext\r\n", {"two\r\nlines|x", "next"}, {1, 3}},
        {"quote inside an unquoted field is a character", "ab\"c;d\r\n", {"ab\"c|d"}, {1}},
        {"text after a closing quote belongs to the field", "\"ab\"cd;e\r\n", {"abcd|e"}, {1}},
        {"UTF-8 umlauts", "Bäckerei;Müller\r\n", {"Bäckerei|Müller"}, {1}},
        {"empty file", "", {}, {}},
        {"only a byte-order mark", "\xEF\xBB\xBF", {}, {}},
    };
    for (const Case& c : cases) {
        const CsvDocument doc = CsvReader::parse(c.bytes);
        // The ASSERT ends the whole test at the first case that fails to parse, so the later cases
        // do not report on top of it.
        ASSERT_TRUE(doc.ok()) << c.name << ": " << doc.error.toStdString();
        EXPECT_EQ(flatten(doc), c.records) << c.name;
        std::vector<int> lines;
        for (const CsvRecord& r : doc.records)
            lines.push_back(r.line);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(CsvReader, RefusesTheWholeFileNamingTheLine)
{
    // One byte over Csv::MaxLineBytes must be refused and exactly that length accepted, which pins
    // the limit as inclusive.
    const QByteArray longLine(int(Csv::MaxLineBytes) + 1, 'x');
    const QByteArray fullLine(int(Csv::MaxLineBytes), 'x');
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;  // 0: accepted
        const char* words;
    } cases[] = {
        {"Latin-1 byte", "h\r\nok\r\nM\xFCller\r\n", 3, "not UTF-8"},
        {"overlong encoding of '/'", "h\r\n\xC0\xAF\r\n", 2, "not UTF-8"},
        {"encoded surrogate", "\xED\xA0\x80\r\n", 1, "not UTF-8"},
        {"sequence cut by the line end", "h\xC3\r\n\xA4\r\n", 1, "not UTF-8"},
        {"NUL byte", QByteArray("h\r\nx;\0;y\r\n", 9), 2, "NUL"},
        {"quote never closed", "h\r\nok\r\n\"open;\r\nmore\r\n", 3, "never closed"},
        {"line over 64 KiB", "h\r\n" + longLine + "\r\n", 2, "64 KiB"},
        {"line of exactly 64 KiB", "h\r\n" + fullLine + "\r\n", 0, ""},
        {"four-byte character", "\xF0\x9F\x98\x80\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        const CsvDocument doc = CsvReader::parse(c.bytes);
        if (c.line == 0) {
            EXPECT_TRUE(doc.ok()) << c.name << ": " << doc.error.toStdString();
            continue;
        }
        ASSERT_FALSE(doc.ok()) << c.name;
        EXPECT_TRUE(doc.records.empty()) << c.name;
        EXPECT_EQ(doc.errorLine, c.line) << c.name;
        EXPECT_TRUE(doc.error.contains(QString::fromUtf8(c.words))) << c.name << ": " << doc.error.toStdString();
        // The message must carry both the case's key words and the line number, so the user can
        // find the line in the file.
        EXPECT_TRUE(doc.error.contains(QString::number(c.line))) << c.name;
    }
}

TEST(CsvReader, ReadsAFileAndNamesOneItCannotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x;y\r\n1;2\r\n");
    f.close();
    // readFile gives the same records as parse would for the same bytes, and for a file that
    // cannot be opened, an error that names the file.
    EXPECT_EQ(flatten(CsvReader::readFile(path)), (QStringList{"x|y", "1|2"}));
    const CsvDocument missing = CsvReader::readFile(dir.filePath(QStringLiteral("none.csv")));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains(QStringLiteral("none.csv")));
}

TEST(CsvWriter, QuotesOnlyWhenNeededAndReadsBack)
{
    // Only a separator, a quote, LF or CR makes encodeField quote a field, and inner quotes are
    // doubled; spaces and an empty field are written as they stand.
    struct Case {
        QString field;
        QByteArray written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\rhere", "\"cr\rhere\""},
        {" spaced ", " spaced "},
        {"Zürich", "Z\xC3\xBCrich"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvWriter::encodeField(c.field), c.written) << c.field.toStdString();

    // The record {""} must come back as one empty field and not as a blank line, although
    // encodeField gives no bytes for it, so writeRecord cannot write it as a bare line end.
    const QList<QStringList> records = {
        {"DATE", "TEXT", "AMOUNT"},
        {"01.02.2026", "Rent; \"May\"\r\nsecond line", "1200.00"},
        {""},
        {"", "", ""},
    };
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CsvWriter writer(buffer);
    // parse drops the byte-order mark, as the reader's byte-order-mark case shows, so the first
    // record still compares equal.
    EXPECT_TRUE(writer.writeByteOrderMark());
    for (const QStringList& r : records)
        EXPECT_TRUE(writer.writeRecord(r));
    // The last record ends with CR LF too, not only the ones between records.
    EXPECT_TRUE(buffer.data().endsWith("\r\n"));
    const CsvDocument back = CsvReader::parse(buffer.data());
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.records.size(), size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        EXPECT_EQ(back.records[size_t(i)].fields, records[i]) << i;
        EXPECT_FALSE(back.records[size_t(i)].blank) << i;
    }
}

TEST(CsvWriter, ReportsAFailedWrite)
{
    // A buffer opened read-only makes every write fail, and the writer must report this from the
    // call and from ok() afterwards.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    CsvWriter writer(readOnly);
    EXPECT_FALSE(writer.writeRecord({"a"}));
    EXPECT_FALSE(writer.ok());
}

TEST(CsvHeader, LimitsColumnsAndRefusesAmbiguousAssignments)
{
    auto header = [](const QByteArray& bytes, int max, QString* error) {
        return CsvHeader::fromDocument(CsvReader::parse(bytes), max, error);
    };
    QString error;
    // An empty file, or one whose first record is a blank line, gives no header at all.
    EXPECT_FALSE(header("", 11, &error));
    EXPECT_FALSE(header("\r\nx\r\n", 11, &error));
    // Twelve columns exceed the limit of 11, and the error names the count; exactly 11 columns are
    // accepted.
    EXPECT_FALSE(header("1;2;3;4;5;6;7;8;9;10;11;12\r\n", 11, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("12"))) << error.toStdString();
    ASSERT_TRUE(header("1;2;3;4;5;6;7;8;9;10;11\r\n", 11, &error));

    struct Case {
        const char* name;
        QByteArray header;
        QStringList chosen;
        std::vector<int> columns;  // empty: refused
        const char* words;
    } cases[] = {
        {"each role its column", "Datum;Text;Betrag\r\n", {"Betrag", "Datum", "Text"}, {2, 0, 1}, ""},
        {"unassigned and unknown roles", "A;B\r\n", {"", "B", "Z"}, {-1, 1, -1}, ""},
        {"unassigned duplicates do not matter", "A;X;X\r\n", {"A"}, {0}, ""},
        {"one column for two roles", "A;B;C\r\n", {"A", "B", "A"}, {}, "two roles"},
        {"a chosen name occurs twice", "A;B;A\r\n", {"A", "B"}, {}, "more than once"},
    };
    for (const Case& c : cases) {
        // error is reused across the cases; only the refused cases check its words.
        auto h = header(c.header, 11, &error);
        ASSERT_TRUE(h) << c.name;
        auto columns = h->assign(c.chosen, &error);
        if (c.columns.empty()) {
            EXPECT_FALSE(columns) << c.name;
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.words))) << c.name << ": " << error.toStdString();
        } else {
            ASSERT_TRUE(columns) << c.name;
            EXPECT_EQ(*columns, c.columns) << c.name;
        }
    }
}

TEST(CsvRecord, ShortLinesCountMissingFieldsAsEmpty)
{
    // The header has three fields, the second record one and the third four.
    const CsvDocument doc = CsvReader::parse("a;b;c\r\n1\r\n1;2;3;4\r\n");
    ASSERT_EQ(doc.records.size(), 3u);
    // A place past the end, or a negative place, reads as an empty QString rather than failing.
    EXPECT_EQ(doc.records[1].field(2), QString());
    EXPECT_EQ(doc.records[1].field(-1), QString());
    EXPECT_EQ(doc.records[2].field(3), QStringLiteral("4"));
}
