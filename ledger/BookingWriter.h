#pragma once

#include "data/Db.h"
#include "data/Keys.h"
#include "data/Money.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>

struct AppContext;

// One journal row (BUCHUNG). Columns left unset keep the table's defaults
// (0 amounts, "e" currency, NULL otherwise).
struct JournalRow {
    int Buchung_Nr = 0;
    QDate BelegDatum;
    QDate BuchungsDatum;
    bool Split = false;
    QString Text1;
    Money BasisBetrag;
    std::optional<Money> Netto;
    std::optional<Money> MwSt;
    std::optional<QString> MwSt_Code;
    std::optional<Money> Betrag;
    std::optional<QString> FremdWaehrung;
    std::optional<double> Kurs;
    std::optional<QString> BuchungsTyp;
    std::optional<int> KursKonto;
    QString Beleg_Nr;
    std::optional<QString> OPBeleg_Nr;
    QString Soll;
    int SollKonto_Nr = 0;
    QString Haben;
    int HabenKonto_Nr = 0;
    int Soll_Spalte_Nr = 0;
    int Haben_Spalte_Nr = 0;
    std::optional<int> SollInfo;
    std::optional<int> HabenInfo;
};

// One ledger row (KONTOPOSITION) before the sign rule: the side, the column whose
// rule applies and the unsigned amounts. The writer fills SollBasis or
// HabenBasis, SHBasis, Soll or Haben and SH.
struct LedgerRow {
    int Konto_Nr = 0;
    std::optional<QString> Konto_Name;  // unset on a partner's own row
    int Buchung_Nr = 0;
    QDate BelegDatum;
    QDate BuchungsDatum;
    QString Beleg_Nr;
    std::optional<QString> Text1;
    std::optional<int> Gegenkonto_Nr;
    std::optional<QString> GegenKonto_Name;
    int Column = 0;
    bool Debit = true;
    Money Amount;
    std::optional<Money> Foreign;        // the amount in the account's currency
    QString FremdWaehrung;               // the currency of Foreign, or of a row in base amounts only
    std::optional<QString> MwStID;
    std::optional<QString> KostenStelle_ID;
};

// Inserts journal and ledger rows with statements prepared once per writer.
// Errors reach the caller as DbError; the caller owns the transaction.
class LedgerWriter {
public:
    explicit LedgerWriter(Connection& db) : db_(db) {}
    Connection& db() { return db_; }

    void insertJournal(const JournalRow& row);
    void insertLedger(const LedgerRow& row);
    // GetNextID on this writer's connection, with its statement prepared once.
    int nextId(const QString& Table_Name);

private:
    SqlValue dateValue(const QDate& d);

    struct DateText {
        QDate date;
        SqlValue text;
    };

    Connection& db_;
    std::optional<Query> journal_;
    std::optional<Query> ledger_;
    std::optional<NextIdQuery> nextId_;
    std::array<DateText, 2> dates_;
    std::size_t nextDateSlot_ = 0;
};

// A plain booking of one journal row and its debit and credit ledger rows, with
// the two dates, `Text` as the text of all three rows and `Beleg_Nr`. The sign of
// each row comes from the chart column of its account when the chart holds it,
// else from the column passed. `FW` and `Betrag` are not written.
//
// Runs in a savepoint of the caller's transaction. On a failure it shows
// "Fehler bei DB-Zugriff!" (journal row) or "DB Error!" (ledger rows), removes
// what it wrote and returns 0; a caller inside a larger entry must then abandon
// that entry. Otherwise returns the new Buchung_Nr. `writer`, when given, must
// write to app.UniDBConnection1; a caller that books often keeps one.
int GenerateBuchung(AppContext& app, const QDate& Beleg_Datum, int Soll_Spalte, int Haben_Spalte, const QString& Soll,
                    const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag, const QString& FW,
                    Money Betrag, const QString& Text, const QString& Beleg_Nr, const QDate& Buchungs_Datum,
                    LedgerWriter* writer = nullptr);
