#include "platform/SerialPort.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>

#include <cerrno>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#endif

namespace {
QList<SerialPort::PortEntry>& extraPorts()
{
    static QList<SerialPort::PortEntry> entries;
    return entries;
}

// A write that cannot leave within this time is taken as failed (a vanished
// adapter buffers writes forever).
constexpr int kWriteTimeoutMs = 2000;

// A USB-serial adapter holds what it receives until its latency timer runs
// out, 16 ms on common chips: every one-letter answer of a load would wait
// for it. Asked for low latency, their drivers hand bytes over within 1 ms.
// A line that cannot (a pseudo-terminal, a driver without the setting)
// refuses, and works as it did.
void requestLowLatency(int fd)
{
#ifdef Q_OS_LINUX
    const int savedErrno = errno;
    serial_struct settings{};
    if (::ioctl(fd, TIOCGSERIAL, &settings) == 0) {
        settings.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &settings);
    }
    errno = savedErrno;
#else
    Q_UNUSED(fd);
#endif
}

// Bytes a UTF-8 character takes, judged by its first byte; a stray
// continuation byte or an invalid lead counts as one.
int utf8Length(unsigned char lead)
{
    return lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// How much of the bytes can be decoded now: a character whose last bytes
// have not arrived yet stays for the next read.
qsizetype completeUtf8Prefix(const QByteArray& bytes)
{
    qsizetype start = bytes.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
        --start;
        const auto b = static_cast<unsigned char>(bytes[start]);
        if ((b & 0xC0) != 0x80)
            return start + utf8Length(b) > bytes.size() ? start : bytes.size();
    }
    return bytes.size();
}
}

SerialPort::SerialPort(QObject* parent) : QObject(parent), m_port(new QSerialPort(this))
{
    m_port->setBaudRate(m_baudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Queued: the polling reads let data in from inside waitForReadyRead, and
    // the data-arrival handler must not run there and take a poll's answer.
    connect(m_port, &QSerialPort::readyRead, this, &SerialPort::DataAvailable, Qt::QueuedConnection);
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onError(int(e)); });
}

SerialPort::~SerialPort()
{
    m_closing = true;
    if (m_port->isOpen())
        m_port->close();
}

QList<SerialPort::PortEntry> SerialPort::systemPorts()
{
    QList<PortEntry> list;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        list.push_back({info.portName(), info.systemLocation()});
    list.append(extraPorts());
    return list;
}

void SerialPort::addExtraPort(const QString& name, const QString& location)
{
    extraPorts().push_back({name, location});
}

void SerialPort::clearExtraPorts() { extraPorts().clear(); }

bool SerialPort::assignIndex(int index)
{
    const QList<PortEntry> ports = systemPorts();
    if (index < 0 || index >= ports.size())
        return false;
    m_port->setPortName(ports[index].location);
    return true;
}

void SerialPort::assignName(const QString& name)
{
    for (const PortEntry& entry : systemPorts()) {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0) {
            m_port->setPortName(entry.location);
            return;
        }
    }
    m_port->setPortName(name);
}

QString SerialPort::portName() const { return m_port->portName(); }

bool SerialPort::open()
{
    if (m_port->isOpen())
        close();
    if (m_port->portName().isEmpty())
        return false;
    m_port->setBaudRate(m_baudRate);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_port->clearError();
        return false;
    }
    requestLowLatency(int(m_port->handle()));
    return true;
}

void SerialPort::close()
{
    // close() on a closed port raises another error; the guard stops a
    // close-on-error from feeding itself.
    if (m_closing || !m_port->isOpen())
        return;
    m_closing = true;
    m_port->close();
    m_port->clearError();
    m_closing = false;
}

bool SerialPort::isOpen() const { return m_port->isOpen(); }

bool SerialPort::setBaudRate(int rate)
{
    m_baudRate = rate;
    if (!m_port->isOpen())
        return true;
    const bool ok = m_port->setBaudRate(rate);
    if (!ok)
        m_port->clearError();
    return ok;
}

int SerialPort::baudRate() const { return m_baudRate; }

void SerialPort::clearRequestToSend()
{
    // A pseudo-terminal has no modem lines; that refusal is harmless.
    if (m_port->isOpen() && !m_port->setRequestToSend(false))
        m_port->clearError();
}

void SerialPort::reset()
{
    if (!m_port->isOpen())
        return;
    m_port->clear(QSerialPort::AllDirections);
    m_port->readAll();
}

void SerialPort::flush()
{
    if (!m_port->isOpen())
        return;
    if (m_port->bytesToWrite() > 0)
        m_port->waitForBytesWritten(kWriteTimeoutMs);
    pull();
    m_port->clear(QSerialPort::Input);
    m_port->readAll();
}

bool SerialPort::write(const QString& text)
{
    return writeBytes(text.toUtf8());
}

bool SerialPort::writeBytes(const QByteArray& bytes)
{
    if (!m_port->isOpen())
        return false;
    if (m_port->write(bytes) != bytes.size()) {
        m_port->clearError();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (m_port->isOpen() && m_port->bytesToWrite() > 0 && clock.elapsed() < kWriteTimeoutMs)
        m_port->waitForBytesWritten(int(kWriteTimeoutMs - clock.elapsed()));
    if (m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
    if (!m_port->isOpen() || m_port->bytesToWrite() > 0)
        return false;
    // Out of Qt's buffer is not yet out of the driver's: a reset or a rate
    // change right after the write must not cut it short.
    ::tcdrain(int(m_port->handle()));
    return true;
}

void SerialPort::pull()
{
    if (!m_port->isOpen())
        return;
    // Moves whatever the driver holds into the buffer without waiting; a
    // time-out here only means nothing more has arrived.
    m_port->waitForReadyRead(0);
    if (m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
}

QByteArray SerialPort::readAllBytes()
{
    pull();
    return m_port->isOpen() ? m_port->readAll() : QByteArray();
}

QString SerialPort::readAll()
{
    pull();
    if (!m_port->isOpen())
        return {};
    const QByteArray arrived = m_port->peek(m_port->bytesAvailable());
    return QString::fromUtf8(m_port->read(completeUtf8Prefix(arrived)));
}

QString SerialPort::read(int count)
{
    pull();
    if (!m_port->isOpen() || count <= 0)
        return {};
    // Whole characters only; one whose bytes are still on their way waits.
    const QByteArray arrived = m_port->peek(m_port->bytesAvailable());
    qsizetype taken = 0;
    for (int chars = 0; chars < count && taken < arrived.size(); ++chars) {
        const int length = utf8Length(static_cast<unsigned char>(arrived[taken]));
        if (taken + length > arrived.size())
            break;
        taken += length;
    }
    return QString::fromUtf8(m_port->read(taken));
}

QByteArray SerialPort::lookAhead()
{
    pull();
    return m_port->isOpen() ? m_port->peek(m_port->bytesAvailable()) : QByteArray();
}

qint64 SerialPort::bytesAvailable()
{
    pull();
    return m_port->isOpen() ? m_port->bytesAvailable() : 0;
}

bool SerialPort::waitForData(int ms)
{
    pull();
    if (m_port->isOpen() && m_port->bytesAvailable() > 0)
        return true;
    return waitForMoreData(ms);
}

bool SerialPort::waitForMoreData(int ms)
{
    pull();
    if (!m_port->isOpen()) {
        // Nothing will come; the wait still lasts, so callers' loops keep their pace.
        QThread::msleep(ulong(std::max(ms, 0)));
        return false;
    }
    const bool arrived = m_port->waitForReadyRead(ms);
    if (m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
    return arrived && m_port->isOpen();
}

bool SerialPort::hungUp() const
{
    if (!m_port->isOpen())
        return false;
    pollfd line{int(m_port->handle()), POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void SerialPort::onError(int error)
{
    switch (QSerialPort::SerialPortError(error)) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
        break;
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        // A read notification whose data a poll has already taken finds
        // nothing, which the port reports as a read or resource error and
        // answers by stopping its notifications: only a line that hung up
        // is gone, any other such error is cleared and the notifications
        // started again.
        if (hungUp()) {
            close();
            break;
        }
        m_port->clearError();
        m_port->setReadBufferSize(m_port->readBufferSize());
        break;
    default:
        break;
    }
}
