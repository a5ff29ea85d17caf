// Times one screen capture from a simulated Q9 that sends its bitmap at the
// pace of a real 38400 bit/s line, and reports how close the capture comes
// to the line's own time and how much processor time the decoding took.

#include "Q9Simulator.h"
#include "ScreenBitmap.h"
#include "TestStartup.h"

#include "platform/SerialPort.h"
#include "tester/CaptureBuffer.h"
#include "tester/ImagePage.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kRate = 38400;
constexpr int kBitsPerByte = 10;   // start, eight data bits, stop

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The decoding alone: the chunks as they came, appended, patched and read
// into a picture each time, as the capture does.
double decodeCpuSeconds(const QList<qsizetype>& chunkEnds)
{
    const QByteArray answer = q9sim::screenBitmap();
    CaptureBuffer buffer;
    buffer.Open();
    qsizetype done = 0;
    const double start = threadCpuSeconds();
    for (qsizetype end : chunkEnds) {
        buffer.Append(answer.mid(done, end - done));
        done = end;
        if (buffer.Length() > CaptureBuffer::kHeaderBytes) {
            buffer.PatchHeader();
            const QImage picture = buffer.Picture();
            Q_UNUSED(picture);
        }
    }
    return threadCpuSeconds() - start;
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of its own: the main window reads and writes settings there.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);

    q9sim::Q9Simulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "No pseudo-terminal for the simulator.\n");
        return 1;
    }
    sim.setRate(kRate);
    sim.setLinePacing(true);

    TestStartup::prepare();
    Window1* w = Window1::instance();
    w->Serial1->close();
    w->Serial1->assignName(sim.slavePath());
    w->Serial1->setBaudRate(kRate);
    if (!w->Serial1->open()) {
        std::fprintf(stderr, "Cannot open %s.\n", qPrintable(sim.slavePath()));
        return 1;
    }

    // Where each chunk ended, for the decoding replay; runs after the capture's own handler.
    QList<qsizetype> chunkEnds;
    QObject::connect(w->Serial1, &SerialPort::DataAvailable, w, [&chunkEnds] {
        const qsizetype length = ImagePage::BMPmemoryBlock.Length();
        if (chunkEnds.isEmpty() || chunkEnds.last() != length)
            chunkEnds.push_back(length);
    });

    const double lineSeconds = double(CaptureBuffer::kTotalBytes) * kBitsPerByte / kRate;
    std::printf("Capturing %lld bytes at %d bit/s (the line alone takes %.3f s)...\n",
                static_cast<long long>(CaptureBuffer::kTotalBytes), kRate, lineSeconds);
    std::fflush(stdout);

    QElapsedTimer wall;
    const double cpuStart = threadCpuSeconds();
    wall.start();
    w->CaptureImageButton_Action();
    // Until it completes or the watchdog gives up.
    while (ImagePage::m_bitmapReadState != 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    if (!ImagePage::m_imageAvailable) {
        std::fprintf(stderr, "The capture failed after %.3f s.\n", wallSeconds);
        return 1;
    }

    const double decodeSeconds = decodeCpuSeconds(chunkEnds);
    std::printf("Capture complete in %.3f s: %.2f %% of the line's own time (%+.2f %%).\n", wallSeconds,
                100.0 * wallSeconds / lineSeconds, 100.0 * (wallSeconds / lineSeconds - 1.0));
    std::printf("Chunks received: %lld\n", static_cast<long long>(chunkEnds.size()));
    std::printf("Processor time of the program's thread during the capture: %.3f s\n", cpuSeconds);
    std::printf("Processor time of the decoding alone (the same chunks appended, patched and read): %.3f s\n",
                decodeSeconds);
    w->Serial1->close();
    return 0;
}
