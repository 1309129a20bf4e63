#include "platform/ui/QtUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QWindow>

namespace {
// Shows a dialog over `over` and then gives that window the keyboard back, so
// that the window that asked stays in front of the main window, whatever the
// window manager activates when the dialog closes.
template <class Show>
auto over(QWidget* owner, Show show)
{
    QPointer<QWidget> keep(owner);
    auto result = show(owner);
    if (keep && keep->isVisible()) {
        keep->raise();
        keep->activateWindow();
    }
    return result;
}
}  // namespace

QtUi::QtUi(QWidget* parent, const QString& title) : parent_(parent), title_(title) {}

QWidget* QtUi::owner() const
{
    // A message belongs to the window the user is working in: parented to the
    // main window, its closing would bring the main window to the front and
    // hide the window that asked.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return parent_;
}

void QtUi::ShowMessage(const QString& text)
{
    over(owner(), [&](QWidget* w) { return QMessageBox::information(w, title_, text); });
}

void QtUi::ShowWarning(const QString& text)
{
    over(owner(), [&](QWidget* w) { return QMessageBox::warning(w, title_, text); });
}

bool QtUi::Confirm(const QString& text)
{
    return over(owner(), [&](QWidget* w) {
               return QMessageBox::question(w, title_, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
           }) == QMessageBox::Yes;
}

std::optional<QString> QtUi::InputBox(const QString& title, const QString& prompt, const QString& defaultValue)
{
    bool ok = false;
    const QString s =
        over(owner(), [&](QWidget* w) { return QInputDialog::getText(w, title, prompt, QLineEdit::Normal, defaultValue, &ok); });
    if (!ok)
        return std::nullopt;
    return s;
}

std::optional<QString> QtUi::OpenFile(const QString& title, const QString& dir, const QString& filter)
{
    const QString f = over(owner(), [&](QWidget* w) { return QFileDialog::getOpenFileName(w, title, dir, filter); });
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> QtUi::SaveFile(const QString& title, const QString& dir, const QString& filter,
                                      const QString& defaultName)
{
    const QString start = defaultName.isEmpty() ? dir : QDir(dir).filePath(defaultName);
    const QString f = over(owner(), [&](QWidget* w) { return QFileDialog::getSaveFileName(w, title, start, filter); });
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> QtUi::ChooseFolder(const QString& title, const QString& dir)
{
    const QString f = over(owner(), [&](QWidget* w) { return QFileDialog::getExistingDirectory(w, title, dir); });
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
    if (!d)
        return -1;
    QWidget* opener = owner();
    // A dialog made without a parent still stays in front of the window that opened it.
    if (!d->parentWidget() && opener && opener != d) {
        d->winId();
        if (QWindow* handle = d->windowHandle(); handle && opener->window()->windowHandle())
            handle->setTransientParent(opener->window()->windowHandle());
    }
    return over(opener == d ? nullptr : opener, [&](QWidget*) { return d->exec(); });
}
