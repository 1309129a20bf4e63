#pragma once

#include "data/Db.h"
#include "evaluations/AccountSheets.h"
#include "platform/ui/GridErrorReporter.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/GridRowsInFull.h"
#include "platform/ui/ReadFirstModel.h"

#include <QAbstractItemModel>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The accounts with their ledger rows as one tree for the account sheets grid.
// The accounts are read at once; an account's rows are read when the account is
// opened, a page at a time as the view scrolls down them, so opening even the
// busiest account costs one page, not one row per ledger row. Master and detail rows share the tree's columns: each column
// names the account field and the ledger field it shows; a caption row above
// each block of ledger rows names the ledger fields. Print and export read a
// copy that holds every row of the accounts they show.
class AccountSheetsModel : public ReadFirstModel, public WindowedGrid {
    Q_OBJECT
public:
    struct Column {
        QString name;          // the grid's column name
        QString caption;       // header (account level)
        QString masterField;   // "" when accounts show nothing here
        QString detailField;   // "" when ledger rows show nothing here
        QString detailCaption;
        ColumnKind kind = ColumnKind::Text;
    };
    static const std::vector<Column>& columns();

    using DetailQuery = std::function<Query(int Konto_Nr)>;
    // A page of an account's rows: at most limit rows after the cursor (from the start without one).
    using PageQuery =
        std::function<Query(int Konto_Nr, const std::optional<AccountSheets::PositionCursor>& after, int limit)>;
    // How many rows an account has, counted in SQL.
    using CountQuery = std::function<int(int Konto_Nr)>;
    // The first page of an account; later pages grow with the rows held, so
    // reading an account to its end takes a logarithmic number of queries.
    static constexpr int PageSize = 200;
    // Rows of one account held at most when the model may read backwards:
    // reading on past them lets go of the rows at the other end, so memory stays
    // flat however far the person scrolls down the busiest account.
    static constexpr int DefaultHeldLimit = 10000;

    // A read the view asks for (opening an account, scrolling on or back, End)
    // that fails tells reportError; the rows shown stay.
    explicit AccountSheetsModel(GridErrorReporter reportError, QObject* parent = nullptr);

    // Reads the accounts of q; the ledger rows of an account come from details when it opens.
    // A failed read throws and leaves the rows shown as they were.
    void load(Query& accounts, DetailQuery details);
    // The same with the rows of an account read in pages.
    void load(Query& accounts, PageQuery pages);
    // The same, holding a window of each account's rows: `earlier` reads the rows
    // before a cursor nearest first (the last rows without one), `count` counts them.
    void load(Query& accounts, PageQuery pages, PageQuery earlier, CountQuery count);
    // At least two pages' worth.
    void setHeldLimit(int rows) { heldLimit_ = std::max(rows, 2 * PageSize); }
    int heldLimit() const { return heldLimit_; }
    void clear();
    void setCaption(const QString& name, const QString& caption);

    int accountCount() const { return int(accounts_.size()); }
    int accountNr(int accountRow) const;
    // The account's rows: counted in SQL when the model holds a window of them,
    // else read to the end (telling the views).
    int positionCount(int accountRow) const;
    // The account's rows held.
    int positionsHeld(int accountRow) const;
    // Rows after the last one held, and reading them (the next page; the rows at
    // the start beyond the held limit are let go of). The view's own fetch reads
    // an account's first page only.
    bool canReadOn(int accountRow) const;
    void readOn(int accountRow);
    // Rows before the first one held, and reading them (the rows at the other
    // end beyond the held limit are let go of).
    bool canFetchEarlier(int accountRow) const;
    void fetchEarlier(int accountRow);
    // Holds the account's last rows, read backwards from its end, nothing in
    // between; false when the rows held already reach the end.
    bool readLast(int accountRow);
    QVariant positionValue(int accountRow, int positionRow, const QString& field) const;
    // The account row behind an index (a ledger row gives its account), -1 for none.
    int accountRowOf(const QModelIndex& index) const;
    // -1 for account rows and caption rows.
    int positionRowOf(const QModelIndex& index) const;
    // How many accounts had their rows read (for the tests of lazy reading).
    int accountsRead() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    // An account's first page is fetched when a view opens it.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // WindowedGrid: the accounts shown, none of their rows read yet; fetching an
    // account reads all its rows at once, in the order the rows are read here.
    std::unique_ptr<QAbstractItemModel> wholeCopy() const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Account {
        std::vector<QVariant> values;  // by column, the account's fields
        int Konto_Nr = 0;
        bool read = false;      // the first page was read
        bool complete = false;  // every row was read
        bool atTop = true;      // the first row held is the account's first
        std::optional<AccountSheets::PositionCursor> cursor;  // where the next page starts
        std::vector<std::vector<QVariant>> rows;  // by column, the ledger fields
        std::vector<AccountSheets::PositionCursor> cursors;  // of each row held, while windowed
    };
    struct Page {
        std::vector<std::vector<QVariant>> rows;
        std::vector<AccountSheets::PositionCursor> cursors;
    };
    Page readPage(Query& q) const;
    bool windowed() const { return bool(earlier_); }
    int nextPageSize(const Account& a) const;
    // Lets go of the rows beyond the held limit at the start (after reading on) or at the end.
    void trimStart(int accountRow);
    void trimEnd(int accountRow);
    void readAccounts(Query& accounts, PageQuery pages, bool paged, PageQuery earlier = {}, CountQuery count = {});
    // Reads the next page of the account's rows (all of them when all); a failed read throws.
    void readRows(int accountRow, bool all = false);
    QVariant raw(const SqlValue& v, ColumnKind kind) const;
    static ColumnKind detailKind(const Column& c);

    std::vector<Account> accounts_;
    PageQuery pages_;
    PageQuery earlier_;
    CountQuery count_;
    int heldLimit_ = DefaultHeldLimit;
    bool paged_ = false;  // pages_ heeds the cursor and the limit
    bool announcing_ = false;
    bool whole_ = false;  // a copy for print and export: an account is read whole, a failure thrown
    std::vector<QString> captions_;
    GridErrorReporter reportError_;
};
