/*
 * Edits the chart of accounts of columns 1 to 4 in KONTO and keeps four in-memory trees and the
 * chart cache in step with it. LoadInTree turns the sorted rows into trees of super groups, groups
 * and accounts; rows with Konto_Nr 0 only hold an empty group or super group in place. Each
 * command works on the tree and node set by setCurrent and asks through the groupDialog or
 * accountDialog callback. It writes the table in a transaction, then updates the tree through
 * insertNode, removeNode or changed and rebuilds the column's cache list. On a database error the
 * trees are read again.
 */
#include "books/KontoPlan.h"

#include "data/DbMessage.h"
#include "books/BudgetMonths.h"
#include "books/BudgetRows.h"
#include "books/ChartCache.h"
#include "data/ChartCodes.h"
#include "data/ContoCollection.h"
#include "data/Db.h"
#include "data/NoValue.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"

#include <algorithm>

namespace {
// The ElementTyp values this file gives nodes: accounts, groups and super groups.
const QString kKonto = QStringLiteral("Konto");
const QString kGroup = QStringLiteral("Group");
const QString kSuperGroup = QStringLiteral("SuperGroup");


// A group number typed into the dialog, 0 when it is none.
int wholeNumber(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    // Empty input counts as a valid 0, so bOKClick refuses it with the "greater than 0" warning.
    if (t.isEmpty()) {
        *ok = true;
        return 0;
    }
    // Parsed as 64 bits so that a value too large for int is caught instead of cut; text such as
    // "12a" sets ok to false and yields 0.
    const qint64 v = t.toLongLong(ok);
    if (!*ok)
        return 0;
    // Beyond an integer column's sensible range it is no group number either.
    if (v > 2147483647LL || v < -2147483647LL) {
        *ok = false;
        return 0;
    }
    return int(v);
}
}  // namespace

// ---------------------------------------------------------------- nodes and trees

QString ChartNode::text() const
{
    // Number, blank and name: Nr 1000 and name "Cash" give "1000 Cash"; an account with VAT code X
    // shows "1000 Cash (X)", while groups never show a code.
    QString t = QString::number(Data.Nr) + QLatin1Char(' ') + Data.Name;
    if (isAccount() && !IsNoValue(Data.MwSt_Code))
        t += QStringLiteral(" (") + Data.MwSt_Code + QLatin1Char(')');
    return t;
}

int ChartNode::image() const
{
    // Picture index by kind: 0 for super groups, 1 for groups, 2 for everything else, that is
    // accounts.
    if (isSuperGroup())
        return 0;
    if (isGroup())
        return 1;
    return 2;
}

void ChartTree::clear()
{
    // Destroys every node, so any ChartNode pointer held elsewhere dangles afterwards; clearTrees
    // resets the editor's pointers for this reason.
    roots_.clear();
    count_ = 0;
}

const std::vector<std::unique_ptr<ChartNode>>& ChartTree::siblingsOf(const ChartNode& node) const
{
    // Top-level nodes have no parent and are siblings within roots_.
    return node.parent_ ? node.parent_->children_ : roots_;
}

ChartNode* ChartTree::append(ChartNode* parent, TTreeNodeDataPointer data)
{
    // Appends at the end without sorting, which LoadInTree relies on because its rows already
    // arrive in number order; the returned pointer stays owned by the tree.
    auto node = std::make_unique<ChartNode>();
    node->Data = std::move(data);
    node->parent_ = parent;
    ChartNode* raw = node.get();
    siblings(parent).push_back(std::move(node));
    ++count_;
    return raw;
}

ChartNode* ChartTree::insertSorted(ChartNode* parent, TTreeNodeDataPointer data)
{
    auto& list = siblings(parent);
    const int nr = data.Nr;
    // The new node goes before the first sibling with a greater number, so an equal number lands
    // after the existing one: siblings 10, 20, 30 and a new 20 give 10, 20, new 20, 30.
    auto at = std::find_if(list.begin(), list.end(), [nr](const std::unique_ptr<ChartNode>& n) { return n->Data.Nr > nr; });
    auto node = std::make_unique<ChartNode>();
    node->Data = std::move(data);
    node->parent_ = parent;
    ChartNode* raw = node.get();
    list.insert(at, std::move(node));
    ++count_;
    return raw;
}

int ChartTree::indexOf(const ChartNode& node) const
{
    // Linear search by address among the node's siblings; -1 when the node is not among them.
    const auto& list = siblingsOf(node);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &node)
            return int(i);
    return -1;
}

void ChartTree::remove(ChartNode* node)
{
    // Only leaves are removed; count what goes all the same.
    std::function<int(const ChartNode&)> size = [&size](const ChartNode& n) {
        int s = 1;
        for (const auto& c : n.children_)
            s += size(*c);
        return s;
    };
    auto& list = siblings(node->parent_);
    auto it = std::find_if(list.begin(), list.end(), [node](const std::unique_ptr<ChartNode>& n) { return n.get() == node; });
    if (it == list.end())
        return;
    // count_ falls by the size of the whole subtree, e.g. 3 for a group with two accounts; erasing
    // frees the node and its children, so the caller's pointer is invalid afterwards.
    count_ -= size(**it);
    list.erase(it);
}

// ---------------------------------------------------------------- the group dialog

void Group1Form::FormShow(Mode mode, int Nr, const QString& Name)
{
    // GroupDlgClosed starts true and Result empty, so a dialog closed without a successful
    // bOKClick reads as cancelled with no values.
    mode_ = mode;
    GroupDlgClosed = true;
    Result = {};
    // Add starts blank with the number editable; Edit shows the current number and name but locks
    // the number, so only the name can change.
    ceNumber = mode == Mode::Edit ? QString::number(Nr) : QString();
    eTerm = mode == Mode::Edit ? Name : QString();
    ceNumberEnabled = mode == Mode::Add;
}

// Success is the only path that fills Result and clears GroupDlgClosed; a false return keeps the
// state FormShow set.
bool Group1Form::bOKClick()
{
    bool ok = false;
    const int number = wholeNumber(ceNumber, &ok);
    if (!ok || number <= 0) {
        ui_.ShowWarning(QStringLiteral("Value must be greater than 0"));
        return false;
    }
    // Only Add insists on a name; Edit accepts a blank one.
    if (mode_ == Mode::Add && (eTerm.trimmed().isEmpty() || ceNumber.trimmed().isEmpty())) {
        ui_.ShowWarning(QStringLiteral("Please enter the data!"));
        return false;
    }
    Result.Result_Nr = number;
    Result.Element_Name = eTerm;
    GroupDlgClosed = false;
    return true;
}

// ---------------------------------------------------------------- the editor

KontoPlanLogic::KontoPlanLogic(AppContext& app) : app_(app)
{
    // Tree i carries tag i + 1, the chart column it shows, matching the 1 to 4 that setCurrent
    // accepts.
    for (int i = 0; i < 4; ++i)
        trees_[std::size_t(i)].Tag = i + 1;
}

// Written as Spalten_Name into the rows this editor inserts; any column outside the four gives an
// empty name.
QString KontoPlanLogic::SpaltenName(int Spalte)
{
    switch (Spalte) {
    case Spalte::Aktiven: return QStringLiteral("Assets");
    case Spalte::Passiven: return QStringLiteral("Liabilities");
    case Spalte::Aufwand: return QStringLiteral("Expenses");
    case Spalte::Ertrag: return QStringLiteral("Revenue");
    default: return QString();
    }
}

void KontoPlanLogic::say(const QString& text) { app_.ui->ShowWarning(text); }

void KontoPlanLogic::clearTrees()
{
    // current_ 0 means no tree is active; the node pointers are cleared because clearing the trees
    // frees the nodes they point at.
    for (ChartTree& t : trees_)
        t.clear();
    current_ = 0;
    selected_ = nullptr;
    editing_ = nullptr;
}

void KontoPlanLogic::Init()
{
    // Leaves the trees empty without reading the table, then lets the view know.
    clearTrees();
    if (treesReloaded)
        treesReloaded();
}

bool KontoPlanLogic::LoadInTree()
{
    clearTrees();
    bool ok = true;
    try {
        // Rows come sorted by column, super group, group and account, so each super group's and
        // group's rows are consecutive; a node is started whenever the number differs from the
        // previous row's, and later rows attach to it.
        Query q(app_.UniDBConnection1,
                QStringLiteral("SELECT Spalten_Nr, StructA_Nr, StructA_Name, StructAB_Nr, StructAB_Name, Konto_Nr, Name, "
                               "MwSt_Konto, Kurs_Konto, FremdWaehrung, Kennzahl, Kategorie, MwSt_Satz, EKostenStelle "
                               "FROM KONTO WHERE Spalten_Nr BETWEEN 1 AND 4 "
                               "ORDER BY Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr"));
        // The previous row's column, super group and group; a new column starts them afresh, so a
        // tree never continues another tree's groups.
        int column = 0;
        int lastA = 0;
        int lastAB = 0;
        ChartNode* superGroup = nullptr;
        ChartNode* group = nullptr;
        while (q.next()) {
            const int c = q.toInt(QStringLiteral("Spalten_Nr"));
            if (c != column) {
                column = c;
                lastA = lastAB = 0;
                superGroup = group = nullptr;
            }
            ChartTree& t = tree(c);
            // Example: rows (a 1, ab 10, nr 1000), (1, 10, 1001), (1, 20, 0) give super group 1
            // holding group 10 with accounts 1000 and 1001, and an empty group 20.
            const int a = q.toInt(QStringLiteral("StructA_Nr"));
            const int ab = q.toInt(QStringLiteral("StructAB_Nr"));
            const int nr = q.toInt(QStringLiteral("Konto_Nr"));
            auto structure = [&](int n, const QString& name, const QString& typ) {
                TTreeNodeDataPointer d;
                d.Nr = n;
                d.Name = name;
                d.ElementTyp = typ;
                d.Spalte = c;
                return d;
            };
            // With neither a super group nor a group number, the account sits at the tree's root.
            ChartNode* under = nullptr;
            if (a != 0) {
                if (!superGroup || a != lastA) {
                    superGroup = t.append(nullptr, structure(a, q.text(QStringLiteral("StructA_Name")), kSuperGroup));
                    lastA = a;
                    // A new super group forgets the last group, so its first group is appended
                    // under it even when its number equals the previous super group's last group.
                    group = nullptr;
                    lastAB = 0;
                }
                under = superGroup;
                if (ab != 0) {
                    if (!group || ab != lastAB) {
                        group = t.append(superGroup, structure(ab, q.text(QStringLiteral("StructAB_Name")), kGroup));
                        lastAB = ab;
                    }
                    under = group;
                }
            } else if (ab != 0) {
                // A group under a super group is never reused for a row without one, even with the
                // same number, so such a row gets its own top-level group.
                if (!group || ab != lastAB || group->parent()) {
                    group = t.append(nullptr, structure(ab, q.text(QStringLiteral("StructAB_Name")), kGroup));
                    lastAB = ab;
                }
                under = group;
            }
            // Rows with Konto_Nr 0 only keep a super group or group in place and add no account
            // node.
            if (nr == 0)
                continue;
            TTreeNodeDataPointer d = structure(nr, q.text(QStringLiteral("Name")), kKonto);
            d.MwSt_Konto = q.text(QStringLiteral("MwSt_Konto"));
            d.FW_Konto = q.text(QStringLiteral("Kurs_Konto"));
            d.Waehrung = q.text(QStringLiteral("FremdWaehrung"));
            d.Kennzahl = q.text(QStringLiteral("Kennzahl"));
            d.Kategorie = q.toInt(QStringLiteral("Kategorie"));
            // Kept as stored; text() decides at display whether it counts as no value.
            d.MwSt_Code = q.text(QStringLiteral("MwSt_Satz"));
            d.EKostenStelle = q.toInt(QStringLiteral("EKostenStelle"));
            t.append(under, std::move(d));
        }
    } catch (const DbError& e) {
        app_.ui->ShowMessage(DbErrorText(e));
        ok = false;
    }
    if (treesReloaded)
        treesReloaded();
    return ok;
}

void KontoPlanLogic::setCurrent(int treeNo, ChartNode* selected)
{
    // Tree numbers outside 1 to 4 clear both the tree and the selection; a node is never selected
    // without a tree.
    current_ = treeNo >= 1 && treeNo <= 4 ? treeNo : 0;
    selected_ = current_ ? selected : nullptr;
}

std::vector<KontoPlanLogic::PopupItem> KontoPlanLogic::popupItems(int treeNo, const ChartNode* node) const
{
    using C = Command;
    // Without a node every command is offered; each command then complains itself when nothing is
    // selected.
    if (!node)
        // Each item answers with its own request for a node.
        return {{QStringLiteral("Add group"), C::AddSuperGroup},
                {QStringLiteral("Add element"), C::AddAccount},
                {QStringLiteral("Edit element"), C::EditElement},
                {QStringLiteral("Delete element"), C::DeleteElement}};
    std::vector<PopupItem> items;
    // In the Aktiven and Passiven trees a group offers no sibling group; super groups get a
    // sibling and a child group, groups an account, and every node gets edit and delete.
    const bool balance = treeNo == Spalte::Aktiven || treeNo == Spalte::Passiven;
    if (node->isSuperGroup()) {
        items = {{QStringLiteral("Add group"), C::AddSuperGroup}, {QStringLiteral("Add child group"), C::AddChildGroup}};
    } else if (node->isGroup()) {
        if (!balance)
            items.push_back({QStringLiteral("Add Group"), C::AddTopGroup});
        items.push_back({QStringLiteral("Add account"), C::AddAccount});
    }
    items.push_back({QStringLiteral("Edit element"), C::EditElement});
    items.push_back({QStringLiteral("Delete element"), C::DeleteElement});
    return items;
}

void KontoPlanLogic::run(Command command)
{
    switch (command) {
    case Command::None: break;
    case Command::AddSuperGroup: AddSuperGroup(); break;
    case Command::AddChildGroup: AddChildGroup(); break;
    case Command::AddTopGroup: AddTopGroup(); break;
    case Command::AddAccount: AddAccount(); break;
    case Command::EditElement: EditElement(); break;
    case Command::DeleteElement: DeleteElement(); break;
    }
}

bool KontoPlanLogic::isProtected(const ChartNode& node) const
{
    // Only accounts are protected, by any of three marks: the listed values in FW_Konto, "V" or
    // "M" in MwSt_Konto, or a number equal to one of the four accounts the open books name.
    if (!node.isAccount())
        return false;
    const TTreeNodeDataPointer& d = node.Data;
    if (d.FW_Konto == QLatin1String("WKGewinn") || d.FW_Konto == QLatin1String("WKVerlust"))
        return true;
    if (d.MwSt_Konto == QLatin1String("V") || d.MwSt_Konto == QLatin1String("M"))
        return true;
    const TAktBuchhaltung& b = app_.AktBuchhaltung;
    // An unset (0) account in the books' settings matches nothing.
    for (int n : {b.DebitorKonto_Nr, b.KreditorKonto_Nr, b.GewaehrteSkonti_Nr, b.ErhalteneSkonti_Nr})
        if (n != 0 && n == d.Nr)
            return true;
    return false;
}

void KontoPlanLogic::rebuildCache(int column)
{
    // Only columns 1 to 4 have a cache list to rebuild; other values do nothing.
    switch (column) {
    case Spalte::Aktiven: LoadInAktivenList(app_); break;
    case Spalte::Passiven: LoadInPassivenList(app_); break;
    case Spalte::Aufwand: LoadInAufwandList(app_); break;
    case Spalte::Ertrag: LoadInErtragList(app_); break;
    default: break;
    }
}

void KontoPlanLogic::dbError(const DbError& e)
{
    // The table is the truth: what failed is rolled back and the trees show it again.
    app_.ui->ShowMessage(DbErrorText(e));
    // LoadInTree frees every node and clears the selection, so callers return right after and must
    // not touch the node pointers they held.
    LoadInTree();
}

ChartNode* KontoPlanLogic::insertNode(int column, ChartNode* parent, TTreeNodeDataPointer data)
{
    // The node takes its place among its siblings by number; nodeInserted sees it only once it is
    // in the tree.
    ChartNode* n = tree(column).insertSorted(parent, std::move(data));
    if (nodeInserted)
        nodeInserted(*n);
    return n;
}

void KontoPlanLogic::removeNode(ChartNode* node)
{
    // nodeRemoving runs before the node is freed so the view can still read it; the tree is found
    // by the node's own Spalte.
    if (nodeRemoving)
        nodeRemoving(*node);
    if (selected_ == node)
        selected_ = nullptr;
    tree(node->Data.Spalte).remove(node);
}

void KontoPlanLogic::changed(ChartNode& node)
{
    if (nodeChanged)
        nodeChanged(node);
}

// ---- adding groups

void KontoPlanLogic::AddSuperGroup() { addGroup(Command::AddSuperGroup); }
void KontoPlanLogic::AddChildGroup() { addGroup(Command::AddChildGroup); }
void KontoPlanLogic::AddTopGroup() { addGroup(Command::AddTopGroup); }

void KontoPlanLogic::addGroup(Command kind)
{
    // Every kind needs an active tree and a selected node; a child group needs a super group, the
    // other kinds a super group or group, beside which the new node goes.
    if (!current_ || !selected_) {
        say(QStringLiteral("Please select a node"));
        return;
    }
    const int column = current_;
    ChartNode* selected = selected_;
    if (kind == Command::AddChildGroup && !selected->isSuperGroup())
        return;
    if (kind != Command::AddChildGroup && selected->isAccount())
        return;

    Group1Form form(*app_.ui);
    groupMode_ = Group1Form::Mode::Add;
    form.FormShow(Group1Form::Mode::Add);
    // Cancelled when there is no groupDialog callback, when it returns false, or when the form was
    // not confirmed by a successful bOKClick.
    GroupDlgClosed = !(groupDialog && groupDialog(form)) || form.GroupDlgClosed;
    if (GroupDlgClosed)
        return;
    const int nr = form.Result.Result_Nr;
    const QString name = form.Result.Element_Name;
    const bool super = kind == Command::AddSuperGroup;

    Connection& db = app_.UniDBConnection1;
    try {
        // The number must be new in the whole column, not only under one super group: super groups
        // are checked against StructA_Nr, groups against StructAB_Nr.
        const bool exists = db.scalar(super ? QStringLiteral("SELECT count(*) FROM KONTO WHERE Spalten_Nr = :c AND StructA_Nr = :n")
                                            : QStringLiteral("SELECT count(*) FROM KONTO WHERE Spalten_Nr = :c AND StructAB_Nr = :n"),
                                      {{QStringLiteral("c"), column}, {QStringLiteral("n"), nr}})
                                .toVariant()
                                .toInt() > 0;
        if (exists) {
            say(QStringLiteral("This Group number already exists"));
            return;
        }

        // The super group a new group row carries: the one it sits under, or none.
        ChartNode* parent = kind == Command::AddChildGroup ? selected : selected->parent();
        // Example: child group 31 "Cash" under super group 3 "Current" gives a 3 "Current", ab 31
        // "Cash"; a new super group 5 gives a 5, ab 0 "e"; a group beside a top-level group gives
        // a 0 "e".
        const int aNr = super ? nr : (parent ? parent->Data.Nr : 0);
        const QString aName = super ? name : (parent ? parent->Data.Name : QStringLiteral("e"));
        const int abNr = super ? 0 : nr;
        const QString abName = super ? QStringLiteral("e") : name;

        Transaction tx(db);
        // A childless super group has a placeholder row with StructAB_Nr 0; turning that row into
        // the new group's placeholder leaves no extra row behind.
        if (kind == Command::AddChildGroup && !selected->hasChildren()) {
            // The super group's own placeholder becomes the group's.
            Query q(db, QStringLiteral("UPDATE KONTO SET StructAB_Nr = :ab, StructAB_Name = :abName "
                                       "WHERE Spalten_Nr = :c AND StructA_Nr = :a"));
            q.bind(QStringLiteral("ab"), abNr).bind(QStringLiteral("abName"), abName);
            q.bind(QStringLiteral("c"), column).bind(QStringLiteral("a"), aNr);
            q.exec();
        } else {
            // Otherwise a new placeholder row with Konto_Nr 0 carries the group until AddAccount
            // turns it into an account.
            Query q(db, QStringLiteral("INSERT INTO KONTO (Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, StructAB_Nr, "
                                       "StructAB_Name, Konto_Nr, Name, FremdWaehrung, Kurs_Konto, MwSt_Konto, Kennzahl, "
                                       "Kategorie, MwSt_Satz, EKostenStelle, KostenVerteilungs_Nr, TransitKonto) VALUES "
                                       "(:c, :cName, :a, :aName, :ab, :abName, 0, 'e', 'e', 'e', 'e', '0', 0, '', 0, 0, 0)"));
            q.bind(QStringLiteral("c"), column).bind(QStringLiteral("cName"), SpaltenName(column));
            q.bind(QStringLiteral("a"), aNr).bind(QStringLiteral("aName"), aName);
            q.bind(QStringLiteral("ab"), abNr).bind(QStringLiteral("abName"), abName);
            q.exec();
        }
        // The tree and cache change only after commit; on a database error dbError shows the
        // message and reloads the trees.
        tx.commit();
    } catch (const DbError& e) {
        dbError(e);
        return;
    }

    TTreeNodeDataPointer d;
    d.Nr = nr;
    d.Name = name;
    d.Spalte = column;
    if (kind == Command::AddChildGroup) {
        d.ElementTyp = kGroup;
        insertNode(column, selected, std::move(d));
    } else {
        // A super group or group added beside the selected node takes its kind and its parent.
        d.ElementTyp = selected->Data.ElementTyp;
        insertNode(column, selected->parent(), std::move(d));
    }
    rebuildCache(column);
}

// ---- adding an account

void KontoPlanLogic::AddAccount()
{
    // Needs an active tree and a selected group; with a super group or account selected nothing
    // happens.
    if (!current_ || !selected_) {
        say(QStringLiteral("Please select a node"));
        return;
    }
    const int column = current_;
    ChartNode* group = selected_;
    if (!group->isGroup())
        return;

    kontoMode_ = KontoSetForm::Mode::Add;
    const KontoSetForm* form = accountDialog ? accountDialog(KontoSetForm::Mode::Add, column, {}) : nullptr;
    // Cancelled when there is no accountDialog callback, when it returns no form, or when the form
    // reports it was closed.
    KontoDlgClosed = !form || form->KontoDlgClosed;
    if (KontoDlgClosed)
        return;
    const TResult r = form->Result;
    ChartNode* superGroup = group->parent();
    // An account in a top-level group gets StructA_Nr 0 and the name "e".
    const int aNr = superGroup ? superGroup->Data.Nr : 0;
    const QString aName = superGroup ? superGroup->Data.Name : QStringLiteral("e");
    // Only IsProfit columns keep a cost flag, stored as 1 for any nonzero dialog value; in other
    // columns it is always 0.
    const int costType = Spalte::IsProfit(column) && r.Element_EKostenStelle != 0 ? 1 : 0;

    Connection& db = app_.UniDBConnection1;
    try {
        Transaction tx(db);
        bool written = false;
        // An empty group's placeholder row (Konto_Nr 0) becomes the account; changes() tells
        // whether one was found, and if not, the account is inserted as a new row, as for a group
        // that already has accounts.
        if (!group->hasChildren()) {
            // The group's placeholder row becomes the account.
            Query q(db, QStringLiteral("UPDATE KONTO SET Konto_Nr = :k, Name = :name, FremdWaehrung = 'e', Kurs_Konto = 'e', "
                                       "Kennzahl = '0', Kategorie = :kat, MwSt_Satz = :vat, MwSt_Konto = 'e', "
                                       "EKostenStelle = :cost, KostenVerteilungs_Nr = 0 "
                                       "WHERE rowid = (SELECT rowid FROM KONTO WHERE Spalten_Nr = :c AND StructA_Nr = :a "
                                       "AND StructAB_Nr = :ab AND Konto_Nr = 0 LIMIT 1)"));
            q.bind(QStringLiteral("k"), r.Result_Nr).bind(QStringLiteral("name"), r.Element_Name);
            q.bind(QStringLiteral("kat"), r.Element_Kategorie).bind(QStringLiteral("vat"), r.Element_MwStNr);
            q.bind(QStringLiteral("cost"), costType).bind(QStringLiteral("c"), column);
            q.bind(QStringLiteral("a"), aNr).bind(QStringLiteral("ab"), group->Data.Nr);
            q.exec();
            written = db.changes() > 0;
        }
        if (!written) {
            Query q(db, QStringLiteral("INSERT INTO KONTO (Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, StructAB_Nr, "
                                       "StructAB_Name, Konto_Nr, Name, FremdWaehrung, Kurs_Konto, MwSt_Konto, Kennzahl, "
                                       "Kategorie, MwSt_Satz, EKostenStelle, KostenVerteilungs_Nr) VALUES "
                                       "(:c, :cName, :a, :aName, :ab, :abName, :k, :name, 'e', 'e', 'e', '0', :kat, :vat, "
                                       ":cost, 0)"));
            q.bind(QStringLiteral("c"), column).bind(QStringLiteral("cName"), SpaltenName(column));
            q.bind(QStringLiteral("a"), aNr).bind(QStringLiteral("aName"), aName);
            q.bind(QStringLiteral("ab"), group->Data.Nr).bind(QStringLiteral("abName"), group->Data.Name);
            q.bind(QStringLiteral("k"), r.Result_Nr).bind(QStringLiteral("name"), r.Element_Name);
            q.bind(QStringLiteral("kat"), r.Element_Kategorie).bind(QStringLiteral("vat"), r.Element_MwStNr);
            q.bind(QStringLiteral("cost"), costType);
            q.exec();
        }
        if (column == Spalte::Aufwand) {
            // An expense account has its budget rows from the start, with the account or not at all.
            BudgetRowWriter budget(db);
            // One zeroed row per month of the books' period, inside the same transaction: a period
            // from April to March of the next year writes twelve rows for the new account number.
            budget.write(r.Result_Nr, BudgetMonths(app_.AktBuchhaltung.Von, app_.AktBuchhaltung.Bis));
        }
        tx.commit();
    } catch (const DbError& e) {
        dbError(e);
        return;
    }

    // The node mirrors the values just written, including the "e" markers and Kennzahl "0" the
    // dialog has no field for.
    TTreeNodeDataPointer d;
    d.Nr = r.Result_Nr;
    d.Name = r.Element_Name;
    d.ElementTyp = kKonto;
    d.Spalte = column;
    d.MwSt_Konto = QStringLiteral("e");
    d.FW_Konto = QStringLiteral("e");
    d.Waehrung = QStringLiteral("e");
    d.Kennzahl = QStringLiteral("0");
    d.Kategorie = r.Element_Kategorie;
    d.MwSt_Code = r.Element_MwStNr;
    d.EKostenStelle = costType;
    insertNode(column, group, std::move(d));
    rebuildCache(column);
}

// ---- editing

ChartNode* KontoPlanLogic::selectedFor(const char* noTreeMessage, const char* noNodeMessage)
{
    // The first message when no tree is active, the second when a tree is but no node is selected.
    if (!current_) {
        say(QString::fromUtf8(noTreeMessage));
        return nullptr;
    }
    if (!selected_) {
        say(QString::fromUtf8(noNodeMessage));
        return nullptr;
    }
    return selected_;
}

void KontoPlanLogic::EditElement()
{
    ChartNode* node = selectedFor("Please select an element!", "Please select a node!");
    if (!node)
        return;
    const int column = current_;
    Connection& db = app_.UniDBConnection1;
    // Stays set until the next clearTrees.
    editing_ = node;

    if (node->isAccount()) {
        // Protected accounts are refused here, so resetting MwSt_Konto to "e" below never clears a
        // "V" or "M" mark.
        if (isProtected(*node)) {
            say(QStringLiteral("This account cannot be changed!"));
            return;
        }
        KontoSetNode shown;
        shown.Nr = node->Data.Nr;
        shown.Name = node->Data.Name;
        shown.Kategorie = node->Data.Kategorie;
        shown.MwSt_Code = node->Data.MwSt_Code;
        shown.MwSt_Konto = node->Data.MwSt_Konto;
        shown.EKostenStelle = node->Data.EKostenStelle;
        shown.Kurs_Konto = node->Data.FW_Konto;
        shown.Kennzahl = node->Data.Kennzahl;
        kontoMode_ = KontoSetForm::Mode::Edit;
        const KontoSetForm* form = accountDialog ? accountDialog(KontoSetForm::Mode::Edit, column, shown) : nullptr;
        KontoDlgClosed = !form || form->KontoDlgClosed;
        if (KontoDlgClosed)
            return;
        const TResult r = form->Result;
        const int costType = Spalte::IsProfit(column) && r.Element_EKostenStelle != 0 ? 1 : 0;
        try {
            // Values the dialog has no field for (Kennzahl, TransitKonto, the
            // distribution key) keep what the account has.
            Transaction tx(db);
            // Matches by column and number, so every row with that account number in the column
            // gets the new values.
            Query q(db, QStringLiteral("UPDATE KONTO SET Name = :name, Kategorie = :kat, MwSt_Satz = :vat, MwSt_Konto = 'e', "
                                       "EKostenStelle = :cost WHERE Spalten_Nr = :c AND Konto_Nr = :k"));
            q.bind(QStringLiteral("name"), r.Element_Name).bind(QStringLiteral("kat"), r.Element_Kategorie);
            q.bind(QStringLiteral("vat"), r.Element_MwStNr).bind(QStringLiteral("cost"), costType);
            q.bind(QStringLiteral("c"), column).bind(QStringLiteral("k"), node->Data.Nr);
            q.exec();
            tx.commit();
        } catch (const DbError& e) {
            dbError(e);
            // After dbError has reloaded the trees, the cache column is read again too, so both
            // show the table's state; the node is not touched because it no longer exists.
            rebuildCache(column);
            return;
        }
        node->Data.Name = r.Element_Name;
        node->Data.Kategorie = r.Element_Kategorie;
        node->Data.MwSt_Code = r.Element_MwStNr;
        node->Data.MwSt_Konto = QStringLiteral("e");
        node->Data.EKostenStelle = costType;
        changed(*node);
        rebuildCache(column);
        return;
    }

    Group1Form form(*app_.ui);
    groupMode_ = Group1Form::Mode::Edit;
    // Edit mode locks the number in the dialog, so only the name changes.
    form.FormShow(Group1Form::Mode::Edit, node->Data.Nr, node->Data.Name);
    GroupDlgClosed = !(groupDialog && groupDialog(form)) || form.GroupDlgClosed;
    if (GroupDlgClosed)
        return;
    const QString name = form.Result.Element_Name;
    try {
        Transaction tx(db);
        if (node->isSuperGroup()) {
            // Renames the super group on all its rows, the placeholder included, since each row
            // carries the name.
            Query q(db, QStringLiteral("UPDATE KONTO SET StructA_Name = :n WHERE Spalten_Nr = :c AND StructA_Nr = :a"));
            q.bind(QStringLiteral("n"), name).bind(QStringLiteral("c"), column).bind(QStringLiteral("a"), node->Data.Nr);
            q.exec();
        } else {
            const ChartNode* superGroup = node->parent();
            Query q(db, QStringLiteral("UPDATE KONTO SET StructAB_Name = :n WHERE Spalten_Nr = :c AND StructA_Nr = :a "
                                       "AND StructAB_Nr = :ab"));
            q.bind(QStringLiteral("n"), name).bind(QStringLiteral("c"), column);
            // A top-level group has no parent, so its rows are the ones with StructA_Nr 0.
            q.bind(QStringLiteral("a"), superGroup ? superGroup->Data.Nr : 0).bind(QStringLiteral("ab"), node->Data.Nr);
            q.exec();
        }
        tx.commit();
    } catch (const DbError& e) {
        dbError(e);
        rebuildCache(column);
        return;
    }
    node->Data.Name = name;
    changed(*node);
    // The column's cache list is read again so that its entries carry the new group name.
    rebuildCache(column);
}

// ---- deleting

void KontoPlanLogic::DeleteElement()
{
    if (!current_) {
        say(QStringLiteral("Please select an element!"));
        return;
    }
    const int column = current_;
    // count() covers every node of the tree, groups included, so the last node of a tree is never
    // deleted, whatever its kind.
    if (tree(column).count() == 1) {
        say(QStringLiteral("At least 1 element must be present!"));
        return;
    }
    ChartNode* node = selected_;
    if (!node) {
        say(QStringLiteral("Please select a node!"));
        return;
    }
    if (isProtected(*node)) {
        say(QStringLiteral("This account must not be deleted!"));
        return;
    }
    // Only empty groups go; their accounts must be deleted first.
    if (!node->isAccount() && node->hasChildren()) {
        say(QStringLiteral("Group cannot be deleted because it contains elements!"));
        return;
    }
    Connection& db = app_.UniDBConnection1;
    ChartNode* parent = node->parent();
    const int nr = node->Data.Nr;

    try {
        if (node->isAccount()) {
            // An account with any posting in KONTOPOSITION is refused; the check runs before the
            // transaction and goes by the number alone, not by the column.
            const bool hasPositions = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM KONTOPOSITION WHERE Konto_Nr = :k)"),
                                                {{QStringLiteral("k"), nr}})
                                          .toVariant()
                                          .toInt() != 0;
            if (hasPositions) {
                say(QStringLiteral("This account must not be deleted, because it contains positions!"));
                return;
            }
        }

        Transaction tx(db);
        auto exec = [&db](const QString& sql, std::initializer_list<std::pair<QString, SqlValue>> params) { db.exec(sql, params); };
        const QString c = QStringLiteral("c");
        if (node->isSuperGroup()) {
            // A super group reaching here is childless, so this removes its placeholder row.
            exec(QStringLiteral("DELETE FROM KONTO WHERE Spalten_Nr = :c AND StructA_Nr = :a"), {{c, column}, {QStringLiteral("a"), nr}});
        } else if (node->isGroup()) {
            // A group with other groups beside it under its super group loses its rows; a
            // top-level group loses its rows with StructA_Nr 0.
            if (parent && parent->children().size() > 1)
                exec(QStringLiteral("DELETE FROM KONTO WHERE Spalten_Nr = :c AND StructA_Nr = :a AND StructAB_Nr = :ab"),
                     {{c, column}, {QStringLiteral("a"), parent->Data.Nr}, {QStringLiteral("ab"), nr}});
            else if (parent)
                // The only child: its row becomes the super group's placeholder.
                exec(QStringLiteral("UPDATE KONTO SET StructAB_Nr = 0, StructAB_Name = 'e' WHERE Spalten_Nr = :c AND StructA_Nr = :a"),
                     {{c, column}, {QStringLiteral("a"), parent->Data.Nr}});
            else
                exec(QStringLiteral("DELETE FROM KONTO WHERE Spalten_Nr = :c AND StructA_Nr = 0 AND StructAB_Nr = :ab"),
                     {{c, column}, {QStringLiteral("ab"), nr}});
        } else {
            // Budget rows belong to the account and go with it, so a number used
            // again starts with one set.
            if (column == Spalte::Aufwand)
                exec(QStringLiteral("DELETE FROM BUDGET WHERE ACCOUNT_ID = :k"), {{QStringLiteral("k"), nr}});
            // The count includes the node itself, so more than one means other nodes share its
            // parent.
            const bool siblings = tree(column).siblingsOf(*node).size() > 1;
            // An account at the root has no group to hold in place, so its row goes.
            if (siblings || !parent) {
                exec(QStringLiteral("DELETE FROM KONTO WHERE Spalten_Nr = :c AND Konto_Nr = :k"), {{c, column}, {QStringLiteral("k"), nr}});
            } else {
                // The last account of its group: its row stays as the group's placeholder.
                exec(QStringLiteral("UPDATE KONTO SET Konto_Nr = 0, Name = ' ', Kennzahl = '0', Kategorie = 0, MwSt_Satz = '', "
                                    "MwSt_Konto = 'e', EKostenStelle = 0 WHERE Spalten_Nr = :c AND Konto_Nr = :k"),
                     {{c, column}, {QStringLiteral("k"), nr}});
                // When the account sat directly under a super group, that super group's rows get
                // StructAB_Nr 0, so the row remains its placeholder.
                if (parent->isSuperGroup())
                    exec(QStringLiteral("UPDATE KONTO SET StructAB_Nr = 0, StructAB_Name = ' ' WHERE Spalten_Nr = :c AND StructA_Nr = :a"),
                         {{c, column}, {QStringLiteral("a"), parent->Data.Nr}});
            }
        }
        tx.commit();
    } catch (const DbError& e) {
        dbError(e);
        rebuildCache(column);
        return;
    }

    // Read before removeNode, which frees the node.
    const bool account = node->isAccount();
    removeNode(node);
    if (account) {
        // Windows may still hold the entry in their pickers: it only leaves its list.
        if (TContoCollection* cs = app_.cache()) {
            if (KontoList* list = cs->columnList(column)) {
                // Only the first entry with that number leaves the list, and ListsChanged fires
                // only when one was found.
                auto it = std::find_if(list->begin(), list->end(), [nr](const KontoPtr& k) { return k && k->Konto_Nr == nr; });
                if (it != list->end()) {
                    list->erase(it);
                    cs->ListsChanged();
                }
            }
        }
    } else {
        // Groups have no cache entries of their own, so the whole column is read again instead.
        rebuildCache(column);
    }
}

// ---- closing

void KontoPlanLogic::FormClose(const CloseHooks& hooks)
{
    // Hooks left empty are skipped.
    auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    // Right after books were created, only the booking page's hook runs and the flag is cleared,
    // so a later close follows the current page instead.
    if (app_.BooksCreated) {
        // The data sources of the pages read their tables afresh when shown.
        call(hooks.sbBuchungClick);
        app_.BooksCreated = false;
        return;
    }
    // Otherwise the hook of the page named in AktPage runs; any other page gets none.
    if (app_.AktPage == QLatin1String("Bilanz"))
        call(hooks.sbBilanzClick);
    else if (app_.AktPage == QLatin1String("Erfolgsrechnung"))
        call(hooks.sbGuVClick);
    else if (app_.AktPage == QLatin1String("Konto"))
        call(hooks.sbKontoClick);
}
