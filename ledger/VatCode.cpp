/*
 * Builds TMwStDataDA values from rows of the VAT-code table. LoadMwStCodes opens the given dataset
 * and passes each row in turn to fromRow, collecting the values in the order the query returns
 * them.
 */
#include "ledger/VatCode.h"

#include "data/Dataset.h"
#include "data/Db.h"

TMwStDataDA TMwStDataDA::fromRow(const Query& q)
{
    TMwStDataDA d;
    d.Code = q.text(QStringLiteral("Code"));
    d.Vorsteuer_Konto_Nr = q.toInt(QStringLiteral("Vorsteuer_Konto_Nr"));
    d.Umsatzsteuer_Konto_Nr = q.toInt(QStringLiteral("USt_Konto_Nr"));
    // The account names are read only when the number is nonzero, so a code without that account
    // keeps an empty name.
    if (d.Vorsteuer_Konto_Nr != 0)
        d.Vorsteuer_Konto_Name = q.text(QStringLiteral("Vorsteuer_Konto_Name"));
    if (d.Umsatzsteuer_Konto_Nr != 0)
        d.Umsatzsteuer_Konto_Name = q.text(QStringLiteral("USt_Konto_Name"));
    d.Prozent = q.real(QStringLiteral("MwSt_Prozent"));
    d.NaS_Prozent = q.real(QStringLiteral("NaS_Prozent"));
    d.NaS_Konto_Nr = q.toInt(QStringLiteral("NaS_Konto_Nr"));
    d.NaS_Konto_Name = q.text(QStringLiteral("NaS_Konto_Name"));
    d.Skonto = static_cast<std::uint8_t>(q.integer(QStringLiteral("Skonto")));
    d.Netto = static_cast<std::uint8_t>(q.integer(QStringLiteral("Netto")));
    return d;
}

std::vector<TMwStDataDA> LoadMwStCodes(Connection& db, const TableDataset& MwSt_Einzelfirma)
{
    std::vector<TMwStDataDA> codes;
    Query q = MwSt_Einzelfirma.open(db);
    // next() moves onto a row before fromRow reads it, so an empty table gives an empty vector.
    while (q.next())
        codes.push_back(TMwStDataDA::fromRow(q));
    return codes;
}
