#include "books/ui/FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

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
    // Whole names: the column grows with the longest name shown and the tree scrolls sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(accessibleName);
    setMinimumSize(340, 220);

    path_ = new QLineEdit;
    path_->setObjectName(QStringLiteral("ePath"));
    path_->setAccessibleName(accessibleName + QStringLiteral(": path"));
    path_->setClearButtonEnabled(true);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            showPath(model_->filePath(current));
    });
    // A typed path that exists opens the tree there; the field keeps what was typed.
    connect(path_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString path = QDir::cleanPath(text.trimmed());
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo::exists(path))
            return;
        const QModelIndex index = model_->index(QFileInfo(path).absoluteFilePath());
        if (!index.isValid())
            return;
        typing_ = true;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            expand(p);
        setCurrentIndex(index);
        scrollTo(index);
        showStartOf(index);
        typing_ = false;
    });
}

FolderTree::~FolderTree()
{
    // A field never placed in a window belongs to the tree.
    if (path_ && !path_->parent())
        delete path_;
}

void FolderTree::showPath(const QString& path)
{
    if (path_ && !typing_ && path_->text() != path)
        path_->setText(path);
}

void FolderTree::showStartOf(const QModelIndex& index)
{
    // A name wider than the tree is shown from its start, not cut at the front.
    const QRect r = visualRect(index);
    if (r.left() < 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + r.left());
}

QString FolderTree::selectedPath() const
{
    const QString typed = path_ ? path_->text().trimmed() : QString();
    return typed.isEmpty() ? QString() : QDir::cleanPath(typed);
}

bool FolderTree::selectPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QModelIndex index = model_->index(absolute);
    if (!index.isValid())
        return false;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    showStartOf(index);
    showPath(absolute);
    return true;
}
