// The entry windows' side of open items: the picker that opens when a payment's
// accounts are chosen, and what leaving the open-item field does (partner,
// proposed amount, history).

#include "posting/BatchEntry.h"

#include "data/ChartCodes.h"
#include "data/DataModule.h"
#include "ledger/OpenItems.h"
#include "platform/AppContext.h"

namespace {
// The open item of one partner with a document number, as the lookup reads it.
struct ItemRead {
    QDate BelegDatum;
    QDate SkontoDatum;
    Money OffenerBetrag;
    Money OffenerBasisBetrag;
};

std::optional<ItemRead> readItem(TDataModule1& dm, bool customer, int partnerNr, const QString& beleg)
{
    Query q = customer ? dm.QryGetDOP(partnerNr, beleg) : dm.QryGetKOP(partnerNr, beleg);
    if (!q.next())
        return std::nullopt;
    return ItemRead{q.date(QStringLiteral("BelegDatum")), q.date(QStringLiteral("SkontoDatum")),
                    q.money(QStringLiteral("OffenerBetrag")), q.money(QStringLiteral("OffenerBasisBetrag"))};
}

// qryVerrechnetDebi / qryVerrechnetKredi: the partner's item with the number,
// for its offsetting mark.
struct OffsetRead {
    QDate BelegDatum;
    QString Text1;
    Money OffenerBetrag;
    int Verrechnen = 0;
    QDate SkontoDatum;
};

std::optional<OffsetRead> readOffset(Connection& db, bool customer, int partnerNr, const QString& beleg)
{
    Query q(db, customer ? QStringLiteral("SELECT BelegDatum, Text1, OffenerBetrag, Verrechnen, SkontoDatum FROM Debitoren_OP "
                                          "WHERE Debitor_Nr = :D AND Beleg = :B ORDER BY OP_Nr LIMIT 1")
                         : QStringLiteral("SELECT BelegDatum, Text1, OffenerBetrag, Verrechnen, SkontoDatum FROM Kreditoren_OP "
                                          "WHERE Kreditor_Nr = :D AND Beleg = :B ORDER BY OP_Nr LIMIT 1"));
    q.bind(QStringLiteral("D"), partnerNr).bind(QStringLiteral("B"), beleg);
    if (!q.next())
        return std::nullopt;
    return OffsetRead{q.date(QStringLiteral("BelegDatum")), q.text(QStringLiteral("Text1")),
                      q.money(QStringLiteral("OffenerBetrag")), q.toInt(QStringLiteral("Verrechnen")),
                      q.date(QStringLiteral("SkontoDatum"))};
}

// QryGetDebitorfromOP / QryGetKreditorfromOP: the partner of the first item with
// the number that has a partner row.
std::optional<int> partnerOfItem(Connection& db, bool customer, const QString& beleg)
{
    Query q(db, customer ? QStringLiteral("SELECT o.Debitor_Nr AS Nr, d.Name FROM DEBITOREN_OP o "
                                          "JOIN DEBITOREN d ON d.Debitor_Nr = o.Debitor_Nr "
                                          "WHERE o.Beleg = :B ORDER BY o.OP_Nr LIMIT 1")
                         : QStringLiteral("SELECT o.Kreditor_Nr AS Nr, k.Name FROM KREDITOREN_OP o "
                                          "JOIN KREDITOREN k ON k.Kreditor_Nr = o.Kreditor_Nr "
                                          "WHERE o.Beleg = :B ORDER BY o.OP_Nr LIMIT 1"));
    q.bind(QStringLiteral("B"), beleg);
    if (!q.next())
        return std::nullopt;
    return q.toInt(QStringLiteral("Nr"));
}

bool hasItem(TDataModule1& dm, bool customer, int partnerNr, const QString& beleg)
{
    Query q = customer ? dm.QryGetDOP(partnerNr, beleg) : dm.QryGetKOP(partnerNr, beleg);
    return q.next();
}

// The amount less the partner's cash discount, each step to 0.0001.
Money lessDiscount(Money O, double SkontoSatz) { return O - PercentOf(O, SkontoSatz); }

// "Today is not after the day": an item without the day has no discount.
bool notAfter(const QDate& today, const QDate& day) { return day.isValid() && today <= day; }

// The flag that tells whether the lookup itself is choosing accounts or showing the picker.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Busy() { flag_ = was_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
    bool was_;
};
}  // namespace

void BatchEntry::openItemPicker()
{
    // The lookup choosing the partner of a typed number opens no picker, and a
    // picker never opens over another.
    if (lookingUpOpenItem_ || !ChooseOpenItem)
        return;
    const KontoPtr s = sollAccount();
    const KontoPtr h = habenAccount();
    if (!s || !h)
        return;
    QString chosen;
    {
        const Busy busy(lookingUpOpenItem_);
        if (IsCustomer(h.get()))
            chosen = ChooseOpenItem(*this, true, h->Konto_Nr);
        else if (IsSupplier(s.get()))
            chosen = ChooseOpenItem(*this, false, s->Konto_Nr);
        else
            return;
    }
    // Closed without a choice: the field stays as it was. The lookup runs only
    // when the person leaves the field.
    if (chosen == NoOpenItemChosen)
        return;
    eOPBeleg_Nr.text = chosen;
    vatFollowsItemNumber();
    emitChanged();
}

void BatchEntry::setNoDiscount(bool on)
{
    if (cDiscount.checked == on)
        return;
    cDiscount.checked = on;
    cDiscountPropertiesEditValueChanged();
    emitChanged();
}

void BatchEntry::cDiscountPropertiesEditValueChanged()
{
    const KontoPtr s = sollAccount();
    const KontoPtr h = habenAccount();
    if (eOPBeleg_Nr.text.trimmed().isEmpty())
        return;
    if ((h && IsCustomer(h.get())) || (s && IsSupplier(s.get())))
        eOPBeleg_NrExit();
}

void BatchEntry::eOPBeleg_NrExit()
{
    const QString B = eOPBeleg_Nr.text;
    if (B.isEmpty())
        return;
    AppContext& app = this->app();
    TDataModule1& dm = app.dm();
    Connection& db = app.UniDBConnection1;
    const TAktBuchhaltung& books = app.AktBuchhaltung;

    // 1. The partner of the item. The partner already chosen keeps the payment
    // when it has an item with the number: document numbers repeat between
    // partners, and the first item found by the number alone may be another's.
    {
        const KontoPtr s = sollAccount();
        const KontoPtr h = habenAccount();
        const bool customerSide = h && (h->Konto_Nr == books.DebitorKonto_Nr || IsCustomer(h.get()));
        const bool supplierSide = !customerSide && s && (s->Konto_Nr == books.KreditorKonto_Nr || IsSupplier(s.get()));
        if (customerSide || supplierSide) {
            const KontoPtr& chosen = customerSide ? h : s;
            const bool keep = (customerSide ? IsCustomer(chosen.get()) : IsSupplier(chosen.get())) &&
                              hasItem(dm, customerSide, chosen->Konto_Nr, B);
            if (!keep) {
                const std::optional<int> nr = partnerOfItem(db, customerSide, B);
                if (!nr)
                    return;
                KontoPtr partner;
                if (TContoCollection* cs = app.cache())
                    partner = customerSide ? cs->FindDebitorKonto(*nr) : cs->FindKreditorKonto(*nr);
                const Busy busy(lookingUpOpenItem_);
                if (customerSide)
                    selectHaben(partner ? cbHaben.indexOf(partner->reference()) : -1);
                else
                    selectSoll(partner ? cbSoll.indexOf(partner->reference()) : -1);
            }
        }
    }

    const KontoPtr s = sollAccount();
    const KontoPtr h = habenAccount();
    const bool supplier = s && IsSupplier(s.get());
    const bool customer = !supplier && h && IsCustomer(h.get());
    if (!customer && !supplier)
        return;
    const KontoPtr& partner = customer ? h : s;
    const bool foreign = IsForeignCurrency(partner->FremdWaehrung, books.BasisWaehrung);
    const QDate today = app.today();
    ProposedAmount.reset();

    // 2. The amount to pay: the open amount, less the cash discount while it is due.
    if (const std::optional<ItemRead> item = readItem(dm, customer, partner->Konto_Nr, B)) {
        const KontoPtr& counter = customer ? s : h;
        const bool counterExcludes =
            counter && counter->Spalten_Nr == (customer ? Spalte::Ertrag : Spalte::Aufwand);
        const bool due = isAdvanced() ? item->BelegDatum.isValid() &&
                                            today <= item->BelegDatum.addDays(partner->SkontoTage)
                                      : notAfter(today, item->SkontoDatum);
        if (!counterExcludes && !cDiscount.checked && due)
            ProposedAmount = lessDiscount(item->OffenerBetrag, partner->SkontoSatz);
        else
            ProposedAmount = foreign ? item->OffenerBetrag : item->OffenerBasisBetrag;
        if (foreign)
            setForeignAmount(*ProposedAmount);
        else
            setAmount(*ProposedAmount);
    }

    // 3. An item reduced by credits is paid less its discount until its discount
    // day, whatever "No Discount" and the counter account say.
    bool& offsetFlag = customer ? DebiVerrechnet : KrediVerrechnet;
    offsetFlag = false;
    std::optional<OffsetRead> offset = readOffset(db, customer, partner->Konto_Nr, B);
    if (offset && offset->Verrechnen == VerrechnenCode::Offset) {
        offsetFlag = true;
        const Money O = offset->OffenerBetrag;
        if (notAfter(today, offset->SkontoDatum)) {
            ProposedAmount = lessDiscount(O, partner->SkontoSatz);
            if (foreign)
                setForeignAmount(*ProposedAmount);
            else
                setAmount(*ProposedAmount);
        } else {
            ProposedAmount = O;
            if (eFWBetrag.enabled)
                setForeignAmount(O);
            else
                setAmount(O);
        }
    }

    // 4. The history of the item (advanced window).
    if (isAdvanced()) {
        if (offsetFlag) {
            gOPView.clear();
            OpenItemHistoryRow row;
            row.date = offset->BelegDatum;
            row.text = offset->Text1;
            row.amount = *ProposedAmount;
            gOPView.set(0, row);
        } else {
            FillOpenItemPanel(gOPView, dm, partner->Konto_Nr, B, foreign);
        }
    }
    emitChanged();
}
