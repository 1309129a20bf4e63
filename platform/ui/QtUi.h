#pragma once

#include "platform/Ui.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

// The Ui port over Qt's standard dialogs, for the running program.
class QtUi : public Ui {
public:
    QtUi(QWidget* parent, const QString& title);

    void setParent(QWidget* parent) { parent_ = parent; }
    void setTitle(const QString& title) { title_ = title; }
    const QString& title() const { return title_; }

    void ShowMessage(const QString& text) override;
    void ShowWarning(const QString& text) override;
    bool Confirm(const QString& text) override;
    std::optional<QString> InputBox(const QString& title, const QString& prompt, const QString& defaultValue) override;
    std::optional<QString> OpenFile(const QString& title, const QString& dir, const QString& filter) override;
    std::optional<QString> SaveFile(const QString& title, const QString& dir, const QString& filter,
                                    const QString& defaultName) override;
    std::optional<QString> ChooseFolder(const QString& title, const QString& dir) override;
    bool OpenDocument(const QString& pathOrUrl) override;
    int RunModal(const QString& name, QObject* dialog) override;

    // The URL OpenDocument hands to the desktop: web and mail addresses as given, paths as file URLs.
    static QUrl documentUrl(const QString& pathOrUrl);

    // The window a message or file dialog is shown over: the active one, else the main window.
    QWidget* owner() const;

private:
    QPointer<QWidget> parent_;
    QString title_;
};
