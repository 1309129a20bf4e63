#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct AppContext;

// "VAT": a new VAT code or the one being updated. The type of the tax account
// decides which account list is open; Save checks, writes the open list's
// account and closes. Cancel, Escape and the title bar write nothing.
class TMwStDAErfassung : public QDialog {
    Q_OBJECT
public:
    // originalCode empty: a new code; otherwise the code to update.
    TMwStDAErfassung(AppContext& app, const QString& originalCode, QWidget* parent = nullptr);

    void FormShow();
    void bSaveClick();
    void bCancelClick();
    // "VAT minus" (true) or "VAT" chosen.
    void rgTypeChanged(bool vatMinus);

    QLineEdit* eCode = nullptr;
    QLineEdit* eBeschreibung = nullptr;
    QLineEdit* eProzent = nullptr;
    QGroupBox* rgType = nullptr;
    QRadioButton* rbVatMinus = nullptr;
    QRadioButton* rbVat = nullptr;
    QComboBox* cbVorsteuerKonto = nullptr;  // "VAT minus account"
    QComboBox* cbUStKonto = nullptr;        // "VAT account"
    QCheckBox* cNetto = nullptr;
    QCheckBox* cSkonto = nullptr;
    QPushButton* bSave = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearFields();

    AppContext& app_;
    QString originalCode_;
};
