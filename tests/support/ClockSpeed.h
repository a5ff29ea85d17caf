#pragma once

// How fast the program's clocks run in a test. The fixed waits (restarts of
// 15 to 20 s, pauses) may be sped up a lot; the limits on an answer keep
// enough real time for a busy machine, where a process waits tens of
// milliseconds for a core. A limit a test means to reach is sped up in that
// test only, with its margin said there.

#include "platform/Clock.h"

#include <QTimer>

#include <functional>

namespace ClockSpeed {

// Waits of the tests that let the device answer: a 20 s restart in 0.5 s.
inline constexpr double kWaits = 40;
// Limits on answers the device gives. The shortest, the boot loader's
// 20 ticks, stays 167 ms of real time for an answer that takes about 1 ms;
// slow answers fit too: a ten-character revision answer 6 ms apart the
// device link's second (0.5 s), a 76-character configuration answer 1 ms
// apart its exchange's two seconds (1 s), a block at 9600 (140 ms) its
// 2.5 s (1.25 s).
inline constexpr double kLimits = 2;
// Limits no answer will come within, once a test knows so.
inline constexpr double kUnansweredLimits = 40;

// A speed-up for one test; the one before it comes back afterwards.
class Scoped {
public:
    Scoped(double waits, double limits) : m_waits(Clock::speedup()), m_limits(Clock::limitSpeedup())
    {
        Clock::setSpeedupForTests(waits, limits);
    }
    ~Scoped() { Clock::setSpeedupForTests(m_waits, m_limits); }
    double limits() const { return m_limits; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    double m_waits;
    double m_limits;
};

// The limits sped up while a condition holds, looked at whenever the
// program processes events; the speeds before come back at the end. The
// answers the device still gives keep their real time, and the time-outs
// while it is known to stay silent (unplugged, say) pass quickly.
class LimitsWhile {
public:
    LimitsWhile(std::function<bool()> condition, double limits)
    {
        QObject::connect(&m_look, &QTimer::timeout, [this, condition = std::move(condition), limits] {
            const bool fast = condition();
            if (fast != m_fast)
                Clock::setSpeedupForTests(Clock::speedup(), fast ? limits : m_before.limits());
            m_fast = fast;
        });
        // At every pass of an event loop: the program processes events only
        // now and then while it waits for the device.
        m_look.start(0);
    }

private:
    Scoped m_before{Clock::speedup(), Clock::limitSpeedup()};
    bool m_fast = false;
    QTimer m_look;
};

}
