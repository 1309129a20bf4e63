#pragma once

#include <QString>
#include <QVariant>

class Connection;

// Payment terms (table ZAHLUNGSZIELE): named sets of payment days, discount days
// and discount percentage that the partner dialogs copy into a partner.
struct PaymentTerm {
    QString Bezeichnung;
    int N_Tage = 30;       // "Reminder days"
    int S_Tage = 0;        // discount days
    double S_Prozent = 0;  // two decimals
};

// Appends the term under the key GetNextID gives for "ZAHLUNGSZIELE" (the
// percentage rounded to two decimals) and returns that key. Throws DbError.
int InsertPaymentTerm(Connection& db, const PaymentTerm& term);

// An edit of one column of a stored term, as typed in the list's grid: the same
// checks as the entry dialog. Returns the refusal's message (nothing written) or
// an empty text once written. `column` is "Bezeichnung", "N_Tage", "S_Tage" or
// "S_Prozent".
QString EditPaymentTerm(Connection& db, int Z_Nr, const QString& column, const QString& text);

void DeletePaymentTerm(Connection& db, int Z_Nr);

// The messages of the checks.
inline const char* const kReminderDaysMessage = "Please enter a value greater than 0!";
inline const char* const kPaymentTermNameMessage = "Please enter a Name";
