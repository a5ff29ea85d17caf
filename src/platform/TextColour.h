#pragma once

#include <QPalette>

class QColor;
class QWidget;

// Colours a control's text or background for the active and inactive
// window states only: a disabled control keeps its style's disabled look.
namespace TextColour {

void Set(QWidget* control, QPalette::ColorRole role, const QColor& colour);

}
