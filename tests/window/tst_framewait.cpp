// Waiting for a new window to be framed and drawn: on an X server where no
// window manager runs no frame ever comes, and nothing may wait for one;
// where one runs, the wait ends with the window framed, also in a frame of
// no size, and at its limit where the window manager never frames it. The
// test runs on a virtual X server of its own, with no window manager until
// it starts one.

#include "OnVirtualDisplay.h"
#include "XDisplay.h"

#include "platform/FramingWindowManager.h"
#include "platform/WindowPlacement.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Far longer than any window manager takes: a wait that runs into it waited
// for a frame that never came.
const int kPlaceLimitMs = 30000;
// The wait's limit at start-up.
const int kStartupPlaceLimitMs = 2000;

// The frame the window manager published around window, none before it framed it.
std::optional<QList<int>> publishedFrame(const QWidget* window)
{
    return XDisplay::frameExtents(qEnvironmentVariable("DISPLAY"), QString::number(window->winId()));
}

std::unique_ptr<QWidget> shownWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(300, 200);
    window->move(100, 100);
    window->show();
    return window;
}

}

class TestFrameWait : public QObject {
    Q_OBJECT
private slots:
    void noWindowManagerNoFrameWait();
    void framedWhereAWindowManagerRuns();
    void placedByTheFrameItGets_data();
    void placedByTheFrameItGets();
    void windowManagerThatEndedFramesNothing();
    void placedSoonInAFrameOfNoSize();
    void waitEndsAtItsLimitWhereNoFrameComes();

private:
    // The window manager Q9_TEST_WINDOW_MANAGER names (openbox unless it
    // names one), started once.
    bool startWindowManager()
    {
        if (!m_windowManager) {
            QString program = qEnvironmentVariable("Q9_TEST_WINDOW_MANAGER");
            if (program.isEmpty())
                program = XDisplay::kOpenbox;
            else if (program == QStringLiteral("late_frame_wm"))
                program = QStringLiteral(Q9_LATE_FRAME_WM);
            m_windowManager = std::make_unique<XDisplay::WindowManager>(qEnvironmentVariable("DISPLAY"), program);
            // One that has just named itself may leave the first window mapped then unmanaged.
            if (m_windowManager->error().isEmpty() && !OnVirtualDisplay::windowManagerFramesWindows())
                return false;
        }
        return m_windowManager->error().isEmpty();
    }

    // The stand-in window manager with these options instead of the one before.
    bool startStandIn(const QStringList& arguments)
    {
        m_windowManager.reset();
        m_windowManager = std::make_unique<XDisplay::WindowManager>(qEnvironmentVariable("DISPLAY"),
                                                                    QStringLiteral(Q9_LATE_FRAME_WM), arguments);
        return m_windowManager->error().isEmpty();
    }

    std::unique_ptr<XDisplay::WindowManager> m_windowManager;
};

void TestFrameWait::noWindowManagerNoFrameWait()
{
    QVERIFY(!FramingWindowManager::Runs());
    const std::unique_ptr<QWidget> window = shownWindow();
    QElapsedTimer wait;
    wait.start();
    QVERIFY(WindowPlacement::WaitUntilPlaced(window.get(), kPlaceLimitMs));
    QVERIFY2(wait.elapsed() < kPlaceLimitMs / 2, "the wait ran into its limit");
    QVERIFY(window->windowHandle()->isExposed());
    QVERIFY(window->windowHandle()->frameMargins().isNull());
}

void TestFrameWait::framedWhereAWindowManagerRuns()
{
    QVERIFY2(startWindowManager(), qPrintable(m_windowManager->error()));
    QVERIFY(FramingWindowManager::Runs());
    const std::unique_ptr<QWidget> window = shownWindow();
    QVERIFY(WindowPlacement::WaitUntilPlaced(window.get(), kPlaceLimitMs));
    QVERIFY(window->windowHandle()->isExposed());
    QVERIFY2(!window->windowHandle()->frameMargins().isNull(), "the wait ended before the window was framed");
    QVERIFY(!WindowPlacement::AwaitsFrame(window.get()));
}

void TestFrameWait::placedByTheFrameItGets_data()
{
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QSize>("size");
    QTest::newRow("at the top edge, where the title bar would be above the screen") << QPoint(200, 0) << QSize(400, 300);
    QTest::newRow("larger than the screen") << QPoint(100, 100) << QSize(5000, 4000);
    QTest::newRow("far off the top left") << QPoint(-2000, -2000) << QSize(400, 300);
    QTest::newRow("far off the bottom right") << QPoint(99999999, 99999999) << QSize(400, 300);
}

// A resizable window put by its content area's corner before it is shown,
// at the screen's top edge or beyond its edges, as the main window is:
// once the window manager has framed it, the frame it got lies inside the
// screen, the window no larger than the screen can hold, and its content
// area as close to the place asked for as that allows; the title bar is on
// the screen from the start.
void TestFrameWait::placedByTheFrameItGets()
{
    QFETCH(QPoint, corner);
    QFETCH(QSize, size);
    QVERIFY2(startWindowManager(), qPrintable(m_windowManager->error()));
    QWidget window;
    window.resize(size);
    WindowPlacement::FitOnScreenAt(&window, corner);
    window.show();
    QVERIFY(WindowPlacement::WaitUntilPlaced(&window, kPlaceLimitMs));
    QWindow* handle = window.windowHandle();
    const QMargins frame = handle->frameMargins();
    QVERIFY(!frame.isNull());
    const QRect area = handle->screen()->availableGeometry();
    // The content area as near the place asked for as the frame, inside the
    // screen, lets it be, and no larger than the screen can hold.
    const QSize room = area.size().shrunkBy(frame);
    const QSize fitted = size.boundedTo(room);
    const QPoint nearest(std::clamp(corner.x(), area.left() + frame.left(), area.left() + frame.left() + room.width() - fitted.width()),
                         std::clamp(corner.y(), area.top() + frame.top(), area.top() + frame.top() + room.height() - fitted.height()));
    // The window manager carries out the last move a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(handle->geometry(), QRect(nearest, fitted), kPlaceLimitMs);
    QVERIFY(area.contains(handle->geometry().marginsAdded(handle->frameMargins())));
}

void TestFrameWait::windowManagerThatEndedFramesNothing()
{
    if (!m_windowManager)
        QSKIP("no window manager was started");
    QVERIFY(FramingWindowManager::Runs());
    m_windowManager.reset();
    // Its check window goes with its connection; the name on the root window may stay.
    QTRY_VERIFY_WITH_TIMEOUT(!FramingWindowManager::Runs(), XDisplay::kStartLimitMs);
}

// A frame of no size (no border, no title bar) is a frame all the same: the
// wait ends once the window manager has framed the window, not at its limit.
void TestFrameWait::placedSoonInAFrameOfNoSize()
{
    QVERIFY2(startStandIn({QStringLiteral("--extents"), QStringLiteral("0,0,0,0")}), qPrintable(m_windowManager->error()));
    QVERIFY(FramingWindowManager::Runs());
    const std::unique_ptr<QWidget> window = shownWindow();
    QElapsedTimer wait;
    wait.start();
    const bool placed = WindowPlacement::WaitUntilPlaced(window.get(), kPlaceLimitMs);
    const qint64 waited = wait.elapsed();
    QVERIFY2(publishedFrame(window.get()) == QList<int>({0, 0, 0, 0}), "the window manager did not frame the window");
    QVERIFY(placed);
    QVERIFY2(waited < kPlaceLimitMs / 2, qPrintable(QStringLiteral("the wait ran into its limit: %1 ms").arg(waited)));
    QVERIFY(!WindowPlacement::AwaitsFrame(window.get()));
}

// A window manager that names itself and never frames a window: the wait
// gives up at its limit, and its caller goes on with the window unframed.
void TestFrameWait::waitEndsAtItsLimitWhereNoFrameComes()
{
    QVERIFY2(startStandIn({QStringLiteral("--never")}), qPrintable(m_windowManager->error()));
    QVERIFY(FramingWindowManager::Runs());
    QPointer<QWidget> window = new QWidget;
    window->resize(300, 200);
    window->move(100, 100);
    window->show();
    // A wait that kept on past its limit would never end: the window going
    // away, long after the limit, ends it.
    QTimer::singleShot(kStartupPlaceLimitMs * 5, window, [&] { window->deleteLater(); });
    QElapsedTimer wait;
    wait.start();
    const bool placed = WindowPlacement::WaitUntilPlaced(window, kStartupPlaceLimitMs);
    const qint64 waited = wait.elapsed();
    QVERIFY2(window, qPrintable(QStringLiteral("the wait went on for %1 ms, its limit is %2 ms").arg(waited).arg(kStartupPlaceLimitMs)));
    QVERIFY(!placed);
    QVERIFY2(waited >= kStartupPlaceLimitMs, qPrintable(QStringLiteral("the wait gave up after %1 ms").arg(waited)));
    // The window is on the screen all the same, bare.
    QVERIFY(window->windowHandle()->isExposed());
    QVERIFY(!publishedFrame(window));
    delete window;
}

int main(int argc, char** argv)
{
    return runOnVirtualDisplay<TestFrameWait>(argc, argv, 1024, 768, QString());
}
#include "tst_framewait.moc"
