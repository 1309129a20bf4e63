/*
 * Edits the booking-text table directly from a one-column grid. Each cell holds a text and, under
 * RowidRole, the row id it was read from; 0 marks a row not yet in the database. bRefreshClick
 * reloads everything, itemChanged writes each user edit as an insert or update, and bInsertClick
 * and bDeleteClick add or remove grid rows. loading_ is raised whenever the code itself changes
 * items, so itemChanged ignores those changes. Each database call runs through guarded, which
 * shows a DbError as a message instead of letting it leave the slot.
 */
#include "books/ui/BTexteDlg.h"

#include "books/MasterData.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowFit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

namespace {
// The item data role that holds the database rowid, kept apart from the display text.
constexpr int RowidRole = Qt::UserRole + 1;

QPushButton* button(const char* name, const QString& caption)
{
    auto* b = Named(new QPushButton(caption), QString::fromLatin1(name), caption);
    // No button becomes the dialog's default, so Enter does not press OK or a navigator button.
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TBTexte::TBTexte(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("BTexte"));
    setWindowTitle(QStringLiteral("Bookings texts"));
    lManipulate = Named(new QLabel(QStringLiteral("Manipulate texts")), QStringLiteral("lManipulate"));
    cxGrid1 = Named(new QTableWidget(0, 1), QStringLiteral("cxGrid1"), QStringLiteral("Booking texts"));
    cxGrid1->setHorizontalHeaderLabels({QStringLiteral("TEXT")});
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->verticalHeader()->setVisible(false);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Besides a double click and the platform edit key, typing on a selected row starts editing
    // it.
    cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    lManipulate->setBuddy(cxGrid1);

    bInsert = button("bInsert", QStringLiteral("Insert"));
    bDelete = button("bDelete", QStringLiteral("Delete"));
    bEdit = button("bEdit", QStringLiteral("Edit"));
    bCancelEdit = button("bCancelEdit", QStringLiteral("Cancel edit"));
    bRefresh = button("bRefresh", QStringLiteral("Refresh"));
    bOK = button("bOK", QStringLiteral("OK"));
    bCancel = button("bCancel", QStringLiteral("Cancel"));
    auto* navigator = new QHBoxLayout;
    for (QPushButton* b : {bInsert, bDelete, bEdit, bCancelEdit, bRefresh})
        navigator->addWidget(b);
    navigator->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lManipulate);
    lay->addLayout(navigator);
    lay->addWidget(cxGrid1, 1);
    lay->addLayout(buttons);
    FitToScreen(this, QSize(520, 480));

    connect(bInsert, &QPushButton::clicked, this, &TBTexte::bInsertClick);
    connect(bDelete, &QPushButton::clicked, this, &TBTexte::bDeleteClick);
    connect(bEdit, &QPushButton::clicked, this, &TBTexte::bEditClick);
    connect(bCancelEdit, &QPushButton::clicked, this, &TBTexte::bCancelEditClick);
    connect(bRefresh, &QPushButton::clicked, this, &TBTexte::bRefreshClick);
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxGrid1, &QTableWidget::itemChanged, this, &TBTexte::itemChanged);
}

void TBTexte::guarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const DbError& e) {
        app_.ui->ShowMessage(UserErrorText(e));
    }
}

void TBTexte::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    bRefreshClick();
}

void TBTexte::bRefreshClick()
{
    guarded([this] {
        const std::vector<BookingTexts::Row> rows = BookingTexts::list(app_.UniDBConnection1);
        loading_ = true;
        // Sorting is off while the rows are filled, so setItem cannot move rows during the loop;
        // the table is sorted by text afterwards.
        cxGrid1->setSortingEnabled(false);
        // Shrinking the row count also drops any inserted row that was never written.
        cxGrid1->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            auto* item = new QTableWidgetItem(rows[size_t(r)].text);
            item->setData(RowidRole, QVariant::fromValue<qlonglong>(rows[size_t(r)].rowid));
            cxGrid1->setItem(r, 0, item);
        }
        cxGrid1->setSortingEnabled(true);
        cxGrid1->sortByColumn(0, Qt::AscendingOrder);
        loading_ = false;
    });
}

void TBTexte::itemChanged(QTableWidgetItem* item)
{
    // Ignores changes the code makes itself, so only user edits reach the database.
    if (loading_ || !item)
        return;
    guarded([this, item] {
        const qlonglong rowid = item->data(RowidRole).toLongLong();
        // Rowid 0 is a row added by bInsertClick and not yet stored. If it is still empty, for
        // example when the editor was opened and left without typing, nothing is written.
        if (rowid == 0) {
            // A new row is written once it holds a text.
            if (item->text().isEmpty())
                return;
            const std::int64_t id = BookingTexts::insert(app_.UniDBConnection1, item->text());
            // Storing the new id changes the item and would re-enter this slot, so loading_ is
            // raised around it and then restored to its previous value.
            const bool was = loading_;
            loading_ = true;
            item->setData(RowidRole, QVariant::fromValue<qlonglong>(id));
            loading_ = was;
        } else {
            BookingTexts::update(app_.UniDBConnection1, rowid, item->text());
        }
    });
}

void TBTexte::bInsertClick()
{
    loading_ = true;
    // Sorting is turned off so the new empty row stays last while it is edited. It stays off until
    // the next refresh turns it back on.
    cxGrid1->setSortingEnabled(false);
    const int r = cxGrid1->rowCount();
    cxGrid1->insertRow(r);
    auto* item = new QTableWidgetItem(QString());
    item->setData(RowidRole, QVariant::fromValue<qlonglong>(0));
    cxGrid1->setItem(r, 0, item);
    loading_ = false;
    cxGrid1->setCurrentCell(r, 0);
    cxGrid1->editItem(item);
}

void TBTexte::bDeleteClick()
{
    QTableWidgetItem* item = cxGrid1->currentItem();
    if (!item)
        return;
    const qlonglong rowid = item->data(RowidRole).toLongLong();
    // Rows never stored are removed without asking; stored rows need confirmation first.
    if (rowid != 0 && !app_.ui->Confirm(QStringLiteral("Delete record?")))
        return;
    guarded([this, item, rowid] {
        if (rowid != 0)
            BookingTexts::remove(app_.UniDBConnection1, rowid);
        // The grid row goes only after the database delete succeeded, because a DbError skips this
        // line.
        cxGrid1->removeRow(item->row());
    });
}

void TBTexte::bEditClick()
{
    if (QTableWidgetItem* item = cxGrid1->currentItem())
        cxGrid1->editItem(item);
}

void TBTexte::bCancelEditClick()
{
    // What is written stays; a new row without text goes.
    bRefreshClick();
}

void ShowBookingTexts(AppContext& app, QWidget* parent)
{
    TBTexte dlg(app, parent);
    // The constructor loads nothing, so the rows are read here before the dialog runs.
    dlg.FormShow();
    app.ui->RunModal(QStringLiteral("TBTexte"), &dlg);
}
