#pragma once

#include "data/Money.h"
#include "ledger/OpenItems.h"

#include <QDate>
#include <QString>
#include <vector>

struct AppContext;
class LedgerWriter;

// The booking of payment points: each point's exchange difference, cash
// discount with its VAT correction, and payment from the bank chosen at Pay.

// What every settlement booking of one point shares.
struct SettlementContext {
    AppContext& app;
    LedgerWriter& writer;
    PartnerSide side;
    int partnerNr = 0;
    QString partnerName;
    bool foreignPartner = false;  // the partner keeps a currency other than the base currency
    bool foreignPayment = false;  // the point is paid from a foreign-currency bank (FW_Booking 1)
    QDate BelegDatum;             // document date of the bookings
    QString Beleg_Nr;             // suppliers' document number; customers' bookings carry none
};

// One journal row with the partner's own row and the debit and credit account's
// rows, all under one new Buchung_Nr. The partner stands on the debit side for
// suppliers and on the credit side for customers. FWBanc: the foreign amount
// belongs to the bank side. Balances are left to the command's UpdateSaldos.
// Errors reach the caller as DbError. Returns the Buchung_Nr.
int GenerateOPBuchung(SettlementContext& c, int Soll_Spalte, int Haben_Spalte, const QString& Soll, const QString& Haben,
                      int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag, const QString& Text, Money FWZahlBetrag,
                      const QString& FW, double Kurs, bool FWBanc);
// The exchange gain or loss of a point: gain when the credit column is 4,
// loss when the debit column is 3; the partner's row stands where the collective
// account does, against the gain or loss account.
int GenerateKursDiffBuchung(SettlementContext& c, int Soll_Spalte, int Haben_Spalte, const QString& Soll,
                            const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag,
                            const QString& Text, Money FWZahlBetrag, const QString& FW, double Kurs);

struct BookResult {
    bool ok = false;     // false: nothing was written (the message was shown)
    int booked = 0;      // points booked
    int skipped = 0;     // points left waiting (no rate for a foreign payment)
};

// Books the payment points (OP_Nr, in selection order) in one transaction:
// on any failure everything is rolled back and "DB Error, Transaction is rolled
// back!" is shown. A point whose foreign payment has no exchange rate is left
// waiting with the rate message. Afterwards the balances are recomputed from
// the ledger and the partner's status pictures follow what is left.
BookResult BookPaymentPoints(AppContext& app, PartnerSide side, const std::vector<int>& points, const QDate& BelegDatum,
                             const QString& Beleg_Nr);
