#pragma once

#include "data/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

struct AppContext;
class Connection;

// One row of the composed-document register SBOOKINGINFO.
struct ComposedDocument {
    int ID = 0;
    QString Beleg;
    QDate BelegDatum;
    QDate BuchungsDatum;
    int SumConto = 0;
    QString SumContoName;
    QString ContoType;  // "S", "D" or "K"
    int SumContoSpalte = 0;
    QString SollHaben;  // "S": the summary account is every line's debit side; "H": its credit side
    int FW = 0;

    static std::vector<ComposedDocument> readAll(Connection& db);
};

// One line of a composed document as it was posted.
struct TSBooking {
    int Buchung_Nr = 0;
    QDate BuchungsDatum;
    QDate BelegDatum;
    int SollKonto_Nr = 0;
    int HabenKonto_Nr = 0;
    QString SollKonto;
    QString HabenKonto;
    QString Text1;
    Money BasisBetrag;
    QString MwSt_Code;
    QString Fremdwaehrung;
    Money Betrag;
    Money Netto;
    Money MwSt;
};

// Replaces the line bookings of a composed document posted in this run by one
// summary booking with a position row per line, merges the summary partner's open
// items of the document into one, and collapses the summary account's and the
// collective account's ledger rows of those lines into one row each. Bookings
// posted before the run, other partners' items and other bookings' ledger rows
// are never touched. Works inside the caller's transaction.
class ComposedConsolidation {
public:
    // `firstNewBooking`: every Buchung_Nr above it was written by this run.
    ComposedConsolidation(AppContext& app, QString summaryText, int firstNewBooking);

    // Consolidates the document under the number D (the register's Beleg, or "-1"
    // while a posted booking is replaced). Returns whether its lines were replaced
    // (only when the run posted more than one).
    bool consolidate(const ComposedDocument& doc, const QString& D);

private:
    std::vector<TSBooking> readLines(const QString& D);
    // Merges the partner's items; returns the merged open amount, or nothing when
    // the partner has no item with the document number.
    std::optional<Money> mergeOpenItems(const ComposedDocument& doc, const QString& D, bool customer);
    void writeSummary(const ComposedDocument& doc, const QString& D, const std::vector<TSBooking>& lines, Money S,
                      std::optional<Money> mergedOpen);
    void collapseLedger(const ComposedDocument& doc, const QString& D, const std::vector<TSBooking>& lines, Money S,
                        int summaryNr);
    double rateOf(const QString& currency);

    AppContext& app_;
    QString summaryText_;
    int firstNewBooking_;
};
