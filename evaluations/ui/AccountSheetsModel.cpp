/*
 * Presents accounts as a two-level tree model: each top row is an account whose values come from
 * an accounts query, and under it sit a bold caption row and the account's ledger rows, read
 * lazily through a page query. The load() overloads choose one query per account, forward pages
 * with a cursor, or a window that can also read earlier pages and count rows. readRows,
 * fetchEarlier, readLast, trimStart and trimEnd grow, replace and cut an account's held rows.
 * announcing_ blocks any fetch while a model change is being signalled.
 */
#include "evaluations/ui/AccountSheetsModel.h"

#include "platform/ui/SqlTableModel.h"

#include <QFont>
#include <algorithm>
#include <utility>

namespace {
// Internal ids: 0 for account rows, account row + 1 for the rows under an account.
constexpr quintptr kTop = 0;
}  // namespace

// Each entry gives, in order, the column name, its header caption, the account field, the
// ledger-row field, the caption row's text and the kind; an empty field leaves that level's cell
// empty.
const std::vector<AccountSheetsModel::Column>& AccountSheetsModel::columns()
{
    static const std::vector<Column> c = {
        {"Konto_Nr", "ACCOUNT NO", "Konto_Nr", "BelegDatum", "DATE", ColumnKind::Integer},
        {"Name", "NAME", "Name", "Beleg_Nr", "DOCUMENT NO", ColumnKind::Text},
        {"Text1", "TEXT", "", "Text1", "TEXT", ColumnKind::Text},
        {"SollBasis", "DEBIT", "", "SollBasis", "DEBIT", ColumnKind::Money},
        {"HabenBasis", "CREDIT", "", "HabenBasis", "CREDIT", ColumnKind::Money},
        {"Saldo", "BALANCE", "Saldo", "SHBasis", "BALANCE", ColumnKind::Money},
        {"Gegenkonto_Nr", "COUNTER ACCOUNT NO", "", "Gegenkonto_Nr", "COUNTER ACCOUNT NO", ColumnKind::Integer},
        {"GegenKonto_Name", "COUNTER ACCOUNT NAME", "", "GegenKonto_Name", "COUNTER ACCOUNT NAME", ColumnKind::Text},
        {"EKostenStelle", "COST TYPE", "EKostenStelle", "", "", ColumnKind::Flag},
        {"FremdWaehrung", "FOREIGN CURRENCY", "FremdWaehrung", "FremdWaehrung", "FOREIGN CURRENCY", ColumnKind::Code},
        {"FW_Saldo", "FC BALANCE", "FW_Saldo", "SH", "BALANCE (FOREIGN CURRENCY)", ColumnKind::Money},
        {"BUDGET_SETTED", "BUDGET", "BUDGET_SETTED", "", "", ColumnKind::Flag},
        {"BuchungsDatum", "BOOKING DATE", "", "BuchungsDatum", "BOOKING DATE", ColumnKind::Date},
        {"MwStID", "VAT CODE", "", "MwStID", "VAT CODE", ColumnKind::Code},
        {"Text2", "Text2", "", "Text2", "Text2", ColumnKind::Text},
        {"Soll", "DEBIT (FOREIGN CURRENCY)", "", "Soll", "DEBIT (FOREIGN CURRENCY)", ColumnKind::Money},
        {"Haben", "CREDIT (FOREIGN CURRENCY)", "", "Haben", "CREDIT (FOREIGN CURRENCY)", ColumnKind::Money},
    };
    return c;
}

AccountSheetsModel::AccountSheetsModel(GridErrorReporter reportError, QObject* parent)
    : ReadFirstModel(parent), reportError_(std::move(reportError))
{
    // captions_ starts as the static captions; setCaption changes them per model instance.
    for (const Column& c : columns())
        captions_.push_back(c.caption);
}

void AccountSheetsModel::setCaption(const QString& name, const QString& caption)
{
    // Names compare case-insensitively; every matching column gets the caption and its own
    // header-change signal.
    for (size_t i = 0; i < columns().size(); ++i)
        if (columns()[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            captions_[i] = caption;
            emit headerDataChanged(Qt::Horizontal, int(i), int(i));
        }
}

QVariant AccountSheetsModel::raw(const SqlValue& v, ColumnKind kind) const
{
    // One shared reader converts stored values to the model's raw values according to the column
    // kind.
    static const GridColumnSet reader;
    return reader.rawValue(v, kind);
}

ColumnKind AccountSheetsModel::detailKind(const Column& c)
{
    // The first two columns hold the account's number and name above the row's date and document.
    if (c.detailField == QLatin1String("BelegDatum"))
        return ColumnKind::Date;
    if (c.detailField == QLatin1String("Beleg_Nr"))
        return ColumnKind::Text;
    // Every other column keeps the same kind at both levels.
    return c.kind;
}

// Reads all account rows first, then stores them together with the row sources, so accounts and
// sources always change together; earlier_ is kept only for paged loads.
void AccountSheetsModel::readAccounts(Query& accounts, PageQuery pages, bool paged, PageQuery earlier, CountQuery count)
{
    const auto read = [&] {
        std::vector<Account> out;
        while (accounts.next()) {
            Account a;
            a.Konto_Nr = accounts.toInt(QStringLiteral("Konto_Nr"));
            for (const Column& c : columns())
                a.values.push_back(c.masterField.isEmpty() ? QVariant() : raw(accounts.value(c.masterField), c.kind));
            out.push_back(std::move(a));
        }
        return out;
    };
    // The rows' source comes with the accounts. While the change is announced no
    // account is read: a receiver that fetched would insert rows before later
    // receivers heard of the change; views fetch once it is over.
    announcing_ = true;
    // The guard clears announcing_ on every exit, including when reading throws.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{announcing_};
    readThenReset(read, [&](std::vector<Account>&& taken) {
        accounts_ = std::move(taken);
        pages_ = std::move(pages);
        paged_ = paged;
        earlier_ = paged ? std::move(earlier) : PageQuery();
        count_ = std::move(count);
    });
}

void AccountSheetsModel::load(Query& accounts, DetailQuery details)
{
    // One query gives all of an account's rows.
    readAccounts(accounts,
                 details ? PageQuery([details](int nr, const std::optional<AccountSheets::PositionCursor>&, int) { return details(nr); })
                         : PageQuery(),
                 false);
}

// Paged, with no earlier-page or count query: accounts are read forward page by page only.
void AccountSheetsModel::load(Query& accounts, PageQuery pages) { readAccounts(accounts, std::move(pages), true); }

void AccountSheetsModel::load(Query& accounts, PageQuery pages, PageQuery earlier, CountQuery count)
{
    readAccounts(accounts, std::move(pages), true, std::move(earlier), std::move(count));
}

void AccountSheetsModel::clear()
{
    // The row sources are dropped too; paged_ and whole_ keep their values.
    beginResetModel();
    accounts_.clear();
    pages_ = nullptr;
    earlier_ = nullptr;
    count_ = nullptr;
    endResetModel();
}

AccountSheetsModel::Page AccountSheetsModel::readPage(Query& q) const
{
    Page page;
    while (q.next()) {
        std::vector<QVariant> row;
        row.reserve(columns().size());
        for (const Column& c : columns())
            row.push_back(c.detailField.isEmpty() ? QVariant() : raw(q.value(c.detailField), detailKind(c)));
        page.rows.push_back(std::move(row));
        if (paged_)
            page.cursors.push_back(AccountSheets::cursorAt(q));
    }
    return page;
}

int AccountSheetsModel::nextPageSize(const Account& a) const
{
    // Pages grow with the rows held, so reading on to the end stays linear.
    const int grown = std::max(PageSize, int(a.rows.size()));
    // For example, with 800 rows held and heldLimit_ 1000, the window caps the 800 at 500, so one
    // page never fills the whole window.
    return windowed() ? std::min(grown, heldLimit_ / 2) : grown;
}

void AccountSheetsModel::readRows(int accountRow, bool all)
{
    Account& a = accounts_[size_t(accountRow)];
    if (a.complete)
        return;
    // With no row source the account counts as read and complete, and it then reports no children.
    if (!pages_) {
        a.read = a.complete = true;
        return;
    }
    // -1 reads to the end; only paged reads that are not asked for everything use a page limit.
    const int limit = all || !paged_ ? -1 : nextPageSize(a);
    Page page;
    {
        Query q = pages_(a.Konto_Nr, a.cursor, limit);
        page = readPage(q);
    }
    const bool first = !a.read;
    a.read = true;
    // A short page means the end was reached: with limit 100 and 37 rows returned, the account is
    // complete.
    a.complete = limit < 0 || int(page.rows.size()) < limit;
    // The last row's cursor is where the next forward page starts.
    if (!page.cursors.empty())
        a.cursor = page.cursors.back();
    if (page.rows.empty())
        return;
    // The caption row comes with the first rows.
    const int from = first ? 0 : int(a.rows.size()) + 1;
    // Before the first page the account has no children, so the caption row and the rows go in
    // together from row 0: 50 new rows insert rows 0 to 50. Later pages follow the held rows: with
    // 50 held and 30 new, rows 51 to 80 are inserted.
    const int to = int(a.rows.size() + page.rows.size());
    announcing_ = true;
    beginInsertRows(index(accountRow, 0), from, to);
    for (auto& r : page.rows)
        a.rows.push_back(std::move(r));
    // Per-row cursors are kept only in a window, where trimming and reading earlier pages need
    // them.
    if (windowed())
        a.cursors.insert(a.cursors.end(), page.cursors.begin(), page.cursors.end());
    endInsertRows();
    announcing_ = false;
    // A read to the end keeps every row; otherwise a window drops its oldest rows.
    if (!all)
        trimStart(accountRow);
}

void AccountSheetsModel::trimStart(int accountRow)
{
    Account& a = accounts_[size_t(accountRow)];
    if (!windowed() || int(a.rows.size()) <= heldLimit_)
        return;
    // With heldLimit_ 1000 and 1200 rows held, child rows 1 to 200 go, which are the first 200
    // ledger rows.
    const int drop = int(a.rows.size()) - heldLimit_;
    announcing_ = true;
    // Row 0 under the account is its caption row.
    beginRemoveRows(index(accountRow, 0), 1, drop);
    a.rows.erase(a.rows.begin(), a.rows.begin() + drop);
    a.cursors.erase(a.cursors.begin(), a.cursors.begin() + drop);
    endRemoveRows();
    announcing_ = false;
    // Rows now lie above the window, so fetchEarlier may read them again.
    a.atTop = false;
}

void AccountSheetsModel::trimEnd(int accountRow)
{
    Account& a = accounts_[size_t(accountRow)];
    // Called after earlier rows were put on top, to cut the latest rows beyond heldLimit_.
    if (int(a.rows.size()) <= heldLimit_)
        return;
    announcing_ = true;
    // Child rows run to rows.size() because row 0 is the caption, so the rows past the limit are
    // heldLimit_ + 1 to size.
    beginRemoveRows(index(accountRow, 0), heldLimit_ + 1, int(a.rows.size()));
    a.rows.resize(size_t(heldLimit_));
    a.cursors.resize(size_t(heldLimit_));
    endRemoveRows();
    announcing_ = false;
    // The next page reads on after the last row held.
    a.complete = false;
    a.cursor = a.cursors.back();
}

bool AccountSheetsModel::canFetchEarlier(int accountRow) const
{
    // Reading earlier needs a held first cursor, the start not yet reached and no change being
    // signalled.
    return windowed() && accountRow >= 0 && accountRow < int(accounts_.size()) && !announcing_ &&
           !accounts_[size_t(accountRow)].atTop && !accounts_[size_t(accountRow)].cursors.empty();
}

void AccountSheetsModel::fetchEarlier(int accountRow)
{
    if (!canFetchEarlier(accountRow))
        return;
    Account& a = accounts_[size_t(accountRow)];
    const int limit = nextPageSize(a);
    Page page;
    try {
        // earlier_ reads backwards from the first held row, limited to one page.
        Query q = earlier_(a.Konto_Nr, a.cursors.front(), limit);
        page = readPage(q);
    } catch (const DbError& e) {
        GridReportReadError(reportError_, e);
        return;
    }
    // A short page means the account's first row has been reached.
    if (int(page.rows.size()) < limit)
        a.atTop = true;
    if (page.rows.empty())
        return;
    // Read nearest first: shown in the account's order.
    std::reverse(page.rows.begin(), page.rows.end());
    std::reverse(page.cursors.begin(), page.cursors.end());
    announcing_ = true;
    // Inserted directly after the caption row, so the new rows start at child row 1.
    beginInsertRows(index(accountRow, 0), 1, int(page.rows.size()));
    a.rows.insert(a.rows.begin(), std::make_move_iterator(page.rows.begin()), std::make_move_iterator(page.rows.end()));
    a.cursors.insert(a.cursors.begin(), page.cursors.begin(), page.cursors.end());
    endInsertRows();
    announcing_ = false;
    // Keeps the held rows within heldLimit_ by dropping the latest ones.
    trimEnd(accountRow);
}

bool AccountSheetsModel::readLast(int accountRow)
{
    // Replaces an account's rows with its last PageSize rows, read backwards through earlier_
    // without a cursor. It returns false outside a window, for a bad row, for an account already
    // complete, or after a read error.
    if (!windowed() || accountRow < 0 || accountRow >= int(accounts_.size()))
        return false;
    Account& a = accounts_[size_t(accountRow)];
    if (a.complete)
        return false;
    Page page;
    try {
        Query q = earlier_(a.Konto_Nr, std::nullopt, PageSize);
        page = readPage(q);
    } catch (const DbError& e) {
        GridReportReadError(reportError_, e);
        return false;
    }
    std::reverse(page.rows.begin(), page.rows.end());
    std::reverse(page.cursors.begin(), page.cursors.end());
    const QModelIndex parent = index(accountRow, 0);
    announcing_ = true;
    if (!a.rows.empty()) {
        // Removes the caption row and every held row: children 0 to size.
        beginRemoveRows(parent, 0, int(a.rows.size()));
        a.rows.clear();
        a.cursors.clear();
        endRemoveRows();
    }
    // The end of the account is now held; atTop is set only when the whole account fits in fewer
    // than PageSize rows.
    a.read = a.complete = true;
    a.atTop = int(page.rows.size()) < PageSize;
    if (!page.rows.empty()) {
        // Inserts the caption row plus the rows: children 0 to size.
        beginInsertRows(parent, 0, int(page.rows.size()));
        a.rows = std::move(page.rows);
        a.cursors = std::move(page.cursors);
        endInsertRows();
        a.cursor = a.cursors.back();
    }
    announcing_ = false;
    return true;
}

bool AccountSheetsModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the first page: a tree view fetches for every open parent each time it
    // lays itself out anew, which would read the whole account page by page.
    return parent.isValid() && parent.model() == this && parent.internalId() == kTop && parent.column() == 0 &&
           !accounts_[size_t(parent.row())].read && !announcing_;
}

bool AccountSheetsModel::canReadOn(int accountRow) const
{
    // The counterpart of fetchMore for the pages after the first: only for an account already
    // opened that has not reached its end.
    return accountRow >= 0 && accountRow < int(accounts_.size()) && accounts_[size_t(accountRow)].read &&
           !accounts_[size_t(accountRow)].complete && !announcing_;
}

void AccountSheetsModel::readOn(int accountRow)
{
    if (!canReadOn(accountRow))
        return;
    try {
        readRows(accountRow);
    } catch (const DbError& e) {
        // The rows shown stay; the account is not read on again.
        accounts_[size_t(accountRow)].complete = true;
        GridReportReadError(reportError_, e);
    }
}

void AccountSheetsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // A whole copy reads every opened account to its end at once, and a read error then reaches
    // the caller.
    if (whole_) {
        readRows(parent.row(), true);
        return;
    }
    try {
        readRows(parent.row());
    } catch (const DbError& e) {
        // The rows shown stay; the view does not ask for this account again.
        accounts_[size_t(parent.row())].read = accounts_[size_t(parent.row())].complete = true;
        GridReportReadError(reportError_, e);
    }
}

std::unique_ptr<QAbstractItemModel> AccountSheetsModel::wholeCopy() const
{
    // The copy gets the captions, the account values and the forward row source, with no rows read
    // and without earlier_ or count_; whole_ makes fetchMore read each account completely.
    auto copy = std::make_unique<AccountSheetsModel>(reportError_);
    copy->captions_ = captions_;
    copy->pages_ = pages_;
    copy->paged_ = paged_;
    copy->whole_ = true;
    copy->accounts_.reserve(accounts_.size());
    for (const Account& a : accounts_) {
        Account c;
        c.values = a.values;
        c.Konto_Nr = a.Konto_Nr;
        copy->accounts_.push_back(std::move(c));
    }
    return copy;
}

int AccountSheetsModel::accountNr(int accountRow) const
{
    return accountRow >= 0 && accountRow < int(accounts_.size()) ? accounts_[size_t(accountRow)].Konto_Nr : 0;
}

int AccountSheetsModel::positionCount(int accountRow) const
{
    if (accountRow < 0 || accountRow >= int(accounts_.size()))
        return 0;
    // With a count query the count comes from the database without reading rows; without one every
    // row is read, and views are told of the insert.
    if (count_)
        return count_(accounts_[size_t(accountRow)].Konto_Nr);
    // Asked from outside the view: read now, telling the views.
    const_cast<AccountSheetsModel*>(this)->readRows(accountRow, true);
    return int(accounts_[size_t(accountRow)].rows.size());
}

int AccountSheetsModel::positionsHeld(int accountRow) const
{
    return accountRow >= 0 && accountRow < int(accounts_.size()) ? int(accounts_[size_t(accountRow)].rows.size()) : 0;
}

QVariant AccountSheetsModel::positionValue(int accountRow, int positionRow, const QString& field) const
{
    // field is matched case-insensitively against the ledger fields; positionRow counts ledger
    // rows from 0 and excludes the caption row.
    if (positionRow < 0 || accountRow < 0 || accountRow >= int(accounts_.size()))
        return QVariant();
    // Without a window, a row not read yet is read with the rest.
    if (!count_ && positionRow >= int(accounts_[size_t(accountRow)].rows.size()))
        positionCount(accountRow);
    if (positionRow >= int(accounts_[size_t(accountRow)].rows.size()))
        return QVariant();
    const auto& row = accounts_[size_t(accountRow)].rows[size_t(positionRow)];
    for (size_t i = 0; i < columns().size(); ++i)
        if (columns()[i].detailField.compare(field, Qt::CaseInsensitive) == 0)
            return row[i];
    return QVariant();
}

int AccountSheetsModel::accountsRead() const
{
    int n = 0;
    for (const Account& a : accounts_)
        n += a.read ? 1 : 0;
    return n;
}

int AccountSheetsModel::accountRowOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    // Rows under an account carry that account's row plus one as their id.
    return index.internalId() == kTop ? index.row() : int(index.internalId() - 1);
}

int AccountSheetsModel::positionRowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kTop)
        return -1;
    return index.row() - 1;  // row 0 is the caption row
}

QModelIndex AccountSheetsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columnCount() || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(accounts_.size()) ? createIndex(row, column, kTop) : QModelIndex();
    if (parent.internalId() != kTop || row >= rowCount(parent))
        return {};
    // The id account row + 1 keeps 0 free for account rows, so parent() can recover the account
    // from any child.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex AccountSheetsModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTop)
        return {};
    // The parent is always column 0 of the account row.
    return createIndex(int(child.internalId() - 1), 0, kTop);
}

int AccountSheetsModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(accounts_.size());
    if (parent.internalId() != kTop || parent.column() != 0)
        return 0;
    const size_t n = accounts_[size_t(parent.row())].rows.size();
    // The caption row counts only once rows are held: 3 rows give 4 children, and no rows give
    // none.
    return n == 0 ? 0 : int(n) + 1;
}

int AccountSheetsModel::columnCount(const QModelIndex&) const { return int(columns().size()); }

bool AccountSheetsModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !accounts_.empty();
    if (parent.internalId() != kTop || parent.column() != 0)
        return false;
    // Without reading: an account that was not opened yet may have rows.
    const Account& a = accounts_[size_t(parent.row())];
    // An unread account reports children, so the view shows an expander and calls fetchMore when
    // it is opened.
    return !a.read || !a.rows.empty();
}

QVariant AccountSheetsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Column& c = columns()[size_t(index.column())];
    const bool top = index.internalId() == kTop;
    const bool captionRow = !top && index.row() == 0;
    if (role == GridRole::ColumnName)
        return c.name;
    if (role == GridRole::IsGroup)
        return false;
    if (role == GridRole::IsDetailHeader)
        return captionRow;
    QVariant rawValue;
    ColumnKind kind = c.kind;
    if (top) {
        rawValue = accounts_[size_t(index.row())].values[size_t(index.column())];
    } else if (!captionRow) {
        const Account& a = accounts_[size_t(index.internalId() - 1)];
        // row - 1 skips the caption row.
        rawValue = a.rows[size_t(index.row() - 1)][size_t(index.column())];
        kind = detailKind(c);
    }
    switch (role) {
    case Qt::DisplayRole:
        // The caption row shows each column's row caption, in bold and with default alignment.
        if (captionRow)
            return c.detailCaption;
        return GridDisplayValue(rawValue, kind);
    case GridRole::Raw:
        return rawValue;
    case GridRole::Kind:
        return int(kind);
    case Qt::TextAlignmentRole:
        return captionRow ? QVariant() : QVariant(int(GridAlignment(kind) | Qt::AlignVCenter));
    case Qt::FontRole:
        if (captionRow) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant AccountSheetsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    // captions_ can differ from the column table after setCaption, while name and kind always come
    // from the table.
    if (role == Qt::DisplayRole)
        return captions_[size_t(section)];
    if (role == GridRole::ColumnName)
        return columns()[size_t(section)].name;
    if (role == GridRole::Kind)
        return int(columns()[size_t(section)].kind);
    return {};
}

Qt::ItemFlags AccountSheetsModel::flags(const QModelIndex& index) const
{
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
