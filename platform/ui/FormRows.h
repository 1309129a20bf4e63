#pragma once

#include "platform/ui/Accessibility.h"

#include <QString>
#include <QWidget>

class QFormLayout;

// A row of a form: the caption as a label whose buddy is the control, and the
// caption (without its padding) as the control's accessible name.
void AddFormRow(QFormLayout* form, const QString& caption, QWidget* control);
