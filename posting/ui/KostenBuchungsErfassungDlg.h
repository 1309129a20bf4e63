#pragma once

#include "posting/CostDistribution.h"

#include <QDialog>

class AccountCombo;
class DataGrid;
class DateEdit;
class MoneyEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlTableModel;
struct AppContext;

// "Booking entry costs": the standard window's dialog that distributes an
// entry's net amount to cost centres. Created once at program start; the
// standard window's Save opens it for an account that demands a distribution.
class TKostenBuchungsErfassung : public QDialog {
    Q_OBJECT
public:
    explicit TKostenBuchungsErfassung(AppContext& app, QWidget* parent = nullptr);

    KostenBuchungsErfassung& form() { return form_; }

    void Init();
    // The standard window's Save: prepares the dialog for the entry, shows it
    // modally and tells Save how the distribution ended.
    CostOutcome OpenCostDistribution(BatchEntry& entry, const KontoPtr& account, bool debitSide);

    void bInsertClick();
    void bSaveClick();
    void bCancelClick();
    // The navigator's Delete on the focused line.
    void bNavDeleteClick();

    AccountCombo* cbKostenArt = nullptr;
    DateEdit* cxDateEdit1 = nullptr;
    QLineEdit* eBelegNr = nullptr;
    MoneyEdit* ceGesamtBetrag = nullptr;
    AccountCombo* cbKostenStelle = nullptr;
    AccountCombo* cbKostenTraeger = nullptr;
    MoneyEdit* ceBetrag = nullptr;
    QPushButton* bInsert = nullptr;
    DataGrid* cxGrid1 = nullptr;
    QPushButton* bNavDelete = nullptr;
    QLabel* lRunning = nullptr;
    QPushButton* bSave = nullptr;
    QPushButton* bCancel = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void take();
    void draw();
    void showRunning();
    void closeWhenAsked();

    AppContext& app_;
    KostenBuchungsErfassung form_;
    SqlTableModel* lines_ = nullptr;
    bool closeDue_ = false;
};
