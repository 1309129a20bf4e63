/*
 * Builds the named report datasets from queries on the open books. Each dataset is declared as a
 * list of columns, each the upper-case name the query delivers, the alias templates use and a
 * value kind, and fill reads every remaining row of the query into it, adding computed text fields
 * after the read ones. Master and detail datasets are linked by addDetail on a pair of field
 * aliases, so a detail (positions, levels) has to be built first and handed to its master. The two
 * BH variants differ only in where Time_Span comes from and share booksRow.
 */
#include "platform/ReportDatasets.h"

#include "data/DataModule.h"

#include <QStringList>
#include <functional>

namespace {
using K = ReportDataset::Kind;

// One read field: the query column it comes from, the alias it is stored under and the kind that
// decides how it is read.
struct Column {
    const char* column;  // as the query delivers it
    const char* alias;   // as templates see it
    K kind;
};

// A column the query lacks, such as "-" in booksRow, or a null in it, gives an empty value rather
// than failing, which is how Country and Second_Currency stay empty.
ReportValue read(const Query& q, const Column& c)
{
    const QString name = QString::fromLatin1(c.column);
    if (!q.hasColumn(name) || q.isNull(name))
        return {};
    switch (c.kind) {
    case K::Text: return q.text(name);
    case K::Integer: return q.integer(name);
    case K::Money: return q.money(name);
    case K::Date: return q.date(name);
    }
    // Reached only for a kind outside the four handled above.
    return {};
}

// A text field made from a row rather than read from one column.
struct Derived {
    // The alias the computed field is stored under; its kind is always Text.
    const char* alias;
    std::function<QString(const Query&)> make;
};

// Field i of the dataset and value i of each row line up: read columns first in the order given,
// then derived fields, in both loops. A query with no rows gives a dataset with its fields and no
// rows.
std::shared_ptr<ReportDataset> fill(const QString& name, std::initializer_list<Column> columns, Query& q,
                                    const std::vector<Derived>& derived = {})
{
    std::vector<ReportDataset::Field> fields;
    for (const Column& c : columns)
        fields.push_back({QString::fromLatin1(c.alias), c.kind});
    for (const Derived& d : derived)
        fields.push_back({QString::fromLatin1(d.alias), K::Text});
    auto ds = std::make_shared<ReportDataset>(name, std::move(fields));
    // The query is read from its current position to its end, so it is used up afterwards.
    while (q.next()) {
        std::vector<ReportValue> row;
        for (const Column& c : columns)
            row.push_back(read(q, c));
        for (const Derived& d : derived)
            row.push_back(d.make(q));
        ds->addRow(std::move(row));
    }
    return ds;
}

// Missing and null columns read as an empty text; white space is collapsed so address lines and
// names compare and join cleanly.
QString textOf(const Query& q, const char* column)
{
    const QString name = QString::fromLatin1(column);
    return q.hasColumn(name) && !q.isNull(name) ? q.text(name).simplified() : QString();
}
}  // namespace

namespace {
std::shared_ptr<ReportDataset> booksRow(Query& q)
{
    return fill(QStringLiteral("BH"),
                {{"FIRMA", "Company", K::Text},
                 {"BEZEICHNUNG", "Description", K::Text},
                 {"BASISWAEHRUNG", "Base_Currency", K::Text},
                 {"ERFILTERTITLE", "Time_Span", K::Text},
                 {"-", "Country", K::Text},
                 {"-", "Second_Currency", K::Text},
                 {"STRASSE", "Street", K::Text},
                 {"PLZ", "Postcode", K::Text},
                 {"ORT", "City", K::Text}},
                q);
}
}  // namespace

// Time_Span is the period title stored in Buchhaltung.
std::shared_ptr<ReportDataset> ReportDatasets::BH(TDataModule1& dm)
{
    Query q(dm.db(), QStringLiteral("SELECT Firma, Bezeichnung, Basiswaehrung, ERFilterTitle, Strasse, PLZ, Ort FROM Buchhaltung"));
    return booksRow(q);
}

std::shared_ptr<ReportDataset> ReportDatasets::BH(TDataModule1& dm, const QString& timeSpan)
{
    // The caller's period is selected under the column name ERFilterTitle, so booksRow reads it
    // exactly as it reads the stored one.
    Query q(dm.db(), QStringLiteral("SELECT Firma, Bezeichnung, Basiswaehrung, :T AS ERFilterTitle, Strasse, PLZ, Ort FROM Buchhaltung"));
    q.bind(QStringLiteral("T"), timeSpan);
    return booksRow(q);
}

QString ReportDatasets::Greeting(const QString& salutation, const QString& lastName)
{
    // A stored trailing comma is dropped so that the comma added at the end is not doubled: "Mrs
    // Keller," becomes "Mrs Keller", then "Dear Mrs Keller,".
    QString a = salutation.simplified();
    if (a.endsWith(QLatin1Char(',')))
        a = a.chopped(1).trimmed();
    if (a.isEmpty())
        return QStringLiteral("Dear Sir or Madam,");
    const QString last = lastName.simplified();
    const bool dear = a.startsWith(QLatin1String("Dear "), Qt::CaseInsensitive) || a.compare(QLatin1String("Dear"), Qt::CaseInsensitive) == 0;
    // The last name must match a whole word of the salutation, ignoring case; with "Ms" and
    // "Keller" it does not, so the name is appended: "Ms Keller", one space, giving "Dear Ms
    // Keller,". A longer text such as "To the board of Keller" contains the name and has more than
    // one space, so it becomes "To the board of Keller,".
    const bool named = !last.isEmpty() && a.split(QLatin1Char(' ')).contains(last, Qt::CaseInsensitive);
    // A title alone ("Ms") is followed by the last name.
    if (!named && !dear && !last.isEmpty())
        a += QLatin1Char(' ') + last;
    // A title and a name ("Mrs Keller") are greeted; a longer stored greeting stands as it is.
    if (!dear && a.count(QLatin1Char(' ')) <= 1)
        a = QStringLiteral("Dear ") + a;
    return a + QLatin1Char(',');
}

std::shared_ptr<ReportDataset> ReportDatasets::DSAccount(TDataModule1& dm)
{
    // The rows, their order and their filter are those of the Report_Konto component's own query.
    Query q = dm.Report_Konto.open(dm.db());
    auto ds = fill(QStringLiteral("DSAccount"),
                   {{"SPALTEN_NR", "Level1_No", K::Integer},
                    {"SPALTEN_NAME", "Level1_Name", K::Text},
                    {"STRUCTA_NR", "Level2_No", K::Integer},
                    {"STRUCTA_NAME", "Level2_Name", K::Text},
                    {"STRUCTAB_NR", "Level3_No", K::Integer},
                    {"STRUCTAB_NAME", "Level3_Name", K::Text},
                    {"KONTO_NR", "Account_No", K::Integer},
                    {"NAME", "Name", K::Text},
                    {"SALDO", "Balance", K::Money},
                    {"FW_SALDO", "FK_Balance", K::Money},
                    {"VORJAHRES_SALDO", "PrevYear_Balance", K::Money},
                    {"SUMMEBASISMONAT", "SUMMEBASISMONAT", K::Money},
                    {"SALDO_MINUS", "SALDO_MINUS", K::Money},
                    {"APROZENT", "APROZENT", K::Money}},
                   q);
    // Each level pairs a number field with a name field; these must be aliases declared in the
    // list above.
    ds->setGroupLevels({{QStringLiteral("Level1_No"), QStringLiteral("Level1_Name")},
                        {QStringLiteral("Level2_No"), QStringLiteral("Level2_Name")},
                        {QStringLiteral("Level3_No"), QStringLiteral("Level3_Name")}});
    return ds;
}

std::shared_ptr<ReportDataset> ReportDatasets::BalanceDS(TDataModule1& dm)
{
    // Accounts whose debit and credit sums are both 0 are left out; the column filter is
    // Spalten_Nr below 5.
    Query q(dm.db(), QStringLiteral("SELECT Konto_Nr, Name, SummeBasisSoll, SummeBasisHaben, SummeBasisMonat FROM KONTO "
                                    "WHERE Spalten_Nr < 5 AND (SummeBasisSoll <> 0 OR SummeBasisHaben <> 0) "
                                    "ORDER BY Konto_Nr"));
    return fill(QStringLiteral("BalanceDS"),
                {{"KONTO_NR", "Account_No", K::Integer},
                 {"NAME", "Name", K::Text},
                 {"SUMMEBASISSOLL", "Debit_Sum", K::Money},
                 {"SUMMEBASISHABEN", "Credit_Sum", K::Money},
                 {"SUMMEBASISMONAT", "Month_Sum", K::Money}},
                q);
}

// Aliases keep the German column names; ReportAccount links on Konto_Nr, so that alias must stay
// as it is.
std::shared_ptr<ReportDataset> ReportDatasets::ReportKontoPositions(Query& q)
{
    return fill(QStringLiteral("ReportKontoPositions"),
                {{"KONTO_NR", "Konto_Nr", K::Integer},
                 {"BUCHUNG_NR", "Buchung_Nr", K::Integer},
                 {"BELEGDATUM", "BelegDatum", K::Date},
                 {"BELEG_NR", "Beleg_Nr", K::Text},
                 {"TEXT1", "Text1", K::Text},
                 {"GEGENKONTO_NR", "GegenKonto_Nr", K::Integer},
                 {"KONTO_NAME", "Konto_Name", K::Text},
                 {"MWSTID", "MwStID", K::Text},
                 {"KOSTENSTELLE_ID", "Kostenstelle_ID", K::Text},
                 {"SOLLBASIS", "SollBasis", K::Money},
                 {"HABENBASIS", "HabenBasis", K::Money},
                 {"SHBASIS", "SHBasis", K::Money}},
                q);
}

std::shared_ptr<ReportDataset> ReportDatasets::ReportAccount(Query& q, std::shared_ptr<const ReportDataset> positions)
{
    auto ds = fill(QStringLiteral("Report account"),
                   {{"KONTO_NR", "Account_No", K::Integer}, {"NAME", "Name", K::Text}, {"SALDO", "Balance", K::Money}}, q);
    // Each account row gets the positions whose Konto_Nr equals its Account_No.
    ds->addDetail(std::move(positions), QStringLiteral("Account_No"), QStringLiteral("Konto_Nr"));
    return ds;
}

std::shared_ptr<ReportDataset> ReportDatasets::ReminderPositionsDataSet(Connection& db)
{
    // Ordering by rowid keeps the positions in the order they were inserted into the work table.
    Query q(db, QStringLiteral("SELECT MAHNSTUFE_ID, BelegDatum, MahnDatum, Beleg, Text1, OffenerBetrag FROM MahnungPositionen ORDER BY rowid"));
    return fill(QStringLiteral("ReminderPositionsDataSet"),
                {{"MAHNSTUFE_ID", "MAHNSTUFE_ID", K::Integer},
                 {"BELEGDATUM", "BELEGDATUM", K::Date},
                 {"MAHNDATUM", "MAHNDATUM", K::Date},
                 {"BELEG", "BELEG", K::Text},
                 {"TEXT1", "TEXT1", K::Text},
                 {"OFFENERBETRAG", "OFFENERBETRAG", K::Money}},
                q);
}

std::shared_ptr<ReportDataset> ReportDatasets::DSReminderLevel(Connection& db, std::shared_ptr<const ReportDataset> positions)
{
    Query q(db, QStringLiteral("SELECT ID, Debitor_Nr, Mahnstufe, Mahnkosten, Mahntext FROM MAHNUNGSTUFEN ORDER BY ID"));
    auto ds = fill(QStringLiteral("DSReminderLevel"),
                   {{"ID", "ID", K::Integer},
                    {"DEBITOR_NR", "DEBITOR_NR", K::Integer},
                    {"MAHNSTUFE", "Reminder_Level", K::Integer},
                    {"MAHNKOSTEN", "Reminder_Costs", K::Money},
                    {"MAHNTEXT", "Reminder_Text", K::Text}},
                   q);
    // A level's positions are those whose MAHNSTUFE_ID equals the level's ID.
    ds->addDetail(std::move(positions), QStringLiteral("ID"), QStringLiteral("MAHNSTUFE_ID"));
    return ds;
}

std::shared_ptr<ReportDataset> ReportDatasets::DSReminder(Connection& db, std::shared_ptr<const ReportDataset> levels)
{
    // The sums run over all of the debtor's levels and items; coalesce turns a debtor with none
    // into 0 rather than null. Customer_Firma is null when DEBITOREN has no record for the debtor,
    // and the Customer_Company field then reads as an empty text.
    Query q(db, QStringLiteral(
                    "SELECT m.*,"
                    " coalesce((SELECT sum(p.OffenerBetrag) FROM MahnungPositionen p JOIN MAHNUNGSTUFEN s ON p.MAHNSTUFE_ID = s.ID"
                    " WHERE s.Debitor_Nr = m.Debitor_Nr), 0) AS Total_Amount,"
                    " coalesce((SELECT sum(s.Mahnkosten) FROM MAHNUNGSTUFEN s WHERE s.Debitor_Nr = m.Debitor_Nr), 0) AS Reminder_Costs,"
                    " (SELECT d.FIRMA FROM DEBITOREN d WHERE d.Debitor_Nr = m.Debitor_Nr) AS Customer_Firma"
                    " FROM MAHNUNG m ORDER BY m.Debitor_Nr, m.rowid"));
    // The letter goes to the company, for the attention of the contact.
    auto address = [](const Query& r) {
        QStringList lines;
        // The full name in VName wins; otherwise first and last name are joined and trimmed, so a
        // missing first name leaves "Keller" rather than " Keller".
        const QString person = textOf(r, "VName").isEmpty()
                                   ? QStringList({textOf(r, "Vorname"), textOf(r, "Name")}).join(QLatin1Char(' ')).trimmed()
                                   : textOf(r, "VName");
        const QString town = QStringList({textOf(r, "PLZ"), textOf(r, "Ort")}).join(QLatin1Char(' ')).trimmed();
        // Empty parts are skipped, so a town with only a postcode prints that line alone and an
        // address with no company starts with the contact.
        for (const QString& line : {textOf(r, "Customer_Firma"), person, textOf(r, "Strasse"), town, textOf(r, "Land")})
            if (!line.isEmpty())
                lines << line;
        return lines.join(QLatin1Char('\n'));
    };
    auto ds = fill(QStringLiteral("DSReminder"),
                   {{"ANREDE", "Salutation", K::Text},
                    {"NAME", "Name", K::Text},
                    {"STRASSE", "Street", K::Text},
                    {"PLZ", "ZIP", K::Text},
                    {"ORT", "Town", K::Text},
                    {"DEBITOR_NR", "DEBITOR_NR", K::Integer},
                    {"LAND", "Country", K::Text},
                    {"WAEHRUNG", "WAEHRUNG", K::Text},
                    {"VORNAME", "VORNAME", K::Text},
                    {"VNAME", "FullName", K::Text},
                    {"VERZUGSZINS", "VERZUGSZINS", K::Money},
                    {"SUMDEBITORBETRAG", "SUMDEBITORBETRAG", K::Money},
                    {"TOTAL_AMOUNT", "Total_Amount", K::Money},
                    {"REMINDER_COSTS", "Reminder_Costs", K::Money}},
                   q,
                   {{"Customer_Company", [](const Query& r) { return textOf(r, "Customer_Firma"); }},
                    {"Address", address},
                    {"Greeting", [](const Query& r) { return Greeting(textOf(r, "Anrede"), textOf(r, "Name")); }}});
    // Both sides use DEBITOR_NR: each letter lists the levels of its own debtor.
    ds->addDetail(std::move(levels), QStringLiteral("DEBITOR_NR"), QStringLiteral("DEBITOR_NR"));
    return ds;
}
