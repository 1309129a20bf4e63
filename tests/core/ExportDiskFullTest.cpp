#include "core/OpenItemBooks.h"

#include "data/FileReplacement.h"
#include "platform/ReportDocument.h"
#include "platform/Spreadsheet.h"
#include "support/NearlyFullDisk.h"
#include "support/ReportSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportOnAFullDisk : public OpenItemBooks {};
}  // namespace

// Every export writes a file of some size; on a disk that is full before the file
// is, the earlier export at the path stays whole, no part of the new one is left
// in the folder, and the message names the file and the full disk.
TEST_F(ExportOnAFullDisk, AnExportReplacesTheEarlierFileOnlyWhenItIsComplete)
{
    EnsureGuiApplication();
    for (int i = 0; i < 200; ++i)
        addItem(PartnerSide::Supplier, i % 2 ? SupCHF : SupEUR, QStringLiteral("R-%1").arg(i), 100 + i, 100 + i, inPeriod());
    OpenItemDesk desk(App(), PartnerSide::Supplier);

    std::vector<SheetRow> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({{std::int64_t(i), QStringLiteral("Booking line %1 with its text").arg(i), Money::fromCents(i * 37)}});
    QString report = QStringLiteral("<html><body>");
    for (int i = 0; i < 1000; ++i)
        report += QStringLiteral("<p>Line %1 of a long report, with text enough for many pages</p>").arg(i);
    report += QStringLiteral("</body></html>");

    struct Case {
        const char* what;
        const char* file;
        std::function<bool(const QString& path, QString& message)> write;
    } const cases[] = {
        {"open items as HTML", "items.html",
         [&](const QString& path, QString& message) {
             const bool ok = desk.ExportHtml(path);
             message = messages().isEmpty() ? QString() : messages().back();
             return ok;
         }},
        {"grid as spreadsheet", "grid.xlsx",
         [&](const QString& path, QString& message) {
             QString why;
             const bool ok = WriteXlsx(path, QStringLiteral("Grid"), {"Nr", "Text", "Amount"}, rows, &why);
             message = QStringLiteral("\"%1\": %2").arg(path, why);
             return ok;
         }},
        {"report as PDF", "report.pdf",
         [&](const QString& path, QString& message) { return WriteReportPdf(report, path, QDate(2026, 3, 31), &message); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the earlier export");
        }
        QString message;
        bool written = true;
        {
            NearlyFullDisk disk(8 * 1024);
            written = c.write(path, message);
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("disk full"))) << message.toStdString();
        EXPECT_EQ(contents(path), QByteArray("the earlier export"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(c.file)});

        // With room on the disk the same export replaces the earlier one.
        ASSERT_TRUE(c.write(path, message)) << message.toStdString();
        EXPECT_GT(contents(path).size(), 8 * 1024);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(c.file)});
    }
}

// The replacement itself: a folder that takes no file, and a writer that reports
// its own failure, leave nothing behind and name the cause.
TEST(FileReplacement, FailuresLeaveNoTemporaryFileAndKeepTheTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kept.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    {
        FileReplacement r(target);
        ASSERT_TRUE(r.open());
        ASSERT_TRUE(r.write(QByteArray("new")));
        r.fail(QStringLiteral("the writer failed"));
        EXPECT_FALSE(r.commit());
        EXPECT_EQ(r.reason(), QStringLiteral("the writer failed"));
    }
    {
        FileReplacement r(target);
        ASSERT_TRUE(r.open());
        ASSERT_TRUE(r.write(QByteArray("abandoned")));
        // Never committed.
    }
    EXPECT_EQ(contents(target), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.txt")});

    FileReplacement missing(dir.filePath(QStringLiteral("no/such/folder/x.txt")));
    EXPECT_FALSE(missing.open());
    EXPECT_FALSE(missing.commit());
    EXPECT_TRUE(missing.message().contains(QStringLiteral("x.txt")));
}
