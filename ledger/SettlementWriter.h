#pragma once

#include "ledger/BookingWriter.h"

#include <optional>

class TContoCollection;

// One booking that settles a customer's or supplier's open item: a payment, a
// cash discount, the VAT share of a discount or an exchange difference. The
// collective account of the partner's side stands on one side of the booking;
// the journal names the partner there, and the partner's own row is written
// first, on that side, followed by the debit and the credit account's rows.
// The posting engine and the booking of payment points both write their
// settlements through this one writer.
struct SettlementBooking {
    // The texts, dates, numbers and foreign-currency columns of the journal row.
    // The writer sets its number, accounts, columns and BasisBetrag.
    JournalRow journal;
    // What the three ledger rows share: dates, Beleg_Nr, Text1, FremdWaehrung.
    LedgerRow rows;

    int debitNr = 0;
    QString debitName;
    int debitColumn = 0;   // the column that applies when the chart does not hold the account
    int creditNr = 0;
    QString creditName;
    int creditColumn = 0;
    bool collectiveOnDebit = false;

    int partnerNr = 0;
    QString partnerName;
    int partnerColumn = 0;  // the column whose sign rule the partner's own row follows

    Money base;

    // The partner's own row: whether it carries the rows' text, its open-item
    // number, and its amount in the partner's currency.
    bool partnerRowText = true;
    std::optional<QString> partnerItem;
    std::optional<Money> partnerForeign;
    QString partnerCurrency;
    // The amount in a foreign-currency money account's currency, written on the
    // row of the account opposite the collective account.
    std::optional<Money> moneyForeign;
    QString moneyCurrency;
};

// Writes the journal row and the three ledger rows under a new Buchung_Nr and
// returns it. Each account signs by the column the chart keeps it in. Balances
// are left to the caller's UpdateSaldos. Errors reach the caller as DbError;
// the caller owns the transaction.
int WriteSettlementBooking(LedgerWriter& w, const TContoCollection* chart, const SettlementBooking& b);
