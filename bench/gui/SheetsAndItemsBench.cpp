// The windows that read their rows on demand, over large books: the account
// sheets with their busiest account opened (1,000,000 bookings), the customers'
// "Vacant Positions" (20,000 partners with 10,000 and 50,000 items per side) and
// the account-card report to PDF (20,000 and 100,000 ledger rows). Each figure
// prints beside its goal and, where one makes sense, the plain SQL that reads
// the same first rows.

#include "BenchBooks.h"
#include "JournalBooks.h"
#include "PlainTextPdf.h"

#include "app/MainForm.h"
#include "app/Program.h"
#include "data/BooksIndexes.h"
#include "data/Db.h"
#include "evaluations/AccountSheets.h"
#include "evaluations/ui/AccountSheetsModel.h"
#include "evaluations/ui/KontoPositionenDlg.h"
#include "partners/ui/OpenItemTreeModel.h"
#include "partners/ui/OpenItemWindow.h"
#include "platform/AppContext.h"
#include "platform/IconStore.h"
#include "platform/Report.h"
#include "platform/ReportDocument.h"
#include "platform/WholeRunWindows.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Ribbon.h"
#include "support/TestBooks.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <malloc.h>
#include <unistd.h>

namespace {

// Prints one figure with its goal. The growth is the peak since the last ResetPeakMemory minus the
// resident memory before the step, so a step that starts at 200 MB and peaks at 260 MB reads "peak
// 260 MB (+60 MB over the 200 MB before)". Seconds print to three decimals, memory to whole MB.
void summary(const QString& what, double seconds, double floor, const Memory& before, const Memory& after, const QString& goal)
{
    AddSummaryLine(QStringLiteral("%1: %2 s (plain SQL %3 s), peak %4 MB (+%5 MB over the %6 MB before); goal %7")
                       .arg(what)
                       .arg(seconds, 0, 'f', 3)
                       .arg(floor, 0, 'f', 3)
                       .arg(after.peakMB, 0, 'f', 0)
                       .arg(after.peakMB - before.rssMB, 0, 'f', 0)
                       .arg(before.rssMB, 0, 'f', 0)
                       .arg(goal));
}

// ---------------------------------------------------------------- account sheets

// The plain SQL of one step of the account sheets: its rows read cell by cell, the best of three.
double sheetsFloor(const QString& sql)
{
    // 1e9 seconds is above any real timing, so the first run always replaces it, and the minimum
    // of the three runs is what is returned.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double start = Now();
        // DoNotOptimize keeps the result of ReadEveryCell in use, so the read is not dropped as
        // dead code.
        benchmark::DoNotOptimize(ReadEveryCell(sql));
        best = std::min(best, Now() - start);
    }
    return best;
}

// One step of opening the busiest account: its time in the window, its plain-SQL floor and its goal.
void sheetsStep(const QString& what, double seconds, double floor, const QString& goal)
{
    // The four leading spaces set these lines under the account-sheets line that summary() prints
    // first, which is why summary is called before the steps below.
    AddSummaryLine(QStringLiteral("    %1: %2 s (plain SQL %3 s); goal %4").arg(what).arg(seconds, 0, 'f', 3).arg(floor, 0, 'f', 3).arg(goal));
}

// Copies cached books of n bookings and opens them through the program's own Open command. It then
// times the sheets window opening its busiest account step by step, plus Ctrl+End, scrolling page
// after page and sorting by a header. Each iteration ends by closing the window. After the
// iterations it times the first and second Open of a copy with the ledger index dropped.
void BM_AccountSheetsBusiestAccount(benchmark::State& state)
{
    const int n = int(state.range(0));
    releaseBenchBooks();
    // Built before this benchmark's program state: building them sets up and
    // tears down a program state of its own.
    const QString cached = CachedJournalBooks(n);
    // The benchmark works on a copy in the environment's data folder, because it adds indexes to
    // the books and later drops one; the cached file is left as it was.
    TestEnv env;
    const QString books = env.paths.inData(QStringLiteral("Sheets.db"));
    if (!QFile::copy(cached, books))
        throw std::runtime_error("cannot copy the cached books");
    // The window gets a fixed 1366x768 size so that every run paints the same screenful. It is
    // shown, and its events are processed, before Open is triggered.
    std::unique_ptr<TForm1> form = CreateProgram(App());
    form->resize(1366, 768);
    form->show();
    QApplication::processEvents();
    // Queued as the file that Open's file question receives, so triggering the command needs no
    // person to pick the books.
    env.ui.fileAnswers.push_back(books);
    QAction* open = form->dxRibbon1->action(QStringLiteral("ribbonOpen"));
    if (!open)
        throw std::runtime_error("no Open command");
    // The window is measured on books that have the sheets' ledger index; what
    // building it costs books made before it is measured after the window, so that
    // the memory the build leaves in the process does not count against the window.
    {
        // A connection of its own builds any missing indexes before Open. temp_store = FILE keeps
        // SQLite's temporary sort data on disk while the indexes are built. The connection is
        // closed when the braces end.
        Connection c;
        c.open(books);
        c.exec(QStringLiteral("PRAGMA temp_store = FILE"));
        CreateMissingIndexes(c);
    }
    // Open must leave no message and an open connection; otherwise the benchmark stops with every
    // message joined one per line.
    open->trigger();
    if (!env.ui.messages.isEmpty() || !App().UniDBConnection1.isOpen())
        throw std::runtime_error(qPrintable(QStringLiteral("Open: ") + env.ui.messages.join(QLatin1Char('\n'))));
    Connection& db = App().UniDBConnection1;
    // The account with the most ledger rows. On a tie, the account is whichever one SQLite returns
    // first.
    const int busiest = int(db.scalar(QStringLiteral("SELECT Konto_Nr FROM KONTOPOSITION GROUP BY Konto_Nr ORDER BY count(*) DESC LIMIT 1"))
                                .toVariant()
                                .toLongLong());
    // The account's row count; the footer must show exactly this number.
    const int rows = int(db.scalar(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Konto_Nr = :k"), {{"k", busiest}})
                             .toVariant()
                             .toLongLong());
    // The sheets window the program holds, looked up once here; each iteration fills it again
    // through sbKontoClick.
    TKontoPositionen* w = App().windows.KontoPositionen;
    if (!w)
        throw std::runtime_error("no account sheets window");
    for (auto _ : state) {
        // The peak is reset just before the step, so after.peakMB is this iteration's own high
        // mark and not an earlier one.
        const Memory before = ProcessMemory();
        ResetPeakMemory();
        const double start = Now();
        // The accounts with rows (the master level).
        form->sbKontoClick();
        // Timestamps taken between the actions split the iteration into steps: master level =
        // shown - start, footer = footed - shown, first page = expanded - footed.
        const double shown = Now();
        AccountSheetsModel* m = w->model();
        QModelIndex account;
        // The accounts are searched linearly by number. The model index is mapped through the
        // grid's proxy, because the view shows the proxy's rows and not the model's.
        for (int r = 0; r < m->accountCount(); ++r)
            if (m->accountNr(r) == busiest)
                account = w->cxGrid4->proxy()->mapFromSource(m->index(r, 0));
        // The person clicks the account (its footer) and opens it (its first page).
        w->cxGrid4->view()->setCurrentIndex(account);
        const double footed = Now();
        w->cxGrid4->view()->expand(account);
        const double expanded = Now();
        // scrollTo, processEvents and grab() force the screenful to be laid out and painted, so
        // the time includes the painting and not only the reads.
        w->cxGrid4->view()->scrollTo(account, QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        w->cxGrid4->view()->viewport()->grab();
        const double took = Now() - start;
        const Memory after = ProcessMemory();
        // The account must show at least two rows, or the iteration is marked as failed instead of
        // reporting a time.
        if (w->cxGrid4->proxy()->rowCount(account) < 2)
            state.SkipWithError("the account shows no rows");
        // The footer's count must match the SQL count from before the loop. A footer built from a
        // partial read would fail here.
        if (w->currentFooter().rows != rows)
            state.SkipWithError("the footer does not count the account's rows");

        // The floors: the same SQL read cell by cell, each step alone.
        const double masterFloor = sheetsFloor(QStringLiteral("SELECT * FROM KONTO K WHERE Konto_Nr <> 0 AND EXISTS "
                                                              "(SELECT 1 FROM KONTOPOSITION P WHERE P.Konto_Nr = K.Konto_Nr) ORDER BY Konto_Nr"));
        // The footer floor is one aggregate over the account's rows: the count, six sums and the
        // latest document date.
        const double footerFloor = sheetsFloor(QStringLiteral("SELECT count(*), sum(SHBasis), sum(SH), sum(SollBasis), sum(HabenBasis), "
                                                              "sum(Soll), sum(Haben), max(BelegDatum) FROM KONTOPOSITION WHERE Konto_Nr = %1")
                                                   .arg(busiest));
        // The page floor reads PageSize rows in the sheets' order: SH, then newest date first,
        // then newest rowid first.
        const double pageFloor = sheetsFloor(QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Konto_Nr = %1 ORDER BY SH, BelegDatum DESC, "
                                                            "rowid DESC LIMIT %2")
                                                 .arg(busiest)
                                                 .arg(AccountSheetsModel::PageSize));
        // What the footer cost before the ledger index held the foreign-currency columns.
        const double oldFooter = sheetsFloor(QStringLiteral("SELECT count(*), sum(SHBasis), sum(SH), sum(SollBasis), sum(HabenBasis), "
                                                            "sum(Soll), sum(Haben), max(BelegDatum) FROM KONTOPOSITION "
                                                            "INDEXED BY KONTOPOSITION_Konto_BelegDatum WHERE Konto_Nr = %1")
                                                 .arg(busiest));
        // What the first page cost when the index did not give the sheets' order.
        const double oldPage = sheetsFloor(QStringLiteral("SELECT * FROM KONTOPOSITION WHERE rowid IN (SELECT rowid FROM KONTOPOSITION "
                                                          "INDEXED BY KONTOPOSITION_Konto_BelegDatum WHERE Konto_Nr = %1 ORDER BY SH, "
                                                          "BelegDatum DESC, rowid DESC LIMIT %2)")
                                               .arg(busiest)
                                               .arg(AccountSheetsModel::PageSize));
        // A sort order the index does not give: the text column, first page.
        const double unindexedSort = sheetsFloor(QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Konto_Nr = %1 ORDER BY Text1 COLLATE NOCASE, "
                                                                "rowid LIMIT %2")
                                                     .arg(busiest)
                                                     .arg(AccountSheetsModel::PageSize));
        // The floor is the sum of the three reading steps only. Painting has no SQL to compare
        // with, so its step below prints a floor of 0.
        const double floor = masterFloor + footerFloor + pageFloor;
        // The benchmark is registered with UseManualTime, so this measured time is the one
        // reported, not the loop's wall time.
        state.SetIterationTime(took);
        state.counters["rows"] = rows;
        state.counters["peak_MB"] = after.peakMB;
        summary(QStringLiteral("account sheets, busiest account (%L1 rows) at %L2 bookings").arg(rows).arg(n), took, floor, before,
                after, QStringLiteral("< 0.3 s, < 100 MB"));
        // Painting is what remains after the first page. For example, start 0, expanded 0.15 and
        // took 0.20 give 0.20 - (0.15 - 0) = 0.05 s.
        sheetsStep(QStringLiteral("master level (accounts with rows)"), shown - start, masterFloor, QStringLiteral("< 0.1 s"));
        sheetsStep(QStringLiteral("footer of the account's %L1 rows").arg(rows), footed - shown, footerFloor,
                   QStringLiteral("< 0.15 s (without the foreign columns in the index: %1 s)").arg(oldFooter, 0, 'f', 3));
        sheetsStep(QStringLiteral("first page of %1 rows in the sheets' order").arg(AccountSheetsModel::PageSize), expanded - footed, pageFloor,
                   QStringLiteral("< 0.05 s (without the index's order: %1 s)").arg(oldPage, 0, 'f', 3));
        sheetsStep(QStringLiteral("painting the screenful"), took - (expanded - start), 0.0, QStringLiteral("< 0.05 s"));
        // End in the open account: its last page read backwards, nothing in between.
        {
            QTreeView* view = w->cxGrid4->view();
            QSortFilterProxyModel* proxy = w->cxGrid4->proxy();
            // The account's row in the model, which positionsHeld and canReadOn take. It is found
            // by mapping the proxy index back to the source.
            const int accountRow = m->accountRowOf(proxy->mapToSource(account));
            // The current row is placed on a ledger row inside the account, so that Ctrl+End moves
            // within the account's rows.
            view->setCurrentIndex(proxy->index(1, 0, account));
            const Memory beforeEnd = ProcessMemory();
            ResetPeakMemory();
            const double endStart = Now();
            // The key press is sent straight to the view, as a person's Ctrl+End would arrive, and
            // the events it causes are processed before the painting.
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(view, &end);
            QApplication::processEvents();
            view->viewport()->grab();
            const double endTook = Now() - endStart;
            const Memory afterEnd = ProcessMemory();
            // This is the exact reverse of the sheets' order (SH descending, date and rowid
            // ascending). Its first PageSize rows are therefore the account's last page read
            // backwards.
            const double endFloor = sheetsFloor(QStringLiteral("SELECT * FROM KONTOPOSITION WHERE Konto_Nr = %1 ORDER BY SH DESC, "
                                                               "BelegDatum, rowid LIMIT %2")
                                                    .arg(busiest)
                                                    .arg(AccountSheetsModel::PageSize));
            // The summary also shows how many rows the model holds after the jump and the memory
            // the jump took.
            AddSummaryLine(QStringLiteral("    Ctrl+End in the account: %1 s (plain SQL of its last page %2 s), %3 rows held, peak +%4 MB")
                               .arg(endTook, 0, 'f', 3)
                               .arg(endFloor, 0, 'f', 3)
                               .arg(m->positionsHeld(accountRow))
                               .arg(afterEnd.peakMB - beforeEnd.rssMB, 0, 'f', 0));
            // Read afresh, then scrolled down the account page after page far past the held rows.
            w->Refresh();
            QModelIndex fresh;
            for (int r = 0; r < m->accountCount(); ++r)
                if (m->accountNr(r) == busiest)
                    fresh = proxy->mapFromSource(m->index(r, 0));
            view->expand(fresh);
            view->scrollTo(fresh, QAbstractItemView::PositionAtTop);
            QApplication::processEvents();
            const Memory beforeScroll = ProcessMemory();
            ResetPeakMemory();
            const double scrollStart = Now();
            int pages = 0;
            // The account's last row held brought to the bottom of the screen, again and again.
            for (; pages < 200 && m->canReadOn(accountRow); ++pages) {
                // Scrolling the last row currently in the proxy to the bottom of the screen asks
                // the view for the rows after it, so each pass reads on by a page.
                view->scrollTo(proxy->index(proxy->rowCount(fresh) - 1, 0, fresh), QAbstractItemView::PositionAtBottom);
                QApplication::processEvents();
            }
            const double scrollTook = Now() - scrollStart;
            const Memory afterScroll = ProcessMemory();
            // The rows held are printed beside heldLimit to show whether the model stayed within
            // its limit after scrolling far past the first rows.
            AddSummaryLine(QStringLiteral("    scrolled down %1 times to the last row held: %2 s, %3 rows held (at most %4), "
                                          "peak +%5 MB")
                               .arg(pages)
                               .arg(scrollTook, 0, 'f', 3)
                               .arg(m->positionsHeld(accountRow))
                               .arg(m->heldLimit())
                               .arg(afterScroll.peakMB - beforeScroll.rssMB, 0, 'f', 0));
        }
        // The person sorts the open account by a header: read again in SQL in that order.
        const auto sortedBy = [&](const char* column) {
            // The lambda times sortBy, the event processing and one painted screenful. Clearing
            // the header's sort indicator with -1 afterwards is not timed, so the next sort starts
            // unsorted.
            const double sortStart = Now();
            w->cxGrid4->sortBy(QString::fromLatin1(column), Qt::AscendingOrder);
            QApplication::processEvents();
            w->cxGrid4->view()->viewport()->grab();
            const double sortTook = Now() - sortStart;
            w->cxGrid4->view()->header()->setSortIndicator(-1, Qt::AscendingOrder);
            QApplication::processEvents();
            return sortTook;
        };
        const double byDate = sortedBy("Konto_Nr");  // its ledger rows show the document date
        const double byText = sortedBy("Text1");
        AddSummaryLine(QStringLiteral("    sorted by a header, the account open: DATE (the ledger index's order) %1 s; TEXT (no index: "
                                      "every row of the account read and sorted) %2 s (plain SQL of its first page %3 s)")
                           .arg(byDate, 0, 'f', 3)
                           .arg(byText, 0, 'f', 3)
                           .arg(unindexedSort, 0, 'f', 3));
        // The window is closed at the end of each iteration.
        w->close();
    }

    // Books made before the sheets' ledger index: their first Open builds it.
    const QString oldBooks = env.paths.inData(QStringLiteral("SheetsOld.db"));
    // The copy is made after the iterations, so it already carries every index. Dropping
    // KONTOPOSITION_Konto_SH makes it look like books made before that index.
    if (!QFile::copy(books, oldBooks))
        throw std::runtime_error("cannot copy the books");
    {
        Connection c;
        c.open(oldBooks);
        c.exec(QStringLiteral("DROP INDEX KONTOPOSITION_Konto_SH"));
    }
    // The first Open of these books is timed together with its peak memory, because that Open has
    // to build the dropped index.
    const Memory beforeOpen = ProcessMemory();
    ResetPeakMemory();
    env.ui.fileAnswers.push_back(oldBooks);
    const double openStart = Now();
    open->trigger();
    const double openTook = Now() - openStart;
    const Memory afterOpen = ProcessMemory();
    // A second answer is queued for a second Open of the same file. Its time shows the cost once
    // the index exists.
    env.ui.fileAnswers.push_back(oldBooks);
    const double reopenStart = Now();
    open->trigger();
    const double reopenTook = Now() - reopenStart;
    // The check runs after both Opens, so a message from either one stops the benchmark.
    if (!env.ui.messages.isEmpty() || !App().UniDBConnection1.isOpen())
        throw std::runtime_error(qPrintable(QStringLiteral("Open of the old books: ") + env.ui.messages.join(QLatin1Char('\n'))));
    AddSummaryLine(QStringLiteral("    books made before the sheets' ledger index (%L1 bookings): the first Open builds it, %2 s, peak %3 MB "
                                  "(+%4 MB); the next Open %5 s")
                       .arg(n)
                       .arg(openTook, 0, 'f', 2)
                       .arg(afterOpen.peakMB, 0, 'f', 0)
                       .arg(afterOpen.peakMB - beforeOpen.rssMB, 0, 'f', 0)
                       .arg(reopenTook, 0, 'f', 2));
    // The program window is destroyed explicitly at the end, while env is still alive.
    form.reset();
}

// ---------------------------------------------------------------- vacant positions

constexpr int kPartnersPerSide = 10000;

// Books of 10,000 customers and 10,000 suppliers with `items` open items per side,
// built once per size into the temporary folder.
QString partnerBooks(int items)
{
    // The books are cached per item count for the life of the process, so repeated sizes are not
    // rebuilt.
    static std::map<int, QString> built;
    if (auto it = built.find(items); it != built.end())
        return it->second;
    // The process id in the file name keeps runs of different processes apart; the item count
    // keeps the sizes apart.
    const QString target = QDir::tempPath() + QStringLiteral("/merovant-bench/vacant-%1-%2.db").arg(getpid()).arg(items);
    // mkpath creates the folder if it is not there yet.
    QDir().mkpath(QFileInfo(target).path());
    TestEnv env;
    // createBooks makes fresh books and opens them on the program's connection, which the inserts
    // below use.
    const QString path = env.createBooks(QStringLiteral("Vacant%1").arg(items));
    Connection& db = App().UniDBConnection1;
    {
        // All partners and items of both sides go into a single transaction, committed once at the
        // end.
        Transaction tx(db);
        const QByteArray open = StatusIconBytes(App().StartDir, StatusIcon::Open);
        const QByteArray nothing = StatusIconBytes(App().StartDir, StatusIcon::Nothing);
        const QDate today = App().today();
        // Customers are numbered from 100000 and suppliers from 200000. For example, partner i = 0
        // is customer 100000 and supplier 200000.
        for (auto [partners, key, table, first] : {std::tuple{"DEBITOREN", "Debitor_Nr", "DEBITOREN_OP", 100000},
                                                   std::tuple{"KREDITOREN", "Kreditor_Nr", "KREDITOREN_OP", 200000}}) {
            // The statement is prepared once per side and then bound and run for each partner. :s
            // fills both status columns with the same value.
            Query p(db, QStringLiteral("INSERT INTO %1 (%2, Name, Waehrung, MahnenNach, SKONTOTAGE, SKONTOSATZ, StatusMahnen,"
                                       " StatusVerbuchen) VALUES (:n, :name, 'CHF', 30, 10, 2, :s, :s)")
                            .arg(QString::fromLatin1(partners), QString::fromLatin1(key)));
            for (int i = 0; i < kPartnersPerSide; ++i)
                p.bind(QStringLiteral("n"), first + i).bind(QStringLiteral("name"), QStringLiteral("Partner %1").arg(first + i))
                    .bind(QStringLiteral("s"), nothing)
                    .exec();
            Query q(db, QStringLiteral("INSERT INTO %1 (%2, Beleg, BelegDatum, Text1, Status, Status_Sign, OffenerBetrag,"
                                       " OffenerBasisBetrag, SkontoDatum, MahnDatum, Mahnstufe) VALUES (:p, :b, :bd, :t, :s, 'A', :a, :a,"
                                       " :sd, :md, 0)")
                            .arg(QString::fromLatin1(table), QString::fromLatin1(key)));
            // Items are spread round-robin over the partners: item i goes to partner first + i %
            // 10000, so 50,000 items give each partner five. Item 12345 on the customer side goes
            // to 102345. Amounts run from 100.00 to 149.99. Document dates lie 60 to 89 days back,
            // discount dates 50 to 79 days back and dunning dates 5 to 34 days ahead.
            for (int i = 0; i < items; ++i)
                q.bind(QStringLiteral("p"), first + i % kPartnersPerSide)
                    .bind(QStringLiteral("b"), QStringLiteral("R-%1").arg(i))
                    .bind(QStringLiteral("bd"), today.addDays(-60 - i % 30))
                    .bind(QStringLiteral("t"), QStringLiteral("Invoice %1").arg(i))
                    .bind(QStringLiteral("s"), open)
                    .bind(QStringLiteral("a"), Money::fromCents(10000 + i % 5000))
                    .bind(QStringLiteral("sd"), today.addDays(-50 - i % 30))
                    .bind(QStringLiteral("md"), today.addDays(5 + i % 30))
                    .exec();
        }
        tx.commit();
    }
    // The connection is closed before the file is copied.
    db.close();
    // QFile::copy does not overwrite an existing file, so a file left at the target is removed
    // first.
    QFile::remove(target);
    if (!QFile::copy(path, target))
        throw std::runtime_error("cannot keep the partner books");
    built[items] = target;
    return target;
}

// Opens a copy of the partner books and, in each iteration, times a new customers' window from
// construction to its first painted screenful showing the vacant positions. The figure is compared
// with the plain SQL of the first page of customers, their items and the footer sums.
void BM_CustomersVacantPositions(benchmark::State& state)
{
    const int items = int(state.range(0));
    releaseBenchBooks();
    // The kept books are copied into the environment's data folder, so whatever the window writes
    // stays in the copy. The copy is opened on the connection directly, not through Open.
    const QString source = partnerBooks(items);
    TestEnv env;
    const QString path = env.paths.inData(QStringLiteral("Vacant.db"));
    if (!QFile::copy(source, path))
        throw std::runtime_error("cannot copy the partner books");
    App().UniDBConnection1.open(path);
    for (auto _ : state) {
        const Memory before = ProcessMemory();
        ResetPeakMemory();
        const double start = Now();
        // A new window is made each iteration, so its construction counts in the time.
        auto w = std::make_unique<TDebitorenOP>(App());
        w->resize(1366, 768);
        w->ShowVacantPositions();
        QApplication::processEvents();
        w->cxGrid2->view()->viewport()->grab();
        const double took = Now() - start;
        const Memory after = ProcessMemory();
        // The model must hold every item of the customer side; a partial count marks the iteration
        // as failed.
        if (w->model().itemCount() != items)
            state.SkipWithError("items missing");

        // The floor: the first page of customers with their items, and the footer's sums.
        const double floorStart = Now();
        // The counts of cells read are added up and passed to DoNotOptimize, so none of the three
        // reads is dropped.
        int read = ReadEveryCell(QStringLiteral("SELECT Debitor_Nr, Name, StatusMahnen, MahnenNach, SKONTOTAGE, SKONTOSATZ FROM DEBITOREN "
                                                "ORDER BY Debitor_Nr LIMIT %1")
                                     .arg(OpenItemTreeModel::PageSize));
        read += ReadEveryCell(QStringLiteral("SELECT * FROM DEBITOREN_OP WHERE Debitor_Nr IN (SELECT Debitor_Nr FROM DEBITOREN ORDER BY "
                                             "Debitor_Nr LIMIT %1) ORDER BY Debitor_Nr, BelegDatum DESC")
                                  .arg(OpenItemTreeModel::PageSize));
        read += ReadEveryCell(QStringLiteral("SELECT sum(OffenerBasisBetrag), sum(SkontoBetrag), sum(ZahlBetrag), sum(RestBetrag) "
                                             "FROM DEBITOREN_OP"));
        benchmark::DoNotOptimize(read);
        const double floor = Now() - floorStart;
        state.SetIterationTime(took);
        state.counters["items"] = items;
        state.counters["peak_MB"] = after.peakMB;
        // The 20,000 partners are both sides together.
        summary(QStringLiteral("customers' \"Vacant Positions\", %L1 items per side over %L2 partners").arg(items).arg(2 * kPartnersPerSide),
                took, floor, before, after,
                items == 50000 ? QStringLiteral("< 0.2 s, < 100 MB") : QStringLiteral("< 0.2 s at 50,000"));
        // The window is destroyed inside the iteration, so the next iteration builds its own.
        w.reset();
    }
    // The connection opened before the loop is closed after it.
    App().UniDBConnection1.close();
}

// ---------------------------------------------------------------- account card report

void BM_CardReportToPdf(benchmark::State& state)
{
    using K = ReportDataset::Kind;
    // Builds three datasets in memory: one header row, two accounts and n ledger rows as their
    // detail. Each iteration fills the shipped account-card template and writes it to PDF, against
    // a floor of the same rows as plain text.
    const int n = int(state.range(0));
    auto bh = std::make_shared<ReportDataset>(
        QStringLiteral("BH"), std::vector<ReportDataset::Field>{{QStringLiteral("Company"), K::Text}, {QStringLiteral("Time_Span"), K::Text}});
    // The header dataset holds one row with the company and the time span.
    bh->addRow({QStringLiteral("Muster AG"), QStringLiteral("01.01.2026 - 31.12.2026")});
    auto lines = std::make_shared<ReportDataset>(
        QStringLiteral("ReportKontoPositions"),
        std::vector<ReportDataset::Field>{{QStringLiteral("Konto_Nr"), K::Integer}, {QStringLiteral("BelegDatum"), K::Date},
                                          {QStringLiteral("Beleg_Nr"), K::Text}, {QStringLiteral("Text1"), K::Text},
                                          {QStringLiteral("GegenKonto_Nr"), K::Integer}, {QStringLiteral("SollBasis"), K::Money},
                                          {QStringLiteral("HabenBasis"), K::Money}, {QStringLiteral("SHBasis"), K::Money}});
    auto accounts = std::make_shared<ReportDataset>(
        QStringLiteral("Report account"),
        std::vector<ReportDataset::Field>{{QStringLiteral("Account_No"), K::Integer}, {QStringLiteral("Name"), K::Text},
                                          {QStringLiteral("Balance"), K::Money}});
    // Two accounts: the busiest has nearly every row.
    accounts->addRow({std::int64_t(1020), QStringLiteral("Bank"), Money::fromCents(123456)});
    // The two accounts have fixed numbers. The rows below point at them through Konto_Nr.
    accounts->addRow({std::int64_t(3200), QStringLiteral("Sales"), Money::fromCents(-654321)});
    // Every 50th row goes to 3200 and the rest to 1020. At 20,000 rows that gives 400 and 19,600.
    // Texts repeat over 97 customers.
    for (int i = 0; i < n; ++i) {
        // Rows with i % 3 != 0 are debits, with SollBasis set and a positive SHBasis. For example,
        // i = 3 is a credit with HabenBasis 10.03 and SHBasis -10.03.
        const bool debit = i % 3 != 0;
        lines->addRow({std::int64_t(i % 50 == 0 ? 3200 : 1020), QDate(2026, 1, 1).addDays(i % 365), QStringLiteral("B-%1").arg(i),
                       QStringLiteral("Invoice customer %1").arg(i % 97), std::int64_t(3200), debit ? Money::fromCents(1000 + i) : Money(),
                       debit ? Money() : Money::fromCents(1000 + i), debit ? Money::fromCents(1000 + i) : Money::fromCents(-1000 - i)});
    }
    // The ledger rows become the detail of the accounts, joined where Account_No equals Konto_Nr.
    accounts->addDetail(lines, QStringLiteral("Account_No"), QStringLiteral("Konto_Nr"));
    // The template is loaded from the shared folder, as the program's own report is.
    const ReportTemplate t = ReportTemplate::load(QDir(TestEnv::shareDir()).filePath(QStringLiteral("KontenReport.fr3")));
    QTemporaryDir dir;
    // The floor: the same rows' text drawn line by line on PDF pages of the same
    // size and resolution, with no layout at all.
    const auto plainTextPdf = [&] {
        // The numbers passed are the column positions the plain text is drawn at, one for each of
        // the six strings returned per row.
        return PlainTextPdf(dir.filePath(QStringLiteral("plain.pdf")), lines->rowCount(), {0, 13, 24, 60, 70, 85}, [&](int r) {
            return QStringList{std::get<QDate>(lines->value(r, QStringLiteral("BelegDatum"))).toString(QStringLiteral("dd.MM.yyyy")),
                               std::get<QString>(lines->value(r, QStringLiteral("Beleg_Nr"))),
                               std::get<QString>(lines->value(r, QStringLiteral("Text1"))),
                               QString::number(std::get<std::int64_t>(lines->value(r, QStringLiteral("GegenKonto_Nr")))),
                               std::get<Money>(lines->value(r, QStringLiteral("SollBasis"))).toString(),
                               std::get<Money>(lines->value(r, QStringLiteral("HabenBasis"))).toString()};
        });
    };
    for (auto _ : state) {
        // The floor is run before malloc_trim and before the peak is reset, so its memory is not
        // counted in the report's growth.
        const double floor = plainTextPdf();
        // Memory freed by what ran before goes back, so that the peak is this report's own.
        malloc_trim(0);
        const Memory before = ProcessMemory();
        ResetPeakMemory();
        const double start = Now();
        // As the program prints it: written once to check it, then in pieces as it is laid out.
        const ReportHtml html = t.prepare({bh, accounts, lines}, {QDate(2026, 12, 16)});
        // The time of prepare alone is printed as the template fill, separate from the whole run
        // to PDF.
        const double rendered = Now() - start;
        QString message;
        // A failed write marks the iteration with the writer's message instead of a time.
        if (!WriteReportPdf(html, dir.filePath(QStringLiteral("cards.pdf")), QDate(2026, 12, 16), &message))
            state.SkipWithError(qPrintable(message));
        const double took = Now() - start;
        const Memory after = ProcessMemory();
        state.SetIterationTime(took);
        state.counters["rows"] = n;
        state.counters["peak_MB"] = after.peakMB;
        state.counters["floor_s"] = floor;
        // The PDF's size is printed in whole KB, through integer division.
        AddSummaryLine(QStringLiteral("account-card report of %L1 ledger rows to PDF: %2 s (template fill %3 s; plain text on PDF pages "
                                      "%4 s), %5 KB, peak %6 MB (+%7 MB over the %8 MB before); goal < 2 s at 20,000 rows, memory flat "
                                      "in the rows")
                           .arg(n)
                           .arg(took, 0, 'f', 2)
                           .arg(rendered, 0, 'f', 2)
                           .arg(floor, 0, 'f', 2)
                           .arg(QFileInfo(dir.filePath(QStringLiteral("cards.pdf"))).size() / 1024)
                           .arg(after.peakMB, 0, 'f', 0)
                           .arg(after.peakMB - before.rssMB, 0, 'f', 0)
                           .arg(before.rssMB, 0, 'f', 0));
    }
}

// A static object whose constructor registers the benchmarks with their sizes before the
// benchmarks run. The sheets and vacant-positions benchmarks run three iterations each, the report
// one. The summary benchmark is registered last, so in registration order it runs after the
// others.
struct Registration {
    Registration()
    {
        for (int n : {100000, 1000000})
            benchmark::RegisterBenchmark("BM_AccountSheetsBusiestAccount", BM_AccountSheetsBusiestAccount)
                ->Arg(n)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
        for (int n : {10000, 50000})
            benchmark::RegisterBenchmark("BM_CustomersVacantPositions", BM_CustomersVacantPositions)
                ->Arg(n)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
        for (int n : {20000, 100000})
            benchmark::RegisterBenchmark("BM_CardReportToPdf", BM_CardReportToPdf)
                ->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        RegisterSummaryBenchmark("BM_SheetsAndItemsSummary");
    }
} registration;

}  // namespace
