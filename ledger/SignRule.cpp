/*
 * Turns an account's column and a row's side into the signed amount stored on ledger rows, and
 * finds that column for an account given as an object or only by its number. The two ColumnOf
 * overloads supply the column that Signed expects. The predicates below the namespace sort
 * accounts by their PS code and their currency fields.
 */
#include "ledger/SignRule.h"
#include "data/ChartCodes.h"

#include "data/ContoCollection.h"

namespace SignRule {

std::optional<Money> Signed(int column, bool debitSide, Money amount)
{
    switch (column) {
    case Spalte::Aktiven:
    case Spalte::Aufwand:
        // Example: 50.00 on the credit side of an Aktiven account gives -50.00, and on its debit
        // side +50.00.
        return debitSide ? amount : -amount;
    case Spalte::Passiven:
    case Spalte::Ertrag:
        return debitSide ? -amount : amount;
    default:
        return std::nullopt;
    }
}

int ColumnOf(const TKonto& k)
{
    if (k.PS == QLatin1String("D"))
        return Spalte::Aktiven;
    if (k.PS == QLatin1String("K"))
        return Spalte::Passiven;
    // PS is checked before the chart column, so a "D" account is signed as Aktiven whatever its
    // Spalten_Nr holds.
    return k.Spalten_Nr;
}

int ColumnOf(const TContoCollection* chart, int Konto_Nr, int fallback)
{
    if (!chart)
        return fallback;
    // The first of the five general lists that holds the number decides. The customer and supplier
    // searches run only after all five miss.
    for (const KontoList* l : {&chart->Aktiven_KList, &chart->Passiven_KList, &chart->Aufwand_KList,
                               &chart->Ertrag_KList, &chart->Eroeffnung_KList})
        if (const KontoPtr k = chart->FindInList(*l, Konto_Nr))
            return k->Spalten_Nr;
    if (chart->FindDebitorKonto(Konto_Nr))
        return 1;
    if (chart->FindKreditorKonto(Konto_Nr))
        return 2;
    return fallback;
}

}  // namespace SignRule


bool IsCustomerAccount(const TKonto* k) { return k && k->PS == QLatin1String("D"); }
bool IsSupplierAccount(const TKonto* k) { return k && k->PS == QLatin1String("K"); }

bool IsForeignCurrency(const QString& currency, const QString& baseCurrency)
{
    return !IsNoValue(currency) && currency != baseCurrency;
}

bool IsForeignCurrencyPartner(const TKonto& k, const QString& baseCurrency)
{
    if (k.PS != QLatin1String("D") && k.PS != QLatin1String("K"))
        return false;
    return IsForeignCurrency(k.FremdWaehrung, baseCurrency);
}

bool IsForeignCurrencyMoneyAccount(const TKonto& k)
{
    if (k.PS == QLatin1String("D") || k.PS == QLatin1String("K"))
        return false;
    return k.Kurs_Konto == QLatin1String("Aktiv") || k.Kurs_Konto == QLatin1String("Passiv");
}
