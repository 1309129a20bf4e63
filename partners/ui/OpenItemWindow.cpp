/*
 * Builds the open-item window for one partner side: a command row, a tree grid over an
 * OpenItemTreeModel, and panels for part payment, transactions and booking. The window holds no
 * booking logic; clicks and selection changes are forwarded to an OpenItemDesk, and applyControls
 * then copies the desk's control state and sums back onto the widgets. Some widgets are created
 * for one side only (pay, bank, document number, undo and the sum editors for suppliers, the
 * reminder button for customers), so the code tests those pointers before use. The flag silent_ is
 * raised while the window changes the selection or the amount editor itself, so that the handlers
 * ignore those changes.
 */
#include "partners/ui/OpenItemWindow.h"

#include "platform/ui/ColumnLayoutFile.h"

#include "platform/ui/Accessibility.h"
#include "platform/AppContext.h"
#include "partners/ui/OpenItemTreeModel.h"
#include "platform/Ui.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowFit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The accessible name falls back to the caption when none is given; autoDefault is switched off so
// that none of these buttons becomes the default button pressed by Return.
QPushButton* button(const char* name, const QString& caption, const QString& accessible = QString())
{
    auto* b = Named(new QPushButton(caption), name, accessible.isEmpty() ? caption : accessible);
    b->setAutoDefault(false);
    return b;
}

// A read-only money field for the supplier's sums; applyControls fills it from desk_->sums.
MoneyEdit* sumEditor(const char* name, const QString& accessible)
{
    auto* e = Named(new MoneyEdit, name, accessible);
    e->setReadOnly(true);
    e->setReadOnlyLook(true);
    e->setMinimumWidth(100);
    return e;
}

// The object of a "Vacant Positions" window: the grid's views are named after it.
QString windowName(PartnerSide side) { return side == PartnerSide::Supplier ? QStringLiteral("KreditorenOP") : QStringLiteral("DebitorenOP"); }
// Prefix of the two layout files; for suppliers registerLayouts makes "C_OP_La.ini" and
// "C_OP_Lb.ini" from it.
QString layoutPrefix(PartnerSide side) { return side == PartnerSide::Supplier ? QStringLiteral("C_OP_") : QStringLiteral("D_OP_"); }
}  // namespace

// The order matters: the model must exist before buildGrid sets it as the source, and the wiring,
// layouts, tab order and applyControls need every widget to be built first.
OpenItemWindow::OpenItemWindow(AppContext& app, PartnerSide side, QWidget* parent)
    : QWidget(parent, Qt::Window), app_(app), side_(side)
{
    setObjectName(windowName(side));
    setWindowTitle(OpenItemTextsOf(side).caption);

    model_ = new OpenItemTreeModel(side, GridReportToUi(app_), this);
    model_->setStartDir(app_.StartDir);
    desk_ = std::make_unique<OpenItemDesk>(app, side, this);

    QHBoxLayout* top = buildCommandRow();
    buildGrid();
    buildPartPaymentPanel();
    buildTransactionPanel();
    buildBookingPanel();
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    // Stretch factor 1 gives the grid all the height the window has to spare.
    root->addWidget(cxGrid2, 1);
    root->addLayout(arrangePanels());

    connectControls();
    registerLayouts();
    setKeyboardOrder();
    applyControls();
    FitToScreen(this, QSize(1200, 720));
}

QHBoxLayout* OpenItemWindow::buildCommandRow()
{
    const bool sup = supplier();
    // Search and the grid's own commands.
    eSearchReBeleg = Named(new QLineEdit, "eSearchReBeleg", QStringLiteral("Document no to search"));
    bSearchReBeleg = button("bSearchReBeleg", QStringLiteral("Search"), QStringLiteral("Search document no"));
    bExpand = button("bExpand", QStringLiteral("--"), QStringLiteral("Expand all partners"));
    bCollapse = button("bCollapse", QStringLiteral("+"), QStringLiteral("Collapse all partners"));
    bDel = button("bDel", QStringLiteral("Delete VP"));
    cxButton1 = button("cxButton1", QStringLiteral("Flex-Report"));
    bExcelExport = button(sup ? "bExcelExport" : "bExportExcel", QStringLiteral("Export HTML->Excel"));
    bRefresh = button("bRefresh", QStringLiteral("Refresh"));
    bReset = button("bReset", sup ? QStringLiteral("Reset/TZ") : QStringLiteral("Reset"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Document no")));
    top->addWidget(eSearchReBeleg);
    for (QPushButton* b : {bSearchReBeleg, bExpand, bCollapse, bDel, cxButton1, bExcelExport, bRefresh, bReset})
        top->addWidget(b);
    // The reminder run is the customers' only.
    if (!sup) {
        bMahnung = button("bMahnung", QStringLiteral("Reminder"), QStringLiteral("Print reminders"));
        top->addWidget(bMahnung);
    }
    top->addStretch(1);
    // The supplier window keeps its export, refresh and reset out of sight.
    bExcelExport->setVisible(!sup);
    bRefresh->setVisible(!sup);
    bReset->setVisible(!sup);

    return top;
}

void OpenItemWindow::buildGrid()
{
    // Footer sums and widths are set only for columns the model has, because columnIndex gives a
    // negative value for a missing name.
    cxGrid2 = Named(new DataGrid, "cxGrid2", OpenItemTextsOf(side_).caption + QStringLiteral(" and their open items"));
    cxGrid2->setSourceModel(model_);
    cxGrid2->setFilterRowVisible(true);
    for (const char* sum : {"OffenerBetrag", "OffenerBasisBetrag", "SkontoBetrag", "ZahlBetrag", "RestBetrag"})
        if (cxGrid2->columnIndex(QString::fromLatin1(sum)) >= 0)
            cxGrid2->setFooterSum(QString::fromLatin1(sum), true);
    for (const auto& [name, width] : std::initializer_list<std::pair<const char*, int>>{
             {"PartnerNr", 95}, {"Name", 190}, {"StatusMahnen", 80}, {"MahnenNach", 80}, {"SKONTOTAGE", 80},
             {"SKONTOSATZ", 80}, {"BelegDatum", 90}, {"Beleg", 100}, {"Status", 60}, {"Text1", 170},
             {"OffenerBetrag", 120}, {"OffenerBasisBetrag", 120}, {"MahnDatum", 90}, {"Mahnstufe", 70},
             {"SkontoDatum", 90}, {"MwSt_Konto_Nr", 80}, {"SkontoBetrag", 90}, {"ZahlBetrag", 100}, {"RestBetrag", 90}})
        if (cxGrid2->columnIndex(QString::fromLatin1(name)) >= 0)
            cxGrid2->setColumnWidth(QString::fromLatin1(name), width);
    QTreeView* view = cxGrid2->view();
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setUniformRowHeights(true);
    view->setAccessibleName(OpenItemTextsOf(side_).caption + QStringLiteral(" open items"));
    // Filters on both the view and its viewport, so that eventFilter sees key presses as well as
    // mouse clicks on the rows.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // onSelectionChanged returns at once while silent_ is set, so selection changes made by the
    // window's own code reach no logic.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { onSelectionChanged(); });
}

void OpenItemWindow::buildPartPaymentPanel()
{
    const bool sup = supplier();
    // Part payment and the sums.
    cxGroupBox1 = Named(new QGroupBox(QStringLiteral("Part payment")), "cxGroupBox1", QStringLiteral("Part payment panel"));
    cxCheckBox1 = Named(new QCheckBox(QStringLiteral("Part payment")), "cxCheckBox1", QStringLiteral("Part payment"));
    eGesamtZahlBetrag = Named(new MoneyEdit, "eGesamtZahlBetrag", QStringLiteral("Part payment amount"));
    eGesamtZahlBetrag->setMinimumWidth(100);
    auto* part = new QHBoxLayout(cxGroupBox1);
    part->addWidget(cxCheckBox1);
    part->addWidget(eGesamtZahlBetrag);
    // Each label is paired with its editor and placed after the part-payment field in the same
    // row.
    if (sup) {
        eOffenerB = sumEditor("eOffenerB", QStringLiteral("Outstanding"));
        eSkonto = sumEditor("eSkonto", QStringLiteral("Discount"));
        eB = sumEditor("eB", QStringLiteral("Payment amount"));
        for (auto [label, e] : {std::pair{"Outstanding", eOffenerB}, {"Discount", eSkonto}, {"Payment amount", eB}}) {
            part->addWidget(new QLabel(QString::fromLatin1(label)));
            part->addWidget(e);
        }
    }
}

void OpenItemWindow::buildTransactionPanel()
{
    const bool sup = supplier();
    cxGroupBox2 = Named(new QGroupBox(sup ? QStringLiteral("Transaction") : QStringLiteral("Transactions")), "cxGroupBox2",
                        QStringLiteral("Transaction panel"));
    auto* trans = new QHBoxLayout(cxGroupBox2);
    if (sup) {
        bZahlen = button("bZahlen", QStringLiteral("Pay"));
        cbBank = Named(new QComboBox, "cbBank", QStringLiteral("Bank"));
        cbBank->setToolTip(QStringLiteral("Please assign bank account in the settings"));
        cbBank->setMinimumWidth(200);
        trans->addWidget(bZahlen);
        trans->addWidget(new QLabel(QStringLiteral("Bank")));
        trans->addWidget(cbBank);
    }
    bVerrechnen = button("bVerrechnen", QStringLiteral("Offset"));
    trans->addWidget(bVerrechnen);
}

void OpenItemWindow::buildBookingPanel()
{
    cxGroupBox3 = Named(new QGroupBox(QStringLiteral("Booking")), "cxGroupBox3", QStringLiteral("Booking panel"));
    auto* booking = new QHBoxLayout(cxGroupBox3);
    bBuchen = button("bBuchen", QStringLiteral("Book"));
    cxDateEdit1 = Named(new DateEdit, "cxDateEdit1", QStringLiteral("Date"));
    cxDateEdit1->setMinimumWidth(110);
    booking->addWidget(bBuchen);
    booking->addWidget(new QLabel(QStringLiteral("Date")));
    booking->addWidget(cxDateEdit1);
    if (supplier()) {
        eBeleg_Nr = Named(new QLineEdit, "eBeleg_Nr", QStringLiteral("Document no"));
        eBeleg_Nr->setMinimumWidth(100);
        bUndo = button("bUndo", QStringLiteral("Undo"));
        booking->addWidget(new QLabel(QStringLiteral("Document no")));
        booking->addWidget(eBeleg_Nr);
        booking->addWidget(bUndo);
    }
}

// Column stretch is put on the first empty column, so the panels stay at their natural width on
// the left.
QGridLayout* OpenItemWindow::arrangePanels()
{
    // The supplier's panels are too wide for one row on a laptop: the part
    // payment with its sums takes a row of its own there.
    auto* panels = new QGridLayout;
    if (supplier()) {
        panels->addWidget(cxGroupBox1, 0, 0, 1, 2);
        panels->addWidget(cxGroupBox2, 1, 0);
        panels->addWidget(cxGroupBox3, 1, 1);
        panels->setColumnStretch(2, 1);
    } else {
        panels->addWidget(cxGroupBox1, 0, 0);
        panels->addWidget(cxGroupBox2, 0, 1);
        panels->addWidget(cxGroupBox3, 0, 2);
        panels->setColumnStretch(3, 1);
    }
    return panels;
}

void OpenItemWindow::connectControls()
{
    connect(bSearchReBeleg, &QPushButton::clicked, this, &OpenItemWindow::bSearchReBelegClick);
    connect(eSearchReBeleg, &QLineEdit::returnPressed, this, &OpenItemWindow::bSearchReBelegClick);
    connect(bExpand, &QPushButton::clicked, cxGrid2, &DataGrid::expandAll);
    connect(bCollapse, &QPushButton::clicked, cxGrid2, &DataGrid::collapseAll);
    connect(bDel, &QPushButton::clicked, this, &OpenItemWindow::bDelClick);
    connect(cxButton1, &QPushButton::clicked, this, &OpenItemWindow::cxButton1Click);
    connect(bExcelExport, &QPushButton::clicked, this, [this] { ExcelExport(QStringLiteral("cxGrid2")); });
    connect(bRefresh, &QPushButton::clicked, this, &OpenItemWindow::bRefreshClick);
    connect(bReset, &QPushButton::clicked, this, &OpenItemWindow::bResetClick);
    connect(bVerrechnen, &QPushButton::clicked, this, &OpenItemWindow::bVerrechnenClick);
    connect(bBuchen, &QPushButton::clicked, this, &OpenItemWindow::bBuchenClick);
    if (supplier()) {
        connect(bZahlen, &QPushButton::clicked, this, &OpenItemWindow::bZahlenClick);
        connect(bUndo, &QPushButton::clicked, this, &OpenItemWindow::bUndoClick);
    }
    // The desk may decide the box's real state, which applyControls then sets; setChecked does not
    // emit clicked, so no loop arises.
    connect(cxCheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        desk_->cxCheckBox1Click(on);
        applyControls();
    });
    // applyControls sets this editor's value while silent_ is up, so its own setValue is not
    // passed back to the desk as a user change.
    connect(eGesamtZahlBetrag, &MoneyEdit::valueChanged, this, [this](Money m) {
        if (silent_)
            return;
        desk_->eGesamtZahlBetragChanged(m);
        applyControls();
    });
}

void OpenItemWindow::registerLayouts()
{
    const QString prefix = layoutPrefix(side_);
    // "La" holds the partner level's column layout and "Lb" the item level's; the restore
    // callbacks ignore the second argument.
    app_.layouts.registerView(prefix + QStringLiteral("La.ini"), this,
                              [this](const QString& f) { return saveLevelLayout(f, true); },
                              [this](const QString& f, bool) { return restoreLevelLayout(f, true); });
    app_.layouts.registerView(prefix + QStringLiteral("Lb.ini"), this,
                              [this](const QString& f) { return saveLevelLayout(f, false); },
                              [this](const QString& f, bool) { return restoreLevelLayout(f, false); });
}

void OpenItemWindow::setKeyboardOrder()
{
    const bool sup = supplier();
    // The keyboard reaches the commands, payment and booking fields before the
    // grid and the many fields of its filter row.
    QList<QWidget*> order = {eSearchReBeleg, bSearchReBeleg, bExpand, bCollapse, bDel, cxButton1, bExcelExport, bRefresh, bReset};
    // bMahnung exists only in the customer window.
    if (bMahnung)
        order << bMahnung;
    order << cxCheckBox1 << eGesamtZahlBetrag;
    if (sup)
        order << bZahlen << cbBank;
    order << bVerrechnen << bBuchen << cxDateEdit1;
    if (sup)
        order << eBeleg_Nr << bUndo;
    order << cxGrid2->view();
    // Each widget is chained to the one before it, so the grid's view is reached last.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

OpenItemWindow::~OpenItemWindow() = default;

// reload re-expands the partners that were open, but the collapseAll after it closes every one
// again. An already visible window is only raised, and FormShow runs only when the window is being
// shown.
void OpenItemWindow::ShowVacantPositions()
{
    reload();
    cxGrid2->collapseAll();
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    FormShow();
    show();
}

void OpenItemWindow::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    desk_->FormShow();
    loadBanks();
    // A valid date already entered is kept; only an empty date is set to today.
    if (!cxDateEdit1->date().isValid())
        cxDateEdit1->setDate(app_.today());
    applyControls();
}

void OpenItemWindow::loadBanks()
{
    // The customer window has no bank list.
    if (!cbBank)
        return;
    cbBank->clear();
    // With no open connection the list stays empty, and a payment then gets no bank.
    banks_ = app_.UniDBConnection1.isOpen() ? LoadBankAccounts(app_.UniDBConnection1) : std::vector<BankEntry>{};
    for (const BankEntry& b : banks_)
        cbBank->addItem(QStringLiteral("%1 %2").arg(b.Konto_Nr).arg(b.Name));
    // No bank is preselected; index -1 makes bZahlenClick pass no bank.
    cbBank->setCurrentIndex(-1);
}

void OpenItemWindow::applyControls()
{
    const OpenItemControls& c = desk_->controls;
    // Raised so that the signals the setters emit are not taken as user input by the handlers
    // above.
    silent_ = true;
    cxGroupBox1->setEnabled(c.partPaymentPanel);
    cxCheckBox1->setEnabled(c.partPaymentBox);
    cxCheckBox1->setChecked(c.partPaymentChecked);
    // The amount can be edited when the desk allows it or part payment is checked.
    eGesamtZahlBetrag->setEnabled(c.amountEditor || c.partPaymentChecked);
    eGesamtZahlBetrag->setReadOnly(c.amountReadOnly);
    if (eGesamtZahlBetrag->value() != desk_->amountEditor)
        eGesamtZahlBetrag->setValue(desk_->amountEditor);
    cxGroupBox2->setEnabled(c.transactionPanel);
    if (cbBank)
        cbBank->setEnabled(c.bankList);
    if (bZahlen)
        bZahlen->setEnabled(c.pay);
    bVerrechnen->setEnabled(c.offset);
    cxGroupBox3->setEnabled(c.bookingPanel);
    bBuchen->setEnabled(c.book);
    cxDateEdit1->setEnabled(c.dateEdit);
    if (eBeleg_Nr)
        eBeleg_Nr->setEnabled(c.belegEdit);
    if (bUndo)
        bUndo->setEnabled(c.undo);
    // Delete works only while the desk holds the partner of a selection.
    bDel->setEnabled(desk_->selectionView.has_value());
    // eOffenerB, eSkonto and eB are created together for suppliers only, so testing one covers all
    // three.
    if (eOffenerB) {
        eOffenerB->setValue(desk_->sums.open);
        eSkonto->setValue(desk_->sums.discount);
        eB->setValue(desk_->sums.payment);
    }
    silent_ = false;
}

QModelIndex OpenItemWindow::viewIndex(const QModelIndex& source) const
{
    // An invalid source index stays invalid instead of being passed to the proxy.
    return source.isValid() ? cxGrid2->proxy()->mapFromSource(source) : QModelIndex();
}

// Walks the partner's items in the model's order, maps each into the view and keeps those whose
// row is selected; items the view does not show are skipped.
std::vector<int> OpenItemWindow::selectedItemsOf(int partnerNr) const
{
    std::vector<int> out;
    const QItemSelectionModel* sel = cxGrid2->view()->selectionModel();
    for (int op : model_->itemsOf(partnerNr)) {
        const QModelIndex v = viewIndex(model_->itemIndex(op));
        if (v.isValid() && sel->isRowSelected(v.row(), v.parent()))
            out.push_back(op);
    }
    return out;
}

void OpenItemWindow::onSelectionChanged()
{
    if (silent_)
        return;
    QTreeView* view = cxGrid2->view();
    const QModelIndex current = cxGrid2->proxy()->mapToSource(view->currentIndex());
    // A partner row as current row leaves the selection as it is, and the desk is not told.
    if (!model_->isItem(current))
        return;  // the partner rows carry no selection logic
    // Partner rows are never part of a selection of items.
    silent_ = true;
    for (const QModelIndex& row : view->selectionModel()->selectedRows()) {
        const QModelIndex s = cxGrid2->proxy()->mapToSource(row);
        if (!model_->isItem(s))
            view->selectionModel()->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    silent_ = false;
    // The event carries the current row's partner and item, whether that row is itself selected,
    // and the selected items of that partner only.
    SelectionEvent e;
    e.partnerNr = model_->partnerNr(current);
    e.focusedOP = model_->itemNr(current);
    const QModelIndex v = view->currentIndex();
    e.focusedSelected = view->selectionModel()->isRowSelected(v.row(), v.parent());
    e.selectedItems = selectedItemsOf(e.partnerNr);
    desk_->SelectionChanged(e);
    applyControls();
}

void OpenItemWindow::clearSelection()
{
    // The selection is cleared without the desk being told.
    silent_ = true;
    cxGrid2->view()->selectionModel()->clearSelection();
    silent_ = false;
}

void OpenItemWindow::deselectItem(int OP_Nr)
{
    const QModelIndex v = viewIndex(model_->itemIndex(OP_Nr));
    // An item the view does not show is left alone.
    if (!v.isValid())
        return;
    silent_ = true;
    cxGrid2->view()->selectionModel()->select(v, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    silent_ = false;
}

void OpenItemWindow::reload()
{
    // Without an open connection the rows shown stay as they are.
    if (!app_.UniDBConnection1.isOpen())
        return;
    // The partner rows the user had opened stay open.
    QTreeView* view = cxGrid2->view();
    std::vector<int> expanded;
    // Only top-level rows are partners; their numbers are kept because the indexes no longer hold
    // after load.
    for (int r = 0, n = cxGrid2->proxy()->rowCount(); r < n; ++r) {
        const QModelIndex p = cxGrid2->proxy()->index(r, 0);
        if (view->isExpanded(p))
            expanded.push_back(model_->partnerNr(cxGrid2->proxy()->mapToSource(p)));
    }
    silent_ = true;
    model_->load(app_.UniDBConnection1);
    // partnerIndex reads further pages until the partner is held, so a partner beyond the first
    // page opens again as well.
    for (int nr : expanded)
        view->expand(viewIndex(model_->partnerIndex(nr)));
    silent_ = false;
}

void OpenItemWindow::itemChanged(int OP_Nr)
{
    // One row is read again instead of the whole tree, so selection and expansion are kept; the
    // result is not used.
    model_->refreshItem(app_.UniDBConnection1, OP_Nr);
}

void OpenItemWindow::bZahlenClick()
{
    // The payment stops here when RefuseUnreadAmounts says so.
    if (RefuseUnreadAmounts(this, *app_.ui))
        return;
    std::optional<BankEntry> bank;
    // The bank comes from the combo's index and is used only when that index lies within banks_.
    if (cbBank && cbBank->currentIndex() >= 0 && size_t(cbBank->currentIndex()) < banks_.size())
        bank = banks_[size_t(cbBank->currentIndex())];
    desk_->bZahlenClick(bank);
    applyControls();
}

void OpenItemWindow::bVerrechnenClick()
{
    desk_->bVerrechnenClick();
    applyControls();
}

void OpenItemWindow::bUndoClick()
{
    // A partner row as current row gives 0; then no undo is asked for, but the controls are still
    // refreshed.
    const int op = model_->itemNr(cxGrid2->proxy()->mapToSource(cxGrid2->view()->currentIndex()));
    if (op != 0)
        desk_->bUndoClick(op);
    applyControls();
}

void OpenItemWindow::bBuchenClick()
{
    // Booking needs a date; the focus goes to the date field so it can be entered at once.
    if (!cxDateEdit1->date().isValid()) {
        app_.ui->ShowMessage(QStringLiteral("Please enter the date of the bookings!"));
        cxDateEdit1->setFocus();
        return;
    }
    const bool ok = desk_->bBuchenClick(cxDateEdit1->date(), eBeleg_Nr ? eBeleg_Nr->text() : QString());
    applyControls();
    // afterBooking is called only when the desk reports a successful booking and a callback is
    // set.
    if (ok && afterBooking)
        afterBooking();
}

void OpenItemWindow::bResetClick()
{
    if (!supplier()) {
        // The customer window also clears a selection of partner rows.
        QTreeView* view = cxGrid2->view();
        // Only when the grid has the focus and its current row is a partner row.
        if (view->hasFocus() && !model_->isItem(cxGrid2->proxy()->mapToSource(view->currentIndex())))
            clearSelection();
    }
    desk_->bResetClick();
    applyControls();
}

void OpenItemWindow::bDelClick()
{
    // Deletes the items selected under the partner the desk holds the selection for.
    if (!desk_->selectionView)
        return;
    desk_->bDelClick(selectedItemsOf(*desk_->selectionView));
    applyControls();
}

void OpenItemWindow::bSearchReBelegClick()
{
    const QString text = eSearchReBeleg->text();
    // Every partner ends up collapsed before the hits are opened.
    cxGrid2->expandAll();
    cxGrid2->collapseAll();
    QTreeView* view = cxGrid2->view();
    silent_ = true;
    // For each hit the partner is expanded, and the item becomes the current row without changing
    // the selection and is scrolled into view, so the last hit shown stays current. Hits the view
    // does not show are skipped.
    for (const auto& [partner, op] : desk_->SearchBeleg(text)) {
        const QModelIndex p = viewIndex(model_->partnerIndex(partner));
        const QModelIndex i = viewIndex(model_->itemIndex(op));
        if (!p.isValid() || !i.isValid())
            continue;
        view->expand(p);
        view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        view->scrollTo(i);
    }
    silent_ = false;
}

void OpenItemWindow::bRefreshClick() { reload(); }

void OpenItemWindow::cxButton1Click()
{
    PreviewPrinter::preview(*app_.ui, *cxGrid2, desk_->texts().previewTitle, this);
}

void OpenItemWindow::ExcelExport(const QString& acxGrid)
{
    // Nothing is exported unless the window has a grid of that object name.
    if (!findChild<DataGrid*>(acxGrid))
        return;
    // The suggested name is the window's name, "KreditorenOP.html" for suppliers.
    std::optional<QString> path = app_.ui->SaveFile(QStringLiteral("Export HTML->Excel"), QDir::homePath(),
                                                    QStringLiteral("HTML (*.html)"), windowName(side_) + QStringLiteral(".html"));
    if (!path || path->isEmpty())
        return;
    // The test ignores case, so "list.HTML" is kept and "list" becomes "list.html".
    if (!path->endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
        *path += QStringLiteral(".html");
    // The path is shown in the platform's separators, and only when the export succeeded.
    if (desk_->ExportHtml(*path))
        app_.ui->ShowMessage(QStringLiteral("The open items were exported to \"%1\".").arg(QDir::toNativeSeparators(*path)));
}

namespace {
// The columns of one level of the grid, partners or items.
QStringList levelColumns(const OpenItemTreeModel& model, bool partnerLevel)
{
    // The names of the model's columns whose partner flag matches the level asked for.
    QStringList names;
    for (const auto& col : model.columns())
        if (col.partner == partnerLevel)
            names << col.name;
    return names;
}
}  // namespace

bool OpenItemWindow::saveLevelLayout(const QString& file, bool partnerLevel) const
{
    // Only that level's columns go into the file, so the two levels keep separate layouts.
    return SaveColumnLayout(*cxGrid2, levelColumns(*model_, partnerLevel), file);
}

bool OpenItemWindow::restoreLevelLayout(const QString& file, bool partnerLevel)
{
    return RestoreColumnLayout(*cxGrid2, levelColumns(*model_, partnerLevel), file);
}

void OpenItemWindow::closeEvent(QCloseEvent* event)
{
    // The desk is told of the closing before the controls are applied; the close is always
    // accepted.
    desk_->FormClose();
    applyControls();
    event->accept();
}

void OpenItemWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window instead of reaching the base class.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OpenItemWindow::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* view = cxGrid2->view();
    if (watched == view && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Selections are made by click and Ctrl+click only.
        if (supplier() && (k->modifiers() & Qt::ShiftModifier) && desk_->selectionView) {
            bResetClick();
            return true;
        }
    }
    // The same rule for clicks: a Shift+click on the rows resets the selection and is consumed;
    // customer windows pass every event on.
    if (watched == view->viewport() && event->type() == QEvent::MouseButtonPress && supplier()) {
        auto* m = static_cast<QMouseEvent*>(event);
        if ((m->modifiers() & Qt::ShiftModifier) && desk_->selectionView) {
            bResetClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
