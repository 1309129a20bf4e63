#pragma once

#include "support/SmallBooks.h"

#include "app/MainForm.h"
#include "books/GridLayouts.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <functional>
#include <memory>

// The main window, shown, over the small books: the books are made, filled by
// `write` and then opened through the ribbon's Open command, as a user would.
inline std::unique_ptr<TForm1> MainWindowOnSmallBooks(TestEnv& env, const std::function<void()>& write)
{
    GridLayouts().clear();
    auto form = std::make_unique<TForm1>(App());
    form->show();
    const QString path = MakeSmallBooks(env);
    if (write)
        write();
    App().UniDBConnection1.close();
    env.ui.fileAnswers.push_back(path);
    form->dxRibbon1->action(QStringLiteral("ribbonOpen"))->trigger();
    return form;
}
