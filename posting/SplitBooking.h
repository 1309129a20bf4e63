#pragma once

#include "posting/BatchEntry.h"
#include "posting/PostedBookingChange.h"

#include <QSet>
#include <functional>
#include <vector>

// The composed-booking dialog without its widgets: one amount on a fixed
// account distributed over up to six accounts of the other side. Every line is
// copied into the standard entry window and stored there by its Save; once the
// lines reach the total the batch is posted, and the document becomes one
// summary booking. Lines of a booking left unfinished are taken out of the
// batch again when the dialog closes.
class SplitBooking : public QObject {
    Q_OBJECT
public:
    // `easy`: the standard entry window's model the lines are saved through.
    SplitBooking(AppContext& app, BatchEntry& easy, QObject* parent = nullptr);

    static constexpr int kMaxLines = 6;

    // One line of the list "Distribution account" / "Amount".
    struct Line {
        QString account;
        QString amount;
        int CBuchung_Nr = 0;
    };

    // ---- controls
    DateField cxDateEdit1;
    TextField eBeleg_Nr;
    MoneyField eBasisBetrag;   // "Total *"
    int rgSplit = 1;           // 0 "Debit": the lines distribute the debit; 1 "Credit": the credit
    bool rgSplitReadOnly = false;
    AccountPicker cbKonto_1{false};  // the fixed account
    AccountPicker cbKonto_n{false};  // the distribution account
    MoneyField ceBetrag;
    TextPicker cbStammtext{true, true};
    MoneyField ceAktuellerBetrag;
    std::vector<Line> cxListView;
    QSet<QString> requiredMissing;  // required controls now coloured

    // ---- public fields
    bool Direct = false;
    bool ExitDlg = true;  // True: left without completing the booking

    // ---- dialog state
    Money SplitSumme;
    QString SplitBelegNr;

    // Captions that follow the side.
    QString l1_Konto() const;
    QString gManVerteilung() const;
    // "S" when the fixed account is the lines' debit account, "H" when their credit account.
    QString summarySide() const { return rgSplit == 1 ? QStringLiteral("S") : QStringLiteral("H"); }

    // Changing a posted composed booking: the side, date, number and total it
    // starts with (the standard window is already marked as replacing it, and
    // the fixed account's reference text is in the context). The dialog is shown next.
    void prepareEdit(const ComposedBookingEdit& c);

    // ---- handlers
    void FormShow();
    void rgSplitClick(int index);
    // The account combos, with their currency check while the checks are on.
    void selectKonto1(int index);
    void selectKonton(int index);
    void eBeleg_NrExit();
    void bInsertClick();
    // Copies one line into the standard window and saves it there; true when a batch row was stored.
    bool AddDistributionLine(Money Amount);
    void FormClose();

    // The control the dialog should focus next ("" = leave it); the dialog clears it.
    QString focusRequest;

    // ---- what the windows around provide
    // The standard window's Save; until set, the model's own.
    std::function<SaveResult()> Save;
    // Posts the standard window's batch.
    std::function<void()> PostBatch;
    // Switches the standard window's direct mode and closes it.
    std::function<void()> CloseStandardWindow;
    // Closes the dialog (which then runs FormClose).
    std::function<void()> CloseDialog;

signals:
    void changed();

private:
    Connection& books() const;
    void fillLists();
    bool foreignCurrencyRefused(AccountPicker& cb, const QString& control);
    void finish();
    void show(const QString& text) const;
    bool documentExists() const;
    void addLine(const QString& amountText, Money amount);

    AppContext& app_;
    BatchEntry& easy_;
    bool checksActive_ = false;
    std::vector<int> storedRows_;  // the batch rows this dialog stored for the booking in work
};
