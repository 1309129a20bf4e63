/*
 * Backs the books settings dialog. FormShow fills the editable row, the read-only fields and the
 * ergonomics choices from the BUCHHALTUNG row and the books state, and keeps a snapshot of the
 * row. bSaveAllClick compares the row with that snapshot, checks an edited row, and writes it, any
 * budget months a later end adds and the choices in one transaction; only then does it copy them
 * into AktBuchhaltung. bSaveTextClick writes one reminder text into the template through
 * UniDBConnection2, apart from the books file.
 */
#include "books/BooksSettings.h"

#include "data/DbMessage.h"
#include "books/BooksWindow.h"
#include "books/BudgetMonths.h"
#include "books/BudgetRows.h"
#include "books/MasterData.h"
#include "data/DataModule.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"

#include <vector>

BooksSettings::BooksSettings(AppContext& app) : app_(app) {}

void BooksSettings::FormShow()
{
    const TAktBuchhaltung& b = app_.AktBuchhaltung;
    // Only the first row is read. A file without one throws DbError, which FormShow leaves to its
    // caller.
    Query q(app_.UniDBConnection1, QStringLiteral("SELECT * FROM BUCHHALTUNG"));
    if (!q.next())
        throw DbError(QStringLiteral("the books row is missing"));
    row.Firma = q.text(QStringLiteral("Firma"));
    row.Bezeichnung = q.text(QStringLiteral("Bezeichnung"));
    row.Strasse = q.text(QStringLiteral("Strasse"));
    row.PLZ = q.text(QStringLiteral("PLZ"));
    row.Ort = q.text(QStringLiteral("Ort"));
    // The period end the dialog compares with is the one the open books work with.
    row.Bis = b.Bis;
    for (int level = 1; level <= 3; ++level)
        row.Mahnkosten[size_t(level)] = q.money(QStringLiteral("Mahnkosten%1").arg(level));
    row.MahnTage2 = q.toInt(QStringLiteral("MahnTage2"));
    // The snapshot is taken before the fields outside Row are set. bSaveAllClick compares row with
    // it to decide whether to check and write the row at all.
    loaded_ = row;
    BH_Typ = b.BH_Typ;
    Von = q.date(QStringLiteral("Von"));
    BasisWaehrung = q.text(QStringLiteral("BasisWaehrung"));
    cLetters = b.Big;
    cDlgLetters = b.BigDlg;
    // Any stored value other than 1 shows as 0, and A is handled the same way. OK then writes 0
    // back for such a value.
    rgBookingCapture = b.B == 1 ? 1 : 0;
    rgBilanzebenen = b.A == 1 ? 1 : 0;
    rgTextePropertiesEditValueChanged(1);
}

void BooksSettings::rgTextePropertiesEditValueChanged(int level)
{
    // Levels outside 1 to 3 leave the chosen level and text as they were, so only indexes 1 to 3
    // reach Mahnungen.
    if (level < 1 || level > 3)
        return;
    rgTexte = level;
    reTexte = app_.AktBuchhaltung.Mahnungen[size_t(level)].Text;
}

bool BooksSettings::bSaveTextClick()
{
    // The limit counts UTF-16 code units of the QString. A text of 2001 units is refused before
    // the template is touched.
    if (reTexte.size() > 2000) {
        app_.ui->ShowWarning(kReminderTextLengthMessage);
        return false;
    }
    const QString path = app_.paths.templatePath();
    Connection& t = app_.UniDBConnection2;
    try {
        // The template connection is closed so it can be reopened read-write, and it is closed
        // again after success and after failure.
        t.close();
        t.open(path, Connection::Mode::ReadWrite);
        t.exec(QStringLiteral("UPDATE ReminderText SET Text = :T WHERE ID = :ID"),
               {{QStringLiteral("T"), reTexte}, {QStringLiteral("ID"), rgTexte}});
        t.close();
    } catch (const DbError& e) {
        t.close();
        app_.ui->ShowWarning(
            QStringLiteral("The reminder text could not be saved in %1: %2.").arg(path, ErrorReason(e)));
        return false;
    }
    // This is reached only after the UPDATE ran, so the books state never takes a text the
    // template did not accept.
    app_.AktBuchhaltung.Mahnungen[size_t(rgTexte)].Text = reTexte;
    return true;
}

BooksSettings::SaveResult BooksSettings::refuse(const QString& message, const QString& tab, bool restoreBis)
{
    app_.ui->ShowWarning(message);
    SaveResult r;
    r.message = message;
    r.tab = tab;
    r.restoreBis = restoreBis;
    // Puts the date field back to the period end the dialog opened with, for example after an
    // earlier date was entered.
    if (restoreBis)
        row.Bis = loaded_.Bis;
    return r;
}

int ExtendBudgets(Connection& db, const QDate& oldEnd, const QDate& newEnd)
{
    if (!(oldEnd < newEnd))
        return 0;
    // The months after the old end's month up to the new end's month.
    const QDate first = QDate(oldEnd.year(), oldEnd.month(), 1).addMonths(1);
    // With oldEnd 2024-12-31 and newEnd 2025-03-31, first is 2025-01-01, which gives January to
    // March 2025. A move within one month, from 2024-12-15 to 2024-12-31, gives 2025-01-01, which
    // lies after newEnd, so nothing is added.
    if (first > newEnd)
        return 0;
    const std::vector<std::pair<int, QString>> months = BudgetMonths(first, newEnd);
    std::vector<int> accounts;
    {
        // All account numbers are collected and the query is finished before any budget row is
        // written on the same connection.
        Query k(db, QStringLiteral("SELECT KONTO_NR FROM KONTO ORDER BY rowid"));
        while (k.next())
            accounts.push_back(k.toInt(QStringLiteral("KONTO_NR")));
    }
    BudgetRowWriter budgets(db);
    for (int account : accounts)
        budgets.write(account, months);
    // This is the product of accounts and months: 40 accounts and 3 months give 120.
    return int(accounts.size() * months.size());
}

BooksSettings::SaveResult BooksSettings::bSaveAllClick(BooksWindow& window, int dpi)
{
    TAktBuchhaltung& b = app_.AktBuchhaltung;
    // Checking and the row update happen only when the editable row differs from the snapshot; the
    // ergonomics choices are written either way.
    const bool changed = !(row == loaded_);
    const QDate oldBis = rememberedBis();
    if (changed) {
        if (!row.Bis || !row.Bis->isValid())
            return refuse(kClosingDateUnreadableMessage, QStringLiteral("Accounting"), false);
        if (*row.Bis < oldBis)
            return refuse(kClosingDateEarlierMessage, QStringLiteral("Accounting"), true);
        // A later end may lie at most in the year after Von's. With Von 2024-01-01, 2025-12-31
        // passes and 2026-01-31 is refused. This keeps ExtendBudgets within the two years
        // BudgetMonths covers.
        if (*row.Bis > oldBis && row.Bis->year() > b.Von.year() + 1)
            return refuse(kClosingDateYearMessage, QStringLiteral("Accounting"), true);
        for (int level = 1; level <= 3; ++level)
            if (row.Mahnkosten[size_t(level)] < Money())
                return refuse(kReminderNegativeMessage, QStringLiteral("Reminder costs"), false);
        if (row.MahnTage2 < 0)
            return refuse(kReminderNegativeMessage, QStringLiteral("Reminder costs"), false);
    }

    Connection& db = app_.UniDBConnection1;
    double verzugszins = b.Verzugszins;
    try {
        // If any statement throws, commit is not reached, so neither the budget rows nor either
        // UPDATE is committed.
        Transaction t(db);
        if (changed) {
            if (*row.Bis > oldBis)
                ExtendBudgets(db, oldBis, *row.Bis);
            Query u(db, QStringLiteral("UPDATE BUCHHALTUNG SET Firma = :Firma, Bezeichnung = :Bezeichnung, Strasse = :Strasse, "
                                       "PLZ = :PLZ, Ort = :Ort, Bis = :Bis, Mahnkosten1 = :M1, Mahnkosten2 = :M2, "
                                       "Mahnkosten3 = :M3, MahnTage2 = :Tage"));
            u.bind(QStringLiteral("Firma"), row.Firma);
            u.bind(QStringLiteral("Bezeichnung"), row.Bezeichnung);
            u.bind(QStringLiteral("Strasse"), row.Strasse);
            u.bind(QStringLiteral("PLZ"), row.PLZ);
            u.bind(QStringLiteral("Ort"), row.Ort);
            u.bind(QStringLiteral("Bis"), *row.Bis);
            u.bind(QStringLiteral("M1"), row.Mahnkosten[1]);
            u.bind(QStringLiteral("M2"), row.Mahnkosten[2]);
            u.bind(QStringLiteral("M3"), row.Mahnkosten[3]);
            u.bind(QStringLiteral("Tage"), row.MahnTage2);
            u.exec();
            // Verzugszins is not edited here. It is read back from the file and enters the books
            // state only after the commit.
            verzugszins = db.scalar(QStringLiteral("SELECT Verzugszins FROM BUCHHALTUNG")).toVariant().toDouble();
        }
        Query e(db, QStringLiteral("UPDATE BUCHHALTUNG SET Big = :Big, BigDlg = :BigDlg, AutoBelegNr = :Auto, A = :A, B = :B"));
        e.bind(QStringLiteral("Big"), cLetters ? 1 : 0);
        e.bind(QStringLiteral("BigDlg"), cDlgLetters ? 1 : 0);
        // AutoBelegNr goes back unchanged from the books state, since the dialog does not edit it.
        e.bind(QStringLiteral("Auto"), b.AutoBelegNr ? 1 : 0);
        e.bind(QStringLiteral("A"), rgBilanzebenen);
        e.bind(QStringLiteral("B"), rgBookingCapture);
        e.exec();
        t.commit();
    } catch (const DbError& e) {
        app_.ui->ShowMessage(DbErrorText(e));
        SaveResult r;
        r.message = DbErrorText(e);
        return r;
    }

    // The file has everything; now the open books work with it.
    if (changed) {
        b.Bis = *row.Bis;
        // A fee of 0 is charged from now on as well.
        for (int level = 1; level <= 3; ++level)
            b.Mahnungen[size_t(level)].Mahnkosten = row.Mahnkosten[size_t(level)];
        b.Verzugszins = verzugszins;
        b.MahnTage2 = row.MahnTage2;
    }
    b.Big = cLetters;
    b.BigDlg = cDlgLetters;
    b.A = rgBilanzebenen;
    b.B = rgBookingCapture;
    window.ApplyEntryMode(b.B);
    SaveResult r;
    r.saved = true;
    // At 120 dpi a checked box gives 12 and an unchecked one gives 8. Below 96 dpi a checked box
    // gives nullopt, which leaves that font as it is.
    r.fonts = FontSizes{FontSizeFor(cLetters, dpi), FontSizeFor(cDlgLetters, dpi)};
    // Because of the new snapshot, a following OK without edits skips the checks and the row
    // update.
    loaded_ = row;
    return r;
}
