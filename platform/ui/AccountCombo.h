#pragma once

#include "data/ContoCollection.h"
#include "platform/CachedAccounts.h"
#include "platform/SortedItems.h"

#include <QComboBox>
#include <QMetaType>
#include <QVariant>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(KontoPtr)

// The pickers of the entry windows: a fixed list kept sorted by text (like a
// sorted combo box), each item carrying an account or any other payload.
// With setFreeText(true) it becomes the standard-text picker: same sorted list,
// but any text may be typed.
class AccountCombo : public QComboBox {
    Q_OBJECT
public:
    explicit AccountCombo(QWidget* parent = nullptr);

    void clearItems();
    // Shows the accounts of a list kept elsewhere, in its order, read as the view
    // needs them: the combo makes no item of its own per account, so that a list
    // of a hundred thousand partners opens at once. The list must outlive the
    // combo or be replaced (or cleared) here before it changes.
    void showAccounts(const std::vector<PickItem<KontoPtr>>* accounts);
    // The same over accounts of the chart cache that every window shares; the
    // combo keeps them as long as it shows them.
    void showAccounts(std::shared_ptr<const CachedAccounts> accounts);
    // Text is the account's reference ("<number> <name>").
    void addAccount(const KontoPtr& konto);
    void addItem(const QString& text, const QVariant& data = {});
    // nullptr when nothing is chosen or the item carries no account.
    KontoPtr currentAccount() const;
    KontoPtr accountAt(int index) const;

    int indexOfText(const QString& text) const;  // exact match, -1 when absent
    // -1 = none. The change signal fires when the selection changes.
    void setCurrentIndex(int index);
    QString currentText() const;
    QVariant currentData() const;
    int count() const { return QComboBox::count(); }
    QString itemText(int index) const { return QComboBox::itemText(index); }
    QVariant itemData(int index) const { return QComboBox::itemData(index); }

    // Sorted by text (default) or in the order added (e.g. the VAT codes with "0" last).
    void setSorted(bool sorted);
    bool isSorted() const { return sorted_; }

    // Free text: editable, the list still offers its items.
    void setFreeText(bool on);
    bool freeText() const { return isEditable(); }
    // The typed text in free-text mode, the chosen item's text otherwise.
    QString text() const;
    // In free-text mode any text; otherwise chooses the item with that text (or none).
    void setText(const QString& text);

signals:
    // Every change of the chosen item, by the user or by code.
    void currentChanged(int index);

private:
    void useAccountsModel();
    int insertPosition(const QString& text) const;
    void insertSorted(const QString& text, const QVariant& data, const KontoPtr& konto);

    class AccountsModel;
    AccountsModel* accounts_ = nullptr;  // set once the combo shows a list kept elsewhere
    bool sorted_ = true;
};
