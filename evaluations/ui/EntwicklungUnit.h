#pragma once

#include <QDialog>

class MoneyEdit;
class QCheckBox;
class QPushButton;
class QRadioButton;
class TBudget;
struct AppContext;

// "Development targed values": develops the budgets of the budget window's
// account (AktKonto_Nr) towards a final value or by a percentage, linear or
// compounded. Shown modal; OK writes every row at once or, refused, nothing.
class TEntwicklung : public QDialog {
    Q_OBJECT
public:
    TEntwicklung(AppContext& app, TBudget& Budget, QWidget* parent = nullptr);

    void FormShow();
    void OKBtnClick();
    void rbFinalValueClick();
    void rbPercentageClick();

    MoneyEdit* eStart = nullptr;    // "Starting value"
    MoneyEdit* eFinal = nullptr;    // the final value
    QRadioButton* rbFinalValue = nullptr;
    QRadioButton* rbPercentage = nullptr;
    MoneyEdit* ePercent = nullptr;
    QCheckBox* cbExponentially = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

private:
    AppContext& app_;
    TBudget& Budget;
};
