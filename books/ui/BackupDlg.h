#pragma once

#include <QByteArray>
#include <QDialog>

struct AppContext;
class FolderTree;
class QComboBox;
class QLineEdit;
class QPushButton;

// The backup dialog ("Backup"): the source and backup folders, the password and
// the profile, saved or new. It only collects; mBackupClick runs the backup.
class TBackup : public QDialog {
    Q_OBJECT
public:
    explicit TBackup(AppContext& app, QWidget* parent = nullptr);
    ~TBackup() override;

    FolderTree* tvSource = nullptr;       // "Please select the source directory"
    FolderTree* tvDestination = nullptr;  // "Please select the backup directory"
    QLineEdit* ePassword = nullptr;       // "Password"
    QComboBox* cbSaved = nullptr;         // "Saved"
    QLineEdit* eSave = nullptr;           // "New"
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

    // The results, valid when ExitDlg is false.
    QString SourcePath;
    QString BackupPath;
    QByteArray Password;
    QString Bezeichnung;
    bool ExitDlg = true;

    void FormShow();
    void cbSavedChange();
    void bOKClick();

private:
    AppContext& app_;
};
