#pragma once

#include <QString>
#include <QTreeView>

class QFileSystemModel;

// A tree of the file system's folders (and, for choosing an archive, files), the
// way the backup and restore dialogs pick their folders.
class FolderTree : public QTreeView {
    Q_OBJECT
public:
    enum class Shows { Folders, FoldersAndFiles };
    FolderTree(Shows shows, const QString& accessibleName, QWidget* parent = nullptr);

    // The chosen folder or file, empty when none is chosen.
    QString selectedPath() const;
    // Chooses `path` and opens the tree down to it; false when it does not exist.
    bool selectPath(const QString& path);

private:
    QFileSystemModel* model_ = nullptr;
};
