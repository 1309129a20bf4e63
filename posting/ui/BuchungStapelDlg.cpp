/*
 * Builds the advanced booking entry window on top of the common batch entry window. It adds a
 * panel for composed transactions, a cost distribution with its own grid of cost lines, a bank
 * reconciliation panel, and the open-item history beside the batch grid. Widget signals write into
 * the BatchEntry model or into the costs_ and selection_ objects built on it. Each action runs
 * through runGuarded and then calls refresh(), which copies model state back into the widgets
 * under signal blockers so the copy does not echo back. Revision counters and a remembered cost
 * booking number decide when combo lists, the history table and the cost lines are reloaded.
 */
#include "posting/ui/BuchungStapelDlg.h"

#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "platform/Ui.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Formats.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"
#include "platform/ui/SqlTableModel.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTableWidget>
#include <QTreeView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>

// The cost lines as the panel shows them: the amount column coloured by how far
// the lines have come, and its cells editable.
class CostLinesStyle : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Copied from the costs' state by reloadCostLines and refresh; it only sets the background of
    // the amount column.
    CostLinesState state = CostLinesState::None;
    // Gets the edited line's ID and the parsed amount; while it is unset, setData refuses every
    // edit.
    std::function<void(int lineID, Money amount)> amountEdited;
    // Typed text that is no amount: the cell keeps its amount and says why.
    std::function<void(const QString& message)> amountRefused;

    // Open and Complete have their own colours; None, and any value the switch does not name, fall
    // through to the last colour.
    static QColor colour(CostLinesState s)
    {
        switch (s) {
        case CostLinesState::Open: return QColor(253, 254, 226);
        case CostLinesState::Complete: return QColor(213, 253, 196);
        case CostLinesState::None: break;
        }
        return QColor(201, 213, 252);
    }

    // Finds the amount column by its name, compared without case, not by position, so it still
    // works when columns are reordered or hidden.
    bool isAmount(const QModelIndex& index) const
    {
        return index.isValid() && QIdentityProxyModel::data(index, GridRole::ColumnName)
                                          .toString()
                                          .compare(QLatin1String("Betrag"), Qt::CaseInsensitive) == 0;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (isAmount(index)) {
            if (role == Qt::BackgroundRole)
                return colour(state);
            // The editor opens on the stored raw value written with two decimals, not on the
            // grid's display text.
            if (role == Qt::EditRole)
                return Money::fromRaw(QIdentityProxyModel::data(index, GridRole::Raw).toLongLong()).toString(2);
        }
        return QIdentityProxyModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        return isAmount(index) ? f | Qt::ItemIsEditable : f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Refuses edits in any other role or column, and every edit while no handler is set.
        if (role != Qt::EditRole || !isAmount(index) || !amountEdited)
            return false;
        const ParsedMoney m = Money::read(value.toString());
        if (!m.ok()) {
            // Empty input is refused silently. Other unreadable text leaves the cell unchanged and
            // reports the parser's reason through amountRefused.
            if (amountRefused && m.status != ParsedMoney::Empty)
                amountRefused(QStringLiteral("\"%1\" is no amount: %2.").arg(value.toString().trimmed(), m.reason));
            return false;
        }
        // The line is identified by the ID column of the same row, which reloadCostLines keeps in
        // the model but hides.
        const QModelIndex idCell = index.siblingAtColumn(idColumn());
        amountEdited(idCell.data(GridRole::Raw).toInt(), m.value);
        return true;
    }

    // Falls back to column 0 when no column is named ID.
    int idColumn() const
    {
        for (int c = 0; c < columnCount(); ++c)
            if (headerData(c, Qt::Horizontal, GridRole::ColumnName).toString().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                return c;
        return 0;
    }
};

namespace {
// Ties the caption to its editor for keyboard mnemonics and gives the editor the same accessible
// name.
QLabel* label(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    buddy->setAccessibleName(caption);
    return l;
}

// With auto-default off, a focused button does not become the dialog's default button for Return,
// which handleKey uses for the cost editors.
QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
}  // namespace

// costs_ and selection_ both bind to entry(), and selection_ also takes costs_. Because members
// are initialised in declaration order, costs_ must be declared before selection_.
TBookingStapel::TBookingStapel(AppContext& app, QWidget* parent)
    : BatchEntryWindow(app, EntryVariant::Advanced, parent), costs_(entry()), selection_(entry(), costs_)
{
    // Never shown, but connectEntry still passes its date changes into entry().cxDateEdit2.
    cxDateEdit2 = new DateEdit(this);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    cxDateEdit2->setVisible(false);
    cxDateEdit2->setAccessibleName(QStringLiteral("Booking date"));

    // The build steps add to side_, main_, buttons_ and gridButtons_, which the base already made.
    // The two connect steps need every panel's controls, so they come last.
    buildSplitPanel();
    buildCostPanel();
    buildCostLines();
    buildReconciliation();
    buildOpenItemHistory();
    buildBatchButtons();
    connectEntry();
    connectCostsAndReconciliation();
    // Two layout names: one for the batch grid, one for the cost lines grid.
    registerLayout(QStringLiteral("Booka.ini"), cxGrid1DBTableView1);
    registerLayout(QStringLiteral("Bookb.ini"), cxGridDBTableView1);
}

// Composed transactions: the distribution of one side over several accounts.
void TBookingStapel::buildSplitPanel()
{
    cxGroupBox2 = new QGroupBox(QStringLiteral("Composed transactions"), this);
    cxGroupBox2->setObjectName(QStringLiteral("cxGroupBox2"));
    auto* cg = new QGridLayout(cxGroupBox2);
    cSollSplit = new QCheckBox(QStringLiteral("Debit distribution"), cxGroupBox2);
    cSollSplit->setObjectName(QStringLiteral("cSollSplit"));
    cHabenSplit = new QCheckBox(QStringLiteral("Credit distribution"), cxGroupBox2);
    cHabenSplit->setObjectName(QStringLiteral("cHabenSplit"));
    ceTotalSplitBetrag = new MoneyEdit(cxGroupBox2);
    ceTotalSplitBetrag->setObjectName(QStringLiteral("ceTotalSplitBetrag"));
    ceCurrentSplitBetrag = new MoneyEdit(cxGroupBox2);
    ceCurrentSplitBetrag->setObjectName(QStringLiteral("ceCurrentSplitBetrag"));
    // Shows the distributed sum without taking input. No signal of it is connected, and refresh
    // turns its background yellow while the sum is pending.
    ceCurrentSplitBetrag->setReadOnlyLook(true);
    bExitSplit = button(QStringLiteral("Cancel"), "bExitSplit", cxGroupBox2);
    cg->addWidget(cSollSplit, 0, 0);
    cg->addWidget(cHabenSplit, 0, 1);
    cg->addWidget(label(QStringLiteral("Total"), ceTotalSplitBetrag, cxGroupBox2), 1, 0);
    cg->addWidget(ceTotalSplitBetrag, 1, 1);
    cg->addWidget(label(QStringLiteral("Distributed"), ceCurrentSplitBetrag, cxGroupBox2), 2, 0);
    cg->addWidget(ceCurrentSplitBetrag, 2, 1);
    cg->addWidget(bExitSplit, 3, 1, Qt::AlignRight);
    // Added to the side column without stretch; the details panel below takes the spare height.
    side_->addWidget(cxGroupBox2);
}

// The cost distribution of the entry.
void TBookingStapel::buildCostPanel()
{
    gbDetails = new QGroupBox(QStringLiteral("Details"), this);
    gbDetails->setObjectName(QStringLiteral("gbDetails"));
    auto* dl = new QGridLayout(gbDetails);
    cbKostenstelle = new AccountCombo(gbDetails);
    cbKostenstelle->setObjectName(QStringLiteral("cbKostenstelle"));
    // Items keep the order in which they were added instead of being sorted.
    cbKostenstelle->setSorted(false);
    ceNettoKostenBetrag = new MoneyEdit(gbDetails);
    ceNettoKostenBetrag->setObjectName(QStringLiteral("ceNettoKostenBetrag"));
    cbKostenTraeger = new AccountCombo(gbDetails);
    cbKostenTraeger->setObjectName(QStringLiteral("cbKostenTraeger"));
    cbKostenTraeger->setSorted(false);
    ceBetrag = new MoneyEdit(gbDetails);
    ceBetrag->setObjectName(QStringLiteral("ceBetrag"));
    bInsert = button(QStringLiteral("Insert"), "bInsert", gbDetails);
    bResetDetails = button(QStringLiteral("Reset"), "bResetDetails", gbDetails);
    cxButton77 = button(QStringLiteral("Change costs"), "cxButton77", gbDetails);
    cxButton3 = button(QStringLiteral("Delete costs"), "cxButton3", gbDetails);
    cxGridDBTableView1 = new DataGrid(gbDetails);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    NameGrid(cxGridDBTableView1, QStringLiteral("Cost lines"));
    cxGridDBTableView1->setMinimumHeight(80);
    cxGridDBTableView1->setMaximumHeight(100);
    dl->addWidget(label(QStringLiteral("Net amount"), ceNettoKostenBetrag, gbDetails), 0, 0);
    dl->addWidget(ceNettoKostenBetrag, 0, 1);
    dl->addWidget(label(QStringLiteral("Cost amount"), ceBetrag, gbDetails), 0, 2);
    dl->addWidget(ceBetrag, 0, 3);
    dl->addWidget(label(QStringLiteral("Cost center"), cbKostenstelle, gbDetails), 1, 0);
    dl->addWidget(cbKostenstelle, 1, 1);
    dl->addWidget(label(QStringLiteral("Cost unit"), cbKostenTraeger, gbDetails), 1, 2);
    dl->addWidget(cbKostenTraeger, 1, 3);
    auto* db = new QHBoxLayout;
    db->addStretch(1);
    db->addWidget(bInsert);
    db->addWidget(cxButton77);
    db->addWidget(cxButton3);
    db->addWidget(bResetDetails);
    // The action buttons span all four form columns, right-aligned by the leading stretch.
    dl->addLayout(db, 3, 0, 1, 4);
    dl->addWidget(cxGridDBTableView1, 4, 0, 1, 4);
    // Stretch factor 1 lets the details panel and its cost grid take the free height of the side
    // column.
    side_->addWidget(gbDetails, 1);
}

// The cost lines of the entry, their amounts editable in the grid.
void TBookingStapel::buildCostLines()
{
    costModel_ = new SqlTableModel(this);
    // Captions and money formatting are keyed by source column name, so they hold whatever column
    // order the query returns.
    costModel_->setCaption(QStringLiteral("KOSTENSTELLE"), QStringLiteral("COST CENTER"));
    costModel_->setCaption(QStringLiteral("KostenStelle_Nr"), QStringLiteral("COST CENTER NO"));
    costModel_->setCaption(QStringLiteral("Betrag"), QStringLiteral("AMOUNT"));
    costModel_->setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
    costStyle_ = new CostLinesStyle(this);
    costStyle_->setSourceModel(costModel_);
    // A grid edit goes through runCostStep, so the lines are reloaded and the widgets refreshed
    // after the change even when the step fails.
    costStyle_->amountEdited = [this](int id, Money m) {
        runCostStep([&] { costs_.lineAmountChanged(id, m); });
    };
    costStyle_->amountRefused = [this](const QString& message) { this->app().ui->ShowMessage(message); };
    // The grid sees the proxy, so the amount column's colouring and editability apply there.
    cxGridDBTableView1->setSourceModel(costStyle_);
    cxGridDBTableView1->setFooterSum(QStringLiteral("Betrag"), true);
    // Only a double click or the edit key opens an editor; typing in the grid does not.
    cxGridDBTableView1->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

// Bank reconciliation.
void TBookingStapel::buildReconciliation()
{
    gbAbstimm = new QGroupBox(QStringLiteral("Bank reconciliation"), this);
    gbAbstimm->setObjectName(QStringLiteral("gbAbstimm"));
    auto* al = new QGridLayout(gbAbstimm);
    cbAbstimmkonto = new AccountCombo(gbAbstimm);
    cbAbstimmkonto->setObjectName(QStringLiteral("cbAbstimmkonto"));
    cbAbstimmkonto->setSorted(false);
    cbAbstimmkonto->setMinimumWidth(200);
    ceAbstimmSumme = new MoneyEdit(gbAbstimm);
    ceAbstimmSumme->setObjectName(QStringLiteral("ceAbstimmSumme"));
    bResetAbstimm = button(QStringLiteral("Reset"), "bReset", gbAbstimm);
    // The accessible name sets this Reset apart from the other Reset buttons in the window.
    bResetAbstimm->setAccessibleName(QStringLiteral("Reset reconciliation"));
    al->addWidget(label(QStringLiteral("Account"), cbAbstimmkonto, gbAbstimm), 0, 0);
    cbAbstimmkonto->setAccessibleName(QStringLiteral("Reconciliation account"));
    al->addWidget(cbAbstimmkonto, 0, 1);
    al->addWidget(label(QStringLiteral("Balance"), ceAbstimmSumme, gbAbstimm), 0, 2);
    ceAbstimmSumme->setAccessibleName(QStringLiteral("Reconciliation balance"));
    al->addWidget(ceAbstimmSumme, 0, 3);
    al->addWidget(bResetAbstimm, 0, 4);
    side_->addWidget(gbAbstimm);
}

// The history of the open item the selected row concerns.
void TBookingStapel::buildOpenItemHistory()
{
    gOP = new QGroupBox(QStringLiteral("VACANT POSITIONS"), this);
    gOP->setObjectName(QStringLiteral("gOP"));
    auto* ol = new QVBoxLayout(gOP);
    ol->setContentsMargins(4, 4, 4, 4);
    gOPView = new QTableWidget(0, 4, gOP);
    gOPView->setObjectName(QStringLiteral("gOPView"));
    gOPView->setAccessibleName(QStringLiteral("Vacant positions"));
    gOPView->setHorizontalHeaderLabels({QStringLiteral("DATE"), QStringLiteral("VP DOCUMENT NO"), QStringLiteral("AMOUNT"),
                                        QStringLiteral("TEXT")});
    gOPView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gOPView->verticalHeader()->setVisible(false);
    gOPView->verticalHeader()->setDefaultSectionSize(20);
    gOPView->horizontalHeader()->setStretchLastSection(true);
    gOPView->setMinimumWidth(280);
    ol->addWidget(gOPView);
    // Beside the batch grid.
    if (main_->indexOf(cxGrid1DBTableView1) >= 0) {
        const int at = main_->indexOf(cxGrid1DBTableView1);
        main_->removeWidget(cxGrid1DBTableView1);
        auto* row = new QHBoxLayout;
        row->addWidget(cxGrid1DBTableView1, 3);
        row->addWidget(gOP, 1);
        main_->insertLayout(at, row, 1);
    }
    // Created hidden; refresh still sets its enabled state from selection_.bBuchungUndoEnabled.
    bBuchungUndo = button(QStringLiteral("Change Booking"), "bBuchungUndo", this);
    bBuchungUndo->setVisible(false);
}

// The buttons below the batch grid and "Book batch".
void TBookingStapel::buildBatchButtons()
{
    bDel = button(QStringLiteral("Delete"), "bDel", this);
    bFlexReport = button(QStringLiteral("Flex-Report"), "bFlexReport", this);
    cxButton5 = button(QStringLiteral("Export Excel"), "cxButton5", this);
    for (QPushButton* b : {bDel, bFlexReport, cxButton5}) {
        gridButtons_->addWidget(b);
        // Listed with the grid so setBatchInTabOrder moves them in and out of the tab order
        // together.
        batchTabWidgets_ << b;
    }

    bStapelBuchen = button(QStringLiteral("Book batch"), "bStapelBuchen", this);
    buttons_->addWidget(bStapelBuchen);
    // Called without `direct`, so the posting counts as "Book batch" and not as a Save in direct
    // mode.
    connect(bStapelBuchen, &QPushButton::clicked, this, [this] { bBookingOutClick(); });
}

// The batch buttons and the distribution controls.
void TBookingStapel::connectEntry()
{
    connect(bDel, &QPushButton::clicked, this, &TBookingStapel::bDelClick);
    connect(bFlexReport, &QPushButton::clicked, this, &TBookingStapel::bFlexReportClick);
    connect(cxButton5, &QPushButton::clicked, this, &TBookingStapel::cxButton5Click);
    // clicked, unlike toggled, fires only on user action, so refresh's setChecked never reaches
    // the model.
    connect(cSollSplit, &QCheckBox::clicked, this, [this](bool on) { entry().cSollSplitClick(on); });
    connect(cHabenSplit, &QCheckBox::clicked, this, [this](bool on) { entry().cHabenSplitClick(on); });
    connect(ceTotalSplitBetrag, &MoneyEdit::valueChanged, this, [this](Money m) { entry().ceTotalSplitBetrag.set(m); });
    connect(bExitSplit, &QPushButton::clicked, this, [this] { entry().bExitSplitClick(); });
    // "Change Booking" is off while a distribution is entered.
    entry().DistributionModeChanged = [this](BatchEntry& e) {
        selection_.bBuchungUndoEnabled = !e.cSollSplit.checked && !e.cHabenSplit.checked;
    };
    connect(cxDateEdit2, &DateEdit::dateChanged, this, [this](const QDate& d) { entry().cxDateEdit2.date = d; });
}

// The cost panel, the reconciliation and the batch grid.
void TBookingStapel::connectCostsAndReconciliation()
{
    // Default hooks, replaceable from outside. The Insert and Reset buttons and Return in a cost
    // editor call them only when they are set.
    InsertCostLine = [](TBookingStapel& w) { w.bInsertClick(); };
    ResetCostEntry = [](TBookingStapel& w) { w.bResetDetailsClick(); };
    FocusReconciliation = [](TBookingStapel& w) { w.cbAbstimmkonto->setFocus(Qt::OtherFocusReason); };
    connect(bInsert, &QPushButton::clicked, this, [this] {
        if (InsertCostLine)
            InsertCostLine(*this);
    });
    connect(bResetDetails, &QPushButton::clicked, this, [this] {
        if (ResetCostEntry)
            ResetCostEntry(*this);
    });
    connect(cxButton77, &QPushButton::clicked, this, &TBookingStapel::cxButton77Click);
    connect(cxButton3, &QPushButton::clicked, this, &TBookingStapel::cxButton3Click);
    connect(cbKostenstelle, &AccountCombo::currentChanged, this, [this](int i) { entry().cbKostenstelle.itemIndex = i; });
    connect(cbKostenTraeger, &AccountCombo::currentChanged, this, [this](int i) { entry().cbKostenTraeger.itemIndex = i; });
    // An emptied editor is stored as an empty field, not as zero, so refresh clears the editor
    // instead of writing 0 back into it.
    connect(ceBetrag, &MoneyEdit::valueChanged, this, [this](Money m) {
        if (ceBetrag->isEmpty())
            costs_.ceBetrag = MoneyField{Money(), true};
        else
            costs_.ceBetrag.set(m);
    });
    // The index the signal passes is ignored; the handler reads the combo's current index itself.
    connect(cbAbstimmkonto, &AccountCombo::currentChanged, this, [this](int) { cbAbstimmkontoPropertiesEditValueChanged(); });
    connect(bResetAbstimm, &QPushButton::clicked, this, &TBookingStapel::bResetAbstimmClick);
    connect(cxGrid1DBTableView1, &DataGrid::currentRowChanged, this, &TBookingStapel::cxGrid1DBTableView1SelectionChanged);
    // Focus leaving these two is handled in eventFilter.
    ceAbstimmSumme->installEventFilter(this);
    cbAbstimmkonto->installEventFilter(this);
    // Lets the selection repaint the batch grid without a reload.
    selection_.refreshGrid = [this] { cxGrid1DBTableView1->view()->viewport()->update(); };
}

void TBookingStapel::bResetBDlgClick() { entry().bResetBDlgClick(); }

void TBookingStapel::bDelClick()
{
    // Without a current row there is nothing to delete.
    if (!cxGrid1DBTableView1->hasCurrentRow())
        return;
    const int nr = cxGrid1DBTableView1->currentValue(QStringLiteral("CBuchung_Nr")).toInt();
    // When the model reports the row deleted, the window is closed, reset and shown again, so the
    // close protocol and showEvent run once more.
    if (entry().bDelClick(nr)) {
        close();
        Init();
        show();
    }
}

void TBookingStapel::bFlexReportClick()
{
    PreviewPrinter::preview(*app().ui, *cxGrid1DBTableView1, QStringLiteral("Batch postings"), this);
}

void TBookingStapel::cxButton5Click()
{
    ExcelExport(*app().ui, *cxGrid1DBTableView1, QStringLiteral("cxGrid1"), app().paths.dataDir());
}

// Clears what a posting leaves behind: the reconciliation state, the cost lines and the history.
void TBookingStapel::afterPosting()
{
    // What the posting leaves: no balance to reconcile, no cost lines, no history.
    selection_.clearAfterPosting();
    // costs_ is cleared before the reload, so the query runs with the cleared booking number.
    costs_.clear();
    reloadCostLines();
    entry().bResetBDlgClick();
    drawOpenItems();
}

// Gives 0 when no cost line is current; the change and delete steps take it as their target line.
int TBookingStapel::focusedCostLine() const
{
    if (!cxGridDBTableView1->hasCurrentRow())
        return 0;
    return cxGridDBTableView1->currentValue(QStringLiteral("ID")).toInt();
}

// runGuarded shows a failure of the step; the reload and refresh follow either way, so the widgets
// match whatever the step left.
void TBookingStapel::runCostStep(const std::function<void()>& step)
{
    runGuarded(step);
    reloadCostLines();
    refresh();
}

void TBookingStapel::bInsertClick()
{
    runCostStep([&] { costs_.bInsertClick(); });
}

void TBookingStapel::cxButton77Click()
{
    runCostStep([&] { costs_.cxButton77Click(focusedCostLine()); });
}

void TBookingStapel::cxButton3Click()
{
    runCostStep([&] { costs_.cxButton3Click(focusedCostLine()); });
}

void TBookingStapel::bResetDetailsClick()
{
    // Unlike the other cost steps, this one runs inside runGuarded only.
    runGuarded([&] { costs_.resetCostEntry(); });
    // Enabled here, but the refresh below sets it again from CostMode.
    bDel->setEnabled(true);
    reloadCostLines();
    refresh();
}

void TBookingStapel::cbAbstimmkontoPropertiesEditValueChanged()
{
    // The focused batch row's number, 0 without a current row, goes with the new account index.
    const int focused =
        cxGrid1DBTableView1->hasCurrentRow() ? cxGrid1DBTableView1->currentValue(QStringLiteral("CBuchung_Nr")).toInt() : 0;
    runGuarded([&] { selection_.cbAbstimmkontoPropertiesEditValueChanged(cbAbstimmkonto->currentIndex(), focused); });
    refresh();
}

// Runs when focus leaves the balance field. The typed value is stored before the model's exit
// step, which reads it.
void TBookingStapel::ceAbstimmSummeExit()
{
    selection_.ceAbstimmSumme.set(ceAbstimmSumme->value());
    runGuarded([&] { selection_.ceAbstimmSummeExit(); });
    refresh();
}

void TBookingStapel::bResetAbstimmClick()
{
    // Not guarded, unlike the other reconciliation steps.
    selection_.bResetClick();
    refresh();
}

void TBookingStapel::cxGrid1DBTableView1SelectionChanged()
{
    // Without a current row nothing changes, and the panels keep the previous row's data.
    if (!cxGrid1DBTableView1->hasCurrentRow())
        return;
    const int key = cxGrid1DBTableView1->currentValue(QStringLiteral("CBuchung_Nr")).toInt();
    // The model sees the row's key first; the cost lines and the history then show what it
    // selected.
    runGuarded([&] { selection_.cxGrid1DBTableView1SelectionChanged(key); });
    reloadCostLines();
    drawOpenItems();
    refresh();
}

// Rewrites the history table from selection_.gOPView and records the revision it drew, which
// refresh compares against.
void TBookingStapel::drawOpenItems()
{
    const OpenItemPanel& p = selection_.gOPView;
    shownOpenItems_ = p.revision;
    gOPView->setRowCount(int(p.records.size()));
    for (int r = 0; r < int(p.records.size()); ++r) {
        const OpenItemHistoryRow& row = p.records[size_t(r)];
        // Rows past p.filled, or with no date, no text and a zero amount, show a blank date and
        // amount. The document number and text are always written.
        const bool filled = r < p.filled && (row.date.isValid() || !row.text.isEmpty() || !row.amount.isZero());
        const QString cells[] = {filled ? row.date.toString(QStringLiteral("dd.MM.yyyy")) : QString(), row.VPDocNo,
                                 filled ? FormatMoney(row.amount) : QString(), row.text};
        for (int c = 0; c < 4; ++c) {
            auto* item = gOPView->item(r, c);
            // Cell items are created only where none exists yet and are reused on later draws; the
            // row count follows the record count.
            if (!item) {
                item = new QTableWidgetItem;
                gOPView->setItem(r, c, item);
            }
            item->setText(cells[c]);
            // Amounts are right-aligned.
            if (c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

void TBookingStapel::reloadCostLines()
{
    AppContext& app = this->app();
    // With no open connection, nothing is loaded and nothing is reset; the grid keeps what it
    // showed.
    if (!app.UniDBConnection1.isOpen())
        return;
    runGuarded([&] {
        // The lines of the cost booking shown, none while there is none.
        Query q(app.UniDBConnection1,
                QStringLiteral("SELECT ID, KBUCHUNG_NR, KostenStelle_Nr, KOSTENSTELLE, KostenTraeger_Nr, KOSTENTRAEGER, Betrag "
                               "FROM KOSTENBUCHUNG_POSITIONEN WHERE KBUCHUNG_NR = :K ORDER BY ID"));
        // Selects only the lines of the current cost booking, in ID order.
        q.bind(QStringLiteral("K"), costs_.currentKBuchung_Nr);
        costModel_->load(q);
    });
    // Run after each load. ID stays in the model, hidden, because setData reads the line ID from
    // it.
    for (const char* hidden : {"rowid_", "ID", "KBUCHUNG_NR", "KostenTraeger_Nr"})
        cxGridDBTableView1->setColumnVisible(QLatin1String(hidden), false);
    // The colour state is taken over and the viewport repainted, so the amount column matches the
    // lines just loaded.
    costStyle_->state = costs_.state;
    cxGridDBTableView1->view()->viewport()->update();
}

void TBookingStapel::refresh()
{
    BatchEntryWindow::refresh();
    // refresh can run before these panels exist; until then only the base part runs.
    if (!cxGroupBox2 || !gOPView)  // still being built
        return;
    const BatchEntry& e = entry();
    // The blockers keep these setters from emitting the signals that write back into the model.
    const QSignalBlocker b1(cSollSplit), b2(cHabenSplit), b3(ceTotalSplitBetrag);
    cSollSplit->setChecked(e.cSollSplit.checked);
    cHabenSplit->setChecked(e.cHabenSplit.checked);
    // Written only when the value differs or the editor is empty, so an editor that already holds
    // the model's value is left as it is.
    if (ceTotalSplitBetrag->value() != e.ceTotalSplitBetrag.value || ceTotalSplitBetrag->isEmpty())
        ceTotalSplitBetrag->setValue(e.ceTotalSplitBetrag.value);
    if (ceCurrentSplitBetrag->value() != e.ceCurrentSplitBetrag.value || ceCurrentSplitBetrag->isEmpty())
        ceCurrentSplitBetrag->setValue(e.ceCurrentSplitBetrag.value);
    // The whole composed-transactions group is shown or hidden by the model.
    cxGroupBox2->setVisible(e.composedGroupVisible);
    {
        // Yellow while the distributed sum is short of the total.
        QPalette p = ceCurrentSplitBetrag->palette();
        p.setColor(QPalette::Base, e.currentSplitPending ? QColor(Qt::yellow) : QColor(Qt::white));
        ceCurrentSplitBetrag->setPalette(p);
    }
    // Accounts the model takes out of the tab chain can still be focused by a click.
    cbSoll->setFocusPolicy(e.cbSoll.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    cbHaben->setFocusPolicy(e.cbHaben.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    // Rebuilds a combo's list only when the picker's revision differs from the one last seen, then
    // updates the selection every time. A shared cache is shown in place; otherwise the items are
    // copied one by one.
    const auto reload = [](AccountCombo* combo, const auto& picker, int& seen) {
        const QSignalBlocker b(combo);
        if (seen != picker.revision) {
            seen = picker.revision;
            if (picker.shared()) {
                // Accounts of the cache: read in place, no item of the combo's own per account.
                combo->showAccounts(picker.shared());
            } else {
                combo->clearItems();
                for (const auto& item : picker.items())
                    combo->addItem(item.text);
            }
        }
        if (combo->currentIndex() != picker.itemIndex)
            combo->setCurrentIndex(picker.itemIndex);
    };
    reload(cbKostenstelle, e.cbKostenstelle, costRevision_);
    reload(cbKostenTraeger, e.cbKostenTraeger, traegerRevision_);
    // The reconciliation accounts come from selection_, not from the entry.
    reload(cbAbstimmkonto, selection_.cbAbstimmkonto, abstimmRevision_);
    const QSignalBlocker b5(ceNettoKostenBetrag), b6(ceBetrag), b7(ceAbstimmSumme);
    if (ceNettoKostenBetrag->value() != e.ceNettoKostenBetrag.value || ceNettoKostenBetrag->isEmpty())
        ceNettoKostenBetrag->setValue(e.ceNettoKostenBetrag.value);
    // An empty cost amount clears the editor instead of showing zero; a filled one is written when
    // the editor is empty or differs.
    if (costs_.ceBetrag.empty) {
        if (!ceBetrag->isEmpty())
            ceBetrag->clearValue();
    } else if (ceBetrag->isEmpty() || ceBetrag->value() != costs_.ceBetrag.value) {
        ceBetrag->setValue(costs_.ceBetrag.value);
    }
    if (ceAbstimmSumme->value() != selection_.ceAbstimmSumme.value || ceAbstimmSumme->isEmpty())
        ceAbstimmSumme->setValue(selection_.ceAbstimmSumme.value);
    // The cost editors take lines only while a cost booking is shown or being made.
    for (QWidget* w : std::initializer_list<QWidget*>{cbKostenstelle, cbKostenTraeger, ceBetrag})
        w->setEnabled(costs_.editorsEditable);
    // Insert needs both the model's permission and editable cost editors.
    bInsert->setEnabled(e.InsertEnabled && costs_.editorsEditable);
    // Deleting batch rows is blocked while the entry is in cost mode.
    bDel->setEnabled(!e.CostMode);
    // The foreign-currency amount is also off in cost mode, whatever the model's own enabled flag
    // says.
    eFWBetrag->setEnabled(e.eFWBetrag.enabled && !e.CostMode);
    bBuchungUndo->setEnabled(selection_.bBuchungUndoEnabled);
    // Repaints only when the colour state has actually changed.
    if (costStyle_->state != costs_.state) {
        costStyle_->state = costs_.state;
        cxGridDBTableView1->view()->viewport()->update();
    }
    if (shownOpenItems_ != e.gOPView.revision)
        drawOpenItems();
    // A new current cost booking loads its lines once; shownCostBooking_ remembers the one loaded.
    if (shownCostBooking_ != costs_.currentKBuchung_Nr) {
        shownCostBooking_ = costs_.currentKBuchung_Nr;
        reloadCostLines();
    }
}

bool TBookingStapel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to a popup or to another window does not count as leaving the field, so
        // opening a list or switching windows does not run the balance's exit step.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (watched == ceAbstimmSumme)
                ceAbstimmSummeExit();
            else if (watched == cbAbstimmkonto && cbAbstimmkonto->lineEdit())
                cbAbstimmkonto->lineEdit()->setCursorPosition(0);
        }
    }
    // The base filter always runs as well, so the common key and focus handling is kept.
    return BatchEntryWindow::eventFilter(watched, event);
}

void TBookingStapel::showEvent(QShowEvent* event)
{
    // Before each showing: skin the details panel, enable Delete, refill the reconciliation
    // accounts, and empty the history and cost lines; the base show runs last.
    ApplySkin(gbDetails, app().AktSkinColor);
    bDel->setEnabled(true);
    selection_.fillAccounts();
    selection_.gOPView.clear();
    costs_.clear();
    reloadCostLines();
    drawOpenItems();
    BatchEntryWindow::showEvent(event);
}

// Adds to the common close protocol: the cost centre is no longer marked as required.
void TBookingStapel::FormClose() { MarkRequired(cbKostenstelle, false); }

bool TBookingStapel::handleKey(QKeyEvent* key, QObject* target)
{
    switch (key->key()) {
    // F6 focuses the reconciliation account, if the hook is set, and puts the batch grid and its
    // buttons into the tab order.
    case Qt::Key_F6:
        if (FocusReconciliation)
            FocusReconciliation(*this);
        setBatchInTabOrder(true);
        return true;
    case Qt::Key_F7:
        // F7 opens the grid's filter row and focuses its first visible line edit, only while the
        // grid is enabled. The key counts as handled either way.
        if (cxGrid1DBTableView1->isEnabled()) {
            cxGrid1DBTableView1->setFilterRowVisible(true);
            for (QLineEdit* e : cxGrid1DBTableView1->findChildren<QLineEdit*>())
                if (e->isVisible()) {
                    e->setFocus(Qt::OtherFocusReason);
                    break;
                }
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto* w = qobject_cast<QWidget*>(target);
        // Return in a cost editor, or in a child of one, inserts the cost line and goes no
        // further. Anywhere else it goes to the base.
        for (QWidget* cost : std::initializer_list<QWidget*>{cbKostenstelle, cbKostenTraeger, ceBetrag, ceNettoKostenBetrag})
            if (w && (w == cost || cost->isAncestorOf(w))) {
                if (InsertCostLine)
                    InsertCostLine(*this);
                return true;
            }
        return BatchEntryWindow::handleKey(key, target);
    }
    default:
        return BatchEntryWindow::handleKey(key, target);
    }
}
