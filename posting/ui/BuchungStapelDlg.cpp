#include "posting/ui/BuchungStapelDlg.h"

#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "platform/Ui.h"
#include "platform/ui/AccountCombo.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"
#include "platform/ui/SqlTableModel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel* label(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    buddy->setAccessibleName(caption);
    return l;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TBookingStapel::TBookingStapel(AppContext& app, QWidget* parent) : BatchEntryWindow(app, EntryVariant::Advanced, parent)
{
    cxDateEdit2 = new DateEdit(this);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    cxDateEdit2->setVisible(false);
    cxDateEdit2->setAccessibleName(QStringLiteral("Booking date"));

    // Composed transactions.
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
    ceCurrentSplitBetrag->setReadOnlyLook(true);
    bExitSplit = button(QStringLiteral("Cancel"), "bExitSplit", cxGroupBox2);
    cg->addWidget(cSollSplit, 0, 0);
    cg->addWidget(cHabenSplit, 0, 1);
    cg->addWidget(label(QStringLiteral("Total"), ceTotalSplitBetrag, cxGroupBox2), 1, 0);
    cg->addWidget(ceTotalSplitBetrag, 1, 1);
    cg->addWidget(label(QStringLiteral("Distributed"), ceCurrentSplitBetrag, cxGroupBox2), 2, 0);
    cg->addWidget(ceCurrentSplitBetrag, 2, 1);
    cg->addWidget(bExitSplit, 3, 1, Qt::AlignRight);
    side_->addWidget(cxGroupBox2);

    // Cost distribution of the entry.
    gbDetails = new QGroupBox(QStringLiteral("Details"), this);
    gbDetails->setObjectName(QStringLiteral("gbDetails"));
    auto* dl = new QGridLayout(gbDetails);
    cbKostenstelle = new AccountCombo(gbDetails);
    cbKostenstelle->setObjectName(QStringLiteral("cbKostenstelle"));
    cbKostenstelle->setSorted(false);
    ceNettoKostenBetrag = new MoneyEdit(gbDetails);
    ceNettoKostenBetrag->setObjectName(QStringLiteral("ceNettoKostenBetrag"));
    ceBetrag = new MoneyEdit(gbDetails);
    ceBetrag->setObjectName(QStringLiteral("ceBetrag"));
    bInsert = button(QStringLiteral("Insert"), "bInsert", gbDetails);
    bResetDetails = button(QStringLiteral("Reset"), "bResetDetails", gbDetails);
    cxGridDBTableView1 = new DataGrid(gbDetails);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    NameGrid(cxGridDBTableView1, QStringLiteral("Cost lines"));
    cxGridDBTableView1->setMinimumHeight(80);
    cxGridDBTableView1->setMaximumHeight(100);
    dl->addWidget(label(QStringLiteral("Net amount"), ceNettoKostenBetrag, gbDetails), 0, 0);
    dl->addWidget(ceNettoKostenBetrag, 0, 1);
    dl->addWidget(label(QStringLiteral("Cost center"), cbKostenstelle, gbDetails), 1, 0);
    dl->addWidget(cbKostenstelle, 1, 1);
    dl->addWidget(label(QStringLiteral("Cost amount"), ceBetrag, gbDetails), 2, 0);
    dl->addWidget(ceBetrag, 2, 1);
    auto* db = new QHBoxLayout;
    db->addStretch(1);
    db->addWidget(bInsert);
    db->addWidget(bResetDetails);
    dl->addLayout(db, 3, 0, 1, 2);
    dl->addWidget(cxGridDBTableView1, 4, 0, 1, 2);
    side_->addWidget(gbDetails, 1);

    costModel_ = new SqlTableModel(this);
    costModel_->setCaption(QStringLiteral("KOSTENSTELLE"), QStringLiteral("COST CENTER"));
    costModel_->setCaption(QStringLiteral("KostenStelle_Nr"), QStringLiteral("COST CENTER NO"));
    costModel_->setCaption(QStringLiteral("Betrag"), QStringLiteral("AMOUNT"));
    cxGridDBTableView1->setSourceModel(costModel_);

    // Below the batch grid.
    bDel = button(QStringLiteral("Delete"), "bDel", this);
    bFlexReport = button(QStringLiteral("Flex-Report"), "bFlexReport", this);
    cxButton5 = button(QStringLiteral("Export Excel"), "cxButton5", this);
    for (QPushButton* b : {bDel, bFlexReport, cxButton5}) {
        gridButtons_->addWidget(b);
        batchTabWidgets_ << b;
    }

    bStapelBuchen = button(QStringLiteral("Book batch"), "bStapelBuchen", this);
    buttons_->addWidget(bStapelBuchen);
    connect(bStapelBuchen, &QPushButton::clicked, this, [this] { bBookingOutClick(); });

    connect(bDel, &QPushButton::clicked, this, &TBookingStapel::bDelClick);
    connect(bFlexReport, &QPushButton::clicked, this, &TBookingStapel::bFlexReportClick);
    connect(cxButton5, &QPushButton::clicked, this, &TBookingStapel::cxButton5Click);
    connect(cSollSplit, &QCheckBox::clicked, this, [this](bool on) { entry().cSollSplitClick(on); });
    connect(cHabenSplit, &QCheckBox::clicked, this, [this](bool on) { entry().cHabenSplitClick(on); });
    connect(ceTotalSplitBetrag, &MoneyEdit::valueChanged, this, [this](Money m) { entry().ceTotalSplitBetrag.set(m); });
    connect(cxDateEdit2, &DateEdit::dateChanged, this, [this](const QDate& d) { entry().cxDateEdit2.date = d; });
    connect(bInsert, &QPushButton::clicked, this, [this] {
        if (InsertCostLine)
            InsertCostLine(*this);
    });
    connect(bResetDetails, &QPushButton::clicked, this, [this] {
        if (ResetCostEntry)
            ResetCostEntry(*this);
    });

    registerLayout(QStringLiteral("Booka.ini"), cxGrid1DBTableView1);
    registerLayout(QStringLiteral("Bookb.ini"), cxGridDBTableView1);
}

void TBookingStapel::bResetBDlgClick() { entry().bResetBDlgClick(); }

void TBookingStapel::bDelClick()
{
    if (!cxGrid1DBTableView1->hasCurrentRow())
        return;
    const int nr = cxGrid1DBTableView1->currentValue(QStringLiteral("CBuchung_Nr")).toInt();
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

void TBookingStapel::afterPosting()
{
    entry().ceNettoKostenBetrag.set(Money());
    reloadCostLines();
    entry().bResetBDlgClick();
}

void TBookingStapel::reloadCostLines()
{
    AppContext& app = this->app();
    if (!app.UniDBConnection1.isOpen())
        return;
    runGuarded([&] {
        // No cost booking is shown until an entry asks for one.
        TableDataset& lines = app.dm().KostenBuchung_Positionen;
        lines.setFilter(QStringLiteral("ID = 0"));
        Query q = lines.open(app.UniDBConnection1);
        costModel_->load(q);
    });
    for (const char* hidden : {"rowid_", "ID", "KBUCHUNG_NR", "KostenTraeger_Nr", "KOSTENTRAEGER"})
        cxGridDBTableView1->setColumnVisible(QLatin1String(hidden), false);
}

void TBookingStapel::refresh()
{
    BatchEntryWindow::refresh();
    if (!cxGroupBox2)  // still being built
        return;
    const BatchEntry& e = entry();
    const QSignalBlocker b1(cSollSplit), b2(cHabenSplit), b3(ceTotalSplitBetrag);
    cSollSplit->setChecked(e.cSollSplit.checked);
    cHabenSplit->setChecked(e.cHabenSplit.checked);
    if (ceTotalSplitBetrag->value() != e.ceTotalSplitBetrag.value || ceTotalSplitBetrag->isEmpty())
        ceTotalSplitBetrag->setValue(e.ceTotalSplitBetrag.value);
    if (ceCurrentSplitBetrag->value() != e.ceCurrentSplitBetrag.value || ceCurrentSplitBetrag->isEmpty())
        ceCurrentSplitBetrag->setValue(e.ceCurrentSplitBetrag.value);
    cxGroupBox2->setVisible(e.composedGroupVisible);
    if (costRevision_ != e.cbKostenstelle.revision) {
        costRevision_ = e.cbKostenstelle.revision;
        const QSignalBlocker b4(cbKostenstelle);
        cbKostenstelle->clearItems();
        for (const auto& item : e.cbKostenstelle.items())
            cbKostenstelle->addItem(item.text);
        cbKostenstelle->setCurrentIndex(-1);
    }
    const QSignalBlocker b5(ceNettoKostenBetrag);
    if (ceNettoKostenBetrag->value() != e.ceNettoKostenBetrag.value || ceNettoKostenBetrag->isEmpty())
        ceNettoKostenBetrag->setValue(e.ceNettoKostenBetrag.value);
    bInsert->setEnabled(e.InsertEnabled);
    eFWBetrag->setEnabled(e.eFWBetrag.enabled);
}

void TBookingStapel::showEvent(QShowEvent* event)
{
    ApplySkin(gbDetails, app().AktSkinColor);
    bDel->setEnabled(true);
    reloadCostLines();
    BatchEntryWindow::showEvent(event);
}

void TBookingStapel::FormClose() { MarkRequired(cbKostenstelle, false); }

bool TBookingStapel::handleKey(QKeyEvent* key, QObject* target)
{
    switch (key->key()) {
    case Qt::Key_F6:
        if (FocusReconciliation)
            FocusReconciliation(*this);
        setBatchInTabOrder(true);
        return true;
    case Qt::Key_F7:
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
        for (QWidget* cost : std::initializer_list<QWidget*>{cbKostenstelle, ceBetrag, ceNettoKostenBetrag})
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
