/*
 * Drives the composed-booking dialog. FormShow resets the state and fills the account lists for
 * the chosen side. bInsertClick checks the inputs and adds either the typed amount or the
 * remainder as one line. Each line is saved through the standard entry model by
 * AddDistributionLine, and finish posts the batch once the lines reach the total. storedRows_
 * records every batch row the dialog created: finish uses it to tell whether the booking
 * completed, and FormClose deletes those rows in one transaction when it did not.
 */
#include "posting/SplitBooking.h"

#include "data/DbMessage.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"

namespace {
const QString kForeign =
    QStringLiteral("Foreign currency account not allowed in Composed transactions, please use the Advanced booking entry!");
const QString kDocumentExists = QStringLiteral("This Document no exists, please select another one!");

// Null entries of the cache's lists are skipped. Each account is listed under its reference text,
// with the account object attached for the later currency check.
void addAccounts(AccountPicker& cb, const KontoList& list)
{
    for (const KontoPtr& k : list)
        if (k)
            cb.add(k->reference(), k);
}
}  // namespace

SplitBooking::SplitBooking(AppContext& app, BatchEntry& easy, QObject* parent)
    : QObject(parent), app_(app), easy_(easy)
{
}

Connection& SplitBooking::books() const { return app_.UniDBConnection1; }

void SplitBooking::show(const QString& text) const { app_.ui->ShowMessage(text); }

// With rgSplit 1 the fixed account is debited and the lines credited, so the caption names the
// debit account; side 0 is the reverse.
QString SplitBooking::l1_Konto() const
{
    return rgSplit == 1 ? QStringLiteral("Debit account nr *") : QStringLiteral("Credit account nr *");
}

QString SplitBooking::gManVerteilung() const
{
    return rgSplit == 1 ? QStringLiteral("Distribution credit") : QStringLiteral("Distribution debit");
}

// The lists of the side: the dialog's fixed and distribution accounts and the
// standard window's debit and credit lists. The fixed account is a money
// account or a partner; the collective accounts are left out, as the standard
// window cannot book them.
void SplitBooking::fillLists()
{
    cbKonto_1.clear();
    cbKonto_n.clear();
    easy_.cbSoll.clear();
    easy_.cbHaben.clear();
    // Without a cache all four lists stay empty, yet the selections below are still reset.
    TContoCollection* cs = app_.cache();
    if (cs) {
        // Money accounts are always offered as the fixed account. In the standard window they go
        // to the debit list for side 1 and to the credit list for side 0, the side where the fixed
        // account is booked.
        easy_.LoadCBMoneyAccounts(cbKonto_1);
        if (rgSplit == 1) {
            addAccounts(cbKonto_1, cs->Debitoren_KList);
            addAccounts(cbKonto_n, cs->Ertrag_KList);
            easy_.LoadCBMoneyAccounts(easy_.cbSoll);
            addAccounts(easy_.cbSoll, cs->Debitoren_KList);
            addAccounts(easy_.cbHaben, cs->Ertrag_KList);
        } else {
            addAccounts(cbKonto_1, cs->Kreditoren_KList);
            addAccounts(cbKonto_n, cs->Aufwand_KList);
            addAccounts(easy_.cbSoll, cs->Aufwand_KList);
            addAccounts(easy_.cbHaben, cs->Kreditoren_KList);
            easy_.LoadCBMoneyAccounts(easy_.cbHaben);
        }
    }
    // Refilling makes old indices meaningless, so both dialog combos start with no selection.
    cbKonto_1.itemIndex = -1;
    cbKonto_n.itemIndex = -1;
    easy_.notifyChanged();
}

void SplitBooking::prepareEdit(const ComposedBookingEdit& c)
{
    // Any nonzero side of the edit maps to 1, which keeps rgSplit at 0 or 1.
    rgSplit = c.rgSplit == 0 ? 0 : 1;
    cxDateEdit1.date = c.BelegDatum;
    eBeleg_Nr.text = c.Beleg_Nr;
    eBasisBetrag.set(c.BasisBetrag);
    emit changed();
}

void SplitBooking::FormShow()
{
    // The currency check stays off while the lists are filled and the fixed account is restored,
    // so setup raises no message. It is switched on only at the end.
    checksActive_ = false;
    ExitDlg = true;
    easy_.ComposedMode = true;
    SplitSumme = Money();
    // Nothing of an earlier composed booking carries over.
    SplitBelegNr.clear();
    storedRows_.clear();
    cxListView.clear();
    requiredMissing.clear();
    ceAktuellerBetrag.set(Money());
    ceBetrag.set(Money());
    rgSplitReadOnly = false;
    // A nonzero total means prepareEdit has run. A new booking starts on side 1 with today's date,
    // while an edit keeps the side and date it was prepared with.
    const bool edit = !eBasisBetrag.value.isZero();
    if (!edit)
        rgSplit = 1;
    easy_.ComposedSollHaben = summarySide();
    easy_.dxToggleSwitchClick(false);
    fillLists();
    // The standard texts the standard window offers.
    cbStammtext.clear();
    for (const auto& item : easy_.cbStammText.items())
        cbStammtext.add(item.text);
    if (edit) {
        // The context holds the fixed account's reference text for one use only; clearing it keeps
        // a later new booking from preselecting it. A text not in the list gives the combo the
        // index indexOf returns.
        QString& fixed = rgSplit == 1 ? app_.EditSplitSollKonto : app_.EditSplitHabenKonto;
        cbKonto_1.itemIndex = cbKonto_1.indexOf(fixed);
        fixed.clear();
    } else {
        cxDateEdit1.date = app_.today();
    }
    focusRequest = QStringLiteral("cbKonto_1");
    checksActive_ = true;
    emit changed();
}

void SplitBooking::rgSplitClick(int index)
{
    // Once the first line is stored the side is locked, because that line was already booked on
    // the old side. Indices other than 0 and 1 are ignored.
    if (rgSplitReadOnly || (index != 0 && index != 1))
        return;
    rgSplit = index;
    easy_.ComposedSollHaben = summarySide();
    fillLists();
    emit changed();
}

bool SplitBooking::foreignCurrencyRefused(AccountPicker& cb, const QString& control)
{
    const KontoPtr k = cb.object();
    // The check applies only while checksActive_ is set and the chosen account's currency differs
    // from the books' base currency. Then the choice is dropped and focus goes back to the combo.
    if (!checksActive_ || !k || !EntryFields::IsForeignCurrency(k->FremdWaehrung, app_.AktBuchhaltung.BasisWaehrung))
        return false;
    show(kForeign);
    cb.itemIndex = -1;
    focusRequest = control;
    return true;
}

void SplitBooking::selectKonto1(int index)
{
    // Out-of-range indices become -1, so the picker never holds an index beyond its items.
    cbKonto_1.itemIndex = index >= 0 && index < cbKonto_1.count() ? index : -1;
    foreignCurrencyRefused(cbKonto_1, QStringLiteral("cbKonto_1"));
    emit changed();
}

void SplitBooking::selectKonton(int index)
{
    cbKonto_n.itemIndex = index >= 0 && index < cbKonto_n.count() ? index : -1;
    foreignCurrencyRefused(cbKonto_n, QStringLiteral("cbKonto_n"));
    emit changed();
}

bool SplitBooking::documentExists() const
{
    // Looks only in the posted bookings (BUCHUNG), not in the batch. LIMIT 1 is enough because
    // only presence matters.
    Query q(books(), QStringLiteral("SELECT Beleg_Nr FROM BUCHUNG WHERE Beleg_Nr = :B LIMIT 1"));
    q.bind(QStringLiteral("B"), eBeleg_Nr.text);
    return q.next();
}

void SplitBooking::eBeleg_NrExit()
{
    // Skipped while BookingUpdated is set and when no number is typed.
    if (easy_.BookingUpdated || eBeleg_Nr.text.isEmpty())
        return;
    if (documentExists())
        app_.ui->ShowWarning(kDocumentExists);
}

void SplitBooking::addLine(const QString& amountText, Money amount)
{
    // Only a line the standard window stored is listed and counted.
    if (!AddDistributionLine(amount))
        return;
    SplitSumme += amount;
    // storedRows_.back() is the row AddDistributionLine just appended, so each list line carries
    // its own batch row number.
    cxListView.push_back({cbKonto_n.text(), amountText, storedRows_.back()});
}

void SplitBooking::bInsertClick()
{
    // Every missing field is collected before returning, so the dialog can colour them all at
    // once.
    requiredMissing.clear();
    if (eBeleg_Nr.text.trimmed().isEmpty())
        requiredMissing << QStringLiteral("eBeleg_Nr");
    if (!cbKonto_1.selected())
        requiredMissing << QStringLiteral("cbKonto_1");
    if (!cbKonto_n.selected())
        requiredMissing << QStringLiteral("cbKonto_n");
    if (eBasisBetrag.value.isZero())
        requiredMissing << QStringLiteral("eBasisBetrag");
    if (!cxDateEdit1.date.isValid())
        requiredMissing << QStringLiteral("cxDateEdit1");
    if (!requiredMissing.isEmpty()) {
        emit changed();
        return;
    }
    // Counts the lines already listed: with 6 listed, a seventh is refused before anything is
    // saved.
    if (int(cxListView.size()) >= kMaxLines) {
        show(QStringLiteral("Maximum 6 items in Distribution"));
        emit changed();
        return;
    }
    // An existing number would merge this booking with the one posted under it.
    if (cxListView.empty() && !easy_.BookingUpdated && documentExists()) {
        show(kDocumentExists);
        focusRequest = QStringLiteral("eBeleg_Nr");
        emit changed();
        return;
    }

    // From here on the document number and side belong to this booking, and rgSplitReadOnly makes
    // rgSplitClick ignore side changes.
    SplitBelegNr = eBeleg_Nr.text;
    rgSplitReadOnly = true;
    const Money total = eBasisBetrag.value;
    // An empty or zero amount falls through to the remainder branch below.
    if (!ceBetrag.empty && !ceBetrag.value.isZero()) {
        const Money amount = ceBetrag.value;
        // Example: total 100 and 60 listed; typing 50 gives 110 > 100, which is refused with 60
        // shown as the current sum, while typing 40 reaches 100 and finishes.
        if (SplitSumme + amount > total) {
            ceAktuellerBetrag.set(SplitSumme);
            show(QStringLiteral("The Amount is greater than the Total, please set the correct amount!"));
            focusRequest = QStringLiteral("ceBetrag");
            emit changed();
            return;
        }
        addLine(amount.toString(2), amount);
        ceAktuellerBetrag.set(SplitSumme);
        if (SplitSumme == total) {
            finish();
            return;
        }
        ceBetrag.set(Money());
        focusRequest = QStringLiteral("cbKonto_n");
        emit changed();
        return;
    }

    // An empty amount takes the rest.
    const Money rest = total - SplitSumme;
    addLine(rest.toString(2), rest);
    ceAktuellerBetrag.set(SplitSumme);
    if (SplitSumme == total)
        finish();
    else
        emit changed();
}

bool SplitBooking::AddDistributionLine(Money Amount)
{
    easy_.ComposedMode = true;
    easy_.ComposedSollHaben = summarySide();
    easy_.cxDateEdit1.date = cxDateEdit1.date;
    easy_.eBeleg_Nr.text = eBeleg_Nr.text;
    easy_.setStammText(cbStammtext.text());
    // Side 1 books the fixed account as debit and the distribution account as credit; side 0 swaps
    // them.
    const QString debit = rgSplit == 1 ? cbKonto_1.text() : cbKonto_n.text();
    const QString credit = rgSplit == 1 ? cbKonto_n.text() : cbKonto_1.text();
    easy_.selectSollText(debit);
    easy_.selectHabenText(credit);
    // When the chosen accounts enable the foreign amount, the line's amount goes in there and its
    // exit handler runs, as though the user had left the field. Otherwise it is the base amount.
    if (easy_.eFWBetrag.enabled) {
        easy_.setForeignAmount(Amount);
        easy_.eFWBetragExit();
    } else {
        easy_.setAmount(Amount);
    }
    // A Save hook from the window is preferred, so the window's own checks and refresh run. Only a
    // Stored result counts as a line and records its row number.
    const SaveResult r = Save ? Save() : easy_.OKBtnClick();
    if (r.status != SaveResult::Stored)
        return false;
    storedRows_.push_back(r.CBuchung_Nr);
    return true;
}

void SplitBooking::finish()
{
    if (easy_.BookingUpdated)
        app_.OriginalBeleg_Nr = eBeleg_Nr.text;
    if (PostBatch)
        PostBatch();
    // Completed only when every line of the document left the batch as a posted booking.
    bool inBatch = false;
    // After posting, a stored row number still found in CBUCHUNG means part of the document stayed
    // in the batch. ExitDlg then stays true, and FormClose removes the rows that remain.
    Query q(books(), QStringLiteral("SELECT 1 FROM CBUCHUNG WHERE CBuchung_Nr = :N"));
    // Stops at the first row still present; one is enough to call the booking unfinished.
    for (int nr : storedRows_) {
        q.reset();
        q.bind(QStringLiteral("N"), nr);
        if (q.next()) {
            inBatch = true;
            break;
        }
    }
    ExitDlg = inBatch;
    emit changed();
    if (CloseDialog)
        CloseDialog();
}

void SplitBooking::FormClose()
{
    requiredMissing.clear();
    easy_.dxToggleSwitchClick(true);
    // Only the rows listed in storedRows_ are deleted, never other batch rows, and only when
    // ExitDlg marks the booking as unfinished.
    if (ExitDlg && !storedRows_.empty()) {
        // The lines of an unfinished booking leave the batch: exactly the rows this dialog stored.
        try {
            // Their cost bookings go with them.
            Transaction tx(books());
            for (int nr : storedRows_)
                BatchEntry::DeleteBatchRow(app_, nr);
            tx.commit();
            // Nothing of the replacement is left to stand for the changed booking.
            easy_.BookingDlgExit = true;
        } catch (const DbError& e) {
            // On a DbError the transaction is not committed and BookingDlgExit stays unset, but
            // the batch view below is still told to reload.
            show(DbErrorText(e));
        }
        emit easy_.batchChanged();
    }
    // Cleared whatever happened above, so a later close cannot delete these rows a second time.
    storedRows_.clear();
    if (CloseStandardWindow)
        CloseStandardWindow();
    // The dialog's fields are reset so that the next FormShow sees a zero total and treats it as a
    // new booking.
    eBeleg_Nr.text.clear();
    cbStammtext.itemIndex = -1;
    cbStammtext.editText.clear();
    cbKonto_1.itemIndex = -1;
    cbKonto_n.itemIndex = -1;
    eBasisBetrag.set(Money());
    ceAktuellerBetrag.set(Money());
    ceBetrag.set(Money());
    cxListView.clear();
    rgSplitReadOnly = false;
    easy_.ComposedMode = false;
    checksActive_ = false;
    emit changed();
}
