/*
 * Runs the report-template dialog as a thin view over a ReportChooser model, which holds the
 * choice, the design file and whether the file controls are enabled. Every user action first
 * copies the line edit's text into model_.DesignFile, lets the model react, then redraws every
 * widget from the model through draw(). A path typed but not yet confirmed is therefore never lost
 * when the model changes state. The constructor runs model_.FormShow() before the first draw, and
 * OK closes the dialog only when the model accepts.
 */
#include "evaluations/ui/RMStdIndDlg.h"

#include "platform/AppContext.h"
#include "platform/ui/Skin.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TRMStdInd::TRMStdInd(AppContext& app, QWidget* parent) : QDialog(parent), app_(app), model_(app)
{
    setObjectName(QStringLiteral("TRMStdInd"));
    setWindowTitle(ReportChooser::caption());

    auto* group = new QGroupBox(QStringLiteral("Template"), this);
    group->setObjectName(QStringLiteral("rgTemplate"));
    rbStandard = new QRadioButton(QStringLiteral("Standard"), group);
    rbStandard->setObjectName(QStringLiteral("rbStandard"));
    rbDesign = new QRadioButton(QStringLiteral("Design"), group);
    rbDesign->setObjectName(QStringLiteral("rbDesign"));
    // The button ids are the model's own index constants, so idClicked hands RadioGroupClick the
    // value it compares ItemIndex against.
    auto* buttons = new QButtonGroup(this);
    buttons->addButton(rbStandard, ReportChooser::Standard);
    buttons->addButton(rbDesign, ReportChooser::Design);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(rbStandard);
    gl->addWidget(rbDesign);

    auto* label = new QLabel(QStringLiteral("Design file"), this);
    eDesignDatei = new QLineEdit(this);
    eDesignDatei->setObjectName(QStringLiteral("eDesignDatei"));
    eDesignDatei->setAccessibleName(QStringLiteral("Design file"));
    label->setBuddy(eDesignDatei);
    bDesignDatei = new QToolButton(this);
    bDesignDatei->setObjectName(QStringLiteral("bDesignDatei"));
    bDesignDatei->setText(QStringLiteral("..."));
    bDesignDatei->setAccessibleName(QStringLiteral("Choose design file"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(eDesignDatei, 1);
    fileRow->addWidget(bDesignDatei);

    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setDefault(true);
    bOK->setAutoDefault(true);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addWidget(label);
    lay->addLayout(fileRow);
    lay->addWidget(bOK, 0, Qt::AlignRight);

    // The text is stored before RadioGroupClick, because draw() afterwards overwrites the edit
    // with model_.DesignFile.
    connect(buttons, &QButtonGroup::idClicked, this, [this](int id) {
        model_.DesignFile = eDesignDatei->text();
        model_.RadioGroupClick(id);
        draw();
    });
    connect(bDesignDatei, &QToolButton::clicked, this, [this] {
        model_.DesignFile = eDesignDatei->text();
        model_.DesignButtonClick();
        draw();
    });
    connect(bOK, &QPushButton::clicked, this, &TRMStdInd::bOKClick);

    // The model sets its initial state before any widget shows it; without this draw() would show
    // the model's defaults.
    model_.FormShow();
    draw();
}

void TRMStdInd::showEvent(QShowEvent* event)
{
    // The skin is applied on every show, so a colour changed since construction is picked up.
    ApplySkin(this, app_.AktSkinColor);
    QDialog::showEvent(event);
}

// The model is the only source of truth: the radio state, the file text and the enabled state are
// all pushed from it, never read back here.
void TRMStdInd::draw()
{
    rbStandard->setChecked(model_.ItemIndex == ReportChooser::Standard);
    rbDesign->setChecked(model_.ItemIndex == ReportChooser::Design);
    eDesignDatei->setText(model_.DesignFile);
    eDesignDatei->setEnabled(model_.DesignFileEnabled);
    bDesignDatei->setEnabled(model_.DesignFileEnabled);
}

// If the model's bOKClick returns false, the dialog stays open and the model's state is left as it
// is.
void TRMStdInd::bOKClick()
{
    model_.DesignFile = eDesignDatei->text();
    if (model_.bOKClick())
        accept();
}
