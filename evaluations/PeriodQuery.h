#pragma once

#include "data/Money.h"
#include "evaluations/PeriodRange.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct AppContext;
class Connection;

// The four period evaluations: balance sheet, profit statement, balance list and
// VAT calculation for a month, a quarter or the whole span of the journal.
enum class PeriodKind { BalanceSheet, Profit, BalanceList, Vat };

// The fixed texts and names of one kind's dialog and page.
struct PeriodKindInfo {
    QString dialogClass;     // "TBilanzQuery"
    QString caption;         // window title, empty for the balance list
    QString wholeSpanTitle;  // "The whole period"
    QString label;           // main-window label of the time span
    QString noDataMessage;   // "No data!"
    QString view;            // main-window grid view switched to the period columns
    bool quarters = true;    // offers the quarter mode
};
const PeriodKindInfo& InfoOf(PeriodKind kind);

// What the main window shows after a completed query: the view, the columns it
// shows and hides, the columns with a footer sum and whether its groups open.
// The rows to show are in the data module's Konto table (its order and filter
// set), or in VATCALC for the VAT calculation.
struct PeriodPage {
    PeriodKind kind = PeriodKind::BalanceSheet;
    PeriodRange range;
    QString view;
    QStringList shown;
    QStringList hidden;
    QStringList footerOn;
    QStringList footerOff;
    bool expand = true;
};

// The logic of one period dialog, without widgets. The dialog calls FormShow()
// when it shows and bOKClick() with the user's choice; bOKClick() returns true
// when the query completed and the dialog closes. Messages go to app.ui.
class PeriodQuery {
public:
    struct Hooks {
        // Sets a time-span label of the main window ("cxLabel5", ...).
        std::function<void(const QString& label, const QString& text)> setLabel;
        // Switches the main window's grid after the sums are written.
        std::function<void(const PeriodPage& page)> switchPage;
    };

    PeriodQuery(AppContext& app, PeriodKind kind, Hooks hooks = {});

    PeriodKind kind() const { return kind_; }
    const PeriodKindInfo& info() const { return InfoOf(kind_); }

    // ExitDlg True; the VAT calculation empties VATCALC.
    void FormShow();
    bool bOKClick(const PeriodChoice& choice);

    // True when the dialog ended without a completed query.
    bool ExitDlg = true;
    // The balance sheet's hidden "Balance <> 0", set on show: printing then copies
    // only the accounts with a period sum.
    bool BalanceNotZero = true;
    // The range of the last completed query.
    std::optional<PeriodRange> range;

private:
    bool runSums(const PeriodChoice& choice);
    bool runVat(const PeriodChoice& choice);
    // The range of the choice; nullopt after the message of a refused choice.
    std::optional<PeriodRange> rangeOf(const PeriodChoice& choice, bool& emptyYear);
    void setLabel(const QString& text);
    void say(const QString& text);

    AppContext& app_;
    PeriodKind kind_;
    Hooks hooks_;
};

// Sums the page totals line shows, read from KONTO (group rows left out):
// either the running balances (Saldo) or the last period's sums (SummeBasisMonat).
struct AccountTotals {
    Money assets, liabilities, expenses, revenue;
    Money debit, credit;  // period debit and credit sums of the balance list (columns 1 to 5)
};
AccountTotals ReadAccountTotals(Connection& db, bool periodSums);

// The result of the profit accounts in a range (revenue less expenses), from the
// ledger rows; over every row when no range is given.
Money ProfitOfRange(Connection& db, const std::optional<PeriodRange>& range);
