#pragma once

#include "books/ui/FolderPasswordDialog.h"

struct AppContext;

// The restore dialog ("Restore"): the archive, the folder to restore into and the
// password. It only collects; mRestoreClick runs the restore.
class TRestore : public FolderPasswordDialog {
    Q_OBJECT
public:
    explicit TRestore(AppContext& app, QWidget* parent = nullptr);

    // tvSource: "Please select the backup archive file"; tvDestination: "Please select the restore directorys"
    // The results (with Password), valid when ExitDlg is false.
    QString BackupPathWithArchive;
    QString RestorePath;

    void FormShow();
    void bOKClick();

private:
    // The backup folder of the profile saved last; empty when there is none.
    QString latestBackupFolder() const;

    AppContext& app_;
};
