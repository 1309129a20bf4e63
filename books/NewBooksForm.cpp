/*
 * Backs the new-books dialog with plain fields instead of widgets. FormShow resets every field and
 * loads the chart templates from KONTENPLAN. Choosing a template copies that template's special
 * accounts into app.AktBuchhaltung. bSaveClick checks the fields and then writes one BUCHHALTUNG
 * row and the chosen colour scheme in one transaction. The window or a test sets the fields or
 * calls the select helpers between FormShow and Save, and the picker indices only mean something
 * against the lists FormShow loaded. FormShow sets app.NewBooksCancelled to true and only a
 * successful save clears it, so the caller can tell a cancelled dialog from a saved one.
 */
#include "books/NewBooksForm.h"

#include "data/DbMessage.h"
#include "books/BooksLifecycle.h"

#include "books/ColourSchemes.h"
#include "books/Countries.h"
#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "platform/Ui.h"

namespace {
// A string of only whitespace counts as empty, so "  " fails a required field just as "" does.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }
// Columns written through orE never get an empty or blank value; they get the placeholder "e"
// instead. A blank eBezeichnung becomes "e", while "ACME" stays "ACME".
QString orE(const QString& s) { return blank(s) ? QStringLiteral("e") : s; }

// Every refusal and database error of this form reaches the user as a warning.
void message(AppContext& app, const QString& text)
{
    app.ui->ShowWarning(text);
}

// Picker indices are checked against the current list length, so -1 (nothing chosen) counts as no
// choice, and so does an index left over from a longer list.
bool validIndex(int index, int count) { return index >= 0 && index < count; }
}  // namespace

NewBooksForm::NewBooksForm(AppContext& app, BooksWindow& form) : app_(app), form_(form) {}

// The colour names in the order of rgColors. bSaveClick maps 1 to the light handler, 2 to the dark
// handler and any other value to blue.
const QStringList& NewBooksForm::ColorItems()
{
    static const QStringList items = {QStringLiteral("Blue"), QStringLiteral("Light"), QStringLiteral("DarkGray")};
    return items;
}

// These names match the keys that bSaveClick puts into SaveResult::missing, so the window can look
// up each control by name.
const QStringList& NewBooksForm::RequiredFields()
{
    static const QStringList names = {QStringLiteral("eFirma"),      QStringLiteral("eStrasse"),    QStringLiteral("ePLZ"),
                                      QStringLiteral("eOrt"),        QStringLiteral("cbKontenPlan"), QStringLiteral("cxDateEdit1"),
                                      QStringLiteral("cxDateEdit2"), QStringLiteral("cbLand"),       QStringLiteral("cbBasisWaehrung")};
    return names;
}

// True as soon as one control is marked missing; an empty map gives false.
bool NewBooksForm::SaveResult::anyMissing() const
{
    for (const auto& [name, m] : missing)
        if (m)
            return true;
    return false;
}

void NewBooksForm::FormShow()
{
    // Set before anything else, so that every way out of the dialog other than a successful save
    // reads as cancelled.
    app_.NewBooksCancelled = true;
    eFirma.clear();
    eBezeichnung.clear();
    eStrasse.clear();
    ePLZ.clear();
    eOrt.clear();
    eUSt.clear();
    // The template list is rebuilt on each show, so its index is reset with it; a stale index
    // would point at another template.
    cbKontenPlanItems.clear();
    cbKontenPlan = -1;
    cbLand = -1;
    cxDateEdit1 = QDate();
    cxDateEdit2 = QDate();
    cbBasisWaehrung = -1;
    cbZweiteWaehrung = -1;
    rgColors = 0;
    try {
        // Ordered by id, so the picker order stays the same from one show to the next.
        Query q(app_.UniDBConnection1, QStringLiteral("SELECT KontenPlan_ID, Bezeichnung FROM KONTENPLAN ORDER BY KontenPlan_ID"));
        while (q.next())
            cbKontenPlanItems.push_back({q.text(QStringLiteral("Bezeichnung")), TKPObj{q.toInt(QStringLiteral("KontenPlan_ID"))}});
    } catch (const DbError& e) {
        // A failure midway through the read may already have added some items; clearing them
        // leaves the picker empty rather than partly filled.
        cbKontenPlanItems.clear();
        message(app_, DbErrorText(e));
    }
}

void NewBooksForm::cbKontenPlanPropertiesClick()
{
    // Without a valid selection, AktBuchhaltung is left untouched.
    if (!validIndex(cbKontenPlan, int(cbKontenPlanItems.size())))
        return;
    TAktBuchhaltung& b = app_.AktBuchhaltung;
    // The id is stored before the row is read. It therefore holds the chosen template even when
    // the row is missing or the read fails, and in that case the account fields keep their earlier
    // values.
    b.KontenPlan_ID = cbKontenPlanItems[cbKontenPlan].obj.KontenPlan_ID;
    try {
        Query q(app_.UniDBConnection1, QStringLiteral("SELECT * FROM KONTENPLAN WHERE KontenPlan_ID = :id"));
        q.bind(QStringLiteral("id"), b.KontenPlan_ID);
        if (!q.next())
            return;
        b.DebitorKonto_Nr = q.toInt(QStringLiteral("DebitorKonto_Nr"));
        b.DebitorKonto = q.text(QStringLiteral("DebitorKonto"));
        b.KreditorKonto_Nr = q.toInt(QStringLiteral("KreditorKonto_Nr"));
        b.KreditorKonto = q.text(QStringLiteral("KreditorKonto"));
        b.ErhalteneSkonti_Nr = q.toInt(QStringLiteral("ErhalteneSkonti_Nr"));
        b.ErhalteneSkonti = q.text(QStringLiteral("ErhalteneSkonti"));
        b.GewaehrteSkonti_Nr = q.toInt(QStringLiteral("GewaehrteSkonti_Nr"));
        b.GewaehrteSkonti = q.text(QStringLiteral("GewaehrteSkonti"));
        b.KGewinnKonto_Nr = q.toInt(QStringLiteral("KGewinnKonto_Nr"));
        b.KVerlustKonto_Nr = q.toInt(QStringLiteral("KVerlustKonto_Nr"));
        b.KGewinnKonto = q.text(QStringLiteral("KGewinnKonto"));
        b.KVerlustKonto = q.text(QStringLiteral("KVerlustKonto"));
    } catch (const DbError& e) {
        message(app_, DbErrorText(e));
    }
}

NewBooksForm::SaveResult NewBooksForm::bSaveClick()
{
    SaveResult r;
    // Counted once and used for both currency pickers.
    const int currencies = int(CurrencyItems().size());
    // Every required control gets an entry, true or false, so the window can turn filled controls
    // white as well as colour the missing ones. The description, VAT number, second currency and
    // colour are optional.
    r.missing[QStringLiteral("eFirma")] = blank(eFirma);
    r.missing[QStringLiteral("eStrasse")] = blank(eStrasse);
    r.missing[QStringLiteral("ePLZ")] = blank(ePLZ);
    r.missing[QStringLiteral("eOrt")] = blank(eOrt);
    r.missing[QStringLiteral("cbKontenPlan")] = !validIndex(cbKontenPlan, int(cbKontenPlanItems.size()));
    r.missing[QStringLiteral("cxDateEdit1")] = !cxDateEdit1.isValid();
    r.missing[QStringLiteral("cxDateEdit2")] = !cxDateEdit2.isValid();
    r.missing[QStringLiteral("cbLand")] = !validIndex(cbLand, int(CountryItems().size()));
    r.missing[QStringLiteral("cbBasisWaehrung")] = !validIndex(cbBasisWaehrung, currencies);
    // Missing fields return without a message; the colouring is the only feedback.
    if (r.anyMissing())
        return r;

    TAktBuchhaltung& b = app_.AktBuchhaltung;
    // The dates go into AktBuchhaltung before the period checks, so a refused period still leaves
    // them there.
    b.Von = cxDateEdit1;
    b.Bis = cxDateEdit2;
    // Equal start and end dates are refused too.
    if (!(b.Von < b.Bis)) {
        message(app_, QStringLiteral("The end date must be greater than the start date!"));
        return r;
    }
    // Only the calendar years are compared. 2023-03-01 to 2024-12-31 passes (2024 ≤ 2023 + 1),
    // while 2023-12-01 to 2025-01-31 is refused (2025 > 2024).
    if (b.Bis.year() > b.Von.year() + 1) {
        message(app_, QStringLiteral("The end year must be a maximum of one year longer than the beginning year!"));
        return r;
    }

    // Only the first three characters of the chosen currency item are stored as the base currency.
    const QString basis = CurrencyItems()[cbBasisWaehrung].left(3);
    const KontenPlanItem& plan = cbKontenPlanItems[cbKontenPlan];
    try {
        // The reminder texts are shared by all books and live in the template.
        ReadReminderTexts(app_);

        QString zweit;
        // With no valid second currency (index -1 or out of range), zweit stays empty and the
        // ZweitWaehrung column is not written at all.
        if (validIndex(cbZweiteWaehrung, currencies)) {
            zweit = CurrencyItems()[cbZweiteWaehrung].left(3);
            // Checked before anything is written, so a refusal leaves no row behind.
            if (zweit == basis) {
                message(app_, QStringLiteral("Base and second currency must differ!"));
                return r;
            }
        }

        // The row and its colour scheme are stored together: a failure after the
        // insert must not leave a row that a second Save would duplicate.
        Transaction tx(app_.UniDBConnection1);
        // The row is built in three parts: template and currency, then period, special accounts
        // and address, then fixed start values. They are joined into the single list that
        // InsertRow receives.
        RowValues row = {
            {QStringLiteral("Firma"), orE(eFirma)},
            {QStringLiteral("Bezeichnung"), orE(eBezeichnung)},
            {QStringLiteral("BH_Typ"), plan.text},
            {QStringLiteral("KontenPlan_ID"), plan.obj.KontenPlan_ID},
            {QStringLiteral("BasisWaehrung"), basis},
        };
        if (!zweit.isEmpty())
            row.push_back({QStringLiteral("ZweitWaehrung"), zweit});
        // Land takes the first two characters of the chosen country item. The special account
        // names go through orE, so a template whose row could not be read stores "e" rather than
        // an empty name.
        RowValues rest = {
            {QStringLiteral("Von"), b.Von},
            {QStringLiteral("Bis"), b.Bis},
            {QStringLiteral("DebitorKonto_Nr"), b.DebitorKonto_Nr},
            {QStringLiteral("DebitorKonto"), orE(b.DebitorKonto)},
            {QStringLiteral("KreditorKonto_Nr"), b.KreditorKonto_Nr},
            {QStringLiteral("KreditorKonto"), orE(b.KreditorKonto)},
            {QStringLiteral("GewaehrteSkonti_Nr"), b.GewaehrteSkonti_Nr},
            {QStringLiteral("GewaehrteSkonti"), orE(b.GewaehrteSkonti)},
            {QStringLiteral("ErhalteneSkonti_Nr"), b.ErhalteneSkonti_Nr},
            {QStringLiteral("ErhalteneSkonti"), orE(b.ErhalteneSkonti)},
            {QStringLiteral("KGewinnKonto_Nr"), b.KGewinnKonto_Nr},
            {QStringLiteral("KVerlustKonto_Nr"), b.KVerlustKonto_Nr},
            {QStringLiteral("KGewinnKonto"), orE(b.KGewinnKonto)},
            {QStringLiteral("KVerlustKonto"), orE(b.KVerlustKonto)},
            {QStringLiteral("Strasse"), eStrasse},
            {QStringLiteral("PLZ"), ePLZ},
            {QStringLiteral("Ort"), eOrt},
            {QStringLiteral("Land"), CountryItems()[cbLand].left(2)},
        };
        row.insert(row.end(), rest.begin(), rest.end());
        // The tax number is optional; a blank entry leaves Steuernummer out of the row.
        if (!blank(eUSt))
            row.push_back({QStringLiteral("Steuernummer"), eUSt});
        // Fixed start values, the same for every books row written here.
        RowValues constants = {
            {QStringLiteral("Status"), QStringLiteral("Current")},
            {QStringLiteral("SperrDatum"), QStringLiteral("e")},
            {QStringLiteral("VersteuerTyp"), 0},
            {QStringLiteral("SollVersteuerung"), 1},
            {QStringLiteral("MahnTage2"), 15},
            {QStringLiteral("Mahnkosten1"), Money()},
            {QStringLiteral("Mahnkosten2"), Money()},
            {QStringLiteral("Mahnkosten3"), Money()},
            {QStringLiteral("ERFilterTitle"), QStringLiteral("e")},
            {QStringLiteral("MwStTitle"), QStringLiteral("e")},
            {QStringLiteral("DiffBetrag"), Money()},
            {QStringLiteral("Datum_Eroeff"), DbDate::zero()},
            {QStringLiteral("VerzugsZins"), 0.0},
            {QStringLiteral("A"), 1},
            {QStringLiteral("B"), 0},
            {QStringLiteral("Rechnungs_Nr"), 0},
            {QStringLiteral("ChangedContoStart"), 0},
            {QStringLiteral("Passwort"), 0},
            {QStringLiteral("AutoBelegNr"), 1},
            {QStringLiteral("Enter"), 1},
            {QStringLiteral("EMail"), QStringLiteral("not setted")},
        };
        row.insert(row.end(), constants.begin(), constants.end());
        InsertRow(app_.UniDBConnection1, QStringLiteral("BUCHHALTUNG"), row);

        // After the insert, the in-memory AktBuchhaltung is aligned with the stored row. The
        // reminder costs of levels 1 to 3 are zeroed, and the names, type, currency and tax fields
        // are copied.
        for (int level = 1; level <= 3; ++level)
            b.Mahnungen[level].Mahnkosten = Money();
        b.Firma = orE(eFirma);
        b.Bezeichnung = orE(eBezeichnung);
        b.BH_Typ = plan.text;
        b.BasisWaehrung = basis;
        // A blank entry is kept as an empty string in memory, while the database row omits the
        // column.
        b.Steuernummer = blank(eUSt) ? QString() : eUSt;
        b.VersteuerTyp = 0;

        // The colour handler runs before commit, so a DbError it raises leaves the BUCHHALTUNG row
        // uncommitted together with the scheme.
        switch (rgColors) {
        case 1: ribbonLightClick(app_, form_); break;
        case 2: ribbonDarkClick(app_, form_); break;
        default: ribbonBlueClick(app_, form_); break;
        }
        tx.commit();
    } catch (const DbError& e) {
        // The uncommitted transaction goes out of scope with this return, the error is shown, and
        // saved stays false.
        app_.UniDBConnection2.close();
        message(app_, DbErrorText(e));
        return r;
    }

    // Reached only after commit; this is the only place that clears the cancelled flag.
    app_.NewBooksCancelled = false;
    r.saved = true;
    return r;
}

// Finds the template by id rather than by position. It then runs the same handler as a user's
// choice, so AktBuchhaltung receives the accounts. An unknown id returns false and leaves the
// selection as it was.
bool NewBooksForm::selectKontenPlan(int KontenPlan_ID)
{
    for (int i = 0; i < int(cbKontenPlanItems.size()); ++i)
        if (cbKontenPlanItems[i].obj.KontenPlan_ID == KontenPlan_ID) {
            cbKontenPlan = i;
            cbKontenPlanPropertiesClick();
            return true;
        }
    return false;
}

bool NewBooksForm::selectLand(const QString& code)
{
    // A negative index for an unknown code leaves the picker with no choice, which Save reports as
    // missing.
    cbLand = CountryIndex(code);
    return cbLand >= 0;
}

bool NewBooksForm::selectBasisWaehrung(const QString& code)
{
    // An unknown code clears the base currency choice, and Save then marks it missing.
    cbBasisWaehrung = CurrencyIndex(code);
    return cbBasisWaehrung >= 0;
}

bool NewBooksForm::selectZweiteWaehrung(const QString& code)
{
    // An unknown code leaves no second currency, so Save writes no ZweitWaehrung.
    cbZweiteWaehrung = CurrencyIndex(code);
    return cbZweiteWaehrung >= 0;
}
