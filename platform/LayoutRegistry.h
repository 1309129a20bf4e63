#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct Paths;

// One grid view whose layout the user can store: the file it is stored under
// and whether its stored filter comes back when the layout is restored.
struct GridLayoutEntry {
    QString storageName;  // "BalanceSheet.ini"
    QString view;         // "cxGridBilanzADBTableView1", qualified by its window when not the main window's
    bool restoreFilter;
};

// <data root>/<storage name><chart template id>, e.g. ".../BalanceSheet.ini1".
QString GridLayoutFile(const Paths& paths, const QString& storageName, int KontenPlan_ID);

// The views that can store their layout right now. Each window registers its
// own views by storage name when it builds them; a window that does not exist
// yet simply has nothing registered, and saving or restoring skips it. The
// context holds the program's one registry.
class GridLayoutRegistry {
public:
    using SaveFn = std::function<bool(const QString& file)>;
    using RestoreFn = std::function<bool(const QString& file, bool withFilter)>;

    // A later registration under the same name replaces the earlier one. With an
    // owner, the entry lapses when the owner is destroyed.
    void registerView(const QString& storageName, QObject* owner, SaveFn save, RestoreFn restore);
    // For any grid with saveLayout(file) and restoreLayout(file, withFilter); the
    // grid is the owner.
    template <class Grid>
    void registerGrid(const QString& storageName, Grid* grid)
    {
        registerView(storageName, grid, [grid](const QString& f) { return grid->saveLayout(f); },
                     [grid](const QString& f, bool withFilter) { return grid->restoreLayout(f, withFilter); });
    }
    void unregisterView(const QString& storageName);
    bool isRegistered(const QString& storageName) const;
    void clear() { entries_.clear(); }

    // Writes every registered view of `order`, in that order; returns the files written.
    QStringList saveAll(const std::vector<GridLayoutEntry>& order, const Paths& paths, int KontenPlan_ID);
    // Restores every registered view of `order`, in that order, but only when the
    // layout file of `gate` exists for this chart template; false when skipped.
    // Missing files of single views are not an error.
    bool restoreAll(const std::vector<GridLayoutEntry>& order, const QString& gate, const Paths& paths,
                    int KontenPlan_ID);

private:
    struct Entry {
        QString storageName;
        bool hasOwner = false;
        QPointer<QObject> owner;
        SaveFn save;
        RestoreFn restore;
    };
    Entry* live(const QString& storageName);

    std::vector<Entry> entries_;
};
