/*
 * A two-level tree model of open items: top rows are partners of one side, each with its open
 * items as children. readPage reads a page of partners and readItems then adds the items of
 * exactly those partners; load and reread replace the whole tree through take, while fetchMore,
 * fetchAll, partnerIndex and itemIndex append further pages through append. Partner indexes carry
 * internal id 0 and item indexes their partner's position plus one; partnerPos_ and itemPos_ map
 * numbers to those positions. Footer sums are cached in sums_, filled by one totals query or
 * column by column, and dropped when a row changes or the filters change.
 */
#include "partners/ui/OpenItemTreeModel.h"

#include "data/Db.h"
#include "partners/OpenItemDesk.h"
#include "partners/Partners.h"
#include "platform/IconStore.h"
#include "platform/ui/GridSql.h"
#include "platform/ui/KeyChunks.h"
#include "platform/ui/SqlTableModel.h"

#include <QPixmap>
#include <algorithm>

namespace {
using C = OpenItemTreeModel::Column;
}

// The fourth flag marks columns read from the partner table, the fifth those holding a status
// picture. Column positions are the keys of filters, sort and sums, and they differ by side:
// suppliers get Text1 before the balance, so a customer model has 17 columns and a supplier model
// 18.
OpenItemTreeModel::OpenItemTreeModel(PartnerSide side, GridErrorReporter reportError, QObject* parent)
    : GridViewModel(std::move(reportError), parent), side_(side)
{
    const bool sup = side == PartnerSide::Supplier;
    columns_ = {
        C{QStringLiteral("PartnerNr"), PartnerKindOf(side).numberColumnCaption, ColumnKind::Integer, true, false},
        C{QStringLiteral("Name"), QStringLiteral("NAME"), ColumnKind::Text, true, false},
        C{QStringLiteral("StatusMahnen"), QStringLiteral("REMINDER STATUS"), ColumnKind::Text, true, true},
        C{QStringLiteral("MahnenNach"), QStringLiteral("DAYS TO REMINDER"), ColumnKind::Integer, true, false},
        C{QStringLiteral("SKONTOTAGE"), QStringLiteral("DISCOUNT DAYS"), ColumnKind::Integer, true, false},
        C{QStringLiteral("SKONTOSATZ"), QStringLiteral("DISCOUNT PERCENT"), ColumnKind::Text, true, false},
        C{QStringLiteral("BelegDatum"), QStringLiteral("DATE"), ColumnKind::Date, false, false},
        C{QStringLiteral("Beleg"), sup ? QStringLiteral("DOCUMENT") : QStringLiteral("DOCUMENT NO"), ColumnKind::Text, false, false},
        C{QStringLiteral("Status"), QStringLiteral("STATUS"), ColumnKind::Text, false, true},
    };
    if (sup)
        columns_.push_back(C{QStringLiteral("Text1"), QStringLiteral("TEXT"), ColumnKind::Text, false, false});
    // The balance column's field is named differently in the two item tables.
    columns_.push_back(C{sup ? QStringLiteral("OffenerBetrag") : QStringLiteral("OffenerBasisBetrag"),
                         QStringLiteral("OUTSTANDING BALANCE"), ColumnKind::Money, false, false});
    for (const C& c : {C{QStringLiteral("MahnDatum"), QStringLiteral("REMINDER DATE"), ColumnKind::Date, false, false},
                       C{QStringLiteral("Mahnstufe"), QStringLiteral("REMINDER LEVEL"), ColumnKind::Integer, false, false},
                       C{QStringLiteral("SkontoDatum"), QStringLiteral("DISCOUNT DATE"), ColumnKind::Date, false, false},
                       C{QStringLiteral("MwSt_Konto_Nr"), QStringLiteral("VAT ACCOUNT NO"), ColumnKind::Integer, false, false},
                       C{QStringLiteral("SkontoBetrag"), QStringLiteral("DISCOUNT"), ColumnKind::Money, false, false},
                       C{QStringLiteral("ZahlBetrag"), QStringLiteral("PAYMENT AMOUNT"), ColumnKind::Money, false, false},
                       C{QStringLiteral("RestBetrag"), QStringLiteral("REST"), ColumnKind::Money, false, false}})
        columns_.push_back(c);
}

int OpenItemTreeModel::iconOf(const QByteArray& bytes)
{
    // -1 means no picture; readRow then stores an empty value.
    if (bytes.isEmpty())
        return -1;
    // Ids are cached by bytes, so rows with the same picture share one icon and one text.
    auto it = iconIds_.constFind(bytes);
    if (it != iconIds_.constEnd())
        return *it;
    QPixmap pm;
    pm.loadFromData(bytes);
    icons_.push_back(QIcon(pm));
    // The tooltip and accessible text of the picture are derived from startDir_ and the bytes.
    iconTexts_.push_back(StatusIconText(startDir_, bytes));
    // icons_ and iconTexts_ grow together, so an id is the position in both.
    const int id = int(icons_.size()) - 1;
    iconIds_.insert(bytes, id);
    return id;
}

// Fills only the columns of one level: a partner row has values in the six partner columns and an
// item row in the others; the rest stay invalid, as do null fields.
OpenItemTreeModel::Row OpenItemTreeModel::readRow(const Query& q, bool partner)
{
    Row r;
    r.values.resize(columns_.size());
    for (size_t c = 0; c < columns_.size(); ++c) {
        const Column& col = columns_[c];
        if (col.partner != partner)
            continue;
        if (col.icon) {
            // A picture column stores its icon id, not the bytes.
            const int id = iconOf(q.blob(col.name));
            r.values[c] = id >= 0 ? QVariant(id) : QVariant();
            continue;
        }
        if (q.isNull(col.name))
            continue;
        switch (col.kind) {
        // Amounts are kept as their raw 64-bit integer; data() formats each value by its column's
        // kind.
        case ColumnKind::Money: r.values[c] = QVariant::fromValue<qint64>(q.money(col.name).raw()); break;
        case ColumnKind::Date: r.values[c] = q.date(col.name); break;
        case ColumnKind::Integer: r.values[c] = QVariant::fromValue<qint64>(q.integer(col.name)); break;
        default: r.values[c] = q.text(col.name);
        }
    }
    return r;
}

// Example: qualified, PartnerNr becomes p. plus the partner key column and Beleg becomes i.Beleg;
// unqualified, both are the bare column names.
QString OpenItemTreeModel::columnSql(int c, bool qualified) const
{
    const Column& col = columns_[size_t(c)];
    // The partner's name is the shown one, so that the filter row and the order go by what the row shows.
    if (col.partner && col.name == QLatin1String("Name"))
        return OpenItemPartnerNameSql(qualified ? QStringLiteral("p") : OpenItemTablesOf(side_).partners);
    const QString name = col.name == QLatin1String("PartnerNr") ? OpenItemTablesOf(side_).partnerKey : col.name;
    return qualified ? (col.partner ? QStringLiteral("p.") : QStringLiteral("i.")) + name : name;
}

// Joins the filters on partner columns with AND; each compares the column as shown against a
// parameter named f plus the column position, e.g. f1 for Name. A filter on a picture column
// becomes the constant 0, which no row matches. An empty result means no partner filter.
QString OpenItemTreeModel::partnerWhere(const View& v) const
{
    QStringList parts;
    for (auto it = v.filters.constBegin(); it != v.filters.constEnd(); ++it) {
        const Column& col = columns_[size_t(it.key())];
        if (col.partner)
            parts << (col.icon ? QStringLiteral("0")
                               : GridMatchSql(GridShownSql(columnSql(it.key(), true), col.kind), *it,
                                              QStringLiteral("f%1").arg(it.key())));
    }
    return parts.join(QStringLiteral(" AND "));
}

// The same for item columns, for use inside queries over the items aliased i.
QString OpenItemTreeModel::itemWhere(const View& v) const
{
    QStringList parts;
    for (auto it = v.filters.constBegin(); it != v.filters.constEnd(); ++it) {
        const Column& col = columns_[size_t(it.key())];
        if (!col.partner)
            parts << (col.icon ? QStringLiteral("0")
                               : GridMatchSql(GridShownSql(columnSql(it.key(), true), col.kind), *it,
                                              QStringLiteral("f%1").arg(it.key())));
    }
    return parts.join(QStringLiteral(" AND "));
}

// Binds the values of the chosen levels' filters; the flags must match the WHERE parts placed in
// the query, so every f parameter in the text gets a value and none absent from it is bound.
// Picture filters have no parameter.
void OpenItemTreeModel::bindFilters(Query& q, const View& v, bool partners, bool items) const
{
    for (auto it = v.filters.constBegin(); it != v.filters.constEnd(); ++it) {
        const Column& col = columns_[size_t(it.key())];
        if (!col.icon && (col.partner ? partners : items))
            q.bind(QStringLiteral("f%1").arg(it.key()), GridMatchPattern(*it));
    }
}

OpenItemTreeModel::Page OpenItemTreeModel::readPage(Connection& db, const View& v, int offset, int limit)
{
    const OpenItemTables& t = OpenItemTablesOf(side_);
    QStringList where;
    if (const QString pw = partnerWhere(v); !pw.isEmpty())
        where << pw;
    // With a filter, a partner shows only by an item that matches.
    if (!v.filters.isEmpty()) {
        // With filters only on partner columns, iw is empty and the EXISTS only requires the
        // partner to have at least one item.
        const QString iw = itemWhere(v);
        where << QStringLiteral("EXISTS (SELECT 1 FROM %1 i WHERE i.%2 = p.%2%3)")
                     .arg(t.items, t.partnerKey, iw.isEmpty() ? QString() : QStringLiteral(" AND ") + iw);
    }
    // The partner key always ends the order, so pages cut by LIMIT and OFFSET stay consistent even
    // where the sort column has equal values.
    QString order = QStringLiteral("p.%1").arg(t.partnerKey);
    // Only a partner column sorts the partners; an item or picture column leaves them in key
    // order, and readItems sorts within each partner.
    if (v.sortColumn >= 0 && columns_[size_t(v.sortColumn)].partner && !columns_[size_t(v.sortColumn)].icon)
        order = QLatin1Char('(') + GridSortSql(columnSql(v.sortColumn, true), columns_[size_t(v.sortColumn)].kind) +
                (v.sortOrder == Qt::DescendingOrder ? QStringLiteral(") DESC, ") : QStringLiteral("), ")) + order;
    Query q(db, QStringLiteral("SELECT p.%1 AS PartnerNr, %3 AS Name, p.StatusMahnen, p.MahnenNach, p.SKONTOTAGE, p.SKONTOSATZ FROM %2 p")
                        .arg(t.partnerKey, t.partners, OpenItemPartnerNameSql(QStringLiteral("p"))) +
                    (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))) +
                    QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT :limit OFFSET :offset"));
    // Item filter values are bound only when the EXISTS with the item conditions was added, that
    // is when any filter is set.
    bindFilters(q, v, true, !v.filters.isEmpty());
    q.bind(QStringLiteral("limit"), limit);
    q.bind(QStringLiteral("offset"), offset);
    Page page;
    while (q.next()) {
        PartnerNode n;
        n.row = readRow(q, true);
        // The row key is the partner's number, used by partnerPos_ and the RowKey role.
        n.row.key = q.toInt(QStringLiteral("PartnerNr"));
        page.partners.push_back(std::move(n));
    }
    // Example: with a limit of 100, 37 rows mark the last page, while exactly 100 do not, so one
    // more fetch may come back empty. A negative limit reads to the end and always marks the last
    // page.
    page.last = limit < 0 || int(page.partners.size()) < limit;
    // Each page arrives with its partners' children already read.
    readItems(db, v, page.partners);
    return page;
}

void OpenItemTreeModel::readItems(Connection& db, const View& v, std::vector<PartnerNode>& partners)
{
    const OpenItemTables& t = OpenItemTablesOf(side_);
    // Maps each partner number to its position in this page, for placing each item row.
    QHash<int, int> byKey;
    for (size_t i = 0; i < partners.size(); ++i)
        byKey.insert(partners[i].row.key, int(i));
    // Default item order: newest document date first, OP_Nr breaking ties.
    QString order = QStringLiteral("i.BelegDatum DESC, i.OP_Nr");
    if (v.sortColumn >= 0 && !columns_[size_t(v.sortColumn)].partner && !columns_[size_t(v.sortColumn)].icon)
        order = QLatin1Char('(') + GridSortSql(columnSql(v.sortColumn, true), columns_[size_t(v.sortColumn)].kind) +
                (v.sortOrder == Qt::DescendingOrder ? QStringLiteral(") DESC, i.OP_Nr") : QStringLiteral("), i.OP_Nr"));
    // The same item filters as the EXISTS in readPage, so a partner's children are only its
    // matching items.
    const QString iw = itemWhere(v);
    std::vector<SqlValue> keys;
    keys.reserve(partners.size());
    for (const PartnerNode& p : partners)
        keys.push_back(SqlValue(std::int64_t(p.row.key)));
    // The partner numbers are bound in chunks: marks is the placeholder list of one chunk and
    // bindKeys binds its values.
    forKeyChunks(keys, [&](const QString& marks, const auto& bindKeys) {
        // Ordering by partner key first keeps one partner's rows together, and within them the
        // view's item order applies, so each items vector is filled in shown order.
        Query q(db, QStringLiteral("SELECT * FROM %1 i WHERE i.%2 IN (%3)").arg(t.items, t.partnerKey, marks) +
                        (iw.isEmpty() ? QString() : QStringLiteral(" AND ") + iw) + QStringLiteral(" ORDER BY i.%1, ").arg(t.partnerKey) +
                        order);
        bindKeys(q);
        // Only the item filters are bound, since this query has no partner conditions.
        bindFilters(q, v, false, true);
        while (q.next()) {
            const auto pos = byKey.constFind(q.toInt(t.partnerKey));
            // An item whose partner is not on this page is skipped.
            if (pos == byKey.constEnd())
                continue;
            Row r = readRow(q, false);
            r.key = q.toInt(QStringLiteral("OP_Nr"));
            partners[size_t(*pos)].items.push_back(std::move(r));
        }
    });
}

// Counts the items that belong to a partner in the partner table, without the view's filters; load
// uses it when no totals were read.
int OpenItemTreeModel::countItems(Connection& db) const
{
    const OpenItemTables& t = OpenItemTablesOf(side_);
    return int(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IN (SELECT %2 FROM %3)")
                             .arg(t.items, t.partnerKey, t.partners))
                   .toVariant()
                   .toLongLong());
}

// Replaces the whole tree with one page: positions are rebuilt from scratch and the footer sums
// dropped; reread puts the sums back when the filters stay the same.
void OpenItemTreeModel::take(Page&& page, int items, const View& v)
{
    partners_.clear();
    partnerPos_.clear();
    itemPos_.clear();
    sums_.clear();
    sumsRead_ = false;
    view_ = v;
    itemCount_ = items;
    last_ = page.last;
    for (PartnerNode& n : page.partners) {
        const int pos = int(partners_.size());
        partnerPos_.insert(n.row.key, pos);
        for (int r = 0; r < int(n.items.size()); ++r)
            itemPos_.insert(n.items[size_t(r)].key, {pos, r});
        partners_.push_back(std::move(n));
    }
}

void OpenItemTreeModel::load(Connection& db)
{
    const View v = wantedView();
    {
        // While announcing_ is set, canFetchMore, fetchAll and partnerIndex fetch nothing, so no
        // page is appended while the tree is being replaced.
        const Announcing announcing(announcing_);
        // The first function reads from the database and the second installs what it returned.
        readThenReset(
            [&] {
                // Unfiltered, the count of every item comes with the footer's sums.
                std::optional<Totals> totals;
                if (v.filters.isEmpty()) {
                    try {
                        // One query gives both the count and the sums; after an overflow, totals
                        // stay empty, the count comes from countItems, and columnSum later tries
                        // each column on its own.
                        totals = readTotals(db, v);
                    } catch (const DbError& e) {
                        // A sum beyond any amount: the footer reports it, the rows still show.
                        if (!GridSumOverflowed(e))
                            throw;
                    }
                }
                // Filtered, the count comes from countItems and covers every item of an existing
                // partner, not only the matching ones.
                const int items = totals ? totals->count : countItems(db);
                return std::tuple{readPage(db, v, 0, PageSize), items, std::move(totals)};
            },
            [&](std::tuple<Page, int, std::optional<Totals>>&& read) {
                // db_ is set only here, once a load has read its data; until then reread only
                // stores the view and fetching reads nothing.
                db_ = &db;
                deferred_.reset();
                take(std::move(std::get<0>(read)), std::get<1>(read), v);
                if (const auto& totals = std::get<2>(read)) {
                    sums_ = totals->sums;
                    sumsRead_ = true;
                }
            });
    }
    // Runs after the guarded block, once announcing_ has been reset.
    runDeferred();
}

void OpenItemTreeModel::reread(const View& v)
{
    // Before any load, the view is only remembered.
    if (!db_) {
        view_ = v;
        return;
    }
    try {
        const Announcing announcing(announcing_);
        // rereading_ marks this reset as a re-read while it runs.
        const Announcing rereading(rereading_);
        readThenReset([&] { return readPage(*db_, v, 0, PageSize); },
                      [&](Page&& page) {
                          // Another order leaves the same items: their sums stay.
                          const bool sameItems = v.filters == view_.filters;
                          // take clears the sums, so they are saved first and put back when the
                          // filters are unchanged; the item count is carried over unchanged.
                          auto sums = std::move(sums_);
                          const bool sumsRead = sumsRead_;
                          take(std::move(page), itemCount_, v);
                          if (sameItems) {
                              sums_ = std::move(sums);
                              sumsRead_ = sumsRead;
                          }
                      });
    } catch (const DbError& e) {
        // Reached from the view (sort, filter row): the rows shown stay as they were.
        readFailed(e);
        // runDeferred is not reached after a failed read.
        return;
    }
    runDeferred();
}

bool OpenItemTreeModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level fetches: items always come with their partner's page.
    return !parent.isValid() && db_ && !last_ && !announcing_;
}

bool OpenItemTreeModel::fetchNext(int limit)
{
    if (!db_ || last_)
        return false;
    Page page;
    try {
        // The next page starts after the partners held; e.g. with 250 held, the offset is 250.
        page = readPage(*db_, view_, int(partners_.size()), limit);
    } catch (const DbError& e) {
        // The rows shown stay; the view does not ask for this page again.
        last_ = true;
        readFailed(e);
        return false;
    }
    // append sets last_ from the page, so a short page ends fetching.
    append(std::move(page));
    return true;
}

void OpenItemTreeModel::fetchMore(const QModelIndex& parent)
{
    // E.g. holding 800 partners, the next limit is 800, so the held count doubles with each fetch.
    if (canFetchMore(parent))
        // Pages grow with what is held, so reading on to the end stays linear.
        fetchNext(std::max(PageSize, int(partners_.size())));
}

void OpenItemTreeModel::fetchAll()
{
    // A negative limit reads every remaining partner in one query.
    if (!announcing_)
        fetchNext(-1);
}

void OpenItemTreeModel::append(Page&& page)
{
    last_ = page.last;
    // An empty page only ends fetching; no rows are announced.
    if (page.partners.empty())
        return;
    const Announcing announcing(announcing_);
    const int from = int(partners_.size());
    // Example: holding 200 and receiving 50, rows 200 to 249 are inserted.
    beginInsertRows(QModelIndex(), from, from + int(page.partners.size()) - 1);
    for (PartnerNode& n : page.partners) {
        const int pos = int(partners_.size());
        partnerPos_.insert(n.row.key, pos);
        for (int r = 0; r < int(n.items.size()); ++r)
            itemPos_.insert(n.items[size_t(r)].key, {pos, r});
        partners_.push_back(std::move(n));
    }
    endInsertRows();
}

bool OpenItemTreeModel::summable(int column) const
{
    // Only item amount columns have footer sums.
    return column >= 0 && column < columnCount() && !columns_[size_t(column)].partner &&
           columns_[size_t(column)].kind == ColumnKind::Money;
}

QString OpenItemTreeModel::itemsOfShownPartners(const View& v) const
{
    const OpenItemTables& t = OpenItemTablesOf(side_);
    const QString pw = partnerWhere(v);
    const QString iw = itemWhere(v);
    // The FROM and WHERE shared by the sum queries: all items of partners that pass the partner
    // filters, narrowed by the item filters, across every page and not only the pages read.
    return QStringLiteral(" FROM %1 i WHERE i.%2 IN (SELECT p.%2 FROM %3 p%4)")
               .arg(t.items, t.partnerKey, t.partners, pw.isEmpty() ? QString() : QStringLiteral(" WHERE ") + pw) +
           (iw.isEmpty() ? QString() : QStringLiteral(" AND ") + iw);
}

OpenItemTreeModel::Totals OpenItemTreeModel::readTotals(Connection& db, const View& v) const
{
    // One pass over the items gives the count and every footer's sum; the
    // money columns and the partner key are in one index, so the pass reads
    // that index only and never the item rows.
    QStringList parts{QStringLiteral("count(*)")};
    std::vector<int> cols;
    for (int c = 0; c < columnCount(); ++c)
        if (summable(c)) {
            cols.push_back(c);
            // Sums are appended in column order, so result k+1 belongs to cols[k], after the count
            // at 0.
            parts << QStringLiteral("sum(%1)").arg(columnSql(c, true));
        }
    Query q(db, QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")) + itemsOfShownPartners(v));
    // Both levels are bound, matching the conditions itemsOfShownPartners put into the text.
    bindFilters(q, v, true, true);
    q.next();
    Totals totals;
    totals.count = int(q.value(0).toVariant().toLongLong());
    for (size_t k = 0; k < cols.size(); ++k) {
        const SqlValue value = q.value(int(k) + 1);
        if (value.isNull()) {
            // No matching item gives a null sum, shown as zero.
            totals.sums.insert(cols[k], 0);
        } else if (const SqlMoney m = MoneyFromSqlValue(value); m.ok()) {
            totals.sums.insert(cols[k], m.value.raw());
        }
        // A sum beyond the range of amounts is left out: its column reports it on its own.
    }
    return totals;
}

// Answers from the cache first. The first miss for a view reads all sums in one query; a column
// still missing, e.g. because its sum left the amount range, is then summed on its own, and that
// result, or nothing on failure, is cached as well.
std::optional<std::int64_t> OpenItemTreeModel::columnSum(int column)
{
    if (!db_ || !summable(column))
        return std::nullopt;
    if (const auto it = sums_.constFind(column); it != sums_.constEnd())
        return *it;
    if (!sumsRead_) {
        // Set before the query, so a failing totals read is not retried for every column.
        sumsRead_ = true;
        try {
            const Totals totals = readTotals(*db_, view_);
            for (auto it = totals.sums.constBegin(); it != totals.sums.constEnd(); ++it)
                sums_.insert(it.key(), *it);
        } catch (const DbError& e) {
            // An integer overflow of one sum fails them all: each column is then summed on its own.
            if (!GridSumOverflowed(e)) {
                // Any other error is reported once and every summable column is cached as empty,
                // so no further query runs for this view.
                readFailed(e);
                for (int c = 0; c < columnCount(); ++c)
                    if (summable(c))
                        sums_.insert(c, std::nullopt);
            }
        }
        if (const auto it = sums_.constFind(column); it != sums_.constEnd())
            return *it;
    }
    // Reached after an overflow of the combined query, or for a column it left out.
    std::optional<std::int64_t> sum;
    try {
        Query q(*db_, QStringLiteral("SELECT sum(%1)").arg(columnSql(column, true)) + itemsOfShownPartners(view_));
        bindFilters(q, view_, true, true);
        sum = GridFooterSum(q);
    } catch (const DbError& e) {
        readFailed(e);
    }
    // A failed read is cached as empty too, so it is not retried until the sums are dropped.
    sums_.insert(column, sum);
    return sum;
}

bool OpenItemTreeModel::refreshItem(Connection& db, int OP_Nr)
{
    auto pos = itemPos_.constFind(OP_Nr);
    // Only an item already loaded can be refreshed; false as well when its row no longer exists.
    if (pos == itemPos_.constEnd())
        return false;
    Query q(db, QStringLiteral("SELECT * FROM %1 WHERE OP_Nr = :Nr").arg(OpenItemTablesOf(side_).items));
    q.bind(QStringLiteral("Nr"), OP_Nr);
    if (!q.next())
        return false;
    Row& r = partners_[size_t(pos->first)].items[size_t(pos->second)];
    const int key = r.key;
    // readRow sets no key, so the stored OP_Nr is put back.
    r = readRow(q, false);
    r.key = key;
    // The sums of the payment columns change with the row.
    sums_.clear();
    // The sums are read again the next time the footer asks.
    sumsRead_ = false;
    // The item's index: its row within the partner, with internal id partner position plus one.
    const QModelIndex first = createIndex(pos->second, 0, quintptr(pos->first + 1));
    emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
    return true;
}

int OpenItemTreeModel::partnerNr(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    // Item indexes carry their partner's position plus one and partner indexes zero, so either
    // kind gives the partner's number.
    const size_t p = index.internalId() == 0 ? size_t(index.row()) : size_t(index.internalId() - 1);
    // 0 for an invalid index or a position past the partners held.
    return p < partners_.size() ? partners_[p].row.key : 0;
}

int OpenItemTreeModel::itemNr(const QModelIndex& index) const
{
    if (!isItem(index))
        return 0;
    return partners_[size_t(index.internalId() - 1)].items[size_t(index.row())].key;
}

QModelIndex OpenItemTreeModel::partnerIndex(int nr) const
{
    auto pos = partnerPos_.constFind(nr);
    // Asked from outside the view: the pages up to the partner are read (and the views told).
    auto* self = const_cast<OpenItemTreeModel*>(this);
    // Stops when the partner is found, the last page is read, a reset is under way or a fetch
    // fails; each fetch inserts rows, so the views are told of them.
    while (pos == partnerPos_.constEnd() && !last_ && !announcing_ &&
           self->fetchNext(std::max(PageSize, int(partners_.size()))))
        pos = partnerPos_.constFind(nr);
    return pos == partnerPos_.constEnd() ? QModelIndex() : createIndex(*pos, 0, quintptr(0));
}

QModelIndex OpenItemTreeModel::itemIndex(int OP_Nr) const
{
    auto pos = itemPos_.constFind(OP_Nr);
    // Only while pages remain: after the last page, a missing item is not in the tree at all.
    if (pos == itemPos_.constEnd() && db_ && !last_) {
        // Items come with their partner: read on to it.
        const OpenItemTables& t = OpenItemTablesOf(side_);
        // Looks up the item's partner; once that partner is read, the item is found only if it
        // passes the item filters.
        const SqlValue partner = db_->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE OP_Nr = :n").arg(t.partnerKey, t.items),
                                             {{QStringLiteral("n"), OP_Nr}});
        if (!partner.isNull() && partnerIndex(int(partner.toVariant().toLongLong())).isValid())
            pos = itemPos_.constFind(OP_Nr);
    }
    return pos == itemPos_.constEnd() ? QModelIndex() : createIndex(pos->second, 0, quintptr(pos->first + 1));
}

std::vector<int> OpenItemTreeModel::itemsOf(int nr) const
{
    std::vector<int> out;
    auto pos = partnerPos_.constFind(nr);
    // Empty for a partner not among the rows read.
    if (pos != partnerPos_.constEnd())
        for (const Row& r : partners_[size_t(*pos)].items)
            out.push_back(r.key);
    return out;
}

QModelIndex OpenItemTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    // Top-level rows are partners, with internal id 0.
    if (!parent.isValid())
        return row < int(partners_.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Items have no children.
    if (parent.internalId() != 0)
        return {};
    const size_t p = size_t(parent.row());
    if (p >= partners_.size() || row >= int(partners_[p].items.size()))
        return {};
    // Item indexes keep their partner's position plus one as internal id, which parent() turns
    // back into the partner's row.
    return createIndex(row, column, quintptr(p + 1));
}

QModelIndex OpenItemTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent partner is given at column 0.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int OpenItemTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(partners_.size());
    // Only column 0 of a partner row has children, matching parent().
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return int(partners_[size_t(parent.row())].items.size());
}

int OpenItemTreeModel::columnCount(const QModelIndex&) const { return int(columns_.size()); }

bool OpenItemTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !partners_.empty();
    return parent.internalId() == 0 && parent.column() == 0 && !partners_[size_t(parent.row())].items.empty();
}

QVariant OpenItemTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Column& col = columns_[size_t(index.column())];
    // The internal id picks the partner's own row or one of its items.
    const Row& r = index.internalId() == 0 ? partners_[size_t(index.row())].row
                                           : partners_[size_t(index.internalId() - 1)].items[size_t(index.row())];
    const QVariant& v = r.values[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // A picture column shows no text; its icon and its text come through the roles below.
        if (col.icon)
            return {};
        return v.isValid() ? GridDisplayValue(v, col.kind) : QVariant();
    case Qt::DecorationRole:
        // The stored value is the icon id from iconOf.
        if (col.icon && v.isValid())
            return icons_[size_t(v.toInt())];
        return {};
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        if (col.icon && v.isValid())
            return iconTexts_[size_t(v.toInt())];
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(GridAlignment(col.kind) | Qt::AlignVCenter);
    case GridRole::Raw:
        // The stored icon id is internal, so Raw gives nothing for picture columns.
        return col.icon ? QVariant() : v;
    case GridRole::ColumnName:
        return col.name;
    case GridRole::Kind:
        return int(col.kind);
    case GridRole::RowKey:
        // Partner rows keep their place in the view across a re-read by their number.
        return index.internalId() == 0 ? QVariant(QString::number(partners_[size_t(index.row())].row.key)) : QVariant();
    case GridRole::IsGroup:
        // Partner rows group their items: sums, filters and sorting work on the items.
        return index.internalId() == 0;
    default:
        return {};
    }
}

QVariant OpenItemTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column& col = columns_[size_t(section)];
    switch (role) {
    case Qt::DisplayRole: return col.caption;
    case GridRole::ColumnName: return col.name;
    case GridRole::Kind: return int(col.kind);
    default: return {};
    }
}

Qt::ItemFlags OpenItemTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected but not edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
