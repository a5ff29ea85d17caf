#pragma once

#include <QDateTime>
#include <QtGlobal>

// Clocks and waits for the long operations that run on the GUI thread.
// Every fixed wait, time-out and tick limit of the program goes through here,
// so the two time scales below speed them up: one for the fixed waits, one
// for the clocks that limits on an answer are measured on. The program never
// changes them; tests do.
namespace Clock {

// Ticks of 1/60 s since the program started.
qint64 Ticks();
// Microseconds since the program started.
double Microseconds();
// Real milliseconds to give a limit on an answer that is ms long.
int LimitMs(int ms);

// Sleeps the thread; nothing else runs meanwhile.
void SleepMs(int ms);
// Processes pending events for ms milliseconds (not less).
void DoEvents(int ms);
// Processes pending events once.
void DoEvents();

// The current local date and time; tests may pin it.
QDateTime LocalNow();
void setLocalNowForTests(const QDateTime& pinned);   // invalid: the real clock again

// Period to give a timer that stands for a fixed wait.
int TimerMs(int ms);

// How many times faster than real time the fixed waits run (waits) and the
// clocks that answer limits are measured on run (limits): 1 and 1 in the
// program. A test can pass a 20 s restart wait quickly and still leave an
// answer on a busy machine the real time it needs.
void setSpeedupForTests(double waits, double limits);
// Waits and limits alike.
void setSpeedupForTests(double factor);
double speedup();
double limitSpeedup();

}
