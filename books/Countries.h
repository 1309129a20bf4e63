#pragma once

#include <QString>
#include <QStringList>

// The fixed lists of the currency and country pickers of the books and partner
// dialogs. The books store only the leading code of the chosen item.

// 162 items: the ISO 4217 code, three blanks and the German name
// ("CHF   Schweizer Franken"); the first three characters are the code.
const QStringList& CurrencyItems();

// 243 items: the two-letter code, a blank and the English name with a trailing
// blank ("CH Switzerland "); the first two characters are the code.
const QStringList& CountryItems();

// Index of the item whose code is `code` (exact length), or -1.
int CurrencyIndex(const QString& code);
int CountryIndex(const QString& code);
