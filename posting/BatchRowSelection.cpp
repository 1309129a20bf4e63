/*
 * Reacts to the advanced window's batch grid and its "Bank reconciliation" controls. A selected
 * row is read from CBUCHUNG and becomes the entry's current row: its cost booking and its
 * partner's open-item history are shown, and, if it touches the chosen reconciliation account, the
 * balance expected after it is recomputed. Choosing a reconciliation account stores its kind, its
 * reference text and the focused row as start key, then loads the account's posted balance as the
 * start balance. The entry's SelChange flag gates the selection handler and is held off while an
 * account is being chosen.
 */
#include "posting/BatchRowSelection.h"

#include "data/DbMessage.h"
#include "data/ChartCodes.h"
#include "data/DataModule.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "posting/CostDistribution.h"

BatchRowSelection::BatchRowSelection(BatchEntry& entry, CostPanel& costs)
    : gOPView(entry.gOPView), entry_(entry), costs_(costs)
{
}

void BatchRowSelection::fillAccounts()
{
    // The accounts of six lists in list order, read in place from the list of
    // the cache's accounts that every window shares.
    cbAbstimmkonto.clear();
    // With no chart cache the picker stays empty.
    if (TContoCollection* cs = entry_.app().cache())
        cbAbstimmkonto.showShared(CachedAccounts::Of(*cs, CachedAccounts::ReconciliationLists, false));
}

void BatchRowSelection::cxGrid1DBTableView1SelectionChanged(int CBuchung_Nr)
{
    // SelChange is false while an account is being chosen (see
    // cbAbstimmkontoPropertiesEditValueChanged). A key of 0 means the grid has no focused row.
    if (!entry_.SelChange || CBuchung_Nr == 0)
        return;
    AppContext& app = entry_.app();
    Query q(app.UniDBConnection1,
            QStringLiteral("SELECT CBuchung_Nr, SollKonto_Nr, HabenKonto_Nr, Beleg_Nr, OPBeleg_Nr, BasisBetrag, Betrag, "
                           "KostenBuchung_Nr, Split FROM CBUCHUNG WHERE CBuchung_Nr = :N"));
    q.bind(QStringLiteral("N"), CBuchung_Nr);
    if (!q.next())
        return;
    entry_.AktCBuchung_Nr = q.toInt(QStringLiteral("CBuchung_Nr"));
    const int soll = q.toInt(QStringLiteral("SollKonto_Nr"));
    const int haben = q.toInt(QStringLiteral("HabenKonto_Nr"));
    const QString beleg = q.text(QStringLiteral("Beleg_Nr"));
    // A null open-item document becomes "0", which fillOpenItemPanel reads as "none" and so falls
    // back to the row's own document number.
    const QString opBeleg = q.isNull(QStringLiteral("OPBeleg_Nr")) ? QStringLiteral("0") : q.text(QStringLiteral("OPBeleg_Nr"));
    entry_.AktBasisBetrag = q.money(QStringLiteral("BasisBetrag"));
    const Money foreign = q.money(QStringLiteral("Betrag"));
    const int costBooking = q.toInt(QStringLiteral("KostenBuchung_Nr"));
    const int split = q.toInt(QStringLiteral("Split"));

    // 2. A line of a composed booking is changed only as the whole document.
    bBuchungUndoEnabled = split != 1;
    // 3. The row's cost lines.
    costs_.showCostBooking(costBooking);
    // 4. The expected balance of the reconciliation account.
    if (entry_.Stapel_AbstimmKonto_Nr > 0 && (entry_.Stapel_AbstimmKonto_Nr == soll || entry_.Stapel_AbstimmKonto_Nr == haben))
        reconcile(entry_.AktCBuchung_Nr);
    // 5. The history of the open item the row concerns.
    fillOpenItemPanel(soll, haben, beleg, opBeleg, !foreign.isZero());
    // 6.
    if (entry_.Stapel_AbstimmKonto_Nr > 0 && refreshGrid)
        refreshGrid();
    entry_.notifyChanged();
}

// Adds up the signed base amounts of the rows between the start key and the selected key. Going
// forwards, both ends are included and added. Going backwards, the rows from the selected key up
// to, but not including, the start key are subtracted. Example for a debit-growing account, start
// key 10 and start balance 1000: row 10 debits 200 and row 11 credits 50, so selecting 11 shows
// 1150; rows 8 and 9 each debit 25, so selecting 8 shows 950.
void BatchRowSelection::reconcile(int selectedKey)
{
    const KontoPtr account = cbAbstimmkonto.object();
    // Which side makes the account grow.
    bool growsOnDebit = true;
    // The stored kind "D" or "K" decides first. Otherwise the asset and expense columns grow on
    // the debit side, and with no account the debit side is assumed.
    if (AktPS == QLatin1String("D"))
        growsOnDebit = true;
    else if (AktPS == QLatin1String("K"))
        growsOnDebit = false;
    else if (account)
        growsOnDebit = account->Spalten_Nr == Spalte::Aktiven || account->Spalten_Nr == Spalte::Aufwand;

    running_ = Money();
    selectedKey_ = selectedKey;
    const bool forwards = selectedKey_ >= startKey_;
    AppContext& app = entry_.app();
    // The rows by their keys, not by their place in the grid.
    Query q(app.UniDBConnection1,
            forwards ? QStringLiteral("SELECT CBuchung_Nr, Soll, Haben, BasisBetrag FROM CBUCHUNG "
                                      "WHERE CBuchung_Nr >= :Start AND CBuchung_Nr <= :AktSel ORDER BY CBuchung_Nr")
                     : QStringLiteral("SELECT CBuchung_Nr, Soll, Haben, BasisBetrag FROM CBUCHUNG "
                                      "WHERE CBuchung_Nr >= :a AND CBuchung_Nr < :b ORDER BY CBuchung_Nr"));
    if (forwards)
        q.bind(QStringLiteral("Start"), startKey_).bind(QStringLiteral("AktSel"), selectedKey_);
    else
        q.bind(QStringLiteral("a"), selectedKey_).bind(QStringLiteral("b"), startKey_);
    while (q.next()) {
        const Money amount = q.money(QStringLiteral("BasisBetrag"));
        Money change;
        // Rows are matched by the account's reference text, not its number. When Soll matches,
        // Haben is not checked, and a row naming the account on neither side adds nothing.
        if (q.text(QStringLiteral("Soll")) == accountRef_)
            change = growsOnDebit ? amount : -amount;
        else if (q.text(QStringLiteral("Haben")) == accountRef_)
            change = growsOnDebit ? -amount : amount;
        running_ += forwards ? change : -change;
    }
    ceAbstimmSumme.set(startBalance_ + running_);
}

OpenItemHistoryRow BatchRowSelection::entryRecord(bool negated) const
{
    OpenItemHistoryRow r;
    r.date = entry_.cxDateEdit1.date;
    r.text = entry_.cbStammText.text();
    // The foreign amount is used when its field is enabled, otherwise the base amount.
    const Money amount = entry_.eFWBetrag.enabled ? entry_.eFWBetrag.value : entry_.eBasisBetrag.value;
    r.amount = negated ? -amount : amount;
    return r;
}

void BatchRowSelection::fillOpenItemPanel(int Soll, int Haben, const QString& Beleg_Nr, const QString& OPBeleg_Nr,
                                          bool foreign)
{
    const KontoPtr s = entry_.sollAccount();
    const KontoPtr h = entry_.habenAccount();
    // The partner is taken from the entry's current accounts, not from the row's account numbers.
    // The first match wins, in this order: debit customer, credit customer, debit supplier, credit
    // supplier.
    if (!s || !h)
        return;
    enum class Partner { None, DebitCustomer, CreditCustomer, DebitSupplier, CreditSupplier };
    Partner p = Partner::None;
    if (EntryFields::IsCustomer(s.get()))
        p = Partner::DebitCustomer;
    else if (EntryFields::IsCustomer(h.get()))
        p = Partner::CreditCustomer;
    else if (EntryFields::IsSupplier(s.get()))
        p = Partner::DebitSupplier;
    else if (EntryFields::IsSupplier(h.get()))
        p = Partner::CreditSupplier;
    if (p == Partner::None)
        return;

    AppContext& app = entry_.app();
    // A settling side whose offset flag is already set puts the entry, negated, in the panel's
    // second row.
    if ((p == Partner::CreditCustomer && entry_.DebiVerrechnet) || (p == Partner::DebitSupplier && entry_.KrediVerrechnet))
        gOPView.set(1, entryRecord(true));

    if (p == Partner::DebitCustomer || p == Partner::CreditSupplier) {
        const bool customer = p == Partner::DebitCustomer;
        // qryVerrechnetDebi / qryVerrechnetKredi
        Query q(app.UniDBConnection1,
                customer ? QStringLiteral("SELECT BelegDatum, Text1, OffenerBetrag, Verrechnen, SkontoDatum FROM Debitoren_OP "
                                          "WHERE Debitor_Nr = :D AND Beleg = :B")
                         : QStringLiteral("SELECT BelegDatum, Text1, OffenerBetrag, Verrechnen, SkontoDatum FROM Kreditoren_OP "
                                          "WHERE Kreditor_Nr = :D AND Beleg = :B"));
        // The item is looked up by the entry's LastBeleg_Nr. When no item is found, the side's
        // offset flag keeps its earlier value.
        q.bind(QStringLiteral("D"), customer ? s->Konto_Nr : h->Konto_Nr).bind(QStringLiteral("B"), entry_.LastBeleg_Nr);
        if (q.next()) {
            // Verrechnen equal to 5 sets the offset flag. The panel then shows the item in row 0
            // and the entry in row 1.
            const bool offset = q.integer(QStringLiteral("Verrechnen")) == 5;
            (customer ? entry_.DebiVerrechnet : entry_.KrediVerrechnet) = offset;
            if (offset) {
                gOPView.clear();
                OpenItemHistoryRow item;
                item.date = q.date(QStringLiteral("BelegDatum"));
                item.text = q.text(QStringLiteral("Text1"));
                item.amount = q.money(QStringLiteral("OffenerBetrag"));
                gOPView.set(0, item);
                gOPView.set(1, entryRecord(false));
            }
        }
    }

    // Without either offset flag, the history is loaded from the books for the partner's side of
    // the row.
    if (!entry_.DebiVerrechnet && !entry_.KrediVerrechnet) {
        const bool debitSide = p == Partner::DebitCustomer || p == Partner::DebitSupplier;
        const int account = debitSide ? Soll : Haben;
        const QString document = OPBeleg_Nr == QLatin1String("0") ? Beleg_Nr : OPBeleg_Nr;
        FillOpenItemPanel(gOPView, app.dm(), account, document, foreign);
    }
}

// SelChange stays false until the end, so the selection call made through ceAbstimmSummeExit
// returns at once without recomputing. With index -1 no account is found: the stored state is kept
// and only the start balance is retaken from the field.
void BatchRowSelection::cbAbstimmkontoPropertiesEditValueChanged(int index, int focusedCBuchung_Nr)
{
    entry_.SelChange = false;
    cbAbstimmkonto.itemIndex = index;
    const KontoPtr account = cbAbstimmkonto.object();
    if (account) {
        entry_.Stapel_AbstimmKonto_Nr = account->Konto_Nr;
        AktPS = account->PS;
        // Without a focused row there is no start key, so the choice is undone through
        // bResetClick, and SelChange is restored before returning early.
        if (focusedCBuchung_Nr == 0) {
            entry_.app().ui->ShowWarning(QStringLiteral(
                "Please enter the first booking, after set the reconciliation account, amount, and tap enter!"));
            bResetClick();
            entry_.SelChange = true;
            return;
        }
        accountRef_ = cbAbstimmkonto.text();
        startKey_ = focusedCBuchung_Nr;
        entry_.AktCBuchung_Nr = focusedCBuchung_Nr;
        if (refreshGrid)
            refreshGrid();
        try {
            // The start balance is the account's posted balance, or 0 when it has none. On a
            // database error a warning is shown and the field keeps its value.
            ceAbstimmSumme.set(entry_.app().dm().QryGetKontoBetrag(account->Konto_Nr).value_or(Money()));
        } catch (const DbError& e) {
            entry_.app().ui->ShowWarning(DbErrorText(e));
        }
    }
    ceAbstimmSummeExit();
    entry_.SelChange = true;
    entry_.notifyChanged();
}

void BatchRowSelection::ceAbstimmSummeExit()
{
    // The user may put the statement's opening balance in place of the posted one.
    startBalance_ = ceAbstimmSumme.value;
    // Recomputes the expected balance for the current row from the new start balance.
    cxGrid1DBTableView1SelectionChanged(entry_.AktCBuchung_Nr);
    entry_.requestFocus(QStringLiteral("cbAbstimmkonto"));
}

void BatchRowSelection::bResetClick()
{
    cbAbstimmkonto.itemIndex = -1;
    entry_.Stapel_AbstimmKonto_Nr = 0;
    ceAbstimmSumme.set(Money());
    startBalance_ = Money();
    running_ = Money();
    accountRef_.clear();
    AktPS.clear();
    if (refreshGrid)
        refreshGrid();
    entry_.notifyChanged();
}

// Only the shown balance and the panel are emptied; the chosen account, start key and start
// balance are kept.
void BatchRowSelection::clearAfterPosting()
{
    ceAbstimmSumme.set(Money());
    gOPView.clear();
}
