// Printing the account card report over many ledger rows: filling the template
// from the datasets against building the same table as a plain HTML string, and
// laying the report out on PDF pages. The template fill must stay a small part
// of the whole; the pages are the cost of any printed report. The report is
// written in pieces as it is laid out, so the memory it takes beyond its
// datasets' rows stays flat in the rows; the same report held whole as one text
// shows what that saves, and the rows' text drawn line by line on PDF pages is
// the floor.

#include "JournalBooks.h"
#include "PlainTextPdf.h"

#include "platform/Report.h"
#include "platform/ReportDocument.h"

#include <benchmark/benchmark.h>

#include <QPagedPaintDevice>
#include <QPainter>
#include <QTemporaryDir>
#include <malloc.h>
#include <map>
#include <memory>

namespace {
using K = ReportDataset::Kind;

// Each row on a line of its own, as the shipped template writes them: the
// template engine hands on its text a line at a time.
const char* kCardTemplate =
    "<html><body>{{#Report account}}<h2>{{Account_No}} {{Name}}</h2><table width=\"100%\"><thead><tr><th>Date</th>"
    "<th>Document</th><th>Text</th><th>Debit</th><th>Credit</th></tr></thead>\n{{#ReportKontoPositions}}<tr><td>{{BelegDatum}}"
    "</td><td>{{Beleg_Nr}}</td><td>{{Text1}}</td><td align=\"right\">{{SollBasis}}</td><td align=\"right\">{{HabenBasis}}</td>"
    "</tr>\n{{/ReportKontoPositions}}</table>\n{{/Report account}}</body></html>\n";

// Some accounts (twenty unless told) sharing n ledger rows.
struct Card {
    std::shared_ptr<ReportDataset> accounts;
    std::shared_ptr<ReportDataset> lines;
};
Card card(int n, int accounts = 20)
{
    Card c;
    c.accounts = std::make_shared<ReportDataset>(
        QStringLiteral("Report account"),
        std::vector<ReportDataset::Field>{{QStringLiteral("Account_No"), K::Integer}, {QStringLiteral("Name"), K::Text}});
    c.lines = std::make_shared<ReportDataset>(
        QStringLiteral("ReportKontoPositions"),
        std::vector<ReportDataset::Field>{{QStringLiteral("Konto_Nr"), K::Integer}, {QStringLiteral("BelegDatum"), K::Date},
                                          {QStringLiteral("Beleg_Nr"), K::Text}, {QStringLiteral("Text1"), K::Text},
                                          {QStringLiteral("SollBasis"), K::Money}, {QStringLiteral("HabenBasis"), K::Money}});
    for (int a = 0; a < accounts; ++a)
        c.accounts->addRow({std::int64_t(1000 + a), QStringLiteral("Account %1").arg(a)});
    for (int i = 0; i < n; ++i)
        c.lines->addRow({std::int64_t(1000 + i % accounts), QDate(2026, 1, 1).addDays(i % 365), QStringLiteral("R-%1").arg(i),
                         QStringLiteral("Invoice %1").arg(i), Money::fromCents(12345 + i), Money()});
    c.accounts->addDetail(c.lines, QStringLiteral("Account_No"), QStringLiteral("Konto_Nr"));
    return c;
}

void BM_PlainHtmlTable(benchmark::State& state)
{
    const Card c = card(int(state.range(0)));
    for (auto _ : state) {
        QString html = QStringLiteral("<html><body>");
        for (int a = 0; a < c.accounts->rowCount(); ++a) {
            html += QStringLiteral("<h2>%1</h2><table>").arg(a);
            for (int i = a; i < c.lines->rowCount(); i += 20)
                html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                            .arg(std::get<QString>(c.lines->value(i, QStringLiteral("Beleg_Nr"))).toHtmlEscaped(),
                                 std::get<Money>(c.lines->value(i, QStringLiteral("SollBasis"))).toString());
            html += QStringLiteral("</table>");
        }
        benchmark::DoNotOptimize(html);
    }
}

void BM_FillCardTemplate(benchmark::State& state)
{
    const Card c = card(int(state.range(0)));
    const ReportTemplate t = ReportTemplate::fromText(QString::fromLatin1(kCardTemplate), QStringLiteral("bench"));
    for (auto _ : state)
        benchmark::DoNotOptimize(t.render({c.accounts, c.lines}, {QDate(2026, 12, 16)}));
}

// The floor: the rows' text drawn line by line on PDF pages of the same size and resolution, no layout at all.
double plainTextPdf(const Card& c, const QString& path)
{
    return PlainTextPdf(path, c.lines->rowCount(), {0, 15, 30, 70, 85}, [&](int r) {
        return QStringList{std::get<QDate>(c.lines->value(r, QStringLiteral("BelegDatum"))).toString(QStringLiteral("dd.MM.yyyy")),
                           std::get<QString>(c.lines->value(r, QStringLiteral("Beleg_Nr"))),
                           std::get<QString>(c.lines->value(r, QStringLiteral("Text1"))),
                           std::get<Money>(c.lines->value(r, QStringLiteral("SollBasis"))).toString(), QStringLiteral("0.00")};
    });
}

// The peak resident memory above what the process held before, by report form and rows.
enum class Form { Streamed, Held, ShortCards };
std::map<std::pair<Form, int>, double>& growth()
{
    static std::map<std::pair<Form, int>, double> g;
    return g;
}

// The card report to PDF pages: as the program prints it (written in pieces,
// streamed) or rendered first into one text and printed from it (held). With
// cards of 50 rows each no table is long, but past the limit of short-table
// rows each table is laid out in pieces as a long one is.
void cardToPdf(benchmark::State& state, bool streamed, int accounts = 20)
{
    const int n = int(state.range(0));
    malloc_trim(0);
    const double empty = ProcessMemory().rssMB;
    const Card c = card(n, accounts);
    const double datasets = ProcessMemory().rssMB - empty;
    const ReportTemplate t = ReportTemplate::fromText(QString::fromLatin1(kCardTemplate), QStringLiteral("bench"));
    QTemporaryDir dir;
    for (auto _ : state) {
        const double floor = plainTextPdf(c, dir.filePath(QStringLiteral("plain.pdf")));
        // Memory freed by what ran before goes back, so that the peak is this report's own.
        malloc_trim(0);
        const Memory before = ProcessMemory();
        ResetPeakMemory();
        const double start = Now();
        QString message;
        bool written = false;
        if (streamed) {
            written = WriteReportPdf(t.prepare({c.accounts, c.lines}, {QDate(2026, 12, 16)}), dir.filePath(QStringLiteral("cards.pdf")),
                                     QDate(2026, 12, 16), &message);
        } else {
            const QString html = t.render({c.accounts, c.lines}, {QDate(2026, 12, 16)});
            written = WriteReportPdf(html, dir.filePath(QStringLiteral("cards.pdf")), QDate(2026, 12, 16), &message);
        }
        const double took = Now() - start;
        const Memory after = ProcessMemory();
        if (!written)
            state.SkipWithError(qPrintable(message));
        state.SetIterationTime(took);
        state.counters["floor_s"] = floor;
        state.counters["peak_growth_MB"] = after.peakMB - before.rssMB;
        growth()[{accounts != 20 ? Form::ShortCards : streamed ? Form::Streamed : Form::Held, n}] = after.peakMB - before.rssMB;
        AddSummaryLine(QStringLiteral("account-card report of %L1 ledger rows to PDF, %2: %3 s (plain text on PDF pages %4 s, x%5), "
                                      "peak memory +%6 MB over the %7 MB before (its datasets: %8 MB, %9 bytes a row); goal < 2 s "
                                      "at 20,000 rows, memory flat in the rows")
                           .arg(n)
                           .arg((streamed ? QStringLiteral("written in pieces") : QStringLiteral("held whole as text")) +
                                (accounts != 20 ? QStringLiteral(", %L1 cards of %L2 rows").arg(accounts).arg(n / accounts) : QString()))
                           .arg(took, 0, 'f', 2)
                           .arg(floor, 0, 'f', 2)
                           .arg(took / floor, 0, 'f', 1)
                           .arg(after.peakMB - before.rssMB, 0, 'f', 1)
                           .arg(before.rssMB, 0, 'f', 0)
                           .arg(datasets, 0, 'f', 1)
                           .arg(datasets * 1024 * 1024 / n, 0, 'f', 0));
    }
}

// What the limit of short-table rows weighs: cards of 50 rows laid out as one
// document, as a report under the limit is, against laid out in pieces, as one
// over it is, at the limit and beyond it.
void BM_CardReportShortCardsWholeOrInPieces(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool pieces = state.range(1) != 0;
    const Card c = card(n, n / 50);
    const ReportTemplate t = ReportTemplate::fromText(QString::fromLatin1(kCardTemplate), QStringLiteral("bench"));
    QTemporaryDir dir;
    for (auto _ : state) {
        const double floor = plainTextPdf(c, dir.filePath(QStringLiteral("plain.pdf")));
        malloc_trim(0);
        const Memory before = ProcessMemory();
        ResetPeakMemory();
        const double start = Now();
        const ReportHtml html = t.prepare({c.accounts, c.lines}, {QDate(2026, 12, 16)});
        QString message;
        if (!WritePdfFile(dir.filePath(QStringLiteral("cards.pdf")), ReportPageLayout(), 300, [&](QPagedPaintDevice& d) {
                return PrintReportPages(html, d, QDate(2026, 12, 16), ReportCost::kMaxPages, pieces ? 0 : n);
            }, &message))
            state.SkipWithError(qPrintable(message));
        const double took = Now() - start;
        const double peak = ProcessMemory().peakMB - before.rssMB;
        state.SetIterationTime(took);
        state.counters["floor_s"] = floor;
        state.counters["peak_growth_MB"] = peak;
        AddSummaryLine(QStringLiteral("card report of %L1 rows on cards of 50 rows (limit for one document: %L2 rows), %3: %4 s "
                                      "(plain text on PDF pages %5 s, x%6), peak memory +%7 MB")
                           .arg(n)
                           .arg(kReportShortTableRows)
                           .arg(pieces ? QStringLiteral("laid out in pieces") : QStringLiteral("laid out as one document"))
                           .arg(took, 0, 'f', 2)
                           .arg(floor, 0, 'f', 2)
                           .arg(took / floor, 0, 'f', 1)
                           .arg(peak, 0, 'f', 1));
    }
}

void BM_CardReportPdfPages(benchmark::State& state) { cardToPdf(state, true); }
void BM_CardReportPdfPagesHeldText(benchmark::State& state) { cardToPdf(state, false); }
void BM_CardReportPdfPagesShortCards(benchmark::State& state) { cardToPdf(state, true, int(state.range(0)) / 50); }

void BM_ReportSummary(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& [form, what] : std::vector<std::pair<Form, QString>>{{Form::Streamed, QStringLiteral("written in pieces")},
                                                                             {Form::Held, QStringLiteral("held whole as text")},
                                                                             {Form::ShortCards, QStringLiteral("on cards of 50 rows")}}) {
            const auto small = growth().find({form, 20000});
            const auto large = growth().find({form, 100000});
            if (small == growth().end() || large == growth().end())
                continue;
            AddSummaryLine(QStringLiteral("account-card report %1: its memory grows by %2 MB from 20,000 to 100,000 rows "
                                          "(goal: a few MB at most)")
                               .arg(what)
                               .arg(large->second - small->second, 0, 'f', 1));
        }
        PrintSummary();
    }
}
}  // namespace

BENCHMARK(BM_PlainHtmlTable)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillCardTemplate)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardReportPdfPages)->Arg(1000)->Arg(20000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardReportPdfPagesHeldText)->Arg(20000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardReportPdfPagesShortCards)->Arg(20000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardReportShortCardsWholeOrInPieces)->ArgsProduct({{1000, 4000}, {0, 1}})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportSummary)->Iterations(1);
