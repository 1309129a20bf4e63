#pragma once

#include "platform/Ui.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <map>

// A Ui for tests: records every message and question and answers from queues.
// An unanswered question is a test failure in waiting, so it throws.
class ScriptedUi : public Ui {
public:
    QStringList messages;   // ShowMessage, ShowWarning and Confirm texts, in order
    QStringList warnings;   // the ShowWarning texts among them
    QStringList documents;  // OpenDocument targets
    std::deque<bool> confirmAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<std::optional<QString>> fileAnswers;    // OpenFile and SaveFile
    std::deque<std::optional<QString>> folderAnswers;
    // Dialog name -> handler that drives the dialog and returns its result.
    std::map<QString, std::deque<std::function<int(QObject*)>>> modalAnswers;
    QStringList modalNames;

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

    void answerModal(const QString& name, std::function<int(QObject*)> f) { modalAnswers[name].push_back(std::move(f)); }
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.back(); }
};
