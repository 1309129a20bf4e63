/*
 * This dialog is the view over a KostenBuchungsErfassung form object, which holds the
 * distribution's state and rules. Each action copies the widgets into form_ with take(), lets
 * form_ act, and redraws everything from form_ with draw(). It then closes if form_ asked for
 * that. draw() also reloads the saved lines of the shown cost booking from
 * KOSTENBUCHUNG_POSITIONEN. OpenCostDistribution runs the dialog modally for one entry, and the
 * closeDue_ flag makes form_.FormClose run once per opening, however the dialog closes.
 */
#include "posting/ui/KostenBuchungsErfassungDlg.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Formats.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"
#include "platform/ui/SqlTableModel.h"
#include "platform/ui/WindowFit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Creates the caption label, makes it w's buddy and gives w the same caption as its accessible
// name.
QLabel* buddy(const QString& caption, QWidget* w, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setBuddy(w);
    w->setAccessibleName(caption);
    return l;
}

void fill(AccountCombo* combo, const auto& picker)
{
    // Signals are blocked while the items are replaced, so clearing and refilling the combo do not
    // report index changes as user choices.
    const QSignalBlocker b(combo);
    combo->clearItems();
    for (const auto& item : picker.items())
        combo->addItem(item.text);
    // The index is used as it stands, so the combo's item order must match picker.items().
    combo->setCurrentIndex(picker.itemIndex);
}
}  // namespace

TKostenBuchungsErfassung::TKostenBuchungsErfassung(AppContext& app, QWidget* parent)
    : QDialog(parent), app_(app), form_(app)
{
    setObjectName(QStringLiteral("KostenBuchungsErfassung"));
    setWindowTitle(QStringLiteral("Booking entry costs"));
    setAccessibleName(QStringLiteral("Booking entry costs"));

    cbKostenArt = Named(new AccountCombo(this), QStringLiteral("cbKostenArt"));
    // The combo is left unsorted so that combo index i is picker item i; take() writes
    // currentIndex straight into itemIndex.
    cbKostenArt->setSorted(false);
    cxDateEdit1 = Named(new DateEdit(this), QStringLiteral("cxDateEdit1"));
    eBelegNr = Named(new QLineEdit(this), QStringLiteral("eBelegNr"));
    ceGesamtBetrag = Named(new MoneyEdit(this), QStringLiteral("ceGesamtBetrag"));
    cbKostenStelle = Named(new AccountCombo(this), QStringLiteral("cbKostenStelle"));
    cbKostenStelle->setSorted(false);
    cbKostenTraeger = Named(new AccountCombo(this), QStringLiteral("cbKostenTraeger"));
    cbKostenTraeger->setSorted(false);
    ceBetrag = Named(new MoneyEdit(this), QStringLiteral("ceBetrag"));
    bInsert = Named(new QPushButton(QStringLiteral("Insert"), this), QStringLiteral("bInsert"));
    cxGrid1 = Named(new DataGrid(this), QStringLiteral("cxGrid1"));
    NameGrid(cxGrid1, QStringLiteral("Cost lines"));
    bNavDelete = Named(new QPushButton(QStringLiteral("Delete line"), this), QStringLiteral("bNavDelete"));
    lRunning = Named(new QLabel(this), QStringLiteral("lRunning"));
    bSave = Named(new QPushButton(QStringLiteral("Save"), this), QStringLiteral("bSave"));
    bCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("bCancel"));
    for (QPushButton* b : {bInsert, bNavDelete, bSave, bCancel})
        b->setAutoDefault(false);
    cbKostenArt->setMinimumWidth(260);
    cbKostenStelle->setMinimumWidth(260);

    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(buddy(QStringLiteral("Cost type"), cbKostenArt, this), r, 0);
    grid->addWidget(cbKostenArt, r, 1);
    grid->addWidget(buddy(QStringLiteral("Date"), cxDateEdit1, this), r, 2);
    grid->addWidget(cxDateEdit1, r, 3);
    ++r;
    grid->addWidget(buddy(QStringLiteral("Document no"), eBelegNr, this), r, 0);
    grid->addWidget(eBelegNr, r, 1);
    grid->addWidget(buddy(QStringLiteral("Total amount"), ceGesamtBetrag, this), r, 2);
    grid->addWidget(ceGesamtBetrag, r, 3);
    ++r;
    grid->addWidget(buddy(QStringLiteral("Cost center"), cbKostenStelle, this), r, 0);
    grid->addWidget(cbKostenStelle, r, 1);
    grid->addWidget(buddy(QStringLiteral("Amount"), ceBetrag, this), r, 2);
    grid->addWidget(ceBetrag, r, 3);
    ++r;
    // Lines carry no cost unit here: the combo stays, hidden with its label.
    QLabel* traegerLabel = buddy(QStringLiteral("Cost unit"), cbKostenTraeger, this);
    grid->addWidget(traegerLabel, r, 0);
    grid->addWidget(cbKostenTraeger, r, 1);
    traegerLabel->hide();
    cbKostenTraeger->hide();
    grid->addWidget(bInsert, r, 3);
    main->addLayout(grid);
    main->addWidget(cxGrid1, 1);
    auto* nav = new QHBoxLayout;
    nav->addWidget(bNavDelete);
    nav->addStretch(1);
    nav->addWidget(lRunning);
    main->addLayout(nav);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bSave);
    buttons->addWidget(bCancel);
    main->addLayout(buttons);

    lines_ = new SqlTableModel(this);
    lines_->setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
    lines_->setCaption(QStringLiteral("KostenStelle_Nr"), QStringLiteral("COST CENTER NO"));
    lines_->setCaption(QStringLiteral("KOSTENSTELLE"), QStringLiteral("COST CENTER"));
    lines_->setCaption(QStringLiteral("KostenTraeger_Nr"), QStringLiteral("COST UNIT NO"));
    lines_->setCaption(QStringLiteral("KOSTENTRAEGER"), QStringLiteral("COST UNIT"));
    lines_->setCaption(QStringLiteral("Betrag"), QStringLiteral("AMOUNT"));
    cxGrid1->setSourceModel(lines_);
    cxGrid1->setFooterSum(QStringLiteral("Betrag"), true);
    cxGrid1->setMinimumHeight(140);

    connect(bInsert, &QPushButton::clicked, this, &TKostenBuchungsErfassung::bInsertClick);
    connect(bSave, &QPushButton::clicked, this, &TKostenBuchungsErfassung::bSaveClick);
    connect(bCancel, &QPushButton::clicked, this, &TKostenBuchungsErfassung::bCancelClick);
    connect(bNavDelete, &QPushButton::clicked, this, &TKostenBuchungsErfassung::bNavDeleteClick);
    // The running label follows the total as it is typed, even before any line exists.
    connect(ceGesamtBetrag, &MoneyEdit::valueChanged, this, [this] { showRunning(); });
    resize(720, 420);
}

void TKostenBuchungsErfassung::Init()
{
    form_.Init();
    draw();
}

CostOutcome TKostenBuchungsErfassung::OpenCostDistribution(BatchEntry& entry, const KontoPtr& account, bool debitSide)
{
    form_.prepare(entry, account, debitSide);
    draw();
    // The flag is armed before the modal run (showEvent arms it again), so the first done() runs
    // FormClose.
    closeDue_ = true;
    app_.ui->RunModal(QStringLiteral("TKostenBuchungsErfassung"), this);
    // However the modal run ended, the close protocol has run once.
    if (closeDue_ || isVisible())
        done(QDialog::Rejected);
    // The outcome is read after the close protocol has run, so it includes whatever FormClose set.
    return form_.outcome();
}

void TKostenBuchungsErfassung::take()
{
    form_.cbKostenArt.itemIndex = cbKostenArt->currentIndex();
    form_.cxDateEdit1.date = cxDateEdit1->date();
    form_.eBelegNr.text = eBelegNr->text();
    form_.ceGesamtBetrag.set(ceGesamtBetrag->value());
    form_.cbKostenStelle.itemIndex = cbKostenStelle->currentIndex();
    form_.cbKostenTraeger.itemIndex = cbKostenTraeger->currentIndex();
    // A blank amount field is stored with its empty flag set. draw() reads this flag back and
    // leaves the field blank instead of showing zero.
    if (ceBetrag->isEmpty())
        form_.ceBetrag = MoneyField{Money(), true};
    else
        form_.ceBetrag.set(ceBetrag->value());
}

void TKostenBuchungsErfassung::draw()
{
    fill(cbKostenArt, form_.cbKostenArt);
    fill(cbKostenStelle, form_.cbKostenStelle);
    fill(cbKostenTraeger, form_.cbKostenTraeger);
    cxDateEdit1->setDate(form_.cxDateEdit1.date);
    eBelegNr->setText(form_.eBelegNr.text);
    ceGesamtBetrag->setValue(form_.ceGesamtBetrag.value);
    // The total can be edited only when form_ allows it.
    ceGesamtBetrag->setEnabled(form_.ceGesamtBetrag.enabled);
    if (form_.ceBetrag.empty)
        ceBetrag->clearValue();
    else
        ceBetrag->setValue(form_.ceBetrag.value);
    bInsert->setEnabled(form_.InsertEnabled);
    // The cost centre is marked as required while form_ reports it missing; done() clears the
    // mark.
    MarkRequired(cbKostenStelle, form_.KostenStelleMissing);
    showRunning();
    if (app_.UniDBConnection1.isOpen()) {
        Query q(app_.UniDBConnection1,
                QStringLiteral("SELECT ID, KostenStelle_Nr, KOSTENSTELLE, KostenTraeger_Nr, KOSTENTRAEGER, Betrag "
                               "FROM KOSTENBUCHUNG_POSITIONEN WHERE KBUCHUNG_NR = :K ORDER BY ID"));
        // The lines of the booking that form_ currently shows are loaded in ID order.
        q.bind(QStringLiteral("K"), form_.shownKBuchung_Nr());
        lines_->load(q);
        // The ID column is loaded but hidden, because bNavDeleteClick reads it from the focused
        // row.
        cxGrid1->setColumnVisible(QStringLiteral("ID"), false);
    }
    if (!form_.focusRequest.isEmpty()) {
        // focusRequest is the object name of a child widget, as set by Named. It is cleared
        // whether or not a widget matched, so each request applies only once.
        if (QWidget* w = findChild<QWidget*>(form_.focusRequest))
            w->setFocus(Qt::OtherFocusReason);
        form_.focusRequest.clear();
    }
}

void TKostenBuchungsErfassung::showRunning()
{
    // Until the first line fixes the target, the lines are measured against the
    // total the dialog shows: the entry's net amount.
    const Money target = form_.shownKBuchung_Nr() == 0 ? ceGesamtBetrag->value().roundedToCents() : form_.target();
    lRunning->setText(QStringLiteral("Distributed %1 of %2").arg(FormatMoney(form_.runningTotal()), FormatMoney(target)));
}

void TKostenBuchungsErfassung::closeWhenAsked()
{
    // The request is consumed here, so a later click does not close the dialog again. The result
    // is Accepted only when KBuchung_OK is set.
    if (form_.closeRequested) {
        form_.closeRequested = false;
        done(form_.KBuchung_OK ? QDialog::Accepted : QDialog::Rejected);
    }
}

void TKostenBuchungsErfassung::bInsertClick()
{
    // If RefuseUnreadAmounts refuses, the method returns before take(), so form_ is left
    // untouched.
    if (RefuseUnreadAmounts(this, *app_.ui))
        return;
    take();
    form_.InsertClick();
    draw();
    // The dialog closes last, after draw() has already shown the final state.
    closeWhenAsked();
}

void TKostenBuchungsErfassung::bSaveClick()
{
    if (RefuseUnreadAmounts(this, *app_.ui))
        return;
    take();
    form_.SaveClick();
    draw();
    // Unlike Insert, Save closes the dialog itself, and only on success; otherwise the dialog
    // stays open showing draw()'s marks.
    if (form_.KBuchung_OK)
        done(QDialog::Accepted);
}

void TKostenBuchungsErfassung::bCancelClick()
{
    // There is no take() here, so the current field contents are ignored; form_ decides whether
    // the dialog closes.
    form_.CancelClick();
    closeWhenAsked();
}

void TKostenBuchungsErfassung::bNavDeleteClick()
{
    // If no line in the grid has focus, nothing is deleted.
    if (!cxGrid1->hasCurrentRow())
        return;
    form_.DeleteLine(cxGrid1->currentValue(QStringLiteral("ID")).toInt());
    draw();
}

void TKostenBuchungsErfassung::showEvent(QShowEvent* event)
{
    ApplySkin(this, app_.AktSkinColor);
    // The flag is re-armed on each showing, so each showing gets exactly one FormClose.
    closeDue_ = true;
    draw();
    QDialog::showEvent(event);
}

void TKostenBuchungsErfassung::done(int result)
{
    // Escape, the title bar, Cancel and the automatic close all end here.
    if (closeDue_) {
        // The flag is cleared before FormClose, so any further done() in this opening skips the
        // protocol.
        closeDue_ = false;
        form_.FormClose();
        // The required mark is removed, so the next opening starts unmarked.
        MarkRequired(cbKostenStelle, false);
    }
    QDialog::done(result);
}

void TKostenBuchungsErfassung::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter insert the current line and are not passed on to QDialog's own key
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bInsertClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
