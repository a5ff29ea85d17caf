// What the screen shows of the built q9utility while its start-up talks to
// the Q9 on the saved port, sampled every 50 ms from the moment the window
// is viewable: its title bar on the screen, its content area at the saved
// left edge, and drawn rather than black, whether the Q9 never answers or
// answers late; a move by the user meanwhile keeps its left edge, and the
// end of start-up puts the window back at the design top. The test runs on a
// virtual X server of its own, under openbox unless Q9_TEST_WINDOW_MANAGER
// names another ("fluxbox", or "late_frame_wm" for the stand-in that frames
// every window late).

#include "RawPty.h"
#include "SettingsFile.h"
#include "ShippedProgram.h"
#include "XDisplay.h"

#include <QScopeGuard>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace ShippedProgram;

namespace {

const int kSavedLeft = 200;
const int kSamplePeriodMs = 50;
// How far the content area may stand from the saved left edge before the
// window manager's frame is known.
const int kLeftSlack = 8;
// A window shown by a program that runs its events is drawn well before this.
const int kDrawnAfterMs = 1500;
const int kDarkPermilleLimit = 500;
// The device check is over once the line has been quiet this long: its
// longest pause between two probes is about 1.5 s.
const int kQuietMs = 4000;
const int kRunLimitMs = 90000;
// Where the user drags the window 3 s into start-up.
const int kMoveAfterMs = 3000;
const QPoint kMoveTo(520, 410);

struct Sample {
    qint64 ms = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int frameLeft = 0;
    int frameRight = 0;
    int frameTop = 0;
    int frameBottom = 0;
    int darkPermille = 0;
};

std::optional<Sample> parseSample(const QByteArray& line)
{
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 10)
        return std::nullopt;
    Sample s;
    s.ms = fields[0].toLongLong();
    int* values[] = {&s.x, &s.y, &s.width, &s.height, &s.frameLeft, &s.frameRight, &s.frameTop, &s.frameBottom,
                     &s.darkPermille};
    for (int i = 0; i < 9; ++i)
        *values[i] = fields[i + 1].toInt();
    return s;
}

QString sampleText(const Sample& s)
{
    return QStringLiteral("at %1 ms: content %2,%3 %4x%5, frame %6,%7,%8,%9, %10 per mille dark")
        .arg(s.ms).arg(s.x).arg(s.y).arg(s.width).arg(s.height)
        .arg(s.frameLeft).arg(s.frameRight).arg(s.frameTop).arg(s.frameBottom).arg(s.darkPermille);
}

}

class StartupDisplayTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<XDisplay::VirtualDisplay> m_display;

    QString settingsFile() const { return m_home.filePath(QStringLiteral("config/.Q9UtilPrefs")); }

private slots:
    void initTestCase()
    {
        QString windowManager = qEnvironmentVariable("Q9_TEST_WINDOW_MANAGER");
        if (windowManager.isEmpty())
            windowManager = XDisplay::kOpenbox;
        else if (windowManager == QStringLiteral("late_frame_wm"))
            windowManager = QStringLiteral(Q9_LATE_FRAME_WM);
        for (const QString tool : {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), windowManager})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(tool + QStringLiteral(" is not installed")));
        m_display = std::make_unique<XDisplay::VirtualDisplay>(1280, 1024, windowManager);
        QVERIFY2(m_display->error().isEmpty(), qPrintable(m_display->error()));
        qputenv("DISPLAY", m_display->name().toLatin1());
        QVERIFY(m_home.isValid());
    }

    void cleanupTestCase() { m_display.reset(); }

    void windowIsOnTheScreenWhileStartupTalksToTheQ9_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("userMoves");
        QTest::newRow("Q9 silent on the saved port") << true << false;
        QTest::newRow("Q9 answering after 300 ms") << false << false;
        QTest::newRow("Q9 silent, the user moves the window 3 s in") << true << true;
    }

    void windowIsOnTheScreenWhileStartupTalksToTheQ9()
    {
        QFETCH(bool, silent);
        QFETCH(bool, userMoves);
        // The program opens a typed port only when the saved port name is
        // one of the machine's listed ones.
        const QList<QSerialPortInfo> listed = QSerialPortInfo::availablePorts();
        if (listed.isEmpty())
            QSKIP("this machine lists no serial port, so a typed port is never opened at start-up");

        // A Q9 switched off or unplugged from its adapter: the line hears and never answers.
        RawPty line;
        qint64 heardOnLine = 0;
        std::unique_ptr<SimulatedQ9> q9;
        if (!silent)
            q9 = std::make_unique<SimulatedQ9>(m_home.filePath(QStringLiteral("q9sim-trace.txt")),
                                               QStringList{QStringLiteral("--delay"), QStringLiteral("300")});
        const QString port = silent ? (line.ok() ? line.slavePath() : QString()) : q9->path();
        QVERIFY2(!port.isEmpty(), "no line for the Q9");
        QVERIFY(writeTypedPortSettings(settingsFile(), listed.first().portName(), port, kSavedLeft));
        const auto traffic = [&] { return silent ? heardOnLine += line.receive(1).size() : q9->traffic(); };

        Program program(m_home.path());
        QVERIFY2(program.running(), qPrintable(program.errorString()));
        QProcess sampler;
        XDisplay::endWithTest(sampler);
        sampler.start(QStringLiteral(SCREEN_SAMPLER_PROGRAM), {program.pid(), QStringLiteral("Q9 Utility"),
                                                               QString::number(kSamplePeriodMs),
                                                               QString::number(kRunLimitMs)});
        QVERIFY2(sampler.waitForStarted(kStartLimitMs), qPrintable(sampler.errorString()));

        // Samples until the device check is over, with the user's move on the way.
        QList<Sample> samples;
        std::optional<qint64> movedAt;
        std::optional<int> movedLeft;
        QString windowId;
        qint64 heard = 0;
        QElapsedTimer run;
        run.start();
        QElapsedTimer quiet;
        quiet.start();
        while (run.elapsed() < kRunLimitMs && program.running()) {
            sampler.waitForReadyRead(kSamplePeriodMs);
            while (sampler.canReadLine())
                if (const std::optional<Sample> s = parseSample(sampler.readLine()))
                    samples.append(*s);
            if (const qint64 now = traffic(); now != heard) {
                heard = now;
                quiet.restart();
            }
            if (userMoves && !movedAt && !samples.isEmpty() && samples.last().ms >= kMoveAfterMs) {
                windowId = program.findMainWindow();
                QVERIFY2(!windowId.isEmpty(), "xdotool did not find the main window");
                QVERIFY(runTool(QStringLiteral("xdotool"),
                                {QStringLiteral("windowmove"), QStringLiteral("--sync"), windowId,
                                 QString::number(kMoveTo.x()), QString::number(kMoveTo.y())}));
                movedAt = samples.last().ms;
                // Where the move put the content area, once the window manager is done with it.
                ScreenGeometry moved;
                QVERIFY2(settledGeometry(windowId, moved, XDisplay::kToolLimitMs), "the moved window did not settle");
                movedLeft = moved.x;
                QVERIFY2(std::abs(moved.x - kSavedLeft) > kLeftSlack,
                         qPrintable(QStringLiteral("the window did not move: left edge %1").arg(moved.x)));
            }
            if (heard > 0 && !samples.isEmpty() && quiet.elapsed() >= kQuietMs && (!userMoves || movedAt))
                break;
        }
        sampler.kill();
        sampler.waitForFinished(kQuitLimitMs);
        QVERIFY2(program.running(), "the program ended during start-up");
        QVERIFY2(heard > 0, "the start-up's device check did not reach the Q9's line");
        QVERIFY2(quiet.elapsed() >= kQuietMs, "the device check did not end in time");
        // A sampler that saw no window, or only at the end, checked nothing.
        QVERIFY2(!samples.isEmpty() && samples.last().ms >= kDrawnAfterMs,
                 qPrintable(QStringLiteral("%1 samples of the window").arg(samples.size())));

        // What the screen showed, for a failure to be read.
        const auto printSamples = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                for (const Sample& s : samples)
                    qInfo("%s", qPrintable(sampleText(s)));
        });
        // A sample taken while the window moves may read its place before
        // the move and the screen after it: the dark check goes on once the
        // window is seen where the move put it, from the sample after that.
        int samplesSinceArrival = -1;
        for (const Sample& s : samples) {
            const bool afterMove = movedAt && s.ms > *movedAt;
            if (afterMove && (samplesSinceArrival >= 0 || s.x == movedLeft.value_or(-1)))
                ++samplesSinceArrival;
            const bool moving = afterMove && samplesSinceArrival < 1;
            QVERIFY2(s.y - s.frameTop >= 0 && s.x - s.frameLeft >= 0,
                     qPrintable(QStringLiteral("title bar off the screen ") + sampleText(s)));
            if (!afterMove)
                QVERIFY2(std::abs(s.x - kSavedLeft) <= kLeftSlack,
                         qPrintable(QStringLiteral("not at the saved left edge %1 ").arg(kSavedLeft) + sampleText(s)));
            if (s.ms >= kDrawnAfterMs && !moving)
                QVERIFY2(s.darkPermille < kDarkPermilleLimit, qPrintable(QStringLiteral("not drawn ") + sampleText(s)));
        }
        const Sample& last = samples.last();
        const int expectedLeft = movedLeft.value_or(kSavedLeft);
        // Once start-up is over the window stands where the user left it, or at the saved edge.
        QVERIFY2(last.x == expectedLeft,
                 qPrintable(QStringLiteral("left edge %1 expected, ").arg(expectedLeft) + sampleText(last)));
        // Its top is back at the design top it had before the user's move: start-up
        // puts the content area there, below a title bar on the screen.
        if (movedAt) {
            const auto beforeMove = std::find_if(samples.crbegin(), samples.crend(),
                                                 [&](const Sample& s) { return s.ms <= *movedAt; });
            QVERIFY2(beforeMove != samples.crend(), "no sample before the user's move");
            QVERIFY2(last.y == beforeMove->y,
                     qPrintable(QStringLiteral("top %1 expected, as before the move, ").arg(beforeMove->y) + sampleText(last)));
        }

        if (windowId.isEmpty())
            windowId = program.findMainWindow();
        const QString quit = program.quitWithCtrlQ(windowId);
        QVERIFY2(quit.isEmpty(), qPrintable(quit));
        QCOMPARE(SettingsFile::value(settingsFile(), QStringLiteral("winLEFT")), QString::number(expectedLeft));
    }
};

QTEST_GUILESS_MAIN(StartupDisplayTest)
#include "tst_startupdisplay.moc"
