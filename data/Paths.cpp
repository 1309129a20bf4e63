/*
 * Finds the program's share folder beside the executable and the user's writable data root, then
 * seeds that root with shipped files. defaults fills both paths, and EnsureDataRoot needs both.
 * EnsureDataRoot copies only files absent from the root, so copies the user has edited survive
 * later starts.
 */
#include "data/Paths.h"

#include "data/FileCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString Paths::findStartDir(const QString& applicationDir)
{
    const QStringList candidates = {applicationDir + QStringLiteral("/share/merovant"),
                                    applicationDir + QStringLiteral("/../share/merovant")};
    for (const QString& c : candidates) {
        // A.ico marks a folder as the share folder; the first candidate holding it wins.
        if (QFileInfo::exists(c + QStringLiteral("/A.ico")))
            return QDir(c).canonicalPath();
    }
    // When neither candidate holds A.ico, the first candidate's absolute path is returned even if
    // that folder does not exist.
    return QDir(candidates.front()).absolutePath();
}

Paths Paths::defaults(const QString& applicationDir)
{
    Paths p;
    // An empty result means Qt knows no writable data location; the home-relative default takes
    // its place.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    p.dataRoot = base + QStringLiteral("/Merovant");
    p.startDir = findStartDir(applicationDir);
    return p;
}

void EnsureDataRoot(const Paths& paths)
{
    // mkpath also creates the data root itself, which the copies below need.
    QDir().mkpath(paths.dataDir());
    // The template, the help file and the report templates are copied once; the
    // user may edit the copies in the data root afterwards.
    QStringList files = {QStringLiteral("BTemplate.db"), QStringLiteral("Merovant.pdf")};
    QDir share(paths.startDir);
    for (const QString& f : share.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        files << f;
    for (const QString& f : files) {
        QString src = paths.inStartDir(f);
        QString dst = paths.inRoot(f);
        // An existing destination is left alone; a missing source is skipped silently.
        if (QFileInfo::exists(src) && !QFileInfo::exists(dst))
            CopyFile(src, dst);
    }
}
