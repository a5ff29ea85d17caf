#pragma once

class QWidget;

// Where a window opens: centred over another window, or on the main screen.
namespace WindowPlacement {

// Centres window over parent; with no parent, on the main screen's
// available area. Either way the window stays inside the available area
// of the screen it lands on.
void CentreOver(QWidget* window, const QWidget* parent);

// Moves window, as little as it takes, so that its frame lies inside the
// available area of its screen (its top-left corner first when it is larger).
// A window not shown yet is measured with a frame like besideWindow's.
void KeepOnScreen(QWidget* window, const QWidget* besideWindow);

// KeepOnScreen, after making the window no larger than the available area
// where it is (within its minimum size): for a window the user resizes
// freely, which would otherwise reach past a small screen.
void FitOnScreen(QWidget* window, const QWidget* besideWindow);

// KeepOnScreen for a shown window, once it is on the screen: a window
// manager frames a new window only after it was shown, and its title bar
// counts only from then on.
void KeepOnScreenOnceFramed(QWidget* window);

}
