/*
 * Keeps one program-wide context behind a function-local pointer: App() returns it, and ResetApp
 * swaps in a fresh one whose paths, ui and clock it then sets. The silent Ui and system clock are
 * statics shared by every context.
 */
#include "platform/AppContext.h"

#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "platform/Clock.h"
#include "platform/SilentUi.h"

#include <QDate>

namespace {
std::unique_ptr<AppContext>& instance()
{
    static std::unique_ptr<AppContext> app = std::make_unique<AppContext>();
    return app;
}
}  // namespace

Ui& SilentUiInstance()
{
    static SilentUi ui;
    return ui;
}

Clock& SystemClockInstance()
{
    static SystemClock clock;
    return clock;
}

AppContext::AppContext() : ui(&SilentUiInstance()), clock(&SystemClockInstance()) {}
AppContext::~AppContext()
{
    // Windows go first, then the cache and the data module, which was built on UniDBConnection1,
    // before the connections close.
    windows = WholeRunWindows();
    ContoCollection.reset();
    DataModule1.reset();
    UniDBConnection1.close();
    UniDBConnection2.close();
}

TDataModule1& AppContext::dm()
{
    // Built on first use, so a context that never touches the books never creates one.
    if (!DataModule1)
        DataModule1 = std::make_unique<TDataModule1>(UniDBConnection1);
    return *DataModule1;
}

QDate AppContext::today() const { return clock->today(); }

AppContext& App() { return *instance(); }

GridLayoutRegistry& GridLayouts() { return App().layouts; }

void ResetApp(const Paths& paths, Ui* ui, Clock* clock)
{
    // The old context is destroyed on assignment, after the new one exists.
    instance() = std::make_unique<AppContext>();
    AppContext& a = *instance();
    a.paths = paths;
    a.ui = ui ? ui : &SilentUiInstance();
    a.clock = clock ? clock : &SystemClockInstance();
    a.StartDir = paths.startDir;
}
