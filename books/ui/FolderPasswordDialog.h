#pragma once

#include "books/ui/FolderTree.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QFormLayout;
class QLayout;
class QLineEdit;
class QPushButton;

// The form the backup and restore dialogs share: two folder trees side by side
// under their captions, each with a path field above it, a password, OK and
// Cancel. Escape, the title bar and Cancel leave ExitDlg true and wipe the
// password; so does the dialog's end.
class FolderPasswordDialog : public QDialog {
    Q_OBJECT
public:
    ~FolderPasswordDialog() override;

    FolderTree* tvSource = nullptr;
    FolderTree* tvDestination = nullptr;
    QLineEdit* ePassword = nullptr;  // "Password"
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

    QByteArray Password;  // valid when ExitDlg is false
    bool ExitDlg = true;

protected:
    // One of the two trees: its caption, what it shows, and the accessible name
    // of its path field.
    struct Side {
        QString caption;
        FolderTree::Shows shows;
        QString pathName;
    };
    FolderPasswordDialog(const Side& source, const Side& destination, QWidget* parent);

    // The form's rows, the password first; a dialog adds its own below it,
    // then lays the form out, which keeps the order of Tab the rows' order.
    QFormLayout* fields_ = nullptr;
    void layOut();

private:
    QLayout* trees_ = nullptr;
    QLayout* buttons_ = nullptr;
};
