#pragma once

#include <QDateTime>
#include <QtGlobal>

// Clocks and waits for the long operations that run on the GUI thread.
// Every fixed wait, time-out and tick limit of the program goes through here,
// so the one time scale below speeds all of them up alike. The program never
// changes it; tests do.
namespace Clock {

// Ticks of 1/60 s since the program started.
qint64 Ticks();
// Microseconds since the program started.
double Microseconds();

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

// How many times faster than real time the clocks run: 1 in the program.
void setSpeedupForTests(double factor);
double speedup();

}
