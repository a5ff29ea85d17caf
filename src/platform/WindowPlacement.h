#pragma once

class QPoint;
class QWidget;

// Where a window opens: centred over another window, or on the main screen.
// The yes/cancel and message windows have no place of their own: they open
// where the desktop puts a new dialog, and are not placed here.
//
// Every window placed here is placed the same way: by its frame, measured
// with the frame it is expected to get (its own once known, before that one
// like the shown window's beside it). A window not shown yet has only its
// corner, where the window manager puts its frame's corner; a shown one keeps
// its content area where it is put inside its frame. A window manager frames
// a window only some time after it was shown, and the frame it gives may
// differ from the expected one, or stand around the place where the window
// first showed its content: once the window's own frame is known, it is put
// at that corner or around that content area again and moved, as little as
// it takes, so that it lies inside the available area of its screen.
namespace WindowPlacement {

// Centres window over parent; with no parent, on the main screen's
// available area. Either way the window stays inside the available area
// of the screen it lands on.
void CentreOver(QWidget* window, const QWidget* parent);

// Moves window, as little as it takes, so that its frame lies inside the
// available area of its screen (its top-left corner first when it is larger).
// A window whose own frame is not known yet is measured with a frame like
// besideWindow's (none without one) and measured again by its own frame
// once that is known; a window manager's own correction of the place in
// between is not taken over.
void KeepOnScreen(QWidget* window, const QWidget* besideWindow);

// KeepOnScreen, after making the window no larger than the available area
// where it is (within its minimum size): for a window the user resizes
// freely, which would otherwise reach past a small screen.
void FitOnScreen(QWidget* window, const QWidget* besideWindow);

// FitOnScreen, with the window's content area first put at contentCorner.
// A window not shown yet is put there by its frame's corner, measured with
// no frame, so that a title bar above it is still on the screen when it is
// first seen; once its own frame is known its content area goes to
// contentCorner, as far as that frame lets it. A shown window whose frame
// is not known yet stays where it is until then.
void FitOnScreenAt(QWidget* window, const QPoint& contentCorner);

// Whether window is still to be placed by its own frame, once that is known.
bool AwaitsFrame(const QWidget* window);

// Runs pending events until a shown window is exposed and painted and, where
// a window manager frames windows, framed and placed by its frame; for at
// most limitMs. False when the limit ran out first.
bool WaitUntilPlaced(QWidget* window, int limitMs);

}
