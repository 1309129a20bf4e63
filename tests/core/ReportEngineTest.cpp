#include "platform/Report.h"
#include "platform/ReportDocument.h"
#include "support/ReportSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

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

TEST(ReportEngineTest, ADocumentReadsNoFileItNames)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    const QString css = dir.filePath(QStringLiteral("x.css"));
    QFile f(css);
    f.open(QIODevice::WriteOnly);
    f.write("p { color: red }");
    f.close();
    ReportDocument doc(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body><img src=\"%1\"><p>x</p></body></html>")
                           .arg(QUrl::fromLocalFile(css).toString()));
    EXPECT_FALSE(doc.resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(css)).isValid());
    EXPECT_FALSE(doc.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(css)).isValid());
}
