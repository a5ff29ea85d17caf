#pragma once

class QPoint;
class QWidget;

// Where a window opens: centred over another window, or on the main screen.
//
// Which window is placed how:
// - the main window by its content area's corner (FitOnScreenAt), before it
//   is shown and again at the end of start-up;
// - About and the licence viewer centred over the window in front, the
//   agreement centred on the screen (CentreOver);
// - the load window centred over the main window, moved below its centre
//   by its own code, then kept on the screen by the corner it was moved to;
// - the progress window and the macro editor kept on the screen where their
//   own code put them beside the main window (KeepOnScreen);
// - the help viewer by its content area, as set, fitted to its screen
//   (FitOnScreen).
// The yes/cancel and message windows have no place of their own: they open
// where the desktop puts a new dialog, and are not placed here.
//
// Every window placed here is placed the same way: by its frame, measured
// with the frame it is expected to get (its own once known, before that one
// like the shown window's beside it). A window not shown yet has only its
// corner, where the window manager puts its frame's corner; a shown one keeps
// its content area where it is put inside its frame. A window manager frames
// a window only some time after it was shown, and the frame it gives may
// differ from the expected one, have no size at all, or stand around the
// place where the window first showed its content. A window counts as framed
// once the window manager says it has framed it, however thin the frame.
//
// Until then each placed window has one target, set by the call that placed
// it and kept by a later call that moves nothing: its content area at a
// place (a shown window, and the main window), its frame's corner at a point
// (a window not shown yet that was moved by its corner), or its content area
// where it first showed (a window not shown yet that nothing here moved: it
// stays where its own code put it, as the help viewer, the macro editor and
// the progress window do). Once the window's own frame is known it goes to
// that target by that frame, once, and is moved, as little as it takes, so
// that it lies inside the available area of its screen. It goes there as
// soon as the events that tell of the frame have run, before anything else
// reads its place. A window manager that never frames it is waited for
// 15 s of running events: time the thread slept (a device exchange) does
// not count, the frame's news waits with the other events meanwhile.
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
// most limitMs. False when the limit ran out first, or the window went.
// Anything may happen while the events run (a click, a close, the window
// deleted): the caller must be ready for it.
bool WaitUntilPlaced(QWidget* window, int limitMs);

}
