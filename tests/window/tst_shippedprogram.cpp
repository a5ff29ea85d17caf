// The built q9utility itself on an X display: started and quit through its own
// File > Quit three times with one settings folder, as a user would, under a
// window manager. What is checked is what the X server shows and what the
// settings file keeps. Under openbox it runs on the display it is given;
// Q9_TEST_WINDOW_MANAGER names another one ("fluxbox", or "late_frame_wm" for
// the stand-in that frames every window late), and the test then runs on a
// virtual X server of its own with that one.

#include "SettingsFile.h"
#include "XDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace {

const int kDesignWidth = 600;
const int kDesignContentHeight = 580;
const int kSavedLeft = 137;
// A start on an idle machine takes well under a second; a stalled start or
// quit must end the test, not hang it.
const int kStartLimitMs = 20000;
const int kQuitLimitMs = 10000;

// One short X tool on the test's own display.
std::optional<QString> runTool(const QString& tool, const QStringList& arguments)
{
    return XDisplay::runTool(qEnvironmentVariable("DISPLAY"), tool, arguments);
}

struct ScreenGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
    bool operator==(const ScreenGeometry&) const = default;
};

bool readGeometry(const QString& windowId, ScreenGeometry& geometry)
{
    const std::optional<QString> info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId});
    if (!info)
        return false;
    auto field = [&](const QString& label) {
        const QRegularExpression line(QStringLiteral("^\\s*") + QRegularExpression::escape(label)
                                          + QStringLiteral(":\\s*(-?\\d+)"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(*info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    geometry.x = field(QStringLiteral("Absolute upper-left X"));
    geometry.y = field(QStringLiteral("Absolute upper-left Y"));
    geometry.width = field(QStringLiteral("Width"));
    geometry.height = field(QStringLiteral("Height"));
    geometry.viewable = info->contains(QStringLiteral("Map State: IsViewable"));
    return true;
}

// The window manager's frame around a window: left, right, top, bottom.
QList<int> frameExtents(const QString& windowId)
{
    const QString property =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("_NET_FRAME_EXTENTS")})
            .value_or(QString());
    QList<int> extents;
    const QString values = property.section(QLatin1Char('='), 1);
    for (const QString& value : values.split(QLatin1Char(','), Qt::SkipEmptyParts))
        extents.append(value.trimmed().toInt());
    return extents.size() == 4 ? extents : QList<int>();
}

QSize screenSize()
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root")}).value_or(QString());
    const QRegularExpression size(QStringLiteral("-geometry (\\d+)x(\\d+)"));
    const QRegularExpressionMatch match = size.match(info);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// Reads the window's place until two readings a moment apart agree, for at
// most limitMs.
bool settledGeometry(const QString& windowId, ScreenGeometry& geometry, qint64 limitMs)
{
    ScreenGeometry previous;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        QThread::msleep(100);
        ScreenGeometry now;
        if (readGeometry(windowId, now) && now.viewable && now == previous) {
            geometry = now;
            return true;
        }
        previous = now;
    }
    return false;
}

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
    const ScreenGeometry& w = result.onScreen;
    const QList<int>& f = result.frame;
    return f.size() == 4 && f[2] > 0 && w.x - f[0] >= 0 && w.y - f[2] >= 0 && w.x + w.width + f[1] <= screen.width()
           && w.y + w.height + f[3] <= screen.height();
}

// A simulated Q9 (tools/q9sim) on a pseudo-terminal for as long as this
// lives; it logs what it hears, so that a test can tell the program reached it.
class SimulatedQ9 {
public:
    explicit SimulatedQ9(const QString& traceFile) : m_traceFile(traceFile)
    {
        XDisplay::endWithTest(m_process);
        m_process.setStandardErrorFile(m_traceFile);
        m_process.start(QStringLiteral(Q9SIM_PROGRAM), {QStringLiteral("--trace")});
        QElapsedTimer clock;
        clock.start();
        while (!m_path.endsWith(u'\n') && clock.elapsed() < kStartLimitMs && m_process.waitForReadyRead(100))
            m_path += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        m_path = m_path.endsWith(u'\n') ? m_path.trimmed() : QString();
    }
    ~SimulatedQ9() { XDisplay::stop(m_process); }
    SimulatedQ9(const SimulatedQ9&) = delete;
    SimulatedQ9& operator=(const SimulatedQ9&) = delete;

    const QString& path() const { return m_path; }
    bool heardAnything() const { return QFileInfo(m_traceFile).size() > 0; }

private:
    QString m_traceFile;
    QProcess m_process;
    QString m_path;
};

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
    void startAndQuit(int run, RunResult& result, const std::function<void(const QString&)>& beforeQuit = {})
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QString());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(Q9UTILITY_PROGRAM), {});
        QVERIFY2(program.waitForStarted(kStartLimitMs), qPrintable(program.errorString()));
        const QString pid = QString::number(program.processId());

        // The main window is the program's visible window with its title; it
        // counts as settled once two readings a moment apart agree.
        QString windowId;
        QElapsedTimer clock;
        clock.start();
        while (windowId.isEmpty() && clock.elapsed() < kStartLimitMs && program.state() == QProcess::Running) {
            QThread::msleep(100);
            const std::optional<QString> found = runTool(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), pid, QStringLiteral("--name"), QStringLiteral("Q9 Utility")});
            windowId = found ? found->section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
        }
        const bool settled = !windowId.isEmpty() && program.state() == QProcess::Running
                             && settledGeometry(windowId, result.onScreen, kStartLimitMs - clock.elapsed());
        QVERIFY2(settled, qPrintable(QStringLiteral("run %1: no settled main window within %2 ms (program %3)")
                                         .arg(run).arg(kStartLimitMs)
                                         .arg(program.state() == QProcess::Running ? "running" : "ended")));
        result.frame = frameExtents(windowId);
        if (beforeQuit) {
            beforeQuit(windowId);
            if (QTest::currentTestFailed()) {
                program.kill();
                program.waitForFinished(kQuitLimitMs);
                return;
            }
        }

        // The keystroke goes to the window that has the focus, as the user's would.
        QVERIFY(runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId}));
        QVERIFY(runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        if (!program.waitForFinished(kQuitLimitMs)) {
            program.kill();
            program.waitForFinished(kQuitLimitMs);
            QFAIL(qPrintable(QStringLiteral("run %1: the program did not quit on Ctrl+Q within %2 ms")
                                 .arg(run).arg(kQuitLimitMs)));
        }
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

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

    // The user drags the window elsewhere: it reopens with its left edge
    // where it was left, and with its whole frame on the screen.
    void movedWindowReopensWithItsFrameOnScreen()
    {
        QVERIFY(SettingsFile::write(settingsFile(), {}));
        const QSize screen = screenSize();
        QVERIFY2(screen.isValid(), "no size of the root window");

        RunResult moved;
        ScreenGeometry left;
        startAndQuit(1, moved, [&](const QString& windowId) {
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
