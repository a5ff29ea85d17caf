#pragma once

// X displays for tests of what a user sees: a window manager on a display
// (openbox unless told otherwise, started only where none runs, and stopped
// again), and a virtual X server of a given screen size on a free display
// number. Needs only Qt Core, so that a test can set one up before its
// QApplication exists.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>
#include <optional>

#include <csignal>
#include <signal.h>
#include <sys/prctl.h>

namespace XDisplay {

// A display server or a window manager starts in well under a second on an
// idle machine; on a busy one it can take many times that.
constexpr int kStartLimitMs = 60000;
constexpr int kToolLimitMs = 5000;

// The window manager of the tests unless one is named.
inline const QString kOpenbox = QStringLiteral("openbox");

// One short X tool on display, bounded; its standard output, or nothing
// when it failed or hung. A tool that succeeds may print nothing at all.
inline std::optional<QString> runTool(const QString& display, const QString& tool, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!process.waitForFinished(kToolLimitMs)) {
        process.kill();
        process.waitForFinished(kToolLimitMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window named by _NET_SUPPORTING_WM_CHECK on window ("-root" for the
// root window), or nothing.
inline QString supportingWindow(const QString& display, const QStringList& window)
{
    const std::optional<QString> property =
        runTool(display, QStringLiteral("xprop"), window + QStringList{QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    const qsizetype id = property ? property->indexOf(QStringLiteral("window id # ")) : -1;
    return id < 0 ? QString() : property->mid(id + 12).trimmed();
}

// The frame a window manager published around the window with that id
// (_NET_FRAME_EXTENTS: left, right, top, bottom), also one of no size; none
// before it has framed the window.
inline std::optional<QList<int>> frameExtents(const QString& display, const QString& windowId)
{
    const std::optional<QString> property =
        runTool(display, QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!property || !property->contains(QLatin1Char('=')))
        return std::nullopt;
    QList<int> extents;
    for (const QString& value : property->section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        extents.append(value.trimmed().toInt());
    return extents.size() == 4 ? std::optional(extents) : std::nullopt;
}

// A running window manager names a window of its own on the root window,
// and that window names itself: a name left behind by one that ended points
// to a window that is gone.
inline bool hasWindowManager(const QString& display)
{
    const QString check = supportingWindow(display, {QStringLiteral("-root")});
    return !check.isEmpty() && supportingWindow(display, {QStringLiteral("-id"), check}) == check;
}

// Polls until ready() holds or the process ends, within kStartLimitMs.
template <typename Ready>
bool waitUntil(const QProcess& process, Ready ready)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartLimitMs && process.state() == QProcess::Running) {
        if (ready())
            return true;
        QThread::msleep(50);
    }
    return false;
}

// A server or window manager started by a test ends with it, also when the
// test crashes: left running, it would hold the test's output open.
inline void endWithTest(QProcess& process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

inline void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(kToolLimitMs)) {
        process.kill();
        process.waitForFinished(kToolLimitMs);
    }
}

// A window manager names itself on the display before it has finished
// starting, and a window mapped just then is now and then never managed: it
// stays unmapped (openbox, in about one start in seven beside busy
// processes; mapped again, it is managed at once). A window of xmessage's
// goes first, mapped again until the window manager has mapped it, so that
// the test's own windows come after that. Each try waits this long.
constexpr int kFirstMapTryMs = 5000;

inline bool mapsAWindow(const QString& display, const QProcess& windowManager)
{
    static int probes = 0;
    const QString title = QStringLiteral("window manager probe %1.%2").arg(QCoreApplication::applicationPid()).arg(++probes);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartLimitMs && windowManager.state() == QProcess::Running) {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        probe.setProcessEnvironment(environment);
        probe.setStandardOutputFile(QProcess::nullDevice());
        probe.setStandardErrorFile(QProcess::nullDevice());
        endWithTest(probe);
        probe.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, title});
        if (!probe.waitForStarted(kToolLimitMs))
            return false;
        QElapsedTimer attempt;
        attempt.start();
        bool mapped = false;
        while (!mapped && attempt.elapsed() < kFirstMapTryMs && probe.state() == QProcess::Running) {
            QThread::msleep(50);
            const QString ids = runTool(display, QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                         QLatin1Char('^') + title + QLatin1Char('$')})
                                    .value_or(QString());
            mapped = !ids.trimmed().isEmpty();
        }
        stop(probe);
        if (mapped)
            return true;
    }
    return false;
}

// A window manager (program, openbox by default, started with arguments)
// on a display for as long as this lives, unless one already ran there.
// error() says why there is none.
class WindowManager {
public:
    explicit WindowManager(const QString& display, const QString& program = kOpenbox,
                           const QStringList& arguments = {})
    {
        if (hasWindowManager(display))
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        endWithTest(m_process);
        // One that ends at once, not reaching the server, gets another go.
        QElapsedTimer clock;
        clock.start();
        do {
            m_process.start(program, arguments);
            if (!m_process.waitForStarted(kStartLimitMs)) {
                m_error = program + QStringLiteral(" did not start: ") + m_process.errorString();
                return;
            }
            if (waitUntil(m_process, [&] { return hasWindowManager(display); })) {
                if (!mapsAWindow(display, m_process))
                    m_error = program + QStringLiteral(" named itself on ") + display
                              + QStringLiteral(" and mapped no window");
                return;
            }
            m_process.waitForFinished(kToolLimitMs);
            QThread::msleep(100);
        } while (m_process.state() == QProcess::NotRunning && clock.elapsed() < kStartLimitMs);
        m_error = program + QStringLiteral(" did not take the display ") + display;
    }
    ~WindowManager()
    {
        resume();
        stop(m_process);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    const QString& error() const { return m_error; }

    // Stops and lets go on the window manager, as a busy machine does: while
    // it is stopped it still names itself on the display and frames nothing.
    bool pause() { return signal(SIGSTOP); }
    bool resume() { return signal(SIGCONT); }

private:
    bool signal(int number)
    {
        return m_process.state() == QProcess::Running && ::kill(pid_t(m_process.processId()), number) == 0;
    }

    QProcess m_process;
    QString m_error;
};

// An X server with one screen of width x height on a display number the
// server chose itself, with a window manager on it (none when windowManager
// is empty). name() is ":N".
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height, const QString& windowManager = kOpenbox,
                   const QStringList& windowManagerArguments = {})
    {
        endWithTest(m_server);
        // Without -noreset the server resets whenever its last client goes:
        // a window manager connecting just as one of the tests' X tools
        // leaves finds no server to talk to.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(width).arg(height)});
        if (!m_server.waitForStarted(kStartLimitMs)) {
            m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
            return;
        }
        // The server writes its display number once it accepts connections.
        if (!waitUntil(m_server, [&] {
                m_server.waitForReadyRead(50);
                m_number += QString::fromLatin1(m_server.readAllStandardOutput());
                return m_number.endsWith(QLatin1Char('\n'));
            })) {
            m_error = QStringLiteral("Xvfb gave no display number");
            return;
        }
        m_name = QLatin1Char(':') + m_number.trimmed();
        // The server may write its number before it serves its first client.
        if (!waitUntil(m_server, [&] { return runTool(m_name, QStringLiteral("xprop"), {QStringLiteral("-root")}).has_value(); })) {
            m_error = QStringLiteral("Xvfb on ") + m_name + QStringLiteral(" did not answer");
            return;
        }
        if (windowManager.isEmpty())
            return;
        m_windowManager = std::make_unique<WindowManager>(m_name, windowManager, windowManagerArguments);
        m_error = m_windowManager->error();
    }
    ~VirtualDisplay()
    {
        m_windowManager.reset();
        stop(m_server);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const QString& name() const { return m_name; }
    const QString& error() const { return m_error; }
    // The window manager started here; none without one.
    WindowManager* windowManager() const { return m_windowManager.get(); }

private:
    QProcess m_server;
    QString m_number;
    QString m_name;
    QString m_error;
    std::unique_ptr<WindowManager> m_windowManager;
};

}
