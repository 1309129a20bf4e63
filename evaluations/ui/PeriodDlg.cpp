/*
 * Builds and runs the modal period dialog shared by the balance sheet, profit statement, balance
 * list and VAT queries. The constructor lays out the controls by kind, FormShow resets them, and
 * their toggles drive modeChanged and outputChanged, which enable the month, quarter, year and
 * design-file controls. On OK, choice() gathers mode, month, quarter and year and hands them to
 * the PeriodQuery, whose answer decides whether the dialog closes. Every cancel path sets the
 * query's ExitDlg. RunPeriodDialog creates the subclass for the kind, shows it modally and returns
 * the flags and design file the caller reads.
 */
#include "evaluations/ui/PeriodDlg.h"

#include "platform/ui/Accessibility.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Skin.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TPeriodQueryDlg::TPeriodQueryDlg(AppContext& app, PeriodKind kind, PeriodQuery::Hooks hooks, QWidget* parent)
    : QDialog(parent), app_(app), query_(app, kind, std::move(hooks))
{
    const PeriodKindInfo& info = query_.info();
    // The object name is the dialog class name from the kind table without its first character.
    setObjectName(info.dialogClass.mid(1));
    setWindowTitle(info.caption);
    setModal(true);
    const bool profit = kind == PeriodKind::Profit;
    const bool vat = kind == PeriodKind::Vat;

    // ---- period mode
    auto* modes = new QGroupBox(QStringLiteral("Time span"));
    modes->setObjectName(QStringLiteral("gbMode"));
    auto* modeLayout = new QVBoxLayout(modes);
    // The profit dialog has no quarter mode: its one checkbox means the whole span when ticked and
    // months when not.
    if (profit) {
        cbEntirePeriod = Named(new QCheckBox(QStringLiteral("Entire booking period")), QStringLiteral("cbEntirePeriod"),
                               QStringLiteral("Entire booking period"));
        modeLayout->addWidget(cbEntirePeriod);
        connect(cbEntirePeriod, &QCheckBox::toggled, this, &TPeriodQueryDlg::modeChanged);
    } else {
        rbWholeSpan = Named(new QRadioButton(QStringLiteral("Whole time span")), QStringLiteral("rbWholeSpan"),
                            QStringLiteral("Whole time span"));
        rbFilterMonths = Named(new QRadioButton(QStringLiteral("Filter months")), QStringLiteral("rbFilterMonths"),
                               QStringLiteral("Filter months"));
        const QString quarters = vat ? QStringLiteral("Filter quartals") : QStringLiteral("Filter quarters");
        rbFilterQuarters = Named(new QRadioButton(quarters), QStringLiteral("rbFilterQuarters"), quarters);
        for (QRadioButton* b : {rbWholeSpan, rbFilterMonths, rbFilterQuarters}) {
            modeLayout->addWidget(b);
            // A switch between radios fires toggled twice, once off for the old button and once on
            // for the new one; reacting only to "on" runs modeChanged once per change.
            connect(b, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    modeChanged();
            });
        }
    }

    // ---- months in two columns, quarters
    rgMonth = Named(new QGroupBox(QStringLiteral("Month")), QStringLiteral("rgMonth"), QStringLiteral("Month"));
    auto* monthGrid = new QGridLayout(rgMonth);
    auto* monthGroup = new QButtonGroup(this);
    for (int i = 0; i < 12; ++i) {
        const QString name = Period::monthNames().at(i);
        rgMonthItems[size_t(i)] = Named(new QRadioButton(name), QStringLiteral("rgMonth") + name, name);
        // Button ids are the month numbers 1 to 12; the exclusive group keeps one month checked.
        monthGroup->addButton(rgMonthItems[size_t(i)], i + 1);
        // Row i % 6, column i / 6 puts January to June in the first column and July to December in
        // the second, e.g. i = 7 lands in row 1, column 1.
        monthGrid->addWidget(rgMonthItems[size_t(i)], i % 6, i / 6);
    }
    rgQuarter = Named(new QGroupBox(QStringLiteral("Quarter")), QStringLiteral("rgQuarter"), QStringLiteral("Quarter"));
    auto* quarterLayout = new QVBoxLayout(rgQuarter);
    auto* quarterGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        const QString text = Period::quarterItems().at(i);
        rgQuarterItems[size_t(i)] = Named(new QRadioButton(text), QStringLiteral("rgQuarter%1").arg(i + 1), text);
        quarterGroup->addButton(rgQuarterItems[size_t(i)], i + 1);
        quarterLayout->addWidget(rgQuarterItems[size_t(i)]);
    }
    // Hidden because the profit dialog cannot choose quarters; the buttons still exist, so
    // FormShow and choice() can use them.
    if (profit)
        rgQuarter->hide();

    cbYear = Named(new QComboBox, QStringLiteral("cbYear"), QStringLiteral("Year"));
    auto* yearLabel = new QLabel(QStringLiteral("Year"));
    yearLabel->setBuddy(cbYear);

    auto* top = new QHBoxLayout;
    top->addWidget(modes);
    top->addWidget(rgMonth);
    top->addWidget(rgQuarter);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(cbYear);
    yearRow->addStretch(1);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(yearRow);

    // ---- output of the balance sheet and the profit statement
    if (kind == PeriodKind::BalanceSheet || profit) {
        rgOutput = Named(new QGroupBox(QStringLiteral("Output")), QStringLiteral("rgOutput"), QStringLiteral("Output"));
        auto* out = new QVBoxLayout(rgOutput);
        rbDesignFile = Named(new QRadioButton(QStringLiteral("Report-Design-File")), QStringLiteral("rgOutputDesignFile"),
                             QStringLiteral("Report-Design-File"));
        rbStandard = Named(new QRadioButton(QStringLiteral("Standard")), QStringLiteral("rgOutputStandard"),
                           QStringLiteral("Standard"));
        out->addWidget(rbDesignFile);
        out->addWidget(rbStandard);
        for (QRadioButton* b : {rbDesignFile, rbStandard})
            connect(b, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    outputChanged();
            });
        beDesignFile = Named(new QLineEdit, QStringLiteral("beDesignFile"), QStringLiteral("Design-File"));
        beDesignFileButton = Named(new QToolButton, QStringLiteral("beDesignFileButton"), QStringLiteral("Choose design file"));
        beDesignFileButton->setText(QStringLiteral("..."));
        connect(beDesignFileButton, &QToolButton::clicked, this, &TPeriodQueryDlg::designFileButtonClick);
        auto* fileLabel = new QLabel(QStringLiteral("Design-File"));
        fileLabel->setBuddy(beDesignFile);
        auto* fileRow = new QHBoxLayout;
        fileRow->addWidget(fileLabel);
        fileRow->addWidget(beDesignFile, 1);
        fileRow->addWidget(beDesignFileButton);
        out->addLayout(fileRow);
        lay->addWidget(rgOutput);
    }
    if (kind == PeriodKind::BalanceSheet) {
        cbBalanceNotZero = Named(new QCheckBox(QStringLiteral("Balance <> 0")), QStringLiteral("cbBalanceNotZero"),
                                 QStringLiteral("Balance <> 0"));
        // Hidden, yet FormShow ticks it and bOKClick passes its state to the query.
        cbBalanceNotZero->hide();
        lay->addWidget(cbBalanceNotZero);
    }

    bOK = Named(new QPushButton(QStringLiteral("OK")), QStringLiteral("bOK"), QStringLiteral("OK"));
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("bCancel"), QStringLiteral("Cancel"));
    // Return and Enter are also taken directly by keyPressEvent.
    bOK->setDefault(true);
    connect(bOK, &QPushButton::clicked, this, &TPeriodQueryDlg::bOKClick);
    connect(bCancel, &QPushButton::clicked, this, &TPeriodQueryDlg::bCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    lay->addLayout(buttons);
}

void TPeriodQueryDlg::FormShow()
{
    // Setting checks below fires the toggle handlers; the flag mutes modeChanged and outputChanged
    // until every control is set, and then both run once at the end.
    settingUp_ = true;
    ApplySkin(this, app_.AktSkinColor);
    query_.FormShow();
    // The profit dialog starts on months with its box unticked; the others start on "Filter
    // months".
    if (cbEntirePeriod)
        cbEntirePeriod->setChecked(false);
    else
        rbFilterMonths->setChecked(true);
    rgMonthItems[0]->setChecked(true);
    rgQuarterItems[0]->setChecked(true);
    cbYear->clear();
    cbYear->addItems(Period::years(app_.AktBuchhaltung, app_.today()));
    // If the default year is not in the list, findText gives -1 and the box shows no year.
    cbYear->setCurrentIndex(cbYear->findText(Period::defaultYear(app_.AktBuchhaltung, app_.today())));
    if (hasOutput()) {
        rbStandard->setChecked(true);
        beDesignFile->clear();
    }
    // Reset for every kind, because outcome() reads these fields even when there is no output
    // group.
    StandardReport = true;
    DesignDatei.clear();
    if (cbBalanceNotZero)
        cbBalanceNotZero->setChecked(true);
    settingUp_ = false;
    modeChanged();
    outputChanged();
}

PeriodChoice TPeriodQueryDlg::choice() const
{
    PeriodChoice c;
    // With no output of radios checked, the mode falls back to Months.
    if (cbEntirePeriod)
        c.mode = cbEntirePeriod->isChecked() ? PeriodMode::WholeSpan : PeriodMode::Months;
    else
        c.mode = rbWholeSpan->isChecked() ? PeriodMode::WholeSpan
                 : rbFilterQuarters->isChecked() ? PeriodMode::Quarters
                                                 : PeriodMode::Months;
    // The loop index is turned into a month number, e.g. the third button (i = 2) gives month 3;
    // the quarter loop below works the same way.
    for (int i = 0; i < 12; ++i)
        if (rgMonthItems[size_t(i)]->isChecked())
            c.month = i + 1;
    for (int i = 0; i < 4; ++i)
        if (rgQuarterItems[size_t(i)]->isChecked())
            c.quarter = i + 1;
    c.year = cbYear->currentText();
    return c;
}

void TPeriodQueryDlg::modeChanged()
{
    if (settingUp_)
        return;
    // Only the group belonging to the mode is enabled, and the year is locked for the whole span.
    const PeriodMode mode = choice().mode;
    rgMonth->setEnabled(mode == PeriodMode::Months);
    rgQuarter->setEnabled(mode == PeriodMode::Quarters);
    cbYear->setEnabled(mode != PeriodMode::WholeSpan);
    // The balance sheet's output goes back to the standard report with every change of mode.
    if (query_.kind() == PeriodKind::BalanceSheet && hasOutput() && !rbStandard->isChecked())
        rbStandard->setChecked(true);
}

void TPeriodQueryDlg::outputChanged()
{
    // For kinds without output, rbDesignFile and the other output controls are null, so returning
    // early here is required.
    if (settingUp_ || !hasOutput())
        return;
    const bool design = rbDesignFile->isChecked();
    beDesignFile->setEnabled(design);
    beDesignFileButton->setEnabled(design);
    // Any change of output drops the file chosen earlier, so a design file has to be picked again
    // after switching.
    DesignDatei.clear();
    StandardReport = !design;
    if (query_.kind() == PeriodKind::BalanceSheet)
        beDesignFile->clear();
}

void TPeriodQueryDlg::designFileButtonClick()
{
    // OpenFile gives no value when the user cancels; the field then keeps its earlier text.
    if (std::optional<QString> file = app_.ui->OpenFile(QStringLiteral("Report Datei öffnen"), app_.StartDir,
                                                        QStringLiteral("Report (*.fr3)"))) {
        QString f = *file;
        // A name without a suffix gets ".fr3", e.g. "report" becomes "report.fr3", while
        // "report.txt" is kept as it is.
        if (!f.isEmpty() && QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".fr3");
        beDesignFile->setText(f);
    }
    // Taken whether or not a file was chosen.
    DesignDatei = beDesignFile->text();
}

void TPeriodQueryDlg::bOKClick()
{
    const PeriodChoice c = choice();
    // The cast succeeds only for the VAT dialog, which keeps the chosen names; value() yields an
    // empty string for an index out of range.
    if (auto* vat = qobject_cast<TMQry*>(this)) {
        vat->AktJahr = c.year;
        vat->AktMonat = Period::monthNames().value(c.month - 1);
        vat->AktQuartal = Period::quarterItems().value(c.quarter - 1);
    }
    // Only the balance sheet has the checkbox; for the other kinds cbBalanceNotZero is null.
    if (query_.kind() == PeriodKind::BalanceSheet)
        query_.BalanceNotZero = cbBalanceNotZero->isChecked();
    bool done = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // If the query throws, the wait cursor is restored before rethrowing, so it does not stay on.
    try {
        done = query_.bOKClick(c);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // When the query reports not done, the dialog stays open for another try.
    if (done)
        accept();
}

void TPeriodQueryDlg::bCancelClick() { reject(); }

void TPeriodQueryDlg::reject()
{
    // Escape, the title bar and Cancel end the same way: no completed query.
    query_.ExitDlg = true;
    QDialog::reject();
}

void TPeriodQueryDlg::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter always run OK here, whichever control has focus, instead of QDialog's
    // default-button handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

PeriodDialogResult RunPeriodDialog(AppContext& app, PeriodKind kind, PeriodQuery::Hooks hooks, QWidget* parent)
{
    std::unique_ptr<TPeriodQueryDlg> dlg;
    switch (kind) {
    case PeriodKind::BalanceSheet: dlg = std::make_unique<TBilanzQuery>(app, std::move(hooks), parent); break;
    case PeriodKind::Profit: {
        auto er = std::make_unique<TERQuery>(app, std::move(hooks), parent);
        // The profit kind is the profit statement, so BWA is cleared before showing.
        er->BWA = false;
        dlg = std::move(er);
        break;
    }
    case PeriodKind::BalanceList: dlg = std::make_unique<TSaldenQuery>(app, std::move(hooks), parent); break;
    case PeriodKind::Vat: dlg = std::make_unique<TMQry>(app, std::move(hooks), parent); break;
    }
    // FormShow runs before the modal loop; outcome() is read after it, before the dialog is
    // destroyed on return.
    dlg->FormShow();
    app.ui->RunModal(InfoOf(kind).dialogClass, dlg.get());
    return dlg->outcome();
}
