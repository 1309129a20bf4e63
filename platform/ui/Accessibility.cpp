#include "platform/ui/Accessibility.h"

#include "platform/ui/DataGrid.h"

#include <QAccessible>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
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
    int childCount() const override { return lineEdit() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && lineEdit() ? QAccessible::queryAccessibleInterface(lineEdit()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return lineEdit() && child && child->object() == lineEdit() ? 0 : -1;
    }

private:
    QLineEdit* lineEdit() const { return static_cast<QComboBox*>(widget())->lineEdit(); }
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
