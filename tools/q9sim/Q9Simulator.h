#pragma once

// A simulated Q9 on a pseudo-terminal. The program opens slavePath() like a
// serial adapter; the simulator holds the master side on a thread of its
// own, so a test may poll the port on the GUI thread while the device answers.
//
// Like the real device it hears only at its own rate: every byte is stamped
// with the rate set on the line when it arrived, bytes at any other rate are
// recorded and otherwise ignored, and answers go out only while the line is at
// the device's rate.

#include "LoaderProtocol.h"
#include "Q9Device.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace q9sim {

// How the device misbehaves when it answers a command.
struct Fault {
    enum class Kind {
        Silent,   // no answer at all
        Refuse,   // "#;" instead of the answer
        Replace,  // other bytes instead of the answer
        Truncate, // only the first bytes of the answer
        Append,   // the answer and then more bytes
    };
    Kind kind = Kind::Silent;
    QByteArray bytes; // Replace, Append
    int keep = 0;     // Truncate

    static Fault silent() { return {Kind::Silent, {}, 0}; }
    static Fault refuse() { return {Kind::Refuse, {}, 0}; }
    // Line noise by default: no ";", no letters the program looks for.
    static Fault garbage(const QByteArray& bytes = QByteArrayLiteral("\xF8\x80~\x07\xC3"))
    {
        return {Kind::Replace, bytes, 0};
    }
    static Fault truncated(int keepBytes) { return {Kind::Truncate, {}, keepBytes}; }
    static Fault extra(const QByteArray& bytes) { return {Kind::Append, bytes, 0}; }
};

class Q9Simulator {
public:
    // Bytes that arrived in a row at one line rate.
    struct Received {
        QByteArray bytes;
        int rate = 0;
        bool operator==(const Received&) const = default;
    };

    // Matches every command in injectFault().
    static inline const QByteArray AnyCommand{};

    Q9Simulator();
    ~Q9Simulator();
    Q9Simulator(const Q9Simulator&) = delete;
    Q9Simulator& operator=(const Q9Simulator&) = delete;

    // Opens a new pseudo-terminal and starts serving it. False when the
    // system gives none.
    bool start();
    // Stops serving and frees the pseudo-terminal.
    void stop();
    bool isRunning() const;
    // The adapter is pulled out: the master closes, the program's open port
    // fails and the path cannot be opened again.
    void unplug();
    // The adapter comes out by itself, as unplug() does, the moment the
    // bytes received from now on contain needle (the device answers none of
    // the read that completes it), or once count more bytes (at least one)
    // of its answers have gone out, not one more. One condition at a time;
    // a new call replaces the old.
    void unplugOnReceiving(const QByteArray& needle);
    void unplugAfterSending(qsizetype count);
    // The condition above was met and the adapter is out.
    bool unpluggedItself() const;

    // e.g. "/dev/pts/7"; stays set after stop() and unplug().
    QString slavePath() const;

    // The rate the program has set on the line, 0 when unknown.
    int lineRate() const;

    // The main firmware's rate: 38400, 19200, 9600 or 4800.
    void setRate(int rate);
    int rate() const;
    // The rate the device hears at now: the main firmware's, or the boot
    // loader's in that mode.
    int listeningRate() const;
    // The boot loader's rate: 38400 (kBootLoaderRate) unless changed, for a
    // device built another way.
    void setBootLoaderRate(int rate);

    void setMode(Mode mode);
    Mode mode() const;
    // How often "#RST;" restarted the device.
    int restartCount() const;

    // Revisions as hundredths (136 is 01.36, kRevisionAbsent is 99.99) or
    // as the five data characters sent verbatim (any length is sent).
    void setRevision(Item item, int hundredths);
    void setRevisionText(Item item, const QByteArray& data);
    QByteArray revisionData(Item item) const;
    // Without an SVGA, "#RVS;" reports 99.99.
    void setSvgaPresent(bool present);
    // What "=" gets in each mode ("Q9" and "q9" unless changed).
    void setProbeAnswer(Mode mode, const QByteArray& answer);

    // Each byte takes 10 bit times at the line rate, as on a real line: an
    // answer goes out that slowly, and a command is complete, and answered,
    // only once its last byte could have arrived.
    void setLinePacing(bool on);
    // Time between the end of a command and the first byte of its answer.
    void setReplyDelay(int ms);

    // How a USB-serial adapter hands the device's bytes over. With a gap
    // every byte of an answer goes out on its own, ms after the one before.
    void setReplyByteGap(int ms);
    // The adapter's latency timer: bytes the device has sent reach the
    // program only at multiples of ms (0, the default, hands them over at
    // once), so an answer that straddles a tick arrives in two reads.
    void setAdapterTick(int ms);
    // The ticks fall so that every answer is split: one falls as each
    // answer's first byte comes in while the adapter holds nothing, so that
    // byte goes out at once and the rest waits for the following ticks.
    void setTickSplitsEveryAnswer(bool split);

    // The MCU boot loader gives up a load when nothing has come for ms in
    // the middle of it, as when the program stopped after a block that never
    // got through: it is back at its prompt, answering "=" with "q9" and
    // nothing else. 0, the default, waits for the rest of the load for ever.
    void setLoadTimeoutMs(int ms);

    // Hears everything, answers nothing.
    void setSilent(bool silent);
    // Hears and answers at whatever rate the line has.
    void setAnswersAtAnyRate(bool any);
    // The command ("#RVM;", "=", or AnyCommand) is answered normally skip
    // times, then gets the fault times times (forever when negative).
    void injectFault(const QByteArray& command, const Fault& fault, int times = -1, int skip = 0);
    void clearFaults();

    // The device puts bytes on the line of its own accord, as an answer that
    // comes after the program stopped waiting for it: they go out now, after
    // whatever answer is still going out, paced like any answer, but not held
    // back by the reply delay. Lost, like any answer, while the line is at
    // another rate.
    void sendUnasked(const QByteArray& bytes);

    // The configuration memory, used under the simulator's lock.
    void withConfigMemory(const std::function<void(ConfigMemory&)>& use);

    // Everything that arrived on the line, in order, heard or not.
    QList<Received> received() const;
    // What arrived while the line was at the rate given.
    QByteArray receivedAt(int rate) const;
    QByteArray receivedBytes() const;
    void clearReceived();
    // Waits until the bytes received (at the rate given, or at any rate
    // when 0) contain needle.
    bool waitForReceived(const QByteArray& needle, int timeoutMs, int rate = 0) const;

    // Sets up, or reads what arrived through, the firmware load protocols;
    // use runs under the simulator's lock.
    void withLoader(const std::function<void(LoaderProtocol&)>& use);

    // Everything the device put on the line.
    QByteArray sent() const;
    void clearSent();

    // The most the simulator's thread has put bytes on the line after their
    // time since start(): a thread that gets no core in time sends a byte
    // late, or the adapter's bytes after their tick, closer to the next.
    double lateMs() const;

    // Called on the simulator's thread with a line per event, for the
    // standalone program.
    void setTrace(std::function<void(const QString&)> trace);

private:
    using Clock = std::chrono::steady_clock;

    // An answer waiting to go out.
    struct Outgoing {
        QByteArray bytes;
        qsizetype offset = 0;
        Clock::time_point due;    // when the byte at offset may go out
        Clock::duration byteTime; // zero without pacing
        Clock::duration gap;      // zero unless every byte goes out on its own
    };
    // A byte the adapter has received and holds until its next tick.
    struct Held {
        char byte;
        Clock::time_point arrived;
    };
    struct FaultRule {
        QByteArray command;
        Fault fault;
        int times = -1;
        int skip = 0;
    };

    void run();
    void stopThread();
    void closeFds();
    void hearLocked(const QByteArray& bytes, int rate, QStringList& trace);
    QByteArray applyFaultsLocked(const Q9Device::Exchange& exchange);
    void queueLocked(const QByteArray& answer, int rate, Clock::duration delay);
    void sendDueLocked(int rate, QStringList& trace);
    // Hands the program what the adapter holds from before its last tick.
    void releaseHeldLocked(QStringList& trace, int rate);
    Clock::time_point tickAfterLocked(Clock::time_point t) const;
    // One write to the master; a full buffer sets m_writeBlocked.
    ssize_t writeMasterLocked(const QByteArray& bytes);
    int listeningRateLocked() const;
    void emitTrace(const QStringList& lines);
    // True when the condition for coming out has been met; closes the line.
    bool vanishIfDueLocked(const QByteArray& arrived = {});

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_receivedChanged;
    std::thread m_thread;

    int m_master = -1;
    int m_slave = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    bool m_stopping = false;
    QString m_slavePath;

    Q9Device m_device;
    int m_rate = 38400;
    int m_bootLoaderRate = kBootLoaderRate;
    bool m_pacing = false;
    int m_replyDelayMs = 0;
    int m_byteGapMs = 0;
    int m_tickMs = 0;
    bool m_tickSplits = false;
    Clock::time_point m_tickEpoch;
    Clock::duration m_late{};
    std::deque<Held> m_held;
    bool m_silent = false;
    int m_loadTimeoutMs = 0;
    Clock::time_point m_lastHeard;
    bool m_anyRate = false;
    std::vector<FaultRule> m_faults;
    QByteArray m_vanishOnReceiving;
    QByteArray m_vanishWindow; // the last bytes received, for a needle split between reads
    qsizetype m_vanishAfterSending = -1;
    bool m_vanished = false;

    std::deque<Outgoing> m_outgoing;
    Clock::time_point m_lineBusyUntil;
    Clock::time_point m_receiveBusyUntil;
    bool m_writeBlocked = false;
    QList<Received> m_received;
    QByteArray m_sent;
    std::function<void(const QString&)> m_trace;
};

} // namespace q9sim
