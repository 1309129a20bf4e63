/*
 * Stages report rows into the work table Konto_Report and then loads a report template into the
 * viewer over the books dataset and an account or balance dataset. PrintClick picks the path. The
 * balance-list flag wins over the active page; otherwise the "Bilanz" page prints the balance
 * sheet and the "Erfolgsrechnung" page the profit statement. Each path first writes the time span
 * into the books row, then stages, then shows. Only after a successful show does it call the page
 * refresh callback. A ReportError from loading is caught and shown as a message, never passed on.
 */
#include "mainwindow/ReportPrinting.h"

#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "evaluations/AccountSheets.h"
#include "platform/ReportDatasets.h"
#include "platform/ReportViewer.h"
#include "platform/Ui.h"

namespace {
// Column comes first, so every row of column 1 is read before any row of column 2; the two-pass
// percentage loop in StageBalanceSheet depends on that.
const QString kReportOrder = QStringLiteral("Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr");

// The columns both statements copy from KONTO into Konto_Report.
RowValues accountColumns(const Query& q)
{
    // Saldo_Minus is filled from the source column SummeBasisMonatPM, so the source and target
    // names differ here.
    return {{QStringLiteral("Spalten_Nr"), q.value(QStringLiteral("Spalten_Nr"))},
            {QStringLiteral("Spalten_Name"), q.value(QStringLiteral("Spalten_Name"))},
            {QStringLiteral("StructA_Nr"), q.value(QStringLiteral("StructA_Nr"))},
            {QStringLiteral("StructA_Name"), q.value(QStringLiteral("StructA_Name"))},
            {QStringLiteral("StructAB_Nr"), q.value(QStringLiteral("StructAB_Nr"))},
            {QStringLiteral("StructAB_Name"), q.value(QStringLiteral("StructAB_Name"))},
            {QStringLiteral("Konto_Nr"), q.value(QStringLiteral("Konto_Nr"))},
            {QStringLiteral("Name"), q.value(QStringLiteral("Name"))},
            {QStringLiteral("SummeBasisMonat"), q.money(QStringLiteral("SummeBasisMonat"))},
            {QStringLiteral("Saldo_Minus"), q.money(QStringLiteral("SummeBasisMonatPM"))}};
}

void emptyReportTable(TDataModule1& dm)
{
    // Clears the "SummeBasisMonat <> 0" filter that the balance-sheet staging sets, so a profit
    // statement printed afterwards sees all its rows.
    dm.Report_Konto.clearFilter();
    dm.db().exec(QStringLiteral("DELETE FROM Konto_Report"));
}

// The share of an amount in its column total, in percent to 0.0001; 0 when the total is 0.
Money share(Money amount, Money total)
{
    if (total.isZero())
        return Money();
    // The product is taken in __int128 because raw times 100 times Scale can exceed 64 bits. Ties
    // round to even. Example: amount 250 and total 1000 give 25 times Scale raw, which is 25.0000
    // percent.
    return Money::fromRaw(RoundDivHalfEven(__int128(amount.raw()) * 100 * Money::Scale, total.raw()));
}

// Clears the balance-list flag however printing ends, so that a failed balance
// list does not turn the next balance-sheet print into another balance list.
struct FlagReset {
    // Refers to SaldenlisteFlag; the destructor also runs on the early return after a failed show.
    bool& flag;
    ~FlagReset() { flag = false; }
};
}  // namespace

ReportPrinting::ReportPrinting(AppContext& app, ReportViewer& viewer) : app_(app), viewer_(viewer) {}

QString ReportPrinting::productTemplate(const QString& fileName) const { return app_.paths.inRoot(fileName); }

void ReportPrinting::message(const QString& text)
{
    app_.ui->ShowMessage(text);
}

void ReportPrinting::StoreTimeSpan()
{
    // Writes the current filter title into the lowest-rowid BUCHHALTUNG row, where the reports
    // read the time span.
    app_.UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET ERFilterTitle = :t WHERE rowid = (SELECT min(rowid) FROM BUCHHALTUNG)"),
                               {{QStringLiteral("t"), app_.AktFilterTitle}});
}

void ReportPrinting::StageBalanceSheet()
{
    TDataModule1& dm = app_.dm();
    Connection& db = dm.db();
    // The delete, the inserts and the percentages are committed together at tx.commit().
    Transaction tx(db);
    emptyReportTable(dm);
    {
        Query src = app_.UseSumBMonat ? dm.QryBilanzSumBMonat() : dm.QryBilanz();
        while (src.next()) {
            RowValues row = accountColumns(src);
            row.push_back({QStringLiteral("Vorjahres_Saldo"), src.money(QStringLiteral("Vorjahres_Saldo"))});
            InsertRow(db, QStringLiteral("Konto_Report"), row);
        }
    }
    // Both totals are read after the rows are inserted; they are the divisors of the two passes
    // below.
    const Money T1 = dm.qrySumAktiven();
    const Money T2 = dm.qrySumPassiven();

    // The report sees only the accounts with a period sum, in column, group and account order.
    dm.Report_Konto.IndexFieldNames = kReportOrder;
    dm.Report_Konto.setFilter(QStringLiteral("SummeBasisMonat <> 0"));

    // First the assets against T1, then, from where that stopped, the liabilities against T2.
    Query rows = dm.Report_Konto.open(db);
    Query upd(db, QStringLiteral("UPDATE Konto_Report SET AProzent = :p WHERE rowid = :r"));
    // Example: columns 1,1,2,2,3 in order. The first two rows are taken against T1, the next two
    // against T2, and the loop stops at column 3. A first row already in column 2 goes straight to
    // pass 2.
    int pass = 1;
    while (rows.next()) {
        const int column = rows.toInt(QStringLiteral("Spalten_Nr"));
        if (pass == 1 && column != 1)
            pass = 2;
        if (pass == 2 && column != 2)
            break;
        const Money p = share(rows.money(QStringLiteral("SummeBasisMonat")), pass == 1 ? T1 : T2);
        upd.reset();
        upd.bind(QStringLiteral("p"), p);
        // rowid_ comes from the Report_Konto query and picks the exact row to update.
        upd.bind(QStringLiteral("r"), rows.integer(QStringLiteral("rowid_")));
        upd.exec();
    }
    tx.commit();
}

void ReportPrinting::StageProfitStatement()
{
    TDataModule1& dm = app_.dm();
    Connection& db = dm.db();
    Transaction tx(db);
    emptyReportTable(dm);
    // No filter and no percentages here; Kategorie is copied into Kategorie_Nr.
    Query src = dm.QryERSumBMonat();
    while (src.next()) {
        RowValues row = accountColumns(src);
        row.push_back({QStringLiteral("Kategorie_Nr"), src.value(QStringLiteral("Kategorie"))});
        InsertRow(db, QStringLiteral("Konto_Report"), row);
    }
    tx.commit();
}

bool ReportPrinting::show(const QString& reportObject, const QString& path, bool designFile, bool balanceList)
{
    TDataModule1& dm = app_.dm();
    try {
        // BH is always the first dataset. The second is the balance dataset for the balance list
        // and the account dataset otherwise.
        std::vector<std::shared_ptr<const ReportDataset>> datasets{ReportDatasets::BH(dm)};
        datasets.push_back(balanceList ? ReportDatasets::BalanceDS(dm) : ReportDatasets::DSAccount(dm));
        LoadAndShowReport(viewer_, reportObject, path, datasets, app_.today());
        return true;
    } catch (const ReportError& e) {
        // A failing design file gets a fixed prompt; a failing delivered template shows the
        // error's own text.
        message(designFile ? QStringLiteral("Please select the correct report!") : e.message());
        return false;
    }
}

void ReportPrinting::printBalanceList()
{
    FlagReset reset{SaldenlisteFlag};
    StoreTimeSpan();
    // The balance list always uses the delivered template. If it fails, the page is not refreshed.
    if (!show(QStringLiteral("SaldenFilterReport"), productTemplate(BalanceList), false, true))
        return;
    // Only a refresh of the matching page runs, and only when its callback is set.
    if (app_.AktPage == QStringLiteral("Bilanz") && sbBilanzClick)
        sbBilanzClick();
    else if (app_.AktPage == QStringLiteral("Erfolgsrechnung") && sbGuVClick)
        sbGuVClick();
}

bool ReportPrinting::showStatement(const ReportOutput& output, const StatementReports& reports)
{
    if (!output.StandardReport) {
        // A design file always goes into the first report object, whatever the level.
        show(reports.objects[0], output.DesignDatei, true, false);
        return true;
    }
    // Level 0 takes index 0 and level 1 takes index 1. For example, a balance sheet at level 1
    // uses "BilanzOneFilterReport" with BalanceSheet1.
    const int level = app_.AktBuchhaltung.A;
    if (level != 0 && level != 1)
        return true;  // other levels print nothing
    return show(reports.objects[level], productTemplate(reports.templates[level]), false, false);
}

void ReportPrinting::printBalanceSheet(const ReportOutput& output)
{
    // Any source other than "b" skips staging and printing and only refreshes the page.
    if (app_.ReportSource != QStringLiteral("b")) {
        if (sbBilanzClick)
            sbBilanzClick();
        return;
    }
    StoreTimeSpan();
    StageBalanceSheet();
    const bool shown = showStatement(output, {{QStringLiteral("BilanzReport"), QStringLiteral("BilanzOneFilterReport")},
                                              {BalanceSheet3, BalanceSheet1}});
    if (shown && sbBilanzClick)
        sbBilanzClick();
}

void ReportPrinting::printProfitStatement(const ReportOutput& output)
{
    StoreTimeSpan();
    StageProfitStatement();
    const bool shown = showStatement(output, {{QStringLiteral("ErfolgsrechnungReport"), QStringLiteral("ErfolgsrechnungReport")},
                                              {Profit2, Profit1}});
    if (shown && sbGuVClick)
        sbGuVClick();
}

void ReportPrinting::PrintClick(const ReportOutput& output)
{
    // The flag is tested first, so a pending balance list prints whichever page is active.
    if (SaldenlisteFlag)
        printBalanceList();
    else if (app_.AktPage == QStringLiteral("Bilanz"))
        printBalanceSheet(output);
    else if (app_.AktPage == QStringLiteral("Erfolgsrechnung"))
        printProfitStatement(output);
}

void ReportPrinting::PrintAccountCards(const QString& templateFile)
{
    TDataModule1& dm = app_.dm();
    try {
        // Nothing is staged here; the queries read the rows already in the report tables. The
        // positions dataset is passed on its own and also goes into the account dataset.
        Query lines = AccountCardReport::ReportKontoPositions(dm.db());
        Query accounts = AccountCardReport::ReportAccount(dm.db());
        auto positions = ReportDatasets::ReportKontoPositions(lines);
        LoadAndShowReport(viewer_, QStringLiteral("KontoReport"), templateFile,
                          {ReportDatasets::BH(dm, AccountCardReport::TimeSpan(dm.db())),
                           ReportDatasets::ReportAccount(accounts, positions), positions},
                          app_.today());
    } catch (const ReportError& e) {
        message(e.message());
    }
}
