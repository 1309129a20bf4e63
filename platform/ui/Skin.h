#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Background of required fields left empty.
inline const QColor kRequiredColour(253, 228, 153);
inline const QColor kBlueSkinColour(185, 215, 255);

// "Blue", "Gray" (silver) and "Light" (the menu-bar colour); invalid for any other name.
QColor SkinColor(const QString& AktSkinColor);
// Colours a window or page background with the skin colour; other names change nothing.
void ApplySkin(QWidget* widget, const QString& AktSkinColor);
// Colours the editor's background when a required value is missing, white otherwise.
void MarkRequired(QWidget* editor, bool missing);
bool IsMarkedRequired(const QWidget* editor);
