#pragma once

#include "data/ContoCollection.h"
#include "data/Db.h"
#include "data/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The datasets of the account sheets window: the accounts (all, only those with
// ledger rows, or those touched by one document number) and the ledger rows of
// one account. The window reads an account's rows only when it is opened, so the
// window opens as fast on a million rows as on a hundred.
class AccountSheets {
public:
    explicit AccountSheets(Connection& db) : db_(db) {}

    // The master columns and the detail columns, in the order the window shows them.
    static const QStringList& accountColumns();
    static const QStringList& positionColumns();

    // ADOTable1: every account (group rows left out), by number.
    Query ADOTable1();
    // qryFilter: the accounts that have ledger rows.
    Query qryFilter();
    // qryBelegNrAccounts: the accounts with a ledger row of document number B.
    Query qryBelegNrAccounts(const QString& B);

    // ADOTable2 for one account: its ledger rows, hidden SH ascending, then document
    // date descending. With a document number, only that document's rows
    // (qryBelegNrDetails for the account).
    Query positions(int Konto_Nr, const std::optional<QString>& B = std::nullopt);
    // An order the person chose by a column's header: one of positionColumns(),
    // text without regard to case, rows of equal value in the order they were written.
    struct PositionOrder {
        QString column;
        bool descending = false;
    };
    // Where a page of an account's rows ends, in the order of its page query.
    struct PositionCursor {
        SqlValue SH;
        SqlValue BelegDatum;
        std::int64_t rowid = 0;
        SqlValue key;  // the chosen order's column
    };
    // At most `limit` of the rows positions() gives (or in the chosen order), those
    // after `after` when one is given. The sheets' own order is found in the ledger
    // index alone, so a page of the busiest account costs a few index entries, not
    // a pass over its rows. A chosen order sorts the account's rows in SQL (by date
    // the ledger index gives it too); a column that is not a ledger column keeps
    // the sheets' order.
    // Backwards: the `limit` rows before `after` (the last rows without it), read
    // in the reversed order, nearest first.
    Query positionPage(int Konto_Nr, const std::optional<QString>& B, const std::optional<PositionCursor>& after, int limit,
                       const std::optional<PositionOrder>& order = std::nullopt, bool backwards = false);
    // How many rows positions() gives, counted in SQL over the ledger index.
    int positionCount(int Konto_Nr, const std::optional<QString>& B = std::nullopt);
    // The cursor at the current row of a page.
    static PositionCursor cursorAt(const Query& page);

    // qryBelegNrDetails: every ledger row of document number B, by account.
    Query qryBelegNrDetails(const QString& B);

    // The footer of an account's rows: the sums and the latest document date.
    struct Footer {
        int rows = 0;
        Money SHBasis, SH, SollBasis, HabenBasis, Soll, Haben;
        QDate maxBelegDatum;
    };
    Footer footer(int Konto_Nr, const std::optional<QString>& B = std::nullopt);

private:
    Connection& db_;
};

// The account card report: the chosen accounts and their ledger rows of a date
// range copied into the staging tables Konto_Report and KontoPosition_Report,
// which the report template "KontenReport.fr3" reads through the datasets
// "Report account" and "ReportKontoPositions" (linked by Konto_Nr) and the books
// header "BH".
class AccountCardReport {
public:
    static inline const QString TemplateName = QStringLiteral("KontenReport.fr3");
    static inline const QString AccountDataset = QStringLiteral("Report account");
    static inline const QString PositionsDataset = QStringLiteral("ReportKontoPositions");
    static inline const QString LinkColumn = QStringLiteral("Konto_Nr");

    // One item of "Entire list" or "Selection": the shown text and the cached account.
    struct Item {
        QString text;
        KontoPtr konto;
    };
    // "0320 Name": two- and three-digit numbers padded to four digits.
    static QString ItemText(int Konto_Nr, const QString& name);
    // Assets, liabilities, expenses, revenue, customers, suppliers, sorted by text.
    static std::vector<Item> EntireList(const TContoCollection& cache);

    // A date field: its text and the date read from it (invalid when unreadable).
    struct DateField {
        QString text;
        QDate date;
        bool empty() const { return text.trimmed().isEmpty(); }
    };

    // Runs the dialog's OK. Messages go to the ui; true when the staging tables
    // hold the new report and the preview may show.
    static bool Stage(Connection& db, class Ui& ui, const std::vector<Item>& selection, const DateField& from,
                      const DateField& to, bool entirePeriod);

    // The staged rows, as the report datasets read them: one row per chosen
    // account in the order chosen, and the ledger rows in the order copied.
    static Query ReportAccount(Connection& db);
    static Query ReportKontoPositions(Connection& db);
    // The period of the staged rows, "first date - last date" ("" without rows):
    // the card report's heading, whatever period another report printed last.
    static QString TimeSpan(Connection& db);
};
