/*
 * Creates, opens and closes sets of books, each an SQLite file in the data folder, and keeps
 * AppContext's flags, connections and the main window in step with them. Opening first runs
 * CheckBooksFile, which checks the file header, requires exactly one BUCHHALTUNG row and a schema
 * version not above kBooksSchemaVersion, and compares tables and columns with the template; only
 * then is UniDBConnection1 pointed at the file and the books row loaded into AktBuchhaltung. New
 * books are copied from the template under a ".new" name, filled by the dialog hook and KPInKonto,
 * and renamed to "<name>.db" only after both succeed. Both New and Open begin with sbCloseClick,
 * which stores the balances and clears the flags.
 */
#include "books/BooksLifecycle.h"

#include "books/BudgetMonths.h"
#include "books/BudgetRows.h"
#include "books/ChartCache.h"
#include "books/ColourSchemes.h"
#include "books/BooksWindow.h"
#include "platform/AppContext.h"
#include "data/BooksIndexes.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "data/FileCopy.h"
#include "data/FileNames.h"
#include "platform/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Problems reported from these commands are shown as warnings.
void message(AppContext& app, const QString& text)
{
    app.ui->ShowWarning(text);
}

// Paths compared as the file system sees them, so "Data/../Data/x.db" and a
// symbolic link find the same file.
QString canonical(const QString& path)
{
    QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a name still unused is
    // compared by its absolute path.
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

// The chart template tables, by id; a table name never comes from the database.
QString chartTable(int KontenPlan_ID)
{
    // Only these three ids have a chart table; any other gives an empty name, which KPInKonto
    // refuses.
    switch (KontenPlan_ID) {
    case 1: return QStringLiteral("KR_KMU");
    case 3: return QStringLiteral("KR_EinzelU");
    case 5: return QStringLiteral("KR_Ver");
    default: return QString();
    }
}

// Captions that carry the base currency; the VAT-code related ones only for the
// VAT method 0.
void setCurrencyCaptions(AppContext& app, BooksWindow& form, bool amountLabels)
{
    const QString base = app.AktBuchhaltung.BasisWaehrung;
    if (amountLabels)
        form.setControlCaption(QStringLiteral("lBasisBetrag"), QStringLiteral("Amount ") + base);
    // For any other VAT method nothing beyond the amount label changes.
    if (app.AktBuchhaltung.VersteuerTyp != 0)
        return;
    // The posting engine's VAT-code picker accepts typed codes; recorded as its enabled state.
    form.setControlEnabled(QStringLiteral("BuchungsErfassung.cbMwSt"), true);
    form.setControlCaption(QStringLiteral("dgBuchungenDBTableView1BasisBetrag"), QStringLiteral("Amount ") + base);
    // The balance columns of the grids get the base currency in their captions.
    for (const char* column : {"cxGridBilanzADBTableView1SALDO", "cxGridDBTableView1Saldo", "cxGridDBTableView1SummeBasisMonat"})
        form.setControlCaption(QString::fromLatin1(column), QStringLiteral("Balance ") + base);
}
}  // namespace

// ------------------------------------------------------------------ shared pieces

QString BooksFilePath(const AppContext& app, const QString& name)
{
    // The name is trimmed first, so " Shop " is passed to paths.inData as "Shop.db".
    return app.paths.inData(name.trimmed() + QStringLiteral(".db"));
}

// Example: "Shop.db" is built under the temporary name "Shop.db.new".
QString NewBooksTempPath(const QString& booksPath) { return booksPath + QStringLiteral(".new"); }

namespace {
// Room for ".db", the temporary ".new" and SQLite's "-journal" within the 255
// bytes a file name may have.
constexpr int kMaxNameBytes = 240;
}  // namespace

// Returns the first problem found, or an empty string when the name may be used. The template and
// open-books checks come before the final existence check, which would also catch them, so the
// person gets the more specific message.
QString BooksNameProblem(const AppContext& app, const QString& name)
{
    const QString n = name.trimmed();
    if (!IsPlainFileName(n))
        return QStringLiteral("Please enter a plain name for the books, without path separators or control characters.");
    // The limit counts bytes in the file system's encoding, not characters, so a name with many
    // non-ASCII letters reaches it sooner.
    if (QFile::encodeName(n).size() > kMaxNameBytes)
        return QStringLiteral("The name is too long. Please choose a shorter name.");

    const QString file = BooksFilePath(app, n);
    const QString path = canonical(file);
    // Both sides are resolved, so another spelling of the template path or a link to it still
    // matches.
    if (path == canonical(app.paths.templatePath()))
        return QStringLiteral("The template cannot be replaced. Please choose another name.");
    // Open books are only compared while a connection exists and a path is recorded.
    if (!app.AktBuchhaltung.DBPath.isEmpty() && app.BooksConnected && path == canonical(app.AktBuchhaltung.DBPath))
        return QStringLiteral("These books are open. Please choose another name.");
    // A link, even one that points nowhere, would let the books be written elsewhere.
    if (QFileInfo(file).isSymLink() || QFileInfo(NewBooksTempPath(file)).isSymLink())
        return QStringLiteral("\"%1\" is a link in the data folder. Please choose another name.").arg(n);
    // The resolved path is tested, so an existing file reached under another spelling also counts.
    if (QFileInfo::exists(path))
        return QStringLiteral("Books named \"%1\" already exist. Please choose another name.").arg(n);
    return QString();
}

QStringList MissingBooksTables(Connection& books, Connection& templ)
{
    QStringList missing;
    Query tables(templ, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
    Query columns(templ, QStringLiteral("SELECT name FROM pragma_table_info(:t)"));
    Query has(books, QStringLiteral("SELECT name FROM pragma_table_info(:t)"));
    while (tables.next()) {
        const QString table = tables.text(QStringLiteral("name"));
        // The prepared query is reset before rebinding so it runs again for each table.
        has.reset();
        has.bind(QStringLiteral("t"), table);
        QStringList present;
        while (has.next())
            present << has.text(QStringLiteral("name")).toLower();
        // A missing table is reported once, not with each of its columns.
        if (present.isEmpty()) {
            missing << table;
            continue;
        }
        columns.reset();
        columns.bind(QStringLiteral("t"), table);
        while (columns.next()) {
            const QString column = columns.text(QStringLiteral("name"));
            if (!present.contains(column.toLower()))
                missing << table + QLatin1Char('.') + column;
        }
    }
    return missing;
}

BooksFileCheck CheckBooksFile(const QString& path, const QString& templatePath)
{
    // Every return that does not set kind leaves the kind BooksFileCheck starts with.
    BooksFileCheck out;
    const QFileInfo info(path);
    // A folder or a missing path is never opened.
    if (!info.isFile())
        return out;
    {
        // The QFile lives in this block only, so it is closed before SQLite opens the same file.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            out.kind = BooksFileCheck::Unreadable;
            out.reason = f.errorString();
            return out;
        }
        // Only an SQLite file is handed to SQLite at all, which would otherwise
        // take an empty or foreign file for a new database.
        if (f.read(16) != QByteArray("SQLite format 3", 16))
            return out;
    }
    try {
        // Read-write, so that SQLite can roll back a journal a crash left behind.
        Connection probe;
        probe.open(path, Connection::Mode::ReadWrite);
        // Exactly one books row marks a set of books; no row or several leave the starting kind.
        if (!probe.tableExists(QStringLiteral("BUCHHALTUNG")))
            return out;
        if (probe.scalar(QStringLiteral("SELECT count(*) FROM BUCHHALTUNG")).toVariant().toLongLong() != 1)
            return out;
        // Later versions may have changed what a column means; such books are left alone.
        if (probe.scalar(QStringLiteral("PRAGMA user_version")).toVariant().toLongLong() > kBooksSchemaVersion) {
            out.kind = BooksFileCheck::Newer;
            return out;
        }
        out.kind = BooksFileCheck::Books;
        // Without a template file the structure is not compared and the file counts as books.
        if (!templatePath.isEmpty() && QFileInfo(templatePath).isFile()) {
            Connection templ;
            templ.open(templatePath, Connection::Mode::ReadOnly);
            if (const QStringList missing = MissingBooksTables(probe, templ); !missing.isEmpty()) {
                qWarning("books file %s lacks %s", qUtf8Printable(path), qUtf8Printable(missing.join(QStringLiteral(", "))));
                out.kind = BooksFileCheck::Damaged;
            }
        }
    } catch (const DbError& e) {
        // A busy file is locked by another connection; a file SQLite does not take for a database
        // keeps the starting kind like any other foreign file; any other database error is
        // reported with its reason.
        if (e.isBusy()) {
            out.kind = BooksFileCheck::InUse;
        } else if (!e.isNotADatabase()) {
            out.kind = BooksFileCheck::Unreadable;
            out.reason = e.reason();
        }
    }
    return out;
}

// Only the Books kind counts; Damaged, Newer, InUse and Unreadable files do not.
bool IsBooksFile(const QString& path) { return CheckBooksFile(path).kind == BooksFileCheck::Books; }

QString BooksFileMessage(const QString& path, const BooksFileCheck& check)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (check.kind) {
    case BooksFileCheck::InUse:
        return QStringLiteral("The books \"%1\" are in use by another program.").arg(shown);
    case BooksFileCheck::Unreadable:
        return QStringLiteral("The file \"%1\" cannot be read: %2").arg(shown, check.reason);
    case BooksFileCheck::Damaged:
        return DamagedBooksMessage(path);
    case BooksFileCheck::Newer:
        return QStringLiteral("'%1' was written by a newer version of this program and cannot be opened with this one.")
            .arg(QFileInfo(path).fileName());
    // Books and NotBooks both fall through to the general not-books message.
    case BooksFileCheck::Books:
    case BooksFileCheck::NotBooks:
        break;
    }
    return NotBooksMessage(path);
}

QString DamagedBooksMessage(const QString& path)
{
    return QStringLiteral("'%1' is not a set of books of this program or is damaged.").arg(QFileInfo(path).fileName());
}

QString NotBooksMessage(const QString& path)
{
    return QStringLiteral("The file \"%1\" is not a set of books and cannot be opened.").arg(QDir::toNativeSeparators(path));
}

// Returns an empty string when the template can seed new books, else the first problem found.
QString TemplateProblem(const QString& templatePath)
{
    try {
        Connection t;
        t.open(templatePath, Connection::Mode::ReadOnly);
        const auto count = [&t](const char* table) {
            // Only the fixed table names below are formatted into the SQL.
            return t.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toVariant().toLongLong();
        };
        // Any books row, booking or KONTOPOSITION row in the template would be copied into every
        // new set of books.
        if (count("BUCHHALTUNG") != 0 || count("BUCHUNG") != 0 || count("KONTOPOSITION") != 0)
            return QStringLiteral("The template BTemplate.db holds books data (a books row or bookings) and cannot be used for new "
                                  "books. Please restore the original template.");
        // New books get the template's accounts and then the chosen chart's: one
        // number twice among them would give the books two accounts of that number.
        for (int chart : {1, 3, 5}) {
            // Account number 0 is left out of the count. Example: 1000 present in both KONTO and
            // KR_KMU makes this return 1000, and the message names it.
            const SqlValue twice = t.scalar(QStringLiteral("SELECT Konto_Nr FROM (SELECT Konto_Nr FROM KONTO UNION ALL "
                                                           "SELECT Konto_Nr FROM %1) WHERE Konto_Nr <> 0 "
                                                           "GROUP BY Konto_Nr HAVING count(*) > 1 LIMIT 1")
                                                .arg(chartTable(chart)));
            if (!twice.isNull())
                return QStringLiteral("The template BTemplate.db holds two accounts numbered %1 and cannot be used for new "
                                      "books. Please restore the original template.")
                    .arg(twice.toVariant().toLongLong());
        }
        return QString();
    } catch (const DbError&) {
        return QStringLiteral("File not found: BTemplate.db");
    }
}

// Example: big at 96 dpi gives 10, at 120 dpi 12, at 72 dpi no size at all; not big gives 8 at any
// dpi.
std::optional<int> FontSizeFor(bool big, int dpi)
{
    if (!big)
        return 8;
    if (dpi == 96)
        return 10;
    if (dpi > 96)
        return 12;
    return std::nullopt;
}

void ReadReminderTexts(AppContext& app)
{
    // UniDBConnection2 is borrowed for the template and closed again afterwards, so whatever it
    // had open before is closed.
    app.UniDBConnection2.close();
    app.UniDBConnection2.open(app.paths.templatePath(), Connection::Mode::ReadOnly);
    {
        // tableReminderText; only the three dunning levels exist in the books state.
        Query t(app.UniDBConnection2, QStringLiteral("SELECT ID, Text FROM ReminderText"));
        while (t.next()) {
            const int id = t.toInt(QStringLiteral("ID"));
            // Ids outside 1 to 3 are skipped; Mahnungen is indexed from 1 to 3.
            if (id >= 1 && id <= 3)
                app.AktBuchhaltung.Mahnungen[id].Text = t.text(QStringLiteral("Text"));
        }
    }
    app.UniDBConnection2.close();
}

FontSizes LoadBooksRow(AppContext& app, BooksWindow& form, int dpi)
{
    TAktBuchhaltung& b = app.AktBuchhaltung;
    // A missing row throws DbError, which SpeedButton_Open_Click answers by closing the books
    // again.
    Query q = app.dm().Buchhaltung.open(app.UniDBConnection1);
    if (!q.next())
        throw DbError(QStringLiteral("the books row is missing"));

    // A null RIBBON or SKIN keeps the scheme or skin now in use.
    if (!q.isNull(QStringLiteral("RIBBON")))
        form.setRibbonScheme(q.text(QStringLiteral("RIBBON")));
    if (!q.isNull(QStringLiteral("SKIN"))) {
        app.AktSkinColor = q.text(QStringLiteral("SKIN"));
        SetColorSkin(app, form, app.AktSkinColor);
    }
    b.Firma = q.text(QStringLiteral("Firma"));
    b.Bezeichnung = q.text(QStringLiteral("Bezeichnung"));
    b.BH_Typ = q.text(QStringLiteral("BH_Typ"));
    if (!q.isNull(QStringLiteral("Datum_Eroeff")))
        b.Datum_Eroeff = q.date(QStringLiteral("Datum_Eroeff"));
    b.Von = q.date(QStringLiteral("Von"));
    b.Bis = q.date(QStringLiteral("Bis"));
    b.KontenPlan_ID = q.toInt(QStringLiteral("KontenPlan_ID"));
    if (!q.isNull(QStringLiteral("A")))
        b.A = q.toInt(QStringLiteral("A"));
    if (!q.isNull(QStringLiteral("B")))
        b.B = q.toInt(QStringLiteral("B"));
    // The entry mode follows B as soon as it is read; a null B leaves b.B at whatever value it
    // already had.
    form.ApplyEntryMode(b.B);

    b.BasisWaehrung = q.text(QStringLiteral("BasisWaehrung"));
    b.DebitorKonto_Nr = q.toInt(QStringLiteral("DebitorKonto_Nr"));
    b.DebitorKonto = q.text(QStringLiteral("DebitorKonto"));
    b.KreditorKonto_Nr = q.toInt(QStringLiteral("KreditorKonto_Nr"));
    b.KreditorKonto = q.text(QStringLiteral("KreditorKonto"));
    b.GewaehrteSkonti_Nr = q.toInt(QStringLiteral("GewaehrteSkonti_Nr"));
    b.GewaehrteSkonti = q.text(QStringLiteral("GewaehrteSkonti"));
    b.ErhalteneSkonti_Nr = q.toInt(QStringLiteral("ErhalteneSkonti_Nr"));
    b.ErhalteneSkonti = q.text(QStringLiteral("ErhalteneSkonti"));
    b.KGewinnKonto_Nr = q.toInt(QStringLiteral("KGewinnKonto_Nr"));
    b.KGewinnKonto = q.text(QStringLiteral("KGewinnKonto"));
    b.KVerlustKonto_Nr = q.toInt(QStringLiteral("KVerlustKonto_Nr"));
    b.KVerlustKonto = q.text(QStringLiteral("KVerlustKonto"));
    b.VersteuerTyp = q.toInt(QStringLiteral("VersteuerTyp"));
    // A null tax number is stored as the text "0".
    b.Steuernummer = q.isNull(QStringLiteral("Steuernummer")) ? QStringLiteral("0") : q.text(QStringLiteral("Steuernummer"));
    b.Verzugszins = q.real(QStringLiteral("Verzugszins"));
    b.MahnTage2 = q.toInt(QStringLiteral("MahnTage2"));
    // These flags are true only for the stored value 1; any other value gives false.
    b.Big = q.integer(QStringLiteral("Big")) == 1;
    b.BigDlg = q.integer(QStringLiteral("BigDlg")) == 1;
    b.AutoBelegNr = q.integer(QStringLiteral("AutoBelegNr")) == 1;
    b.Mahnungen[1].Mahnkosten = q.money(QStringLiteral("Mahnkosten1"));
    b.Mahnungen[2].Mahnkosten = q.money(QStringLiteral("Mahnkosten2"));
    b.Mahnungen[3].Mahnkosten = q.money(QStringLiteral("Mahnkosten3"));
    return FontSizes{FontSizeFor(b.Big, dpi), FontSizeFor(b.BigDlg, dpi)};
}

// ------------------------------------------------------------------ close

void sbCloseClick(AppContext& app, BooksWindow& form, const BooksHooks& hooks)
{
    // The caption is reset even when no books are shown.
    form.setCaption(app.AppTitle);
    // Whether books are shown is read from the ribbon itself.
    if (!form.tabsVisible())
        return;
    form.DisableRibbon();
    if (app.BooksConnected) {
        if (app.UniDBConnection1.isOpen()) {
            // Books on a read-only medium or locked by another program cannot take
            // the balances; the user hears it once and the close still completes.
            try {
                app.dm().QryUpdateSaldoP();
                app.dm().QryUpdateSaldoM();
            } catch (const DbError& e) {
                message(app, QStringLiteral("The balances of the books could not be saved: %1.").arg(ErrorReason(e)));
            }
        }
        // The chart cache is released before the connections are closed.
        FreeChartCache(app);
        if (hooks.resetSelChange)
            hooks.resetSelChange();
        app.UniDBConnection1.close();
        app.UniDBConnection2.close();
    }
    // The flags are cleared whether or not books were connected.
    app.BooksCreated = false;
    app.BooksOpened = false;
    app.BooksConnected = false;
    form.showPage(QStringLiteral("Logo"));
}

// ------------------------------------------------------------------ new

void KPInKonto(AppContext& app)
{
    Connection& db = app.UniDBConnection1;
    // An unknown KontenPlan_ID is refused before the transaction begins, so nothing is written.
    const QString table = chartTable(app.AktBuchhaltung.KontenPlan_ID);
    if (table.isEmpty())
        throw DbError(QStringLiteral("no chart template with id %1").arg(app.AktBuchhaltung.KontenPlan_ID));

    // The chart and its budget rows appear together or not at all.
    Transaction tx(db);
    {
        // Copied by name from the chart table into KONTO; the source's MwSt column goes into
        // MwSt_Satz.
        static const char* const columns[] = {"Spalten_Nr",   "Spalten_Name", "StructA_Nr", "StructA_Name", "StructAB_Nr",
                                              "StructAB_Name", "Konto_Nr",     "Name",       "Kurs_Konto",   "MwSt_Konto",
                                              "Kategorie",     "FremdWaehrung", "Kennzahl"};
        QStringList cols, params;
        // Column and parameter lists come from the same array, so their order always matches.
        for (const char* c : columns) {
            cols << QString::fromLatin1(c);
            params << QLatin1Char(':') + QString::fromLatin1(c);
        }
        Query ins(db, QStringLiteral("INSERT INTO KONTO (%1, MwSt_Satz) VALUES (%2, :MwSt)")
                          .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        // The table name comes from chartTable, never from stored data.
        Query src(db, QStringLiteral("SELECT * FROM %1 ORDER BY Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr").arg(table));
        while (src.next()) {
            ins.reset();
            for (const char* c : columns)
                ins.bind(QString::fromLatin1(c), src.value(QString::fromLatin1(c)));
            ins.bind(QStringLiteral("MwSt"), src.value(QStringLiteral("MwSt")));
            ins.exec();
        }
    }

    // Every account tableAccount returns gets budget rows for each month of Von to Bis, the
    // template's accounts as well as the chart's.
    const auto months = BudgetMonths(app.AktBuchhaltung.Von, app.AktBuchhaltung.Bis);
    std::vector<int> accounts;
    {
        Query acc = app.dm().tableAccount.open(db);
        while (acc.next())
            accounts.push_back(acc.toInt(QStringLiteral("Konto_Nr")));
    }
    BudgetRowWriter budgets(db);
    for (int account : accounts)
        budgets.write(account, months);
    tx.commit();
}

void RemoveNewBooksLeftovers(const QString& temp)
{
    // The journal goes first, then the file; QFile::remove just returns false for a file that is
    // not there.
    QFile::remove(temp + QStringLiteral("-journal"));
    QFile::remove(temp);
}

void SyncFolder(const QString& folder)
{
    // Syncing the folder puts a rename inside it on disk; a folder that cannot be opened is
    // skipped without a message.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Returns an empty string on success, else the message to show.
QString CopyTemplateForNewBooks(AppContext& app, const QString& name)
{
    if (const QString problem = BooksNameProblem(app, name); !problem.isEmpty())
        return problem;
    // A template the user has booked in would hand its data to every new set of books.
    if (const QString problem = TemplateProblem(app.paths.templatePath()); !problem.isEmpty())
        return problem;
    const QString temp = NewBooksTempPath(BooksFilePath(app, name));
    // The data folder is created when missing, before the copy is made.
    QDir().mkpath(app.paths.dataDir());
    // Leftovers of an earlier interrupted New are removed first, so the copy starts a fresh file.
    RemoveNewBooksLeftovers(temp);
    if (!CopyFile(app.paths.templatePath(), temp))
        return QStringLiteral("File not found: BTemplate.db");
    return QString();
}

bool Neu1Click(AppContext& app, BooksWindow& form, const BooksHooks& hooks)
{
    sbCloseClick(app, form, hooks);

    std::optional<QString> answer = app.ui->InputBox(QStringLiteral("New accounting"), QStringLiteral("Name"), QString());
    // Cancelling or entering only spaces ends New without a message.
    if (!answer || answer->trimmed().isEmpty())
        return false;
    // The name becomes a file in the data folder: it must not leave the folder or
    // replace existing books or the template.
    if (const QString problem = CopyTemplateForNewBooks(app, *answer); !problem.isEmpty()) {
        message(app, problem);
        return false;
    }
    // Both paths come from the untrimmed answer; BooksFilePath trims it.
    const QString path = BooksFilePath(app, *answer);
    const QString temp = NewBooksTempPath(path);

    // Until the books row and the chart are committed the books live under the
    // temporary name; whatever stops New before then leaves no "<name>.db".
    app.AktBuchhaltung.DBPath = temp;
    app.UniDBConnection1.close();
    app.UniDBConnection1.open(temp);
    form.setCaption(app.AppTitle + QStringLiteral(" - ") + path);

    // Closes through sbCloseClick, then removes the temporary file and clears DBPath so nothing
    // points at the removed file.
    auto abandon = [&] {
        sbCloseClick(app, form, hooks);
        app.UniDBConnection1.close();
        app.AktBuchhaltung.DBPath.clear();
        RemoveNewBooksLeftovers(temp);
    };

    // The dialog hook must clear this flag for New to go on; without a hook, New is always
    // abandoned.
    app.NewBooksCancelled = true;
    if (hooks.showNewBooksDialog)
        hooks.showNewBooksDialog(app, form);
    if (app.NewBooksCancelled) {
        abandon();
        return false;
    }

    try {
        KPInKonto(app);
    } catch (const DbError& e) {
        abandon();
        form.setCaption(app.AppTitle);
        message(app, QStringLiteral("The new books could not be created: %1.").arg(ErrorReason(e)));
        return false;
    }
    // The connection is closed before the file is renamed.
    app.UniDBConnection1.close();
    // The final name is checked again right before the rename, since it may have appeared while
    // the dialog was open; a link there or a failed rename gets the same message.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink() || !QFile::rename(temp, path)) {
        RemoveNewBooksLeftovers(temp);
        form.setCaption(app.AppTitle);
        app.AktBuchhaltung.DBPath.clear();
        message(app, QStringLiteral("Books named \"%1\" already exist. Please choose another name.").arg(answer->trimmed()));
        return false;
    }
    // The rename is made durable before the books are reopened under their final name.
    SyncFolder(app.paths.dataDir());
    app.AktBuchhaltung.DBPath = path;
    app.UniDBConnection1.open(path);

    // The new row stores A = 1, but memory starts with 0 until the books are reopened.
    app.AktBuchhaltung.AutoBelegNr = true;
    app.AktBuchhaltung.A = 0;
    app.AktBuchhaltung.B = 0;
    if (app.AktBuchhaltung.VersteuerTyp == 0)
        setCurrencyCaptions(app, form, true);
    app.BooksCreated = true;
    app.BooksConnected = true;
    app.ImportMode = false;
    // Entry mode 0 matches the B = 0 just set.
    form.ApplyEntryMode(0);
    form.EnableRibbon();

    app.dm().Konto.clearFilter();
    LoadInCS(app);
    LoadInEroeffnungList(app);
    return true;
}

// ------------------------------------------------------------------ open

bool SpeedButton_Open_Click(AppContext& app, BooksWindow& form, const BooksHooks& hooks)
{
    sbCloseClick(app, form, hooks);

    std::optional<QString> file = app.ui->OpenFile(QStringLiteral("Open accounting"), app.paths.dataDir(),
                                                   QStringLiteral("Merovanta database (*.db)"));
    if (!file || file->isEmpty())
        return false;
    // The absolute path is stored so that later comparisons and the caption use one spelling.
    const QString path = QFileInfo(*file).absoluteFilePath();
    // Only the Books kind opens; every other kind gets its own message and nothing changes.
    if (const BooksFileCheck check = CheckBooksFile(path, app.paths.templatePath()); check.kind != BooksFileCheck::Books) {
        message(app, BooksFileMessage(path, check));
        return false;
    }

    app.AktBuchhaltung.DBPath = path;
    // A fresh data module: no order or filter of the previous books carries over.
    app.dm().resetState();
    // The flags are set before loading, so the catch below has to clear them again.
    app.BooksOpened = true;
    app.BooksConnected = true;

    try {
        app.UniDBConnection1.close();
        app.UniDBConnection1.open(path);
        // Books that cannot be written open without an index they lack: it only makes reading faster.
        (void)CreateMissingIndexes(app.UniDBConnection1, hooks.preparingBooks);
        form.setCaption(app.AppTitle + QStringLiteral(" - ") + path);

        ReadReminderTexts(app);
        const FontSizes fonts = LoadBooksRow(app, form, hooks.dpi);
        if (hooks.applyFontSizes)
            hooks.applyFontSizes(fonts.grid, fonts.editor);

        LoadInCS(app);
        LoadInEroeffnungList(app);
        app.ImportMode = false;

        // Here the amount label is always set, and the VAT-code captions only for VAT method 0.
        setCurrencyCaptions(app, form, true);
        if (app.AktBuchhaltung.VersteuerTyp == 0)
            form.setControlVisible(QStringLiteral("dgBuchungenDBTableView1MwSt_Code"), true);

        if (hooks.SetStatiOP)
            hooks.SetStatiOP(app);
    } catch (const DbError& e) {
        // Damage the check could not see (a row that cannot be read): the books
        // are closed again instead of standing open with no pages.
        qWarning("opening %s failed: %s", qUtf8Printable(path), qUtf8Printable(ErrorReason(e)));
        FreeChartCache(app);
        app.UniDBConnection1.close();
        app.UniDBConnection2.close();
        app.BooksOpened = false;
        app.BooksConnected = false;
        form.setCaption(app.AppTitle);
        // A busy error gets the in-use message; any other gets the damaged message.
        message(app, e.isBusy() ? BooksFileMessage(path, {BooksFileCheck::InUse, {}}) : DamagedBooksMessage(path));
        return false;
    }

    // Example: KontenPlan_ID 3 looks for "Bookings.ini3" in the root folder.
    const QString layout = app.paths.inRoot(QStringLiteral("Bookings.ini") + QString::number(app.AktBuchhaltung.KontenPlan_ID));
    if (QFileInfo::exists(layout) && hooks.restoreLayouts)
        hooks.restoreLayouts(app.AktBuchhaltung.KontenPlan_ID);

    // The ribbon is enabled only after every step above has succeeded.
    form.EnableRibbon();
    return true;
}
