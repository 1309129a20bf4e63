#pragma once

#include "data/Db.h"
#include "evaluations/AccountSheets.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/ReadFirstModel.h"

#include <QAbstractItemModel>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

// The accounts with their ledger rows as one tree for the account sheets grid.
// The accounts are read at once; an account's rows are read when the account is
// opened, a page at a time as the view scrolls down them, so opening even the
// busiest account costs one page, not one row per ledger row. Master and detail rows share the tree's columns: each column
// names the account field and the ledger field it shows; a caption row above
// each block of ledger rows names the ledger fields.
class AccountSheetsModel : public ReadFirstModel {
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
    // The first page of an account; later pages grow with the rows held, so
    // reading an account to its end takes a logarithmic number of queries.
    static constexpr int PageSize = 200;

    explicit AccountSheetsModel(QObject* parent = nullptr);

    // Reads the accounts of q; the ledger rows of an account come from details when it opens.
    // A failed read throws and leaves the rows shown as they were.
    void load(Query& accounts, DetailQuery details);
    // The same with the rows of an account read in pages.
    void load(Query& accounts, PageQuery pages);
    void clear();
    void setCaption(const QString& name, const QString& caption);

    int accountCount() const { return int(accounts_.size()); }
    int accountNr(int accountRow) const;
    // Reads all of the account's rows that were not read yet (and tells the views).
    int positionCount(int accountRow) const;
    // The account's rows read so far.
    int positionsHeld(int accountRow) const;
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
    // An account's rows are fetched when a view opens it.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Account {
        std::vector<QVariant> values;  // by column, the account's fields
        int Konto_Nr = 0;
        bool read = false;      // the first page was read
        bool complete = false;  // every row was read
        std::optional<AccountSheets::PositionCursor> cursor;  // where the next page starts
        std::vector<std::vector<QVariant>> rows;  // by column, the ledger fields
    };
    void readAccounts(Query& accounts, PageQuery pages, bool paged);
    // Reads the next page of the account's rows (all of them when all); a failed read throws.
    void readRows(int accountRow, bool all = false);
    QVariant raw(const SqlValue& v, ColumnKind kind) const;
    static ColumnKind detailKind(const Column& c);

    std::vector<Account> accounts_;
    PageQuery pages_;
    bool paged_ = false;  // pages_ heeds the cursor and the limit
    bool announcing_ = false;
    std::vector<QString> captions_;
};
