/*
 * Compares the firmware state and formats hexadecimal text.
 */
#include "app/Globals.h"

namespace Globals {

bool FirmwareStatusIs(const QString& state)
{
    return m_FirmwareStatus.compare(state, Qt::CaseInsensitive) == 0;
}

QString Hex2(qint64 value)
{
    // The sign precedes the padded digits: -10 gives "-0A".
    if (value < 0)
        return QStringLiteral("-") + Hex2(-value);
    const QString hex = QString::number(value, 16).toUpper();
    return value < 16 ? QStringLiteral("0") + hex : hex;
}

}
