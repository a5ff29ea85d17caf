// Times the save of the whole configuration memory at 38400 bit/s, with the
// simulated Q9 pacing its line like a real one (10 bit times a byte), and
// prints the ratio to the time the line itself needs for the 128 commands
// and their answers. The simulator takes a command as complete only once its
// last byte could have arrived, so the commands' line time is part of the
// measured time as it is on a real line.

#include "ConfigBenchmark.h"

#include "config/SaveRestoreQ9Config.h"

#include <QElapsedTimer>

namespace {
constexpr int kCommandLength = 12;
constexpr int kAnswerLength = 76;

double timedSave(q9sim::Q9Simulator&, const QTemporaryDir& home)
{
    QElapsedTimer clock;
    TimedFileChoice choice(home.filePath(QStringLiteral("benchmark")), clock);
    const bool saved = SaveRestoreQ9Config::Save();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!saved) {
        std::fprintf(stderr, "the save failed\n");
        return -1;
    }
    return seconds;
}
}

int main(int argc, char** argv)
{
    return ConfigBenchmark::run(argc, argv, {"Save", kCommandLength, kAnswerLength, timedSave});
}
