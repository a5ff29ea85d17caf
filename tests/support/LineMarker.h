#pragma once

// What a simulated Q9 heard up to now. A marker follows the program's output
// on the same line: once the device has heard it, it has heard everything
// the program wrote before, so "nothing was sent" is seen, not waited for.
// The marker is no command, so the device answers nothing, and it is left
// out of what is returned.

#include "Q9Simulator.h"

#include "platform/SerialPort.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>

#include <fcntl.h>
#include <unistd.h>

namespace LineMarker {

inline const QByteArray kMarker = QByteArrayLiteral("~marker~");

// port: the program's port on the device's line, or null when the program
// has none open. The port's own buffer is sent first (the events pending
// now run), then the marker goes straight to its descriptor, past the
// buffer and its signals; a port that is closed says so, since through it
// nothing could have been heard. Without one, the marker goes through a
// descriptor of the test's own on the device's terminal. A text in <> says
// why nothing could be seen.
inline QByteArray heardUpToNow(q9sim::Q9Simulator& sim, SerialPort* port)
{
    QCoreApplication::processEvents();
    if (port) {
        auto* open = port->findChild<QSerialPort*>();
        if (!open || !open->isOpen())
            return QByteArrayLiteral("<the port is closed>");
        if (open->bytesToWrite() > 0 && !open->waitForBytesWritten(5000))
            return QByteArrayLiteral("<the port is still sending>");
        if (::write(int(open->handle()), kMarker.constData(), size_t(kMarker.size())) != kMarker.size())
            return QByteArrayLiteral("<the marker was not written>");
    } else {
        const int fd = ::open(QFile::encodeName(sim.slavePath()).constData(), O_WRONLY | O_NOCTTY);
        if (fd < 0)
            return QByteArrayLiteral("<the device's terminal could not be opened>");
        const bool written = ::write(fd, kMarker.constData(), size_t(kMarker.size())) == kMarker.size();
        ::close(fd);
        if (!written)
            return QByteArrayLiteral("<the marker was not written>");
    }
    if (!sim.waitForReceived(kMarker, 5000))
        return QByteArrayLiteral("<the device never heard the marker>");
    QByteArray bytes = sim.receivedBytes();
    return bytes.remove(bytes.lastIndexOf(kMarker), kMarker.size());
}

}
