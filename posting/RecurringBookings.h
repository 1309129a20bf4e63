#pragma once

#include "data/Money.h"

#include <QString>
#include <optional>

class Connection;
class EntryFields;
struct AppContext;

// A named template of an entry, one RBUCHUNG row.
struct RecurringTemplate {
    int ID = 0;
    QString Bezeichnung;
    QString Soll;   // account reference texts, empty when none
    QString Haben;
    QString Text1;
    QString MwSt_Code;
    Money BasisBetrag;
    QString FremdWaehrung;
    Money Betrag;
    QString Beleg_Nr;
};

// The template an entry makes under a name; no field is required.
RecurringTemplate TemplateOfEntry(const EntryFields& entry, const QString& name);
// Writes the template with the next RBUCHUNG key; returns the key.
int SaveRecurringTemplate(Connection& db, RecurringTemplate t);
std::optional<RecurringTemplate> LoadRecurringTemplate(Connection& db, int ID);
void DeleteRecurringTemplate(Connection& db, int ID);

// Fills the entry from a template: the text, then both accounts by their exact
// texts (each side's handler runs; a text that matches no account leaves the side
// unselected), the amount, then the VAT code unless the template has none. The
// date, document number, foreign amount and open-item number stay as they are.
void ApplyRecurringTemplate(EntryFields& entry, const RecurringTemplate& t);
