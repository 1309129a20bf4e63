/*
 * Runs the main window's commands against the shared AppContext and records their visible effect
 * in MainWindowState, so the logic works without widgets. Page commands clear or set a filter on a
 * data-module table and open it on UniDBConnection1. They pass the query to a loader supplied by
 * the caller, then set AktPage and show the page. The balance and profit pages catch DbError and
 * report it. After FormClose the data module and the chart cache are gone, so no page command may
 * follow it.
 */
#include "mainwindow/MainFormLogic.h"

#include "data/DbMessage.h"
#include "data/ChartCodes.h"

#include "books/ChartCache.h"
#include "mainwindow/GridLayouts.h"
#include "mainwindow/MainWindowState.h"
#include "platform/AppContext.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "platform/Report.h"
#include "platform/Ui.h"

#include <QFileInfo>

namespace {
// Grid view names used as prefixes: a column control is addressed as the view name followed by the
// column name.
const QString kBilanz = QStringLiteral("cxGridBilanzADBTableView1");
const QString kGuV = QStringLiteral("cxGridDBTableView1");

void showMessage(AppContext& app, const QString& text)
{
    app.ui->ShowMessage(text);
}

// Both pages show SaldoPM, the balance with the sign of its side, so it is made
// current before every showing.
void updateSaldoPM(TDataModule1& dm)
{
    dm.QryUpdateSaldoP();
    dm.QryUpdateSaldoM();
}
}  // namespace

MainFormLogic::MainFormLogic(AppContext& app, MainWindowState& form) : app_(app), form_(form) {}

QString MainFormLogic::productTitle() { return QStringLiteral("Merovant 2026"); }

QString MainFormLogic::siteAddress() { return QStringLiteral("https://www.merovant.ch"); }

QString MainFormLogic::helpFile() const { return app_.paths.inRoot(QStringLiteral("Merovant.pdf")); }

QString MainFormLogic::designerTemplate() const
{
    return app_.paths.inRoot(QStringLiteral("BalanceSheet1LevelReport.fr3"));
}

QString MainFormLogic::booksCaption() const
{
    return app_.AppTitle + QStringLiteral(" - ") + app_.AktBuchhaltung.DBPath;
}

void MainFormLogic::FormCreate()
{
    app_.AppTitle = productTitle();
    form_.setCaption(app_.AppTitle);

    // Every books flag starts false so the commands begin in the no-books state, and
    // ContoCollection is emptied so no earlier chart cache is used.
    app_.BooksCreated = false;
    app_.BooksOpened = false;
    app_.BooksConnected = false;
    app_.NewBooksCancelled = false;
    app_.UseSumBMonat = false;
    app_.AdvancedEntryOpen = false;
    app_.ImportMode = false;
    app_.OPSelEnabled = false;
    app_.ContoCollection.reset();

    // The bookings page starts without the transaction-type panel; its selection
    // button only makes sense once types are chosen.
    form_.setControlVisible(QStringLiteral("PanelBuchungstypen"), false);
    form_.setControlEnabled(QStringLiteral("bBuchungstypenAuswahl"), false);

    app_.dm().DataModuleCreate(app_.paths);
    // Shipped files are read from the program's own share folder by absolute path;
    // the process's current directory plays no part.
    app_.StartDir = app_.paths.startDir;
}

void MainFormLogic::FormShow()
{
    form_.setEnabled(QStringLiteral("ribbonNew"), true);
    form_.setEnabled(QStringLiteral("ribbonNewPeriod"), true);
    form_.setTabVisible(QStringLiteral("tabCostCenter"), true);
    form_.setTabVisible(QStringLiteral("tabDebtorsCreditors"), true);
    // These ribbon items and the controls of other windows below are made visible first.
    // DisableRibbon then disables the books-only items among them, so they show but stay disabled
    // until books open.
    for (const char* n : {"ribbonAccountBudgets", "ribbonMonthComparison", "ribbonVATCalculation", "ribbonReportDesigner",
                          "ribbonSaveSettings", "ribbonAdvancedEntry", "ribbonImport"})
        form_.setVisible(QString::fromLatin1(n), true);
    for (const char* n : {"bEditBooking", "bDeleteBooking", "bBuchungstypen", "bBuchungstypenAuswahl",
                          "DebitorenOP.bMahnung", "BookingStapelEasy.labelVP", "BookingStapelEasy.eOPBeleg_Nr",
                          "BookingStapelEasy.bSplitBooking"})
        form_.setControlVisible(QString::fromLatin1(n), true);

    form_.DisableRibbon();

    // bEditBookingTag and StapelBooking are public fields that other windows read; they are reset
    // on every show.
    bEditBookingTag = 0;
    form_.setControlVisible(QStringLiteral("cxProgressBar1"), false);
    StapelBooking = false;
}

void MainFormLogic::FormClose()
{
    // Empty until the window sets it, hence the check.
    if (clearSelChange)
        clearSelChange();
    app_.DataModule1.reset();
    // FreeChartCache runs only for an existing cache; the reset that follows leaves the pointer
    // empty in either case.
    if (app_.ContoCollection)
        FreeChartCache(app_);
    app_.ContoCollection.reset();
    // The connections close last, after the data module whose tables are opened on
    // UniDBConnection1 has been released.
    app_.UniDBConnection1.close();
    app_.UniDBConnection2.close();
}

void MainFormLogic::sbBuchungClick(const MasterDetailLoader& load)
{
    TDataModule1& dm = app_.dm();
    // Konto, which the balance and profit pages filter, loses that filter here, and Buchung is
    // cleared so the journal shows every booking.
    dm.Konto.clearFilter();
    app_.AktPage = QStringLiteral("TopBuchungen");
    dm.Buchung.clearFilter();
    // Master and detail are opened on the same connection and handed to the loader together;
    // without a loader the page still shows.
    Query master = dm.Buchung.open(app_.UniDBConnection1);
    Query detail = dm.BookingPositions.open(app_.UniDBConnection1);
    if (load)
        load(master, detail);
    form_.showPage(QStringLiteral("TopBuchungen"));
}

bool MainFormLogic::sbBilanzClick(const Loader& load)
{
    try {
        // The second-currency columns are hidden before the try block, so they stay hidden even
        // when loading fails.
        form_.setControlVisible(kBilanz + QStringLiteral("ZWEITWAEHRUNG_SALDO"), false);
        form_.setControlVisible(kBilanz + QStringLiteral("SALDOPM_ZWEITWAEHRUNG"), false);
        TDataModule1& dm = app_.dm();
        updateSaldoPM(dm);
        app_.ReportSource = QStringLiteral("a");
        app_.AktFilterTitle.clear();
        // The sort order is set before open: by column, then the two structure levels, then the
        // account number.
        dm.Konto.IndexFieldNames = QStringLiteral("Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr");
        // Example: with Aktiven 1 and Passiven 2 the filter reads "(Spalten_Nr = 1 or Spalten_Nr =
        // 2) and Saldo <> 0", so accounts with a zero balance are left out.
        dm.Konto.setFilter(QStringLiteral("(Spalten_Nr = %1 or Spalten_Nr = %2) and Saldo <> 0").arg(Spalte::Aktiven).arg(Spalte::Passiven));
        Query q = dm.Konto.open(app_.UniDBConnection1);
        if (load)
            load(q);
        for (const char* c : {"SUMMEBASISMONAT", "SUMMEBASISMONATPM", "SUMMEFWMONAT"})
            form_.setControlVisible(kBilanz + QString::fromLatin1(c), false);
        for (const char* c : {"SALDO", "SALDOPM", "VORJAHRES_SALDO"})
            form_.setControlVisible(kBilanz + QString::fromLatin1(c), true);
        // SALDOPM is captioned RESULT here, and the month-sum columns are hidden just above it.
        form_.setControlCaption(kBilanz + QStringLiteral("SALDOPM"), QStringLiteral("RESULT"));
        form_.setControlCaption(kBilanz + QStringLiteral("VORJAHRES_SALDO"), QStringLiteral("BALANCE LAST YEAR"));
    } catch (const DbError& e) {
        // On a database error nothing after the load runs, so AktPage, cxLabel5 and the shown page
        // keep their old values.
        showMessage(app_, DbErrorText(e));
        return false;
    }
    form_.setControlCaption(QStringLiteral("cxLabel5"), QString());
    app_.AktPage = QStringLiteral("Bilanz");
    form_.showPage(QStringLiteral("Bilanz"));
    return true;
}

bool MainFormLogic::sbGuVClick(const Loader& load)
{
    try {
        TDataModule1& dm = app_.dm();
        updateSaldoPM(dm);
        // The order is whatever the last user of the shared table left.
        dm.Konto.setFilter(QStringLiteral("(Spalten_Nr = %1 or Spalten_Nr = %2) and Saldo <> 0").arg(Spalte::Aufwand).arg(Spalte::Ertrag));
        Query q = dm.Konto.open(app_.UniDBConnection1);
        if (load)
            load(q);
    } catch (const DbError& e) {
        showMessage(app_, DbErrorText(e));
        return false;
    }
    // The page state changes only after a successful load. ReportSource "a" is the same value the
    // balance page sets.
    app_.AktPage = QStringLiteral("Erfolgsrechnung");
    form_.setControlVisible(kGuV + QStringLiteral("Saldo"), true);
    form_.setControlVisible(kGuV + QStringLiteral("SaldoPM"), true);
    form_.setControlVisible(kGuV + QStringLiteral("SummeBasisMonat"), false);
    form_.setControlVisible(kGuV + QStringLiteral("SummeBasisMonatPM"), false);
    // The balance list's debit and credit sums share this grid.
    form_.setControlVisible(kGuV + QStringLiteral("SummeBasisSoll"), false);
    form_.setControlVisible(kGuV + QStringLiteral("SummeBasisHaben"), false);
    app_.ReportSource = QStringLiteral("a");
    form_.setControlCaption(QStringLiteral("cxLabel7"), QString());
    form_.showPage(QStringLiteral("Erfolgsrechnung"));
    app_.AktFilterTitle.clear();
    return true;
}

void MainFormLogic::sbMWSTClick(const Loader& load)
{
    TDataModule1& dm = app_.dm();
    // The dataset's remembered filter and order apply; nothing is reset before it opens.
    Query q = dm.MwSt_Einzelfirma.open(app_.UniDBConnection1);
    if (load)
        load(q);
    app_.AktPage = QStringLiteral("MwStTableCH");
    form_.showPage(QStringLiteral("MwStTableCH"));
}

void MainFormLogic::mVATCalcClick(const std::function<void()>& unbind, const std::function<void()>& bFilterClick)
{
    // Both callbacks are optional; the page is shown and AktPage is set even when neither is
    // given.
    if (unbind)
        unbind();
    if (bFilterClick)
        bFilterClick();
    form_.showPage(QStringLiteral("MwStAbrechnung"));
    app_.AktPage = QStringLiteral("MwStAbrechnung");
}

void MainFormLogic::sbKontenrahmenClick(const std::function<void()>& chartEditor)
{
    // Konto's filter is cleared before the chart cache and the opening-balance list are rebuilt,
    // so a filter left by the balance or profit page is no longer in place.
    app_.dm().Konto.clearFilter();
    LoadInCS(app_);
    LoadInEroeffnungList(app_);
    if (chartEditor)
        chartEditor();
}

void MainFormLogic::sbDebitorenClick(const std::function<void()>& showOpenItems)
{
    // The open-item windows are not refreshed under an entry that is still being made.
    if (engineShowing && engineShowing())
        return;
    if (showOpenItems)
        showOpenItems();
}

void MainFormLogic::sbKreditorenClick(const std::function<void()>& showOpenItems)
{
    // The same guard as the customer command; an empty engineShowing counts as not showing.
    if (engineShowing && engineShowing())
        return;
    if (showOpenItems)
        showOpenItems();
}

void MainFormLogic::tbReportClick()
{
    // Templates are data only; "designing" one means editing the file in the
    // desktop's editor. A missing template is reported as printing reports it.
    if (!QFileInfo(designerTemplate()).isFile())
        app_.ui->ShowMessage(ReportError(ReportError::Kind::Missing, designerTemplate(), QStringLiteral("the file does not exist.")).message());
    else
        app_.ui->OpenDocument(designerTemplate());
}

void MainFormLogic::KessraplanHilfesystem1Click()
{
    // A file or handler that is missing is not reported.
    app_.ui->OpenDocument(helpFile());
}

void MainFormLogic::ribbonSiteClick()
{
    app_.ui->OpenDocument(siteAddress());
}

void MainFormLogic::abelleneinstellungenspeichern1Click()
{
    // The list of written files is discarded, and the message appears even when no view was
    // registered.
    SaveGridLayouts(app_);
    showMessage(app_, QStringLiteral("The customizations of the tables have been saved!"));
}

bool MainFormLogic::RestoreGridLayouts()
{
    // Uses the chart template of the books currently held in AktBuchhaltung.
    return ::RestoreGridLayouts(app_, app_.AktBuchhaltung.KontenPlan_ID);
}
