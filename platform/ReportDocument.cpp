#include "platform/ReportDocument.h"

#include "data/FileReplacement.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
QFont reportFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(9);
    // No ligatures, so that the text copied or extracted from a PDF reads as typed.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}
bool keepsWithNext(const QTextBlock& b)
{
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().anchorNames().contains(QStringLiteral("keep-with-next")))
            return true;
    }
    return false;
}

// The block of text at a point of the laid-out document, or an invalid block.
QTextBlock textAt(QTextDocument& doc, const QPointF& p)
{
    const int pos = doc.documentLayout()->hitTest(p, Qt::ExactHit);
    if (pos < 0)
        return {};
    const QTextBlock b = doc.findBlock(pos);
    return b.text().trimmed().isEmpty() ? QTextBlock() : b;
}

// Starts a new page before the heading. A heading in a cell that spans
// columns is left where it is: the layout would skip a whole page there.
void breakBefore(const QTextBlock& heading)
{
    QTextCursor c(heading);
    if (const QTextTable* table = c.currentTable(); table && table->cellAt(c).columnSpan() > 1)
        return;
    QTextBlockFormat f = heading.blockFormat();
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        return;
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.setBlockFormat(f);
}

// A heading a template marks with the anchor "keep-with-next" does not end a
// page: when only headings follow the last row of a page, the first of them
// starts the next page instead.
void keepHeadingsWithNext(QTextDocument& doc, const QSizeF& body, qreal mm)
{
    static const double columns[] = {0.02, 0.12, 0.2, 0.3, 0.45, 0.6, 0.8, 0.95};
    for (int page = 0; page < doc.pageCount(); ++page) {
        const qreal bottom = (page + 1) * body.height();
        QTextBlock last;
        QTextBlock firstHeading;
        // Upwards from the foot of the page to the last line that is no heading.
        for (qreal y = bottom - mm / 2; y > bottom - 40 * mm; y -= mm) {
            QTextBlock found;
            for (double x : columns) {
                found = textAt(doc, QPointF(body.width() * x, y));
                if (found.isValid())
                    break;
            }
            if (!found.isValid() || found == last)
                continue;
            last = found;
            if (!keepsWithNext(found))
                break;
            firstHeading = found;
        }
        if (firstHeading.isValid())
            breakBefore(firstHeading);
    }
}
}  // namespace

// ---------------------------------------------------------------- long tables

// A report whose tables run to thousands of rows is laid out in pieces: Qt's
// layout of one table grows faster than its rows, and it holds the whole laid-out
// table at once. The HTML is cut at the top-level tables that have more rows than
// a chunk; each chunk (with the table's header rows) becomes a document of its
// own, the text between them another, all laid out at the page's width. The
// pieces are then cut into bands that a page never splits (a block, a table row)
// and the bands placed on pages; a table's header rows are repeated at the top of
// every page the table continues on.
namespace {
constexpr int kChunkRows = 100;

struct HtmlTable {
    int start = 0, end = 0;  // the table's text, "<table" to after "</table>"
    QString open;            // its opening tag
    QString head;            // its header section, "" for none
    std::vector<std::pair<int, int>> rows;  // body rows: offset and length
};

// The name of the tag at html[i] == '<' (lower case, "/table" for an end tag) and where it ends.
QString tagAt(const QString& html, int i, int* after)
{
    int j = i + 1;
    if (html.mid(i, 4) == QLatin1String("<!--")) {
        const int e = html.indexOf(QLatin1String("-->"), i + 4);
        *after = e < 0 ? html.size() : e + 3;
        return QStringLiteral("!");
    }
    while (j < html.size() && (html[j].isLetterOrNumber() || html[j] == QLatin1Char('/')))
        ++j;
    const QString name = html.mid(i + 1, j - i - 1).toLower();
    QChar quote;
    for (; j < html.size(); ++j) {
        const QChar c = html[j];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            break;
        }
    }
    *after = std::min(int(html.size()), j + 1);
    return name;
}

// The top-level tables of the body from `from` on, with their rows.
std::vector<HtmlTable> topLevelTables(const QString& html, int from, int to)
{
    std::vector<HtmlTable> out;
    int depth = 0;
    HtmlTable cur;
    int rowStart = -1, headStart = -1;
    bool inHead = false;
    auto closeRow = [&](int at) {
        if (rowStart >= 0 && !inHead)
            cur.rows.push_back({rowStart, at - rowStart});
        rowStart = -1;
    };
    for (int i = html.indexOf(QLatin1Char('<'), from); i >= 0 && i < to; i = html.indexOf(QLatin1Char('<'), i)) {
        int after = i + 1;
        const QString tag = tagAt(html, i, &after);
        if (tag == QLatin1String("table")) {
            if (depth++ == 0) {
                cur = HtmlTable();
                cur.start = i;
                cur.open = html.mid(i, after - i);
            }
        } else if (tag == QLatin1String("/table")) {
            if (depth == 1) {
                closeRow(i);
                cur.end = after;
                out.push_back(std::move(cur));
                cur = HtmlTable();
            }
            depth = std::max(0, depth - 1);
        } else if (depth == 1) {
            if (tag == QLatin1String("tr")) {
                closeRow(i);
                rowStart = i;
            } else if (tag == QLatin1String("thead")) {
                closeRow(i);
                inHead = true;
                headStart = i;
            } else if (tag == QLatin1String("/thead")) {
                cur.head = html.mid(headStart, after - headStart);
                inHead = false;
                rowStart = -1;
            } else if (tag == QLatin1String("tbody") || tag == QLatin1String("/tbody") || tag == QLatin1String("tfoot") ||
                       tag == QLatin1String("/tfoot")) {
                closeRow(i);
            }
        }
        i = after;
    }
    return out;
}

struct Band {
    int doc = 0;
    qreal y0 = 0, y1 = 0;
    int table = -1;       // the table whose row this is, -1 for none
    bool header = false;  // a header row, repeated on the pages the table continues on
    bool skip = false;    // the header of a later chunk: placed only as a repeat
    bool keepWithNext = false;
    qreal height() const { return y1 - y0; }
};

// The top of a table cell's box: its first block less the block's margin, the cell's padding and its border.
qreal cellTop(const QTextDocument& doc, const QTextTable& table, const QTextTableCell& cell)
{
    const QTextBlock b = cell.firstCursorPosition().block();
    const QRectF r = doc.documentLayout()->blockBoundingRect(b);
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    const qreal pad = f.hasProperty(QTextFormat::TableCellTopPadding) ? f.topPadding() : table.format().cellPadding();
    const qreal border = f.hasProperty(QTextFormat::TableCellTopBorder) ? f.topBorder() : 0;
    return r.top() - b.blockFormat().topMargin() - pad - border;
}

// Cuts one laid-out document into bands; tables get ids from nextTable.
void bandsOf(const QTextDocument& doc, int docIndex, int tableId, bool laterChunk, int& nextTable, std::vector<Band>& out)
{
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    std::vector<Band> bands;
    QTextFrame* root = doc.rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            const QRectF fr = layout->frameBoundingRect(f);
            auto* table = qobject_cast<QTextTable*>(f);
            if (!table || table->rows() == 0) {
                bands.push_back({docIndex, fr.top(), fr.bottom()});
                continue;
            }
            const int id = tableId >= 0 ? tableId : nextTable++;
            const int headerRows = table->format().headerRowCount();
            for (int r = 0; r < table->rows(); ++r) {
                qreal top = r == 0 ? fr.top() : 1e300;
                if (r > 0)
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell cell = table->cellAt(r, c);
                        if (cell.row() == r)
                            top = std::min(top, cellTop(doc, *table, cell));
                    }
                if (top > 1e299)
                    continue;  // a row wholly covered by cells spanning from above
                Band b{docIndex, top, top, id, r < headerRows};
                b.skip = b.header && laterChunk;
                // A group heading in a row keeps with the rows that follow it.
                for (int c = 0; c < table->columns() && !b.keepWithNext; ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    const QTextBlock end = cell.lastCursorPosition().block().next();
                    for (QTextBlock blk = cell.firstCursorPosition().block(); blk.isValid() && blk != end; blk = blk.next())
                        if (keepsWithNext(blk)) {
                            b.keepWithNext = true;
                            break;
                        }
                }
                bands.push_back(b);
            }
            // The table ends at its frame's foot.
            bands.push_back({docIndex, fr.bottom(), fr.bottom(), -2});
        } else if (tableId < 0) {
            // A chunk of a long table is its table alone; the empty block after it prints nothing.
            const QTextBlock block = it.currentBlock();
            const QRectF r = layout->blockBoundingRect(block);
            Band b{docIndex, r.top() - block.blockFormat().topMargin(), r.top()};
            b.keepWithNext = keepsWithNext(block);
            bands.push_back(b);
        }
    }
    // Bands follow each other down the page: none starts above the one before.
    for (size_t i = 1; i < bands.size(); ++i)
        bands[i].y0 = std::max(bands[i].y0, bands[i - 1].y0);
    // Each band reaches to the start of the next, so margins and spacing travel with it.
    const qreal end = std::max(layout->documentSize().height(), bands.empty() ? 0.0 : bands.back().y0);
    for (size_t i = 0; i < bands.size(); ++i) {
        bands[i].y1 = i + 1 < bands.size() ? bands[i + 1].y0 : end;
        if (bands[i].table != -2 && bands[i].y1 > bands[i].y0)
            out.push_back(bands[i]);
    }
}

struct Placement {
    int doc;
    qreal y0, y1, at;
};

bool hasLongTables(const QString& html)
{
    const int body = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    for (const HtmlTable& t : topLevelTables(html, std::max(0, body), int(html.size())))
        if (int(t.rows.size()) > kChunkRows)
            return true;
    return false;
}

QString printInPieces(const QString& html, QPagedPaintDevice& device, const QDate& printDate, int maxPages)
{
    // The head (with its styles) and the end frame every piece.
    int bodyOpen = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    int bodyStart = bodyOpen < 0 ? 0 : html.indexOf(QLatin1Char('>'), bodyOpen) + 1;
    int bodyEnd = html.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
    if (bodyEnd < bodyStart)
        bodyEnd = html.size();
    const QString head = html.left(bodyStart);
    const QString foot = html.mid(bodyEnd);

    const qreal mm = device.logicalDpiY() / 25.4;
    const qreal footerHeight = 9 * mm;
    const QSizeF body(device.width(), device.height() - footerHeight);

    std::vector<std::unique_ptr<ReportDocument>> docs;
    std::vector<Band> bands;
    int nextTable = 0;
    auto addPiece = [&](const QString& piece, int tableId, bool laterChunk) {
        auto doc = std::make_unique<ReportDocument>(QString());
        doc->documentLayout()->setPaintDevice(&device);
        doc->setTextWidth(body.width());
        doc->setHtml(head + piece + foot);
        bandsOf(*doc, int(docs.size()), tableId, laterChunk, nextTable, bands);
        docs.push_back(std::move(doc));
    };
    int at = bodyStart;
    for (const HtmlTable& t : topLevelTables(html, bodyStart, bodyEnd)) {
        if (int(t.rows.size()) <= kChunkRows)
            continue;
        if (const QString before = html.mid(at, t.start - at); !before.trimmed().isEmpty())
            addPiece(before, -1, false);
        const int id = nextTable++;
        for (size_t r = 0; r < t.rows.size(); r += kChunkRows) {
            QString piece = t.open + t.head;
            for (size_t k = r; k < std::min(t.rows.size(), r + kChunkRows); ++k)
                piece += QStringView(html).mid(t.rows[k].first, t.rows[k].second);
            addPiece(piece + QStringLiteral("</table>"), id, r > 0);
        }
        at = t.end;
    }
    if (const QString rest = html.mid(at, bodyEnd - at); !rest.trimmed().isEmpty())
        addPiece(rest, -1, false);

    // The header rows of each table, as its first piece shows them.
    QHash<int, std::vector<Band>> headers;
    for (const Band& b : bands)
        if (b.header && !b.skip)
            headers[b.table].push_back(b);

    std::vector<std::vector<Placement>> pages(1);
    qreal y = 0;
    auto newPage = [&] {
        pages.emplace_back();
        y = 0;
    };
    auto put = [&](const Band& b, qreal from, qreal to) {
        pages.back().push_back({b.doc, from, to, y});
        y += to - from;
    };
    int pageLimitHit = 0;
    for (size_t i = 0; i < bands.size() && !pageLimitHit; ++i) {
        const Band& b = bands[i];
        if (b.skip)
            continue;
        // A heading that keeps with what follows needs room for it too: the
        // headings after it, a table's header rows and the first row under them.
        qreal need = b.height();
        if (b.keepWithNext)
            for (size_t j = i + 1; j < bands.size(); ++j) {
                if (bands[j].skip)
                    continue;
                need += bands[j].height();
                if (!bands[j].header && !bands[j].keepWithNext)
                    break;
            }
        if (y > 0 && y + need > body.height()) {
            newPage();
            if (b.table >= 0 && !b.header)
                for (const Band& h : headers.value(b.table))
                    put(h, h.y0, h.y1);
        }
        // A band taller than a page runs on over as many pages as it needs.
        qreal from = b.y0;
        while (b.y1 - from > body.height() - y && body.height() - y > 0 && b.height() > body.height()) {
            const qreal to = from + (body.height() - y);
            put(b, from, to);
            from = to;
            newPage();
        }
        put(b, from, b.y1);
        if (int(pages.size()) > maxPages)
            pageLimitHit = 1;
    }
    const int pageCount = int(pages.size());
    if (pageCount > maxPages)
        return QStringLiteral("the report has more than %L1 pages").arg(maxPages);

    QPainter p(&device);
    QFont footerFont = reportFont();
    footerFont.setPointSizeF(7.5);
    const QString dateText = QStringLiteral("Printed %1").arg(printDate.toString(QStringLiteral("dd.MM.yyyy")));
    for (int i = 0; i < pageCount; ++i) {
        if (i > 0)
            device.newPage();
        for (const Placement& pl : pages[size_t(i)]) {
            p.save();
            p.translate(0, pl.at - pl.y0);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = QRectF(0, pl.y0, body.width(), pl.y1 - pl.y0);
            p.setClipRect(ctx.clip);
            docs[size_t(pl.doc)]->documentLayout()->draw(&p, ctx);
            p.restore();
        }
        const QRectF footRect(0, body.height() + 3 * mm, body.width(), footerHeight - 3 * mm);
        p.setPen(QPen(QColor(120, 120, 120), 0.2 * mm));
        p.drawLine(QPointF(0, footRect.top()), QPointF(body.width(), footRect.top()));
        p.setPen(QColor(60, 60, 60));
        p.setFont(footerFont);
        p.drawText(footRect, Qt::AlignLeft | Qt::AlignVCenter, dateText);
        p.drawText(footRect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(i + 1).arg(pageCount));
    }
    return QString();
}
}  // namespace

ReportDocument::ReportDocument(const QString& html, QObject* parent) : QTextDocument(parent)
{
    setDefaultFont(reportFont());
    setDocumentMargin(0);
    setHtml(html);
}

QVariant ReportDocument::loadResource(int type, const QUrl&)
{
    // Every name gets an answer, and never the named thing: for an image Qt would
    // otherwise open the name itself, as a path relative to the working folder, a
    // file: URL or an absolute path, and embed what it finds in the report. The
    // program ships no pictures for its reports, so a picture prints as one
    // transparent dot and a style sheet as an empty one.
    if (type == QTextDocument::ImageResource) {
        static const QImage nothing = [] {
            QImage dot(1, 1, QImage::Format_ARGB32);
            dot.fill(Qt::transparent);
            return dot;
        }();
        return nothing;
    }
    return QString();
}

QPageLayout ReportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 12), QPageLayout::Millimeter);
}

void SetReportPageLayout(QPagedPaintDevice& device) { device.setPageLayout(ReportPageLayout()); }

QString PrintReportPages(const QString& html, QPagedPaintDevice& device, const QDate& printDate, int maxPages)
{
    if (hasLongTables(html))
        return printInPieces(html, device, printDate, maxPages);
    ReportDocument doc(html);
    doc.documentLayout()->setPaintDevice(&device);
    // Layout again for the device's resolution.
    doc.setHtml(html);

    const qreal mm = device.logicalDpiY() / 25.4;
    const qreal footerHeight = 9 * mm;
    const QSizeF body(device.width(), device.height() - footerHeight);
    doc.setPageSize(body);
    keepHeadingsWithNext(doc, body, mm);
    const int pages = doc.pageCount();
    if (pages > maxPages)
        return QStringLiteral("the report has more than %L1 pages").arg(maxPages);

    QPainter p(&device);
    QFont footerFont = reportFont();
    footerFont.setPointSizeF(7.5);
    const QString dateText = QStringLiteral("Printed %1").arg(printDate.toString(QStringLiteral("dd.MM.yyyy")));
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device.newPage();
        p.save();
        p.translate(0, -i * body.height());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, i * body.height(), body.width(), body.height());
        p.setClipRect(ctx.clip);
        doc.documentLayout()->draw(&p, ctx);
        p.restore();

        const QRectF foot(0, body.height() + 3 * mm, body.width(), footerHeight - 3 * mm);
        p.setPen(QPen(QColor(120, 120, 120), 0.2 * mm));
        p.drawLine(QPointF(0, foot.top()), QPointF(body.width(), foot.top()));
        p.setPen(QColor(60, 60, 60));
        p.setFont(footerFont);
        p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, dateText);
        p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages));
    }
    return QString();
}

bool WritePdfFile(const QString& path, const QPageLayout& layout, int resolution, const PaintPages& paint, QString* message)
{
    FileReplacement out(path);
    if (out.open()) {
        // The writer is gone, and its last bytes written, before the file is committed.
        QPdfWriter writer(&out.device());
        writer.setResolution(resolution);
        writer.setCreator(QStringLiteral("Merovant"));
        writer.setPageLayout(layout);
        if (const QString why = paint(writer); !why.isEmpty())
            out.fail(why);
    }
    if (out.commit())
        return true;
    if (message)
        *message = out.message();
    return false;
}

bool WriteReportPdf(const QString& html, const QString& pdfPath, const QDate& printDate, QString* message)
{
    return WritePdfFile(pdfPath, ReportPageLayout(), 300,
                        [&](QPagedPaintDevice& device) { return PrintReportPages(html, device, printDate); }, message);
}
