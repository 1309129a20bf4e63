/*
 * Shows the chart of accounts as four tree widgets on two tabs. The user edits it through each
 * tree's popup menu, while KontoPlanLogic holds the chart and decides what each command does. The
 * constructor gives the logic its hooks: dialogs for groups (TGroup1) and accounts (TKontoSet),
 * plus callbacks through which it reports inserted, removed, changed or reloaded nodes so the view
 * follows it. items_ maps each ChartNode to its item, and each item keeps its node's address under
 * kNodeRole, so both directions are a lookup. Before a command runs, makeCurrent tells the logic
 * which tree and node are selected.
 */
#include "books/ui/KontoPlanDlg.h"

#include "books/ui/KontoSetDlg.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/Skin.h"
#include "platform/ui/WindowFit.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace {
// The role under which each item stores its ChartNode's address as a quintptr.
constexpr int kNodeRole = Qt::UserRole;

// Gives each popup action an object name: both group-adding commands share "AddGroup", and child
// group and account share "AddElement".
const char* commandName(KontoPlanLogic::Command c)
{
    using C = KontoPlanLogic::Command;
    switch (c) {
    case C::AddSuperGroup:
    case C::AddTopGroup: return "AddGroup";
    case C::AddChildGroup:
    case C::AddAccount: return "AddElement";
    case C::EditElement: return "EditElement";
    case C::DeleteElement:
    case C::None: break;
    }
    // DeleteElement and None both fall out of the switch and end here.
    return "DeleteElement";
}
}  // namespace

// ---------------------------------------------------------------- TGroup1

TGroup1::TGroup1(Group1Form& form, QWidget* parent) : QDialog(parent), form_(form)
{
    setObjectName(QStringLiteral("Group1"));
    setWindowTitle(QStringLiteral("Account group"));
    setModal(true);
    ceNumber = Named(new QLineEdit, QStringLiteral("ceNumber"));
    // Only digits from 0 up to INT_MAX are accepted.
    ceNumber->setValidator(new QIntValidator(0, INT_MAX, ceNumber));
    eTerm = Named(new QLineEdit, QStringLiteral("eTerm"));
    auto* fields = new QFormLayout;
    auto* numberLabel = new QLabel(QStringLiteral("Group Number *"));
    numberLabel->setBuddy(ceNumber);
    fields->addRow(numberLabel, ceNumber);
    auto* termLabel = new QLabel(QStringLiteral("Term *"));
    termLabel->setBuddy(eTerm);
    fields->addRow(termLabel, eTerm);
    ceNumber->setAccessibleName(QStringLiteral("Group Number"));
    eTerm->setAccessibleName(QStringLiteral("Term"));

    bOK = Named(new QPushButton(QStringLiteral("OK")), QStringLiteral("bOK"), QStringLiteral("OK"));
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("bCancel"), QStringLiteral("Cancel"));
    bOK->setDefault(true);
    connect(bOK, &QPushButton::clicked, this, &TGroup1::bOKClick);
    connect(bCancel, &QPushButton::clicked, this, &TGroup1::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(fields);
    lay->addLayout(buttons);

    ceNumber->setText(form_.ceNumber);
    // ceNumberEnabled decides whether the number can be changed at all.
    ceNumber->setEnabled(form_.ceNumberEnabled);
    eTerm->setText(form_.eTerm);
}

void TGroup1::bOKClick()
{
    // The fields go back into the form before its check; when bOKClick refuses, the dialog stays
    // open with the input.
    form_.ceNumber = ceNumber->text();
    form_.eTerm = eTerm->text();
    if (form_.bOKClick())
        accept();
}

void TGroup1::reject()
{
    // Cancel, Escape and the title bar: the editor sees a cancelled dialog.
    form_.bCancelClick();
    QDialog::reject();
}

void TGroup1::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter that reach the dialog take the same checked path as the OK button, not
    // QDialog's default handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- TKontoPlan

TKontoPlan::TKontoPlan(AppContext& app, QWidget* parent) : QDialog(parent), app_(app), logic_(app)
{
    setObjectName(QStringLiteral("KontoPlan"));
    setWindowTitle(QStringLiteral("Account frame"));
    setModal(true);

    PageControl = Named(new QTabWidget, QStringLiteral("PageControl"), QStringLiteral("Chart pages"));
    PageControl->tabBar()->setAccessibleName(QStringLiteral("Chart pages"));
    // Tree i holds column i+1 (1 to 4), and its "Tag" property keeps that number.
    static const char* const captions[] = {"Assets", "Liabilities", "Expenses", "Revenue"};
    std::array<QGroupBox*, 4> boxes{};
    for (int i = 0; i < 4; ++i) {
        const QString caption = QString::fromLatin1(captions[i]);
        auto* t = Named(new QTreeWidget, QStringLiteral("cxTreeView%1").arg(i + 1), caption);
        t->setProperty("Tag", i + 1);
        t->setHeaderHidden(true);
        // One line per node: the view need not measure thousands of rows.
        t->setUniformRowHeights(true);
        t->setColumnCount(1);
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        // Both are filtered: mouse presses arrive at the viewport, while keys and focus arrive at
        // the tree itself.
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
        // A right click first makes the item under the cursor current, so the menu is built for
        // it; on empty space the previous current item stays.
        connect(t, &QTreeWidget::customContextMenuRequested, this, [this, i, t](const QPoint& pos) {
            if (QTreeWidgetItem* item = t->itemAt(pos))
                t->setCurrentItem(item);
            QMenu* menu = preparePopup(i + 1);
            menu->exec(t->viewport()->mapToGlobal(pos));
        });
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("PopupMenu%1").arg(i + 1));
        popups[std::size_t(i)] = menu;
        trees[std::size_t(i)] = t;
        boxes[std::size_t(i)] = new QGroupBox(caption);
        (new QVBoxLayout(boxes[std::size_t(i)]))->addWidget(t);
    }
    cxTreeView1 = trees[0];
    cxTreeView2 = trees[1];
    cxTreeView3 = trees[2];
    cxTreeView4 = trees[3];
    // Page 0 holds trees 1 and 2, and page 1 holds trees 3 and 4.
    for (int page = 0; page < 2; ++page) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->addWidget(boxes[std::size_t(2 * page)]);
        row->addWidget(boxes[std::size_t(2 * page + 1)]);
        PageControl->addTab(w, page == 0 ? QStringLiteral("Balance sheet") : QStringLiteral("Profit/Loss statement"));
    }

    bFlexReport = Named(new QPushButton(QStringLiteral("Flex-Report")), QStringLiteral("bFlexReport"), QStringLiteral("Flex-Report"));
    bCancel = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("bCancel"), QStringLiteral("Cancel"));
    // Neither button becomes the default when it has focus, so Enter does not cancel or print by
    // accident.
    bCancel->setAutoDefault(false);
    bFlexReport->setAutoDefault(false);
    connect(bFlexReport, &QPushButton::clicked, this, &TKontoPlan::FlexReportClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bFlexReport);
    buttons->addStretch(1);
    buttons->addWidget(bCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(PageControl, 1);
    lay->addLayout(buttons);

    // A fresh TGroup1 is built on the stack for each call; the result is true unless the form
    // reports the dialog closed.
    logic_.groupDialog = [this](Group1Form& form) {
        TGroup1 dlg(form, this);
        ApplySkin(&dlg, app_.AktSkinColor);
        app_.ui->RunModal(QStringLiteral("TGroup1"), &dlg);
        return !form.GroupDlgClosed;
    };
    // Uses the program's TKontoSet when one exists; otherwise one is created on first use, owned
    // by this window and reused. Returns the form on success and nullptr on cancel.
    logic_.accountDialog = [this](KontoSetForm::Mode mode, int Spalte, const KontoSetNode& node) -> const KontoSetForm* {
        TKontoSet* dlg = app_.windows.KontoSet;
        if (!dlg) {
            if (!ownKontoSet_)
                ownKontoSet_ = std::make_unique<TKontoSet>(app_, this);
            dlg = ownKontoSet_.get();
        }
        return dlg->Execute(mode, Spalte, node) ? &dlg->form() : nullptr;
    };
    // The new item goes in at the position the logic's tree reports for the node; its subtree is
    // built by makeItem.
    logic_.nodeInserted = [this](ChartNode& node) {
        QTreeWidgetItem* item = makeItem(node);
        const int at = logic_.tree(node.Data.Spalte).indexOf(node);
        if (node.parent()) {
            QTreeWidgetItem* parentItem = itemOf(*node.parent());
            // If the parent has no item, the new item is not placed in any tree.
            if (!parentItem)
                return;
            parentItem->insertChild(at, item);
            // The parent is expanded so the new node is visible at once.
            parentItem->setExpanded(true);
        } else {
            trees[std::size_t(node.Data.Spalte - 1)]->insertTopLevelItem(at, item);
        }
    };
    // Drops the node's and every descendant's entry from items_; deleting the item also deletes
    // its child items.
    logic_.nodeRemoving = [this](ChartNode& node) {
        std::function<void(const ChartNode&)> forget = [this, &forget](const ChartNode& n) {
            items_.erase(&n);
            for (const auto& c : n.children())
                forget(*c);
        };
        // The item is looked up before forget erases the mapping that finds it.
        QTreeWidgetItem* item = itemOf(node);
        forget(node);
        delete item;
    };
    logic_.nodeChanged = [this](ChartNode& node) {
        if (QTreeWidgetItem* item = itemOf(node))
            decorate(item, node);
    };
    // A reload rebuilds all four trees from the logic's data.
    logic_.treesReloaded = [this] {
        for (int i = 1; i <= 4; ++i)
            fillTree(i);
    };

    // Looked up once: the style finds its icons in the desktop's theme folders.
    icons_ = {style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_DirOpenIcon),
              style()->standardIcon(QStyle::SP_FileIcon)};
    // FitToScreen is given 900 by 600 as the wanted size.
    FitToScreen(this, QSize(900, 600));
}

TKontoPlan::~TKontoPlan()
{
    // The logic's hooks point at this window's items.
    logic_.nodeInserted = nullptr;
    logic_.nodeRemoving = nullptr;
    logic_.nodeChanged = nullptr;
    logic_.treesReloaded = nullptr;
}

void TKontoPlan::Init()
{
    ApplySkin(this, app_.AktSkinColor);
    logic_.Init();
}

bool TKontoPlan::LoadInTree()
{
    const bool ok = logic_.LoadInTree();
    // After loading, the balance sheet tab is the one shown.
    PageControl->setCurrentIndex(0);
    return ok;
}

void TKontoPlan::decorate(QTreeWidgetItem* item, const ChartNode& node)
{
    item->setText(0, node.text());
    // image() picks one of the three icons, so it must be 0, 1 or 2.
    item->setIcon(0, icons_[std::size_t(node.image())]);
}

QTreeWidgetItem* TKontoPlan::makeItem(const ChartNode& node)
{
    auto* item = new QTreeWidgetItem;
    // makeItem recurses over the whole subtree, registering every node in items_ on the way.
    item->setData(0, kNodeRole, QVariant::fromValue(quintptr(&node)));
    decorate(item, node);
    items_[&node] = item;
    for (const auto& c : node.children())
        item->addChild(makeItem(*c));
    return item;
}

void TKontoPlan::fillTree(int treeNo)
{
    QTreeWidget* t = trees[std::size_t(treeNo - 1)];
    // Painting is off while a tree of possibly thousands of items is rebuilt.
    t->setUpdatesEnabled(false);
    // The old items' entries are removed through their stored node addresses before clear deletes
    // them; the other trees' entries stay.
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        std::function<void(QTreeWidgetItem*)> forget = [this, &forget](QTreeWidgetItem* it) {
            items_.erase(reinterpret_cast<const ChartNode*>(it->data(0, kNodeRole).value<quintptr>()));
            for (int c = 0; c < it->childCount(); ++c)
                forget(it->child(c));
        };
        forget(t->topLevelItem(i));
    }
    t->clear();
    QList<QTreeWidgetItem*> top;
    for (const auto& n : logic_.tree(treeNo).roots())
        top << makeItem(*n);
    t->addTopLevelItems(top);
    t->expandAll();
    t->setUpdatesEnabled(true);
    t->scrollToTop();
}

QTreeWidgetItem* TKontoPlan::itemOf(const ChartNode& node) const
{
    auto it = items_.find(&node);
    return it == items_.end() ? nullptr : it->second;
}

QTreeWidgetItem* TKontoPlan::findItem(int treeNo, const QString& text) const
{
    // Searches every level for an exact match and returns the first hit in tree order.
    const QList<QTreeWidgetItem*> found =
        trees[std::size_t(treeNo - 1)]->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Returns 1 to 4 for a tree or its viewport, and 0 for any other object, which the filter ignores.
int TKontoPlan::treeNoOf(QObject* o) const
{
    for (int i = 0; i < 4; ++i)
        if (o == trees[std::size_t(i)] || o == trees[std::size_t(i)]->viewport())
            return i + 1;
    return 0;
}

void TKontoPlan::makeCurrent(int treeNo)
{
    QTreeWidget* t = trees[std::size_t(treeNo - 1)];
    QTreeWidgetItem* item = t->currentItem();
    // Only a current item that is also selected counts; otherwise the logic gets no node.
    ChartNode* node = item && item->isSelected()
                          ? reinterpret_cast<ChartNode*>(item->data(0, kNodeRole).value<quintptr>())
                          : nullptr;
    logic_.setCurrent(treeNo, node);
}

void TKontoPlan::runOn(int treeNo, KontoPlanLogic::Command command)
{
    makeCurrent(treeNo);
    logic_.run(command);
}

bool TKontoPlan::eventFilter(QObject* watched, QEvent* event)
{
    const int treeNo = treeNoOf(watched);
    if (treeNo) {
        // A press or focus sets the tree with no node; the node is given later by makeCurrent when
        // a command runs.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
            // Clicking a tree makes it the current one.
            logic_.setCurrent(treeNo, nullptr);
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            // Delete runs DeleteElement on the selection, and returning true keeps the tree from
            // handling the key.
            runOn(treeNo, KontoPlanLogic::Command::DeleteElement);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QMenu* TKontoPlan::preparePopup(int treeNo)
{
    // The logic has to know the tree and node before it lists the commands that apply.
    makeCurrent(treeNo);
    QTreeWidget* t = trees[std::size_t(treeNo - 1)];
    QTreeWidgetItem* item = t->currentItem();
    const ChartNode* node = item && item->isSelected()
                                ? reinterpret_cast<const ChartNode*>(item->data(0, kNodeRole).value<quintptr>())
                                : nullptr;
    QMenu* menu = popups[std::size_t(treeNo - 1)];
    // The menu is rebuilt for each opening; clear deletes the actions it owns.
    menu->clear();
    for (const KontoPlanLogic::PopupItem& p : logic_.popupItems(treeNo, node)) {
        QAction* a = menu->addAction(p.caption);
        a->setObjectName(QString::fromLatin1(commandName(p.command)));
        a->setProperty("Tag", treeNo);
        // The command is copied out, since the lambda outlives the loop variable.
        const KontoPlanLogic::Command command = p.command;
        connect(a, &QAction::triggered, this, [this, treeNo, command] { runOn(treeNo, command); });
    }
    return menu;
}

std::unique_ptr<QStandardItemModel> TKontoPlan::printModel() const
{
    auto model = std::make_unique<QStandardItemModel>();
    model->setHorizontalHeaderLabels({QStringLiteral("Account frame")});
    // The print model has one top row per tree, titled by SpaltenName, with its nodes nested
    // beneath at the same depths.
    std::function<void(QStandardItem*, const ChartNode&)> add = [&add](QStandardItem* under, const ChartNode& n) {
        auto* item = new QStandardItem(n.text());
        under->appendRow(item);
        for (const auto& c : n.children())
            add(item, *c);
    };
    for (int i = 1; i <= 4; ++i) {
        auto* title = new QStandardItem(KontoPlanLogic::SpaltenName(i));
        model->appendRow(title);
        for (const auto& n : logic_.tree(i).roots())
            add(title, *n);
    }
    return model;
}

void TKontoPlan::FlexReportClick()
{
    // The model lives only until the preview returns.
    const std::unique_ptr<QStandardItemModel> model = printModel();
    PreviewPrinter::preview(*app_.ui, *model, QStringLiteral("Account frame"), this);
}

void TKontoPlan::done(int r)
{
    // Cancel, Escape and the title bar all end here, once.
    if (!closed_) {
        closed_ = true;
        logic_.FormClose(closeHooks);
    }
    QDialog::done(r);
}
