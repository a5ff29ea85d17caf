// What the user does while the built q9utility starts, and the start-up the
// Q9 on the saved port gets all the same: Ctrl+Q or the close box end the
// program normally (at the latest when start-up ends) and leave a sane
// settings file; "Test Communications" and "Refresh Port List" pressed
// while the program waits for its window's frame or while it checks the Q9
// change nothing of that check and open no window before it ends, and the
// saved port keeps its settings. The test runs on a virtual X server of its
// own under the stand-in window manager that names itself and never frames
// a window (so that start-up waits for a frame its whole limit), or under
// the window manager Q9_TEST_WINDOW_MANAGER names ("openbox").

#include "RawPty.h"
#include "SettingsFile.h"
#include "ShippedProgram.h"
#include "XDisplay.h"

#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace ShippedProgram;

namespace {

const int kSavedLeft = 200;
// The content area's design height below the menu bar, which the settings
// leave as it is here.
const int kDesignHeight = 580;
// The port page's buttons, by their design place in the content area.
const QRect kRefreshPortButton(296, 125, 160, 25);
const QRect kTestCommunicationsButton(296, 173, 160, 25);
// Within the wait for the frame (it lasts 2 s under a window manager that
// frames nothing), and within the device check that follows.
const int kInTheFrameWaitMs = 500;
const int kInTheDeviceCheckMs = 4000;
// The device check is over once the line has been quiet this long: its
// longest pause between two probes is about 1.5 s.
const int kQuietMs = 4000;
const int kRunLimitMs = 90000;
// How much later than without the click start-up may end on a busy machine.
const int kEndSlackMs = 1500;

enum class Act { Nothing, TestCommunications, RefreshPortList, CtrlQ, CloseBox };

}

Q_DECLARE_METATYPE(Act)

namespace {

// What the saved port heard in one start.
struct Heard {
    QByteArray bytes;
    qint64 lastAtMs = -1;   // from the window's appearance
};

}

class StartupActionsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<XDisplay::VirtualDisplay> m_display;
    QString m_listedPort;
    std::optional<Heard> m_unhindered;

    QString settingsFile() const { return m_home.filePath(QStringLiteral("config/.Q9UtilPrefs")); }

    // Starts the program with a silent Q9 on the saved typed port, does act
    // afterMs after its main window appeared, and follows the line until
    // start-up is over; then ends the program with Ctrl+Q unless act did.
    // Every window of the program seen before the line went quiet, other
    // than the main one, goes to otherWindows.
    void start(Act act, int afterMs, Heard& heard, QStringList& otherWindows, QString& ending)
    {
        RawPty line;
        QVERIFY(line.ok());
        QVERIFY(writeTypedPortSettings(settingsFile(), m_listedPort, line.slavePath(), kSavedLeft));
        Program program(m_home.path());
        QVERIFY2(program.running(), qPrintable(program.errorString()));
        const QString windowId = program.findMainWindow();
        QVERIFY2(!windowId.isEmpty(), "the main window did not appear");
        QElapsedTimer sinceShown;
        sinceShown.start();

        bool acted = act == Act::Nothing;
        QElapsedTimer quiet;
        quiet.start();
        while (sinceShown.elapsed() < kRunLimitMs && program.running()) {
            if (const QByteArray got = line.receive(20); !got.isEmpty()) {
                heard.bytes += got;
                heard.lastAtMs = sinceShown.elapsed();
                quiet.restart();
            }
            if (!acted && sinceShown.elapsed() >= afterMs) {
                acted = true;
                QString failed = perform(act, windowId);
                QVERIFY2(failed.isEmpty(), qPrintable(failed));
                if (act == Act::CtrlQ || act == Act::CloseBox) {
                    ending = program.endedNormally(kRunLimitMs, QStringLiteral("the user's quit"));
                    return;
                }
            }
            if (acted && !heard.bytes.isEmpty() && quiet.elapsed() >= kQuietMs)
                break;
            for (const QString& other : programWindows(program))
                if (other != windowId && !otherWindows.contains(other))
                    otherWindows << other;
        }
        QVERIFY2(program.running(), "the program ended during start-up");
        QVERIFY2(quiet.elapsed() >= kQuietMs, "the device check did not end in time");
        ending = program.quitWithCtrlQ(windowId);
    }

    static QString perform(Act act, const QString& windowId)
    {
        switch (act) {
        case Act::Nothing:
            return QString();
        case Act::TestCommunications:
            return click(windowId, kTestCommunicationsButton);
        case Act::RefreshPortList:
            return click(windowId, kRefreshPortButton);
        case Act::CtrlQ:
            return runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), windowId})
                           && runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")})
                       ? QString()
                       : QStringLiteral("xdotool could not give the window Ctrl+Q");
        case Act::CloseBox:
            return runTool(QStringLiteral(CLOSE_BOX_PROGRAM), {windowId})
                       ? QString()
                       : QStringLiteral("the close box's message did not reach the window");
        }
        return QString();
    }

    // A click on a button of the port page, which is in front during start-up.
    static QString click(const QString& windowId, const QRect& button)
    {
        ScreenGeometry window;
        if (!readGeometry(windowId, window) || window.height <= kDesignHeight)
            return QStringLiteral("the main window could not be measured");
        const QPoint at = button.center() + QPoint(0, window.height - kDesignHeight);
        if (!runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), windowId,
                                                 QString::number(at.x()), QString::number(at.y()),
                                                 QStringLiteral("click"), QStringLiteral("1")}))
            return QStringLiteral("xdotool could not click the window");
        return QString();
    }

    static QStringList programWindows(const Program& program)
    {
        const std::optional<QString> found = runTool(
            QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), program.pid(), QStringLiteral("--name"), QStringLiteral(".")});
        return found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    void checkSavedPortKept()
    {
        QCOMPARE(SettingsFile::value(settingsFile(), QStringLiteral("PortCheck")), QStringLiteral("true"));
        QCOMPARE(SettingsFile::value(settingsFile(), QStringLiteral("Port")), QStringLiteral("0"));
        QCOMPARE(SettingsFile::value(settingsFile(), QStringLiteral("PortName")), m_listedPort);
    }

private slots:
    void initTestCase()
    {
        const QList<QSerialPortInfo> listed = QSerialPortInfo::availablePorts();
        if (listed.isEmpty())
            QSKIP("this machine lists no serial port, so a typed port is never opened at start-up");
        // The saved row is the first: the port menu lists the ports in this order.
        m_listedPort = listed.first().portName();

        QString windowManager = qEnvironmentVariable("Q9_TEST_WINDOW_MANAGER");
        QStringList arguments;
        if (windowManager.isEmpty()) {
            windowManager = QStringLiteral(Q9_LATE_FRAME_WM);
            arguments = {QStringLiteral("--never")};
        }
        for (const QString tool : {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), windowManager})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(tool + QStringLiteral(" is not installed")));
        m_display = std::make_unique<XDisplay::VirtualDisplay>(1280, 1024, windowManager, arguments);
        QVERIFY2(m_display->error().isEmpty(), qPrintable(m_display->error()));
        qputenv("DISPLAY", m_display->name().toLatin1());
        QVERIFY(m_home.isValid());

        // What start-up sends to a silent Q9 when the user does nothing.
        Heard heard;
        QStringList others;
        QString ending;
        start(Act::Nothing, 0, heard, others, ending);
        QVERIFY2(ending.isEmpty(), qPrintable(ending));
        QVERIFY2(!heard.bytes.isEmpty(), "the start-up's device check did not reach the saved port");
        QCOMPARE(others, QStringList());
        checkSavedPortKept();
        m_unhindered = heard;
    }

    void cleanupTestCase() { m_display.reset(); }

    void clickDuringStartUpLeavesItsCheckAsItIs_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("Test Communications in the frame wait") << Act::TestCommunications << kInTheFrameWaitMs;
        QTest::newRow("Refresh Port List in the frame wait") << Act::RefreshPortList << kInTheFrameWaitMs;
        QTest::newRow("Test Communications in the device check") << Act::TestCommunications << kInTheDeviceCheckMs;
        QTest::newRow("Refresh Port List in the device check") << Act::RefreshPortList << kInTheDeviceCheckMs;
    }

    void clickDuringStartUpLeavesItsCheckAsItIs()
    {
        QFETCH(Act, act);
        QFETCH(int, afterMs);
        QVERIFY(m_unhindered);
        Heard heard;
        QStringList others;
        QString ending;
        start(act, afterMs, heard, others, ending);
        QVERIFY2(ending.isEmpty(), qPrintable(ending));
        QCOMPARE(heard.bytes, m_unhindered->bytes);
        QVERIFY2(heard.lastAtMs <= m_unhindered->lastAtMs + kEndSlackMs,
                 qPrintable(QStringLiteral("start-up's last byte at %1 ms, %2 ms without the click")
                                .arg(heard.lastAtMs).arg(m_unhindered->lastAtMs)));
        QCOMPARE(others, QStringList());
        checkSavedPortKept();
    }

    void quitDuringTheFrameWaitEndsNormally_data()
    {
        QTest::addColumn<Act>("act");
        QTest::newRow("Ctrl+Q") << Act::CtrlQ;
        QTest::newRow("the close box") << Act::CloseBox;
    }

    void quitDuringTheFrameWaitEndsNormally()
    {
        QFETCH(Act, act);
        Heard heard;
        QStringList others;
        QString ending;
        start(act, kInTheFrameWaitMs, heard, others, ending);
        QVERIFY2(ending.isEmpty(), qPrintable(ending));
        // Written whole once start-up has ended, or not at all.
        const SettingsFile::Pairs written = SettingsFile::read(settingsFile());
        if (written.size() > 5) {
            checkSavedPortKept();
            QCOMPARE(SettingsFile::value(settingsFile(), QStringLiteral("winLEFT")), QString::number(kSavedLeft));
            QCOMPARE(SettingsFile::value(settingsFile(), QStringLiteral("Macro15Command")), QString());
        } else {
            QCOMPARE(SettingsFile::value(settingsFile(), QStringLiteral("PortCheck")), QStringLiteral("true"));
        }
    }
};

QTEST_GUILESS_MAIN(StartupActionsTest)
#include "tst_startupactions.moc"
