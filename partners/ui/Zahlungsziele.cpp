/*
 * Shows the ZAHLUNGSZIELE table in a grid that is edited in place. PaymentTermsModel holds the
 * rows read by reload and writes each edited cell through EditPaymentTerm, then reads the whole
 * table again after a write that succeeds. TZahlungszieleList shows the model, opens the entry
 * dialog for new terms and deletes the focused term on the Delete key, reloading after each.
 * ShowPaymentTerms opens the list modeless and freed on close, or modal through app.ui.
 */
#include "partners/ui/Zahlungsziele.h"

#include "data/DbMessage.h"
#include "partners/ui/ZahlZielErfassungDlg.h"

#include "data/Db.h"
#include "partners/PaymentTerms.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Skin.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Both arrays are indexed by grid column, matching the switch in data() and the column name that
// setData passes. Column 0, Z_Nr, is the key and is never edited.
const char* const kColumns[] = {"Z_Nr", "Bezeichnung", "N_Tage", "S_Tage", "S_Prozent"};
const char* const kCaptions[] = {"P NO", "NAME", "REMINDER DAYS", "DISCOUNT DAYS", "DISCOUNT PERCENTAGE"};
}  // namespace

PaymentTermsModel::PaymentTermsModel(AppContext& app, QObject* parent) : QAbstractTableModel(parent), app_(app) {}

void PaymentTermsModel::reload()
{
    std::vector<Row> rows;
    // The rows are built in a local vector, so a failing query leaves rows_ and the views as they
    // were, with no model reset.
    try {
        Query q(app_.UniDBConnection1,
                QStringLiteral("SELECT Z_Nr, Bezeichnung, N_Tage, S_Tage, S_Prozent FROM ZAHLUNGSZIELE ORDER BY Z_Nr"));
        while (q.next())
            rows.push_back({q.toInt(QStringLiteral("Z_Nr")), q.text(QStringLiteral("Bezeichnung")),
                            q.toInt(QStringLiteral("N_Tage")), q.toInt(QStringLiteral("S_Tage")),
                            q.real(QStringLiteral("S_Prozent"))});
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A flat table: any valid parent has no rows or columns below it.
int PaymentTermsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int PaymentTermsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant PaymentTermsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row& r = rows_.at(size_t(index.row()));
    switch (index.column()) {
    case 0: return r.Z_Nr;
    case 1: return r.Bezeichnung;
    case 2: return r.N_Tage;
    case 3: return r.S_Tage;
    // The display role gives two decimals, so 2.5 shows as "2.50". The edit role gives the plain
    // double, so editing starts from the number itself.
    default: return role == Qt::DisplayRole ? QVariant(QString::number(r.S_Prozent, 'f', 2)) : QVariant(r.S_Prozent);
    }
}

QVariant PaymentTermsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
        return QString::fromLatin1(kCaptions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PaymentTermsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the data columns become editable; the key column stays read-only because it identifies
    // the row for EditPaymentTerm.
    if (index.isValid() && index.column() > 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool PaymentTermsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == 0)
        return false;
    QString message;
    try {
        // The value goes as text together with the column's name. A non-empty returned message
        // means the change was refused, and a database error takes the same path as its text.
        message = EditPaymentTerm(app_.UniDBConnection1, rows_.at(size_t(index.row())).Z_Nr,
                                  QString::fromLatin1(kColumns[index.column()]), value.toString());
    } catch (const DbError& e) {
        message = DbErrorText(e);
    }
    if (!message.isEmpty()) {
        app_.ui->ShowWarning(message);
        return false;  // the stored value stays
    }
    // After a write that succeeds the whole table is read again, so the cell shows the value as it
    // was stored.
    reload();
    return true;
}

// ---------------------------------------------------------------- the list

TZahlungszieleList::TZahlungszieleList(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TZahlungszieleList"));
    setWindowTitle(QStringLiteral("Payment terms"));

    DSZz = new PaymentTermsModel(app, this);
    cxGrid1 = Named(new QTableView, "cxGrid1", QStringLiteral("Payment terms"));
    cxGrid1->setModel(DSZz);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a focused cell start its editor.
    cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->setMinimumSize(560, 240);

    bNew = Named(new QPushButton(QStringLiteral("New payment term")), "bNew");
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), "bCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bNew);
    buttons->addStretch();
    buttons->addWidget(bCancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(cxGrid1, 1);
    top->addLayout(buttons);

    connect(bNew, &QPushButton::clicked, this, [this] { bNewClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplySkin(this, app_.AktSkinColor);
    // The first read happens here, so the rows are present before the list is shown.
    DSZz->reload();
}

void TZahlungszieleList::bNewClick()
{
    TZahlZielErfassung dlg(app_, this);
    app_.ui->RunModal(QStringLiteral("TZahlZielErfassung"), &dlg);
    // Read again after the dialog closes, since it may have saved several terms or none.
    DSZz->reload();
}

void TZahlungszieleList::deleteFocused()
{
    const QModelIndex current = cxGrid1->currentIndex();
    if (!current.isValid())
        return;
    if (!app_.ui->Confirm(QStringLiteral("Delete record?")))
        return;
    try {
        // The view sits directly on the model with no proxy, so the view row is the model row.
        DeletePaymentTerm(app_.UniDBConnection1, DSZz->zNr(current.row()));
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
    }
    // Read again even after a failed delete, so the grid matches the table.
    DSZz->reload();
}

void TZahlungszieleList::keyPressEvent(QKeyEvent* event)
{
    // Delete is taken before QDialog sees it; every other key goes on to QDialog.
    if (event->key() == Qt::Key_Delete) {
        deleteFocused();
        return;
    }
    QDialog::keyPressEvent(event);
}

TZahlungszieleList* ShowPaymentTerms(AppContext& app, QWidget* parent, bool modal)
{
    if (!modal) {
        auto* list = new TZahlungszieleList(app, parent);
        // The window frees itself on close, so the returned pointer is valid only until the window
        // closes.
        list->setAttribute(Qt::WA_DeleteOnClose);
        list->show();
        list->raise();
        list->activateWindow();
        return list;
    }
    TZahlungszieleList list(app, parent);
    app.ui->RunModal(QStringLiteral("TZahlungszieleList"), &list);
    // The modal list is a local object that is gone by now, so there is nothing to return.
    return nullptr;
}
