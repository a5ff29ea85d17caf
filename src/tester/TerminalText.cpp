/*
 * Converts between the terminal's text and the serial line's bytes: it recognises the sending
 * keys, builds the outgoing command and makes received bytes printable.
 */
#include "tester/TerminalText.h"

namespace TerminalText {

namespace {
constexpr unsigned char kFirstShown = 32;
constexpr unsigned char kLastShown = 126;
}

bool IsSendKey(const QString& key)
{
    return key.size() == 1 && (key.front() == QChar(kReturnKey) || key.front() == QChar(kEnterKey));
}

QByteArray TypedCommand(const QString& fieldText, const QString& key)
{
    // Only the outer ends are trimmed: a space typed last is dropped with Return but kept with
    // Enter, where character 3 follows it.
    return (fieldText + key).trimmed().toUtf8();
}

QString Display(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Where char is signed, byte 0xB5 would be negative; as unsigned it is 181 and shows as
        // \xB5. A line feed, 10, shows as \xA.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= kFirstShown && byte <= kLastShown)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") + QString::number(byte, 16).toUpper();
    }
    return text;
}

}
