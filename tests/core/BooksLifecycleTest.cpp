/*
 * Exercises the lifecycle of a set of books end to end: creating one through the New dialog,
 * opening an existing file, and closing it, all against the global AppContext returned by App()
 * and the scripted TestEnv. A test queues answers for the name prompt and the file picker in
 * env.ui, then calls the window handlers Neu1Click, SpeedButton_Open_Click or sbCloseClick, and
 * checks the database file, the in-memory TAktBuchhaltung, the flags, the account cache and the
 * window controls. BooksHooks lets a test inject the New dialog, the screen DPI and callbacks, and
 * count how often each one runs.
 */
#include "books/BooksLifecycle.h"
#include "books/BudgetMonths.h"
#include "books/ChartCache.h"
#include "books/Countries.h"
#include "books/NewBooksForm.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "data/FileCopy.h"
#include "support/TestBooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// Runs a single-value query and widens the result to int64, so every count, sum or single-column
// check below is one integer comparison.
std::int64_t count(Connection& db, const QString& sql)
{
    return db.scalar(sql).toVariant().toLongLong();
}

// Lists only the plain files in the data folder, sorted by name; tests compare this list before
// and after a refused action to prove no file was created or removed.
QStringList dataFiles(const TestEnv& env) { return QDir(env.paths.dataDir()).entryList(QDir::Files, QDir::Name); }

// Fills the new-books model with a valid entry; `change` adjusts it before Save.
void fillValid(NewBooksForm& f)
{
    // Every value here passes the dialog's field and date checks, and the period spans exactly one
    // calendar year, so each refusal case below changes just one thing from a valid baseline.
    f.eFirma = QStringLiteral("Muster AG");
    f.eStrasse = QStringLiteral("Hauptgasse 3");
    f.ePLZ = QStringLiteral("3000");
    f.eOrt = QStringLiteral("Bern");
    f.selectKontenPlan(1);
    f.selectLand(QStringLiteral("CH"));
    f.selectBasisWaehrung(QStringLiteral("CHF"));
    f.cxDateEdit1 = QDate(2026, 1, 1);
    f.cxDateEdit2 = QDate(2026, 12, 31);
}

// Runs New with the dialog model filled by fillValid and then `change`.
bool runNew(TestEnv& env, const QString& name, const std::function<void(NewBooksForm&)>& change = {})
{
    BooksHooks hooks;
    hooks.showNewBooksDialog = [&](AppContext& app, BooksWindow& form) {
        // FormShow runs before fillValid because it empties the fields and sets the pickers to -1,
        // which would otherwise wipe the filled values.
        NewBooksForm f(app, form);
        f.FormShow();
        fillValid(f);
        if (change)
            change(f);
        f.bSaveClick();
    };
    // Queued as the answer to the name prompt that Neu1Click shows before the dialog hook runs.
    env.ui.inputAnswers.push_back(name);
    return Neu1Click(App(), env.form, hooks);
}

bool runOpen(TestEnv& env, const QString& path, const BooksHooks& hooks = {})
{
    // Queued as the answer to the file picker; a std::nullopt entry instead acts as a cancelled
    // picker.
    env.ui.fileAnswers.push_back(path);
    return SpeedButton_Open_Click(App(), env.form, hooks);
}

void expectClosed(TestEnv& env)
{
    // The full closed state: both connections shut, none of the three books flags set, no account
    // cache, the ribbon tabs hidden, the new-period command disabled and the caption reset to the
    // bare application title.
    AppContext& app = App();
    EXPECT_FALSE(app.UniDBConnection1.isOpen());
    EXPECT_FALSE(app.UniDBConnection2.isOpen());
    EXPECT_FALSE(app.BooksCreated);
    EXPECT_FALSE(app.BooksOpened);
    EXPECT_FALSE(app.BooksConnected);
    EXPECT_EQ(app.cache(), nullptr);
    EXPECT_FALSE(env.form.tabsVisible());
    EXPECT_FALSE(env.form.isEnabled(QStringLiteral("ribbonNewPeriod")));
    EXPECT_EQ(env.form.caption(), app.AppTitle);
}
}  // namespace

// ------------------------------------------------------------------ New

TEST(BooksNew, StoresTheSingleBooksRowWithItsConstants)
{
    TestEnv env;
    // Set so the caption check further down can assert the "title - path" form.
    App().AppTitle = QStringLiteral("Merovant 2026");
    ASSERT_TRUE(runNew(env, QStringLiteral("Firma2026"), [](NewBooksForm& f) {
        f.eUSt = QStringLiteral("CHE-123.456.789");
        f.selectZweiteWaehrung(QStringLiteral("EUR"));
        // Runs after fillValid, so it overrides the CH set there; the row must then hold DE.
        f.selectLand(QStringLiteral("DE"));
        f.rgColors = 2;  // DarkGray
    }));
    // The name from the prompt becomes "<name>.db" inside the data folder.
    const QString path = env.paths.inData(QStringLiteral("Firma2026.db"));
    AppContext& app = App();
    EXPECT_EQ(app.AktBuchhaltung.DBPath, path);

    Connection db;
    db.open(path, Connection::Mode::ReadOnly);
    // New must insert exactly one BUCHHALTUNG row; Open refuses files with none or with two.
    ASSERT_EQ(count(db, QStringLiteral("SELECT count(*) FROM BUCHHALTUNG")), 1);
    Query row(db, QStringLiteral("SELECT * FROM BUCHHALTUNG"));
    ASSERT_TRUE(row.next());
    // Compared as strings, so integers, the 0.0 rate and ISO date text all match the stored values
    // however SQLite typed them; the account numbers and names come from chart template 1.
    const std::pair<const char*, QVariant> expected[] = {
        {"Firma", "Muster AG"}, {"Bezeichnung", "e"}, {"BH_Typ", "Small and medium-sized companies (KMU)"},
        {"KontenPlan_ID", 1}, {"BasisWaehrung", "CHF"}, {"ZweitWaehrung", "EUR"}, {"Von", "2026-01-01"},
        {"Bis", "2026-12-31"}, {"DebitorKonto_Nr", 1100}, {"DebitorKonto", "Trade receivables"},
        {"KreditorKonto_Nr", 2000}, {"KreditorKonto", "Trade payables"}, {"GewaehrteSkonti_Nr", 3800},
        {"GewaehrteSkonti", "Cash discounts granted"}, {"ErhalteneSkonti_Nr", 4900},
        {"ErhalteneSkonti", "Cash discounts received"}, {"KGewinnKonto_Nr", 6952}, {"KGewinnKonto", "Exchange gains"},
        {"KVerlustKonto_Nr", 6942}, {"KVerlustKonto", "Exchange losses"}, {"Strasse", "Hauptgasse 3"}, {"PLZ", "3000"},
        {"Ort", "Bern"}, {"Land", "DE"}, {"Steuernummer", "CHE-123.456.789"}, {"Status", "Current"},
        {"SperrDatum", "e"}, {"VersteuerTyp", 0}, {"SollVersteuerung", 1}, {"MahnTage2", 15}, {"Mahnkosten1", 0},
        {"Mahnkosten2", 0}, {"Mahnkosten3", 0}, {"ERFilterTitle", "e"}, {"MwStTitle", "e"}, {"DiffBetrag", 0},
        {"Datum_Eroeff", "1899-12-30"}, {"Verzugszins", 0.0}, {"A", 1}, {"B", 0}, {"Rechnungs_Nr", 0},
        {"ChangedContoStart", 0}, {"Passwort", 0}, {"AutoBelegNr", 1}, {"Enter", 1}, {"EMail", "not setted"},
        {"RIBBON", "DarkGray"}, {"SKIN", "Gray"},
    };
    // The column name is streamed on failure so a mismatch names the column.
    for (const auto& [column, value] : expected)
        EXPECT_EQ(row.value(QString::fromLatin1(column)).toVariant().toString(), value.toString()) << column;

    // Memory: A 0 although the row stores 1; the colour scheme applied.
    const TAktBuchhaltung& b = app.AktBuchhaltung;
    EXPECT_EQ(b.A, 0);
    EXPECT_EQ(b.B, 0);
    EXPECT_TRUE(b.AutoBelegNr);
    EXPECT_EQ(b.Firma, QStringLiteral("Muster AG"));
    EXPECT_EQ(b.Bezeichnung, QStringLiteral("e"));
    EXPECT_EQ(b.BasisWaehrung, QStringLiteral("CHF"));
    EXPECT_EQ(b.Steuernummer, QStringLiteral("CHE-123.456.789"));
    EXPECT_EQ(b.KontenPlan_ID, 1);
    EXPECT_EQ(b.Von, QDate(2026, 1, 1));
    // Mahnungen is indexed from 1 to 3 here; the texts are loaded during New, not read from the
    // row.
    EXPECT_TRUE(b.Mahnungen[1].Text.startsWith(QStringLiteral("Payment reminder")));
    EXPECT_TRUE(b.Mahnungen[3].Text.startsWith(QStringLiteral("Final reminder")));
    EXPECT_EQ(app.AktSkinColor, QStringLiteral("Gray"));
    EXPECT_EQ(env.form.ribbonScheme(), QStringLiteral("DarkGray"));
    // After New only BooksCreated is set; BooksOpened stays false until a file goes through Open.
    EXPECT_TRUE(app.BooksCreated);
    EXPECT_TRUE(app.BooksConnected);
    EXPECT_FALSE(app.BooksOpened);
    EXPECT_FALSE(app.NewBooksCancelled);
    EXPECT_FALSE(app.UniDBConnection2.isOpen());

    // The window: ribbon on, standard entry mode, captions with the base currency.
    EXPECT_TRUE(env.form.tabsVisible());
    EXPECT_TRUE(env.form.isEnabled(QStringLiteral("ribbonBookingEntry")));
    EXPECT_TRUE(env.form.isVisible(QStringLiteral("ribbonBookingEntry")));
    EXPECT_FALSE(env.form.isVisible(QStringLiteral("ribbonAdvancedEntry")));
    EXPECT_TRUE(env.form.controlEnabled(QStringLiteral("b1Buchung"), false));
    EXPECT_FALSE(env.form.controlEnabled(QStringLiteral("bAdvanced"), true));
    // The caption joins the title set above and the full path of the new file.
    EXPECT_EQ(env.form.caption(), QStringLiteral("Merovant 2026 - ") + path);
    // The amount and balance column captions all carry the base currency code CHF chosen in the
    // dialog.
    EXPECT_EQ(env.form.controlCaption(QStringLiteral("lBasisBetrag")), QStringLiteral("Amount CHF"));
    EXPECT_EQ(env.form.controlCaption(QStringLiteral("dgBuchungenDBTableView1BasisBetrag")), QStringLiteral("Amount CHF"));
    for (const char* c : {"cxGridBilanzADBTableView1SALDO", "cxGridDBTableView1Saldo", "cxGridDBTableView1SummeBasisMonat"})
        EXPECT_EQ(env.form.controlCaption(QString::fromLatin1(c)), QStringLiteral("Balance CHF")) << c;
    EXPECT_TRUE(env.form.controlEnabled(QStringLiteral("BuchungsErfassung.cbMwSt"), false));

    // New leaves a built account cache; Eroeffnung_KList holds three entries for chart 1.
    ASSERT_NE(app.cache(), nullptr);
    EXPECT_TRUE(app.cache()->EroeffnungBuilt);
    EXPECT_EQ(app.cache()->Eroeffnung_KList.size(), 3u);
}

TEST(BooksNew, ChartIsTheChosenTemplateAndBudgetsCoverExpenseAccounts)
{
    // Columns that KONTO shares with every chart template table; KONTO's MwSt_Satz is paired with
    // the template's MwSt below.
    const QString cols = QStringLiteral("Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, StructAB_Nr, StructAB_Name, Konto_Nr, "
                                        "Name, Kurs_Konto, MwSt_Konto, Kategorie, FremdWaehrung, Kennzahl");
    const std::pair<int, const char*> templates[] = {{1, "KR_KMU"}, {3, "KR_EinzelU"}, {5, "KR_Ver"}};
    // Templates 1, 3 and 5 are each copied into fresh books, and KONTO must equal the chosen
    // table.
    for (const auto& [id, table] : templates) {
        TestEnv env;
        env.createBooks(QStringLiteral("Chart%1").arg(id), id);
        Connection& db = App().UniDBConnection1;
        const QString t = QString::fromLatin1(table);
        const QString konto = QStringLiteral("SELECT %1, MwSt_Satz FROM KONTO").arg(cols);
        const QString chart = QStringLiteral("SELECT %1, MwSt FROM %2").arg(cols, t);
        // The row counts catch duplicates, which the two set-based EXCEPT checks after it would
        // ignore.
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM KONTO")), count(db, QStringLiteral("SELECT count(*) FROM ") + t)) << table;
        // Both directions of EXCEPT must be empty: no KONTO row lacks a template row and no
        // template row is missing from KONTO.
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM (%1 EXCEPT %2)").arg(konto, chart)), 0) << table;
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM (%1 EXCEPT %2)").arg(chart, konto)), 0) << table;
        // Rows in template order.
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM KONTO k JOIN (SELECT Konto_Nr, row_number() OVER "
                                           "(ORDER BY Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr) AS n FROM %1) c "
                                           "ON c.Konto_Nr = k.Konto_Nr WHERE c.n <> k.rowid").arg(t)), 0) << table;
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT Kennzahl FROM KONTO WHERE Konto_Nr = 6952")).toVariant().toString(), QStringLiteral("WKGewinn"));
        // Twelve budget rows per expense account, none for other columns.
        const auto expenses = count(db, QStringLiteral("SELECT count(*) FROM KONTO WHERE Spalten_Nr = 3"));
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM BUDGET")), 12 * expenses) << table;
        // No budget row may point at an account outside column 3.
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM BUDGET b JOIN KONTO k ON k.Konto_Nr = b.ACCOUNT_ID WHERE k.Spalten_Nr <> 3")), 0);
        // The cache's expense list holds one entry per column-3 account.
        EXPECT_EQ(App().cache()->Aufwand_KList.size(), std::size_t(expenses));
    }
}

TEST(BooksNew, BudgetRowsFollowThePeriodMonths)
{
    // rowsFirstYear and rowsSecondYear are months per account in the start year and the following
    // year. For 2026-03-01 to 2027-02-28: March to December gives 10 rows in 2026, January and
    // February give 2 in 2027.
    struct Case {
        QDate Von, Bis;
        int rowsFirstYear, rowsSecondYear;
        const char* firstMonth;
        const char* lastMonth;
    } cases[] = {
        {{2026, 1, 1}, {2026, 12, 31}, 12, 0, "January", "December"},
        {{2026, 3, 1}, {2027, 2, 28}, 10, 2, "March", "February"},
        {{2026, 7, 15}, {2026, 7, 20}, 1, 0, "July", "July"},
        {{2026, 12, 1}, {2027, 11, 30}, 1, 11, "December", "November"},
    };
    for (const Case& c : cases) {
        TestEnv env;
        env.createBooks(QStringLiteral("Budget"), 1, c.Von, c.Bis);
        Connection& db = App().UniDBConnection1;
        const int y = c.Von.year();
        const auto expenses = count(db, QStringLiteral("SELECT count(*) FROM KONTO WHERE Spalten_Nr = 3"));
        // Each month yields one row for every expense account, so the expected count is months
        // times accounts.
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM BUDGET WHERE YEAR = %1").arg(y)), c.rowsFirstYear * expenses) << c.firstMonth;
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM BUDGET WHERE YEAR = %1").arg(y + 1)), c.rowsSecondYear * expenses);
        // New writes budget rows only as placeholders: both amounts are zero.
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM BUDGET WHERE BUDGET <> 0 OR VALUE <> 0")), 0);
        // Keys from the sequence, one after the other.
        EXPECT_EQ(count(db, QStringLiteral("SELECT max(ID) - min(ID) + 1 - count(*) FROM BUDGET")), 0);
        EXPECT_EQ(count(db, QStringLiteral("SELECT min(ID) FROM BUDGET")), 1);

        const auto months = BudgetMonths(c.Von, c.Bis);
        ASSERT_FALSE(months.empty());
        EXPECT_EQ(months.front(), std::make_pair(y, QString::fromLatin1(c.firstMonth)));
        EXPECT_EQ(months.back().second, QString::fromLatin1(c.lastMonth));
        // The first account's rows in table order carry the months in calendar order.
        Query q(db, QStringLiteral("SELECT YEAR, MONTH FROM BUDGET WHERE ACCOUNT_ID = (SELECT ACCOUNT_ID FROM BUDGET WHERE ID = 1) ORDER BY ID"));
        std::vector<std::pair<int, QString>> stored;
        while (q.next())
            stored.emplace_back(q.toInt(QStringLiteral("YEAR")), q.text(QStringLiteral("MONTH")));
        EXPECT_EQ(stored, months);
    }
    // An invalid start date yields no months at all.
    EXPECT_TRUE(BudgetMonths(QDate(), QDate(2026, 1, 1)).empty());
}

TEST(BooksNew, ChartAndBudgetsAreStoredTogetherOrNotAtAll)
{
    for (int id : {1, 2}) {
        TestEnv env;
        AppContext& app = App();
        // Only the template copy is opened; KPInKonto is called directly without the dialog.
        app.UniDBConnection1.open(env.copyTemplate(QStringLiteral("Atomic")));
        app.AktBuchhaltung.KontenPlan_ID = id;  // 2 has no chart table
        app.AktBuchhaltung.Von = QDate(2026, 1, 1);
        app.AktBuchhaltung.Bis = QDate(2026, 12, 31);
        // The budget rows cannot be written: the chart copied before must go too.
        app.UniDBConnection1.exec(QStringLiteral("DROP TABLE BUDGET"));
        EXPECT_THROW(KPInKonto(app), DbError) << id;
        EXPECT_EQ(count(app.UniDBConnection1, QStringLiteral("SELECT count(*) FROM KONTO")), 0) << id;
    }
}

TEST(BooksNew, DialogRefusesIncompleteOrInconsistentEntries)
{
    using Change = std::function<void(NewBooksForm&)>;
    // The three refusal texts; the first two are date checks, the third a currency check.
    const QString endDate = QStringLiteral("The end date must be greater than the start date!");
    const QString endYear = QStringLiteral("The end year must be a maximum of one year longer than the beginning year!");
    const QString differ = QStringLiteral("Base and second currency must differ!");
    struct Case {
        const char* what;
        Change change;
        QStringList missing;
        QString message;
    } cases[] = {
        {"no company", [](NewBooksForm& f) { f.eFirma.clear(); }, {"eFirma"}, {}},
        {"blank street", [](NewBooksForm& f) { f.eStrasse = QStringLiteral("   "); }, {"eStrasse"}, {}},
        {"no post code, city", [](NewBooksForm& f) { f.ePLZ.clear(); f.eOrt = QStringLiteral(" "); }, {"ePLZ", "eOrt"}, {}},
        {"no template", [](NewBooksForm& f) { f.cbKontenPlan = -1; }, {"cbKontenPlan"}, {}},
        {"no dates", [](NewBooksForm& f) { f.cxDateEdit1 = QDate(); f.cxDateEdit2 = QDate(); }, {"cxDateEdit1", "cxDateEdit2"}, {}},
        {"no country", [](NewBooksForm& f) { f.cbLand = -1; }, {"cbLand"}, {}},
        {"no base currency", [](NewBooksForm& f) { f.cbBasisWaehrung = -1; }, {"cbBasisWaehrung"}, {}},
        {"end equals start", [](NewBooksForm& f) { f.cxDateEdit2 = f.cxDateEdit1; }, {}, endDate},
        {"end before start", [](NewBooksForm& f) { f.cxDateEdit2 = QDate(2025, 12, 31); }, {}, endDate},
        {"two years", [](NewBooksForm& f) { f.cxDateEdit2 = QDate(2028, 1, 1); }, {}, endYear},
        {"same currencies", [](NewBooksForm& f) { f.selectZweiteWaehrung(QStringLiteral("CHF")); }, {}, differ},
        // The colour scheme cannot be stored after the row was inserted: the row goes too,
        // or a second Save would leave two books rows.
        {"colour not stored",
         [](NewBooksForm& f) {
             // The trigger lets the row insert through but aborts the later update that stores the
             // DarkGray scheme, so Save fails midway and must also remove the row it inserted.
             App().UniDBConnection1.exec(QStringLiteral("CREATE TRIGGER NoDark BEFORE UPDATE OF RIBBON ON BUCHHALTUNG "
                                                        "WHEN NEW.RIBBON = 'DarkGray' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
             f.rgColors = 2;
         },
         {}, QStringLiteral("DB Error!")},
    };
    for (const Case& c : cases) {
        TestEnv env;
        AppContext& app = App();
        app.UniDBConnection1.open(env.copyTemplate(QStringLiteral("Dlg")));
        NewBooksForm f(app, env.form);
        f.FormShow();
        fillValid(f);
        c.change(f);
        // A marker: if it survives Save, the reminder texts were never read.
        app.AktBuchhaltung.Mahnungen[1].Text = QStringLiteral("stale");
        const NewBooksForm::SaveResult r = f.bSaveClick();
        // The reminder texts are read once the entries pass the field and date checks.
        const bool textsRead = c.missing.isEmpty() && c.message != endDate && c.message != endYear;
        EXPECT_EQ(app.AktBuchhaltung.Mahnungen[1].Text == QStringLiteral("stale"), !textsRead) << c.what;
        EXPECT_FALSE(r.saved) << c.what;
        QStringList missing;
        for (const auto& [name, m] : r.missing)
            if (m)
                missing << name;
        missing.sort();
        QStringList expected = c.missing;
        expected.sort();
        EXPECT_EQ(missing, expected) << c.what;
        // r.missing holds an entry for every required field, true for the empty ones, so each
        // field is either marked or reset.
        EXPECT_EQ(int(r.missing.size()), NewBooksForm::RequiredFields().size()) << c.what;  // every required field coloured or white
        // WithoutReasons strips any appended detail so only the main message text is compared.
        EXPECT_EQ(WithoutReasons(env.ui.messages), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.what;
        EXPECT_EQ(env.ui.warnings, env.ui.messages) << c.what;  // refusals carry the warning sign
        // No refusal may leave a BUCHHALTUNG row behind, including the trigger case where the
        // insert had succeeded.
        EXPECT_EQ(count(app.UniDBConnection1, QStringLiteral("SELECT count(*) FROM BUCHHALTUNG")), 0) << c.what;
        // FormShow sets the cancelled flag, and a refused Save leaves it set.
        EXPECT_TRUE(app.NewBooksCancelled) << c.what;

        // The dialog stays open: put right, the same model saves once.
        fillValid(f);
        // fillValid never touches the second currency or colour, so these are reset by hand:
        // clearing the second currency undoes the "same currencies" case, and scheme 0 keeps the
        // DarkGray trigger from firing.
        f.cbZweiteWaehrung = -1;
        f.rgColors = 0;
        EXPECT_TRUE(f.bSaveClick().saved) << c.what;
        EXPECT_EQ(count(app.UniDBConnection1, QStringLiteral("SELECT count(*) FROM BUCHHALTUNG")), 1) << c.what;
        // A successful Save clears the cancelled flag that FormShow set.
        EXPECT_FALSE(app.NewBooksCancelled);
    }
}

TEST(BooksNew, DialogShowListsTemplatesAndLoadsTheChosenAccounts)
{
    TestEnv env;
    AppContext& app = App();
    app.UniDBConnection1.open(env.copyTemplate(QStringLiteral("Show")));
    NewBooksForm f(app, env.form);
    // Leftover values that FormShow must clear.
    f.eFirma = QStringLiteral("left over");
    f.cbLand = 5;
    f.FormShow();
    // FormShow marks the dialog as cancelled until a Save succeeds.
    EXPECT_TRUE(app.NewBooksCancelled);
    EXPECT_TRUE(f.eFirma.isEmpty());
    EXPECT_EQ(f.cbLand, -1);
    EXPECT_EQ(f.cbBasisWaehrung, -1);
    // The template picker lists three charts; item 1 has ID 3 and item 2 has ID 5.
    ASSERT_EQ(f.cbKontenPlanItems.size(), 3u);
    EXPECT_EQ(f.cbKontenPlanItems[1].obj.KontenPlan_ID, 3);
    EXPECT_EQ(f.cbKontenPlanItems[1].text, QStringLiteral("Sole proprietors"));
    f.cbKontenPlan = 2;
    // Selecting a template loads its account numbers and names into AktBuchhaltung before any
    // Save.
    f.cbKontenPlanPropertiesClick();
    EXPECT_EQ(app.AktBuchhaltung.KontenPlan_ID, 5);
    EXPECT_EQ(app.AktBuchhaltung.KVerlustKonto_Nr, 6942);
    EXPECT_EQ(app.AktBuchhaltung.ErhalteneSkonti, QStringLiteral("Cash discounts received"));

    // Without a KONTENPLAN table the list stays empty and "DB Error!" shows.
    app.UniDBConnection1.exec(QStringLiteral("DROP TABLE KONTENPLAN"));
    // FormShow reads KONTENPLAN again each time it runs, so after the drop the list ends up empty
    // and the database error is shown.
    f.FormShow();
    EXPECT_TRUE(f.cbKontenPlanItems.empty());
    EXPECT_EQ(WithoutReasons(env.ui.messages), QStringList{QStringLiteral("DB Error!")});
}

TEST(BooksNew, PickerListsHoldTheFixedItems)
{
    const QStringList& currencies = CurrencyItems();
    const QStringList& countries = CountryItems();
    // Both picker lists are fixed in size: 162 currencies and 243 countries.
    ASSERT_EQ(currencies.size(), 162);
    ASSERT_EQ(countries.size(), 243);
    EXPECT_EQ(currencies[CurrencyIndex(QStringLiteral("CHF"))], QStringLiteral("CHF   Schweizer Franken"));
    EXPECT_EQ(currencies[CurrencyIndex(QStringLiteral("EUR"))], QStringLiteral("EUR   Eurozone"));
    EXPECT_EQ(currencies[CurrencyIndex(QStringLiteral("USD"))], QStringLiteral("USD   US-Dollar"));
    EXPECT_EQ(countries[CountryIndex(QStringLiteral("CH"))], QStringLiteral("CH Switzerland "));
    EXPECT_EQ(countries[CountryIndex(QStringLiteral("DE"))], QStringLiteral("DE Germany "));
    EXPECT_EQ(currencies.front().left(3), QStringLiteral("AED"));
    EXPECT_EQ(currencies.back().left(3), QStringLiteral("ZWD"));
    EXPECT_EQ(countries.front().left(2), QStringLiteral("AD"));
    EXPECT_EQ(countries.back().left(2), QStringLiteral("ZW"));
    // Currency items are a three-letter code followed by exactly three spaces, then the name.
    for (const QString& c : currencies)
        EXPECT_EQ(c.mid(3, 3), QStringLiteral("   ")) << c.toStdString();
    for (const QString& c : countries) {
        // Country items are a two-letter code, one space, the name, and exactly one trailing
        // space.
        EXPECT_EQ(c.at(2), QLatin1Char(' ')) << c.toStdString();
        EXPECT_TRUE(c.endsWith(QLatin1Char(' ')) && !c.endsWith(QStringLiteral("  "))) << c.toStdString();
    }
    // Codes unique, list in code order as the pickers show them.
    for (const QStringList* l : {&currencies, &countries}) {
        // Codes are three characters for currencies and two for countries; strictly ascending
        // codes also prove they are unique.
        const int n = l == &currencies ? 3 : 2;
        for (int i = 1; i < l->size(); ++i)
            EXPECT_LT((*l)[i - 1].left(n), (*l)[i].left(n));
    }
    // A code that is not in the list gives -1.
    EXPECT_EQ(CurrencyIndex(QStringLiteral("CH")), -1);
}

TEST(BooksNew, NameMustBeAPlainNewFileName)
{
    TestEnv env;
    env.createBooks(QStringLiteral("Taken"));
    const QString taken = env.paths.inData(QStringLiteral("Taken.db"));
    // A link in the data folder to the template must not let New overwrite it.
    ASSERT_TRUE(QFile::link(env.paths.templatePath(), env.paths.inData(QStringLiteral("Tpl.db"))));

    // The open books are named as such.
    EXPECT_EQ(BooksNameProblem(App(), QStringLiteral("Taken")), QStringLiteral("These books are open. Please choose another name."));
    // Closed so the loop sees "Taken" only as an existing file.
    sbCloseClick(App(), env.form);
    const QStringList before = dataFiles(env);
    // Raw bytes kept to prove below that no refused New wrote to the existing file.
    const QByteArray takenBytes = [&] { QFile f(taken); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    struct Case {
        QString name;
        bool message;
    } cases[] = {
        {"", false},        {"   ", false},    {"a/b", true},      {"../Escaped", true}, {"/tmp/abs", true},
        {".", true},        {"..", true},      {"a\\b", true},     {"tab\tname", true},  {QStringLiteral("bell") + QChar(7), true},
        {"Taken", true},    {" Taken ", true}, {"Tpl", true},
    };
    for (const Case& c : cases) {
        env.ui.messages.clear();
        env.ui.inputAnswers.push_back(c.name);
        EXPECT_FALSE(Neu1Click(App(), env.form, BooksHooks{})) << c.name.toStdString();
        EXPECT_EQ(env.ui.messages.size(), c.message ? 1 : 0) << c.name.toStdString();
        EXPECT_EQ(dataFiles(env), before) << c.name.toStdString();
        // No refused name may get as far as a modal dialog.
        EXPECT_TRUE(env.ui.modalNames.isEmpty());
    }
    EXPECT_EQ(BooksNameProblem(App(), QStringLiteral("Tpl")), QStringLiteral("The template cannot be replaced. Please choose another name."));
    EXPECT_EQ(BooksNameProblem(App(), QStringLiteral("Taken")), QStringLiteral("Books named \"Taken\" already exist. Please choose another name."));
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), takenBytes);
    // The template behind the link still has content after all refusals.
    EXPECT_TRUE(QFileInfo(env.paths.templatePath()).size() > 0);

    // Cancelled input and a trimmed name.
    env.ui.inputAnswers.push_back(std::nullopt);
    EXPECT_FALSE(Neu1Click(App(), env.form, BooksHooks{}));
    // Spaces around the name are trimmed, so the file is "Second.db".
    EXPECT_TRUE(runNew(env, QStringLiteral("  Second  ")));
    EXPECT_EQ(App().AktBuchhaltung.DBPath, env.paths.inData(QStringLiteral("Second.db")));
}

TEST(BooksNew, CancelledDialogLeavesNoFileAndNoBooksOpen)
{
    TestEnv env;
    const QString old = env.createBooks(QStringLiteral("Old"));
    BooksHooks hooks;
    // A Save refused for a missing field, then Cancel: New must still end without a file.
    hooks.showNewBooksDialog = [&](AppContext& app, BooksWindow& form) {
        NewBooksForm f(app, form);
        f.FormShow();
        fillValid(f);
        f.eFirma.clear();
        EXPECT_FALSE(f.bSaveClick().saved);  // a missing field first ...
        f.cxButton1Click();                  // ... then Cancel
    };
    env.ui.inputAnswers.push_back(QStringLiteral("Abandoned"));
    EXPECT_FALSE(Neu1Click(App(), env.form, hooks));
    EXPECT_FALSE(QFileInfo::exists(env.paths.inData(QStringLiteral("Abandoned.db"))));
    EXPECT_TRUE(QFileInfo::exists(old));
    // Old was open before this; after the cancelled New nothing is open, but Old.db stays on disk.
    expectClosed(env);
    EXPECT_EQ(dataFiles(env), QStringList{QStringLiteral("Old.db")});

    // No dialog at all counts as cancelled.
    env.ui.inputAnswers.push_back(QStringLiteral("NoDialog"));
    // BooksHooks{} has no dialog hook; New then fails and creates no file for the queued name.
    EXPECT_FALSE(Neu1Click(App(), env.form, BooksHooks{}));
    EXPECT_EQ(dataFiles(env), QStringList{QStringLiteral("Old.db")});
}

TEST(BooksNew, MissingTemplateIsReported)
{
    TestEnv env;
    // Removing the template makes New stop before any file is written to the data folder.
    ASSERT_TRUE(QFile::remove(env.paths.templatePath()));
    env.ui.inputAnswers.push_back(QStringLiteral("Nothing"));
    EXPECT_FALSE(Neu1Click(App(), env.form, BooksHooks{}));
    EXPECT_EQ(env.ui.messages, QStringList{QStringLiteral("File not found: BTemplate.db")});
    EXPECT_TRUE(dataFiles(env).isEmpty());
}

// ------------------------------------------------------------------ Open

TEST(BooksOpen, LoadsTheBooksStateAndTheWindow)
{
    TestEnv env;
    App().AppTitle = QStringLiteral("Merovant");
    const QString path = env.createBooks(QStringLiteral("Shop"));
    // Right after New the report depth A is 0.
    EXPECT_EQ(App().AktBuchhaltung.A, 0);
    // These values differ from what New stores, so each one shows that Open read it from the row;
    // Steuernummer NULL checks the "0" fallback.
    App().UniDBConnection1.execScript(QStringLiteral(
        "UPDATE BUCHHALTUNG SET B = 1, RIBBON = 'Office2010Silver', SKIN = 'Light', Big = 1, BigDlg = 0, Steuernummer = NULL, "
        "Verzugszins = 5.5, MahnTage2 = 20, Mahnkosten2 = 50000, Datum_Eroeff = '2025-12-31', AutoBelegNr = 0"));
    // Closed so the Open below starts from the closed state and reads the file afresh.
    sbCloseClick(App(), env.form);
    // A filter Open must clear on the bookings dataset.
    App().dm().Buchung.setFilter(QStringLiteral("1 = 0"));

    std::vector<std::pair<std::optional<int>, std::optional<int>>> fonts;
    int dunning = 0, layouts = 0;
    BooksHooks hooks;
    // Big = 1 at 120 DPI gives 12 for the first size; BigDlg = 0 gives 8 for the second, as
    // FontSizeFor's cases show.
    hooks.dpi = 120;
    hooks.applyFontSizes = [&](std::optional<int> g, std::optional<int> e) { fonts.emplace_back(g, e); };
    hooks.SetStatiOP = [&](AppContext& app) {
        ++dunning;
        EXPECT_NE(app.cache(), nullptr);  // runs once the cache is built
    };
    hooks.restoreLayouts = [&](int) { ++layouts; };
    ASSERT_TRUE(runOpen(env, path, hooks));

    AppContext& app = App();
    const TAktBuchhaltung& b = app.AktBuchhaltung;
    EXPECT_EQ(b.DBPath, path);
    EXPECT_EQ(b.A, 1);  // the stored report depth, 0 only right after New
    EXPECT_EQ(b.B, 1);
    EXPECT_EQ(b.Steuernummer, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(b.Verzugszins, 5.5);
    EXPECT_EQ(b.MahnTage2, 20);
    // The stored 50000 in Mahnkosten2 reads as 5 units of Money for the second reminder.
    EXPECT_EQ(b.Mahnungen[2].Mahnkosten, Money::fromUnits(5));
    EXPECT_TRUE(b.Mahnungen[2].Text.startsWith(QStringLiteral("Second reminder")));
    EXPECT_EQ(b.Datum_Eroeff, QDate(2025, 12, 31));
    EXPECT_FALSE(b.AutoBelegNr);
    EXPECT_TRUE(b.Big);
    EXPECT_FALSE(b.BigDlg);
    EXPECT_EQ(b.Firma, QStringLiteral("Test AG"));
    EXPECT_EQ(b.DebitorKonto_Nr, 1100);
    EXPECT_EQ(b.KGewinnKonto, QStringLiteral("Exchange gains"));
    EXPECT_EQ(app.AktSkinColor, QStringLiteral("Light"));
    EXPECT_EQ(env.form.ribbonScheme(), QStringLiteral("Office2010Silver"));
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].first, 12);
    EXPECT_EQ(fonts[0].second, 8);
    EXPECT_EQ(dunning, 1);
    // With no bookings layout file present, restoreLayouts is not called.
    EXPECT_EQ(layouts, 0);  // no bookings layout file yet
    EXPECT_FALSE(app.dm().Buchung.Filtered);

    EXPECT_TRUE(app.BooksOpened);
    EXPECT_TRUE(app.BooksConnected);
    EXPECT_FALSE(app.BooksCreated);
    EXPECT_FALSE(app.ImportMode);
    EXPECT_TRUE(app.UniDBConnection1.isOpen());
    EXPECT_FALSE(app.UniDBConnection2.isOpen());
    EXPECT_EQ(env.form.caption(), QStringLiteral("Merovant - ") + path);
    EXPECT_TRUE(env.form.tabsVisible());
    EXPECT_TRUE(env.form.isEnabled(QStringLiteral("ribbonNewPeriod")));
    EXPECT_TRUE(env.form.controlVisible(QStringLiteral("dgBuchungenDBTableView1MwSt_Code"), false));
    EXPECT_EQ(env.form.controlCaption(QStringLiteral("cxGridDBTableView1Saldo")), QStringLiteral("Balance CHF"));
    ASSERT_NE(app.cache(), nullptr);
    EXPECT_TRUE(app.cache()->EroeffnungBuilt);
    EXPECT_TRUE(app.cache()->FindKonto(6952));

    // With the bookings layout of this chart template the layouts come back.
    QFile ini3(env.paths.inRoot(QStringLiteral("Bookings.ini3")));
    ASSERT_TRUE(ini3.open(QIODevice::WriteOnly));
    ini3.close();
    ASSERT_TRUE(runOpen(env, path, hooks));
    EXPECT_EQ(layouts, 0);
    // The file suffix must match the books' KontenPlan_ID; with .ini1 the hook gets 1.
    QFile ini1(env.paths.inRoot(QStringLiteral("Bookings.ini1")));
    ASSERT_TRUE(ini1.open(QIODevice::WriteOnly));
    ini1.close();
    int restoredFor = 0;
    hooks.restoreLayouts = [&](int id) { restoredFor = id; };
    ASSERT_TRUE(runOpen(env, path, hooks));
    EXPECT_EQ(restoredFor, 1);
}

TEST(BooksOpen, EntryModeSwitchesTheEntryCommands)
{
    struct Case {
        int B;
        int before;  // the mode the window shows before
        bool advanced;
    } cases[] = {{0, 1, false}, {1, 0, true}, {2, 1, true}, {2, 0, false}};
    for (const Case& c : cases) {
        TestEnv env;
        const QString path = env.createBooks(QStringLiteral("Mode"));
        App().UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET B = :B"), {{QStringLiteral("B"), c.B}});
        // Sets the mode the window shows before the file is opened.
        env.form.ApplyEntryMode(c.before);
        ASSERT_TRUE(runOpen(env, path));
        EXPECT_EQ(env.form.isVisible(QStringLiteral("ribbonAdvancedEntry")), c.advanced) << c.B;
        EXPECT_EQ(env.form.isVisible(QStringLiteral("ribbonBookingEntry")), !c.advanced) << c.B;
        EXPECT_EQ(env.form.controlEnabled(QStringLiteral("b1Buchung")), !c.advanced) << c.B;
        EXPECT_EQ(env.form.controlEnabled(QStringLiteral("bAdvanced")), c.advanced) << c.B;
        EXPECT_EQ(env.form.controlEnabled(QStringLiteral("bComposed")), c.advanced) << c.B;
        EXPECT_TRUE(env.form.isEnabled(c.advanced ? QStringLiteral("ribbonAdvancedEntry") : QStringLiteral("ribbonBookingEntry")));
    }
}

TEST(BooksOpen, FontSizesFollowTheScreen)
{
    struct Case {
        bool big;
        int dpi;
        std::optional<int> size;
    } cases[] = {{true, 96, 10}, {true, 120, 12}, {true, 144, 12}, {true, 72, std::nullopt}, {false, 72, 8}, {false, 96, 8}, {false, 144, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(FontSizeFor(c.big, c.dpi), c.size) << c.big << " " << c.dpi;
}

TEST(BooksOpen, RefusesFilesThatAreNotBooks)
{
    TestEnv env;
    const QString current = env.createBooks(QStringLiteral("Current"));
    const QString dir = env.paths.dataDir();
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919 + 13) % 256));
    auto sqlite = [&](const QString& name, const QString& script) {
        Connection c;
        c.open(dir + QLatin1Char('/') + name, Connection::Mode::ReadWriteCreate);
        c.execScript(script);
        return c.path();
    };
    // Each case fails at a different level: not a database, empty file, database without
    // BUCHHALTUNG, template with no books row, two books rows, and no file.
    const QString cases[] = {
        write(QStringLiteral("noise.db"), noise),
        write(QStringLiteral("empty.db"), QByteArray()),
        sqlite(QStringLiteral("other.db"), QStringLiteral("CREATE TABLE T (x)")),
        env.copyTemplate(QStringLiteral("NoRow")),  // what a cancelled New used to leave
        sqlite(QStringLiteral("two.db"), QStringLiteral("CREATE TABLE BUCHHALTUNG (Firma); INSERT INTO BUCHHALTUNG VALUES ('a'), ('b')")),
        dir + QStringLiteral("/missing.db"),
    };
    for (const QString& path : cases) {
        env.ui.messages.clear();
        EXPECT_FALSE(IsBooksFile(path)) << path.toStdString();
        EXPECT_FALSE(runOpen(env, path)) << path.toStdString();
        // The message names the absolute path of the refused file.
        EXPECT_EQ(env.ui.messages, QStringList{NotBooksMessage(QFileInfo(path).absoluteFilePath())}) << path.toStdString();
        expectClosed(env);
        // A refused Open closes the current books but keeps the in-memory values, including the
        // old path.
        EXPECT_EQ(App().AktBuchhaltung.DBPath, current);  // the state of the closed books stays
    }
    EXPECT_TRUE(IsBooksFile(current));
    EXPECT_TRUE(runOpen(env, current));

    // Cancelling the file dialog leaves the books closed without a message.
    env.ui.messages.clear();
    // A cancelled picker ends Open with no message and leaves the books closed.
    env.ui.fileAnswers.push_back(std::nullopt);
    EXPECT_FALSE(SpeedButton_Open_Click(App(), env.form, BooksHooks{}));
    EXPECT_TRUE(env.ui.messages.isEmpty());
    expectClosed(env);
}

// Files that hold a books row but lack what the program reads, or come from a
// later version: Open refuses them before it marks any books open, and the
// books it closed stay closed.
TEST(BooksOpen, RefusesDamagedBooksAndBooksOfANewerVersion)
{
    TestEnv env;
    const QString current = env.createBooks(QStringLiteral("Current"));
    // The connection is closed before the current file is copied and tampered with.
    App().UniDBConnection1.close();
    struct Case {
        const char* name;
        const char* tamper;
        bool newer;
    } const cases[] = {
        {"NoItems", "DROP TABLE DEBITOREN_OP", false},
        {"RenamedSaldo", "ALTER TABLE KONTO RENAME COLUMN Saldo TO Saldo_Old", false},
        {"NoAccountName", "ALTER TABLE KONTO DROP COLUMN Name", false},
        {"NoAccounts", "DROP TABLE KONTO", false},
        {"Newer", "PRAGMA user_version = 2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = env.paths.inData(QString::fromLatin1(c.name) + QStringLiteral(".db"));
        ASSERT_TRUE(QFile::copy(current, path));
        {
            Connection t;
            t.open(path);
            t.execScript(QString::fromLatin1(c.tamper));
        }
        // Captured after tampering, to prove Open wrote nothing to the refused file.
        const QByteArray bytes = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        env.ui.messages.clear();
        EXPECT_FALSE(runOpen(env, path));
        const QString file = QString::fromLatin1(c.name) + QStringLiteral(".db");
        // Only the version case gets the newer-version text; every damaged case gets the damaged
        // text, both naming the bare file name.
        EXPECT_EQ(env.ui.messages,
                  QStringList{c.newer ? QStringLiteral("'%1' was written by a newer version of this program and cannot be opened "
                                                       "with this one.").arg(file)
                                      : QStringLiteral("'%1' is not a set of books of this program or is damaged.").arg(file)});
        expectClosed(env);
        // Nothing was written to the refused file.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
    env.ui.messages.clear();
    // The untouched books still open without a message after all the refusals.
    EXPECT_TRUE(runOpen(env, current));
    EXPECT_TRUE(env.ui.messages.isEmpty());
}

// The template and so every new set of books carries the schema version.
TEST(BooksNew, NewBooksCarryTheSchemaVersion)
{
    TestEnv env;
    const QString path = env.createBooks(QStringLiteral("Versioned"));
    // The new books and the template both report kBooksSchemaVersion in user_version.
    EXPECT_EQ(App().UniDBConnection1.scalar(QStringLiteral("PRAGMA user_version")).toVariant().toInt(), kBooksSchemaVersion);
    Connection t;
    t.open(env.paths.templatePath(), Connection::Mode::ReadOnly);
    EXPECT_EQ(t.scalar(QStringLiteral("PRAGMA user_version")).toVariant().toInt(), kBooksSchemaVersion);
    EXPECT_FALSE(path.isEmpty());
}

TEST(BooksOpen, NullColumnsReadAsZeroOrEmpty)
{
    TestEnv env;
    const QString path = env.copyTemplate(QStringLiteral("Sparse"));
    {
        Connection c;
        c.open(path);
        // A books row where every column is NULL.
        c.exec(QStringLiteral("INSERT INTO BUCHHALTUNG (Firma) VALUES (NULL)"));
    }
    // Preset values that show which columns Open skips when they are NULL.
    App().AktBuchhaltung.A = 1;
    App().AktBuchhaltung.B = 1;
    App().AktBuchhaltung.Datum_Eroeff = QDate(2020, 1, 1);
    ASSERT_TRUE(runOpen(env, path));
    const TAktBuchhaltung& b = App().AktBuchhaltung;
    EXPECT_TRUE(b.Firma.isEmpty());
    // NULL numbers read as 0, a NULL date as invalid, and a NULL tax number as "0".
    EXPECT_EQ(b.KontenPlan_ID, 0);
    EXPECT_FALSE(b.Von.isValid());
    EXPECT_EQ(b.Steuernummer, QStringLiteral("0"));
    EXPECT_EQ(b.MahnTage2, 0);
    // Read only when not null: the earlier values stay.
    EXPECT_EQ(b.A, 1);
    EXPECT_EQ(b.B, 1);
    EXPECT_EQ(b.Datum_Eroeff, QDate(2020, 1, 1));
    // A NULL SKIN leaves the skin colour empty.
    EXPECT_TRUE(App().AktSkinColor.isEmpty());
}

// ------------------------------------------------------------------ close and the books state

TEST(BooksClose, MakesBalancesCurrentFreesTheCacheAndKeepsTheState)
{
    TestEnv env;
    App().AppTitle = QStringLiteral("Merovant");
    const QString path = env.createBooks(QStringLiteral("Closing"));
    // Balances that close must turn into SaldoPM; the expected values below show 1000 and 3000
    // keep their sign while 2000 and 4000 are negated.
    App().UniDBConnection1.execScript(QStringLiteral("UPDATE KONTO SET Saldo = 1000000 WHERE Konto_Nr = 1000;"
                                                     "UPDATE KONTO SET Saldo = 500000 WHERE Konto_Nr = 2000;"
                                                     "UPDATE KONTO SET Saldo = 20000 WHERE Konto_Nr IN (4000, 3000);"));
    // Taken from the cache before close, so it can be checked after the cache is freed.
    const KontoPtr held = App().cache()->FindKonto(1000);
    int selChange = 0;
    BooksHooks hooks;
    hooks.resetSelChange = [&] { ++selChange; };
    // Showing the bookings page makes close reset the selection and switch to the Logo page.
    env.form.showPage(QStringLiteral("TopBuchungen"));

    sbCloseClick(App(), env.form, hooks);
    expectClosed(env);
    EXPECT_EQ(selChange, 1);
    EXPECT_EQ(env.form.page(), QStringLiteral("Logo"));
    // The account held outside the cache is still readable after the cache is gone.
    EXPECT_EQ(held->Konto_Name, QStringLiteral("Cash"));
    EXPECT_EQ(App().AktBuchhaltung.Firma, QStringLiteral("Test AG"));
    // Close keeps the books values in memory, including the file path.
    EXPECT_EQ(App().AktBuchhaltung.DBPath, path);

    Connection db;
    db.open(path, Connection::Mode::ReadOnly);
    const std::pair<int, std::int64_t> saldoPM[] = {{1000, 1000000}, {2000, -500000}, {3000, 20000}, {4000, -20000}};
    for (const auto& [nr, expected] : saldoPM)
        EXPECT_EQ(count(db, QStringLiteral("SELECT SaldoPM FROM KONTO WHERE Konto_Nr = %1").arg(nr)), expected) << nr;

    // With nothing shown a second close only resets the caption.
    env.form.setCaption(QStringLiteral("changed"));
    env.form.showPage(QStringLiteral("Bilanz"));
    // A second close with the Bilanz page shown calls no hook and keeps the page, and only resets
    // the caption.
    sbCloseClick(App(), env.form, hooks);
    EXPECT_EQ(selChange, 1);
    EXPECT_EQ(env.form.caption(), QStringLiteral("Merovant"));
    EXPECT_EQ(env.form.page(), QStringLiteral("Bilanz"));
}

TEST(BooksState, NewKeepsTheEarlierBooksValuesItDoesNotSet)
{
    TestEnv env;
    const QString first = env.createBooks(QStringLiteral("First"));
    // Values that New does not write, loaded into memory by the Open below.
    App().UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET Verzugszins = 5.5, MahnTage2 = 20, Big = 1, BigDlg = 1, "
                                               "Datum_Eroeff = '2025-12-31', Steuernummer = 'CHE-1'"));
    ASSERT_TRUE(runOpen(env, first));
    EXPECT_EQ(App().AktBuchhaltung.Steuernummer, QStringLiteral("CHE-1"));

    // A new set with chart 3 overwrites only the fields it sets; the values from First stay in
    // memory.
    const QString second = env.createBooks(QStringLiteral("Second"), 3);
    const TAktBuchhaltung& b = App().AktBuchhaltung;
    EXPECT_DOUBLE_EQ(b.Verzugszins, 5.5);
    EXPECT_EQ(b.MahnTage2, 20);
    EXPECT_TRUE(b.Big);
    EXPECT_TRUE(b.BigDlg);
    EXPECT_EQ(b.Datum_Eroeff, QDate(2025, 12, 31));
    EXPECT_EQ(b.KontenPlan_ID, 3);
    EXPECT_EQ(b.A, 0);
    EXPECT_TRUE(App().BooksCreated);
    EXPECT_FALSE(App().BooksOpened);
    // The new row itself stores 15 as its default MahnTage2, not the 20 held in memory.
    EXPECT_EQ(count(App().UniDBConnection1, QStringLiteral("SELECT MahnTage2 FROM BUCHHALTUNG")), 15);

    // Reopening loads what the new row holds.
    ASSERT_TRUE(runOpen(env, second));
    EXPECT_EQ(b.MahnTage2, 15);
    EXPECT_DOUBLE_EQ(b.Verzugszins, 0.0);
    EXPECT_FALSE(b.Big);
    EXPECT_EQ(b.Datum_Eroeff, QDate(1899, 12, 30));
    EXPECT_EQ(b.A, 1);
    EXPECT_EQ(b.Steuernummer, QStringLiteral("0"));  // no VAT number entered
}
