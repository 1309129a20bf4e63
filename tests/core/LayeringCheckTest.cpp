/*
 * Runs the check-layers script from the source tree under python3 and reads its exit code and
 * merged output. It runs once against the real source tree and once against a temporary tree of
 * planted files. The rules are seen only from outside: a tree of allowed includes must exit 0.
 * Upward includes, widget headers outside ui folders and forbidden cross-folder includes must exit
 * 1, and the output must name each file, line and rule.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct CheckRun {
    int exitCode = -1;
    QString output;
};

CheckRun checkLayers(const QString& root)
{
    QProcess p;
    // Merged channels put anything the script prints on stderr into output as well.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("python3"), {QStringLiteral(MEROVANT_SOURCE_DIR "/scripts/check-layers"), root});
    // A hung script fails the test after 60 seconds; the exit code and output are still read
    // afterwards.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

void write(const QString& root, const QString& file, const QByteArray& text)
{
    // Parent folders are created first, because the planted paths lie in subfolders that the fresh
    // temporary directory lacks.
    QDir().mkpath(QFileInfo(root + QLatin1Char('/') + file).path());
    QFile f(root + QLatin1Char('/') + file);
    // An ASSERT inside this void helper returns from write only, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
}  // namespace

TEST(LayeringCheck, TheSourceTreeKeepsItsLayers)
{
    const CheckRun r = checkLayers(QStringLiteral(MEROVANT_SOURCE_DIR));
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
}

TEST(LayeringCheck, PlantedUpwardIncludesAndWidgetsInTheCoreFail)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Allowed: downwards, and widgets in a ui folder.
    write(root, "posting/Engine.h", "#include \"ledger/Vat.h\"\n#include \"data/Money.h\"\n");
    write(root, "posting/ui/Window.cpp", "#include <QDialog>\n#include \"mainwindow/MainWindowState.h\"\n");
    write(root, "mainwindow/State.cpp", "#include \"posting/Engine.h\"\n");
    write(root, "partners/ui/Picker.cpp", "#include \"posting/ui/Window.h\"\n");
    CheckRun r = checkLayers(root);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();

    // The faults are added to the same tree and the allowed files stay, so exit code 1 must come
    // from the planted files alone.
    write(root, "data/Planted.h", "#pragma once\n#include \"posting/Engine.h\"\n");
    write(root, "posting/Planted.cpp", "#include \"mainwindow/State.h\"\n");
    write(root, "ledger/Planted.cpp", "#include <QWidget>\n");
    write(root, "posting/ui/Planted.cpp", "#include \"app/MainForm.h\"\n");
    // Same ranks, yet posting keeps clear of the partners' windows.
    write(root, "posting/ui/Picks.cpp", "#include \"partners/ui/GetDOPDlg.h\"\n");
    write(root, "posting/Picks.h", "#pragma once\n#include \"partners/ui/GetKOPDlg.h\"\n");
    // Nor do the evaluations reach into posting, its windows or its engine.
    write(root, "evaluations/ui/Chooser.cpp", "#include \"posting/ui/CSVBuchungenImportDlg.h\"\n");
    write(root, "evaluations/Sheets.cpp", "#include \"posting/BuchungsErfassung.h\"\n");
    r = checkLayers(root);
    EXPECT_EQ(r.exitCode, 1);
    for (const char* fault : {"data/Planted.h:2: data must not include posting",
                              "posting/Planted.cpp:1: posting must not include mainwindow",
                              "ledger/Planted.cpp:1: widget header <QWidget>",
                              "posting/ui/Planted.cpp:1: ui must not include app",
                              "posting/ui/Picks.cpp:1: posting must not include partners/ui",
                              "posting/Picks.h:2: posting must not include partners/ui",
                              "evaluations/ui/Chooser.cpp:1: evaluations must not include posting",
                              "evaluations/Sheets.cpp:1: evaluations must not include posting"})
        EXPECT_TRUE(r.output.contains(QLatin1String(fault))) << fault << "\n" << r.output.toStdString();
}
