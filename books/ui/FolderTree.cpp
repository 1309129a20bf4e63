#include "books/ui/FolderTree.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

FolderTree::FolderTree(Shows shows, const QString& accessibleName, QWidget* parent) : QTreeView(parent)
{
    model_ = new QFileSystemModel(this);
    QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (shows == Shows::FoldersAndFiles)
        filter |= QDir::Files;
    model_->setFilter(filter);
    model_->setReadOnly(true);
    model_->setRootPath(QStringLiteral("/"));
    setModel(model_);
    setRootIndex(model_->index(QStringLiteral("/")));
    // Only the names: size, kind and date would crowd the narrow tree.
    for (int c = 1; c < model_->columnCount(); ++c)
        hideColumn(c);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(accessibleName);
    setMinimumSize(260, 220);
}

QString FolderTree::selectedPath() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? model_->filePath(current) : QString();
}

bool FolderTree::selectPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QModelIndex index = model_->index(QFileInfo(path).absoluteFilePath());
    if (!index.isValid())
        return false;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}
