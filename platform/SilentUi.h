#pragma once

#include "platform/Ui.h"

// The Ui of a program part that runs without a person: it shows nothing, says No
// to every question and cancels every choice. The context starts with it, so no
// caller ever asks whether a Ui exists.
class SilentUi : public Ui {
public:
    void ShowMessage(const QString&) override {}
    bool Confirm(const QString&) override { return false; }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> OpenFile(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> SaveFile(const QString&, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> ChooseFolder(const QString&, const QString&) override { return std::nullopt; }
    bool OpenDocument(const QString&) override { return false; }
    int RunModal(const QString&, QObject*) override { return 0; }
};
