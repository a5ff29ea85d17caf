#pragma once

// X displays for tests of what a user sees: a window manager on a display
// (openbox, started only where none runs, and stopped again), and a virtual
// X server of a given screen size on a free display number. Needs only Qt
// Core, so that a test can set one up before its QApplication exists.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>
#include <optional>

#include <csignal>
#include <sys/prctl.h>

namespace XDisplay {

// A display server or a window manager starts in well under a second.
constexpr int kStartLimitMs = 10000;
constexpr int kToolLimitMs = 5000;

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

// A window manager announces itself on the root window.
inline bool hasWindowManager(const QString& display)
{
    const std::optional<QString> property =
        runTool(display, QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return property && property->contains(QStringLiteral("window id"));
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

// openbox on a display for as long as this lives, unless a window manager
// already ran there. error() says why there is none.
class WindowManager {
public:
    explicit WindowManager(const QString& display)
    {
        if (hasWindowManager(display))
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        endWithTest(m_process);
        m_process.start(QStringLiteral("openbox"), {});
        if (!m_process.waitForStarted(kStartLimitMs))
            m_error = QStringLiteral("openbox did not start: ") + m_process.errorString();
        else if (!waitUntil(m_process, [&] { return hasWindowManager(display); }))
            m_error = QStringLiteral("openbox did not take the display ") + display;
    }
    ~WindowManager() { stop(m_process); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    const QString& error() const { return m_error; }

private:
    QProcess m_process;
    QString m_error;
};

// An X server with one screen of width x height on a display number the
// server chose itself, with a window manager on it. name() is ":N".
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height)
    {
        endWithTest(m_server);
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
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
        m_windowManager = std::make_unique<WindowManager>(m_name);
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

private:
    QProcess m_server;
    QString m_number;
    QString m_name;
    QString m_error;
    std::unique_ptr<WindowManager> m_windowManager;
};

}
