#pragma once

#include "books/YearEndClose.h"

#include <QDialog>

class DateEdit;
class QLineEdit;
class QPushButton;

// The new-period dialog of the year-end close ("New period"): the window over a
// NewPhaseModel owned by the close. It has no close button and no Cancel;
// Escape is the only way out without OK, and leaves it unconfirmed.
class TNewPhase : public QDialog {
    Q_OBJECT
public:
    TNewPhase(AppContext& app, NewPhaseModel& model, QWidget* parent = nullptr);

    QLineEdit* cxTextEdit2 = nullptr;  // "Company *"
    QLineEdit* cxTextEdit1 = nullptr;  // "Description"
    DateEdit* cxDateEdit1 = nullptr;   // "Phase start *"
    DateEdit* cxDateEdit2 = nullptr;   // "Phase end *"
    DateEdit* cxDateEdit3 = nullptr;   // "Opening date *"
    QPushButton* cxButton1 = nullptr;  // "OK"

    void FormShow();
    void cxButton1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& app_;
    NewPhaseModel& model_;
};

// Runs TNewPhase modally through app.ui (dialog name "TNewPhase").
void ShowNewPhaseDialog(AppContext& app, NewPhaseModel& model, QWidget* parent);
