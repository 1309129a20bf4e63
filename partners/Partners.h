#pragma once

#include "ledger/OpenItems.h"
#include "partners/PaymentTerms.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Connection;
class QUrl;
struct AppContext;

// What differs between the customer and the supplier side of the partner
// windows: tables, number range, captions and messages.
struct PartnerKind {
    PartnerSide side;
    QString table;                // "DEBITOREN"
    QString key;                  // "Debitor_Nr"
    QString otherTable;           // the partners of the other side
    QString otherKey;
    int minNr;
    int maxNr;
    QString minMessage;           // "Minimum value is 100000"
    QString maxMessage;
    QString countSql;             // number preset: how many partners
    QString countColumn;
    QString maxSql;               // number preset: the highest number
    QString maxColumn;
    QString dialogCaption;        // "Customer entry"
    QString dataGroupCaption;     // "Customers  data"
    QString numberLabel;          // "Debtor Nr *"
    QString numberHint;           // "Best begin with 100'000"
    QString numberControl;        // object name of the number edit
    QString collectiveLabel;      // "Debtor account"
    int collectiveCategory;       // 122 / 241
    QString duplicateMessage;
    QString termBelowOneMessage;  // payment term below 1
    QString selectForEditMessage;
    QString selectForDeleteMessage;
    QString ledgerRowsMessage;    // delete refused: ledger rows
    bool checksArticles;          // delete refused when articles name the supplier
    // List window.
    QString listCaption;          // "Customers"
    QString listObjectName;       // "DebitorenVerwaltung"
    QString newCaption;           // "New Customer"
    QString editCaption;
    QString deleteCaption;
    QString numberColumnCaption;  // "DEBTOR NR"
    QString reportTitle;          // title of the Flex-Report preview
    bool hasShippingAddresses;
    QString notANumberMessage;    // the partner number is not a whole number
};
const PartnerKind& PartnerKindOf(PartnerSide side);

// Refusals that have no text of their own in the program's messages.
inline const QString kNumberUsedByAccountMessage = QStringLiteral("This number is already used by another account, please choose another one!");
inline const QString kTermNotANumberMessage = QStringLiteral("Payment term must be a whole number!");
inline const QString kDiscountDaysNotANumberMessage = QStringLiteral("Discount days must be a whole number!");
inline const QString kDiscountPercentNotANumberMessage = QStringLiteral("Discount percentage must be a number!");
inline const QString kDiscountPercentRangeMessage = QStringLiteral("Discount percentage must be between 0 and 100!");
inline const QString kOpenItemsMessage = QStringLiteral("Cannot be deleted because of open items");
inline const QString kDeleteQuestion = QStringLiteral("Do you really want to delete the record?");

// Account number and name attached to each item of the collective-account list.
class TKontoInfo {
public:
    int Konto_Nr = 0;
    QString Konto_Name;
};

// Name of the partner's personal account: company, last name, first name, each
// separated by one blank; without a company (empty or blanks) last and first name.
QString PartnerAccountName(const QString& Firma, const QString& Name, const QString& Vorname);
// VName: first name, one blank, last name.
QString PartnerFullName(const QString& Vorname, const QString& Name);
// Empty or only blanks.
bool IsBlank(const QString& text);

// Rebuilds the side's list of the chart cache (after a change and when a list window closes).
void RebuildPartnerCache(AppContext& app, const PartnerKind& kind);

// The proposal for a new partner: the first number of the side's range when it
// has no partner yet, else the highest number plus one.
int ProposePartnerNumber(Connection& db, const PartnerKind& kind);

// The accounts of the collective-account category, "<number> <name>" in order.
std::vector<TKontoInfo> CollectiveAccounts(AppContext& app, const PartnerKind& kind);

// Every term's name, in table order.
QStringList PaymentTermNames(Connection& db);
// The first term (table order) whose name begins with text; nullopt when none does.
std::optional<PaymentTerm> FindPaymentTerm(Connection& db, const QString& text);

// The mail link of an address: scheme "mailto" with the address as its path, so
// that nothing in the address can add headers or attachments. Empty for a blank address.
QString MailLink(const QString& address);
