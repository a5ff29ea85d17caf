// Pictures of the five pages for the README: the program's start-up, with a
// simulated Q9 on the port list and a firmware folder holding newer files,
// then each page grabbed from the window as it is on screen.

#include "Q9Simulator.h"
#include "TestStartup.h"

#include "app/App.h"
#include "platform/SerialPort.h"
#include "platform/Clock.h"
#include "platform/TabPanel.h"
#include "tester/ImagePage.h"
#include "tester/TerminalText.h"
#include "ui/main/Window1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Made absolute at once, so a relative argument is taken from the folder the program was
    // started in. The folder is not created here; if it is missing, saving fails and the exit
    // status is 1.
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // A throwaway home, set before App is constructed, keeps the user's own settings out of the
    // pictures. It is deleted with its contents when main returns.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    App app(argc, argv);

    q9sim::Q9Simulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    sim.setRevision(q9sim::Item::Mcu, 136);
    // Lists the simulator's terminal under an ordinary port name. The PortName setting below must
    // use the same name.
    SerialPort::addExtraPort(QStringLiteral("/dev/ttyUSB0"), sim.slavePath());

    QDir(home.path()).mkpath(QStringLiteral("firmware"));
    const QString firmware = home.filePath(QStringLiteral("firmware"));
    for (const char* name : {"q9m0140.hex", "q9s0105.hex", "q9f00_0112.bin", "q9f01_0108.bin", "q9f02_0103.bin",
                             "q9f03_0101.bin", "q9f04_0100.bin", "q9fwnotes.rtf"}) {
        // Opening for writing creates the file, which stays empty: only the names matter here.
        QFile file(QDir(firmware).filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }
    if (!TestStartup::writeSettings({{"PortName", "/dev/ttyUSB0"}, {"FolderPath", firmware + "/"}, {"Tab", "1"}}))
        return 1;

    int result = 0;
    // Runs once app.exec() is processing events, so the exit() at the end has a loop to leave. The
    // captured locals stay alive because main is waiting in exec().
    QTimer::singleShot(0, &app, [&] {
        app.Event_Open();
        Window1* w = Window1::existing();
        // In the order of the tabs.
        static const char* const names[] = {"page-port", "page-firmware", "page-configuration", "page-tester",
                                            "page-capture"};
        // The page number is both the tab's value and the index into names, so the two orders must
        // agree.
        for (int page = 0; page < 5; ++page) {
            w->TabPanel1->setValue(page);
            if (page == 3) {
                // A command typed into the tester, and the Q9's answer.
                w->TesterField->setText(QStringLiteral("#RVM;"));
                w->TesterField_KeyDown(QString(QChar(TerminalText::kReturnKey)));
                Clock::DoEvents(300);
            } else if (page == 4) {
                // The Q9's screen, captured.
                w->CaptureImageButton->click();
                QElapsedTimer waited;
                waited.start();
                // Waits at most 20 seconds. If no image has come by then, the page is still
                // grabbed as it stands.
                while (!ImagePage::m_imageAvailable && waited.elapsed() < 20000)
                    Clock::DoEvents(50);
            }
            // Handling one event can post others, such as layout and repaint requests, so several
            // rounds run before the grab.
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            const QString path = QDir(out).filePath(QString::fromLatin1(names[page]) + ".png");
            // A failed save is remembered for the exit status, but the remaining pages are still
            // taken.
            if (!w->grab().save(path))
                result = 1;
            else
                std::printf("wrote %s\n", qPrintable(path));
        }
        w->close();
        QCoreApplication::exit(result);
    });
    return app.exec();
}
