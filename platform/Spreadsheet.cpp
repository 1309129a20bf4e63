#include "platform/Spreadsheet.h"

#include <QFileInfo>
#include <algorithm>
#include <xlsxwriter.h>

namespace {
// Sheet names are at most 31 characters without []:*?/\ .
QString sheetNameOf(const QString& name)
{
    QString out;
    for (QChar c : name)
        out += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char(' ') : c;
    out = out.trimmed().left(31);
    return out.isEmpty() ? QStringLiteral("Export") : out;
}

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
    const QByteArray file = path.toUtf8();
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("The file cannot be created.");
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

    std::vector<int> widths(size_t(headers.size()), 8);
    for (int c = 0; c < headers.size(); ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c].toUtf8().constData(), head);
        widths[size_t(c)] = std::max(widths[size_t(c)], int(headers[c].size()) + 2);
    }
    lxw_row_t r = 1;
    for (const SheetRow& row : rows) {
        for (size_t c = 0; c < row.cells.size() && c < widths.size(); ++c) {
            const SheetValue& v = row.cells[c];
            const lxw_col_t col = lxw_col_t(c);
            lxw_format* plain = row.bold ? bold : nullptr;
            if (const auto* s = std::get_if<QString>(&v)) {
                const QString text = c == 0 && row.indent > 0 ? QString(row.indent * 2, QLatin1Char(' ')) + *s : *s;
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
                if (dt->isValid()) {
                    lxw_datetime x{dt->year(), dt->month(), dt->day(), 0, 0, 0};
                    worksheet_write_datetime(ws, r, col, &x, date);
                }
            } else if (const auto* b = std::get_if<bool>(&v)) {
                worksheet_write_boolean(ws, r, col, *b ? 1 : 0, plain);
            }
            widths[c] = std::clamp(std::max(widths[c], widthOf(v) + 2), 8, 60);
        }
        ++r;
    }
    for (size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    worksheet_freeze_panes(ws, 1, 0);
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}
