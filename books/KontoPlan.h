#pragma once

#include "books/KontoSetForm.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class DbError;
struct AppContext;
class Ui;

// What one node of the chart editor's trees stands for.
struct TTreeNodeDataPointer {
    int Nr = 0;           // account, group (StructAB_Nr) or super-group number (StructA_Nr)
    QString Name;
    QString ElementTyp;   // "Konto", "Group" or "SuperGroup"
    int Spalte = 0;       // the column
    QString MwSt_Konto;   // "V", "M" or "e"
    QString FW_Konto;     // Kurs_Konto of the row
    QString Waehrung;     // FremdWaehrung of the row
    QString Kennzahl;
    int Kategorie = 0;
    QString MwSt_Code;    // MwSt_Satz of the row
    int EKostenStelle = 0;
};

// A node of one of the editor's trees; it owns its data and its children, which
// are kept in ascending order of their numbers.
class ChartNode {
public:
    TTreeNodeDataPointer Data;

    ChartNode* parent() const { return parent_; }
    const std::vector<std::unique_ptr<ChartNode>>& children() const { return children_; }
    bool hasChildren() const { return !children_.empty(); }
    bool isAccount() const { return Data.ElementTyp == QLatin1String("Konto"); }
    bool isGroup() const { return Data.ElementTyp == QLatin1String("Group"); }
    bool isSuperGroup() const { return Data.ElementTyp == QLatin1String("SuperGroup"); }
    // "Nr Name", an account with a VAT code followed by " (code)".
    QString text() const;
    // 0 super group, 1 group, 2 account.
    int image() const;

private:
    friend class ChartTree;
    ChartNode* parent_ = nullptr;
    std::vector<std::unique_ptr<ChartNode>> children_;
};

// One tree of the editor: the chart of one column.
class ChartTree {
public:
    int Tag = 0;  // the column

    const std::vector<std::unique_ptr<ChartNode>>& roots() const { return roots_; }
    int count() const { return count_; }
    void clear();
    // The siblings `node` sits among: its parent's children or the roots.
    const std::vector<std::unique_ptr<ChartNode>>& siblingsOf(const ChartNode& node) const;
    // Appends (loading, rows come in order) or inserts in number order.
    ChartNode* append(ChartNode* parent, TTreeNodeDataPointer data);
    ChartNode* insertSorted(ChartNode* parent, TTreeNodeDataPointer data);
    void remove(ChartNode* node);
    // The index of `node` among its siblings.
    int indexOf(const ChartNode& node) const;

private:
    std::vector<std::unique_ptr<ChartNode>>& siblings(ChartNode* parent) { return parent ? parent->children_ : roots_; }
    std::vector<std::unique_ptr<ChartNode>> roots_;
    int count_ = 0;
};

// The account-group dialog ("Account group") without widgets.
struct TGResult {
    int Result_Nr = 0;
    QString Element_Name;
};

class Group1Form {
public:
    enum class Mode { Add, Edit };
    explicit Group1Form(Ui& ui) : ui_(ui) {}

    void FormShow(Mode mode, int Nr = 0, const QString& Name = QString());
    // True when the result is filled; a refusal shows its message and leaves the dialog open.
    bool bOKClick();
    void bCancelClick() { GroupDlgClosed = true; }

    QString ceNumber;  // "Group Number *", as typed
    QString eTerm;     // "Term *"
    bool ceNumberEnabled = true;
    bool GroupDlgClosed = true;
    TGResult Result;
    Mode mode() const { return mode_; }

private:
    Ui& ui_;
    Mode mode_ = Mode::Add;
};

// The chart-of-accounts editor without widgets: the four trees over KONTO and
// every command of the editor's popup menus. The window mirrors the trees through
// the change hooks and shows the dialogs through the dialog hooks.
class KontoPlanLogic {
public:
    enum class Command { None, AddSuperGroup, AddChildGroup, AddTopGroup, AddAccount, EditElement, DeleteElement };
    struct PopupItem {
        QString caption;
        Command command;
    };
    // The page the main window refreshes when the editor closes.
    struct CloseHooks {
        std::function<void()> sbBuchungClick;
        std::function<void()> sbBilanzClick;
        std::function<void()> sbGuVClick;
        std::function<void()> sbKontoClick;
    };

    explicit KontoPlanLogic(AppContext& app);

    // ---- dialogs: true (or a form) when the user pressed OK
    std::function<bool(Group1Form&)> groupDialog;
    std::function<const KontoSetForm*(KontoSetForm::Mode, int Spalte, const KontoSetNode&)> accountDialog;

    // ---- tree changes, for the window's mirror of the trees
    std::function<void(ChartNode&)> nodeInserted;
    std::function<void(ChartNode&)> nodeRemoving;  // before the node is freed
    std::function<void(ChartNode&)> nodeChanged;
    std::function<void()> treesReloaded;

    // Empties the four trees and forgets the current tree.
    void Init();
    // Reads the whole chart into the trees; false after "DB Error!".
    bool LoadInTree();

    ChartTree& tree(int i) { return trees_[std::size_t(i - 1)]; }
    const ChartTree& tree(int i) const { return trees_[std::size_t(i - 1)]; }
    // The tree last clicked (0: none) and its selected node (may be null).
    void setCurrent(int treeNo, ChartNode* selected);
    int currentTree() const { return current_; }

    std::vector<PopupItem> popupItems(int treeNo, const ChartNode* node) const;
    void run(Command command);

    void AddSuperGroup();
    void AddChildGroup();
    void AddTopGroup();
    void AddAccount();
    void EditElement();
    void DeleteElement();

    // Protected accounts are neither edited nor deleted.
    bool isProtected(const ChartNode& node) const;

    void FormClose(const CloseHooks& hooks);

    bool KontoDlgClosed = true;
    bool GroupDlgClosed = true;

    static QString SpaltenName(int Spalte);

private:
    // Empties the trees and forgets the current, selected and edited node.
    void clearTrees();
    ChartNode* selectedFor(const char* noTreeMessage, const char* noNodeMessage);
    void addGroup(Command kind);
    void rebuildCache(int column);
    void dbError(const DbError& e);
    void say(const QString& text);
    ChartNode* insertNode(int column, ChartNode* parent, TTreeNodeDataPointer data);
    void removeNode(ChartNode* node);
    void changed(ChartNode& node);

    AppContext& app_;
    std::array<ChartTree, 4> trees_;
    int current_ = 0;
    ChartNode* selected_ = nullptr;
    KontoSetForm::Mode kontoMode_ = KontoSetForm::Mode::Add;
    Group1Form::Mode groupMode_ = Group1Form::Mode::Add;
    ChartNode* editing_ = nullptr;
};
