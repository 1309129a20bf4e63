/*
 * Lists the posted cost bookings in a master-detail grid, each booking above its cost-centre
 * lines. The user can delete a booking, fold or unfold the lines, or preview the grid for
 * printing. showEvent calls FormShow, which reopens the model from the database on every showing.
 * Delete calls FormShow again after its transaction, so the grid matches the tables.
 */
#include "posting/ui/KostenBookingsDlg.h"

#include "data/DbMessage.h"
#include "data/Dataset.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/MasterDetailModel.h"
#include "platform/ui/Skin.h"
#include "posting/BatchEntry.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TKostenBookings::TKostenBookings(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("KostenBookings"));
    setWindowTitle(QStringLiteral("Cost bookings"));
    setAccessibleName(QStringLiteral("Cost bookings"));
    // Qt deletes the dialog once it is closed, so after bClose's close() no pointer to it may be
    // used.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);

    cxGrid1 = Named(new DataGrid(this), QStringLiteral("cxGrid1"));
    NameGrid(cxGrid1, QStringLiteral("Cost bookings"));
    bDelete = Named(new QPushButton(QStringLiteral("Delete"), this), QStringLiteral("bDelete"));
    bCollapse = Named(new QPushButton(QStringLiteral("+"), this), QStringLiteral("bCollapse"), QStringLiteral("Collapse all"));
    bExpand = Named(new QPushButton(QStringLiteral("--"), this), QStringLiteral("bExpand"), QStringLiteral("Expand all"));
    bFlexReport = Named(new QPushButton(QStringLiteral("Flex-Report"), this), QStringLiteral("bFlexReport"));
    bClose = Named(new QPushButton(QStringLiteral("Close"), this), QStringLiteral("bClose"));
    // No button becomes the default when it gets focus, so Enter never presses Delete or Close by
    // accident.
    for (QPushButton* b : {bDelete, bCollapse, bExpand, bFlexReport, bClose})
        b->setAutoDefault(false);

    model_ = new MasterDetailModel(GridReportToUi(app_), this);
    model_->setObjectName(QStringLiteral("cxGrid1DBTableView2"));
    // Master rows are linked to their lines by matching the master's KBuchung_Nr against the
    // detail's KBUCHUNG_NR.
    model_->setLink(QStringLiteral("KBuchung_Nr"), QStringLiteral("KBUCHUNG_NR"));
    model_->setColumnKind(QStringLiteral("GesamtBetrag"), ColumnKind::Money);
    model_->setColumnKind(QStringLiteral("BelegDatum"), ColumnKind::Date);
    model_->setCaption(QStringLiteral("KBuchung_Nr"), QStringLiteral("COST BOOKING NO"));
    model_->setCaption(QStringLiteral("BelegDatum"), QStringLiteral("DATE"));
    model_->setCaption(QStringLiteral("Beleg_Nr"), QStringLiteral("DOCUMENT NO"));
    model_->setCaption(QStringLiteral("KostenArt_Nr"), QStringLiteral("COST TYPE NO"));
    model_->setCaption(QStringLiteral("GesamtBetrag"), QStringLiteral("TOTAL AMOUNT"));
    model_->setDetailColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
    model_->setDetailCaption(QStringLiteral("KostenStelle_Nr"), QStringLiteral("COST CENTER NO"));
    model_->setDetailCaption(QStringLiteral("KOSTENSTELLE"), QStringLiteral("COST CENTER"));
    model_->setDetailCaption(QStringLiteral("Betrag"), QStringLiteral("AMOUNT"));
    // Each pair couples a detail column with a master column, for example a line's Betrag with the
    // booking's GesamtBetrag.
    model_->setDetailPlacement({{QStringLiteral("KostenStelle_Nr"), QStringLiteral("BelegDatum")},
                                {QStringLiteral("KOSTENSTELLE"), QStringLiteral("Beleg_Nr")},
                                {QStringLiteral("Betrag"), QStringLiteral("GesamtBetrag")}});
    cxGrid1->setSourceModel(model_);
    // A footer sums GesamtBetrag.
    cxGrid1->setFooterSum(QStringLiteral("GesamtBetrag"), true);

    auto* main = new QVBoxLayout(this);
    main->addWidget(cxGrid1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bDelete, bCollapse, bExpand, bFlexReport})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(bClose);
    main->addLayout(buttons);

    connect(bDelete, &QPushButton::clicked, this, &TKostenBookings::bDeleteClick);
    connect(bCollapse, &QPushButton::clicked, this, &TKostenBookings::bCollapseClick);
    connect(bExpand, &QPushButton::clicked, this, &TKostenBookings::bExpandClick);
    connect(bFlexReport, &QPushButton::clicked, this, &TKostenBookings::bFlexReportClick);
    connect(bClose, &QPushButton::clicked, this, &QDialog::close);
    resize(760, 520);
}

void TKostenBookings::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // If the connection is closed, the grid is left as it was and no warning is shown.
    if (!app_.UniDBConnection1.isOpen())
        return;
    try {
        // QryKostenBuchung: the posted cost bookings only.
        TableDataset master(QStringLiteral("KOSTENBUCHUNG"));
        master.setFilter(QStringLiteral("Stapel = 0"));
        TableDataset detail(QStringLiteral("KOSTENBUCHUNG_POSITIONEN"));
        model_->open(app_.UniDBConnection1, master, detail);
        // A sort chosen by the user survives re-reads. Only an unsorted grid falls back to the
        // highest booking number first.
        if (cxGrid1->sortColumn().isEmpty())
            cxGrid1->sortBy(QStringLiteral("KBuchung_Nr"), Qt::DescendingOrder);
        // The filter makes Stapel 0 on every row, so the column tells the user nothing.
        cxGrid1->setColumnVisible(QStringLiteral("Stapel"), false);
    } catch (const DbError& e) {
        // Database errors are shown as a warning and are not passed on to the caller.
        app_.ui->ShowWarning(DbErrorText(e));
    }
}

void TKostenBookings::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

int TKostenBookings::selectedKBuchung_Nr() const
{
    const QModelIndex cur = cxGrid1->currentSourceIndex();
    // If there is no current row, or no master row is found for it, the result is 0, which
    // bDeleteClick treats as nothing selected.
    if (!cur.isValid())
        return 0;
    // The current index is mapped to a master row by masterRowOf; a negative value means none.
    const int row = model_->masterRowOf(cur);
    if (row < 0)
        return 0;
    return model_->masterValue(row, QStringLiteral("KBuchung_Nr")).toInt();
}

void TKostenBookings::bDeleteClick()
{
    const int nr = selectedKBuchung_Nr();
    if (nr == 0) {
        app_.ui->ShowWarning(QStringLiteral("Please select a cost booking!"));
        return;
    }
    if (!app_.ui->Confirm(QStringLiteral("Do you really want to delete this cost booking?")))
        return;
    try {
        // Its lines and postings go with it, so no cost evaluation counts it any more.
        Transaction tx(app_.UniDBConnection1);
        BatchEntry::DeleteCostBooking(app_, nr);
        // commit is reached only if DeleteCostBooking did not throw.
        tx.commit();
    } catch (const DbError& e) {
        app_.ui->ShowWarning(DbErrorText(e));
    }
    // The grid is re-read after success and after failure, so it always shows what the database
    // holds.
    FormShow();
}

void TKostenBookings::bCollapseClick() { cxGrid1->collapseAll(); }

void TKostenBookings::bExpandClick() { cxGrid1->expandAll(); }

void TKostenBookings::bFlexReportClick()
{
    // The preview prints what cxGrid1 currently holds, under the title "Cost bookings".
    PreviewPrinter::preview(*app_.ui, *cxGrid1, QStringLiteral("Cost bookings"), this);
}
