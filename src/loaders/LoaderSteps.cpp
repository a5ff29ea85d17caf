#include "loaders/LoaderSteps.h"

#include "app/App.h"
#include "app/Globals.h"
#include "app/StatusWindows.h"
#include "loaders/LoadWindow.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "platform/SerialPort.h"
#include "platform/TextArea.h"
#include "ui/main/Window1.h"

#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>

namespace LoaderSteps {

namespace {
constexpr int kPollMs = 5;

// The item's own query got no answer after the load.
const QString kNotRead = QStringLiteral("--");

// A progress bar redraws itself at once when its look changes; whatever else
// changed is drawn by the event processing that follows. Repainting whole
// windows for every block would make the program, not the line, set the
// pace of a load.
void processEvents()
{
    // A verbose load paints its logs once the next block is on the line.
    if (Globals::m_Verbose)
        StatusWindows::processEventsHoldingPaints();
    else
        Clock::DoEvents();
}
}

SerialPort* Port()
{
    return Window1::instance()->Serial1;
}

void Poll()
{
    Clock::SleepMs(kPollMs);
}

void PollForLetter()
{
    Port()->waitForData(Clock::TimerMs(kPollMs));
}

void TraceCommand(const QString& command)
{
    Globals::SetStatusText(QStringLiteral("Send \"") + command + u'"', true);
}

void TraceAnswer(const QString& answer, double sentAtUs, const QString& blanks)
{
    const double elapsedMs = (Clock::Microseconds() - sentAtUs) / 1000;
    Globals::SetStatusText(QStringLiteral("Response \"") + answer + u'"' + blanks
                               + NumberFormat::Format(elapsedMs, QStringLiteral("##")) + QStringLiteral(" msec"),
                           true);
}

void WriteHeader(const QString& startLine)
{
    LoadWindow* window = LoadWindow::instance();
    QTextEdit* log = window->ActivityLog;
    log->clear();
    TextArea::AppendText(log, QStringLiteral("Vantrell Q9 Utility for Linux Revision ") + App::ShortVersion() + u'\n');
    window->repaint();
    TextArea::AppendText(log, QStringLiteral("Q9 MCU Revision ") + Globals::m_strMcuVersion + QStringLiteral(". ")
                                  + QStringLiteral(" RS232 speed ")
                                  + NumberFormat::Format(Globals::m_dwBaudRate, QStringLiteral("#####"))
                                  + QStringLiteral(" bit/s.\n"));
    TextArea::AppendText(log, startLine + u'\n');
    window->repaint();
}

bool ConfirmCancel()
{
    return Globals::DisplayMessageDialog(
               QStringLiteral("Are you sure you wish to close the Q9 Utility while loading firmware?"),
               QStringLiteral("The Q9 may remain in the bootloader state"), QStringLiteral("No"),
               QStringLiteral("Yes"))
        == Globals::MessageDialogButton::Cancel;
}

bool SendBlocks(bool (*compose)(), qint64 (*progress)(), void (*afterBlock)())
{
    for (bool more = true; more;) {
        if (Globals::m_cancelling) {
            if (ConfirmCancel())
                return true;
            Globals::m_cancelling = false;
        }
        more = compose();
        ShowProgress(progress());
        if (afterBlock)
            afterBlock();
    }
    return false;
}

void ShowProgress(qint64 value)
{
    LoadWindow::instance()->ProgressBar1->setValue(int(value));
    processEvents();
}

void EndProgress()
{
    LoadWindow::instance()->ProgressBar1->setMaximum(0);
    processEvents();
}

void ReportCancelled(const QString& firstLine)
{
    Globals::SetStatusText(firstLine, false);
    Globals::SetStatusText(QStringLiteral("Turn Q9 off and back on to reset."), false);
    Globals::SetStatusText(QStringLiteral("The Q9 may remain in bootloader state until firmware  is loaded."), false);
}

void ProgrammingFailed(const QString& head, const QString& separator)
{
    Globals::SetStatusText(head + separator
                               + QStringLiteral("Verify file source and version.Turn the Q9 off and back on, "
                                                "then re-try the firmware load."),
                           false);
}

bool CheckRevision(const Verdict& texts, const QLabel* available, double number, const QString& revisionText,
                   bool refreshed)
{
    const QString avail = available->text();
    const QString rev = NumberFormat::Format(number, QStringLiteral("00\\.00"));
    // Only an answer to the item's own query after the load counts: a number
    // kept from before it was never this device's reply, and would match an
    // unchanged file too.
    const bool answered = revisionText != kNotRead;
    Globals::SetStatusText(texts.loadedLine + avail + (answered ? u'\n' + texts.respondedLine + rev : QString()),
                           false);
    Globals::m_UpdateStatusField = true;
    if (answered && avail.compare(rev, Qt::CaseInsensitive) == 0) {
        Globals::SetStatusText(texts.completeLine, false);
        Globals::m_UpdateStatusField = false;
        return true;
    }
    Globals::SetStatusText(texts.failedLine, false);
    return refreshed;
}

}
