// Printing the account card report over many ledger rows: filling the template
// from the datasets against building the same table as a plain HTML string, and
// laying the report out on PDF pages. The template fill must stay a small part
// of the whole; the pages are the cost of any printed report.

#include "platform/Report.h"
#include "platform/ReportDocument.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

namespace {
using K = ReportDataset::Kind;

const char* kCardTemplate =
    "<html><body>{{#Report account}}<h2>{{Account_No}} {{Name}}</h2><table width=\"100%\"><thead><tr><th>Date</th>"
    "<th>Document</th><th>Text</th><th>Debit</th><th>Credit</th></tr></thead>{{#ReportKontoPositions}}<tr><td>{{BelegDatum}}"
    "</td><td>{{Beleg_Nr}}</td><td>{{Text1}}</td><td align=\"right\">{{SollBasis}}</td><td align=\"right\">{{HabenBasis}}</td>"
    "</tr>{{/ReportKontoPositions}}</table>{{/Report account}}</body></html>";

// Twenty accounts sharing n ledger rows.
struct Card {
    std::shared_ptr<ReportDataset> accounts;
    std::shared_ptr<ReportDataset> lines;
};
Card card(int n)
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
    for (int a = 0; a < 20; ++a)
        c.accounts->addRow({std::int64_t(1000 + a), QStringLiteral("Account %1").arg(a)});
    for (int i = 0; i < n; ++i)
        c.lines->addRow({std::int64_t(1000 + i % 20), QDate(2026, 1, 1).addDays(i % 365), QStringLiteral("R-%1").arg(i),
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

void BM_CardReportPdfPages(benchmark::State& state)
{
    const Card c = card(int(state.range(0)));
    const QString html = ReportTemplate::fromText(QString::fromLatin1(kCardTemplate), QStringLiteral("bench"))
                             .render({c.accounts, c.lines}, {QDate(2026, 12, 16)});
    QTemporaryDir dir;
    for (auto _ : state)
        WriteReportPdf(html, dir.filePath(QStringLiteral("cards.pdf")), QDate(2026, 12, 16));
}
}  // namespace

BENCHMARK(BM_PlainHtmlTable)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillCardTemplate)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardReportPdfPages)->Arg(1000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
