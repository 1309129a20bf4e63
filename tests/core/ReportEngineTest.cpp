#include "platform/Report.h"
#include "platform/ReportDocument.h"
#include "support/ReportSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>

// Fontconfig keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
using K = ReportDataset::Kind;

std::shared_ptr<ReportDataset> accounts()
{
    auto ds = std::make_shared<ReportDataset>(
        QStringLiteral("DSAccount"), std::vector<ReportDataset::Field>{{QStringLiteral("Level1_No"), K::Integer},
                                                                       {QStringLiteral("Level1_Name"), K::Text},
                                                                       {QStringLiteral("Account_No"), K::Integer},
                                                                       {QStringLiteral("Name"), K::Text},
                                                                       {QStringLiteral("Amount"), K::Money}});
    // Arrives unordered: the groups put column 1 first.
    ds->addRow({std::int64_t(2), QStringLiteral("Liabilities"), std::int64_t(2000), QStringLiteral("Payables"), Money::fromCents(-30000)});
    ds->addRow({std::int64_t(1), QStringLiteral("Assets"), std::int64_t(1000), QStringLiteral("Cash"), Money::fromCents(123456789)});
    ds->addRow({std::int64_t(1), QStringLiteral("Assets"), std::int64_t(1020), QStringLiteral("Bank <Post>"), Money::fromCents(50)});
    ds->setGroupLevels({{QStringLiteral("Level1_No"), QStringLiteral("Level1_Name")}});
    return ds;
}

QString render(const QString& text, const std::vector<std::shared_ptr<const ReportDataset>>& data)
{
    return ReportTemplate::fromText(QStringLiteral("<html>") + text, QStringLiteral("test")).render(data, {QDate(2026, 3, 31)})
        .mid(6);
}
}  // namespace

TEST(ReportEngineTest, RowsGroupsTotalsAndDetailsReachTheTemplate)
{
    auto ds = accounts();
    struct Case {
        const char* tmpl;
        const char* expected;
    } cases[] = {
        {"{{#DSAccount}}{{Account_No}}:{{Amount}};{{/DSAccount}}", "2000:-300.00;1000:1'234'567.89;1020:0.50;"},
        {"{{#DSAccount_Groups}}[{{Level1_Name}}:{{#Rows}}{{Account_No}} {{/Rows}}={{#Total}}{{Amount}}{{/Total}}]{{/DSAccount_Groups}}",
         "[Assets:1000 1020 =1'234'568.39][Liabilities:2000 =-300.00]"},
        {"{{DSAccount_Count}} {{#DSAccount_Total}}{{Amount}}|{{Amount_Abs}}|{{#Amount_Negative}}neg{{/Amount_Negative}}"
         "{{^Amount_Negative}}pos{{/Amount_Negative}}{{/DSAccount_Total}}",
         "3 1'234'268.39|1'234'268.39|pos"},
        {"{{#DSAccount}}{{#Amount_Negative}}{{Amount_Abs}} loss{{/Amount_Negative}}{{/DSAccount}}", "300.00 loss"},
        {"{{PrintDate}}{{^Nothing}}!{{/Nothing}}{{> partial}}", "31.03.2026!"},
        // A field named only through a dotted name, or only in the section of a
        // row's text, still reaches the template.
        {"{{DSAccount_Total.Amount_Abs}} {{#DSAccount}}{{#Level1_Name}}{{Name}};{{/Level1_Name}}{{/DSAccount}}",
         "1'234'268.39 Payables;Cash;Bank &lt;Post&gt;;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(QString::fromUtf8(c.tmpl), {ds}), QString::fromUtf8(c.expected)) << c.tmpl;

    auto card = std::make_shared<ReportDataset>(
        QStringLiteral("Report account"),
        std::vector<ReportDataset::Field>{{QStringLiteral("Account_No"), K::Integer}, {QStringLiteral("Name"), K::Text}});
    auto lines = std::make_shared<ReportDataset>(
        QStringLiteral("ReportKontoPositions"),
        std::vector<ReportDataset::Field>{{QStringLiteral("Konto_Nr"), K::Integer}, {QStringLiteral("SollBasis"), K::Money},
                                          {QStringLiteral("BelegDatum"), K::Date}});
    card->addRow({std::int64_t(1000), QStringLiteral("Cash")});
    card->addRow({std::int64_t(1020), QStringLiteral("Bank")});
    lines->addRow({std::int64_t(1000), Money::fromUnits(10), QDate(2026, 2, 1)});
    lines->addRow({std::int64_t(1020), Money::fromUnits(7), QDate(2026, 2, 3)});
    lines->addRow({std::int64_t(1000), Money::fromUnits(5), QDate(2026, 2, 5)});
    card->addDetail(lines, QStringLiteral("Account_No"), QStringLiteral("Konto_Nr"));
    EXPECT_EQ(render(QStringLiteral("{{#Report account}}{{Account_No}}({{#ReportKontoPositions}}{{BelegDatum}} {{/ReportKontoPositions}}"
                                    "{{#ReportKontoPositions_Total}}{{SollBasis}}{{/ReportKontoPositions_Total}}){{/Report account}}"),
                     {card}),
              QStringLiteral("1000(01.02.2026 05.02.2026 15.00)1020(03.02.2026 7.00)"));
    // The detail rows as a dataset of their own: under their accounts each
    // account's rows, outside them (also inside another section) all rows.
    const struct {
        const char* tmpl;
        const char* expected;
    } both[] = {
        {"{{#Report account}}{{#ReportKontoPositions}}{{BelegDatum}} {{/ReportKontoPositions}}|{{/Report account}}",
         "01.02.2026 05.02.2026 |03.02.2026 |"},
        {"{{ReportKontoPositions_Count}}:{{#Report account}}{{ReportKontoPositions_Count}} {{/Report account}}", "3:2 1 "},
        {"{{#PrintDate}}{{#ReportKontoPositions}}{{SollBasis}} {{/ReportKontoPositions}}{{/PrintDate}}", "10.00 7.00 5.00 "},
        {"{{#Report account}}{{#ReportKontoPositions_Total}}{{SollBasis}} {{/ReportKontoPositions_Total}}{{/Report account}}"
         "{{ReportKontoPositions_Total.SollBasis}}",
         "15.00 7.00 22.00"},
    };
    for (const auto& c : both)
        EXPECT_EQ(render(QString::fromUtf8(c.tmpl), {card, lines}), QString::fromUtf8(c.expected)) << c.tmpl;
    // A row's values are made as the template enters it: a list entered again,
    // the names of the rows around it, and rows reached through their groups
    // all print the same values.
    card->setGroupLevels({{QStringLiteral("Name")}});
    const struct {
        const char* tmpl;
        const char* expected;
    } again[] = {
        {"{{#Report account}}{{Account_No}} {{/Report account}}{{#Report account}}{{Name}}:{{#ReportKontoPositions}}{{SollBasis}} "
         "{{Name}} {{/ReportKontoPositions}}{{/Report account}}",
         "1000 1020 Cash:10.00 Cash 5.00 Cash Bank:7.00 Bank "},
        {"{{#Report account_Groups}}[{{Name}}:{{#Rows}}{{#ReportKontoPositions}}{{SollBasis}} {{/ReportKontoPositions}}{{/Rows}}]"
         "{{/Report account_Groups}}{{#Report account}}{{ReportKontoPositions_Count}}{{/Report account}}",
         "[Bank:7.00 ][Cash:10.00 5.00 ]21"},
    };
    for (const auto& c : again)
        EXPECT_EQ(render(QString::fromUtf8(c.tmpl), {card, lines}), QString::fromUtf8(c.expected)) << c.tmpl;
}

TEST(ReportEngineTest, EveryValueIsEscapedAlsoInTripleBraces)
{
    auto ds = std::make_shared<ReportDataset>(QStringLiteral("BH"),
                                              std::vector<ReportDataset::Field>{{QStringLiteral("Company"), K::Text}});
    ds->addRow({QStringLiteral("<script>alert('x')</script> & \"Co\"")});
    const QString escaped = QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;Co&quot;");
    for (const char* t : {"{{#BH}}{{Company}}{{/BH}}", "{{#BH}}{{{Company}}}{{/BH}}", "{{#BH}}{{&Company}}{{/BH}}",
                          "{{=<% %>=}}<%#BH%><%&Company%><%/BH%>"})
        EXPECT_EQ(render(QString::fromUtf8(t), {ds}), escaped) << t;
}

TEST(ReportEngineTest, MissingAndBrokenTemplatesAreRefusedWithTheirFileName)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    struct Case {
        QString path;
        ReportError::Kind kind;
    } cases[] = {
        {dir.filePath(QStringLiteral("absent.fr3")), ReportError::Kind::Missing},
        {dir.path(), ReportError::Kind::Missing},
        {write("old.fr3", "<?xml version=\"1.0\"?><TfrxReport Version=\"6\"></TfrxReport>"), ReportError::Kind::Broken},
        {write("open.fr3", "<html>{{#DSAccount}}never closed</html>"), ReportError::Kind::Broken},
        {write("binary.fr3", QByteArray("<html>\xff\xfe\x00", 9)), ReportError::Kind::Broken},
        {write("huge.fr3", "<html>" + QByteArray(5 * 1024 * 1024, ' ') + "</html>"), ReportError::Kind::Broken},
        {write("four.fr3", "<html>" + QByteArray(4 * 1024 * 1024 - 13, ' ') + "</html>"), ReportError::Kind::Broken},
    };
    for (const Case& c : cases) {
        try {
            ReportTemplate::load(c.path);
            ADD_FAILURE() << "loaded " << c.path.toStdString();
        } catch (const ReportError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.path.toStdString();
            EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
        }
    }
    EXPECT_NO_THROW(ReportTemplate::load(write("good.fr3", "<html><body>{{#BH}}{{Company}}{{/BH}}</body></html>")));
}

namespace {
QByteArray pdfOf(QTextDocument& doc, const QString& path)
{
    {
        QPdfWriter pdf(path);
        doc.print(&pdf);
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// A template names pictures and style sheets in every way a name can be written;
// none of them is read, so nothing of the disk (or a network) reaches the report.
TEST(ReportEngineTest, ADocumentReadsNoFileItNames)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(picture.save(png));
    const QString css = dir.filePath(QStringLiteral("x.css"));
    QFile f(css);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("p { color: red }");
    f.close();
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngFile.readAll().toBase64());

    // Relative names are read from the working folder when anything reads them.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString names[] = {png, QStringLiteral("pic.png"), QStringLiteral("./pic.png"), QUrl::fromLocalFile(png).toString(),
                             QStringLiteral("file:pic.png"), QStringLiteral("qrc:/pic.png"), QStringLiteral("http://127.0.0.1:9/pic.png"),
                             dataUrl};
    const auto html = [&](const QString& name) {
        return QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body><p>x</p><img src=\"%2\">"
                              "<table style=\"background-image: url(%2)\"><tr><td>y</td></tr></table></body></html>")
            .arg(QUrl::fromLocalFile(css).toString(), name);
    };
    // The check itself: a plain document does embed the picture.
    QTextDocument plain;
    plain.setHtml(html(png));
    EXPECT_TRUE(pdfOf(plain, dir.filePath(QStringLiteral("plain.pdf"))).contains("/Width 40"));

    for (const QString& name : names) {
        SCOPED_TRACE(name.left(60).toStdString());
        ReportDocument doc(html(name));
        EXPECT_TRUE(doc.resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(css)).toString().isEmpty());
        EXPECT_FALSE(pdfOf(doc, dir.filePath(QStringLiteral("doc.pdf"))).contains("/Width 40"));
        ASSERT_TRUE(WriteReportPdf(html(name), dir.filePath(QStringLiteral("report.pdf")), QDate(2026, 3, 31)));
        QFile report(dir.filePath(QStringLiteral("report.pdf")));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        EXPECT_FALSE(report.readAll().contains("/Width 40"));
    }
    QDir::setCurrent(before);
}

namespace {
// A dataset of n rows, each with its own key, grouped by it, and a text.
std::shared_ptr<ReportDataset> rowsOf(const char* name, int n)
{
    auto ds = std::make_shared<ReportDataset>(QString::fromLatin1(name), std::vector<ReportDataset::Field>{
                                                                            {QStringLiteral("Key"), K::Integer},
                                                                            {QStringLiteral("Text"), K::Text},
                                                                            {QStringLiteral("Amount"), K::Money}});
    for (int i = 0; i < n; ++i)
        ds->addRow({std::int64_t(i), QStringLiteral("Row %1").arg(i), Money::fromCents(i)});
    ds->setGroupLevels({{QStringLiteral("Key")}});
    return ds;
}
QString repeated(const QString& s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}
}  // namespace

// Designs that would crash the program, run for hours or eat all memory: each
// is refused with its reason before anything is rendered (the callers show a
// refused template's message), and the program goes on.
TEST(ReportEngineTest, HostileDesignsAreRefusedWithTheirReason)
{
    const auto a = rowsOf("A", 3000);
    const auto b = rowsOf("B", 3000);
    const auto small = rowsOf("DSAccount", 40);
    auto huge = std::make_shared<ReportDataset>(QStringLiteral("Big"), std::vector<ReportDataset::Field>{{QStringLiteral("Amount"), K::Money}});
    huge->addRow({Money::fromRaw(std::numeric_limits<std::int64_t>::max() - 1)});
    huge->addRow({Money::fromRaw(std::numeric_limits<std::int64_t>::max() - 1)});
    struct Case {
        const char* what;
        QString text;
        std::vector<std::shared_ptr<const ReportDataset>> data;
        const char* reason;
    } const cases[] = {
        {"20,000 nested sections", repeated(QStringLiteral("{{#DSAccount}}"), 20000) + "x" + repeated(QStringLiteral("{{/DSAccount}}"), 20000),
         {small}, "nest deeper than 16 levels"},
        {"17 nested sections", repeated(QStringLiteral("{{#BH}}"), 17) + repeated(QStringLiteral("{{/BH}}"), 17), {small},
         "nest deeper than 16 levels"},
        {"a dataset inside itself", repeated(QStringLiteral("{{#DSAccount}}"), 6) + "x" + repeated(QStringLiteral("{{/DSAccount}}"), 6),
         {small}, "the section \"DSAccount\" opens inside itself"},
        {"rows inside their rows", "{{#DSAccount_Groups}}{{#Rows}}{{#Total}}{{#Rows}}x{{/Rows}}{{/Total}}{{/Rows}}{{/DSAccount_Groups}}",
         {small}, "the section \"Rows\" opens inside itself"},
        {"groups inside their groups", "{{#DSAccount_Groups}}{{#DSAccount_Groups}}x{{/DSAccount_Groups}}{{/DSAccount_Groups}}", {small},
         "opens inside itself"},
        {"nesting hidden behind new tag delimiters", "{{=<% %>=}}<%#DSAccount%><%#DSAccount%>x<%/DSAccount%><%/DSAccount%>", {small},
         "the section \"DSAccount\" opens inside itself"},
        {"deep nesting hidden behind new tag delimiters", "{{=<% %>=}}" + repeated(QStringLiteral("<%#BH%>"), 17) + repeated(QStringLiteral("<%/BH%>"), 17),
         {small}, "nest deeper than 16 levels"},
        {"two lists across each other", "{{#A}}{{#B}}<p>a line of some length</p>{{/B}}{{/A}}", {a, b}, "larger than 50 MB"},
        {"values across each other", "{{#A}}{{#B}}{{Text}}{{Text}}{{Text}}{{Text}}{{/B}}{{/A}}", {a, b}, "larger than 50 MB"},
        {"lists across each other that print nothing", "{{#A}}{{#B}}{{#A_Groups}}{{/A_Groups}}{{/B}}{{/A}}", {a, b},
         "repeat the rows more than 20 million times"},
        {"sums beyond any amount", "{{#Big_Total}}{{Amount}}{{/Big_Total}}", {huge}, "cannot be printed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReportTemplate::fromText(QStringLiteral("<html>") + c.text + QStringLiteral("</html>"), QStringLiteral("design.fr3"))
                .render(c.data, {QDate(2026, 3, 31)});
            ADD_FAILURE() << "rendered";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.kind(), ReportError::Kind::Broken);
            EXPECT_TRUE(e.message().contains(QStringLiteral("design.fr3"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
    // What the shipped templates do stays possible: groups in groups within the
    // levels, details in their rows, the header inside a list, sums inside a list.
    auto three = std::make_shared<ReportDataset>(
        QStringLiteral("DSAccount"), std::vector<ReportDataset::Field>{{QStringLiteral("L1"), K::Integer},
                                                                       {QStringLiteral("L2"), K::Integer},
                                                                       {QStringLiteral("Account_No"), K::Integer}});
    for (int i = 0; i < 100; ++i)
        three->addRow({std::int64_t(i / 50), std::int64_t(i / 10), std::int64_t(i)});
    three->setGroupLevels({{QStringLiteral("L1")}, {QStringLiteral("L2")}});
    const QString html = render(QStringLiteral("{{#DSAccount_Groups}}[{{#Groups}}({{#Rows}}{{Account_No}} {{/Rows}}{{#Total}}{{Count}}{{/Total}}){{/Groups}}]"
                                               "{{/DSAccount_Groups}}{{#DSAccount}}{{#A_Count}}{{/A_Count}}{{/DSAccount}}"),
                                {three, rowsOf("A", 2)});
    EXPECT_TRUE(html.startsWith(QStringLiteral("[(0 1 2 3 4 5 6 7 8 9 10)"))) << html.left(80).toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("(90 91 92 93 94 95 96 97 98 99 10)]"))) << html.right(80).toStdString();
}

// A report of more pages than a report may have prints none of them and says so.
TEST(ReportEngineTest, AReportOfTooManyPagesPrintsNothing)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    QString html = QStringLiteral("<html><body>");
    for (int i = 0; i < 400; ++i)
        html += QStringLiteral("<p>Line %1</p>").arg(i);
    html += QStringLiteral("</body></html>");
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    QString message;
    const bool written = WritePdfFile(pdf, ReportPageLayout(), 300,
                                      [&](QPagedPaintDevice& d) { return PrintReportPages(html, d, QDate(2026, 3, 31), 3); }, &message);
    EXPECT_FALSE(written);
    EXPECT_TRUE(message.contains(QStringLiteral("more than 3 pages"))) << message.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(WritePdfFile(pdf, ReportPageLayout(), 300,
                             [&](QPagedPaintDevice& d) { return PrintReportPages(html, d, QDate(2026, 3, 31), 50); }, &message));
}

// A table of thousands of rows is laid out in pieces: every row prints once, in
// order, its header rows open every page the table runs on, a heading kept with
// the table does not end a page alone, and the page count and the limit hold as
// for any report.
TEST(ReportEngineTest, ALongTablePrintsEveryRowOnceWithItsHeaderOnEveryPage)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    const int rows = 700;
    QString html = QStringLiteral("<html><head><style>th { font-weight: bold; }</style></head><body><p>Before the table</p>");
    for (int i = 0; i < 40; ++i)
        html += QStringLiteral("<p>Filler %1</p>").arg(i);
    html += QStringLiteral("<h2><a name=\"keep-with-next\"></a>Account cards</h2><table width=\"100%\"><thead><tr><th>Col-Date</th>"
                           "<th>Col-Text</th></tr></thead>");
    for (int i = 0; i < rows; ++i)
        html += QStringLiteral("<tr><td>Row-%1</td><td>%2</td></tr>").arg(i, 4, 10, QLatin1Char('0')).arg(i % 7 == 0 ? QStringLiteral("a text long enough to wrap onto a second line of the cell in this narrow column of the table, and on") : QStringLiteral("short"));
    html += QStringLiteral("</table><p>After the table</p></body></html>");
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(WriteReportPdf(html, pdf, QDate(2026, 3, 31)));
    const QString text = PdfText(pdf);
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 3);
    int next = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size()))) << p;
        const bool tableHere = page.contains(QStringLiteral("Row-"));
        if (tableHere) {
            EXPECT_EQ(page.count(QStringLiteral("Col-Date")), 1) << "page " << p + 1;
        }
        for (int at = page.indexOf(QStringLiteral("Row-")); at >= 0; at = page.indexOf(QStringLiteral("Row-"), at + 1))
            EXPECT_EQ(page.mid(at + 4, 4).toInt(), next++) << "page " << p + 1;
        if (page.contains(QStringLiteral("Account cards"))) {
            EXPECT_TRUE(tableHere) << "the heading stays with its table";
        }
    }
    EXPECT_EQ(next, rows);
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Before the table")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("After the table")));

    QString message;
    EXPECT_FALSE(WritePdfFile(pdf, ReportPageLayout(), 300,
                              [&](QPagedPaintDevice& d) { return PrintReportPages(html, d, QDate(2026, 3, 31), 3); }, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("more than 3 pages"))) << message.toStdString();
}

namespace {
struct Word {
    QString text;
    double x, y;
};
// The words of one page of a PDF with the place of each, as pdftotext reads them.
std::vector<Word> pageWords(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    std::vector<Word> out;
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}
}  // namespace

// The rows of a long table that are drawn without a document sit where the
// document puts them in a short table: the same columns and alignment, the same
// line breaks in a long text, the same pitch, the same text with its entities
// read back; rows the drawing does not take (markup, a spanning cell) keep
// their own layout between them.
TEST(ReportEngineTest, TheRowsOfALongTablePrintAsTheSameRowsOfAShortOne)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    auto table = [](int rows) {
        QString html = QStringLiteral(
            "<html><head><style>body { font-size: 9pt; } td { padding-top: 1px; padding-bottom: 1px; } th { font-weight: bold; }"
            " tr.sum td { font-weight: bold; }</style></head><body><h2>Cards</h2><table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">"
            "<thead><tr><th align=\"left\" width=\"15%\">Date</th><th align=\"left\">Text</th><th align=\"right\" width=\"20%\">Amount</th>"
            "</tr></thead>\n");
        for (int i = 0; i < rows; ++i) {
            if (i == 12)
                html += QStringLiteral("<tr class=\"sum\"><td colspan=\"2\">Sum <i>so far</i></td><td align=\"right\">99.00</td></tr>\n");
            const QString text = i == 3 ? QStringLiteral("a text long enough to wrap onto a second line of its cell and on, a text long "
                                                         "enough to wrap onto a second line of its cell and on to a third one maybe")
                                 : i == 5 ? QStringLiteral("Sale &lt;cash&gt; &amp; &quot;more&quot; &#39;here&#39;")
                                          : QStringLiteral("Invoice   customer %1").arg(i);
            html += QStringLiteral("<tr><td>%1.03.2026</td><td>%2</td><td align=\"right\">%3.50</td></tr>\n")
                        .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                        .arg(text)
                        .arg(1000 + i);
        }
        return html + QStringLiteral("</table></body></html>");
    };
    const QString shortPdf = dir.filePath(QStringLiteral("short.pdf"));
    const QString longPdf = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(WriteReportPdf(table(60), shortPdf, QDate(2026, 3, 31)));
    ASSERT_TRUE(WriteReportPdf(table(400), longPdf, QDate(2026, 3, 31)));
    std::vector<Word> expected = pageWords(shortPdf, 1);
    std::vector<Word> got = pageWords(longPdf, 1);
    // The words from the first row to the footer, placed from the first row, in
    // the order of lines and then across.
    auto rowsOf = [](const std::vector<Word>& words) {
        double top = 1e9, foot = 1e9;
        for (const Word& w : words) {
            if (w.text == QLatin1String("01.03.2026"))
                top = std::min(top, w.y);
            if (w.text == QLatin1String("Printed"))
                foot = w.y;
        }
        std::vector<Word> rows;
        for (const Word& w : words)
            if (w.y > top - 0.5 && w.y < foot)
                rows.push_back({w.text, w.x, w.y - top});
        std::sort(rows.begin(), rows.end(), [](const Word& a, const Word& b) {
            return qRound(a.y) != qRound(b.y) ? a.y < b.y : a.x < b.x;
        });
        return rows;
    };
    expected = rowsOf(expected);
    got = rowsOf(got);
    const size_t n = std::min(expected.size(), got.size());
    ASSERT_GT(n, 200u);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_NEAR(got[i].x, expected[i].x, 0.2);
        EXPECT_NEAR(got[i].y, expected[i].y, 0.2);
    }
    const QString text = PdfText(longPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Sale <cash> & \"more\" 'here'")));
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice customer 399")));
    EXPECT_EQ(text.count(QStringLiteral("Invoice customer 2 ")), 1);
}

namespace {
// The pages of a PDF as pictures (pdftoppm at a low resolution) and the words on
// them with their places (pdftotext -bbox).
struct Pages {
    std::vector<QImage> pictures;
    QString words;  // one line a word: its box and text
};
Pages pagesOf(const QString& pdf)
{
    Pages out;
    const QString prefix = pdf + QStringLiteral("-page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"), pdf, prefix});
    p.waitForFinished(60000);
    QDir dir = QFileInfo(pdf).dir();
    QStringList files = dir.entryList({QFileInfo(prefix).fileName() + QStringLiteral("*")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        out.pictures.emplace_back(dir.filePath(f));
        QFile::remove(dir.filePath(f));
    }
    QProcess t;
    t.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    t.waitForFinished(60000);
    // The words only: the document's head holds its time of making.
    for (const QString& line : QString::fromUtf8(t.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("<word")) || line.contains(QStringLiteral("<page")))
            out.words += line.trimmed() + QLatin1Char('\n');
    return out;
}

// The report's HTML handed on in pieces of 1 to 13 characters, so that tags,
// entities and rows are cut everywhere.
ReportHtml inSmallPieces(const QString& html)
{
    return ReportHtml([html](const std::function<void(QStringView)>& out) {
        qsizetype at = 0;
        for (int k = 0; at < html.size(); k = (k + 1) % 13) {
            const qsizetype n = std::min<qsizetype>(k + 1, html.size() - at);
            out(QStringView(html).mid(at, n));
            at += n;
        }
    });
}

std::shared_ptr<ReportDataset> ledgerRows(const std::vector<std::pair<int, int>>& accounts)
{
    auto rows = std::make_shared<ReportDataset>(
        QStringLiteral("ReportKontoPositions"),
        std::vector<ReportDataset::Field>{{QStringLiteral("Konto_Nr"), K::Integer}, {QStringLiteral("BelegDatum"), K::Date},
                                          {QStringLiteral("Beleg_Nr"), K::Text}, {QStringLiteral("Text1"), K::Text},
                                          {QStringLiteral("SollBasis"), K::Money}});
    int i = 0;
    for (const auto& [account, n] : accounts)
        for (int k = 0; k < n; ++k, ++i)
            rows->addRow({std::int64_t(account), QDate(2026, 1, 1).addDays(i % 300), QStringLiteral("R-%1").arg(i, 4, 10, QLatin1Char('0')),
                          i % 41 == 5 ? QStringLiteral("Sale & <delivery> of the spare parts for the second production line with "
                                                       "mounting, transport and the instruction of the staff on site")
                                      : QStringLiteral("Sale %1").arg(i),
                          Money::fromCents(1000 + i)});
    return rows;
}
}  // namespace

namespace {
// The body of an account-card template: each account's heading kept with its
// table of ledger rows and their total, and a closing line.
const QString kCardBody = QStringLiteral(
        "{{#Report account}}\n<h2><a name=\"keep-with-next\"></a>{{Account_No}} {{Name}}</h2>\n"
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">\n<thead><tr><th align=\"left\" width=\"15%\">Date</th>"
        "<th align=\"left\" width=\"12%\">Document</th><th align=\"left\">Text</th><th align=\"right\" width=\"18%\">Debit</th></tr></thead>\n"
        "{{#ReportKontoPositions}}<tr><td>{{BelegDatum}}</td><td>{{Beleg_Nr}}</td><td>{{Text1}}</td><td align=\"right\">{{SollBasis}}</td></tr>\n"
        "{{/ReportKontoPositions}}"
        "{{#ReportKontoPositions_Total}}<tr class=\"sub\"><td></td><td></td><td>Total</td><td align=\"right\">{{SollBasis}}</td></tr>{{/ReportKontoPositions_Total}}\n"
        "</table>\n{{/Report account}}\n<p>End of the cards</p>\n</body>");
}  // namespace

// A report is printed from its template without its whole text: written in the
// pieces the template engine hands on, or in pieces of a few characters, it
// prints the very pages its whole text prints, whatever the pieces cut: long
// account cards with headings kept with their tables, a row of markup and a
// wrapped text among plain rows, a short card between long ones; a table whose
// header comes after its rows, a long table never closed, a foot with a value
// in it, a body end tag in a comment, and a report with no long table at all.
TEST(ReportEngineTest, AReportWrittenInPiecesPrintsThePagesOfItsWholeText)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    const QString card = QStringLiteral(
        "<html><head><title>Cards</title><style>th { font-weight: bold; } tr.sub td { font-weight: bold; }</style></head>\n<body>\n"
        "<!-- the cards </body> of the chosen accounts -->\n") + kCardBody + QStringLiteral("\n<!-- printed {{PrintDate}} -->\n</html>\n");
    auto accounts = std::make_shared<ReportDataset>(
        QStringLiteral("Report account"),
        std::vector<ReportDataset::Field>{{QStringLiteral("Account_No"), K::Integer}, {QStringLiteral("Name"), K::Text}});
    for (const auto& [no, name] : std::vector<std::pair<int, QString>>{{1000, "Cash"}, {1020, "Bank"}, {2000, "Payables"}})
        accounts->addRow({std::int64_t(no), name});
    const auto rows = ledgerRows({{1000, 330}, {1020, 4}, {2000, 160}});
    accounts->addDetail(rows, QStringLiteral("Account_No"), QStringLiteral("Konto_Nr"));
    const auto list = ledgerRows({{1000, 180}});

    struct Case {
        const char* what;
        QString text;
        std::vector<std::shared_ptr<const ReportDataset>> data;
        int rows;             // the ledger rows printed, each once
        const char* onEvery;  // a caption on every page with rows
    } cases[] = {
        {"account cards", card, {accounts, rows}, 494, "Document"},
        {"a header after the rows",
         QStringLiteral("<html><body><p>List</p><table width=\"100%\">{{#ReportKontoPositions}}<tr><td>{{Beleg_Nr}}</td><td>{{Text1}}</td></tr>\n"
                        "{{/ReportKontoPositions}}<thead><tr><th>Late header</th><th>Text</th></tr></thead></table><p>After</p></body></html>"),
         {list}, 180, "Late header"},
        {"a long table never closed",
         QStringLiteral("<html><body><p>List</p><table width=\"100%\"><tr><th>Document</th></tr>\n{{#ReportKontoPositions}}<tr><td>{{Beleg_Nr}}"
                        "</td></tr>\n{{/ReportKontoPositions}}</body></html>"),
         {list}, 180, nullptr},
        {"no long table",
         QStringLiteral("<html><body>{{#Report account}}<h2>{{Name}}</h2><table><tr><td>{{Account_No}}</td></tr></table>\n{{/Report account}}"
                        "</body></html>"),
         {accounts}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReportTemplate t = ReportTemplate::fromText(c.text, QStringLiteral("test"));
        const QString whole = t.render(c.data, {QDate(2026, 3, 31)});
        const ReportHtml written = t.prepare(c.data, {QDate(2026, 3, 31)});
        EXPECT_EQ(written.text(), whole);
        EXPECT_EQ(written.head() + written.foot(), ReportHtml(whole).head() + ReportHtml(whole).foot());
        const QString wholePdf = dir.filePath(QStringLiteral("whole.pdf"));
        const QString writtenPdf = dir.filePath(QStringLiteral("written.pdf"));
        const QString piecesPdf = dir.filePath(QStringLiteral("pieces.pdf"));
        ASSERT_TRUE(WriteReportPdf(whole, wholePdf, QDate(2026, 3, 31)));
        ASSERT_TRUE(WriteReportPdf(written, writtenPdf, QDate(2026, 3, 31)));
        ASSERT_TRUE(WriteReportPdf(inSmallPieces(whole), piecesPdf, QDate(2026, 3, 31)));
        const Pages expected = pagesOf(wholePdf);
        ASSERT_FALSE(expected.pictures.empty());
        for (const QString& pdf : {writtenPdf, piecesPdf}) {
            SCOPED_TRACE(pdf.toStdString());
            const Pages got = pagesOf(pdf);
            ASSERT_EQ(got.pictures.size(), expected.pictures.size());
            for (size_t i = 0; i < got.pictures.size(); ++i)
                EXPECT_TRUE(got.pictures[i] == expected.pictures[i]) << "page " << i + 1;
            EXPECT_EQ(got.words.toStdString(), expected.words.toStdString());
        }
        // What the whole text prints: every row once, over several pages, the header on each.
        const QStringList pages = PdfText(writtenPdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        EXPECT_EQ(pages.join(QString()).count(QStringLiteral("R-0")), c.rows);
        if (c.rows > 0) {
            EXPECT_GE(pages.size(), c.rows / 60);
        }
        for (const QString& page : pages)
            if (c.onEvery && page.contains(QStringLiteral("R-0"))) {
                EXPECT_TRUE(page.contains(QString::fromUtf8(c.onEvery))) << page.toStdString();
            }
    }
}

namespace {
// A word of a PDF page with its box, in points, as pdftotext -bbox reads it.
struct Box {
    QString text;
    double x0, y0, x1, y1;
};
struct BoxPage {
    double width = 0, height = 0;
    std::vector<Box> words;
};
std::vector<BoxPage> pdfBoxes(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    static const QRegularExpression item(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.]+)\" "
                                                        "yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<BoxPage> pages;
    for (auto it = item.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedLength(1) > 0)
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        else if (!pages.empty())
            pages.back().words.push_back(
                {m.captured(7), m.captured(3).toDouble(), m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble()});
    }
    return pages;
}
}  // namespace

// A report of many short account cards, more rows in all than one document
// lays out cheaply, is laid out in pieces as a long table is (the limit is
// lowered here so that a few hundred rows are enough), among them a long card:
// each card's heading comes before its rows, every row prints once, in order and
// under its own card, a card that runs on to the next page opens it with its
// table's header, a heading never ends a page alone, every page says "Page n of
// m", and nothing is drawn outside the page's margins or into its footer.
TEST(ReportEngineTest, ManyShortCardsPrintInPiecesEveryRowOnceUnderItsHeading)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    const QString text = QStringLiteral(
        "<html><head><style>th { font-weight: bold; } tr.sub td { font-weight: bold; } h2 { margin-top: 16px; }</style></head>\n<body>\n"
        "<p>Account cards</p>\n") + kCardBody + QStringLiteral("</html>\n");
    auto accounts = std::make_shared<ReportDataset>(
        QStringLiteral("Report account"),
        std::vector<ReportDataset::Field>{{QStringLiteral("Account_No"), K::Integer}, {QStringLiteral("Name"), K::Text}});
    // Cards of 1 to 13 rows, one of them long.
    std::vector<std::pair<int, int>> cards;
    std::vector<int> cardOf;  // the card of each ledger row
    for (int k = 0; k < 45; ++k) {
        const int n = k == 20 ? 150 : (k * 3) % 13 + 1;
        cards.emplace_back(1000 + k, n);
        cardOf.insert(cardOf.end(), size_t(n), k);
        accounts->addRow({std::int64_t(1000 + k), QStringLiteral("Card-%1").arg(k, 2, 10, QLatin1Char('0'))});
    }
    const auto rows = ledgerRows(cards);
    accounts->addDetail(rows, QStringLiteral("Account_No"), QStringLiteral("Konto_Nr"));
    const ReportHtml html = ReportTemplate::fromText(text, QStringLiteral("test")).prepare({accounts, rows}, {QDate(2026, 3, 31)});
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    QString message;
    ASSERT_TRUE(WritePdfFile(pdf, ReportPageLayout(), 300, [&](QPagedPaintDevice& d) {
        return PrintReportPages(html, d, QDate(2026, 3, 31), ReportCost::kMaxPages, 200);
    }, &message)) << message.toStdString();

    const QStringList pages = PdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 8);
    static const QRegularExpression token(QStringLiteral("Card-(\\d+)|R-(\\d{4})|(Total)|Document"));
    int card = -1, next = 0, broken = 0;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())));
        int headerOf = -1;  // the card whose table header was the last on this page
        int headers = 0, lastHeading = -1, rowsAfterHeading = 0;
        std::vector<int> tables;  // the cards with rows (or their total) on this page
        for (auto it = token.globalMatch(pages[p]); it.hasNext();) {
            const auto m = it.next();
            if (m.capturedLength(1) > 0) {
                ASSERT_EQ(m.captured(1).toInt(), ++card) << "the cards in order";
                EXPECT_TRUE(next == 0 || cardOf[size_t(next - 1)] == card - 1) << "every row of a card before the next heading";
                lastHeading = card;
                rowsAfterHeading = 0;
            } else if (m.capturedLength(2) > 0 || m.capturedLength(3) > 0) {
                // A row, or the table's total row, which may be alone on the page its table runs on to.
                if (m.capturedLength(2) > 0) {
                    ASSERT_EQ(m.captured(2).toInt(), next) << "every row once, in order";
                    ASSERT_EQ(cardOf[size_t(next)], card) << "the row under its card's heading";
                    ++next;
                } else {
                    EXPECT_TRUE(next > 0 && cardOf[size_t(next - 1)] == card && (size_t(next) == cardOf.size() || cardOf[size_t(next)] != card))
                        << "the total after the card's last row";
                }
                EXPECT_EQ(headerOf, card) << "a table's rows under its header, also on a page it runs on to";
                if (tables.empty() || tables.back() != card)
                    tables.push_back(card);
                ++rowsAfterHeading;
            } else {
                ++headers;
                headerOf = card;
            }
        }
        EXPECT_EQ(headers, int(tables.size())) << "one header for each table on the page";
        if (lastHeading >= 0) {
            EXPECT_GT(rowsAfterHeading, 0) << "a heading does not end the page alone";
        }
        if (p > 0 && !tables.empty() && pages[p].indexOf(QStringLiteral("Card-")) != -1 &&
            pages[p].indexOf(QStringLiteral("R-")) < pages[p].indexOf(QStringLiteral("Card-")))
            ++broken;
    }
    EXPECT_EQ(next, int(cardOf.size()));
    EXPECT_EQ(card, 44);
    EXPECT_GT(broken, 3) << "cards run on over pages";
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Account cards")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("End of the cards")));

    // Within the margins (20, 15, 15 and 12 mm), the body above the footer's 9 mm.
    const double mm = 72 / 25.4;
    const std::vector<BoxPage> boxes = pdfBoxes(pdf);
    ASSERT_EQ(boxes.size(), size_t(pages.size()));
    for (size_t p = 0; p < boxes.size(); ++p) {
        const BoxPage& page = boxes[p];
        ASSERT_GT(page.words.size(), 20u);
        for (const Box& w : page.words) {
            SCOPED_TRACE("page " + std::to_string(p + 1) + ": " + w.text.toStdString());
            EXPECT_GE(w.x0, 20 * mm - 0.5);
            EXPECT_LE(w.x1, page.width - 15 * mm + 0.5);
            EXPECT_GE(w.y0, 15 * mm - 1);
            EXPECT_LE(w.y1, page.height - 12 * mm + 0.5);
            if (w.y1 > page.height - 21 * mm + 0.5) {
                static const QRegularExpression foot(QStringLiteral("^(Printed|31\\.03\\.2026|Page|of|\\d+)$"));
                EXPECT_TRUE(foot.match(w.text).hasMatch()) << "only the footer below the body";
            }
        }
    }
}

// The parts of a report's text as a printer takes them: the head up to and with
// the body's opening tag, the foot from the last body end tag on, the body
// between; the same whether the text is held or written, and the title from it.
TEST(ReportEngineTest, AReportTextIsCutIntoHeadBodyAndFoot)
{
    struct Case {
        const char* text;
        const char* head;
        const char* body;
        const char* foot;
        const char* title;
    } cases[] = {
        {"<html><head><title> Cards </title></head><BODY class=\"x\">b</body></html>", "<html><head><title> Cards </title></head><BODY class=\"x\">",
         "b", "</body></html>", " Cards "},
        {"<html><body>a</body>b</body>c</html>", "<html><body>", "a</body>b", "</body>c</html>", ""},
        {"<html>no body", "", "<html>no body", "", ""},
        {"<html></body><body>late<title>T</title>", "<html></body><body>", "late<title>T</title>", "", "T"},
        {"<html><body", "", "<html><body", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        for (const ReportHtml& html : {ReportHtml(text), inSmallPieces(text)}) {
            QString body;
            html.writeBody([&body](QStringView piece) { body += piece; });
            EXPECT_EQ(html.head(), QString::fromUtf8(c.head));
            EXPECT_EQ(body, QString::fromUtf8(c.body));
            EXPECT_EQ(html.foot(), QString::fromUtf8(c.foot));
            EXPECT_EQ(html.text(), text);
            EXPECT_EQ(html.title(), QString::fromUtf8(c.title));
        }
    }
}

// A dataset gives back every value as it was added, whatever its kind and
// whether or not it is the kind of its field: numbers, amounts, dates (also no
// date), texts short and empty, a text longer than the blocks texts are kept
// in, texts that fill block after block, and rows with values missing or one
// too many.
TEST(ReportEngineTest, ADatasetGivesBackEveryValueAsAdded)
{
    ReportDataset ds(QStringLiteral("DS"), {{QStringLiteral("No"), K::Integer}, {QStringLiteral("Text"), K::Text},
                                            {QStringLiteral("Amount"), K::Money}, {QStringLiteral("Date"), K::Date}});
    std::vector<std::vector<ReportValue>> rows = {
        {std::int64_t(1), QStringLiteral("Cash"), Money::fromCents(-12345), QDate(2026, 3, 31)},
        {std::numeric_limits<std::int64_t>::min(), QString(), Money::fromRaw(std::numeric_limits<std::int64_t>::max()), QDate()},
        {QStringLiteral("a text in a number's place"), std::int64_t(7), QDate(1, 1, 1), Money::fromCents(1)},
        {std::monostate(), QString(70000, QLatin1Char('x')) + QStringLiteral("é"), std::monostate(), std::monostate()},
        {std::int64_t(5)},
    };
    for (int i = 0; i < 30000; ++i)
        rows.push_back({std::int64_t(i), QStringLiteral("Text %1 ü").arg(i), Money::fromCents(i), QDate(2026, 1, 1).addDays(i % 400)});
    for (const auto& r : rows)
        ds.addRow(r);
    ds.addRow({std::int64_t(9), QStringLiteral("extra"), Money(), QDate(2026, 1, 2), QStringLiteral("one too many")});
    ASSERT_EQ(ds.rowCount(), int(rows.size()) + 1);
    for (size_t r = 0; r < rows.size(); ++r)
        for (int f = 0; f < 4; ++f) {
            const ReportValue expected = size_t(f) < rows[r].size() ? rows[r][size_t(f)] : ReportValue();
            ASSERT_TRUE(ds.at(int(r), f) == expected) << "row " << r << " field " << f;
        }
    EXPECT_TRUE(ds.value(4, QStringLiteral("text")) == ReportValue());
    EXPECT_TRUE(ds.value(int(rows.size()), QStringLiteral("Date")) == ReportValue(QDate(2026, 1, 2)));
    EXPECT_TRUE(ds.value(0, QStringLiteral("Nothing")) == ReportValue());
    EXPECT_TRUE(ds.value(ds.rowCount(), QStringLiteral("No")) == ReportValue());
}
