/*
 * Moves recurring-booking templates between the entry form and the RBUCHUNG table. TemplateOfEntry
 * copies the entry's texts and amounts into a RecurringTemplate. SaveRecurringTemplate and
 * LoadRecurringTemplate write and read that struct as one row keyed by ID, and
 * DeleteRecurringTemplate removes the row. ApplyRecurringTemplate writes a template back into an
 * entry, going through the entry's selection handlers rather than setting its fields directly.
 */
#include "posting/RecurringBookings.h"

#include "data/Dataset.h"
#include "data/Db.h"
#include "data/Keys.h"
#include "posting/EntryFields.h"

RecurringTemplate TemplateOfEntry(const EntryFields& entry, const QString& name)
{
    RecurringTemplate t;
    t.Bezeichnung = name;
    t.Soll = entry.cbSoll.text();
    t.Haben = entry.cbHaben.text();
    t.Text1 = entry.cbStammText.text();
    t.MwSt_Code = entry.cbMwSt.text();
    t.BasisBetrag = entry.eBasisBetrag.value;
    t.FremdWaehrung = entry.eWaehrung.text;
    t.Betrag = entry.eFWBetrag.value;
    t.Beleg_Nr = entry.eBeleg_Nr.text;
    return t;
}

int SaveRecurringTemplate(Connection& db, RecurringTemplate t)
{
    // Any ID the caller left in the template is overwritten, so saving a loaded template adds a
    // row instead of changing the old one.
    t.ID = GetNextID(db, QStringLiteral("RBUCHUNG"));
    InsertRow(db, QStringLiteral("RBUCHUNG"),
              {{QStringLiteral("ID"), t.ID},
               {QStringLiteral("Bezeichnung"), t.Bezeichnung},
               {QStringLiteral("Soll"), t.Soll},
               {QStringLiteral("Haben"), t.Haben},
               {QStringLiteral("Text1"), t.Text1},
               {QStringLiteral("MwSt_Code"), t.MwSt_Code},
               {QStringLiteral("BasisBetrag"), t.BasisBetrag},
               {QStringLiteral("FremdWaehrung"), t.FremdWaehrung},
               {QStringLiteral("Betrag"), t.Betrag},
               {QStringLiteral("Beleg_Nr"), t.Beleg_Nr}});
    return t.ID;
}

std::optional<RecurringTemplate> LoadRecurringTemplate(Connection& db, int ID)
{
    Query q(db, QStringLiteral("SELECT * FROM RBUCHUNG WHERE ID = :ID"));
    q.bind(QStringLiteral("ID"), ID);
    // An unknown ID gives nullopt rather than an empty template. The ID of the result is the
    // parameter, not a column read back.
    if (!q.next())
        return std::nullopt;
    RecurringTemplate t;
    t.ID = ID;
    t.Bezeichnung = q.text(QStringLiteral("Bezeichnung"));
    t.Soll = q.text(QStringLiteral("Soll"));
    t.Haben = q.text(QStringLiteral("Haben"));
    t.Text1 = q.text(QStringLiteral("Text1"));
    t.MwSt_Code = q.text(QStringLiteral("MwSt_Code"));
    t.BasisBetrag = q.money(QStringLiteral("BasisBetrag"));
    t.FremdWaehrung = q.text(QStringLiteral("FremdWaehrung"));
    t.Betrag = q.money(QStringLiteral("Betrag"));
    t.Beleg_Nr = q.text(QStringLiteral("Beleg_Nr"));
    return t;
}

void DeleteRecurringTemplate(Connection& db, int ID)
{
    db.exec(QStringLiteral("DELETE FROM RBUCHUNG WHERE ID = :ID"), {{QStringLiteral("ID"), ID}});
}

void ApplyRecurringTemplate(EntryFields& entry, const RecurringTemplate& t)
{
    // The text is cleared before the check, so a template whose Text1 counts as none removes the
    // previous entry's text instead of keeping it.
    entry.setStammText(QString());
    if (!EntryFields::IsNone(t.Text1))
        entry.setStammText(t.Text1);
    // The template chooses both accounts at once: the open-item picker opens once.
    entry.chooseAccountsTogether([&] {
        // Each side is deselected before it is chosen by text, so a text that matches no account
        // cannot leave the previous entry's account in place.
        entry.selectSoll(-1);
        entry.selectSollText(t.Soll);
        entry.selectHaben(-1);
        entry.selectHabenText(t.Haben);
    });
    entry.setAmount(t.BasisBetrag);
    // The code the accounts proposed stays unless the template names its own.
    if (!EntryFields::IsNone(t.MwSt_Code))
        entry.selectMwStText(t.MwSt_Code);
}
