/*
 * Runs the period queries of the balance sheet, profit and loss, balance list and VAT pages. For
 * the three sum kinds, bOKClick resolves the chosen period and resets the scratch columns. It then
 * sums each account's ledger amounts over the period in one grouped query and writes them into
 * KONTO's month columns, all in one transaction. After that it refilters the data module's Konto
 * dataset and hands the hook a page built by pageOf. The VAT kind instead refills VATCALC row by
 * row from the data module's VAT query. ExitDlg and range carry the outcome to the caller, and
 * FormShow resets them.
 */
#include "evaluations/PeriodQuery.h"

#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "platform/Ui.h"

#include <vector>

namespace {
const QString kBalanceView = QStringLiteral("cxGridBilanzADBTableView1");
const QString kProfitView = QStringLiteral("cxGridDBTableView1");
// The order of Konto once the sums are written: by column, then by structure, then by number.
const QString kAccountOrder = QStringLiteral("Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr");

// The accounts each kind sums and shows, before and after the query.
QString firstFilter(PeriodKind kind)
{
    switch (kind) {
    case PeriodKind::BalanceSheet: return QStringLiteral("Spalten_Nr = 1 or Spalten_Nr = 2");
    case PeriodKind::Profit: return QStringLiteral("Spalten_Nr = 3 or Spalten_Nr = 4");
    case PeriodKind::BalanceList: return QStringLiteral("Konto_Nr <> 0");
    // VAT has no account filter; runVat never reads these filters.
    case PeriodKind::Vat: break;
    }
    return {};
}

QString secondFilter(PeriodKind kind)
{
    switch (kind) {
    // After the query, accounts whose period sum is zero are hidden; the balance list keeps every
    // account, zero ones included.
    case PeriodKind::BalanceSheet: return QStringLiteral("(Spalten_Nr = 1 or Spalten_Nr = 2) and SummeBasisMonat <> 0");
    case PeriodKind::Profit: return QStringLiteral("(Spalten_Nr = 3 or Spalten_Nr = 4) and SummeBasisMonat <> 0");
    case PeriodKind::BalanceList: return firstFilter(kind);
    case PeriodKind::Vat: break;
    }
    return {};
}

// The sum query of each kind: one row per account number, ascending. The
// account set is read through an IN list so that the ledger's
// (Konto_Nr, BelegDatum) index serves every account's range.
QString sumSql(PeriodKind kind)
{
    switch (kind) {
    // The balance-sheet sum takes every account with Spalten_Nr <= 2, so it can also sum accounts
    // of column 0 or below. updateSql's filter keeps those from being written.
    case PeriodKind::BalanceSheet:  // QryBilanzFilter
        return QStringLiteral(
            "SELECT Konto_Nr, sum(SHBasis) AS SummeBasis, sum(SH) AS SummeFW FROM KONTOPOSITION "
            "WHERE Konto_Nr IN (SELECT Konto_Nr FROM KONTO WHERE Spalten_Nr <= 2) "
            "AND BelegDatum >= :Von AND BelegDatum <= :Bis GROUP BY Konto_Nr ORDER BY Konto_Nr");
    case PeriodKind::Profit:  // QryERFilter
        return QStringLiteral(
            "SELECT Konto_Nr, sum(SHBasis) AS SummeBasis FROM KONTOPOSITION "
            "WHERE Konto_Nr IN (SELECT Konto_Nr FROM KONTO WHERE Spalten_Nr >= 3 AND Spalten_Nr <= 4) "
            "AND BelegDatum >= :Von AND BelegDatum <= :Bis GROUP BY Konto_Nr ORDER BY Konto_Nr");
    case PeriodKind::BalanceList:  // QrySaldenListSelection
        return QStringLiteral(
            "SELECT Konto_Nr, sum(SollBasis) AS SummeSoll, sum(HabenBasis) AS SummeHaben, sum(SHBasis) AS SummeBasis "
            "FROM KONTOPOSITION WHERE Konto_Nr IN (SELECT Konto_Nr FROM KONTO WHERE Spalten_Nr >= 1 AND Spalten_Nr <= 5) "
            "AND BelegDatum >= :Von AND BelegDatum <= :Bis GROUP BY Konto_Nr ORDER BY Konto_Nr");
    case PeriodKind::Vat: break;
    }
    return {};
}

// The merge of one account's sums; the sign of SummeBasisMonatPM follows the
// kind's column rule: balance sheet + for assets and - for liabilities, profit
// - for expenses and + for revenue, balance list + for every column.
QString updateSql(PeriodKind kind)
{
    // Repeating the kind's first filter means a summed account outside it is left unchanged, e.g.
    // a column-0 account summed for the balance sheet.
    const QString where = QStringLiteral(" WHERE Konto_Nr = :K AND (") + firstFilter(kind) + QLatin1Char(')');
    switch (kind) {
    case PeriodKind::BalanceSheet:
        // A liability (column 2) whose sum is 500 gets SummeBasisMonat 500 and SummeBasisMonatPM
        // -500; an asset keeps +500.
        return QStringLiteral("UPDATE KONTO SET SummeBasisMonat = :S, SummeFWMonat = :F, "
                              "SummeBasisMonatPM = CASE WHEN Spalten_Nr = 2 THEN -:S ELSE :S END") + where;
    case PeriodKind::Profit:
        return QStringLiteral("UPDATE KONTO SET SummeBasisMonat = :S, "
                              "SummeBasisMonatPM = CASE WHEN Spalten_Nr = 3 THEN -:S ELSE :S END") + where;
    case PeriodKind::BalanceList:
        // The balance list writes the sum unsigned into SummeBasisMonatPM.
        return QStringLiteral("UPDATE KONTO SET SummeBasisSoll = :SO, SummeBasisHaben = :HA, SummeBasisMonat = :S, "
                              "SummeBasisMonatPM = :S") + where;
    case PeriodKind::Vat: break;
    }
    return {};
}

// One account's sums: fw is filled only for the balance sheet and soll and haben only for the
// balance list. The rest stay at zero.
struct Sums {
    int Konto_Nr = 0;
    Money basis, fw, soll, haben;
};

// Describes the page for the switchPage hook: the grid view, the columns to show and hide, and
// which footers to sum. The balance view spells its column names in upper case.
PeriodPage pageOf(PeriodKind kind, PeriodMode mode, const PeriodRange& range)
{
    PeriodPage p;
    p.kind = kind;
    p.range = range;
    switch (kind) {
    case PeriodKind::BalanceSheet:
        p.view = kBalanceView;
        p.shown = {"SUMMEBASISMONAT", "SUMMEBASISMONATPM", "SUMMEFWMONAT"};
        p.hidden = {"SALDO", "SALDOPM", "ZWEITWAEHRUNG_SALDO", "SALDOPM_ZWEITWAEHRUNG"};
        // Last year's balance compares only with a whole period.
        (mode == PeriodMode::WholeSpan ? p.shown : p.hidden) << QStringLiteral("VORJAHRES_SALDO");
        // Only the signed column is summed: assets less liabilities is the result.
        p.footerOn = {"SUMMEBASISMONATPM"};
        p.footerOff = {"SALDO", "SALDOPM", "SUMMEBASISMONAT"};
        break;
    case PeriodKind::Profit:
        p.view = kProfitView;
        p.shown = {"SummeBasisMonat", "SummeBasisMonatPM"};
        p.hidden = {"Saldo", "SaldoPM", "SummeBasisSoll", "SummeBasisHaben"};
        // Revenue less expenses is the result.
        p.footerOn = {"SummeBasisMonatPM"};
        p.footerOff = {"Saldo", "SaldoPM", "SummeBasisMonat", "SummeBasisSoll", "SummeBasisHaben"};
        break;
    case PeriodKind::BalanceList:
        p.view = kProfitView;
        p.shown = {"SummeBasisSoll", "SummeBasisHaben", "SummeBasisMonat", "SummeBasisMonatPM"};
        p.hidden = {"Saldo", "SaldoPM"};
        // Over every column only debit and credit add up to something: they are equal.
        p.footerOn = {"SummeBasisSoll", "SummeBasisHaben"};
        p.footerOff = {"Saldo", "SaldoPM", "SummeBasisMonat", "SummeBasisMonatPM"};
        // Only the balance-list page turns expand off; the other kinds keep PeriodPage's default.
        p.expand = false;
        break;
    case PeriodKind::Vat:
        // The VAT page changes no column lists; it only sums SALDO in the footer.
        p.view = QStringLiteral("gvMCalculation");
        p.footerOn = {"SALDO"};
        break;
    }
    return p;
}
}  // namespace

const PeriodKindInfo& InfoOf(PeriodKind kind)
{
    // Indexed by int(kind), so the rows must follow the values of PeriodKind's enumerators.
    static const PeriodKindInfo infos[] = {
        {"TBilanzQuery", "Time span Balance sheet", "The whole period", "cxLabel5", "No data!", kBalanceView, true},
        {"TERQuery", "Time span Profit & Loss Statement", "Entire booking period", "cxLabel7", "No data!", kProfitView, false},
        {"TSaldenQuery", "", "Whole time span", "cxLabel7", "No balances for this time span!", kProfitView, true},
        {"TMQry", "VAT Calculation", "All booking period", "lFilterVAT", "No data!", "gvMCalculation", true},
    };
    return infos[int(kind)];
}

PeriodQuery::PeriodQuery(AppContext& app, PeriodKind kind, Hooks hooks) : app_(app), kind_(kind), hooks_(std::move(hooks)) {}

void PeriodQuery::FormShow()
{
    // Clears what an earlier run left; a new run sets range again only when it succeeds.
    ExitDlg = true;
    BalanceNotZero = true;
    range.reset();
    // Emptied on show, so a cancelled calculation leaves no rows of an earlier one.
    if (kind_ == PeriodKind::Vat)
        app_.UniDBConnection1.exec(QStringLiteral("Delete from VATCALC"));
}

void PeriodQuery::say(const QString& text)
{
    app_.ui->ShowMessage(text);
}

void PeriodQuery::setLabel(const QString& text)
{
    if (hooks_.setLabel)
        hooks_.setLabel(info().label, text);
}

std::optional<PeriodRange> PeriodQuery::rangeOf(const PeriodChoice& choice, bool& emptyYear)
{
    // A whole span that has no dates returns nullopt with emptyYear false. A year that is not a
    // number from 1 to 9999 returns nullopt with emptyYear true; " 2024 " is trimmed and accepted.
    emptyYear = false;
    if (choice.mode == PeriodMode::WholeSpan)
        return Period::wholeSpan(app_.dm(), info().wholeSpanTitle);
    bool ok = false;
    const int year = choice.year.trimmed().toInt(&ok);
    if (!ok || year < 1 || year > 9999) {
        emptyYear = true;
        return std::nullopt;
    }
    // Quarters are used only when the kind's info allows them; otherwise the chosen month is used,
    // even in quarter mode.
    if (choice.mode == PeriodMode::Quarters && info().quarters)
        return Period::quarter(year, choice.quarter);
    return Period::month(year, choice.month);
}

bool PeriodQuery::bOKClick(const PeriodChoice& choice)
{
    return kind_ == PeriodKind::Vat ? runVat(choice) : runSums(choice);
}

bool PeriodQuery::runSums(const PeriodChoice& choice)
{
    TDataModule1& dm = app_.dm();
    Connection& db = app_.UniDBConnection1;
    const bool whole = choice.mode == PeriodMode::WholeSpan;

    // The whole span of an empty journal has no dates: say so and write nothing.
    bool emptyYear = false;
    std::optional<PeriodRange> r;
    // The whole span is resolved before the transaction, so an empty journal stops with nothing
    // run. A typed year is checked only after QryUpdERSum has run.
    if (whole) {
        r = rangeOf(choice, emptyYear);
        if (!r) {
            if (kind_ == PeriodKind::BalanceSheet)
                setLabel(QString());
            say(info().noDataMessage);
            ExitDlg = true;
            return false;
        }
    }

    // One transaction for the resets and the sums: one write to disk, and a crash
    // leaves the scratch columns as they were.
    Transaction tx(db);
    dm.QryUpdERSum();
    ExitDlg = false;
    app_.ReportSource = QStringLiteral("b");
    if (!whole) {
        r = rangeOf(choice, emptyYear);
        if (!r) {
            // Commits what already ran in the transaction before asking for the year.
            tx.commit();
            say(QStringLiteral("Please enter the year!"));
            ExitDlg = true;
            return false;
        }
    }

    // The title goes to the page and the reports; the balance list keeps its label for the whole span.
    if (!(kind_ == PeriodKind::BalanceList && whole))
        setLabel(r->title);
    app_.AktFilterTitle = r->title;
    if (kind_ == PeriodKind::BalanceList && whole)
        app_.ReportSource = QStringLiteral("a");
    // The balance sheet copies BalanceNotZero into UseSumBMonat and profit sets it to true; the
    // balance list leaves it as it was.
    if (kind_ == PeriodKind::BalanceSheet)
        app_.UseSumBMonat = BalanceNotZero;
    else if (kind_ == PeriodKind::Profit)
        app_.UseSumBMonat = true;

    dm.QryResetSumBasisM();
    // During the writes Konto is ordered by number and limited to the kind's accounts; both are
    // replaced after the commit.
    dm.Konto.IndexFieldNames = QStringLiteral("Konto_Nr");
    dm.Konto.setFilter(firstFilter(kind_));

    std::vector<Sums> sums;
    {
        // Returns one row only for each account with ledger rows in the range; the loop below
        // updates only those accounts.
        Query q(db, sumSql(kind_));
        q.bind(QStringLiteral("Von"), r->Von).bind(QStringLiteral("Bis"), r->Bis);
        while (q.next()) {
            Sums s;
            s.Konto_Nr = q.toInt(QStringLiteral("Konto_Nr"));
            // A sum that is not money (a NULL) counts as 0.
            s.basis = q.money(QStringLiteral("SummeBasis"));
            if (kind_ == PeriodKind::BalanceSheet)
                s.fw = q.money(QStringLiteral("SummeFW"));
            if (kind_ == PeriodKind::BalanceList) {
                s.soll = q.money(QStringLiteral("SummeSoll"));
                s.haben = q.money(QStringLiteral("SummeHaben"));
            }
            sums.push_back(s);
        }
    }
    // No ledger rows in the period: commit, clear the balance-sheet label and show the kind's
    // no-data message.
    if (sums.empty()) {
        tx.commit();
        if (kind_ == PeriodKind::BalanceSheet)
            setLabel(QString());
        say(info().noDataMessage);
        ExitDlg = true;
        return false;
    }

    {
        // One prepared update serves every account; each pass binds its own values before exec.
        Query u(db, updateSql(kind_));
        for (const Sums& s : sums) {
            u.bind(QStringLiteral("K"), s.Konto_Nr).bind(QStringLiteral("S"), s.basis);
            if (kind_ == PeriodKind::BalanceSheet)
                u.bind(QStringLiteral("F"), s.fw);
            if (kind_ == PeriodKind::BalanceList)
                u.bind(QStringLiteral("SO"), s.soll).bind(QStringLiteral("HA"), s.haben);
            u.exec();
        }
    }
    tx.commit();

    // range is set only on success, so a refused run leaves the value FormShow reset.
    range = r;
    dm.Konto.IndexFieldNames = kAccountOrder;
    dm.Konto.setFilter(secondFilter(kind_));
    if (hooks_.switchPage)
        hooks_.switchPage(pageOf(kind_, choice.mode, *r));
    return true;
}

bool PeriodQuery::runVat(const PeriodChoice& choice)
{
    Connection& db = app_.UniDBConnection1;
    ExitDlg = false;
    bool emptyYear = false;
    // Resolved before anything is written: a bad year asks for the year, and an empty whole span
    // clears the label and says there is no data.
    const std::optional<PeriodRange> r = rangeOf(choice, emptyYear);
    if (!r) {
        if (emptyYear) {
            say(QStringLiteral("Please enter the year!"));
        } else {
            setLabel(QString());
            say(info().noDataMessage);
        }
        ExitDlg = true;
        return false;
    }
    setLabel(r->title);

    int rows = 0;
    {
        Transaction tx(db);
        // Only the last calculation's rows stay.
        db.exec(QStringLiteral("Delete from VATCALC"));
        Query ins(db, QStringLiteral("INSERT INTO VATCALC (KONTONR, NAME, BELEGDATUM, BELEG, SALDO) "
                                     "VALUES (:K, :N, :D, :B, :S)"));
        Query q = app_.dm().qryVAT(r->Von, r->Bis);
        while (q.next()) {
            // Input tax (assets) counts against the VAT owed (liabilities).
            const int col = q.toInt(QStringLiteral("Spalten_Nr"));
            const Money shBasis = q.money(QStringLiteral("SHBasis"));
            // Column 1 is negated, column 2 is kept and any other column gives 0: SHBasis 19.00 on
            // a column-1 account is stored as SALDO -19.00.
            const Money saldo = col == 1 ? -shBasis : col == 2 ? shBasis : Money();
            ins.bind(QStringLiteral("K"), q.value(QStringLiteral("KontoNr")))
                .bind(QStringLiteral("N"), q.value(QStringLiteral("KontoName")))
                .bind(QStringLiteral("D"), q.value(QStringLiteral("BelegDatum")))
                .bind(QStringLiteral("B"), q.value(QStringLiteral("BelegNr")))
                .bind(QStringLiteral("S"), saldo);
            ins.exec();
            ++rows;
        }
        tx.commit();
    }
    // With no rows, VATCALC has already been emptied and committed, so the page is not switched
    // and the label is cleared.
    if (rows == 0) {
        setLabel(QString());
        say(info().noDataMessage);
        ExitDlg = true;
        return false;
    }
    range = r;
    if (hooks_.switchPage)
        hooks_.switchPage(pageOf(kind_, choice.mode, *r));
    return true;
}

AccountTotals ReadAccountTotals(Connection& db, bool periodSums)
{
    // periodSums picks the period column, otherwise the balance column; debit and credit always
    // come from SummeBasisSoll and SummeBasisHaben.
    const QString col = periodSums ? QStringLiteral("SummeBasisMonat") : QStringLiteral("Saldo");
    // A CASE without ELSE gives NULL for the other columns, and a column with no matching accounts
    // sums to NULL.
    Query q(db, QStringLiteral("SELECT "
                               "sum(CASE WHEN Spalten_Nr = 1 THEN %1 END) AS A, sum(CASE WHEN Spalten_Nr = 2 THEN %1 END) AS L, "
                               "sum(CASE WHEN Spalten_Nr = 3 THEN %1 END) AS E, sum(CASE WHEN Spalten_Nr = 4 THEN %1 END) AS R, "
                               "sum(CASE WHEN Spalten_Nr BETWEEN 1 AND 5 THEN SummeBasisSoll END) AS D, "
                               "sum(CASE WHEN Spalten_Nr BETWEEN 1 AND 5 THEN SummeBasisHaben END) AS C "
                               "FROM KONTO WHERE Konto_Nr <> 0")
                    .arg(col));
    AccountTotals t;
    // An aggregate without GROUP BY returns one row even when no account matches, so this branch
    // is taken on a readable table.
    if (q.next()) {
        t.assets = q.money(QStringLiteral("A"));
        t.liabilities = q.money(QStringLiteral("L"));
        t.expenses = q.money(QStringLiteral("E"));
        t.revenue = q.money(QStringLiteral("R"));
        t.debit = q.money(QStringLiteral("D"));
        t.credit = q.money(QStringLiteral("C"));
    }
    return t;
}

Money ProfitOfRange(Connection& db, const std::optional<PeriodRange>& range)
{
    // Without a range every ledger date counts.
    const QString dates = range ? QStringLiteral(" AND BelegDatum >= :Von AND BelegDatum <= :Bis") : QString();
    auto sumOf = [&](int column) {
        Query q(db, QStringLiteral("SELECT sum(SHBasis) AS S FROM KONTOPOSITION WHERE Konto_Nr IN "
                                   "(SELECT Konto_Nr FROM KONTO WHERE Spalten_Nr = :C)") + dates);
        q.bind(QStringLiteral("C"), column);
        if (range)
            q.bind(QStringLiteral("Von"), range->Von).bind(QStringLiteral("Bis"), range->Bis);
        q.next();
        return q.money(QStringLiteral("S"));
    };
    // Revenue (column 4) less expenses (column 3), read straight from the ledger: revenue 1000 and
    // expenses 600 give 400.
    return sumOf(4) - sumOf(3);
}
