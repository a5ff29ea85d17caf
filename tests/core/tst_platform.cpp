/*
 * Drives the serial port, the program's clock and the external program runner against real system
 * objects: pseudo-terminals, measured time and small shell scripts. The port tests work both ends
 * of a line, with RawPty as the device and SerialPort as the program, and mostly read by polling,
 * without an event loop. The runner tests start a script, then either take its result at once or
 * poll until it ends, depending on the mode. The clock's speed and the list of extra ports outlast
 * a single test, so they are put back after each one.
 */
#include "RawPty.h"

#include "platform/Clock.h"
#include "platform/ProgramRunner.h"
#include "platform/SerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QThread>

// Qt Test runs each private slot as a test, except cleanup and the slots ending in _data. A slot
// X_data fills the table for X, which then runs once per row, so the two names must stay in step.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    // Serial port on a pseudo-terminal.
    void typedPathOpensAndSetsEveryRate_data();
    void typedPathOpensAndSetsEveryRate();
    void writesAreOnTheWireWhenTheCallReturns();
    void pollingLoopSeesAnswersWithoutTheEventLoop();
    void lookAheadKeepsReadTakesOneCharacter();
    void flushDiscardsWhatArrivedUnread();
    void rawBytesPassUnchanged();
    void characterSplitAcrossReadsWaitsForItsLastByte();
    void dataArrivalIsRaisedFromTheEventLoopNotInsideAPoll();
    void requestToSendOnAPtyIsHarmless();
    void extraListEntryCanBeChosenByIndex();
    void unpluggedPortClosesAndFailsQuietly();
    void closedPortReadsEmptyAndFailsWrites();

    // Clocks and waits.
    void doEventsLastsItsWholeSpan();
    void speedupShortensWaitsAndSpeedsClocks();

    // External programs.
    void synchronousRunMergesOutputInOrder();
    void synchronousRunHandlesEventsWhileItWaits_data();
    void synchronousRunHandlesEventsWhileItWaits();
    void argumentsReachTheProgramUnchanged();
    void missingProgramReportsFailure();
    void asynchronousRunDeliversOutputAndEnds();
    void characterSplitBetweenTwoWritesStaysWhole_data();
    void characterSplitBetweenTwoWritesStaysWhole();
    void oddBytesAtAnySplitKeepEveryLine_data();
    void oddBytesAtAnySplitKeepEveryLine();
    void asynchronousRunDeliversWholeLinesAsTheyCome();
    void outputPastTheLimitStopsTheProgram_data();
    void outputPastTheLimitStopsTheProgram();
};

namespace {
// Reads until the expected number of bytes is there or the time is up. The event loop does not run
// here, which the test of DataAvailable depends on. A time-out gives back what came so far, and
// more than expected may come too, so callers compare the whole content and not just its length.
QByteArray pollFor(SerialPort& port, int expected, int timeoutMs = 500)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < expected && t.elapsed() < timeoutMs) {
        got += port.readAllBytes();
        QThread::msleep(5);
    }
    return got;
}
}

// Runs after every test and every data row, also after a failed one. Without it, a sped-up clock
// would shorten the waits of the next test, and the extra port would still be listed there.
void TestPlatform::cleanup()
{
    Clock::setSpeedupForTests(1);
    SerialPort::clearExtraPorts();
}

void TestPlatform::typedPathOpensAndSetsEveryRate_data()
{
    QTest::addColumn<int>("rate");
    for (int rate : {38400, 19200, 9600, 4800})
        QTest::newRow(qPrintable(QString::number(rate))) << rate;
}

void TestPlatform::typedPathOpensAndSetsEveryRate()
{
    QFETCH(int, rate);
    RawPty pty;
    QVERIFY(pty.ok());
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    // The port opens at 38400 before any rate is set. The 38400 row therefore shows only that
    // setting the same rate does no harm; the other three rows prove that the line really changes.
    QCOMPARE(pty.lineRate(), 38400);
    QVERIFY(port.setBaudRate(rate));
    QCOMPARE(pty.lineRate(), rate);
    QVERIFY(port.write(QStringLiteral(";=")));
    QCOMPARE(pty.receive(), QByteArray(";="));
}

void TestPlatform::writesAreOnTheWireWhenTheCallReturns()
{
    RawPty pty;
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    QVERIFY(port.write(QStringLiteral("#RVM;")));
    // No event loop ran in between: the bytes left during the call.
    QCOMPARE(pty.receive(50), QByteArray("#RVM;"));
}

// The answer has to be found by reading alone, since nothing in this test hands control to the
// event loop between the send and the comparison.
void TestPlatform::pollingLoopSeesAnswersWithoutTheEventLoop()
{
    RawPty pty;
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    pty.send("#RVM01.36;");
    QCOMPARE(pollFor(port, 10), QByteArray("#RVM01.36;"));
    QCOMPARE(port.readAll(), QString());   // nothing more; the read did not wait
}

void TestPlatform::lookAheadKeepsReadTakesOneCharacter()
{
    RawPty pty;
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    pty.send("q9\xC3\xA9!");
    QElapsedTimer t;
    t.start();
    // Waits for all five bytes before checking, since they may arrive in parts. Looking ahead
    // takes nothing away, so it can be repeated in the loop and the reads below still find
    // everything.
    while (port.lookAhead().size() < 5 && t.elapsed() < 500)
        QThread::msleep(5);
    QCOMPARE(port.lookAhead(), QByteArray("q9\xC3\xA9!"));
    QCOMPARE(port.read(1), QString("q"));
    // read counts characters, not bytes: the two characters "9é" take three bytes (39 C3 A9) and
    // leave only "!" for the last read.
    QCOMPARE(port.read(2), QString::fromUtf8("9\xC3\xA9"));
    QCOMPARE(port.readAll(), QString("!"));
}

void TestPlatform::flushDiscardsWhatArrivedUnread()
{
    RawPty pty;
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    pty.send("stale answer");
    // Gives the bytes time to reach the port. If they came only after the flush, they would be
    // read as a new answer and the test would fail by chance.
    QThread::msleep(20);
    port.flush();
    QCOMPARE(port.readAllBytes(), QByteArray());
    pty.send("fresh");
    QCOMPARE(pollFor(port, 5), QByteArray("fresh"));
}

void TestPlatform::rawBytesPassUnchanged()
{
    RawPty pty;
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    // All 256 values include the ones a terminal would normally act on or translate, such as
    // carriage return, Ctrl-C and the XON/XOFF pair. They pass in both directions only if the line
    // is in raw mode.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QVERIFY(port.writeBytes(all));
    QByteArray seen;
    // One receive may bring only part of the 256 bytes, so the parts are collected over at most
    // ten tries.
    for (int i = 0; i < 10 && seen.size() < 256; ++i)
        seen += pty.receive(100);
    QCOMPARE(seen, all);
    pty.send(all);
    QCOMPARE(pollFor(port, 256), all);
}

void TestPlatform::characterSplitAcrossReadsWaitsForItsLastByte()
{
    RawPty pty;
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    pty.send("#RV\xC3");
    // lookAhead counts raw bytes, so the lone C3 is included: three letters and half a character
    // make 4. readAll then gives only "#RV" and leaves the C3 in the buffer, and read(1) gives
    // nothing instead of a broken character. Once A9 and ";" arrive, the buffer holds 3 bytes,
    // which read as "é" and ";".
    QTRY_COMPARE_WITH_TIMEOUT(port.lookAhead().size(), qsizetype(4), 500);
    QCOMPARE(port.readAll(), QString("#RV"));
    QCOMPARE(port.read(1), QString());
    pty.send("\xA9;");
    QTRY_COMPARE_WITH_TIMEOUT(port.lookAhead().size(), qsizetype(3), 500);
    QCOMPARE(port.read(1), QString::fromUtf8("\xC3\xA9"));
    QCOMPARE(port.readAll(), QString(";"));
}

void TestPlatform::dataArrivalIsRaisedFromTheEventLoopNotInsideAPoll()
{
    RawPty pty;
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    int raised = 0;
    QByteArray takenByHandler;
    connect(&port, &SerialPort::DataAvailable, this, [&] {
        ++raised;
        takenByHandler += port.readAllBytes();
    });
    pty.send("#RVM01.36;");
    // A polling reader gets the answer; the handler has not run under it.
    QCOMPARE(pollFor(port, 10), QByteArray("#RVM01.36;"));
    // Still zero although the bytes have been read: the signal waits for the event loop, which
    // first runs inside the QTRY check below. By then the poll has taken everything, so a handler
    // of DataAvailable must be able to cope with an empty read.
    QCOMPARE(raised, 0);
    QTRY_VERIFY_WITH_TIMEOUT(raised >= 1, 500);
    QCOMPARE(takenByHandler, QByteArray());
}

void TestPlatform::requestToSendOnAPtyIsHarmless()
{
    RawPty pty;
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    // A pseudo-terminal has no modem control lines to switch. The call must neither close the port
    // nor stop later writes.
    port.clearRequestToSend();
    QVERIFY(port.isOpen());
    QVERIFY(port.write(QStringLiteral("=")));
    QCOMPARE(pty.receive(), QByteArray("="));
}

void TestPlatform::extraListEntryCanBeChosenByIndex()
{
    RawPty pty;
    SerialPort::addExtraPort(QStringLiteral("q9sim"), pty.slavePath());
    const QList<SerialPort::PortEntry> ports = SerialPort::systemPorts();
    QVERIFY(!ports.isEmpty());
    QCOMPARE(ports.last().name, QString("q9sim"));
    SerialPort port;
    // Valid indexes run from 0 to size - 1. With one listed port, 1 and -1 are refused and 0 is
    // taken. The extra port comes last in the list, so size - 1 selects it whatever real ports the
    // machine has.
    QVERIFY(!port.assignIndex(int(ports.size())));
    QVERIFY(!port.assignIndex(-1));
    QVERIFY(port.assignIndex(int(ports.size()) - 1));
    QVERIFY(port.open());
    // A listed name is found without regard to letter case.
    port.close();
    port.assignName(QStringLiteral("Q9SIM"));
    QVERIFY(port.open());
    QVERIFY(port.write(QStringLiteral("x")));
    QCOMPARE(pty.receive(), QByteArray("x"));
}

void TestPlatform::unpluggedPortClosesAndFailsQuietly()
{
    RawPty pty;
    SerialPort port;
    port.assignName(pty.slavePath());
    QVERIFY(port.open());
    pty.unplug();
    QElapsedTimer t;
    t.start();
    // Reads and also runs the event loop, so the loss may be noticed either way. Until then a read
    // gives nothing, and the limit of one second turns a port that never closes into a failed
    // check.
    while (port.isOpen() && t.elapsed() < 1000) {
        QCOMPARE(port.readAllBytes(), QByteArray());
        QCoreApplication::processEvents();
    }
    QVERIFY(!port.isOpen());
    QVERIFY(!port.write(QStringLiteral("#RVM;")));
    QCOMPARE(port.readAll(), QString());
    QCOMPARE(port.lookAhead(), QByteArray());
    // These calls have nothing left to work on, and they must return without trouble on a port
    // that closed by itself.
    port.flush();
    port.reset();
    port.close();
    // Opening the vanished path again fails instead of hanging.
    QVERIFY(!port.open());
}

void TestPlatform::closedPortReadsEmptyAndFailsWrites()
{
    SerialPort port;
    QVERIFY(!port.open());   // no port chosen
    port.assignName(QStringLiteral("/dev/does-not-exist-q9"));
    QVERIFY(!port.open());
    QVERIFY(!port.write(QStringLiteral(";=")));
    QCOMPARE(port.readAll(), QString());
    QCOMPARE(port.read(1), QString());
    // The rate can be set while the port is closed, and it is remembered.
    QVERIFY(port.setBaudRate(9600));
    QCOMPARE(port.baudRate(), 9600);
}

void TestPlatform::doEventsLastsItsWholeSpan()
{
    QElapsedTimer t;
    t.start();
    Clock::DoEvents(120);
    // Runs at real speed, as the speedup is 1 here. The lower bound is strict because callers rely
    // on the full wait; the upper one is loose to allow for a busy machine.
    QVERIFY2(t.elapsed() >= 120, qPrintable(QString::number(t.elapsed())));
    QVERIFY(t.elapsed() < 400);
}

void TestPlatform::speedupShortensWaitsAndSpeedsClocks()
{
    Clock::setSpeedupForTests(20);
    QElapsedTimer t;
    t.start();
    const qint64 ticks = Clock::Ticks();
    Clock::DoEvents(2000);   // a 2 s wait of the program
    Clock::SleepMs(1000);
    const qint64 real = t.elapsed();
    // At a speedup of 20 the waits take 2000 / 20 + 1000 / 20 = 150 ms of real time; 140 leaves
    // room for rounding. The clock counts 60 ticks a second, so the 3 s of program time make 180
    // ticks.
    QVERIFY2(real >= 140 && real < 600, qPrintable(QString::number(real)));
    // The program's clocks saw the whole 3 s pass.
    QVERIFY(Clock::Ticks() - ticks >= 180);
    QCOMPARE(Clock::TimerMs(500), 25);
}

void TestPlatform::synchronousRunMergesOutputInOrder()
{
    ProgramRunner runner;
    runner.setMode(ProgramRunner::Mode::Synchronous);
    // The pauses keep the three writes apart, so the order in the result shows that standard
    // output and standard error are merged as they arrive, not one after the other.
    runner.Execute(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("echo one; sleep 0.05; echo two >&2; sleep 0.05; echo three; exit 9")});
    QCOMPARE(runner.Result(), QString("one\ntwo\nthree\n"));
    QCOMPARE(runner.ErrorCode(), 9);
    QVERIFY(!runner.IsRunning());
}

void TestPlatform::synchronousRunHandlesEventsWhileItWaits_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    // A time-out of 0 means no limit. With 150 ms the run is given up during the 0.4 s pause: the
    // output so far is kept, and the exit code is -1 instead of the script's 3.
    QTest::newRow("no time-out: waits for the end") << 0 << "before\nafter\n" << 3;
    QTest::newRow("time-out before the end") << 150 << "before\n" << -1;
}

void TestPlatform::synchronousRunHandlesEventsWhileItWaits()
{
    QFETCH(int, timeoutMs);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    ProgramRunner runner;
    runner.setMode(ProgramRunner::Mode::Synchronous);
    runner.setTimeout(timeoutMs);
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    QElapsedTimer t;
    t.start();
    runner.Execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo before; sleep 0.4; echo after; exit 3")});
    const qint64 waited = t.elapsed();
    QCOMPARE(runner.Result(), output);
    QCOMPARE(runner.ErrorCode(), exitCode);
    // For the full wait of about 400 ms this asks for 10 ticks of some 40, and for the 150 ms
    // time-out 3 of some 15.
    QVERIFY2(timeoutMs ? waited < 400 : waited >= 400, qPrintable(QString::number(waited)));
    // A tick each 10 ms of the wait, of which a quarter is enough; none if it blocked.
    QVERIFY2(ticks >= int(waited / 40), qPrintable(QString::number(ticks)));
    runner.Close();
}

void TestPlatform::argumentsReachTheProgramUnchanged()
{
    ProgramRunner runner;
    // printf repeats its format for each remaining argument, so every "|" marks where one argument
    // ended. A shell in between would split "a b", replace $HOME and end the command at ";".
    runner.Execute(QStringLiteral("/usr/bin/printf"),
                   {QStringLiteral("%s|"), QStringLiteral("a b"), QStringLiteral("$HOME"), QStringLiteral("*;rm x"),
                    QStringLiteral("q9m[0000-9999].hex")});
    QCOMPARE(runner.Result(), QString("a b|$HOME|*;rm x|q9m[0000-9999].hex|"));
    QCOMPARE(runner.ErrorCode(), 0);
}

void TestPlatform::missingProgramReportsFailure()
{
    ProgramRunner runner;
    runner.Execute(QStringLiteral("/nonexistent/curl"), {});
    // -1 is also the code after a time-out, so the code alone does not tell a program that never
    // started from one that was given up.
    QCOMPARE(runner.ErrorCode(), -1);
    QVERIFY(!runner.IsRunning());
}

void TestPlatform::asynchronousRunDeliversOutputAndEnds()
{
    QTemporaryDir dir;
    ProgramRunner runner;
    runner.setMode(ProgramRunner::Mode::Asynchronous);
    QSignalSpy arrived(&runner, &ProgramRunner::DataAvailable);
    runner.Execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("pwd; sleep 0.1; echo done")},
                   dir.path());
    QVERIFY(runner.IsRunning());
    QString out;
    QElapsedTimer t;
    t.start();
    // Output arrives only through Poll and ReadAll. The loop also goes on while nothing has been
    // read, and the ReadAll after it picks up what came with the end of the program.
    while ((runner.IsRunning() || out.isEmpty()) && t.elapsed() < 3000) {
        runner.Poll();
        out += runner.ReadAll();
        QThread::msleep(5);
    }
    out += runner.ReadAll();
    QVERIFY(!runner.IsRunning());
    QCOMPARE(out, dir.path() + "\ndone\n");
    QVERIFY(arrived.count() >= 1);
    QCOMPARE(runner.ErrorCode(), 0);
}

namespace {
// Runs the script to its end in the given mode and returns all it printed;
// arguments are the script's $0, $1 and so on.
QString runToEnd(ProgramRunner& runner, ProgramRunner::Mode mode, const QString& script,
                 const QStringList& arguments = {})
{
    // The mode has to be set before Execute. A synchronous run is over when Execute returns, so
    // its result can be taken directly. An asynchronous one is polled for at most 5 s; if it is
    // still running then, the text returned is only what came so far, so callers check the
    // runner's state or the text.
    runner.setMode(mode);
    runner.Execute(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (mode == ProgramRunner::Mode::Synchronous)
        return runner.Result();
    QString out;
    QElapsedTimer t;
    t.start();
    while (runner.IsRunning() && t.elapsed() < 5000) {
        runner.Poll();
        out += runner.ReadAll();
        QThread::msleep(5);
    }
    // The last piece may come in as the program ends, after the final read in the loop. Without
    // this second round, an unfinished last line could be lost.
    runner.Poll();
    return out + runner.ReadAll();
}
}

void TestPlatform::characterSplitBetweenTwoWritesStaysWhole_data()
{
    QTest::addColumn<ProgramRunner::Mode>("mode");
    QTest::newRow("asynchronous") << ProgramRunner::Mode::Asynchronous;
    QTest::newRow("synchronous") << ProgramRunner::Mode::Synchronous;
}

void TestPlatform::characterSplitBetweenTwoWritesStaysWhole()
{
    QFETCH(ProgramRunner::Mode, mode);
    ProgramRunner runner;
    // The two bytes of "é" (C3 A9) in two writes, far enough apart to arrive apart.
    const QString out = runToEnd(runner, mode, QStringLiteral("printf 'caf\\303'; sleep 0.3; printf '\\251 ok\\n'"));
    QCOMPARE(out, QString::fromUtf8("caf\xC3\xA9 ok\n"));
    QCOMPARE(runner.ErrorCode(), 0);
}

namespace {
// The bytes as printf escapes: a format that is nothing but escapes prints
// them exactly, whatever they are.
QString printfEscapes(const QByteArray& bytes)
{
    QString format;
    // The cast to uchar matters where char is signed: C3 would otherwise become a huge number
    // instead of 195, which is written as \303.
    for (const char byte : bytes)
        format += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    return format;
}
}

void TestPlatform::oddBytesAtAnySplitKeepEveryLine_data()
{
    QTest::addColumn<ProgramRunner::Mode>("mode");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("names");
    // The names are the lines that must survive intact beside the odd bytes. A line that starts
    // with a byte order mark is left out, because the mark stays part of its text and the line no
    // longer equals the plain name.
    const struct {
        const char* name;
        QByteArray listing;
        QStringList names;
    } listings[] = {
        {"Latin-1 letter", "caf\xE9\nq9m0140.hex\n", {"q9m0140.hex"}},
        {"stray continuation byte, CR LF", "q9s0120.hex\r\n\x80x\r\nq9m0140.hex\r\n", {"q9s0120.hex", "q9m0140.hex"}},
        {"character cut short", "\xE2\x82\nq9m0140.hex\n", {"q9m0140.hex"}},
        {"character cut short by the end", "q9m0140.hex\n\xF0\x9F", {"q9m0140.hex"}},
        {"byte order mark after a line", "abc\n\xEF\xBB\xBFq9m0140.hex\n", {"abc"}},
        {"byte order mark first", "\xEF\xBB\xBFq9m0140.hex\nq9s0120.hex\n", {"q9s0120.hex"}},
    };
    for (const auto& l : listings) {
        QTest::addRow("%s, asynchronous", l.name) << ProgramRunner::Mode::Asynchronous << l.listing << l.names;
        QTest::addRow("%s, synchronous", l.name) << ProgramRunner::Mode::Synchronous << l.listing << l.names;
    }
}

void TestPlatform::oddBytesAtAnySplitKeepEveryLine()
{
    QFETCH(ProgramRunner::Mode, mode);
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, names);
    // Written in one piece, the listing decodes as this; a byte order mark
    // is a character like any other, also at the start.
    const QString whole =
        QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom)
            .decode(listing);
    if (listing.startsWith("\xEF\xBB\xBF"))
        QVERIFY(whole.startsWith(QChar(0xFEFF)));
    // Tries every place where the listing can be cut into two non-empty writes, so each odd
    // sequence is split at each of its bytes. Every split starts a fresh runner, so no half
    // character is carried over from the run before.
    for (qsizetype split = 1; split < listing.size(); ++split) {
        ProgramRunner runner;
        // Two writes far enough apart to be read apart.
        const QString out = runToEnd(runner, mode, QStringLiteral("printf \"$1\"; sleep 0.03; printf \"$2\""),
                                     {QStringLiteral("sh"), printfEscapes(listing.left(split)),
                                      printfEscapes(listing.mid(split))});
        const QString where = QStringLiteral(" with the second write from byte %1").arg(split);
        QStringList lines = out.split(u'\n');
        // Trimming removes the CR that the CR LF listing leaves at the end of each line.
        for (QString& line : lines)
            line = line.trimmed();
        for (const QString& name : names)
            QVERIFY2(lines.contains(name), qPrintable(name + QStringLiteral(" lost") + where));
        // Percent encoding makes invisible and replaced characters readable in the failure
        // message.
        QVERIFY2(out == whole, qPrintable(out.toUtf8().toPercentEncoding(" \n") + where));
        QCOMPARE(runner.ErrorCode(), 0);
    }
}

void TestPlatform::asynchronousRunDeliversWholeLinesAsTheyCome()
{
    ProgramRunner runner;
    runner.setMode(ProgramRunner::Mode::Asynchronous);
    runner.Execute(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("printf 'one\\nt'; sleep 0.3; printf 'wo\\nthr'; sleep 0.3; printf ee")});
    // Each piece taken, and whether the program still ran when it came.
    QStringList pieces;
    QList<bool> running;
    QElapsedTimer t;
    t.start();
    while (runner.IsRunning() && t.elapsed() < 5000) {
        runner.Poll();
        // Taken between Poll and ReadAll, so it describes the state in which this piece was handed
        // out.
        const bool stillRunning = runner.IsRunning();
        if (const QString piece = runner.ReadAll(); !piece.isEmpty()) {
            pieces << piece;
            running << stillRunning;
        }
        QThread::msleep(5);
    }
    runner.Poll();
    if (const QString piece = runner.ReadAll(); !piece.isEmpty()) {
        pieces << piece;
        running << false;
    }
    // A line comes as soon as it is whole; the unfinished last one with the end.
    QCOMPARE(pieces, (QStringList{"one\n", "two\n", "three"}));
    QCOMPARE(running, (QList<bool>{true, true, false}));
}

void TestPlatform::outputPastTheLimitStopsTheProgram_data()
{
    QTest::addColumn<ProgramRunner::Mode>("mode");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("reached");
    QTest::addColumn<qsizetype>("length");
    const QString endless = QStringLiteral("while :; do echo 0123456789; done");
    // 100,000 lines of 9 bytes that end by themselves.
    const QString longOutput = QStringLiteral("seq 100000 199999 | sed 's/^/ab/'");
    // The cut is made at the exact byte, not at a line end: 400,000 bytes are 36,363 lines of 11
    // bytes and 7 bytes of the next one.
    QTest::newRow("endless, synchronous") << ProgramRunner::Mode::Synchronous << endless
                                          << true << qsizetype(400000);
    QTest::newRow("endless, asynchronous") << ProgramRunner::Mode::Asynchronous << endless
                                           << true << qsizetype(400000);
    QTest::newRow("900,000 bytes, synchronous") << ProgramRunner::Mode::Synchronous << longOutput << true
                                                  << qsizetype(400000);
    QTest::newRow("below the limit") << ProgramRunner::Mode::Synchronous << QStringLiteral("seq 1000 1999") << false
                                     << qsizetype(5000);
    // Exactly 400,000 bytes do not count as past the limit: the program ends normally and keeps
    // its exit code 0. One single line without a line end also shows that the limit does not
    // depend on lines.
    QTest::newRow("just at the limit") << ProgramRunner::Mode::Synchronous
                                       << QStringLiteral("head -c 400000 /dev/zero | tr '\\0' x") << false
                                       << qsizetype(400000);
}

void TestPlatform::outputPastTheLimitStopsTheProgram()
{
    QFETCH(ProgramRunner::Mode, mode);
    QFETCH(QString, script);
    QFETCH(bool, reached);
    QFETCH(qsizetype, length);
    ProgramRunner runner;
    runner.setOutputLimit(400000);
    // A limit that does not work ends here instead of running on.
    runner.setTimeout(5000);
    QElapsedTimer t;
    t.start();
    const QString out = runToEnd(runner, mode, script);
    QVERIFY2(t.elapsed() < 5000, "the program was not stopped");
    QVERIFY(!runner.IsRunning());
    QCOMPARE(runner.OutputLimitReached(), reached);
    // The output is plain ASCII, so its length in characters equals the number of bytes the limit
    // counts.
    QCOMPARE(out.size(), length);
    QCOMPARE(runner.ErrorCode() == 0, !reached);
}

// Needs no display, as only a QCoreApplication is created; that is enough for the timers and
// signals used here. The moc file is included below because the class with Q_OBJECT is defined in
// a source file, not in a header.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
