#pragma once

// A mouse click as the window system delivers it: through the widget's
// window, so that a right click also brings the context-menu event that
// follows the press on Linux. QTest's click on a widget sends the mouse
// events to the widget alone, and no platform menu ever comes of it.

#include <QTest>
#include <QWidget>
#include <QWindow>

inline void clickThroughWindow(QWidget* widget, Qt::MouseButton button, QPoint at)
{
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), button, {}, widget->mapTo(top, at));
}
