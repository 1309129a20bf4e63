/*
 * The dialog is a view over form_, a SplitBooking built on the entry of the standard entry window.
 * Widget edits reach form_ through the lambdas connected here, or through take() before an insert.
 * form_ actions such as rgSplitClick, selectKonto1, selectKonton, bInsertClick, FormShow and
 * FormClose change its state, and draw() then copies that state back into the widgets with their
 * signals blocked. The callbacks Save, PostBatch, CloseStandardWindow and CloseDialog let the form
 * drive the entry window and close this dialog. closeDue_ makes FormClose run once for each time
 * the dialog is shown, and drawing_ keeps draw's own combo changes from feeding back into the
 * form.
 */
#include "posting/ui/SplitBooking.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"
#include "posting/ui/BuchungStapelEasyDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The label's buddy gets the label's mnemonic, and the widget's accessible name is set to the same
// caption.
QLabel* buddy(const QString& caption, QWidget* w, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setBuddy(w);
    w->setAccessibleName(caption);
    return l;
}

// The items are rebuilt only when the picker's revision differs from the one last seen for this
// combo. For example, a seen value of -1 always forces a rebuild. The selected index is set every
// time, with the combo's signals blocked.
void fill(AccountCombo* combo, const AccountPicker& picker, int& seen)
{
    const QSignalBlocker b(combo);
    if (seen != picker.revision) {
        seen = picker.revision;
        combo->clearItems();
        for (const auto& item : picker.items())
            combo->addAccount(item.object);
    }
    combo->setCurrentIndex(picker.itemIndex);
}

// The editor is written only when it differs from the field. If the field is empty and the editor
// shows 12.00, the editor is cleared. If both hold 12.00, the editor is left untouched.
void setMoney(MoneyEdit* edit, const MoneyField& f)
{
    const QSignalBlocker b(edit);
    if (f.empty) {
        if (!edit->isEmpty())
            edit->clearValue();
    } else if (edit->isEmpty() || edit->value() != f.value) {
        edit->setValue(f.value);
    }
}
}  // namespace

// form_ is built on easy.entry(), so the form works on the entry of the window it was opened over.
TSplitBuchung::TSplitBuchung(AppContext& app, TBookingStapelEasy& easy, QWidget* parent)
    : QDialog(parent), app_(app), easy_(easy), form_(app, easy.entry())
{
    setObjectName(QStringLiteral("SplitBuchung"));
    setWindowTitle(QStringLiteral("Composed transactions entry"));
    setAccessibleName(QStringLiteral("Composed transactions entry"));
    setModal(true);

    cxDateEdit1 = Named(new DateEdit(this), QStringLiteral("cxDateEdit1"));
    eBeleg_Nr = Named(new QLineEdit(this), QStringLiteral("eBeleg_Nr"));
    eBasisBetrag = Named(new MoneyEdit(this), QStringLiteral("eBasisBetrag"));
    rgSplit = Named(new QGroupBox(QStringLiteral("Splitted accounts"), this), QStringLiteral("rgSplit"));
    rgSplit->setAccessibleName(rgSplit->title());
    rbDebit = Named(new QRadioButton(QStringLiteral("Debit"), rgSplit), QStringLiteral("rbDebit"));
    rbCredit = Named(new QRadioButton(QStringLiteral("Credit"), rgSplit), QStringLiteral("rbCredit"));
    cbKonto_1 = Named(new AccountCombo(this), QStringLiteral("cbKonto_1"));
    cbStammtext = Named(new AccountCombo(this), QStringLiteral("cbStammtext"));
    gManVerteilung = Named(new QGroupBox(this), QStringLiteral("gManVerteilung"));
    cbKonto_n = Named(new AccountCombo(gManVerteilung), QStringLiteral("cbKonto_n"));
    ceBetrag = Named(new MoneyEdit(gManVerteilung), QStringLiteral("ceBetrag"));
    bInsert = Named(new QPushButton(QStringLiteral("Insert"), gManVerteilung), QStringLiteral("bInsert"));
    ceAktuellerBetrag = Named(new MoneyEdit(this), QStringLiteral("ceAktuellerBetrag"));
    ceAktuellerBetrag->setReadOnlyLook(true);
    cxListView = Named(new QTreeWidget(this), QStringLiteral("cxListView"));
    cxListView->setAccessibleName(QStringLiteral("Distribution lines"));
    cxListView->setHeaderLabels({QStringLiteral("Distribution account"), QStringLiteral("Amount")});
    cxListView->setRootIsDecorated(false);
    cxListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    bClose = Named(new QPushButton(QStringLiteral("Close"), this), QStringLiteral("bClose"));
    // Neither button is auto-default, so Enter reaches keyPressEvent and inserts a line instead of
    // pressing Close.
    for (QPushButton* b : {bInsert, bClose})
        b->setAutoDefault(false);
    // The combos stay unsorted, so a combo index equals the picker's item index used by
    // setCurrentIndex and passed on by currentChanged.
    for (AccountCombo* c : {cbKonto_1, cbKonto_n, cbStammtext}) {
        c->setSorted(false);
        c->setMinimumWidth(280);
    }
    // The text combo also takes typed text, not only the listed items.
    cbStammtext->setFreeText(true);
    cbStammtext->lineEdit()->setAccessibleName(QStringLiteral("Text"));

    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(buddy(QStringLiteral("Date *"), cxDateEdit1, this), r, 0);
    grid->addWidget(cxDateEdit1, r, 1, Qt::AlignLeft);
    grid->addWidget(buddy(QStringLiteral("Document no *"), eBeleg_Nr, this), r, 2);
    grid->addWidget(eBeleg_Nr, r, 3);
    ++r;
    grid->addWidget(buddy(QStringLiteral("Total *"), eBasisBetrag, this), r, 0);
    grid->addWidget(eBasisBetrag, r, 1, Qt::AlignLeft);
    auto* sides = new QHBoxLayout(rgSplit);
    sides->addWidget(rbDebit);
    sides->addWidget(rbCredit);
    grid->addWidget(rgSplit, r, 2, 1, 2);
    ++r;
    l1_Konto = buddy(QStringLiteral("Debit account nr *"), cbKonto_1, this);
    l1_Konto->setObjectName(QStringLiteral("l1_Konto"));
    grid->addWidget(l1_Konto, r, 0);
    grid->addWidget(cbKonto_1, r, 1, 1, 3);
    ++r;
    grid->addWidget(buddy(QStringLiteral("Text"), cbStammtext, this), r, 0);
    grid->addWidget(cbStammtext, r, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    main->addLayout(grid);

    auto* dist = new QGridLayout(gManVerteilung);
    dist->addWidget(buddy(QStringLiteral("Distribution account"), cbKonto_n, gManVerteilung), 0, 0);
    dist->addWidget(cbKonto_n, 0, 1, 1, 3);
    dist->addWidget(buddy(QStringLiteral("Amount"), ceBetrag, gManVerteilung), 1, 0);
    dist->addWidget(ceBetrag, 1, 1, Qt::AlignLeft);
    dist->addWidget(bInsert, 1, 3, Qt::AlignRight);
    dist->setColumnStretch(2, 1);
    main->addWidget(gManVerteilung);

    auto* sum = new QHBoxLayout;
    sum->addStretch(1);
    sum->addWidget(buddy(QStringLiteral("Distributed"), ceAktuellerBetrag, this));
    sum->addWidget(ceAktuellerBetrag);
    main->addLayout(sum);
    main->addWidget(cxListView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bClose);
    main->addLayout(buttons);
    cxListView->setMinimumHeight(150);

    // These plain field edits update form_ without a redraw; the form reads them at its next
    // action.
    connect(cxDateEdit1, &DateEdit::dateChanged, this, [this](const QDate& d) { form_.cxDateEdit1.date = d; });
    connect(eBeleg_Nr, &QLineEdit::textChanged, this, [this](const QString& t) { form_.eBeleg_Nr.text = t; });
    connect(cbStammtext, &QComboBox::currentTextChanged, this, [this](const QString& t) { form_.cbStammtext.editText = t; });
    // An empty editor becomes an empty MoneyField rather than an amount of zero.
    connect(ceBetrag, &MoneyEdit::valueChanged, this, [this](Money m) {
        if (ceBetrag->isEmpty())
            form_.ceBetrag = MoneyField{Money(), true};
        else
            form_.ceBetrag.set(m);
    });
    // The current text is written again before eBeleg_NrExit, so the exit handler always sees what
    // the field shows.
    connect(eBeleg_Nr, &QLineEdit::editingFinished, this, [this] {
        form_.eBeleg_Nr.text = eBeleg_Nr->text();
        form_.eBeleg_NrExit();
    });
    connect(eBasisBetrag, &MoneyEdit::valueChanged, this, [this](Money m) { form_.eBasisBetrag.set(m); });
    // The side index is 0 for debit and 1 for credit. The redraw then takes the account label and
    // the group title from the form.
    connect(rbDebit, &QRadioButton::clicked, this, [this] {
        form_.rgSplitClick(0);
        draw();
    });
    connect(rbCredit, &QRadioButton::clicked, this, [this] {
        form_.rgSplitClick(1);
        draw();
    });
    // Changes raised while draw() fills or selects the combos are ignored.
    connect(cbKonto_1, &AccountCombo::currentChanged, this, [this](int i) {
        if (drawing_)
            return;
        form_.selectKonto1(i);
        draw();
    });
    connect(cbKonto_n, &AccountCombo::currentChanged, this, [this](int i) {
        if (drawing_)
            return;
        form_.selectKonton(i);
        draw();
    });
    connect(bInsert, &QPushButton::clicked, this, &TSplitBuchung::bInsertClick);
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);

    // Saving goes through the entry window's OK handler, and its result is returned to the form.
    form_.Save = [this] { return easy_.OKBtnClick(); };
    // Completing the booking only adds bookings: the balances follow the rows it wrote.
    form_.PostBatch = [this] { easy_.bBookingOutClick(true); };
    form_.CloseStandardWindow = [this] { easy_.close(); };
    // Closing from the form goes through done(), so FormClose still runs once.
    form_.CloseDialog = [this] { done(QDialog::Accepted); };
    resize(640, 520);
}

// closeDue_ is set before the run. If the run ends without done() having cleared it, or the dialog
// is still visible, done(Rejected) runs the close protocol and hides the dialog.
void TSplitBuchung::ShowModal()
{
    closeDue_ = true;
    app_.ui->RunModal(QStringLiteral("TSplitBuchung"), this);
    // However the modal run ended, the close protocol has run once.
    if (closeDue_ || isVisible())
        done(QDialog::Rejected);
}

// Every editor is copied into form_, so the form's insert sees what the widgets show even where no
// change signal reached it. An empty money editor becomes an empty field.
void TSplitBuchung::take()
{
    form_.cxDateEdit1.date = cxDateEdit1->date();
    form_.eBeleg_Nr.text = eBeleg_Nr->text();
    if (eBasisBetrag->isEmpty())
        form_.eBasisBetrag = MoneyField{Money(), true};
    else
        form_.eBasisBetrag.set(eBasisBetrag->value());
    if (ceBetrag->isEmpty())
        form_.ceBetrag = MoneyField{Money(), true};
    else
        form_.ceBetrag.set(ceBetrag->value());
    form_.cbStammtext.editText = cbStammtext->text();
}

void TSplitBuchung::draw()
{
    // The flag spans the whole redraw, including the combo fills that follow the blocked block.
    drawing_ = true;
    {
        const QSignalBlocker b1(cxDateEdit1), b2(eBeleg_Nr), b3(rbDebit), b4(rbCredit);
        if (cxDateEdit1->date() != form_.cxDateEdit1.date)
            cxDateEdit1->setDate(form_.cxDateEdit1.date);
        if (eBeleg_Nr->text() != form_.eBeleg_Nr.text)
            eBeleg_Nr->setText(form_.eBeleg_Nr.text);
        // Only the side values 0 and 1 check a button; rgSplitReadOnly disables the whole group.
        rbDebit->setChecked(form_.rgSplit == 0);
        rbCredit->setChecked(form_.rgSplit == 1);
        rgSplit->setEnabled(!form_.rgSplitReadOnly);
    }
    setMoney(eBasisBetrag, form_.eBasisBetrag);
    setMoney(ceBetrag, form_.ceBetrag);
    setMoney(ceAktuellerBetrag, form_.ceAktuellerBetrag);
    fill(cbKonto_1, form_.cbKonto_1, seen1_);
    fill(cbKonto_n, form_.cbKonto_n, seenN_);
    // The text items are rebuilt only when their count differs from the form's.
    if (cbStammtext->count() != form_.cbStammtext.count()) {
        const QSignalBlocker b(cbStammtext);
        cbStammtext->clearItems();
        for (const auto& item : form_.cbStammtext.items())
            cbStammtext->addItem(item.text);
    }
    if (cbStammtext->text() != form_.cbStammtext.text()) {
        const QSignalBlocker b(cbStammtext);
        cbStammtext->setText(form_.cbStammtext.text());
    }
    l1_Konto->setText(form_.l1_Konto());
    cbKonto_1->setAccessibleName(form_.l1_Konto());
    gManVerteilung->setTitle(form_.gManVerteilung());
    gManVerteilung->setAccessibleName(form_.gManVerteilung());
    // Required markers are matched by object name against requiredMissing, which is why every
    // widget here is given a name.
    for (QWidget* w : std::initializer_list<QWidget*>{cxDateEdit1, eBeleg_Nr, cbKonto_1, cbKonto_n, eBasisBetrag})
        MarkRequired(w, form_.requiredMissing.contains(w->objectName()));
    // The lines are rebuilt only when their count changes, for example after an insert adds a
    // third line while two are shown.
    if (cxListView->topLevelItemCount() != int(form_.cxListView.size())) {
        cxListView->clear();
        for (const SplitBooking::Line& l : form_.cxListView)
            cxListView->addTopLevelItem(new QTreeWidgetItem(QStringList{l.account, l.amount}));
    }
    // focusRequest names a child widget by its object name and is used once. It is cleared even
    // when no widget has that name.
    if (!form_.focusRequest.isEmpty()) {
        if (QWidget* w = findChild<QWidget*>(form_.focusRequest))
            w->setFocus(Qt::OtherFocusReason);
        form_.focusRequest.clear();
    }
    drawing_ = false;
}

void TSplitBuchung::bInsertClick()
{
    // When RefuseUnreadAmounts returns true, nothing is taken and no line is inserted.
    if (RefuseUnreadAmounts(this, *app_.ui))
        return;
    take();
    form_.bInsertClick();
    // If the form's insert closed the dialog through CloseDialog, done() has cleared closeDue_ and
    // hidden the dialog, so no redraw follows.
    if (isVisible() || closeDue_)
        draw();
}

void TSplitBuchung::showEvent(QShowEvent* event)
{
    ApplySkin(this, app_.AktSkinColor);
    // Each show arms the close protocol again and lets the form prepare itself before the first
    // draw.
    closeDue_ = true;
    form_.FormShow();
    // The stored cache revision does not tell a list refilled with the same count.
    seen1_ = seenN_ = -1;
    draw();
    QDialog::showEvent(event);
}

void TSplitBuchung::done(int result)
{
    // FormClose runs only on the first done() of a showing, and draw() shows its result. Later
    // calls go straight to QDialog::done.
    if (closeDue_) {
        closeDue_ = false;
        form_.FormClose();
        draw();
    }
    QDialog::done(result);
}

void TSplitBuchung::keyPressEvent(QKeyEvent* event)
{
    // Return and keypad Enter both insert a line. Other keys, Escape among them, go to QDialog,
    // whose reject ends in done().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bInsertClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
