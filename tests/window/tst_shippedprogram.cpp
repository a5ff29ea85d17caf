// The built q9utility itself on an X display: started and quit through its own
// File > Quit three times with one settings folder, as a user would, under a
// window manager. What is checked is what the X server shows and what the
// settings file keeps. Under openbox it runs on the display it is given;
// Q9_TEST_WINDOW_MANAGER names another one ("fluxbox", or "late_frame_wm" for
// the stand-in that frames every window late), and the test then runs on a
// virtual X server of its own with that one.

#include "SettingsFile.h"
#include "ShippedProgram.h"
#include "XDisplay.h"

#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace ShippedProgram;

namespace {

const int kDesignWidth = 600;
const int kDesignContentHeight = 580;
const int kSavedLeft = 137;
// A normal start, sanitized build included, stays well under this.
const qint64 kNormalStartKiB = 400 * 1024;
// A window of ordinary size quits at once.
const int kQuickQuitLimitMs = 5000;

struct RunResult {
    ScreenGeometry onScreen;
    QList<int> frame;    // extents, as on screen before the quit
    QString savedLeft;
    QString savedTop;
    QString savedWidth;
    QString savedHeight;
};

QString placeText(int run, const RunResult& result)
{
    const ScreenGeometry& w = result.onScreen;
    QStringList extents;
    for (int extent : result.frame)
        extents << QString::number(extent);
    return QStringLiteral("run %1: content %2,%3 %4x%5, frame %6")
        .arg(run).arg(w.x).arg(w.y).arg(w.width).arg(w.height).arg(extents.join(u','));
}

// The whole frame, title bar included, is inside a screen of that size.
bool frameOnScreen(const RunResult& result, const QSize& screen)
{
    return ShippedProgram::frameOnScreen(result.onScreen, result.frame, screen);
}

} // namespace

class ShippedProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QString settingsFile() const { return m_home.filePath(QStringLiteral("config/.Q9UtilPrefs")); }

    std::unique_ptr<XDisplay::WindowManager> m_windowManager;
    std::unique_ptr<XDisplay::VirtualDisplay> m_ownDisplay;

    // Starts the program, waits for its main window to be on screen and
    // settled, lets beforeQuit act on it, quits it with Ctrl+Q in that window
    // and reads what it saved.
    using BeforeQuit = std::function<void(const QString& windowId, Program& program)>;
    void startAndQuit(int run, RunResult& result, const BeforeQuit& beforeQuit = {}, int quitLimitMs = kQuitLimitMs)
    {
        Program program(m_home.path());
        QVERIFY2(program.running(), qPrintable(program.errorString()));

        // The main window counts as settled once two readings a moment apart agree.
        QElapsedTimer clock;
        clock.start();
        const QString windowId = program.findMainWindow();
        const bool settled = !windowId.isEmpty() && program.running()
                             && settledGeometry(windowId, result.onScreen, kStartLimitMs - clock.elapsed());
        QVERIFY2(settled, qPrintable(QStringLiteral("run %1: no settled main window within %2 ms (program %3)")
                                         .arg(run).arg(kStartLimitMs)
                                         .arg(program.running() ? "running" : "ended")));
        result.frame = frameExtents(windowId);
        if (beforeQuit) {
            beforeQuit(windowId, program);
            if (QTest::currentTestFailed())
                return;
        }

        const QString quit = program.quitWithCtrlQ(windowId, quitLimitMs);
        QVERIFY2(quit.isEmpty(), qPrintable(QStringLiteral("run %1: ").arg(run) + quit));

        result.savedLeft = SettingsFile::value(settingsFile(), QStringLiteral("winLEFT"));
        result.savedTop = SettingsFile::value(settingsFile(), QStringLiteral("winTOP"));
        result.savedWidth = SettingsFile::value(settingsFile(), QStringLiteral("winWIDTH"));
        result.savedHeight = SettingsFile::value(settingsFile(), QStringLiteral("winHEIGHT"));
    }

private slots:
    void initTestCase()
    {
        QString windowManager = qEnvironmentVariable("Q9_TEST_WINDOW_MANAGER");
        if (windowManager == QStringLiteral("late_frame_wm"))
            windowManager = QStringLiteral(Q9_LATE_FRAME_WM);
        if (!windowManager.isEmpty()) {
            m_ownDisplay = std::make_unique<XDisplay::VirtualDisplay>(1280, 1024, windowManager);
            QVERIFY2(m_ownDisplay->error().isEmpty(), qPrintable(m_ownDisplay->error()));
            qputenv("DISPLAY", m_ownDisplay->name().toLatin1());
        }
        // These tests belong to the run on a display: without one they fail.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "DISPLAY is not set: this test needs an X server");
        for (const QString tool : {QStringLiteral("xdotool"), QStringLiteral("xwininfo"), QStringLiteral("xprop")})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(tool + QStringLiteral(" is not installed")));
        // The user's desktop frames the window and places it; only the frame
        // shows whether the title bar can be grabbed.
        m_windowManager = std::make_unique<XDisplay::WindowManager>(qEnvironmentVariable("DISPLAY"));
        QVERIFY2(m_windowManager->error().isEmpty(), qPrintable(m_windowManager->error()));
        QVERIFY(m_home.isValid());
        // The agreement was accepted earlier, so the first start goes straight
        // to the window; a left edge away from the design's shows that the
        // saved place is the one taken.
        QVERIFY(SettingsFile::write(settingsFile(), {{QStringLiteral("winLEFT"), QString::number(kSavedLeft)}}));
    }

    void cleanupTestCase()
    {
        m_windowManager.reset();
        m_ownDisplay.reset();
    }

    void windowKeepsItsSizeAndPlaceAcrossStarts()
    {
        const QSize screen = screenSize();
        QVERIFY2(screen.isValid(), "no size of the root window");
        QList<RunResult> runs;
        for (int run = 1; run <= 3; ++run) {
            RunResult result;
            startAndQuit(run, result);
            if (QTest::currentTestFailed())
                return;
            qInfo("run %d: on screen %d x %d at %d,%d; saved winWIDTH %s winHEIGHT %s winLEFT %s", run,
                  result.onScreen.width, result.onScreen.height, result.onScreen.x, result.onScreen.y,
                  qPrintable(result.savedWidth), qPrintable(result.savedHeight), qPrintable(result.savedLeft));
            runs.append(result);
        }

        // The window on screen is the content area and the menu bar above it.
        const int menuBarHeight = runs[0].onScreen.height - kDesignContentHeight;
        QVERIFY2(menuBarHeight > 0 && menuBarHeight < 100,
                 qPrintable(QStringLiteral("first window is %1 pixels high").arg(runs[0].onScreen.height)));
        for (int i = 0; i < runs.size(); ++i) {
            const RunResult& r = runs[i];
            const QString which = QStringLiteral("run %1").arg(i + 1);
            QVERIFY2(r.savedWidth == QString::number(kDesignWidth), qPrintable(which + QStringLiteral(": winWIDTH ") + r.savedWidth));
            QVERIFY2(r.savedHeight == QString::number(kDesignContentHeight),
                     qPrintable(which + QStringLiteral(": winHEIGHT ") + r.savedHeight));
            QVERIFY2(r.savedLeft == QString::number(kSavedLeft), qPrintable(which + QStringLiteral(": winLEFT ") + r.savedLeft));
            QVERIFY2(r.onScreen.width == kDesignWidth,
                     qPrintable(which + QStringLiteral(": %1 pixels wide on screen").arg(r.onScreen.width)));
            QVERIFY2(r.onScreen.height == kDesignContentHeight + menuBarHeight,
                     qPrintable(which + QStringLiteral(": %1 pixels high on screen, first %2")
                                            .arg(r.onScreen.height).arg(runs[0].onScreen.height)));
            // The saved left edge is where the content area stands.
            QVERIFY2(QString::number(r.onScreen.x) == r.savedLeft,
                     qPrintable(which + QStringLiteral(": at x %1 on screen, winLEFT ").arg(r.onScreen.x) + r.savedLeft));
            QVERIFY2(frameOnScreen(r, screen), qPrintable(placeText(i + 1, r) + QStringLiteral(": frame not inside the screen")));
        }
    }

    // The Q9 answers on the saved port, and start-up's device check runs the
    // events that come in meanwhile: a window manager's own correction of
    // the first place must not become the left edge the window keeps.
    void savedLeftEdgeHoldsWithTheQ9OnTheSavedPort()
    {
        // The program opens a typed port only when the saved port name is
        // one of the machine's listed ones.
        const QList<QSerialPortInfo> listed = QSerialPortInfo::availablePorts();
        if (listed.isEmpty())
            QSKIP("this machine lists no serial port, so a typed port is never opened at start-up");
        SimulatedQ9 q9(m_home.filePath(QStringLiteral("q9sim-trace.txt")));
        QVERIFY2(!q9.path().isEmpty(), "the simulated Q9 gave no port");
        const QSize screen = screenSize();
        QVERIFY2(screen.isValid(), "no size of the root window");
        const int savedLeft = 300;
        QVERIFY(SettingsFile::write(settingsFile(), {{QStringLiteral("winLEFT"), QString::number(savedLeft)},
                                                     {QStringLiteral("winTOP"), QStringLiteral("0")},
                                                     {QStringLiteral("PortName"), listed.first().portName()},
                                                     {QStringLiteral("PortCheck"), QStringLiteral("true")},
                                                     {QStringLiteral("PortField"), q9.path()}}));
        for (int run = 1; run <= 2; ++run) {
            RunResult result;
            startAndQuit(run, result);
            if (QTest::currentTestFailed())
                return;
            const QString which = placeText(run, result);
            qInfo("%s; saved winLEFT %s winTOP %s", qPrintable(which), qPrintable(result.savedLeft),
                  qPrintable(result.savedTop));
            QVERIFY2(q9.heardAnything(), qPrintable(which + QStringLiteral(": the Q9 heard nothing")));
            QVERIFY2(result.onScreen.x == savedLeft, qPrintable(which));
            QVERIFY2(frameOnScreen(result, screen), qPrintable(which + QStringLiteral(": frame not inside the screen")));
            QCOMPARE(result.savedLeft, QString::number(savedLeft));
            QCOMPARE(result.savedTop, QString::number(result.onScreen.y));
        }
    }

    void savedGeometryTheScreenCannotHold_data()
    {
        // winLEFT, winTOP, winWIDTH, winHEIGHT as a settings file may hold them.
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("5000 x 4000 at 100,100, from a larger monitor") << QStringList{"100", "100", "5000", "4000"};
        QTest::newRow("99999999 in all four") << QStringList{"99999999", "99999999", "99999999", "99999999"};
        QTest::newRow("-2000,-2000") << QStringList{"-2000", "-2000", "600", "580"};
    }

    // A settings file written on a larger monitor or edited by hand: the
    // window opens inside the screen at a size it can hold, takes no more
    // memory than a normal start, quits at once and saves what it showed,
    // so that the next start is normal as well.
    void savedGeometryTheScreenCannotHold()
    {
        QFETCH(QStringList, saved);
        const QSize screen = screenSize();
        QVERIFY2(screen.isValid(), "no size of the root window");
        QVERIFY(SettingsFile::write(settingsFile(), {{QStringLiteral("winLEFT"), saved[0]},
                                                     {QStringLiteral("winTOP"), saved[1]},
                                                     {QStringLiteral("winWIDTH"), saved[2]},
                                                     {QStringLiteral("winHEIGHT"), saved[3]}}));
        for (int run = 1; run <= 2; ++run) {
            RunResult result;
            qint64 peakKiB = -1;
            startAndQuit(
                run, result, [&](const QString&, Program& program) { peakKiB = program.peakResidentKiB(); },
                kQuickQuitLimitMs);
            if (QTest::currentTestFailed())
                return;
            const QString which = placeText(run, result);
            qInfo("%s; peak resident %lld KiB; saved %s,%s %sx%s", qPrintable(which), peakKiB,
                  qPrintable(result.savedLeft), qPrintable(result.savedTop), qPrintable(result.savedWidth),
                  qPrintable(result.savedHeight));
            QVERIFY2(frameOnScreen(result, screen), qPrintable(which + QStringLiteral(": frame not inside the %1 x %2 screen")
                                                                   .arg(screen.width()).arg(screen.height())));
            QVERIFY2(peakKiB > 0 && peakKiB < kNormalStartKiB,
                     qPrintable(which + QStringLiteral(": peak resident memory %1 KiB").arg(peakKiB)));
            // What is saved is the window as it was on the screen.
            const ScreenGeometry& w = result.onScreen;
            QCOMPARE(result.savedLeft, QString::number(w.x));
            QCOMPARE(result.savedTop, QString::number(w.y));
            QCOMPARE(result.savedWidth, QString::number(w.width));
            const int menuBarHeight = w.height - result.savedHeight.toInt();
            QVERIFY2(menuBarHeight > 0 && menuBarHeight < 100,
                     qPrintable(which + QStringLiteral(": saved winHEIGHT ") + result.savedHeight));
        }
    }

    // The user drags the window elsewhere: it reopens with its left edge
    // where it was left, and with its whole frame on the screen.
    void movedWindowReopensWithItsFrameOnScreen()
    {
        QVERIFY(SettingsFile::write(settingsFile(), {}));
        const QSize screen = screenSize();
        QVERIFY2(screen.isValid(), "no size of the root window");

        RunResult moved;
        ScreenGeometry left;
        startAndQuit(1, moved, [&](const QString& windowId, Program&) {
            QVERIFY(runTool(QStringLiteral("xdotool"),
                            {QStringLiteral("windowmove"), QStringLiteral("--sync"), windowId, QStringLiteral("200"),
                             QStringLiteral("150")}));
            QVERIFY(settledGeometry(windowId, left, XDisplay::kToolLimitMs));
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(left.x != moved.onScreen.x && left.y != moved.onScreen.y,
                 qPrintable(QStringLiteral("the window did not move from %1,%2").arg(left.x).arg(left.y)));
        QCOMPARE(moved.savedLeft, QString::number(left.x));
        QCOMPARE(moved.savedTop, QString::number(left.y));

        for (int run = 2; run <= 3; ++run) {
            RunResult result;
            startAndQuit(run, result);
            if (QTest::currentTestFailed())
                return;
            const ScreenGeometry& w = result.onScreen;
            const QString which = placeText(run, result);
            qInfo("%s; saved winLEFT %s winTOP %s", qPrintable(which), qPrintable(result.savedLeft),
                  qPrintable(result.savedTop));
            QVERIFY2(w.x == left.x, qPrintable(which + QStringLiteral(": left edge moved from %1").arg(left.x)));
            QVERIFY2(frameOnScreen(result, screen), qPrintable(which + QStringLiteral(": frame not inside the %1 x %2 screen")
                                                                   .arg(screen.width()).arg(screen.height())));
            // What is saved is what was on the screen, so the next start finds it again.
            QCOMPARE(result.savedLeft, QString::number(w.x));
            QCOMPARE(result.savedTop, QString::number(w.y));
        }
    }
};

QTEST_GUILESS_MAIN(ShippedProgramTest)
#include "tst_shippedprogram.moc"
