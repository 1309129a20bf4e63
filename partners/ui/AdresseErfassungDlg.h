#pragma once

#include <QDialog>

struct AppContext;
class QComboBox;
class QLineEdit;
class QPushButton;

// The shipping-address dialog ("Customer", group "Shipping Address"). New: every
// Save appends another address of the customer and the dialog stays open. Edit:
// Save writes the address EditID.
class TAdresseErfassung : public QDialog {
    Q_OBJECT
public:
    explicit TAdresseErfassung(AppContext& app, QWidget* parent = nullptr);

    bool IsNew = true;
    int EditID = 0;

    QLineEdit* eDebitor_ID = nullptr;  // "Debtor Nr *", read-only
    QComboBox* cbAnrede = nullptr;     // "Salutation"
    QLineEdit* eFirma = nullptr;
    QLineEdit* eVorname = nullptr;
    QLineEdit* eName = nullptr;
    QLineEdit* eStrasse = nullptr;
    QLineEdit* ePLZ = nullptr;
    QLineEdit* eOrt = nullptr;
    QComboBox* cbLand = nullptr;
    QLineEdit* eEMail = nullptr;
    QLineEdit* eTel = nullptr;
    QLineEdit* eMobil = nullptr;
    QPushButton* bSave = nullptr;
    QPushButton* bCancel = nullptr;

    // Fills the fields from the stored address EditID (edit); false when missing.
    bool LoadAddress();
    void bSaveClick();
    int saved() const { return saved_; }

private:
    AppContext& app_;
    int saved_ = 0;
};

// "New Shipping address" and "Edit Shipping address" of the customers window,
// run modally through app.ui ("TAdresseErfassung").
void NewShippingAddressDialog(AppContext& app, int Debitor_Nr, QWidget* parent);
void EditShippingAddressDialog(AppContext& app, int addressId, QWidget* parent);
