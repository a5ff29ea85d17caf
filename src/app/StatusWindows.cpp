/*
 * Keeps weak references to the log's window and to the windows whose repaints can be put off, so a
 * destroyed window reads as null here without having to sign off.
 */
#include "app/StatusWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// The log pointer is not owned and is never cleared by itself; it counts only while window is
// non-null.
struct LogWindow {
    QPointer<QWidget> window;
    StatusWindows::Log* log = nullptr;
};

LogWindow& logWindowEntry()
{
    static LogWindow entry;
    return entry;
}

QList<QPointer<QWidget>>& held()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

}

namespace StatusWindows {

void setLog(QWidget* window, Log* log)
{
    logWindowEntry() = {window, log};
}

QWidget* logWindow()
{
    return logWindowEntry().window.data();
}

Log* log()
{
    // The part goes with its window.
    return logWindow() ? logWindowEntry().log : nullptr;
}

void holdPaintsOf(QWidget* window)
{
    held().removeAll(nullptr);
    if (!held().contains(window))
        held().append(window);
}

void processEventsHoldingPaints()
{
    held().removeAll(nullptr);
    // A copy: windows of their own may close, or new ones register, during
    // the events processed here.
    const QList<QPointer<QWidget>> windows = held();
    for (QWidget* window : windows)
        if (window)
            QCoreApplication::removePostedEvents(window, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
    // Each pointer is tested again because the events just processed may have destroyed its
    // window. Without a new request, areas already marked for repaint could stay stale.
    for (QWidget* window : windows)
        if (window && window->isVisible())
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

}
