/*
 * Builds the modal open-item picker and the model behind its grid. The model shows the Status
 * column as a decoded picture, cached by its bytes, and leaves every other column and role to the
 * master-detail base. The dialog sets column kinds and captions from one table and fixes its size
 * to the columns' widths. It reads rows only when the caller calls openTable after setting the
 * filter, and then shows just the listed fields in list order. Showing the dialog resets actVP_No
 * to Empty; a double-click or Enter on a row stores that row's Beleg there and accepts.
 */
#include "partners/ui/OpenItemPickerDlg.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridRoles.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowFit.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// One shown column of the item table: its field name, the header caption for each side, the kind
// the model formats it by, and its width.
struct PickerColumn {
    const char* field;
    const char* customerCaption;  // nullptr: the header shows the field name
    const char* supplierCaption;
    ColumnKind kind;
    int width;
};

// The twelve columns, in the order shown.
const PickerColumn kColumns[] = {
    {"BelegDatum", "DATE", "DATE", ColumnKind::Date, 80},
    {"Beleg", "DOCUMENT NO", "DOCUMENT", ColumnKind::Text, 100},
    {"Status", nullptr, nullptr, ColumnKind::Text, 60},
    {"Text1", nullptr, "TEXT", ColumnKind::Text, 130},
    {"OffenerBasisBetrag", "OUTSTANDING BALANCE", "OUTSTANDING BALANCE", ColumnKind::Money, 135},
    {"SkontoBetrag", "DISCOUNT AMOUNT", "DISCOUNT AMOUNT", ColumnKind::Money, 125},
    {"ZahlBetrag", "PAY AMOUNT", "PAY AMOUNT", ColumnKind::Money, 105},
    {"RestBetrag", "REMAINING AMOUNT", "REMAINING AMOUNT", ColumnKind::Money, 130},
    {"SkontoDatum", nullptr, "DISCOUNT DATE", ColumnKind::Date, 105},
    {"MahnDatum", "REMINDER DATE", "REMINDER DATE", ColumnKind::Date, 105},
    {"Mahnstufe", "REMINDER LEVEL", "REMINDER LEVEL", ColumnKind::Integer, 110},
    {"MwSt_Konto_Nr", "VAT ACCOUNT NO", "VAT ACCOUNT NO", ColumnKind::Integer, 110},
};
// The amount columns that get a footer sum in the grid; each name must also appear in the column
// table above.
const char* const kMoneyColumns[] = {"OffenerBasisBetrag", "SkontoBetrag", "ZahlBetrag", "RestBetrag"};

// Where no caption is set, the header shows the field as the item table names it.
QString captionOf(const PickerColumn& c, PartnerSide side)
{
    const char* caption = side == PartnerSide::Customer ? c.customerCaption : c.supplierCaption;
    // For example Status has no caption on either side, so its header reads STATUS; SkontoDatum
    // reads SKONTODATUM for customers and DISCOUNT DATE for suppliers.
    return caption ? QString::fromLatin1(caption) : QString::fromLatin1(c.field).toUpper();
}
}  // namespace

// ---------------------------------------------------------------- model

OpenItemPickerModel::OpenItemPickerModel(GridErrorReporter reportError, QObject* parent)
    : MasterDetailModel(std::move(reportError), parent)
{
    // The items have no children; the key is the item's number.
    setLink(QStringLiteral("OP_Nr"), QString());
}

QIcon OpenItemPickerModel::iconOf(const QByteArray& bytes) const
{
    // Decoded icons are cached by their bytes, since rows often share one status picture and
    // data() is asked again for each painted cell.
    auto it = icons_.constFind(bytes);
    if (it != icons_.constEnd())
        return *it;
    QPixmap pm;
    pm.loadFromData(bytes);
    // Bytes that do not decode give an empty icon, which is cached as well, so the same bytes are
    // not decoded again.
    const QIcon icon = pm.isNull() ? QIcon() : QIcon(pm);
    icons_.insert(bytes, icon);
    return icon;
}

QVariant OpenItemPickerModel::data(const QModelIndex& index, int role) const
{
    // The status picture is shown, never its bytes.
    if (index.isValid() && index.column() == masterColumnIndex(QStringLiteral("Status"))) {
        switch (role) {
        case Qt::DecorationRole: {
            // The stored picture comes through the base model's Raw role; empty bytes give no
            // decoration.
            const QVariant raw = MasterDetailModel::data(index, GridRole::Raw);
            const QByteArray bytes = raw.toByteArray();
            return bytes.isEmpty() ? QVariant() : QVariant(iconOf(bytes));
        }
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case GridRole::FilterText:
            // Empty text keeps the picture's bytes out of the cell text, its tooltip and the text
            // the filter row matches against.
            return QString();
        default:
            break;
        }
    }
    return MasterDetailModel::data(index, role);
}

// ---------------------------------------------------------------- dialog

OpenItemPickerDlg::OpenItemPickerDlg(AppContext& app, PartnerSide side, QWidget* parent)
    : QDialog(parent),
      table_(side == PartnerSide::Customer ? QStringLiteral("DEBITOREN_OP") : QStringLiteral("Kreditoren_OP")),
      app_(app),
      side_(side)
{
    const bool customer = side == PartnerSide::Customer;
    setObjectName(customer ? QStringLiteral("GetDOP") : QStringLiteral("GetKOP"));
    setWindowTitle(Caption);
    setAccessibleName(customer ? QStringLiteral("Open items of the customer") : QStringLiteral("Open items of the supplier"));

    // Errors from the model's reads are passed on to the application's UI.
    model_ = new OpenItemPickerModel(GridReportToUi(app_), this);
    for (const PickerColumn& c : kColumns) {
        // Kinds and captions are set by field name, ahead of openTable reading any rows.
        model_->setColumnKind(QLatin1String(c.field), c.kind);
        model_->setCaption(QLatin1String(c.field), captionOf(c, side));
    }
    grid_ = new DataGrid(this);
    grid_->setObjectName(customer ? QStringLiteral("gDOPDBTableView") : QStringLiteral("gKOPDBTableView"));
    NameGrid(grid_, customer ? QStringLiteral("Open items of the customer") : QStringLiteral("Open items of the supplier"));
    QTreeView* view = grid_->view();
    view->setUniformRowHeights(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Customers' items are chosen as whole rows, suppliers' by cell; either way the row is the current one.
    view->setSelectionBehavior(customer ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // The four amount columns show their sums in the grid's footer.
    for (const char* m : kMoneyColumns)
        grid_->setFooterSum(QLatin1String(m), true);
    grid_->setSourceModel(model_);
    // Mouse double-clicks arrive at the viewport and key presses at the view itself, so both are
    // filtered; see eventFilter.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);

    auto* lay = new QVBoxLayout(this);
    // No margins: the grid fills the whole dialog.
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(grid_);

    // A fixed border: the size the columns need, within the screen.
    int width = 24;
    // Worked number: the twelve widths add up to 1295, so the wanted size is 1319 by 420 before
    // FitToScreen keeps it within the screen.
    for (const PickerColumn& c : kColumns)
        width += c.width;
    FitToScreen(this, QSize(width, 420));
    // The fitted size is then fixed, so the dialog cannot be resized, and the size grip is
    // switched off to match.
    setFixedSize(size());
    setSizeGripEnabled(false);
    // Centred on the available area of the dialog's screen, when it has one.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void OpenItemPickerDlg::openTable()
{
    // An empty detail table: the items stand alone.
    static const TableDataset noDetails{QString()};
    // The table is read with the filter and bound values the caller set on table_, so the caller
    // sets them before this call.
    model_->open(app_.UniDBConnection1, table_, noDetails);
    // Columns are arranged only after opening, since the grid's column list comes from the opened
    // table.
    arrangeColumns();
}

void OpenItemPickerDlg::arrangeColumns()
{
    // Every column of the table is hidden first, so only the twelve listed fields end up visible.
    const QStringList names = grid_->columnNames();
    for (const QString& n : names)
        grid_->setColumnVisible(n, false);
    QHeaderView* header = grid_->view()->header();
    int to = 0;
    for (const PickerColumn& c : kColumns) {
        const QString name = QLatin1String(c.field);
        const int col = grid_->columnIndex(name);
        // A listed field the table lacks is skipped, and the next found field takes its place in
        // the order.
        if (col < 0)
            continue;
        grid_->setColumnVisible(name, true);
        grid_->setColumnWidth(name, c.width);
        // Sections are moved by visual position: found fields fill visual positions 0, 1, 2 and
        // on, e.g. with BelegDatum at 0, a Beleg shown at visual 5 moves to 1.
        const int from = header->visualIndex(col);
        if (from != to)
            header->moveSection(from, to);
        ++to;
    }
}

void OpenItemPickerDlg::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // Each showing starts without a choice, so a picker closed without a double-click or Enter
    // leaves Empty.
    actVP_No = Empty;
}

void OpenItemPickerDlg::showEvent(QShowEvent* event)
{
    // The skin and the reset result are applied before the base class handles the show.
    FormShow();
    QDialog::showEvent(event);
}

void OpenItemPickerDlg::gridDblClick()
{
    // The row under the focus; a list without rows hands back an empty text.
    actVP_No = grid_->hasCurrentRow() ? grid_->currentValue(QStringLiteral("Beleg")).toString() : QString();
    // The dialog is accepted even when the text is empty, so callers check actVP_No as well as the
    // result.
    accept();
}

bool OpenItemPickerDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Guarded against a grid that is not yet created.
    QTreeView* view = grid_ ? grid_->view() : nullptr;
    if (view && watched == view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The row double-clicked is the current one, as its first click made it.
        const QModelIndex at = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A double-click on blank space below the rows leaves the current row as it was, and that
        // row's Beleg is still taken.
        if (at.isValid())
            view->setCurrentIndex(at);
        gridDblClick();
        // Returning true consumes the double-click, so the view does not handle it as well.
        return true;
    }
    // Enter on a row chooses it as a double-click does, for those who work by keyboard.
    if (view && watched == view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter with no current row is passed on to the dialog's normal handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid_->hasCurrentRow()) {
            gridDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
