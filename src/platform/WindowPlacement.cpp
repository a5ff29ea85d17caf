#include "platform/WindowPlacement.h"

#include "platform/FramingWindowManager.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace WindowPlacement {

namespace {

// The window system tells a window of its frame without an event of its own:
// it is looked for 50 times a second, so that a move the frame calls for
// looks immediate.
constexpr int kFrameLookMs = 20;
// A window manager frames a new window at once on an idle machine, within
// seconds on a busy one; one that publishes no frame never will.
constexpr int kFrameLimitMs = 15000;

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

// A shown window's own frame, as the window manager last said; none before
// it has framed the window.
QMargins ownFrame(const QWidget* window)
{
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!window || !window->isVisible() || !handle)
        return {};
    return handle->frameMargins();
}

// Where a shown window's frame stands by what is known of it.
QRect frameOf(const QWidget* window)
{
    return window->geometry().marginsAdded(ownFrame(window));
}

// The frame a window is measured with: its own once known; until then one
// like that of the shown window beside it, or none.
QMargins expectedFrame(const QWidget* window, const QWidget* besideWindow)
{
    const QMargins own = ownFrame(window);
    return own.isNull() ? ownFrame(besideWindow) : own;
}

// The frame's rectangle moved (and, with fit, shrunk within the window's
// minimum size) so that it lies inside the available area of its screen.
QRect insideScreen(const QWidget* window, QRect frame, const QMargins& margins, bool fit)
{
    const QRect area = availableAreaAt(frame.center());
    if (area.isNull())
        return frame;
    if (fit)
        frame.setSize(frame.size()
                          .shrunkBy(margins)
                          .boundedTo(area.size().shrunkBy(margins))
                          .expandedTo(window->minimumSize())
                          .grownBy(margins));
    frame.moveTopLeft(insideArea(frame, area));
    return frame;
}

// A shown window keeps its content area where it is put inside the frame it
// has; one not shown yet has only its corner, where the window manager puts
// its frame's corner. Gives the frame it was put in.
QRect putFrame(QWidget* window, const QRect& frame, const QMargins& margins)
{
    if (window->isVisible()) {
        const QRect content = frame.marginsRemoved(margins);
        // A window already inside stays exactly where it was put.
        if (content != window->geometry())
            window->setGeometry(content);
    } else {
        const QSize size = frame.size().shrunkBy(margins);
        if (size != window->size())
            window->resize(size);
        if (frame.topLeft() != window->pos())
            window->move(frame.topLeft());
    }
    return frame;
}

// Watches a window until its own frame is known, then places the content
// area it was given inside the screen by that frame, once, and goes.
class FrameWatch : public QObject {
    Q_OBJECT
public:
    static FrameWatch* of(const QWidget* window)
    {
        FrameWatch* watch = window->findChild<FrameWatch*>(QString(), Qt::FindDirectChildrenOnly);
        return watch && !watch->m_done ? watch : nullptr;
    }

    // With a content area given, the window goes there by its frame. Without
    // one it is not shown yet: with a corner given (where it was moved to)
    // its frame's corner goes there, also where a window manager framed it
    // around the place it first showed its content; without, it keeps the
    // place its content area was set to.
    static void watch(QWidget* window, const std::optional<QRect>& content, bool fit,
                      const std::optional<QPoint>& corner = std::nullopt)
    {
        FrameWatch* existing = of(window);
        FrameWatch* watch = existing ? existing : new FrameWatch(window);
        watch->m_content = content;
        watch->m_corner = corner;
        watch->m_fit = fit || (existing && existing->m_fit);
    }

    // Places the window by its frame once that is known.
    void look()
    {
        if (m_done)
            return;
        const QMargins frame = ownFrame(m_window);
        if (frame.isNull()) {
            if (m_since.elapsed() > kFrameLimitMs)
                finish();
            return;
        }
        finish();
        const QRect shown = m_window->windowHandle()->geometry();
        const QRect content = m_content ? *m_content
                              : m_corner ? QRect(*m_corner + QPoint(frame.left(), frame.top()), shown.size())
                                         : shown;
        putFrame(m_window, insideScreen(m_window, content.marginsAdded(frame), frame, m_fit), frame);
    }

private:
    explicit FrameWatch(QWidget* window) : QObject(window), m_window(window)
    {
        m_since.start();
        connect(&m_timer, &QTimer::timeout, this, &FrameWatch::look);
        m_timer.start(kFrameLookMs);
    }

    void finish()
    {
        m_done = true;
        m_timer.stop();
        deleteLater();
    }

    QWidget* m_window;
    std::optional<QRect> m_content;
    std::optional<QPoint> m_corner;
    bool m_fit = false;
    bool m_done = false;
    QElapsedTimer m_since;
    QTimer m_timer;
};

// Places window's frame, measured as expected, inside the screen and,
// where the window's own frame is not known yet, again by that frame once it
// is: a shown window with the content area it was given, one not shown yet
// with its frame's corner where it was moved to.
void place(QWidget* window, const QRect& frame, const QMargins& margins, bool fit)
{
    const bool framed = !ownFrame(window).isNull();
    const QPoint before = window->pos();
    const QRect placed = putFrame(window, insideScreen(window, frame, margins, fit), margins);
    if (framed)
        return;
    if (window->isVisible())
        FrameWatch::watch(window, placed.marginsRemoved(margins), fit);
    else
        FrameWatch::watch(window, std::nullopt, fit,
                          placed.topLeft() != before ? std::optional(placed.topLeft()) : std::nullopt);
}

// Where a window's frame stands: a shown window's around its content area,
// one not shown yet at its corner.
QRect currentFrame(const QWidget* window, const QMargins& margins)
{
    if (window->isVisible())
        return window->geometry().marginsAdded(margins);
    return QRect(window->pos(), window->size().grownBy(margins));
}

}

void CentreOver(QWidget* window, const QWidget* parent)
{
    QRect area;
    if (parent)
        area = frameOf(parent);
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isNull())
        return;
    const QMargins margins = expectedFrame(window, parent);
    QRect frame = currentFrame(window, margins);
    frame.moveCenter(area.center());
    place(window, frame, margins, false);
}

bool AwaitsFrame(const QWidget* window)
{
    return FrameWatch::of(window) != nullptr;
}

void FitOnScreenAt(QWidget* window, const QPoint& contentCorner)
{
    const QRect content(contentCorner, window->size());
    const bool framed = !ownFrame(window).isNull();
    // Moved now, a shown window with no frame yet would have its content
    // area there, and its title bar could end above the screen.
    if (window->isVisible() && !framed && FramingWindowManager::Runs()) {
        FrameWatch::watch(window, content, true);
        return;
    }
    const QMargins margins = expectedFrame(window, nullptr);
    const QRect frame = putFrame(window, insideScreen(window, content.marginsAdded(margins), margins, true), margins);
    if (!window->isVisible()) {
        // A widget's own position goes out as that of its content area once
        // its native window exists; its native window's frame position goes
        // out as the frame's corner.
        window->winId();
        if (QWindow* handle = window->windowHandle())
            handle->setFramePosition(frame.topLeft());
    }
    if (!framed)
        FrameWatch::watch(window, content, true);
}

bool WaitUntilPlaced(QWidget* shown, int limitMs)
{
    const bool framing = FramingWindowManager::Runs();
    // The events run meanwhile may close the window for good.
    const QPointer<QWidget> window(shown);
    const auto placed = [&] {
        // A frame known already places the window now, not at the watch's next look.
        if (FrameWatch* watch = window ? FrameWatch::of(window) : nullptr)
            watch->look();
        const QWindow* handle = window ? window->windowHandle() : nullptr;
        return handle && window->isVisible() && handle->isExposed()
               && (!framing || (!handle->frameMargins().isNull() && !AwaitsFrame(window)));
    };
    QElapsedTimer since;
    since.start();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (!window || placed() || since.elapsed() >= limitMs)
            loop.quit();
    });
    if (!placed()) {
        look.start(kFrameLookMs / 2);
        loop.exec();
    }
    // The exposure's paint has reached the screen only once its events have
    // run and what they drew has gone to the display server: events run
    // without the loop waiting (as the device exchanges do) send nothing.
    QGuiApplication::sync();
    return placed();
}

void KeepOnScreen(QWidget* window, const QWidget* besideWindow)
{
    const QMargins margins = expectedFrame(window, besideWindow);
    place(window, currentFrame(window, margins), margins, false);
}

void FitOnScreen(QWidget* window, const QWidget* besideWindow)
{
    const QMargins margins = expectedFrame(window, besideWindow);
    place(window, currentFrame(window, margins), margins, true);
}

}

#include "WindowPlacement.moc"
