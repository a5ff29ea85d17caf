// Loads a full MCU firmware file (the whole window 4000..557FF) into the
// simulated Q9 with the line paced at 38400 bit/s, as a real serial line
// would be, and prints how long the block phase took against the time the
// line itself needs for the same bytes. Not a test: run it by hand.
// With --verbose the load traces every block and answer, as it does with
// verbose mode on. With --adapter-tick MS the simulator hands its answers
// over only every MS milliseconds, as a USB-serial adapter's latency timer
// does: 16 is a common adapter's default, 1 what low latency gives.

#include "BenchmarkSetup.h"
#include "FirmwareFiles.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "app/Globals.h"
#include "loaders/LoadWindow.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kRate = 38400;
constexpr int kBlocks = 2608;
constexpr int kBlockLength = 133;

}

int main(int argc, char* argv[])
{
    bool verbose = false;
    int tickMs = 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument = argv[i];
        if (argument == "--verbose") {
            verbose = true;
        } else if (argument == "--adapter-tick" && i + 1 < argc) {
            tickMs = QByteArray(argv[++i]).toInt();
        } else {
            std::fprintf(stderr, "usage: mcu_load_benchmark [--verbose] [--adapter-tick MS]\n");
            return 2;
        }
    }
    QTemporaryDir home;
    useOwnHome(home);
    QApplication app(argc, argv);
    TestStartup::prepare();

    q9sim::Q9Simulator sim;
    if (!startPacedSimulator(sim, kRate))
        return 1;
    // No SVGA: the MCU is the only item of the load.
    sim.setSvgaPresent(false);
    sim.setAdapterTick(tickMs);
    sim.withLoader([](q9sim::LoaderProtocol& l) { l.setRevisionAfterLoad(q9sim::Item::Mcu, 140); });

    Window1* w = Window1::instance();
    QTemporaryDir firmware;
    Globals::m_FolderPath = firmware.path() + '/';
    Globals::m_Verbose = verbose;
    const QByteArray data = FirmwareFiles::pattern(FirmwareFiles::kMcuEnd - FirmwareFiles::kMcuStart, 1);
    FirmwareFiles::write(Globals::m_FolderPath + "q9m0140.hex",
                         FirmwareFiles::hexFile(FirmwareFiles::kMcuStart, data));

    SerialPort::addExtraPort("/dev/ttyUSB0", sim.slavePath());
    w->RefreshPortButton_Action();
    w->SerialPortMenu->setCurrentIndex(w->SerialPortMenu->findText("/dev/ttyUSB0"));
    w->Checklocalfiles();
    w->CheckQ9Version();

    // The block phase: from the line announcing the file to the line that
    // follows the final block.
    QElapsedTimer clock;
    qint64 startNs = -1;
    qint64 endNs = -1;
    QTimer attach;
    QObject::connect(&attach, &QTimer::timeout, [&] {
        LoadWindow* window = LoadWindow::existing();
        if (!window)
            return;
        attach.stop();
        QObject::connect(window->ActivityLog, &QTextEdit::textChanged, [&, window] {
            // Only the newest line: reading the whole log at every line would
            // cost more as the log grows, and a verbose log grows large.
            QTextBlock newest = window->ActivityLog->document()->lastBlock();
            while (newest.isValid() && newest.text().trimmed().isEmpty())
                newest = newest.previous();
            const QString text = newest.text();
            if (startNs < 0 && text.contains("Sending firmware file"))
                startNs = clock.nsecsElapsed();
            if (endNs < 0 && text.contains("Waiting 20 seconds for reset to complete"))
                endNs = clock.nsecsElapsed();
            // A verbose load leaves its window open for the user to read.
            if (text.startsWith("Click \"Close\""))
                QTimer::singleShot(0, window->CloseIt, &QPushButton::click);
        });
    });
    attach.start(0);
    clock.start();
    w->SendQ9Button->click();

    const bool complete = w->StatusField->toPlainText().contains("MCU firmware load is complete");
    if (startNs < 0 || endNs < 0 || !complete) {
        std::fprintf(stderr, "the load did not complete\n");
        return 1;
    }
    const double blockSeconds = double(endNs - startNs) / 1e9;
    // Every block and its one-letter answer, the final block included.
    const double line = lineSeconds(double(kBlocks + 1) * (kBlockLength + 1), kRate);
    std::printf("blocks: %d of %d bytes and the final block at %d bit/s%s\n", kBlocks, kBlockLength, kRate,
                verbose ? ", verbose mode" : "");
    if (tickMs > 0)
        std::printf("answers handed over at %d ms adapter ticks\n", tickMs);
    std::printf("block phase: %.2f s\n", blockSeconds);
    std::printf("line time:   %.2f s\n", line);
    std::printf("ratio:       %.3f\n", blockSeconds / line);
    return 0;
}
