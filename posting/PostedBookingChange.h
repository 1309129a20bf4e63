#pragma once

#include "data/DataModule.h"
#include "data/Money.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class BatchEntry;
class Connection;
struct AppContext;

// One journal row as the bookings page's commands read it. A null account
// number reads as 0 (the distributed side of a composed booking).
struct PostedBooking {
    int Buchung_Nr = 0;
    QDate BelegDatum;
    QString Beleg_Nr;
    QString Text1;
    int SollKonto_Nr = 0;
    QString Soll;
    int HabenKonto_Nr = 0;
    QString Haben;
    Money BasisBetrag;
    Money Netto;
    QString MwSt_Code;  // empty when the row has none ("e" or null)
    QString BuchungsTyp;

    // nullopt when the journal has no such row.
    static std::optional<PostedBooking> read(Connection& db, int Buchung_Nr);
};

// What the composed-booking dialog needs to change a posted composed booking:
// the side that is distributed (rgSplit 0: the debit side, 1: the credit side)
// and the fields it starts with. The fixed side's reference text is already in
// the context's EditSplitSollKonto or EditSplitHabenKonto.
struct ComposedBookingEdit {
    int Buchung_Nr = 0;
    int rgSplit = 0;
    QDate BelegDatum;
    QString Beleg_Nr;
    Money BasisBetrag;
};

// The standard entry window as an edit drives it: its model and the window's
// own steps. Init resets the entry and reloads its lists; show shows it without
// blocking; runModal shows it modally and returns when it has closed.
struct StandardEntryPort {
    BatchEntry* entry = nullptr;
    std::function<void()> init;
    std::function<void()> show;
    std::function<void()> runModal;
};

// Changing and deleting posted bookings ("Edit booking", "Delete booking").
//
// An edit hands the booking to the standard entry window (or, for a composed
// booking, to the composed-booking dialog) with BookingUpdated set; the window
// posts the replacement under the document number "-1" and records in
// OriginalBeleg_Nr the number it is to carry. Only when a replacement was
// posted is the old booking deleted, in one transaction with the renaming of
// "-1" to that number; otherwise the old booking stays and the "-1" batch rows
// go. A delete removes only the booking's own rows: its ledger rows (and the
// orphaned counter rows of a consolidated composed booking), its lines, its own
// partner's open items and the cost bookings of its accounts with their lines
// and postings.
class PostedBookingChange {
public:
    explicit PostedBookingChange(AppContext& app);

    static const QString kSelectRow;      // "Please select a row!"
    static const QString kConfirmDelete;  // "Do you want really delete this transaction?"
    static const QString kInconsistency;  // "INCONSISTENCY: Please delete the transaction and capture new!"
    static const QString kTransactionError;  // "Transactions error, try again!"
    static const QString kComposedNotReady;

    enum class Route {
        Refused,         // customer invoice, supplier invoice, payment, discount or exchange-rate booking
        Plain,           // the standard window
        ComposedDebit,   // composed booking distributed on the debit side (rgSplit 0)
        ComposedCredit,  // distributed on the credit side (rgSplit 1)
    };
    // Where an edit of the row goes.
    Route route(const PostedBooking& row) const;

    // Fills the standard window's entry with the row, as the user would: no VAT
    // code or text chosen, date, text, document number, the two accounts by their
    // reference text, the amount (the net amount for a net VAT code, which the
    // entry treats as net), then the VAT code.
    static void fillStandardEntry(BatchEntry& entry, const PostedBooking& row);

    enum class EditOutcome {
        NotFound,           // no such booking
        Refused,            // refused with a message; nothing changed
        KeptOld,            // closed without a posted replacement: the old booking stays
        ReplacementPosted,  // the replacement is in the journal under "-1": the old one is to go
    };
    // Runs the edit of the booking up to the closing of the window or dialog.
    // With ReplacementPosted, completeEdit() (or deleteBooking of that key)
    // finishes it.
    EditOutcome editBooking(int Buchung_Nr, StandardEntryPort& standard);

    // Deletes the booking in one transaction (and, while an edit awaits it, gives
    // the "-1" rows the number they are to carry), together with the balances:
    // those of the accounts whose rows went are recomputed as UpdateSaldos does,
    // and accounts without ledger rows show 0. False with "Transactions error,
    // try again!" when the transaction failed: nothing of it stays.
    bool deleteBooking(int Buchung_Nr);
    // Deletes the booking whose edit posted its replacement.
    bool completeEdit();

    // The booking whose edit awaits its delete (0 = none).
    int editAwaitingDelete() const { return editedBooking_; }
    // An edit's replacement is waiting to be renamed from "-1".
    bool renameDue() const { return renameDue_; }

    // Hands a composed booking to the composed-booking dialog and shows it
    // modally; the standard window is initialised, marked BookingUpdated and
    // shown before. Unset until that dialog is built: such an edit is refused
    // with kComposedNotReady.
    std::function<void(const ComposedBookingEdit&)> editComposedBooking;

private:
    EditOutcome finishEdit(const PostedBooking& row, BatchEntry& entry, int lastBefore);
    void dropReplacementBatchRows();

    AppContext& app_;
    bool renameDue_ = false;
    int editedBooking_ = 0;
    // Where the tables ended when the edit began: its rename reaches only the
    // rows its replacement wrote, never a "-1" left by an interrupted edit.
    TDataModule1::ReplacementMarks marks_;
};
