#pragma once

// A bare pseudo-terminal for tests of the serial layer itself: the test holds
// the master side and sees exactly the bytes the program put on the line.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class RawPty {
public:
    RawPty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_path = QString::fromLocal8Bit(ptsname(m_master));
        // A slave kept open stops reads on the master failing while the port is closed.
        m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(m_slave, &t);
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
    }
    ~RawPty()
    {
        unplug();
        if (m_slave >= 0)
            ::close(m_slave);
    }

    bool ok() const { return m_master >= 0 && m_slave >= 0; }
    QString slavePath() const { return m_path; }

    void send(const QByteArray& bytes) { (void)!::write(m_master, bytes.constData(), size_t(bytes.size())); }

    // What arrived from the program within the time given.
    QByteArray receive(int waitMs = 200)
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buf[4096];
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0)
                    out.append(buf, int(n));
            } else if (!out.isEmpty()) {
                break;
            }
        }
        return out;
    }

    // The rate the program set on the line.
    int lineRate() const
    {
        termios t{};
        if (tcgetattr(m_master, &t) != 0)
            return -1;
        switch (cfgetospeed(&t)) {
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        default: return 0;
        }
    }

    // The adapter is pulled out.
    void unplug()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
