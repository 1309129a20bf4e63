/*
 * Adds a form row whose label is named "l" plus the control's object name and has the control as
 * its buddy.
 */
#include "platform/ui/FormRows.h"

#include <QFormLayout>
#include <QLabel>

void AddFormRow(QFormLayout* form, const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption);
    label->setObjectName(QStringLiteral("l") + control->objectName());
    label->setBuddy(control);
    control->setAccessibleName(caption.trimmed());
    form->addRow(label, control);
}
