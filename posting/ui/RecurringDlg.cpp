/*
 * Two dialogs over the stored booking templates (RBUCHUNG) share one model factory and one loader.
 * Each builds its SqlTableModel through templateModel and reloads it in FormShow through
 * loadTemplates, which reads every column but shows only those in the dialog's caption list.
 * TRecurring applies the activated template to an entry window and then closes. TReturnBuchung
 * deletes the current template after a confirmation and reloads. ShowRecurringList calls FormShow
 * before RunModal, so the rows are loaded before the dialog appears.
 */
#include "posting/ui/RecurringDlg.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Skin.h"
#include "platform/ui/SqlTableModel.h"
#include "platform/ui/WindowFit.h"
#include "posting/RecurringBookings.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// With autoDefault off, Enter pressed in the grid or its filter row does not fall through to Close
// or Delete.
QPushButton* button(const char* name, const QString& caption)
{
    auto* b = Named(new QPushButton(caption), QString::fromLatin1(name), caption);
    b->setAutoDefault(false);
    return b;
}

// The templates in key order; the grid shows only the columns named.
void loadTemplates(AppContext& app, SqlTableModel* model, DataGrid* grid,
                   const std::vector<std::pair<const char*, const char*>>& shown)
{
    // When the read fails, the model is emptied rather than left with the previous rows, the error
    // is shown, and the column visibility is left as it was.
    try {
        Query q(app.UniDBConnection1, QStringLiteral("SELECT * FROM RBUCHUNG ORDER BY ID"));
        model->load(q);
    } catch (const DbError& e) {
        model->clear();
        app.ui->ShowMessage(UserErrorText(e));
        return;
    }
    // Every column is hidden first and then only the listed ones are shown again. ID is in neither
    // list, so it stays loaded but hidden, and currentValue("ID") can still read it.
    for (const QString& n : grid->columnNames())
        grid->setColumnVisible(n, false);
    for (const auto& [n, c] : shown)
        grid->setColumnVisible(QString::fromLatin1(n), true);
}

// The column kinds are set for BasisBetrag, Betrag and ID whether or not the caption list shows
// them. Each pair holds a column name and its caption.
SqlTableModel* templateModel(QObject* parent, const std::vector<std::pair<const char*, const char*>>& captions)
{
    auto* m = new SqlTableModel(parent);
    m->setColumnKind(QStringLiteral("BasisBetrag"), ColumnKind::Money);
    m->setColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
    m->setColumnKind(QStringLiteral("ID"), ColumnKind::Integer);
    for (const auto& [n, c] : captions)
        m->setCaption(QString::fromLatin1(n), QString::fromLatin1(c));
    return m;
}

// The picker shows seven columns, including the document number and the amount. The list in
// kListColumns shows five.
const std::vector<std::pair<const char*, const char*>> kPickerColumns = {
    {"Bezeichnung", "DESIGNATION"}, {"Beleg_Nr", "DOCUMENT NO"}, {"Text1", "TEXT"}, {"Soll", "DEBIT"},
    {"Haben", "CREDIT"},            {"BasisBetrag", "AMOUNT"},   {"MwSt_Code", "VAT"}};
const std::vector<std::pair<const char*, const char*>> kListColumns = {
    {"Bezeichnung", "NAME"}, {"Text1", "TEXT"}, {"Soll", "DEBIT"}, {"Haben", "CREDIT"}, {"MwSt_Code", "VAT CODE"}};
}  // namespace

// ---------------------------------------------------------------- picker

TRecurring::TRecurring(AppContext& app, BatchEntryWindow* opener, QWidget* parent)
    : QDialog(parent), app_(app), opener_(opener)
{
    setObjectName(QStringLiteral("Recurring"));
    setWindowTitle(QStringLiteral("Recurring bookings"));
    model_ = templateModel(this, kPickerColumns);
    gvRecurring = Named(new DataGrid(this), QStringLiteral("gvRecurring"));
    NameGrid(gvRecurring, QStringLiteral("Recurring bookings"));
    gvRecurring->view()->setUniformRowHeights(true);
    gvRecurring->setSourceModel(model_);
    gvRecurring->setFilterRowVisible(true);
    bClose = button("bClose", QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bClose);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(gvRecurring, 1);
    lay->addLayout(buttons);
    FitToScreen(this, QSize(900, 500));
    // rowActivated is the only path into the template's application; Close only rejects.
    connect(gvRecurring, &DataGrid::rowActivated, this, &TRecurring::gvRecurringDblClick);
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TRecurring::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // Reloading on every show brings in templates saved since the last time, and the first row is
    // selected when there is one.
    loadTemplates(app_, model_, gvRecurring, kPickerColumns);
    if (gvRecurring->rowCount() > 0)
        gvRecurring->setCurrentRow(0);
}

void TRecurring::gvRecurringDblClick()
{
    // With no current row the picker stays open and nothing is applied.
    if (!gvRecurring->hasCurrentRow())
        return;
    const int id = gvRecurring->currentValue(QStringLiteral("ID")).toInt();
    // The window of the entries now being made, as the main window last opened one.
    BatchEntryWindow* target = app_.AdvancedEntryOpen ? static_cast<BatchEntryWindow*>(app_.windows.BookingStapel)
                                                      : static_cast<BatchEntryWindow*>(app_.windows.BookingStapelEasy);
    // The opener is the fallback when the window chosen by AdvancedEntryOpen does not exist. If
    // both are null, the template is read but applied nowhere.
    if (!target)
        target = opener_;
    try {
        // An ID with no stored template comes back empty and changes nothing.
        const std::optional<RecurringTemplate> t = LoadRecurringTemplate(app_.UniDBConnection1, id);
        if (t && target)
            ApplyRecurringTemplate(target->entry(), *t);
    } catch (const DbError& e) {
        app_.ui->ShowMessage(UserErrorText(e));
    }
    // The picker closes in every case past the row check, including after a read error once its
    // message has been shown.
    accept();
}

// ---------------------------------------------------------------- list

TReturnBuchung::TReturnBuchung(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("ReturnBuchung"));
    setWindowTitle(QStringLiteral("Repetitive Bookings"));
    model_ = templateModel(this, kListColumns);
    cxGrid1 = Named(new DataGrid(this), QStringLiteral("cxGrid1"));
    NameGrid(cxGrid1, QStringLiteral("Repetitive Bookings"));
    cxGrid1->view()->setUniformRowHeights(true);
    cxGrid1->setSourceModel(model_);
    bDelete = button("bDelete", QStringLiteral("Delete"));
    bRefresh = button("bRefresh", QStringLiteral("Refresh"));
    bClose = button("bClose", QStringLiteral("Close"));
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(bDelete);
    navigator->addWidget(bRefresh);
    navigator->addStretch(1);
    navigator->addWidget(bClose);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(cxGrid1, 1);
    lay->addLayout(navigator);
    FitToScreen(this, QSize(860, 480));
    connect(bDelete, &QPushButton::clicked, this, &TReturnBuchung::bDeleteClick);
    connect(bRefresh, &QPushButton::clicked, this, &TReturnBuchung::bRefreshClick);
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TReturnBuchung::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // Showing the dialog and pressing Refresh take the same path.
    bRefreshClick();
}

void TReturnBuchung::bRefreshClick()
{
    loadTemplates(app_, model_, cxGrid1, kListColumns);
    // Row 0 is picked only when the reloaded grid has no current row at all.
    if (cxGrid1->rowCount() > 0 && !cxGrid1->hasCurrentRow())
        cxGrid1->setCurrentRow(0);
}

void TReturnBuchung::bDeleteClick()
{
    if (!cxGrid1->hasCurrentRow())
        return;
    // The ID is taken before the confirmation, from the row that is current when Delete is
    // pressed.
    const int id = cxGrid1->currentValue(QStringLiteral("ID")).toInt();
    if (!app_.ui->Confirm(QStringLiteral("Delete record?")))
        return;
    // A failed delete only shows its message, and the list is still reloaded afterwards.
    try {
        DeleteRecurringTemplate(app_.UniDBConnection1, id);
    } catch (const DbError& e) {
        app_.ui->ShowMessage(UserErrorText(e));
    }
    bRefreshClick();
}

void ShowRecurringList(AppContext& app, QWidget* parent)
{
    // The dialog lives on the stack for the length of the modal run.
    TReturnBuchung dlg(app, parent);
    dlg.FormShow();
    app.ui->RunModal(QStringLiteral("TReturnBuchung"), &dlg);
}
