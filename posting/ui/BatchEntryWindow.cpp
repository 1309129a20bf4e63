/*
 * Builds the widget window for a BatchEntry model, in its standard or advanced variant, and keeps
 * the two in step. refresh copies the model into the widgets under syncing_, and the handlers set
 * up in bindModel write user changes back only while syncing_ is off, so a refresh never feeds
 * back into the model. An event filter on every child turns focus loss and keys into the model's
 * exit handlers and shortcuts. Calls that may throw DbError run through runGuarded. The batch grid
 * shows the CBuchung table through SplitColumnStyle and reloads on batchChanged.
 */
#include "posting/ui/BatchEntryWindow.h"

#include "mainwindow/MainWindowState.h"
#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "platform/Ui.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"
#include "platform/ui/SqlTableModel.h"
#include "platform/ui/WindowFit.h"
#include "posting/BuchungsErfassung.h"
#include "posting/RecurringBookings.h"
#include "posting/ui/BatchPostingRun.h"
#include "posting/ui/RBuchungDlg.h"
#include "posting/ui/RecurringDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <type_traits>

// Cells of the SPLIT column of composed lines get the window's highlight.
class SplitColumnStyle : public QIdentityProxyModel {
public:
    SplitColumnStyle(QColor colour, QObject* parent) : QIdentityProxyModel(parent), colour_(colour) {}

    // Only the background of cells in a column named Split, in any letter case, whose raw value is
    // 1 changes. Every other role and cell passes through from the source model.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.isValid() &&
            index.data(GridRole::ColumnName).toString().compare(QLatin1String("Split"), Qt::CaseInsensitive) == 0 &&
            index.data(GridRole::Raw).toLongLong() == 1)
            return colour_;
        return QIdentityProxyModel::data(index, role);
    }

private:
    QColor colour_;
};

namespace {
// The main window's styles the two windows borrow for composed lines.
const QColor kStandardSplitStyle(255, 244, 191);  // cxStyle3
const QColor kAdvancedSplitStyle(208, 253, 200);  // cxStyle10

QLabel* buddyLabel(const QString& caption, QWidget* buddy, QWidget* parent)
{
    // One caption serves both as the visible label and as the buddy's accessible name, so the two
    // cannot drift apart.
    auto* l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    buddy->setAccessibleName(caption);
    return l;
}

template <class Picker>
void reloadItems(AccountCombo* combo, const Picker& list, int& seen)
{
    // seen is the caller's remembered revision, one per combo. When the list has not changed since
    // the last refresh, the combo keeps its items and nothing is rebuilt.
    if (seen == list.revision)
        return;
    seen = list.revision;
    // Account pickers are handed to the combo by pointer into the model's storage. Text pickers
    // are copied into the combo item by item.
    if constexpr (std::is_same_v<Picker, AccountPicker>) {
        // The accounts stay in the entry's list, or in the list of the cache's
        // accounts that it shows; the combo reads them from there.
        if (list.shared())
            combo->showAccounts(list.shared());
        else
            combo->showAccounts(&list.items());
    } else {
        combo->clearItems();
        for (const auto& item : list.items())
            combo->addItem(item.text);
    }
}

template <class W>
W* make(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

void setMoney(MoneyEdit* edit, const MoneyField& f)
{
    // An empty field clears the edit rather than showing zero. A value is written only when the
    // edit is empty or differs, so an unchanged refresh leaves the edit untouched.
    if (f.empty) {
        if (!edit->isEmpty())
            edit->clearValue();
    } else if (edit->isEmpty() || edit->value() != f.value) {
        edit->setValue(f.value);
    }
    edit->setEnabled(f.enabled);
}

void setText(QLineEdit* edit, const TextField& f)
{
    // Set only when it differs, since QLineEdit::setText moves the cursor to the end while the
    // user types.
    if (edit->text() != f.text)
        edit->setText(f.text);
    edit->setEnabled(f.enabled);
    edit->setReadOnly(f.readOnly);
    // A field without tabStop can still be clicked into but is skipped by Tab.
    edit->setFocusPolicy(f.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}
}  // namespace

BatchEntryWindow::BatchEntryWindow(AppContext& app, EntryVariant variant, QWidget* parent)
    : QDialog(parent), entry_(app, variant)
{
    setObjectName(variant == EntryVariant::Standard ? QStringLiteral("BookingStapelEasy") : QStringLiteral("BookingStapel"));
    setWindowTitle(variant == EntryVariant::Standard ? QStringLiteral("Booking entry") : QStringLiteral("Booking entry  "));
    // The two captions differ only by blanks, which a screen reader does not speak.
    setAccessibleName(variant == EntryVariant::Standard ? QStringLiteral("Booking entry")
                                                        : QStringLiteral("Advanced booking entry"));
    setSizeGripEnabled(true);
    buildCommon();
    bindModel();
    // The model's posting and open-item requests are routed to this window. A posting the model
    // asks for always runs with direct true.
    entry_.bBookingOutClick = [this](BatchEntry&) { bBookingOutClick(true); };
    entry_.ChooseOpenItem = [this](BatchEntry&, bool customer, int partnerNr) { return chooseOpenItem(customer, partnerNr); };
}

QString BatchEntryWindow::chooseOpenItem(bool customer, int partnerNr)
{
    // Without a PickOpenItem hook the model receives NoOpenItemChosen. The last argument tells the
    // picker whether this is the standard variant.
    if (!PickOpenItem)
        return BatchEntry::NoOpenItemChosen;
    return PickOpenItem(this, customer, partnerNr, !entry_.isAdvanced());
}

BatchEntryWindow::~BatchEntryWindow() = default;

BatchPosting::Result BatchEntryWindow::bBookingOutClick(bool direct)
{
    AppContext& app = this->app();
    // An engine set from outside is used as it is; otherwise one is created on first use and owned
    // by the window.
    if (!engine_) {
        ownEngine_ = std::make_unique<TBuchungsErfassung>(app);
        engine_ = ownEngine_.get();
    }
    BatchPosting::Options o;
    o.variant = entry_.variant();
    o.BookingUpdated = entry_.BookingUpdated;
    // A replacement of a posted booking only adds rows too; the removal of the
    // old one then recomputes the accounts it leaves.
    o.incrementalBalances = direct;
    o.refreshMainWindow = refreshMainWindow_;
    BatchPosting posting(app, *engine_);
    BatchPosting::Result r;
    // The batch grid's selection handler stays quiet while rows go.
    entry_.SelChange = false;
    runGuarded([&] {
        try {
            r = RunBatchPosting(this, posting, o);
        } catch (const DbError& e) {
            // The run is one transaction, undone whole on a full disk.
            const QString cause = DiskFailureCause(e);
            // Only a disk failure is reported here. Any other DbError is rethrown to runGuarded,
            // which shows its general text.
            if (cause.isEmpty())
                throw;
            ErrorReason(e);  // logs the statement
            app.ui->ShowMessage(cause + QStringLiteral(": nothing was posted, the batch is unchanged."));
        }
    });
    entry_.SelChange = true;
    // The batch is reloaded and the entry reset whether or not the run succeeded; on failure r
    // stays default-constructed.
    emit entry_.batchChanged();
    afterPosting();
    refresh();
    return r;
}

void BatchEntryWindow::afterPosting() { entry_.bResetClick(); }

void BatchEntryWindow::buildCommon()
{
    // buildFrame must come first because it creates main_, form_, buttons_ and side_, which the
    // later steps fill. buildBatchModel comes after the grid, which it puts in batchTabWidgets_.
    QVBoxLayout* outer = buildFrame();
    createEntryFields();
    layoutEntryForm();
    buildButtons();
    buildBatchGrid(outer);
    buildBatchModel();

    // Starting sizes per variant. On its first show the window is fitted to the screen once with
    // this size.
    wantedSize_ = entry_.isAdvanced() ? QSize(1180, 800) : QSize(960, 620);
    resize(wantedSize_);
}

QVBoxLayout* BatchEntryWindow::buildFrame()
{
    // Everything but the status bar scrolls when the screen is smaller than the window's content.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollContent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("content"));
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    main_ = new QVBoxLayout(content);
    main_->setContentsMargins(10, 10, 10, 4);
    main_->setSpacing(8);

    auto* top = new QHBoxLayout;
    main_->addLayout(top);
    auto* entryBox = new QGroupBox(QStringLiteral("Booking"), this);
    entryBox->setObjectName(QStringLiteral("gbEntry"));
    top->addWidget(entryBox, 1);
    auto* entryLayout = new QVBoxLayout(entryBox);
    form_ = new QGridLayout;
    form_->setHorizontalSpacing(8);
    form_->setVerticalSpacing(6);
    entryLayout->addLayout(form_);
    buttons_ = new QHBoxLayout;
    entryLayout->addLayout(buttons_);
    entryLayout->addStretch(1);
    side_ = new QVBoxLayout;
    // Stretch 0 leaves the spare width to the entry box, whose factor is 1.
    top->addLayout(side_, 0);
    return outer;
}

void BatchEntryWindow::createEntryFields()
{
    cxDateEdit1 = make(new DateEdit(this), "cxDateEdit1");
    cbSoll = make(new AccountCombo(this), "cbSoll");
    cbHaben = make(new AccountCombo(this), "cbHaben");
    ceSaldoSollKonto = make(new MoneyEdit(this), "ceSaldoSollKonto");
    ceSaldoHabenKonto = make(new MoneyEdit(this), "ceSaldoHabenKonto");
    eBeleg_Nr = make(new QLineEdit(this), "eBeleg_Nr");
    eOPBeleg_Nr = make(new QLineEdit(this), "eOPBeleg_Nr");
    cbStammText = make(new AccountCombo(this), "cbStammText");
    eBasisBetrag = make(new MoneyEdit(this), "eBasisBetrag");
    cbMwSt = make(new AccountCombo(this), "cbMwSt");
    ceMwStBetrag = make(new MoneyEdit(this), "ceMwStBetrag");
    eFWBetrag = make(new MoneyEdit(this), "eFWBetrag");
    eWaehrung = make(new QLineEdit(this), "eWaehrung");
    cDiscount = make(new QCheckBox(QStringLiteral("No Discount"), this), "cDiscount");
    dxToggleSwitch = make(new QCheckBox(this), "dxToggleSwitch");
    lBookingMethod = make(new QLabel(this), "lBookingMethod");

    // The windows keep their lists in the model's order, which already is the combo order.
    for (AccountCombo* c : {cbSoll, cbHaben, cbStammText, cbMwSt})
        c->setSorted(false);
    cbStammText->setFreeText(true);
    for (AccountCombo* c : {cbSoll, cbHaben})
        c->setMinimumWidth(300);
    cbStammText->setMinimumWidth(300);
    for (MoneyEdit* m : {ceSaldoSollKonto, ceSaldoHabenKonto, ceMwStBetrag})
        m->setReadOnlyLook(true);
    eWaehrung->setReadOnly(true);
    // A value to read, not to enter: reachable by mouse, skipped by Tab, drawn like the other displays.
    eWaehrung->setFocusPolicy(Qt::ClickFocus);
    {
        QPalette p = eWaehrung->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        eWaehrung->setPalette(p);
    }
    eWaehrung->setMaximumWidth(70);
    for (MoneyEdit* m : {ceSaldoSollKonto, ceSaldoHabenKonto, eBasisBetrag, ceMwStBetrag, eFWBetrag})
        m->setMinimumWidth(110);
    dxToggleSwitch->setAccessibleName(QStringLiteral("Direct mode"));
    lBookingMethod->setBuddy(dxToggleSwitch);
    lBookingMethod->setCursor(Qt::PointingHandCursor);
    cxDateEdit1->setMinimumWidth(130);
    eBeleg_Nr->setMinimumWidth(150);
}

void BatchEntryWindow::layoutEntryForm()
{
    const bool advanced = entry_.isAdvanced();
    lBasisBetrag = make(buddyLabel(QStringLiteral("Amount "), eBasisBetrag, this), "lBasisBetrag");
    labelVP = make(buddyLabel(advanced ? QStringLiteral("Vacant position no") : QStringLiteral("Vp document no"),
                              eOPBeleg_Nr, this),
                   "labelVP");
    lBeleg_Nr = make(buddyLabel(advanced ? QStringLiteral("Doc no *") : QStringLiteral("Document no *"), eBeleg_Nr, this),
                     "lBeleg_Nr");

    // r counts form rows. Each row pairs a label and field in columns 0–1 with another pair in
    // columns 2–3.
    int r = 0;
    form_->addWidget(buddyLabel(QStringLiteral("Date *"), cxDateEdit1, this), r, 0);
    form_->addWidget(cxDateEdit1, r, 1, Qt::AlignLeft);
    form_->addWidget(lBeleg_Nr, r, 2);
    form_->addWidget(eBeleg_Nr, r, 3);
    ++r;
    form_->addWidget(buddyLabel(QStringLiteral("Debit account *"), cbSoll, this), r, 0);
    form_->addWidget(cbSoll, r, 1);
    form_->addWidget(buddyLabel(QStringLiteral("Balance debit"), ceSaldoSollKonto, this), r, 2);
    form_->addWidget(ceSaldoSollKonto, r, 3);
    ++r;
    form_->addWidget(buddyLabel(QStringLiteral("Credit account *"), cbHaben, this), r, 0);
    form_->addWidget(cbHaben, r, 1);
    form_->addWidget(buddyLabel(QStringLiteral("Balance credit"), ceSaldoHabenKonto, this), r, 2);
    form_->addWidget(ceSaldoHabenKonto, r, 3);
    ++r;
    form_->addWidget(buddyLabel(QStringLiteral("Text"), cbStammText, this), r, 0);
    // The editable combo's inner line edit takes the focus, so it needs its own accessible name as
    // well as the combo.
    cbStammText->lineEdit()->setAccessibleName(QStringLiteral("Text"));
    form_->addWidget(cbStammText, r, 1);
    form_->addWidget(labelVP, r, 2);
    form_->addWidget(eOPBeleg_Nr, r, 3);
    ++r;
    form_->addWidget(lBasisBetrag, r, 0);
    form_->addWidget(eBasisBetrag, r, 1, Qt::AlignLeft);
    form_->addWidget(buddyLabel(QStringLiteral("VAT code"), cbMwSt, this), r, 2);
    form_->addWidget(cbMwSt, r, 3);
    ++r;
    form_->addWidget(cDiscount, r, 1);
    form_->addWidget(buddyLabel(QStringLiteral("VAT amount"), ceMwStBetrag, this), r, 2);
    form_->addWidget(ceMwStBetrag, r, 3);
    ++r;
    auto* fwLabel = buddyLabel(QStringLiteral("FC amount"), eFWBetrag, this);
    fwLabel->setObjectName(QStringLiteral("lFWBetrag"));
    form_->addWidget(fwLabel, r, 0);
    form_->addWidget(eFWBetrag, r, 1, Qt::AlignLeft);
    auto* curLabel = buddyLabel(QStringLiteral("Currency"), eWaehrung, this);
    curLabel->setObjectName(QStringLiteral("lWaehrung"));
    form_->addWidget(curLabel, r, 2);
    form_->addWidget(eWaehrung, r, 3, Qt::AlignLeft);
    // Only column 1, holding the account and text combos, takes spare width.
    form_->setColumnStretch(1, 1);
}

void BatchEntryWindow::buildButtons()
{
    const bool advanced = entry_.isAdvanced();
    OKBtn = make(new QPushButton(QStringLiteral("Save"), this), "OKBtn");
    // The two variants give their reset button different object names.
    bReset = make(new QPushButton(QStringLiteral("Reset"), this), advanced ? "bResetBDlg" : "bReset");
    bClose = make(new QPushButton(QStringLiteral("Close"), this), "bClose");
    // No button turns itself default on focus, so Enter is left to handleKey, which saves only
    // while OK is enabled.
    for (QPushButton* b : {OKBtn, bReset, bClose})
        b->setAutoDefault(false);
    OKBtn->setMinimumWidth(90);
    gbRecurring = make(new QGroupBox(advanced ? QStringLiteral("Recurring bookings") : QStringLiteral("Recurring booking"), this),
                       "gbRecurring");
    gbRecurring->setAccessibleName(gbRecurring->title());
    cxButton1 = make(new QPushButton(QStringLiteral("Save"), gbRecurring), "cxButton1");
    cxButton1->setAccessibleName(QStringLiteral("Save as recurring booking"));
    bOpenRecurring = make(new QPushButton(QStringLiteral("Open"), gbRecurring), "bOpenRecurring");
    bOpenRecurring->setAccessibleName(QStringLiteral("Open recurring booking"));
    auto* recurring = new QHBoxLayout(gbRecurring);
    recurring->setContentsMargins(4, 2, 4, 2);
    for (QPushButton* b : {cxButton1, bOpenRecurring}) {
        b->setAutoDefault(false);
        recurring->addWidget(b);
    }
    connect(cxButton1, &QPushButton::clicked, this, &BatchEntryWindow::cxButton1Click);
    connect(bOpenRecurring, &QPushButton::clicked, this, &BatchEntryWindow::bOpenRecurringClick);
    buttons_->addWidget(dxToggleSwitch);
    buttons_->addWidget(lBookingMethod);
    buttons_->addWidget(gbRecurring);
    buttons_->addStretch(1);
    buttons_->addWidget(OKBtn);
    buttons_->addWidget(bReset);
    buttons_->addWidget(bClose);
}

void BatchEntryWindow::buildBatchGrid(QVBoxLayout* outer)
{
    cxGrid1DBTableView1 = make(new DataGrid(this), "cxGrid1DBTableView1");
    NameGrid(cxGrid1DBTableView1, QStringLiteral("Batch"));
    cxGrid1DBTableView1->setMinimumHeight(200);
    main_->addWidget(cxGrid1DBTableView1, 1);
    gridButtons_ = new QHBoxLayout;
    gridButtons_->addStretch(1);
    main_->addLayout(gridButtons_);

    StatusBar = make(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    auto* status = new QLabel(BatchEntry::statusText(entry_.variant()), StatusBar);
    status->setObjectName(QStringLiteral("lStatus"));
    StatusBar->addWidget(status, 1);
    outer->addWidget(StatusBar);
}

void BatchEntryWindow::buildBatchModel()
{
    batchModel_ = new SqlTableModel(this);
    // Column kinds decide how cells are shown: money and dates formatted, Split and NoDiscount as
    // flags.
    for (const char* m : {"BasisBetrag", "Betrag", "NettoBetrag", "MwStBetrag"})
        batchModel_->setColumnKind(QLatin1String(m), ColumnKind::Money);
    for (const char* d : {"BelegDatum", "BuchungsDatum"})
        batchModel_->setColumnKind(QLatin1String(d), ColumnKind::Date);
    batchModel_->setColumnKind(QStringLiteral("Split"), ColumnKind::Flag);
    batchModel_->setColumnKind(QStringLiteral("NoDiscount"), ColumnKind::Flag);
    const std::pair<const char*, const char*> captions[] = {
        {"CBuchung_Nr", "No"},          {"BelegDatum", "Date"},         {"Beleg_Nr", "Document no"},
        {"OPBeleg_Nr", "Vp document no"}, {"Text1", "Text"},            {"Soll", "Debit"},
        {"Haben", "Credit"},            {"BasisBetrag", "Amount"},      {"MwSt_Code", "VAT code"},
        {"MwStBetrag", "VAT amount"},   {"NettoBetrag", "Net amount"},  {"Betrag", "FC amount"},
        {"FremdWaehrung", "Currency"},  {"Split", "SPLIT"},             {"BuchungsDatum", "Booking date"},
        {"NoDiscount", "No Discount"},  {"KostenBuchung_Nr", "Cost booking"}};
    for (const auto& [n, c] : captions)
        batchModel_->setCaption(QLatin1String(n), QLatin1String(c));
    // The highlight colour depends on the variant. The proxy sits between the SQL model and the
    // grid, which gets it on the first reload.
    splitStyle_ = new SplitColumnStyle(entry_.isAdvanced() ? kAdvancedSplitStyle : kStandardSplitStyle, this);
    splitStyle_->setSourceModel(batchModel_);
    cxGrid1DBTableView1->setFilterRowVisible(true);
    cxGrid1DBTableView1->setFooterSum(QStringLiteral("BasisBetrag"), true);
    // batchTabWidgets_ holds the widgets whose focus policy applyBatchTabOrder switches.
    batchTabWidgets_ << cxGrid1DBTableView1;
}

void BatchEntryWindow::bindModel()
{
    // Changes of the model refresh the widgets unless they come from a refresh already running.
    connect(&entry_, &EntryFields::changed, this, [this] {
        if (!syncing_)
            refresh();
    });
    connect(&entry_, &BatchEntry::batchChanged, this, &BatchEntryWindow::reloadBatch);

    connect(cxDateEdit1, &DateEdit::dateChanged, this, [this](const QDate& d) {
        if (!syncing_)
            entry_.cxDateEdit1.date = d;
    });
    connect(cbSoll, &AccountCombo::currentChanged, this, [this](int i) {
        // Choosing an account runs the model's handlers, which may fail with a DbError, so the
        // call is guarded.
        if (!syncing_)
            runGuarded([&] { entry_.selectSoll(i); });
    });
    connect(cbHaben, &AccountCombo::currentChanged, this, [this](int i) {
        if (!syncing_)
            runGuarded([&] { entry_.selectHaben(i); });
    });
    connect(cbMwSt, &AccountCombo::currentChanged, this, [this](int i) {
        if (!syncing_)
            entry_.selectMwSt(i);
    });
    connect(cbStammText, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!syncing_) {
            // The typed text is kept as it is, even when it matches no item. itemIndex follows its
            // position in the list.
            entry_.cbStammText.editText = t;
            entry_.cbStammText.itemIndex = entry_.cbStammText.indexOf(t);
        }
    });
    connect(eBeleg_Nr, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!syncing_)
            entry_.eBeleg_Nr.text = t;
    });
    connect(eOPBeleg_Nr, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!syncing_)
            entry_.setOpenItemNumber(t);
    });
    connect(eBasisBetrag, &MoneyEdit::valueChanged, this, [this](Money m) {
        if (syncing_)
            return;
        // An emptied edit clears the model's amount instead of setting it to zero, so empty and
        // zero stay apart.
        if (eBasisBetrag->isEmpty())
            entry_.clearAmount();
        else
            entry_.setAmount(m);
    });
    connect(eFWBetrag, &MoneyEdit::valueChanged, this, [this](Money m) {
        if (syncing_)
            return;
        if (eFWBetrag->isEmpty())
            entry_.clearForeignAmount();
        else
            entry_.setForeignAmount(m);
    });
    connect(cDiscount, &QCheckBox::toggled, this, [this](bool on) {
        if (!syncing_)
            runGuarded([&] { entry_.setNoDiscount(on); });
    });
    connect(dxToggleSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (!syncing_)
            entry_.dxToggleSwitchClick(on);
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(bReset, &QPushButton::clicked, this, [this] { entry_.bResetClick(); });
    // Close goes through reject() into done(), where the close handlers run.
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
}

void BatchEntryWindow::setMainWindowState(MainWindowState* state)
{
    // Setting the same state again does nothing. Switching states first disconnects the old
    // state's closed handler, so only one main-window state hears that the window closed.
    if (state == mainWindow_)
        return;
    if (mainWindow_)
        disconnect(&entry_, &BatchEntry::closed, mainWindow_, nullptr);
    mainWindow_ = state;
    if (state)
        connect(&entry_, &BatchEntry::closed, state,
                [this, state] { state->EntryWindowClosed(entry_.isAdvanced(), app().AktBuchhaltung.B); });
}

void BatchEntryWindow::registerLayout(const QString& storageName, DataGrid* grid)
{
    // The grid's layout is saved and restored under storageName through the application's layout
    // registry.
    app().layouts.registerView(
        storageName, grid, [grid](const QString& file) { return grid->saveLayout(file); },
        [this, grid](const QString& file, bool withFilter) {
            const bool restored = grid->restoreLayout(file, withFilter);
            // The stored order and widths win over the window's defaults.
            if (restored && grid == cxGrid1DBTableView1)
                layoutArranged_ = true;
            return restored;
        });
}

void BatchEntryWindow::runGuarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const DbError& e) {
        // Not a guarded step of the window: the failure ends the action with its own text.
        app().ui->ShowMessage(UserErrorText(e));
        // refresh shows the model as the failed step left it.
        refresh();
    }
}

void BatchEntryWindow::watchChildren()
{
    // Filters the window and each child that exists at this moment. Children created later are not
    // filtered, so showEvent calls this again on every show.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void BatchEntryWindow::Init()
{
    runGuarded([this] { entry_.Init(); });
    refresh();
}

SaveResult BatchEntryWindow::OKBtnClick()
{
    SaveResult r;
    // When RefuseUnreadAmounts returns true, the model's save is never called and the result is
    // Refused.
    if (RefuseUnreadAmounts(this, *app().ui)) {
        r.status = SaveResult::Refused;
        return r;
    }
    // A DbError inside the save leaves r default-constructed.
    runGuarded([&] { r = entry_.OKBtnClick(); });
    refresh();
    return r;
}

void BatchEntryWindow::reloadBatch()
{
    AppContext& app = this->app();
    // With the books' connection closed, the grid shows nothing instead of stale rows.
    if (!app.UniDBConnection1.isOpen()) {
        batchModel_->clear();
        return;
    }
    runGuarded([&] {
        Query q = app.dm().CBuchung.open(app.UniDBConnection1);
        batchModel_->load(q);
    });
    // The highlight proxy is attached once, on the first load.
    if (!cxGrid1DBTableView1->sourceModel())
        cxGrid1DBTableView1->setSourceModel(splitStyle_);
    // Visibility is applied again after every load.
    for (const char* hidden : {"rowid_", "SollKonto_Nr", "HabenKonto_Nr", "TEXT2", "KURS", "MWSTID", "KOSTENSTELLE",
                               "BuchungsDatum", "NoDiscount"})
        cxGrid1DBTableView1->setColumnVisible(QLatin1String(hidden), false);
    // Cost booking, foreign amount and currency are shown only in the advanced variant.
    if (!entry_.isAdvanced())
        for (const char* hidden : {"KostenBuchung_Nr", "Betrag", "FremdWaehrung"})
            cxGrid1DBTableView1->setColumnVisible(QLatin1String(hidden), false);
    // The order a bookkeeper reads a journal line in.
    QHeaderView* header = cxGrid1DBTableView1->view()->header();
    // Runs only once, and not at all after a stored layout was restored. A column missing from the
    // model is skipped without taking a position: if Beleg_Nr were absent, Soll would move to
    // position 2.
    if (!layoutArranged_ && batchModel_->columnCount() > 0) {
        layoutArranged_ = true;
        const std::pair<const char*, int> order[] = {
            {"CBuchung_Nr", 45}, {"BelegDatum", 85},   {"Beleg_Nr", 95},  {"Soll", 175},       {"Haben", 175},
            {"Text1", 140},      {"BasisBetrag", 95}, {"MwSt_Code", 70}, {"MwStBetrag", 85},  {"NettoBetrag", 90},
            {"Betrag", 85},      {"FremdWaehrung", 65}, {"OPBeleg_Nr", 100}, {"Split", 50}};
        int to = 0;
        for (const auto& [name, width] : order) {
            const int col = cxGrid1DBTableView1->columnIndex(QLatin1String(name));
            if (col < 0)
                continue;
            // moveSection works on visual positions; to is the next free slot from the left.
            const int from = header->visualIndex(col);
            if (from != to)
                header->moveSection(from, to);
            cxGrid1DBTableView1->setColumnWidth(QLatin1String(name), width);
            ++to;
        }
    }
    // The row holding the model's last stored batch number becomes current; LastCBuchung_Nr 0
    // means there is none.
    for (int i = 0; i < cxGrid1DBTableView1->rowCount(); ++i)
        if (cxGrid1DBTableView1->value(i, QStringLiteral("CBuchung_Nr")).toInt() == entry_.LastCBuchung_Nr &&
            entry_.LastCBuchung_Nr != 0)
            cxGrid1DBTableView1->setCurrentRow(i);
    cxGrid1DBTableView1->view()->horizontalScrollBar()->setValue(0);
    applyBatchTabOrder();
}

void BatchEntryWindow::refresh()
{
    // The flag is saved and restored rather than cleared, so a refresh nested in another leaves
    // the outer one protected.
    const bool was = syncing_;
    syncing_ = true;
    const BatchEntry& e = entry_;

    if (cxDateEdit1->date() != e.cxDateEdit1.date)
        cxDateEdit1->setDate(e.cxDateEdit1.date);
    cxDateEdit1->setEnabled(e.cxDateEdit1.enabled);

    // Each combo has its own revision counter, so a change in one list rebuilds only that combo.
    reloadItems(cbSoll, e.cbSoll, sollRevision_);
    reloadItems(cbHaben, e.cbHaben, habenRevision_);
    reloadItems(cbMwSt, e.cbMwSt, vatRevision_);
    reloadItems(cbStammText, e.cbStammText, textRevision_);
    // The index is set only when it differs, and while syncing_ is on the resulting currentChanged
    // does not reach the model.
    if (cbSoll->currentIndex() != e.cbSoll.itemIndex)
        cbSoll->setCurrentIndex(e.cbSoll.itemIndex);
    if (cbHaben->currentIndex() != e.cbHaben.itemIndex)
        cbHaben->setCurrentIndex(e.cbHaben.itemIndex);
    if (cbMwSt->currentIndex() != e.cbMwSt.itemIndex)
        cbMwSt->setCurrentIndex(e.cbMwSt.itemIndex);
    if (cbStammText->currentText() != e.cbStammText.editText)
        cbStammText->setText(e.cbStammText.editText);
    cbSoll->setEnabled(e.cbSoll.enabled);
    cbHaben->setEnabled(e.cbHaben.enabled);

    setMoney(ceSaldoSollKonto, e.ceSaldoSollKonto);
    setMoney(ceSaldoHabenKonto, e.ceSaldoHabenKonto);
    setMoney(eBasisBetrag, e.eBasisBetrag);
    eBasisBetrag->setReadOnly(e.eBasisBetrag.readOnly);
    setMoney(ceMwStBetrag, e.ceMwStBetrag);
    setMoney(eFWBetrag, e.eFWBetrag);
    setText(eBeleg_Nr, e.eBeleg_Nr);
    setText(eOPBeleg_Nr, e.eOPBeleg_Nr);
    if (eWaehrung->text() != e.eWaehrung.text)
        eWaehrung->setText(e.eWaehrung.text);
    cDiscount->setChecked(e.cDiscount.checked);
    cDiscount->setEnabled(e.cDiscount.enabled);
    dxToggleSwitch->setChecked(e.dxToggleSwitch.checked);
    lBookingMethod->setText(e.lBookingMethod);

    // While cost lines are typed the entry stays as it is and the batch waits.
    if (e.CostMode)
        for (QWidget* w : std::initializer_list<QWidget*>{cxDateEdit1, cbSoll, cbHaben, eBeleg_Nr, eOPBeleg_Nr, eBasisBetrag,
                                                          eFWBetrag, cDiscount})
            w->setEnabled(false);
    // Text and VAT code take their enabled state from CostMode alone. The loop above runs after
    // the model's own enabled flags, so in cost mode it overrides them.
    cbStammText->setEnabled(!e.CostMode);
    cbMwSt->setEnabled(!e.CostMode);
    cxGrid1DBTableView1->setEnabled(e.BatchGridEnabled);

    const std::pair<const char*, QWidget*> required[] = {{"cxDateEdit1", cxDateEdit1}, {"cbSoll", cbSoll},
                                                         {"cbHaben", cbHaben},         {"eBeleg_Nr", eBeleg_Nr},
                                                         {"eOPBeleg_Nr", eOPBeleg_Nr}, {"eBasisBetrag", eBasisBetrag}};
    // Each mark is recomputed on every refresh, so a field the user has completed loses its
    // colour.
    for (const auto& [name, w] : required)
        MarkRequired(w, e.requiredMissing.contains(QLatin1String(name)));
    // A date that cannot be read is marked as long as its text stays.
    if (cxDateEdit1->isUnreadable())
        MarkRequired(cxDateEdit1, true);

    // Focus moves only once syncing_ is restored, so focus-out handlers fired by the move reach
    // the model.
    syncing_ = was;
    focusRequested();
}

void BatchEntryWindow::focusRequested()
{
    // A request is used once. A name with no matching child is dropped.
    if (entry_.focusRequest.isEmpty())
        return;
    const QString name = entry_.focusRequest;
    entry_.focusRequest.clear();
    if (QWidget* w = findChild<QWidget*>(name))
        w->setFocus(Qt::OtherFocusReason);
}

void BatchEntryWindow::setBatchInTabOrder(bool on)
{
    batchInTabOrder_ = on;
    applyBatchTabOrder();
}

void BatchEntryWindow::applyBatchTabOrder()
{
    // StrongFocus puts the batch widgets into the Tab chain; ClickFocus leaves them reachable only
    // by mouse.
    const Qt::FocusPolicy policy = batchInTabOrder_ ? Qt::StrongFocus : Qt::ClickFocus;
    for (QWidget* w : batchTabWidgets_) {
        w->setFocusPolicy(policy);
        // The grid's view and its filter row, which the grid makes anew with its columns.
        if (qobject_cast<DataGrid*>(w))
            for (QWidget* c : w->findChildren<QWidget*>())
                if (c->focusPolicy() != Qt::NoFocus)
                    c->setFocusPolicy(policy);
    }
}

void BatchEntryWindow::backToEntry()
{
    // Bound to F5: focus returns to the date field and the grid leaves the Tab chain.
    cxDateEdit1->setFocus(Qt::OtherFocusReason);
    setBatchInTabOrder(false);
}

void BatchEntryWindow::showEvent(QShowEvent* event)
{
    // Fitted to the screen on the first show only, so a size the user chose later is kept.
    if (!fitted_) {
        fitted_ = true;
        FitToScreen(this, wantedSize_);
    }
    ApplySkin(this, app().AktSkinColor);
    // Controls and captions are set again on each show, because the variant's amount caption and
    // the books' date period may have changed.
    OKBtn->setEnabled(true);
    lBasisBetrag->setText(entry_.amountCaption());
    eBasisBetrag->setAccessibleName(entry_.amountCaption());
    const TAktBuchhaltung& books = app().AktBuchhaltung;
    cxDateEdit1->setPeriod(DatePeriod{books.Von, books.Bis});
    cxGrid1DBTableView1->setEnabled(true);
    setBatchInTabOrder(false);
    watchChildren();
    runGuarded([this] { entry_.FormShow(); });
    refresh();
    // Set last, so done runs the close handlers only for a window that has been shown.
    closeDue_ = true;
    QDialog::showEvent(event);
}

void BatchEntryWindow::done(int result)
{
    // A title-bar close arrives here through reject(), like Escape and "Close".
    if (closeDue_) {
        // Cleared first, so the close handlers run once per show even if done is reached again.
        closeDue_ = false;
        // The window's own FormClose runs before the model's.
        FormClose();
        entry_.FormClose();
        refresh();
    }
    QDialog::done(result);
}

bool BatchEntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The switch's caption is part of the switch: a click on it toggles it.
    if (watched == lBookingMethod && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && dxToggleSwitch->isEnabled()) {
        dxToggleSwitch->click();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        if (handleKey(static_cast<QKeyEvent*>(event), watched))
            return true;
    } else if (event->type() == QEvent::FocusOut && !syncing_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to a popup, such as a combo's drop-down list, or to another window does not
        // count as leaving the field.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // Leaving a field triggers the model's exit handler for that field. The foreign
            // amount, document number and open-item number handlers are guarded against DbError.
            if (watched == cbSoll)
                entry_.cbSollExit();
            else if (watched == cbHaben)
                entry_.cbHabenExit();
            else if (watched == eFWBetrag)
                runGuarded([this] { entry_.eFWBetragExit(); });
            else if (watched == eBeleg_Nr)
                runGuarded([this] { entry_.eBeleg_NrExit(); });
            else if (watched == eOPBeleg_Nr)
                runGuarded([this] { entry_.eOPBeleg_NrExit(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool BatchEntryWindow::handleKey(QKeyEvent* key, QObject* target)
{
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_R:
        if (!ctrl)
            return false;
        // Ctrl+R opens recurring bookings through the hook when set, otherwise through this
        // window's own picker.
        if (RecurringBookings)
            RecurringBookings(*this);
        else
            bOpenRecurringClick();
        return true;
    case Qt::Key_X:
        if (!ctrl)
            return false;
        runGuarded([this] { entry_.SwapAccounts(); });
        return true;
    case Qt::Key_F5:
        backToEntry();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The grid's filter row takes its own Enter.
        auto* w = qobject_cast<QWidget*>(target);
        // Enter in another window's widget or inside the grid, such as its filter row, is left to
        // that widget.
        if (w && (w->window() != this || cxGrid1DBTableView1->isAncestorOf(w)))
            return false;
        // Enter saves only while OK is enabled but is consumed either way.
        if (OKBtn->isEnabled())
            OKBtnClick();
        return true;
    }
    default:
        return false;
    }
}

void BatchEntryWindow::cxButton1Click()
{
    TRBuchung prompt(app(), this);
    prompt.FormShow();
    app().ui->RunModal(QStringLiteral("TRBuchung"), &prompt);
    // ExitDlg set means the name prompt was left without confirming, so nothing is saved.
    if (prompt.ExitDlg)
        return;
    runGuarded([this, &prompt] {
        // The template is built from the entry's current fields under the name given in the
        // prompt.
        SaveRecurringTemplate(app().UniDBConnection1, TemplateOfEntry(entry_, prompt.RBezeichnung));
    });
}

void BatchEntryWindow::bOpenRecurringClick()
{
    // The picker gets this window, so a chosen template can be applied to its entry.
    TRecurring picker(app(), this, this);
    picker.FormShow();
    app().ui->RunModal(QStringLiteral("TRecurring"), &picker);
}
