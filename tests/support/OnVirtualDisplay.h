#pragma once

// Runs a test class as the program on a virtual X server of its own, with
// the given window manager (started with the arguments given), so that it
// sees a screen of that size and frames as a desktop gives them.

#include "XDisplay.h"

#include "app/App.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace OnVirtualDisplay {

// A window manager frames a window within half a second even beside busy
// processes, or never: each showing of the first window waits this long.
constexpr int kFirstFrameTryMs = 5000;

// A window manager names itself on the display before it has finished
// starting, and a window mapped just then is now and then never managed: it
// stays unmapped, with no frame (openbox, in about one start in seven beside
// busy processes; shown again, it is framed at once). A window of the test's
// own goes first, shown again until it is framed.
inline bool windowManagerFramesWindows()
{
    QElapsedTimer clock;
    clock.start();
    QWidget first;
    first.resize(64, 64);
    while (clock.elapsed() < XDisplay::kStartLimitMs) {
        first.show();
        if (QTest::qWaitFor([&] { return !first.windowHandle()->frameMargins().isNull(); }, kFirstFrameTryMs))
            return true;
        first.hide();
    }
    return false;
}

}

template <typename Test>
int runOnVirtualDisplay(int argc, char** argv, int width, int height,
                        const QString& windowManager = XDisplay::kOpenbox,
                        const QStringList& windowManagerArguments = {})
{
    XDisplay::VirtualDisplay display(width, height, windowManager, windowManagerArguments);
    if (!display.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(display.error()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    App app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // With no window manager (an empty name) no window is ever framed.
    if (!windowManager.isEmpty() && !OnVirtualDisplay::windowManagerFramesWindows()) {
        std::fprintf(stderr, "%s on %s framed no window\n", qPrintable(windowManager), qPrintable(display.name()));
        return 1;
    }
    Test test;
    return QTest::qExec(&test, argc, argv);
}
