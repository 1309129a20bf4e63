#pragma once

#include <QString>
#include <optional>

class QObject;

// The one door to the person using the program: messages, questions, file and
// folder choices, opening documents and running modal dialogs. The windows use a
// Qt implementation; tests use a scripted one that records every text.
class Ui {
public:
    virtual ~Ui() = default;

    virtual void ShowMessage(const QString& text) = 0;
    // A refusal: the entry cannot go on as it is (shown with the warning sign).
    virtual void ShowWarning(const QString& text) { ShowMessage(text); }
    // Yes/No question; true for Yes.
    virtual bool Confirm(const QString& text) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> InputBox(const QString& title, const QString& prompt, const QString& defaultValue) = 0;
    // filter in Qt's form, e.g. "Merovanta database (*.db)".
    virtual std::optional<QString> OpenFile(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual std::optional<QString> SaveFile(const QString& title, const QString& dir, const QString& filter,
                                            const QString& defaultName) = 0;
    virtual std::optional<QString> ChooseFolder(const QString& title, const QString& dir) = 0;
    // Opens a file or web address with the desktop's handler; false when it could not.
    virtual bool OpenDocument(const QString& pathOrUrl) = 0;
    // Shows a dialog (a QDialog in the windows) modally and returns its result code.
    // `name` identifies the dialog for scripted answers.
    virtual int RunModal(const QString& name, QObject* dialog) = 0;
};
