/*
 * Copies the control's palette, changes one role in two of its groups and sets the copy back.
 */
#include "platform/TextColour.h"

#include <QColor>
#include <QWidget>

namespace TextColour {

void Set(QWidget* control, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    control->setPalette(palette);
}

}
