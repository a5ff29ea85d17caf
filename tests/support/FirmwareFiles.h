#pragma once

// Firmware files made by the tests: Intel HEX files for the MCU and the
// SVGA (16-byte data records, extended linear address records as needed,
// an end record) and FPGA images with their 528-byte header.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace FirmwareFiles {

inline constexpr quint32 kMcuStart = 0x4000;
inline constexpr quint32 kMcuEnd = 0x55800;   // first address after the window
inline constexpr quint32 kSvgaStart = 0x1D000000;

// Bytes that differ from block to block and from file to file.
inline QByteArray pattern(qsizetype length, quint32 seed)
{
    QByteArray bytes(length, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 12345u;
    for (qsizetype i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 16);
    }
    return bytes;
}

// One record with its checksum, as the file holds it.
inline QByteArray record(quint8 type, quint16 address, const QByteArray& data, const QByteArray& lineEnd = "\r\n")
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    bytes.append(char((256 - sum % 256) % 256));
    return ':' + bytes.toHex().toUpper() + lineEnd;
}

inline QByteArray endRecord() { return record(0x01, 0, {}); }

// Data records of 16 bytes from address on, with a type 04 record wherever
// the upper 16 address bits change (and before the first record).
inline QByteArray dataRecords(quint32 address, const QByteArray& data, int recordLength = 16)
{
    QByteArray text;
    qint64 upper = -1;
    for (qsizetype at = 0; at < data.size(); at += recordLength) {
        const quint32 a = address + quint32(at);
        if (qint64(a >> 16) != upper) {
            upper = a >> 16;
            text += record(0x04, 0, QByteArray::fromHex(QByteArray::number(qint64(upper), 16).rightJustified(4, '0')));
        }
        text += record(0x00, quint16(a & 0xFFFF), data.mid(at, recordLength));
    }
    return text;
}

inline QByteArray hexFile(quint32 address, const QByteArray& data)
{
    return dataRecords(address, data) + endRecord();
}

// The file's records, one a line, without their line ends.
inline QByteArrayList recordLines(const QByteArray& hex)
{
    QByteArrayList lines = hex.split('\n');
    lines.removeAll(QByteArray());
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

inline QByteArray joinedRecords(const QByteArrayList& lines)
{
    return lines.join("\r\n") + "\r\n";
}

// The place in the file of the 16-byte data record whose record address
// (the low 16 bits of its full address) is address.
inline qsizetype dataRecordAt(const QByteArrayList& lines, quint16 address)
{
    const QByteArray start = ":10" + QByteArray::number(address, 16).toUpper().rightJustified(4, '0') + "00";
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(start))
            return i;
    return -1;
}

// Files changed record by record: two data records swapped, one left out,
// or another record put in before a data record.
inline QByteArray withRecordsSwapped(const QByteArray& hex, quint16 first, quint16 second)
{
    QByteArrayList lines = recordLines(hex);
    lines.swapItemsAt(dataRecordAt(lines, first), dataRecordAt(lines, second));
    return joinedRecords(lines);
}

inline QByteArray withoutRecord(const QByteArray& hex, quint16 address)
{
    QByteArrayList lines = recordLines(hex);
    lines.removeAt(dataRecordAt(lines, address));
    return joinedRecords(lines);
}

// record goes in just before the data record at that address.
inline QByteArray withRecordBefore(const QByteArray& hex, quint16 address, const QByteArray& record)
{
    QByteArrayList lines = recordLines(hex);
    lines.insert(dataRecordAt(lines, address), record.trimmed());
    return joinedRecords(lines);
}

// An FPGA image of FPGA index with dataLength bytes after its header.
inline QByteArray fpgaImage(int index, qsizetype dataLength, quint32 seed)
{
    QByteArray header = pattern(528, seed ^ 0x5A5A);
    const quint32 length = quint32(dataLength);
    for (int i = 0; i < 4; ++i) {
        header[i] = char(length >> (8 * i));
        header[352 + i] = char(quint32(index) >> (8 * i));
    }
    return header + pattern(dataLength, seed);
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}
