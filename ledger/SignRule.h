#pragma once

#include "data/Money.h"
#include "data/NoValue.h"

#include <QString>
#include <optional>

class TKonto;
class TContoCollection;

// The ledger sign rule shared by every writer of KONTOPOSITION rows: SHBasis and
// SH are positive on the debit side of a column 1 or 3 account and on the credit
// side of a column 2 or 4 account, negative otherwise, and stay NULL for any
// other column (the opening-balance accounts of column 5).
namespace SignRule {

// Signed amount of a row on the given side of an account of `column`; nullopt
// where the row carries no signed amount.
std::optional<Money> Signed(int column, bool debitSide, Money amount);

// The column whose rule applies to an account's rows: customers 1, suppliers 2,
// every other account its chart column.
int ColumnOf(const TKonto& k);

// The same for an account known only by number (tax accounts, the accounts a
// settlement names): general accounts by their chart column, then customers and
// suppliers; `fallback` when the chart does not hold the number.
int ColumnOf(const TContoCollection* chart, int Konto_Nr, int fallback);

}  // namespace SignRule


// Customer ("D") and supplier ("K") accounts of the chart cache.
bool IsCustomerAccount(const TKonto* k);
bool IsSupplierAccount(const TKonto* k);
// A currency that is set and differs from the base currency.
bool IsForeignCurrency(const QString& currency, const QString& baseCurrency);
// A customer or supplier account whose currency is set and differs from the
// base currency.
bool IsForeignCurrencyPartner(const TKonto& k, const QString& baseCurrency);
// A general account revalued at the exchange rate (Kurs_Konto "Aktiv" or "Passiv").
bool IsForeignCurrencyMoneyAccount(const TKonto& k);
