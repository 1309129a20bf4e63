#pragma once

#include "data/Money.h"

#include <QString>
#include <cstdint>

// One generated booking line of a VAT split: the net line or the VAT line.
// The columns are those whose sign rule applies to the accounts written to
// (customers 1, suppliers 2, every other account its chart column).
struct TBooking {
    std::uint8_t SollSpalte = 0;
    int Soll_Nr = 0;
    QString Soll;
    std::uint8_t HabenSpalte = 0;
    int Haben_Nr = 0;
    QString Haben;
    Money Basis_Betrag;
    Money W_Betrag;
    bool Soll_KursKonto = false;   // the debit account is a foreign-currency money account
    bool Haben_KursKonto = false;  // the credit account is a foreign-currency money account
};
