/*
 * Builds the account import dialog: a read-only file field with a choose button, a group of three
 * column lists, and Import. Choosing a file reads its header through AccountCsvImport::readHeader
 * and fills each list with the column names, with none chosen; only then is the group enabled.
 * Import passes the file and the three chosen column names to AccountCsvImport::run, with an empty
 * name where nothing is chosen. Its message is shown as information when rows were imported,
 * otherwise as a warning.
 */
#include "evaluations/ui/CSVKontoImportADlg.h"

#include "evaluations/AccountCsvImport.h"
#include "data/Db.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TCSVKontoImportA::TCSVKontoImportA(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TCSVKontoImportA"));
    setWindowTitle(QStringLiteral("Import accounts (After update categories in the Chart of accounts)"));

    cxButtonEdit1 = Named(new QLineEdit, "cxButtonEdit1");
    // Read-only: the path comes in only through the choose button or loadHeader.
    cxButtonEdit1->setReadOnly(true);
    bChooseFile = Named(new QToolButton, "bChooseFile", QStringLiteral("Choose the csv file"));
    bChooseFile->setText(QStringLiteral("..."));
    auto* fileForm = new QFormLayout;
    AddFormRow(fileForm, QStringLiteral("csv File"), cxButtonEdit1);
    auto* file = new QHBoxLayout;
    file->addLayout(fileForm, 1);
    file->addWidget(bChooseFile);

    cbKontoNr = Named(new QComboBox, "cbKontoNr");
    cbKontoName = Named(new QComboBox, "cbKontoName");
    cbTyp = Named(new QComboBox, "cbTyp");
    cbTyp->setToolTip(QStringLiteral("1 = Assets / 2 = Liabilities / 3 = Expenses / 4 = Revenue"));
    gbMapping = new QGroupBox(QStringLiteral("Fields"));
    gbMapping->setObjectName(QStringLiteral("gbMapping"));
    auto* mapping = new QFormLayout(gbMapping);
    AddFormRow(mapping, QStringLiteral("Account no"), cbKontoNr);
    AddFormRow(mapping, QStringLiteral("Account name"), cbKontoName);
    AddFormRow(mapping, QStringLiteral("Type"), cbTyp);
    // Stays disabled until a header has been read; loadHeader switches it on and off.
    gbMapping->setEnabled(false);

    bImport = Named(new QPushButton(QStringLiteral("Import")), "bImport");
    bImport->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bImport);
    auto* top = new QVBoxLayout(this);
    top->addLayout(file);
    top->addWidget(gbMapping);
    top->addLayout(buttons);

    connect(bChooseFile, &QToolButton::clicked, this, [this] { cxButtonEdit1PropertiesButtonClick(); });
    connect(bImport, &QPushButton::clicked, this, [this] { bImportClick(); });
    ApplySkin(this, app_.AktSkinColor);
}

void TCSVKontoImportA::cxButtonEdit1PropertiesButtonClick()
{
    const auto path = app_.ui->OpenFile(QStringLiteral("Öffnen Konten"), app_.paths.dataDir(),
                                        QStringLiteral("CSV files (*.csv);;All files (*)"));
    // A cancelled dialog (no value) or an empty path leaves the earlier file and lists as they
    // were.
    if (path && !path->isEmpty())
        loadHeader(*path);
}

void TCSVKontoImportA::loadHeader(const QString& path)
{
    cxButtonEdit1->setText(path);
    // The lists are emptied before reading, so a header that fails to read leaves no column names
    // from the previous file.
    for (QComboBox* c : {cbKontoNr, cbKontoName, cbTyp})
        c->clear();
    QString error;
    const auto names = AccountCsvImport(app_).readHeader(path, &error);
    // On failure the group is disabled again and readHeader's error text is shown.
    if (!names) {
        gbMapping->setEnabled(false);
        app_.ui->ShowWarning(error);
        return;
    }
    for (QComboBox* c : {cbKontoNr, cbKontoName, cbTyp}) {
        c->addItems(*names);
        // No column is preselected; a list left untouched passes an empty name to the import.
        c->setCurrentIndex(-1);
    }
    gbMapping->setEnabled(true);
}

void TCSVKontoImportA::bImportClick()
{
    // Only the path is checked here; unchosen columns are still passed on, empty, to run.
    if (cxButtonEdit1->text().trimmed().isEmpty()) {
        app_.ui->ShowWarning(QStringLiteral("You have to select a csv file using the dotted button on the right!"));
        return;
    }
    // Index -1, as loadHeader leaves it, stands for no choice and becomes an empty name.
    const auto choice = [](QComboBox* c) { return c->currentIndex() >= 0 ? c->currentText() : QString(); };
    AccountCsvImport::Result r;
    try {
        r = AccountCsvImport(app_).run(cxButtonEdit1->text(), choice(cbKontoNr), choice(cbKontoName), choice(cbTyp));
    } catch (const DbError& e) {
        app_.ui->ShowWarning(UserErrorText(e));
        return;
    }
    // r.imported decides only whether the same message text is shown as information or as a
    // warning.
    if (r.imported)
        app_.ui->ShowMessage(AccountCsvImport::messageFor(r));
    else
        app_.ui->ShowWarning(AccountCsvImport::messageFor(r));
}

void TCSVKontoImportA::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        bImportClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
