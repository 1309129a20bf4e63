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

bool hasLongTables(const QString& html)
{
    const int body = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    for (const HtmlTable& t : topLevelTables(html, std::max(0, body), int(html.size())))
        if (int(t.rows.size()) > kChunkRows)
            return true;
    return false;
}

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

// Lays a report out in pieces and prints it in two passes, so that the layout of
// the whole report is never held at once: the first lays out each piece in turn,
// cuts it into bands and places them on pages, then drops it; the second, now
// that the number of pages is known, lays the pieces out again one after another
// and draws each page as soon as its pieces are there. The plain rows of a long
// table are not laid out as documents at all: they are drawn by the table's
// RowPainter, as bands of their own.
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

    auto layOutText = [&](const QString& piece) {
        auto doc = std::make_unique<ReportDocument>(QString());
        doc->documentLayout()->setPaintDevice(&device);
        doc->setTextWidth(body.width());
        doc->setHtml(head + piece + foot);
        return doc;
    };
    auto tableText = [&](const HtmlTable& t, bool withHead, int from, int to) {
        QString text = t.open;
        if (withHead)
            text += t.head;
        for (int k = from; k < to; ++k)
            text += QStringView(html).mid(t.rows[size_t(k)].first, t.rows[size_t(k)].second);
        return text + QStringLiteral("</table>");
    };

    // The pieces: the text between long tables, and each long table as its
    // header, then its rows in chunks, plain ones drawn and others laid out.
    std::vector<HtmlTable> tables;
    std::vector<RowPainter> painters;
    std::vector<Piece> pieces;
    int nextTable = 0;
    int at = bodyStart;
    std::vector<PlainCell> cells;
    for (HtmlTable& t : topLevelTables(html, bodyStart, bodyEnd)) {
        const int n = int(t.rows.size());
        if (n <= kChunkRows)
            continue;
        const int ti = int(tables.size());
        if (QStringView(html).mid(at, t.start - at).trimmed().size() > 0)
            pieces.push_back({Piece::Text, -1, at, t.start});
        // The columns as the document lays out the first rows, read from its first plain row.
        std::vector<char> plain(size_t(n), 0);
        int columns = -1;
        RowPainter painter;
        for (int r = 0; r < n; ++r) {
            if (!plainRow(QStringView(html).mid(t.rows[size_t(r)].first, t.rows[size_t(r)].second), cells))
                continue;
            if (columns < 0) {
                const auto doc = layOutText(tableText(t, true, 0, std::min(n, std::max(kChunkRows, r + 2))));
                QTextTable* table = nullptr;
                for (auto it = doc->rootFrame()->begin(); !it.atEnd() && !table; ++it)
                    table = qobject_cast<QTextTable*>(it.currentFrame());
                columns = table && painter.measure(*doc, *table, table->format().headerRowCount() + r, cells, &device)
                              ? painter.columns()
                              : 0;
                if (columns == 0)
                    break;
            }
            plain[size_t(r)] = int(cells.size()) == columns;
        }
        // The last row is laid out with the foot of the table.
        plain[size_t(n - 1)] = 0;
        painters.push_back(std::move(painter));
        // The header with the first row, as the document lays them out: the rows
        // drawn after it start where the document would put them.
        pieces.push_back({Piece::Rows, ti, 0, 1, true});
        for (int r = 1; r < n;) {
            const bool drawn = plain[size_t(r)];
            int e = r + 1;
            while (e < n && e - r < kChunkRows && bool(plain[size_t(e)]) == drawn)
                ++e;
            pieces.push_back({drawn ? Piece::Drawn : Piece::Rows, ti, r, e});
            r = e;
        }
        at = t.end;
        tables.push_back(std::move(t));
        (void)nextTable++;
    }
    if (QStringView(html).mid(at, bodyEnd - at).trimmed().size() > 0)
        pieces.push_back({Piece::Text, -1, at, bodyEnd});

    auto layOut = [&](const Piece& piece) {
        if (piece.kind == Piece::Text)
            return layOutText(html.mid(piece.from, piece.to - piece.from));
        // With the row after them, so that the last row reaches down to where the
        // next one starts, not to the foot of the table.
        const HtmlTable& t = tables[size_t(piece.table)];
        return layOutText(tableText(t, true, piece.from, std::min(int(t.rows.size()), piece.to + 1)));
    };
    auto rowCells = [&](const Piece& piece, int r) {
        const HtmlTable& t = tables[size_t(piece.table)];
        plainRow(QStringView(html).mid(t.rows[size_t(r)].first, t.rows[size_t(r)].second), cells);
        return cells;
    };

    // The long tables have band ids 0..n-1, in their order; the text pieces' own tables come after.
    PageBreaker breaker(body.height(), maxPages);
    for (size_t i = 0; i < pieces.size() && !breaker.overLimit(); ++i) {
        const Piece& piece = pieces[i];
        std::vector<Band> bands;
        if (piece.kind == Piece::Drawn) {
            const RowPainter& painter = painters[size_t(piece.table)];
            qreal y = 0;
            for (int r = piece.from; r < piece.to; ++r) {
                const qreal h = painter.height(rowCells(piece, r));
                bands.push_back({int(i), y, y + h, piece.table});
                y += h;
            }
        } else {
            const std::unique_ptr<ReportDocument> doc = layOut(piece);
            bandsOf(*doc, int(i), piece.table, piece.kind == Piece::Rows && !piece.head, nextTable, bands);
            if (piece.kind == Piece::Rows && piece.to < int(tables[size_t(piece.table)].rows.size()) && !bands.empty())
                bands.pop_back();
        }
        breaker.add(std::move(bands));
    }
    breaker.finish();
    if (breaker.overLimit())
        return QStringLiteral("the report has more than %L1 pages").arg(maxPages);
    const std::vector<std::vector<Placement>>& pages = breaker.pages();
    const int pageCount = int(pages.size());

    QPainter p(&device);
    const QString dateText = QStringLiteral("Printed %1").arg(printDate.toString(QStringLiteral("dd.MM.yyyy")));
    // The pieces laid out again; a page draws from the last one or two only.
    std::map<int, std::unique_ptr<ReportDocument>> laidOut;
    // For the drawn pieces: the next row to draw and its top.
    struct Cursor {
        int row;
        qreal y;
    };
    std::map<int, Cursor> cursors;
    for (int i = 0; i < pageCount; ++i) {
        if (i > 0)
            device.newPage();
        const std::vector<Placement>& page = pages[size_t(i)];
        if (!page.empty()) {
            laidOut.erase(laidOut.begin(), laidOut.lower_bound(page.front().doc));
            cursors.erase(cursors.begin(), cursors.lower_bound(page.front().doc));
        }
        for (const Placement& pl : page) {
            const Piece& piece = pieces[size_t(pl.doc)];
            p.save();
            p.translate(0, pl.at - pl.y0);
            const QRectF clip(0, pl.y0, body.width(), pl.y1 - pl.y0);
            p.setClipRect(clip);
            if (piece.kind == Piece::Drawn) {
                const RowPainter& painter = painters[size_t(piece.table)];
                Cursor& c = cursors.try_emplace(pl.doc, Cursor{piece.from, 0}).first->second;
                // Rows in order; a row that runs on past the stretch is drawn again on the next page.
                for (int r = c.row; r < piece.to && c.y < pl.y1; r = c.row) {
                    const std::vector<PlainCell>& rc = rowCells(piece, r);
                    const qreal h = painter.height(rc);
                    if (c.y + h > pl.y0)
                        painter.draw(p, rc, c.y);
                    if (c.y + h > pl.y1 + 1e-6)
                        break;
                    c = {r + 1, c.y + h};
                }
            } else {
                std::unique_ptr<ReportDocument>& doc = laidOut[pl.doc];
                if (!doc)
                    doc = layOut(piece);
                QAbstractTextDocumentLayout::PaintContext ctx;
                ctx.clip = clip;
                doc->documentLayout()->draw(&p, ctx);
            }
            p.restore();
        }
        drawFooter(p, body, mm, footerHeight, dateText, i + 1, pageCount);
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
