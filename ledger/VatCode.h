#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class Query;
class TableDataset;
class Connection;

// One VAT code as the booking windows hold it, read from Mehrwertsteuer_EFirma.
// A plain value: the windows attach a copy to each item of their VAT-code list.
class TMwStDataDA {
public:
    QString Code;
    int Vorsteuer_Konto_Nr = 0;      // input-tax account, 0 = none
    int Umsatzsteuer_Konto_Nr = 0;   // output-tax account (column USt_Konto_Nr), 0 = none
    QString Vorsteuer_Konto_Name;    // empty when the number is 0
    QString Umsatzsteuer_Konto_Name; // empty when the number is 0
    double Prozent = 0.0;            // 7.7 means 7.7 %
    double NaS_Prozent = 0.0;        // non-deductible share; loaded, never applied
    int NaS_Konto_Nr = 0;
    QString NaS_Konto_Name;
    std::uint8_t Skonto = 0;         // 1: used for cash-discount corrections
    std::uint8_t Netto = 0;          // 1: the amount entered is the net amount

    // Tax on acquisitions: the code books input tax and output tax at once.
    bool hasBothAccounts() const { return Vorsteuer_Konto_Nr != 0 && Umsatzsteuer_Konto_Nr != 0; }

    // The code from the current row of a query over Mehrwertsteuer_EFirma.
    static TMwStDataDA fromRow(const Query& q);
};

// Every code of the table in table order (the dataset's remembered order and
// filter apply). Database errors reach the caller as DbError.
std::vector<TMwStDataDA> LoadMwStCodes(Connection& db, const TableDataset& MwSt_Einzelfirma);
