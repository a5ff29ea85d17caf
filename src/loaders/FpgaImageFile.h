#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The configuration image of one FPGA: a 528-byte header whose word at 0
// (little-endian) is the length of the data after the header and whose word
// at 352 names the FPGA (0 to 4), then the data. It is sent whole, header
// included, 512 bytes to a block.
namespace FpgaImageFile {

inline constexpr qint64 kHeaderLength = 528;
inline constexpr qint64 kIndexOffset = 352;
inline constexpr qint64 kBytesPerBlock = 512;
// Block numbers are 16 bits wide and FFFF is the final block's.
inline constexpr qint64 kFinalBlockNumber = 0xFFFF;
inline constexpr qint64 kMaxLength = kFinalBlockNumber * kBytesPerBlock;

// The header at the start of file (of fileLength bytes) names the FPGA index
// and the file's length, and the file fits the block numbers. Reads nothing
// of a file shorter than its header.
bool HeaderMatches(QByteArrayView file, qint64 fileLength, qint64 index);

}
