#pragma once

class QTextEdit;
class QWidget;

// The windows the status routine reaches, made known to it by the windows
// themselves when they are made, so that the status layer names no window
// of the program: the window that keeps the status log, and the windows
// whose paints wait while trace lines are written. A window leaves when it
// is destroyed.
namespace StatusWindows {

// What the status routine asks of the window that keeps the status log.
class Log {
public:
    // Notes the time of day for the line that may follow.
    virtual void UpdateTimeStamp() = 0;
    // Adds the line being logged where it belongs.
    virtual void SetStatus() = 0;
    virtual QTextEdit* statusLog() const = 0;

protected:
    ~Log() = default;
};

void setLog(QWidget* window, Log* log);
// The window that keeps the log and its part, or nullptr when there is none.
QWidget* logWindow();
Log* log();

void holdPaintsOf(QWidget* window);
// Processes pending events, leaving the paints of the held windows to the
// next event processing that does not hold them: traces come several to a
// block, and a block then costs one paint of the logs.
void processEventsHoldingPaints();

}
