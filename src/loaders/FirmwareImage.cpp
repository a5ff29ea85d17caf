#include "loaders/FirmwareImage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>

bool FirmwareImage::Reader::getChar(char* c)
{
    if (atEnd())
        return false;
    *c = m_bytes.at(m_at++);
    return true;
}

qint64 FirmwareImage::Reader::read(char* data, qint64 maxLength)
{
    const qint64 count = std::clamp<qint64>(m_bytes.size() - m_at, 0, std::max<qint64>(maxLength, 0));
    std::copy_n(m_bytes.constData() + m_at, count, data);
    m_at += count;
    return count;
}

FirmwareImage::Outcome FirmwareImage::read(const QString& path, qint64 maxLength)
{
    clear();
    m_fileLength = 0;
    const QFileInfo info(path);
    if (!info.isFile())
        return Outcome::NotAFile;
    m_fileLength = info.size();
    // Checked before a byte is read: a huge file would take all the memory
    // only to be refused.
    if (m_fileLength > maxLength)
        return Outcome::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::Unreadable;
    m_fileLength = file.size();
    if (m_fileLength > maxLength)
        return Outcome::TooLarge;
    try {
        m_bytes.resize(m_fileLength);
    } catch (const std::bad_alloc&) {
        clear();
        return Outcome::OutOfMemory;
    }
    // A read that stops short is as bad as a file that cannot be read.
    if (file.read(m_bytes.data(), m_fileLength) != m_fileLength) {
        clear();
        return Outcome::Unreadable;
    }
    return Outcome::Read;
}

void FirmwareImage::clear()
{
    // Gives the memory back, not only the length.
    m_bytes = QByteArray();
}
