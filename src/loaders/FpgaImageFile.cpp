/*
 * Tells whether an open image belongs to a given FPGA by comparing two header words with the
 * file's length and the index asked for.
 */
#include "loaders/FpgaImageFile.h"

#include <QIODevice>

namespace FpgaImageFile {

namespace {
bool readWord(QIODevice& file, qint64 offset, quint32& word)
{
    uchar bytes[4];
    if (!file.seek(offset) || file.read(reinterpret_cast<char*>(bytes), 4) != 4)
        return false;
    word = quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
    return true;
}
}

bool HeaderMatches(QIODevice& file, qint64 fileLength, qint64 index)
{
    if (fileLength < kHeaderLength || fileLength > kMaxLength)
        return false;
    quint32 length = 0;
    quint32 named = 0;
    if (!readWord(file, 0, length) || !readWord(file, kIndexOffset, named))
        return false;
    // The length word leaves out the header: a 10528-byte file must hold 10000 there.
    return qint64(length) == fileLength - kHeaderLength && qint64(named) == index;
}

}
