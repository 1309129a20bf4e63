/*
 * Exports rows to a one-sheet xlsx workbook through libxlsxwriter and checks the written file
 * before it replaces an earlier export. WriteXlsx writes into a FileReplacement's temporary file,
 * formats each cell by its variant type and sizes the columns from their content. After the
 * library closes the workbook, xlsxComplete reads the zip back. Each directory entry must point to
 * a local entry inside the file, and every XML or rels part must end with its root's closing tag.
 * Only then is the temporary file committed.
 */
#include "platform/Spreadsheet.h"

#include "data/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <xlsxwriter.h>
#include <zlib.h>

namespace {
// Sheet names are at most 31 characters without []:*?/\ .
QString sheetNameOf(const QString& name)
{
    // Each forbidden character becomes a space before trimming, so "Saldo [A]" turns into "Saldo
    // A"; a name left empty, as "[]" is, becomes "Export".
    QString out;
    for (QChar c : name)
        out += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char(' ') : c;
    out = out.trimmed().left(31);
    return out.isEmpty() ? QStringLiteral("Export") : out;
}

// These are little-endian reads, as zip fields are stored; each caller keeps the offset inside the
// buffer.
std::uint32_t le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint16_t(p[0] | p[1] << 8);
}

// The first and the last bytes of an entry once inflated; empty when it does not inflate.
struct Ends {
    QByteArray head, tail;
};
// Inflates raw deflate data (negative window bits, so there is no zlib header) in 16 KB steps and
// keeps only the first and last 512 bytes, so a large sheet is never held inflated.
Ends inflatedEnds(const char* data, qsizetype size)
{
    Ends e;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return e;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    char out[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype n = qsizetype(sizeof out - z.avail_out);
        if (e.head.size() < 512)
            e.head.append(out, std::min<qsizetype>(n, 512 - e.head.size()));
        // The tail is rebuilt each step from the previous 512 bytes and the new output, so it
        // holds the stream's last 512 bytes even when a step yields fewer.
        e.tail = (e.tail + QByteArray(out, n)).right(512);
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    // Anything but a reached stream end, such as a truncated or corrupt part, yields empty ends,
    // which xmlComplete rejects.
    return rc == Z_STREAM_END ? e : Ends{};
}

// Whether an XML part ends with the closing tag of its root element.
bool xmlComplete(const Ends& e)
{
    // Skips declarations and comments (a '<' followed by '?' or '!') to the first element tag; for
    // "<?xml ...?><Types xmlns=...>" the root is "Types".
    qsizetype at = 0;
    while ((at = e.head.indexOf('<', at)) >= 0 && at + 1 < e.head.size() && (e.head[at + 1] == '?' || e.head[at + 1] == '!'))
        ++at;
    // If no element tag starts within the first 512 bytes, the part counts as incomplete.
    if (at < 0 || at + 1 >= e.head.size())
        return false;
    qsizetype stop = at + 1;
    while (stop < e.head.size() && !QByteArray(" \t\r\n/>").contains(e.head[stop]))
        ++stop;
    const QByteArray root = e.head.mid(at + 1, stop - at - 1);
    const QByteArray tail = e.tail.trimmed();
    const qsizetype gt = e.head.indexOf('>', stop);
    // A root written as "<Types/>" has no closing tag, so then the tail only has to end with "/>".
    const bool empty = gt > 0 && e.head[gt - 1] == '/';  // a root element without content
    // Trailing whitespace is ignored; otherwise the tail must end with "</Types>" for that root.
    return !root.isEmpty() && (empty ? tail.endsWith("/>") : tail.endsWith("</" + root + ">"));
}

// The library does not notice every write the disk refused: its sheet data goes
// through temporary files whose failed writes it never sees. A complete file ends
// with the zip directory's closing record, and each of its XML parts with a
// closing tag.
bool xlsxComplete(const QString& path)
{
    QFile f(path);
    // Files under 22 bytes cannot hold the closing record, and files over 512 MB are not read
    // back; both count as incomplete.
    if (!f.open(QIODevice::ReadOnly) || f.size() < 22 || f.size() > 512 * 1024 * 1024)
        return false;
    const QByteArray zip = f.readAll();
    // The closing record is looked for only in the last 22 bytes.
    const qsizetype end = zip.size() - 22;
    if (le32(zip, end) != 0x06054b50)
        return false;
    // The entry count and the offset of the first directory entry come from the closing record.
    const int entries = le16(zip, end + 10);
    qsizetype at = qsizetype(le32(zip, end + 16));
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > end || le32(zip, at) != 0x02014b50)
            return false;
        const int method = le16(zip, at + 10);
        const qsizetype packed = qsizetype(le32(zip, at + 20));
        const int nameLen = le16(zip, at + 28);
        const qsizetype local = qsizetype(le32(zip, at + 42));
        const QByteArray name = zip.mid(at + 46, nameLen);
        // Steps to the next directory entry, past the name, extra field and comment.
        at += 46 + nameLen + le16(zip, at + 30) + le16(zip, at + 32);
        if (local + 30 > end || le32(zip, local) != 0x04034b50)
            return false;
        // The data start after the local header's own name and extra field, whose lengths are read
        // here rather than taken from the directory.
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        if (data + packed > end)
            return false;
        // Only XML and relationship parts are checked; other parts need only lie within the file.
        if (!name.endsWith(".xml") && !name.endsWith(".rels"))
            continue;
        // Entries of method 8 are inflated; any other method is read as stored bytes.
        const Ends ends = method == 8 ? inflatedEnds(zip.constData() + data, packed)
                                      : Ends{zip.mid(data, std::min<qsizetype>(packed, 512)), zip.mid(data, packed).right(512)};
        if (!xmlComplete(ends))
            return false;
    }
    // A zip with no entries is not a complete workbook.
    return entries > 0;
}

// This is the estimated column width in characters: text by its length, amounts 14, dates 11,
// anything else 8; WriteXlsx adds 2.
int widthOf(const SheetValue& v)
{
    if (const auto* s = std::get_if<QString>(&v))
        return int(s->size());
    if (std::holds_alternative<Money>(v))
        return 14;
    if (std::holds_alternative<QDate>(v))
        return 11;
    return 8;
}
}  // namespace

QString SpreadsheetFileName(const QString& chosen)
{
    // The suffix is compared case-insensitively: "konten.XLS" becomes "konten.xlsx", "konten.xlsx"
    // stays, and "konten.csv" becomes "konten.csv.xlsx".
    const QFileInfo fi(chosen);
    const QString suffix = fi.suffix().toLower();
    if (suffix == QStringLiteral("xlsx"))
        return chosen;
    if (suffix == QStringLiteral("xls"))
        return chosen.left(chosen.size() - 3) + QStringLiteral("xlsx");
    return chosen + QStringLiteral(".xlsx");
}

bool WriteXlsx(const QString& path, const QString& sheetName, const QStringList& headers, const std::vector<SheetRow>& rows,
               QString* error)
{
    // The library writes straight to the path it gets: it gets a temporary file,
    // which replaces an earlier export only when the library closed it without error.
    FileReplacement out(path);
    if (!out.open()) {
        if (error)
            *error = out.reason();
        return false;
    }
    const QByteArray file = QFile::encodeName(out.temporaryPath());
    // The library's own temporary files go beside the export, onto the same disk.
    QByteArray folder = QFile::encodeName(QFileInfo(out.temporaryPath()).absolutePath());
    // folder lives until the workbook is closed, since tmpdir points into its bytes.
    lxw_workbook_options options{};
    options.tmpdir = folder.data();
    // errno is cleared so that the code passed to fail comes from this call, not from an earlier
    // one.
    errno = 0;
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb) {
        out.fail(QStringLiteral("the file cannot be created"), errno);
        if (error)
            *error = out.reason();
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetNameOf(sheetName).toUtf8().constData());
    lxw_format* head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_bottom(head, LXW_BORDER_THIN);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format* moneyBold = workbook_add_format(wb);
    format_set_num_format(moneyBold, "#,##0.00");
    format_set_bold(moneyBold);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);

    // Each column starts at 8 characters and widens to its header length plus 2; the 60 cap
    // applies only once a cell of that column is seen.
    std::vector<int> widths(size_t(headers.size()), 8);
    for (int c = 0; c < headers.size(); ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c].toUtf8().constData(), head);
        widths[size_t(c)] = std::max(widths[size_t(c)], int(headers[c].size()) + 2);
    }
    lxw_row_t r = 1;
    for (const SheetRow& row : rows) {
        // Cells beyond the header count are dropped.
        for (size_t c = 0; c < row.cells.size() && c < widths.size(); ++c) {
            const SheetValue& v = row.cells[c];
            const lxw_col_t col = lxw_col_t(c);
            lxw_format* plain = row.bold ? bold : nullptr;
            if (const auto* s = std::get_if<QString>(&v)) {
                // Indent applies only to text in the first column, two spaces per level, so indent
                // 2 prefixes four spaces.
                const QString text = c == 0 && row.indent > 0 ? QString(row.indent * 2, QLatin1Char(' ')) + *s : *s;
                // Empty text writes no cell, and neither does an empty variant.
                if (!text.isEmpty())
                    worksheet_write_string(ws, r, col, text.toUtf8().constData(), plain);
            } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
                worksheet_write_number(ws, r, col, double(*i), plain);
            } else if (const auto* d = std::get_if<double>(&v)) {
                worksheet_write_number(ws, r, col, *d, plain);
            } else if (const auto* m = std::get_if<Money>(&v)) {
                // Two decimals exactly as printed; the binary double of a cent
                // amount reads back as the same two decimals.
                worksheet_write_number(ws, r, col, m->roundedToCents().toDouble(), row.bold ? moneyBold : money);
            } else if (const auto* dt = std::get_if<QDate>(&v)) {
                // An invalid date leaves the cell empty; valid dates use the date format even in
                // bold rows.
                if (dt->isValid()) {
                    lxw_datetime x{dt->year(), dt->month(), dt->day(), 0, 0, 0};
                    worksheet_write_datetime(ws, r, col, &x, date);
                }
            } else if (const auto* b = std::get_if<bool>(&v)) {
                worksheet_write_boolean(ws, r, col, *b ? 1 : 0, plain);
            }
            // Every cell, empty ones too, widens its column; an amount gives 16, and the result
            // stays between 8 and 60.
            widths[c] = std::clamp(std::max(widths[c], widthOf(v) + 2), 8, 60);
        }
        ++r;
    }
    for (size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    worksheet_freeze_panes(ws, 1, 0);
    errno = 0;
    const lxw_error rc = workbook_close(wb);
    // The file is read back only when the library reports success; otherwise the library's error
    // text is the reason.
    if (rc != LXW_NO_ERROR)
        out.fail(QString::fromUtf8(lxw_strerror(rc)), errno);
    else if (!xlsxComplete(out.temporaryPath()))
        out.failIncomplete();
    // commit runs on every path after open, so a failure recorded above reaches the caller through
    // its result and reason.
    if (!out.commit()) {
        if (error)
            *error = out.reason();
        return false;
    }
    return true;
}
