#pragma once

#include <QString>

// Where the program keeps its files. The data root holds the template, the report
// templates, the help file, the grid layout files and the Data folder with the
// books; StartDir is the program's own share folder with the shipped files.
struct Paths {
    QString dataRoot;
    QString startDir;

    QString dataDir() const { return dataRoot + QStringLiteral("/Data"); }
    QString templatePath() const { return dataRoot + QStringLiteral("/BTemplate.db"); }
    QString inRoot(const QString& fileName) const { return dataRoot + QLatin1Char('/') + fileName; }
    QString inData(const QString& fileName) const { return dataDir() + QLatin1Char('/') + fileName; }
    QString inStartDir(const QString& fileName) const { return startDir + QLatin1Char('/') + fileName; }

    // $XDG_DATA_HOME/Merovant (default ~/.local/share/Merovant) and the share
    // folder found beside the executable (build tree) or under ../share/merovant.
    static Paths defaults(const QString& applicationDir);
    static QString findStartDir(const QString& applicationDir);
};

// Files the program ships in StartDir and places in the data root when missing.
void EnsureDataRoot(const Paths& paths);
