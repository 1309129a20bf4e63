/*
 * Shows cost instances in a master grid with their posted positions as details, and offers New,
 * Delete, expand and collapse all, and a print preview. The constructor links master KS_Nr to
 * position Kosten_ST_Nr in a MasterDetailModel and puts a DataGrid over it. FormShow sorts by
 * number, then reload reopens both datasets and refreshes the total label. New and Delete reload
 * only when something was written. Closing by any route calls LoadInKSList once, guarded by
 * closed_, and the window then deletes itself.
 */
#include "books/ui/KostenSTVerwaltungDlg.h"

#include "books/ChartCache.h"
#include "books/MasterData.h"
#include "books/ui/KostenSTErfassungDlg.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Formats.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/MasterDetailModel.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowFit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPushButton* button(const char* name, const QString& caption, const QString& spoken)
{
    // Every toolbar button is built here, so none of them is an auto-default button.
    auto* b = Named(new QPushButton(caption), QString::fromLatin1(name), spoken);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TKostenSTVerwaltung::TKostenSTVerwaltung(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Window), app_(app)
{
    // The widget is deleted after closing, so the pointer returned by ShowCostInstances must not
    // be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("KostenSTVerwaltung"));
    setWindowTitle(QStringLiteral("Cost instances"));
    // Only positions whose Stapel is 0 are read as details.
    positions_.setFilter(QStringLiteral("Stapel = 0"));

    bNew = button("bNew", QStringLiteral("New"), QStringLiteral("New"));
    bDelete = button("bDelete", QStringLiteral("Delete"), QStringLiteral("Delete"));
    // The spoken names carry the meaning that the short captions "--" and "+" leave out.
    bExpand = button("bExpand", QStringLiteral("--"), QStringLiteral("Expand all"));
    bCollapse = button("bCollapse", QStringLiteral("+"), QStringLiteral("Collapse all"));
    bFlexReport = button("bFlexReport", QStringLiteral("Flex-Report"), QStringLiteral("Flex-Report"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bNew, bDelete, bExpand, bCollapse, bFlexReport})
        buttons->addWidget(b);
    buttons->addStretch(1);

    model_ = new MasterDetailModel(GridReportToUi(app_), this);
    // A position belongs to the instance whose KS_Nr equals the position's Kosten_ST_Nr.
    model_->setLink(QStringLiteral("KS_Nr"), QStringLiteral("Kosten_ST_Nr"));
    // A cost centre collects positions all year: they are read when it is opened.
    model_->setDetailsOnDemand(true);
    model_->setCaption(QStringLiteral("KS_Nr"), QStringLiteral("COST INSTANCE NO"));
    model_->setCaption(QStringLiteral("KS_Name"), QStringLiteral("NAME"));
    model_->setCaption(QStringLiteral("Bemerkung"), QStringLiteral("DESCRIPTION"));
    model_->setCaption(QStringLiteral("ST"), QStringLiteral("COST BEARER"));
    // ST is shown as a flag; detail amounts and dates get money and date formatting.
    model_->setColumnKind(QStringLiteral("ST"), ColumnKind::Flag);
    model_->setDetailColumnKind(QStringLiteral("Betrag"), ColumnKind::Money);
    model_->setDetailColumnKind(QStringLiteral("BelegDatum"), ColumnKind::Date);
    for (const auto& [n, c] : {std::pair{"KBuchung_Nr", "COST BOOKING"}, {"BelegDatum", "DATE"}, {"Kosten_ST_Nr", "COST INSTANCE"},
                               {"KostenArt_Nr", "COST TYPE"}, {"Betrag", "AMOUNT"}, {"Stapel", "BATCH"}})
        model_->setDetailCaption(QString::fromLatin1(n), QString::fromLatin1(c));
    // The positions sit under the master columns beside the number, which the
    // window sorts by: so they keep their own order, the newest first.
    model_->setDetailPlacement({{QStringLiteral("BelegDatum"), QStringLiteral("KS_Name")},
                                {QStringLiteral("Betrag"), QStringLiteral("Bemerkung")},
                                {QStringLiteral("KBuchung_Nr"), QStringLiteral("ST")}});

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    NameGrid(cxGrid1, QStringLiteral("Cost instances"));
    cxGrid1->setSourceModel(model_);
    lTotal = Named(new QLabel, QStringLiteral("lTotal"), QStringLiteral("Total of the positions"));
    lTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(buttons);
    lay->addWidget(cxGrid1, 1);
    lay->addWidget(lTotal);
    FitToScreen(this, QSize(900, 600));

    connect(bNew, &QPushButton::clicked, this, &TKostenSTVerwaltung::bNewClick);
    connect(bDelete, &QPushButton::clicked, this, &TKostenSTVerwaltung::bDeleteClick);
    connect(bExpand, &QPushButton::clicked, this, &TKostenSTVerwaltung::bExpandClick);
    connect(bCollapse, &QPushButton::clicked, this, &TKostenSTVerwaltung::bCollapseClick);
    connect(bFlexReport, &QPushButton::clicked, this, &TKostenSTVerwaltung::bFlexReportClick);
}

void TKostenSTVerwaltung::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // Sorting happens before reload, so the row selected there is the lowest number.
    cxGrid1->sortBy(QStringLiteral("KS_Nr"), Qt::AscendingOrder);
    reload();
}

void TKostenSTVerwaltung::reload()
{
    try {
        // On a DbError the message is shown and the grid keeps whatever the model holds.
        model_->open(app_.UniDBConnection1, master_, positions_);
        // ",0.00;-,0.00": the sum of the positions the window shows.
        lTotal->setText(QStringLiteral("Total: ") + FormatMoney(PostedCostPositionsTotal(app_.UniDBConnection1)));
    } catch (const DbError& e) {
        app_.ui->ShowMessage(UserErrorText(e));
    }
    // Row 0 gets focus only when rows exist and none is current, so Delete has a target after
    // opening; an empty grid leaves focusedNumber returning nullopt.
    if (cxGrid1->rowCount() > 0 && !cxGrid1->hasCurrentRow())
        cxGrid1->setCurrentRow(0);
}

std::optional<int> TKostenSTVerwaltung::focusedNumber() const
{
    if (!cxGrid1->hasCurrentRow())
        return std::nullopt;
    // The grid's row is mapped to the model's index, then to its master row, so a focused position
    // yields its instance's number.
    const QModelIndex i = cxGrid1->currentSourceIndex();
    const int m = model_->masterRowOf(i);
    if (m < 0)
        return std::nullopt;
    const QVariant v = model_->masterValue(m, QStringLiteral("KS_Nr"));
    // A missing or null KS_Nr counts as no selection.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Read as a 64-bit value and narrowed to int.
    return int(v.toLongLong());
}

void TKostenSTVerwaltung::bNewClick()
{
    // The dialog lives on the stack for the whole modal run; several saves in one run still lead
    // to a single reload.
    TKostenSTErfassung dlg(app_, this);
    dlg.FormShow();
    app_.ui->RunModal(QStringLiteral("TKostenSTErfassung"), &dlg);
    if (dlg.savedCount() > 0)
        reload();
}

void TKostenSTVerwaltung::bDeleteClick()
{
    try {
        // focusedNumber may be empty; DeleteCostInstance receives it as it is, and the grid
        // reloads only when that call returns true.
        if (DeleteCostInstance(app_, focusedNumber()))
            reload();
    } catch (const DbError& e) {
        app_.ui->ShowMessage(UserErrorText(e));
    }
}

void TKostenSTVerwaltung::bExpandClick()
{
    // Because details are read on demand, every instance's positions must be loaded before
    // expanding everything; collapsing needs no load.
    model_->loadAllDetails();
    cxGrid1->expandAll();
}
void TKostenSTVerwaltung::bCollapseClick() { cxGrid1->collapseAll(); }

void TKostenSTVerwaltung::bFlexReportClick()
{
    // The preview prints the grid as it stands, with its current sort and expansion.
    PreviewPrinter::preview(*app_.ui, *cxGrid1, QStringLiteral("Cost instances"), this);
}

void TKostenSTVerwaltung::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through close(), so it also passes closeEvent and the rebuild there.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TKostenSTVerwaltung::closeEvent(QCloseEvent* event)
{
    // closeEvent can arrive more than once; closed_ keeps LoadInKSList to the first time.
    if (!closed_) {
        closed_ = true;
        try {
            LoadInKSList(app_);
        } catch (const DbError& e) {
            app_.ui->ShowMessage(UserErrorText(e));
        }
    }
    // The close is always accepted, even after a failed rebuild, so the window still goes.
    event->accept();
}

TKostenSTVerwaltung* ShowCostInstances(AppContext& app, QWidget* parent)
{
    auto* w = new TKostenSTVerwaltung(app, parent);
    // FormShow loads the data before the window first appears.
    w->FormShow();
    w->show();
    return w;
}
