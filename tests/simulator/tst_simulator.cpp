// The simulated Q9, driven from the program's end of a real pseudo-terminal
// with nothing but termios, so these tests depend on no code of the program.

#include "Q9Simulator.h"
#include "ScreenBitmap.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace q9sim;

// Runs a simulated serial device through its commands, modes, rates, faults and timing, and
// compares what comes back over the pseudo-terminal with what the simulator says it heard and
// sent. Apart from the tests of the standalone program, a test starts its own simulator, sets its
// behaviour, opens its path and then writes. The test blocks in poll and read while it waits, so
// the simulator has to serve the line without help from the test's thread. Received bytes carry
// the line's rate, so a test waits until its bytes are in before it changes the rate. The declared
// metatypes let mode, item and fault be columns of test tables.
Q_DECLARE_METATYPE(q9sim::Mode)
Q_DECLARE_METATYPE(q9sim::Item)
Q_DECLARE_METATYPE(q9sim::Fault)

namespace {

// Serves both as device rates and as line rates, so the rate test runs over all sixteen pairs. A
// rate added here also needs a case in speedOf, or the line would be set to B0.
const QList<int> kRates = {38400, 19200, 9600, 4800};

// How long a test listens before it takes silence for no answer. The
// simulator answers within a millisecond or so of hearing a command.
constexpr int kQuietMs = 100;
// An upper limit, not a fixed cost: readAnswer returns soon after the last byte, so only a missing
// answer makes a test wait this long.
constexpr int kAnswerTimeoutMs = 1000;
// The quiet-line limit given to a boot loader left in the middle of a load.
constexpr int kQuietLoadLimitMs = 100;

// Turns a plain number into the termios constant. An unlisted rate gives B0, which termios takes
// as a request to hang up and not as a speed.
speed_t speedOf(int rate)
{
    switch (rate) {
    case 38400: return B38400;
    case 19200: return B19200;
    case 9600: return B9600;
    case 4800: return B4800;
    default: return B0;
    }
}

// The program's end of the line, opened the way a serial adapter is.
class Port {
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
    // O_NONBLOCK makes a read with nothing to fetch return at once. A failed open leaves m_fd
    // negative, which isOpen reports; tests use that to show that a path is gone.
    explicit Port(const QString& path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        // Tests that never call setRate rely on this: it is the rate at which a simulator with no
        // rate set listens, and it also makes the line raw before the first byte. With no
        // descriptor the call fails and its result is dropped.
        setRate(38400);
    }
    ~Port()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The descriptor has one owner. A copy would close the same number a second time, by when it
    // might belong to another open file.
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Changes the current settings instead of building new ones. Returns false when the terminal
    // can't be read or set, as it does for a port that did not open.
    bool setRate(int rate)
    {
        termios settings{};
        if (tcgetattr(m_fd, &settings) != 0)
            return false;
        // Turns off echo, line editing and the translation of line ends. With echo on, the
        // terminal would send the simulator's answers back to it as if they were commands.
        cfmakeraw(&settings);
        cfsetspeed(&settings, speedOf(rate));
        // TCSANOW takes effect without waiting for bytes written earlier. Whoever changes the rate
        // after a write must first see those bytes arrive at the simulator, or they may be put
        // down to the new rate.
        return tcsetattr(m_fd, TCSANOW, &settings) == 0;
    }

    bool write(const QByteArray& bytes)
    {
        // A short write counts as a failure, and so does an error, since -1 never equals a size.
        // There is no retry, which suits the short commands used here.
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Reads until the line has been quiet for quietMs after the first byte,
    // or until firstByteMs pass without any.
    QByteArray readAnswer(int firstByteMs, int quietMs = 50)
    {
        QByteArray got;
        QElapsedTimer sinceStart;
        sinceStart.start();
        for (;;) {
            // Until the first byte the wait is what remains of firstByteMs. After it each wait is
            // a full quietMs again, so an answer in pieces is collected whole as long as its gaps
            // stay below quietMs, and the total time has no limit of its own.
            const int wait = got.isEmpty() ? int(firstByteMs - sinceStart.elapsed()) : quietMs;
            // Ends the wait for a first byte that never came. It also gives quietMs of 0 its
            // meaning: return straight after the first read, with whatever that read held.
            if (wait <= 0)
                return got;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN))
                return got;
            char buffer[512];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return got;
            got.append(buffer, int(n));
        }
    }

    // The chunks as each read returned them, until expected bytes came.
    QByteArrayList readChunks(qsizetype expected, int timeoutMs)
    {
        // Keeps the borders between reads, which readAnswer loses by joining them. If the time
        // runs out the list holds fewer bytes than expected, and the caller's comparison shows it.
        QByteArrayList chunks;
        qsizetype total = 0;
        QElapsedTimer clock;
        clock.start();
        while (total < expected && clock.elapsed() < timeoutMs) {
            pollfd p{m_fd, POLLIN, 0};
            // The short wait brings the loop back to its clock every few milliseconds. A poll that
            // fails is treated like a quiet line and tried again until the time is up.
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                chunks.append(QByteArray(buffer, int(n)));
                total += n;
            }
        }
        return chunks;
    }

private:
    int m_fd = -1;
};

// The far end of the line is gone: reads give end of file or EIO.
bool hungUp(const Port& port)
{
    // The port does not block, so a live but quiet line gives EAGAIN and the answer is false. An
    // unread byte also gives false, and is used up by the look.
    char c;
    // Cleared so that the warning below doesn't print an error left by some earlier call when the
    // read succeeded.
    errno = 0;
    const ssize_t n = ::read(port.fd(), &c, 1);
    if (n == 0 || (n < 0 && errno == EIO))
        return true;
    qWarning("read gave %zd, errno %d", n, errno);
    return false;
}

// Sends a command at the line's present rate and returns what came back:
// waits until the simulator has the command, then for the answer.
QByteArray ask(Port& port, Q9Simulator& simulator, const QByteArray& command, bool answerExpected)
{
    // Without this an earlier copy of the same command could satisfy the wait below, and the
    // answer would be looked for before the device had heard the new one.
    simulator.clearReceived();
    // Failures come back as marker texts that match no expected answer, so the caller's comparison
    // fails and prints which step went wrong.
    if (!port.write(command))
        return "<write failed>";
    if (!simulator.waitForReceived(command, kAnswerTimeoutMs))
        return "<not received>";
    // answerExpected only chooses how long to listen. Bytes that arrive when none are expected are
    // still returned, so an unwanted answer fails the test.
    return port.readAnswer(answerExpected ? kAnswerTimeoutMs : kQuietMs);
}

} // namespace

// Qt Test calls each slot whose name has a _data partner once for every row of that partner's
// table. There is no shared setup and there are no members, so a test can't depend on what ran
// before it.
class TestSimulator : public QObject {
    Q_OBJECT
private slots:
    // Rates and modes.
    void hearsAndAnswersOnlyAtItsOwnRate_data();
    void hearsAndAnswersOnlyAtItsOwnRate();
    void bytesAtAnotherRateNeverReachTheDevice();
    void answerIsLostWhenTheLineLeavesTheRate();
    void answersAtAnyRateWhenAsked();
    void answersByMode_data();
    void answersByMode();
    void bootLoaderMovedToAnotherRate_data();
    void bootLoaderMovedToAnotherRate();

    // Commands.
    void revisionAnswers_data();
    void revisionAnswers();
    void restartIsQuietAndCounted();
    void refusesWhatItDoesNotKnow_data();
    void refusesWhatItDoesNotKnow();
    void framing_data();
    void framing();

    // Faults.
    void faults_data();
    void faults();
    void silentDeviceHearsButNeverAnswers();
    void bootLoaderLeftInTheMiddleOfALoad_data();
    void bootLoaderLeftInTheMiddleOfALoad();
    void unplugFailsTheOpenPortAndTheNextOpen();
    void unplugsItselfMidExchange_data();
    void unplugsItselfMidExchange();

    // The record of the wire.
    void recordsTheWireWithRates();

    // Timing.
    void linePacingTakesTenBitTimesPerByte_data();
    void linePacingTakesTenBitTimesPerByte();
    void unpacedAnswerArrivesAtOnce();
    void replyDelayHoldsTheAnswerBack();
    void unaskedBytesGoOutAtOnce_data();
    void unaskedBytesGoOutAtOnce();
    void adapterHandsAnswersOverInPieces_data();
    void adapterHandsAnswersOverInPieces();

    // The standalone program.
    void standaloneProgramServesItsPrintedPath_data();
    void standaloneProgramServesItsPrintedPath();
    void standaloneProgramRefusesAnUnknownRate();
};

void TestSimulator::hearsAndAnswersOnlyAtItsOwnRate_data()
{
    QTest::addColumn<int>("deviceRate");
    QTest::addColumn<int>("lineRate");
    for (int deviceRate : kRates) {
        for (int lineRate : kRates) {
            QTest::addRow("device %d, line %d", deviceRate, lineRate) << deviceRate << lineRate;
        }
    }
}

void TestSimulator::hearsAndAnswersOnlyAtItsOwnRate()
{
    QFETCH(int, deviceRate);
    QFETCH(int, lineRate);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setRate(deviceRate);
    Port port(simulator.slavePath());
    QVERIFY(port.isOpen());
    QVERIFY(port.setRate(lineRate));
    // Shows that the simulator sees the rate set at the program's end. Without this, a silent row
    // could just mean that the rate was never carried over.
    QCOMPARE(simulator.lineRate(), lineRate);

    const bool sameRate = deviceRate == lineRate;
    QCOMPARE(ask(port, simulator, ";=", sameRate), sameRate ? QByteArray("Q9") : QByteArray());
    // Heard or not, the bytes are on record with the rate they came at.
    QCOMPARE(simulator.receivedAt(lineRate), QByteArray(";="));
}

void TestSimulator::bytesAtAnotherRateNeverReachTheDevice()
{
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(19200));
    QVERIFY(port.write("#RV"));
    // The bytes must be on record at 19200 before the rate changes. Otherwise they could count as
    // sent at 38400, and the device would hear the start after all.
    QVERIFY(simulator.waitForReceived("#RV", kAnswerTimeoutMs, 19200));
    // Had the device heard the start, this would complete a query.
    QVERIFY(port.setRate(38400));
    QCOMPARE(ask(port, simulator, "M;", false), QByteArray());
    // The device was deaf to the other rate, not stuck: a whole query is answered, and the stray
    // "M;" has left nothing behind that spoils it.
    QCOMPARE(ask(port, simulator, "#RVM;", true), QByteArray("#RVM01.36;"));
}

void TestSimulator::answerIsLostWhenTheLineLeavesTheRate()
{
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setRate(4800);
    simulator.setLinePacing(true);
    // A long answer, so that most of it is still to come (about 130 ms at
    // 4800) when the line changes, even on a busy machine.
    const QByteArray data(60, '7');
    simulator.setRevisionText(Item::Fpga0, data);
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(4800));
    // Six bytes, the sixty of data and the closing one make 67. At ten bits a byte and 4800 bits a
    // second that takes about 140 ms.
    const QByteArray answer = "#RVF00" + data + ";";
    QVERIFY(port.write("#RVF00;"));
    // With a quiet time of 0 this returns after the first read, so the rate changes while most of
    // the answer is still to come.
    QByteArray got = port.readAnswer(kAnswerTimeoutMs, 0);
    QVERIFY(!got.isEmpty());
    QVERIFY(port.setRate(9600));
    // Collects what was already on the line when the rate changed. Bytes sent later are lost, not
    // delayed.
    got += port.readAnswer(kQuietMs);
    // What arrived has to be a true beginning of the answer and shorter than it, so the loss is at
    // the end and not in the middle.
    QVERIFY2(got.size() < answer.size() && answer.startsWith(got), got.constData());
    // The simulator's own record leaves out the lost bytes: it lists what went out on the line,
    // not what the device meant to say.
    QCOMPARE(simulator.sent(), got);
}

void TestSimulator::answersAtAnyRateWhenAsked()
{
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    // The device's rate is left at its default, so a line at 4800 would get no answer without this
    // switch.
    simulator.setAnswersAtAnyRate(true);
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(4800));
    QCOMPARE(ask(port, simulator, ";=", true), QByteArray("Q9"));
    QCOMPARE(ask(port, simulator, "#RVM;", true), QByteArray("#RVM01.36;"));
}

// The case of the letter tells the modes apart: "Q9" comes from the main firmware and "q9" from
// the boot loader. An empty answer also makes the test listen only for the short quiet time.
void TestSimulator::answersByMode_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("deviceRate");
    QTest::addColumn<int>("lineRate");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");

    const Mode main = Mode::MainFirmware;
    const Mode boot = Mode::BootLoader;
    QTest::newRow("main firmware, rate probe") << main << 38400 << 38400 << QByteArray(";=") << QByteArray("Q9");
    QTest::newRow("main firmware, boot-loader probe") << main << 38400 << 38400 << QByteArray("=") << QByteArray("Q9");
    QTest::newRow("main firmware at 9600, rate probe") << main << 9600 << 9600 << QByteArray(";=") << QByteArray("Q9");
    QTest::newRow("main firmware, revision query") << main << 38400 << 38400 << QByteArray("#RVM;") << QByteArray("#RVM01.36;");
    QTest::newRow("main firmware ignores a loader letter") << main << 38400 << 38400 << QByteArray("D") << QByteArray();
    QTest::newRow("boot loader, rate probe") << boot << 38400 << 38400 << QByteArray(";=") << QByteArray("q9");
    QTest::newRow("boot loader, boot-loader probe") << boot << 38400 << 38400 << QByteArray("=") << QByteArray("q9");
    // The boot loader stays silent here, where the main firmware would answer a known query and
    // refuse an unknown one with "#;".
    QTest::newRow("boot loader ignores a revision query") << boot << 38400 << 38400 << QByteArray("#RVM;") << QByteArray();
    QTest::newRow("boot loader ignores an unknown command") << boot << 38400 << 38400 << QByteArray("#XY;") << QByteArray();
    // The main firmware's rate does not move the boot loader off 38400.
    QTest::newRow("boot loader of a 9600 device, probe at 9600") << boot << 9600 << 9600 << QByteArray(";=") << QByteArray();
    QTest::newRow("boot loader of a 9600 device, probe at 38400") << boot << 9600 << 38400 << QByteArray(";=") << QByteArray("q9");
    QTest::newRow("boot loader of a 4800 device, probe at 4800") << boot << 4800 << 4800 << QByteArray("=") << QByteArray();
}

void TestSimulator::answersByMode()
{
    QFETCH(Mode, mode);
    QFETCH(int, deviceRate);
    QFETCH(int, lineRate);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setRate(deviceRate);
    simulator.setMode(mode);
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(lineRate));
    QCOMPARE(ask(port, simulator, command, !answer.isEmpty()), answer);
}

void TestSimulator::bootLoaderMovedToAnotherRate_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("lineRate");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("boot loader at 19200, probe at 19200") << Mode::BootLoader << 19200 << QByteArray("q9");
    QTest::newRow("boot loader at 19200, probe at 38400") << Mode::BootLoader << 38400 << QByteArray();
    QTest::newRow("main firmware keeps its own rate") << Mode::MainFirmware << 9600 << QByteArray("Q9");
}

void TestSimulator::bootLoaderMovedToAnotherRate()
{
    QFETCH(Mode, mode);
    QFETCH(int, lineRate);
    QFETCH(QByteArray, answer);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    // The device, the boot loader and the probing line get different rates across the rows, so an
    // answer that followed the wrong setting would show.
    simulator.setRate(9600);
    simulator.setBootLoaderRate(19200);
    simulator.setMode(mode);
    // The mode decides which of the two stored rates counts: 19200 in the boot loader, 9600 in the
    // main firmware. Setting one leaves the other as it was.
    QCOMPARE(simulator.listeningRate(), mode == Mode::BootLoader ? 19200 : 9600);
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(lineRate));
    QCOMPARE(ask(port, simulator, ";=", !answer.isEmpty()), answer);
}

void TestSimulator::restartIsQuietAndCounted()
{
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(38400));
    // The restart sends nothing back. ask has waited until the command arrived and then listened
    // for the quiet time, so the count is read well after the device heard it.
    QCOMPARE(ask(port, simulator, "#RST;", false), QByteArray());
    QCOMPARE(simulator.restartCount(), 1);
    // It still answers afterwards, in its main firmware.
    QCOMPARE(ask(port, simulator, "#RVM;", true), QByteArray("#RVM01.36;"));
}

// A revision is a number with two decimal digits for the part after the point: 136 reads 01.36,
// 109 reads 01.09 and 1205 reads 12.05. Both parts are padded to two digits, which the rows 109
// and 110 tell apart.
void TestSimulator::revisionAnswers_data()
{
    QTest::addColumn<Item>("item");
    QTest::addColumn<int>("number");      // -1: use text
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("svgaPresent");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");

    // Covers the usual row, with a number, no text and the SVGA present. Rows that differ in one
    // of these are written out in full.
    auto row = [](const char* name, Item item, int number, const QByteArray& command, const QByteArray& answer) {
        QTest::newRow(name) << item << number << QByteArray() << true << command << answer;
    };
    row("MCU 01.36", Item::Mcu, 136, "#RVM;", "#RVM01.36;");
    row("MCU 01.09", Item::Mcu, 109, "#RVM;", "#RVM01.09;");
    row("MCU 01.10", Item::Mcu, 110, "#RVM;", "#RVM01.10;");
    row("MCU 12.05", Item::Mcu, 1205, "#RVM;", "#RVM12.05;");
    row("MCU 99.99", Item::Mcu, kRevisionAbsent, "#RVM;", "#RVM99.99;");
    row("MCU 00.00", Item::Mcu, 0, "#RVM;", "#RVM00.00;");
    row("SVGA 01.05", Item::Svga, 105, "#RVS;", "#RVS01.05;");
    row("SVGA 00.00, present but not reported", Item::Svga, 0, "#RVS;", "#RVS00.00;");
    row("SVGA 99.99", Item::Svga, kRevisionAbsent, "#RVS;", "#RVS99.99;");
    row("FPGA 0 01.12", Item::Fpga0, 112, "#RVF00;", "#RVF0001.12;");
    row("FPGA 1 02.01", Item::Fpga1, 201, "#RVF01;", "#RVF0102.01;");
    row("FPGA 2 00.00", Item::Fpga2, 0, "#RVF02;", "#RVF0200.00;");
    row("FPGA 3 99.99", Item::Fpga3, kRevisionAbsent, "#RVF03;", "#RVF0399.99;");
    row("FPGA 4 01.00", Item::Fpga4, 100, "#RVF04;", "#RVF0401.00;");

    // A revision of 105 is set as well, to show that a missing SVGA wins over it and is reported
    // as 99.99.
    QTest::newRow("no SVGA") << Item::Svga << 105 << QByteArray() << false
                             << QByteArray("#RVS;") << QByteArray("#RVS99.99;");
    QTest::newRow("no SVGA, FPGA keeps its revision") << Item::Fpga0 << 112 << QByteArray() << false
                                                     << QByteArray("#RVF00;") << QByteArray("#RVF0001.12;");
    // Data as set, whatever its length, to try how the program takes it.
    QTest::newRow("MCU data of six characters") << Item::Mcu << -1 << QByteArray("01.366") << true
                                                << QByteArray("#RVM;") << QByteArray("#RVM01.366;");
    QTest::newRow("SVGA data not a number") << Item::Svga << -1 << QByteArray("ab.cd") << true
                                            << QByteArray("#RVS;") << QByteArray("#RVSab.cd;");
}

void TestSimulator::revisionAnswers()
{
    QFETCH(Item, item);
    QFETCH(int, number);
    QFETCH(QByteArray, text);
    QFETCH(bool, svgaPresent);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    // Zero is a real revision, answered as 00.00, so only a negative number selects the text.
    if (number >= 0)
        simulator.setRevision(item, number);
    else
        simulator.setRevisionText(item, text);
    simulator.setSvgaPresent(svgaPresent);
    Port port(simulator.slavePath());
    QCOMPARE(ask(port, simulator, command, true), answer);
}

// Each row is framed properly from "#" to ";", so the device takes it as a command and refuses it
// instead of skipping it as noise. Case, blanks and the number of digits all matter.
void TestSimulator::refusesWhatItDoesNotKnow_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("FPGA 5") << QByteArray("#RVF05;");
    QTest::newRow("FPGA number of one digit") << QByteArray("#RVF0;");
    QTest::newRow("unknown revision item") << QByteArray("#RVQ;");
    QTest::newRow("unknown command") << QByteArray("#XYZ;");
    QTest::newRow("lower-case query") << QByteArray("#rvm;");
    QTest::newRow("blank inside the query") << QByteArray("#RVM ;");
    QTest::newRow("empty command") << QByteArray("#;");
}

void TestSimulator::refusesWhatItDoesNotKnow()
{
    QFETCH(QByteArray, command);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    Port port(simulator.slavePath());
    // A refusal is an answer too, so the long wait applies.
    QCOMPARE(ask(port, simulator, command, true), QByteArray("#;"));
}

void TestSimulator::framing_data()
{
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("query split over three writes") << QByteArrayList{"#R", "VM", ";"} << QByteArray("#RVM01.36;");
    // Both answers come back to back, well within the quiet time of readAnswer, and are read as
    // one string of twenty bytes.
    QTest::newRow("two queries in one write") << QByteArrayList{"#RVM;#RVS;"} << QByteArray("#RVM01.36;#RVS01.05;");
    // Bytes outside a command are dropped until "#" starts one. The noise holds no "=", because
    // that would be answered as a probe.
    QTest::newRow("noise before the query") << QByteArrayList{"\r\nx?#RVM;"} << QByteArray("#RVM01.36;");
    QTest::newRow("line end after the query") << QByteArrayList{"#RVF04;\r\n"} << QByteArray("#RVF0401.00;");
    // The ";" of the rate probe closes a half-sent command, which is refused.
    QTest::newRow("rate probe after half a query") << QByteArrayList{"#RV", ";="} << QByteArray("#;Q9");
}

void TestSimulator::framing()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(QByteArray, answer);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    Port port(simulator.slavePath());
    // The record is not cleared between the parts, so each wait is for everything written up to
    // then.
    QByteArray sentSoFar;
    for (const QByteArray& part : writes) {
        QVERIFY(port.write(part));
        sentSoFar += part;
        // Each part reaches the device on its own.
        QVERIFY(simulator.waitForReceived(sentSoFar, kAnswerTimeoutMs));
    }
    // Answers given between the writes stay on the line until this read. In the last row ";"
    // closes "#RV" and draws "#;", then "=" draws "Q9", so "#;Q9" is read.
    QCOMPARE(port.readAnswer(kAnswerTimeoutMs), answer);
}

// A times of -1 lets the fault act without end, and skip lets that many matching commands through
// first. With "=" and a skip of 1, the probe ";=" is answered and the next "=" is not, so the
// device counts both as the same command.
void TestSimulator::faults_data()
{
    QTest::addColumn<QByteArray>("faultyCommand");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("skip");
    QTest::addColumn<QByteArrayList>("commands");
    QTest::addColumn<QByteArrayList>("answers");

    QTest::newRow("refusal of one query, the others answered")
        << QByteArray("#RVS;") << Fault::refuse() << -1 << 0
        << QByteArrayList{"#RVM;", "#RVS;", "#RVS;"} << QByteArrayList{"#RVM01.36;", "#;", "#;"};
    QTest::newRow("refused twice, then answered")
        << QByteArray("#RVM;") << Fault::refuse() << 2 << 0
        << QByteArrayList{"#RVM;", "#RVM;", "#RVM;"} << QByteArrayList{"#;", "#;", "#RVM01.36;"};
    QTest::newRow("one query never answered")
        << QByteArray("#RVS;") << Fault::silent() << -1 << 0
        << QByteArrayList{"#RVS;", "#RVM;"} << QByteArrayList{"", "#RVM01.36;"};
    QTest::newRow("line noise instead of the answer")
        << QByteArray("#RVF00;") << Fault::garbage() << -1 << 0
        << QByteArrayList{"#RVF00;"} << QByteArrayList{"\xF8\x80~\x07\xC3"};
    // The text has ten characters like the real "#RVM01.36;", so a reader that goes by length
    // alone would accept it.
    QTest::newRow("an answer of the right length without its ;")
        << QByteArray("#RVM;") << Fault::garbage("#RVM01.366") << -1 << 0
        << QByteArrayList{"#RVM;"} << QByteArrayList{"#RVM01.366"};
    // Keeps the first six bytes, "#RVM01", and drops the rest. The query after it is answered in
    // full, so the cut does not reach past its own answer.
    QTest::newRow("truncated answer")
        << QByteArray("#RVM;") << Fault::truncated(6) << -1 << 0
        << QByteArrayList{"#RVM;", "#RVS;"} << QByteArrayList{"#RVM01", "#RVS01.05;"};
    // The rate probe is answered, the boot-loader probe that follows is not.
    QTest::newRow("probe answered once, then silent")
        << QByteArray("=") << Fault::silent() << -1 << 1
        << QByteArrayList{";=", "="} << QByteArrayList{"Q9", ""};
    // The wildcard takes in the bare probe "=" too, which is then refused with "#;" like a framed
    // command.
    QTest::newRow("every command refused")
        << Q9Simulator::AnyCommand << Fault::refuse() << -1 << 0
        << QByteArrayList{"#RVM;", "#RVF04;", "="} << QByteArrayList{"#;", "#;", "#;"};
}

void TestSimulator::faults()
{
    QFETCH(QByteArray, faultyCommand);
    QFETCH(Fault, fault);
    QFETCH(int, times);
    QFETCH(int, skip);
    QFETCH(QByteArrayList, commands);
    QFETCH(QByteArrayList, answers);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    // Set before the port is opened, so times and skip count from the first command of the row.
    simulator.injectFault(faultyCommand, fault, times, skip);
    Port port(simulator.slavePath());
    for (qsizetype i = 0; i < commands.size(); ++i)
        QCOMPARE(ask(port, simulator, commands[i], !answers[i].isEmpty()), answers[i]);

    // Removes faults that would otherwise go on without end. A normal answer straight afterwards
    // shows that the device itself was left unharmed.
    simulator.clearFaults();
    QCOMPARE(ask(port, simulator, "#RVM;", true), QByteArray("#RVM01.36;"));
}

void TestSimulator::silentDeviceHearsButNeverAnswers()
{
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setSilent(true);
    Port port(simulator.slavePath());
    QVERIFY(port.write(";="));
    QVERIFY(port.write("#RVM;"));
    // Both writes must be on record at the device's own rate. Only then does the silence come from
    // the switch and not from unheard bytes.
    QVERIFY(simulator.waitForReceived(";=#RVM;", kAnswerTimeoutMs, 38400));
    QCOMPARE(port.readAnswer(kQuietMs), QByteArray());
    // Nothing was sent at all, which an empty read alone could not tell from an answer lost on the
    // way.
    QCOMPARE(simulator.sent(), QByteArray());

    simulator.setSilent(false);
    // Only the new query is answered. Had the two earlier commands been kept for later, their
    // answers would stand in front of this one.
    QCOMPARE(ask(port, simulator, "#RVM;", true), QByteArray("#RVM01.36;"));
}

void TestSimulator::bootLoaderLeftInTheMiddleOfALoad_data()
{
    QTest::addColumn<int>("loadTimeoutMs");
    QTest::addColumn<QByteArray>("probeAnswer");
    // Without a time limit the probe is taken for more of the block.
    QTest::newRow("no time limit: still taking the block") << 0 << QByteArray();
    QTest::newRow("100 ms: back at its prompt") << kQuietLoadLimitMs << QByteArray("q9");
}

void TestSimulator::bootLoaderLeftInTheMiddleOfALoad()
{
    QFETCH(int, loadTimeoutMs);
    QFETCH(QByteArray, probeAnswer);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setLoadTimeoutMs(loadTimeoutMs);
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(38400));
    // This command moves the device from its main firmware to the boot loader without a word, as
    // the lower-case answer to the next probe shows.
    QCOMPARE(ask(port, simulator, "#LDM;", false), QByteArray());
    QCOMPARE(ask(port, simulator, "=", true), QByteArray("q9"));
    // The boot loader echoes the letter and from then on takes bytes as part of a block, so the
    // sixty that follow draw no answer.
    QCOMPARE(ask(port, simulator, "D", true), QByteArray("D"));
    // Part of a block, then the program gives up.
    QCOMPARE(ask(port, simulator, QByteArray(60, char(0x11)), false), QByteArray());
    // A quiet line twice the limit of the row that has one, in both rows.
    QTest::qWait(2 * kQuietLoadLimitMs);

    // With no limit the probe is swallowed as two more bytes of the block. With a limit of 100 ms
    // the 200 ms of quiet have ended the load, and the prompt answers "q9".
    QCOMPARE(ask(port, simulator, ";=", !probeAnswer.isEmpty()), probeAnswer);
    // Giving up a load leads back to the boot loader's prompt and not to the main firmware, so the
    // mode is the same in both rows.
    QCOMPARE(simulator.mode(), Mode::BootLoader);
    // A boot loader knows no revision query.
    QCOMPARE(ask(port, simulator, "#RVM;", false), QByteArray());
}

void TestSimulator::unplugFailsTheOpenPortAndTheNextOpen()
{
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    const QString path = simulator.slavePath();
    Port port(path);
    // Shows that the port worked before the line went, so the hang-up below is due to unplugging.
    QCOMPARE(ask(port, simulator, ";=", true), QByteArray("Q9"));

    simulator.unplug();
    QVERIFY(!simulator.isRunning());
    // The path can still be asked for after the device is gone, though it no longer opens.
    QCOMPARE(simulator.slavePath(), path);
    QVERIFY(hungUp(port));
    // Checked while the old port is still open: that keeps the pty's number
    // from going to a pty made meanwhile by someone else.
    QVERIFY(!Port(path).isOpen());
}

void TestSimulator::unplugsItselfMidExchange_data()
{
    QTest::addColumn<QByteArray>("needle");   // empty: after sending
    QTest::addColumn<int>("sendCount");
    QTest::addColumn<bool>("paced");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("splitAt");          // the command in two writes, the second from there
    QTest::addColumn<QByteArray>("answered");  // what goes out before the line goes
    QTest::newRow("on hearing the command") << QByteArray("#RVM;") << 0 << false << QByteArray("#RVM;") << 0
                                            << QByteArray();
    // The needle is looked for in the bytes as they come, so the line goes before the command has
    // reached its closing ";".
    QTest::newRow("on hearing part of a command") << QByteArray("#ER03") << 0 << false << QByteArray("#ER0340209D;")
                                                  << 0 << QByteArray();
    // The writes are "#ER0" and "340209D;". Neither holds the needle "#ER03" alone, so the search
    // has to carry over from one read to the next.
    QTest::newRow("on hearing bytes split between two reads") << QByteArray("#ER03") << 0 << false
                                                              << QByteArray("#ER0340209D;") << 4 << QByteArray();
    // The probe's answer "Q9" below counts too.
    const QByteArray screenStart = screenBitmap().left(1000);
    QTest::newRow("after 1000 bytes of the screen, paced") << QByteArray() << 2 + 1000 << true << QByteArray("#BMP;")
                                                           << 0 << screenStart;
    QTest::newRow("after 1000 bytes of the screen, unpaced") << QByteArray() << 2 + 1000 << false
                                                             << QByteArray("#BMP;") << 0 << screenStart;
}

void TestSimulator::unplugsItselfMidExchange()
{
    QFETCH(QByteArray, needle);
    QFETCH(int, sendCount);
    QFETCH(bool, paced);
    QFETCH(QByteArray, command);
    QFETCH(int, splitAt);
    QFETCH(QByteArray, answered);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    Port port(simulator.slavePath());
    // Paced at 38400, a thousand bytes take about 260 ms, which leaves room within the time limit
    // of the reading loop.
    simulator.setLinePacing(paced);
    if (needle.isEmpty())
        simulator.unplugAfterSending(sendCount);
    else
        simulator.unplugOnReceiving(needle);
    // Other exchanges go on as usual until then.
    QCOMPARE(ask(port, simulator, ";=", true), QByteArray("Q9"));
    QVERIFY(simulator.isRunning());
    QVERIFY(!simulator.unpluggedItself());

    // Empties the record but not the count towards unplugging. The two bytes of "Q9" still count,
    // so the line goes after 1002 bytes while the record below holds only the 1000 of the screen.
    simulator.clearSent();
    if (splitAt > 0) {
        simulator.clearReceived();
        QVERIFY(port.write(command.left(splitAt)));
        QVERIFY(simulator.waitForReceived(command.left(splitAt), kAnswerTimeoutMs));
        // The first part alone must not unplug the device; it does not hold the whole needle yet.
        QVERIFY(simulator.isRunning());
    }
    // With a splitAt of 0 this is the whole command, otherwise the rest of it.
    QVERIFY(port.write(command.mid(splitAt)));
    // Everything up to the hang-up.
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    bool hangUp = false;
    // readAnswer would not do here, because it returns the same way for a quiet line as for one
    // that has gone. This loop goes on through silence until the read itself reports the end.
    while (!hangUp && clock.elapsed() < kAnswerTimeoutMs) {
        pollfd p{port.fd(), POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0)
            continue;
        char buffer[4096];
        errno = 0;
        const ssize_t n = ::read(port.fd(), buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, int(n));
        // EAGAIN also gives a negative count but only means that nothing is there yet, so the
        // error has to be EIO.
        hangUp = n == 0 || (n < 0 && errno == EIO);
    }
    QVERIFY(hangUp);
    QVERIFY(simulator.unpluggedItself());
    QVERIFY(!simulator.isRunning());
    // What the line still held at the hang-up is lost, as with a real
    // adapter; paced, most of it had been read by then.
    QVERIFY2(answered.startsWith(got) && (!paced || got.size() >= answered.size() / 2),
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(got.size()).arg(answered.size())));
    // The record counts what the simulator put on the line, so it is complete even where the
    // reader got less.
    QCOMPARE(simulator.sent(), answered);
    QVERIFY(!Port(simulator.slavePath()).isOpen());
    // Stopping after it is harmless.
    simulator.stop();
    QVERIFY(!simulator.isRunning());
}

void TestSimulator::recordsTheWireWithRates()
{
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setRate(9600);
    Port port(simulator.slavePath());

    // Only the last two writes are at the device's rate. The first two are recorded all the same
    // but get no answer.
    const QList<QPair<int, QByteArray>> writes = {{38400, ";="}, {19200, ";="}, {9600, ";="}, {9600, "#RVM;"}};
    QByteArray all;
    for (const auto& [rate, bytes] : writes) {
        QVERIFY(port.setRate(rate));
        QVERIFY(port.write(bytes));
        all += bytes;
        // The next rate is set only once these bytes are in.
        QVERIFY(simulator.waitForReceived(all, kAnswerTimeoutMs));
    }
    // Neighbouring bytes at one rate form a single entry, even from separate writes: ";=" and
    // "#RVM;" at 9600 become ";=#RVM;". A change of rate starts a new entry.
    const QList<Q9Simulator::Received> expected = {
        {";=", 38400}, {";=", 19200}, {";=#RVM;", 9600}};
    QCOMPARE(simulator.received(), expected);
    QCOMPARE(simulator.receivedAt(9600), QByteArray(";=#RVM;"));
    // A rate that was never used gives an empty result.
    QCOMPARE(simulator.receivedAt(4800), QByteArray());
    QCOMPARE(simulator.receivedBytes(), all);

    QCOMPARE(port.readAnswer(kAnswerTimeoutMs), QByteArray("Q9#RVM01.36;"));
    QCOMPARE(simulator.sent(), QByteArray("Q9#RVM01.36;"));

    simulator.clearReceived();
    simulator.clearSent();
    QVERIFY(simulator.received().isEmpty());
    QVERIFY(simulator.sent().isEmpty());
}

void TestSimulator::linePacingTakesTenBitTimesPerByte_data()
{
    QTest::addColumn<int>("rate");
    for (int rate : kRates)
        QTest::addRow("%d", rate) << rate;
}

void TestSimulator::linePacingTakesTenBitTimesPerByte()
{
    QFETCH(int, rate);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setRate(rate);
    simulator.setLinePacing(true);
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(rate));

    const QByteArray answer = "#RVF0001.12;";
    QElapsedTimer clock;
    // Started before the write, so the time the command takes can only add to the measured time
    // and never make a correct device look too fast.
    clock.start();
    QVERIFY(port.write("#RVF00;"));
    QCOMPARE(port.readChunks(answer.size(), kAnswerTimeoutMs).join(), answer);

    // The last byte cannot be there before every byte has had its time; a
    // busy machine only makes it later.
    const qint64 byteMicros = 10'000'000 / rate;
    const qint64 lastByteMicros = clock.nsecsElapsed() / 1000;
    // Five percent are allowed for rounding and clocks. For the twelve bytes at 4800 a byte takes
    // 2083 us, so at least 23746 us must have passed; at 38400 it is 260 us a byte and 2964 us in
    // all.
    QVERIFY2(lastByteMicros >= answer.size() * byteMicros * 95 / 100,
             qPrintable(QStringLiteral("%1 us for %2 bytes").arg(lastByteMicros).arg(answer.size())));
}

void TestSimulator::unpacedAnswerArrivesAtOnce()
{
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setRate(4800);
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(4800));
    QVERIFY(port.write("#RVM;"));
    // Exactly one read must hold the whole answer. Paced at this rate it would take about 21 ms
    // and come in several.
    QCOMPARE(port.readChunks(10, kAnswerTimeoutMs), QByteArrayList{"#RVM01.36;"});
}

void TestSimulator::replyDelayHoldsTheAnswerBack()
{
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setReplyDelay(150);
    Port port(simulator.slavePath());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(port.write("#RVM;"));
    QCOMPARE(port.readAnswer(kAnswerTimeoutMs), QByteArray("#RVM01.36;"));
    QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
}

void TestSimulator::unaskedBytesGoOutAtOnce_data()
{
    QTest::addColumn<int>("lineRate");
    QTest::addColumn<int>("replyDelayMs");
    QTest::addColumn<QByteArray>("command"); // written just before, if any
    QTest::addColumn<QByteArray>("onTheLine");

    const QByteArray unasked = "#RVM01.09;";
    QTest::newRow("at the device's rate") << 38400 << 0 << QByteArray() << unasked;
    // The delay would hold them past the time the test listens.
    QTest::newRow("not held back by the reply delay") << 38400 << 5000 << QByteArray() << unasked;
    // The answer to "#RVS;" is still held back when the unasked bytes are handed in. They wait
    // behind it, so the two never mix.
    QTest::newRow("behind an answer still going out")
        << 38400 << 150 << QByteArray("#RVS;") << QByteArray("#RVS01.05;") + unasked;
    QTest::newRow("lost while the line is at another rate") << 19200 << 0 << QByteArray() << QByteArray();
}

void TestSimulator::unaskedBytesGoOutAtOnce()
{
    QFETCH(int, lineRate);
    QFETCH(int, replyDelayMs);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, onTheLine);
    Q9Simulator simulator;
    QVERIFY(simulator.start());
    simulator.setReplyDelay(replyDelayMs);
    Port port(simulator.slavePath());
    QVERIFY(port.setRate(lineRate));
    if (!command.isEmpty()) {
        QVERIFY(port.write(command));
        // The command has to reach the device first. Otherwise the unasked bytes could go out
        // before there is an answer to queue behind.
        QVERIFY(simulator.waitForReceived(command, kAnswerTimeoutMs));
    }

    simulator.sendUnasked("#RVM01.09;");

    QCOMPARE(port.readAnswer(onTheLine.isEmpty() ? kQuietMs : kAnswerTimeoutMs), onTheLine);
    // In the row with the other rate this is empty as well: unasked bytes are dropped like an
    // answer and not kept until the rate fits.
    QCOMPARE(simulator.sent(), onTheLine);
}

void TestSimulator::adapterHandsAnswersOverInPieces_data()
{
    QTest::addColumn<int>("byteGapMs");
    QTest::addColumn<int>("tickMs");
    QTest::addColumn<bool>("splitEveryAnswer");
    QTest::addColumn<int>("pacedRate"); // 0: no pacing
    QTest::addColumn<int>("minReads");
    QTest::addColumn<int>("maxReads");
    QTest::addColumn<int>("minMsBetweenReads");
    QTest::addColumn<QByteArray>("firstRead");
    // "#RVM01.36;", ten bytes. Times between reads allow for a late reader.
    QTest::newRow("every byte 6 ms apart") << 6 << 0 << false << 0 << 5 << 10 << 0 << QByteArray("#");
    QTest::newRow("16 ms ticks, a whole answer between two") << 0 << 16 << false << 0 << 1 << 1 << 0 << QByteArray();
    // The first byte comes alone at one tick and the other nine at the next, hence two reads about
    // 16 ms apart.
    QTest::newRow("16 ms ticks splitting every answer") << 0 << 16 << true << 0 << 2 << 2 << 10 << QByteArray("#");
    // Three or four ticks as the bytes come on time, more when the simulator
    // sends them later: at most one read per tick all the same.
    QTest::newRow("16 ms ticks, bytes 6 ms apart") << 6 << 16 << false << 0 << 3 << 10 << 10 << QByteArray();
    // At 4800 the ten bytes take about 21 ms, longer than one tick, so the part after the first
    // byte is itself spread over two ticks and three reads result.
    QTest::newRow("16 ms ticks splitting every answer, paced at 4800")
        << 0 << 16 << true << 4800 << 3 << 3 << 10 << QByteArray("#");
}

// What a USB-serial adapter does to an answer: bytes on their own, or held
// to its latency timer's ticks, so one answer takes several reads.
void TestSimulator::adapterHandsAnswersOverInPieces()
{
    QFETCH(int, byteGapMs);
    QFETCH(int, tickMs);
    QFETCH(bool, splitEveryAnswer);
    QFETCH(int, pacedRate);
    QFETCH(int, minReads);
    QFETCH(int, maxReads);
    QFETCH(int, minMsBetweenReads);
    QFETCH(QByteArray, firstRead);
    const QByteArray answer = "#RVM01.36;";
    // Without pacing the device and the line still need a common rate, or there would be no answer
    // to cut up.
    const int rate = pacedRate ? pacedRate : 38400;
    // A reader that gets no core for a while takes two pieces in one read;
    // a simulator that gets none hands bytes over after their time, so that
    // a tick carries more of them or the next read comes sooner. A read
    // comes after the bytes' time by what the simulator was late and at most
    // the time since the look before it. The pieces are counted in an
    // exchange in which the two add up to no more than kLateMs, so that no
    // read was late by a byte gap (6 ms) or, next to a 16 ms adapter tick,
    // by what would bring two reads closer than 10 ms. Without ticks a late
    // simulator only sends its bytes further apart.
    constexpr double kLateMs = 6;
    constexpr int kTries = 40;
    // Each try gets a new simulator and a new port, so neither bytes nor lateness carry over from
    // a try that was thrown away.
    for (int attempt = 1;; ++attempt) {
        Q9Simulator simulator;
        QVERIFY(simulator.start());
        simulator.setReplyByteGap(byteGapMs);
        simulator.setAdapterTick(tickMs);
        simulator.setTickSplitsEveryAnswer(splitEveryAnswer);
        simulator.setRate(rate);
        simulator.setLinePacing(pacedRate > 0);
        Port port(simulator.slavePath());
        QVERIFY(port.setRate(rate));

        QVERIFY(port.write("#RVM;"));
        QByteArrayList reads;
        // Holds one time for each entry of reads. The limit on reads per tick uses the first and
        // the last: two reads 16 ms apart give (16 + 6) / 16 + 1 = 2.375, so two pass and three
        // would not.
        QList<double> readAtMs;
        QElapsedTimer clock;
        clock.start();
        qsizetype total = 0;
        double lookedAtMs = 0;
        double longestLookMs = 0;
        while (total < answer.size() && clock.elapsed() < kAnswerTimeoutMs) {
            pollfd p{port.fd(), POLLIN, 0};
            char buffer[64];
            // Waits at most 1 ms, so the looks follow one another closely and a read is stamped
            // soon after its bytes came.
            const ssize_t n = ::poll(&p, 1, 1) > 0 ? ::read(port.fd(), buffer, sizeof buffer) : 0;
            const double now = double(clock.nsecsElapsed()) / 1e6;
            // The bytes were not there at the previous look, so this is the longest they can have
            // waited for the reader.
            const double sinceLastLook = now - lookedAtMs;
            lookedAtMs = now;
            if (n <= 0)
                continue;
            // Only looks that found bytes count. A late look at an empty line moves no piece and
            // joins none.
            longestLookMs = std::max(longestLookMs, sinceLastLook);
            reads << QByteArray(buffer, int(n));
            readAtMs << now;
            total += n;
        }
        // Checked in every try, also in those repeated for lateness: delay may change the pieces
        // but not the bytes.
        QCOMPARE(reads.join(), answer);
        const QString seen = QString::fromLatin1(reads.join('|'));
        // Every byte kept its distance from the one before, however late.
        QVERIFY2(clock.elapsed() >= (answer.size() - 1) * byteGapMs * 9 / 10, qPrintable(seen));
        QCOMPARE(simulator.sent(), answer);
        // A look after 4 ms and a simulator 3 ms late add up to 7, above the 6 allowed, so the
        // exchange is repeated. Without ticks only the reader's part counts.
        if (longestLookMs + (tickMs > 0 ? simulator.lateMs() : 0) > kLateMs) {
            // The fortieth late try fails the test, so a machine that is always too busy can't
            // keep it looping.
            QVERIFY2(attempt < kTries,
                     qPrintable(QString("the reader or the simulator was late in all %1 exchanges").arg(kTries)));
            continue;
        }
        QVERIFY2(reads.size() >= minReads && reads.size() <= maxReads, qPrintable(seen));
        // Reads at distinct ticks, each at most kLateMs after its own.
        if (tickMs > 0)
            QVERIFY2(reads.size() <= (readAtMs.last() - readAtMs.first() + kLateMs) / tickMs + 1, qPrintable(seen));
        // Left empty in rows where the first read depends on how the bytes fall between the ticks.
        if (!firstRead.isEmpty())
            QCOMPARE(reads.first(), firstRead);
        // Starts at the second read, since the first has none before it. The 10 ms asked for next
        // to ticks are the tick of 16 less the 6 of allowed lateness.
        for (qsizetype i = 1; i < readAtMs.size(); ++i)
            QVERIFY2(readAtMs[i] - readAtMs[i - 1] >= minMsBetweenReads, qPrintable(seen));
        break;
    }
}

void TestSimulator::standaloneProgramServesItsPrintedPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("lineRate");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("defaults") << QStringList{} << 38400 << QByteArray("#RVM;") << QByteArray("#RVM01.36;");
    // A revision can be given with its point, as here, or as a plain number like the 207 further
    // down, which reads 02.07.
    QTest::newRow("rate and MCU revision") << QStringList{"--rate", "9600", "--mcu", "01.09"} << 9600
                                           << QByteArray("#RVM;") << QByteArray("#RVM01.09;");
    // The pieces lie much closer together than the quiet time of readAnswer, so the answer is
    // still read whole.
    QTest::newRow("answers in pieces") << QStringList{"--byte-gap", "2", "--adapter-tick", "16", "--split-answers"}
                                       << 38400 << QByteArray("#RVM;") << QByteArray("#RVM01.36;");
    QTest::newRow("FPGA revision as a number") << QStringList{"--fpga3", "207"} << 38400
                                               << QByteArray("#RVF03;") << QByteArray("#RVF0302.07;");
    QTest::newRow("no SVGA") << QStringList{"--no-svga"} << 38400 << QByteArray("#RVS;") << QByteArray("#RVS99.99;");
    // The rate option sets the main firmware's rate, and the boot loader goes on listening at
    // 38400.
    QTest::newRow("boot loader") << QStringList{"--boot-loader", "--rate", "4800"} << 38400
                                 << QByteArray("=") << QByteArray("q9");
    QTest::newRow("paced") << QStringList{"--pace", "-r", "19200"} << 19200 << QByteArray(";=") << QByteArray("Q9");
}

void TestSimulator::standaloneProgramServesItsPrintedPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, lineRate);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    QProcess program;
    program.start(QStringLiteral(Q9SIM_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());
    // The path is the first line the program prints, so there is nothing to open before it
    // appears.
    QVERIFY(program.waitForReadyRead(5000));
    const QString path = QString::fromLocal8Bit(program.readLine()).trimmed();
    QVERIFY2(path.startsWith(QStringLiteral("/dev/pts/")), qPrintable(path));
    Port port(path);
    QVERIFY(port.isOpen());
    QVERIFY(port.setRate(lineRate));
    QVERIFY(port.write(command));
    // The simulator is in another process here and its record is out of reach. The rate stays as
    // it is after the write, so waiting for the answer is enough.
    QCOMPARE(port.readAnswer(kAnswerTimeoutMs), answer);

    // On Unix this sends SIGTERM. The program has to catch it and leave by itself: killed by the
    // signal, it would be reported as a crash exit.
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The end of the process closes the device's side, so the port sees the same hang-up as after
    // unplugging.
    QVERIFY(hungUp(port));
    QVERIFY(!Port(path).isOpen());
}

void TestSimulator::standaloneProgramRefusesAnUnknownRate()
{
    QProcess program;
    program.start(QStringLiteral(Q9SIM_PROGRAM), {QStringLiteral("--rate"), QStringLiteral("57600")});
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitCode(), 2);
    // Nothing may be printed on standard output, where a caller expects the path; the exit code
    // alone tells of the refusal.
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

// Gives the tests an application object without a display, which waiting and child processes can
// use. The generated moc code is included below because the class is defined in this source file.
QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
