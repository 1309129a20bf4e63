#pragma once

#include <array>
#include <cstdint>

#include "data/Dataset.h"
#include "data/Db.h"
#include "data/Money.h"
#include "data/Paths.h"

#include <QDate>
#include <QString>
#include <optional>

// The shared datasets and fixed statements of the open books, under the names the
// windows know them by. Every statement binds its values. One instance serves the
// whole run; opening books resets the remembered orders and filters.
class TDataModule1 {
public:
    explicit TDataModule1(Connection& books);

    Connection& db() { return db_; }
    // The create handler: the report designer's folders, the data root for
    // opening templates and its Data folder for saving.
    void DataModuleCreate(const Paths& paths);
    QString DesignerOpenDir;
    QString DesignerSaveDir;
    // State of a freshly created module: the tables' design-time orders, no filters.
    void resetState();

    // ---- shared tables
    TableDataset Konto{QStringLiteral("KONTO")};
    TableDataset Buchung{QStringLiteral("BUCHUNG"), QStringLiteral("Buchung_Nr")};
    TableDataset BookingPositions{QStringLiteral("BOOKINGPOSITIONS"), QStringLiteral("ID")};
    TableDataset Kontoposition{QStringLiteral("KONTOPOSITION")};
    TableDataset CBuchung{QStringLiteral("CBUCHUNG"), QStringLiteral("BelegDatum")};
    TableDataset Buchhaltung{QStringLiteral("BUCHHALTUNG")};
    TableDataset Debitoren{QStringLiteral("DEBITOREN"), QStringLiteral("Debitor_Nr")};
    TableDataset Kreditoren{QStringLiteral("KREDITOREN"), QStringLiteral("Kreditor_Nr")};
    TableDataset DebitorenOP{QStringLiteral("DEBITOREN_OP")};
    TableDataset KreditorenOP{QStringLiteral("KREDITOREN_OP")};
    TableDataset Wechselkurs{QStringLiteral("WECHSELKURS")};
    TableDataset MwSt_Einzelfirma{QStringLiteral("Mehrwertsteuer_EFirma")};
    TableDataset Buchungstext{QStringLiteral("Buchungstext")};
    TableDataset KostenBuchung_Positionen{QStringLiteral("KOSTENBUCHUNG_POSITIONEN"), QStringLiteral("KBuchung_Nr")};
    TableDataset RBuchung{QStringLiteral("RBUCHUNG")};
    TableDataset Report_Konto{QStringLiteral("Konto_Report")};
    TableDataset Report_Kontoposition{QStringLiteral("KontoPosition_Report")};
    // The main window's tables.
    TableDataset tableAccount{QStringLiteral("KONTO")};  // fixed filter "Spalten_Nr = 3"
    TableDataset tableBudget{QStringLiteral("BUDGET")};
    TableDataset VATCalc{QStringLiteral("VATCALC")};

    // ---- shared statements
    Query QryBH();
    void QryDeleteKostenBuchung(int KBuchung_Nr);
    void QryUpdateSaldoP();
    void QryUpdateSaldoM();
    void QryUpdateKontoSaldo(int Konto_Nr, Money Differenz);
    void QryUpdateKontoFWSaldo(int Konto_Nr, Money Differenz);
    void QryResetContoChanged();
    // Saldo of the account; nullopt when it has no KONTO row.
    std::optional<Money> QryGetKontoBetrag(int Konto_Nr);
    Query QryExistKontoPosition(int Konto_Nr);
    Query QryKategKontosDyn(int Kategorie);
    Query QryGetKostenStellen();
    Query QryGetKostenTraeger();
    Query QryGetDOP(int DNr, const QString& Beleg);
    Query QryGetKOP(int KNr, const QString& Beleg);
    Query QryGetDebiKrediCBuchungfromBeleg(int Konto_Nr, const QString& Beleg_Nr);
    Query QryGetDebiKrediKPosFromBeleg(int Konto_Nr, const QString& Beleg_Nr);
    Query QryBookingsTable();
    void QryUpdERSum();
    // The period sums of the balance list and the period queries back to 0.
    void QryResetSumBasisM();
    Query QryBilanz();
    Query QryER();
    Query QryBilanzSumBMonat();
    Query QryERSumBMonat();

    // ---- the main window's statements
    void qryUpdStatus();
    QDate qryMinBelegDate();
    QDate qryMaxBelegDate();
    Query qryVAT(const QDate& Von, const QDate& Bis);
    // Open items of one partner with the document number (never other partners').
    void qryDelDebiOP(const QString& B, int Debitor_Nr);
    void qryDelCrediOP(const QString& B, int Kreditor_Nr);
    void qryDelBookingPositions(int B);
    void qryDelCostBooking(const QString& B);
    int qryCountAccountPositions(int K);
    std::optional<QString> qryExistDebtor(int D);
    std::optional<QString> qryExistCreditor(int K);
    // Where the five tables that carry a replacement's document number "-1"
    // (journal, ledger, cost bookings, customers' and suppliers' open items) ended:
    // the last rowid of each. The default reaches every row.
    struct ReplacementMarks {
        std::array<std::int64_t, 5> lastRow{};
    };
    ReplacementMarks qryReplacementMarks();
    // Gives the rows with the document number "-1" written after `since` the
    // number `Original`, in all five tables; older "-1" rows keep theirs.
    void qryUpdBelegReplacement(const QString& Original, const ReplacementMarks& since);
    void qryDeleteBudgets();
    Money qrySumAktiven();
    Money qrySumPassiven();
    Money qrySumAktivenW();
    Money qrySumPassivenW();

private:
    Connection& db_;
};
