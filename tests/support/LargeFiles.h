#pragma once

// Firmware files longer than any valid one, made without writing their
// bytes (the rest of the file is a hole), a file that reads shorter than its
// length, and the rise of the process's peak memory, which shows whether a
// file was read.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace LargeFiles {

// How far the most memory the process has held rose since this was made.
// The kernel's high-water mark is set back to what the process holds when
// it starts, so an earlier peak does not hide a later one.
class PeakMemoryRise {
public:
    PeakMemoryRise()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        m_start = peak();
    }
    qint64 bytes() const { return peak() - m_start; }

private:
    static qint64 peak()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    qint64 m_start = 0;
};

// A file that starts with bytes and is length bytes long.
inline bool write(const QString& path, const QByteArray& bytes, qint64 length)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.resize(length);
}

// A sysfs file: 4,096 bytes long by its length, a line when read; empty
// where there is none.
inline QString shorterThanItsLength()
{
    const QString path = QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= file.readAll().size())
        return QString();
    return path;
}

}
