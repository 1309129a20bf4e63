#pragma once

#include "books/ui/FolderPasswordDialog.h"

struct AppContext;
class QComboBox;
class QLineEdit;

// The backup dialog ("Backup"): the source and backup folders, the password and
// the profile, saved or new. It only collects; mBackupClick runs the backup.
class TBackup : public FolderPasswordDialog {
    Q_OBJECT
public:
    explicit TBackup(AppContext& app, QWidget* parent = nullptr);

    // tvSource: "Please select the source directory"; tvDestination: "Please select the backup directory"
    QComboBox* cbSaved = nullptr;  // "Saved"
    QLineEdit* eSave = nullptr;    // "New"

    // The results (with Password), valid when ExitDlg is false.
    QString SourcePath;
    QString BackupPath;
    QString Bezeichnung;

    void FormShow();
    void cbSavedChange();
    void bOKClick();

private:
    AppContext& app_;
};
