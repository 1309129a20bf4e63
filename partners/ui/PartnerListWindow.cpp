/*
 * Shows the customers or suppliers as a paged, filterable grid, with a card view over the same
 * proxy model and selection, and, for sides that have them, the shipping addresses of the current
 * partner below. The constructor builds the button row, find panel, stacked views, optional
 * address table and the filter description; FormShow then loads the rows and sets the visible
 * columns and the delegates. New, Edit and Delete go through PartnerEntryDialog and DeletePartner,
 * and each ends by reloading the paged model with a partner number to keep in focus. The window
 * deletes itself when closed, after rebuilding the partner cache once and calling AfterClose;
 * ShowPartnerList creates the window for a side, sets its callbacks and shows it.
 */
#include "partners/ui/PartnerListWindow.h"

#include "data/DbMessage.h"
#include "partners/ui/AdresseErfassungDlg.h"

#include "platform/AppContext.h"
#include "data/Db.h"
#include "partners/PartnerList.h"
#include "partners/ui/DebitorenVerwaltung.h"
#include "partners/ui/KreditorenVerwaltung.h"
#include "partners/ui/PartnerEntryDialog.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/WindowFit.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/Skin.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/SqlTableModel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {
// autoDefault off keeps a focused button from taking Enter as a click.
QPushButton* button(const QString& name, const QString& caption)
{
    auto* b = Named(new QPushButton(caption), name, caption);
    b->setAutoDefault(false);
    return b;
}

// The mail column shows its addresses as links.
class LinkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the look changes; the click on a mail cell is handled by the view's clicked connection.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setUnderline(true);
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
    }
};

// One card per partner: "CAPTION: value" for each column the table view shows.
// Every card has the same size, so the view lays out only what it paints.
class CardDelegate : public QStyledItemDelegate {
public:
    // Each pair is a column index of the card's model and the caption printed before its value, in
    // display order.
    CardDelegate(std::vector<std::pair<int, QString>> fields, QObject* parent)
        : QStyledItemDelegate(parent), fields_(std::move(fields))
    {
    }

    // Fixed width 300 and one font line per field plus 12 pixels of margin: 8 fields at a 16-pixel
    // line give 140 pixels. The size does not depend on the index, which the view's uniform item
    // sizes rely on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const int line = option.fontMetrics.height();
        return QSize(300, int(fields_.size()) * line + 12);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        // The 2-pixel inset leaves a gap between neighbouring cards; text is indented 6 pixels on
        // each side.
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        p->setPen(option.palette.color(QPalette::Mid));
        p->drawRect(r);
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const int line = option.fontMetrics.height();
        int y = r.top() + 4;
        for (const auto& [column, caption] : fields_) {
            // The value is read from the card's own row in the field's column.
            const QString value = index.sibling(index.row(), column).data(Qt::DisplayRole).toString();
            p->drawText(QRect(r.left() + 6, y, r.width() - 12, line), Qt::AlignLeft | Qt::AlignVCenter,
                        option.fontMetrics.elidedText(caption + QStringLiteral(": ") + value, Qt::ElideRight, r.width() - 12));
            y += line;
        }
        p->restore();
    }

private:
    std::vector<std::pair<int, QString>> fields_;
};
}  // namespace

PartnerListWindow::PartnerListWindow(AppContext& app, PartnerSide side, QWidget* parent)
    : QWidget(parent, Qt::Window), app_(app), kind_(PartnerKindOf(side))
{
    // The window is freed when closed, so the pointer ShowPartnerList returns must not be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(kind_.listObjectName);
    setWindowTitle(kind_.listCaption);
    FitToScreen(this, QSize(1100, 650));

    QHBoxLayout* buttons = buildButtons();
    QHBoxLayout* find = buildFindPanel();
    buildGrid();
    buildCardView();
    // Page 0 is the grid and page 1 the cards; bCardViewClick switches between them.
    Views = new QStackedWidget;
    Views->setObjectName(QStringLiteral("Views"));
    Views->addWidget(cxGrid1);
    Views->addWidget(cxGrid1DBCardView1);
    QHBoxLayout* filterBox = buildFilterBox();

    auto* main = new QVBoxLayout(this);
    main->addLayout(buttons);
    main->addLayout(find);
    main->addWidget(Views, 1);
    // For other sides addresses_, the address table and both shipping buttons stay null;
    // reloadAddresses, focusedAddress and updateShippingButtons check for that.
    if (kind_.hasShippingAddresses)
        buildShippingAddresses(main);
    main->addLayout(filterBox);

    connectButtons();
    connectFilters();
    // The shipping callbacks are not set yet, so the buttons start disabled until FormShow runs
    // this again.
    updateShippingButtons();
    updateFilterBox();
}

QHBoxLayout* PartnerListWindow::buildButtons()
{
    bNew = button(QStringLiteral("bNew"), kind_.newCaption);
    bEdit = button(QStringLiteral("bEdit"), kind_.editCaption);
    bDelete = button(QStringLiteral("bDelete"), kind_.deleteCaption);
    bCardView = button(QStringLiteral("bCardView"), QStringLiteral("Card View"));
    bFlexReport = button(QStringLiteral("bFlexReport"), QStringLiteral("Flex-Report"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bNew, bEdit, bDelete, bCardView, bFlexReport})
        buttons->addWidget(b);
    if (kind_.hasShippingAddresses) {
        bNewLieferadresse = button(QStringLiteral("bNewLieferadresse"), QStringLiteral("New Shipping address"));
        bEditLieferadresse = button(QStringLiteral("bEditLieferadresse"), QStringLiteral("Edit Shipping address"));
        buttons->addWidget(bNewLieferadresse);
        buttons->addWidget(bEditLieferadresse);
    }
    buttons->addStretch();
    return buttons;
}

QHBoxLayout* PartnerListWindow::buildFindPanel()
{
    FindPanel = Named(new QLineEdit, QStringLiteral("FindPanel"), QStringLiteral("Find"));
    FindPanel->setPlaceholderText(QStringLiteral("Enter text to search..."));
    FindPanel->setClearButtonEnabled(true);
    bFindClear = button(QStringLiteral("bFindClear"), QStringLiteral("Clear"));
    auto* findLabel = new QLabel(QStringLiteral("Find"));
    findLabel->setBuddy(FindPanel);
    auto* find = new QHBoxLayout;
    find->addWidget(findLabel);
    find->addWidget(FindPanel, 1);
    find->addWidget(bFindClear);
    return find;
}

void PartnerListWindow::buildGrid()
{
    model_ = new PagedTableModel(GridReportToUi(app_), this);
    for (const PartnerColumn& c : PartnerColumns(kind_))
        model_->setCaption(c.name, c.caption);
    // These columns are shown as integers, SKONTOSATZ as text and Waehrung as a code.
    for (const char* integer : {"MahnenNach", "SKONTOTAGE"})
        model_->setColumnKind(QString::fromLatin1(integer), ColumnKind::Integer);
    model_->setColumnKind(kind_.key, ColumnKind::Integer);
    model_->setColumnKind(QStringLiteral("Waehrung"), ColumnKind::Code);
    model_->setColumnKind(QStringLiteral("SKONTOSATZ"), ColumnKind::Text);

    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    NameGrid(cxGrid1, kind_.listCaption);
    cxGrid1->view()->setUniformRowHeights(true);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setFilterRowVisible(true);
}

void PartnerListWindow::buildCardView()
{
    cxGrid1DBCardView1 = Named(new QListView, QStringLiteral("cxGrid1DBCardView1"), kind_.listCaption + QStringLiteral(" cards"));
    cxGrid1DBCardView1->setFlow(QListView::LeftToRight);
    cxGrid1DBCardView1->setWrapping(true);
    cxGrid1DBCardView1->setResizeMode(QListView::Adjust);
    cxGrid1DBCardView1->setUniformItemSizes(true);
    cxGrid1DBCardView1->setLayoutMode(QListView::Batched);
    cxGrid1DBCardView1->setSpacing(4);
    cxGrid1DBCardView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The cards use the grid's proxy, so column filters and the search apply to them too.
    cxGrid1DBCardView1->setModel(cxGrid1->proxy());
    // Both views share one current row.
    cxGrid1DBCardView1->setSelectionModel(cxGrid1->view()->selectionModel());
    // The filter handles Home and End in the card view.
    cxGrid1DBCardView1->installEventFilter(this);
    // Scrolled to the top of what a long list holds: the cards before it are read.
    connect(cxGrid1DBCardView1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != cxGrid1DBCardView1->verticalScrollBar()->minimum() || !model_->canFetchEarlier())
            return;
        const QPersistentModelIndex top = cxGrid1DBCardView1->indexAt(QPoint(1, 1));
        model_->fetchEarlier();
        if (top.isValid())
            cxGrid1DBCardView1->scrollTo(top, QAbstractItemView::PositionAtTop);
    });
}

QHBoxLayout* PartnerListWindow::buildFilterBox()
{
    FilterBox = new QLabel;
    FilterBox->setObjectName(QStringLiteral("FilterBox"));
    FilterBox->setAccessibleName(QStringLiteral("Active filter"));
    bFilterClear = button(QStringLiteral("bFilterClear"), QStringLiteral("Clear filter"));
    auto* filterBox = new QHBoxLayout;
    filterBox->addWidget(FilterBox, 1);
    filterBox->addWidget(bFilterClear);
    return filterBox;
}

void PartnerListWindow::buildShippingAddresses(QVBoxLayout* main)
{
    addresses_ = new SqlTableModel(this);
    // Column 0, ID, is hidden after each load but stays in the model for focusedAddress.
    const std::pair<const char*, const char*> captions[] = {
        {"ID", "ID"},       {"ANREDE", "Salutation"}, {"FIRMA", "Company"}, {"VNAME", "Name"},
        {"STRASSE", "Street"}, {"PLZ", "Zip code"},   {"ORT", "Town"},      {"LAND", "Country"},
        {"EMAIL", "E-Mail"}, {"TEL", "Tel"},          {"MOBIL", "Mobil"}};
    for (const auto& [name, caption] : captions)
        addresses_->setCaption(QString::fromLatin1(name), QString::fromLatin1(caption));
    addresses_->setColumnKind(QStringLiteral("ID"), ColumnKind::Integer);
    cxGrid1DBTableView2 = Named(new QTableView, QStringLiteral("cxGrid1DBTableView2"), QStringLiteral("Shipping addresses"));
    cxGrid1DBTableView2->setModel(addresses_);
    cxGrid1DBTableView2->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView2->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1DBTableView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView2->verticalHeader()->hide();
    // The height cap keeps the partner list the main area.
    cxGrid1DBTableView2->setMaximumHeight(120);
    auto* addressLabel = new QLabel(QStringLiteral("Shipping addresses"));
    addressLabel->setBuddy(cxGrid1DBTableView2);
    main->addWidget(addressLabel);
    main->addWidget(cxGrid1DBTableView2);
    // Each change of the current partner reloads its addresses.
    connect(cxGrid1, &DataGrid::currentRowChanged, this, &PartnerListWindow::reloadAddresses);
}

void PartnerListWindow::connectButtons()
{
    connect(bNew, &QPushButton::clicked, this, &PartnerListWindow::bNewClick);
    connect(bEdit, &QPushButton::clicked, this, &PartnerListWindow::bEditClick);
    connect(bDelete, &QPushButton::clicked, this, &PartnerListWindow::bDeleteClick);
    connect(bCardView, &QPushButton::clicked, this, &PartnerListWindow::bCardViewClick);
    connect(bFlexReport, &QPushButton::clicked, this, &PartnerListWindow::bFlexReportClick);
    if (kind_.hasShippingAddresses) {
        // Without a callback nothing happens; without a focused partner the user is asked to
        // select one. Afterwards the addresses are read again to show what the dialog wrote.
        connect(bNewLieferadresse, &QPushButton::clicked, this, [this] {
            if (!NewShippingAddress)
                return;
            const auto nr = focusedNumber();
            if (!nr) {
                app_.ui->ShowMessage(QStringLiteral("Please select a customer!"));
                return;
            }
            NewShippingAddress(*nr);
            reloadAddresses();
        });
        connect(bEditLieferadresse, &QPushButton::clicked, this, [this] {
            if (!EditShippingAddress)
                return;
            const auto id = focusedAddress();
            if (!id) {
                app_.ui->ShowMessage(QStringLiteral("Please select a Shipping address!"));
                return;
            }
            EditShippingAddress(*id);
            reloadAddresses();
        });
    }
}

void PartnerListWindow::connectFilters()
{
    connect(FindPanel, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_->setSearchText(t);
        updateFilterBox();
    });
    // Clearing the find field fires textChanged, so the search and the filter description update
    // through the lambda above.
    connect(bFindClear, &QPushButton::clicked, FindPanel, &QLineEdit::clear);
    // Resets both kinds of filter: the grid's column filters and the search text.
    connect(bFilterClear, &QPushButton::clicked, this, [this] {
        cxGrid1->clearFilters();
        FindPanel->clear();
        updateFilterBox();
    });
    // The description follows the filter fields as the user types, not only when the rows change.
    connect(cxGrid1, &DataGrid::filterTextChanged, this, &PartnerListWindow::updateFilterBox);
    QAbstractItemModel* shown = cxGrid1->proxy();
    // Any change of the rows shown updates the description as well.
    connect(shown, &QAbstractItemModel::layoutChanged, this, &PartnerListWindow::updateFilterBox);
    connect(shown, &QAbstractItemModel::modelReset, this, &PartnerListWindow::updateFilterBox);
    connect(shown, &QAbstractItemModel::rowsRemoved, this, &PartnerListWindow::updateFilterBox);
    connect(shown, &QAbstractItemModel::rowsInserted, this, &PartnerListWindow::updateFilterBox);
    // Double-click or Enter on a row, or activating a card, opens the partner for editing.
    connect(cxGrid1, &DataGrid::rowActivated, this, &PartnerListWindow::bEditClick);
    connect(cxGrid1DBCardView1, &QListView::activated, this, &PartnerListWindow::bEditClick);
    connect(cxGrid1->view(), &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // Only clicks in the EMail column open mail; the row is the view's row.
        if (index.column() == cxGrid1->columnIndex(QStringLiteral("EMail")))
            openMail(index.row());
    });
}

PartnerListWindow::~PartnerListWindow() = default;

void PartnerListWindow::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    reload();
    for (const PartnerColumn& c : PartnerColumns(kind_))
        cxGrid1->setColumnVisible(c.name, c.visible);
    const int mail = cxGrid1->columnIndex(QStringLiteral("EMail"));
    // The delegate is set only when the grid has an EMail column; columnIndex gives a negative
    // value otherwise.
    if (mail >= 0)
        cxGrid1->view()->setItemDelegateForColumn(mail, new LinkDelegate(cxGrid1->view()));
    // The cards show the visible columns in PartnerColumns order, under the same captions as the
    // grid.
    std::vector<std::pair<int, QString>> fields;
    for (const PartnerColumn& c : PartnerColumns(kind_))
        if (c.visible)
            fields.emplace_back(cxGrid1->columnIndex(c.name), c.caption);
    cxGrid1DBCardView1->setItemDelegate(new CardDelegate(std::move(fields), cxGrid1DBCardView1));
    // Opened in the table view: the toggle runs twice.
    bCardViewClick();
    bCardViewClick();
    updateShippingButtons();
    reloadAddresses();
}

void PartnerListWindow::reload(std::optional<int> focusNr)
{
    QStringList columns;
    for (const PartnerColumn& c : PartnerColumns(kind_))
        columns << c.name;
    // The focused partner stays at the height of the screen where it was shown.
    QTreeView* view = cxGrid1->view();
    // above is how many rows the current row lies below the top visible row, or -1 when unknown:
    // top row 40 and current row 47 give 7, and after the reload a focused partner at row 120 is
    // scrolled so that row 113 is at the top.
    int above = -1;
    if (focusNr && cxGrid1->hasCurrentRow()) {
        const QModelIndex top = view->indexAt(QPoint(1, 1));
        const int current = view->currentIndex().row();
        if (top.isValid() && current >= top.row())
            above = current - top.row();
    }
    // A database error empties the model and shows the message; the window stays open and usable.
    try {
        model_->open(app_.UniDBConnection1, kind_.table, columns, kind_.key,
                     focusNr ? std::optional<std::int64_t>(*focusNr) : std::nullopt);
    } catch (const DbError& e) {
        model_->clear();
        app_.ui->ShowMessage(DbErrorText(e));
    }
    // focusedRowOf gives -1 when the partner is not loaded or is filtered out.
    const int row = focusNr ? focusedRowOf(*focusNr) : -1;
    if (row >= 0 && above >= 0)
        view->scrollTo(cxGrid1->proxy()->index(std::max(0, row - above), 0), QAbstractItemView::PositionAtTop);
    // The current row is the focused partner, else the first row, else none.
    cxGrid1->setCurrentRow(row >= 0 ? row : (cxGrid1->rowCount() > 0 ? 0 : -1));
    // In the card view the current card is scrolled into view as well.
    if (!isGridView && cxGrid1DBCardView1->currentIndex().isValid())
        cxGrid1DBCardView1->scrollTo(cxGrid1DBCardView1->currentIndex());
}

int PartnerListWindow::focusedRowOf(int nr) const
{
    const int r = model_->rowOfKey(nr);
    // The key's source row is mapped to the proxy; a row hidden by a filter maps to an invalid
    // index and so to -1.
    return r < 0 ? -1 : cxGrid1->proxy()->mapFromSource(model_->index(r, 0)).row();
}

void PartnerListWindow::reloadAddresses()
{
    // Sides without shipping addresses have no address model.
    if (!addresses_)
        return;
    const auto nr = focusedNumber();
    try {
        Query q(app_.UniDBConnection1,
                QStringLiteral("SELECT ID, ANREDE, FIRMA, VNAME, STRASSE, PLZ, ORT, LAND, EMAIL, TEL, MOBIL "
                               "FROM LieferAdresse WHERE Debitor_ID = :nr ORDER BY ID"));
        // Without a focused partner, -1 is bound instead.
        q.bind(QStringLiteral("nr"), nr ? *nr : -1);
        addresses_->load(q);
    } catch (const DbError& e) {
        addresses_->clear();
        app_.ui->ShowMessage(DbErrorText(e));
    }
    cxGrid1DBTableView2->hideColumn(0);
    // The first address becomes current at column 1, since column 0 is hidden.
    if (addresses_->rowCount() > 0)
        cxGrid1DBTableView2->setCurrentIndex(addresses_->index(0, 1));
}

std::optional<int> PartnerListWindow::focusedAddress() const
{
    if (!addresses_ || !cxGrid1DBTableView2->currentIndex().isValid())
        return std::nullopt;
    // The ID is read from column 0 of the current row, which stays in the model although hidden.
    const QVariant id = addresses_->index(cxGrid1DBTableView2->currentIndex().row(), 0).data(Qt::EditRole);
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return int(id.toLongLong());
}

std::optional<int> PartnerListWindow::focusedNumber() const
{
    // The card view shares the table view's current row.
    if (!cxGrid1->hasCurrentRow())
        return std::nullopt;
    // The key column's value; an empty or null value counts as no partner.
    const QVariant v = cxGrid1->currentValue(kind_.key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return int(v.toLongLong());
}

void PartnerListWindow::runEntryDialog(PartnerEntryDialog* dlg, std::optional<int> focusAfter)
{
    // The dialog is freed when this function returns, however it ends.
    std::unique_ptr<PartnerEntryDialog> owner(dlg);
    dlg->FormShow();
    app_.ui->RunModal(QString::fromLatin1(dlg->metaObject()->className()), dlg);
    // The list is read again only when something was saved, focused on focusAfter, the edited
    // partner, or else on the last partner saved.
    if (dlg->lastSaved())
        reload(focusAfter ? focusAfter : dlg->lastSaved());
}

void PartnerListWindow::bNewClick()
{
    PartnerEntryDialog* dlg = createEntryDialog();
    dlg->isNew() = true;
    runEntryDialog(dlg, std::nullopt);
}

void PartnerListWindow::bEditClick()
{
    // Owned here until handed to runEntryDialog, so each early return frees it.
    std::unique_ptr<PartnerEntryDialog> dlg(createEntryDialog());
    const auto nr = focusedNumber();
    bool found = false;
    if (nr) {
        try {
            // A false result means no such partner; the message below asks the user to select one.
            found = dlg->model().LoadPartner(*nr);
        } catch (const DbError& e) {
            app_.ui->ShowMessage(DbErrorText(e));
            return;
        }
    }
    if (!found) {
        app_.ui->ShowMessage(kind_.selectForEditMessage);
        return;
    }
    dlg->isNew() = false;
    // release passes ownership to runEntryDialog.
    runEntryDialog(dlg.release(), nr);
}

void PartnerListWindow::bDeleteClick()
{
    // The focus stays at the place of the deleted row: on the partner after it,
    // or on the one before it when it was the last.
    std::optional<int> neighbour;
    if (cxGrid1->hasCurrentRow()) {
        const int row = cxGrid1->view()->currentIndex().row();
        // When the current row is the last one loaded, the next page is fetched first, so the
        // partner after it is found if there is one: with 50 rows loaded and row 49 current, row
        // 50 becomes the neighbour.
        if (row + 1 >= cxGrid1->rowCount() && model_->canFetchMore({}))
            model_->fetchMore({});
        // The row after is tried before the row before.
        for (int r : {row + 1, row - 1}) {
            if (r >= 0 && r < cxGrid1->rowCount()) {
                neighbour = int(cxGrid1->value(r, kind_.key).toLongLong());
                break;
            }
        }
    }
    // When nothing is deleted the list stays as it is.
    if (!DeletePartner(app_, kind_, focusedNumber()))
        return;
    // With no neighbour, reload makes the first row current.
    reload(neighbour);
}

void PartnerListWindow::bCardViewClick()
{
    // The caption holds the state: "Card View" means the grid is showing.
    if (bCardView->text() == QLatin1String("Card View")) {
        Views->setCurrentWidget(cxGrid1DBCardView1);
        bCardView->setText(QStringLiteral("Grid View"));
        isGridView = false;
    } else {
        Views->setCurrentWidget(cxGrid1);
        bCardView->setText(QStringLiteral("Card View"));
        isGridView = true;
    }
    bCardView->setAccessibleName(bCardView->text());
    // Both views share the current row, so it is scrolled into view in the one now shown.
    const QModelIndex cur = cxGrid1->view()->currentIndex();
    if (cur.isValid())
        (isGridView ? static_cast<QAbstractItemView*>(cxGrid1->view()) : cxGrid1DBCardView1)->scrollTo(cur);
}

void PartnerListWindow::bFlexReportClick() { PreviewPrinter::preview(*app_.ui, *cxGrid1, kind_.reportTitle, this); }

void PartnerListWindow::openMail(int viewRow)
{
    // An empty link, as from an empty address, opens nothing.
    const QString link = MailLink(cxGrid1->value(viewRow, QStringLiteral("EMail")).toString());
    if (!link.isEmpty())
        app_.ui->OpenDocument(link);
}

void PartnerListWindow::updateFilterBox()
{
    // With a Town filter "Ber" and the search "12" the text reads 'Town contains "Ber" and any
    // column contains "12"'; with no filter the label and its Clear button are hidden.
    QStringList parts;
    for (const PartnerColumn& c : PartnerColumns(kind_)) {
        const QString f = cxGrid1->typedFilterText(c.name);
        if (!f.isEmpty())
            parts << QStringLiteral("%1 contains \"%2\"").arg(c.caption, f);
    }
    if (!model_->searchText().isEmpty())
        parts << QStringLiteral("any column contains \"%1\"").arg(model_->searchText());
    FilterBox->setText(parts.join(QStringLiteral(" and ")));
    FilterBox->setVisible(!parts.isEmpty());
    bFilterClear->setVisible(!parts.isEmpty());
}

void PartnerListWindow::updateShippingButtons()
{
    // Each button is enabled only when its callback is set; the null checks cover sides without
    // shipping buttons.
    if (bNewLieferadresse)
        bNewLieferadresse->setEnabled(bool(NewShippingAddress));
    if (bEditLieferadresse)
        bEditLieferadresse->setEnabled(bool(EditShippingAddress));
}

bool PartnerListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // End or Home asks the model to read the end or start of the list; when that succeeds the last
    // or first row becomes current and the key is consumed, otherwise the list view handles it.
    if (watched == cxGrid1DBCardView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_End && model_->readLast()) || (key == Qt::Key_Home && model_->readFirst())) {
            cxGrid1->setCurrentRow(key == Qt::Key_End ? cxGrid1->rowCount() - 1 : 0);
            cxGrid1DBCardView1->scrollTo(cxGrid1DBCardView1->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PartnerListWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PartnerListWindow::closeEvent(QCloseEvent* event)
{
    // closed_ makes the cache rebuild and AfterClose run once even if a close event arrives again.
    if (!closed_) {
        closed_ = true;
        try {
            RebuildPartnerCache(app_, kind_);
        } catch (const DbError& e) {
            app_.ui->ShowMessage(DbErrorText(e));
        }
        if (AfterClose)
            AfterClose();
    }
    // The close is accepted even when the rebuild failed.
    event->accept();
}


PartnerListWindow* ShowPartnerList(AppContext& app, PartnerSide side, QWidget* parent, std::function<void()> afterClose)
{
    PartnerListWindow* w = side == PartnerSide::Customer ? static_cast<PartnerListWindow*>(new TDebitorenVerwaltung(app, parent))
                                                         : new TKreditorenVerwaltung(app, parent);
    w->AfterClose = std::move(afterClose);
    if (w->kind().hasShippingAddresses) {
        // The callbacks live in the window and open their dialogs with it as parent; they are set
        // before FormShow, which then enables the shipping buttons.
        w->NewShippingAddress = [&app, w](int nr) { NewShippingAddressDialog(app, nr, w); };
        w->EditShippingAddress = [&app, w](int id) { EditShippingAddressDialog(app, id, w); };
    }
    w->FormShow();
    w->show();
    return w;
}
