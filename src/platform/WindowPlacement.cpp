#include "platform/WindowPlacement.h"

#include "platform/FramingWindowManager.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <variant>

namespace WindowPlacement {

namespace {

// The window system tells a window of its frame without an event of its own:
// it is looked for 50 times a second, so that a move the frame calls for
// looks immediate.
constexpr int kFrameLookMs = 20;
// A window manager frames a new window at once on an idle machine, within
// seconds on a busy one; one that publishes no frame never will. Counted in
// looks, that is in time that events ran: while the thread sleeps (a device
// exchange) the news of a frame waits with the other events, and a watch
// that gave up at the first look after it would never see the frame.
constexpr int kFrameLooks = 15000 / kFrameLookMs;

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

// A shown window's own frame, once the window manager has framed it, however
// thin (a frame of no size included); none before then.
std::optional<QMargins> ownFrame(const QWidget* window)
{
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!window || !window->isVisible() || !handle)
        return std::nullopt;
    const QMargins known = handle->frameMargins();
    // Qt takes the frame in with the events that tell of it, and until then
    // its place for the window is the one from before the frame.
    if (const std::optional<QMargins> published = FramingWindowManager::FrameOf(handle))
        return *published == known ? published : std::nullopt;
    // A window manager that publishes no frame (twm) still puts one around
    // the window, which Qt measures itself.
    return known.isNull() ? std::nullopt : std::optional(known);
}

// Where a shown window's frame stands by what is known of it.
QRect frameOf(const QWidget* window)
{
    return window->geometry().marginsAdded(ownFrame(window).value_or(QMargins()));
}

// The frame a window is measured with: its own once known; until then one
// like that of the shown window beside it, or none.
QMargins expectedFrame(const QWidget* window, const QWidget* besideWindow)
{
    if (const std::optional<QMargins> own = ownFrame(window))
        return *own;
    return ownFrame(besideWindow).value_or(QMargins());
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

// Where a window placed before its own frame was known goes once it is.
// Its content area at a place: a shown window, and one put by its content
// area's corner.
struct ContentArea {
    QRect area;
};
// Its frame's corner at a point: a window not shown yet that was moved by
// its corner, wherever the window manager first frames it.
struct FrameCorner {
    QPoint corner;
};
// Its content area where the window first showed it: a window not shown yet
// that nothing here moved, placed by its own content area.
struct WhereShown {};

struct Target {
    std::variant<ContentArea, FrameCorner, WhereShown> place;
    // Made no larger than its screen as well.
    bool fit = false;
};

// Watches a window until its own frame is known, then places it at its
// target by that frame, once, and goes.
class FrameWatch : public QObject {
    Q_OBJECT
public:
    static FrameWatch* of(const QWidget* window)
    {
        FrameWatch* watch = window->findChild<FrameWatch*>(QString(), Qt::FindDirectChildrenOnly);
        return watch && !watch->m_done ? watch : nullptr;
    }

    static const Target* targetOf(const QWidget* window)
    {
        const FrameWatch* watch = of(window);
        return watch ? &watch->m_target : nullptr;
    }

    // The window goes to target once its frame is known, whatever it was to
    // go to before.
    static void watch(QWidget* window, const Target& target)
    {
        FrameWatch* existing = of(window);
        FrameWatch* watch = existing ? existing : new FrameWatch(window);
        watch->m_target = target;
    }

    // Places the window by its frame, once that is known.
    void look()
    {
        if (m_done)
            return;
        const std::optional<QMargins> frame = ownFrame(m_window);
        if (!frame)
            return;
        finish();
        const QRect shown = m_window->windowHandle()->geometry();
        const QPoint inside(frame->left(), frame->top());
        const QRect content =
            std::visit([&](const auto& place) { return contentArea(place, shown, inside); }, m_target.place);
        putFrame(m_window, insideScreen(m_window, content.marginsAdded(*frame), *frame, m_target.fit), *frame);
    }

protected:
    // The events that tell of the frame tell of a new place as well: the
    // window goes to its target before anything else reads that place. A
    // frame known as the window shows (offscreen) places it as it shows.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))
            look();
        return false;
    }

private:
    explicit FrameWatch(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            look();
            if (!m_done && ++m_looks >= kFrameLooks)
                finish();
        });
        m_timer.start(kFrameLookMs);
    }

    static QRect contentArea(const ContentArea& place, const QRect&, const QPoint&) { return place.area; }
    static QRect contentArea(const FrameCorner& place, const QRect& shown, const QPoint& inside)
    {
        return QRect(place.corner + inside, shown.size());
    }
    static QRect contentArea(const WhereShown&, const QRect& shown, const QPoint&) { return shown; }

    void finish()
    {
        m_done = true;
        m_timer.stop();
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;
    Target m_target;
    bool m_done = false;
    int m_looks = 0;
    QTimer m_timer;
};

// A frame known already places the window now, not at the watch's next look,
// so that what follows starts from where the window goes.
void lookNow(const QWidget* window)
{
    if (FrameWatch* watch = window ? FrameWatch::of(window) : nullptr)
        watch->look();
}

// Places window's frame, measured as expected, inside the screen and,
// where the window's own frame is not known yet, again by that frame once it
// is: a shown window with the content area it was given, one not shown yet
// with its frame's corner where it was moved to.
void place(QWidget* window, const QRect& frame, const QMargins& margins, bool fit)
{
    const bool framed = ownFrame(window).has_value();
    const bool shown = window->isVisible();
    const QRect before = shown ? window->geometry() : QRect(window->pos(), window->size());
    const QRect placed = putFrame(window, insideScreen(window, frame, margins, fit), margins);
    if (framed)
        return;
    const bool moved = shown ? window->geometry() != before : window->pos() != before.topLeft();
    const Target* earlier = FrameWatch::targetOf(window);
    if (!moved && earlier) {
        // A call that moves nothing leaves the target as an earlier call
        // set it, and may ask for the fit as well.
        Target kept = *earlier;
        // The window's own code may have moved it by its corner since: it
        // keeps the corner it stands at.
        if (FrameCorner* corner = std::get_if<FrameCorner>(&kept.place); corner && !shown)
            corner->corner = window->pos();
        kept.fit = kept.fit || fit;
        FrameWatch::watch(window, kept);
    } else if (shown) {
        FrameWatch::watch(window, {ContentArea{placed.marginsRemoved(margins)}, fit});
    } else if (moved) {
        FrameWatch::watch(window, {FrameCorner{placed.topLeft()}, fit});
    } else {
        FrameWatch::watch(window, {WhereShown{}, fit});
    }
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
    lookNow(window);
    lookNow(parent);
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
    lookNow(window);
    const QRect content(contentCorner, window->size());
    const bool framed = ownFrame(window).has_value();
    // Moved now, a shown window with no frame yet would have its content
    // area there, and its title bar could end above the screen.
    if (window->isVisible() && !framed && FramingWindowManager::Runs()) {
        FrameWatch::watch(window, {ContentArea{content}, true});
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
        FrameWatch::watch(window, {ContentArea{content}, true});
}

bool WaitUntilPlaced(QWidget* shown, int limitMs)
{
    const bool framing = FramingWindowManager::Runs();
    // The events run meanwhile may close the window for good.
    const QPointer<QWidget> window(shown);
    const auto placed = [&] {
        lookNow(window);
        const QWindow* handle = window ? window->windowHandle() : nullptr;
        return handle && window->isVisible() && handle->isExposed()
               && (!framing || (ownFrame(window) && !AwaitsFrame(window)));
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
    lookNow(window);
    lookNow(besideWindow);
    const QMargins margins = expectedFrame(window, besideWindow);
    place(window, currentFrame(window, margins), margins, false);
}

void FitOnScreen(QWidget* window, const QWidget* besideWindow)
{
    lookNow(window);
    lookNow(besideWindow);
    const QMargins margins = expectedFrame(window, besideWindow);
    place(window, currentFrame(window, margins), margins, true);
}

}

#include "WindowPlacement.moc"
