#pragma once

#include <QString>
#include <QWidget>

class QFormLayout;

// The control with its object name, the name the program and the tests know it by.
template <class W>
W* Named(W* w, const QString& objectName)
{
    w->setObjectName(objectName);
    return w;
}

// A row of a form: the caption as a label whose buddy is the control, and the
// caption (without its padding) as the control's accessible name.
void AddFormRow(QFormLayout* form, const QString& caption, QWidget* control);
