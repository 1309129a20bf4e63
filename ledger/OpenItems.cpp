/*
 * Maps each partner side to its table and column names, implements the status-letter, icon and
 * date rules of open items, and reads, inserts and moves item rows. Every statement is built by
 * putting names from OpenItemTablesOf into SQL templates, so customers and suppliers share one
 * code path and differ only in names and, for suppliers, four extra columns. Partner pictures are
 * written through partnerIconUpdateSql: SetPartnerIcons builds it per call, while PartnerIconReset
 * keeps three prepared variants. Inserts bind by position, so the column order of commonColumns,
 * InsertOpenItemSql and InsertOpenItem(Query&) must stay in step.
 */
#include "ledger/OpenItems.h"

#include <QStringList>
#include <algorithm>

const OpenItemTables& OpenItemTablesOf(PartnerSide side)
{
    // Both sets are function-local statics built on first use, so a returned reference stays valid
    // for the program's life; the last field is a prefix of the six per-part discount columns and
    // differs between the sides.
    static const OpenItemTables customers{PartnerSide::Customer, QStringLiteral("DEBITOREN_OP"),
                                          QStringLiteral("DOP_Positionen"), QStringLiteral("DEBITOREN"),
                                          QStringLiteral("Debitor_Nr"), QStringLiteral("SkontoBasisBetrag")};
    static const OpenItemTables suppliers{PartnerSide::Supplier, QStringLiteral("KREDITOREN_OP"),
                                          QStringLiteral("KOP_Positionen"), QStringLiteral("KREDITOREN"),
                                          QStringLiteral("Kreditor_Nr"), QStringLiteral("SkontoBetrag")};
    // Any side other than Customer gets the supplier names.
    return side == PartnerSide::Customer ? customers : suppliers;
}

std::optional<PartnerSide> SideOfPartnerNumber(int number)
{
    // Both bounds are inclusive: 199999 is a customer and 200000 a supplier, while 99999 or 300000
    // give nullopt.
    if (number >= 100000 && number <= 199999)
        return PartnerSide::Customer;
    if (number >= 200000 && number <= 299999)
        return PartnerSide::Supplier;
    return std::nullopt;
}

// The enum's underlying char is its letter, so Due gives "M".
QString StatusLetter(ItemStatus status) { return QString(QChar::fromLatin1(char(status))); }

std::optional<ItemStatus> ParseItemStatus(const QString& Status_Sign)
{
    // Only a one-character string can match; "", "AB" or " A" give nullopt, since nothing is
    // trimmed.
    if (Status_Sign.size() != 1)
        return std::nullopt;
    // Every enumerator must be listed here, or a letter that StatusLetter writes would read back
    // as unknown.
    for (ItemStatus s : {ItemStatus::Open, ItemStatus::Rest, ItemStatus::Credit, ItemStatus::Other, ItemStatus::Due,
                         ItemStatus::Reminded, ItemStatus::PaymentPoint})
        if (Status_Sign.at(0) == QLatin1Char(char(s)))
            return s;
    return std::nullopt;
}

bool IsOpenStatus(const QString& Status_Sign)
{
    const auto s = ParseItemStatus(Status_Sign);
    // An unknown or empty letter counts as not open, just as a payment point does.
    return s && *s != ItemStatus::PaymentPoint;
}

// An optional compared with a value is false when empty, so an unknown letter is no payment point.
bool IsPaymentPoint(const QString& Status_Sign) { return ParseItemStatus(Status_Sign) == ItemStatus::PaymentPoint; }

bool EscalationMayMark(const QString& Status_Sign, Money OffenerBetrag)
{
    const auto s = ParseItemStatus(Status_Sign);
    // A zero amount or a credit (below zero) is never marked: "A" with 10.00 is marked, "M" with
    // 10.00 is not.
    return s && *s != ItemStatus::Due && *s != ItemStatus::PaymentPoint && OffenerBetrag > Money();
}

StatusIcon ItemStatusIcon(ItemStatus status)
{
    switch (status) {
    case ItemStatus::PaymentPoint: return StatusIcon::PaymentPoint;
    case ItemStatus::Due: return StatusIcon::Due;
    case ItemStatus::Reminded: return StatusIcon::Reminded;
    // Open, Rest, Credit and Other all show the open icon.
    default: return StatusIcon::Open;
    }
}

StatusIcon PartnerBookingIcon(bool hasPaymentPoint) { return hasPaymentPoint ? StatusIcon::PaymentPoint : StatusIcon::Nothing; }

StatusIcon PartnerReminderIcon(bool hasDueItem) { return hasDueItem ? StatusIcon::Due : StatusIcon::Nothing; }

namespace {
// The update of the partner's pictures for the columns given. A picture that
// already shows the state is not written again: settling many items of one
// partner would otherwise rewrite the same bytes each time.
QString partnerIconUpdateSql(const OpenItemTables& t, bool booking, bool reminder)
{
    // The SET list and the change condition grow in step, one entry per picture asked for; both
    // callers return before asking for none, which would leave both lists empty.
    QStringList sets;
    QStringList changed;
    if (booking) {
        sets << QStringLiteral("StatusVerbuchen = :V");
        // IS NOT treats NULL as a value, so a partner whose picture is still NULL is written,
        // where != would skip that row.
        changed << QStringLiteral("StatusVerbuchen IS NOT :V");
    }
    if (reminder) {
        sets << QStringLiteral("StatusMahnen = :M");
        changed << QStringLiteral("StatusMahnen IS NOT :M");
    }
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :Nr AND (%4)")
        .arg(t.partners, sets.join(QStringLiteral(", ")), t.partnerKey, changed.join(QStringLiteral(" OR ")));
}
}  // namespace

void SetPartnerIcons(Connection& db, PartnerSide side, int partnerNr, std::optional<StatusIcon> StatusVerbuchen,
                     std::optional<StatusIcon> StatusMahnen, const QString& startDir)
{
    // Nothing to write, and the statement would have an empty SET.
    if (!StatusVerbuchen && !StatusMahnen)
        return;
    // The statement is compiled on every call; PartnerIconReset avoids this for callers that
    // settle many items.
    Query q(db, partnerIconUpdateSql(OpenItemTablesOf(side), StatusVerbuchen.has_value(), StatusMahnen.has_value()));
    if (StatusVerbuchen)
        q.bind(QStringLiteral("V"), StatusIconBytes(startDir, *StatusVerbuchen));
    if (StatusMahnen)
        q.bind(QStringLiteral("M"), StatusIconBytes(startDir, *StatusMahnen));
    q.bind(QStringLiteral("Nr"), partnerNr).exec();
}

// max over the comparison is 1 when any row has that letter; coalesce turns the NULL of an empty
// set into 0, so the query yields exactly one row even for a partner with no items.
PartnerIconReset::PartnerIconReset(Connection& db, PartnerSide side)
    : db_(db),
      side_(side),
      pending_(db, QStringLiteral("SELECT coalesce(max(Status_Sign = 'B'), 0) AS B, coalesce(max(Status_Sign = 'M'), 0) AS M "
                                  "FROM %1 WHERE %2 = :Nr AND Status_Sign IN ('B', 'M')")
                       .arg(OpenItemTablesOf(side).items, OpenItemTablesOf(side).partnerKey))
{
}

void PartnerIconReset::run(int partnerNr, const QString& startDir)
{
    // Clears the previous run's binding and cursor before binding the new partner.
    pending_.reset();
    pending_.bind(QStringLiteral("Nr"), partnerNr);
    // The aggregate always gives one row, so no row means the read itself failed.
    if (!pending_.next())
        throw DbError(QStringLiteral("the partner's pending items could not be read"));
    const bool noPoint = pending_.integer(QStringLiteral("B")) == 0;
    const bool noDue = pending_.integer(QStringLiteral("M")) == 0;
    // Ends the read before the update runs on the same connection.
    pending_.reset();
    // The partner still has both a "B" and an "M" item, so neither picture changes.
    if (!noPoint && !noDue)
        return;
    // Index 0 updates both pictures, 1 only StatusVerbuchen, 2 only StatusMahnen; a partner with a
    // "B" but no "M" item gives noPoint false and noDue true, so index 2.
    std::optional<Query>& slot = set_[noPoint && noDue ? 0 : noPoint ? 1 : 2];
    // Each variant is compiled once per instance, on first need, and reused afterwards.
    if (!slot)
        slot.emplace(db_, partnerIconUpdateSql(OpenItemTablesOf(side_), noPoint, noDue));
    Query& q = *slot;
    q.reset();
    // The icon bytes are loaded from startDir on each run.
    const QByteArray nothing = StatusIconBytes(startDir, StatusIcon::Nothing);
    if (noPoint)
        q.bind(QStringLiteral("V"), nothing);
    if (noDue)
        q.bind(QStringLiteral("M"), nothing);
    q.bind(QStringLiteral("Nr"), partnerNr).exec();
}

void ResetPartnerIconsWhenClear(Connection& db, PartnerSide side, int partnerNr, const QString& startDir)
{
    // A temporary instance, so both statements are prepared just for this one call.
    PartnerIconReset(db, side).run(partnerNr, startDir);
}

namespace OpenItemDates {
QDate SkontoDatum(const QDate& BelegDatum, int SkontoTage)
{
    // 10 March with 14 days gives 24 March; with 0 days it gives 9 March, which lies before the
    // document date, so DiscountDue is false from the document date on.
    return SkontoTage > 0 ? BelegDatum.addDays(SkontoTage) : BelegDatum.addDays(-1);
}
QDate WithoutDiscount(const QDate& BelegDatum) { return BelegDatum.addDays(-1); }
QDate Yesterday(const QDate& today) { return today.addDays(-1); }
// No clamping: a negative MahnenNach gives a date before the document date.
QDate MahnDatum(const QDate& BelegDatum, int MahnenNach) { return BelegDatum.addDays(MahnenNach); }
QDate NextMahnDatum(const QDate& MahnDatum, int MahnTage2) { return MahnDatum.addDays(MahnTage2); }
QDate CreditMahnDatum(const QDate& today) { return today.addDays(1000); }
// An invalid date is never due; a today equal to SkontoDatum still counts.
bool DiscountDue(const QDate& today, const QDate& SkontoDatum) { return SkontoDatum.isValid() && today <= SkontoDatum; }
// Inclusive as well: MahnDatum equal to today is due.
bool ReminderDue(const QDate& today, const QDate& MahnDatum) { return MahnDatum.isValid() && MahnDatum <= today; }
// 0 gives 1, 2 gives 3 and 3 stays 3; a negative level such as -5 becomes 1.
int NextMahnstufe(int Mahnstufe) { return std::clamp(Mahnstufe + 1, 1, 3); }
}  // namespace OpenItemDates

namespace {
// partName("MwSt_Nr", 3) gives "MwSt_Nr3".
QString partName(const char* stem, int n) { return QString::fromLatin1(stem) + QString::number(n); }

// Columns both sides have, in the order InsertOpenItem binds them.
const QStringList& commonColumns()
{
    static const QStringList c = [] {
        QStringList l{"OP_Nr", "Beleg", "BelegDatum", "Text1", "Text2", "Status", "Status_Sign", "OffenerBetrag",
                      "OffenerBasisBetrag", "SkontoDatum", "SkontoBetrag", "SkontoBasisBetrag", "ZahlBetrag",
                      "ZahlBasisBetrag", "RestBetrag", "RestBasisBetrag", "MahnDatum", "Mahnstufe", "MwSt_Konto_Nr",
                      "MwStKonto_Name", "MwSt_Prozent", "VSt_Konto_Nr", "VStKonto_Name", "S_MwSt", "Selected",
                      "SelectedPoint_Nr", "SP_Del", "Verrechnen", "BankKonto_Nr", "BankKonto", "FW_Booking", "FW"};
        // The VAT parts alternate, MwSt_Nr1, MwSt1, MwSt_Nr2 and so on, which is the order
        // InsertOpenItem binds them in.
        for (int n = 1; n <= 6; ++n)
            l << partName("MwSt_Nr", n) << partName("MwSt", n);
        return l;
    }();
    return c;
}
}  // namespace

// Each field is read only when the query has that column, so a narrow SELECT works and the missing
// fields keep OpenItem's defaults.
OpenItem ReadOpenItem(const Query& q, PartnerSide side)
{
    const OpenItemTables& t = OpenItemTablesOf(side);
    OpenItem i;
    auto has = [&](const QString& c) { return q.hasColumn(c); };
    auto integer = [&](const QString& c, int& out) { if (has(c)) out = q.toInt(c); };
    auto text = [&](const QString& c, QString& out) { if (has(c)) out = q.text(c); };
    auto money = [&](const QString& c, Money& out) { if (has(c)) out = q.money(c); };
    auto date = [&](const QString& c, QDate& out) { if (has(c)) out = q.date(c); };
    auto real = [&](const QString& c, double& out) { if (has(c)) out = q.real(c); };
    integer(QStringLiteral("OP_Nr"), i.OP_Nr);
    // The partner column's name comes from the side, Debitor_Nr or Kreditor_Nr.
    integer(t.partnerKey, i.Partner_Nr);
    text(QStringLiteral("Beleg"), i.Beleg);
    date(QStringLiteral("BelegDatum"), i.BelegDatum);
    text(QStringLiteral("Text1"), i.Text1);
    text(QStringLiteral("Text2"), i.Text2);
    // Status holds icon bytes, so it is read as a blob rather than as text.
    if (has(QStringLiteral("Status")))
        i.Status = q.blob(QStringLiteral("Status"));
    text(QStringLiteral("Status_Sign"), i.Status_Sign);
    money(QStringLiteral("OffenerBetrag"), i.OffenerBetrag);
    money(QStringLiteral("OffenerBasisBetrag"), i.OffenerBasisBetrag);
    date(QStringLiteral("SkontoDatum"), i.SkontoDatum);
    money(QStringLiteral("SkontoBetrag"), i.SkontoBetrag);
    money(QStringLiteral("SkontoBasisBetrag"), i.SkontoBasisBetrag);
    money(QStringLiteral("ZahlBetrag"), i.ZahlBetrag);
    money(QStringLiteral("ZahlBasisBetrag"), i.ZahlBasisBetrag);
    money(QStringLiteral("RestBetrag"), i.RestBetrag);
    money(QStringLiteral("RestBasisBetrag"), i.RestBasisBetrag);
    date(QStringLiteral("MahnDatum"), i.MahnDatum);
    integer(QStringLiteral("Mahnstufe"), i.Mahnstufe);
    integer(QStringLiteral("MwSt_Konto_Nr"), i.MwSt_Konto_Nr);
    text(QStringLiteral("MwStKonto_Name"), i.MwStKonto_Name);
    real(QStringLiteral("MwSt_Prozent"), i.MwSt_Prozent);
    integer(QStringLiteral("VSt_Konto_Nr"), i.VSt_Konto_Nr);
    text(QStringLiteral("VStKonto_Name"), i.VStKonto_Name);
    integer(QStringLiteral("S_MwSt"), i.S_MwSt);
    for (int n = 1; n <= 6; ++n) {
        integer(partName("MwSt_Nr", n), i.MwSt_Nr[size_t(n - 1)]);
        text(partName("MwSt", n), i.MwSt[size_t(n - 1)]);
        // The discount parts are read under the side's prefix: SkontoBasisBetrag1 for customers,
        // SkontoBetrag1 for suppliers.
        money(t.discountPart + QString::number(n), i.SkontoPart[size_t(n - 1)]);
    }
    // On the customer side these four fields keep their defaults even when the query has such
    // columns.
    if (side == PartnerSide::Supplier) {
        text(QStringLiteral("MwSt_Code"), i.MwSt_Code);
        integer(QStringLiteral("NaS_Konto_Nr"), i.NaS_Konto_Nr);
        text(QStringLiteral("NaS_Konto"), i.NaS_Konto);
        real(QStringLiteral("NaS_Prozent"), i.NaS_Prozent);
    }
    integer(QStringLiteral("Selected"), i.Selected);
    integer(QStringLiteral("SelectedPoint_Nr"), i.SelectedPoint_Nr);
    integer(QStringLiteral("SP_Del"), i.SP_Del);
    integer(QStringLiteral("Verrechnen"), i.Verrechnen);
    integer(QStringLiteral("BankKonto_Nr"), i.BankKonto_Nr);
    text(QStringLiteral("BankKonto"), i.BankKonto);
    integer(QStringLiteral("FW_Booking"), i.FW_Booking);
    text(QStringLiteral("FW"), i.FW);
    return i;
}

std::optional<OpenItem> FindOpenItem(Connection& db, PartnerSide side, int OP_Nr)
{
    // SELECT * lets ReadOpenItem find every column; only the first row is used.
    Query q(db, QStringLiteral("SELECT * FROM %1 WHERE OP_Nr = :Nr").arg(OpenItemTablesOf(side).items));
    q.bind(QStringLiteral("Nr"), OP_Nr);
    if (!q.next())
        return std::nullopt;
    return ReadOpenItem(q, side);
}

QString InsertOpenItemSql(PartnerSide side)
{
    const OpenItemTables& t = OpenItemTablesOf(side);
    // The column order is 32 common columns plus 12 VAT parts, then the partner key and the 6
    // discount parts: 51 for customers, and 55 for suppliers with their four extra columns.
    QStringList cols = commonColumns();
    cols << t.partnerKey;
    for (int n = 1; n <= 6; ++n)
        cols << t.discountPart + QString::number(n);
    if (side == PartnerSide::Supplier)
        cols << QStringLiteral("MwSt_Code") << QStringLiteral("NaS_Konto_Nr") << QStringLiteral("NaS_Konto")
             << QStringLiteral("NaS_Prozent");
    QStringList params;
    for (int k = 0; k < cols.size(); ++k)
        params << QStringLiteral("?%1").arg(k + 1);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.items, cols.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

void InsertOpenItem(Connection& db, PartnerSide side, const OpenItem& i)
{
    Query q(db, InsertOpenItemSql(side));
    InsertOpenItem(q, side, i);
}

void InsertOpenItem(Query& q, PartnerSide side, const OpenItem& i)
{
    // Clears the bindings left by the previous item when one statement inserts many.
    q.reset();
    int k = 0;
    // k is incremented before use, so the first value binds to ?1.
    auto b = [&](const SqlValue& v) { q.bind(++k, v); };
    // An OP_Nr of 0 or below binds an empty value in place of the number.
    b(i.OP_Nr > 0 ? SqlValue(i.OP_Nr) : SqlValue());
    b(i.Beleg);
    b(i.BelegDatum);
    b(i.Text1);
    b(i.Text2);
    // Only a null byte array becomes an empty value; an empty but non-null array is bound as it
    // is.
    b(i.Status.isNull() ? SqlValue() : SqlValue(i.Status));
    b(i.Status_Sign);
    b(i.OffenerBetrag);
    b(i.OffenerBasisBetrag);
    b(i.SkontoDatum);
    b(i.SkontoBetrag);
    b(i.SkontoBasisBetrag);
    b(i.ZahlBetrag);
    b(i.ZahlBasisBetrag);
    b(i.RestBetrag);
    b(i.RestBasisBetrag);
    b(i.MahnDatum);
    b(i.Mahnstufe);
    b(i.MwSt_Konto_Nr);
    b(i.MwStKonto_Name);
    b(i.MwSt_Prozent);
    b(i.VSt_Konto_Nr);
    b(i.VStKonto_Name);
    b(i.S_MwSt);
    b(i.Selected);
    b(i.SelectedPoint_Nr);
    b(i.SP_Del);
    b(i.Verrechnen);
    b(i.BankKonto_Nr);
    b(i.BankKonto);
    b(i.FW_Booking);
    b(i.FW);
    // The VAT parts come after FW, alternating number and text, as commonColumns ends.
    for (size_t n = 0; n < 6; ++n) {
        b(i.MwSt_Nr[n]);
        b(i.MwSt[n]);
    }
    // The partner number, then the discount parts, in the order InsertOpenItemSql appends their
    // columns.
    b(i.Partner_Nr);
    for (size_t n = 0; n < 6; ++n)
        b(i.SkontoPart[n]);
    // These binds must match the four supplier-only placeholders, which exist only on that side.
    if (side == PartnerSide::Supplier) {
        b(i.MwSt_Code);
        b(i.NaS_Konto_Nr);
        b(i.NaS_Konto);
        b(i.NaS_Prozent);
    }
    q.exec();
}

void CopyItemToMembers(Connection& db, PartnerSide side, int OP_Nr)
{
    const OpenItemTables& t = OpenItemTablesOf(side);
    // The INSERT names no columns, so it depends on the member table having the item table's
    // columns in the same order.
    db.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2 WHERE OP_Nr = :Nr").arg(t.members, t.items),
            {{QStringLiteral("Nr"), OP_Nr}});
}

void RestoreMembers(Connection& db, PartnerSide side, int pointNr)
{
    const OpenItemTables& t = OpenItemTablesOf(side);
    // The copies go back first: deleting them before this insert would lose the rows.
    db.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2 WHERE SelectedPoint_Nr = :P").arg(t.items, t.members),
            {{QStringLiteral("P"), pointNr}});
    db.exec(QStringLiteral("DELETE FROM %1 WHERE SelectedPoint_Nr = :P").arg(t.members), {{QStringLiteral("P"), pointNr}});
}
