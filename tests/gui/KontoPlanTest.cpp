/*
 * GUI tests for the chart-of-accounts editor TKontoPlan. Each ChartEditor test starts from a
 * copied template database whose KONTO, BUDGET and KONTOPOSITION tables are filled by SetUp, and
 * from an editor opened on that chart. A test queues a scripted answer for a modal dialog with
 * answerGroup or answerAccount, then fires the command through select and popup or the Delete key.
 * It then compares table rows, tree nodes and the chart cache's column lists with what it expects.
 * Refusals and failing steps are checked by comparing snapshot() before and after, and the last
 * test opens the editor from the main form to check which page is shown once it closes.
 */
#include "app/MainForm.h"
#include "app/Program.h"
#include "books/ChartCache.h"
#include "books/ui/KontoPlanDlg.h"
#include "books/ui/KontoSetDlg.h"
#include "data/ContoCollection.h"
#include "platform/ui/GridPrinter.h"
#include "support/Controls.h"
#include "support/TestBooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Every helper reads through this connection, so SetUp must open it before any query runs.
Connection& db() { return App().UniDBConnection1; }

// Runs the query and turns each result row into one string with its cells joined by '|'. For
// example, the values 0, 150 and Vehicles become "0|150|Vehicles". A query with no rows gives an
// empty list.
QStringList rows(const QString& sql)
{
    QStringList out;
    Query q(db(), sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << q.value(i).toVariant().toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Everything the editor may write.
QStringList snapshot()
{
    // Returns KONTO in rowid order followed by BUDGET in ID order. Because the whole list is
    // compared, any changed, added, removed or reordered row in either table makes two snapshots
    // differ.
    return rows(QStringLiteral("SELECT * FROM KONTO ORDER BY rowid")) + rows(QStringLiteral("SELECT * FROM BUDGET ORDER BY ID"));
}

// A small chart laid out as the shipped charts are: super groups and groups in
// the balance sheet, groups only in the profit and loss statement.
//   1: 10 Current assets / 100 Liquid funds: 1000 Cash, 1020 Bank; 14 Fixed assets (empty)
//   2: 10 Debts / 200 Short-term: 2000 Payables, 2200 VAT owed (a VAT account)
//   3: 400 Goods: 4000 Material (VM77, has ledger rows); 600 Rooms: 6000 Rent;
//      680 Exchange: 6900 Exchange loss
//   4: 300 Sales (no account)    5: 9000 Opening
class ChartEditor : public ::testing::Test {
public:
    // The order matters here: open the copied file, set the current books' chart, currency and
    // period, write the rows, load the cache, and only then build and fill the editor. Rows with
    // Konto_Nr 0 stand for groups or super groups that have no account yet, such as 14 Fixed
    // assets and 300 Sales.
    void SetUp() override
    {
        const QString path = env.copyTemplate(QStringLiteral("Chart"));
        AppContext& app = App();
        app.UniDBConnection1.open(path);
        app.AktBuchhaltung.DBPath = path;
        app.AktBuchhaltung.KontenPlan_ID = 1;
        app.AktBuchhaltung.BasisWaehrung = QStringLiteral("CHF");
        // The period is the calendar year 2026. The budget test moves it to find out how many
        // month rows a new expense account gets.
        app.AktBuchhaltung.Von = QDate(2026, 1, 1);
        app.AktBuchhaltung.Bis = QDate(2026, 12, 31);
        // The single KONTOPOSITION row on 4000 is what makes it an account with ledger rows: its
        // deletion is refused and its name is read-only. Only 4000 and 6000 start with BUDGET
        // rows.
        db().execScript(QStringLiteral(
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, StructAB_Nr, StructAB_Name, "
            "Kategorie, Kennzahl, MwSt_Konto, MwSt_Satz, Kurs_Konto, KostenVerteilungs_Nr, TransitKonto) VALUES "
            "(1000, 'Cash', 1, 'Assets', 10, 'Current assets', 100, 'Liquid funds', 124, '0', 'e', '', 'e', 0, 0),"
            "(1020, 'Bank', 1, 'Assets', 10, 'Current assets', 100, 'Liquid funds', 124, 'K1', 'e', '', 'e', 0, 1),"
            "(0, 'e', 1, 'Assets', 14, 'Fixed assets', 0, 'e', 0, '0', 'e', '', 'e', 0, 0),"
            "(2000, 'Payables', 2, 'Liabilities', 10, 'Debts', 200, 'Short-term', 201, '0', 'e', '', 'e', 0, 0),"
            "(2200, 'VAT owed', 2, 'Liabilities', 10, 'Debts', 200, 'Short-term', 201, '0', 'M', '', 'e', 0, 0),"
            "(4000, 'Material', 3, 'Expenses', 0, 'e', 400, 'Goods', 305, '0', 'e', 'VM77', 'e', 3, 0),"
            "(6000, 'Rent', 3, 'Expenses', 0, 'e', 600, 'Rooms', 308, '0', 'e', '', 'e', 0, 0),"
            "(6900, 'Exchange loss', 3, 'Expenses', 0, 'e', 680, 'Exchange', 308, 'WKVerlust', 'e', '', 'WKVerlust', 0, 0),"
            "(0, 'e', 4, 'Revenue', 0, 'e', 300, 'Sales', 0, '0', 'e', '', 'e', 0, 0),"
            "(9000, 'Opening', 5, 'Opening', 90, 'Opening', 900, 'Opening', 0, '0', 'e', '', 'e', 0, 0);"
            "INSERT INTO BUDGET (ACCOUNT_ID, YEAR, MONTH, BUDGET, VALUE) VALUES "
            "(4000, 2026, 'January', 0, 0), (6000, 2026, 'January', 0, 0), (6000, 2026, 'February', 0, 0);"
            "INSERT INTO KONTOPOSITION (Konto_Nr, Buchung_Nr, BelegDatum, Soll, Haben) VALUES (4000, 1, '2026-02-01', 1000000, 0);"));
        // Fills the cache that columnList and FindInColumn read later in the tests.
        LoadInCS(app);
        editor = std::make_unique<TKontoPlan>(app);
        editor->Init();
        editor->LoadInTree();
        editor->show();
    }

    // Selects the node with that text in a tree, as a click does.
    QTreeWidgetItem* select(int tree, const QString& text)
    {
        // Test code numbers the trees from 1 while the vector index starts at 0, so tree 3 is
        // trees[2].
        QTreeWidget* t = editor->trees[std::size_t(tree - 1)];
        QTreeWidgetItem* item = editor->findItem(tree, text);
        // A non-fatal check, so a missing node fails the test but the helper still returns nullptr
        // to its caller.
        EXPECT_NE(item, nullptr) << text.toStdString();
        if (!item)
            return nullptr;
        // Sets both the current item and the selection, matching the state a mouse click leaves.
        t->setCurrentItem(item);
        item->setSelected(true);
        return item;
    }
    // Right click on the selected node (or none) and the item with that caption.
    bool popup(int tree, const QString& caption)
    {
        // The menu is built for the tree's present selection. Only a visible action whose caption
        // matches exactly is triggered, so "Add group" and "Add Group" are different commands.
        QMenu* menu = editor->preparePopup(tree);
        for (QAction* a : menu->actions())
            if (a->text() == caption && a->isVisible()) {
                a->trigger();
                return true;
            }
        // Non-fatal as well; callers that need the command to run wrap the call in ASSERT_TRUE.
        ADD_FAILURE() << "no popup item " << caption.toStdString();
        return false;
    }
    QStringList captions(int tree)
    {
        QStringList out;
        // Unlike popup, this lists every action's text without checking whether it is visible.
        for (QAction* a : editor->preparePopup(tree)->actions())
            out << a->text();
        return out;
    }
    QStringList childTexts(QTreeWidgetItem* item)
    {
        QStringList out;
        // A null item gives an empty list.
        for (int i = 0; item && i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
    // The group dialog filled and confirmed with OK; a refused entry is cancelled
    // after its message, and the dialog has to be still open then.
    void answerGroup(const QString& number, const QString& term)
    {
        // Queues the answer for the next "TGroup1" modal, so it must be registered before the
        // popup command opens that dialog. A null number leaves the number field as it opened,
        // which is what the edit commands rely on. Return confirms the dialog; if it is not
        // accepted (a validation message was shown), it must still be open and is then cancelled.
        // The dialog's result code is returned to whoever opened it.
        env.ui.answerModal("TGroup1", [number, term](QObject* o) {
            auto* d = qobject_cast<TGroup1*>(o);
            d->show();
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Account group"));
            if (!number.isNull()) {
                d->ceNumber->clear();
                QTest::keyClicks(d->ceNumber, number);
            }
            d->eTerm->setText(term);
            QTest::keyClick(d, Qt::Key_Return);
            if (d->result() != QDialog::Accepted) {
                EXPECT_TRUE(d->isVisible());
                QTest::mouseClick(d->bCancel, Qt::LeftButton);
            }
            return d->result();
        });
    }
    // Only a null string (QString()) leaves a field untouched, so {"6100", "", "308"} still
    // empties the name. costType can only tick the box, never clear it.
    struct AccountEntry {
        QString number, name, category;
        bool costType = false;
    };
    // check runs after show and before any field is changed, so it sees the dialog exactly as the
    // editor prepared it.
    void answerAccount(const AccountEntry& e, const std::function<void(TKontoSet*)>& check = {})
    {
        env.ui.answerModal("TKontoSet", [e, check](QObject* o) {
            auto* d = qobject_cast<TKontoSet*>(o);
            d->show();
            if (check)
                check(d);
            if (!e.number.isNull()) {
                d->ceNumber->clear();
                QTest::keyClicks(d->ceNumber, e.number);
            }
            if (!e.name.isNull())
                d->eDesignation->setText(e.name);
            if (!e.category.isNull())
                d->ceCategory->setText(e.category);
            if (e.costType)
                d->cCostType->setChecked(true);
            // The account dialog is confirmed with a mouse click on OK, and after a refusal it is
            // closed with Escape.
            QTest::mouseClick(d->bOK, Qt::LeftButton);
            if (d->result() != QDialog::Accepted) {
                EXPECT_TRUE(d->isVisible());
                QTest::keyClick(d, Qt::Key_Escape);
            }
            return d->result();
        });
    }
    // Lists each cached entry of that column by its reference, in the form "7000 Train", so tests
    // can check that an edit reached the cache.
    QStringList columnList(int column)
    {
        QStringList out;
        for (const KontoPtr& k : *App().cache()->columnList(column))
            out << k->reference();
        return out;
    }

    // Holds the stubbed UI the tests inspect: queued modal answers, the names of modals opened and
    // the messages shown.
    TestEnv env;
    std::unique_ptr<TKontoPlan> editor;
};
}  // namespace

// Checks the tree layout, which popup captions each kind of node gets, and the Flex-Report print
// of all four trees.
TEST_F(ChartEditor, ShowsTheChartAsFourTreesInNumberOrder)
{
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Account frame"));
    // cxTreeView1 is tree 1, the balance-sheet column 1 with super groups at the top level.
    QTreeWidget* assets = editor->cxTreeView1;
    ASSERT_EQ(assets->topLevelItemCount(), 2);
    EXPECT_EQ(assets->topLevelItem(0)->text(0), QStringLiteral("10 Current assets"));
    EXPECT_EQ(childTexts(assets->topLevelItem(0)), QStringList{QStringLiteral("100 Liquid funds")});
    EXPECT_EQ(childTexts(assets->topLevelItem(0)->child(0)), (QStringList{"1000 Cash", "1020 Bank"}));
    EXPECT_TRUE(assets->topLevelItem(0)->child(0)->isExpanded());
    EXPECT_EQ(assets->topLevelItem(1)->text(0), QStringLiteral("14 Fixed assets"));
    EXPECT_EQ(assets->topLevelItem(1)->childCount(), 0);
    // A VAT code shows after the name; the profit columns have groups at the top.
    EXPECT_EQ(childTexts(editor->findItem(3, "400 Goods")), QStringList{QStringLiteral("4000 Material (VM77)")});
    EXPECT_EQ(editor->cxTreeView3->topLevelItemCount(), 3);
    EXPECT_EQ(editor->cxTreeView4->topLevelItemCount(), 1);
    // Column 5 holds 9000 Opening, and it shows in neither balance-sheet tree.
    EXPECT_EQ(editor->findItem(2, "9000 Opening"), nullptr);
    EXPECT_EQ(editor->findItem(1, "9000 Opening"), nullptr);

    // What the popup offers depends on the node and the tree.
    select(1, "10 Current assets");
    // A super group in the balance sheet can get a sibling or a child group, while a group under
    // it only gets accounts.
    EXPECT_EQ(captions(1), (QStringList{"Add group", "Add child group", "Edit element", "Delete element"}));
    select(1, "100 Liquid funds");
    EXPECT_EQ(captions(1), (QStringList{"Add account", "Edit element", "Delete element"}));
    select(3, "400 Goods");
    // The profit tree's caption is "Add Group" with a capital G, and popup matches captions
    // exactly.
    EXPECT_EQ(captions(3), (QStringList{"Add Group", "Add account", "Edit element", "Delete element"}));
    select(3, "4000 Material (VM77)");
    EXPECT_EQ(captions(3), (QStringList{"Edit element", "Delete element"}));
    // popups[2] is the third tree's menu, and each of its actions carries that tree's number 3 in
    // its Tag property.
    for (QAction* a : editor->popups[2]->actions())
        EXPECT_EQ(a->property("Tag").toInt(), 3);
    // With nothing selected, tree 4 still offers all four captions; the refusal test shows each of
    // them then answers with "Please select a node".
    editor->cxTreeView4->clearSelection();
    EXPECT_EQ(captions(4), (QStringList{"Add group", "Add element", "Edit element", "Delete element"}));

    // "Flex-Report" prints the four trees as one.
    env.ui.answerModal("PrintPreview", [](QObject*) { return 0; });
    QTest::mouseClick(editor->bFlexReport, Qt::LeftButton);
    EXPECT_EQ(env.ui.modalNames.back(), QStringLiteral("PrintPreview"));
    // The printed model has to hold the column names and nodes of all four trees.
    const QString html = PreviewPrinter::toHtml(*editor->printModel(), QStringLiteral("Account frame"));
    for (const char* text : {"Assets", "1020 Bank", "Liabilities", "2200 VAT owed", "Expenses", "6900 Exchange loss", "Revenue", "300 Sales"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(text))) << text;
}

// Checks where new groups and accounts go: into an existing placeholder row when there is one,
// otherwise into a row of their own.
TEST_F(ChartEditor, GroupsTakeOverAPlaceholderOrAddTheirOwnRow)
{
    // The first child group of an empty super group takes over its placeholder row.
    select(1, "14 Fixed assets");
    // The answer is queued first because the popup command opens the group dialog itself.
    answerGroup("150", "Vehicles");
    ASSERT_TRUE(popup(1, "Add child group"));
    // The placeholder row keeps Konto_Nr 0 and only gains the group's number and name.
    EXPECT_EQ(rows("SELECT Konto_Nr, StructAB_Nr, StructAB_Name FROM KONTO WHERE Spalten_Nr = 1 AND StructA_Nr = 14"),
              QStringList{"0|150|Vehicles"});
    // A second adds a row, and sits in number order.
    select(1, "14 Fixed assets");
    answerGroup("140", "Machines");
    ASSERT_TRUE(popup(1, "Add child group"));
    // The second group gets a new row that copies the column and super-group names and fills the
    // account fields with the empty markers shown.
    EXPECT_EQ(rows("SELECT Spalten_Name, StructA_Name, StructAB_Nr, StructAB_Name, Konto_Nr, Name, Kennzahl, MwSt_Konto "
                   "FROM KONTO WHERE Spalten_Nr = 1 AND StructA_Nr = 14 ORDER BY StructAB_Nr"),
              (QStringList{"Assets|Fixed assets|140|Machines|0|e|0|e", "Assets|Fixed assets|150|Vehicles|0|e|0|e"}));
    // 140 is listed before 150 even though it was added after it.
    EXPECT_EQ(childTexts(editor->findItem(1, "14 Fixed assets")), (QStringList{"140 Machines", "150 Vehicles"}));

    // A new super group: its own placeholder row, among the super groups in order.
    select(1, "14 Fixed assets");
    answerGroup("12", "Stocks");
    // "Add group" on a super group adds a sibling super group; 12 sorts between 10 and 14, so it
    // becomes top-level item 1.
    ASSERT_TRUE(popup(1, "Add group"));
    EXPECT_EQ(rows("SELECT Spalten_Name, StructA_Name, StructAB_Nr, StructAB_Name, Konto_Nr FROM KONTO WHERE Spalten_Nr = 1 AND StructA_Nr = 12"),
              QStringList{"Assets|Stocks|0|e|0"});
    EXPECT_EQ(editor->cxTreeView1->topLevelItem(1)->text(0), QStringLiteral("12 Stocks"));
    // The same super-group number is free in the other column.
    EXPECT_EQ(rows("SELECT count(*) FROM KONTO WHERE Spalten_Nr = 2 AND StructA_Nr = 12"), QStringList{"0"});

    // A group at the top of the expenses; its first account takes over its row.
    select(3, "600 Rooms");
    answerGroup("700", "Travel");
    // In the profit tree, "Add Group" on a group adds another top-level group.
    ASSERT_TRUE(popup(3, "Add Group"));
    select(3, "700 Travel");
    answerAccount({"7000", "Train", "308"});
    ASSERT_TRUE(popup(3, "Add account"));
    // Exactly one row for group 700 proves the account took over the placeholder; the fields the
    // dialog does not set get the defaults shown.
    EXPECT_EQ(rows("SELECT Konto_Nr, Name, Spalten_Name, StructA_Nr, StructAB_Nr, StructAB_Name, Kategorie, Kennzahl, FremdWaehrung, "
                   "Kurs_Konto, MwSt_Konto FROM KONTO WHERE Spalten_Nr = 3 AND StructAB_Nr = 700"),
              QStringList{"7000|Train|Expenses|0|700|Travel|308|0|e|e|e"});
    EXPECT_EQ(childTexts(editor->findItem(3, "700 Travel")), QStringList{QStringLiteral("7000 Train")});
    EXPECT_TRUE(columnList(3).contains(QStringLiteral("7000 Train")));
    // An empty message list shows that nothing was refused along the way.
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join("; ").toStdString();
}

// Checks budget rows for a new expense account, the cost-type flag, and that other columns get no
// budget rows.
TEST_F(ChartEditor, AnExpenseAccountGetsABudgetRowForEveryMonthOfThePeriod)
{
    // A period from July 2026 to June 2027 covers two years, so it expects 6 budget rows in 2026
    // and 6 in 2027.
    App().AktBuchhaltung.Von = QDate(2026, 7, 1);
    App().AktBuchhaltung.Bis = QDate(2027, 6, 30);
    // Taken before the add so the test can check that this entry still reads correctly after the
    // cache list is rebuilt.
    const KontoPtr rentBefore = App().cache()->FindInColumn(3, 6000);
    select(3, "600 Rooms");
    // With costType ticked, the row is expected to get EKostenStelle 1.
    answerAccount({"6100", "Cleaning", "308", true}, [](TKontoSet* d) {
        // The editor assigns no foreign currency, so none is offered.
        EXPECT_FALSE(d->cbCurrency->isEnabled());
        EXPECT_TRUE(d->cCostType->isEnabled());
    });
    ASSERT_TRUE(popup(3, "Add account"));
    EXPECT_EQ(rows("SELECT StructA_Nr, StructAB_Nr, StructAB_Name, Name, EKostenStelle, KostenVerteilungs_Nr FROM KONTO WHERE Konto_Nr = 6100"),
              QStringList{"0|600|Rooms|Cleaning|1|0"});
    EXPECT_EQ(rows("SELECT YEAR, count(*), min(BUDGET), max(VALUE) FROM BUDGET WHERE ACCOUNT_ID = 6100 GROUP BY YEAR"),
              (QStringList{"2026|6|0|0", "2027|6|0|0"}));
    // The month rows start at the period's first month, so in ID order they run July, August, and
    // so on.
    EXPECT_EQ(rows("SELECT MONTH FROM BUDGET WHERE ACCOUNT_ID = 6100 ORDER BY ID LIMIT 2"), (QStringList{"July", "August"}));
    EXPECT_EQ(childTexts(editor->findItem(3, "600 Rooms")), (QStringList{"6000 Rent", "6100 Cleaning"}));
    EXPECT_TRUE(columnList(3).contains(QStringLiteral("6100 Cleaning")));
    // The rebuilt list hands out new entries; the one a window held stays alive.
    EXPECT_EQ(rentBefore->Konto_Name, QStringLiteral("Rent"));

    // Other columns get no budget rows.
    select(1, "100 Liquid funds");
    answerAccount({"1030", "Post", "124"});
    ASSERT_TRUE(popup(1, "Add account"));
    EXPECT_EQ(rows("SELECT count(*) FROM BUDGET WHERE ACCOUNT_ID = 1030"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT Spalten_Name, StructA_Nr, StructA_Name, StructAB_Nr, EKostenStelle FROM KONTO WHERE Konto_Nr = 1030"),
              QStringList{"Assets|10|Current assets|100|0"});
}

// Checks that renames stay inside their own column and keep the fields the dialogs do not show.
TEST_F(ChartEditor, ARenameChangesOnlyItsOwnColumnAndKeepsWhatTheDialogDoesNotShow)
{
    select(1, "10 Current assets");
    // A null number leaves the super-group number as it is; only the term changes.
    answerGroup(QString(), "Liquid assets");
    ASSERT_TRUE(popup(1, "Edit element"));
    // Super group 10 exists in columns 1 and 2, and only column 1's rows take the new name.
    EXPECT_EQ(rows("SELECT DISTINCT Spalten_Nr, StructA_Name FROM KONTO WHERE StructA_Nr = 10 ORDER BY Spalten_Nr"),
              (QStringList{"1|Liquid assets", "2|Debts"}));
    EXPECT_NE(editor->findItem(1, "10 Liquid assets"), nullptr);

    select(1, "100 Liquid funds");
    answerGroup(QString(), "Money");
    ASSERT_TRUE(popup(1, "Edit element"));
    // Both accounts of group 100 carry the group name, so both rows change and the cache still
    // holds exactly two entries for column 1.
    EXPECT_EQ(rows("SELECT DISTINCT StructAB_Name FROM KONTO WHERE StructAB_Nr = 100"), QStringList{"Money"});
    EXPECT_EQ(columnList(1).size(), 2);
    EXPECT_EQ(App().cache()->FindInColumn(1, 1000)->StructAB_Name, QStringLiteral("Money"));

    select(1, "1020 Bank");
    // When editing an account, its number cannot be changed but its name can.
    answerAccount({QString(), "Post account", "124"}, [](TKontoSet* d) {
        EXPECT_TRUE(d->ceNumber->isReadOnly());
        EXPECT_FALSE(d->eDesignation->isReadOnly());
    });
    ASSERT_TRUE(popup(1, "Edit element"));
    // Kennzahl K1 and TransitKonto 1 are expected to stay as SetUp wrote them.
    EXPECT_EQ(rows("SELECT Name, Kennzahl, TransitKonto, Kategorie FROM KONTO WHERE Konto_Nr = 1020"), QStringList{"Post account|K1|1|124"});
    EXPECT_NE(editor->findItem(1, "1020 Post account"), nullptr);
    EXPECT_TRUE(columnList(1).contains(QStringLiteral("1020 Post account")));

    // An account with ledger rows keeps its name; what the dialog has no field for stays.
    select(3, "4000 Material (VM77)");
    // The name is left null because the field is read-only; only the category changes, from 305 to
    // 306.
    answerAccount({QString(), QString(), "306"}, [](TKontoSet* d) {
        EXPECT_TRUE(d->eDesignation->isReadOnly());
        EXPECT_EQ(d->eDesignation->toolTip(), QStringLiteral("This account name must not be changed, because it contains bookings"));
    });
    ASSERT_TRUE(popup(3, "Edit element"));
    EXPECT_EQ(rows("SELECT Name, Kategorie, KostenVerteilungs_Nr FROM KONTO WHERE Konto_Nr = 4000"), QStringList{"Material|306|3"});
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join("; ").toStdString();
}

// Checks what deleting an account, a group or a super group leaves behind in the table, the budget
// rows, the tree and the cache.
TEST_F(ChartEditor, DeletingTheLastAccountOfAGroupLeavesItsPlaceholderWithoutBudgetRows)
{
    // Taken before the delete so the test can read the entry after it has left the cache.
    const KontoPtr held = App().cache()->FindInColumn(3, 6000);
    select(3, "6000 Rent");
    // Pressing Delete in the tree runs the same delete command as the popup item.
    QTest::keyClick(editor->cxTreeView3, Qt::Key_Delete);
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join("; ").toStdString();
    // The last account of 600 turns its row into a placeholder: Konto_Nr 0, Name a single space,
    // Kennzahl and Kategorie '0', MwSt_Satz empty and StructA_Nr 0.
    EXPECT_EQ(rows("SELECT Konto_Nr, Name, Kennzahl, Kategorie, MwSt_Satz, MwSt_Konto, EKostenStelle, StructA_Nr FROM KONTO "
                   "WHERE Spalten_Nr = 3 AND StructAB_Nr = 600"),
              QStringList{"0| |0|0||e|0|0"});
    // Both February and January rows of 6000 are gone, and 4000's single row is left.
    EXPECT_EQ(rows("SELECT ACCOUNT_ID FROM BUDGET"), QStringList{"4000"});
    EXPECT_EQ(editor->findItem(3, "600 Rooms")->childCount(), 0);
    EXPECT_FALSE(columnList(3).contains(QStringLiteral("6000 Rent")));
    // A picker that still holds the entry reads it as it was.
    EXPECT_EQ(held->Konto_Name, QStringLiteral("Rent"));

    // An account with siblings takes its row along; a group without children goes.
    select(1, "1020 Bank");
    QTest::keyClick(editor->cxTreeView1, Qt::Key_Delete);
    // 1020 had a sibling, so its row is removed outright; what remains in column 1, by rowid, is
    // 1000 and the placeholder of super group 14.
    EXPECT_EQ(rows("SELECT Konto_Nr FROM KONTO WHERE Spalten_Nr = 1 ORDER BY rowid"), (QStringList{"1000", "0"}));
    select(3, "600 Rooms");
    // Deleting a group that has no accounts removes its placeholder row.
    ASSERT_TRUE(popup(3, "Delete element"));
    EXPECT_EQ(rows("SELECT count(*) FROM KONTO WHERE StructAB_Nr = 600"), QStringList{"0"});
    EXPECT_EQ(editor->findItem(3, "600 Rooms"), nullptr);

    // The only group of a super group gives its row back to the super group.
    select(1, "14 Fixed assets");
    answerGroup("140", "Machines");
    ASSERT_TRUE(popup(1, "Add child group"));
    select(1, "140 Machines");
    ASSERT_TRUE(popup(1, "Delete element"));
    EXPECT_EQ(rows("SELECT StructAB_Nr, StructAB_Name FROM KONTO WHERE Spalten_Nr = 1 AND StructA_Nr = 14"), QStringList{"0|e"});
    select(1, "14 Fixed assets");
    // Once empty, super group 14 itself can be deleted, and no row with StructA_Nr 14 is left.
    ASSERT_TRUE(popup(1, "Delete element"));
    EXPECT_EQ(rows("SELECT count(*) FROM KONTO WHERE StructA_Nr = 14"), QStringList{"0"});
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join("; ").toStdString();
}

// Checks that every refused command shows exactly one message and leaves both tables unchanged.
TEST_F(ChartEditor, EveryRefusalShowsItsMessageAndLeavesTheFileAsItWas)
{
    // Marks 1000, 6000 and 1020 as the books' special accounts; the cases below expect these
    // accounts to be refused for edit or delete.
    App().AktBuchhaltung.DebitorKonto_Nr = 1000;
    App().AktBuchhaltung.GewaehrteSkonti_Nr = 6000;
    App().AktBuchhaltung.ErhalteneSkonti_Nr = 1020;
    struct Case {
        const char* what;
        int tree;
        const char* node;  // nullptr: none selected
        const char* command;  // a popup caption, or "Delete key"
        std::function<void(ChartEditor&)> dialog;
        const char* message;
    };
    using F = ChartEditor;
    // Each case sets a tree, a node (nullptr for none), a command, an optional dialog answer and
    // the single message it expects.
    const std::vector<Case> cases = {
        {"account number 0", 1, "100 Liquid funds", "Add account", [](F& f) { f.answerAccount({"0", "Zero", "124"}); }, "Value must be greater than 0"},
        {"account number too large", 1, "100 Liquid funds", "Add account", [](F& f) { f.answerAccount({"100000", "Big", "124"}); }, "Maximum value is 99999"},
        {"account number taken", 1, "100 Liquid funds", "Add account",
         [](F& f) {
             // A custom handler: the number is typed without clearing the field first, and after
             // the refusal the field must show "0" before Escape closes the dialog.
             f.env.ui.answerModal("TKontoSet", [](QObject* o) {
                 auto* d = qobject_cast<TKontoSet*>(o);
                 d->show();
                 QTest::keyClicks(d->ceNumber, "2000");
                 d->eDesignation->setText("Twice");
                 d->ceCategory->setText("124");
                 QTest::mouseClick(d->bOK, Qt::LeftButton);
                 EXPECT_EQ(d->ceNumber->text(), QStringLiteral("0"));
                 QTest::keyClick(d, Qt::Key_Escape);
                 return d->result();
             });
         },
         "This account no already exists, please select an other!"},
        {"opening-balance account number", 3, "600 Rooms", "Add account", [](F& f) { f.answerAccount({"9000", "Again", "308"}); },
         "This account no already exists, please select an other!"},
        {"no category", 3, "600 Rooms", "Add account", [](F& f) { f.answerAccount({"6100", "Cleaning", ""}); }, "Category cannot be empty"},
        {"no name", 3, "600 Rooms", "Add account", [](F& f) { f.answerAccount({"6100", "", "308"}); }, "Please enter the datas!"},
        {"group number 0", 1, "10 Current assets", "Add child group", [](F& f) { f.answerGroup("0", "None"); }, "Value must be greater than 0"},
        {"group number in the column", 1, "14 Fixed assets", "Add child group", [](F& f) { f.answerGroup("100", "Again"); },
         "This Group number already exists"},
        {"super-group number in the column", 1, "14 Fixed assets", "Add group", [](F& f) { f.answerGroup("10", "Again"); },
         "This Group number already exists"},
        {"no term", 3, "400 Goods", "Add Group", [](F& f) { f.answerGroup("500", "  "); }, "Please enter the data!"},
        {"edit a VAT account", 2, "2200 VAT owed", "Edit element", {}, "This account cannot be changed!"},
        {"edit the customers' collective account", 1, "1000 Cash", "Edit element", {}, "This account cannot be changed!"},
        {"edit the granted-discount account", 3, "6000 Rent", "Edit element", {}, "This account cannot be changed!"},
        {"delete the granted-discount account", 3, "6000 Rent", "Delete element", {}, "This account must not be deleted!"},
        {"edit the received-discount account", 1, "1020 Bank", "Edit element", {}, "This account cannot be changed!"},
        {"delete the received-discount account", 1, "1020 Bank", "Delete key", {}, "This account must not be deleted!"},
        {"delete a VAT account", 2, "2200 VAT owed", "Delete element", {}, "This account must not be deleted!"},
        {"delete an exchange account", 3, "6900 Exchange loss", "Delete key", {}, "This account must not be deleted!"},
        {"delete an account with ledger rows", 3, "4000 Material (VM77)", "Delete key", {},
         "This account must not be deleted, because it contains positions!"},
        {"delete a group with accounts", 1, "100 Liquid funds", "Delete element", {}, "Group cannot be deleted because it contains elements!"},
        {"delete a super group with groups", 2, "10 Debts", "Delete key", {}, "Group cannot be deleted because it contains elements!"},
        {"delete the last node of a tree", 4, "300 Sales", "Delete element", {}, "At least 1 element must be present!"},
        {"add without a node", 3, nullptr, "Add group", {}, "Please select a node"},
        {"add an account without a node", 3, nullptr, "Add element", {}, "Please select a node"},
        {"edit without a node", 3, nullptr, "Edit element", {}, "Please select a node!"},
        {"delete without a node", 3, nullptr, "Delete element", {}, "Please select a node!"},
    };
    // Taken once for all cases, so every refusal must leave exactly the SetUp state for the cases
    // that follow.
    const QStringList before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.ui.messages.clear();
        // Clearing the selection first is what makes a null node mean that nothing is selected.
        editor->trees[std::size_t(c.tree - 1)]->clearSelection();
        if (c.node)
            select(c.tree, QString::fromUtf8(c.node));
        if (c.dialog)
            c.dialog(*this);
        if (QString::fromLatin1(c.command) == QLatin1String("Delete key"))
            QTest::keyClick(editor->trees[std::size_t(c.tree - 1)], Qt::Key_Delete);
        else
            popup(c.tree, QString::fromLatin1(c.command));
        // Exactly one message is expected per case, and it must be this one.
        EXPECT_EQ(env.ui.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(snapshot(), before);
        if (c.node) {
            EXPECT_NE(editor->findItem(c.tree, QString::fromUtf8(c.node)), nullptr);
        }
    }
    // Each queued answer must have been used up; one left over means its dialog never opened.
    for (const auto& [name, answers] : env.ui.modalAnswers)
        EXPECT_TRUE(answers.empty()) << name.toStdString();
}

// Checks that a command whose later step fails undoes its earlier steps, and that the trees then
// match the table.
TEST_F(ChartEditor, AFailingStepUndoesTheWholeCommandAndTheTreesShowTheTable)
{
    // Each trigger fails one step of a command that writes more than one.
    struct Case {
        const char* what;
        const char* trigger;
        int tree;
        const char* node;
        const char* command;
        bool addsAccount;  // the account dialog is answered with 6100 Cleaning
        const char* stillShown;  // a node the reload shows again
    };
    const std::vector<Case> cases = {
        {"budget rows of a new expense account", "BEFORE INSERT ON BUDGET", 3, "600 Rooms", "Add account", true, "6000 Rent"},
        {"the row of a new expense account", "BEFORE INSERT ON KONTO", 3, "600 Rooms", "Add account", true, "6000 Rent"},
        {"the account row after its budget rows", "BEFORE UPDATE ON KONTO", 3, "6000 Rent", "Delete element", false, "6000 Rent"},
        {"a deleted account's budget rows", "BEFORE DELETE ON BUDGET", 3, "6000 Rent", "Delete element", false, "6000 Rent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trigger makes one statement fail with RAISE(ABORT). It is dropped at the end of each
        // case so the next case starts without it.
        db().exec(QStringLiteral("CREATE TRIGGER failing %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(QString::fromLatin1(c.trigger)));
        const QStringList before = snapshot();
        env.ui.messages.clear();
        select(c.tree, QString::fromUtf8(c.node));
        if (c.addsAccount)
            answerAccount({"6100", "Cleaning", "308"});
        popup(c.tree, QString::fromLatin1(c.command));
        EXPECT_EQ(WithoutReasons(env.ui.messages), QStringList{QStringLiteral("DB Error!")});
        // An unchanged snapshot shows that the steps which ran before the failing one were undone.
        // In the "account row after its budget rows" case, for example, 6000's deleted budget rows
        // must come back.
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(rows("SELECT count(*) FROM KONTO WHERE Konto_Nr = 6100"), QStringList{"0"});
        // The trees are reloaded from the table, so 6000 Rent shows again and 6100 Cleaning does
        // not appear.
        EXPECT_NE(editor->findItem(c.tree, QString::fromUtf8(c.stillShown)), nullptr);
        EXPECT_EQ(editor->findItem(3, "6100 Cleaning"), nullptr);
        db().exec(QStringLiteral("DROP TRIGGER failing"));
    }
}

// Needs no chart fixture: it builds books and the main form itself and opens the editor through
// the form's click handler.
TEST(ChartEditorWindow, OpensFromTheMainWindowAndRefreshesItsPageOnEveryWayOfClosing)
{
    struct Case {
        bool booksCreated;
        const char* page;
        const char* close;  // "Cancel", "Escape" or "title bar"
        const char* pageAfter;
    };
    // With BooksCreated set, closing the editor leads to TopBuchungen; otherwise the page that was
    // current is refreshed. In every case BooksCreated ends up false.
    const std::vector<Case> cases = {
        {true, "Bilanz", "Cancel", "TopBuchungen"},
        {false, "Bilanz", "Escape", "Bilanz"},
        {false, "Erfolgsrechnung", "title bar", "Erfolgsrechnung"},
    };
    TestEnv env;
    env.createBooks(QStringLiteral("Editor"));
    std::unique_ptr<TForm1> form = CreateProgram(App());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.close);
        App().BooksCreated = c.booksCreated;
        App().AktPage = QString::fromLatin1(c.page);
        // The page shown says which refresh ran.
        form->state().showPage(QStringLiteral("Logo"));
        bool shown = false;
        // The handler captures c by reference; this is fine because it runs inside
        // sbKontenrahmenClick during the same loop iteration.
        env.ui.answerModal("TKontoPlan", [&c, &shown](QObject* o) {
            auto* w = qobject_cast<TKontoPlan*>(o);
            w->show();
            // The shipped chart is in the trees.
            shown = w->cxTreeView1->topLevelItemCount() > 0 && w->cxTreeView3->topLevelItemCount() > 0;
            const QString how = QString::fromLatin1(c.close);
            if (how == QLatin1String("Cancel"))
                QTest::mouseClick(w->bCancel, Qt::LeftButton);
            else if (how == QLatin1String("Escape"))
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
            EXPECT_FALSE(w->isVisible());
            return w->result();
        });
        // Opens the editor as a modal, and the queued handler above closes it again.
        form->sbKontenrahmenClick();
        EXPECT_TRUE(shown);
        EXPECT_EQ(form->state().page(), QString::fromLatin1(c.pageAfter));
        EXPECT_FALSE(App().BooksCreated);
    }
}
