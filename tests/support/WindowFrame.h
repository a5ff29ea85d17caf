#pragma once

// A window's frame as the window manager gave it, for the tests that wait
// for or measure it on a display. QWidget::frameGeometry() keeps the frame
// size from the widget's last move or resize, so a frame that arrives later
// is never seen there; QWindow::frameMargins() follows the window manager's
// word, and QWindow::geometry() where the window system has the content.

#include "platform/WindowPlacement.h"

#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace WindowFrame {

// A window manager frames a window within a moment; a busy machine may take
// seconds. A window framed sooner ends the wait at once.
constexpr int kLimitMs = 30000;

// The content area where the window system has it.
inline QRect content(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->geometry() : window->geometry();
}

// The frame on the screen as the window manager last told it; the content
// area alone while it has not framed the window yet, or where none frames.
inline QRect onScreen(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->geometry().marginsAdded(handle->frameMargins()) : window->geometry();
}

// What a window still lacks to be framed: shown, exposed, framed by the
// window manager and placed by that frame; empty once it has it all.
inline QString notFramedYet(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!window->isVisible() || !handle)
        return QStringLiteral("not shown");
    if (!handle->isExposed())
        return QStringLiteral("not exposed");
    if (handle->frameMargins().isNull())
        return QStringLiteral("no frame from the window manager");
    if (WindowPlacement::AwaitsFrame(window))
        return QStringLiteral("not placed by its frame yet");
    return QString();
}

inline bool framed(const QWidget* window) { return notFramedYet(window).isEmpty(); }

[[nodiscard]] inline bool waitForFrame(const QWidget* window)
{
    return QTest::qWaitFor([&] { return framed(window); }, kLimitMs);
}

}
