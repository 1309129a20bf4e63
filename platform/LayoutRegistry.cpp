/*
 * Keeps save and restore callbacks for grid layouts by storage name and runs them over a
 * caller-given list of entries. Each layout file is named after the data root, the storage name
 * and the chart template id. Entries whose owner has been destroyed are skipped, not removed.
 */
#include "platform/LayoutRegistry.h"

#include "data/Paths.h"

#include <QFileInfo>
#include <algorithm>

QString GridLayoutFile(const Paths& paths, const QString& storageName, int KontenPlan_ID)
{
    return paths.inRoot(storageName + QString::number(KontenPlan_ID));
}

void GridLayoutRegistry::registerView(const QString& storageName, QObject* owner, SaveFn save, RestoreFn restore)
{
    // Removing first keeps one entry per name, so live() finds the newest registration.
    unregisterView(storageName);
    Entry e;
    e.storageName = storageName;
    // hasOwner records that an owner was given, because the QPointer reads null both for no owner
    // and for a destroyed one.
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
    // An entry whose owner is gone counts as unregistered but stays in the list until its name is
    // registered, unregistered or cleared.
    for (Entry& e : entries_)
        if (e.storageName == storageName)
            return (e.hasOwner && !e.owner) ? nullptr : &e;
    return nullptr;
}

bool GridLayoutRegistry::isRegistered(const QString& storageName) const
{
    return const_cast<GridLayoutRegistry*>(this)->live(storageName) != nullptr;
}

QStringList GridLayoutRegistry::saveAll(const std::vector<GridLayoutEntry>& order, const Paths& paths,
                                        int KontenPlan_ID)
{
    QStringList written;
    for (const GridLayoutEntry& t : order) {
        Entry* e = live(t.storageName);
        if (!e || !e->save)
            continue;
        const QString file = GridLayoutFile(paths, t.storageName, KontenPlan_ID);
        if (e->save(file))
            written << file;
    }
    return written;
}

bool GridLayoutRegistry::restoreAll(const std::vector<GridLayoutEntry>& order, const QString& gate,
                                    const Paths& paths, int KontenPlan_ID)
{
    // The gate's file decides for all views at once: without it nothing is restored, even views
    // whose own files exist.
    if (!QFileInfo::exists(GridLayoutFile(paths, gate, KontenPlan_ID)))
        return false;
    for (const GridLayoutEntry& t : order) {
        Entry* e = live(t.storageName);
        if (e && e->restore)
            e->restore(GridLayoutFile(paths, t.storageName, KontenPlan_ID), t.restoreFilter);
    }
    return true;
}
