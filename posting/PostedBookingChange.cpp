/*
 * Reads journal rows, decides where an edit of one may go, and runs that edit in the standard
 * entry window or through the composed-booking callback. A replacement is posted under "-1". The
 * edit then ends in one of two ways: it is kept, which means deleting the old booking, or the "-1"
 * batch rows are dropped. editBooking leaves its state in renameDue_, editedBooking_ and marks_,
 * and deleteBooking uses that state and clears it. So completeEdit or deleteBooking must follow a
 * ReplacementPosted result before another edit starts. The delete removes the booking's journal,
 * line, ledger, open-item and cost rows and adjusts balances, all inside one transaction.
 */
#include "posting/PostedBookingChange.h"

#include "data/DbMessage.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/NoValue.h"
#include "ledger/Balances.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "posting/BatchEntry.h"

#include <vector>

const QString PostedBookingChange::kSelectRow = QStringLiteral("Please select a row!");
const QString PostedBookingChange::kConfirmDelete = QStringLiteral("Do you want really delete this transaction?");
const QString PostedBookingChange::kInconsistency =
    QStringLiteral("INCONSISTENCY: Please delete the transaction and capture new!");
const QString PostedBookingChange::kTransactionError = QStringLiteral("Transactions error, try again!");
const QString PostedBookingChange::kComposedNotReady =
    QStringLiteral("A composed booking cannot be changed yet: please delete it and enter it anew.");

namespace {
const QString kPlaceholder = QStringLiteral("-1");

// An empty journal yields 0, so every booking the replacement writes counts as newer than this
// mark.
int highestBooking(Connection& db)
{
    return db.scalar(QStringLiteral("SELECT coalesce(max(Buchung_Nr), 0) FROM BUCHUNG")).toVariant().toInt();
}
}  // namespace

std::optional<PostedBooking> PostedBooking::read(Connection& db, int Buchung_Nr)
{
    Query q(db, QStringLiteral("SELECT * FROM BUCHUNG WHERE Buchung_Nr = :B"));
    q.bind(QStringLiteral("B"), Buchung_Nr);
    if (!q.next())
        return std::nullopt;
    PostedBooking r;
    r.Buchung_Nr = Buchung_Nr;
    r.BelegDatum = q.date(QStringLiteral("BelegDatum"));
    r.Beleg_Nr = q.text(QStringLiteral("Beleg_Nr"));
    r.Text1 = q.text(QStringLiteral("Text1"));
    // A null account becomes 0, and route reads 0 as the distributed side of a composed booking.
    r.SollKonto_Nr = q.isNull(QStringLiteral("SollKonto_Nr")) ? 0 : q.toInt(QStringLiteral("SollKonto_Nr"));
    r.Soll = q.text(QStringLiteral("Soll"));
    r.HabenKonto_Nr = q.isNull(QStringLiteral("HabenKonto_Nr")) ? 0 : q.toInt(QStringLiteral("HabenKonto_Nr"));
    r.Haben = q.text(QStringLiteral("Haben"));
    r.BasisBetrag = q.money(QStringLiteral("BasisBetrag"));
    r.Netto = q.money(QStringLiteral("Netto"));
    const QString code = q.text(QStringLiteral("MwSt_Code"));
    // A code IsNoValue rejects becomes empty, so fillStandardEntry neither looks it up nor selects
    // it.
    r.MwSt_Code = IsNoValue(code) ? QString() : code;
    r.BuchungsTyp = q.text(QStringLiteral("BuchungsTyp"));
    return r;
}

PostedBookingChange::PostedBookingChange(AppContext& app) : app_(app) {}

PostedBookingChange::Route PostedBookingChange::route(const PostedBooking& row) const
{
    const TContoCollection* cs = app_.cache();
    const TAktBuchhaltung& books = app_.AktBuchhaltung;
    const int s = row.SollKonto_Nr, h = row.HabenKonto_Nr;
    // Invoices and payments of partners carry open items that an edit would not
    // follow; discount and exchange-rate bookings belong to a settlement.
    const bool partner = cs && (cs->FindDebitorKonto(s) || cs->FindKreditorKonto(h) || cs->FindDebitorKonto(h) ||
                                cs->FindKreditorKonto(s));
    const bool discount = s == books.GewaehrteSkonti_Nr || h == books.GewaehrteSkonti_Nr ||
                          s == books.ErhalteneSkonti_Nr || h == books.ErhalteneSkonti_Nr;
    // The refusal is checked before the zero-account tests, so a composed booking that touches a
    // partner or discount account is refused too. If both accounts are 0, the debit test comes
    // first and gives ComposedDebit.
    if (partner || discount || row.BuchungsTyp == QLatin1String("Kursbuchung"))
        return Route::Refused;
    if (s == 0)
        return Route::ComposedDebit;
    if (h == 0)
        return Route::ComposedCredit;
    return Route::Plain;
}

void PostedBookingChange::fillStandardEntry(BatchEntry& e, const PostedBooking& row)
{
    // The VAT code is cleared before the amount and chosen again only after it, so the amount is
    // entered free of any code the entry still held.
    e.selectMwSt(-1);
    e.setStammText(QString());
    e.cxDateEdit1.date = row.BelegDatum;
    e.setStammText(row.Text1);
    e.eBeleg_Nr.text = row.Beleg_Nr;
    e.selectSoll(-1);
    e.selectSollText(QString::number(row.SollKonto_Nr) + QLatin1Char(' ') + row.Soll);
    e.selectHaben(-1);
    e.selectHabenText(QString::number(row.HabenKonto_Nr) + QLatin1Char(' ') + row.Haben);
    // The journal keeps the gross amount; a net code takes the net amount as entered.
    bool net = false;
    if (!row.MwSt_Code.isEmpty()) {
        // An unknown code or an entry without an object leaves net false, so the gross BasisBetrag
        // is entered. For a code whose object has Netto 1, the row's Netto is entered instead.
        const int i = e.cbMwSt.indexOf(row.MwSt_Code);
        if (i >= 0 && e.cbMwSt.at(i).object)
            net = e.cbMwSt.at(i).object->Netto == 1;
    }
    e.setAmount(net ? row.Netto : row.BasisBetrag);
    e.selectMwSt(-1);
    if (!row.MwSt_Code.isEmpty())
        e.selectMwStText(row.MwSt_Code);
    e.notifyChanged();
}

PostedBookingChange::EditOutcome PostedBookingChange::editBooking(int Buchung_Nr, StandardEntryPort& standard)
{
    Connection& db = app_.UniDBConnection1;
    const std::optional<PostedBooking> row = PostedBooking::read(db, Buchung_Nr);
    if (!row) {
        app_.ui->ShowMessage(kSelectRow);
        return EditOutcome::NotFound;
    }
    const Route r = route(*row);
    if (r == Route::Refused) {
        app_.ui->ShowMessage(kInconsistency);
        return EditOutcome::Refused;
    }
    if ((r == Route::ComposedDebit || r == Route::ComposedCredit) && !editComposedBooking) {
        app_.ui->ShowMessage(kComposedNotReady);
        return EditOutcome::Refused;
    }

    BatchEntry& e = *standard.entry;
    // Bookings written from here on are the replacement's.
    const int lastBefore = highestBooking(db);
    // The marks are kept until deleteBooking renames, so the rename stops at the rows this edit
    // wrote.
    marks_ = app_.dm().qryReplacementMarks();
    standard.init();
    e.BookingUpdated = true;
    e.bSplitBookingVisible = false;
    // runModal returns only once the window has closed, so finishEdit sees the final state of the
    // entry.
    if (r == Route::Plain) {
        fillStandardEntry(e, *row);
        standard.runModal();
        return finishEdit(*row, e, lastBefore);
    }

    // For a composed booking the fixed side's reference text goes into the context, and rgSplit
    // names the distributed side. A distributed debit side means the credit account is the fixed
    // one.
    standard.show();
    ComposedBookingEdit c;
    c.Buchung_Nr = row->Buchung_Nr;
    c.BelegDatum = row->BelegDatum;
    c.Beleg_Nr = row->Beleg_Nr;
    c.BasisBetrag = row->BasisBetrag;
    if (r == Route::ComposedDebit) {
        app_.EditSplitHabenKonto = QString::number(row->HabenKonto_Nr) + QLatin1Char(' ') + row->Haben;
        c.rgSplit = 0;
    } else {
        app_.EditSplitSollKonto = QString::number(row->SollKonto_Nr) + QLatin1Char(' ') + row->Soll;
        c.rgSplit = 1;
    }
    // editComposedBooking is not empty here, because an unset callback was refused above.
    editComposedBooking(c);
    return finishEdit(*row, e, lastBefore);
}

PostedBookingChange::EditOutcome PostedBookingChange::finishEdit(const PostedBooking& row, BatchEntry& e, int lastBefore)
{
    Connection& db = app_.UniDBConnection1;
    // A stored batch row is not yet a posted booking: the engine may have refused it.
    const bool posted = !e.BookingDlgExit &&
                        db.scalar(QStringLiteral("SELECT count(*) FROM BUCHUNG WHERE Beleg_Nr = '-1' AND Buchung_Nr > :L"),
                                  {{QStringLiteral("L"), lastBefore}})
                                .toVariant()
                                .toInt() > 0;
    if (posted) {
        renameDue_ = true;
        editedBooking_ = row.Buchung_Nr;
        return EditOutcome::ReplacementPosted;
    }
    // Without a posted replacement the old booking stays, the "-1" batch rows go, and the entry is
    // marked as no longer updating.
    dropReplacementBatchRows();
    e.BookingUpdated = false;
    e.notifyChanged();
    return EditOutcome::KeptOld;
}

void PostedBookingChange::dropReplacementBatchRows()
{
    Connection& db = app_.UniDBConnection1;
    try {
        Transaction tx(db);
        // The cost booking numbers are collected and the query is closed before any delete,
        // because the batch rows that name them are removed afterwards.
        std::vector<int> costs;
        {
            Query q(db, QStringLiteral("SELECT KostenBuchung_Nr FROM CBUCHUNG WHERE Beleg_Nr = '-1' AND KostenBuchung_Nr > 0"));
            while (q.next())
                costs.push_back(q.toInt(QStringLiteral("KostenBuchung_Nr")));
        }
        for (int k : costs)
            BatchEntry::DeleteCostBooking(app_, k);
        db.exec(QStringLiteral("DELETE FROM CBUCHUNG WHERE Beleg_Nr = '-1'"));
        tx.commit();
    } catch (const DbError& e) {
        // If a DbError occurs, the commit is skipped and only the error's text is shown, so the
        // caller learns nothing from a return value.
        app_.ui->ShowMessage(DbErrorText(e));
    }
}

bool PostedBookingChange::completeEdit()
{
    const int b = editedBooking_;
    // With no edit pending this returns false without touching the database.
    return b != 0 && deleteBooking(b);
}

bool PostedBookingChange::deleteBooking(int Buchung_Nr)
{
    Connection& db = app_.UniDBConnection1;
    TDataModule1& dm = app_.dm();
    try {
        Transaction tx(db);
        const std::optional<PostedBooking> row = PostedBooking::read(db, Buchung_Nr);
        if (!row)
            throw DbError(QStringLiteral("The booking %1 is not in the journal.").arg(Buchung_Nr));
        const QString& D = row->Beleg_Nr;
        const int S = row->SollKonto_Nr, H = row->HabenKonto_Nr;

        // The cost bookings of this booking's accounts (the lines' accounts of a
        // composed booking included), found before its lines go.
        std::vector<int> costs;
        {
            Query q(db, QStringLiteral(
                "SELECT KBuchung_Nr FROM KOSTENBUCHUNG WHERE Beleg_Nr = :D AND (KostenArt_Nr IN (:S, :H) OR "
                "KostenArt_Nr IN (SELECT GegenKonto_Nr FROM BOOKINGPOSITIONS WHERE Booking_Nr = :B))"));
            q.bind(QStringLiteral("D"), D).bind(QStringLiteral("S"), S).bind(QStringLiteral("H"), H);
            q.bind(QStringLiteral("B"), Buchung_Nr);
            while (q.next())
                costs.push_back(q.toInt(QStringLiteral("KBuchung_Nr")));
        }

        // Open items go only for a debtor on the debit side or a creditor on the credit side,
        // matched by document number and partner.
        if (dm.qryExistDebtor(S))
            dm.qryDelDebiOP(D, S);
        if (dm.qryExistCreditor(H))
            dm.qryDelCrediOP(D, H);
        dm.qryDelBookingPositions(Buchung_Nr);
        db.exec(QStringLiteral("DELETE FROM BUCHUNG WHERE Buchung_Nr = :B"), {{QStringLiteral("B"), Buchung_Nr}});
        // Its own ledger rows, and the counter rows of a consolidated composed
        // booking, whose line bookings are gone from the journal.
        // An empty number (the opening bookings) may be stored empty or null.
        const QString own = (D.isEmpty() ? QStringLiteral("(Beleg_Nr = '' OR Beleg_Nr IS NULL)")
                                         : QStringLiteral("Beleg_Nr = :D")) +
                            QStringLiteral(" AND (Buchung_Nr = :B OR NOT EXISTS (SELECT 1 FROM BUCHUNG b "
                                           "WHERE b.Buchung_Nr = KONTOPOSITION.Buchung_Nr))");
        auto bindOwn = [&](Query& q) {
            if (!D.isEmpty())
                q.bind(QStringLiteral("D"), D);
            q.bind(QStringLiteral("B"), Buchung_Nr);
        };
        // What the rows that go take from each account's balances.
        RemovedLedgerRows removed;
        {
            Query q(db, QStringLiteral("SELECT Konto_Nr, SHBasis, SH FROM KONTOPOSITION WHERE ") + own);
            bindOwn(q);
            removed.add(q);
        }
        Query ledger(db, QStringLiteral("DELETE FROM KONTOPOSITION WHERE ") + own);
        bindOwn(ledger);
        ledger.exec();
        for (int k : costs)
            BatchEntry::DeleteCostBooking(app_, k);
        // Only an edit of this run gives "-1" its number: a replacement left by an
        // interrupted edit keeps it rather than take a stale one.
        if (renameDue_)
            dm.qryUpdBelegReplacement(app_.OriginalBeleg_Nr, marks_);
        // The balances go with the rows, so that no failure or crash leaves them
        // apart: the accounts whose rows went move by exactly what went, and one
        // left without rows shows 0.
        UpdateSaldosOfRemovedRows(db, dm, removed);
        tx.commit();
    } catch (const DbError&) {
        app_.ui->ShowMessage(kTransactionError);
        return false;
    }
    // The edit state is cleared only after the commit, so after a failed delete the edit stays
    // pending and can be retried.
    if (renameDue_) {
        renameDue_ = false;
        app_.OriginalBeleg_Nr.clear();
    }
    // Deleting some other booking leaves a pending edit in place.
    if (editedBooking_ == Buchung_Nr)
        editedBooking_ = 0;
    return true;
}
