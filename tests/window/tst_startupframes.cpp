// The built q9utility started on a virtual X server of its own whose window
// manager frames the main window late, with a frame of no size, or never,
// while start-up talks to a silent Q9 on the saved (typed) port. The frame
// comes late from the stand-in window manager framing 3 s after the first
// exposure, or from openbox or icewm stopped from just before the start and
// let go on 3 s later, as on a busy machine: after the frame wait's limit,
// while the device check runs. Q9_TEST_FRAMING names the window manager and
// how it frames (see framings()); the test function run is the one that case
// is about.

#include "RawPty.h"
#include "SettingsFile.h"
#include "ShippedProgram.h"
#include "XDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace ShippedProgram;

namespace {

const int kSavedLeft = 200;
// The device check is over once the line has been quiet this long: its
// longest pause between two probes is about 1.5 s.
const int kQuietMs = 3000;
// A start whose wait for the frame runs into its 2 s limit sends its first
// byte 2 s after the window showed; one that goes on once the window is
// framed sends it within a few tens of milliseconds.
const int kFirstByteLimitMs = 1000;
const int kRunLimitMs = 60000;
// The program's wait for its window's frame gives up after this.
const int kPlaceLimitMs = 2000;
const int kPollMs = 20;

// How the window manager of one registration frames the program's window.
struct Framing {
    QString windowManager;
    QStringList arguments;
    // Stopped from just before each start for this long; 0: not stopped.
    int stoppedMs = 0;
    // Whether a frame comes at all.
    bool frames = true;
};

// An openbox that frames every window with no decoration and no border:
// its frame has no size, and it says so.
QStringList undecoratedOpenbox(const QTemporaryDir& folder)
{
    const QString theme = folder.filePath(QStringLiteral("theme"));
    QDir().mkpath(theme + QStringLiteral("/openbox-3"));
    QFile themerc(theme + QStringLiteral("/openbox-3/themerc"));
    QFile rc(folder.filePath(QStringLiteral("rc.xml")));
    if (!themerc.open(QIODevice::WriteOnly) || !rc.open(QIODevice::WriteOnly))
        return {};
    themerc.write("border.width: 0\n");
    rc.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                            "  <theme><name>%1</name></theme>\n"
                            "  <applications><application class=\"*\"><decor>no</decor></application></applications>\n"
                            "</openbox_config>\n")
                 .arg(theme)
                 .toUtf8());
    return {QStringLiteral("--config-file"), rc.fileName()};
}

QMap<QString, Framing> framings(const QTemporaryDir& folder)
{
    const QString standIn = QStringLiteral(Q9_LATE_FRAME_WM);
    return {
        {QStringLiteral("late_frame_wm_3s"), {standIn, {QStringLiteral("--frame-after"), QStringLiteral("3000")}}},
        {QStringLiteral("openbox_stopped_3s"), {XDisplay::kOpenbox, {}, 3000}},
        {QStringLiteral("icewm_stopped_3s"), {QStringLiteral("icewm"), {}, 3000}},
        {QStringLiteral("late_frame_wm_never"), {standIn, {QStringLiteral("--never")}, 0, false}},
        {QStringLiteral("late_frame_wm_no_size"), {standIn, {QStringLiteral("--extents"), QStringLiteral("0,0,0,0")}}},
        {QStringLiteral("openbox_no_size"), {XDisplay::kOpenbox, undecoratedOpenbox(folder)}},
    };
}

std::optional<QList<int>> publishedFrame(const QString& windowId)
{
    return XDisplay::frameExtents(qEnvironmentVariable("DISPLAY"), windowId);
}

}

class StartupFramesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_configuration;
    Framing m_framing;
    std::unique_ptr<XDisplay::VirtualDisplay> m_display;
    RawPty m_line;

    QString settingsFile() const { return m_home.filePath(QStringLiteral("config/.Q9UtilPrefs")); }

    // One start of the program, and what the screen showed and the line
    // heard of it, in ms from the start.
    struct Start {
        std::unique_ptr<Program> program;
        std::optional<qint64> shownMs;
        std::optional<qint64> firstByteMs;
        std::optional<qint64> framedMs;
        qint64 heard = 0;
        qint64 quietMs = 0;
        QString windowId;
    };

    // Saved settings that have start-up open the line and talk to the Q9 on it.
    bool writeSettings()
    {
        return writeTypedPortSettings(settingsFile(), QSerialPortInfo::availablePorts().first().portName(),
                                      m_line.slavePath(), kSavedLeft);
    }

    // Starts the program, with the window manager stopped for the framing's
    // time from just before, and follows the window and the line until
    // done(start) holds, the program ends or the limit runs out.
    template <typename Done>
    void follow(Start& start, Done done)
    {
        XDisplay::WindowManager* windowManager = m_display->windowManager();
        bool stopped = false;
        if (m_framing.stoppedMs > 0) {
            stopped = windowManager->pause();
            QVERIFY2(stopped, "the window manager could not be stopped");
        }
        QElapsedTimer sinceStart;
        sinceStart.start();
        start.program = std::make_unique<Program>(m_home.path());
        QVERIFY2(start.program->running(), qPrintable(start.program->errorString()));
        // Tells the moment the window first is viewable.
        QProcess sampler;
        XDisplay::endWithTest(sampler);
        sampler.start(QStringLiteral(SCREEN_SAMPLER_PROGRAM), {start.program->pid(), QStringLiteral("Q9 Utility"),
                                                               QString::number(kPollMs), QString::number(kRunLimitMs)});
        QVERIFY2(sampler.waitForStarted(kStartLimitMs), qPrintable(sampler.errorString()));
        QElapsedTimer quiet;
        quiet.start();
        while (sinceStart.elapsed() < kRunLimitMs && start.program->running() && !done(start)) {
            if (stopped && sinceStart.elapsed() >= m_framing.stoppedMs) {
                stopped = false;
                QVERIFY2(windowManager->resume(), "the window manager could not be let go on");
            }
            if (const QByteArray bytes = m_line.receive(kPollMs); !bytes.isEmpty()) {
                if (!start.firstByteMs)
                    start.firstByteMs = sinceStart.elapsed();
                start.heard += bytes.size();
                quiet.restart();
            }
            start.quietMs = quiet.elapsed();
            sampler.waitForReadyRead(0);
            if (!start.shownMs && sampler.canReadLine())
                start.shownMs = sinceStart.elapsed();
            sampler.readAll();
            if (start.shownMs && start.windowId.isEmpty())
                start.windowId = start.program->findMainWindow(kPollMs);
            if (!start.windowId.isEmpty() && !start.framedMs && publishedFrame(start.windowId))
                start.framedMs = sinceStart.elapsed();
        }
        if (stopped)
            windowManager->resume();
        sampler.kill();
        sampler.waitForFinished(kQuitLimitMs);
        QVERIFY2(start.program->running(), "the program ended during start-up");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_configuration.isValid());
        const QString name = qEnvironmentVariable("Q9_TEST_FRAMING");
        const QMap<QString, Framing> known = framings(m_configuration);
        QVERIFY2(known.contains(name), qPrintable(QStringLiteral("Q9_TEST_FRAMING names no known framing: ") + name));
        m_framing = known.value(name);
        for (const QString& tool : {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("xprop"),
                                    m_framing.windowManager})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(tool + QStringLiteral(" is not installed")));
        m_display = std::make_unique<XDisplay::VirtualDisplay>(1280, 1024, m_framing.windowManager, m_framing.arguments);
        QVERIFY2(m_display->error().isEmpty(), qPrintable(m_display->error()));
        QVERIFY(m_display->windowManager());
        qputenv("DISPLAY", m_display->name().toLatin1());
        QVERIFY2(m_line.ok(), "no line for the Q9");
        // The program opens a typed port only when the saved port name is
        // one of the machine's listed ones.
        if (QSerialPortInfo::availablePorts().isEmpty())
            QSKIP("this machine lists no serial port, so a typed port is never opened at start-up");
    }

    void cleanupTestCase() { m_display.reset(); }

    // Three starts in one home, each quit with Ctrl+Q once start-up is
    // over: the window comes back at the saved left edge every time, however
    // late the frame comes, and also where none ever comes (one start:
    // start-up goes on without the frame, talks to the Q9 and ends).
    void savedLeftEdgeComesBackAtEveryStart()
    {
        QVERIFY(writeSettings());
        const int starts = m_framing.frames ? 3 : 1;
        for (int run = 1; run <= starts; ++run) {
            const QString which = QStringLiteral("start %1: ").arg(run);
            const QDateTime savedBefore = QFileInfo(settingsFile()).lastModified();
            Start start;
            follow(start, [](const Start& s) { return s.heard > 0 && s.quietMs >= kQuietMs; });
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(start.heard > 0, qPrintable(which + QStringLiteral("the device check did not reach the Q9's line")));
            QVERIFY2(start.quietMs >= kQuietMs, qPrintable(which + QStringLiteral("the device check did not end in time")));
            if (m_framing.frames) {
                QVERIFY2(start.framedMs, qPrintable(which + QStringLiteral("the window manager never framed the window")));
                QVERIFY2(*start.framedMs >= kPlaceLimitMs,
                         qPrintable(which + QStringLiteral("framed %1 ms after the start, before the wait's limit: "
                                                           "no late frame was tried").arg(*start.framedMs)));
            } else {
                QVERIFY2(!start.framedMs, qPrintable(which + QStringLiteral("framed by a window manager that frames nothing")));
            }
            if (start.windowId.isEmpty())
                start.windowId = start.program->findMainWindow();
            const QString quit = start.program->quitWithCtrlQ(start.windowId);
            QVERIFY2(quit.isEmpty(), qPrintable(which + quit));
            // A quit during start-up saves nothing, and would check nothing.
            QVERIFY2(QFileInfo(settingsFile()).lastModified() > savedBefore,
                     qPrintable(which + QStringLiteral("nothing was saved: start-up was not over")));
            const QString savedLeft = SettingsFile::value(settingsFile(), QStringLiteral("winLEFT"));
            qInfo("%s first byte at %lld ms, framed at %lld ms, saved winLEFT %s", qPrintable(which),
                  start.firstByteMs.value_or(-1), start.framedMs.value_or(-1), qPrintable(savedLeft));
            QVERIFY2(savedLeft == QString::number(kSavedLeft), qPrintable(which + QStringLiteral("saved winLEFT ") + savedLeft));
        }
    }

    // A frame of no size is a frame: start-up goes on to the device check
    // as soon as the window manager has framed the window, not at the
    // wait's limit.
    void firstByteSoonAfterTheWindowShows()
    {
        QVERIFY(writeSettings());
        Start start;
        follow(start, [](const Start& s) { return s.firstByteMs && s.framedMs; });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(start.shownMs, "the window was never seen on the screen");
        QVERIFY2(start.firstByteMs, "the start-up's device check did not reach the Q9's line");
        const std::optional<QList<int>> frame = start.windowId.isEmpty() ? std::nullopt : publishedFrame(start.windowId);
        QVERIFY2(frame, "the window manager published no frame for the window");
        QCOMPARE(*frame, QList<int>({0, 0, 0, 0}));
        const qint64 afterShown = *start.firstByteMs - *start.shownMs;
        qInfo("shown at %lld ms, first byte at %lld ms", *start.shownMs, *start.firstByteMs);
        QVERIFY2(afterShown < kFirstByteLimitMs,
                 qPrintable(QStringLiteral("first byte on the line %1 ms after the window showed").arg(afterShown)));
    }
};

QTEST_GUILESS_MAIN(StartupFramesTest)
#include "tst_startupframes.moc"
