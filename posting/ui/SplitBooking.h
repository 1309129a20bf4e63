#pragma once

#include "posting/SplitBooking.h"

#include <QDialog>

class AccountCombo;
class DateEdit;
class MoneyEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TBookingStapelEasy;
struct AppContext;

// "Composed transactions entry": the dialog that distributes one amount of a
// fixed account over several accounts of the other side, modal over the
// standard entry window. Created once at program start.
class TSplitBuchung : public QDialog {
    Q_OBJECT
public:
    TSplitBuchung(AppContext& app, TBookingStapelEasy& easy, QWidget* parent = nullptr);

    SplitBooking& form() { return form_; }

    // Shows the dialog modally; returns when it is closed.
    void ShowModal();

    void bInsertClick();

    DateEdit* cxDateEdit1 = nullptr;
    QLineEdit* eBeleg_Nr = nullptr;
    MoneyEdit* eBasisBetrag = nullptr;
    QGroupBox* rgSplit = nullptr;
    QRadioButton* rbDebit = nullptr;
    QRadioButton* rbCredit = nullptr;
    QLabel* l1_Konto = nullptr;
    AccountCombo* cbKonto_1 = nullptr;
    AccountCombo* cbStammtext = nullptr;
    QGroupBox* gManVerteilung = nullptr;
    AccountCombo* cbKonto_n = nullptr;
    MoneyEdit* ceBetrag = nullptr;
    QPushButton* bInsert = nullptr;
    MoneyEdit* ceAktuellerBetrag = nullptr;
    QTreeWidget* cxListView = nullptr;
    QPushButton* bClose = nullptr;

    // Escape, the title bar, "Close" and completing the booking all end here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void take();
    void draw();

    AppContext& app_;
    TBookingStapelEasy& easy_;
    SplitBooking form_;
    bool closeDue_ = false;
    bool drawing_ = false;
    int seen1_ = -1;
    int seenN_ = -1;
};
