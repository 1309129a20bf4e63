/*
 * Colours windows by a named skin and marks required editors that are left empty, by changing
 * their palettes. ApplySkin sets the Window colour that SkinColor picks. MarkRequired sets the
 * Base and Button colours of the enabled groups and records the mark in a dynamic property, which
 * IsMarkedRequired checks together with the colour.
 */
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
        // The temporary menu bar is made only to read the palette the style gives it, which needs
        // a running QApplication.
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
    // Without auto fill, a plain child widget does not paint its Window colour behind its
    // contents.
    widget->setAutoFillBackground(true);
}

void MarkRequired(QWidget* editor, bool missing)
{
    if (!editor)
        return;
    const QColor c = missing ? kRequiredColour : QColor(Qt::white);
    // The application palette for the editor's class supplies the standard Button and Disabled
    // colours to restore.
    const QPalette standard = QApplication::palette(editor);
    QPalette p = editor->palette();
    // Only the enabled looks change: a disabled editor keeps the style's disabled look.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, c);
        // Non-editable combo boxes paint their face with the button colour.
        p.setColor(g, QPalette::Button, missing ? kRequiredColour : standard.color(g, QPalette::Button));
    }
    p.setColor(QPalette::Disabled, QPalette::Base, standard.color(QPalette::Disabled, QPalette::Base));
    p.setColor(QPalette::Disabled, QPalette::Button, standard.color(QPalette::Disabled, QPalette::Button));
    editor->setPalette(p);
    editor->setProperty(kMarkProperty, missing);
}

bool IsMarkedRequired(const QWidget* editor)
{
    // The property and the current Base colour must both agree, so an editor whose palette was
    // later replaced reads as unmarked.
    return editor && editor->property(kMarkProperty).toBool()
        && editor->palette().color(QPalette::Base) == kRequiredColour;
}
