#pragma once

#include <QString>

// The 15 command macros as the settings file keeps them: entry i under the
// keys numbered i + 1.
namespace MacroSettings {

inline constexpr int kMacroCount = 15;

inline QString ButtonKey(int index) { return QStringLiteral("Macro%1Button").arg(index + 1); }
inline QString CommandKey(int index) { return QStringLiteral("Macro%1Command").arg(index + 1); }

// What a macro button reads until the user names it.
inline QString DefaultButtonText(int index) { return QStringLiteral("Macro %1").arg(index + 1); }

}
