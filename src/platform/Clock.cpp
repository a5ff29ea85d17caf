#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {
double g_speedup = 1.0;
double g_limitSpeedup = 1.0;
// The clocks' reading when their scale last changed, and the real time then:
// a new scale goes on from there instead of jumping.
double g_scaledNsAtChange = 0;
qint64 g_realNsAtChange = 0;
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

double scaledNs()
{
    return g_scaledNsAtChange + double(since().nsecsElapsed() - g_realNsAtChange) * g_limitSpeedup;
}

int realMs(int ms, double speedup)
{
    return ms <= 0 ? 0 : std::max(1, int(std::lround(ms / speedup)));
}

int realMs(int ms) { return realMs(ms, g_speedup); }
}

namespace Clock {

qint64 Ticks()
{
    return qint64(scaledNs() * 60.0 / 1e9);
}

double Microseconds()
{
    return scaledNs() / 1000.0;
}

int LimitMs(int ms) { return realMs(ms, g_limitSpeedup); }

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

void setSpeedupForTests(double waits, double limits)
{
    g_scaledNsAtChange = scaledNs();
    g_realNsAtChange = since().nsecsElapsed();
    g_speedup = waits > 0 ? waits : 1.0;
    g_limitSpeedup = limits > 0 ? limits : 1.0;
}

void setSpeedupForTests(double factor) { setSpeedupForTests(factor, factor); }

double speedup() { return g_speedup; }

double limitSpeedup() { return g_limitSpeedup; }

}
