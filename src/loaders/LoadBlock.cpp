/*
 * Stateless helpers that close a load block with its checksum, print bytes as hexadecimal and
 * judge an answer.
 */
#include "loaders/LoadBlock.h"

namespace LoadBlock {

quint8 Checksum(const quint8* bytes, quint32 count)
{
    quint32 sum = 0;
    for (quint32 i = 0; i < count; ++i)
        sum += bytes[i];
    // The outer modulo turns 256 into 0; a sum of 261 gives 251.
    return quint8((256 - sum % 256) % 256);
}

QString Trace(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

bool WithinSet(const QString& answer, const QString& answerSet)
{
    return !answer.isEmpty() && answerSet.contains(answer, Qt::CaseInsensitive);
}

bool Accepted(const QString& answer, const QString& answerSet)
{
    return answer.compare(answerSet.left(1), Qt::CaseInsensitive) == 0;
}

}
