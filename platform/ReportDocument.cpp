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
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <deque>
#include <limits>
#include <optional>
#include <map>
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
// table at once. The HTML is cut, as it is written, at the top-level tables that
// have more rows than a chunk; each chunk (with the table's header rows) becomes
// a document of its own, the text between them another, all laid out at the
// page's width. The pieces are then cut into bands that a page never splits (a
// block, a table row) and the bands placed on pages; a table's header rows are
// repeated at the top of every page the table continues on. Neither the whole
// text nor its whole layout is ever held: each piece is dropped once placed.
// Many short tables (hundreds of account cards) cost as much laid out as one
// document: once the text between long tables holds more rows of short tables
// than kReportShortTableRows, every table from that text's start on is cut as
// a long one, its columns read from its first rows.
namespace {
constexpr int kChunkRows = 100;

// The name of the tag at text[i] == '<' (lower case, "/table" for an end tag,
// "!" for a comment) and where it ends. False when it does not end within the
// text: then *after is the text's end.
bool tagAt(QStringView text, qsizetype i, QString* name, qsizetype* after)
{
    const qsizetype size = text.size();
    if (text.mid(i, 4) == QLatin1String("<!--")) {
        const qsizetype e = text.indexOf(QLatin1String("-->"), i + 4);
        *after = e < 0 ? size : e + 3;
        *name = QStringLiteral("!");
        return e >= 0;
    }
    qsizetype j = i + 1;
    while (j < size && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('/')))
        ++j;
    *name = text.mid(i + 1, j - i - 1).toString().toLower();
    QChar quote;
    for (; j < size; ++j) {
        const QChar c = text[j];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            break;
        }
    }
    *after = std::min(size, j + 1);
    return j < size;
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

// ---------------------------------------------------------------- plain rows

// Most rows of a long table are plain: cells of text, nothing but an alignment
// on them. Laying each of them out as rich text is what makes a long report
// slow, so they are drawn here, each cell as the document would lay it out:
// the columns, fonts, paddings and line pitch are read from the document of the
// table's first rows, and each cell's text is broken into lines at its column's
// width as the document breaks it.
struct PlainCell {
    QString text;
    Qt::Alignment align = Qt::AlignLeft;
};

// The text of a cell: runs of white space read as one blank, the entities the
// template's escaping writes are read back.
bool cellText(QStringView raw, QString& out)
{
    out.clear();
    out.reserve(raw.size());
    bool blank = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r')) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        const qsizetype semi = raw.indexOf(QLatin1Char(';'), i);
        if (semi < 0 || semi - i > 8)
            return false;
        const QStringView name = raw.mid(i + 1, semi - i - 1);
        if (name == QLatin1String("amp"))
            out += QLatin1Char('&');
        else if (name == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (name == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (name == QLatin1String("#39"))
            out += QLatin1Char('\'');
        else if (name == QLatin1String("nbsp"))
            out += QChar(0x00A0);
        else
            return false;
        i = semi;
    }
    return true;
}

// The cells of a row "<tr><td>text</td><td align="right">text</td></tr>": no
// attribute on the row, none but align on a cell, no markup in a cell. Any other
// row is laid out by the document.
bool plainRow(QStringView row, std::vector<PlainCell>& cells)
{
    cells.clear();
    static const QRegularExpression rowRe(QStringLiteral("^\\s*<tr>((?:\\s*<td(?:\\s+align=\"(?:left|right|center)\")?>[^<]*</td>)*)\\s*(?:</tr>)?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellRe(QStringLiteral("<td(?:\\s+align=\"(left|right|center)\")?>([^<]*)</td>"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = rowRe.match(row);
    if (!m.hasMatch())
        return false;
    for (auto it = cellRe.globalMatch(m.capturedView(1)); it.hasNext();) {
        const QRegularExpressionMatch c = it.next();
        PlainCell cell;
        const QStringView align = c.capturedView(1);
        if (align.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
            cell.align = Qt::AlignRight;
        else if (align.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
            cell.align = Qt::AlignHCenter;
        if (!cellText(c.capturedView(2), cell.text))
            return false;
        cells.push_back(std::move(cell));
    }
    return !cells.empty();
}

// Draws the plain rows of one table as its document lays out a row of one line.
class RowPainter {
public:
    // Reads the columns from row `row` of the table in doc, a plain row whose
    // cells are those given; false when the table's layout is not one it can follow.
    bool measure(const QTextDocument& doc, const QTextTable& table, int row, const std::vector<PlainCell>& cells,
                 const QPaintDevice* device);
    int columns() const { return int(cols_.size()); }
    // Takes each column's font from fonts when an equal one is there, else adds
    // it: the fonts of hundreds of tables are a few, each then held once.
    void shareFonts(std::vector<QFont>& fonts);
    qreal height(const std::vector<PlainCell>& cells) const;
    void draw(QPainter& p, const std::vector<PlainCell>& cells, qreal top) const;

private:
    struct Column {
        qreal x = 0, top = 0, width = 0;
        QFont font;
        QColor color;
    };
    // Lays the text of a cell out in lines at its column's width; returns the number of lines.
    int layOut(QTextLayout& layout, const PlainCell& cell, const Column& col) const;

    std::vector<Column> cols_;
    qreal pitch_ = 0;  // from the top of a row of one line to the top of the next
    qreal line_ = 0;   // from one line of a cell to the next
};

bool RowPainter::measure(const QTextDocument& doc, const QTextTable& table, int row, const std::vector<PlainCell>& cells,
                         const QPaintDevice* device)
{
    if (row + 1 >= table.rows() || table.columns() != int(cells.size()))
        return false;
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    qreal rowTop = 1e300, nextTop = 1e300;
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(row, c);
        const QTextTableCell next = table.cellAt(row + 1, c);
        if (cell.row() != row || cell.column() != c || cell.rowSpan() != 1 || cell.columnSpan() != 1 || next.row() != row + 1)
            return false;
        rowTop = std::min(rowTop, cellTop(doc, table, cell));
        nextTop = std::min(nextTop, cellTop(doc, table, next));
    }
    int lines = 1;
    cols_.clear();
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(row, c);
        const QTextBlock b = cell.firstCursorPosition().block();
        // One block a cell, nothing but text in it.
        if (cell.lastCursorPosition().block() != b || !b.layout() || b.layout()->lineCount() < 1)
            return false;
        const QTextLayout* tl = b.layout();
        const QRectF r = layout->blockBoundingRect(b);
        Column col;
        col.x = r.left() - tl->boundingRect().left();
        col.top = r.top() - rowTop + tl->lineAt(0).y() - tl->boundingRect().top();
        col.width = tl->lineAt(0).width();
        QTextCharFormat f = b.charFormat();
        if (b.begin() != b.end())
            f = b.begin().fragment().charFormat();
        col.font = QFont(f.font().resolve(doc.defaultFont()), device);
        col.color = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
        if (tl->lineCount() > 1)
            line_ = tl->lineAt(1).y() - tl->lineAt(0).y();
        lines = std::max(lines, tl->lineCount());
        cols_.push_back(col);
    }
    if (line_ <= 0)
        line_ = table.cellAt(row, 0).firstCursorPosition().block().layout()->lineAt(0).height();
    pitch_ = nextTop - rowTop - (lines - 1) * line_;
    return pitch_ > 0;
}

int RowPainter::layOut(QTextLayout& layout, const PlainCell& cell, const Column& col) const
{
    layout.setText(cell.text);
    layout.setFont(col.font);
    QTextOption option(cell.align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    int n = 0;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLeadingIncluded(true);
        l.setLineWidth(col.width);
        l.setPosition(QPointF(0, n * line_));
        ++n;
    }
    layout.endLayout();
    return std::max(1, n);
}

void RowPainter::shareFonts(std::vector<QFont>& fonts)
{
    for (Column& col : cols_) {
        const auto it = std::find(fonts.begin(), fonts.end(), col.font);
        if (it != fonts.end())
            col.font = *it;
        else if (fonts.size() < 32)
            fonts.push_back(col.font);
    }
}

qreal RowPainter::height(const std::vector<PlainCell>& cells) const
{
    int lines = 1;
    for (size_t c = 0; c < cols_.size(); ++c) {
        // A text narrower than its column is one line; only a wider one is broken.
        if (cells[c].text.isEmpty() || QFontMetricsF(cols_[c].font).horizontalAdvance(cells[c].text) <= cols_[c].width)
            continue;
        QTextLayout layout;
        lines = std::max(lines, layOut(layout, cells[c], cols_[c]));
    }
    return pitch_ + (lines - 1) * line_;
}

void RowPainter::draw(QPainter& p, const std::vector<PlainCell>& cells, qreal top) const
{
    for (size_t c = 0; c < cols_.size(); ++c) {
        if (cells[c].text.isEmpty())
            continue;
        QTextLayout layout;
        layOut(layout, cells[c], cols_[c]);
        p.setPen(cols_[c].color);
        layout.draw(&p, QPointF(cols_[c].x, top + cols_[c].top));
    }
}

// Where a stretch of one piece's layout goes: the piece, its stretch, and the
// top of the stretch on the page.
struct Placement {
    int doc;
    qreal y0, y1, at;
};

// The footer of every report page: a rule, the print date on the left and
// "Page n of m" on the right.
void drawFooter(QPainter& p, const QSizeF& body, qreal mm, qreal footerHeight, const QString& dateText, int page, int pages)
{
    static const QFont footerFont = [] {
        QFont f = reportFont();
        f.setPointSizeF(7.5);
        return f;
    }();
    const QRectF foot(0, body.height() + 3 * mm, body.width(), footerHeight - 3 * mm);
    p.setPen(QPen(QColor(120, 120, 120), 0.2 * mm));
    p.drawLine(QPointF(0, foot.top()), QPointF(body.width(), foot.top()));
    p.setPen(QColor(60, 60, 60));
    p.setFont(footerFont);
    p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, dateText);
    p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(page).arg(pages));
}

// One piece of a report in pieces: a stretch of the body's text, or some rows
// of a long table, laid out under the table's header rows or drawn.
struct Piece {
    enum Kind { Text, Rows, Drawn } kind = Text;
    int table = -1;        // the long table of the rows
    int from = 0, to = 0;  // the rows of the table, or the characters of the body
    bool head = false;     // the header rows laid out with the rows print here; else they are only repeated
};

// Places the bands of the pieces on pages. Bands come in piece by piece; only
// the pages (a few stretches each) are kept, never the bands of the whole report.
class PageBreaker {
public:
    PageBreaker(qreal bodyHeight, int maxPages) : height_(bodyHeight), maxPages_(maxPages) {}

    void add(std::vector<Band>&& bands)
    {
        pending_.insert(pending_.end(), std::make_move_iterator(bands.begin()), std::make_move_iterator(bands.end()));
        place(false);
    }
    void finish() { place(true); }
    bool overLimit() const { return int(pages_.size()) > maxPages_; }
    const std::vector<std::vector<Placement>>& pages() const { return pages_; }

private:
    void newPage()
    {
        pages_.emplace_back();
        y_ = 0;
    }
    void put(const Band& b, qreal from, qreal to)
    {
        std::vector<Placement>& page = pages_.back();
        // A stretch that continues the last one of the page joins it, so that a
        // page draws each piece once rather than once a row.
        if (!page.empty() && page.back().doc == b.doc && std::abs(page.back().y1 - from) < 1e-6 &&
            std::abs(page.back().at + (page.back().y1 - page.back().y0) - y_) < 1e-6)
            page.back().y1 = to;
        else
            page.push_back({b.doc, from, to, y_});
        y_ += to - from;
    }
    // A heading that keeps with what follows needs room for it too: the
    // headings after it, a table's header rows and the first row under them.
    // False when the bands that decide it have not come in yet.
    bool needOf(size_t i, bool last, qreal* need) const
    {
        const Band& b = pending_[i];
        *need = b.height();
        if (!b.keepWithNext)
            return true;
        for (size_t j = i + 1; j < pending_.size(); ++j) {
            if (pending_[j].skip)
                continue;
            *need += pending_[j].height();
            if (!pending_[j].header && !pending_[j].keepWithNext)
                return true;
        }
        return last;
    }
    void place(bool last)
    {
        size_t i = 0;
        for (; i < pending_.size() && !overLimit(); ++i) {
            const Band& b = pending_[i];
            qreal need = 0;
            if (!b.skip && !needOf(i, last, &need))
                break;
            // The header rows of each table as the piece that holds its rows shows
            // them: every piece of a long table starts with them.
            if (b.header && b.table >= 0) {
                std::vector<Band>& h = headers_[b.table];
                if (lastHeaderDoc_[b.table] != b.doc) {
                    h.clear();
                    lastHeaderDoc_[b.table] = b.doc;
                }
                h.push_back(b);
            }
            if (b.skip)
                continue;
            if (y_ > 0 && y_ + need > height_) {
                newPage();
                if (b.table >= 0 && !b.header)
                    for (const Band& h : headers_[b.table])
                        put(h, h.y0, h.y1);
            }
            // A band taller than a page runs on over as many pages as it needs.
            qreal from = b.y0;
            while (b.y1 - from > height_ - y_ && height_ - y_ > 0 && b.height() > height_) {
                const qreal to = from + (height_ - y_);
                put(b, from, to);
                from = to;
                newPage();
            }
            put(b, from, b.y1);
        }
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(i));
    }

    qreal height_;
    int maxPages_;
    std::vector<Band> pending_;
    std::vector<std::vector<Placement>> pages_{1};
    qreal y_ = 0;
    std::map<int, std::vector<Band>> headers_;
    std::map<int, int> lastHeaderDoc_;
};

// Lays out a report without long tables as one document, paged by Qt.
QString printWhole(const QString& html, QPagedPaintDevice& device, const QDate& printDate, int maxPages)
{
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
        drawFooter(p, body, mm, footerHeight, dateText, i + 1, pages);
    }
    return QString();
}

// One piece as the cutter hands it on, with what laying it out or drawing it needs.
struct CutPiece {
    Piece piece;
    QString text{};               // a text piece's text, or the table of a piece of rows laid out
    std::vector<QString> rows{};  // the rows of a drawn piece
    bool more = false;            // a piece of rows laid out with the row after its own
    std::unique_ptr<ReportDocument> doc{};  // its text laid out, when the cut had laid it out already
};

// What a cut can only know at the body's end; a second cut that knows it from the
// start cuts as a cut of the whole text would.
struct CutFacts {
    int unclosed = -1;              // the top-level table (by number) the body never closes: plain text
    std::map<int, QString> heads;   // the header sections of tables that came only after their rows
    bool covers(const CutFacts& o) const
    {
        if (o.unclosed >= 0 && o.unclosed != unclosed)
            return false;
        for (const auto& [table, head] : o.heads)
            if (const auto it = heads.find(table); it == heads.end() || it->second != head)
                return false;
        return true;
    }
};

// The long tables' columns, read by the first cut and used again by the second.
struct LongTables {
    std::vector<RowPainter> painters;
    std::vector<int> columns;  // per table: the columns of its plain rows, 0 (or -1) when none are drawn
    std::vector<QFont> fonts;  // the fonts of their columns
};

// Cuts a report's body into pieces as it comes in: the text between long tables,
// and each long table (a top-level table of more than a chunk of rows) as its
// header with its first row, then its other rows in chunks, plain ones drawn and
// others laid out. It holds the text since the end of the last long table, and
// of a long table its rows up to the reading of its columns (a chunk, or up to
// the row after its first plain one), then only the rows of the next piece.
class PieceCutter {
public:
    using LayOut = std::function<std::unique_ptr<ReportDocument>(const QString&)>;
    using Emit = std::function<void(CutPiece&&)>;
    // measure: the columns are read here (the first cut), else taken from tables.
    // shortRows: the rows of short tables a stretch of text may hold and still be
    // laid out as one document.
    PieceCutter(const CutFacts& facts, LongTables& tables, bool measure, int shortRows, LayOut layOut, const QPaintDevice* device,
                Emit onPiece)
        : facts_(facts), tables_(tables), measure_(measure), shortRows_(shortRows), layOut_(std::move(layOut)), device_(device),
          emit_(std::move(onPiece))
    {
    }

    void feed(QStringView text)
    {
        buf_ += text;
        scan(false);
        // What is behind the text still needed goes.
        const qsizetype keep = long_ ? std::min({pos_, rowStart_ >= 0 ? rowStart_ : pos_, inHead_ ? std::max(headStart_, base_) : pos_}) : at_;
        if (keep - base_ > 64 * 1024) {
            buf_.remove(0, keep - base_);
            base_ = keep;
        }
    }
    void finish()
    {
        scan(true);
        const qsizetype end = base_ + buf_.size();
        if (depth_ > 0 && long_) {
            learnt_.unclosed = tableNo_;
            return;
        }
        if (longCount_ > 0 && text(at_, end).trimmed().size() > 0)
            emitPiece({{Piece::Text, -1, int(at_), int(end)}, text(at_, end)});
    }
    bool anyLong() const { return longCount_ > 0; }
    // The whole body, when it has no long table.
    const QString& body() const { return buf_; }
    const CutFacts& learnt() const { return learnt_; }

private:
    QString text(qsizetype from, qsizetype to) const
    {
        from = std::max(from, base_);
        return buf_.mid(from - base_, std::max<qsizetype>(0, to - from));
    }
    void emitPiece(CutPiece&& c) { emit_(std::move(c)); }

    // The tags as the whole text's scan reads them, up to the last one complete.
    void scan(bool atEnd)
    {
        QString tag;
        for (;;) {
            const qsizetype i = buf_.indexOf(QLatin1Char('<'), pos_ - base_);
            if (i < 0) {
                pos_ = base_ + buf_.size();
                return;
            }
            qsizetype after = 0;
            if (!tagAt(buf_, i, &tag, &after) && !atEnd) {
                pos_ = base_ + i;
                return;
            }
            handle(tag, base_ + i, base_ + after);
            pos_ = base_ + after;
            if (rescan_)
                rescan();
        }
    }
    // Reads the text since the last long table again, now that each of its
    // tables is to be cut as a long one: the state is that after a top-level table.
    void rescan()
    {
        rescan_ = false;
        pos_ = at_;
        depth_ = 0;
        rowStart_ = headStart_ = -1;
        inHead_ = false;
        tablesOpened_ = tablesAt_;
        tableNo_ = -1;
        offsets_.clear();
        ignored_ = false;
    }
    void handle(const QString& tag, qsizetype i, qsizetype after)
    {
        if (tag == QLatin1String("table")) {
            if (depth_++ == 0)
                openTable(i, after);
        } else if (tag == QLatin1String("/table")) {
            if (depth_ == 1) {
                closeRow(i);
                closeTable(after);
            }
            depth_ = std::max(0, depth_ - 1);
        } else if (depth_ == 1) {
            if (tag == QLatin1String("tr")) {
                closeRow(i);
                rowStart_ = i;
            } else if (tag == QLatin1String("thead")) {
                closeRow(i);
                inHead_ = true;
                headStart_ = i;
            } else if (tag == QLatin1String("/thead")) {
                setHead(text(headStart_, after));
                inHead_ = false;
                rowStart_ = -1;
            } else if (tag == QLatin1String("tbody") || tag == QLatin1String("/tbody") || tag == QLatin1String("tfoot") ||
                       tag == QLatin1String("/tfoot")) {
                closeRow(i);
            }
        }
    }
    void closeRow(qsizetype at)
    {
        if (rowStart_ >= 0 && !inHead_)
            addRow(rowStart_, at);
        rowStart_ = -1;
    }

    void openTable(qsizetype start, qsizetype after)
    {
        tableNo_ = tablesOpened_++;
        tableStart_ = start;
        open_ = text(start, after);
        head_.clear();
        offsets_.clear();
        ignored_ = tableNo_ == facts_.unclosed;
    }
    void setHead(const QString& head)
    {
        if (long_)
            learnt_.heads[tableNo_] = head;
        else
            head_ = head;
    }
    void addRow(qsizetype from, qsizetype to)
    {
        if (ignored_)
            return;
        if (long_) {
            rows_.push_back(text(from, to));
            flags_.push_back(-1);
            ++count_;
            progress();
            return;
        }
        offsets_.push_back({from, to});
        if (many_ || int(offsets_.size()) > kChunkRows)
            becomeLong();
    }
    void becomeLong()
    {
        if (text(at_, tableStart_).trimmed().size() > 0)
            emitPiece({{Piece::Text, -1, int(at_), int(tableStart_)}, text(at_, tableStart_)});
        long_ = true;
        ti_ = longCount_++;
        if (const auto it = facts_.heads.find(tableNo_); it != facts_.heads.end())
            head_ = it->second;
        for (const auto& [from, to] : offsets_) {
            rows_.push_back(text(from, to));
            flags_.push_back(-1);
        }
        count_ = int(offsets_.size());
        offsets_.clear();
        if (measure_) {
            tables_.painters.emplace_back();
            tables_.columns.push_back(-1);
        } else {
            measured_ = true;
            columns_ = tables_.columns[size_t(ti_)];
        }
        progress();
    }
    void closeTable(qsizetype after)
    {
        if (!long_) {
            // The rows of many short tables since the last long table, laid out
            // as one document, cost what a long table's do, and more: from here
            // on every table of the report is cut as a long one, those of this
            // stretch of text too.
            heldRows_ += int(offsets_.size());
            if (!many_ && heldRows_ > shortRows_)
                many_ = rescan_ = true;
            return;
        }
        ended_ = true;
        progress();
        long_ = ended_ = measured_ = false;
        rows_.clear();
        flags_.clear();
        first_ = next_ = count_ = scanned_ = 0;
        firstPlain_ = columns_ = -1;
        at_ = after;
        tablesAt_ = tablesOpened_;
        heldRows_ = 0;
    }

    QString tableText(int from, int to) const
    {
        QString t = open_ + head_;
        for (int r = from; r < to; ++r)
            t += rows_[size_t(r - first_)];
        return t + QStringLiteral("</table>");
    }
    // Whether a row is drawn, once it is here and it is known whether it is the last.
    bool known(int r) const { return ended_ ? r < count_ : r + 1 < count_; }
    bool drawn(int r)
    {
        // The last row is laid out with the foot of the table.
        if (columns_ <= 0 || (ended_ && r == count_ - 1))
            return false;
        signed char& f = flags_[size_t(r - first_)];
        if (f < 0)
            f = plainRow(rows_[size_t(r - first_)], cells_) && int(cells_.size()) == columns_;
        return f > 0;
    }
    // The columns as the document lays out the first rows, read from its first plain row.
    bool measure()
    {
        for (; firstPlain_ < 0 && scanned_ < count_; ++scanned_)
            if (plainRow(rows_[size_t(scanned_)], cells_))
                firstPlain_ = scanned_;
        if (firstPlain_ < 0) {
            if (!ended_)
                return false;
            columns_ = -1;
        } else {
            // A long table's columns come from a chunk of its rows. Among many short
            // tables each is read from its rows up to the one after its first plain
            // one: laying out all of them would cost what one document does, and
            // with a plain first row these are the rows the piece of its header
            // lays out, so that its header and its rows share their columns.
            const int need = many_ ? firstPlain_ + 2 : std::max(kChunkRows, firstPlain_ + 2);
            if (!ended_ && count_ < need)
                return false;
            plainRow(rows_[size_t(firstPlain_)], cells_);
            measuredText_ = tableText(0, std::min(count_, need));
            measuredDoc_ = layOut_(measuredText_);
            const std::unique_ptr<ReportDocument>& doc = measuredDoc_;
            QTextTable* table = nullptr;
            for (auto it = doc->rootFrame()->begin(); !it.atEnd() && !table; ++it)
                table = qobject_cast<QTextTable*>(it.currentFrame());
            RowPainter& painter = tables_.painters[size_t(ti_)];
            columns_ = table && painter.measure(*doc, *table, table->format().headerRowCount() + firstPlain_, cells_, device_)
                           ? painter.columns()
                           : 0;
            painter.shareFonts(tables_.fonts);
        }
        tables_.columns[size_t(ti_)] = columns_;
        measured_ = true;
        return true;
    }
    // Hands on every piece of the long table whose rows are all here.
    void progress()
    {
        if (!measured_ && !measure())
            return;
        for (;;) {
            if (next_ == 0) {
                // The header with the first row, as the document lays them out: the
                // rows drawn after it start where the document would put them.
                if (!ended_ && count_ < 2)
                    return;
                CutPiece c{{Piece::Rows, ti_, 0, 1, true}, tableText(0, std::min(count_, 2)), {}, count_ > 1};
                // The header piece of a short table is often the very text its columns were read from.
                if (measuredDoc_ && c.text == measuredText_)
                    c.doc = std::move(measuredDoc_);
                measuredDoc_.reset();
                measuredText_.clear();
                emitPiece(std::move(c));
                next_ = 1;
                continue;
            }
            const int r = next_;
            if ((ended_ && r >= count_) || !known(r))
                return;
            const bool draw = drawn(r);
            int e = r + 1;
            for (; !(ended_ && e >= count_) && e - r < kChunkRows; ++e) {
                if (!known(e))
                    return;
                if (drawn(e) != draw)
                    break;
            }
            // A piece laid out takes the row after it, so that its last row reaches
            // down to where the next one starts, not to the foot of the table.
            const bool more = !(ended_ && e >= count_);
            if (more && e >= count_)
                return;
            CutPiece c{{draw ? Piece::Drawn : Piece::Rows, ti_, r, e}};
            if (draw) {
                for (int k = r; k < e; ++k)
                    c.rows.push_back(std::move(rows_[size_t(k - first_)]));
            } else {
                c.text = tableText(r, more ? e + 1 : e);
                c.more = more;
            }
            for (; first_ < e; ++first_) {
                rows_.pop_front();
                flags_.pop_front();
            }
            next_ = e;
            emitPiece(std::move(c));
        }
    }

    const CutFacts& facts_;
    LongTables& tables_;
    bool measure_;
    int shortRows_;
    LayOut layOut_;
    const QPaintDevice* device_;
    Emit emit_;
    CutFacts learnt_;

    // The text from base_ on; the scan has read the tags before pos_.
    QString buf_;
    qsizetype base_ = 0, pos_ = 0;
    qsizetype at_ = 0;     // where the text after the last long table starts
    int tablesAt_ = 0;     // the top-level tables before it
    int heldRows_ = 0;     // the rows of the short tables after it
    bool many_ = false;    // every table is cut as a long one
    bool rescan_ = false;  // the text after at_ is to be read again as such
    int depth_ = 0;
    qsizetype rowStart_ = -1, headStart_ = -1;
    bool inHead_ = false;

    // The top-level table being read.
    int tablesOpened_ = 0, tableNo_ = -1;
    qsizetype tableStart_ = 0;
    QString open_, head_;
    std::vector<std::pair<qsizetype, qsizetype>> offsets_;  // its rows while it is not known to be long
    bool ignored_ = false;

    // The long table being read: its rows from first_ on, the next piece's first row next_.
    bool long_ = false, ended_ = false, measured_ = false;
    int longCount_ = 0, ti_ = -1;
    std::deque<QString> rows_;
    std::deque<signed char> flags_;  // drawn or not, -1 until asked
    int first_ = 0, next_ = 0, count_ = 0, scanned_ = 0, firstPlain_ = -1, columns_ = -1;
    std::vector<PlainCell> cells_;
    QString measuredText_;  // the rows the columns were read from, laid out
    std::unique_ptr<ReportDocument> measuredDoc_;
};

// Lays a report out in pieces and prints it in two passes, so that neither its
// text nor its layout is ever held whole: the first cuts the body into pieces
// as it is written, lays out each piece in turn, cuts it into bands and places
// them on pages, then drops it; the second, now that the number of pages is
// known, has the body written and cut again and draws each page as soon as its
// pieces are there. The plain rows of a long table are not laid out as
// documents at all: they are drawn by the table's RowPainter, as bands of their
// own. A body without long tables, and with few rows in its short ones, is
// laid out whole (printWhole).
// What both passes of printInPieces share: the page's body, the head and end
// that frame every piece, and the cells of the plain row read last.
struct PieceFrame {
    const QString& head;
    const QString& foot;
    QPagedPaintDevice& device;
    qreal mm = 0;
    qreal footerHeight = 0;
    QSizeF body;
    std::vector<PlainCell> cells;

    std::unique_ptr<ReportDocument> layOut(const QString& piece) const
    {
        auto doc = std::make_unique<ReportDocument>(QString());
        doc->documentLayout()->setPaintDevice(&device);
        doc->setTextWidth(body.width());
        doc->setHtml(head + piece + foot);
        return doc;
    }
    const std::vector<PlainCell>& cellsOf(const QString& row)
    {
        plainRow(row, cells);
        return cells;
    }
};

// The bands of one cut piece, for the page breaker of the first pass.
std::vector<Band> pieceBands(PieceFrame& frame, const LongTables& tables, CutPiece&& c, int index, int& nextTable)
{
    std::vector<Band> bands;
    const Piece& piece = c.piece;
    if (piece.kind == Piece::Drawn) {
        const RowPainter& painter = tables.painters[size_t(piece.table)];
        qreal y = 0;
        for (const QString& row : c.rows) {
            const qreal h = painter.height(frame.cellsOf(row));
            bands.push_back({index, y, y + h, piece.table});
            y += h;
        }
    } else {
        const std::unique_ptr<ReportDocument> doc = c.doc ? std::move(c.doc) : frame.layOut(c.text);
        bandsOf(*doc, index, piece.table, piece.kind == Piece::Rows && !piece.head, nextTable, bands);
        if (c.more && !bands.empty())
            bands.pop_back();
    }
    return bands;
}

// A piece that pages still to draw show, laid out when first drawn; for a
// drawn piece the next row to draw and its top.
struct HeldPiece {
    CutPiece cut;
    std::unique_ptr<ReportDocument> doc;
    int row = -1;
    qreal y = 0;
};

// Draws the stretches of the held pieces one page shows.
void drawPlacements(QPainter& p, PieceFrame& frame, const LongTables& tables, const std::vector<Placement>& page,
                    std::map<int, HeldPiece>& held)
{
    for (const Placement& pl : page) {
        HeldPiece& h = held.at(pl.doc);
        const Piece& piece = h.cut.piece;
        p.save();
        p.translate(0, pl.at - pl.y0);
        const QRectF clip(0, pl.y0, frame.body.width(), pl.y1 - pl.y0);
        p.setClipRect(clip);
        if (piece.kind == Piece::Drawn) {
            const RowPainter& painter = tables.painters[size_t(piece.table)];
            if (h.row < 0)
                h.row = piece.from;
            // Rows in order; a row that runs on past the stretch is drawn again on the next page.
            for (int r = h.row; r < piece.to && h.y < pl.y1; r = h.row) {
                const std::vector<PlainCell>& rc = frame.cellsOf(h.cut.rows[size_t(r - piece.from)]);
                const qreal rh = painter.height(rc);
                if (h.y + rh > pl.y0)
                    painter.draw(p, rc, h.y);
                if (h.y + rh > pl.y1 + 1e-6)
                    break;
                h.row = r + 1;
                h.y += rh;
            }
        } else {
            if (!h.doc)
                h.doc = frame.layOut(h.cut.text);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = clip;
            h.doc->documentLayout()->draw(&p, ctx);
        }
        p.restore();
    }
}

// The second pass: has the body written and cut again and draws each page as
// soon as its pieces are there.
void drawPages(const ReportHtml& html, PieceFrame& frame, const CutFacts& facts, LongTables& tables,
               const std::vector<std::vector<Placement>>& pages, int pieceCount, int shortRows, const QDate& printDate)
{
    QPagedPaintDevice& device = frame.device;
    const int pageCount = int(pages.size());
    // The last page each piece shows on, and the last piece each page needs.
    std::vector<int> lastPage(size_t(pieceCount), -1);
    std::vector<int> lastPiece(size_t(pageCount), -1);
    for (int i = 0; i < pageCount; ++i)
        for (const Placement& pl : pages[size_t(i)]) {
            lastPage[size_t(pl.doc)] = i;
            lastPiece[size_t(i)] = std::max(lastPiece[size_t(i)], pl.doc);
        }

    QPainter p(&device);
    const QString dateText = QStringLiteral("Printed %1").arg(printDate.toString(QStringLiteral("dd.MM.yyyy")));
    std::map<int, HeldPiece> held;
    int nextPage = 0;
    auto drawPage = [&](int i) {
        if (i > 0)
            device.newPage();
        drawPlacements(p, frame, tables, pages[size_t(i)], held);
        drawFooter(p, frame.body, frame.mm, frame.footerHeight, dateText, i + 1, pageCount);
    };
    // Draws the pages whose pieces are all there, and drops the pieces no later page shows.
    auto drawReady = [&](int there) {
        while (nextPage < pageCount && lastPiece[size_t(nextPage)] < there) {
            drawPage(nextPage++);
            for (auto it = held.begin(); it != held.end();)
                it = lastPage[size_t(it->first)] < nextPage ? held.erase(it) : std::next(it);
        }
    };
    int index = 0;
    auto layOutText = [&frame](const QString& piece) { return frame.layOut(piece); };
    PieceCutter cut(facts, tables, false, shortRows, layOutText, &device, [&](CutPiece&& c) {
        const int i = index++;
        if (i < pieceCount && lastPage[size_t(i)] >= nextPage)
            held[i].cut = std::move(c);
        drawReady(i + 1);
    });
    drawReady(0);
    html.writeBody([&](QStringView piece) { cut.feed(piece); });
    cut.finish();
    drawReady(std::numeric_limits<int>::max());
}

// Lays a report out in pieces and prints it in two passes, so that neither its
// text nor its layout is ever held whole: the first cuts the body into pieces
// as it is written, lays out each piece in turn, cuts it into bands and places
// them on pages, then drops it; the second, now that the number of pages is
// known, has the body written and cut again and draws each page as soon as its
// pieces are there. The plain rows of a long table are not laid out as
// documents at all: they are drawn by the table's RowPainter, as bands of their
// own. A body without long tables, and with few rows in its short ones, is
// laid out whole (printWhole).
QString printInPieces(const ReportHtml& html, QPagedPaintDevice& device, const QDate& printDate, int maxPages, int shortRows)
{
    const qreal mm = device.logicalDpiY() / 25.4;
    const qreal footerHeight = 9 * mm;
    // The head (with its styles) and the end frame every piece.
    PieceFrame frame{html.head(), html.foot(), device, mm, footerHeight,
                     QSizeF(device.width(), device.height() - footerHeight), {}};
    auto layOutText = [&frame](const QString& piece) { return frame.layOut(piece); };

    // The first pass; cut again when the end of the body told what the start
    // could not know.
    CutFacts facts;
    LongTables tables;
    std::optional<PageBreaker> breaker;
    int pieceCount = 0;
    for (int attempt = 0;; ++attempt) {
        tables = LongTables();
        breaker.emplace(frame.body.height(), maxPages);
        pieceCount = 0;
        // The long tables have band ids 0..n-1, in their order; the text pieces' own tables come after.
        int nextTable = 1 << 24;
        PieceCutter cut(facts, tables, true, shortRows, layOutText, &device, [&](CutPiece&& c) {
            const int index = pieceCount++;
            if (breaker->overLimit())
                return;
            breaker->add(pieceBands(frame, tables, std::move(c), index, nextTable));
        });
        html.writeBody([&](QStringView piece) { cut.feed(piece); });
        cut.finish();
        if (!facts.covers(cut.learnt()) && attempt < 3) {
            const CutFacts learnt = cut.learnt();
            if (learnt.unclosed >= 0)
                facts.unclosed = learnt.unclosed;
            for (const auto& [table, h] : learnt.heads)
                facts.heads[table] = h;
            continue;
        }
        if (!cut.anyLong())
            return printWhole(frame.head + cut.body() + frame.foot, device, printDate, maxPages);
        break;
    }
    breaker->finish();
    if (breaker->overLimit())
        return QStringLiteral("the report has more than %L1 pages").arg(maxPages);
    drawPages(html, frame, facts, tables, breaker->pages(), pieceCount, shortRows, printDate);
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

QString PrintReportPages(const ReportHtml& html, QPagedPaintDevice& device, const QDate& printDate, int maxPages, int shortRows)
{
    try {
        return printInPieces(html, device, printDate, maxPages, shortRows);
    } catch (const ReportError& e) {
        return e.message();
    }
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

bool WriteReportPdf(const ReportHtml& html, const QString& pdfPath, const QDate& printDate, QString* message)
{
    return WritePdfFile(pdfPath, ReportPageLayout(), 300,
                        [&](QPagedPaintDevice& device) { return PrintReportPages(html, device, printDate); }, message);
}
