#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// "Record cost instance": records cost centres and cost units one after the
// other; Save (or Enter) writes one and clears the fields for the next, the
// dialog stays open until Cancel.
class TKostenSTErfassung : public QDialog {
    Q_OBJECT
public:
    TKostenSTErfassung(AppContext& app, QWidget* parent = nullptr);

    void FormShow();
    void bSaveClick();
    // Cost instances written since the dialog opened.
    int savedCount() const { return saved_; }

    QLineEdit* eKS_Nr = nullptr;
    QLineEdit* eKS_Name = nullptr;
    QComboBox* cbType = nullptr;  // "Cost Center", "Cost Bearer"
    QLineEdit* eBemerkung = nullptr;
    QPushButton* bSave = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearFields();

    AppContext& app_;
    int saved_ = 0;
};
