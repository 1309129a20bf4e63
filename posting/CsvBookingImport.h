#pragma once

#include "posting/CsvBookingLine.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct AppContext;
class TBuchungsErfassung;

// The import of bookings from a ";"-separated file whose columns the user
// assigned to six roles. Every data line is posted at once through the posting
// engine, without a batch. The whole run is one transaction with a savepoint per
// line: a line that cannot be read or that the engine refuses is skipped and the
// others are posted; Cancel, or a crash, leaves the books as they were.
class CsvBookingImport {
public:
    static const QString OpeningBalanceName;  // the name 9000 is booked under
    static const QString SuccessMessage;

    struct Options {
        // Dates are read in this locale's order of day, month and year.
        QLocale locale;
        // Called after every data line with the lines done and the total; false
        // asks to cancel, which undoes the whole import.
        std::function<bool(int done, int total)> progress;
    };

    struct LineMessage {
        int line = 0;  // the file's line (1-based)
        QString text;
    };

    struct Result {
        // The file or the assignment was refused before any line was read; nothing was written.
        QString refusal;
        int lines = 0;    // data lines that are not blank
        int posted = 0;
        int skipped = 0;
        bool cancelled = false;
        // A database failure ended the import; the lines posted before it stay posted.
        QString failure;
        // The import's transaction was committed (false when cancelled, refused or lost).
        bool committed = false;
        std::vector<LineMessage> messages;
        bool refused() const { return !refusal.isEmpty(); }
    };

    CsvBookingImport(AppContext& app, TBuchungsErfassung& engine);

    // Imports every data line of `doc`. `chosenNames` holds the chosen header name
    // of each role, in CsvBookingLine::Role order. Ends with the balances recomputed.
    Result run(const CsvDocument& doc, const QStringList& chosenNames, const Options& options);

    // The closing message: the success text only when every line was posted,
    // otherwise the counts; then every line's message with its line number.
    static QString summary(const Result& result);

private:
    AppContext& app_;
    TBuchungsErfassung& engine_;
};
