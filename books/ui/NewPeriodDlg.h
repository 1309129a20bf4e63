#pragma once

#include "books/YearEndClose.h"

#include <QDialog>

class MoneyEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The distribution dialog of the year-end close ("Closing"): the window over a
// DistributionModel owned by the close. OK (button, or Enter while OK is
// enabled) accepts only a complete distribution; Cancel, Escape and the title
// bar leave it unconfirmed.
class TNewPeriod : public QDialog {
    Q_OBJECT
public:
    TNewPeriod(AppContext& app, DistributionModel& model, QWidget* parent = nullptr);

    MoneyEdit* ceTotalDistribution = nullptr;
    QComboBox* cbDistAccounts = nullptr;
    QPushButton* bAdd = nullptr;
    QPushButton* bReset = nullptr;
    QPushButton* bOk = nullptr;
    QPushButton* bCancel = nullptr;
    QTableWidget* gvDistribution = nullptr;  // "Account", "Amount"
    QLabel* gvDistributionFooter = nullptr;   // the sum of "Amount"

    void FormShow();
    void bAddClick();
    void bResetClick();
    void bOkClick();
    void bCancelClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillGrid();
    void amountEdited(QTableWidgetItem* item);
    void showState();

    AppContext& app_;
    DistributionModel& model_;
    bool filling_ = false;
};

// Runs TNewPeriod modally through app.ui (dialog name "TNewPeriod").
void ShowNewPeriodDialog(AppContext& app, DistributionModel& model, QWidget* parent);
