/*
 * Saves and restores the width, visibility and visual position of named DataGrid columns in an INI
 * file, one group per column. Saving rewrites the whole file; restoring applies only columns named
 * both by the caller and the file, in the caller's order.
 */
#include "platform/ui/ColumnLayoutFile.h"

#include "platform/ui/DataGrid.h"

#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QTreeView>

bool SaveColumnLayout(const DataGrid& grid, const QStringList& columns, const QString& file)
{
    QSettings s(file, QSettings::IniFormat);
    // Drops groups from earlier saves, so a column no longer listed does not linger.
    s.clear();
    const QHeaderView* h = grid.view()->header();
    for (const QString& name : columns) {
        const int c = grid.columnIndex(name);
        // Names the grid does not have are skipped.
        if (c < 0)
            continue;
        s.beginGroup(name);
        s.setValue(QStringLiteral("Width"), h->sectionSize(c));
        s.setValue(QStringLiteral("Visible"), !h->isSectionHidden(c));
        // The visual index: where the column shows after the user moved it.
        s.setValue(QStringLiteral("Position"), h->visualIndex(c));
        s.endGroup();
    }
    s.sync();
    return s.status() == QSettings::NoError;
}

bool RestoreColumnLayout(DataGrid& grid, const QStringList& columns, const QString& file)
{
    if (!QFile::exists(file))
        return false;
    QSettings s(file, QSettings::IniFormat);
    QHeaderView* h = grid.view()->header();
    const QStringList groups = s.childGroups();
    for (const QString& name : columns) {
        const int c = grid.columnIndex(name);
        if (c < 0 || !groups.contains(name))
            continue;
        s.beginGroup(name);
        const int width = s.value(QStringLiteral("Width"), -1).toInt();
        // A missing or non-positive width keeps the current width.
        if (width > 0)
            grid.setColumnWidth(name, width);
        grid.setColumnVisible(name, s.value(QStringLiteral("Visible"), true).toBool());
        const int pos = s.value(QStringLiteral("Position"), -1).toInt();
        // Moves run in list order, so a later move may shift a column placed earlier; positions
        // out of range are ignored.
        if (pos >= 0 && pos < h->count())
            h->moveSection(h->visualIndex(c), pos);
        s.endGroup();
    }
    // True whenever the file exists, even if it named none of these columns.
    return true;
}
