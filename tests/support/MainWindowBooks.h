#pragma once

#include "support/SmallBooks.h"

#include "app/MainForm.h"
#include "app/Program.h"
#include "mainwindow/GridLayouts.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <functional>
#include <memory>

// The wired program's main window, shown, over the small books: the books are made, filled by
// `write` and then opened through the ribbon's Open command, as a user would.
inline std::unique_ptr<TForm1> MainWindowOnSmallBooks(TestEnv& env, const std::function<void()>& write)
{
    auto form = CreateProgram(App());
    form->show();
    const QString path = MakeSmallBooks(env);
    if (write)
        write();
    App().UniDBConnection1.close();
    env.ui.fileAnswers.push_back(path);
    form->dxRibbon1->action(QStringLiteral("ribbonOpen"))->trigger();
    return form;
}
