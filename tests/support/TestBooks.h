#pragma once

#include "data/AppContext.h"
#include "data/Paths.h"
#include "platform/Clock.h"
#include "platform/ScriptedUi.h"

#include <QTemporaryDir>
#include <memory>

// A fresh program state over a temporary data root that holds the real template
// built from the repository's SQL. "Today" is fixed.
class TestEnv {
public:
    explicit TestEnv(QDate today = QDate(2026, 12, 16));
    ~TestEnv();

    QString root() const { return paths.dataRoot; }
    // The built template in the share folder.
    static QString builtTemplate();
    static QString shareDir();
    // A byte copy of the template as Data/<name>.db; returns its path.
    QString copyTemplate(const QString& name);

    QTemporaryDir dir;
    Paths paths;
    ScriptedUi ui;
    FixedClock clock;
};
