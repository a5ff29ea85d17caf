/*
 * Collects a BMP as it arrives and makes a picture of its complete rows before the transfer has
 * ended. The calls run Open, Append for the chunks, PatchHeader, then Picture. PatchHeader
 * rewrites the stored header to match the rows held, so it has to run again after further chunks;
 * Picture compares the header with the bytes present before Qt decodes them.
 */
#include "tester/CaptureBuffer.h"

#include <QtEndian>

#include <new>

namespace {

// Field offsets of the BMP file and information headers.
constexpr qsizetype kFileSizeField = 2;
constexpr qsizetype kPixelOffsetField = 10;
constexpr qsizetype kInfoHeaderStart = 14;
constexpr qsizetype kWidthField = 18;
constexpr qsizetype kHeightField = 22;
constexpr qsizetype kBitsPerPixelField = 28;
constexpr qsizetype kCompressionField = 30;
constexpr qsizetype kColoursUsedField = 46;
constexpr quint32 kSmallestInfoHeader = 40;
constexpr quint32 kFullPalette = 256;
constexpr qsizetype kPaletteEntryBytes = 4;

quint32 field32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 field16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

}

bool CaptureBuffer::Open()
{
    m_bytes = QByteArray();
    m_open = false;
    try {
        // Reserving the full size first spares regrowth while chunks arrive and lets a lack of
        // memory show here.
        m_bytes.reserve(kTotalBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_open = true;
    return true;
}

void CaptureBuffer::Close() { m_open = false; }

qsizetype CaptureBuffer::Append(const QByteArray& chunk)
{
    m_bytes.append(chunk);
    return m_bytes.size();
}

qsizetype CaptureBuffer::Rows() const
{
    // Whole division drops a row still arriving: 2,100 bytes give 1,022 / 480 = 2 rows, with 62
    // bytes left over.
    return m_bytes.size() > kHeaderBytes ? (m_bytes.size() - kHeaderBytes) / kRowBytes : 0;
}

void CaptureBuffer::PatchHeader()
{
    if (m_bytes.size() <= kHeaderBytes)
        return;
    char* data = m_bytes.data();
    qToLittleEndian<quint32>(quint32(Rows()), data + kHeightField);
    qToLittleEndian<quint32>(quint32(m_bytes.size()), data + kFileSizeField);
}

QImage CaptureBuffer::Picture() const
{
    const qsizetype rows = Rows();
    if (rows == 0)
        return QImage();

    // The reader trusts the headers; they come from the line, so they are
    // held to the bytes that are really here before it sees them.
    const qsizetype length = m_bytes.size();
    // One complete row means more than 1,078 bytes are held, so these fixed offsets lie inside the
    // buffer.
    const quint32 infoSize = field32(m_bytes, kInfoHeaderStart);
    const quint32 pixelOffset = field32(m_bytes, kPixelOffsetField);
    const quint32 coloursUsed = field32(m_bytes, kColoursUsedField);
    const quint32 colours = coloursUsed == 0 ? kFullPalette : coloursUsed;
    if (!m_bytes.startsWith("BM") || infoSize < kSmallestInfoHeader || qint32(field32(m_bytes, kWidthField)) != kWidth
        || field16(m_bytes, kBitsPerPixelField) != 8 || field32(m_bytes, kCompressionField) != 0
        || colours > kFullPalette)
        return QImage();
    // With a 40-byte information header and 256 colours this is 14 + 40 + 1,024 = 1,078. The sums
    // are 64-bit so that large header values cannot wrap round and pass the test below.
    const qint64 paletteEnd = kInfoHeaderStart + qint64(infoSize) + qint64(colours) * kPaletteEntryBytes;
    const qint64 pixelsEnd = qint64(pixelOffset) + qint64(rows) * kRowBytes;
    if (paletteEnd > qint64(pixelOffset) || pixelsEnd > length)
        return QImage();

    // Exactly the complete rows: an incomplete last row is not shown.
    const QByteArray complete = QByteArray::fromRawData(m_bytes.constData(), qsizetype(pixelsEnd));
    QImage picture;
    if (!picture.loadFromData(complete, "BMP"))
        return QImage();
    return picture;
}
