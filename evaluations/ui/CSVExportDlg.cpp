/*
 * Builds the "Export to CSV files" dialog and runs the export from it. The two check boxes go to
 * CsvExport::run. Any text it returns, or a database error's user text, is shown as a warning and
 * ends the click. An empty result shows the success message and opens the data folder. Return and
 * Enter run the same click as the button.
 */
#include "evaluations/ui/CSVExportDlg.h"

#include "data/Db.h"
#include "evaluations/CsvExport.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Skin.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TCSVExport::TCSVExport(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TCSVExport"));
    setWindowTitle(QStringLiteral("Export to CSV files"));
    cbTransactions = Named(new QCheckBox(QStringLiteral("Transactions")), "cbTransactions");
    cbAccounts = Named(new QCheckBox(QStringLiteral("Accounts")), "cbAccounts");
    auto* group = new QGroupBox(QStringLiteral("Export"));
    auto* boxes = new QVBoxLayout(group);
    boxes->addWidget(cbTransactions);
    boxes->addWidget(cbAccounts);
    bExport = Named(new QPushButton(QStringLiteral("Export")), "bExport");
    // Not auto-default, so a focused Export button does not take Return for itself; keyPressEvent
    // handles Return and Enter instead.
    bExport->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bExport);
    auto* top = new QVBoxLayout(this);
    top->addWidget(group);
    top->addLayout(buttons);
    connect(bExport, &QPushButton::clicked, this, [this] { bExportClick(); });
    ApplySkin(this, app_.AktSkinColor);
}

void TCSVExport::bExportClick()
{
    QString problem;
    try {
        // Any non-empty text returned here is treated as a problem and shown as a warning below.
        problem = CsvExport(app_).run(cbTransactions->isChecked(), cbAccounts->isChecked());
    } catch (const DbError& e) {
        problem = UserErrorText(e);
    }
    if (!problem.isEmpty()) {
        app_.ui->ShowWarning(problem);
        return;
    }
    app_.ui->ShowMessage(QStringLiteral("CSV data was successfully exported!"));
    // Reached only with an empty problem text, so the folder opens only after a run that reported
    // nothing.
    app_.ui->OpenDocument(app_.paths.dataDir());
}

void TCSVExport::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted and handled here, so QDialog's own Enter handling, which presses a default
        // button, does not run as well.
        event->accept();
        bExportClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
