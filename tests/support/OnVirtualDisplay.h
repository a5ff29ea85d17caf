#pragma once

// Runs a test class as the program on a virtual X server of its own, with
// the given window manager, so that it sees a screen of that size and
// frames as a desktop gives them.

#include "XDisplay.h"

#include "app/App.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

template <typename Test>
int runOnVirtualDisplay(int argc, char** argv, int width, int height,
                        const QString& windowManager = XDisplay::kOpenbox)
{
    XDisplay::VirtualDisplay display(width, height, windowManager);
    if (!display.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(display.error()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    App app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
