// Times the save of the whole configuration memory at 38400 bit/s, with the
// simulated Q9 pacing its line like a real one (10 bit times a byte), and
// prints the ratio to the time the line itself needs for the 128 commands
// and their answers. The simulator takes a command as complete only once its
// last byte could have arrived, so the commands' line time is part of the
// measured time as it is on a real line.

#include "BenchmarkSetup.h"
#include "FileDialogChoice.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "app/Globals.h"
#include "config/SaveRestoreQ9Config.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
constexpr int kRate = 38400;
constexpr int kBlocks = 128;
constexpr int kCommandLength = 12;
constexpr int kAnswerLength = 76;
constexpr int kBitsPerCharacter = 10;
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
    Window1* main = Window1::instance();
    main->Serial1->assignName(sim.slavePath());
    if (!main->Serial1->open() || !main->Serial1->setBaudRate(kRate)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(sim.slavePath()));
        return 1;
    }
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_strMcuVersion = QStringLiteral("01.36");
    Globals::m_ConfigFolderPath = home.path();

    QElapsedTimer clock;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            chooser.stop();
            clock.start();
            chooseInFileDialog(dialog, home.filePath(QStringLiteral("benchmark")));
        }
    });
    chooser.start(5);
    const bool saved = SaveRestoreQ9Config::Save();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!saved) {
        std::fprintf(stderr, "the save failed\n");
        return 1;
    }

    const double answerSeconds = double(kBlocks) * kAnswerLength * kBitsPerCharacter / kRate;
    const double commandSeconds = double(kBlocks) * kCommandLength * kBitsPerCharacter / kRate;
    const double lineSeconds = answerSeconds + commandSeconds;
    std::printf("Save of %d bytes at %d bit/s: %.2f s\n"
                "line time: %.2f s (commands %.2f s, answers %.2f s)\n"
                "ratio in all: %.3f\n",
                kBlocks * 32, kRate, seconds, lineSeconds, commandSeconds, answerSeconds, seconds / lineSeconds);
    return 0;
}
