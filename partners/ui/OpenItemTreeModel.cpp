#include "partners/ui/OpenItemTreeModel.h"

#include "data/Db.h"
#include "partners/Partners.h"
#include "platform/IconStore.h"
#include "platform/ui/SqlTableModel.h"

#include <QPixmap>

namespace {
using C = OpenItemTreeModel::Column;
}

OpenItemTreeModel::OpenItemTreeModel(PartnerSide side, QObject* parent) : ReadFirstModel(parent), side_(side)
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
    if (bytes.isEmpty())
        return -1;
    auto it = iconIds_.constFind(bytes);
    if (it != iconIds_.constEnd())
        return *it;
    QPixmap pm;
    pm.loadFromData(bytes);
    icons_.push_back(QIcon(pm));
    iconTexts_.push_back(StatusIconText(startDir_, bytes));
    const int id = int(icons_.size()) - 1;
    iconIds_.insert(bytes, id);
    return id;
}

OpenItemTreeModel::Row OpenItemTreeModel::readRow(const Query& q, bool partner)
{
    Row r;
    r.values.resize(columns_.size());
    for (size_t c = 0; c < columns_.size(); ++c) {
        const Column& col = columns_[c];
        if (col.partner != partner)
            continue;
        if (col.icon) {
            const int id = iconOf(q.blob(col.name));
            r.values[c] = id >= 0 ? QVariant(id) : QVariant();
            continue;
        }
        if (q.isNull(col.name))
            continue;
        switch (col.kind) {
        case ColumnKind::Money: r.values[c] = QVariant::fromValue<qint64>(q.money(col.name).raw()); break;
        case ColumnKind::Date: r.values[c] = q.date(col.name); break;
        case ColumnKind::Integer: r.values[c] = QVariant::fromValue<qint64>(q.integer(col.name)); break;
        default: r.values[c] = q.text(col.name);
        }
    }
    return r;
}

void OpenItemTreeModel::load(Connection& db)
{
    const auto read = [&] {
        Contents c;
        const OpenItemTables& t = OpenItemTablesOf(side_);
        Query p(db, QStringLiteral("SELECT %1 AS PartnerNr, Name, StatusMahnen, MahnenNach, SKONTOTAGE, SKONTOSATZ FROM %2 ORDER BY %1")
                        .arg(t.partnerKey, t.partners));
        while (p.next()) {
            PartnerNode n;
            n.row = readRow(p, true);
            n.row.key = p.toInt(QStringLiteral("PartnerNr"));
            c.partnerPos.insert(n.row.key, int(c.partners.size()));
            c.partners.push_back(std::move(n));
        }
        Query i(db, QStringLiteral("SELECT * FROM %1 ORDER BY %2, BelegDatum DESC, OP_Nr").arg(t.items, t.partnerKey));
        while (i.next()) {
            auto pos = c.partnerPos.constFind(i.toInt(t.partnerKey));
            if (pos == c.partnerPos.constEnd())
                continue;
            Row r = readRow(i, false);
            r.key = i.toInt(QStringLiteral("OP_Nr"));
            auto& items = c.partners[size_t(*pos)].items;
            c.itemPos.insert(r.key, {*pos, int(items.size())});
            items.push_back(std::move(r));
            ++c.itemCount;
        }
        return c;
    };
    readThenReset(read, [this](Contents&& c) {
        partners_ = std::move(c.partners);
        partnerPos_ = std::move(c.partnerPos);
        itemPos_ = std::move(c.itemPos);
        itemCount_ = c.itemCount;
    });
}

bool OpenItemTreeModel::refreshItem(Connection& db, int OP_Nr)
{
    auto pos = itemPos_.constFind(OP_Nr);
    if (pos == itemPos_.constEnd())
        return false;
    Query q(db, QStringLiteral("SELECT * FROM %1 WHERE OP_Nr = :Nr").arg(OpenItemTablesOf(side_).items));
    q.bind(QStringLiteral("Nr"), OP_Nr);
    if (!q.next())
        return false;
    Row& r = partners_[size_t(pos->first)].items[size_t(pos->second)];
    const int key = r.key;
    r = readRow(q, false);
    r.key = key;
    const QModelIndex first = createIndex(pos->second, 0, quintptr(pos->first + 1));
    emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
    return true;
}

int OpenItemTreeModel::partnerNr(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    const size_t p = index.internalId() == 0 ? size_t(index.row()) : size_t(index.internalId() - 1);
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
    return pos == partnerPos_.constEnd() ? QModelIndex() : createIndex(*pos, 0, quintptr(0));
}

QModelIndex OpenItemTreeModel::itemIndex(int OP_Nr) const
{
    auto pos = itemPos_.constFind(OP_Nr);
    return pos == itemPos_.constEnd() ? QModelIndex() : createIndex(pos->second, 0, quintptr(pos->first + 1));
}

std::vector<int> OpenItemTreeModel::itemsOf(int nr) const
{
    std::vector<int> out;
    auto pos = partnerPos_.constFind(nr);
    if (pos != partnerPos_.constEnd())
        for (const Row& r : partners_[size_t(*pos)].items)
            out.push_back(r.key);
    return out;
}

QModelIndex OpenItemTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < int(partners_.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0)
        return {};
    const size_t p = size_t(parent.row());
    if (p >= partners_.size() || row >= int(partners_[p].items.size()))
        return {};
    return createIndex(row, column, quintptr(p + 1));
}

QModelIndex OpenItemTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int OpenItemTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(partners_.size());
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
    const Row& r = index.internalId() == 0 ? partners_[size_t(index.row())].row
                                           : partners_[size_t(index.internalId() - 1)].items[size_t(index.row())];
    const QVariant& v = r.values[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        if (col.icon)
            return {};
        return v.isValid() ? GridDisplayValue(v, col.kind) : QVariant();
    case Qt::DecorationRole:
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
        return col.icon ? QVariant() : v;
    case GridRole::ColumnName:
        return col.name;
    case GridRole::Kind:
        return int(col.kind);
    case GridRole::FilterText:
        // An item matches a filter on a partner column by its partner's value.
        if (col.partner && index.internalId() != 0) {
            const QVariant& pv = partners_[size_t(index.internalId() - 1)].row.values[size_t(index.column())];
            return pv.isValid() && !col.icon ? GridDisplayValue(pv, col.kind) : QVariant(QString());
        }
        return {};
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
