/*
 * Holds the state of the report template dialog. FormShow resets it, RadioGroupClick and
 * DesignButtonClick change the choice and the design-file edit, and bOKClick turns that state into
 * the public results Exit, Ind and DesignDatei.
 */
#include "evaluations/ReportChooser.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"

#include <QFileInfo>

ReportChooser::ReportChooser(AppContext& app) : app_(app) {}

void ReportChooser::FormShow()
{
    FileDialogDir = app_.paths.dataDir();
    Ind = false;
    Exit = true;
    DesignDatei.clear();
    DesignFile.clear();
    DesignFileEnabled = false;
    ItemIndex = Standard;
}

void ReportChooser::RadioGroupClick(int item)
{
    // Any item other than Design falls back to Standard.
    ItemIndex = item == Design ? Design : Standard;
    DesignFileEnabled = ItemIndex == Design;
}

void ReportChooser::DesignButtonClick()
{
    // The data folder set on show is replaced here by the start directory.
    FileDialogDir = app_.StartDir;
    const auto file = app_.ui->OpenFile(QStringLiteral("Report Datei öffnen"), FileDialogDir, QStringLiteral("Report (*.fr3)"));
    // A cancelled or empty dialog result leaves the edit as it was.
    if (!file || file->isEmpty())
        return;
    // A name typed without extension means a template file.
    DesignFile = QFileInfo(*file).suffix().isEmpty() ? *file + QStringLiteral(".fr3") : *file;
}

bool ReportChooser::bOKClick()
{
    if (ItemIndex == Standard) {
        Ind = false;
    } else if (!DesignFile.isEmpty()) {
        Ind = true;
        DesignDatei = DesignFile;
    } else {
        // Design without a file keeps the dialog open, and Exit stays true.
        app_.ui->ShowMessage(QStringLiteral("Bitte wählen Sie eine Design-Datei!"));
        return false;
    }
    Exit = false;
    return true;
}
