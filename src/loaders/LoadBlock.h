#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The blocks in which firmware travels to the Q9: fixed-length byte strings
// whose last byte makes all bytes sum to 0 modulo 256, each answered by one
// letter of an answer set, the first letter meaning "accepted".
namespace LoadBlock {

inline constexpr quint32 kMcuLength = 133;   // 32-bit address, 128 data bytes, checksum
inline constexpr quint32 kSvgaLength = 517;  // 32-bit address, 512 data bytes, checksum
inline constexpr quint32 kFpgaLength = 531;  // 16-bit block number, 528 data bytes, checksum

inline const QString kDataAnswers = QStringLiteral("AN");
inline const QString kFinalAnswers = QStringLiteral("BF");

// Each block is sent at most this often.
inline constexpr quint32 kSends = 10;

// The byte that completes bytes[0 .. count-1] to a sum of 0 modulo 256.
quint8 Checksum(const quint8* bytes, quint32 count);

// Two upper-case hexadecimal digits per byte, no separators.
QString Trace(const QByteArray& bytes);

// The answer lies within the answer set: it is not empty and
// occurs in the set, ignoring letter case (for "AN": "A", "N" or "AN").
bool WithinSet(const QString& answer, const QString& answerSet);
// The block was accepted: the answer is the set's first letter alone.
bool Accepted(const QString& answer, const QString& answerSet);

}
