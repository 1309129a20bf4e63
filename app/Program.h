#pragma once

#include <memory>

class BatchEntryWindow;
class TForm1;
struct AppContext;

// The one place that builds the program's objects over a context and connects
// them: the main window, then the windows that live for the whole run, in the
// order the program creates them. The program and the tests use it alike.
std::unique_ptr<TForm1> CreateProgram(AppContext& app);

// The windows that live for the whole run, created after the main window and
// held by the context; those whose parts of the program are not built yet stay empty.
void CreateWholeRunWindows(AppContext& app, TForm1& form);

// Hands an entry window the partners' pickers of open items.
void ConnectOpenItemPickers(AppContext& app, BatchEntryWindow& w);

// Starts the application: data root, shared state, the wired program, then the
// event loop.
int RunMerovant(int argc, char** argv);
