// Windows placed under a window manager that frames them late, every time:
// only after their first exposure, as a real one does now and then on a busy
// machine, and that refuses a place with the title bar above the screen by
// moving the frame to the screen's corner, as fluxbox does. The test runs on
// a virtual X server of its own with the stand-in window manager
// (tests/support/late_frame_wm.cpp), once more with the stand-in framing
// every window around the place its content first showed, whatever it asked
// for, and under openbox, whose frame differs between windows of fixed size
// and resizable ones as well, and fluxbox.

#include "ScreenPlace.h"
#include "SettingsFile.h"
#include "TestStartup.h"
#include "OnVirtualDisplay.h"
#include "WindowFrame.h"

#include "Q9Simulator.h"

#include "app/App.h"
#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/LicenseView.h"
#include "ui/main/Window1.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <memory>

using q9sim::Q9Simulator;

namespace {

QRect availableArea(const QWidget* window)
{
    return (window->screen() ? window->screen() : QGuiApplication::primaryScreen())->availableGeometry();
}

// Framed, and its frame inside the screen as a user needs it.
bool framedOnScreen(const QWidget* window)
{
    if (!WindowFrame::framed(window))
        return false;
    const QRect frame = WindowFrame::onScreen(window);
    return ScreenPlace::onScreen(frame, availableArea(window), ScreenPlace::smallestFrame(window, frame));
}

QString placeOf(const QString& name, const QWidget* window)
{
    const QString missing = WindowFrame::notFramedYet(window);
    return ScreenPlace::placeText(name + (missing.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(missing)),
                                  WindowFrame::onScreen(window), availableArea(window));
}

// How far window's frame centre lies from over's, beyond what a frame of
// its own that differs from over's explains (half the difference, and a
// pixel of rounding either way); none when it is centred over it.
QPoint offCentre(const QWidget* window, const QWidget* over)
{
    const QRect frame = WindowFrame::onScreen(window);
    const QSize expected = window->size().grownBy(over->windowHandle()->frameMargins());
    const QSize slack = (expected - frame.size()) / 2;
    const QPoint off = frame.center() - WindowFrame::onScreen(over).center();
    const auto beyond = [](int off, int slack) { return qAbs(off) <= qAbs(slack) + 1 ? 0 : off; };
    return {beyond(off.x(), slack.width()), beyond(off.y(), slack.height())};
}

QString offCentreText(const QString& name, const QWidget* window, const QWidget* over)
{
    const QRect frame = WindowFrame::onScreen(over);
    const QPoint off = WindowFrame::onScreen(window).center() - frame.center();
    return placeOf(name, window)
           + QStringLiteral(", %1,%2 off the centre of the main window at %3,%4 %5x%6")
                 .arg(off.x()).arg(off.y()).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QString savedValue(const QString& key)
{
    return SettingsFile::value(TestStartup::settingsPath(), key);
}

}

class TestLateFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void mainWindowEndsWhereTheSettingsSay_data();
    void mainWindowEndsWhereTheSettingsSay();
    void licenceViewerOverAboutAtAnEdge_data();
    void licenceViewerOverAboutAtAnEdge();
    void aboutEndsCentredOverTheMainWindow();
    void centredThenKeptOnScreenEndsCentred();
};

void TestLateFrame::initTestCase()
{
    Clock::setSpeedupForTests(8);
}

void TestLateFrame::cleanup()
{
    QVERIFY(ScreenPlace::closeOtherWindows());
    if (Window1* w = Window1::existing())
        w->close();
    QTRY_VERIFY(!Window1::existing());
    SerialPort::clearExtraPorts();
}

void TestLateFrame::mainWindowEndsWhereTheSettingsSay_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("q9");
    // A top of 0 is what a start that lost its title bar once saved.
    QTest::newRow("saved 300,0") << 300 << 0 << false;
    QTest::newRow("saved 300,0, Q9 on the saved port") << 300 << 0 << true;
    QTest::newRow("saved 200,150") << 200 << 150 << false;
    QTest::newRow("saved 200,150, Q9 on the saved port") << 200 << 150 << true;
}

// The window opens with the saved left edge and its title bar on the screen,
// and saves what is on the screen, however late the frame comes and whatever
// the window manager made of the place meanwhile; the device check, which
// runs pending events during start-up, changes nothing of it.
void TestLateFrame::mainWindowEndsWhereTheSettingsSay()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, q9);
    Q9Simulator sim;
    TestStartup::Settings settings = {{"winLEFT", QString::number(left)}, {"winTOP", QString::number(top)}};
    if (q9) {
        QVERIFY(sim.start());
        SerialPort::addExtraPort(QStringLiteral("/dev/ttyQ9"), sim.slavePath());
        settings.append(qMakePair(QStringLiteral("PortName"), QStringLiteral("/dev/ttyQ9")));
    }
    QVERIFY(TestStartup::prepare(settings));
    App::instance()->Event_Open();
    Window1* w = Window1::existing();
    QVERIFY(w && w->isVisible());
    if (q9)
        QVERIFY2(!sim.receivedBytes().isEmpty(), "the start-up's device check did not reach the Q9");

    QVERIFY2(QTest::qWaitFor([&] { return framedOnScreen(w) && WindowFrame::content(w).left() == left; },
                             WindowFrame::kLimitMs),
             qPrintable(placeOf(QStringLiteral("main window"), w)
                        + QStringLiteral(", content left %1, saved %2").arg(WindowFrame::content(w).left()).arg(left)));
    const QRect content = WindowFrame::content(w);
    w->close();
    QTRY_VERIFY(!Window1::existing());
    QCOMPARE(savedValue("winLEFT"), QString::number(left));
    QCOMPARE(savedValue("winTOP"), QString::number(content.top()));
}

void TestLateFrame::licenceViewerOverAboutAtAnEdge_data()
{
    QTest::addColumn<QString>("edge");
    for (const char* edge : {"left", "top", "right", "bottom"})
        QTest::newRow(edge) << QString(edge);
}

// The viewer, larger than About and resizable (so with a frame of its own,
// unlike About's), is centred over it and then kept inside the screen by the
// frame it gets.
void TestLateFrame::licenceViewerOverAboutAtAnEdge()
{
    QFETCH(QString, edge);
    QVERIFY(TestStartup::prepare());
    Window1::instance();
    Globals::fileToDisplay.clear();

    AboutWindow* about = AboutWindow::instance();
    QVERIFY(WindowFrame::waitForFrame(about));
    const QRect area = availableArea(about);
    const QMargins margins = about->windowHandle()->frameMargins();
    QRect frame = WindowFrame::onScreen(about);
    if (edge == "left")
        frame.moveLeft(area.left());
    else if (edge == "top")
        frame.moveTop(area.top());
    else if (edge == "right")
        frame.moveRight(area.right());
    else
        frame.moveBottom(area.bottom());
    about->setGeometry(frame.marginsRemoved(margins));
    QVERIFY2(QTest::qWaitFor([&] { return WindowFrame::onScreen(about) == frame; }, WindowFrame::kLimitMs),
             qPrintable(placeOf(QStringLiteral("About"), about)));
    about->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(about));

    QTest::mouseClick(about->PushButton1, Qt::LeftButton);
    LicenseView* viewer = LicenseView::existing();
    QVERIFY(viewer && viewer->isVisible());
    QVERIFY2(QTest::qWaitFor([&] { return framedOnScreen(viewer); }, WindowFrame::kLimitMs),
             qPrintable(placeOf(QStringLiteral("licence viewer"), viewer)));
}

// About opens centred over the main window, by the frame the main window
// has, before it has a frame of its own; once it has, it ends there, the
// frame where it was put and not moved on.
void TestLateFrame::aboutEndsCentredOverTheMainWindow()
{
    QVERIFY(TestStartup::prepare());
    Window1* w = Window1::instance();
    QVERIFY2(QTest::qWaitFor([&] { return framedOnScreen(w); }, WindowFrame::kLimitMs),
             qPrintable(placeOf(QStringLiteral("main window"), w)));
    AboutWindow* about = AboutWindow::instance();
    QVERIFY2(WindowFrame::waitForFrame(about), qPrintable(placeOf(QStringLiteral("About"), about)));

    // A window manager answers a move on its own time and may still tell of
    // a place from before it. Its answer to activating the main window and
    // About again follows those to the placing: then About is where it ends.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, WindowFrame::kLimitMs));
    about->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(about, WindowFrame::kLimitMs));

    // Its own frame may lack the main window's resize handle: its centre then
    // lies half the difference above.
    QVERIFY2(QTest::qWaitFor([&] { return offCentre(about, w).isNull(); }, WindowFrame::kLimitMs),
             qPrintable(offCentreText(QStringLiteral("About"), about, w)));
}

// A window centred over the main window before it is shown, then kept on
// the screen by a call that has nothing to move (as the load window is):
// it ends centred once its own frame is known, whatever the window manager
// made of its first place.
void TestLateFrame::centredThenKeptOnScreenEndsCentred()
{
    QVERIFY(TestStartup::prepare());
    Window1* w = Window1::instance();
    QVERIFY2(QTest::qWaitFor([&] { return framedOnScreen(w); }, WindowFrame::kLimitMs),
             qPrintable(placeOf(QStringLiteral("main window"), w)));
    QWidget window;
    window.resize(300, 200);
    WindowPlacement::CentreOver(&window, w);
    const QPoint centred = window.pos();
    WindowPlacement::KeepOnScreen(&window, w);
    QCOMPARE(window.pos(), centred);
    window.show();
    QVERIFY2(WindowFrame::waitForFrame(&window), qPrintable(placeOf(QStringLiteral("window"), &window)));
    // The window manager's answer to activating the main window and the
    // window again follows those to the placing.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, WindowFrame::kLimitMs));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, WindowFrame::kLimitMs));
    QVERIFY2(QTest::qWaitFor([&] { return offCentre(&window, w).isNull(); }, WindowFrame::kLimitMs),
             qPrintable(offCentreText(QStringLiteral("window"), &window, w)));
}

int main(int argc, char** argv)
{
    // Q9_TEST_WINDOW_MANAGER names a real one to run the same cases under,
    // Q9_TEST_WINDOW_MANAGER_ARGUMENTS its options.
    const QString windowManager = qEnvironmentVariable("Q9_TEST_WINDOW_MANAGER", QStringLiteral(Q9_LATE_FRAME_WM));
    const QStringList arguments = qEnvironmentVariable("Q9_TEST_WINDOW_MANAGER_ARGUMENTS").split(u' ', Qt::SkipEmptyParts);
    return runOnVirtualDisplay<TestLateFrame>(argc, argv, 1280, 1024, windowManager, arguments);
}
#include "tst_lateframe.moc"
