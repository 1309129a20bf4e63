#include "platform/ui/AccountCombo.h"

#include "platform/SortedItems.h"

#include <QCompleter>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {
constexpr int KontoRole = Qt::UserRole + 40;
}

AccountCombo::AccountCombo(QWidget* parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    QComboBox::setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int i) { emit currentChanged(i); });
}

void AccountCombo::clearItems()
{
    clear();
    if (isEditable())
        setEditText(QString());
}

int AccountCombo::insertPosition(const QString& text) const
{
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
        if (keepEditText)
            setEditText(edit);
    }
}

void AccountCombo::addAccount(const KontoPtr& konto)
{
    if (konto)
        insertSorted(konto->reference(), {}, konto);
}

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
    if (index < -1 || index >= count())
        index = -1;
    QComboBox::setCurrentIndex(index);
    if (index < 0 && isEditable())
        setEditText(QString());
}

QString AccountCombo::currentText() const
{
    if (isEditable())
        return QComboBox::currentText();
    const int i = QComboBox::currentIndex();
    return i < 0 ? QString() : QComboBox::itemText(i);
}

QVariant AccountCombo::currentData() const
{
    const int i = QComboBox::currentIndex();
    return i < 0 ? QVariant() : QComboBox::itemData(i);
}

void AccountCombo::setSorted(bool sorted) { sorted_ = sorted; }

void AccountCombo::setFreeText(bool on)
{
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
        if (before < 0)
            setEditText(QString());
    }
}

QString AccountCombo::text() const { return currentText(); }

void AccountCombo::setText(const QString& text)
{
    const int i = indexOfText(text);
    if (isEditable()) {
        QComboBox::setCurrentIndex(i);
        setEditText(text);
    } else {
        setCurrentIndex(i);
    }
}
