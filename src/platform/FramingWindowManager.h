#pragma once

#include <QMargins>

#include <optional>

class QWindow;

// Whether a window manager runs on the display that frames the program's
// windows: on a bare X server or the offscreen platform no frame ever comes,
// and nothing may wait for one.
namespace FramingWindowManager {

bool Runs();

// The frame the window manager says it has put around window, once it has
// framed it: a frame of no size is one too. None before then, for a window
// not created yet, and where no window manager publishes frames (offscreen).
std::optional<QMargins> FrameOf(const QWindow* window);

}
