#pragma once

#include "posting/BatchEntry.h"

#include <functional>
#include <QDate>
#include <QString>
#include <vector>

class Connection;

// The state of the advanced window's cost amount column.
enum class CostLinesState {
    Open,      // the lines do not reach the total yet
    Complete,  // the lines reach the total
    None,      // no cost booking is shown
};

// One line of a cost booking (KOSTENBUCHUNG_POSITIONEN).
struct CostLine {
    int ID = 0;
    int KBuchung_Nr = 0;
    int KostenStelle_Nr = 0;
    QString KostenStelle;
    int KostenTraeger_Nr = 0;
    QString KostenTraeger;
    Money Betrag;
};

// The header of a cost booking (KOSTENBUCHUNG).
struct CostHeader {
    int KBuchung_Nr = 0;
    int KostenArt_Nr = 0;
    QDate BelegDatum;
    QString Beleg_Nr;
    Money GesamtBetrag;
    int Stapel = 0;
};

// What every window does the same way with cost bookings, their lines and postings.
namespace CostBookings {
// Writes a new header under the next key and returns the key.
int insertHeader(Connection& db, int KostenArt_Nr, const QDate& BelegDatum, const QString& Beleg_Nr, Money GesamtBetrag,
                 int Stapel);
bool readHeader(Connection& db, int KBuchung_Nr, CostHeader& out);
// Writes one line under the next key and returns the key.
int insertLine(Connection& db, int KBuchung_Nr, const TKostenKonto& stelle, const TKostenKonto* traeger, Money Betrag);
std::vector<CostLine> lines(Connection& db, int KBuchung_Nr);
// The footer sum of the amounts of a cost booking's lines, exact.
Money lineSum(Connection& db, int KBuchung_Nr);
// One posting per line, and a second one for a line that names a cost unit.
// withMonth fills Monat and Jahr from the date.
void insertPostings(Connection& db, int KBuchung_Nr, const QDate& BelegDatum, int KostenArt_Nr, int Stapel,
                    const std::vector<CostLine>& lines, int sign, bool withMonth);
// QryDelKSPositions: the postings of a cost booking.
void deletePostings(Connection& db, int KBuchung_Nr);
// The text a cost combo shows for a cost centre or cost unit.
QString itemText(const TKostenKonto& k);
}  // namespace CostBookings

// The dialog "Booking entry costs" of the standard window without its widgets:
// the net amount of an entry is split into lines of cost centres (and cost
// units); once the lines reach the total the postings are written and the
// window's Save runs again to store the entry.
class KostenBuchungsErfassung {
public:
    explicit KostenBuchungsErfassung(AppContext& app) : app_(app) {}

    // ---- public fields
    int AktKBuchungs_Nr = 0;
    bool CSVKBookingsImport = false;
    bool Stapel = true;
    bool KBuchung_OK = false;

    // ---- controls
    AccountPicker cbKostenArt;
    CostPicker cbKostenStelle{false};
    CostPicker cbKostenTraeger{false};
    DateField cxDateEdit1;
    TextField eBelegNr;
    MoneyField ceGesamtBetrag;
    MoneyField ceBetrag;
    bool InsertEnabled = true;
    bool KostenStelleMissing = false;  // the cost-centre combo is coloured
    bool closeRequested = false;       // the dialog closes itself
    QString focusRequest;

    // The standard window whose entry is being distributed.
    BatchEntry* entry = nullptr;
    // Sign of the postings: +1 or -1 by the side and column of the cost type.
    int postingSign = 1;

    void Init();
    // Prepares the dialog for the entry's account that demands the distribution.
    void prepare(BatchEntry& e, const KontoPtr& account, bool debitSide);
    // "Insert" and Enter.
    void InsertClick();
    // The navigator's Delete on a line.
    void DeleteLine(int ID);
    // "Save", and automatically once less than 1.00 is left.
    void SaveClick();
    void CancelClick();
    // Every way the dialog closes.
    void FormClose();
    // What the standard window's Save learns once the dialog is closed.
    CostOutcome outcome() const;

    std::vector<CostLine> shownLines() const;
    // The cost booking whose lines the grid shows (0 = none).
    int shownKBuchung_Nr() const { return showLines_ ? AktKBuchungs_Nr : 0; }
    Money runningTotal() const { return running_; }
    Money target() const { return target_; }
    // The Save the distribution ran, when it ran one.
    SaveResult entryResult;
    bool entrySaved = false;

private:
    Connection& db() const;
    void show(const QString& text) const;

    AppContext& app_;
    Money running_;
    Money target_;
    bool headerToCreate_ = true;
    bool showLines_ = false;
};

// The cost panel of the advanced window without its widgets: cost mode while
// the lines of an entry are typed, lines generated from an account's
// distribution key, changing and deleting lines, and the postings written
// whenever the lines reach the total.
class CostPanel {
public:
    explicit CostPanel(BatchEntry& entry);

    BatchEntry& entry() { return entry_; }

    // ---- controls (the combos and the net amount live on the entry)
    MoneyField ceBetrag;
    bool editorsEditable = false;
    CostLinesState state = CostLinesState::None;
    int currentKBuchung_Nr = 0;  // the cost booking shown (0 = none)
    bool headerToCreate = true;
    Money running;

    // Save met an account that demands a distribution.
    CostOutcome distribute(const KontoPtr& account, bool debitSide);
    // "Insert" and Enter in the cost fields.
    void bInsertClick();
    // Writes the postings of the current cost booking.
    void SaveKBookingClick();
    // "Change costs": the focused line back into the editors.
    void cxButton77Click(int lineID);
    // Delete of the focused line.
    void cxButton3Click(int lineID);
    // A line's amount edited in the grid.
    void lineAmountChanged(int lineID, Money amount);
    // A batch row was selected: its cost booking (0 = none).
    void showCostBooking(int KBuchung_Nr);
    // "Reset" in the details panel: leaves cost mode; the cost booking of the
    // entry in work goes.
    void resetCostEntry();
    // After a posting: nothing shown.
    void clear();

    std::vector<CostLine> shownLines() const;
    bool costMode() const { return entry_.CostMode; }

private:
    Connection& db() const;
    void show(const QString& text) const;
    void enterCostMode(const KontoPtr& account, bool debitSide);
    void leaveCostMode();
    // The sum the lines must reach: the net amount in cost mode, else the cost
    // booking's total without its sign; 0 when not found.
    Money targetFor(int KBuchung_Nr, bool unroundedNet) const;
    bool generateFromKey(const KontoPtr& account, bool debitSide, QString& why);
    void rewriteWhenComplete(int KBuchung_Nr, Money target);
    bool insertLine(const KostenKontoPtr& stelle, const KostenKontoPtr& traeger, Money amount);
    void writePostings(int KBuchung_Nr);
    // Runs `change` on the cost booking that holds line `lineID`, in one
    // transaction, then saves the cost booking when its lines are complete; a
    // failure is shown. False when no line has that id.
    bool changeLineThenSave(int lineID, const std::function<void(int KBuchung_Nr)>& change);

    BatchEntry& entry_;
    int costAccountColumn_ = 0;
    bool costAccountDebit_ = true;
};
