/*
 * Drives the open-item window of one partner side. Each grid selection change runs through
 * SelectionChanged, which keeps the order of selection, a counter, the focused item, the partner's
 * terms, running sums and one payment-part entry per selected item, sets which controls are active
 * and writes the computed payment and discount into the item's row. The buttons then act on that
 * state: paying turns the selected items into one payment point, offsetting sets credits against
 * positive items, undo restores a point's members, booking hands the points on, and delete removes
 * items. Each button switches selection handling off through app_.OPSelEnabled while it runs, so
 * the grid's own events during reloads and deselects are ignored; the writes of pay, offset and
 * undo each run in one transaction. A document search and an HTML export of all partners with
 * their items read the same tables.
 */
#include "partners/OpenItemDesk.h"

#include "data/DbMessage.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "data/FileReplacement.h"
#include "data/NoValue.h"
#include "ledger/ExchangeDifference.h"
#include "partners/PaymentPointBooking.h"
#include "platform/IconStore.h"
#include "platform/Ui.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

// Every side other than Supplier gets the customer texts; both sets are built once and live for
// the rest of the program's run.
const OpenItemTexts& OpenItemTextsOf(PartnerSide side)
{
    static const OpenItemTexts suppliers{
        QStringLiteral("Suppliers"),
        QStringLiteral("Please do not select VP with status B for partial payment"),
        QStringLiteral("The part amount is only applicable to one open item!"),
        QStringLiteral("Partial payment not on the minus amount!"),
        QStringLiteral("Part amount must be less than the VP amount!"),
        QStringLiteral("Please enter a part amount and select a vacant position!"),
        QStringLiteral("Do you really want to delete the VP?"),
        QStringLiteral("Please select at least 2 vacant positions!"),
        QStringLiteral("Vacant positions suppliers"),
        QStringLiteral("Kreditor: "),
    };
    static const OpenItemTexts customers{
        QStringLiteral("Customers"),
        QStringLiteral("Please do not select OP with status B for partial payment"),
        QStringLiteral("The partial payment amount can only be applied to one vacant position"),
        QStringLiteral("Partial payment amount (not apply to minus amount)!"),
        QStringLiteral("Partial payment amount must be smaller than VP amount"),
        QStringLiteral("Please enter a part amount and after a vacant position!"),
        QStringLiteral("You want really delete the vp?"),
        QStringLiteral("Please select at least 2 open items!"),
        QStringLiteral("Vacant positions clients"),
        QStringLiteral("Debitor: "),
    };
    return side == PartnerSide::Supplier ? suppliers : customers;
}

// The bank accounts offered for paying are accounts of category 124 with a number above 0, in
// number order; the list is empty when the chart holds none.
std::vector<BankEntry> LoadBankAccounts(Connection& db)
{
    std::vector<BankEntry> out;
    Query q(db, QStringLiteral("SELECT Konto_Nr, Name, FremdWaehrung FROM KONTO WHERE Kategorie = 124 AND Konto_Nr > 0 ORDER BY Konto_Nr"));
    while (q.next())
        out.push_back({q.toInt(QStringLiteral("Konto_Nr")), q.text(QStringLiteral("Name")), q.text(QStringLiteral("FremdWaehrung"))});
    return out;
}

// Builds an SQL expression for a partner's display name on the given table alias. It yields the
// company when that holds anything besides space, tab, line feed and carriage return, and
// otherwise name and first name joined by a blank and trimmed the same way. With FIRMA holding
// only blanks, Name "X" and Vorname NULL, "X" || ' ' || '' gives "X ", which trims to "X".
QString OpenItemPartnerNameSql(const QString& alias)
{
    // Blanks alone are no company, as the partner's account name has it.
    const QString blanks = QStringLiteral("char(32, 9, 10, 13)");
    const QString firma = QStringLiteral("trim(coalesce(%1.FIRMA, ''), %2)").arg(alias, blanks);
    // The trimmed company is used twice, once in the test and once as the value, since both places
    // are %1.
    return QStringLiteral("(CASE WHEN %1 <> '' THEN %1 ELSE trim(coalesce(%2.Name, '') || ' ' || coalesce(%2.Vorname, ''), %3) END)")
        .arg(firma, alias, blanks);
}

// Reads name, currency and discount rate of partner nr from the side's partner table. A partner
// that is not found gives default-constructed terms, so callers then see an empty name and
// currency.
PartnerTerms ReadPartnerTerms(Connection& db, PartnerSide side, int nr)
{
    const OpenItemTables& t = OpenItemTablesOf(side);
    Query q(db, QStringLiteral("SELECT Name, Waehrung, SKONTOSATZ FROM %1 WHERE %2 = :Nr").arg(t.partners, t.partnerKey));
    q.bind(QStringLiteral("Nr"), nr);
    PartnerTerms p;
    if (q.next()) {
        p.name = q.text(QStringLiteral("Name"));
        p.Waehrung = q.text(QStringLiteral("Waehrung"));
        p.SkontoSatz = q.real(QStringLiteral("SKONTOSATZ"));
    }
    return p;
}

// True when the partner has at least one item whose Status_Sign is the letter of status; LIMIT 1
// stops the search at the first such row.
bool PartnerHasItem(Connection& db, PartnerSide side, int nr, ItemStatus status)
{
    const OpenItemTables& t = OpenItemTablesOf(side);
    return !db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :K AND Status_Sign = :S LIMIT 1").arg(t.items, t.partnerKey),
                      {{QStringLiteral("K"), nr}, {QStringLiteral("S"), StatusLetter(status)}})
                .isNull();
}

namespace OpenItemMath {
namespace {
// Divides with a denominator made positive first, so the sign reaches the rounding only through
// the numerator; -7 over -2 is rounded as 7 over 2.
Money checked(__int128 num, __int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Beyond the range of amounts: MoneyOverflow, which the person sees as the amount message.
    return Money::fromRaw(RoundDivHalfEven(num, den));
}
}  // namespace

// Multiplies an amount by a rate without binary error. The rate is taken as a decimal mantissa
// over its denominator, the raw amount times the mantissa is formed in 128 bits, and only the
// final division rounds, half to even.
Money Times(Money amount, double rate)
{
    const ExactDecimal r = ShortestDecimal(rate);
    return checked(MulWide(amount.raw(), r.mantissa), r.denominator());
}

// Computes amount × num / den on the raw values with one half-even rounding; a zero den gives zero
// instead of dividing. For an open base of 450, a part amount of 200 and a payment of 500 the
// result is 180.
Money Ratio(Money amount, Money num, Money den)
{
    if (den.isZero())
        return Money();
    return checked(MulWide(amount.raw(), num.raw()), den.raw());
}
}  // namespace OpenItemMath

// Rounds to cents and puts a comma before each group of three whole digits, keeping the sign in
// front. For -1234567.5, the digits "1234567" get commas inserted from the right at positions 4
// and then 1, so the result is "-1,234,567.50".
QString FormatGridMoney(Money m)
{
    const QString plain = m.roundedToCents().toString(2);
    const bool neg = plain.startsWith(QLatin1Char('-'));
    QString digits = neg ? plain.mid(1) : plain;
    const int dot = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(dot);
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (neg ? QStringLiteral("-") : QString()) + whole + digits.mid(dot);
}

// Replaces the five characters that carry meaning in HTML text and attribute values by their
// entities. Every other character is copied unchanged, so an empty input stays empty.
QString HtmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

// view may be null; every use of view_ in this file checks it first, so the desk also runs without
// a grid.
OpenItemDesk::OpenItemDesk(AppContext& app, PartnerSide side, OpenItemView* view) : app_(app), side_(side), view_(view) {}

void OpenItemDesk::message(const QString& text) const
{
    app_.ui->ShowMessage(text);
}

namespace {
// Switches selection handling off for the life of an action and on again at its
// end, however the action ends.
class SelectionOff {
public:
    // The destructor sets the flag to true at the end even when it was false at the start; it does
    // not restore the earlier value.
    explicit SelectionOff(AppContext& app) : app_(app) { app_.OPSelEnabled = false; }
    ~SelectionOff() { app_.OPSelEnabled = true; }

private:
    AppContext& app_;
};
}  // namespace

// This is the state of the controls with nothing selected. Only the part-payment panel and its box
// are available, the box is unticked, the amount is zero, and every payment, booking and undo
// control is off.
void OpenItemDesk::resetControls()
{
    controls.partPaymentPanel = true;
    controls.partPaymentBox = true;
    controls.partPaymentChecked = false;
    controls.amountEditor = false;
    controls.amountReadOnly = false;
    amountEditor = Money();
    controls.transactionPanel = false;
    controls.bankList = false;
    controls.pay = false;
    controls.offset = false;
    controls.bookingPanel = false;
    controls.dateEdit = false;
    controls.belegEdit = false;
    controls.book = false;
    controls.undo = false;
}

// Forgets the selection's counters, sums, payment parts and order. Controls, credits, partner,
// current item and first status are left for the caller to handle.
void OpenItemDesk::clearSelectionState()
{
    rest = restBase = Money();
    SelCount = 0;
    gridCount = 0;
    paymentParts.clear();
    sums = {};
    order_.clear();
}

// Sets up the window at its start: selection handling is on, there is no partner view, counters
// and order are empty, and the controls are as after a reset. Sums and payment parts are not
// touched here.
void OpenItemDesk::FormShow()
{
    app_.OPSelEnabled = true;
    selectionView.reset();
    SelCount = 0;
    gridCount = 0;
    credits.clear();
    order_.clear();
    resetControls();
}

// Only the supplier side clears its selection when the window closes; both sides drop the credits.
void OpenItemDesk::FormClose()
{
    if (supplier())
        bResetClick();
    credits.clear();
}

// Selection handling is off while the grid clears, so the grid's own change events do not come
// back into SelectionChanged. The grid is cleared only when a partner view and a grid selection
// exist.
void OpenItemDesk::bResetClick()
{
    app_.OPSelEnabled = false;
    resetControls();
    if (selectionView && gridCount > 0 && view_)
        view_->clearSelection();
    clearSelectionState();
    app_.OPSelEnabled = true;
}

// Ticking shows the amount editor and asks for the part amount; unticking only hides the editor
// and keeps the amount.
void OpenItemDesk::cxCheckBox1Click(bool ticked)
{
    controls.partPaymentChecked = ticked;
    controls.amountEditor = ticked;
    if (ticked)
        message(texts().enterPartAmount);
}

// A negative total ends the selection. After the message the desk is reset and started over as on
// showing the window, which also drops the credits.
void OpenItemDesk::eGesamtZahlBetragChanged(Money amount)
{
    amountEditor = amount;
    if (amount < Money()) {
        message(kAmountPositiveMessage);
        bResetClick();
        FormShow();
    }
}

// Keeps order_ as the order in which items were selected. Items no longer selected are removed,
// newly seen items are appended in grid order, and the focused item comes last. With order_ [5,
// 7], a grid selection {7, 9, 5} and 9 focused, the result is [5, 7, 9]; deselecting 7 then leaves
// [5, 9].
void OpenItemDesk::syncOrder(const SelectionEvent& e)
{
    // The grid reports what is selected; the order of selection is ours to keep.
    std::erase_if(order_, [&](int op) { return std::find(e.selectedItems.begin(), e.selectedItems.end(), op) == e.selectedItems.end(); });
    for (int op : e.selectedItems)
        if (op != e.focusedOP && std::find(order_.begin(), order_.end(), op) == order_.end())
            order_.push_back(op);
    if (e.focusedSelected && std::find(order_.begin(), order_.end(), e.focusedOP) == order_.end())
        order_.push_back(e.focusedOP);
}

// The partner counts as foreign when it has a currency and that currency differs from the books'
// base currency. dueAmounts and takePartPayment then compute base amounts separately instead of
// copying the item amounts.
void OpenItemDesk::readPartner(int nr)
{
    const PartnerTerms p = ReadPartnerTerms(app_.UniDBConnection1, side_, nr);
    partner = {};
    partner.nr = nr;
    partner.name = p.name;
    partner.SkontoSatz = p.SkontoSatz;
    partner.Waehrung = p.Waehrung;
    const QString base = app_.AktBuchhaltung.BasisWaehrung;
    partner.foreign = !IsNoValue(partner.Waehrung) && partner.Waehrung != base;
}

// Writes the four payment columns of one item directly on the connection, outside any transaction
// of this desk, and tells the grid to redraw that row.
void OpenItemDesk::writePaymentColumns(int OP_Nr, Money zahlBasis, Money skontoBasis, Money zahl, Money skonto)
{
    const OpenItemTables& t = OpenItemTablesOf(side_);
    app_.UniDBConnection1.exec(
        QStringLiteral("UPDATE %1 SET ZahlBasisBetrag = :ZB, SkontoBasisBetrag = :SB, ZahlBetrag = :Z, SkontoBetrag = :S "
                       "WHERE OP_Nr = :Nr")
            .arg(t.items),
        {{QStringLiteral("ZB"), zahlBasis},
         {QStringLiteral("SB"), skontoBasis},
         {QStringLiteral("Z"), zahl},
         {QStringLiteral("S"), skonto},
         {QStringLiteral("Nr"), OP_Nr}});
    if (view_)
        view_->itemChanged(OP_Nr);
}

// Takes a copy of every member a selection change may alter, so that SelectionChanged can put it
// back when the change fails.
OpenItemDesk::SelectionState OpenItemDesk::selectionState() const
{
    return {controls, amountEditor, SelCount, Deselect, selectionView, gridCount, firstStatus, partner, current, sums,
            partAmount, rest,     restBase, paymentParts, credits,   order_};
}

// Moves the strings and vectors back out of the snapshot, which is not used afterwards.
void OpenItemDesk::restoreSelectionState(SelectionState s)
{
    controls = s.controls;
    amountEditor = s.amountEditor;
    SelCount = s.SelCount;
    Deselect = s.Deselect;
    selectionView = s.selectionView;
    gridCount = s.gridCount;
    firstStatus = std::move(s.firstStatus);
    partner = std::move(s.partner);
    current = std::move(s.current);
    sums = s.sums;
    partAmount = s.partAmount;
    rest = s.rest;
    restBase = s.restBase;
    paymentParts = std::move(s.paymentParts);
    credits = std::move(s.credits);
    order_ = std::move(s.order);
}

// Returns Ignored while an action has selection handling switched off. Only std::overflow_error is
// caught here; any other exception leaves this method with the state as far as it got.
SelectionOutcome OpenItemDesk::SelectionChanged(const SelectionEvent& e)
{
    if (!app_.OPSelEnabled)
        return SelectionOutcome::Ignored;
    // The item's amounts are computed before anything of it is written; when they
    // cannot be (a discount rate that no amount survives), the selection stays as
    // it was before the click, in the grid too.
    SelectionState before = selectionState();
    try {
        return applySelectionChange(e);
    } catch (const std::overflow_error&) {
        restoreSelectionState(std::move(before));
        // The grid deselects the focused item only when the click had selected it. Selection
        // handling is off during that step, so the deselect does not come back as a new change.
        if (view_ && e.focusedSelected) {
            SelectionOff off(app_);
            view_->deselectItem(e.focusedOP);
        }
        message(MoneyTooLargeMessage());
        return SelectionOutcome::Stopped;
    }
}

// Step 1 compares against the grid count of the previous change, because gridCount is updated only
// below; the check therefore holds only while nothing was selected yet.
SelectionOutcome OpenItemDesk::applySelectionChange(const SelectionEvent& e)
{
    // 1. A ticked part payment needs its amount first.
    if (controls.partPaymentChecked && amountEditor.isZero() && gridCount == 0) {
        message(kEnterAmountMessage);
        return SelectionOutcome::Stopped;
    }
    // 2.
    Deselect = !e.focusedSelected;
    // A click that leaves the focused item unselected counts as a deselect. The view's partner and
    // the grid count are taken from the event before the counter is worked out.
    selectionView = e.partnerNr;
    gridCount = int(e.selectedItems.size());
    syncOrder(e);
    if (const auto stop = countSelection())
        return *stop;
    // 4.
    if (SelCount == 0)
        paymentParts.clear();
    // 5. The focused item.
    const std::optional<OpenItem> item = FindOpenItem(app_.UniDBConnection1, side_, e.focusedOP);
    if (!item)
        return SelectionOutcome::Stopped;
    // Payment points leave current as it was; only open items become the current item.
    if (!item->isPaymentPoint())
        takeFocusedItem(*item);
    // 6. The selection's partner.
    if (SelCount == 1 && !Deselect)
        readPartner(item->Partner_Nr);
    // 7. Payment points.
    if (item->isPaymentPoint())
        return selectPaymentPoint();
    // 8. Open items.
    if (const auto stop = setOpenItemControls(*item))
        return *stop;
    return Deselect ? deselectOpenItem(*item) : selectOpenItem(*item);
}

// Works out SelCount from the click. A selection with nothing counted, or with at most one grid
// item while something was counted, starts a new selection at 1 and clears the current item, sums,
// part amount and rest. Deselecting the last counted item clears the partner view, the controls
// and the sums. Otherwise the counter moves by one, and a deselect with nothing counted changes
// nothing. For example, 2 counted items and one deselect give 1, and the next deselect gives 0
// through the second branch.
std::optional<SelectionOutcome> OpenItemDesk::countSelection()
{
    // 3. The counter.
    if (!Deselect && (SelCount == 0 || (gridCount <= 1 && SelCount >= 1))) {
        controls.partPaymentBox = false;
        credits.clear();
        // A single grid item while more than one was counted means a plain click replaced a
        // multiple selection. Suppliers then start over, while customers stop with the counter
        // unchanged.
        if (gridCount == 1 && SelCount > 1) {
            // A plain click after a multiple selection.
            if (supplier()) {
                bResetClick();
                return SelectionOutcome::Reset;
            }
            return SelectionOutcome::Stopped;
        }
        SelCount = 1;
        current = {};
        sums = {};
        partAmount = Money();
        rest = restBase = Money();
    } else if (SelCount == 1 && Deselect) {
        selectionView.reset();
        resetControls();
        sums = {};
        SelCount = 0;
    } else if (SelCount > 0) {
        SelCount += Deselect ? -1 : 1;
    }
    return std::nullopt;
}

// Copies the focused item's VAT data and open amounts into current. NaS data is copied only for
// suppliers and is blanked when the item has no NaS account. The discount date is kept only for a
// positive open amount; otherwise it becomes an invalid date.
void OpenItemDesk::takeFocusedItem(const OpenItem& item)
{
    current.OP_Nr = item.OP_Nr;
    current.ActMwStKonto_Nr = item.MwSt_Konto_Nr;
    current.ActMwStKonto_Name = item.MwStKonto_Name;
    current.ActMwStProzent = item.MwSt_Prozent;
    if (supplier()) {
        current.MwSt_Code = item.MwSt_Code;
        current.ActNaS_Konto_Nr = item.NaS_Konto_Nr;
        current.ActNaS_Konto = item.NaS_Konto_Nr != 0 ? item.NaS_Konto : QString();
        current.ActNaS_Prozent = item.NaS_Konto_Nr != 0 ? item.NaS_Prozent : 0.0;
    }
    current.ActOffenerBetrag = item.OffenerBetrag;
    current.ActOffenerBasisBetrag = item.OffenerBasisBetrag;
    current.SkontoDatum = item.OffenerBetrag > Money() ? item.SkontoDatum : QDate();
}

// With one point selected and no part payment ticked, only the booking controls are on, and
// suppliers also get the document number and undo. With the part payment ticked, only the message
// shows. With more than one selected, a further point is accepted only when the click is a
// deselect or the selection started with a point ("B"). Suppliers then lose undo; every other case
// resets the desk.
SelectionOutcome OpenItemDesk::selectPaymentPoint()
{
    if (SelCount == 1) {
        if (controls.partPaymentChecked) {
            message(texts().partPaymentOnPoint);
        } else {
            if (!Deselect)
                firstStatus = QStringLiteral("B");
            controls.partPaymentPanel = false;
            controls.partPaymentBox = false;
            controls.amountEditor = false;
            controls.transactionPanel = false;
            controls.bankList = false;
            controls.pay = false;
            controls.offset = false;
            controls.bookingPanel = true;
            controls.dateEdit = true;
            controls.belegEdit = supplier();
            controls.book = true;
            controls.undo = supplier();
        }
    } else if (SelCount > 1) {
        if (supplier()) {
            if (Deselect || firstStatus == QLatin1String("B")) {
                controls.undo = false;
            } else {
                bResetClick();
                return SelectionOutcome::Reset;
            }
        } else if (!Deselect && firstStatus != QLatin1String("B")) {
            bResetClick();
            return SelectionOutcome::Reset;
        }
    }
    return SelectionOutcome::Handled;
}

// For the first selected open item, the status becomes "A", the bank list, the transaction panel
// and (for suppliers) pay are on, booking is off, and the typed amount becomes the part amount to
// spend.
std::optional<SelectionOutcome> OpenItemDesk::setOpenItemControls(const OpenItem& item)
{
    const bool negative = item.OffenerBetrag < Money();
    if (SelCount == 1 && !Deselect) {
        firstStatus = QStringLiteral("A");
        controls.partPaymentBox = false;
        controls.transactionPanel = true;
        controls.bankList = true;
        controls.pay = supplier();
        controls.bookingPanel = false;
        controls.dateEdit = false;
        controls.belegEdit = false;
        controls.book = false;
        controls.offset = false;
        controls.undo = false;
        paymentParts.clear();
        partAmount = amountEditor;
    }
    // A deselect back to one item switches offsetting off again and lets suppliers pay. A negative
    // item that is deselected also leaves the credits.
    if (Deselect) {
        if (SelCount == 1) {
            controls.offset = false;
            if (supplier())
                controls.pay = true;
        }
        if (negative)
            std::erase_if(credits, [&](const TOPDeleteObj& c) { return c.OP_Nr == item.OP_Nr; });
        return std::nullopt;
    }
    if (firstStatus == QLatin1String("B")) {
        // Open items and payment points are never mixed.
        bResetClick();
        return SelectionOutcome::Reset;
    }
    // A negative item is a credit: it can be offset but not paid, and it is kept in credits with
    // its amounts for bVerrechnenClick.
    if (negative) {
        controls.offset = true;
        controls.bankList = false;
        controls.pay = false;
        credits.push_back({item.OP_Nr, item.OffenerBasisBetrag, item.OffenerBetrag});
    }
    // A second item makes offsetting possible and, for suppliers, paying impossible. With the part
    // payment ticked the second item is refused, since a part amount applies to one item only.
    if (SelCount == 2) {
        if (controls.partPaymentChecked) {
            bResetClick();
            message(texts().partOnlyOneItem);
            return SelectionOutcome::Reset;
        }
        controls.offset = true;
        if (supplier())
            controls.pay = false;
    }
    return std::nullopt;
}

SelectionOutcome OpenItemDesk::deselectOpenItem(const OpenItem& item)
{
    // Take back what the item added when it was selected.
    const auto entry = std::find_if(paymentParts.begin(), paymentParts.end(),
                                    [&](const TDS_OP_Paym_Amount& p) { return p.OP_Nr == item.OP_Nr; });
    if (entry != paymentParts.end()) {
        sums.open -= entry->open;
        sums.discount -= entry->discount;
        sums.payment -= entry->payment;
        sums.openBase -= entry->openBase;
        sums.discountBase -= entry->SkontoBasisBetrag;
        sums.paymentBase -= entry->ZahlBasisBetrag;
        // With the part payment ticked, the payment that was taken from the part amount is
        // returned to it, and the editor shows the amount again.
        if (controls.partPaymentChecked)
            partAmount += entry->payment;
        paymentParts.erase(entry);
    }
    // The item's payment columns are cleared even when no payment-parts entry was found for it.
    writePaymentColumns(item.OP_Nr, Money(), Money(), Money(), Money());
    if (controls.partPaymentChecked)
        amountEditor = partAmount;
    return SelectionOutcome::Handled;
}

// Discount and payment are worked out, cut down to the part amount when that box is ticked, and
// then added to the sums, the item's payment-parts entry and its row, in that order. A stopped
// part payment adds nothing.
SelectionOutcome OpenItemDesk::selectOpenItem(const OpenItem& item)
{
    // 8.4 Discount and payment of the item.
    Money discount, payment;
    dueAmounts(item, discount, payment);
    // 8.6 Part payment.
    if (controls.partPaymentChecked)
        if (const auto stop = takePartPayment(item, payment))
            return *stop;
    current.discount = discount;
    current.payment = payment;
    // 8.7 Sums.
    sums.open += item.OffenerBetrag;
    sums.discount += discount;
    sums.payment += payment;
    sums.openBase += item.OffenerBasisBetrag;
    sums.discountBase += current.ActSkontoBasisBetrag;
    sums.paymentBase += current.ActZahlBasisBetrag;
    recordPaymentPart(item, discount, payment);
    // 8.9 The item row.
    writePaymentColumns(item.OP_Nr, current.ActZahlBasisBetrag, current.ActSkontoBasisBetrag, payment, discount);
    if (controls.partPaymentChecked)
        amountEditor = partAmount;
    return SelectionOutcome::Handled;
}

// A discount is granted only when OpenItemDates::DiscountDue holds for today and the item's
// discount date, the open amount is positive, and no part payment is ticked. The payment is then
// the open amount minus the discount, so the two add up to the open amount. Foreign partners get
// their base discount from the open base amount at the same rate; for all others base and item
// amounts are the same. Without a discount the whole open amount is paid.
void OpenItemDesk::dueAmounts(const OpenItem& item, Money& discount, Money& payment)
{
    const Money open = item.OffenerBetrag;
    const Money openBase = item.OffenerBasisBetrag;
    if (OpenItemDates::DiscountDue(app_.today(), current.SkontoDatum) && open > Money() && !controls.partPaymentChecked) {
        discount = PercentOf(open, partner.SkontoSatz);
        payment = open - discount;
        if (partner.foreign) {
            current.ActSkontoBasisBetrag = PercentOf(openBase, partner.SkontoSatz);
            current.ActZahlBasisBetrag = openBase - current.ActSkontoBasisBetrag;
        } else {
            current.ActSkontoBasisBetrag = discount;
            current.ActZahlBasisBetrag = payment;
        }
    } else {
        payment = open;
        discount = Money();
        current.ActZahlBasisBetrag = openBase;
        current.ActSkontoBasisBetrag = Money();
    }
}

// Spends the part amount on the item. A negative payment is refused and resets the desk. A payment
// above the part amount takes the whole part amount and leaves the rest open. For example, with a
// payment of 500, a part amount of 200 and a foreign open base of 450, the base payment is 450 ×
// 200 / 500 = 180, the rest is 300 and the base rest 270; part amount and editor then become 0. A
// payment that does not exceed the part amount, equal amounts included, is refused: the item
// leaves the grid selection and order_, and the counter goes back by one.
std::optional<SelectionOutcome> OpenItemDesk::takePartPayment(const OpenItem& item, Money& payment)
{
    if (payment < Money()) {
        message(texts().partNotOnMinus);
        bResetClick();
        return SelectionOutcome::Reset;
    }
    if (payment > partAmount) {
        amountEditor = Money();
        controls.offset = false;
        const Money openBase = item.OffenerBasisBetrag;
        current.ActZahlBasisBetrag = partner.foreign ? OpenItemMath::Ratio(openBase, partAmount, payment) : partAmount;
        rest = payment - partAmount;
        restBase = openBase - current.ActZahlBasisBetrag;
        payment = partAmount;
        partAmount = Money();
        return std::nullopt;
    }
    // Selection handling is off while the grid deselects the item, so that deselect is not handled
    // as a click.
    app_.OPSelEnabled = false;
    if (view_)
        view_->deselectItem(item.OP_Nr);
    std::erase(order_, item.OP_Nr);
    app_.OPSelEnabled = true;
    --SelCount;
    message(texts().partTooLarge);
    return SelectionOutcome::Stopped;
}

// Keeps at most one entry per item, so a repeated selection of the same item replaces its entry
// instead of adding one. VAT name and percent are kept only when there is a VAT account, and NaS
// data only for suppliers with an NaS account.
void OpenItemDesk::recordPaymentPart(const OpenItem& item, Money discount, Money payment)
{
    // 8.8 The payment-parts entry.
    TDS_OP_Paym_Amount p;
    p.OP_Nr = item.OP_Nr;
    p.SkontoBasisBetrag = current.ActSkontoBasisBetrag;
    p.ZahlBasisBetrag = current.ActZahlBasisBetrag;
    p.MwSt_Konto_Nr = item.MwSt_Konto_Nr;
    if (p.MwSt_Konto_Nr != 0) {
        p.MwSt_Name = item.MwStKonto_Name;
        p.MwSt_Prozent = item.MwSt_Prozent;
    }
    if (supplier()) {
        p.MwSt_Code = item.MwSt_Code;
        p.Nas_Konto_Nr = item.NaS_Konto_Nr;
        if (p.Nas_Konto_Nr != 0) {
            p.Nas_Konto = item.NaS_Konto;
            p.Nas_Prozent = item.NaS_Prozent;
        }
    }
    p.open = item.OffenerBetrag;
    p.openBase = item.OffenerBasisBetrag;
    p.discount = discount;
    p.payment = payment;
    const auto entry = std::find_if(paymentParts.begin(), paymentParts.end(),
                                    [&](const TDS_OP_Paym_Amount& e) { return e.OP_Nr == item.OP_Nr; });
    if (entry != paymentParts.end())
        *entry = p;
    else
        paymentParts.push_back(p);
}

// Runs one write of the desk's items in a single transaction. A failure rolls
// it back and says why; a write that finds nothing to do (false) rolls back
// without a word. True when the write was committed.
bool OpenItemDesk::writeAtOnce(const std::function<bool()>& write)
{
    try {
        Transaction tx(app_.UniDBConnection1);
        if (!write())
            return false;
        tx.commit();
        return true;
    } catch (const MoneyOverflow&) {
        message(MoneyTooLargeMessage());
        return false;
    } catch (const std::exception&) {
        message(kRolledBackMessage);
        return false;
    }
}

// Reloads the grid first and then clears selection and controls as bResetClick does.
void OpenItemDesk::reloadAndReset()
{
    if (view_)
        view_->reload();
    bResetClick();
}

// Deletes the selected items of the partner in view after a confirmation; without a partner view,
// or when the user declines, nothing happens and false is returned. Each delete is limited to that
// partner's rows, so item numbers of other partners are skipped. When the partner has no item
// left, both its icons become Nothing, and the view's partner is forgotten only once the
// transaction is committed. A database error shows its text and leaves order_ as it was.
bool OpenItemDesk::bDelClick(const std::vector<int>& selectedItems)
{
    if (!selectionView)
        return false;
    if (!app_.ui->Confirm(texts().confirmDelete))
        return false;
    SelectionOff off(app_);
    const OpenItemTables& t = OpenItemTablesOf(side_);
    Connection& db = app_.UniDBConnection1;
    const int partnerNr = *selectionView;
    try {
        Transaction tx(db);
        Query del(db, QStringLiteral("DELETE FROM %1 WHERE OP_Nr = :Nr AND %2 = :P").arg(t.items, t.partnerKey));
        for (int op : selectedItems) {
            del.reset();
            del.bind(QStringLiteral("Nr"), op).bind(QStringLiteral("P"), partnerNr).exec();
        }
        const bool empty = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :P LIMIT 1").arg(t.items, t.partnerKey),
                                     {{QStringLiteral("P"), partnerNr}})
                               .isNull();
        if (empty)
            SetPartnerIcons(db, side_, partnerNr, StatusIcon::Nothing, StatusIcon::Nothing, app_.StartDir);
        tx.commit();
        if (empty)
            selectionView.reset();
    } catch (const DbError& e) {
        message(DbErrorText(e));
        return false;
    }
    std::erase_if(order_, [&](int op) { return std::find(selectedItems.begin(), selectedItems.end(), op) != selectedItems.end(); });
    if (view_)
        view_->reload();
    return true;
}

// B is the bank's currency and S the partner's, and both mean the base currency when unset. A bank
// in the base currency can pay any partner. A foreign bank pays only partners in its own currency
// or in the base currency, and the payment is then booked as foreign. For example, with base EUR,
// a USD bank and a CHF partner, the payment is refused.
bool OpenItemDesk::bZahlenClick(const std::optional<BankEntry>& bank)
{
    SelectionOff off(app_);
    if (!bank) {
        message(kSelectBankMessage);
        return false;
    }
    const QString base = app_.AktBuchhaltung.BasisWaehrung;
    const QString B = IsNoValue(bank->Waehrung) ? base : bank->Waehrung;
    const QString S = IsNoValue(partner.Waehrung) ? base : partner.Waehrung;
    bool foreignPayment = false;
    if (B != base) {
        if (B == S || S == base) {
            foreignPayment = true;
        } else {
            message(kMixedCurrenciesMessage);
            return false;
        }
    }
    // The items are taken in the order they were selected: the first becomes the payment point,
    // and every item is marked with its number.
    const std::vector<int> items = order_;
    if (items.empty())
        return false;
    const int supplierNr = partner.nr;
    Connection& db = app_.UniDBConnection1;
    const OpenItemTables& t = OpenItemTablesOf(side_);
    const bool written = writeAtOnce([&] {
        const int first = items.front();
        Query mark(db, QStringLiteral("UPDATE %1 SET Selected = :S, SelectedPoint_Nr = :P WHERE OP_Nr = :Nr").arg(t.items));
        for (size_t i = 0; i < items.size(); ++i) {
            mark.reset();
            // The first item is marked FirstMember and every other item Member, all of them
            // pointing to the first.
            mark.bind(QStringLiteral("S"), i == 0 ? SelectedCode::FirstMember : SelectedCode::Member)
                .bind(QStringLiteral("P"), first)
                .bind(QStringLiteral("Nr"), items[i])
                .exec();
        }
        // The member copies: every item of the supplier now marked for this point.
        // Only the items marked for this point: an item restored by an earlier Undo
        // must not travel along as a second copy.
        Query undos(db, QStringLiteral("SELECT OP_Nr FROM %1 WHERE %2 = :K AND Selected IN (1, 2) AND SelectedPoint_Nr = :P "
                                       "ORDER BY OP_Nr")
                            .arg(t.items, t.partnerKey));
        undos.bind(QStringLiteral("K"), supplierNr).bind(QStringLiteral("P"), first);
        std::vector<int> members;
        while (undos.next())
            members.push_back(undos.toInt(QStringLiteral("OP_Nr")));
        for (int op : members)
            CopyItemToMembers(db, side_, op);
        // The partner's rows with Selected 1 leave the items table after being copied to the
        // members table. The first item's row is then rewritten as the payment point carrying the
        // selection's sums.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE Selected = 1 AND %2 = :K").arg(t.items, t.partnerKey),
                {{QStringLiteral("K"), supplierNr}});
        // The rest columns change only when a part payment left a rest above 0. The point row gets
        // Status_Sign "B" and Selected 3.
        Query pt(db, QStringLiteral(
                         "UPDATE %1 SET Status = :Status, Status_Sign = 'B', BankKonto_Nr = :BNr, BankKonto = :B, "
                         "FW_Booking = :FWB, FW = :FW, OffenerBetrag = :O, OffenerBasisBetrag = :OB, SkontoBetrag = :S, "
                         "SkontoBasisBetrag = :SB, ZahlBetrag = :Z, ZahlBasisBetrag = :ZB, Verrechnen = 0, "
                         "RestBetrag = CASE WHEN :R > 0 THEN :R ELSE RestBetrag END, "
                         "RestBasisBetrag = CASE WHEN :R > 0 THEN :RB ELSE RestBasisBetrag END, Selected = 3 "
                         "WHERE OP_Nr = :Nr")
                         .arg(t.items));
        pt.bind(QStringLiteral("Status"), StatusIconBytes(app_.StartDir, StatusIcon::PaymentPoint))
            .bind(QStringLiteral("BNr"), bank->Konto_Nr)
            .bind(QStringLiteral("B"), bank->Name)
            .bind(QStringLiteral("FWB"), foreignPayment ? FwBookingCode::Foreign : 0)
            .bind(QStringLiteral("FW"), foreignPayment ? B : QStringLiteral("e"))
            .bind(QStringLiteral("O"), sums.open)
            .bind(QStringLiteral("OB"), sums.openBase)
            .bind(QStringLiteral("S"), sums.discount)
            .bind(QStringLiteral("SB"), sums.discountBase)
            .bind(QStringLiteral("Z"), sums.payment)
            .bind(QStringLiteral("ZB"), sums.paymentBase)
            .bind(QStringLiteral("R"), rest)
            .bind(QStringLiteral("RB"), restBase)
            .bind(QStringLiteral("Nr"), first)
            .exec();
        // The second icon is set to Nothing only when the partner has no due item left.
        const bool due = PartnerHasItem(db, side_, supplierNr, ItemStatus::Due);
        SetPartnerIcons(db, side_, supplierNr, StatusIcon::PaymentPoint,
                        due ? std::nullopt : std::optional(StatusIcon::Nothing), app_.StartDir);
        return true;
    });
    if (!written)
        return false;
    // The grid's multiple selection is cleared before reloading. The credits stay, unlike the rest
    // of the selection state.
    if (items.size() > 1 && view_)
        view_->clearSelection();
    if (view_)
        view_->reload();
    resetControls();
    clearSelectionState();
    return true;
}

// Sets the credits against the selected items in selection order, which needs at least two items.
bool OpenItemDesk::bVerrechnenClick()
{
    SelectionOff off(app_);
    const std::vector<int> items = order_;
    gridCount = int(items.size());
    if (gridCount <= 1) {
        message(texts().offsetNeedsTwo);
        return false;
    }
    // The credit is the sum of the credit items' open amounts, each taken as positive.
    Money credit, baseCredit;
    for (const TOPDeleteObj& c : credits) {
        const Money a = c.OffenerBetrag < Money() ? -c.OffenerBetrag : c.OffenerBetrag;
        const Money b = c.OffenerBasisBetrag < Money() ? -c.OffenerBasisBetrag : c.OffenerBasisBetrag;
        credit += a;
        if (c.OffenerBasisBetrag != c.OffenerBetrag)
            baseCredit += b;
        else
            baseCredit = credit;
    }
    Connection& db = app_.UniDBConnection1;
    const OpenItemTables& t = OpenItemTablesOf(side_);
    const int partnerNr = partner.nr;
    const bool written = writeAtOnce([&] {
        Query del(db, QStringLiteral("DELETE FROM %1 WHERE OP_Nr = :Nr").arg(t.items));
        Query reduce(db, QStringLiteral("UPDATE %1 SET Verrechnen = 5, OffenerBetrag = :O, OffenerBasisBetrag = :OB, "
                                        "SkontoBetrag = 0, ZahlBetrag = 0, RestBetrag = 0 WHERE OP_Nr = :Nr")
                             .arg(t.items));
        // Credit items are deleted, since their amounts are already in credit. An item above the
        // remaining credit is reduced by it and marked Verrechnen 5, after which the credit is 0;
        // a positive item up to the remaining credit is used up and deleted. For example, with a
        // credit of 150 and items of 100 and 80 in that order, the 100 is deleted, the credit
        // falls to 50, and the 80 becomes 30. Once the credit is 0, each further positive item
        // still goes through the reduce branch, with its amounts unchanged and its payment columns
        // set to 0; items of 0 are left alone.
        for (int op : items) {
            const std::optional<OpenItem> item = FindOpenItem(db, side_, op);
            if (!item)
                continue;
            if (item->OffenerBetrag < Money()) {
                del.reset();
                del.bind(QStringLiteral("Nr"), op).exec();
            } else if (item->OffenerBetrag > credit) {
                reduce.reset();
                reduce.bind(QStringLiteral("O"), item->OffenerBetrag - credit)
                    .bind(QStringLiteral("OB"), item->OffenerBasisBetrag - baseCredit)
                    .bind(QStringLiteral("Nr"), op)
                    .exec();
                credit = baseCredit = Money();
            } else if (item->OffenerBetrag > Money()) {
                // Offsetting grants no cash discount: it books nothing.
                credit -= item->OffenerBetrag;
                baseCredit -= item->OffenerBasisBetrag;
                del.reset();
                del.bind(QStringLiteral("Nr"), op).exec();
            }
        }
        // Any credit left over stays open as a new credit item of the partner, dated today with
        // negative amounts and a discount date of the day before.
        if (credit > Money()) {
            const QDate today = app_.today();
            OpenItem u;
            u.Partner_Nr = partnerNr;
            u.Beleg = QStringLiteral("e");
            u.Status = StatusIconBytes(app_.StartDir, StatusIcon::Open);
            u.OffenerBasisBetrag = -baseCredit;
            u.OffenerBetrag = -credit;
            u.SkontoDatum = OpenItemDates::Yesterday(today);
            u.MahnDatum = OpenItemDates::CreditMahnDatum(today);
            u.BelegDatum = today;
            u.Status_Sign = StatusLetter(ItemStatus::Credit);
            InsertOpenItem(db, side_, u);
        }
        // When the partner has no due item left, its second icon becomes Nothing.
        if (!PartnerHasItem(db, side_, partnerNr, ItemStatus::Due))
            SetPartnerIcons(db, side_, partnerNr, std::nullopt, StatusIcon::Nothing, app_.StartDir);
        return true;
    });
    if (!written)
        return false;
    reloadAndReset();
    credits.clear();
    return true;
}

// Dissolves a payment point; a number that is not a payment point rolls back without a word. The
// member copies decide the partner's icons: the first icon becomes Nothing when no copy is a
// point, and the second becomes Due when some copy is due. When no copy is due and some copy is a
// point, the icons are left untouched. The point row is then deleted and its members are restored.
bool OpenItemDesk::bUndoClick(int pointNr)
{
    SelectionOff off(app_);
    Connection& db = app_.UniDBConnection1;
    const OpenItemTables& t = OpenItemTablesOf(side_);
    const bool written = writeAtOnce([&] {
        const std::optional<OpenItem> point = FindOpenItem(db, side_, pointNr);
        if (!point || !point->isPaymentPoint())
            return false;
        bool hasB = false, hasM = false;
        Query copies(db, QStringLiteral("SELECT Status_Sign FROM %1 WHERE SelectedPoint_Nr = :P").arg(t.members));
        copies.bind(QStringLiteral("P"), pointNr);
        while (copies.next()) {
            const QString s = copies.text(QStringLiteral("Status_Sign"));
            hasB = hasB || IsPaymentPoint(s);
            hasM = hasM || s == StatusLetter(ItemStatus::Due);
        }
        if (hasM || !hasB)
            SetPartnerIcons(db, side_, point->Partner_Nr, hasB ? std::nullopt : std::optional(StatusIcon::Nothing),
                            hasM ? std::optional(StatusIcon::Due) : std::nullopt, app_.StartDir);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE OP_Nr = :Nr").arg(t.items), {{QStringLiteral("Nr"), pointNr}});
        RestoreMembers(db, side_, pointNr);
        // The restored items are plain open items again, the first member included.
        db.exec(QStringLiteral("UPDATE %1 SET Selected = 0 WHERE Selected IN (1, 2) AND %2 = :K").arg(t.items, t.partnerKey),
                {{QStringLiteral("K"), point->Partner_Nr}});
        return true;
    });
    if (!written)
        return false;
    reloadAndReset();
    return true;
}

// Books the selected points in selection order, passing the document number only for suppliers.
// The grid and desk are reset whether or not the booking succeeded, and the result's ok flag is
// returned.
bool OpenItemDesk::bBuchenClick(const QDate& BelegDatum, const QString& Beleg_Nr)
{
    SelectionOff off(app_);
    controls.partPaymentBox = true;
    const std::vector<int> points = order_;
    gridCount = int(points.size());
    if (points.empty())
        return false;
    const BookResult r = BookPaymentPoints(app_, side_, points, BelegDatum, supplier() ? Beleg_Nr : QString());
    if (points.size() > 1 && view_)
        view_->clearSelection();
    reloadAndReset();
    return r.ok;
}

// Forwards to the free function with the books' base currency and keeps its percent in
// KursDiff_Prozent. AktKurs is overwritten only when a rate came back, and the difference is
// returned.
Money OpenItemDesk::Berechne_Kursdifferenz(Money Betrag, Money BasisBetrag, const QString& FW, double& AktKurs, Money, Money)
{
    const Kursdifferenz k = ::Berechne_Kursdifferenz(app_.UniDBConnection1, app_.AktBuchhaltung.BasisWaehrung, Betrag,
                                                     BasisBetrag, FW, app_.ui);
    KursDiff_Prozent = k.KursDiff_Prozent;
    if (k.AktKurs)
        AktKurs = *k.AktKurs;
    return k.Differenz;
}

// Returns one hit per partner with an item of that document number. Rows come ordered by partner,
// newest document date first and then lowest OP_Nr, and only the first row of each partner is
// kept; no match gives an empty list.
std::vector<std::pair<int, int>> OpenItemDesk::SearchBeleg(const QString& Beleg) const
{
    const OpenItemTables& t = OpenItemTablesOf(side_);
    Query q(app_.UniDBConnection1, QStringLiteral("SELECT %1 AS P, OP_Nr FROM %2 WHERE Beleg = :B "
                                                  "ORDER BY %1, BelegDatum DESC, OP_Nr")
                                       .arg(t.partnerKey, t.items));
    q.bind(QStringLiteral("B"), Beleg);
    std::vector<std::pair<int, int>> out;
    while (q.next()) {
        const int p = q.toInt(QStringLiteral("P"));
        if (out.empty() || out.back().first != p)
            out.emplace_back(p, q.toInt(QStringLiteral("OP_Nr")));
    }
    return out;
}

// Builds a UTF-8 HTML page with one row per partner of the side, including partners without items.
// Under each partner that has items comes a nested table of those items, newest first. Suppliers
// get an extra TEXT column and show the item amount, customers the base amount. Every value passes
// through HtmlEscape, and dates show as dd.MM.yyyy, or empty when invalid.
QString OpenItemDesk::ExportHtmlText() const
{
    const OpenItemTables& t = OpenItemTablesOf(side_);
    const bool sup = supplier();
    QString html;
    auto cell = [&](const QString& v) { html += QStringLiteral("<td>") + HtmlEscape(v) + QStringLiteral("</td>"); };
    auto head = [&](const QString& v) { html += QStringLiteral("<th>") + HtmlEscape(v) + QStringLiteral("</th>"); };
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + HtmlEscape(texts().previewTitle) +
            QStringLiteral("</title></head><body>\n<table border=\"1\">\n<tr>");
    for (const char* c : {"NR", "NAME", "DAYS TO REMINDER", "DISCOUNT DAYS", "DISCOUNT PERCENT"})
        head(QString::fromLatin1(c));
    html += QStringLiteral("</tr>\n");
    // Every partner the grid shows, those without items included.
    Query partners(app_.UniDBConnection1,
                   QStringLiteral("SELECT p.%1 AS Nr, %3 AS Name, p.MahnenNach, p.SKONTOTAGE, p.SKONTOSATZ FROM %2 p ORDER BY p.%1")
                       .arg(t.partnerKey, t.partners, OpenItemPartnerNameSql(QStringLiteral("p"))));
    // A single item query is prepared once, then reset and bound again for each partner.
    Query items(app_.UniDBConnection1, QStringLiteral("SELECT * FROM %1 WHERE %2 = :P ORDER BY BelegDatum DESC, OP_Nr").arg(t.items, t.partnerKey));
    const QStringList itemHeads = sup ? QStringList{"DATE", "DOCUMENT", "STATUS", "TEXT", "OUTSTANDING BALANCE", "REMINDER DATE",
                                                    "REMINDER LEVEL", "DISCOUNT DATE", "VAT ACCOUNT NO"}
                                      : QStringList{"DATE", "DOCUMENT NO", "STATUS", "OUTSTANDING BALANCE", "REMINDER DATE",
                                                    "REMINDER LEVEL", "DISCOUNT DATE", "VAT ACCOUNT NO"};
    auto date = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); };
    while (partners.next()) {
        html += QStringLiteral("<tr>");
        cell(partners.text(QStringLiteral("Nr")));
        cell(partners.text(QStringLiteral("Name")));
        cell(partners.text(QStringLiteral("MahnenNach")));
        cell(partners.text(QStringLiteral("SKONTOTAGE")));
        cell(partners.text(QStringLiteral("SKONTOSATZ")));
        html += QStringLiteral("</tr>\n");
        items.reset();
        items.bind(QStringLiteral("P"), partners.toInt(QStringLiteral("Nr")));
        bool first = true;
        while (items.next()) {
            // The nested table's head goes out only before the first item, and the table is closed
            // only when at least one item was written.
            if (std::exchange(first, false)) {
                html += QStringLiteral("<tr><td></td><td colspan=\"4\"><table border=\"1\"><tr>");
                for (const QString& h : itemHeads)
                    head(h);
                html += QStringLiteral("</tr>\n");
            }
            const OpenItem i = ReadOpenItem(items, side_);
            html += QStringLiteral("<tr>");
            cell(date(i.BelegDatum));
            cell(i.Beleg);
            cell(i.Status_Sign);
            if (sup)
                cell(i.Text1);
            cell(FormatGridMoney(sup ? i.OffenerBetrag : i.OffenerBasisBetrag));
            cell(date(i.MahnDatum));
            cell(QString::number(i.Mahnstufe));
            cell(date(i.SkontoDatum));
            cell(QString::number(i.MwSt_Konto_Nr));
            html += QStringLiteral("</tr>\n");
        }
        if (!first)
            html += QStringLiteral("</table></td></tr>\n");
    }
    html += QStringLiteral("</table>\n</body></html>\n");
    return html;
}

// Writes the page through FileReplacement. A failure to open, write or commit shows the message
// FileReplacement gives and returns false.
bool OpenItemDesk::ExportHtml(const QString& path) const
{
    FileReplacement f(path);
    if (!f.open() || !f.write(ExportHtmlText().toUtf8()) || !f.commit()) {
        message(f.message());
        return false;
    }
    return true;
}
