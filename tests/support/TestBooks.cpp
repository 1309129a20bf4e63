/*
 * Builds a throwaway program state for tests. The constructor puts the data root in a temporary
 * directory and installs the scripted UI and fixed clock as the app's state. The destructor resets
 * that state to empty. createBooks runs the real New command: its name prompt is answered from
 * ui.inputAnswers, and a hook fills the dialog.
 */
#include "support/TestBooks.h"

#include "books/BooksLifecycle.h"
#include "books/NewBooksForm.h"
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
    form.DisableRibbon();
}

// Reset with empty paths and null pointers so the app stops referring to ui and clock before these
// members are destroyed.
TestEnv::~TestEnv() { ResetApp(Paths{}, nullptr, nullptr); }

QString TestEnv::copyTemplate(const QString& name)
{
    QString dst = paths.inData(name + QStringLiteral(".db"));
    if (!CopyFile(paths.templatePath(), dst))
        throw std::runtime_error("cannot copy the template");
    return dst;
}

bool FillNewBooksDialog(NewBooksForm& dlg, int KontenPlan_ID, QDate Von, QDate Bis, const QString& BasisWaehrung)
{
    dlg.eFirma = QStringLiteral("Test AG");
    dlg.eStrasse = QStringLiteral("Bahnhofstrasse 1");
    dlg.ePLZ = QStringLiteral("8000");
    dlg.eOrt = QStringLiteral("Zürich");
    dlg.cxDateEdit1 = Von;
    dlg.cxDateEdit2 = Bis;
    return dlg.selectKontenPlan(KontenPlan_ID) && dlg.selectLand(QStringLiteral("CH")) && dlg.selectBasisWaehrung(BasisWaehrung);
}

QString TestEnv::createBooks(const QString& name, int KontenPlan_ID, QDate Von, QDate Bis, const QString& BasisWaehrung)
{
    BooksHooks hooks;
    bool filled = true;
    hooks.showNewBooksDialog = [&](AppContext& app, BooksWindow& f) {
        NewBooksForm dlg(app, f);
        dlg.FormShow();
        // When a picker lacks the item, Save is skipped, and the check below throws even if
        // Neu1Click reports success.
        filled = FillNewBooksDialog(dlg, KontenPlan_ID, Von, Bis, BasisWaehrung);
        if (filled)
            dlg.bSaveClick();
    };
    // Counting first lets the error text use only a message that New itself added.
    const int messagesBefore = int(ui.messages.size());
    ui.inputAnswers.push_back(name);
    const bool ok = Neu1Click(App(), form, hooks);
    if (!ok || !filled) {
        QString why = ui.messages.size() > messagesBefore ? ui.messages.back() : QStringLiteral("no message");
        throw std::runtime_error("createBooks failed: " + why.toStdString());
    }
    return App().AktBuchhaltung.DBPath;
}
