#include "platform/ui/Skin.h"

#include <QApplication>
#include <QMenuBar>
#include <QWidget>

namespace {
const char* const kMarkProperty = "merovantRequiredMissing";
}

QColor SkinColor(const QString& AktSkinColor)
{
    if (AktSkinColor == QLatin1String("Blue"))
        return kBlueSkinColour;
    if (AktSkinColor == QLatin1String("Gray"))
        return QColor(192, 192, 192);
    if (AktSkinColor == QLatin1String("Light")) {
        // The colour a menu bar gets from the current style.
        QMenuBar bar;
        return bar.palette().color(QPalette::Window);
    }
    return {};
}

void ApplySkin(QWidget* widget, const QString& AktSkinColor)
{
    const QColor c = SkinColor(AktSkinColor);
    if (!widget || !c.isValid())
        return;
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, c);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void MarkRequired(QWidget* editor, bool missing)
{
    if (!editor)
        return;
    const QColor c = missing ? kRequiredColour : QColor(Qt::white);
    QPalette p = editor->palette();
    p.setColor(QPalette::Base, c);
    // Non-editable combo boxes paint their face with the button colour.
    p.setColor(QPalette::Button, missing ? kRequiredColour : QApplication::palette(editor).color(QPalette::Button));
    editor->setPalette(p);
    editor->setProperty(kMarkProperty, missing);
}

bool IsMarkedRequired(const QWidget* editor)
{
    return editor && editor->property(kMarkProperty).toBool()
        && editor->palette().color(QPalette::Base) == kRequiredColour;
}
