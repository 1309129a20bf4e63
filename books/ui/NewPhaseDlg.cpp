/*
 * Builds the new-period dialog over a NewPhaseModel and passes values between the two. FormShow
 * lets the model prepare, then copies only its company text into the window. OK, or Enter, writes
 * every field back into the model and lets the model validate and save. It then marks the fields
 * the model reports missing and closes only once the model says it saved. The dialog keeps no
 * values of its own between showings.
 */
#include "books/ui/NewPhaseDlg.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNewPhase::TNewPhase(AppContext& app, NewPhaseModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), app_(app), model_(model)
{
    setObjectName(QStringLiteral("NewPhase"));
    setWindowTitle(QStringLiteral("New period"));

    // The object names matter: cxButton1Click looks up the fields the model reports as missing by
    // these names through findChild.
    cxTextEdit2 = Named(new QLineEdit, "cxTextEdit2");
    cxTextEdit1 = Named(new QLineEdit, "cxTextEdit1");
    cxDateEdit1 = Named(new DateEdit, "cxDateEdit1");
    cxDateEdit2 = Named(new DateEdit, "cxDateEdit2");
    cxDateEdit3 = Named(new DateEdit, "cxDateEdit3");
    auto* fields = new QFormLayout;
    AddFormRow(fields, QStringLiteral("Company *"), cxTextEdit2);
    AddFormRow(fields, QStringLiteral("Description"), cxTextEdit1);
    AddFormRow(fields, QStringLiteral("Phase start *"), cxDateEdit1);
    AddFormRow(fields, QStringLiteral("Phase end *"), cxDateEdit2);
    AddFormRow(fields, QStringLiteral("Opening date *"), cxDateEdit3);

    cxButton1 = Named(new QPushButton(QStringLiteral("OK")), "cxButton1");
    // With auto-default off the button does not become the dialog's default, so Enter reaches
    // keyPressEvent, which runs the same OK path.
    cxButton1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addLayout(buttons);

    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    FormShow();
}

void TNewPhase::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // The model's FormShow runs first, so cxTextEdit2 shows the company text the model has just
    // set.
    model_.FormShow();
    cxTextEdit2->setText(model_.cxTextEdit2);
    // Description and all three dates start empty on every showing; only the company is prefilled.
    cxTextEdit1->clear();
    for (DateEdit* d : {cxDateEdit1, cxDateEdit2, cxDateEdit3})
        d->clear();
    cxTextEdit2->setFocus();
}

void TNewPhase::cxButton1Click()
{
    model_.cxTextEdit2 = cxTextEdit2->text();
    model_.cxTextEdit1 = cxTextEdit1->text();
    model_.cxDateEdit1 = cxDateEdit1->date();
    model_.cxDateEdit2 = cxDateEdit2->date();
    model_.cxDateEdit3 = cxDateEdit3->date();
    // r.missing pairs a widget's object name with whether that field is missing, so each listed
    // field has its mark set or cleared.
    const NewPhaseModel::Result r = model_.cxButton1Click();
    for (const auto& [name, missing] : r.missing)
        MarkRequired(findChild<QWidget*>(name), missing);
    // When the model did not save, the dialog stays open with what was entered.
    if (r.saved)
        accept();
}

void TNewPhase::keyPressEvent(QKeyEvent* event)
{
    // Return and keypad Enter both submit; accepting the event keeps QDialog from handling it too.
    // Every other key, Escape included, goes on to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        cxButton1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowNewPhaseDialog(AppContext& app, NewPhaseModel& model, QWidget* parent)
{
    // The dialog exists only for the modal run; its results travel through the model.
    TNewPhase dlg(app, model, parent);
    app.ui->RunModal(QStringLiteral("TNewPhase"), &dlg);
}
