/*
 * Renders a grid or a model as an HTML table and prints or previews it through a QTextDocument.
 * toHtml assembles the page from head, headerRow and rows; rows walks the model depth first and
 * marks group and detail-header rows with CSS classes. The grid overload reads the model from
 * GridRowsInFull and adds a footer of the grid's sums. previewHtml opens a landscape preview whose
 * paint requests go through PrintPages.
 */
#include "platform/ui/GridPrinter.h"

#include "data/DbMessage.h"
#include "data/NoValue.h"
#include "platform/Ui.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/GridRowsInFull.h"

#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPaintEngine>
#include <QPrinter>
#include <QTextDocument>
#include <QTreeView>

// paint returns an empty string on success and the reason otherwise; the reason is shown to the
// user.
void PrintPages(Ui& ui, QPrinter& printer, const PaintPages& paint)
{
    // The preview paints on a picture engine of its own; only a real print into a
    // file goes through the replacement.
    const QPaintEngine* engine = printer.paintEngine();
    // A PDF target with a file name and a non-picture engine counts as printing into a file;
    // anything else, the preview included, paints on the printer as it is.
    const bool intoFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() && engine
                          && engine->type() != QPaintEngine::Picture;
    if (!intoFile) {
        if (const QString why = paint(printer); !why.isEmpty())
            ui.ShowMessage(QStringLiteral("The report cannot be printed: %1.").arg(why));
        return;
    }
    QString message;
    // The page ranges are read off the printer and set on the PDF device, so a chosen range
    // carries into the file.
    const QPageRanges ranges = printer.pageRanges();
    if (!WritePdfFile(printer.outputFileName(), printer.pageLayout(), printer.resolution(),
                      [&](QPagedPaintDevice& device) {
                          device.setPageRanges(ranges);
                          return paint(device);
                      },
                      &message))
        ui.ShowMessage(message);
}

namespace {
QString esc(const QVariant& v) { return v.toString().toHtmlEscaped(); }

QString alignOf(const QModelIndex& idx)
{
    const int a = idx.data(Qt::TextAlignmentRole).toInt();
    // Right is tested before centre, so a cell asking for both is right-aligned.
    if (a & Qt::AlignRight)
        return QStringLiteral(" align=\"right\"");
    if (a & Qt::AlignHCenter)
        return QStringLiteral(" align=\"center\"");
    return {};
}

ColumnKind kindOf(const QModelIndex& idx) { return ColumnKind(idx.data(GridRole::Kind).toInt()); }

QString cellText(const QModelIndex& idx)
{
    // Check-state cells print a check mark or nothing, whatever their display text.
    const QVariant check = idx.data(Qt::CheckStateRole);
    if (check.isValid())
        return check.toInt() == Qt::Checked ? QStringLiteral("&#10003;") : QString();
    const QString shown = idx.data(Qt::DisplayRole).toString();
    // Paper shows no value as an empty cell: the stored marker, and the 0 that
    // numbers account and key columns hold when they refer to nothing.
    if (IsNoValue(shown.trimmed()))
        return {};
    // Only an exact 0 after trimming is blanked, and only in Integer columns.
    if (kindOf(idx) == ColumnKind::Integer && shown.trimmed() == QLatin1String("0"))
        return {};
    return shown.toHtmlEscaped();
}

// Dates and captions never break inside: a wrapped date reads as two values.
QString noWrap(ColumnKind kind) { return kind == ColumnKind::Date ? QStringLiteral(" style=\"white-space: nowrap\"") : QString(); }

QString head(const QString& title)
{
    // The classes group, detailhead and footer match the class attributes that rows and toHtml put
    // on tr elements.
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><style>"
                          "body { font-family: sans-serif; font-size: 9pt; }"
                          "h2 { font-size: 13pt; }"
                          "th { background: #dde4ee; text-align: left; border-bottom: 1px solid #888; }"
                          "td { border-bottom: 1px solid #ddd; }"
                          "tr.group td { font-weight: bold; background: #eef1f5; }"
                          "tr.detailhead td { font-style: italic; color: #555; }"
                          "tr.footer td { font-weight: bold; border-top: 2px solid #555; }"
                          "</style></head><body><h2>%1</h2>"
                          "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">")
        .arg(title.toHtmlEscaped());
}

// Every row below parent, expanded, with its depth shown by indentation in the first column.
void rows(const QAbstractItemModel& m, const QModelIndex& parent, const std::vector<int>& cols, int depth, QString& out)
{
    for (int r = 0, n = m.rowCount(parent); r < n; ++r) {
        const QModelIndex first = m.index(r, 0, parent);
        QString cls;
        if (first.data(GridRole::IsGroup).toBool())
            cls = QStringLiteral(" class=\"group\"");
        else if (first.data(GridRole::IsDetailHeader).toBool())
            cls = QStringLiteral(" class=\"detailhead\"");
        out += QStringLiteral("<tr%1>").arg(cls);
        for (size_t i = 0; i < cols.size(); ++i) {
            const QModelIndex idx = m.index(r, cols[i], parent);
            // Four non-breaking spaces per level go in the first column, so a row at depth 2
            // starts with eight.
            const QString pad = i == 0 && depth > 0 ? QString(QStringLiteral("&nbsp;")).repeated(depth * 4) : QString();
            out += QStringLiteral("<td%1%2>%3%4</td>").arg(alignOf(idx), noWrap(kindOf(idx)), pad, cellText(idx));
        }
        out += QStringLiteral("</tr>\n");
        // This walk does not fetch, so it prints only the rows the model already holds.
        if (m.hasChildren(first))
            rows(m, first, cols, depth + 1, out);
    }
}

QString headerRow(const QAbstractItemModel& m, const std::vector<int>& cols)
{
    QString out = QStringLiteral("<tr>");
    for (int c : cols) {
        const bool right = m.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
        out += QStringLiteral("<th style=\"white-space: nowrap\"%1>%2</th>")
                   .arg(right ? QStringLiteral(" align=\"right\"") : QString(), esc(m.headerData(c, Qt::Horizontal)));
    }
    return out + QStringLiteral("</tr>\n");
}
}

QString PreviewPrinter::toHtml(const DataGrid& grid, const QString& title)
{
    // Paper takes every row the filter leaves, not only those the view has fetched.
    const GridRowsInFull all(grid);
    const QAbstractItemModel& m = all.model();
    const std::vector<int> cols = grid.visibleColumns();
    QString out = head(title) + headerRow(m, cols);
    rows(m, QModelIndex(), cols, 0, out);
    // The footer row is added only when at least one visible column has a sum. Its cells take the
    // text the grid's footer already holds, so no sum is computed here.
    bool anySum = false;
    QString footer = QStringLiteral("<tr class=\"footer\">");
    const QStringList names = grid.columnNames();
    for (int c : cols) {
        // columnNames is indexed by model column, and value gives an empty name past its end.
        const QString name = names.value(c);
        const bool sum = grid.hasFooterSum(name);
        anySum = anySum || sum;
        footer += QStringLiteral("<td align=\"right\">%1</td>").arg(sum ? grid.footerText(name).toHtmlEscaped() : QString());
    }
    if (anySum)
        out += footer + QStringLiteral("</tr>\n");
    return out + QStringLiteral("</table></body></html>");
}

QString PreviewPrinter::toHtml(const QAbstractItemModel& model, const QString& title)
{
    std::vector<int> cols;
    for (int c = 0; c < model.columnCount(); ++c)
        cols.push_back(c);
    QString out = head(title) + headerRow(model, cols);
    rows(model, QModelIndex(), cols, 0, out);
    return out + QStringLiteral("</table></body></html>");
}

std::unique_ptr<QTextDocument> PreviewPrinter::document(const QString& html)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setHtml(html);
    return doc;
}

int PreviewPrinter::preview(Ui& ui, const DataGrid& grid, const QString& title, QWidget* parent)
{
    QString html;
    try {
        // A DbError while reading all the rows shows its message and returns 0 without opening the
        // preview.
        html = toHtml(grid, title);
    } catch (const DbError& e) {
        // The rows could not all be read: no preview of a part of them.
        ui.ShowMessage(DbErrorText(e));
        return 0;
    }
    return previewHtml(ui, html, parent);
}

int PreviewPrinter::preview(Ui& ui, const QAbstractItemModel& model, const QString& title, QWidget* parent)
{
    // Reads the model as it stands, with no footer and no catch for read errors.
    return previewHtml(ui, toHtml(model, title), parent);
}

int PreviewPrinter::previewHtml(Ui& ui, const QString& html, QWidget* parent)
{
    const auto doc = document(html);
    // doc outlives the dialog, which is declared after it and so destroyed first, so the paint
    // lambda's reference to doc stays valid.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("PrintPreview"));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&](QPrinter* p) {
                         PrintPages(ui, *p, [&](QPagedPaintDevice& device) {
                             doc->print(&device);
                             return QString();
                         });
                     });
    return ui.RunModal(QStringLiteral("PrintPreview"), &dlg);
}
