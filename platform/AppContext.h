#pragma once

#include "data/BooksState.h"
#include "data/Db.h"
#include "data/Paths.h"
#include "platform/LayoutRegistry.h"
#include "platform/WholeRunWindows.h"

#include <QString>
#include <memory>

class TContoCollection;
class TDataModule1;
class Ui;
class Clock;

// The program-wide state every window reads: the open books' record, the two
// connections, the data module, the chart cache and the flags that carry state
// between windows. One thread, no locks.
struct AppContext {
    AppContext();
    ~AppContext();

    Paths paths;
    // Never null: a silent Ui and the system clock until the program or a test sets its own.
    Ui* ui;
    Clock* clock;

    TAktBuchhaltung AktBuchhaltung;

    QString StartDir;
    QString AppTitle;
    QString AktSkinColor;
    QString AktPage;
    QString ReportSource;
    QString AktFilterTitle;
    bool UseSumBMonat = false;
    bool AdvancedEntryOpen = false;
    QString EditSplitSollKonto;
    QString EditSplitHabenKonto;
    QString OriginalBeleg_Nr;
    bool ImportMode = false;
    bool OPSelEnabled = false;
    bool BooksCreated = false;
    bool BooksOpened = false;
    bool BooksConnected = false;
    bool NewBooksCancelled = false;

    // The open books and, briefly, the template or a new period's file.
    Connection UniDBConnection1;
    Connection UniDBConnection2;

    std::unique_ptr<TDataModule1> DataModule1;
    std::unique_ptr<TContoCollection> ContoCollection;

    // The grid views whose layouts can be stored, and the windows of the whole run.
    GridLayoutRegistry layouts;
    WholeRunWindows windows;

    TDataModule1& dm();
    TContoCollection* cache() { return ContoCollection.get(); }
    QDate today() const;
};

AppContext& App();

// Replaces the program-wide state with a fresh one (start of the program, tests).
// A null ui or clock stands for the silent Ui and the system clock.
void ResetApp(const Paths& paths, Ui* ui, Clock* clock);

// The registry of the program's context.
GridLayoutRegistry& GridLayouts();

// The Ui and the clock a context has before anyone sets its own.
Ui& SilentUiInstance();
Clock& SystemClockInstance();
