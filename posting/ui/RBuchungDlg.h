#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
struct AppContext;

// "Repetitive booking": asks the name under which an entry is kept as a
// template. OK (or Enter) takes the name into RBezeichnung; Cancel, Escape and
// the title bar leave ExitDlg true.
class TRBuchung : public QDialog {
    Q_OBJECT
public:
    explicit TRBuchung(AppContext& app, QWidget* parent = nullptr);

    void FormShow();
    void cxButton1Click();  // OK
    void cxButton2Click();  // Cancel

    QString RBezeichnung;
    bool ExitDlg = true;

    QLineEdit* eBezeichnung = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* cxButton2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& app_;
};
