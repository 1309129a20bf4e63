/*
 * Implements a combo box that either owns its items, inserted in text order by a binary search, or
 * shows a list kept elsewhere through a read-only list model installed on first use. Each item's
 * account sits under a private role, so accountAt and currentAccount read it the same way in both
 * modes. Every path that fills or empties the list blocks signals and puts the choice back to
 * none, so currentChanged, which relays currentIndexChanged, reports only real changes of the
 * chosen item. Free-text mode makes the combo editable with case-insensitive inline completion and
 * keeps the typed text across inserts.
 */
#include "platform/ui/AccountCombo.h"

#include "platform/SortedItems.h"

#include <QAbstractListModel>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>

namespace {
// Role holding the item's KontoPtr; the base itemData reads Qt::UserRole, so an item's payload and
// its account never overwrite each other.
constexpr int KontoRole = Qt::UserRole + 40;
// Wide enough for "<number> <name>" of most accounts: the combo is sized by this,
// never by measuring every item.
constexpr int ShownCharacters = 28;
}  // namespace

// The items of a list kept elsewhere, one row each, read when asked for.
class AccountCombo::AccountsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Points at the caller's vector without copying it; count_ is taken at reset time, so rows
    // added to the vector later stay hidden until show is called again.
    void show(const std::vector<PickItem<KontoPtr>>* items)
    {
        beginResetModel();
        items_ = items;
        shared_.reset();
        count_ = items ? int(items->size()) : 0;
        endResetModel();
    }
    // Holding the shared_ptr keeps the cached accounts alive while shown; each overload drops the
    // other source, so at most one is ever read.
    void show(std::shared_ptr<const CachedAccounts> accounts)
    {
        beginResetModel();
        items_ = nullptr;
        shared_ = std::move(accounts);
        count_ = shared_ ? shared_->count() : 0;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Bounded by count_, the row count the view was last told, not by the source's current
        // size.
        if (!index.isValid() || index.row() >= count_)
            return {};
        const int row = index.row();
        if (shared_) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
                return shared_->text(row);
            // The account itself, which accountAt reads; roles not handled here return an empty
            // variant.
            case KontoRole:
                return QVariant::fromValue(shared_->at(row));
            default:
                return {};
            }
        }
        // A row beyond the list (it shrank before the combo heard of it) shows nothing.
        if (!items_ || size_t(row) >= items_->size())
            return {};
        const PickItem<KontoPtr>& item = (*items_)[size_t(row)];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::AccessibleTextRole:
            return item.text;
        case KontoRole:
            return QVariant::fromValue(item.object);
        default:
            return {};
        }
    }

private:
    const std::vector<PickItem<KontoPtr>>* items_ = nullptr;
    std::shared_ptr<const CachedAccounts> shared_;
    int count_ = 0;
};

AccountCombo::AccountCombo(QWidget* parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    QComboBox::setCurrentIndex(-1);
    // Relays every change of the current index, by the user or by code, unless signals are
    // blocked.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int i) { emit currentChanged(i); });
}

void AccountCombo::showAccounts(const std::vector<PickItem<KontoPtr>>* accounts)
{
    // Blocked so swapping lists emits nothing, even though the choice is cleared below.
    const QSignalBlocker block(this);
    useAccountsModel();
    accounts_->show(accounts);
    QComboBox::setCurrentIndex(-1);
}

void AccountCombo::showAccounts(std::shared_ptr<const CachedAccounts> accounts)
{
    const QSignalBlocker block(this);
    useAccountsModel();
    accounts_->show(std::move(accounts));
    QComboBox::setCurrentIndex(-1);
}

void AccountCombo::useAccountsModel()
{
    // The model is made once and kept; from then on clearItems empties it instead of clearing own
    // items.
    if (!accounts_) {
        accounts_ = new AccountsModel(this);
        setModel(accounts_);
        // Sized by a number of characters, and the list's rows all of one height:
        // nothing measures every item of a long list.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(ShownCharacters);
        if (auto* list = qobject_cast<QListView*>(view()))
            list->setUniformItemSizes(true);
    }
}

void AccountCombo::clearItems()
{
    if (accounts_) {
        // The cast picks the vector overload; a null pointer leaves the model with zero rows.
        showAccounts(static_cast<const std::vector<PickItem<KontoPtr>>*>(nullptr));
        return;
    }
    clear();
    if (isEditable())
        setEditText(QString());
}

int AccountCombo::insertPosition(const QString& text) const
{
    // Unsorted combos append, keeping the order items were added.
    if (!sorted_)
        return count();
    // After equal texts, so items with the same text keep the order they were added.
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (PickerTextLess(text, QComboBox::itemText(mid)))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void AccountCombo::insertSorted(const QString& text, const QVariant& data, const KontoPtr& konto)
{
    const int pos = insertPosition(text);
    // Typed text and prior index are saved because inserting can change both.
    const bool keepEditText = isEditable();
    const QString edit = keepEditText ? currentText() : QString();
    const int before = QComboBox::currentIndex();
    {
        // Filling the list is no change of the chosen item: an empty combo would
        // otherwise choose the first item, and inserting above the chosen one
        // would shift its index.
        const QSignalBlocker block(this);
        insertItem(pos, text, data);
        if (konto)
            setItemData(pos, QVariant::fromValue(konto), KontoRole);
        if (before < 0)
            QComboBox::setCurrentIndex(-1);
        // Puts back what the user typed, which the insert may otherwise replace.
        if (keepEditText)
            setEditText(edit);
    }
}

void AccountCombo::addAccount(const KontoPtr& konto)
{
    // Null accounts are ignored; the item's plain data stays empty.
    if (konto)
        insertSorted(konto->reference(), {}, konto);
}

// An item with no account: accountAt returns nullptr for it.
void AccountCombo::addItem(const QString& text, const QVariant& data) { insertSorted(text, data, nullptr); }

KontoPtr AccountCombo::accountAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return QComboBox::itemData(index, KontoRole).value<KontoPtr>();
}

KontoPtr AccountCombo::currentAccount() const { return accountAt(QComboBox::currentIndex()); }

int AccountCombo::indexOfText(const QString& text) const
{
    return findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void AccountCombo::setCurrentIndex(int index)
{
    // Any out-of-range index means none, e.g. count() clears the choice; an editable combo also
    // loses its leftover typed text.
    if (index < -1 || index >= count())
        index = -1;
    QComboBox::setCurrentIndex(index);
    if (index < 0 && isEditable())
        setEditText(QString());
}

QString AccountCombo::currentText() const
{
    // Editable: the typed text, which may match no item. Otherwise the chosen item's text, or
    // empty when nothing is chosen.
    if (isEditable())
        return QComboBox::currentText();
    const int i = QComboBox::currentIndex();
    return i < 0 ? QString() : QComboBox::itemText(i);
}

QVariant AccountCombo::currentData() const
{
    const int i = QComboBox::currentIndex();
    // Reads Qt::UserRole, which the external accounts model never fills, so it is empty there.
    return i < 0 ? QVariant() : QComboBox::itemData(i);
}

void AccountCombo::setSorted(bool sorted) { sorted_ = sorted; }

void AccountCombo::setFreeText(bool on)
{
    // Nothing changes when the mode is already set, so completer settings are not reapplied.
    if (on == isEditable())
        return;
    const int before = QComboBox::currentIndex();
    setEditable(on);
    if (on) {
        setInsertPolicy(QComboBox::NoInsert);
        if (QCompleter* c = completer()) {
            c->setCaseSensitivity(Qt::CaseInsensitive);
            c->setCompletionMode(QCompleter::InlineCompletion);
        }
        // Switching on with nothing chosen starts from an empty edit text.
        if (before < 0)
            setEditText(QString());
    }
}

QString AccountCombo::text() const { return currentText(); }

void AccountCombo::setText(const QString& text)
{
    // -1 when no item has exactly this text; an editable combo keeps the unmatched text as typed,
    // a non-editable one ends with no choice.
    const int i = indexOfText(text);
    if (isEditable()) {
        QComboBox::setCurrentIndex(i);
        setEditText(text);
    } else {
        setCurrentIndex(i);
    }
}
