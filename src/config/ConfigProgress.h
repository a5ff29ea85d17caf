#pragma once

#include <QString>

class ProgressWin;

// What the configuration save and restore do alike with their windows.
namespace ConfigProgress {

// The first log line, the bar at 0, the window beside the main window with
// its title, shown and repainted.
ProgressWin* Begin(const QString& firstLine, const QString& title);
// In verbose mode the window stays open with a full bar and "Close"
// enabled; otherwise it closes.
void End();
// A modal message over the window in front.
void Message(const QString& text);
// A trace line of one exchange, in verbose mode.
void TraceSend(const QString& command);
void TraceResponse(const QString& reply, double startMicroseconds);

}
