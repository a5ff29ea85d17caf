// Times the restore of the whole configuration memory at 38400 bit/s, with
// the simulated Q9 pacing its line like a real one (10 bit times a byte),
// and prints the ratio to the time the line itself needs for the 128 write
// commands and their answers. The time runs from the file's choice to the
// last answer: the reading and check of the file are part of it, the
// 20-second wait for the restart that follows is not.

#include "ConfigBenchmark.h"

#include "config/ProgressWin.h"
#include "config/SaveRestoreQ9Config.h"
#include "platform/Clock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProgressBar>

namespace {
constexpr int kCommandLength = 76;
constexpr int kAnswerLength = 4;
// Past the last answer only the wait for the restart is left.
constexpr double kRestartWaitSpeedup = 1000;

double timedRestore(q9sim::Q9Simulator& sim, const QTemporaryDir& home)
{
    // The file to restore, saved from the same Q9 without the line's pace.
    const QString file = home.filePath(QStringLiteral("benchmark.Q9Config"));
    QElapsedTimer clock;
    sim.setLinePacing(false);
    {
        TimedFileChoice choice(file, clock);
        if (!SaveRestoreQ9Config::Save()) {
            std::fprintf(stderr, "the save of the file to restore failed\n");
            return -1;
        }
    }
    sim.setLinePacing(true);
    sim.clearReceived();
    // The save's window goes once events are processed.
    QDeadlineTimer windowGone(5000);
    while (ProgressWin::existing() && !windowGone.hasExpired())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (ProgressWin::existing()) {
        std::fprintf(stderr, "the save's progress window stayed open\n");
        return -1;
    }

    // The restore takes the window that is open; its bar is full once the
    // last answer has come.
    double seconds = 0;
    QProgressBar* bar = ProgressWin::instance()->ProgressBar1;
    // Ends the connection with this function, whose locals it writes.
    QObject timing;
    QObject::connect(bar, &QProgressBar::valueChanged, &timing, [&](int value) {
        if (value == ConfigBenchmark::kMemorySize && seconds == 0) {
            seconds = clock.nsecsElapsed() / 1e9;
            Clock::setSpeedupForTests(kRestartWaitSpeedup);
        }
    });
    TimedFileChoice choice(file, clock);
    const bool restored = SaveRestoreQ9Config::Restore();
    const int writes = int(sim.receivedBytes().count("#EW"));
    if (!restored || seconds == 0 || writes != ConfigBenchmark::kBlocks) {
        std::fprintf(stderr, "the restore failed (%d writes heard)\n", writes);
        return -1;
    }
    return seconds;
}
}

int main(int argc, char** argv)
{
    return ConfigBenchmark::run(argc, argv, {"Restore", kCommandLength, kAnswerLength, timedRestore});
}
