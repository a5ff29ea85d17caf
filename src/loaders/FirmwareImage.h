#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The bytes of one firmware file, read once as its load starts, and the
// readers through which the check, the checksum pass and the load pass read
// them. What was checked is what is sent, whatever happens to the file on
// the disk meanwhile, and a pass never meets a stream that an earlier pass
// has closed or never opened.
class FirmwareImage {
public:
    // One pass over the bytes, from their start. It shares the bytes (they
    // are not copied) and keeps them readable for as long as it lives; an
    // empty reader is at its end.
    class Reader {
    public:
        Reader() = default;
        explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

        // The next byte; false at the end.
        bool getChar(char* c);
        // Up to maxLength bytes into data; how many there were.
        qint64 read(char* data, qint64 maxLength);
        bool atEnd() const { return m_at >= m_bytes.size(); }
        qint64 size() const { return m_bytes.size(); }

    private:
        QByteArray m_bytes;
        qsizetype m_at = 0;
    };

    enum class Outcome {
        Read,
        NotAFile,      // nothing at the path, or no plain file
        TooLarge,      // more bytes than any valid file of its kind: not read
        Unreadable,    // could not be opened, or gave fewer bytes than it has
        OutOfMemory,   // no room for its bytes
    };

    // Reads the file at path whole, unless it has more than maxLength bytes.
    // Anything but Read leaves the image empty.
    Outcome read(const QString& path, qint64 maxLength);
    // The length of the file last offered to read, also one too large.
    qint64 fileLength() const { return m_fileLength; }
    const QByteArray& bytes() const { return m_bytes; }
    Reader reader() const { return Reader(m_bytes); }
    void clear();

private:
    QByteArray m_bytes;
    qint64 m_fileLength = 0;
};
