// Times the restore of the whole configuration memory at 38400 bit/s, with
// the simulated Q9 pacing its line like a real one (10 bit times a byte),
// and prints the ratio to the time the line itself needs for the 128 write
// commands and their answers. The time runs from the file's choice to the
// last answer: the reading and check of the file are part of it, the
// 20-second wait for the restart that follows is not.

#include "BenchmarkSetup.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "config/ProgressWin.h"
#include "config/SaveRestoreQ9Config.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int kRate = 38400;
constexpr int kBlocks = 128;
constexpr int kMemorySize = 4096;
constexpr int kCommandLength = 76;
constexpr int kAnswerLength = 4;
// Past the last answer only the wait for the restart is left.
constexpr double kRestartWaitSpeedup = 1000;
}

int main(int argc, char** argv)
{
    // Settings and folders of this run stay in a folder of its own.
    QTemporaryDir home;
    useOwnHome(home);
    QApplication app(argc, argv);

    q9sim::Q9Simulator sim;
    if (!startPacedSimulator(sim, kRate))
        return 1;

    TestStartup::prepare();
    if (!prepareConfigTransfer(sim, kRate, home))
        return 1;

    // The file to restore, saved from the same Q9 without the line's pace.
    const QString file = home.filePath(QStringLiteral("benchmark.Q9Config"));
    QElapsedTimer clock;
    sim.setLinePacing(false);
    {
        TimedFileChoice choice(file, clock);
        if (!SaveRestoreQ9Config::Save()) {
            std::fprintf(stderr, "the save of the file to restore failed\n");
            return 1;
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
        return 1;
    }

    // The restore takes the window that is open; its bar is full once the
    // last answer has come.
    double seconds = 0;
    QProgressBar* bar = ProgressWin::instance()->ProgressBar1;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        if (value == kMemorySize && seconds == 0) {
            seconds = clock.nsecsElapsed() / 1e9;
            Clock::setSpeedupForTests(kRestartWaitSpeedup);
        }
    });
    TimedFileChoice choice(file, clock);
    const bool restored = SaveRestoreQ9Config::Restore();
    const int writes = int(sim.receivedBytes().count("#EW"));
    if (!restored || seconds == 0 || writes != kBlocks) {
        std::fprintf(stderr, "the restore failed (%d writes heard)\n", writes);
        return 1;
    }

    const double answerSeconds = lineSeconds(double(kBlocks) * kAnswerLength, kRate);
    const double commandSeconds = lineSeconds(double(kBlocks) * kCommandLength, kRate);
    const double line = answerSeconds + commandSeconds;
    std::printf("Restore of %d bytes at %d bit/s: %.2f s\n"
                "line time: %.2f s (commands %.2f s, answers %.2f s)\n"
                "ratio in all: %.3f\n",
                kMemorySize, kRate, seconds, line, commandSeconds, answerSeconds, seconds / line);
    return 0;
}
