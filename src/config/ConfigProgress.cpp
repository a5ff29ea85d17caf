/*
 * Drives the progress window of a configuration transfer: Begin resets and places it, the trace
 * calls log commands and replies in verbose mode, and End closes it or leaves it open for reading.
 */
#include "config/ConfigProgress.h"

#include "app/Globals.h"
#include "config/ProgressWin.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "platform/WindowPlacement.h"
#include "ui/main/Window1.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

namespace ConfigProgress {

namespace {
// The window's place relative to the main window's.
constexpr int kLeftOfMain = 50;
constexpr int kBelowMainTop = 150;
constexpr int kFullBar = 100;
}

ProgressWin* Begin(const QString& firstLine, const QString& title)
{
    ProgressWin* progress = ProgressWin::instance();
    progress->SetActivityLog(firstLine);
    progress->ProgressBar1->setValue(0);
    const Window1* main = Window1::instance();
    // A main window at (200, 100) puts this one at (250, 250), before KeepOnScreen has its say.
    progress->move(main->x() + kLeftOfMain, main->y() + kBelowMainTop);
    WindowPlacement::KeepOnScreen(progress, main);
    progress->setWindowTitle(title);
    progress->show();
    // Paints at once, without waiting for the event loop.
    progress->repaint();
    return progress;
}

void End()
{
    if (!Globals::m_Verbose) {
        if (ProgressWin* progress = ProgressWin::existing())
            progress->close();
        return;
    }
    ProgressWin* progress = ProgressWin::instance();
    progress->CloseIt->setEnabled(true);
    progress->SetActivityLog(QStringLiteral("Click \"Close\" to close this window"));
    // The maximum goes first, because QProgressBar ignores a value outside its range.
    progress->ProgressBar1->setMaximum(kFullBar);
    progress->ProgressBar1->setValue(kFullBar);
    progress->repaint();
    Clock::DoEvents();
}

void Message(const QString& text)
{
    // With neither window there, the parent is null and the box stands alone. The call returns
    // only once the box is dismissed.
    QWidget* parent = ProgressWin::existing();
    if (!parent)
        parent = Window1::existing();
    QMessageBox::warning(parent, QString(), text);
}

void TraceSend(const QString& command)
{
    if (!Globals::m_Verbose)
        return;
    ProgressWin* progress = ProgressWin::instance();
    progress->SetActivityLog(QStringLiteral("Send \"") + command + u'"');
    progress->repaint();
}

void TraceResponse(const QString& reply, double startMicroseconds)
{
    if (!Globals::m_Verbose)
        return;
    // The start must be an earlier Clock::Microseconds reading: 2000 then 14500 gives 12.5 ms
    // before formatting.
    const double elapsedMs = (Clock::Microseconds() - startMicroseconds) / 1000.0;
    ProgressWin* progress = ProgressWin::instance();
    progress->SetActivityLog(QStringLiteral("Response \"") + reply + QStringLiteral("\" ")
                             + NumberFormat::Format(elapsedMs, QStringLiteral("##")) + QStringLiteral(" ms"));
    progress->ActivityLog->repaint();
}

}
