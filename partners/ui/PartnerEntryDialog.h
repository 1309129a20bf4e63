#pragma once

#include "partners/PartnerEntryForm.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// The entry dialog of a customer or supplier ("Customer entry", "Supplier
// entry") over PartnerEntryForm. The opener sets isNew (and, to edit, loads the
// partner), runs FormShow and shows the dialog modally. Save (button or Enter)
// writes; a new entry stays open for the next partner, an edit closes with
// Accepted. Cancel, Escape and the title bar close without saving.
class PartnerEntryDialog : public QDialog {
    Q_OBJECT
public:
    PartnerEntryDialog(AppContext& app, PartnerSide side, QWidget* parent = nullptr);

    PartnerEntryForm& model() { return model_; }
    bool& isNew() { return model_.isNew; }
    // The partner Save wrote last since the dialog was opened; nullopt when none.
    std::optional<int> lastSaved() const { return lastSaved_; }

    // Prepares the dialog for the mode isNew gives: the number proposal (new),
    // the lists, the skin colour; the number is editable only for a new partner.
    void FormShow();
    void bSaveClick();
    void bCancelClick() { reject(); }

    // ---- controls
    QGroupBox* gbPartner = nullptr;
    QLineEdit* eNr = nullptr;  // objectName "eDebitor_Nr" / "eKreditor_Nr"
    QLineEdit* eAnrede = nullptr;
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
    QLineEdit* eInternet = nullptr;
    QGroupBox* gbZahlungsziel = nullptr;
    QComboBox* cbZahlungsziele = nullptr;
    QLineEdit* eMahnenNach = nullptr;
    QGroupBox* gbSkonto = nullptr;
    QLineEdit* eSkontoTage = nullptr;
    QLineEdit* eSkontoSatz = nullptr;
    QGroupBox* gbSammelKonto = nullptr;
    QComboBox* cbSammelKonto = nullptr;
    QPushButton* bSave = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toControls();
    void fromControls();
    QWidget* control(const QString& name) const;

    AppContext& app_;
    PartnerEntryForm model_;
    std::optional<int> lastSaved_;
};
