#pragma once

// What the configuration save and restore benchmarks share: a run at
// 38400 bit/s against the simulated Q9 pacing its line, and the report of
// its time against the line's time for the 128 commands and their answers.

#include "BenchmarkSetup.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace ConfigBenchmark {

inline constexpr int kRate = 38400;
inline constexpr int kBlocks = 128;
inline constexpr int kMemorySize = 4096;

struct Transfer {
    const char* name;   // "Save" or "Restore", the report's first word
    int commandLength;
    int answerLength;
    // Runs the timed transfer and returns its seconds, or a negative time
    // when it failed (having said why).
    std::function<double(q9sim::Q9Simulator& sim, const QTemporaryDir& home)> timed;
};

inline int run(int argc, char** argv, const Transfer& transfer)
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

    const double seconds = transfer.timed(sim, home);
    if (seconds < 0)
        return 1;

    const double answerSeconds = lineSeconds(double(kBlocks) * transfer.answerLength, kRate);
    const double commandSeconds = lineSeconds(double(kBlocks) * transfer.commandLength, kRate);
    const double line = answerSeconds + commandSeconds;
    std::printf("%s of %d bytes at %d bit/s: %.2f s\n"
                "line time: %.2f s (commands %.2f s, answers %.2f s)\n"
                "ratio in all: %.3f\n",
                transfer.name, kMemorySize, kRate, seconds, line, commandSeconds, answerSeconds, seconds / line);
    return 0;
}

}
