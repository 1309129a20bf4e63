#pragma once

#include "mainwindow/MainWindowState.h"
#include "platform/AppContext.h"
#include "data/Paths.h"
#include "platform/Clock.h"
#include "support/ScriptedUi.h"

#include <QTemporaryDir>
#include <memory>

class NewBooksForm;

// Fills the new-books dialog's model as createBooks does (company "Test AG",
// Bahnhofstrasse 1, 8000 Zürich, CH); false when a picker has no such item.
bool FillNewBooksDialog(NewBooksForm& dlg, int KontenPlan_ID = 1, QDate Von = QDate(2026, 1, 1),
                        QDate Bis = QDate(2026, 12, 31), const QString& BasisWaehrung = QStringLiteral("CHF"));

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

    // Creates a real set of books Data/<name>.db through the New command, with the
    // new-books dialog's model filled in (company "Test AG", Bahnhofstrasse 1,
    // 8000 Zürich, CH, blue scheme), and leaves them open: UniDBConnection1 on the
    // file, AktBuchhaltung filled, the chart cache built. Throws when New fails.
    // Returns the file's path.
    QString createBooks(const QString& name, int KontenPlan_ID = 1, QDate Von = QDate(2026, 1, 1),
                        QDate Bis = QDate(2026, 12, 31), const QString& BasisWaehrung = QStringLiteral("CHF"));

    QTemporaryDir dir;
    Paths paths;
    ScriptedUi ui;
    FixedClock clock;
    // The main window's model, in the no-books state the window shows after start.
    MainWindowState form;
};

// A message of a failed database step with its reason ("DB Error! no such
// table: X.") as its fixed text "DB Error!", for tests that compare the fixed
// texts; one that lacks its reason reads "DB Error! (no reason)" and so differs.
inline QString WithoutReason(const QString& message)
{
    static const QString fixed = QStringLiteral("DB Error!");
    if (message == fixed)
        return fixed + QStringLiteral(" (no reason)");
    if (message.startsWith(fixed + QLatin1Char(' ')) && message.endsWith(QLatin1Char('.')) &&
        message.size() > fixed.size() + 2)
        return fixed;
    return message;
}
inline QStringList WithoutReasons(QStringList messages)
{
    for (QString& m : messages)
        m = WithoutReason(m);
    return messages;
}
