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

// The frame around a window's content area: the window's own once shown;
// for one not shown yet, one like the shown window beside it, or none where
// there is none to compare with.
QMargins frameMargins(const QWidget* window, const QWidget* shownWindow)
{
    const QWidget* framed = window->isVisible() ? window : shownWindow;
    if (!framed || !framed->isVisible())
        return {};
    const QRect outer = framed->frameGeometry();
    const QRect inner = framed->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QRect expectedFrame(const QWidget* window, const QWidget* shownWindow)
{
    return window->geometry().marginsAdded(frameMargins(window, shownWindow));
}

// Puts the frame's corner at framePlace. A window not shown yet is placed by
// its content area, which is all it has.
void placeFrame(QWidget* window, const QPoint& framePlace, const QMargins& margins)
{
    if (window->isVisible())
        window->move(framePlace);
    else
        window->setGeometry(QRect(framePlace + QPoint(margins.left(), margins.top()), window->size()));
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
    // A window placed by its content area and already inside stays exactly
    // where it was put.
    const QPoint inside = insideArea(frame, area);
    if (inside != frame.topLeft())
        placeFrame(window, inside, frameMargins(window, besideWindow));
}

void FitOnScreen(QWidget* window, const QWidget* besideWindow)
{
    const QMargins margins = frameMargins(window, besideWindow);
    const QRect area = availableAreaAt(expectedFrame(window, besideWindow).center());
    if (area.isNull())
        return;
    const QSize room = area.size().shrunkBy(margins);
    const QSize fitting = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (fitting != window->size())
        window->resize(fitting);
    KeepOnScreen(window, besideWindow);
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
