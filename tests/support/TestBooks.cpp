#include "support/TestBooks.h"

#include "data/FileCopy.h"

#include <QDir>
#include <stdexcept>

QString TestEnv::shareDir() { return QStringLiteral(MEROVANT_TEST_SHARE); }
QString TestEnv::builtTemplate() { return shareDir() + QStringLiteral("/BTemplate.db"); }

TestEnv::TestEnv(QDate today) : clock(today)
{
    if (!dir.isValid())
        throw std::runtime_error("no temporary directory");
    paths.dataRoot = dir.path() + QStringLiteral("/Merovant");
    paths.startDir = shareDir();
    EnsureDataRoot(paths);
    ResetApp(paths, &ui, &clock);
}

TestEnv::~TestEnv() { ResetApp(Paths{}, nullptr, nullptr); }

QString TestEnv::copyTemplate(const QString& name)
{
    QString dst = paths.inData(name + QStringLiteral(".db"));
    if (!CopyFile(paths.templatePath(), dst))
        throw std::runtime_error("cannot copy the template");
    return dst;
}
