#pragma once

#include "data/Db.h"
#include "data/Money.h"
#include "platform/IconStore.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <optional>

// The open items of customers and suppliers: what their columns and coded values
// mean, the rules for their dates and status icons, and the row as code reads
// and writes it. Customers' items live in DEBITOREN_OP, suppliers' items in
// KREDITOREN_OP; the member copies of payment points in DOP_Positionen and
// KOP_Positionen, which have every column of their item table in the same order.

enum class PartnerSide { Customer, Supplier };

// Table and column names of one side.
struct OpenItemTables {
    PartnerSide side;
    QString items;         // "DEBITOREN_OP": also the name GetNextID is passed
    QString members;       // "DOP_Positionen"
    QString partners;      // "DEBITOREN"
    QString partnerKey;    // "Debitor_Nr": key of the partner table and partner column of the items
    QString discountPart;  // "SkontoBasisBetrag": prefix of the six per-part discount VAT columns
};
const OpenItemTables& OpenItemTablesOf(PartnerSide side);

// The side a partner number belongs to: customers 100000..199999, suppliers
// 200000..299999; nullopt for any other number.
std::optional<PartnerSide> SideOfPartnerNumber(int number);

// Life state of an item (column Status_Sign).
enum class ItemStatus : char {
    Open = 'A',          // created by a posting
    Rest = 'R',          // left open after a part payment
    Credit = 'U',        // credit left over (overpayment, unused credits of an offsetting)
    Other = 'F',         // open item of other origin; nothing here sets it
    Due = 'M',           // due for a reminder
    Reminded = 'G',      // printed by the reminder run
    PaymentPoint = 'B',  // payment point waiting to be booked
};
QString StatusLetter(ItemStatus status);
// nullopt for an empty or unknown letter.
std::optional<ItemStatus> ParseItemStatus(const QString& Status_Sign);
// A, R, U, F, M and G: may be selected, paid, offset and escalated.
bool IsOpenStatus(const QString& Status_Sign);
bool IsPaymentPoint(const QString& Status_Sign);
// The escalation marks only positive open items that are not already due and
// are no payment point.
bool EscalationMayMark(const QString& Status_Sign, Money OffenerBetrag);

// Role of an item in a payment point (column Selected); NULL counts as 0.
namespace SelectedCode {
inline constexpr int None = 0;          // not part of a payment point
inline constexpr int Member = 1;        // merged into a point, not its first member (only inside Pay)
inline constexpr int FirstMember = 2;   // first member of a selection being paid
inline constexpr int PaymentPoint = 3;  // the payment point; stays on a rest item after booking
}
// SP_Del: the point has been booked in full and is deleted when the booking step ends.
namespace SpDelCode {
inline constexpr int Booked = 1;
}
// Verrechnen: the item was reduced by credits of the same partner.
namespace VerrechnenCode {
inline constexpr int None = 0;
inline constexpr int Offset = 5;
}
// FW_Booking: the payment point is paid from a foreign-currency bank account (currency in FW).
namespace FwBookingCode {
inline constexpr int Foreign = 1;
}

// The icon an item's Status column holds for its status letter: "SP.ico" for a
// payment point, "M.ico" when due, "MP.ico" when reminded, "A.ico" otherwise.
StatusIcon ItemStatusIcon(ItemStatus status);
// The partner's StatusVerbuchen: "SP.ico" while a point waits to be booked, else "E.ico".
StatusIcon PartnerBookingIcon(bool hasPaymentPoint);
// The partner's StatusMahnen: "M.ico" while an item is due for a reminder, else "E.ico".
StatusIcon PartnerReminderIcon(bool hasDueItem);

// Writes the partner's StatusVerbuchen and/or StatusMahnen from the icon files of
// startDir; a side left nullopt keeps its picture.
void SetPartnerIcons(Connection& db, PartnerSide side, int partnerNr, std::optional<StatusIcon> StatusVerbuchen,
                     std::optional<StatusIcon> StatusMahnen, const QString& startDir);
// After an item of the partner was removed or turned into a credit: StatusVerbuchen
// becomes "E.ico" when no "B" item is left, StatusMahnen "E.ico" when no "M" item is left.
void ResetPartnerIconsWhenClear(Connection& db, PartnerSide side, int partnerNr, const QString& startDir);

// ResetPartnerIconsWhenClear with its statements prepared once, for a caller that
// settles item after item on one connection (the posting engine): one indexed
// look at the partner's "B" and "M" items and one update, no SQL compiled per item.
class PartnerIconReset {
public:
    PartnerIconReset(Connection& db, PartnerSide side);
    void run(int partnerNr, const QString& startDir);

private:
    Connection& db_;
    PartnerSide side_;
    Query pending_;  // whether a "B" and whether an "M" item is left
    // The update of both pictures, of StatusVerbuchen, of StatusMahnen; each prepared when first needed.
    std::array<std::optional<Query>, 3> set_;
};

// The date rules of the items.
namespace OpenItemDates {
// Last day of the cash discount: document date plus the discount days, or the day
// before the document date when the partner grants none (0 or fewer days).
QDate SkontoDatum(const QDate& BelegDatum, int SkontoTage);
// The discount date of an item that may no longer be discounted after a part payment: the day before its document date.
QDate WithoutDiscount(const QDate& BelegDatum);
// Rests booked from a payment point and offset credits: yesterday.
QDate Yesterday(const QDate& today);
// First reminder date: document date plus the partner's days to the first reminder.
QDate MahnDatum(const QDate& BelegDatum, int MahnenNach);
// Each escalation moves the reminder date on by the books' interval.
QDate NextMahnDatum(const QDate& MahnDatum, int MahnTage2);
// A credit left over is not reminded in practice: today plus 1000 days.
QDate CreditMahnDatum(const QDate& today);
// The discount may be taken today (today is not after SkontoDatum); never with no date.
bool DiscountDue(const QDate& today, const QDate& SkontoDatum);
// The reminder date has come (MahnDatum is today or earlier); never with no date.
bool ReminderDue(const QDate& today, const QDate& MahnDatum);
// Reminder level after an escalation: one more, at most 3.
int NextMahnstufe(int Mahnstufe);
}

// One open item as the code reads and writes it. Amount pairs: the column with
// Basis in its name is in the base currency, the other in the partner's currency.
struct OpenItem {
    int OP_Nr = 0;
    int Partner_Nr = 0;  // Debitor_Nr or Kreditor_Nr
    QString Beleg;
    QDate BelegDatum;
    QString Text1;
    QString Text2;
    QByteArray Status;
    QString Status_Sign;
    Money OffenerBetrag, OffenerBasisBetrag;
    QDate SkontoDatum;
    Money SkontoBetrag, SkontoBasisBetrag;
    Money ZahlBetrag, ZahlBasisBetrag;
    Money RestBetrag, RestBasisBetrag;
    QDate MahnDatum;
    int Mahnstufe = 0;
    int MwSt_Konto_Nr = 0;
    QString MwStKonto_Name;
    double MwSt_Prozent = 0.0;
    int VSt_Konto_Nr = 0;
    QString VStKonto_Name;
    int S_MwSt = 0;
    // VAT parts of a composed item; the list ends at the first number 0.
    std::array<int, 6> MwSt_Nr{};
    std::array<QString, 6> MwSt{};
    // SkontoBasisBetrag1..6 (customers) or SkontoBetrag1..6 (suppliers).
    std::array<Money, 6> SkontoPart{};
    // Suppliers only.
    QString MwSt_Code;
    int NaS_Konto_Nr = 0;
    QString NaS_Konto;
    double NaS_Prozent = 0.0;
    int Selected = SelectedCode::None;
    int SelectedPoint_Nr = 0;
    int SP_Del = 0;
    int Verrechnen = VerrechnenCode::None;
    int BankKonto_Nr = 0;
    QString BankKonto;
    int FW_Booking = 0;
    QString FW;

    std::optional<ItemStatus> status() const { return ParseItemStatus(Status_Sign); }
    bool isOpen() const { return IsOpenStatus(Status_Sign); }
    bool isPaymentPoint() const { return IsPaymentPoint(Status_Sign); }
    bool isCredit() const { return OffenerBetrag < Money(); }
};

// The item in the current row of q; columns the query does not have keep their defaults.
OpenItem ReadOpenItem(const Query& q, PartnerSide side);
// The item with that number, nullopt when there is none.
std::optional<OpenItem> FindOpenItem(Connection& db, PartnerSide side, int OP_Nr);
// Inserts the item with its own OP_Nr as GetNextID gave it; an OP_Nr of 0 lets
// the database take the next key (the credit an offsetting leaves). The
// supplier-only columns are written on that side only.
void InsertOpenItem(Connection& db, PartnerSide side, const OpenItem& item);
// The same with a statement made from InsertOpenItemSql(side), for a caller that
// inserts many items.
QString InsertOpenItemSql(PartnerSide side);
void InsertOpenItem(Query& insert, PartnerSide side, const OpenItem& item);
// Copies the item row as it stands, every column, into the member table, so that
// undoing its payment point restores it exactly.
void CopyItemToMembers(Connection& db, PartnerSide side, int OP_Nr);
// Puts the member copies of the point (SelectedPoint_Nr = pointNr) back into the
// item table, every column as copied, and deletes the copies. The point's own row
// must be gone first: its first member carries the point's number.
void RestoreMembers(Connection& db, PartnerSide side, int pointNr);
