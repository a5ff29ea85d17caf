#pragma once

// The built q9utility on the X display of the test (DISPLAY), as a user
// starts it: with a home and settings folder of the test's own, found on the
// screen by its title, measured with the X tools and quit with Ctrl+Q in its
// window; and a simulated Q9 (tools/q9sim) for it to talk to. Needs only
// Qt Core; Q9UTILITY_PROGRAM and Q9SIM_PROGRAM name the built programs.

#include "SettingsFile.h"
#include "XDisplay.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>

#include <optional>


namespace ShippedProgram {

// A start on an idle machine takes well under a second; a stalled start or
// quit must end the test, not hang it.
constexpr int kStartLimitMs = 20000;
constexpr int kQuitLimitMs = 10000;

// One short X tool on the test's own display.
inline std::optional<QString> runTool(const QString& tool, const QStringList& arguments)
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

// Where the window's content area is on the screen.
inline bool readGeometry(const QString& windowId, ScreenGeometry& geometry)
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

// The window manager's frame around a window: left, right, top, bottom;
// none before it has framed the window.
inline QList<int> frameExtents(const QString& windowId)
{
    return XDisplay::frameExtents(qEnvironmentVariable("DISPLAY"), windowId).value_or(QList<int>());
}

// Saved settings with which start-up opens path as the typed port and checks
// the Q9 there, the window's content area at left. The program opens a typed
// port only when the saved port name is one the machine lists: listedPort.
inline bool writeTypedPortSettings(const QString& settingsFile, const QString& listedPort, const QString& path,
                                   int left)
{
    return SettingsFile::write(settingsFile, {{QStringLiteral("winLEFT"), QString::number(left)},
                                              {QStringLiteral("PortName"), listedPort},
                                              {QStringLiteral("PortCheck"), QStringLiteral("true")},
                                              {QStringLiteral("PortField"), path}});
}

inline QSize screenSize()
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root")}).value_or(QString());
    const QRegularExpression size(QStringLiteral("-geometry (\\d+)x(\\d+)"));
    const QRegularExpressionMatch match = size.match(info);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// Reads the window's place until two readings a moment apart agree, for at
// most limitMs.
inline bool settledGeometry(const QString& windowId, ScreenGeometry& geometry, qint64 limitMs)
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

// The frame, title bar included, is inside a screen of that size.
inline bool frameOnScreen(const ScreenGeometry& w, const QList<int>& f, const QSize& screen)
{
    return f.size() == 4 && f[2] > 0 && w.x - f[0] >= 0 && w.y - f[2] >= 0 && w.x + w.width + f[1] <= screen.width()
           && w.y + w.height + f[3] <= screen.height();
}

// The program itself, started with home as its home and home/config as its
// settings folder.
class Program {
public:
    explicit Program(const QString& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QString());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(Q9UTILITY_PROGRAM), {});
        m_process.waitForStarted(kStartLimitMs);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kQuitLimitMs);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running() const { return m_process.state() == QProcess::Running; }
    QString pid() const { return QString::number(m_process.processId()); }
    QString errorString() const { return m_process.errorString(); }

    // The main window: the program's visible window with its title, within limitMs.
    QString findMainWindow(qint64 limitMs = kStartLimitMs) const
    {
        QString windowId;
        QElapsedTimer clock;
        clock.start();
        while (windowId.isEmpty() && clock.elapsed() < limitMs && running()) {
            QThread::msleep(100);
            const std::optional<QString> found = runTool(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), pid(), QStringLiteral("--name"), QStringLiteral("Q9 Utility")});
            windowId = found ? found->section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
        }
        return windowId;
    }

    // The peak of its resident memory so far, in KiB; -1 when unknown.
    qint64 peakResidentKiB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QRegularExpression peak(QStringLiteral("^VmHWM:\\s*(\\d+) kB"), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = peak.match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }

    // Ctrl+Q in the window that has the focus, as the user's would; an empty
    // text when the program then ended normally within limitMs, else why not.
    QString quitWithCtrlQ(const QString& windowId, int limitMs = kQuitLimitMs)
    {
        if (!runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId})
            || !runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}))
            return QStringLiteral("xdotool could not give the window Ctrl+Q");
        return endedNormally(limitMs, QStringLiteral("Ctrl+Q"));
    }

    // An empty text when the program ends normally within limitMs of what
    // was done to it (done), else why not; one still running is killed.
    QString endedNormally(int limitMs, const QString& done)
    {
        if (!m_process.waitForFinished(limitMs)) {
            m_process.kill();
            m_process.waitForFinished(kQuitLimitMs);
            return QStringLiteral("the program did not end on %1 within %2 ms").arg(done).arg(limitMs);
        }
        if (m_process.exitStatus() != QProcess::NormalExit)
            return QStringLiteral("the program crashed after %1").arg(done);
        if (m_process.exitCode() != 0)
            return QStringLiteral("the program ended with status %1").arg(m_process.exitCode());
        return QString();
    }

private:
    QProcess m_process;
};

// A simulated Q9 (tools/q9sim) on a pseudo-terminal for as long as this
// lives; it logs what it hears, so that a test can tell the program reached it.
class SimulatedQ9 {
public:
    explicit SimulatedQ9(const QString& traceFile, const QStringList& options = {}) : m_traceFile(traceFile)
    {
        XDisplay::endWithTest(m_process);
        m_process.setStandardErrorFile(m_traceFile);
        m_process.start(QStringLiteral(Q9SIM_PROGRAM), QStringList{QStringLiteral("--trace")} + options);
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
    // How much it has logged: grows with every byte heard or sent.
    qint64 traffic() const { return QFileInfo(m_traceFile).size(); }

private:
    QString m_traceFile;
    QProcess m_process;
    QString m_path;
};

}
