#pragma once

#include <QDialog>

struct AppContext;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Enter payment term": stays open for the next term after each Save.
class TZahlZielErfassung : public QDialog {
    Q_OBJECT
public:
    explicit TZahlZielErfassung(AppContext& app, QWidget* parent = nullptr);

    QLineEdit* eBezeichnung = nullptr;    // "Name *"
    QLineEdit* eN_Tage = nullptr;         // "Reminder days"
    QSpinBox* eS_Tage = nullptr;          // "Payment term" (discount days)
    QDoubleSpinBox* eS_Prozent = nullptr; // "Percentage"
    QCheckBox* cbNoDiscount = nullptr;    // "No discount"
    QPushButton* bSave = nullptr;
    QPushButton* bCancel = nullptr;

    void FormShow();
    void cbNoDiscountClick();
    void eN_TageChange();
    void bSaveClick();
    // Terms saved since the dialog opened.
    int saved() const { return saved_; }

private:
    AppContext& app_;
    int saved_ = 0;
};
