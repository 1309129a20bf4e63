/*
 * Imports bookings from a CSV file into the booking engine. Choosing a file reads its header row.
 * The column names then fill six role combos: date, document number, text, debit account, credit
 * account and amount. Import requires every role to be assigned. It reads the file again, runs
 * CsvBookingImport behind a cancellable progress dialog and reports the summary. The app-wide
 * ImportMode is set while the dialog is shown and cleared once when it ends, through closeEvent or
 * done.
 */
#include "posting/ui/CSVBuchungenImportDlg.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kCaption =
    QStringLiteral("Import Transactions via csv (Please delete spaces at the end of the text of the file!)");
}

TCSVBuchungenImport::TCSVBuchungenImport(AppContext& app, TBuchungsErfassung& engine, QWidget* parent)
    : QDialog(parent), app_(app), engine_(engine)
{
    setObjectName(QStringLiteral("TCSVBuchungenImport"));
    setWindowTitle(kCaption);
    // Closing only hides the dialog, so its owner keeps the object.
    setAttribute(Qt::WA_DeleteOnClose, false);

    cxButtonEdit1 = new QLineEdit(this);
    cxButtonEdit1->setObjectName(QStringLiteral("cxButtonEdit1"));
    cxButtonEdit1->setReadOnly(true);
    cxButtonEdit1Button = new QToolButton(this);
    cxButtonEdit1Button->setObjectName(QStringLiteral("cxButtonEdit1Button"));
    cxButtonEdit1Button->setText(QStringLiteral("..."));
    cxButtonEdit1Button->setAccessibleName(QStringLiteral("Choose csv file"));
    auto* fileLabel = new QLabel(QStringLiteral("csv File"), this);
    fileLabel->setBuddy(cxButtonEdit1);
    cxButtonEdit1->setAccessibleName(QStringLiteral("csv File"));
    auto* top = new QHBoxLayout;
    top->addWidget(fileLabel);
    top->addWidget(cxButtonEdit1, 1);
    top->addWidget(cxButtonEdit1Button);

    gbAssignment = new QGroupBox(QStringLiteral("Assignment"), this);
    gbAssignment->setObjectName(QStringLiteral("gbAssignment"));
    auto* form = new QFormLayout(gbAssignment);
    // The order of this table fixes the order of combos_ and of chosenNames(), which the importer
    // receives by position; names[] must follow the same order.
    const std::pair<QComboBox**, const char*> roles[] = {
        {&cxComboBox1, "Date"},          {&cxComboBox3, "Document Nr"},    {&cxComboBox4, "Text"},
        {&cxComboBox5, "Debit account"}, {&cxComboBox6, "Credit account"}, {&cxComboBox7, "Amount"},
    };
    const char* names[] = {"cxComboBox1", "cxComboBox3", "cxComboBox4", "cxComboBox5", "cxComboBox6", "cxComboBox7"};
    for (int i = 0; i < 6; ++i) {
        auto* cb = new QComboBox(gbAssignment);
        cb->setObjectName(QString::fromLatin1(names[i]));
        *roles[i].first = cb;
        AddFormRow(form, QString::fromLatin1(roles[i].second), cb);
        // Every role must have a column: the combos show it in the required colour.
        MarkRequired(cb, true);
        // The required colour follows the choice. It goes off once a column is picked and returns
        // at index -1, which happens when the combo is cleared or reset.
        connect(cb, &QComboBox::currentIndexChanged, this, [cb] { MarkRequired(cb, cb->currentIndex() < 0); });
        combos_ << cb;
    }

    cxButton1 = new QPushButton(QStringLiteral("Import"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(gbAssignment);
    lay->addWidget(cxButton1, 0, Qt::AlignRight);

    connect(cxButtonEdit1Button, &QToolButton::clicked, this, &TCSVBuchungenImport::cxButtonEdit1PropertiesButtonClick);
    connect(cxButton1, &QPushButton::clicked, this, &TCSVBuchungenImport::cxButton1Click);
    // Starts with no file, empty combos and the assignment box disabled until a valid header is
    // read.
    FormShow();
}

void TCSVBuchungenImport::showEvent(QShowEvent* event)
{
    // ImportMode is set again on each show, because FormShow runs only from the constructor.
    ApplySkin(this, app_.AktSkinColor);
    app_.ImportMode = true;
    QDialog::showEvent(event);
}

void TCSVBuchungenImport::FormShow()
{
    app_.ImportMode = true;
    cxButtonEdit1->clear();
    lines_ = 0;
    for (QComboBox* cb : combos_)
        cb->clear();
    gbAssignment->setEnabled(false);
}

int TCSVBuchungenImport::LinesCount(const QString& fileName)
{
    // Counts every record including the header row. For a header plus 3 bookings it returns 4,
    // while lines_ would be 3.
    const CsvDocument doc = CsvReader::readFile(fileName);
    return int(doc.records.size());
}

void TCSVBuchungenImport::cxButtonEdit1PropertiesButtonClick()
{
    const auto chosen = app_.ui->OpenFile(QStringLiteral("Öffnen Buchungen"), app_.paths.dataDir(),
                                          QStringLiteral("csv (*.csv);;All files (*)"));
    // A cancelled file choice leaves the previous file and assignment as they were.
    if (!chosen)
        return;
    cxButtonEdit1->setText(*chosen);
    const CsvDocument doc = CsvReader::readFile(*chosen);
    QString error;
    const auto header = CsvBookingLine::readHeader(doc, &error);
    // The combos are emptied before the header check, so a rejected file leaves no columns from
    // the file chosen before.
    for (QComboBox* cb : combos_)
        cb->clear();
    if (!header) {
        gbAssignment->setEnabled(false);
        app_.ui->ShowWarning(error);
        return;
    }
    // The header row is not counted. For example, 11 records give 10 lines, and an empty file is
    // clamped to 0.
    lines_ = std::max(0, int(doc.records.size()) - 1);
    for (QComboBox* cb : combos_) {
        cb->addItems(*header);
        // Index -1 preselects no column, so each role stays marked as required until the user
        // assigns it.
        cb->setCurrentIndex(-1);
    }
    gbAssignment->setEnabled(true);
}

QStringList TCSVBuchungenImport::chosenNames() const
{
    QStringList names;
    for (QComboBox* cb : combos_)
        names << (cb->currentIndex() >= 0 ? cb->currentText() : QString());
    return names;
}

void TCSVBuchungenImport::cxButton1Click()
{
    if (cxButtonEdit1->text().isEmpty()) {
        app_.ui->ShowWarning(QStringLiteral("Please select csv file (button dotted on the right)"));
        return;
    }
    for (QComboBox* cb : combos_)
        if (cb->currentIndex() < 0) {
            app_.ui->ShowWarning(QStringLiteral("You must assign a value to at least the yellow ComboBoxes!"));
            return;
        }

    // The file is read again at every import: it may have changed since it was chosen.
    const CsvDocument doc = CsvReader::readFile(cxButtonEdit1->text());
    QProgressDialog progress(QStringLiteral("Import in progress!"), QStringLiteral("Cancel"), 0,
                             std::max(1, int(doc.records.size()) - 1), this);
    progress.setObjectName(QStringLiteral("ImportProgress"));
    progress.setWindowTitle(QStringLiteral("Import in progress!"));
    progress.setAccessibleName(QStringLiteral("Progress of the import"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);

    CsvBookingImport importer(app_, engine_);
    CsvBookingImport::Options options;
    options.locale = QLocale();
    // The importer's own total replaces the maximum. processEvents lets the Cancel button be
    // clicked, and returning false tells the importer to stop.
    options.progress = [&](int done, int total) {
        progress.setMaximum(std::max(1, total));
        progress.setValue(done);
        if (progressObserver)
            progressObserver(progress, done);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    const CsvBookingImport::Result r = importer.run(doc, chosenNames(), options);
    progress.reset();
    const QString text = CsvBookingImport::summary(r);
    // A plain message appears only for a committed run with every line posted and no messages; 9
    // of 10 posted gives a warning.
    if (r.committed && r.posted == r.lines && r.messages.empty())
        app_.ui->ShowMessage(text);
    else
        app_.ui->ShowWarning(text);
}

void TCSVBuchungenImport::FormClose()
{
    // The guard keeps the cleanup to one run when both closeEvent and done reach it.
    if (closed_)
        return;
    closed_ = true;
    app_.ImportMode = false;
}

void TCSVBuchungenImport::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TCSVBuchungenImport::done(int result)
{
    // Accept, reject and Escape end through done, which hides the dialog without a close event, so
    // the cleanup runs here as well.
    FormClose();
    QDialog::done(result);
}
