#include "platform/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowPlacement {

namespace {

QRect availableAreaAt(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame's top-left corner moved into area; the left and top edges win
// where the frame is larger than the area.
QPoint insideArea(const QRect& frame, const QRect& area)
{
    const int left = std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1));
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1));
    return {left, top};
}

// A window not shown yet has no frame: it gets one like the shown window
// beside it, or none where there is none to compare with.
QRect expectedFrame(const QWidget* window, const QWidget* shownWindow)
{
    if (window->isVisible() || !shownWindow || !shownWindow->isVisible())
        return window->frameGeometry();
    const QRect outer = shownWindow->frameGeometry();
    const QRect inner = shownWindow->geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    return QRect(window->pos(), window->size().grownBy(margins));
}

// Waits on a window for its first exposure, acts once and goes.
class OnFirstExposure : public QObject {
public:
    OnFirstExposure(QWidget* window) : QObject(window->windowHandle()), m_window(window)
    {
        window->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            if (m_window)
                KeepOnScreen(m_window, nullptr);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

}

void CentreOver(QWidget* window, const QWidget* parent)
{
    QRect area;
    if (parent)
        area = parent->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isNull())
        return;
    QRect frame = expectedFrame(window, parent);
    frame.moveCenter(area.center());
    const QRect screenArea = availableAreaAt(area.center());
    window->move(screenArea.isNull() ? frame.topLeft() : insideArea(frame, screenArea));
}

void KeepOnScreen(QWidget* window, const QWidget* besideWindow)
{
    const QRect frame = expectedFrame(window, besideWindow);
    const QRect area = availableAreaAt(frame.center());
    if (area.isNull())
        return;
    // A move places the frame: a window placed by its content area and
    // already inside stays exactly where it was put.
    const QPoint inside = insideArea(frame, area);
    if (inside != frame.topLeft())
        window->move(inside);
}

void KeepOnScreenOnceFramed(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    if (!handle || handle->isExposed())
        KeepOnScreen(window, nullptr);
    else
        new OnFirstExposure(window);
}

}
