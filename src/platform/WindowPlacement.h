#pragma once

class QWidget;

// Where a window opens: centred over another window, or on the main screen.
namespace WindowPlacement {

// Centres window over parent; with no parent, on the main screen's
// available area.
void CentreOver(QWidget* window, const QWidget* parent);

}
