// Times the save of the whole configuration memory at 38400 bit/s, with the
// simulated Q9 pacing its line like a real one (10 bit times a byte), and
// prints the ratio to the time the line itself needs for the 128 commands
// and their answers. The simulator takes a command as complete only once its
// last byte could have arrived, so the commands' line time is part of the
// measured time as it is on a real line.

#include "BenchmarkSetup.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "config/SaveRestoreQ9Config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int kRate = 38400;
constexpr int kBlocks = 128;
constexpr int kCommandLength = 12;
constexpr int kAnswerLength = 76;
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

    QElapsedTimer clock;
    TimedFileChoice choice(home.filePath(QStringLiteral("benchmark")), clock);
    const bool saved = SaveRestoreQ9Config::Save();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!saved) {
        std::fprintf(stderr, "the save failed\n");
        return 1;
    }

    const double answerSeconds = lineSeconds(double(kBlocks) * kAnswerLength, kRate);
    const double commandSeconds = lineSeconds(double(kBlocks) * kCommandLength, kRate);
    const double line = answerSeconds + commandSeconds;
    std::printf("Save of %d bytes at %d bit/s: %.2f s\n"
                "line time: %.2f s (commands %.2f s, answers %.2f s)\n"
                "ratio in all: %.3f\n",
                kBlocks * 32, kRate, seconds, line, commandSeconds, answerSeconds, seconds / line);
    return 0;
}
