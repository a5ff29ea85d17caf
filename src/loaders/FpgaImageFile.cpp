/*
 * Checks that an FPGA image's header fits the file's length and the wanted FPGA, by reading two of
 * its words.
 */
#include "loaders/FpgaImageFile.h"

namespace FpgaImageFile {

namespace {
bool readWord(QByteArrayView file, qint64 offset, quint32& word)
{
    if (offset + 4 > file.size())
        return false;
    // Through quint8 first, or a byte above 0x7F could sign-extend over the others.
    const auto byte = [&](qint64 i) { return quint32(quint8(file[offset + i])); };
    word = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    return true;
}
}

bool HeaderMatches(QByteArrayView file, qint64 fileLength, qint64 index)
{
    if (fileLength < kHeaderLength || fileLength > kMaxLength)
        return false;
    quint32 length = 0;
    quint32 named = 0;
    if (!readWord(file, 0, length) || !readWord(file, kIndexOffset, named))
        return false;
    return qint64(length) == fileLength - kHeaderLength && qint64(named) == index;
}

}
