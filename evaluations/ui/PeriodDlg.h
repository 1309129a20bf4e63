#pragma once

#include "evaluations/PeriodQuery.h"

#include <QDialog>
#include <array>

struct AppContext;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// What the caller reads after a period dialog closed.
struct PeriodDialogResult {
    bool ExitDlg = true;
    bool StandardReport = true;
    QString DesignDatei;
};

// One modal period dialog; the four kinds differ by the table of PeriodKindInfo.
// The controls carry the names the tests and layouts find them by.
class TPeriodQueryDlg : public QDialog {
    Q_OBJECT
public:
    TPeriodQueryDlg(AppContext& app, PeriodKind kind, PeriodQuery::Hooks hooks, QWidget* parent = nullptr);

    // The show handler: skin, ExitDlg, months with January, the year box, output.
    void FormShow();
    void bOKClick();
    void bCancelClick();

    PeriodQuery& query() { return query_; }
    PeriodChoice choice() const;
    PeriodDialogResult outcome() const { return {query_.ExitDlg, StandardReport, DesignDatei}; }

    bool StandardReport = true;
    QString DesignDatei;

    // ---- controls
    QRadioButton* rbWholeSpan = nullptr;   // not in the profit dialog
    QRadioButton* rbFilterMonths = nullptr;
    QRadioButton* rbFilterQuarters = nullptr;  // not in the profit dialog
    QCheckBox* cbEntirePeriod = nullptr;   // the profit dialog's "Entire booking period"
    QGroupBox* rgMonth = nullptr;
    std::array<QRadioButton*, 12> rgMonthItems{};
    QGroupBox* rgQuarter = nullptr;
    std::array<QRadioButton*, 4> rgQuarterItems{};
    QComboBox* cbYear = nullptr;
    QGroupBox* rgOutput = nullptr;         // balance sheet and profit only
    QRadioButton* rbDesignFile = nullptr;
    QRadioButton* rbStandard = nullptr;
    QLineEdit* beDesignFile = nullptr;
    QToolButton* beDesignFileButton = nullptr;
    QCheckBox* cbBalanceNotZero = nullptr; // the balance sheet's hidden "Balance <> 0"
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void modeChanged();
    void outputChanged();
    void designFileButtonClick();
    bool hasOutput() const { return rgOutput != nullptr; }

    AppContext& app_;
    PeriodQuery query_;
    bool settingUp_ = false;
};

// The four dialogs by the names their callers know.
class TBilanzQuery : public TPeriodQueryDlg {
    Q_OBJECT
public:
    TBilanzQuery(AppContext& app, PeriodQuery::Hooks hooks, QWidget* parent = nullptr)
        : TPeriodQueryDlg(app, PeriodKind::BalanceSheet, std::move(hooks), parent) {}
};

class TERQuery : public TPeriodQueryDlg {
    Q_OBJECT
public:
    TERQuery(AppContext& app, PeriodQuery::Hooks hooks, QWidget* parent = nullptr)
        : TPeriodQueryDlg(app, PeriodKind::Profit, std::move(hooks), parent) {}
    // Set by the caller; False for the profit statement.
    bool BWA = false;
};

class TSaldenQuery : public TPeriodQueryDlg {
    Q_OBJECT
public:
    TSaldenQuery(AppContext& app, PeriodQuery::Hooks hooks, QWidget* parent = nullptr)
        : TPeriodQueryDlg(app, PeriodKind::BalanceList, std::move(hooks), parent) {}
};

class TMQry : public TPeriodQueryDlg {
    Q_OBJECT
public:
    TMQry(AppContext& app, PeriodQuery::Hooks hooks, QWidget* parent = nullptr)
        : TPeriodQueryDlg(app, PeriodKind::Vat, std::move(hooks), parent) {}
    // The last choice, kept for the dialog's own use.
    QString AktJahr, AktMonat, AktQuartal;
};

// Creates the dialog of the kind, shows it through app.ui under its class name and
// returns what the caller reads.
PeriodDialogResult RunPeriodDialog(AppContext& app, PeriodKind kind, PeriodQuery::Hooks hooks, QWidget* parent);
