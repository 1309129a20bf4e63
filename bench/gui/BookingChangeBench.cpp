// "Delete booking" and a plain "Edit booking" on the bookings page over books of
// a million bookings and 20,000 partners, through the main window's commands:
// the delete transaction with the balances of the accounts it touches and the
// page shown afresh (painted) included; the edit also runs the standard
// window's Save and posting. Beside each the plain SQL floor: deleting the
// booking's journal and ledger rows in one transaction.

#include "BenchBooks.h"
#include "JournalBooks.h"

#include "app/MainForm.h"
#include "app/Program.h"
#include "data/Db.h"
#include "ledger/Balances.h"
#include "platform/AppContext.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Ribbon.h"
#include "posting/PostedBookingChange.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kBookings = 1000000;
constexpr int kRuns = 5;

// Builds its scene in member order: cachedBooks first, then env, then form. The cached books are
// copied to Change.db and given 20,000 partners. The main window is created and opens that copy
// through its ribbon, then switches to the transactions page and paints it. Members are destroyed
// in reverse order, so the window goes before env.
struct ChangeScene {
    ChangeScene()
    {
        // QFile::copy does not overwrite an existing file, so a Change.db already in the data
        // folder makes the copy fail and the scene throw.
        const QString books = env.paths.inData(QStringLiteral("Change.db"));
        if (!QFile::copy(cachedBooks, books))
            throw std::runtime_error("cannot copy the cached books");
        {
            // 10,000 customers and 10,000 suppliers with their personal accounts.
            Connection c;
            // A Connection of its own, scoped to this block, so the partners are written before
            // the program opens the same file.
            c.open(books);
            // Each recursive count runs i from 1 to 10000. Customers get numbers 100001 to 110000
            // and suppliers 200001 to 210000. Each partner then gets a KONTO row with the same
            // number, in column 6, with a zero balance.
            c.execScript(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) SELECT 100000 + i, 'Customer ' || i, 'CHF' FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung) SELECT 200000 + i, 'Supplier ' || i, 'CHF' FROM n;"
                "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Saldo) SELECT Debitor_Nr, Name, 6, 0 FROM DEBITOREN;"
                "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Saldo) SELECT Kreditor_Nr, Name, 6, 0 FROM KREDITOREN;"));
        }
        form = CreateProgram(App());
        form->resize(1366, 768);
        form->show();
        QApplication::processEvents();
        // The path is queued in the test environment's file answers before the open command fires,
        // so the prompt that command raises takes the copy.
        env.ui.fileAnswers.push_back(books);
        form->dxRibbon1->action(QStringLiteral("ribbonOpen"))->trigger();
        // Any message left after opening counts as a failure; all messages are joined into the
        // exception text.
        if (!env.ui.messages.isEmpty())
            throw std::runtime_error(qPrintable(env.ui.messages.join(QLatin1Char('\n'))));
        form->dxRibbon1->action(QStringLiteral("ribbonTransactions"))->trigger();
        // Painting here means the first timed click starts from a page that is already drawn.
        paint();
    }
    // processEvents runs the pending updates. grab then renders the grid's viewport, so each
    // timing includes the drawing and not only the model work.
    void paint()
    {
        QApplication::processEvents();
        form->dgBuchungen->view()->viewport()->grab();
    }
    void click(const char* button) { form->findChild<QPushButton*>(QLatin1String(button))->click(); }

    // Built before the program state below: building them sets up and tears down one of its own.
    QString cachedBooks = CachedJournalBooks(kBookings);
    TestEnv env;
    std::unique_ptr<TForm1> form;
};

// The plain SQL floor: the newest booking's journal and ledger rows deleted in one transaction.
double sqlFloor()
{
    // The timer stops before the rollback, so the rollback's cost is left out. The rollback also
    // puts the booking back, so the floor removes nothing from the books.
    Connection& db = App().UniDBConnection1;
    const double start = Now();
    Transaction tx(db);
    // max(Buchung_Nr) picks the newest booking, the same one the delete button acts on, because
    // the newest booking has the focus.
    const SqlValue b = db.scalar(QStringLiteral("SELECT max(Buchung_Nr) FROM BUCHUNG"));
    db.exec(QStringLiteral("DELETE FROM KONTOPOSITION WHERE Buchung_Nr = :B"), {{QStringLiteral("B"), b}});
    db.exec(QStringLiteral("DELETE FROM BUCHUNG WHERE Buchung_Nr = :B"), {{QStringLiteral("B"), b}});
    const double took = Now() - start;
    tx.rollback();
    return took;
}

// Takes the vector by value, so sorting leaves the caller's runs in their order. The vector must
// not be empty. For an even count it takes the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With kRuns = 5 the index is 5 / 2 = 2, the third smallest time.
    return v[v.size() / 2];
}

void report(benchmark::State& state, const char* what, const std::vector<double>& runs, double floor)
{
    const double m = median(runs);
    // The benchmarks are registered with UseManualTime, so this median becomes the reported
    // iteration time instead of the loop's wall clock.
    state.SetIterationTime(m);
    state.counters["median_ms"] = m * 1000;
    state.counters["floor_ms"] = floor * 1000;
    // The args fill %1 to %6 in order. Times get four decimals and the floor five, since the floor
    // is far smaller.
    AddSummaryLine(QStringLiteral("%1, %2 bookings and 20,000 partners: median %3 s of %4 (max %5 s), SQL floor %6 s; "
                                  "goal < 0.05 s with the balances and the page refresh")
                       .arg(QString::fromLatin1(what))
                       .arg(kBookings)
                       .arg(m, 0, 'f', 4)
                       .arg(runs.size())
                       .arg(*std::max_element(runs.begin(), runs.end()), 0, 'f', 4)
                       .arg(floor, 0, 'f', 5));
}

void BM_DeleteBooking(benchmark::State& state)
{
    // Drops any books another benchmark in this binary still holds, because ChangeScene builds its
    // own program state on top of them.
    releaseBenchBooks();
    ChangeScene s;
    for (auto _ : state) {
        std::vector<double> runs;
        for (int i = 0; i < kRuns; ++i) {
            // The newest booking has the focus: an ordinary one of the journal.
            s.env.ui.confirmAnswers.push_back(true);
            const double start = Now();
            s.click("bDeleteBooking");
            s.paint();
            runs.push_back(Now() - start);
            // The confirmation's own text is expected among the messages. Only the last message is
            // checked, and any other last message aborts the benchmark.
            if (!s.env.ui.messages.isEmpty() && s.env.ui.messages.last() != QLatin1String("Do you want really delete this transaction?"))
                throw std::runtime_error(qPrintable(s.env.ui.messages.last()));
        }
        // Runs after the five deletes, on the newest booking that is left.
        report(state, "Delete booking", runs, sqlFloor());
        // Where the time goes: the delete transaction alone, what a recomputation
        // would cost, and the page shown afresh alone.
        const int newest = App().UniDBConnection1.scalar(QStringLiteral("SELECT max(Buchung_Nr) FROM BUCHUNG")).toVariant().toInt();
        double start = Now();
        // Called directly, without the button or its prompt, so only the transaction with its
        // balance updates is timed. This removes one more booking.
        if (!s.form->postedBookings().deleteBooking(newest))
            throw std::runtime_error("the delete failed");
        const double transaction = Now() - start;
        start = Now();
        // A full recomputation of every balance, timed only for comparison with the delete, which
        // moves just the balances it touches.
        UpdateSaldos(App().UniDBConnection1);
        const double saldos = Now() - start;
        start = Now();
        // The account with the most ledger rows. Summing its rows again shows what recomputing the
        // biggest single balance would cost.
        const SqlValue bank = App().UniDBConnection1.scalar(QStringLiteral(
            "SELECT Konto_Nr FROM KONTOPOSITION GROUP BY Konto_Nr ORDER BY count(*) DESC LIMIT 1"));
        App().UniDBConnection1.scalar(QStringLiteral("SELECT sum(SHBasis), sum(SH) FROM KONTOPOSITION WHERE Konto_Nr = :K"),
                                      {{QStringLiteral("K"), bank}});
        const double busiest = Now() - start;
        start = Now();
        // Refreshes the bookings page, then paints it, timing the page shown afresh on its own.
        s.form->sbBuchungClick();
        s.paint();
        const double page = Now() - start;
        AddSummaryLine(QStringLiteral("  of which the delete transaction with the balances %1 s; beside: a full UpdateSaldos %2 s "
                                      "and summing the busiest account's rows again %3 s (the delete moves only the balances "
                                      "it touches), page shown afresh %4 s")
                           .arg(transaction, 0, 'f', 4).arg(saldos, 0, 'f', 4).arg(busiest, 0, 'f', 4).arg(page, 0, 'f', 4));
    }
}

void BM_EditBooking(benchmark::State& state)
{
    releaseBenchBooks();
    ChangeScene s;
    for (auto _ : state) {
        std::vector<double> runs;
        for (int i = 0; i < kRuns; ++i) {
            // Registers an answer for the edit window's modal dialog before the click. Run i
            // enters 150 + i, so i = 0 gives "150.00" and i = 4 gives "154.00", and every run
            // changes the amount.
            s.env.ui.answerModal(QStringLiteral("TBookingStapelEasy"), [i](QObject* dialog) {
                auto* w = qobject_cast<TBookingStapelEasy*>(dialog);
                w->show();
                w->findChild<MoneyEdit*>(QStringLiteral("eBasisBetrag"))->setText(QString::number(150 + i) + ".00");
                w->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
                return 0;
            });
            // An edit posts a replacement booking with a higher number than before. An unchanged
            // max(Buchung_Nr) means nothing was posted.
            const int before = App().UniDBConnection1.scalar(QStringLiteral("SELECT max(Buchung_Nr) FROM BUCHUNG")).toVariant().toInt();
            const double start = Now();
            s.click("bEditBooking");
            s.paint();
            runs.push_back(Now() - start);
            const int after = App().UniDBConnection1.scalar(QStringLiteral("SELECT max(Buchung_Nr) FROM BUCHUNG")).toVariant().toInt();
            if (after == before)
                throw std::runtime_error("the edit posted no replacement");
        }
        report(state, "Edit booking (plain)", runs, sqlFloor());
        // After the runs, the standard window's Init and its showing are timed on their own, then
        // the window is closed.
        TBookingStapelEasy* easy = App().windows.BookingStapelEasy;
        double start = Now();
        easy->Init();
        const double init = Now() - start;
        start = Now();
        easy->show();
        QApplication::processEvents();
        const double shown = Now() - start;
        easy->close();
        AddSummaryLine(QStringLiteral("  of which the standard window's Init %1 s and showing %2 s").arg(init, 0, 'f', 4).arg(shown, 0, 'f', 4));
    }
}

BENCHMARK(BM_DeleteBooking)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditBooking)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BookingChangeSummary(benchmark::State& state)
{
    for (auto _ : state)
        PrintSummary();
}
BENCHMARK(BM_BookingChangeSummary)->Iterations(1);

}  // namespace
