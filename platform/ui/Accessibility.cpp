#include "platform/ui/Accessibility.h"

#include "platform/ui/DataGrid.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace {
// What a combo box shows: the chosen item's text, or the typed text when it is
// editable; nothing when no item is chosen (never a stale text).
QString shownText(const QComboBox* combo)
{
    if (combo->lineEdit())
        return combo->lineEdit()->text();
    return combo->currentIndex() < 0 ? QString() : combo->itemText(combo->currentIndex());
}

// Selects the combo box's current entry in its list, without making it the
// list's current row (which would report the entry as highlighted).
void selectCurrentInList(QComboBox* combo)
{
    QAbstractItemView* view = combo->view();
    QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
    if (!selection)
        return;
    const QModelIndex current = combo->currentIndex() < 0
                                    ? QModelIndex()
                                    : combo->model()->index(combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex());
    if (current.isValid() && selection->selectedIndexes() == QModelIndexList{current})
        return;
    if (current.isValid())
        selection->select(current, QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
}

// A picker is named by its label; what is chosen is its value, announced as its
// value and description too, so that a screen reader says "Debit account, 1000
// Cash" and not only the label. (Qt's own combo box on Linux speaks the chosen
// text as its name.)
class AccessiblePicker : public QAccessibleWidget {
public:
    explicit AccessiblePicker(QWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        auto* combo = static_cast<QComboBox*>(widget());
        if (t == QAccessible::Value)
            return shownText(combo);
        if (t == QAccessible::Name && combo->accessibleName().isEmpty()) {
            const QString label = QAccessibleWidget::text(t);
            return label.isEmpty() ? shownText(combo) : label;
        }
        if (t == QAccessible::Description) {
            const QString own = QAccessibleWidget::text(t);
            return own.isEmpty() ? shownText(combo) : own;
        }
        return QAccessibleWidget::text(t);
    }
    // The list of entries, as Qt gives it, with the current entry selected in it
    // (a closed combo box's list selects nothing by itself), so that a screen
    // reader that asks the list for the chosen entry hears it; then the editor.
    int childCount() const override { return lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        auto* combo = static_cast<QComboBox*>(widget());
        if (index == 0) {
            selectCurrentInList(combo);
            return QAccessible::queryAccessibleInterface(combo->view());
        }
        return index == 1 && lineEdit() ? QAccessible::queryAccessibleInterface(lineEdit()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        auto* combo = static_cast<QComboBox*>(widget());
        if (child->object() == combo->view())
            return 0;
        return lineEdit() && child->object() == lineEdit() ? 1 : -1;
    }

private:
    QLineEdit* lineEdit() const { return static_cast<QComboBox*>(widget())->lineEdit(); }
};

// A text field as Qt announces it, except that a read-only one (a balance, a
// computed VAT amount, a category) is announced read-only and offers no editing:
// Qt's own line edit calls every field editable, so a screen reader invites the
// user to type where typing does nothing.
class AccessibleField : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit AccessibleField(QLineEdit* e) : QAccessibleWidget(e, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return edit()->isReadOnly() ? nullptr : static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.readOnly = edit()->isReadOnly();
        st.editable = !st.readOnly;
        st.selectableText = true;
        if (edit()->echoMode() != QLineEdit::Normal)
            st.passwordEdit = true;
        return st;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->echoMode() == QLineEdit::NoEcho ? QString() : shown();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (!edit()->isReadOnly())
            edit()->setText(text);
    }

    // ---- text
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + int(edit()->selectedText().size());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override
    {
        const QString t = edit()->displayText();
        if (offset < 0 || offset > t.size())
            return {};
        const QFontMetrics fm(edit()->font());
        const QRect cursor = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The cursor rectangle tells where the text starts after scrolling.
        const int start = cursor.center().x() - fm.horizontalAdvance(t.left(edit()->cursorPosition()));
        const int x = start + fm.horizontalAdvance(t.left(offset));
        const int w = offset < t.size() ? fm.horizontalAdvance(t.at(offset)) : 1;
        return QRect(edit()->mapToGlobal(QPoint(x, cursor.top())), QSize(w, cursor.height()));
    }
    int offsetAtPoint(const QPoint& point) const override { return edit()->cursorPositionAt(edit()->mapFromGlobal(point)); }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    // ---- editing (offered only while the field is not read-only)
    void deleteText(int startOffset, int endOffset) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->del();
    }
    void insertText(int offset, const QString& text) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setCursorPosition(offset);
        edit()->insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->insert(text);
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    // What a reader may hear of the text: a password field gives its stars.
    QString shown() const { return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : edit()->displayText(); }
};

QString plainText(const QLabel* label)
{
    QString t = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(t))) {
        QTextDocument doc;
        doc.setHtml(t);
        t = doc.toPlainText();
    }
    return t;
}

// A label named for what it shows ("Balance sheet totals") also says what it
// shows now ("Total assets 1,000.00 = ..."), as its value and description;
// otherwise a screen reader hears the name only.
class AccessibleFigure : public QAccessibleWidget {
public:
    explicit AccessibleFigure(QLabel* l) : QAccessibleWidget(l, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        auto* label = static_cast<QLabel*>(widget());
        const QString shown = plainText(label);
        switch (t) {
        case QAccessible::Name:
            return label->accessibleName().isEmpty() ? shown : label->accessibleName();
        case QAccessible::Value:
            return shown;
        case QAccessible::Description:
            if (!label->accessibleDescription().isEmpty())
                return label->accessibleDescription();
            return shown == label->accessibleName() ? QString() : shown;
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto rels = QAccessibleWidget::relations(match);
        auto* label = static_cast<QLabel*>(widget());
        if ((match & QAccessible::Labelled) && label->buddy())
            if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label->buddy()))
                rels.append({buddy, QAccessible::Labelled});
        return rels;
    }
};

QAccessibleInterface* pickerFactory(const QString& className, QObject* object)
{
    // Every picker, whatever class a window makes it of.
    if (qobject_cast<QComboBox*>(object))
        return new AccessiblePicker(static_cast<QWidget*>(object));
    if (auto* edit = qobject_cast<QLineEdit*>(object))
        return new AccessibleField(edit);
    // Labels that carry a name of their own show figures; the others speak their text as Qt does.
    if (className == QLatin1String("QLabel"))
        if (auto* label = qobject_cast<QLabel*>(object); label && !label->accessibleName().isEmpty())
            return new AccessibleFigure(label);
    return nullptr;
}

// Names the buttons Qt adds inside other controls, when they are polished.
class ButtonNamer : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polished once; shown again whenever its window shows, by when its
        // neighbours (a combo box's label) have their names too.
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
            if (auto* button = qobject_cast<QToolButton*>(watched); button && button->accessibleName().isEmpty())
                name(button);
            // A combo box is shown before the editor inside it.
            else if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->accessibleName().isEmpty())
                name(combo);
            else if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit->accessibleName().isEmpty())
                name(edit);
            else if (auto* w = qobject_cast<QWidget*>(watched); w && w->accessibleName().isEmpty())
                namePreviewPart(w);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void name(QLineEdit* edit)
    {
        // The editor inside an editable combo box speaks with the combo box's name.
        if (auto* combo = qobject_cast<QComboBox*>(edit->parentWidget())) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(combo);
            const QString n = a ? a->text(QAccessible::Name) : combo->accessibleName();
            if (!n.isEmpty())
                edit->setAccessibleName(n);
            return;
        }
        if (qobject_cast<QPrintPreviewDialog*>(edit->window()))
            edit->setAccessibleName(QObject::tr("Page"));
    }
    // The page view of the print preview and its viewport.
    static void namePreviewPart(QWidget* w)
    {
        if (w->focusPolicy() == Qt::NoFocus)
            return;
        // The viewport of a view speaks with the view's name.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w) {
            if (!area->accessibleName().isEmpty()) {
                w->setAccessibleName(area->accessibleName());
                return;
            }
        }
        if (!qobject_cast<QPrintPreviewDialog*>(w->window()))
            return;
        if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
            w->setAccessibleName(QObject::tr("Pages"));
    }
    static void name(QComboBox* combo)
    {
        if (qobject_cast<QPrintPreviewDialog*>(combo->window()))
            combo->setAccessibleName(QObject::tr("Zoom"));
    }
    static void name(QToolButton* b)
    {
        if (b->objectName() == QLatin1String("qt_toolbar_ext_button")) {
            b->setAccessibleName(QObject::tr("More commands"));
            return;
        }
        auto* edit = qobject_cast<QLineEdit*>(b->parentWidget());
        if (!edit)
            return;
        QAction* a = b->defaultAction();
        const QString owner = edit->accessibleName();
        if (a && a->objectName() == QLatin1String("_q_qlineeditclearaction"))
            b->setAccessibleName(owner.isEmpty() ? QObject::tr("Clear") : QObject::tr("Clear %1").arg(owner));
        else if (a && !a->text().isEmpty())
            b->setAccessibleName(a->text());
        else if (a && !a->toolTip().isEmpty())
            b->setAccessibleName(a->toolTip());
    }
};
}  // namespace

void InstallAccessibleNames()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QAccessible::installFactory(pickerFactory);
    qApp->installEventFilter(new ButtonNamer(qApp));
}

void NameGrid(DataGrid* grid, const QString& name)
{
    grid->setAccessibleName(name);
    grid->view()->setAccessibleName(name);
}

void SetFigureText(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    // Qt tells a screen reader of a new label text only when the text is the
    // label's name; a named figure changes its value and description instead.
    if (label->accessibleName().isEmpty())
        return;
    QAccessibleValueChangeEvent value(label, plainText(label));
    QAccessible::updateAccessibility(&value);
    QAccessibleEvent description(label, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}
