/*
 * Holds the SQL the program runs against the open books, as methods of TDataModule1. Each method
 * either runs one statement on the borrowed connection or returns a Query that is already bound,
 * which the caller steps through with next. The constructor resets the table objects such as Konto
 * and Buchung. qryReplacementMarks and qryUpdBelegReplacement work as a pair: record the highest
 * rowid of five tables, write rows whose document number is '-1', then give only those newer rows
 * the real number.
 */
#include "data/DataModule.h"

#include <iterator>

namespace {
// Chart order for the balance-sheet and income queries: column, both structure levels, then
// account number.
const QString kOrderAccounts = QStringLiteral("Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr");

// Expects a one-row query that names its sum "S"; callers wrap sum in coalesce, so an empty set
// reads 0 rather than NULL.
Money sumMoney(Connection& db, const QString& sql)
{
    Query q(db, sql);
    q.next();
    return q.money(QStringLiteral("S"));
}

// The open items of one partner that carry the document number; the table and
// its partner column are the program's own names, never outside text.
Query partnerItemsOfDocument(Connection& db, const QString& table, const QString& partnerColumn, int partnerNr,
                             const QString& beleg)
{
    // Table and column are spliced in with arg because SQL parameters can stand only for values;
    // partner and document are bound as parameters.
    Query q(db, QStringLiteral("SELECT OP_Nr, BelegDatum, SkontoDatum, OffenerBasisBetrag, OffenerBetrag, Status_Sign "
                               "FROM %1 WHERE %2 = :P AND Beleg = :Beleg")
                    .arg(table, partnerColumn));
    q.bind(QStringLiteral("P"), partnerNr).bind(QStringLiteral("Beleg"), beleg);
    return q;
}
}  // namespace

// The connection is held by reference, so it must outlive the module.
TDataModule1::TDataModule1(Connection& books) : db_(books) { resetState(); }

void TDataModule1::DataModuleCreate(const Paths& paths)
{
    DesignerOpenDir = paths.dataRoot;
    DesignerSaveDir = paths.dataDir();
}

void TDataModule1::resetState()
{
    Konto.TableName = QStringLiteral("KONTO");
    Konto.resetState(QString());
    Buchung.resetState(QStringLiteral("Buchung_Nr"));
    BookingPositions.resetState(QStringLiteral("ID"));
    Kontoposition.resetState(QString());
    CBuchung.resetState(QStringLiteral("BelegDatum"));
    Buchhaltung.resetState(QString());
    Debitoren.resetState(QStringLiteral("Debitor_Nr"));
    Kreditoren.resetState(QStringLiteral("Kreditor_Nr"));
    DebitorenOP.resetState(QString());
    KreditorenOP.resetState(QString());
    Wechselkurs.resetState(QString());
    MwSt_Einzelfirma.resetState(QString());
    Buchungstext.resetState(QString());
    KostenBuchung_Positionen.resetState(QStringLiteral("KBuchung_Nr"));
    RBuchung.resetState(QString());
    Report_Konto.resetState(QString());
    Report_Kontoposition.resetState(QString());
    tableAccount.resetState(QString());
    // tableAccount shows only column 3, the expense accounts (Spalte::Aufwand).
    tableAccount.setFilter(QStringLiteral("Spalten_Nr = 3"));
    tableBudget.resetState(QString());
    VATCalc.resetState(QString());
}

Query TDataModule1::QryBH()
{
    return Query(db_, QStringLiteral("Select Firma, Bezeichnung, Basiswaehrung, ERFilterTitle from Buchhaltung"));
}

void TDataModule1::QryDeleteKostenBuchung(int KBuchung_Nr)
{
    db_.exec(QStringLiteral("DELETE FROM KOSTENBUCHUNG WHERE KBuchung_Nr = :KBuchung_Nr"),
             {{QStringLiteral("KBuchung_Nr"), KBuchung_Nr}});
}

void TDataModule1::QryUpdateSaldoP()
{
    // Together with QryUpdateSaldoM this fills SaldoPM: columns 1 and 4 copy Saldo, columns 2 and
    // 3 take its negative, and columns 5 and 6 are left as they were.
    db_.exec(QStringLiteral("UPDATE KONTO SET SaldoPM = Saldo WHERE Spalten_Nr = 1 OR Spalten_Nr = 4"));
}

void TDataModule1::QryUpdateSaldoM()
{
    db_.exec(QStringLiteral("UPDATE KONTO SET SaldoPM = -Saldo WHERE Spalten_Nr = 2 OR Spalten_Nr = 3"));
}

void TDataModule1::QryUpdateKontoSaldo(int Konto_Nr, Money Differenz)
{
    // Adds the difference instead of setting the balance, and flags the account in
    // FinalContoChanged, which QryResetContoChanged clears for all accounts.
    db_.exec(QStringLiteral("UPDATE KONTO SET Saldo = Saldo + :Differenz, FinalContoChanged = 1 WHERE Konto_Nr = :Konto_Nr"),
             {{QStringLiteral("Differenz"), Differenz}, {QStringLiteral("Konto_Nr"), Konto_Nr}});
}

void TDataModule1::QryUpdateKontoFWSaldo(int Konto_Nr, Money Differenz)
{
    // The foreign-currency balance is adjusted without setting FinalContoChanged.
    db_.exec(QStringLiteral("UPDATE KONTO SET FW_Saldo = FW_Saldo + :Differenz WHERE Konto_Nr = :Konto_Nr"),
             {{QStringLiteral("Differenz"), Differenz}, {QStringLiteral("Konto_Nr"), Konto_Nr}});
}

void TDataModule1::QryResetContoChanged()
{
    db_.exec(QStringLiteral("UPDATE KONTO SET FinalContoChanged = 0 WHERE FinalContoChanged = 1"));
}

std::optional<Money> TDataModule1::QryGetKontoBetrag(int Konto_Nr)
{
    Query q(db_, QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = :Konto_Nr"));
    q.bind(QStringLiteral("Konto_Nr"), Konto_Nr);
    // nullopt means there is no account with that number.
    if (!q.next())
        return std::nullopt;
    return q.money(QStringLiteral("Saldo"));
}

Query TDataModule1::QryExistKontoPosition(int Konto_Nr)
{
    // Returned unstepped; its first next returns false when the account has no positions.
    Query q(db_, QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Konto_Nr = :Konto_Nr"));
    q.bind(QStringLiteral("Konto_Nr"), Konto_Nr);
    return q;
}

Query TDataModule1::QryKategKontosDyn(int Kategorie)
{
    // Account number 0 is left out of the result.
    Query q(db_, QStringLiteral("SELECT Konto_Nr, Name FROM KONTO WHERE Kategorie = :Kategorie AND Konto_Nr <> 0 ORDER BY Konto_Nr"));
    q.bind(QStringLiteral("Kategorie"), Kategorie);
    return q;
}

Query TDataModule1::QryGetKostenStellen()
{
    // ST tells the two kinds apart: 0 here, 1 in QryGetKostenTraeger.
    return Query(db_, QStringLiteral("Select KS_Nr, KS_Name from Kosten_ST where ST = 0"));
}

Query TDataModule1::QryGetKostenTraeger()
{
    return Query(db_, QStringLiteral("Select KS_Nr, KS_Name from Kosten_ST where ST = 1"));
}

Query TDataModule1::QryGetDOP(int DNr, const QString& Beleg)
{
    return partnerItemsOfDocument(db_, QStringLiteral("DEBITOREN_OP"), QStringLiteral("Debitor_Nr"), DNr, Beleg);
}

Query TDataModule1::QryGetKOP(int KNr, const QString& Beleg)
{
    return partnerItemsOfDocument(db_, QStringLiteral("KREDITOREN_OP"), QStringLiteral("Kreditor_Nr"), KNr, Beleg);
}

Query TDataModule1::QryGetDebiKrediCBuchungfromBeleg(int Konto_Nr, const QString& Beleg_Nr)
{
    // The account may stand on either side, and the document may match either Beleg_Nr or
    // OPBeleg_Nr; each named parameter is bound once and used twice.
    Query q(db_, QStringLiteral("SELECT BelegDatum, OPBeleg_Nr, Text1, BasisBetrag, Betrag FROM CBUCHUNG "
                                "WHERE (SollKonto_Nr = :Konto_Nr OR HabenKonto_Nr = :Konto_Nr) "
                                "AND (Beleg_Nr = :Beleg_Nr OR OPBeleg_Nr = :Beleg_Nr) ORDER BY CBuchung_Nr"));
    q.bind(QStringLiteral("Konto_Nr"), Konto_Nr).bind(QStringLiteral("Beleg_Nr"), Beleg_Nr);
    return q;
}

Query TDataModule1::QryGetDebiKrediKPosFromBeleg(int Konto_Nr, const QString& Beleg_Nr)
{
    // The document number is compared with both Beleg_Nr and KostenStelle_ID.
    Query q(db_, QStringLiteral("SELECT BelegDatum, Text1, SHBasis, SH, KOSTENSTELLE_ID FROM KONTOPOSITION "
                                "WHERE Konto_Nr = :Konto_Nr AND (Beleg_Nr = :Beleg_Nr OR KostenStelle_ID = :Beleg_Nr) "
                                "ORDER BY Buchung_Nr"));
    q.bind(QStringLiteral("Konto_Nr"), Konto_Nr).bind(QStringLiteral("Beleg_Nr"), Beleg_Nr);
    return q;
}

Query TDataModule1::QryBookingsTable()
{
    return Query(db_, QStringLiteral(
        "SELECT BUCHUNG_NR, BUCHUNGSDATUM, TEXT1, SOLL, HABEN, SOLLKONTO_NR, HABENKONTO_NR, MWST_CODE, BELEG_NR, "
        "SOLL_SPALTE_NR, HABEN_SPALTE_NR, MWSTBUCHUNG, BELEGDATUM, BASISBETRAG, SOLLINFO, HABENINFO, NETTO, MWST, SPLIT "
        "FROM BUCHUNG"));
}

void TDataModule1::QryUpdERSum()
{
    // Clears all eight monthly sum columns on every account.
    db_.exec(QStringLiteral("UPDATE KONTO SET SummeBasisMonat = 0, SummeBasisMonatPM = 0, SummeFWMonat = 0, "
                            "SummeBasisMonatKum = 0, PSummeBasisMonat = 0, PSummeBasisMonatKum = 0, "
                            "BasisMonatDiff = 0, BasisMonatKumDiff = 0"));
}

void TDataModule1::QryResetSumBasisM()
{
    // Unlike QryUpdERSum, this also clears the debit and credit sums, and leaves the cumulative,
    // previous-period and difference columns alone.
    db_.exec(QStringLiteral("UPDATE KONTO SET SummeBasisMonat = 0, SummeBasisMonatPM = 0, SummeBasisSoll = 0, "
                            "SummeBasisHaben = 0"));
}

Query TDataModule1::QryBilanz()
{
    return Query(db_, QStringLiteral("SELECT * FROM KONTO WHERE Spalten_Nr = 1 OR Spalten_Nr = 2 ORDER BY ") + kOrderAccounts);
}

Query TDataModule1::QryER()
{
    return Query(db_, QStringLiteral("SELECT * FROM KONTO WHERE Spalten_Nr = 3 OR Spalten_Nr = 4 ORDER BY ") + kOrderAccounts);
}

Query TDataModule1::QryBilanzSumBMonat()
{
    // Only accounts whose monthly sum is not zero.
    return Query(db_, QStringLiteral("SELECT * FROM KONTO WHERE (Spalten_Nr = 1 OR Spalten_Nr = 2) AND SummeBasisMonat <> 0 ORDER BY ")
                          + kOrderAccounts);
}

Query TDataModule1::QryERSumBMonat()
{
    return Query(db_, QStringLiteral("SELECT * FROM KONTO WHERE (Spalten_Nr = 3 OR Spalten_Nr = 4) AND SummeBasisMonat <> 0 ORDER BY ")
                          + kOrderAccounts);
}

// Updates Status on every Buchhaltung row.
void TDataModule1::qryUpdStatus() { db_.exec(QStringLiteral("Update Buchhaltung Set Status = 'current'")); }

QDate TDataModule1::qryMinBelegDate()
{
    Query q(db_, QStringLiteral("SELECT min(BelegDatum) AS MinDate FROM BUCHUNG"));
    // An aggregate without GROUP BY always yields one row, so next is not checked.
    q.next();
    return q.date(QStringLiteral("MinDate"));
}

QDate TDataModule1::qryMaxBelegDate()
{
    Query q(db_, QStringLiteral("SELECT max(BelegDatum) AS MaxDate FROM BUCHUNG"));
    q.next();
    return q.date(QStringLiteral("MaxDate"));
}

Query TDataModule1::qryVAT(const QDate& Von, const QDate& Bis)
{
    // Positions on accounts whose MwSt_Konto is 'V' or 'M', with both dates inclusive, ordered by
    // account number descending, then by date and insertion order.
    Query q(db_, QStringLiteral(
        "SELECT P.Konto_Nr AS KontoNr, K.Name AS KontoName, P.BelegDatum AS BelegDatum, P.Beleg_Nr AS BelegNr, "
        "P.SHBasis AS SHBasis, K.Spalten_Nr AS Spalten_Nr FROM KONTOPOSITION P JOIN KONTO K ON K.Konto_Nr = P.Konto_Nr "
        "WHERE (K.MwSt_Konto = 'V' OR K.MwSt_Konto = 'M') AND P.BelegDatum BETWEEN :Von AND :Bis "
        "ORDER BY P.Konto_Nr DESC, P.BelegDatum, P.rowid"));
    q.bind(QStringLiteral("Von"), Von).bind(QStringLiteral("Bis"), Bis);
    return q;
}

void TDataModule1::qryDelDebiOP(const QString& B, int Debitor_Nr)
{
    // Removes every open item of that customer with that document, whatever its status.
    db_.exec(QStringLiteral("DELETE FROM DEBITOREN_OP WHERE Beleg = :B AND Debitor_Nr = :D"),
             {{QStringLiteral("B"), B}, {QStringLiteral("D"), Debitor_Nr}});
}

void TDataModule1::qryDelCrediOP(const QString& B, int Kreditor_Nr)
{
    db_.exec(QStringLiteral("DELETE FROM KREDITOREN_OP WHERE Beleg = :B AND Kreditor_Nr = :K"),
             {{QStringLiteral("B"), B}, {QStringLiteral("K"), Kreditor_Nr}});
}

void TDataModule1::qryDelBookingPositions(int B)
{
    db_.exec(QStringLiteral("DELETE FROM BOOKINGPOSITIONS WHERE Booking_Nr = :B"), {{QStringLiteral("B"), B}});
}

void TDataModule1::qryDelCostBooking(const QString& B)
{
    db_.exec(QStringLiteral("DELETE FROM KOSTENBUCHUNG WHERE Beleg_Nr = :B"), {{QStringLiteral("B"), B}});
}

int TDataModule1::qryCountAccountPositions(int K)
{
    // count(*) always yields one row, 0 when the account has no positions.
    Query q(db_, QStringLiteral("SELECT count(*) AS Counted FROM KONTOPOSITION WHERE Konto_Nr = :K"));
    q.bind(QStringLiteral("K"), K);
    q.next();
    return q.toInt(QStringLiteral("Counted"));
}

std::optional<QString> TDataModule1::qryExistDebtor(int D)
{
    // nullopt when no customer has that number; otherwise the stored name.
    Query q(db_, QStringLiteral("SELECT Name FROM DEBITOREN WHERE Debitor_Nr = :D"));
    q.bind(QStringLiteral("D"), D);
    if (!q.next())
        return std::nullopt;
    return q.text(QStringLiteral("Name"));
}

std::optional<QString> TDataModule1::qryExistCreditor(int K)
{
    Query q(db_, QStringLiteral("SELECT Name FROM KREDITOREN WHERE Kreditor_Nr = :K"));
    q.bind(QStringLiteral("K"), K);
    if (!q.next())
        return std::nullopt;
    return q.text(QStringLiteral("Name"));
}

namespace {
// The tables of a replacement and their document-number column, in the order of
// ReplacementMarks.
struct ReplacementTable {
    const char* table;
    const char* column;
};
// The order must match ReplacementMarks::lastRow; the static_assert below checks only the count.
constexpr ReplacementTable kReplacementTables[] = {
    {"BUCHUNG", "Beleg_Nr"}, {"KONTOPOSITION", "Beleg_Nr"}, {"KOSTENBUCHUNG", "Beleg_Nr"},
    {"DEBITOREN_OP", "Beleg"}, {"KREDITOREN_OP", "Beleg"},
};
static_assert(std::size(kReplacementTables) == std::tuple_size_v<decltype(TDataModule1::ReplacementMarks::lastRow)>);
}  // namespace

TDataModule1::ReplacementMarks TDataModule1::qryReplacementMarks()
{
    ReplacementMarks m;
    // coalesce gives 0 for an empty table, so every row written afterwards counts as new.
    for (std::size_t i = 0; i < std::size(kReplacementTables); ++i)
        m.lastRow[i] = db_.scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1")
                                      .arg(QLatin1String(kReplacementTables[i].table)))
                           .toVariant()
                           .toLongLong();
    return m;
}

void TDataModule1::qryUpdBelegReplacement(const QString& Original, const ReplacementMarks& since)
{
    for (std::size_t i = 0; i < std::size(kReplacementTables); ++i) {
        const ReplacementTable& t = kReplacementTables[i];
        // Only rows added after the mark that still carry '-1' take the original number. With a
        // KONTOPOSITION mark of 500, row 501 with '-1' is changed and row 480 with '-1' is not.
        db_.exec(QStringLiteral("UPDATE %1 SET %2 = :Original WHERE %2 = '-1' AND rowid > :After")
                     .arg(QLatin1String(t.table), QLatin1String(t.column)),
                 {{QStringLiteral("Original"), Original}, {QStringLiteral("After"), since.lastRow[i]}});
    }
}

// Deletes every row of Budget.
void TDataModule1::qryDeleteBudgets() { db_.exec(QStringLiteral("Delete from Budget")); }

Money TDataModule1::qrySumAktiven()
{
    // These four sums read Konto_Report, not KONTO: column 1 or 2, summed over SummeBasisMonat
    // here or ZweitWaehrung_Saldo in the W variants.
    return sumMoney(db_, QStringLiteral("SELECT coalesce(sum(SummeBasisMonat), 0) AS S FROM Konto_Report WHERE Spalten_Nr = 1"));
}

Money TDataModule1::qrySumPassiven()
{
    return sumMoney(db_, QStringLiteral("SELECT coalesce(sum(SummeBasisMonat), 0) AS S FROM Konto_Report WHERE Spalten_Nr = 2"));
}

Money TDataModule1::qrySumAktivenW()
{
    return sumMoney(db_, QStringLiteral("SELECT coalesce(sum(ZweitWaehrung_Saldo), 0) AS S FROM Konto_Report WHERE Spalten_Nr = 1"));
}

Money TDataModule1::qrySumPassivenW()
{
    return sumMoney(db_, QStringLiteral("SELECT coalesce(sum(ZweitWaehrung_Saldo), 0) AS S FROM Konto_Report WHERE Spalten_Nr = 2"));
}
