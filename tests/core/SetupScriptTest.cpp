#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The test command runs the set-up first, so every package it names is installed
// here. Run again, it must find them all as installed and reach for neither the
// package manager nor sudo: a name that the package database never reports as
// installed (a virtual package) would make every run need root and the network.
TEST(SetupScript, AMachineWithEveryPackageCallsNeitherThePackageManagerNorSudo)
{
    QTemporaryDir stubs;
    ASSERT_TRUE(stubs.isValid());
    const QString log = stubs.filePath(QStringLiteral("calls.log"));
    for (const char* tool : {"apt-get", "apt", "sudo"}) {
        QFile f(stubs.filePath(QString::fromLatin1(tool)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\nexit 1\n").arg(QString::fromLatin1(tool), log).toUtf8());
        f.close();
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), stubs.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral(MEROVANT_SOURCE_DIR "/scripts/setup")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString output = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("Installing"))) << output.toStdString();
    EXPECT_FALSE(QFile::exists(log)) << "called: " << [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }();
}
