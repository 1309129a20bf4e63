#pragma once

// Starts the application: data root, shared state, the main window and the
// windows that live for the whole run, then the event loop.
int RunMerovant(int argc, char** argv);
