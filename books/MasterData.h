#pragma once

#include "data/Db.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct AppContext;

// ---------------------------------------------------------------- booking texts

// The standard booking texts the entry windows offer. The table has no key of
// its own, so rows are addressed by their rowid.
namespace BookingTexts {
struct Row {
    std::int64_t rowid = 0;
    QString text;
};
// Every text, sorted ascending.
std::vector<Row> list(Connection& db);
std::int64_t insert(Connection& db, const QString& text);
void update(Connection& db, std::int64_t rowid, const QString& text);
void remove(Connection& db, std::int64_t rowid);
}  // namespace BookingTexts

// ---------------------------------------------------------------- cost instances

inline const QString kCostNumberMessage = QStringLiteral("The cost instance no must be greater than 0");
inline const QString kCostNumberExistsMessage = QStringLiteral("This cost instance no already exists!");
inline const QString kCostSelectMessage = QStringLiteral("Please select a cost instance!");
inline const QString kCostHasPositionsMessage = QStringLiteral("This cost instance contains positions, must not be deleted!");
inline const QString kCostDeleteQuestion = QStringLiteral("Do you really want to delete the cost instance?");

// One cost centre (ST 0) or cost unit (ST 1) as the entry dialog records it.
struct CostInstanceInput {
    std::optional<int> number;  // nullopt: nothing readable typed
    QString name;
    int type = 0;  // 0 cost centre, 1 cost unit
    QString description;
};

struct CostSaveResult {
    bool saved = false;
    QString message;  // shown already; empty for a refusal that only colours
    bool numberMissing = false;
    bool nameMissing = false;
};

// Checks and inserts one KOSTEN_ST row, then rebuilds the cost lists of the
// chart cache. A number that exists already is refused before the insert.
CostSaveResult SaveCostInstance(AppContext& app, const CostInstanceInput& input);

// Deletes a cost instance after the checks and the question; true when deleted.
// Positions still in the batch count as positions.
bool DeleteCostInstance(AppContext& app, std::optional<int> KS_Nr);

// Sum of the posted positions (Stapel 0) of every cost instance.
Money PostedCostPositionsTotal(Connection& db);

// ---------------------------------------------------------------- VAT codes

inline const QString kVatAccountMessage = QStringLiteral("Please select either a pre-tax or a Vat account!");
inline const QString kVatNetDiscountMessage = QStringLiteral("Please select either Net or Discount!");
inline const QString kVatPercentMessage = QStringLiteral("Percentage must be greater than 0!");
inline const QString kVatCodeMessage = QStringLiteral("Please enter a VAT Code!");
inline const QString kVatSelectRowMessage = QStringLiteral("Please select a row!");
inline const QString kVatUsedInBatchMessage =
    QStringLiteral("This VAT code is used by a booking in the batch and must not be deleted!");
inline const QString kDbErrorMessage = QStringLiteral("DB Error!");

// The account text of the VAT dialog's lists: number padded to four digits,
// one blank, the name ("0320 Vorsteuer"); longer numbers stay whole.
QString VatAccountItem(int Konto_Nr, const QString& Name);
// The integer before the first blank of such a text (0 when none) and the text after it.
int VatItemNumber(const QString& item);
QString VatItemName(const QString& item);
// The accounts marked as input-tax ("V") or output-tax ("M") accounts, as list texts by number.
QStringList VatAccountItems(Connection& db, const QString& MwSt_Konto);

// What the VAT dialog holds when Save is pressed.
struct VatCodeInput {
    QString code;
    QString description;
    std::optional<double> percent;  // nullopt: nothing readable typed
    bool vatMinus = false;          // the type "VAT minus" (input tax); else "VAT"
    QString vorsteuerItem;          // chosen text of "VAT minus account", or empty
    QString ustItem;                // chosen text of "VAT account", or empty
    bool netto = false;
    bool skonto = false;
};

// The message of the first check Save fails, in the dialog's order; empty when all pass.
QString CheckVatCode(const VatCodeInput& in);

// Writes a new code (originalCode empty) or the code being updated. Only the
// enabled list's account is written; the other type's account stays as stored.
// The description is written only when one was typed. Throws DbError.
void WriteVatCode(Connection& db, const QString& originalCode, const VatCodeInput& in);

// The fields of a stored code that the dialog shows for Update.
struct VatCodeRow {
    QString code;
    QString description;
    double percent = 0.0;
    bool netto = false;
    bool skonto = false;
};
std::optional<VatCodeRow> ReadVatCode(Connection& db, const QString& code);

// Deletes a VAT code at once, unless a batch row still uses it (the refusal is
// shown). True when deleted.
bool DeleteVatCode(AppContext& app, const QString& code);
