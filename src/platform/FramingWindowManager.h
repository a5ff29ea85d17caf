#pragma once

// Whether a window manager runs on the display that frames the program's
// windows: on a bare X server or the offscreen platform no frame ever comes,
// and nothing may wait for one.
namespace FramingWindowManager {

bool Runs();

}
