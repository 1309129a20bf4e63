/*
 * Builds the account sheets window and the account card report dialog. TKontoPositionen shows
 * accounts as top-level rows of a DataGrid over an AccountSheetsModel, and each account expands
 * into its ledger rows. reload picks the account query from the mode and hands the model page,
 * reverse-page and count callbacks in the header's sort order. Scrolling and the End, Up and
 * PageUp keys ask the model for rows beyond the held window. A footer shows the current account's
 * sums, cached per account. TKontoPositionenRange moves accounts into a selection, stages the card
 * report with a date range and passes its template to showReport.
 */
#include "evaluations/ui/KontoPositionenDlg.h"

#include "platform/ui/ColumnLayoutFile.h"

#include "platform/AppContext.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "data/DbMessage.h"
#include "evaluations/ui/AccountSheetsModel.h"
#include "platform/Ui.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Formats.h"
#include "platform/ui/GridErrorReporter.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowFit.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Makes a named push button. The accessible name falls back to the caption, so symbol captions
// such as "+" need a spoken name passed in.
QPushButton* button(const char* name, const QString& caption, const QString& accessible = QString())
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(accessible.isEmpty() ? caption : accessible);
    return b;
}

// Model columns hidden in the grid at construction.
const QStringList kHiddenColumns = {"FremdWaehrung", "FW_Saldo", "BUDGET_SETTED", "BuchungsDatum", "MwStID",
                                    "Text2",         "Soll",     "Haben"};
}  // namespace

TKontoPositionen::TKontoPositionen(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Window), app_(app)
{
    setObjectName(QStringLiteral("KontoPositionen"));
    setWindowTitle(QStringLiteral("Account sheets"));
    FitToScreen(this, QSize(1000, 650));

    cbOnlyWithPositions = new QCheckBox(QStringLiteral("Show only accounts with positions"));
    cbOnlyWithPositions->setObjectName(QStringLiteral("cbOnlyWithPositions"));
    cbOnlyWithPositions->setAccessibleName(QStringLiteral("Show only accounts with positions"));
    // clicked, not toggled: FormShow's setChecked does not fire it, so FormShow calls the handler
    // itself.
    connect(cbOnlyWithPositions, &QCheckBox::clicked, this, &TKontoPositionen::cbOnlyWithPositionsClick);
    eBelegNr = new QLineEdit;
    eBelegNr->setObjectName(QStringLiteral("eBelegNr"));
    eBelegNr->setAccessibleName(QStringLiteral("Document no"));
    auto* belegLabel = new QLabel(QStringLiteral("Document no"));
    belegLabel->setBuddy(eBelegNr);
    bSearch = button("bSearch", QStringLiteral("Search"));
    bReset = button("bReset", QStringLiteral("Reset"));
    bRefresh = button("bRefresh", QStringLiteral("Refresh"));
    bFlexReport = button("bFlexReport", QStringLiteral("Flex-Report"));
    bExpandAll = button("bExpandAll", QStringLiteral("--"), QStringLiteral("Expand all"));
    bCollapseAll = button("bCollapseAll", QStringLiteral("+"), QStringLiteral("Collapse all"));
    // The account card report's only way in, so it shows.
    bStdReport = button("bStdReport", QStringLiteral("Std-Report"), QStringLiteral("Account card report"));
    connect(bSearch, &QPushButton::clicked, this, &TKontoPositionen::bSearchClick);
    // Return in the document number field searches the same way the button does.
    connect(eBelegNr, &QLineEdit::returnPressed, this, &TKontoPositionen::bSearchClick);
    connect(bReset, &QPushButton::clicked, this, &TKontoPositionen::bResetClick);
    connect(bRefresh, &QPushButton::clicked, this, &TKontoPositionen::Refresh);
    connect(bFlexReport, &QPushButton::clicked, this, &TKontoPositionen::bFlexReportClick);
    connect(bStdReport, &QPushButton::clicked, this, &TKontoPositionen::bStdReportClick);

    cxGrid4 = new DataGrid(this);
    cxGrid4->setObjectName(QStringLiteral("cxGrid4"));
    cxGrid4->view()->setObjectName(QStringLiteral("cxGrid4DBTableView3"));
    cxGrid4->view()->setAccessibleName(QStringLiteral("Accounts and their ledger rows"));
    cxGrid4->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    model_ = new AccountSheetsModel(GridReportToUi(app_), this);
    model_->setObjectName(QStringLiteral("cxGrid4DBTableView4"));
    cxGrid4->setSourceModel(model_);
    cxGrid4->setFilterRowVisible(true);
    for (const QString& c : kHiddenColumns)
        cxGrid4->setColumnVisible(c, false);
    connect(bExpandAll, &QPushButton::clicked, cxGrid4, &DataGrid::expandAll);
    connect(bCollapseAll, &QPushButton::clicked, cxGrid4, &DataGrid::collapseAll);
    // The footer follows the current row and is refreshed, from the cache or the database, on
    // every row change.
    connect(cxGrid4, &DataGrid::currentRowChanged, this, &TKontoPositionen::updateFooter);
    // Each change of the header's sort indicator reaches sortPositions, which reloads the ledger
    // rows in the matching order.
    connect(cxGrid4->view()->header(), &QHeaderView::sortIndicatorChanged, this, &TKontoPositionen::sortPositions);
    // Scrolled up to the first row an account holds: the rows before it are read.
    // Scrolled down to the last row an account holds: the rows after it are read
    // (the view reads on by itself only at the end of the whole grid).
    connect(cxGrid4->view()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        readEarlierAtTop();
        readOnAtBottom();
    });
    // Key presses on the view pass through eventFilter first, so beforeKey can read rows before
    // the view moves.
    cxGrid4->view()->installEventFilter(this);

    lPositionsFooter = new QLabel;
    lPositionsFooter->setObjectName(QStringLiteral("lPositionsFooter"));
    lPositionsFooter->setAccessibleName(QStringLiteral("Sums of the account's rows"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(cbOnlyWithPositions);
    bar->addSpacing(16);
    bar->addWidget(belegLabel);
    bar->addWidget(eBelegNr);
    bar->addWidget(bSearch);
    bar->addWidget(bReset);
    bar->addStretch(1);
    for (QPushButton* b : {bRefresh, bFlexReport, bExpandAll, bCollapseAll, bStdReport})
        bar->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(cxGrid4, 1);
    lay->addWidget(lPositionsFooter);
}

void TKontoPositionen::Open()
{
    // A window shown before keeps its mode; its rows are read afresh.
    if (isVisible())
        Refresh();
    else
        show();
    // Every open starts with the accounts collapsed, whether it reloaded or was newly shown.
    cxGrid4->collapseAll();
    raise();
    activateWindow();
}

void TKontoPositionen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs on every show, so a window that was hidden comes back in "accounts with
    // positions" mode and reloads.
    FormShow();
}

void TKontoPositionen::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // Reset so F7 has no remembered account until updateFooter records one from a current account
    // row.
    rememberedAccount_ = -1;
    focusOnAccounts_ = false;
    // The balance column's caption carries the bookkeeping's base currency, read at each show.
    model_->setCaption(QStringLiteral("Saldo"), QStringLiteral("BALANCE ") + app_.AktBuchhaltung.BasisWaehrung);
    cbOnlyWithPositions->setChecked(true);
    // setChecked emits no clicked signal, so the mode and the reload come from calling the
    // handler.
    cbOnlyWithPositionsClick();
}

void TKontoPositionen::reload()
{
    // The cached sums belong to the rows read before; they are dropped so the next footer sums
    // again.
    footerCache_.reset();
    Connection& db = app_.UniDBConnection1;
    AccountSheets sheets(db);
    // With no open connection the grid and footer are emptied and nothing is queried.
    if (!db.isOpen()) {
        model_->clear();
        updateFooter();
        return;
    }
    // An account's rows are read a page at a time as the view scrolls down them.
    const std::optional<QString> b = mode_ == Mode::Document ? std::optional<QString>(belegNr_) : std::nullopt;
    // Document mode lists the accounts holding the searched document number, WithPositions the
    // accounts with rows, and otherwise every account. b limits the row queries only in Document
    // mode.
    Query q = mode_ == Mode::Document        ? sheets.qryBelegNrAccounts(belegNr_)
              : mode_ == Mode::WithPositions ? sheets.qryFilter()
                                             : sheets.ADOTable1();
    // A window of each account's rows is held, read on in either direction; the
    // busiest account costs the rows on the screen, wherever the person scrolls.
    model_->load(q,
                 AccountSheetsModel::PageQuery(
                     [&db, b, order = order_](int nr, const std::optional<AccountSheets::PositionCursor>& after, int limit) {
                         // Reads up to limit rows after the cursor, in the order captured at this
                         // reload. db is captured by reference; b and order_ are captured by
                         // value, so a later sort or search changes nothing until the next reload.
                         return AccountSheets(db).positionPage(nr, b, after, limit, order);
                     }),
                 AccountSheetsModel::PageQuery(
                     [&db, b, order = order_](int nr, const std::optional<AccountSheets::PositionCursor>& before, int limit) {
                         // The same query with the last flag set reads the page before the cursor,
                         // for rows above the held window.
                         return AccountSheets(db).positionPage(nr, b, before, limit, order, true);
                     }),
                 AccountSheetsModel::CountQuery([&db, b](int nr) { return AccountSheets(db).positionCount(nr, b); }));
    // Also runs after every load, so the label matches the new current row or is cleared.
    updateFooter();
}

void TKontoPositionen::sortPositions(int column, Qt::SortOrder order)
{
    const auto& columns = AccountSheetsModel::columns();
    std::optional<AccountSheets::PositionOrder> o;
    // Only a column with a detail field maps to a ledger row order. Any other column, or an index
    // out of range, leaves o empty and so clears the order.
    if (column >= 0 && column < int(columns.size()) && !columns[size_t(column)].detailField.isEmpty())
        o = AccountSheets::PositionOrder{columns[size_t(column)].detailField, order == Qt::DescendingOrder};
    // No change, either both unordered or the same field and direction, means no reload.
    if ((!o && !order_) || (o && order_ && o->column == order_->column && o->descending == order_->descending))
        return;
    order_ = o;
    QTreeView* view = cxGrid4->view();
    QSortFilterProxyModel* proxy = cxGrid4->proxy();
    // Expanded accounts are remembered by account number rather than by row, because the reload
    // reads the accounts again.
    std::vector<int> open;
    for (int r = 0; r < model_->accountCount(); ++r)
        if (view->isExpanded(proxy->mapFromSource(model_->index(r, 0))))
            open.push_back(model_->accountNr(r));
    try {
        reload();
    } catch (const DbError& e) {
        // On a database error the text is shown and the accounts are not reopened.
        app_.ui->ShowMessage(DbErrorText(e));
        return;
    }
    for (int r = 0; r < model_->accountCount(); ++r) {
        if (std::find(open.begin(), open.end(), model_->accountNr(r)) == open.end())
            continue;
        view->expand(proxy->mapFromSource(model_->index(r, 0)));
    }
    // Laid out now, so that the open accounts show their first rows at once; the
    // layout reads each one's first page, and only once: a page read before it
    // would be read again by the layout, which costs a whole sort of the account
    // for an order no index gives.
    view->doItemsLayout();
}

void TKontoPositionen::Refresh() { reload(); }

void TKontoPositionen::cbOnlyWithPositionsClick()
{
    // Unchecked means all accounts. Any click on the box leaves a document search.
    mode_ = cbOnlyWithPositions->isChecked() ? Mode::WithPositions : Mode::AllAccounts;
    reload();
}

void TKontoPositionen::bSearchClick()
{
    // The text is kept as typed; the footer sums use it as well while in Document mode.
    belegNr_ = eBelegNr->text();
    mode_ = Mode::Document;
    reload();
    // Search results open all accounts, so the matching rows show at once.
    cxGrid4->expandAll();
}

void TKontoPositionen::bResetClick()
{
    // Reset shows all accounts; the box is unchecked to match the mode set next.
    cbOnlyWithPositions->setChecked(false);
    mode_ = Mode::AllAccounts;
    reload();
}

void TKontoPositionen::bFlexReportClick()
{
    // Previews the grid through PreviewPrinter under the window's title.
    PreviewPrinter::preview(*app_.ui, *cxGrid4, QStringLiteral("Account sheets"), this);
}

void TKontoPositionen::bStdReportClick()
{
    // A new dialog for every press; it is only hidden when closed.
    TKontoPositionenRange dlg(app_, this);
    // showCardReport is handed on, so the dialog can open the report after staging it.
    dlg.showReport = showCardReport;
    dlg.FormShow();
    // dlg lives on the stack, so it is destroyed when this method returns after RunModal.
    app_.ui->RunModal(QStringLiteral("TKontoPositionenRange"), &dlg);
}

void TKontoPositionen::updateFooter()
{
    // The account row of the current index; a value below zero clears the label further down.
    const int row = model_->accountRowOf(cxGrid4->currentSourceIndex());
    footer_ = {};
    if (row >= 0 && app_.UniDBConnection1.isOpen()) {
        const int nr = model_->accountNr(row);
        // Only an account row itself is remembered for F7, not a ledger row inside it.
        if (!cxGrid4->currentIsDetail())
            rememberedAccount_ = nr;
        // Summed once per account and read: moving among one account's rows
        // (End in the busiest account) sums none of them again.
        if (!footerCache_ || footerCache_->first != nr)
            footerCache_.emplace(nr, AccountSheets(app_.UniDBConnection1)
                                         .footer(nr, mode_ == Mode::Document ? std::optional<QString>(belegNr_) : std::nullopt));
        footer_ = footerCache_->second;
    }
    // With no account the label is cleared. With a closed connection it still shows the zeroed
    // footer_.
    if (row < 0) {
        lPositionsFooter->clear();
        return;
    }
    lPositionsFooter->setText(
        QStringLiteral("Rows %1   Debit %2   Credit %3   Balance %4   Debit FC %5   Credit FC %6   Balance FC %7   Latest %8")
            .arg(footer_.rows)
            .arg(FormatMoney(footer_.SollBasis), FormatMoney(footer_.HabenBasis), FormatMoney(footer_.SHBasis),
                 FormatMoney(footer_.Soll), FormatMoney(footer_.Haben), FormatMoney(footer_.SH),
                 FormatDate(footer_.maxBelegDatum)));
}

void TKontoPositionen::switchFocus()
{
    // F7 alternates: one press selects the remembered account row, the next moves into that
    // account's ledger rows.
    QTreeView* view = cxGrid4->view();
    QSortFilterProxyModel* proxy = cxGrid4->proxy();
    auto accountIndex = [&]() -> QModelIndex {
        for (int r = 0; r < model_->accountCount(); ++r)
            if (model_->accountNr(r) == rememberedAccount_)
                return proxy->mapFromSource(model_->index(r, 0));
        return {};
    };
    view->setFocus();
    if (!focusOnAccounts_) {
        // First the accounts, on the remembered one.
        focusOnAccounts_ = true;
        if (const QModelIndex a = accountIndex(); a.isValid())
            view->setCurrentIndex(a);
        return;
    }
    // Then that account's rows, but only over the whole unfiltered list.
    const QModelIndex a = accountIndex();
    // Also stops when the remembered account is not listed, leaving focusOnAccounts_ set.
    if (!a.isValid() || cxGrid4->proxy()->hasFilters())
        return;
    view->expand(a);
    // The first page is fetched now, so row 1 exists to be made current.
    if (proxy->canFetchMore(a))
        proxy->fetchMore(a);
    // Row 0 under an account is its caption row, so a ledger row exists only when there are two or
    // more rows.
    if (proxy->rowCount(a) > 1) {
        view->setCurrentIndex(proxy->index(1, 0, a));
        // Cleared only when the move happened; otherwise the next F7 tries the account's rows
        // again.
        focusOnAccounts_ = false;
    }
}

int TKontoPositionen::accountAt(const QModelIndex& proxyIndex) const
{
    // Maps a proxy index through the grid's filter proxy to the model's account row; gives -1 for
    // an invalid index.
    return proxyIndex.isValid() ? model_->accountRowOf(cxGrid4->proxy()->mapToSource(proxyIndex)) : -1;
}

void TKontoPositionen::readEarlier(int accountRow)
{
    // The rows read come in above those shown, which stay where they are on the screen.
    QTreeView* view = cxGrid4->view();
    // Persistent, so it still names the same row after fetchEarlier inserts rows above it.
    const QPersistentModelIndex top = view->indexAt(QPoint(1, 1));
    model_->fetchEarlier(accountRow);
    if (top.isValid())
        view->scrollTo(top, QAbstractItemView::PositionAtTop);
}

void TKontoPositionen::readEarlierAtTop()
{
    // The first row on the screen is an account's caption row or the first of its rows held.
    const QModelIndex top = cxGrid4->view()->indexAt(QPoint(1, 1));
    // Only child rows 0 or 1 count, that is the caption row or the first held row; account rows
    // and rows further down do nothing.
    if (!top.isValid() || !top.parent().isValid() || top.row() > 1)
        return;
    const int account = accountAt(top);
    if (model_->canFetchEarlier(account))
        readEarlier(account);
}

void TKontoPositionen::readOnAtBottom()
{
    QTreeView* view = cxGrid4->view();
    QSortFilterProxyModel* proxy = cxGrid4->proxy();
    // A point two pixels above the viewport's bottom edge, in the row at the bottom of the screen.
    const QModelIndex bottom = view->indexAt(QPoint(1, view->viewport()->height() - 2));
    // The last row held of an account on the screen: the bottom row itself, the
    // account above the account row at the bottom, or, with room below the
    // grid's last row, the last account.
    QModelIndex account;
    if (!bottom.isValid()) {
        // Nothing at that point means empty space below the grid's last row, so the last account
        // is taken if it is expanded.
        const QModelIndex last = proxy->index(proxy->rowCount() - 1, 0);
        if (last.isValid() && view->isExpanded(last))
            account = last;
    } else if (bottom.parent().isValid()) {
        // A ledger row counts only when it is the last row its account holds.
        if (bottom.row() == proxy->rowCount(bottom.parent()) - 1)
            account = bottom.parent();
    } else if (bottom.row() > 0) {
        const QModelIndex above = proxy->index(bottom.row() - 1, 0);
        if (view->isExpanded(above))
            account = above;
    }
    if (account.isValid())
        model_->readOn(accountAt(account));
}

bool TKontoPositionen::beforeKey(int key)
{
    // Returns true when the key is handled here, and eventFilter then swallows it; false lets the
    // view move as usual.
    QTreeView* view = cxGrid4->view();
    QSortFilterProxyModel* proxy = cxGrid4->proxy();
    const QModelIndex cur = view->currentIndex();
    if (key == Qt::Key_End) {
        // In an account's rows, End goes to the account's last row; elsewhere to the
        // last row of the grid, which is the last account's last row when it is open.
        QModelIndex account = cur.isValid() && cur.parent().isValid() ? cur.parent() : QModelIndex();
        if (!account.isValid() && proxy->rowCount() > 0) {
            const QModelIndex last = proxy->index(proxy->rowCount() - 1, 0);
            if (view->isExpanded(last))
                account = last;
        }
        // No account, or a false result from readLast, leaves End to the view's own handling.
        if (!account.isValid() || !model_->readLast(accountAt(account)))
            return false;
        const int n = proxy->rowCount(account);
        // Fewer than two rows means only the caption row exists, so the view's own End runs.
        if (n < 2)
            return false;
        const QModelIndex target = proxy->index(n - 1, 0, account);
        // ClearAndSelect with Rows makes the whole target row the only selection, as a normal key
        // move would.
        view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(target);
        return true;
    }
    // Up or PageUp from the caption row or the first held row reads earlier rows first; returning
    // false still lets the view move.
    if ((key == Qt::Key_Up || key == Qt::Key_PageUp) && cur.isValid() && cur.parent().isValid() && cur.row() <= 1) {
        const int account = accountAt(cur);
        if (model_->canFetchEarlier(account))
            readEarlier(account);
    }
    return false;
}

bool TKontoPositionen::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the grid's view are inspected; everything else goes to the base filter.
    if (watched == cxGrid4->view() && event->type() == QEvent::KeyPress &&
        beforeKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TKontoPositionen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F7) {
        switchFocus();
        return;
    }
    // Escape closes the window; closeEvent then runs onClosed.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TKontoPositionen::closeEvent(QCloseEvent* event)
{
    // Only hidden: the window lives for the whole run.
    event->accept();
    // onClosed is optional; an owner can set it to hear of the close.
    if (onClosed)
        onClosed();
}

// ---------------------------------------------------------------- account card report

TKontoPositionenRange::TKontoPositionenRange(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("KontoPositionenRange"));
    setWindowTitle(QStringLiteral("Account card report"));
    // Modal: the window's Std-Report button runs it through RunModal.
    setModal(true);

    lbEntireList = new QListWidget;
    lbEntireList->setObjectName(QStringLiteral("lbEntireList"));
    lbEntireList->setAccessibleName(QStringLiteral("Entire list"));
    lbEntireList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorted by text. Each item keeps its index into entire_ under UserRole, so sorting does not
    // lose the mapping.
    lbEntireList->setSortingEnabled(true);
    lbSelection = new QListWidget;
    lbSelection->setObjectName(QStringLiteral("lbSelection"));
    lbSelection->setAccessibleName(QStringLiteral("Selection"));
    auto* entireLabel = new QLabel(QStringLiteral("Entire list"));
    entireLabel->setBuddy(lbEntireList);
    auto* selectionLabel = new QLabel(QStringLiteral("Selection"));
    selectionLabel->setBuddy(lbSelection);
    bMove = button("bMove", QStringLiteral(">>>"), QStringLiteral("Move to the selection"));
    bSelectAll = button("bSelectAll", QStringLiteral("Select all"));
    bDelete = button("bDelete", QStringLiteral("Delete"));
    connect(bMove, &QPushButton::clicked, this, &TKontoPositionenRange::bMoveClick);
    connect(bSelectAll, &QPushButton::clicked, this, &TKontoPositionenRange::bSelectAllClick);
    connect(bDelete, &QPushButton::clicked, this, &TKontoPositionenRange::bDeleteClick);

    cbEntirePeriod = new QCheckBox(QStringLiteral("Entire period"));
    cbEntirePeriod->setObjectName(QStringLiteral("cbEntirePeriod"));
    cbEntirePeriod->setAccessibleName(QStringLiteral("Entire period"));
    gbDate = new QGroupBox(QStringLiteral("Date"));
    gbDate->setObjectName(QStringLiteral("gbDate"));
    deFrom = new DateEdit;
    deFrom->setObjectName(QStringLiteral("deFrom"));
    deFrom->setAccessibleName(QStringLiteral("From"));
    deTo = new DateEdit;
    deTo->setObjectName(QStringLiteral("deTo"));
    deTo->setAccessibleName(QStringLiteral("To"));
    auto* dates = new QGridLayout(gbDate);
    auto* fromLabel = new QLabel(QStringLiteral("From"));
    fromLabel->setBuddy(deFrom);
    auto* toLabel = new QLabel(QStringLiteral("To"));
    toLabel->setBuddy(deTo);
    dates->addWidget(fromLabel, 0, 0);
    dates->addWidget(deFrom, 0, 1);
    dates->addWidget(toLabel, 1, 0);
    dates->addWidget(deTo, 1, 1);
    // Entire period disables the date group; the dates still go to Stage together with the box's
    // state.
    connect(cbEntirePeriod, &QCheckBox::toggled, gbDate, [this](bool on) { gbDate->setEnabled(!on); });

    bOK = button("bOK", QStringLiteral("OK"));
    bCancel = button("bCancel", QStringLiteral("Cancel"));
    // Default button; keyPressEvent also runs bOKClick for Return and Enter.
    bOK->setDefault(true);
    connect(bOK, &QPushButton::clicked, this, &TKontoPositionenRange::bOKClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* lists = new QGridLayout;
    lists->addWidget(entireLabel, 0, 0);
    lists->addWidget(selectionLabel, 0, 2);
    lists->addWidget(lbEntireList, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(bMove);
    middle->addWidget(bSelectAll);
    middle->addWidget(bDelete);
    middle->addStretch(1);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(lbSelection, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbEntirePeriod);
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(lists, 1);
    lay->addWidget(gbDate);
    lay->addLayout(buttons);
}

void TKontoPositionenRange::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // Dates and selection are emptied on every FormShow, and the entire list is read again.
    deFrom->clear();
    deTo->clear();
    lbSelection->clear();
    fillEntireList();
}

void TKontoPositionenRange::fillEntireList()
{
    lbEntireList->clear();
    // Without a cache the list stays empty.
    entire_ = app_.cache() ? AccountCardReport::EntireList(*app_.cache()) : std::vector<AccountCardReport::Item>{};
    for (int i = 0; i < int(entire_.size()); ++i) {
        auto* item = new QListWidgetItem(entire_[size_t(i)].text);
        // The item's index into entire_, read back in bOKClick.
        item->setData(Qt::UserRole, i);
        lbEntireList->addItem(item);
    }
}

void TKontoPositionenRange::bMoveClick()
{
    // In the list's order, not in the order the items were clicked.
    for (int r = 0; r < lbEntireList->count();) {
        QListWidgetItem* item = lbEntireList->item(r);
        if (item->isSelected()) {
            lbSelection->addItem(lbEntireList->takeItem(r));
            // r is not advanced: takeItem moved the next item into row r.
            continue;
        }
        ++r;
    }
}

void TKontoPositionenRange::bSelectAllClick() { lbEntireList->selectAll(); }

void TKontoPositionenRange::bDeleteClick()
{
    // Delete empties the selection and rebuilds the entire list, which brings moved accounts back.
    lbSelection->clear();
    fillEntireList();
}

void TKontoPositionenRange::bOKClick()
{
    std::vector<AccountCardReport::Item> selection;
    for (int r = 0; r < lbSelection->count(); ++r) {
        const int i = lbSelection->item(r)->data(Qt::UserRole).toInt();
        // Indices outside entire_ are skipped.
        if (i >= 0 && i < int(entire_.size()))
            selection.push_back(entire_[size_t(i)]);
    }
    // Each date field passes both its text and its date to Stage.
    const AccountCardReport::DateField from{deFrom->text(), deFrom->date()};
    const AccountCardReport::DateField to{deTo->text(), deTo->date()};
    // Without a ui, or when Stage returns false, the dialog stays open and no report is shown.
    if (!app_.ui || !AccountCardReport::Stage(app_.UniDBConnection1, *app_.ui, selection, from, to, cbEntirePeriod->isChecked()))
        return;
    // The shared Konto table is left without a filter, as after every card report.
    app_.dm().Konto.clearFilter();
    if (showReport)
        showReport(QDir(app_.StartDir).filePath(AccountCardReport::TemplateName));
    accept();
}

void TKontoPositionenRange::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter run OK directly; the event does not reach QDialog.
        bOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {
// The columns that only ledger rows fill, which the account sheets' own layout leaves out.
QStringList positionColumns()
{
    QStringList names;
    // A column counts when it has a detail field and no master field.
    for (const AccountSheetsModel::Column& col : AccountSheetsModel::columns())
        if (col.masterField.isEmpty() && !col.detailField.isEmpty())
            names << col.name;
    return names;
}
}  // namespace

bool TKontoPositionen::savePositionsLayout(const QString& file) const
{
    // Saves only the positionColumns part of the grid's layout to file; the result is
    // SaveColumnLayout's.
    return SaveColumnLayout(*cxGrid4, positionColumns(), file);
}

bool TKontoPositionen::restorePositionsLayout(const QString& file)
{
    // Restores the same column set, so a file written by savePositionsLayout fits it.
    return RestoreColumnLayout(*cxGrid4, positionColumns(), file);
}
