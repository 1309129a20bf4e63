/*
 * Adds the reminder run to the customer side of the open-item window. The Mahnung button first
 * asks for the output through the TRMStdInd dialog. It then turns the grid's selection into a
 * ReminderSelection and hands both to RunReminders with a preview viewer. The selection holds
 * either whole customers or the items of one customer, never both.
 */
#include "data/Db.h"
#include "evaluations/ui/RMStdIndDlg.h"
#include "partners/Dunning.h"
#include "partners/ui/OpenItemTreeModel.h"
#include "partners/ui/OpenItemWindow.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ReportPreview.h"

#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>

TDebitorenOP::TDebitorenOP(AppContext& app, QWidget* parent) : OpenItemWindow(app, PartnerSide::Customer, parent)
{
    connect(bMahnung, &QPushButton::clicked, this, &TDebitorenOP::bMahnungClick);
}

ReminderSelection TDebitorenOP::reminderSelection() const
{
    ReminderSelection s;
    // The rows are indices of the grid's proxy, so each is mapped to the source model, which is
    // the model that model_ answers isItem and partnerNr for.
    const QModelIndexList rows = cxGrid2->view()->selectionModel()->selectedRows();
    std::vector<std::pair<int, int>> items;  // partner, item, in the grid's order
    for (const QModelIndex& row : rows) {
        const QModelIndex source = cxGrid2->proxy()->mapToSource(row);
        if (!source.isValid())
            continue;
        if (model_->isItem(source))
            items.emplace_back(model_->partnerNr(source), model_->itemNr(source));
        else
            s.customers.push_back(model_->partnerNr(source));
    }
    std::sort(s.customers.begin(), s.customers.end());
    // Any selected customer row wins and the selected items are dropped; with nothing selected an
    // empty selection goes out. For example, customer 12 plus an item of customer 7 gives
    // customers {12} and no items.
    if (!s.customers.empty() || items.empty())
        return s;
    // The items of one customer: the one whose list holds the selection.
    const OpenItemDesk& d = *desk_;
    // When selectionView is unset, the partner of the first item in grid order is used, and the
    // items of every other customer are dropped.
    s.customer = d.selectionView ? *d.selectionView : items.front().first;
    for (const auto& [partner, op] : items)
        if (partner == s.customer)
            s.items.push_back(op);
    return s;
}

void TDebitorenOP::bMahnungClick()
{
    ReminderOutput output;
    {
        // The chooser lives only in this block; output keeps its index and design file for the
        // run.
        TRMStdInd chooser(app_, this);
        app_.ui->RunModal(QStringLiteral("TRMStdInd"), &chooser);
        if (chooser.Exit())
            return;
        output = {chooser.Ind(), chooser.DesignDatei()};
    }
    const ReminderSelection selection = reminderSelection();
    PreviewReportViewer viewer(app_.ui, this);
    try {
        RunReminders(app_, viewer, selection, output);
    } catch (const std::exception& e) {
        app_.ui->ShowMessage(UserErrorText(e));
    }
    // The list is read again after a finished or failed run, but not when the chooser was left.
    reload();
}
