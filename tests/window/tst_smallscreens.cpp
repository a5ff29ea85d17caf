// Every window of the program on small screens, 1024 x 768 and 800 x 600,
// under a window manager: each one's frame, title bar included, lies inside
// the screen's available area. The test runs itself once per screen, each
// time on a virtual X server of that size that it starts and stops itself.

#include "ModalDriver.h"
#include "ScreenPlace.h"
#include "TestStartup.h"
#include "OnVirtualDisplay.h"
#include "WindowFrame.h"

#include "app/App.h"
#include "app/Globals.h"
#include "config/ConfigProgress.h"
#include "config/ProgressWin.h"
#include "loaders/LoadWindow.h"
#include "platform/Clock.h"
#include "platform/HelpViewer.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/HelpEngine.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/dialogs/LicenseView.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/MyYesWindow.h"
#include "ui/main/Window1.h"

#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

// Names the screen, "WIDTHxHEIGHT", in the copy of the program that runs on it.
const char* const kScreenVariable = "Q9_TEST_SCREEN";
const char* const kScreens[] = {"1024x768", "800x600"};
const int kRunLimitMs = 120000;

Window1* mainWindow() { return Window1::existing(); }

// A window manager answers a move on its own time, a busy machine's late, so
// a frame inside area is waited for; frame and smallest keep the last look.
bool endsOnScreen(const QWidget* window, const QRect& area, QRect& frame, QSize& smallest)
{
    return QTest::qWaitFor(
        [&] {
            frame = WindowFrame::onScreen(window);
            smallest = ScreenPlace::smallestFrame(window, frame);
            return ScreenPlace::onScreen(frame, area, smallest);
        },
        WindowFrame::kLimitMs);
}

}

class TestSmallScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void everyWindowOpensInsideTheScreen_data();
    void everyWindowOpensInsideTheScreen();

private:
    QRect m_area;
};

void TestSmallScreens::initTestCase()
{
    Clock::setSpeedupForTests(8);
    // The main window where a user left it on a larger screen: its help
    // viewer, 80 pixels right of it and 800 wide, would run past the edge.
    QVERIFY(TestStartup::prepare({{"winLEFT", "300"}, {"winTOP", "300"}}));
    App::instance()->Event_Open();
    QVERIFY(mainWindow());
    QVERIFY2(WindowFrame::waitForFrame(mainWindow()),
             qPrintable(QStringLiteral("main window: ") + WindowFrame::notFramedYet(mainWindow())));
    m_area = mainWindow()->screen()->availableGeometry();
    const QByteArray screen = qgetenv(kScreenVariable);
    QCOMPARE(QStringLiteral("%1x%2").arg(m_area.width()).arg(m_area.height()).toLatin1(), screen);
}

void TestSmallScreens::cleanup()
{
    QVERIFY(ScreenPlace::closeOtherWindows());
}

void TestSmallScreens::everyWindowOpensInsideTheScreen_data()
{
    QTest::addColumn<QString>("window");
    for (const char* window : {"main window", "load window", "progress window", "macro editor", "yes/cancel window",
                               "message window", "about", "licence viewer", "agreement", "help viewer"})
        QTest::newRow(window) << QString(window);
}

void TestSmallScreens::everyWindowOpensInsideTheScreen()
{
    QFETCH(QString, window);
    // Each window opened as the program opens it, so that its own placing runs.
    QWidget* shown = nullptr;
    QRect frame;
    QSize smallest;
    bool inside = false;
    if (window == "main window") {
        shown = mainWindow();
    } else if (window == "load window") {
        LoadWindow* load = LoadWindow::instance();
        load->Timer1->stop();   // its place only: no load starts
        load->show();
        shown = load;
    } else if (window == "progress window") {
        shown = ConfigProgress::Begin(QStringLiteral("Saving"), QStringLiteral("Save"));
    } else if (window == "macro editor") {
        // Modal: measured while it is open.
        bool framed = false;
        ModalDriver driver(ModalDriver::Modal, [&](QWidget* editor) {
            framed = WindowFrame::waitForFrame(editor);
            inside = framed && endsOnScreen(editor, m_area, frame, smallest);
            editor->close();
        });
        mainWindow()->EditMacrosButton_Action();
        QVERIFY(driver.acted());
        QVERIFY2(framed, "the macro editor got no frame");
    } else if (window == "yes/cancel window") {
        MyYesWindow* question = MyYesWindow::instance();
        question->show();
        shown = question;
    } else if (window == "message window") {
        mainWindow()->MyMsgBox(QStringLiteral("Q9 is not responding."));
        shown = MyMsgBoxWin::existing();
    } else if (window == "about") {
        shown = AboutWindow::instance();
    } else if (window == "licence viewer") {
        Globals::fileToDisplay = QStringLiteral("License.rtf");
        shown = LicenseView::instance();
    } else if (window == "agreement") {
        shown = LicenseAgreement::instance();
    } else if (window == "help viewer") {
        App::instance()->helpEngine()->Run(QString());
        shown = App::instance()->helpEngine()->viewer();
    }
    if (shown) {
        QVERIFY2(WindowFrame::waitForFrame(shown),
                 qPrintable(window + QStringLiteral(": ") + WindowFrame::notFramedYet(shown)));
        inside = endsOnScreen(shown, m_area, frame, smallest);
    }
    QVERIFY(frame.isValid());
    QVERIFY2(inside, qPrintable(ScreenPlace::placeText(window, frame, m_area)));
}

// Without a screen named, runs a copy of itself on each screen in turn.
int runOnEachScreen(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    QStringList arguments = core.arguments();
    arguments.removeFirst();
    int failed = 0;
    for (const char* screen : kScreens) {
        std::printf("---- on a %s screen\n", screen);
        std::fflush(stdout);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kScreenVariable), QString::fromLatin1(screen));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(core.applicationFilePath(), arguments);
        // A copy that never ran passed nothing.
        if (!run.waitForStarted(kRunLimitMs) || run.error() == QProcess::FailedToStart) {
            std::fprintf(stderr, "the copy for the %s screen did not start: %s\n", screen,
                         qPrintable(run.errorString()));
            ++failed;
            continue;
        }
        if (!run.waitForFinished(kRunLimitMs)) {
            run.kill();
            run.waitForFinished(kRunLimitMs);
        }
        if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            ++failed;
    }
    return failed;
}

int main(int argc, char** argv)
{
    const QByteArray screen = qgetenv(kScreenVariable);
    if (screen.isEmpty())
        return runOnEachScreen(argc, argv);
    const QList<QByteArray> size = screen.split('x');
    if (size.size() != 2)
        return 2;
    return runOnVirtualDisplay<TestSmallScreens>(argc, argv, size[0].toInt(), size[1].toInt());
}
#include "tst_smallscreens.moc"
