/*
 * Closes a set of books at year end and opens the next period in a new file.
 * NeueBuchungsperiode1Click drives the whole sequence: it reopens the old file, checks its status
 * and the opening accounts, computes the result and lets DistributionModel split it over equity
 * accounts, asks for a name, copies the template under a temporary name, fills it through
 * CarryTables, asks for the new period's data with NewPhaseModel, posts the opening bookings and
 * finally renames the file. UniDBConnection1 and UniDBConnection2 are moved between the old,
 * temporary and final files along the way. Every early exit closes both connections, and once the
 * temporary file exists, abandonNewBooks removes it. Dialogs run only through YearEndHooks
 * callbacks, so the models can be driven without windows.
 */
#include "books/YearEndClose.h"

#include "data/DbMessage.h"
#include "books/BudgetMonths.h"
#include "books/BudgetRows.h"
#include "books/ChartCache.h"
#include "data/ChartCodes.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "ledger/Balances.h"
#include "ledger/SignRule.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "posting/BuchungsErfassung.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {
// Every message of the close is shown as information through app.ui.
void message(AppContext& app, const QString& text) { app.ui->ShowMessage(text); }

// Progress reporting is optional; an empty callback is skipped.
void report(const std::function<void(const QString&)>& step, const QString& text)
{
    if (step)
        step(text);
}

// Turns literal ASCII names into a column list.
QStringList latin(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

// An INSERT of `columns` into `table` with one named parameter per column.
QString insertSql(const QString& table, const QStringList& columns)
{
    // For the columns Text and Id this gives INSERT INTO t (Text, Id) VALUES (:Text, :Id). The
    // names go in unquoted, so they have to be plain identifiers.
    QStringList params;
    for (const QString& c : columns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                 params.join(QStringLiteral(", ")));
}

// Copies every row of `select` on `from` into `table` on `to`, the listed columns by name.
void copyRows(Connection& from, Connection& to, const QString& select, const QString& table, const QStringList& columns)
{
    // One prepared INSERT is reused for each row, and reset clears the previous execution before
    // the new bindings. Source values are read by column name, so the select must return every
    // listed column.
    Query ins(to, insertSql(table, columns));
    Query src(from, select);
    while (src.next()) {
        ins.reset();
        for (const QString& c : columns)
            ins.bind(c, src.value(c));
        ins.exec();
    }
}

// Double quotes make SQL read the name as an identifier rather than a keyword.
QString quoted(const QString& identifier) { return QLatin1Char('"') + identifier + QLatin1Char('"'); }

QStringList tableColumns(Connection& db, const QString& table)
{
    QStringList out;
    Query q(db, QStringLiteral("SELECT name FROM pragma_table_info(:t) ORDER BY cid"));
    q.bind(QStringLiteral("t"), table);
    while (q.next())
        out << q.text(QStringLiteral("name"));
    return out;
}
}  // namespace

// ------------------------------------------------------------------ equity accounts

QString EquityAccountText(int Konto_Nr, const QString& Name)
{
    // Pads only two- and three-digit numbers to four digits: 320 gives "0320 Name" and 45 gives
    // "0045 Name". A one-digit number stays as it is (7 gives "7 Name"), and so does any number of
    // four or more digits.
    QString number = QString::number(Konto_Nr);
    if (number.size() == 3)
        number.prepend(QLatin1Char('0'));
    else if (number.size() == 2)
        number.prepend(QStringLiteral("00"));
    return number + QLatin1Char(' ') + Name;
}

std::vector<EquityAccountItem> QryEKKontos(Connection& db, const QString& BasisWaehrung)
{
    // Offers the accounts of categories 211 to 215 as distribution targets, each with a zero
    // amount, ordered by number and then by insertion order.
    std::vector<EquityAccountItem> out;
    Query q(db, QStringLiteral("SELECT Konto_Nr, Name, Kategorie, Kurs_Konto, FremdWaehrung FROM KONTO "
                               "WHERE Kategorie IN (211, 212, 213, 214, 215) ORDER BY Konto_Nr, rowid"));
    while (q.next()) {
        const int kategorie = q.toInt(QStringLiteral("Kategorie"));
        // The extra conditions bind to category 215 alone; "no currency" is tested
        // as everywhere else, so a NULL currency or rate marker does not exclude it.
        if (kategorie == 215 && (q.text(QStringLiteral("Kurs_Konto")) == QLatin1String("Passiv")
                                 || IsForeignCurrency(q.text(QStringLiteral("FremdWaehrung")), BasisWaehrung)))
            continue;
        const int nr = q.toInt(QStringLiteral("Konto_Nr"));
        out.push_back({EquityAccountText(nr, q.text(QStringLiteral("Name"))), {nr, Money()}});
    }
    return out;
}

// ------------------------------------------------------------------ TNewPeriod

DistributionModel::DistributionModel(AppContext& app) : app_(app) {}

// PeriodDlgExit starts true, so closing the dialog without a successful OK counts as leaving it.
void DistributionModel::FormShow() { PeriodDlgExit = true; }

bool DistributionModel::bAddClick()
{
    if (cbDistAccounts < 0 || cbDistAccounts >= int(cbDistAccountsItems.size())) {
        message(app_, QStringLiteral("Please select an account for distribution!"));
        return false;
    }
    const TGewinnverteilungKonto_Data& d = cbDistAccountsItems[size_t(cbDistAccounts)].Data;
    // Each account may appear only once in the distribution.
    for (const Line& l : gvDistribution)
        if (l.Konto_Nr == d.Konto_Nr) {
            message(app_, QStringLiteral("You have already inserted this account, please select another"));
            return false;
        }
    // New lines go to the top, so the account added last is record 0, the line that receives
    // RundungsDifferenz in bOkClick.
    gvDistribution.insert(gvDistribution.begin(), Line{d.Konto_Nr, d.Betrag});
    return true;
}

void DistributionModel::setAmount(int record, Money amount)
{
    // Out-of-range records are ignored. A valid change recomputes the indicator and the OK state
    // at once.
    if (record < 0 || record >= int(gvDistribution.size()))
        return;
    gvDistribution[size_t(record)].Betrag = amount;
    gvDistributionDataControllerRecordChanged();
}

std::optional<Money> DistributionModel::footerSum() const
{
    // Summing can overflow Money; nullopt then stands for a sum too large to show.
    try {
        Money sum;
        for (const Line& l : gvDistribution)
            sum += l.Betrag;
        return sum;
    } catch (const MoneyOverflow&) {
        return std::nullopt;
    }
}

void DistributionModel::gvDistributionDataControllerRecordChanged()
{
    const std::optional<Money> sum = footerSum();
    const Money total = ceTotalDistribution.roundedToCents();
    // Compares the sum rounded to cents with the rounded total. A sum above the total or an
    // overflow gives orange, a sum below gives white, an equal sum gives lime, and only an equal
    // sum enables OK. With a total of 1000.00, lines of 600.00 and 400.00 give lime, while 600.00
    // alone gives white.
    if (!sum || sum->roundedToCents() > total) {
        ceTotalIndicator = Indicator::Orange;
        bOkEnabled = false;
    } else if (sum->roundedToCents() < total) {
        ceTotalIndicator = Indicator::White;
        bOkEnabled = false;
    } else {
        ceTotalIndicator = Indicator::Lime;
        bOkEnabled = true;
    }
}

void DistributionModel::bResetClick()
{
    // Reset enables OK on an empty list; bOkClick still refuses an empty distribution.
    ceTotalIndicator = Indicator::White;
    bOkEnabled = true;
    gvDistribution.clear();
}

bool DistributionModel::bOkClick()
{
    // A distribution that does not add up to the result would leave the new
    // opening balance sheet out of balance.
    const std::optional<Money> sum = footerSum();
    // Checked again here independently of bOkEnabled, so an empty or unbalanced list is refused
    // even if OK is pressed.
    if (gvDistribution.empty() || !sum || sum->roundedToCents() != ceTotalDistribution.roundedToCents()) {
        message(app_, QStringLiteral("Please distribute the whole result: the amounts of the accounts must add up to the total amount."));
        return false;
    }
    TDistriList list;
    try {
        // The difference between the exact result and its cent-rounded total goes onto the first
        // line only, so the lines add up to the exact result. For example, a result of 1000.004
        // gives a total of 1000.00 and a difference of 0.004, and a first line of 600.00 becomes
        // 600.004.
        for (size_t i = 0; i < gvDistribution.size(); ++i)
            list.push_back({gvDistribution[i].Konto_Nr,
                            i == 0 ? gvDistribution[i].Betrag + RundungsDifferenz : gvDistribution[i].Betrag});
    } catch (const MoneyOverflow&) {
        message(app_, MoneyTooLargeMessage());
        return false;
    }
    // DistriList and PeriodDlgExit change only after every amount was built, so a refusal leaves
    // both as they were.
    DistriList = std::move(list);
    PeriodDlgExit = false;
    return true;
}

// ------------------------------------------------------------------ TNewPhase

NewPhaseModel::NewPhaseModel(AppContext& app) : app_(app) {}

const QStringList& NewPhaseModel::RequiredFields()
{
    // cxTextEdit1, the description, is not required.
    static const QStringList fields = latin({"cxTextEdit2", "cxDateEdit1", "cxDateEdit2", "cxDateEdit3"});
    return fields;
}

void NewPhaseModel::FormShow()
{
    // cxTextEdit2 is not cleared here. askNewPhase sets it to the current company before FormShow,
    // so the field stays prefilled.
    cxTextEdit1.clear();
    cxDateEdit1 = QDate();
    cxDateEdit2 = QDate();
    cxDateEdit3 = QDate();
    PeriodDlgExit = true;
}

bool NewPhaseModel::Result::anyMissing() const
{
    for (const auto& [name, m] : missing)
        if (m)
            return true;
    return false;
}

NewPhaseModel::Result NewPhaseModel::cxButton1Click()
{
    Result r;
    r.missing[QStringLiteral("cxTextEdit2")] = cxTextEdit2.trimmed().isEmpty();
    r.missing[QStringLiteral("cxDateEdit1")] = !cxDateEdit1.isValid();
    r.missing[QStringLiteral("cxDateEdit2")] = !cxDateEdit2.isValid();
    r.missing[QStringLiteral("cxDateEdit3")] = !cxDateEdit3.isValid();
    if (r.anyMissing())
        return r;
    // Same period rules as the new-books dialog: the start must come before the end, and the end
    // year may be at most one calendar year after the start year.
    if (!(cxDateEdit1 < cxDateEdit2)) {
        message(app_, QStringLiteral("The end date must be greater than the start date!"));
        return r;
    }
    if (cxDateEdit2.year() > cxDateEdit1.year() + 1) {
        message(app_, QStringLiteral("The end year must be a maximum of one year longer than the beginning year!"));
        return r;
    }
    try {
        // There is no WHERE clause, so every BUCHHALTUNG row gets the new period, status Current
        // and the placeholder "e" as SperrDatum.
        app_.UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET Firma = :f, Bezeichnung = :b, Status = 'Current', "
                                                  "SperrDatum = 'e', Von = :von, Bis = :bis, Datum_Eroeff = :e"),
                                   {{QStringLiteral("f"), cxTextEdit2},
                                    {QStringLiteral("b"), cxTextEdit1},
                                    {QStringLiteral("von"), cxDateEdit1},
                                    {QStringLiteral("bis"), cxDateEdit2},
                                    {QStringLiteral("e"), cxDateEdit3}});
    } catch (const DbError& e) {
        message(app_, DbErrorText(e));
        return r;
    }
    // Confirmed only once the new period's data is stored.
    TAktBuchhaltung& b = app_.AktBuchhaltung;
    b.Von = cxDateEdit1;
    b.Bis = cxDateEdit2;
    b.Datum_Eroeff = cxDateEdit3;
    b.Firma = cxTextEdit2;
    b.Bezeichnung = cxTextEdit1;
    PeriodDlgExit = false;
    r.saved = true;
    return r;
}

// ------------------------------------------------------------------ carrying the tables

const std::vector<TransferredTable>& TransferredTables()
{
    // The order in which CarryTables copies these tables after the fixed ones.
    static const std::vector<TransferredTable> tables = {
        TransferredTable::VATCalc,        TransferredTable::AMReport,       TransferredTable::Debitoren,
        TransferredTable::Kreditoren,     TransferredTable::Debitoren_OP,   TransferredTable::Kreditoren_OP,
        TransferredTable::DOP_Positionen, TransferredTable::KOP_Positionen, TransferredTable::ZahlungsZiele,
        TransferredTable::Kosten_ST};
    return tables;
}

QString TransferredTableName(TransferredTable t)
{
    switch (t) {
    case TransferredTable::VATCalc: return QStringLiteral("VATCALC");
    case TransferredTable::AMReport: return QStringLiteral("AMREPORT");
    case TransferredTable::Debitoren: return QStringLiteral("DEBITOREN");
    case TransferredTable::Kreditoren: return QStringLiteral("KREDITOREN");
    case TransferredTable::Debitoren_OP: return QStringLiteral("DEBITOREN_OP");
    case TransferredTable::Kreditoren_OP: return QStringLiteral("KREDITOREN_OP");
    case TransferredTable::DOP_Positionen: return QStringLiteral("DOP_Positionen");
    case TransferredTable::KOP_Positionen: return QStringLiteral("KOP_Positionen");
    case TransferredTable::ZahlungsZiele: return QStringLiteral("ZAHLUNGSZIELE");
    case TransferredTable::Kosten_ST: return QStringLiteral("KOSTEN_ST");
    }
    // Reached only for a value outside the enum. TransferTable then finds no columns for the empty
    // name and throws.
    return QString();
}

void TransferTable(Connection& from, Connection& to, TransferredTable table)
{
    const QString name = TransferredTableName(table);
    const QStringList target = tableColumns(to, name);
    // A table missing from the new file stops the carry with a DbError before CarryTables commits.
    if (target.isEmpty())
        throw DbError(QStringLiteral("no such table: %1").arg(name));
    Query src(from, QStringLiteral("SELECT * FROM %1").arg(quoted(name)));
    // Field i of the old row goes into column i of the new table.
    const int n = std::min<int>(src.columnCount(), int(target.size()));
    QStringList columns, params;
    for (int i = 0; i < n; ++i) {
        columns << quoted(target[i]);
        params << QStringLiteral("?");
    }
    Query ins(to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(name), columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    while (src.next()) {
        ins.reset();
        for (int i = 0; i < n; ++i)
            ins.bind(i + 1, src.value(i));
        ins.exec();
    }
}

void CalcVorInNewYear(Connection& from, Connection& to, const QString& VorJahr)
{
    // The old books' scratch columns are emptied whole or not at all.
    Transaction scratch(from);
    // The old books' monthly scratch sums are zeroed in their own transaction on the old file,
    // committed separately from the new file's work.
    from.exec(QStringLiteral("UPDATE KONTO SET SummeBasisMonat = 0, SummeBasisMonatPM = 0, SummeFWMonat = 0, "
                             "SummeBasisMonatKum = 0, PSummeBasisMonat = 0, PSummeBasisMonatKum = 0, "
                             "BasisMonatDiff = 0, BasisMonatKumDiff = 0"));
    scratch.commit();
    static const char* const monthColumns[12] = {"PJanuar", "PFebruar", "PMaerz",     "PApril",   "PMai",      "PJuni",
                                                 "PJuli",   "PAugust",  "PSeptember", "POktober", "PNovember", "PDezember"};
    // VorJahr is the closed year as digits, and its text also serves as the date prefix.
    const int year = VorJahr.toInt();
    Query sums(from, QStringLiteral("SELECT Konto_Nr, SUM(SHBasis) AS SumMonth FROM KONTOPOSITION "
                                    "WHERE BelegDatum >= :Von AND BelegDatum <= :Bis GROUP BY Konto_Nr"));
    // For each month of the closed year, the SHBasis postings of every account are summed and
    // written to the matching P-month column of the same account number in the new file. An
    // account without postings in a month keeps that column as it was. For February 2024 the
    // prefix is "2024-02-" and the bounds are "2024-02-01" to "2024-02-29".
    for (int m = 0; m < 12; ++m) {
        // Dates are ISO text, so the range bounds are text too.
        const int last = QDate(year, m + 1, 1).daysInMonth();
        const QString prefix = QStringLiteral("%1-%2-").arg(VorJahr).arg(m + 1, 2, 10, QLatin1Char('0'));
        sums.reset();
        sums.bind(QStringLiteral("Von"), prefix + QStringLiteral("01"));
        sums.bind(QStringLiteral("Bis"), prefix + QStringLiteral("%1").arg(last, 2, 10, QLatin1Char('0')));
        // The column name comes from the fixed month table, so it is built into the SQL text
        // rather than bound.
        Query set(to, QStringLiteral("UPDATE KONTO SET %1 = :s WHERE Konto_Nr = :k").arg(QLatin1String(monthColumns[m])));
        while (sums.next()) {
            set.reset();
            // A NULL sum is written as 0.
            set.bind(QStringLiteral("s"), sums.isNull(QStringLiteral("SumMonth")) ? SqlValue(0) : sums.value(QStringLiteral("SumMonth")));
            set.bind(QStringLiteral("k"), sums.value(QStringLiteral("Konto_Nr")));
            set.exec();
        }
    }
}

namespace {
void carryVatCodes(Connection& from, Connection& to)
{
    // The new file's VAT codes are replaced whole by the old ones, in code order.
    to.exec(QStringLiteral("DELETE FROM Mehrwertsteuer_EFirma"));
    const QStringList columns = latin({"Code", "Beschreibung", "MwSt_Prozent", "Vorsteuer_Konto_Nr", "USt_Konto_Nr",
                                       "NaS_Prozent", "NaS_Konto_Nr", "Netto", "Vorsteuer_Konto_Name", "USt_Konto_Name",
                                       "Skonto", "NaS_Konto_Name", "MwSt_Prozent_Neu", "Vorsteuer_Konto_Nr_Neu",
                                       "USt_Konto_Nr_Neu", "Beschreibung_Neu", "Vorsteuer_Konto_Neu_Name",
                                       "USt_Konto_Neu_Name"});
    copyRows(from, to, QStringLiteral("SELECT * FROM Mehrwertsteuer_EFirma ORDER BY Code"),
             QStringLiteral("Mehrwertsteuer_EFirma"), columns);
}

void carryChart(Connection& from, Connection& to)
{
    const QStringList fixed = latin({"Konto_Nr", "Name", "Spalten_Nr", "Spalten_Name", "StructA_Nr", "StructA_Name",
                                     "StructAB_Nr", "StructAB_Name", "MwSt_Konto", "Kurs_Konto", "EKostenStelle",
                                     "Kategorie", "MwSt_Satz", "Kennzahl"});
    const QStringList balances = latin({"Saldo", "FW_Saldo", "FremdWaehrung", "Vorjahres_Saldo", "Vorjahres_FW_Saldo"});
    // There is one prepared insert per kind of account column. Balance-sheet and personal accounts
    // keep their balances and also take them as previous-year balances. Expense, income and
    // opening accounts start at zero. Any other column is inserted with its fixed fields only.
    Query balanceSheet(to, insertSql(QStringLiteral("KONTO"), fixed + balances));
    Query zeroed(to, insertSql(QStringLiteral("KONTO"), fixed + latin({"Saldo", "FW_Saldo"})));
    Query plain(to, insertSql(QStringLiteral("KONTO"), fixed));
    Query src(from, QStringLiteral("SELECT * FROM KONTO ORDER BY Spalten_Nr, rowid"));
    while (src.next()) {
        const int col = src.toInt(QStringLiteral("Spalten_Nr"));
        const bool carried = col == Spalte::Aktiven || col == Spalte::Passiven || col == Spalte::Personen;
        const bool zero = col == Spalte::Aufwand || col == Spalte::Ertrag || col == Spalte::Eroeffnung;
        Query& ins = carried ? balanceSheet : zero ? zeroed : plain;
        ins.reset();
        for (const QString& c : fixed)
            ins.bind(c, src.value(c));
        // A NULL Kennzahl is written as "0"; this second bind overrides the copied NULL.
        if (src.isNull(QStringLiteral("Kennzahl")))
            ins.bind(QStringLiteral("Kennzahl"), QStringLiteral("0"));
        if (carried) {
            ins.bind(QStringLiteral("Saldo"), src.value(QStringLiteral("Saldo")));
            ins.bind(QStringLiteral("FW_Saldo"), src.value(QStringLiteral("FW_Saldo")));
            // A NULL currency is stored as the placeholder "e".
            ins.bind(QStringLiteral("FremdWaehrung"), src.isNull(QStringLiteral("FremdWaehrung"))
                                                          ? SqlValue(QStringLiteral("e"))
                                                          : src.value(QStringLiteral("FremdWaehrung")));
            ins.bind(QStringLiteral("Vorjahres_Saldo"), src.value(QStringLiteral("Saldo")));
            ins.bind(QStringLiteral("Vorjahres_FW_Saldo"), src.value(QStringLiteral("FW_Saldo")));
        } else if (zero) {
            ins.bind(QStringLiteral("Saldo"), 0);
            ins.bind(QStringLiteral("FW_Saldo"), 0);
        }
        ins.exec();
    }
}

void carryBooksRow(Connection& from, Connection& to)
{
    const QStringList columns = latin(
        {"BH_Typ", "Land", "Kontenplan_ID", "BasisWaehrung", "ZweitWaehrung", "VersteuerTyp", "VorsteuerKonto_Nr",
         "MwStKonto_Nr", "VorsteuerKonto", "MwStKonto", "KGewinnKonto_Nr", "KVerlustKonto_Nr", "KGewinnKonto",
         "KVerlustKonto", "DiffBetrag", "ChangedContoStart", "A", "B", "Strasse", "PLZ", "Ort", "UStID", "SteuerNummer",
         "DebitorKonto_Nr", "DebitorKonto", "KreditorKonto_Nr", "KreditorKonto", "GewaehrteSkonti_Nr", "GewaehrteSkonti",
         "ErhalteneSkonti_Nr", "ErhalteneSkonti", "Mahnstufe1", "Mahnstufe2", "Mahnstufe3", "Verzugszins", "MahnTage2",
         "Mahnkosten1", "Mahnkosten2", "Mahnkosten3", "AutoBelegNr", "Enter", "EMail", "Big", "BigDlg",
         "ErtragIstVKonto_Nr", "ErtragIstVKonto", "UStIstVKonto_Nr", "UStIstVKonto"});
    QStringList params;
    for (const QString& c : columns)
        params << QLatin1Char(':') + c;
    // SollVersteuerung is set to 1 in the SQL itself rather than copied.
    Query ins(to, QStringLiteral("INSERT INTO BUCHHALTUNG (%1, SollVersteuerung) VALUES (%2, 1)")
                      .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    // Only the first BUCHHALTUNG row of the old file is carried, and a file without one stops the
    // carry.
    Query src(from, QStringLiteral("SELECT * FROM BUCHHALTUNG ORDER BY rowid LIMIT 1"));
    if (!src.next())
        throw DbError(QStringLiteral("the books row is missing"));
    for (const QString& c : columns)
        ins.bind(c, src.value(c));
    ins.exec();
}
}  // namespace

void CarryTables(Connection& from, Connection& to, const QDate& oldVon, const std::function<void(const QString&)>& progress)
{
    const auto step = [&progress](const QString& table) { report(progress, QStringLiteral("Carrying ") + table); };
    // All copies into the new file run in one transaction that is committed only after the last
    // table.
    Transaction tx(to);
    step(QStringLiteral("Mehrwertsteuer_EFirma"));
    carryVatCodes(from, to);
    step(QStringLiteral("Konto"));
    carryChart(from, to);
    report(progress, QStringLiteral("Monthly sums of the closed year"));
    // The monthly sums come after the chart because they update rows of the newly carried KONTO
    // table.
    CalcVorInNewYear(from, to, QString::number(oldVon.year()));
    step(QStringLiteral("Buchhaltung"));
    carryBooksRow(from, to);
    step(QStringLiteral("WechselKurs"));
    copyRows(from, to, QStringLiteral("SELECT * FROM WECHSELKURS ORDER BY rowid"), QStringLiteral("WECHSELKURS"),
             latin({"AusgangsWaehrung", "ZielWaehrung", "Text", "AktuellerWechselKurs"}));
    step(QStringLiteral("BuchungsText"));
    copyRows(from, to, QStringLiteral("SELECT * FROM Buchungstext ORDER BY rowid"), QStringLiteral("Buchungstext"),
             latin({"Text"}));
    for (TransferredTable t : TransferredTables()) {
        step(TransferredTableName(t));
        TransferTable(from, to, t);
    }
    tx.commit();
}

// ------------------------------------------------------------------ opening bookings

namespace {
void insertBudgetRows(AppContext& app)
{
    Connection& db = app.UniDBConnection1;
    // The months between the period's Von and Bis, written as a budget row for every expense
    // account.
    const auto months = BudgetMonths(app.AktBuchhaltung.Von, app.AktBuchhaltung.Bis);
    std::vector<int> accounts;
    {
        // Every expense row, the group rows (number 0) included.
        Query acc(db, QStringLiteral("SELECT Konto_Nr FROM KONTO WHERE Spalten_Nr = 3 ORDER BY rowid"));
        while (acc.next())
            accounts.push_back(acc.toInt(QStringLiteral("Konto_Nr")));
    }
    // One writer is used for all accounts; the account numbers are collected first, so the KONTO
    // query is finished before the writes start.
    BudgetRowWriter budgets(db);
    for (int account : accounts)
        budgets.write(account, months);
}

// A KONTO row read before its balance is zeroed. rowid addresses the row, and Saldo and FW_Saldo
// keep the carried amounts to post.
struct CarriedAccount {
    std::int64_t rowid = 0;
    int Konto_Nr = 0;
    int Spalten_Nr = 0;
    Money Saldo;
    Money FW_Saldo;
};
}  // namespace

void PostOpeningBookings(AppContext& app, const TDistriList* distribution, const std::function<void(const QString&)>& step)
{
    Connection& db = app.UniDBConnection1;
    // The chart cache and the opening list are loaded before FindKonto and FindInColumn are used
    // below.
    LoadInCS(app);
    LoadInEroeffnungList(app);
    const TContoCollection& cs = *app.cache();

    // The budget rows, zeroed balances, opening bookings and recomputed balances are committed
    // together at the end.
    Transaction tx(db);
    report(step, QStringLiteral("Budget rows"));
    insertBudgetRows(app);

    std::vector<CarriedAccount> rows;
    {
        // The switch below posts only for the Aktiven, Passiven and Personen columns; rows of the
        // other columns read here are only zeroed.
        Query q(db, QStringLiteral("SELECT rowid AS r, Konto_Nr, Spalten_Nr, Saldo, FW_Saldo FROM KONTO "
                                   "WHERE Spalten_Nr IN (1, 2, 3, 4, 6) ORDER BY Spalten_Nr, rowid"));
        while (q.next())
            rows.push_back({q.integer(QStringLiteral("r")), q.toInt(QStringLiteral("Konto_Nr")),
                            q.toInt(QStringLiteral("Spalten_Nr")), q.money(QStringLiteral("Saldo")),
                            q.money(QStringLiteral("FW_Saldo"))});
    }
    // The opening counter accounts, whose presence in column 5 oldBooksCanClose has checked.
    const KontoPtr k9000 = cs.FindKonto(9000);
    const KontoPtr k9008 = cs.FindKonto(9008);
    const KontoPtr k9009 = cs.FindKonto(9009);

    // One booking engine, prepared once, posts every opening entry.
    TBuchungsErfassung engine(app);
    engine.cxCheckBox1.Checked = false;
    engine.Init();
    engine.FormShow();
    // A foreign balance without a usable rate still opens with its carried base balance.
    engine.CarriedOpeningBookings = true;

    // Each account's balance is set to 0 just before its own opening booking, so the posting
    // rebuilds the balance from zero rather than adding to the carried amount.
    Query zero(db, QStringLiteral("UPDATE KONTO SET Saldo = 0, FW_Saldo = 0 WHERE rowid = :r"));
    int account = 0;  // the account whose opening booking is being posted
    // An account not found gives an empty reference. A refused posting throws
    // OpeningBookingRefused with the current account number and leaves the transaction
    // uncommitted.
    auto book = [&](const QString& text, const KontoPtr& soll, const KontoPtr& haben, Money base, std::optional<Money> fw) {
        TBuchungsErfassung::Entry e;
        e.BelegDatum = app.AktBuchhaltung.Datum_Eroeff;
        e.BuchungsDatum = app.today();
        e.Text = text;
        e.Soll = soll ? soll->reference() : QString();
        e.Haben = haben ? haben->reference() : QString();
        e.BasisBetrag = base;
        e.FWBetrag = fw;
        // A missing opening booking would open the account at 0: the close stops here.
        const TBuchungsErfassung::PostResult r = engine.post(e);
        if (!r.posted)
            throw OpeningBookingRefused(account, r.message);
    };
    const QString opening = QStringLiteral("Opening");
    for (const CarriedAccount& a : rows) {
        report(step, QStringLiteral("Opening bookings: account %1").arg(a.Konto_Nr));
        account = a.Konto_Nr;
        zero.reset();
        zero.bind(QStringLiteral("r"), a.rowid);
        zero.exec();
        switch (a.Spalten_Nr) {
        case Spalte::Aktiven:
            // Assets: the account is debited against 9000, in base and foreign amounts.
            if (!a.Saldo.isZero() || !a.FW_Saldo.isZero())
                book(opening, cs.FindInColumn(Spalte::Aktiven, a.Konto_Nr), k9000, a.Saldo, a.FW_Saldo);
            break;
        case Spalte::Passiven:
            // A liability account chosen in the distribution first receives its share, debiting
            // 9000, in base currency only. Only the first matching line is posted.
            if (distribution) {
                for (const TDistriObj& d : *distribution)
                    if (d.Konto_Nr == a.Konto_Nr) {
                        book(QStringLiteral("Distribution of profit"), k9000, cs.FindInColumn(Spalte::Passiven, a.Konto_Nr),
                             d.Betrag, std::nullopt);
                        break;
                    }
            }
            // Then its own carried balance is credited against 9000.
            if (!a.Saldo.isZero() || !a.FW_Saldo.isZero())
                book(opening, k9000, cs.FindInColumn(Spalte::Passiven, a.Konto_Nr), a.Saldo, a.FW_Saldo);
            break;
        case Spalte::Personen:
            if (a.Saldo.isZero() && a.FW_Saldo.isZero())
                break;
            // A personal account found as a debtor is booked against 9008; otherwise, if found as
            // a creditor, against 9009. One that is neither gets no booking but stays zeroed.
            if (const KontoPtr d = cs.FindDebitorKonto(a.Konto_Nr))
                book(opening, d, k9008, a.Saldo, a.FW_Saldo);
            else if (const KontoPtr k = cs.FindKreditorKonto(a.Konto_Nr))
                book(opening, k9009, k, a.Saldo, a.FW_Saldo);
            break;
        default:
            break;
        }
    }
    engine.FormClose();
    report(step, QStringLiteral("Recomputing the balances"));
    // Balances are recomputed from the postings just made, inside the same transaction.
    UpdateSaldos(db);
    tx.commit();
}

// ------------------------------------------------------------------ the command

namespace {
bool hasOpeningAccounts(Connection& db)
{
    // All three counter accounts must exist in column 5; the first one missing gives false.
    for (int nr : {9000, 9008, 9009})
        if (db.scalar(QStringLiteral("SELECT count(*) FROM KONTO WHERE Konto_Nr = :n AND Spalten_Nr = 5"),
                      {{QStringLiteral("n"), nr}})
                .toVariant()
                .toLongLong()
            == 0)
            return false;
    return true;
}

void closeBothConnections(AppContext& app)
{
    app.UniDBConnection1.close();
    app.UniDBConnection2.close();
}

// Whether the old books can be closed at all; fills the equity accounts offered.
bool oldBooksCanClose(AppContext& app, DistributionModel& dist)
{
    Connection& old = app.UniDBConnection1;
    try {
        // The "NewPeriod" test is exact: "Current" and "current" are other states.
        if (old.scalar(QStringLiteral("SELECT Status FROM BUCHHALTUNG ORDER BY rowid LIMIT 1")).toVariant().toString()
            == QLatin1String("NewPeriod")) {
            // Every refusal here closes both connections, so the caller only has to return.
            closeBothConnections(app);
            message(app, QStringLiteral("Bookkeeping has already been reopened!"));
            return false;
        }
        // The opening bookings need their counter accounts; checked before anything is written.
        if (!hasOpeningAccounts(old)) {
            closeBothConnections(app);
            message(app, QStringLiteral("The opening-balance accounts 9000, 9008 and 9009 are missing from the chart of accounts. "
                                        "The new period cannot be opened."));
            return false;
        }
        // The equity accounts offered.
        dist.RundungsDifferenz = Money();
        // The rounding difference is cleared here; closeTheResult sets it from the actual result.
        dist.cbDistAccountsItems = QryEKKontos(old, app.AktBuchhaltung.BasisWaehrung);
    } catch (const DbError& e) {
        closeBothConnections(app);
        message(app, DbErrorText(e));
        return false;
    }
    return true;
}

// The result (assets minus liabilities, summed exactly), its distribution when
// there is one, and the closed result remembered in the old file.
bool closeTheResult(AppContext& app, DistributionModel& dist, const YearEndHooks& hooks)
{
    Connection& old = app.UniDBConnection1;
    try {
        // The old books' work columns: SaldoPM whole, before the dialog; the
        // result and the change flags together after it.
        Transaction saldoPM(old);
        app.dm().QryUpdateSaldoP();
        app.dm().QryUpdateSaldoM();
        saldoPM.commit();
        // The result is summed by SQL in raw Money units, so no row is rounded on its own; the
        // rounding to cents happens once, afterwards.
        const Money result = Money::fromRaw(
            old.scalar(QStringLiteral("SELECT COALESCE(SUM(SaldoPM), 0) FROM KONTO WHERE Spalten_Nr IN (1, 2)"))
                .toVariant()
                .toLongLong());
        const Money rounded = result.roundedToCents();
        // The difference is kept with the distribution, and bOkClick adds it to the first line.
        dist.RundungsDifferenz = result - rounded;
        dist.ceTotalDistribution = rounded;

        // The distribution, only for a result.
        if (!result.isZero()) {
            dist.FormShow();
            if (hooks.showNewPeriod)
                hooks.showNewPeriod(dist);
            // If PeriodDlgExit is still true, the dialog was left without a successful OK, and the
            // close stops with both connections closed.
            if (dist.PeriodDlgExit) {
                closeBothConnections(app);
                return false;
            }
        }

        Transaction tx(old);
        // The reset of the change flags and the stored rounded result are committed together.
        app.dm().QryResetContoChanged();
        old.exec(QStringLiteral("UPDATE BUCHHALTUNG SET DiffBetrag = :d WHERE rowid = (SELECT min(rowid) FROM BUCHHALTUNG)"),
                 {{QStringLiteral("d"), rounded}});
        tx.commit();
    } catch (const std::exception& e) {
        closeBothConnections(app);
        message(app, UserErrorText(e));
        return false;
    }
    return true;
}

// The new file's name; nullopt when none was given (the old books are current again).
std::optional<QString> askNewPeriodName(AppContext& app)
{
    const std::optional<QString> answer = app.ui->InputBox(QStringLiteral("New period"), QStringLiteral("Name "), QString());
    // A cancelled or blank name puts the old books back to status Current. A failure to do so is
    // only reported, and nullopt is returned either way.
    if (answer && !answer->trimmed().isEmpty())
        return answer;
    try {
        app.UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET Status = 'Current'"));
    } catch (const DbError& e) {
        message(app, UserErrorText(e));
    }
    closeBothConnections(app);
    return std::nullopt;
}

// The new books that could not be completed leave no trace.
void abandonNewBooks(AppContext& app, const QString& temp, const YearEndHooks& hooks)
{
    // The connections are closed before the leftover files are removed. DBPath is cleared so that
    // no books count as open.
    closeBothConnections(app);
    RemoveNewBooksLeftovers(temp);
    app.AktBuchhaltung.DBPath.clear();
    if (hooks.setCaption)
        hooks.setCaption(app.AppTitle);
    if (hooks.finished)
        hooks.finished();
}

bool newBooksFailed(AppContext& app, const QString& temp, const YearEndHooks& hooks, const std::exception& e)
{
    abandonNewBooks(app, temp, hooks);
    // An OpeningBookingRefused carries its own text; any other exception gets the general error
    // text.
    if (const auto* refused = dynamic_cast<const OpeningBookingRefused*>(&e))
        message(app, refused->text());
    else
        message(app, UserErrorText(e));
    return false;
}

// Carries the old books' tables into the new file, on which the program then works.
void carryIntoNewBooks(AppContext& app, const QString& path, const QString& temp, const YearEndHooks& hooks)
{
    // The old start date is taken before anything changes, because CarryTables uses its year for
    // the monthly sums.
    const QDate oldVon = app.AktBuchhaltung.Von;
    app.AktBuchhaltung.DBPath = path;
    if (hooks.setCaption)
        hooks.setCaption(app.AppTitle + QStringLiteral(" - ") + path);
    // Connection 2 points at the temporary file during the carry. Afterwards connection 1 is moved
    // there too, so the new-period dialog and the opening bookings work on the temporary file.
    app.UniDBConnection2.close();
    app.UniDBConnection2.open(temp);
    CarryTables(app.UniDBConnection1, app.UniDBConnection2, oldVon, hooks.progress);
    app.UniDBConnection2.close();
    app.UniDBConnection1.close();
    app.UniDBConnection1.open(temp);
    app.dm().resetState();
}

// The new period's data; false when its dialog was left.
bool askNewPhase(AppContext& app, const YearEndHooks& hooks)
{
    // The dialog starts with the current company name, and only a successful save clears
    // PeriodDlgExit.
    NewPhaseModel phase(app);
    phase.cxTextEdit2 = app.AktBuchhaltung.Firma;
    phase.FormShow();
    if (hooks.showNewPhase)
        hooks.showNewPhase(phase);
    return !phase.PeriodDlgExit;
}

// Budget rows, opening bookings and balances, then the new books get their name.
void completeNewBooks(AppContext& app, const TDistriList* distribution, const QString& name, const QString& path,
                      const QString& temp, const YearEndHooks& hooks)
{
    PostOpeningBookings(app, distribution, hooks.progress);
    FreeChartCache(app);
    // The connection is closed before the rename, so the file is not open while it is renamed.
    app.UniDBConnection1.close();
    // An existing path, a symlink at the path or a failed rename is refused. The thrown error
    // leads the caller to remove the temporary file.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink() || !QFile::rename(temp, path))
        throw DbError(QStringLiteral("Books named \"%1\" already exist").arg(name.trimmed()));
    SyncFolder(app.paths.dataDir());
    // The renamed file is reopened under its final path, and the caches are loaded again from it.
    app.UniDBConnection1.open(path);
    LoadInCS(app);
    LoadInEroeffnungList(app);
}
}  // namespace

bool NeueBuchungsperiode1Click(AppContext& app, BooksWindow& form, const YearEndHooks& hooks)
{
    const QString oldPath = app.AktBuchhaltung.DBPath;
    // Only a set of books that is connected and has a path can be closed.
    if (!app.BooksConnected || oldPath.isEmpty())
        return false;
    // The open books are closed first; the old file is read again below.
    sbCloseClick(app, form, hooks.books);
    // After the close, connection 1 is reopened on the old file so it can be checked and read.
    app.UniDBConnection1.open(oldPath);

    DistributionModel dist(app);
    if (!oldBooksCanClose(app, dist) || !closeTheResult(app, dist, hooks))
        return false;
    // If PeriodDlgExit is still true here, the dialog was not shown, because a dialog left without
    // OK has already ended the close; no distribution is posted then.
    const TDistriList* distribution = dist.PeriodDlgExit ? nullptr : &dist.DistriList;

    const std::optional<QString> answer = askNewPeriodName(app);
    if (!answer)
        return false;
    // The name rule of new books (the old books, any other existing file and
    // the template are refused) and the template copy, under the temporary name
    // until the new books are complete.
    if (const QString problem = CopyTemplateForNewBooks(app, *answer); !problem.isEmpty()) {
        closeBothConnections(app);
        message(app, problem);
        return false;
    }
    const QString path = BooksFilePath(app, *answer);
    // The temporary path is derived from the final one, and all work until the rename happens on
    // that file.
    const QString temp = NewBooksTempPath(path);

    try {
        carryIntoNewBooks(app, path, temp, hooks);
    } catch (const std::exception& e) {
        return newBooksFailed(app, temp, hooks, e);
    }
    // finished is called once after the carry and once more after the new books are complete.
    if (hooks.finished)
        hooks.finished();

    if (!askNewPhase(app, hooks)) {
        // Books without their period data and opening bookings are no use; none are left behind.
        abandonNewBooks(app, temp, hooks);
        message(app, QStringLiteral("Error due to termination of dialog!"));
        return false;
    }

    try {
        completeNewBooks(app, distribution, *answer, path, temp, hooks);
    } catch (const std::exception& e) {
        return newBooksFailed(app, temp, hooks, e);
    }
    if (hooks.finished)
        hooks.finished();

    // The flags are set only after the new file is complete and reopened under its final name.
    app.BooksOpened = true;
    app.BooksConnected = true;
    if (hooks.EnableRibbon)
        hooks.EnableRibbon();
    if (hooks.sbBilanzClick)
        hooks.sbBilanzClick();
    message(app, QStringLiteral("Balance is reopened!"));
    return true;
}
