/*
 * Runs the Backup and Restore commands. Each command shows its dialog modally through app.ui and
 * stops if the dialog set ExitDlg. Otherwise it builds a request from the dialog's fields and
 * passes the dialog's password to Archive::Wipe once the request is built. It then runs the work,
 * feeding it the callback of a stack ArchiveProgressDialog. The callback captures that object by
 * pointer, so the object has to outlive the RunBackup or RunRestore call, which the scope of each
 * command ensures.
 */
#include "books/ui/ArchiveCommands.h"

#include "books/BackupRestore.h"
#include "books/ui/BackupDlg.h"
#include "books/ui/RestoreDlg.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"

#include <QProgressDialog>

namespace {

// Resolution of the progress bar: the fraction done is scaled to 0..kSteps, so 1000 gives steps of
// a tenth of a percent.
constexpr int kSteps = 1000;

// A window-modal progress dialog whose Cancel stops the archive work.
struct ArchiveProgressDialog {
    QProgressDialog dialog;
    ArchiveProgressDialog(const QString& text, const QString& title, QWidget* parent)
        : dialog(text, QStringLiteral("Cancel"), 0, kSteps, parent)
    {
        dialog.setObjectName(QStringLiteral("ArchiveProgress"));
        dialog.setWindowTitle(title);
        dialog.setAccessibleName(title + QStringLiteral(" progress"));
        dialog.setWindowModality(Qt::WindowModal);
        // Work that finishes within about 300 ms never shows the dialog at all.
        dialog.setMinimumDuration(300);
        // With auto close and auto reset off, the dialog stays up and keeps its value when it
        // reaches the maximum; each command closes it itself.
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setValue(0);
    }
    Archive::Progress progress()
    {
        // The result is computed in double, so done * kSteps cannot overflow. For example, done
        // 250 of total 1000 gives 250. A total of 0 or less shows 0, and done == total is capped
        // at 999, so the bar reaches full only when the work has returned. Returning false ends
        // the work.
        return [this](qint64 done, qint64 total, const QString& entry) {
            const int value = total > 0 ? int(double(done) * kSteps / double(total)) : 0;
            if (!entry.isEmpty())
                dialog.setLabelText(entry);
            dialog.setValue(std::min(value, kSteps - 1));  // handles the dialog's events, Cancel included
            return !dialog.wasCanceled();
        };
    }
};

}  // namespace

void RunBackupCommand(AppContext& app, QWidget* parent)
{
    TBackup dlg(app, parent);
    app.ui->RunModal(QStringLiteral("TBackup"), &dlg);
    // ExitDlg set means the dialog was left without starting, and nothing is run.
    if (dlg.ExitDlg)
        return;
    BackupRequest request{dlg.SourcePath, dlg.BackupPath, dlg.Bezeichnung, dlg.Password};
    Archive::Wipe(dlg.Password);
    ArchiveProgressDialog progress(QStringLiteral("Backing up ..."), QStringLiteral("Backup"), parent);
    RunBackup(app, request, progress.progress());
    // Closed explicitly because auto close is off.
    progress.dialog.close();
}

void RunRestoreCommand(AppContext& app, BooksWindow& form, const BooksHooks& hooks, QWidget* parent)
{
    TRestore dlg(app, parent);
    app.ui->RunModal(QStringLiteral("TRestore"), &dlg);
    if (dlg.ExitDlg)
        return;
    RestoreRequest request{dlg.BackupPathWithArchive, dlg.RestorePath, dlg.Password};
    Archive::Wipe(dlg.Password);
    ArchiveProgressDialog progress(QStringLiteral("Restoring ..."), QStringLiteral("Restore"), parent);
    RunRestore(app, form, hooks, request, progress.progress());
    progress.dialog.close();
}
