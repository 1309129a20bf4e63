#pragma once

#include "books/BooksLifecycle.h"
#include "data/Money.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

struct AppContext;
class Connection;
class BooksWindow;

// The year-end close ("New Period"): distributes the closed period's result over
// the equity accounts, builds the next period's books from the template with the
// carried master data, open items and balance-sheet balances, records the closed
// year's monthly movements and posts the opening bookings. The old file keeps the
// closed year.
//
// The new books are built under a temporary name ("<name>.db.new") and get their
// name only when their opening bookings are committed, so an interrupted close
// never leaves a "<name>.db" that opens as books without them.

// The object attached to each equity account offered for the distribution.
struct TGewinnverteilungKonto_Data {
    int Konto_Nr = 0;
    Money Betrag;
};

// One confirmed distribution line.
struct TDistriObj {
    int Konto_Nr = 0;
    Money Betrag;
};
using TDistriList = std::vector<TDistriObj>;

// The account list text: a three-digit number gets one leading "0", a two-digit
// number two, so that both show four digits; then a blank and the name.
QString EquityAccountText(int Konto_Nr, const QString& Name);

struct EquityAccountItem {
    QString Text;
    TGewinnverteilungKonto_Data Data;
};
// The equity accounts of the books on `db` (categories 211 to 214, and 215 when
// it is neither a foreign-currency account nor marked "Passiv"), by number.
// Throws DbError.
std::vector<EquityAccountItem> QryEKKontos(Connection& db, const QString& BasisWaehrung);

// The distribution dialog TNewPeriod ("Closing") without widgets.
class DistributionModel {
public:
    explicit DistributionModel(AppContext& app);

    enum class Indicator { White, Orange, Lime };
    struct Line {
        int Konto_Nr = 0;
        Money Betrag;
    };

    std::vector<EquityAccountItem> cbDistAccountsItems;
    int cbDistAccounts = -1;        // index of the chosen account, -1 none
    Money ceTotalDistribution;      // the result rounded to cents
    Money RundungsDifferenz;        // exact result minus the rounded one
    Indicator ceTotalIndicator = Indicator::White;
    bool bOkEnabled = false;
    std::vector<Line> gvDistribution;  // record order: the account added last first

    bool PeriodDlgExit = true;      // true until OK confirmed the distribution
    TDistriList DistriList;         // filled by OK

    void FormShow();
    // "Add Account"; false with a message when nothing was added.
    bool bAddClick();
    // An amount typed into the grid (the record-changed event follows).
    void setAmount(int record, Money amount);
    void gvDistributionDataControllerRecordChanged();
    void bResetClick();
    // OK: accepted only with at least one line whose sum, to cents, equals the
    // total; otherwise a message and the dialog stays open.
    bool bOkClick();
    // The grid's footer sum; nullopt when it is beyond what an amount can hold.
    std::optional<Money> footerSum() const;

private:
    AppContext& app_;
};

// The new-period dialog TNewPhase ("New period") without widgets. It writes the
// new period's data into the books row of app.UniDBConnection1 (the new file).
class NewPhaseModel {
public:
    explicit NewPhaseModel(AppContext& app);

    QString cxTextEdit2;  // company
    QString cxTextEdit1;  // description
    QDate cxDateEdit1;    // phase start; invalid = empty
    QDate cxDateEdit2;    // phase end
    QDate cxDateEdit3;    // opening date

    bool PeriodDlgExit = true;  // true until the books row was written

    // The required controls, in the order they are checked.
    static const QStringList& RequiredFields();

    // Empties the description and the dates; the company stays.
    void FormShow();
    struct Result {
        bool saved = false;
        std::map<QString, bool> missing;  // required control -> coloured
        bool anyMissing() const;
    };
    Result cxButton1Click();

private:
    AppContext& app_;
};

// The tables the close copies by column position, in the order it copies them.
enum class TransferredTable { VATCalc, AMReport, Debitoren, Kreditoren, Debitoren_OP, Kreditoren_OP,
                              DOP_Positionen, KOP_Positionen, ZahlungsZiele, Kosten_ST };
const std::vector<TransferredTable>& TransferredTables();
QString TransferredTableName(TransferredTable t);

// Appends every row of the table in `from` to the same table in `to`, field by
// field in column order. Throws DbError.
void TransferTable(Connection& from, Connection& to, TransferredTable table);

// Writes the monthly sums of SHBasis per account of the calendar year `VorJahr`
// in `from` into PJanuar..PDezember of KONTO in `to` (a NULL sum writes 0), after
// zeroing the month scratch columns of `from`. Throws DbError.
void CalcVorInNewYear(Connection& from, Connection& to, const QString& VorJahr);

// Carries everything the close carries from `from` into the fresh template copy
// `to`, in one transaction there: VAT codes, chart with balances, monthly sums,
// books row, exchange rates, booking texts and the transferred tables.
// `step` reports each table as it starts. Throws DbError.
void CarryTables(Connection& from, Connection& to, const QDate& oldVon, const std::function<void(const QString&)>& step);

// An opening booking the engine refused or failed to post: the close stops,
// and its message names the account.
class OpeningBookingRefused : public std::runtime_error {
public:
    OpeningBookingRefused(int Konto_Nr, const QString& reason)
        : std::runtime_error("opening booking refused"), Konto_Nr_(Konto_Nr), reason_(reason)
    {
    }
    int Konto_Nr() const { return Konto_Nr_; }
    QString text() const
    {
        QString t = QStringLiteral("The opening booking of account %1 could not be posted").arg(Konto_Nr_);
        QString reason = reason_.trimmed();
        if (!reason.isEmpty() && !reason.endsWith(QLatin1Char('.')) && !reason.endsWith(QLatin1Char('!')))
            reason += QLatin1Char('.');
        t += reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason;
        return t + QStringLiteral(" The new period was not opened; the closed books are as they were.");
    }

private:
    int Konto_Nr_;
    QString reason_;
};

// The budget rows and opening bookings of the new period on app.UniDBConnection1,
// with the chart cache built, then the balances recomputed; all in one
// transaction, each booking in its own savepoint. `step` is called once per
// account row. Throws DbError, and OpeningBookingRefused when a booking is not
// posted (nothing of the run is kept then).
void PostOpeningBookings(AppContext& app, const TDistriList* distribution, const std::function<void(const QString&)>& step);

struct YearEndHooks {
    BooksHooks books;
    // Runs TNewPeriod modally; the model's PeriodDlgExit tells the outcome. Unset: cancelled.
    std::function<void(DistributionModel&)> showNewPeriod;
    // Runs TNewPhase modally. Unset: cancelled.
    std::function<void(NewPhaseModel&)> showNewPhase;
    // The progress of the long steps: each step's text as it starts; `finished` when done.
    std::function<void(const QString&)> progress;
    std::function<void()> finished;
    // The main window's caption, its ribbon for open books and its balance-sheet page.
    std::function<void(const QString&)> setCaption;
    std::function<void()> EnableRibbon;
    std::function<void()> sbBilanzClick;
};

// The command. Returns true when the new period's books are open at the end.
bool NeueBuchungsperiode1Click(AppContext& app, BooksWindow& form, const YearEndHooks& hooks);
