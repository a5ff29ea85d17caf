// The built q9utility itself on an X display: started and quit through its own
// File > Quit three times with one settings folder, as a user would, under a
// window manager. What is checked is what the X server shows and what the
// settings file keeps.

#include "SettingsFile.h"
#include "XDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

} // namespace

class ShippedProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QString settingsFile() const { return m_home.filePath(QStringLiteral("config/.Q9UtilPrefs")); }

    std::unique_ptr<XDisplay::WindowManager> m_windowManager;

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

    void cleanupTestCase() { m_windowManager.reset(); }

    void windowKeepsItsSizeAndPlaceAcrossStarts()
    {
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
            const QString which = QStringLiteral("run %1: content %2,%3 %4x%5, frame %6")
                                      .arg(run).arg(w.x).arg(w.y).arg(w.width).arg(w.height)
                                      .arg(QStringList{QString::number(result.frame.value(0)),
                                                       QString::number(result.frame.value(1)),
                                                       QString::number(result.frame.value(2)),
                                                       QString::number(result.frame.value(3))}.join(u','));
            qInfo("%s; saved winLEFT %s winTOP %s", qPrintable(which), qPrintable(result.savedLeft),
                  qPrintable(result.savedTop));
            QVERIFY2(result.frame.size() == 4 && result.frame[2] > 0, qPrintable(which + QStringLiteral(": no title bar")));
            QVERIFY2(w.x == left.x, qPrintable(which + QStringLiteral(": left edge moved from %1").arg(left.x)));
            QVERIFY2(w.x - result.frame[0] >= 0 && w.y - result.frame[2] >= 0
                         && w.x + w.width + result.frame[1] <= screen.width()
                         && w.y + w.height + result.frame[3] <= screen.height(),
                     qPrintable(which + QStringLiteral(": frame not inside the %1 x %2 screen")
                                            .arg(screen.width()).arg(screen.height())));
            // What is saved is what was on the screen, so the next start finds it again.
            QCOMPARE(result.savedLeft, QString::number(w.x));
            QCOMPARE(result.savedTop, QString::number(w.y));
        }
    }
};

QTEST_GUILESS_MAIN(ShippedProgramTest)
#include "tst_shippedprogram.moc"
