// The device link against the simulated Q9 on a real pseudo-terminal: what
// goes out on the wire at which rate, what the user reads in the status log
// and what the rest of the program finds in Globals.

#include "TestStartup.h"
#include "Q9Simulator.h"

#include "app/Globals.h"
#include "device/RadioState.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>

using q9sim::Fault;
using q9sim::Item;
using q9sim::Mode;
using q9sim::Q9Simulator;

namespace {

// The link's waits run this many times faster than on a real line. The
// simulator answers within a millisecond or two, far inside the scaled
// second an answer may take.
constexpr double kSpeedup = 10;
// For tests that spend their time waiting on silence.
constexpr double kSilenceSpeedup = 25;

const QString kNotRead = "--";
const QString kAbsent = "N/A";
const QString kUnreported = "??.??";

// What the simulated device reports unless a test says otherwise.
const QStringList kDeviceTexts = {"01.36", "01.05", "01.12", "01.07", "01.03", "01.01", "01.00"};
const QList<double> kDeviceNumbers = {136, 105, 112, 107, 103, 101, 100};

const QByteArray kAllQueries = "#RVM;#RVS;#RVF00;#RVF01;#RVF02;#RVF03;#RVF04;";

QByteArray times(const QByteArray& bytes, int count)
{
    return bytes.repeated(count);
}

QString failureLine(const QString& command)
{
    return "Failed to get proper response to " + command + " command";
}

QStringList itemTexts()
{
    return {Globals::m_strMcuVersion,   Globals::m_strSVGAVersion,  Globals::m_strFPGA0Version,
            Globals::m_strFPGA1Version, Globals::m_strFPGA2Version, Globals::m_strFPGA3Version,
            Globals::m_strFPGA4Version};
}

QList<double> itemNumbers()
{
    return {Globals::m_dwMcuVersion,   Globals::m_dwSVGAVersion,  Globals::m_dwFPGA0Version,
            Globals::m_dwFPGA1Version, Globals::m_dwFPGA2Version, Globals::m_dwFPGA3Version,
            Globals::m_dwFPGA4Version};
}

QStringList replaced(QStringList list, qsizetype at, const QString& value)
{
    list[at] = value;
    return list;
}

QList<double> replaced(QList<double> list, qsizetype at, double value)
{
    list[at] = value;
    return list;
}

QStringList sixAbsentAfter(const QString& mcu)
{
    return QStringList{mcu} + QStringList(6, kAbsent);
}

// Seconds of the link's own clock since ticks were noted.
double programSecondsSince(qint64 ticks)
{
    return double(Clock::Ticks() - ticks) / 60.0;
}

// How a row sets up the device and what the program knew before.
struct Device {
    struct Rule {
        QByteArray command;
        Fault fault;
        int times;
        int skip;
    };
    QList<QPair<Item, int>> revisions;
    QList<QPair<Item, QByteArray>> revisionTexts;
    bool svgaPresent = true;
    QList<Rule> faults;
    double keptMcu = 0;
    bool keptSvgaInstalled = false;

    Device& revision(Item item, int hundredths)
    {
        revisions.append({item, hundredths});
        return *this;
    }
    Device& revisionText(Item item, const QByteArray& data)
    {
        revisionTexts.append({item, data});
        return *this;
    }
    Device& withoutSvga()
    {
        svgaPresent = false;
        return *this;
    }
    Device& fault(const QByteArray& command, const Fault& f, int count = -1, int skip = 0)
    {
        faults.append({command, f, count, skip});
        return *this;
    }
    Device& kept(double mcu, bool svgaInstalled)
    {
        keptMcu = mcu;
        keptSvgaInstalled = svgaInstalled;
        return *this;
    }

    void applyTo(Q9Simulator& sim) const
    {
        for (const auto& [item, hundredths] : revisions)
            sim.setRevision(item, hundredths);
        for (const auto& [item, data] : revisionTexts)
            sim.setRevisionText(item, data);
        sim.setSvgaPresent(svgaPresent);
        for (const Rule& rule : faults)
            sim.injectFault(rule.command, rule.fault, rule.times, rule.skip);
        Globals::m_dwMcuVersion = keptMcu;
        Globals::m_SVGAinstalled = keptSvgaInstalled;
    }
};

enum class Setup { Silent, BootLoader, FirstReadUnanswered };

// Calls back at every pass of the event loop for as long as it lives: a timer
// of no interval fires once in every pass. The link lets the loop run only
// where it means to, so the callback sees the exchange at those points only.
class EventPasses {
public:
    explicit EventPasses(std::function<void()> onPass = [] {})
        : m_onPass(std::move(onPass))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_count;
            m_onPass();
        });
        m_timer.start(0);
    }
    int count() const { return m_count; }

private:
    std::function<void()> m_onPass;
    QTimer m_timer;
    int m_count = 0;
};

}

Q_DECLARE_METATYPE(Device)
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(Setup)

class TestRadioState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Finding the device.
    void deviceIsFoundAtItsRate_data();
    void deviceIsFoundAtItsRate();
    void firmwareStateFromTheProbeAnswer_data();
    void firmwareStateFromTheProbeAnswer();
    void bootLoaderIsLookedForAt38400Only();
    void silentBootLoaderProbeLeavesTheStateUnknownAt38400();
    void silentPortIsProbedOnceAtEveryRate();
    void senseBaudRateMakesAtLeastOnePass_data();
    void senseBaudRateMakesAtLeastOnePass();

    // Refresh and its retries.
    void refreshWithoutRetriesNeverPauses_data();
    void refreshWithoutRetriesNeverPauses();
    void bootLoaderIsReadOnceThenLeftAlone_data();
    void bootLoaderIsReadOnceThenLeftAlone();
    void refreshTriesAgainUpToItsCount_data();
    void refreshTriesAgainUpToItsCount();
    void failedSenseLeavesNoNumberOfAnEarlierRead();

    // Reading the revisions.
    void revisionsRead_data();
    void revisionsRead();

    // One command exchange.
    void commandExchange_data();
    void commandExchange();
    void refusedSendsArePausedNotTimedOut();
    void onlyThePausesBetweenSendsLetEventsRun();
    void staleBytesAreNeverTakenForAnAnswer_data();
    void staleBytesAreNeverTakenForAnAnswer();
    void nothingIsSentOutsideTheMainFirmware_data();
    void nothingIsSentOutsideTheMainFirmware();
    void verboseModeTracesEverySendAndAnswer();

    // The adapter pulled out.
    void unplugDuringAQueryFailsLikeSilence();

private:
    SerialPort* serial() const { return Window1::instance()->Serial1; }
    // The status log's lines without their time stamps.
    QStringList logLines() const;
    // What reached the device, one "rate bytes" entry per run at one rate.
    QStringList wire() const;
    // Waits, without letting the event loop run, until the program's port
    // has the bytes the device sent; false when they never came.
    bool waitUntilOnThePort(const QByteArray& bytes) const;

    std::unique_ptr<Q9Simulator> m_sim;
};

void TestRadioState::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    Window1::instance();
}

void TestRadioState::init()
{
    Clock::setSpeedupForTests(kSpeedup);
    Globals::m_FirmwareStatus = "Unknown";
    Globals::m_dwBaudRate = 0;
    Globals::m_dwMcuVersion = 0;
    Globals::m_SVGAinstalled = false;
    Globals::m_Verbose = false;
    RadioState::strResult.clear();
    RadioState::strVersionResult.clear();
    RadioState::dwVersionResult = 0;
    Window1::instance()->StatusField->clear();

    // A new device, as if just plugged in, for every test.
    m_sim = std::make_unique<Q9Simulator>();
    QVERIFY(m_sim->start());
    serial()->close();
    serial()->assignName(m_sim->slavePath());
    QVERIFY(serial()->open());
}

void TestRadioState::cleanup()
{
    serial()->close();
    m_sim.reset();
    Clock::setSpeedupForTests(1);
}

QStringList TestRadioState::logLines() const
{
    QStringList lines;
    const QStringList raw = Window1::instance()->StatusField->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : raw)
        lines.append(line.mid(9));
    return lines;
}

QStringList TestRadioState::wire() const
{
    QStringList runs;
    for (const Q9Simulator::Received& run : m_sim->received())
        runs.append(QString::number(run.rate) + " " + QString::fromLatin1(run.bytes));
    return runs;
}

bool TestRadioState::waitUntilOnThePort(const QByteArray& bytes) const
{
    QElapsedTimer realTime;
    realTime.start();
    while (!serial()->lookAhead().endsWith(bytes)) {
        if (realTime.elapsed() > 5000)
            return false;
        QThread::msleep(1);
    }
    return true;
}

// ---- Finding the device ----

void TestRadioState::deviceIsFoundAtItsRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QStringList>("onTheWire");
    // Only at 38400 does the boot-loader probe "=" follow the rate probe.
    QTest::newRow("38400") << 38400 << QStringList{"38400 ;==" + kAllQueries};
    QTest::newRow("19200") << 19200 << QStringList{"38400 ;=", "19200 ;=" + kAllQueries};
    QTest::newRow("9600") << 9600 << QStringList{"38400 ;=", "19200 ;=", "9600 ;=" + kAllQueries};
    QTest::newRow("4800") << 4800
                          << QStringList{"38400 ;=", "19200 ;=", "9600 ;=", "4800 ;=" + kAllQueries};
}

void TestRadioState::deviceIsFoundAtItsRate()
{
    QFETCH(int, rate);
    QFETCH(QStringList, onTheWire);
    m_sim->setRate(rate);

    QVERIFY(RadioState::Refresh(0));

    QCOMPARE(wire(), onTheWire);
    QCOMPARE(Globals::m_FirmwareStatus, QString("Main"));
    QCOMPARE(Globals::m_dwBaudRate, double(rate));
    QCOMPARE(itemTexts(), kDeviceTexts);
    QCOMPARE(itemNumbers(), kDeviceNumbers);
    QVERIFY(Globals::m_SVGAinstalled);
    // The rate found stays set for every later exchange.
    QCOMPARE(serial()->baudRate(), rate);
    QCOMPARE(logLines(), QStringList());
}

void TestRadioState::firmwareStateFromTheProbeAnswer_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("deviceRate");
    QTest::addColumn<QByteArray>("probeAnswer");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("onTheWire");

    const QStringList at38400 = {"38400 ;=="};
    QTest::newRow("boot loader says q9") << Mode::BootLoader << 38400 << QByteArray("q9") << "BootLoader" << at38400;
    QTest::newRow("main firmware says Q9") << Mode::MainFirmware << 38400 << QByteArray("Q9") << "Main" << at38400;
    QTest::newRow("upper-case Q9 from a boot loader") << Mode::BootLoader << 38400 << QByteArray("Q9") << "Main"
                                                      << at38400;
    QTest::newRow("q9 with a character before") << Mode::BootLoader << 38400 << QByteArray("xq9") << "Main"
                                                << at38400;
    QTest::newRow("q9 with a character after") << Mode::BootLoader << 38400 << QByteArray("q9x") << "Main"
                                               << at38400;
    // The boot loader of a device whose main firmware runs at 9600 still
    // answers at 38400, before the lower rates are tried.
    QTest::newRow("boot loader of a 9600 device") << Mode::BootLoader << 9600 << QByteArray("q9") << "BootLoader"
                                                  << at38400;
    QTest::newRow("lower-case q9 answers the rate probe at 9600")
        << Mode::MainFirmware << 9600 << QByteArray("q9") << "Main"
        << QStringList{"38400 ;=", "19200 ;=", "9600 ;="};
}

void TestRadioState::firmwareStateFromTheProbeAnswer()
{
    QFETCH(Mode, mode);
    QFETCH(int, deviceRate);
    QFETCH(QByteArray, probeAnswer);
    QFETCH(QString, state);
    QFETCH(QStringList, onTheWire);
    m_sim->setRate(deviceRate);
    m_sim->setMode(mode);
    m_sim->setProbeAnswer(mode, probeAnswer);

    QVERIFY(RadioState::SenseStatus(1));

    QCOMPARE(Globals::m_FirmwareStatus, state);
    QCOMPARE(Globals::m_dwBaudRate, mode == Mode::BootLoader ? 38400.0 : double(deviceRate));
    QCOMPARE(wire(), onTheWire);
}

void TestRadioState::bootLoaderIsLookedForAt38400Only()
{
    m_sim->setBootLoaderRate(19200);
    m_sim->setMode(Mode::BootLoader);

    QVERIFY(RadioState::SenseStatus(1));

    QCOMPARE(Globals::m_FirmwareStatus, QString("Main"));
    QCOMPARE(Globals::m_dwBaudRate, 19200.0);
    QCOMPARE(wire(), (QStringList{"38400 ;=", "19200 ;="}));
}

void TestRadioState::silentBootLoaderProbeLeavesTheStateUnknownAt38400()
{
    // The rate probe's "=" is answered, the boot-loader probe's is not.
    m_sim->injectFault("=", Fault::silent(), 1, 1);
    Globals::m_strMcuVersion = "01.36";

    QVERIFY(!RadioState::SenseStatus(1));

    QCOMPARE(Globals::m_FirmwareStatus, QString("Unknown"));
    QCOMPARE(Globals::m_dwBaudRate, 38400.0);
    QCOMPARE(Globals::m_strMcuVersion, kNotRead);
    QCOMPARE(wire(), QStringList{"38400 ;=="});
}

void TestRadioState::silentPortIsProbedOnceAtEveryRate()
{
    m_sim->setSilent(true);
    const qint64 start = Clock::Ticks();

    QVERIFY(!RadioState::Refresh(0));

    // Four probes of just over a second each, and the pause after the pass.
    const double seconds = programSecondsSince(start);
    QVERIFY2(seconds > 4.03 && seconds < 6.0, qPrintable(QString::number(seconds)));
    QCOMPARE(wire(), (QStringList{"38400 ;=", "19200 ;=", "9600 ;=", "4800 ;="}));
    QCOMPARE(Globals::m_FirmwareStatus, QString("Unknown"));
    QCOMPARE(Globals::m_dwBaudRate, 0.0);
    // The MCU was not read, so nothing is known behind it either.
    QCOMPARE(itemTexts(), QStringList(7, kNotRead));
    QCOMPARE(logLines(), QStringList());
}

void TestRadioState::senseBaudRateMakesAtLeastOnePass_data()
{
    QTest::addColumn<qint64>("passes");
    QTest::addColumn<int>("probesPerRate");
    QTest::newRow("one pass") << qint64(1) << 1;
    QTest::newRow("two passes") << qint64(2) << 2;
    // No count of passes may leave the loop without end.
    QTest::newRow("zero passes: one") << qint64(0) << 1;
    QTest::newRow("negative passes: one") << qint64(-1) << 1;
}

void TestRadioState::senseBaudRateMakesAtLeastOnePass()
{
    QFETCH(qint64, passes);
    QFETCH(int, probesPerRate);
    Clock::setSpeedupForTests(kSilenceSpeedup);
    m_sim->setSilent(true);
    Globals::m_dwBaudRate = 38400;

    QCOMPARE(RadioState::SenseBaudRate(passes), 0.0);

    QCOMPARE(Globals::m_dwBaudRate, 0.0);
    for (int rate : {38400, 19200, 9600, 4800})
        QCOMPARE(int(m_sim->receivedAt(rate).count(";=")), probesPerRate);
}

// ---- Refresh and its retries ----

void TestRadioState::refreshWithoutRetriesNeverPauses_data()
{
    QTest::addColumn<bool>("mcuRefused");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("queries");
    QTest::addColumn<double>("mostSeconds");

    // Each bound is the least time the attempt would take with the retry's
    // 500 ms pause in it; the exchanges themselves take a few milliseconds.
    QTest::newRow("read succeeds") << false << true << kAllQueries << 0.5;
    // Six refusals come at once but are 250 ms apart.
    QTest::newRow("read fails") << true << false << times("#RVM;", 6) << 5 * 0.25 + 0.5;
}

void TestRadioState::refreshWithoutRetriesNeverPauses()
{
    QFETCH(bool, mcuRefused);
    QFETCH(bool, result);
    QFETCH(QByteArray, queries);
    QFETCH(double, mostSeconds);
    // At the real pace, so that the pause stands out from what a busy
    // machine adds.
    Clock::setSpeedupForTests(1);
    if (mcuRefused)
        m_sim->injectFault("#RVM;", Fault::refuse());
    const qint64 start = Clock::Ticks();

    QCOMPARE(RadioState::Refresh(0), result);

    const double seconds = programSecondsSince(start);
    QVERIFY2(seconds < mostSeconds, qPrintable(QString("%1 s, less than %2 s").arg(seconds).arg(mostSeconds)));
    // One sense and one reading.
    QCOMPARE(wire(), QStringList{"38400 ;==" + queries});
}

void TestRadioState::bootLoaderIsReadOnceThenLeftAlone_data()
{
    QTest::addColumn<double>("keptMcu");
    QTest::newRow("MCU never read") << 0.0;
    // A number from before, as after a load that left the device in its
    // boot loader: it must not have the SVGA and the FPGAs asked.
    QTest::newRow("MCU 01.36 kept from an earlier read") << 136.0;
}

void TestRadioState::bootLoaderIsReadOnceThenLeftAlone()
{
    QFETCH(double, keptMcu);
    // Only the probes get answers here; the queries meet silence.
    Clock::setSpeedupForTests(kSilenceSpeedup);
    m_sim->setMode(Mode::BootLoader);
    Globals::m_dwMcuVersion = keptMcu;

    QVERIFY(!RadioState::Refresh(1));

    // The first sense is taken for the main firmware and read as far as the
    // MCU; the retry keeps the boot loader and reads nothing.
    QCOMPARE(wire(), QStringList{"38400 ;==" + times("#RVM;", 6) + ";=="});
    QCOMPARE(logLines(), QStringList{failureLine("#RVM;")});
    QCOMPARE(Globals::m_FirmwareStatus, QString("BootLoader"));
    QCOMPARE(Globals::m_dwBaudRate, 38400.0);
    QCOMPARE(Globals::m_dwMcuVersion, 0.0);
    // Nothing was read after the retry's sense: not even the items that a
    // low MCU number would mark absent.
    QCOMPARE(itemTexts(), QStringList(7, kNotRead));
}

void TestRadioState::refreshTriesAgainUpToItsCount_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("senses");
    QTest::addColumn<double>("leastSeconds");

    // A silent sense takes four probes of a second and a 30 ms pause.
    const double silentSense = 4.03;
    // A query that meets silence: six sends of a second, five pauses of 250 ms.
    const double unansweredQuery = 7.25;
    const double retryPause = 0.5;
    for (qint64 count : {0, 1, 10}) {
        QTest::addRow("silent port, count %lld", count)
            << Setup::Silent << count << false << int(1 + count)
            << (1 + count) * silentSense + count * retryPause;
        QTest::addRow("boot loader, count %lld", count)
            << Setup::BootLoader << count << false << int(1 + count) << unansweredQuery + count * retryPause;
    }
    QTest::newRow("read fails at first, count 10: one retry suffices")
        << Setup::FirstReadUnanswered << qint64(10) << true << 2 << unansweredQuery + retryPause;
    QTest::newRow("read fails at first, count 0: no retry")
        << Setup::FirstReadUnanswered << qint64(0) << false << 1 << unansweredQuery;
    QTest::newRow("negative count: one attempt") << Setup::Silent << qint64(-3) << false << 1 << silentSense;
}

void TestRadioState::refreshTriesAgainUpToItsCount()
{
    QFETCH(Setup, setup);
    QFETCH(qint64, count);
    QFETCH(bool, result);
    QFETCH(int, senses);
    QFETCH(double, leastSeconds);
    Clock::setSpeedupForTests(kSilenceSpeedup);
    switch (setup) {
    case Setup::Silent:
        m_sim->setSilent(true);
        break;
    case Setup::BootLoader:
        m_sim->setMode(Mode::BootLoader);
        break;
    case Setup::FirstReadUnanswered:
        m_sim->setRevision(Item::Mcu, 109);
        m_sim->injectFault("#RVM;", Fault::silent(), 6);
        break;
    }
    const qint64 start = Clock::Ticks();

    QCOMPARE(RadioState::Refresh(count), result);

    // Every sense begins with the rate probe at 38400.
    QCOMPARE(int(m_sim->receivedAt(38400).count(";=")), senses);
    // The waits and pauses set the least time; a busy machine may add to it.
    const double seconds = programSecondsSince(start);
    QVERIFY2(seconds > leastSeconds, qPrintable(QString("%1 s, at least %2 s").arg(seconds).arg(leastSeconds)));
    // A retry of a boot loader never reads, so its failure is logged once.
    if (setup != Setup::Silent)
        QCOMPARE(logLines(), QStringList{failureLine("#RVM;")});
    if (result)
        QCOMPARE(Globals::m_strMcuVersion, QString("01.09"));
}

void TestRadioState::failedSenseLeavesNoNumberOfAnEarlierRead()
{
    QVERIFY(RadioState::Refresh(0));
    QCOMPARE(itemNumbers(), kDeviceNumbers);
    QVERIFY(Globals::m_SVGAinstalled);

    m_sim->setSilent(true);
    m_sim->clearReceived();
    QVERIFY(!RadioState::Refresh(0));

    QCOMPARE(Globals::m_FirmwareStatus, QString("Unknown"));
    QCOMPARE(Globals::m_dwBaudRate, 0.0);
    QCOMPARE(itemNumbers(), QList<double>(7, 0));
    QCOMPARE(itemTexts(), QStringList(7, kNotRead));
    // Only a reading that gets an answer about the SVGA changes the flag.
    QVERIFY(Globals::m_SVGAinstalled);
    // Without a device no query goes out and no failure is logged.
    QCOMPARE(wire(), (QStringList{"38400 ;=", "19200 ;=", "9600 ;=", "4800 ;="}));
    QCOMPARE(logLines(), QStringList());
}

// ---- Reading the revisions ----

void TestRadioState::revisionsRead_data()
{
    QTest::addColumn<Device>("device");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<double>>("numbers");
    QTest::addColumn<bool>("svgaInstalled");
    QTest::addColumn<QByteArray>("queries");
    QTest::addColumn<QStringList>("failures");

    const QStringList none;
    const QByteArray fpgaQueries = "#RVF00;#RVF01;#RVF02;#RVF03;#RVF04;";

    QTest::newRow("every item read") << Device() << true << kDeviceTexts << kDeviceNumbers << true << kAllQueries
                                     << none;
    QTest::newRow("MCU 01.09: nothing behind it is asked")
        << Device().revision(Item::Mcu, 109) << true << sixAbsentAfter("01.09")
        << QList<double>{109, 0, 0, 0, 0, 0, 0} << false << QByteArray("#RVM;") << none;
    QTest::newRow("MCU 01.10: the SVGA is asked")
        << Device().revision(Item::Mcu, 110) << true << replaced(kDeviceTexts, 0, "01.10")
        << replaced(kDeviceNumbers, 0, 110) << true << kAllQueries << none;
    QTest::newRow("MCU 99.99: absent, but the SVGA is asked")
        << Device().revision(Item::Mcu, 9999) << true << replaced(kDeviceTexts, 0, kAbsent)
        << replaced(kDeviceNumbers, 0, 9999) << true << kAllQueries << none;
    QTest::newRow("SVGA 99.99: not installed, no FPGA query")
        << Device().withoutSvga().kept(0, true) << true << sixAbsentAfter("01.36")
        << QList<double>{136, 9999, 0, 0, 0, 0, 0} << false << QByteArray("#RVM;#RVS;") << none;
    QTest::newRow("SVGA 00.00: installed, revision not reported")
        << Device().revision(Item::Svga, 0) << true << replaced(kDeviceTexts, 1, kUnreported)
        << replaced(kDeviceNumbers, 1, 0) << true << kAllQueries << none;
    QTest::newRow("FPGA 00.00 and 99.99: absent")
        << Device().revision(Item::Fpga1, 0).revision(Item::Fpga3, 9999) << true
        << replaced(replaced(kDeviceTexts, 3, kAbsent), 5, kAbsent)
        << replaced(replaced(kDeviceNumbers, 3, 0), 5, 9999) << true << kAllQueries << none;

    // Proper answers whose data are not five characters long.
    QTest::newRow("MCU data 1.36 with a blank: absent, the SVGA is asked")
        << Device().revisionText(Item::Mcu, "1.36 ") << true << replaced(kDeviceTexts, 0, kAbsent)
        << replaced(kDeviceNumbers, 0, 9999) << true << kAllQueries << none;
    QTest::newRow("MCU answer of ten characters that never ends")
        << Device().fault("#RVM;", Fault::garbage("#RVM01.367")) << true << replaced(kDeviceTexts, 0, kAbsent)
        << replaced(kDeviceNumbers, 0, 9999) << true << kAllQueries << none;
    QTest::newRow("SVGA data 1.05 with a blank: no SVGA")
        << Device().revisionText(Item::Svga, "1.05 ").kept(0, true) << true << sixAbsentAfter("01.36")
        << QList<double>{136, 9999, 0, 0, 0, 0, 0} << false << QByteArray("#RVM;#RVS;") << none;
    QTest::newRow("FPGA 2 data 1.03 with a blank: absent")
        << Device().revisionText(Item::Fpga2, "1.03 ") << true << replaced(kDeviceTexts, 4, kAbsent)
        << replaced(kDeviceNumbers, 4, 9999) << true << kAllQueries << none;

    // Queries that get no proper answer.
    // Without the MCU's answer the reading ends: a number kept from before
    // neither has the others asked nor outlives the reading.
    QTest::newRow("MCU refused, nothing kept: the rest is not asked")
        << Device().fault("#RVM;", Fault::refuse()) << false << QStringList(7, kNotRead) << QList<double>(7, 0)
        << false << times("#RVM;", 6) << QStringList{failureLine("#RVM;")};
    QTest::newRow("MCU refused, 01.36 kept: the rest is not asked")
        << Device().fault("#RVM;", Fault::refuse()).kept(136, true) << false << QStringList(7, kNotRead)
        << QList<double>(7, 0) << true << times("#RVM;", 6) << QStringList{failureLine("#RVM;")};
    QTest::newRow("MCU never answers, 01.36 kept: the rest is not asked")
        << Device().fault("#RVM;", Fault::silent()).kept(136, true) << false << QStringList(7, kNotRead)
        << QList<double>(7, 0) << true << times("#RVM;", 6) << QStringList{failureLine("#RVM;")};
    QTest::newRow("SVGA refused: installed flag kept, the FPGAs are asked")
        << Device().fault("#RVS;", Fault::refuse()).kept(0, true) << true << replaced(kDeviceTexts, 1, kNotRead)
        << replaced(kDeviceNumbers, 1, 0) << true << "#RVM;" + times("#RVS;", 6) + fpgaQueries
        << QStringList{failureLine("#RVS;")};
    QTest::newRow("FPGA 0 refused: the next FPGA is asked")
        << Device().fault("#RVF00;", Fault::refuse()) << true << replaced(kDeviceTexts, 2, kNotRead)
        << replaced(kDeviceNumbers, 2, 0) << true
        << "#RVM;#RVS;" + times("#RVF00;", 6) + "#RVF01;#RVF02;#RVF03;#RVF04;"
        << QStringList{failureLine("#RVF00;")};
    QTest::newRow("FPGA 4 refused: the result is false")
        << Device().fault("#RVF04;", Fault::refuse()) << false << replaced(kDeviceTexts, 6, kNotRead)
        << replaced(kDeviceNumbers, 6, 0) << true << QByteArray(kAllQueries).chopped(7) + times("#RVF04;", 6)
        << QStringList{failureLine("#RVF04;")};

    // Answers that come late.
    QTest::newRow("refused five times, answered on the sixth send")
        << Device().fault("#RVM;", Fault::refuse(), 5) << true << kDeviceTexts << kDeviceNumbers << true
        << times("#RVM;", 5) + kAllQueries << none;
    QTest::newRow("silent for one send") << Device().fault("#RVM;", Fault::silent(), 1) << true << kDeviceTexts
                                         << kDeviceNumbers << true << "#RVM;" + kAllQueries << none;
    QTest::newRow("truncated once") << Device().fault("#RVS;", Fault::truncated(6), 1) << true << kDeviceTexts
                                    << kDeviceNumbers << true << "#RVM;#RVS;" + QByteArray(kAllQueries).mid(5)
                                    << none;
}

void TestRadioState::revisionsRead()
{
    QFETCH(Device, device);
    QFETCH(bool, result);
    QFETCH(QStringList, texts);
    QFETCH(QList<double>, numbers);
    QFETCH(bool, svgaInstalled);
    QFETCH(QByteArray, queries);
    QFETCH(QStringList, failures);
    device.applyTo(*m_sim);

    QCOMPARE(RadioState::Refresh(0), result);

    QCOMPARE(wire(), QStringList{"38400 ;==" + queries});
    QCOMPARE(itemTexts(), texts);
    QCOMPARE(itemNumbers(), numbers);
    QCOMPARE(Globals::m_SVGAinstalled, svgaInstalled);
    QCOMPARE(Globals::m_FirmwareStatus, QString("Main"));
    // Verbose mode is off: only failures reach the log.
    QCOMPARE(logLines(), failures);
}

// ---- One command exchange ----

void TestRadioState::commandExchange_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("faultyAnswers");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("sends");

    QTest::newRow("echo, five characters and ;") << QByteArray("#RVM01.36;") << -1 << true << "01.36" << 1;
    QTest::newRow("the echo is counted, not compared") << QByteArray("XYZW01.36;") << -1 << true << "01.36" << 1;
    QTest::newRow("blank before the ;") << QByteArray("#RVM1.36 ;") << -1 << true << "1.36" << 1;
    QTest::newRow("ten characters without the ;") << QByteArray("#RVM01.367") << -1 << true << "01.367" << 1;
    QTest::newRow("refusal") << QByteArray("#;") << -1 << false << "#;" << 6;
    QTest::newRow("one character short") << QByteArray("#RVM1.36;") << -1 << false << "#RVM1.36;" << 6;
    QTest::newRow("one character long") << QByteArray("#RVM01.366;") << -1 << false << "#RVM01.366;" << 6;
    QTest::newRow("refused five times, then answered") << QByteArray("#;") << 5 << true << "01.36" << 6;
}

void TestRadioState::commandExchange()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, faultyAnswers);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    QFETCH(int, sends);
    QVERIFY(RadioState::SenseStatus(1));
    m_sim->clearReceived();
    m_sim->injectFault("#RVM;", Fault::garbage(answer), faultyAnswers);

    QCOMPARE(RadioState::SendReadCommand("#RVM;"), ok);

    QCOMPARE(RadioState::strResult, result);
    QCOMPARE(m_sim->receivedAt(38400), times("#RVM;", sends));
    QCOMPARE(logLines(), ok ? QStringList() : QStringList{failureLine("#RVM;")});
}

void TestRadioState::refusedSendsArePausedNotTimedOut()
{
    QVERIFY(RadioState::SenseStatus(1));
    m_sim->injectFault("#RVM;", Fault::refuse());
    const qint64 start = Clock::Ticks();

    QVERIFY(!RadioState::SendReadVersionCommand("#RVM;"));

    // Five pauses of 250 ms; a refusal ends its wait at once.
    const double seconds = programSecondsSince(start);
    QVERIFY2(seconds > 1.2 && seconds < 2.5, qPrintable(QString::number(seconds)));
    QCOMPARE(RadioState::strVersionResult, QString("99.99"));
    QCOMPARE(RadioState::dwVersionResult, 9999.0);
}

void TestRadioState::onlyThePausesBetweenSendsLetEventsRun()
{
    // A silent port: four probes, the pause after the failed pass, a reading
    // that sends nothing, the retry's pause and a second sense. Nothing of it
    // lets a window event run.
    {
        Clock::setSpeedupForTests(kSilenceSpeedup);
        m_sim->setSilent(true);
        EventPasses passes;
        QVERIFY(!RadioState::Refresh(1));
        QCOMPARE(passes.count(), 0);
        QCOMPARE(int(m_sim->receivedAt(38400).count(";=")), 2);
    }

    // A query refused six times. Where the loop ran, by the sends the device
    // has heard and the lines logged: a line lets one pass run, a pause
    // between sends more; the waits for an answer let none.
    Clock::setSpeedupForTests(kSpeedup);
    m_sim->setSilent(false);
    QVERIFY(RadioState::SenseStatus(1));
    m_sim->clearReceived();
    m_sim->injectFault("#RVM;", Fault::refuse());
    Globals::m_Verbose = true;
    QMap<QPair<int, int>, int> passesAt;
    EventPasses passes([&] {
        ++passesAt[{int(m_sim->receivedBytes().count("#RVM;")), int(logLines().size())}];
    });

    QVERIFY(!RadioState::SendReadCommand("#RVM;"));

    QCOMPARE(m_sim->receivedBytes(), times("#RVM;", 6));
    QCOMPARE(logLines().size(), 13);
    for (int send = 1; send <= 6; ++send) {
        // While send n waits, the device has heard n sends and the log ends
        // in its "Send" line, the (2n - 1)th.
        const QPair<int, int> waiting = {send, 2 * send - 1};
        QVERIFY2(!passesAt.contains(waiting), qPrintable(QString("during the wait of send %1").arg(send)));
    }
    for (int send = 1; send <= 5; ++send) {
        // Its "Response" line, then the pause before the next send.
        const int afterAnswer = passesAt.value({send, 2 * send});
        QVERIFY2(afterAnswer >= 2, qPrintable(QString("%1 passes after answer %2").arg(afterAnswer).arg(send)));
    }
}

void TestRadioState::staleBytesAreNeverTakenForAnAnswer_data()
{
    QTest::addColumn<Device>("device");
    // The stale bytes arrive once the device has heard this command so many
    // times (the program has then taken or given up the answer and goes on),
    // or before the reading when it is empty.
    QTest::addColumn<QByteArray>("heard");
    QTest::addColumn<int>("heardTimes");
    QTest::addColumn<QByteArray>("stale");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("queries");
    QTest::addColumn<QStringList>("failures");

    const QStringList none;
    // Of the form of an answer to "#RVM;", but from an older device.
    const QByteArray oldMcuAnswer = "#RVM01.09;";

    QTest::newRow("unasked before the reading") << Device() << QByteArray() << 0 << oldMcuAnswer << kDeviceTexts
                                                << kAllQueries << none;
    QTest::newRow("late answer to a send that timed out: the next send takes the fresh one")
        << Device().fault("#RVM;", Fault::silent(), 1) << QByteArray("#RVM;") << 1 << oldMcuAnswer << kDeviceTexts
        << "#RVM;" + kAllQueries << none;
    // Twelve characters, the length of a proper answer to "#RVF00;".
    QTest::newRow("late answer after the failure line: the next command does not take it")
        << Device().fault("#RVS;", Fault::silent()) << QByteArray("#RVS;") << 6 << QByteArray("#RVS01.0599;")
        << replaced(kDeviceTexts, 1, kNotRead) << "#RVM;" + times("#RVS;", 6) + QByteArray(kAllQueries).mid(10)
        << QStringList{failureLine("#RVS;")};
    QTest::newRow("stray answer between two exchanges")
        << Device() << QByteArray("#RVM;") << 1 << QByteArray("#RVS01.99;") << kDeviceTexts << kAllQueries << none;
    // Nothing that reads the port later finds them.
    QTest::newRow("stray answer after the last exchange")
        << Device() << QByteArray("#RVF04;") << 1 << QByteArray("#RVF0401.09;") << kDeviceTexts << kAllQueries
        << none;
}

void TestRadioState::staleBytesAreNeverTakenForAnAnswer()
{
    QFETCH(Device, device);
    QFETCH(QByteArray, heard);
    QFETCH(int, heardTimes);
    QFETCH(QByteArray, stale);
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, queries);
    QFETCH(QStringList, failures);
    device.applyTo(*m_sim);
    QVERIFY(RadioState::SenseStatus(1));
    bool sent = false;
    bool arrived = false;
    auto sendStale = [&] {
        sent = true;
        m_sim->sendUnasked(stale);
        arrived = waitUntilOnThePort(stale);
    };
    // The link runs the event loop after each answer (the line it logs) and
    // before each send, so the bytes arrive between two exchanges.
    std::unique_ptr<EventPasses> passes;
    if (heard.isEmpty()) {
        sendStale();
    } else {
        passes = std::make_unique<EventPasses>([&] {
            if (!sent && m_sim->receivedBytes().count(heard) == heardTimes)
                sendStale();
        });
    }

    QVERIFY(RadioState::ReadFirmWareVersions());
    passes.reset();

    QVERIFY(sent);
    QVERIFY2(arrived, "the stale bytes never reached the program's port");
    QCOMPARE(wire(), QStringList{"38400 ;==" + queries});
    QCOMPARE(itemTexts(), texts);
    QCOMPARE(logLines(), failures);
    QCOMPARE(serial()->lookAhead(), QByteArray());
}

void TestRadioState::nothingIsSentOutsideTheMainFirmware_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("sent");
    QTest::newRow("boot loader") << "BootLoader" << false;
    QTest::newRow("unknown") << "Unknown" << false;
    QTest::newRow("main, in other letters") << "MAIN" << true;
}

void TestRadioState::nothingIsSentOutsideTheMainFirmware()
{
    QFETCH(QString, state);
    QFETCH(bool, sent);
    QVERIFY(RadioState::SenseStatus(1));
    m_sim->clearReceived();
    Globals::m_Verbose = true;
    Globals::m_FirmwareStatus = state;

    QCOMPARE(RadioState::SendReadCommand("#RVM;"), sent);

    QCOMPARE(m_sim->receivedBytes(), sent ? QByteArray("#RVM;") : QByteArray());
    QCOMPARE(logLines().isEmpty(), !sent);
}

void TestRadioState::verboseModeTracesEverySendAndAnswer()
{
    Globals::m_Verbose = true;
    m_sim->setRevision(Item::Mcu, 109);
    QVERIFY(RadioState::SenseStatus(1));
    m_sim->injectFault("#RVM;", Fault::silent(), 1);
    m_sim->injectFault("#RVM;", Fault::refuse(), 1);
    // Real milliseconds: 200 of the link's scaled ones.
    m_sim->setReplyDelay(20);

    QVERIFY(RadioState::ReadFirmWareVersions());

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 6);
    const QString send = "Send \"#RVM;\"";
    QCOMPARE(lines[0], send);
    QCOMPARE(lines[2], send);
    QCOMPARE(lines[4], send);
    // The answer in quotes, three blanks, the milliseconds, one blank.
    const QRegularExpression response(R"re(^Response "(.*)"   (\d+) msec$)re");
    const QStringList answers = {"", "#;", "#RVM01.09;"};
    // The silent send waits out its second; the others see the reply delay,
    // less what a busy machine takes between the write and the clock reading.
    const QList<QPair<int, int>> msecRanges = {{1000, 2000}, {100, 1000}, {100, 1000}};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch match = response.match(lines[2 * i + 1]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[2 * i + 1]));
        QCOMPARE(match.captured(1), answers[i]);
        const int msec = match.captured(2).toInt();
        QVERIFY2(msec >= msecRanges[i].first && msec < msecRanges[i].second, qPrintable(lines[2 * i + 1]));
    }
}

// ---- The adapter pulled out ----

void TestRadioState::unplugDuringAQueryFailsLikeSilence()
{
    Clock::setSpeedupForTests(kSilenceSpeedup);
    // The query goes unanswered, so the program is waiting when the
    // adapter comes out.
    m_sim->injectFault("#RVM;", Fault::silent());
    std::thread unplugger([this] {
        if (m_sim->waitForReceived("#RVM;", 10000))
            m_sim->unplug();
    });
    QElapsedTimer realTime;
    realTime.start();

    const bool ok = RadioState::Refresh(1);
    unplugger.join();

    QVERIFY(!ok);
    QVERIFY2(realTime.elapsed() < 10000, "the link hung on the vanished port");
    QVERIFY(!serial()->isOpen());
    // Nothing after the first send reached the device.
    QCOMPARE(m_sim->receivedBytes(), QByteArray(";==#RVM;"));
    // One line, as for a device that stays silent: no flood of errors.
    QCOMPARE(logLines(), QStringList{failureLine("#RVM;")});
    QCOMPARE(Globals::m_FirmwareStatus, QString("Unknown"));
    QCOMPARE(Globals::m_dwBaudRate, 0.0);
    // The retry's sense found nothing, so nothing was read after it.
    QCOMPARE(itemTexts(), QStringList(7, kNotRead));
}

QTEST_MAIN(TestRadioState)
#include "tst_radiostate.moc"
