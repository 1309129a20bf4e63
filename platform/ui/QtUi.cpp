#include "platform/ui/QtUi.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

QtUi::QtUi(QWidget* parent, const QString& title) : parent_(parent), title_(title) {}

void QtUi::ShowMessage(const QString& text) { QMessageBox::information(parent_, title_, text); }

void QtUi::ShowWarning(const QString& text) { QMessageBox::warning(parent_, title_, text); }

bool QtUi::Confirm(const QString& text)
{
    return QMessageBox::question(parent_, title_, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

std::optional<QString> QtUi::InputBox(const QString& title, const QString& prompt, const QString& defaultValue)
{
    bool ok = false;
    const QString s = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, defaultValue, &ok);
    if (!ok)
        return std::nullopt;
    return s;
}

std::optional<QString> QtUi::OpenFile(const QString& title, const QString& dir, const QString& filter)
{
    const QString f = QFileDialog::getOpenFileName(parent_, title, dir, filter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> QtUi::SaveFile(const QString& title, const QString& dir, const QString& filter,
                                      const QString& defaultName)
{
    const QString start = defaultName.isEmpty() ? dir : QDir(dir).filePath(defaultName);
    const QString f = QFileDialog::getSaveFileName(parent_, title, start, filter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> QtUi::ChooseFolder(const QString& title, const QString& dir)
{
    const QString f = QFileDialog::getExistingDirectory(parent_, title, dir);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

QUrl QtUi::documentUrl(const QString& pathOrUrl)
{
    const QString t = pathOrUrl.trimmed();
    for (const char* scheme : {"http://", "https://", "mailto:"})
        if (t.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return QUrl(t);
    return QUrl::fromLocalFile(t);
}

bool QtUi::OpenDocument(const QString& pathOrUrl)
{
    if (pathOrUrl.trimmed().isEmpty())
        return false;
    return QDesktopServices::openUrl(documentUrl(pathOrUrl));
}

int QtUi::RunModal(const QString& /*name*/, QObject* dialog)
{
    auto* d = qobject_cast<QDialog*>(dialog);
    return d ? d->exec() : -1;
}
