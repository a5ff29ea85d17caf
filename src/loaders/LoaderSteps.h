#pragma once

#include <QString>
#include <QtGlobal>

class QLabel;
class SerialPort;

// The steps the MCU, SVGA and FPGA loaders share: the log header, the polls
// and traces of their exchanges, the cancel question, the progress bar and
// the verdict after the load.
namespace LoaderSteps {

// Window1's Serial1, through which every load goes.
SerialPort* Port();

// One poll period (5 ms) of a wait that takes all that has arrived: the
// thread sleeps and nothing else runs meanwhile. An answer may come in
// pieces, so a wait for more than one character adds up what its polls read.
void Poll();
// One poll period of a wait for a one-letter answer, or for characters
// collected one by one: it ends early when data arrive, so the answer is
// seen as soon as it is there.
void PollForLetter();

// Verbose-only traces: Send "command", and Response "answer" with the
// milliseconds since sentAtUs (Clock::Microseconds) after the blanks given.
void TraceCommand(const QString& command);
void TraceAnswer(const QString& answer, double sentAtUs, const QString& blanks);

// Clears the load window's log and writes the item's three header lines
// into it, ending with startLine.
void WriteHeader(const QString& startLine);

// The question asked at the top of a block after Cancel was pressed; true
// when the user answered "Yes" (stop the load).
bool ConfirmCancel();

// The block loop of a load: asks the cancel question at the top of a block
// when Cancel was pressed, sends the next block with compose (false when the
// data ended or a block failed) and shows progress() after it, then runs
// afterBlock. True when the user confirmed the cancel.
bool SendBlocks(bool (*compose)(), qint64 (*progress)(), void (*afterBlock)() = nullptr);

// Progress bar value, then the windows repainted and events processed once.
void ShowProgress(qint64 value);
// Empties the progress bar after the block loop, likewise.
void EndProgress();

// The three lines after a cancelled item: firstLine, then the advice.
void ReportCancelled(const QString& firstLine);

// The failed-programming line: head, separator and the advice.
void ProgrammingFailed(const QString& head, const QString& separator);

// The revision check after a load. The item's "Available" label is compared
// with number formatted "00.00"; revisionText is what the item's own query
// left (the installed text), "--" when that query got no answer. Writes the
// two revision lines (only the first when no revision came) and the verdict
// with the copy to the main log switched on; returns true when the item is
// loaded, else refreshed.
struct Verdict {
    QString loadedLine;      // "Loaded Q9 firmware revision" (the available revision follows)
    QString respondedLine;   // "Q9 responded with revision " (the revision read follows)
    QString completeLine;    // "MCU firmware load is complete"
    QString failedLine;      // "MCU verification failed. Reload MCU firmware."
};
bool CheckRevision(const Verdict& texts, const QLabel* available, double number, const QString& revisionText,
                   bool refreshed);

}
