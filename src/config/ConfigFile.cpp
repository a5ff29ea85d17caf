#include "config/SaveRestoreQ9Config.h"

#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"

#include <QSaveFile>

#include <zlib.h>

namespace SaveRestoreQ9Config {

namespace {
const QString kHexDigits = QStringLiteral("0123456789ABCDEF");
const QString kCrcKeyword = QStringLiteral("CRC32 ");
const QString kCrcMarker = QStringLiteral("= 0x");
const QString kMem2Keyword = QStringLiteral("MEM2 ");
const QString kMemKeyword = QStringLiteral("MEM ");
}

// ---- writing ----

void CalcCrc32(const QString& text)
{
    // A character above 255 never comes from the save; a reader feeds its
    // UTF-8 bytes so the file still gets a definite CRC.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() <= 0xFF)
            bytes.append(char(c.unicode()));
        else
            bytes.append(QString(c).toUtf8());
    }
    Globals::m_dwCrc32 = quint32(
        crc32(Globals::m_dwCrc32, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

bool WriteLine(const QString& text)
{
    CalcCrc32(text);
    if (!filestream)
        return false;
    const QByteArray bytes = text.toLatin1();
    if (filestream->write(bytes) != bytes.size() || filestream->error() != QFileDevice::NoError)
        return false;
    return filestream->write("\r\n", 2) == 2 && filestream->error() == QFileDevice::NoError;
}

QString CreateTimeStampedFilename()
{
    return Clock::LocalNow().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) + kExtension;
}

bool isDigit(const QString& text)
{
    return !text.isEmpty() && kHexDigits.contains(text, Qt::CaseInsensitive);
}

QString CrcLine()
{
    return QStringLiteral("CRC32 = 0x") + QStringLiteral("%1").arg(~Globals::m_dwCrc32, 8, 16, QChar(u'0')).toUpper();
}

QString WithExtension(const QString& name)
{
    return name.endsWith(kExtension, Qt::CaseInsensitive) ? name : name + kExtension;
}

// ---- reading ----

void SetInstream(const QByteArray& contents)
{
    FileInstream = QString::fromUtf8(contents);
    m_InstreamPosition = 0;
}

void BeginPass()
{
    m_InstreamPosition = 0;
    for (auto& page : m_bytearray)
        page.fill(0);
    m_maxOffset.fill(0);
    Globals::m_dwCrc32 = 0;
    m_fCrcLineFound = false;
    m_fCrcVerified = false;
    m_strRefusedLine.clear();
}

bool GetLine()
{
    strLine.clear();
    bool gotLine = false;
    while (m_InstreamPosition < FileInstream.size()) {
        const QChar c = FileInstream.at(m_InstreamPosition++);
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            gotLine = true;
            break;
        }
        strLine.append(c);
    }
    // A last line without its LF is dropped: it may be cut short.
    if (!IsCrc32())
        CalcCrc32(strLine);
    return gotLine;
}

bool IsCrc32()
{
    return strLine.size() >= kCrcKeyword.size() && strLine.startsWith(kCrcKeyword, Qt::CaseInsensitive);
}

bool DoCrcLine()
{
    m_fCrcVerified = false;
    m_fCrcLineFound = false;
    const int markerAt = kCrcKeyword.size();
    const int digitsAt = markerAt + kCrcMarker.size();
    if (strLine.mid(markerAt, kCrcMarker.size()).compare(kCrcMarker, Qt::CaseInsensitive) != 0
        || strLine.size() < digitsAt + 8)
        return false;
    quint32 stored = 0;
    for (int pair = 0; pair < 4; ++pair) {
        quint8 value = 0;
        if (!HexPairToBin(strLine.mid(digitsAt + 2 * pair, 2), value))
            return false;
        stored = (stored << 8) | value;
    }
    m_fCrcLineFound = true;
    m_dwStoredCrc = stored;
    // The caller shows the mismatch, with both values.
    m_fCrcVerified = stored == quint32(~Globals::m_dwCrc32);
    return m_fCrcVerified;
}

bool IsMem()
{
    return strLine.startsWith(kMem2Keyword, Qt::CaseInsensitive) || strLine.startsWith(kMemKeyword, Qt::CaseInsensitive);
}

bool DoMemLine(bool store)
{
    quint8 page = 0;
    quint8 offset = 0;
    LineBuffer data{};
    if (!ParseMem2Line(page, offset, data)) {
        // Nothing of a line that cannot be written as it stands may go out:
        // the restore refuses the whole file for it.
        if (m_strRefusedLine.isEmpty())
            m_strRefusedLine = strLine;
        return false;
    }
    if (store)
        std::copy(data.begin(), data.end(), m_bytearray[page].begin() + offset);
    return true;
}

bool ParseMem2Line(quint8& page, quint8& offset, LineBuffer& data)
{
    if (!strLine.startsWith(kMem2Keyword, Qt::CaseInsensitive))
        return false;
    quint8 count = 0;
    const auto field = [](int position, quint8& value) {
        return ParseByte(strLine.mid(position, 3), value) && strLine.mid(position + 2, 1) == u" ";
    };
    if (!field(5, page) || page >= kPageCount || !field(8, offset) || !field(11, count))
        return false;
    // The write phase sends each page from offset 0 as far as its lines
    // reach: a line must carry on where the page's lines so far ended, and
    // its buffer must stay within the page.
    if (count > kBlockSize || offset > kLastLineOffset || offset != m_maxOffset[page]
        || m_maxOffset[page] + count > kPageSize)
        return false;
    data.fill(0);
    for (int k = 0; k < count; ++k) {
        // Every byte the line counts must be there as two hexadecimal
        // digits: a short or damaged line would have the restore write
        // bytes the file does not hold.
        const QString pair = strLine.mid(14 + 2 * k, 2);
        quint8 high = 0;
        quint8 low = 0;
        if (pair.size() != 2 || !NibbleToBin(pair.mid(0, 1), high) || !NibbleToBin(pair.mid(1, 1), low))
            return false;
        data[k] = quint8(high * 16 + low);
    }
    m_maxOffset[page] += count;
    return true;
}

bool ParseByte(const QString& text, quint8& value)
{
    if (text.size() < 2 || !isDigit(text.mid(0, 1)) || !isDigit(text.mid(1, 1)))
        return false;
    if (text.size() > 2 && isDigit(text.mid(2, 1)))
        return false;
    return HexPairToBin(text.left(2), value);
}

bool HexPairToBin(const QString& text, quint8& value)
{
    quint8 high = 0;
    quint8 low = 0;
    if (text.isEmpty() || !NibbleToBin(text.left(1), high) || !NibbleToBin(text.right(1), low))
        return false;
    value = quint8(high * 16 + low);
    return true;
}

bool NibbleToBin(const QString& text, quint8& value)
{
    if (text.isEmpty())
        return false;
    const char16_t c = text.at(0).unicode();
    if (c >= u'0' && c <= u'9')
        value = quint8(c - u'0');
    else if (c >= u'a' && c <= u'f')
        value = quint8(c - u'a' + 10);
    else if (c >= u'A' && c <= u'F')
        value = quint8(c - u'A' + 10);
    else
        return false;
    return true;
}

}
