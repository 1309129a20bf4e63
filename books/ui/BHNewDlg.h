#pragma once

#include "books/NewBooksForm.h"

#include <QDialog>

class DateEdit;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct AppContext;
class BooksWindow;

// The new-books dialog ("New Accounting"): the window over NewBooksForm. Every
// control carries its name as objectName and has its caption as a label buddy.
// Creating the dialog runs FormShow; Save (button or Enter) stores the books row
// and closes with Accepted; Cancel closes with Rejected.
class TNewBH : public QDialog {
    Q_OBJECT
public:
    TNewBH(AppContext& app, BooksWindow& form, QWidget* parent = nullptr);

    QLineEdit* eFirma = nullptr;
    QLineEdit* eBezeichnung = nullptr;
    QComboBox* cbKontenPlan = nullptr;
    QLineEdit* eStrasse = nullptr;
    QLineEdit* ePLZ = nullptr;
    QLineEdit* eOrt = nullptr;
    QLineEdit* eUSt = nullptr;
    QComboBox* cbLand = nullptr;
    DateEdit* cxDateEdit1 = nullptr;
    DateEdit* cxDateEdit2 = nullptr;
    QComboBox* cbBasisWaehrung = nullptr;
    QComboBox* cbZweiteWaehrung = nullptr;
    QGroupBox* rgColors = nullptr;
    QRadioButton* rgColorItems[3] = {};
    QPushButton* bSave = nullptr;
    QPushButton* cxButton1 = nullptr;

    NewBooksForm& model() { return model_; }

    void FormShow();
    void cbKontenPlanPropertiesClick();
    void bSaveClick();
    void cxButton1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Enter saves.
    bool FormKeyDown(QKeyEvent* event);
    void toModel();
    QWidget* requiredControl(const QString& name) const;

    AppContext& app_;
    NewBooksForm model_;
};

// Shows TNewBH modally through app.ui (dialog name "TNewBH"); the hook New uses.
void ShowNewBooksDialog(AppContext& app, BooksWindow& form, QWidget* parent);
