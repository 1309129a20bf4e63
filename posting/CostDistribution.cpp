/*
 * Records cost distributions in three tables: a header in KOSTENBUCHUNG, its lines in
 * KOSTENBUCHUNG_POSITIONEN and the postings in KOSTEN_ST_POSITIONEN. The CostBookings functions
 * hold the shared SQL, and two front ends drive them: KostenBuchungsErfassung for the standard
 * window and CostPanel for the advanced window's panel. In both, the first inserted line creates
 * the header, and later lines are added until their sum reaches the target total. Then the
 * postings are written (one per line, plus one per named cost unit) and the entry's Save is run. A
 * distribution left unfinished or refused by Save is deleted, and CostPanel hooks itself into its
 * BatchEntry through two callbacks set in its constructor.
 */
#include "posting/CostDistribution.h"

#include "data/DbMessage.h"
#include "data/ChartCodes.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/Keys.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"

namespace {
Money absolute(Money m) { return m < Money() ? -m : m; }

// The sign of a distribution's amounts: positive for an expense account on the
// debit side and a revenue account on the credit side, negative otherwise.
int costSign(int column, bool debitSide)
{
    const bool expense = column == Spalte::Aufwand;
    // Traced: an expense account on the debit side gives true == true, so +1; a revenue account on
    // the debit side gives false != true, so -1.
    return (expense == debitSide) ? 1 : -1;
}
}  // namespace

// ---------------------------------------------------------------- CostBookings

namespace CostBookings {

// Builds the same "number name" text that cxButton77Click and generateFromKey rebuild to look a
// picker entry up by indexOf, so the three forms must stay identical.
QString itemText(const TKostenKonto& k) { return QString::number(k.KostenKonto_Nr) + QLatin1Char(' ') + k.KostenKonto_Name; }

// GesamtBetrag is stored as the caller passes it, already signed or not, and Stapel is the
// caller's 1/0 flag; the returned key is what lines and postings refer to as KBuchung_Nr.
int insertHeader(Connection& db, int KostenArt_Nr, const QDate& BelegDatum, const QString& Beleg_Nr, Money GesamtBetrag,
                 int Stapel)
{
    const int nr = GetNextID(db, QStringLiteral("KOSTENBUCHUNG"));
    InsertRow(db, QStringLiteral("KOSTENBUCHUNG"),
              {{QStringLiteral("KBuchung_Nr"), nr},
               {QStringLiteral("KostenArt_Nr"), KostenArt_Nr},
               {QStringLiteral("BelegDatum"), BelegDatum},
               {QStringLiteral("Beleg_Nr"), Beleg_Nr},
               {QStringLiteral("GesamtBetrag"), GesamtBetrag},
               {QStringLiteral("Stapel"), Stapel}});
    return nr;
}

// Returns false and leaves out untouched when no header has that key; callers then use a zero
// target or show no booking.
bool readHeader(Connection& db, int KBuchung_Nr, CostHeader& out)
{
    Query q(db, QStringLiteral("SELECT KBuchung_Nr, KostenArt_Nr, BelegDatum, Beleg_Nr, GesamtBetrag, Stapel "
                               "FROM KOSTENBUCHUNG WHERE KBuchung_Nr = :K"));
    q.bind(QStringLiteral("K"), KBuchung_Nr);
    if (!q.next())
        return false;
    out.KBuchung_Nr = q.toInt(QStringLiteral("KBuchung_Nr"));
    out.KostenArt_Nr = q.toInt(QStringLiteral("KostenArt_Nr"));
    out.BelegDatum = q.date(QStringLiteral("BelegDatum"));
    out.Beleg_Nr = q.text(QStringLiteral("Beleg_Nr"));
    out.GesamtBetrag = q.money(QStringLiteral("GesamtBetrag"));
    out.Stapel = q.toInt(QStringLiteral("Stapel"));
    return true;
}

// A null traeger is stored as number 0 with a null name, and that 0 is what insertPostings and
// cxButton77Click test with "> 0" to skip the cost unit; Betrag is stored exactly as given, not
// rounded.
int insertLine(Connection& db, int KBuchung_Nr, const TKostenKonto& stelle, const TKostenKonto* traeger, Money Betrag)
{
    const int id = GetNextID(db, QStringLiteral("KOSTENBUCHUNG_POSITIONEN"));
    InsertRow(db, QStringLiteral("KOSTENBUCHUNG_POSITIONEN"),
              {{QStringLiteral("ID"), id},
               {QStringLiteral("KostenStelle_Nr"), stelle.KostenKonto_Nr},
               {QStringLiteral("KostenStelle"), stelle.KostenKonto_Name},
               {QStringLiteral("KBuchung_Nr"), KBuchung_Nr},
               {QStringLiteral("KostenTraeger_Nr"), traeger ? traeger->KostenKonto_Nr : 0},
               {QStringLiteral("KostenTraeger"), traeger ? SqlValue(traeger->KostenKonto_Name) : SqlValue()},
               {QStringLiteral("Betrag"), Betrag}});
    return id;
}

// Returns an empty vector when the booking has no lines; rows come back ordered by ID.
std::vector<CostLine> lines(Connection& db, int KBuchung_Nr)
{
    std::vector<CostLine> out;
    Query q(db, QStringLiteral("SELECT ID, KBUCHUNG_NR, KostenStelle_Nr, KostenStelle, KostenTraeger_Nr, KostenTraeger, "
                               "Betrag FROM KOSTENBUCHUNG_POSITIONEN WHERE KBUCHUNG_NR = :K ORDER BY ID"));
    q.bind(QStringLiteral("K"), KBuchung_Nr);
    while (q.next()) {
        CostLine l;
        l.ID = q.toInt(QStringLiteral("ID"));
        l.KBuchung_Nr = q.toInt(QStringLiteral("KBUCHUNG_NR"));
        l.KostenStelle_Nr = q.toInt(QStringLiteral("KostenStelle_Nr"));
        l.KostenStelle = q.text(QStringLiteral("KostenStelle"));
        l.KostenTraeger_Nr = q.toInt(QStringLiteral("KostenTraeger_Nr"));
        l.KostenTraeger = q.text(QStringLiteral("KostenTraeger"));
        l.Betrag = q.money(QStringLiteral("Betrag"));
        out.push_back(l);
    }
    return out;
}

// Sums the stored, unrounded amounts, so it can differ by cent fractions from the rounded running_
// that KostenBuchungsErfassung keeps.
Money lineSum(Connection& db, int KBuchung_Nr)
{
    Money sum;
    for (const CostLine& l : lines(db, KBuchung_Nr))
        sum += l.Betrag;
    return sum;
}

// Example: a line of 100.00 that names a cost unit, posted with sign -1, gives two rows of
// -100.00, one under the cost centre number and one under the cost unit number.
void insertPostings(Connection& db, int KBuchung_Nr, const QDate& BelegDatum, int KostenArt_Nr, int Stapel,
                    const std::vector<CostLine>& lines, int sign, bool withMonth)
{
    NextIdQuery ids(db);
    // Captures the arguments and the id source by reference, so each call draws a fresh
    // KOSTEN_ST_POSITIONEN id from the same NextIdQuery.
    auto post = [&](int Kosten_ST_Nr, Money Betrag) {
        RowValues v = {{QStringLiteral("ID"), ids.next(QStringLiteral("KOSTEN_ST_POSITIONEN"))},
                       {QStringLiteral("BelegDatum"), BelegDatum}};
        if (withMonth) {
            // An invalid date writes null Monat and Jahr rather than failing.
            v.push_back({QStringLiteral("Monat"), BelegDatum.isValid() ? SqlValue(BelegDatum.month()) : SqlValue()});
            v.push_back({QStringLiteral("Jahr"), BelegDatum.isValid() ? SqlValue(BelegDatum.year()) : SqlValue()});
        }
        v.push_back({QStringLiteral("Kosten_ST_Nr"), Kosten_ST_Nr});
        v.push_back({QStringLiteral("KostenArt_Nr"), KostenArt_Nr});
        v.push_back({QStringLiteral("KBuchung_Nr"), KBuchung_Nr});
        v.push_back({QStringLiteral("Betrag"), sign < 0 ? -Betrag : Betrag});
        v.push_back({QStringLiteral("Stapel"), Stapel});
        InsertRow(db, QStringLiteral("KOSTEN_ST_POSITIONEN"), v);
    };
    for (const CostLine& l : lines) {
        post(l.KostenStelle_Nr, l.Betrag);
        // A cost unit carries the amount as well.
        if (l.KostenTraeger_Nr > 0)
            post(l.KostenTraeger_Nr, l.Betrag);
    }
}

// Removes only the postings; the header and lines stay, so a changed booking can have its postings
// written again later.
void deletePostings(Connection& db, int KBuchung_Nr)
{
    db.exec(QStringLiteral("DELETE FROM Kosten_ST_Positionen WHERE KBuchung_Nr = :KBuchung_Nr"),
            {{QStringLiteral("KBuchung_Nr"), KBuchung_Nr}});
}

}  // namespace CostBookings

// ---------------------------------------------------------------- standard dialog

Connection& KostenBuchungsErfassung::db() const { return app_.UniDBConnection1; }

void KostenBuchungsErfassung::show(const QString& text) const { app_.ui->ShowWarning(text); }

// Refills the pickers from the cache and resets every field, so a reused dialog starts a fresh
// distribution with no entry attached.
void KostenBuchungsErfassung::Init()
{
    cbKostenArt.clear();
    cbKostenStelle.clear();
    cbKostenTraeger.clear();
    // With no cache the three pickers stay empty, and InsertClick then finds no cost centre and
    // does nothing.
    if (TContoCollection* cs = app_.cache()) {
        // Expense accounts first, then revenue accounts, as the chart lists them.
        for (const KontoList* list : {&cs->Aufwand_KList, &cs->Ertrag_KList})
            for (const KontoPtr& k : *list)
                if (k)
                    cbKostenArt.add(k->reference(), k);
        for (const KostenKontoPtr& k : cs->KostenStellen_KList)
            cbKostenStelle.add(CostBookings::itemText(*k), k);
        for (const KostenKontoPtr& k : cs->KostenTraeger_KList)
            cbKostenTraeger.add(CostBookings::itemText(*k), k);
    }
    // A zero booking number with headerToCreate_ set means the next Insert writes a new header.
    AktKBuchungs_Nr = 0;
    CSVKBookingsImport = false;
    Stapel = true;
    KBuchung_OK = false;
    showLines_ = false;
    running_ = Money();
    target_ = Money();
    headerToCreate_ = true;
    cxDateEdit1.date = QDate();
    eBelegNr.text = QStringLiteral("0");
    ceGesamtBetrag = MoneyField();
    ceBetrag = MoneyField();
    InsertEnabled = true;
    KostenStelleMissing = false;
    closeRequested = false;
    entrySaved = false;
    entryResult = SaveResult();
    entry = nullptr;
}

// Calls Init first, so it must come before any Insert; the date, document number and net amount
// are copied from the entry, and the posting sign comes from the account's column and side.
void KostenBuchungsErfassung::prepare(BatchEntry& e, const KontoPtr& account, bool debitSide)
{
    Init();
    entry = &e;
    cbKostenArt.itemIndex = cbKostenArt.indexOf(account->reference());
    cxDateEdit1.date = e.cxDateEdit1.date;
    eBelegNr.text = e.eBeleg_Nr.text;
    ceGesamtBetrag.set(e.AktKostenNettoBetrag);
    postingSign = costSign(account->Spalten_Nr, debitSide);
    focusRequest = QStringLiteral("cbKostenStelle");
}

// Empty until the first Insert has written a header and shown the lines.
std::vector<CostLine> KostenBuchungsErfassung::shownLines() const
{
    if (!showLines_ || AktKBuchungs_Nr == 0)
        return {};
    return CostBookings::lines(db(), AktKBuchungs_Nr);
}

// Clears KBuchung_OK at once, so a close after any Insert deletes the booking unless a later Save
// succeeds.
void KostenBuchungsErfassung::InsertClick()
{
    KBuchung_OK = false;
    const KostenKontoPtr stelle = cbKostenStelle.object();
    KostenStelleMissing = !stelle;
    if (!stelle)
        return;
    try {
        // The header is written only with the first accepted cost centre; the target is fixed then
        // as the total rounded to cents.
        if (headerToCreate_) {
            const KontoPtr art = cbKostenArt.object();
            const bool replacing = entry && entry->BookingUpdated;
            AktKBuchungs_Nr = CostBookings::insertHeader(db(), art ? art->Konto_Nr : 0, cxDateEdit1.date,
                                                         replacing ? QStringLiteral("-1") : eBelegNr.text,
                                                         ceGesamtBetrag.value, Stapel ? 1 : 0);
            target_ = ceGesamtBetrag.value.roundedToCents();
            headerToCreate_ = false;
        }
        // An empty amount takes what is left.
        const Money amount = (ceBetrag.empty || ceBetrag.value.isZero()) ? ceGesamtBetrag.value - running_ : ceBetrag.value;
        const Money cents = amount.roundedToCents();
        // Example: target 100.00, running 60.00 and 50.00 typed gives 110.00 > 100.00, so no line
        // is written and the header stays for a corrected amount.
        if (running_ + cents > target_) {
            show(QStringLiteral("The Amount is greater than the Total, please set the correct amount!"));
            focusRequest = QStringLiteral("ceBetrag");
            return;
        }
        const KostenKontoPtr traeger = cbKostenTraeger.object();
        // The line keeps the unrounded amount, while running_ grows by the rounded cents that the
        // check above used.
        CostBookings::insertLine(db(), AktKBuchungs_Nr, *stelle, traeger.get(), amount);
        running_ += cents;
        showLines_ = true;
        cbKostenStelle.itemIndex = -1;
        cbKostenTraeger.itemIndex = -1;
        ceBetrag.set(Money());
        focusRequest = QStringLiteral("cbKostenStelle");
        // Example: target 100.00 and running 99.50 leaves 0.50, which is less than 1.00, so the
        // postings are written and the dialog asks to close.
        if (target_ - running_ < Money::fromUnits(1)) {
            SaveClick();
            closeRequested = true;
        }
    } catch (const DbError& e) {
        show(DbErrorText(e));
    }
}

// Deletes only a line of the booking being shown; an unknown ID does nothing, and running_ falls
// by the same rounded cents that InsertClick added for that line.
void KostenBuchungsErfassung::DeleteLine(int ID)
{
    try {
        for (const CostLine& l : shownLines())
            if (l.ID == ID) {
                db().exec(QStringLiteral("DELETE FROM KOSTENBUCHUNG_POSITIONEN WHERE ID = :ID"), {{QStringLiteral("ID"), ID}});
                running_ -= l.Betrag.roundedToCents();
                InsertEnabled = true;
                return;
            }
    } catch (const DbError& e) {
        show(DbErrorText(e));
    }
}

// Does nothing before the first Insert; a failure leaves AktKBuchungs_Nr set and KBuchung_OK
// false, so FormClose deletes the unfinished booking.
void KostenBuchungsErfassung::SaveClick()
{
    if (AktKBuchungs_Nr == 0)
        return;
    const int kb = AktKBuchungs_Nr;
    try {
        Transaction tx(db());
        const KontoPtr art = cbKostenArt.object();
        // The attached entry's date wins over the dialog's own date field.
        const QDate date = entry ? entry->cxDateEdit1.date : cxDateEdit1.date;
        CostBookings::insertPostings(db(), kb, date, art ? art->Konto_Nr : 0, Stapel ? 1 : 0,
                                     CostBookings::lines(db(), kb), postingSign, false);
        tx.commit();
    } catch (const DbError& e) {
        show(DbErrorText(e));
        return;
    }
    // From here the booking no longer counts as unfinished: the next Insert starts a new header
    // and FormClose leaves this one in place.
    headerToCreate_ = true;
    AktKBuchungs_Nr = 0;
    KBuchung_OK = true;
    if (!entry)
        return;
    entry->state.KostenDone = true;
    // Hands the booking number to the entry so its Save can attach it, or DiscardPendingCosts can
    // remove it.
    entry->PendingKBuchung_Nr = kb;
    // In composed mode the dialog's caller stores the line itself.
    if (!entry->ComposedMode) {
        try {
            // A database error from the entry's Save becomes a Failed result carrying the error
            // text, so outcome() still has a result to report.
            entryResult = entry->OKBtnClick();
        } catch (const DbError& e) {
            show(DbErrorText(e));
            entryResult = SaveResult();
            entryResult.status = SaveResult::Failed;
            entryResult.message = DbErrorText(e);
        }
        entrySaved = true;
        // An entry that Save did not store leaves no cost booking behind.
        if (entryResult.status != SaveResult::Stored && entry->PendingKBuchung_Nr == kb)
            entry->DiscardPendingCosts();
    }
}

// Deletes nothing itself; FormClose removes a booking that was never saved, because KBuchung_OK is
// still false.
void KostenBuchungsErfassung::CancelClick()
{
    showLines_ = false;
    closeRequested = true;
}

// Runs on every close; the deletion goes through BatchEntry::DeleteCostBooking in its own
// transaction, and the fields are reset even when it fails.
void KostenBuchungsErfassung::FormClose()
{
    KostenStelleMissing = false;
    if (!KBuchung_OK && AktKBuchungs_Nr != 0) {
        // The distribution was left unfinished: its cost booking goes whole.
        try {
            Transaction tx(db());
            BatchEntry::DeleteCostBooking(app_, AktKBuchungs_Nr);
            tx.commit();
        } catch (const DbError& e) {
            show(DbErrorText(e));
        }
    }
    AktKBuchungs_Nr = 0;
    headerToCreate_ = true;
    showLines_ = false;
}

// Three results: NotDone when no Save succeeded, StoredByDistribution when the entry's own Save
// ran (its result is copied onto the entry), and Done otherwise.
CostOutcome KostenBuchungsErfassung::outcome() const
{
    if (!KBuchung_OK)
        return CostOutcome::NotDone;
    if (entrySaved) {
        if (entry)
            entry->CostSaveResult = entryResult;
        return CostOutcome::StoredByDistribution;
    }
    return CostOutcome::Done;
}

// ---------------------------------------------------------------- advanced cost panel

CostPanel::CostPanel(BatchEntry& entry) : entry_(entry)
{
    // Both callbacks capture this, so the panel must stay alive as long as the entry can call
    // them.
    entry_.OpenCostDistribution = [this](BatchEntry&, const KontoPtr& account, bool debitSide) {
        return distribute(account, debitSide);
    };
    entry_.CostEntryDiscarded = [this](BatchEntry&) { clear(); };
}

Connection& CostPanel::db() const { return entry_.app().UniDBConnection1; }

void CostPanel::show(const QString& text) const { entry_.app().ui->ShowWarning(text); }

std::vector<CostLine> CostPanel::shownLines() const
{
    if (currentKBuchung_Nr == 0)
        return {};
    return CostBookings::lines(db(), currentKBuchung_Nr);
}

// Returns Done only when a distribution key fully handled the split; otherwise the panel switches
// to cost mode for typed lines and reports NotDone.
CostOutcome CostPanel::distribute(const KontoPtr& account, bool debitSide)
{
    // Save pressed again while the lines are being typed: they stay.
    if (entry_.CostMode)
        return CostOutcome::NotDone;
    if (account->KostenVerteilungs_Nr != 0) {
        QString why;
        if (generateFromKey(account, debitSide, why))
            return CostOutcome::Done;
        show(QStringLiteral("The distribution key %1 cannot be used: %2. Please distribute the costs by hand.")
                 .arg(account->KostenVerteilungs_Nr)
                 .arg(why));
    }
    enterCostMode(account, debitSide);
    return CostOutcome::NotDone;
}

// Remembers the account's column and side for signing the header. It then resets the line state
// and locks the batch grid until cost mode is left.
void CostPanel::enterCostMode(const KontoPtr& account, bool debitSide)
{
    costAccountColumn_ = account->Spalten_Nr;
    costAccountDebit_ = debitSide;
    entry_.ceNettoKostenBetrag.set(entry_.AktKostenNettoBetrag);
    currentKBuchung_Nr = 0;
    headerToCreate = true;
    running = Money();
    ceBetrag = MoneyField();
    editorsEditable = true;
    state = CostLinesState::Open;
    entry_.CostMode = true;
    entry_.BatchGridEnabled = false;
    entry_.requestFocus(QStringLiteral("ceNettoKostenBetrag"));
}

void CostPanel::leaveCostMode()
{
    entry_.CostMode = false;
    entry_.BatchGridEnabled = true;
}

// In cost mode KBuchung_Nr is ignored and the entry's net amount is used, rounded to cents unless
// unroundedNet is set. Otherwise a header total of -250.00 gives 250.00, and a missing header
// gives zero.
Money CostPanel::targetFor(int KBuchung_Nr, bool unroundedNet) const
{
    if (entry_.CostMode)
        return unroundedNet ? entry_.AktKostenNettoBetrag : entry_.AktKostenNettoBetrag.roundedToCents();
    CostHeader h;
    if (!CostBookings::readHeader(db(), KBuchung_Nr, h))
        return Money();
    // The total carries the sign of the side; the lines never do.
    return absolute(h.GesamtBetrag);
}

// Returns true only when the stored lines sum exactly to the target; the caller's transaction
// covers both the header and the line.
bool CostPanel::insertLine(const KostenKontoPtr& stelle, const KostenKontoPtr& traeger, Money amount)
{
    if (headerToCreate) {
        const KontoPtr s = entry_.sollAccount();
        const KontoPtr h = entry_.habenAccount();
        // The cost type is the debit account when it has EKostenStelle set to 1, otherwise the
        // credit account.
        const KontoPtr art = (s && s->EKostenStelle == 1) ? s : h;
        const Money total = entry_.AktKostenNettoBetrag;
        const Money signedTotal = costSign(costAccountColumn_, costAccountDebit_) < 0 ? -total : total;
        currentKBuchung_Nr = CostBookings::insertHeader(db(), art ? art->Konto_Nr : 0, entry_.cxDateEdit1.date,
                                                        entry_.eBeleg_Nr.text, signedTotal,
                                                        entry_.dxToggleSwitch.checked ? 0 : 1);
        headerToCreate = false;
        if (entry_.CostMode)
            entry_.PendingKBuchung_Nr = currentKBuchung_Nr;
    }
    const Money target = targetFor(currentKBuchung_Nr, false);
    CostBookings::insertLine(db(), currentKBuchung_Nr, *stelle, traeger.get(), amount);
    running = CostBookings::lineSum(db(), currentKBuchung_Nr);
    ceBetrag.set(Money());
    entry_.cbKostenstelle.itemIndex = -1;
    entry_.cbKostenTraeger.itemIndex = -1;
    // Example: target 100.00 with lines of 60.00 and 40.00 stored is complete; with 60.00 and
    // 30.00 it stays open and focus returns to the net amount.
    if (running != target) {
        entry_.requestFocus(QStringLiteral("ceNettoKostenBetrag"));
        return false;
    }
    state = CostLinesState::Complete;
    return true;
}

// A missing cost centre is refused in both branches, but the second one has already reopened the
// state and locked the grid.
void CostPanel::bInsertClick()
{
    const KostenKontoPtr stelle = entry_.cbKostenstelle.object();
    const KostenKontoPtr traeger = entry_.cbKostenTraeger.object();
    if (!stelle && !traeger) {
        show(QStringLiteral("Please enter the cost center!"));
        return;
    }
    state = CostLinesState::Open;
    entry_.BatchGridEnabled = false;
    if (!stelle) {
        show(QStringLiteral("Kostenstelle ist leer"));
        return;
    }
    try {
        // Example: net amount 100.00 with lines of 70.00 stored gives a rest of 30.00, which is
        // used when no amount is typed.
        const Money rest = (entry_.CostMode ? entry_.AktKostenNettoBetrag : targetFor(currentKBuchung_Nr, false)) -
                           (currentKBuchung_Nr != 0 && !headerToCreate ? CostBookings::lineSum(db(), currentKBuchung_Nr)
                                                                       : Money());
        const Money amount = (ceBetrag.empty || ceBetrag.value.isZero()) ? rest : ceBetrag.value;
        Transaction tx(db());
        const bool complete = insertLine(stelle, traeger, amount);
        tx.commit();
        // The postings and the entry's Save run after the line's own transaction has committed.
        if (complete) {
            SaveKBookingClick();
            entry_.requestFocus(QStringLiteral("cxDateEdit1"));
        }
    } catch (const DbError& e) {
        show(e.reason());
    }
    entry_.notifyChanged();
}

// Posts with sign 1 and fills month and year; nothing is written when the header is missing.
void CostPanel::writePostings(int KBuchung_Nr)
{
    Connection& books = db();
    CostHeader h;
    if (CostBookings::readHeader(books, KBuchung_Nr, h))
        CostBookings::insertPostings(books, KBuchung_Nr, h.BelegDatum, h.KostenArt_Nr, h.Stapel,
                                     CostBookings::lines(books, KBuchung_Nr), 1, true);
}

// The postings and, in cost mode, the entry's Save share one transaction, so a Save that does not
// store the entry also rolls the postings back.
void CostPanel::SaveKBookingClick()
{
    const int kb = currentKBuchung_Nr;
    const bool costMode = entry_.CostMode;
    Connection& books = db();
    bool ok = false;
    SaveResult saved;
    // After an entry's distribution the next line starts a new cost booking (unless
    // the stored row shows this one again); a rewritten one stays current.
    headerToCreate = costMode;
    running = Money();
    ceBetrag = MoneyField();
    try {
        Transaction tx(books);
        writePostings(kb);
        if (costMode) {
            // The entry that asked for the distribution is stored now, with its cost booking.
            leaveCostMode();
            entry_.state.KostenDone = true;
            entry_.Stapel_KostenBuchung_Nr = kb;
            // deferDirectPosting is set only around the entry's Save and is cleared again on both
            // the normal and the error path.
            entry_.deferDirectPosting = true;
            saved = entry_.OKBtnClick();
            entry_.deferDirectPosting = false;
            if (saved.status != SaveResult::Stored)
                throw DbError(saved.message);
        }
        tx.commit();
        ok = true;
    } catch (const DbError& e) {
        entry_.deferDirectPosting = false;
        // Save has shown its own message when it refused or failed.
        if (!costMode || saved.status == SaveResult::Incomplete || saved.status == SaveResult::Stored)
            show(DbErrorText(e));
    }
    if (!ok) {
        if (costMode) {
            // Nothing of the entry stays: neither its cost booking nor a batch row.
            entry_.PendingKBuchung_Nr = kb;
            entry_.DiscardPendingCosts();
        }
        return;
    }
    state = CostLinesState::Complete;
    // Once the entry is stored in cost mode with the toggle checked, the booking-out callback runs
    // when one is set.
    if (costMode && entry_.dxToggleSwitch.checked && entry_.bBookingOutClick)
        entry_.bBookingOutClick(entry_);
}

// Drops the booking's postings and sets the state from the exact line sum; the grid is unlocked
// only when the sum matches and cost mode is off.
void CostPanel::rewriteWhenComplete(int KBuchung_Nr, Money target)
{
    currentKBuchung_Nr = KBuchung_Nr;
    CostBookings::deletePostings(db(), KBuchung_Nr);
    entry_.BatchGridEnabled = false;
    if (CostBookings::lineSum(db(), KBuchung_Nr) == target) {
        state = CostLinesState::Complete;
        if (!entry_.CostMode)
            entry_.BatchGridEnabled = true;
    } else {
        state = CostLinesState::Open;
    }
}

// Moves a line back into the editors by loading its values and deleting it. It then makes its
// booking current, so the next Insert adds the edited line to that same booking.
void CostPanel::cxButton77Click(int lineID)
{
    if (lineID == 0) {
        show(QStringLiteral("Please choose a cost booking!"));
        return;
    }
    try {
        Transaction tx(db());
        Query q(db(), QStringLiteral("SELECT KBUCHUNG_NR, KostenStelle_Nr, KostenStelle, KostenTraeger_Nr, KostenTraeger, "
                                     "Betrag FROM KOSTENBUCHUNG_POSITIONEN WHERE ID = :ID"));
        q.bind(QStringLiteral("ID"), lineID);
        // Returning here leaves the transaction uncommitted, so nothing is changed.
        if (!q.next()) {
            show(QStringLiteral("Please choose a cost booking!"));
            return;
        }
        const int kb = q.toInt(QStringLiteral("KBUCHUNG_NR"));
        const auto text = [](int nr, const QString& name) { return QString::number(nr) + QLatin1Char(' ') + name; };
        entry_.cbKostenstelle.itemIndex =
            entry_.cbKostenstelle.indexOf(text(q.toInt(QStringLiteral("KostenStelle_Nr")), q.text(QStringLiteral("KostenStelle"))));
        entry_.cbKostenTraeger.itemIndex =
            q.toInt(QStringLiteral("KostenTraeger_Nr")) > 0
                ? entry_.cbKostenTraeger.indexOf(
                      text(q.toInt(QStringLiteral("KostenTraeger_Nr")), q.text(QStringLiteral("KostenTraeger"))))
                : -1;
        ceBetrag.set(q.money(QStringLiteral("Betrag")));
        db().exec(QStringLiteral("DELETE FROM KOSTENBUCHUNG_POSITIONEN WHERE ID = :ID"), {{QStringLiteral("ID"), lineID}});
        const Money sum = CostBookings::lineSum(db(), kb);
        const Money target = targetFor(kb, false);
        state = sum == target ? CostLinesState::Complete : CostLinesState::Open;
        // The postings go because the lines no longer match them; they are written again once the
        // lines are complete.
        CostBookings::deletePostings(db(), kb);
        currentKBuchung_Nr = kb;
        headerToCreate = false;
        tx.commit();
    } catch (const DbError& e) {
        show(DbErrorText(e));
    }
    entry_.notifyChanged();
}

// Returns false only when no line has that id; a database error is shown and still returns true,
// so callers do not also report a missing line.
bool CostPanel::changeLineThenSave(int lineID, const std::function<void(int KBuchung_Nr)>& change)
{
    bool complete = false;
    try {
        Transaction tx(db());
        const SqlValue kbValue = db().scalar(QStringLiteral("SELECT KBUCHUNG_NR FROM KOSTENBUCHUNG_POSITIONEN WHERE ID = :ID"),
                                             {{QStringLiteral("ID"), lineID}});
        if (kbValue.isNull())
            return false;
        change(kbValue.toVariant().toInt());
        complete = state == CostLinesState::Complete;
        tx.commit();
    } catch (const DbError& e) {
        show(DbErrorText(e));
        entry_.notifyChanged();
        return true;
    }
    // The save runs after the commit, in its own transaction.
    if (complete)
        SaveKBookingClick();
    entry_.notifyChanged();
    return true;
}

// Compares against the unrounded net amount in cost mode, unlike an amount edit, which uses the
// rounded one.
void CostPanel::cxButton3Click(int lineID)
{
    const bool found = lineID != 0 && changeLineThenSave(lineID, [&](int kb) {
        db().exec(QStringLiteral("DELETE FROM KOSTENBUCHUNG_POSITIONEN WHERE ID = :ID"), {{QStringLiteral("ID"), lineID}});
        rewriteWhenComplete(kb, targetFor(kb, true));
        // Keeps the booking current so the next Insert adds to it instead of writing a new header.
        headerToCreate = false;
    });
    if (!found)
        show(QStringLiteral("Please choose a cost booking!"));
}

// Runs only while the entry's SelChange is set; a zero amount is refused and the line stays as it
// was.
void CostPanel::lineAmountChanged(int lineID, Money amount)
{
    if (!entry_.SelChange)
        return;
    if (amount.isZero()) {
        show(QStringLiteral("Amount changed must not be zero, delete the item!"));
        return;
    }
    changeLineThenSave(lineID, [&](int kb) {
        db().exec(QStringLiteral("UPDATE KOSTENBUCHUNG_POSITIONEN SET Betrag = :B WHERE ID = :ID"),
                  {{QStringLiteral("B"), amount}, {QStringLiteral("ID"), lineID}});
        rewriteWhenComplete(kb, targetFor(kb, false));
    });
}

// The net amount field shows the signed total, while the state compares the line sum with its
// unsigned value.
void CostPanel::showCostBooking(int KBuchung_Nr)
{
    CostHeader h;
    if (KBuchung_Nr != 0 && CostBookings::readHeader(db(), KBuchung_Nr, h)) {
        currentKBuchung_Nr = KBuchung_Nr;
        headerToCreate = false;
        editorsEditable = true;
        entry_.ceNettoKostenBetrag.set(h.GesamtBetrag);
        state = CostBookings::lineSum(db(), KBuchung_Nr) == absolute(h.GesamtBetrag) ? CostLinesState::Complete
                                                                                     : CostLinesState::Open;
    } else {
        currentKBuchung_Nr = 0;
        editorsEditable = false;
        entry_.ceNettoKostenBetrag.set(Money());
        state = CostLinesState::None;
    }
}

// Discards the pending booking only when one exists or cost mode is on, and always unlocks the
// batch grid.
void CostPanel::resetCostEntry()
{
    if (entry_.CostMode || entry_.PendingKBuchung_Nr != 0)
        entry_.DiscardPendingCosts();
    leaveCostMode();
    entry_.notifyChanged();
}

// Also runs through the CostEntryDiscarded callback that the constructor sets on the entry.
void CostPanel::clear()
{
    currentKBuchung_Nr = 0;
    headerToCreate = true;
    running = Money();
    ceBetrag = MoneyField();
    editorsEditable = false;
    state = CostLinesState::None;
    entry_.ceNettoKostenBetrag.set(Money());
}

// Returns false with a reason, before anything is written, when the key's total is not above zero,
// has no lines, or names a cost centre or unit missing from the pickers. Once lines are written it
// returns true even when they miss the total.
bool CostPanel::generateFromKey(const KontoPtr& account, bool debitSide, QString& why)
{
    Connection& books = db();
    const int key = account->KostenVerteilungs_Nr;
    const SqlValue total = books.scalar(
        QStringLiteral("SELECT GesamtMenge FROM KOSTENVERTEILUNG WHERE KostenVerteilungs_Nr = :K"), {{QStringLiteral("K"), key}});
    // A missing GesamtMenge counts as 0 and so is refused below.
    const qint64 gesamt = total.isNull() ? 0 : total.toVariant().toLongLong();
    if (gesamt <= 0) {
        why = QStringLiteral("its total quantity is not above 0");
        return false;
    }
    struct KeyLine {
        KostenKontoPtr stelle, traeger;
        qint64 menge = 0;
    };
    std::vector<KeyLine> keyLines;
    // Looks a picker entry up by the same "number name" text itemText builds; null when absent.
    const auto find = [](const CostPicker& p, int nr, const QString& name) -> KostenKontoPtr {
        const int i = p.indexOf(QString::number(nr) + QLatin1Char(' ') + name);
        return i >= 0 ? p.at(i).object : nullptr;
    };
    {
        // QryKostenVerteilung_List
        Query q(books, QStringLiteral("SELECT KostenStelle_Nr, KostenStelle, KostenTraeger_Nr, KostenTraeger, Menge "
                                      "FROM KOSTENVERTEILUNG_LISTS WHERE KostenVerteilungs_Nr = :K"));
        q.bind(QStringLiteral("K"), key);
        while (q.next()) {
            KeyLine l;
            l.stelle = find(entry_.cbKostenstelle, q.toInt(QStringLiteral("KostenStelle_Nr")), q.text(QStringLiteral("KostenStelle")));
            if (!l.stelle) {
                why = QStringLiteral("the cost center %1 is not in the cost centers").arg(q.toInt(QStringLiteral("KostenStelle_Nr")));
                return false;
            }
            if (q.toInt(QStringLiteral("KostenTraeger_Nr")) > 0) {
                l.traeger =
                    find(entry_.cbKostenTraeger, q.toInt(QStringLiteral("KostenTraeger_Nr")), q.text(QStringLiteral("KostenTraeger")));
                if (!l.traeger) {
                    why = QStringLiteral("the cost unit %1 is not in the cost units").arg(q.toInt(QStringLiteral("KostenTraeger_Nr")));
                    return false;
                }
            }
            l.menge = q.integer(QStringLiteral("Menge"));
            keyLines.push_back(l);
        }
    }
    if (keyLines.empty()) {
        why = QStringLiteral("it has no lines");
        return false;
    }

    costAccountColumn_ = account->Spalten_Nr;
    costAccountDebit_ = debitSide;
    headerToCreate = true;
    currentKBuchung_Nr = 0;
    const Money net = entry_.AktKostenNettoBetrag;
    Money sum;
    bool complete = false;
    for (const KeyLine& l : keyLines) {
        // Each share is net × Menge / GesamtMenge, rounded half-even at Money's raw precision,
        // with the product formed before dividing.
        Money amount = Money::fromRaw(RoundDivHalfEven(MulWide(net.raw(), l.menge), gesamt));
        sum += amount;
        // The last cent fractions go to the line that brings the sum within 0.01 of the net amount.
        const Money left = net - sum;
        // Example: net 100.00 and three lines of Menge 1 out of 3: after the third share less than
        // 0.01 is left, so that line absorbs the remainder and the sum becomes exactly 100.00.
        if (left <= Money::fromCents(1) && left >= -Money::fromCents(1)) {
            amount += left;
            sum += left;
        }
        // Only the result of the last insert decides completeness, and each insert leaves the
        // running sum and the pickers as insertLine sets them.
        complete = insertLine(l.stelle, l.traeger, amount);
    }
    // Inside the Save's transaction: a failure here undoes the whole entry.
    if (complete) {
        writePostings(currentKBuchung_Nr);
        headerToCreate = true;
        running = Money();
    } else {
        // The lines miss the total: the rest is typed by hand, on this cost booking.
        state = CostLinesState::Open;
    }
    // The entry gets the booking number whether or not the lines reached the total.
    entry_.Stapel_KostenBuchung_Nr = currentKBuchung_Nr;
    return true;
}
