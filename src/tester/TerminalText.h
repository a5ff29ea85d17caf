#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// What the command tester puts on the wire and what it shows of the answers.
namespace TerminalText {

// The keys that send a typed command, by their character codes.
inline constexpr char16_t kReturnKey = 13;
inline constexpr char16_t kEnterKey = 3;

// Once the terminal holds more than this many characters, the oldest
// kCutAmount go before the next answer is appended.
inline constexpr int kCutThreshold = 32000;
inline constexpr int kCutAmount = 16000;

bool IsSendKey(const QString& key);

// The bytes a typed command sends: the text and the key's character,
// trimmed of white space at both ends as a whole, so Return's CR never
// leaves while Enter's character 3 does.
QByteArray TypedCommand(const QString& fieldText, const QString& key);

// Received bytes as the terminal shows them: 32 to 126 as themselves, any
// other byte as "\x" and its value in upper-case hex without leading zeros.
QString Display(const QByteArray& bytes);

}
