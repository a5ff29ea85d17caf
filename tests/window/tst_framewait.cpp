// Waiting for a new window to be framed and drawn: on an X server where no
// window manager runs no frame ever comes, and nothing may wait for one;
// where one runs, the wait ends with the window framed. The test runs on a
// virtual X server of its own, with no window manager until it starts one.

#include "OnVirtualDisplay.h"
#include "XDisplay.h"

#include "platform/FramingWindowManager.h"
#include "platform/WindowPlacement.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// Far longer than any window manager takes: a wait that runs into it waited
// for a frame that never came.
const int kPlaceLimitMs = 30000;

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
    void windowManagerThatEndedFramesNothing();

private:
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
    m_windowManager = std::make_unique<XDisplay::WindowManager>(qEnvironmentVariable("DISPLAY"));
    QVERIFY2(m_windowManager->error().isEmpty(), qPrintable(m_windowManager->error()));
    QVERIFY(FramingWindowManager::Runs());
    const std::unique_ptr<QWidget> window = shownWindow();
    QVERIFY(WindowPlacement::WaitUntilPlaced(window.get(), kPlaceLimitMs));
    QVERIFY(window->windowHandle()->isExposed());
    QVERIFY2(!window->windowHandle()->frameMargins().isNull(), "the wait ended before the window was framed");
    QVERIFY(!WindowPlacement::AwaitsFrame(window.get()));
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

int main(int argc, char** argv)
{
    return runOnVirtualDisplay<TestFrameWait>(argc, argv, 1024, 768, QString());
}
#include "tst_framewait.moc"
