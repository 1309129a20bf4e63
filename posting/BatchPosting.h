#pragma once

#include "posting/EntryFields.h"

#include <QString>
#include <functional>
#include <vector>

struct AppContext;
class TBuchungsErfassung;

// Posting the batch: every row of CBUCHUNG is replayed through the posting
// engine, composed documents are consolidated, the account balances recomputed
// and the main window asked to refresh. The whole run is one transaction and
// every row one savepoint within it (the lines of a composed document one
// savepoint together): a row is posted and deleted from the batch together, a
// refused row stays in the batch, a composed document with a refused line posts
// no line, and a crash leaves the file as it was before the run.
class BatchPosting {
public:
    struct Options {
        EntryVariant variant = EntryVariant::Standard;
        // Standard window: the entry replaces a posted booking; its lines carry "-1".
        bool BookingUpdated = false;
        // Called after every replayed row; returning false asks to stop. The run
        // stops at the next row that does not split a composed document.
        std::function<bool(int done, int total)> progress;
        // A Save in direct mode: the run only adds bookings, so the balances of the
        // accounts it touched are updated by the rows it wrote instead of
        // recomputing every account.
        bool incrementalBalances = false;
        // After the run is committed: the main window shows its bookings page afresh.
        std::function<void()> refreshMainWindow;
    };

    struct RefusedRow {
        int CBuchung_Nr = 0;
        QString Beleg_Nr;
        QString message;
    };

    struct Result {
        int total = 0;      // batch rows when the run started
        int posted = 0;
        std::vector<RefusedRow> refused;
        bool cancelled = false;
        int left = 0;       // rows still in the batch afterwards (refused or not reached)
    };

    BatchPosting(AppContext& app, TBuchungsErfassung& engine);

    // Runs the posting. A database failure outside the engine's own Save ends the
    // run: the rows posted before it are kept (with their deletes from the batch)
    // and the error is thrown on to the caller. A failure of the run's tail
    // (cost flags, consolidation, balances) takes the whole run back: every row
    // stays in the batch and the error says so.
    Result bBookingOutClick(const Options& options);

    // "Composed Booking" in the standard window, "Split-Buchung" in the advanced one.
    static QString summaryText(EntryVariant variant);
    AppContext& app() const { return app_; }
    // Rows of CBUCHUNG at the moment.
    static int batchSize(AppContext& app);

private:
    struct Documents;
    void cleanRegister(const Options& options);
    void replay(const Options& options, Result& result, Documents& documents);
    void unsetCostFlags();

    AppContext& app_;
    TBuchungsErfassung& engine_;
};
