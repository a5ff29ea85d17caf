#pragma once

// Runs what the events pending now lead to: posted events, queued calls,
// zero-time timers and deferred deletes. A step that reacts later than this
// does so on a timer of its own; a check after it needs no fixed wait.

#include <QCoreApplication>
#include <QEvent>

inline void runPendingEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
