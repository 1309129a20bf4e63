#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTreeView>

class QFileSystemModel;

// A tree of the file system's folders (and, for choosing an archive, files), the
// way the backup and restore dialogs pick their folders, with a path field that
// shows the choice and takes a typed path.
class FolderTree : public QTreeView {
    Q_OBJECT
public:
    enum class Shows { Folders, FoldersAndFiles };
    FolderTree(Shows shows, const QString& accessibleName, QWidget* parent = nullptr);
    ~FolderTree() override;

    // The chosen folder or file as the path field says it, empty when none is chosen.
    QString selectedPath() const;
    // Chooses `path` and opens the tree down to it; false when it does not exist.
    bool selectPath(const QString& path);
    // The path field; the window places it beside the tree.
    QLineEdit* pathField() const { return path_; }

private:
    void showPath(const QString& path);
    void showStartOf(const QModelIndex& index);

    QFileSystemModel* model_ = nullptr;
    QPointer<QLineEdit> path_;
    bool typing_ = false;  // the path field leads while the user types into it
};
