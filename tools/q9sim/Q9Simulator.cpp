/*
 * Answers a program over a pseudo-terminal from a single serving thread: the loop reads what the
 * program wrote, feeds it byte by byte to the device model and writes the answers back when they
 * fall due. An answer passes through the fault rules into m_outgoing and, with an adapter tick
 * set, through m_held before it reaches the master. Public calls share this state with the loop
 * under m_mutex, and methods ending in Locked expect the caller to hold it. Calls from outside
 * close the descriptors only after joining the thread, because the loop polls them without the
 * lock. A pipe wakes the loop when it has to stop or has new bytes to send.
 */
#include "Q9Simulator.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace q9sim {

namespace {

using namespace std::chrono;

// termios speeds are codes rather than numbers, so they are looked up. A speed not in the table
// gives 0, which callers take as unknown.
int rateOfSpeed(speed_t speed)
{
    static const std::pair<speed_t, int> speeds[] = {
        {B1200, 1200}, {B2400, 2400}, {B4800, 4800}, {B9600, 9600}, {B19200, 19200},
        {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    };
    for (const auto& [code, rate] : speeds) {
        if (code == speed)
            return rate;
    }
    return 0;
}

// A pty reports the settings of its slave side on the master too.
int lineRateOf(int fd)
{
    termios settings{};
    // A closed descriptor is kept as -1, so asking for the rate of a stopped simulator gives 0.
    if (fd < 0 || tcgetattr(fd, &settings) != 0)
        return 0;
    return rateOfSpeed(cfgetospeed(&settings));
}

// One start bit, eight data bits, one stop bit.
steady_clock::duration byteTimeAt(int rate)
{
    // An unknown rate gives no byte time, which means no pacing, and keeps the division below from
    // dividing by zero.
    if (rate <= 0)
        return steady_clock::duration::zero();
    // Ten bits in nanoseconds over the rate: 9600 gives 1,041,666 ns, about 1.04 ms a byte, and
    // 38400 about 0.26 ms.
    return duration_cast<steady_clock::duration>(nanoseconds(10'000'000'000LL / rate));
}

// The backslash is escaped too, so that a \x in the text can only be an escape: the bytes 41 5C 0A
// come out as "A\x5c\x0a".
QString printable(const QByteArray& bytes)
{
    QString text;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(u, 2, 16, QChar('0'));
    }
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Resetting to -1 makes a second call harmless, as when stop() follows unplug(). Closing the same
// number twice could hit a descriptor opened in between.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

Q9Simulator::Q9Simulator() = default;

Q9Simulator::~Q9Simulator()
{
    // Destroying a std::thread that is still joinable ends the process, so the thread has to be
    // joined here.
    stop();
}

bool Q9Simulator::start()
{
    // A second start() replaces the running terminal. The old thread must be joined first, since
    // assigning to a joinable std::thread ends the process.
    stop();

    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    // Held open for the simulator's whole life: without it the master reads
    // EIO whenever the program has its port closed.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    int wake[2] = {-1, -1};
    if (slave < 0 || pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        // Either the slave failed to open and is -1, or the pipe failed and the slave needs
        // closing; closeFd() covers both.
        closeFd(slave);
        ::close(master);
        return false;
    }
    // Without raw mode the terminal would echo answers back to the master, where they would be
    // read as commands, and would translate line ends and hold input until a newline.
    termios settings{};
    tcgetattr(slave, &settings);
    cfmakeraw(&settings);
    tcsetattr(slave, TCSANOW, &settings);
    // Writes happen with m_mutex held. A blocking one would stall every other call, stop()
    // included, until the program read its port.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    std::lock_guard lock(m_mutex);
    m_master = master;
    m_slave = slave;
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_slavePath = QString::fromLocal8Bit(name);
    // The last stopThread() left this true, and the new thread would return at once. Received and
    // sent bytes, fault rules and an unplug condition not yet met carry over from the previous
    // run.
    m_stopping = false;
    m_outgoing.clear();
    m_held.clear();
    m_tickEpoch = Clock::now();
    m_late = Clock::duration::zero();
    m_writeBlocked = false;
    m_vanished = false;
    m_device.setMode(m_device.mode());
    m_thread = std::thread(&Q9Simulator::run, this);
    return true;
}

// The thread is joinable even after it has ended by itself, and the join then returns at once. The
// flag is set before the wake byte is written, and the byte stays in the pipe, so a loop just
// about to poll still wakes and sees it.
void Q9Simulator::stopThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const char wake = 1;
    (void)!::write(m_wakeWrite, &wake, 1);
    // The lock must be free by now: run() takes it on every pass and could not reach its exit
    // otherwise.
    m_thread.join();
}

// Call only once the thread is joined, since run() uses the master and the pipe outside the lock.
void Q9Simulator::closeFds()
{
    std::lock_guard lock(m_mutex);
    closeFd(m_master);
    closeFd(m_slave);
    closeFd(m_wakeRead);
    closeFd(m_wakeWrite);
    m_outgoing.clear();
    m_held.clear();
}

void Q9Simulator::stop()
{
    stopThread();
    closeFds();
}

void Q9Simulator::unplug()
{
    stopThread();
    // The master goes first, so the program's side sees the hang-up rather
    // than a line that merely went quiet.
    {
        std::lock_guard lock(m_mutex);
        closeFd(m_master);
    }
    closeFds();
}

void Q9Simulator::unplugOnReceiving(const QByteArray& needle)
{
    std::lock_guard lock(m_mutex);
    m_vanishOnReceiving = needle;
    // Bytes that came before this call must not help complete the new needle. An empty needle
    // leaves both conditions off.
    m_vanishWindow.clear();
    m_vanishAfterSending = -1;
}

void Q9Simulator::unplugAfterSending(qsizetype count)
{
    std::lock_guard lock(m_mutex);
    // While a needle is set it alone decides in vanishIfDueLocked(), so an old one has to go
    // before the count can take effect.
    m_vanishOnReceiving.clear();
    m_vanishAfterSending = std::max<qsizetype>(count, 0);
}

bool Q9Simulator::unpluggedItself() const
{
    std::lock_guard lock(m_mutex);
    return m_vanished;
}

// Called by run() after each read with the bytes that came, and again after sending, when the
// count may have reached zero.
bool Q9Simulator::vanishIfDueLocked(const QByteArray& arrived)
{
    // Counted bytes still held by the adapter have yet to reach the program.
    bool due = m_vanishAfterSending == 0 && m_held.empty();
    if (!m_vanishOnReceiving.isEmpty()) {
        // Only as much of the past as a needle split between reads needs.
        m_vanishWindow += arrived;
        due = m_vanishWindow.contains(m_vanishOnReceiving);
        // One byte less than the needle is enough: for "#RVM;" four bytes stay, so "#RV" in one
        // read and "M;" in the next still match, while the tail alone cannot match again.
        m_vanishWindow = m_vanishWindow.right(m_vanishOnReceiving.size() - 1);
    }
    if (!due)
        return false;
    // As in unplug(): the master first, and nothing more goes out.
    closeFd(m_master);
    closeFd(m_slave);
    // This also drops answers that hearLocked() has just queued for the read that completed the
    // needle.
    m_outgoing.clear();
    m_held.clear();
    m_vanishOnReceiving.clear();
    m_vanishWindow.clear();
    m_vanishAfterSending = -1;
    // The wake pipe stays open and the ended thread stays joinable until stop(), unplug() or
    // start() clears them up.
    m_vanished = true;
    return true;
}

bool Q9Simulator::isRunning() const
{
    std::lock_guard lock(m_mutex);
    // A thread that has returned is still joinable until someone joins it, so m_vanished has to be
    // asked as well.
    return m_thread.joinable() && !m_vanished;
}

QString Q9Simulator::slavePath() const
{
    std::lock_guard lock(m_mutex);
    return m_slavePath;
}

int Q9Simulator::lineRate() const
{
    std::lock_guard lock(m_mutex);
    return lineRateOf(m_master);
}

void Q9Simulator::setRate(int rate)
{
    std::lock_guard lock(m_mutex);
    m_rate = rate;
}

int Q9Simulator::rate() const
{
    std::lock_guard lock(m_mutex);
    return m_rate;
}

int Q9Simulator::listeningRateLocked() const
{
    return m_device.mode() == Mode::BootLoader ? m_bootLoaderRate : m_rate;
}

void Q9Simulator::setBootLoaderRate(int rate)
{
    std::lock_guard lock(m_mutex);
    m_bootLoaderRate = rate;
}

int Q9Simulator::listeningRate() const
{
    std::lock_guard lock(m_mutex);
    return listeningRateLocked();
}

void Q9Simulator::setMode(Mode mode)
{
    std::lock_guard lock(m_mutex);
    m_device.setMode(mode);
}

Mode Q9Simulator::mode() const
{
    std::lock_guard lock(m_mutex);
    return m_device.mode();
}

void Q9Simulator::setRevision(Item item, int hundredths)
{
    std::lock_guard lock(m_mutex);
    m_device.setRevision(item, hundredths);
}

void Q9Simulator::setRevisionText(Item item, const QByteArray& data)
{
    std::lock_guard lock(m_mutex);
    m_device.setRevisionText(item, data);
}

int Q9Simulator::restartCount() const
{
    std::lock_guard lock(m_mutex);
    return m_device.restartCount();
}

QByteArray Q9Simulator::revisionData(Item item) const
{
    std::lock_guard lock(m_mutex);
    return m_device.revisionData(item);
}

void Q9Simulator::setSvgaPresent(bool present)
{
    std::lock_guard lock(m_mutex);
    m_device.setSvgaPresent(present);
}

void Q9Simulator::setProbeAnswer(Mode mode, const QByteArray& answer)
{
    std::lock_guard lock(m_mutex);
    m_device.setProbeAnswer(mode, answer);
}

void Q9Simulator::setLinePacing(bool on)
{
    std::lock_guard lock(m_mutex);
    m_pacing = on;
}

void Q9Simulator::setReplyDelay(int ms)
{
    std::lock_guard lock(m_mutex);
    m_replyDelayMs = std::max(0, ms);
}

void Q9Simulator::setReplyByteGap(int ms)
{
    std::lock_guard lock(m_mutex);
    m_byteGapMs = std::max(0, ms);
}

void Q9Simulator::setAdapterTick(int ms)
{
    std::lock_guard lock(m_mutex);
    // tickAfterLocked() treats only exactly 0 as no tick and divides by the period otherwise, so
    // negative values must not get through.
    m_tickMs = std::max(0, ms);
}

void Q9Simulator::setTickSplitsEveryAnswer(bool split)
{
    std::lock_guard lock(m_mutex);
    m_tickSplits = split;
}

void Q9Simulator::setLoadTimeoutMs(int ms)
{
    std::lock_guard lock(m_mutex);
    m_loadTimeoutMs = ms;
}

void Q9Simulator::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void Q9Simulator::setAnswersAtAnyRate(bool any)
{
    std::lock_guard lock(m_mutex);
    m_anyRate = any;
}

void Q9Simulator::withConfigMemory(const std::function<void(ConfigMemory&)>& use)
{
    std::lock_guard lock(m_mutex);
    // The mutex is not recursive: calling another method of this simulator from within use would
    // deadlock. The same holds for withLoader().
    use(m_device.configMemory());
}

void Q9Simulator::injectFault(const QByteArray& command, const Fault& fault, int times, int skip)
{
    // A stored rule with times 0 would never be counted down or erased and so would apply for
    // ever, just like a negative one.
    if (times == 0)
        return;
    std::lock_guard lock(m_mutex);
    m_faults.push_back({command, fault, times, std::max(0, skip)});
}

void Q9Simulator::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void Q9Simulator::sendUnasked(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // No wake pipe means the simulator is stopped, and the bytes are dropped.
    if (m_wakeWrite < 0)
        return;
    // This goes straight to the queue, so neither setSilent() nor the fault rules touch these
    // bytes. The rate now sets their pace; whether the program hears them is decided when they go
    // out.
    queueLocked(bytes, lineRateOf(m_master), Clock::duration::zero());
    // The serving thread may be asleep with nothing to send.
    const char wake = 1;
    (void)!::write(m_wakeWrite, &wake, 1);
}

QList<Q9Simulator::Received> Q9Simulator::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

QByteArray Q9Simulator::receivedAt(int rate) const
{
    std::lock_guard lock(m_mutex);
    QByteArray bytes;
    for (const Received& run : m_received) {
        if (run.rate == rate)
            bytes += run.bytes;
    }
    return bytes;
}

QByteArray Q9Simulator::receivedBytes() const
{
    std::lock_guard lock(m_mutex);
    QByteArray bytes;
    for (const Received& run : m_received)
        bytes += run.bytes;
    return bytes;
}

void Q9Simulator::clearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

bool Q9Simulator::waitForReceived(const QByteArray& needle, int timeoutMs, int rate) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before the first wait, so bytes already recorded count. Runs at the
    // chosen rate are joined across others: "#RV" at 9600, noise at 38400, then "M;" at 9600
    // matches "#RVM;" for 9600 but not for rate 0.
    return m_receivedChanged.wait_for(lock, milliseconds(timeoutMs), [&] {
        QByteArray bytes;
        for (const Received& run : m_received) {
            if (rate == 0 || run.rate == rate)
                bytes += run.bytes;
        }
        return bytes.contains(needle);
    });
}

QByteArray Q9Simulator::sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

void Q9Simulator::clearSent()
{
    std::lock_guard lock(m_mutex);
    m_sent.clear();
}

double Q9Simulator::lateMs() const
{
    std::lock_guard lock(m_mutex);
    return duration<double, std::milli>(m_late).count();
}

void Q9Simulator::withLoader(const std::function<void(LoaderProtocol&)>& use)
{
    std::lock_guard lock(m_mutex);
    use(m_device.loader());
}

void Q9Simulator::setTrace(std::function<void(const QString&)> trace)
{
    std::lock_guard lock(m_mutex);
    m_trace = std::move(trace);
}

void Q9Simulator::run()
{
    char buffer[4096];
    for (;;) {
        timespec timeout{};
        // Without a timeout ppoll() sleeps until a descriptor is ready, which is right when
        // nothing is queued or the terminal buffer is full.
        timespec* timeoutOrNone = nullptr;
        short masterEvents = POLLIN;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            // While the buffer is full due times are ignored. An answer already overdue would give
            // a zero timeout and make the loop spin.
            if (m_writeBlocked) {
                masterEvents |= POLLOUT;
            } else if (!m_outgoing.empty() || !m_held.empty()) {
                Clock::time_point next = Clock::time_point::max();
                if (!m_outgoing.empty())
                    next = m_outgoing.front().due;
                if (!m_held.empty())
                    next = std::min(next, tickAfterLocked(m_held.front().arrived));
                // An overdue byte gives a negative wait, which ppoll() rejects with an error that
                // would end the loop.
                const auto wait = std::max(next - Clock::now(), Clock::duration::zero());
                const auto ns = duration_cast<nanoseconds>(wait).count();
                timeout = {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
                timeoutOrNone = &timeout;
            }
        }
        pollfd fds[2] = {{m_master, masterEvents, 0}, {m_wakeRead, POLLIN, 0}};
        // Byte times lie well below a millisecond at high rates, hence ppoll() with its
        // nanoseconds. After a signal revents are still 0, and the pass goes on to send what is
        // due.
        if (ppoll(fds, 2, timeoutOrNone, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            // The pipe is emptied, or the next poll would return at once. The byte itself says
            // nothing: m_stopping and the queues are looked at again.
            while (::read(m_wakeRead, buffer, sizeof buffer) > 0) {
            }
        }

        QStringList trace;
        bool vanished = false;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                const int rate = lineRateOf(m_master);
                std::lock_guard lock(m_mutex);
                const QByteArray arrived(buffer, n);
                // Hearing comes first, so the bytes that complete a needle are still recorded in
                // m_received before the line closes.
                hearLocked(arrived, rate, trace);
                vanished = vanishIfDueLocked(arrived);
            }
        } else if (fds[0].revents & (POLLERR | POLLHUP)) {
            // Not expected while the slave is held open; keeps the loop
            // from spinning if it happens.
            std::this_thread::sleep_for(milliseconds(10));
        }
        {
            std::lock_guard lock(m_mutex);
            // After vanishing the master is closed, and nothing may be written any more.
            if (!vanished) {
                if (fds[0].revents & POLLOUT)
                    m_writeBlocked = false;
                sendDueLocked(lineRateOf(m_master), trace);
                vanished = vanishIfDueLocked();
            }
            if (vanished && m_trace)
                trace << QStringLiteral("unplugged");
        }
        emitTrace(trace);
        if (vanished)
            return;
    }
}

void Q9Simulator::hearLocked(const QByteArray& bytes, int rate, QStringList& trace)
{
    if (!m_received.isEmpty() && m_received.last().rate == rate)
        m_received.last().bytes += bytes;
    else
        m_received.append({bytes, rate});
    m_receivedChanged.notify_all();

    bool heardAny = false;
    const Clock::time_point now = Clock::now();
    // There is no timer: a load that timed out is given up only when the next bytes come, before
    // they are heard. Bytes at a wrong rate count as a sign of life too.
    if (m_loadTimeoutMs > 0 && now - m_lastHeard > milliseconds(m_loadTimeoutMs))
        m_device.loader().abandonMcuLoad();
    m_lastHeard = now;
    const Clock::duration byteTime = m_pacing ? byteTimeAt(rate) : Clock::duration::zero();
    // The pty delivers a whole write at once, while a real line would still be carrying it. This
    // tracks when that line would be done: five bytes at 9600 read now are complete about 5.2 ms
    // from now, later if earlier bytes are still on their way.
    m_receiveBusyUntil = std::max(m_receiveBusyUntil, now);
    for (char c : bytes) {
        // With pacing each byte is complete one byte time after the one before.
        m_receiveBusyUntil += byteTime;
        // At another rate the device's UART sees only framing errors; the
        // mode, and so the rate, may change with any command.
        if (!m_anyRate && rate != listeningRateLocked())
            continue;
        heardAny = true;
        const std::optional<Q9Device::Exchange> exchange = m_device.hear(c);
        if (!exchange)
            continue;
        // Faults are applied even while the device is silent, so their skip and times counts go
        // down all the same.
        const QByteArray answer = applyFaultsLocked(*exchange);
        if (!m_silent && !answer.isEmpty())
            queueLocked(answer, rate, (m_receiveBusyUntil - now) + milliseconds(m_replyDelayMs + exchange->delayMs));
    }
    if (m_trace)
        trace << QStringLiteral("<- %1 %2%3").arg(rate).arg(printable(bytes), heardAny ? QString() : QStringLiteral(" (not heard)"));
}

QByteArray Q9Simulator::applyFaultsLocked(const Q9Device::Exchange& exchange)
{
    // The first rule that matches decides, in the order of injection; later rules for the same
    // command wait until it is used up.
    for (auto rule = m_faults.begin(); rule != m_faults.end(); ++rule) {
        if (!rule->command.isEmpty() && rule->command != exchange.command)
            continue;
        // With skip 1 and times 2 the first command is answered normally, the second and third get
        // the fault, and the fourth is normal again.
        if (rule->skip > 0) {
            --rule->skip;
            return exchange.answer;
        }
        // A copy, because the rule may be erased on its last use. Every kind returns below, so the
        // erased iterator is not used again.
        const Fault fault = rule->fault;
        if (rule->times > 0 && --rule->times == 0)
            m_faults.erase(rule);
        switch (fault.kind) {
        case Fault::Kind::Silent:
            return {};
        case Fault::Kind::Refuse:
            return QByteArrayLiteral("#;");
        case Fault::Kind::Replace:
            return fault.bytes;
        case Fault::Kind::Truncate:
            return exchange.answer.left(fault.keep);
        case Fault::Kind::Append:
            return exchange.answer + fault.bytes;
        }
    }
    return exchange.answer;
}

void Q9Simulator::queueLocked(const QByteArray& answer, int rate, Clock::duration delay)
{
    const Clock::duration byteTime = m_pacing ? byteTimeAt(rate) : Clock::duration::zero();
    // An answer waits for the one before it, so two never mix on the line.
    const Clock::time_point start = std::max(Clock::now() + delay, m_lineBusyUntil);
    // With pacing a byte is there only once its stop bit has gone by.
    const Clock::duration gap = milliseconds(m_byteGapMs);
    m_outgoing.push_back({answer, 0, start + byteTime, byteTime, gap});
    // Three unpaced bytes with a 2 ms gap go out at 0, 2 and 4 ms and keep the line busy until 6
    // ms. Without pacing and gap an answer takes no time at all.
    m_lineBusyUntil = start + (byteTime + gap) * answer.size();
}

void Q9Simulator::sendDueLocked(int rate, QStringList& trace)
{
    while (!m_outgoing.empty() && !m_writeBlocked) {
        Outgoing& out = m_outgoing.front();
        const Clock::time_point now = Clock::now();
        if (now < out.due)
            break;
        // With a gap one byte goes per round. With pacing a late thread catches up: 2.5 byte times
        // after the due time, three bytes go together. With neither, the whole rest goes.
        qsizetype count = out.bytes.size() - out.offset;
        if (out.gap > Clock::duration::zero())
            count = 1;
        else if (out.byteTime > Clock::duration::zero())
            count = std::min<qsizetype>(count, 1 + (now - out.due) / out.byteTime);

        // A program listening at another rate gets only noise: the answer
        // is lost to it.
        if (m_anyRate || rate == listeningRateLocked()) {
            if (m_vanishAfterSending >= 0)
                count = std::min(count, m_vanishAfterSending);
            // The count may be used up while m_held still has some of the counted bytes. Nothing
            // more is taken then, and vanishIfDueLocked() waits for the adapter to hand them over.
            if (count == 0)
                break;
            const QByteArray bytes = out.bytes.mid(out.offset, count);
            if (m_tickMs == 0) {
                m_late = std::max(m_late, now - out.due);
                const ssize_t n = writeMasterLocked(bytes);
                if (n < 0) {
                    // With a full buffer the answer stays queued from its offset. After any other
                    // error the queued answers are dropped.
                    if (!m_writeBlocked)
                        m_outgoing.clear();
                    break;
                }
                // The terminal may take only part; the rest stays in the queue for a later round.
                count = n;
            } else {
                // The adapter takes each byte as its stop bit goes by.
                const bool splitHere = m_tickSplits && out.offset == 0 && m_held.empty();
                // The first byte sets the ticks' phase. Moved back by one clock step below, it
                // counts as before the epoch and goes out at that tick, while the following bytes
                // wait one period or more.
                if (splitHere)
                    m_tickEpoch = out.due;
                for (qsizetype i = 0; i < count; ++i)
                    m_held.push_back({bytes[i], out.due + out.byteTime * i});
                // Just before the tick, so the first byte goes with it alone.
                if (splitHere)
                    m_held.front().arrived -= Clock::duration(1);
            }
            if (m_vanishAfterSending >= 0)
                m_vanishAfterSending -= count;
            const QByteArray written = bytes.left(count);
            // With a tick set this includes bytes the adapter still holds and the program has not
            // yet seen.
            m_sent += written;
            if (m_trace)
                trace << QStringLiteral("-> %1 %2").arg(rate).arg(printable(written));
        } else if (m_trace) {
            trace << QStringLiteral("-> lost, line at %1: %2").arg(rate).arg(printable(out.bytes.mid(out.offset, count)));
        }
        // Lost bytes use up their time as sent ones do, but they are not added to m_sent and do
        // not count towards an unplug.
        out.offset += count;
        // With a gap the next byte counts from the actual sending, so a late thread never pushes
        // two bytes closer together than the gap. Otherwise the due time advances by the schedule,
        // and lateness does not add up.
        if (out.gap > Clock::duration::zero())
            out.due = std::max(out.due + out.byteTime + out.gap, now + out.gap);
        else
            out.due += out.byteTime * count;
        if (out.offset == out.bytes.size())
            m_outgoing.pop_front();
    }
    // Once every byte that has come is in: what the adapter holds from
    // before a tick goes out in one piece, even from a thread that is late.
    releaseHeldLocked(trace, rate);
}

ssize_t Q9Simulator::writeMasterLocked(const QByteArray& bytes)
{
    // A full terminal buffer is no failure: the rest goes when it drains.
    const ssize_t n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
    // Callers tell the two kinds of failure apart by this flag. run() clears it when the master
    // can take bytes again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        m_writeBlocked = true;
    return n;
}

Q9Simulator::Clock::time_point Q9Simulator::tickAfterLocked(Clock::time_point t) const
{
    // The first tick after t; bytes that came before the ticks' phase was
    // last set go with the tick that set it.
    if (m_tickMs == 0)
        return t;
    const Clock::duration period = milliseconds(m_tickMs);
    const auto since = t - m_tickEpoch;
    if (since < Clock::duration::zero())
        return m_tickEpoch;
    // With a 16 ms period a byte 20 ms after the epoch goes at 32 ms. One exactly at 16 ms also
    // waits for 32 ms, since the tick must lie after it.
    return m_tickEpoch + period * (since / period + 1);
}

void Q9Simulator::releaseHeldLocked(QStringList& trace, int rate)
{
    if (m_held.empty() || m_writeBlocked)
        return;
    const Clock::time_point now = Clock::now();
    QByteArray due;
    // Bytes are held in the order they came, so the first one whose tick is still ahead ends the
    // search.
    for (const Held& held : m_held) {
        if (tickAfterLocked(held.arrived) > now)
            break;
        due += held.byte;
    }
    if (due.isEmpty())
        return;
    // The oldest byte has waited longest past its tick, so it gives the lateness of the whole
    // piece.
    m_late = std::max(m_late, now - tickAfterLocked(m_held.front().arrived));
    const ssize_t n = writeMasterLocked(due);
    if (n < 0) {
        if (!m_writeBlocked)
            m_held.clear();
        return;
    }
    // After a partial write the remaining bytes keep their arrival times and go with the next
    // release.
    m_held.erase(m_held.begin(), m_held.begin() + n);
    if (m_trace)
        trace << QStringLiteral("-> tick %1 %2").arg(rate).arg(printable(due.left(n)));
}

void Q9Simulator::emitTrace(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    std::function<void(const QString&)> trace;
    {
        std::lock_guard lock(m_mutex);
        // The callback is copied under the lock and called without it, so it may use the
        // simulator's other methods. It must not call stop(), unplug() or start(), which would
        // have this thread join itself.
        trace = m_trace;
    }
    if (trace) {
        for (const QString& line : lines)
            trace(line);
    }
}

} // namespace q9sim
