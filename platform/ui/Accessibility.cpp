#include "platform/ui/Accessibility.h"

#include "platform/ui/DataGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>

namespace {
// A picker is named by its label; what is chosen is its value. (Qt's own combo
// box on Linux speaks the chosen text as its name.)
class AccessiblePicker : public QAccessibleWidget {
public:
    explicit AccessiblePicker(QWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        auto* combo = static_cast<QComboBox*>(widget());
        if (t == QAccessible::Value)
            return combo->currentText();
        if (t == QAccessible::Name && combo->accessibleName().isEmpty())
            return combo->currentText();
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

QAccessibleInterface* pickerFactory(const QString& className, QObject* object)
{
    if (qobject_cast<QComboBox*>(object) &&
        (className == QLatin1String("QComboBox") || className == QLatin1String("AccountCombo")))
        return new AccessiblePicker(static_cast<QWidget*>(object));
    return nullptr;
}

// Names the buttons Qt adds inside other controls, when they are polished.
class ButtonNamer : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto* button = qobject_cast<QToolButton*>(watched); button && button->accessibleName().isEmpty())
                name(button);
        return QObject::eventFilter(watched, event);
    }

private:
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
