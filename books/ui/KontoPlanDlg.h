#pragma once

#include "books/KontoPlan.h"

#include <QDialog>
#include <QIcon>
#include <array>
#include <memory>
#include <unordered_map>

struct AppContext;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TKontoSet;

// "Account group": number and name of a group or super group. Created per use.
class TGroup1 : public QDialog {
    Q_OBJECT
public:
    TGroup1(Group1Form& form, QWidget* parent = nullptr);
    void bOKClick();

    QLineEdit* ceNumber = nullptr;
    QLineEdit* eTerm = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;
    Group1Form& form() { return form_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    Group1Form& form_;
};

// "Account frame": the chart of the open books as four trees (assets,
// liabilities, expenses, revenue), edited through each tree's popup menu.
class TKontoPlan : public QDialog {
    Q_OBJECT
public:
    TKontoPlan(AppContext& app, QWidget* parent = nullptr);
    ~TKontoPlan() override;

    void Init();
    bool LoadInTree();

    // Fills the popup menu of a tree for its selected node, as a right click does.
    QMenu* preparePopup(int treeNo);
    void FlexReportClick();
    // The four trees as the one print "Flex-Report" previews.
    std::unique_ptr<QStandardItemModel> printModel() const;

    KontoPlanLogic& logic() { return logic_; }
    QTreeWidgetItem* itemOf(const ChartNode& node) const;
    // The tree's item whose text is `text`, or nullptr.
    QTreeWidgetItem* findItem(int treeNo, const QString& text) const;

    // What the main window refreshes when the editor closes.
    KontoPlanLogic::CloseHooks closeHooks;

    QTabWidget* PageControl = nullptr;
    std::array<QTreeWidget*, 4> trees{};
    QTreeWidget* cxTreeView1 = nullptr;
    QTreeWidget* cxTreeView2 = nullptr;
    QTreeWidget* cxTreeView3 = nullptr;
    QTreeWidget* cxTreeView4 = nullptr;
    std::array<QMenu*, 4> popups{};
    QPushButton* bFlexReport = nullptr;
    QPushButton* bCancel = nullptr;

    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeCurrent(int treeNo);
    void runOn(int treeNo, KontoPlanLogic::Command command);
    void fillTree(int treeNo);
    QTreeWidgetItem* makeItem(const ChartNode& node);
    void decorate(QTreeWidgetItem* item, const ChartNode& node);
    int treeNoOf(QObject* o) const;

    AppContext& app_;
    KontoPlanLogic logic_;
    std::unique_ptr<TKontoSet> ownKontoSet_;  // when the program has none (a window of its own)
    std::unordered_map<const ChartNode*, QTreeWidgetItem*> items_;
    std::array<QIcon, 3> icons_;  // super group, group, account
    bool closed_ = false;
};
