#pragma once

#include <QByteArray>
#include <QDialog>

struct AppContext;
class FolderTree;
class QLineEdit;
class QPushButton;

// The restore dialog ("Restore"): the archive, the folder to restore into and the
// password. It only collects; mRestoreClick runs the restore.
class TRestore : public QDialog {
    Q_OBJECT
public:
    explicit TRestore(AppContext& app, QWidget* parent = nullptr);
    ~TRestore() override;

    FolderTree* tvSource = nullptr;       // "Please select the backup archive file"
    FolderTree* tvDestination = nullptr;  // "Please select the restore directorys"
    QLineEdit* ePassword = nullptr;       // "Password"
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

    QString BackupPathWithArchive;
    QString RestorePath;
    QByteArray Password;
    bool ExitDlg = true;

    void FormShow();
    void bOKClick();

private:
    // The backup folder of the profile saved last; empty when there is none.
    QString latestBackupFolder() const;

    AppContext& app_;
};
