#pragma once

// The value a configuration file's CRC line carries for the text it covers:
// the CRC-32 register after the last character, without the final
// complement. Worked bit by bit, so it shares nothing with the program's
// table-driven CRC.

#include <QByteArray>
#include <QtGlobal>

inline quint32 referenceStoredCrc(const QByteArray& text)
{
    quint32 r = 0xFFFFFFFF;
    for (char c : text) {
        r ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320 : r >> 1;
    }
    return r;
}
