/*
 * Keeps the running task's name, which doubles as the busy mark, and a first-in, first-out queue
 * of actions that End drains.
 */
#include "app/BusyGuard.h"

#include <QList>

#include <utility>

namespace {
QString g_task;
QList<std::function<void()>> g_waiting;
}

namespace BusyGuard {

bool Begin(const QString& task)
{
    if (!g_task.isEmpty())
        return false;
    // An empty name would read as idle, so such a task gets a fixed one.
    g_task = task.isEmpty() ? QStringLiteral("a task") : task;
    return true;
}

void End()
{
    g_task.clear();
    // An action may start another task; the rest wait for that one.
    while (!g_waiting.isEmpty() && g_task.isEmpty())
        g_waiting.takeFirst()();
}

bool IsBusy() { return !g_task.isEmpty(); }

QString Task() { return g_task; }

void WhenIdle(std::function<void()> action)
{
    if (g_task.isEmpty())
        action();
    else
        g_waiting.append(std::move(action));
}

}
