/*
 * Takes ticks and microseconds from one elapsed timer and scales clocks and waits by g_speedup in
 * opposite directions: at factor 10 the clocks run ten times faster and a wait lasts a tenth.
 */
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {
double g_speedup = 1.0;
QDateTime g_pinnedNow;

QElapsedTimer& since()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

int realMs(int ms)
{
    // A positive wait stays at least 1 ms: 20 ms at factor 100 would otherwise round to 0.
    return ms <= 0 ? 0 : std::max(1, int(std::lround(ms / g_speedup)));
}
}

namespace Clock {

qint64 Ticks()
{
    return qint64(double(since().nsecsElapsed()) * g_speedup * 60.0 / 1e9);
}

double Microseconds()
{
    return double(since().nsecsElapsed()) * g_speedup / 1000.0;
}

void SleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(realMs(ms));
}

void DoEvents(int ms)
{
    const int span = realMs(ms);
    QElapsedTimer t;
    t.start();
    // processEvents may come back early; the wait must last its whole span.
    do {
        // Each turn offers only the time still left, and at least 1 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(1, span - int(t.elapsed())));
        if (t.elapsed() < span)
            QThread::msleep(1);
    } while (t.elapsed() < span);
}

void DoEvents()
{
    QCoreApplication::processEvents();
}

QDateTime LocalNow()
{
    return g_pinnedNow.isValid() ? g_pinnedNow : QDateTime::currentDateTime();
}

void setLocalNowForTests(const QDateTime& pinned) { g_pinnedNow = pinned; }

int TimerMs(int ms) { return realMs(ms); }

// Zero and negative factors become 1, because realMs divides by this value.
void setSpeedupForTests(double factor) { g_speedup = factor > 0 ? factor : 1.0; }

double speedup() { return g_speedup; }

}
