#pragma once

#include "platform/ReportViewer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

// Laying out report pages needs fonts, so the core tests that render start a
// GUI application on the offscreen platform once.
inline void EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "merovant_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// Records every report shown: "object <- file name".
class RecordingViewer : public ReportViewer {
public:
    std::vector<PreparedReport> shown;
    void ShowReport(const PreparedReport& report) override { shown.push_back(report); }
    QStringList log() const
    {
        QStringList out;
        for (const PreparedReport& r : shown)
            out << r.reportObject + QStringLiteral(" <- ") + r.templatePath.section(QLatin1Char('/'), -1);
        return out;
    }
};

// The text of a PDF as pdftotext reads it, laid out as on the page.
inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
