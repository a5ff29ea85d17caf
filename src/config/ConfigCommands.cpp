#include "config/SaveRestoreQ9Config.h"

#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

#include <QElapsedTimer>

#include <algorithm>

namespace SaveRestoreQ9Config {

namespace {
// "#ER" or "#EW" with page, offset and count: what a read answer echoes.
constexpr int kEchoLength = 9;
// Echo, checksum pair and ";" around the data digits.
constexpr int kFramingLength = 12;

quint8 checksum(quint8 page, quint8 offset, quint8 count, const quint8* data)
{
    quint8 sum = quint8(page + offset + count);
    for (int i = 0; i < (data ? count : 0); ++i)
        sum = quint8(sum + data[i]);
    return quint8(-sum);
}

QString fields(const char* command, quint8 page, quint8 offset, quint8 count)
{
    return QLatin1String(command) + Globals::Hex2(page) + Globals::Hex2(offset) + Globals::Hex2(count);
}

// Processes pending events for up to ms of real time, and ends as soon as
// bytes beyond those already there arrive: an answer is looked at when it
// comes, not at the next tick, while the windows keep repainting.
void waitForMoreOrEvents(SerialPort& port, qint64 ms)
{
    QElapsedTimer waited;
    waited.start();
    const qint64 before = port.bytesAvailable();
    while (waited.elapsed() < ms) {
        Clock::DoEvents();
        if (port.bytesAvailable() > before)
            return;
        const qint64 left = ms - waited.elapsed();
        if (left > 0 && port.waitForMoreData(int(left)))
            return;
    }
}

// Two hexadecimal digits, either case; false for anything else.
bool hexPair(const QString& reply, int at, quint8& value)
{
    quint8 high = 0;
    quint8 low = 0;
    if (!NibbleToBin(reply.mid(at, 1), high) || !NibbleToBin(reply.mid(at + 1, 1), low))
        return false;
    value = quint8(high * 16 + low);
    return true;
}
}

QString FormatERCommand(quint8 page, quint8 offset, quint8 count)
{
    return fields("#ER", page, offset, count) + Globals::Hex2(checksum(page, offset, count, nullptr)) + u';';
}

QString FormatEWCommand(quint8 page, quint8 offset, quint8 count, const quint8* data)
{
    return fields("#EW", page, offset, count) + ByteArrayToHex(data, count)
        + Globals::Hex2(checksum(page, offset, count, data)) + u';';
}

QString ByteArrayToHex(const quint8* data, quint8 count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += Globals::Hex2(data[i]);
    return text;
}

QString SendCommandGetResponse(SerialPort& port, const QString& command)
{
    port.flush();
    port.write(command);
    // The first wait and one after each of the kReplyPolls + 1 looks: an
    // answer not complete by then is not coming.
    const qint64 pollMs = Clock::TimerMs(kPollMs);
    const qint64 answerDeadline = Clock::LimitMs(kPollMs * (kReplyPolls + 2));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        waitForMoreOrEvents(port, std::min(pollMs, answerDeadline - clock.elapsed()));
        if (clock.elapsed() >= answerDeadline)
            return QString();
        if (port.lookAhead().endsWith(';'))
            return QString::fromUtf8(port.readAllBytes());
    }
}

void ResetMcu(SerialPort& port)
{
    port.write(QStringLiteral("#RST;"));
}

bool IsGoodReadReply(const QString& command, const QString& reply, quint8 page, quint8 offset, quint8 count)
{
    if (reply.size() < kFramingLength)
        return false;
    if (reply.left(kEchoLength).compare(command.left(kEchoLength), Qt::CaseInsensitive) != 0)
        return false;
    if (reply.size() != 2 * count + kFramingLength)
        return false;
    quint8 sum = 0;
    if (!hexPair(reply, reply.size() - 3, sum))
        return false;
    sum = quint8(sum + page + offset + count);
    for (int k = 0; k < count; ++k) {
        // Data that are not hexadecimal digits are a bad reply, whatever
        // they would add up to.
        quint8 value = 0;
        if (!hexPair(reply, kEchoLength + 2 * k, value))
            return false;
        sum = quint8(sum + value);
    }
    return sum == 0;
}

bool IsRefusal(const QString& reply)
{
    return reply == QStringLiteral("#;");
}

}
