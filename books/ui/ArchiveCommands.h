#pragma once

struct AppContext;
class BooksWindow;
struct BooksHooks;
class QWidget;

// The ribbon's "Backup" and "Restore": the dialog through app.ui (names "TBackup"
// and "TRestore"), then the work with a progress dialog that can be cancelled.
void RunBackupCommand(AppContext& app, QWidget* parent);
void RunRestoreCommand(AppContext& app, BooksWindow& form, const BooksHooks& hooks, QWidget* parent);
