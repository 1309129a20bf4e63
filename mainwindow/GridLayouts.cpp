#include "mainwindow/GridLayouts.h"

#include "data/Paths.h"

#include <QFileInfo>
#include <algorithm>

const std::vector<GridLayoutEntry>& GridLayoutTable()
{
    static const std::vector<GridLayoutEntry> table = {
        {QStringLiteral("BalanceSheet.ini"), QStringLiteral("cxGridBilanzADBTableView1"), true},
        {QStringLiteral("ProfitStatement.ini"), QStringLiteral("cxGridDBTableView1"), true},
        {QStringLiteral("Bookings.ini"), QStringLiteral("dgBuchungenDBTableView1"), false},
        {QStringLiteral("VAT.ini"), QStringLiteral("cxGrid2DBTableView1"), false},
        {QStringLiteral("VATCalc.ini"), QStringLiteral("gvMCalculation"), false},
        {QStringLiteral("BookEasy.ini"), QStringLiteral("BookingStapelEasy.cxGrid1DBTableView1"), false},
        {QStringLiteral("Booka.ini"), QStringLiteral("BookingStapel.cxGrid1DBTableView1"), false},
        {QStringLiteral("Bookb.ini"), QStringLiteral("BookingStapel.cxGridDBTableView1"), false},
        {QStringLiteral("Account.ini"), QStringLiteral("KontoPositionen.cxGrid4DBTableView3"), false},
        {QStringLiteral("AccountPositions.ini"), QStringLiteral("KontoPositionen.cxGrid4DBTableView4"), false},
        {QStringLiteral("D_OP_La.ini"), QStringLiteral("DebitorenOP.cxGrid2DBTableView1"), false},
        {QStringLiteral("D_OP_Lb.ini"), QStringLiteral("DebitorenOP.cxGrid2DBTableView2"), false},
        {QStringLiteral("C_OP_La.ini"), QStringLiteral("KreditorenOP.cxGrid2DBTableView1"), false},
        {QStringLiteral("C_OP_Lb.ini"), QStringLiteral("KreditorenOP.cxGrid2DBTableView2"), false},
    };
    return table;
}

QString GridLayoutFile(const Paths& paths, const QString& storageName, int KontenPlan_ID)
{
    return paths.inRoot(storageName + QString::number(KontenPlan_ID));
}

void GridLayoutRegistry::registerView(const QString& storageName, QObject* owner, SaveFn save, RestoreFn restore)
{
    unregisterView(storageName);
    Entry e;
    e.storageName = storageName;
    e.hasOwner = owner != nullptr;
    e.owner = owner;
    e.save = std::move(save);
    e.restore = std::move(restore);
    entries_.push_back(std::move(e));
}

void GridLayoutRegistry::unregisterView(const QString& storageName)
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.storageName == storageName; }),
                   entries_.end());
}

GridLayoutRegistry::Entry* GridLayoutRegistry::live(const QString& storageName)
{
    for (Entry& e : entries_)
        if (e.storageName == storageName)
            return (e.hasOwner && !e.owner) ? nullptr : &e;
    return nullptr;
}

bool GridLayoutRegistry::isRegistered(const QString& storageName) const
{
    return const_cast<GridLayoutRegistry*>(this)->live(storageName) != nullptr;
}

QStringList GridLayoutRegistry::saveAll(const Paths& paths, int KontenPlan_ID)
{
    QStringList written;
    for (const GridLayoutEntry& t : GridLayoutTable()) {
        Entry* e = live(t.storageName);
        if (!e || !e->save)
            continue;
        const QString file = GridLayoutFile(paths, t.storageName, KontenPlan_ID);
        if (e->save(file))
            written << file;
    }
    return written;
}

bool GridLayoutRegistry::restoreAll(const Paths& paths, int KontenPlan_ID)
{
    if (!QFileInfo::exists(GridLayoutFile(paths, QStringLiteral("Bookings.ini"), KontenPlan_ID)))
        return false;
    for (const GridLayoutEntry& t : GridLayoutTable()) {
        Entry* e = live(t.storageName);
        if (e && e->restore)
            e->restore(GridLayoutFile(paths, t.storageName, KontenPlan_ID), t.restoreFilter);
    }
    return true;
}

GridLayoutRegistry& GridLayouts()
{
    static GridLayoutRegistry registry;
    return registry;
}
