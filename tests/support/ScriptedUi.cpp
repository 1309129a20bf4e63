/*
 * Implements the scripted Ui: messages, warnings and opened documents are appended to lists, and
 * every question takes the front answer of its queue, throwing std::logic_error when that queue is
 * empty.
 */
#include "support/ScriptedUi.h"

#include <stdexcept>

namespace {
// Answers come out first in, first out, in the order the test pushed them.
template <class T>
T take(std::deque<T>& q, const char* what)
{
    if (q.empty())
        throw std::logic_error(std::string("ScriptedUi: no scripted answer for ") + what);
    T v = std::move(q.front());
    q.pop_front();
    return v;
}
}  // namespace

void ScriptedUi::ShowMessage(const QString& text) { messages << text; }

void ScriptedUi::ShowWarning(const QString& text)
{
    messages << text;
    warnings << text;
}

bool ScriptedUi::Confirm(const QString& text)
{
    messages << text;
    // The question is recorded before the answer is taken, so it is in messages even when the
    // queue is empty and this throws.
    return take(confirmAnswers, "Confirm");
}

std::optional<QString> ScriptedUi::InputBox(const QString&, const QString&, const QString&)
{
    return take(inputAnswers, "InputBox");
}

std::optional<QString> ScriptedUi::OpenFile(const QString&, const QString&, const QString&)
{
    return take(fileAnswers, "OpenFile");
}

std::optional<QString> ScriptedUi::SaveFile(const QString&, const QString&, const QString&, const QString&)
{
    // SaveFile draws from the same queue as OpenFile.
    return take(fileAnswers, "SaveFile");
}

std::optional<QString> ScriptedUi::ChooseFolder(const QString&, const QString&)
{
    return take(folderAnswers, "ChooseFolder");
}

bool ScriptedUi::OpenDocument(const QString& pathOrUrl)
{
    documents << pathOrUrl;
    return true;
}

int ScriptedUi::RunModal(const QString& name, QObject* dialog)
{
    // The dialog name is recorded before the lookup; an unknown name and an emptied queue both
    // throw, otherwise the handler drives the dialog and its return value is the result.
    modalNames << name;
    auto it = modalAnswers.find(name);
    if (it == modalAnswers.end() || it->second.empty())
        throw std::logic_error("ScriptedUi: no scripted answer for dialog " + name.toStdString());
    auto f = std::move(it->second.front());
    it->second.pop_front();
    return f(dialog);
}
