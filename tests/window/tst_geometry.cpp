#include "ModalDriver.h"
#include "ScreenPlace.h"
#include "TestStartup.h"
#include "WindowFrame.h"

#include "app/App.h"
#include "app/Globals.h"
#include "platform/Clock.h"
#include "config/ConfigProgress.h"
#include "config/ProgressWin.h"
#include "loaders/LoadWindow.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/LicenseView.h"
#include "ui/main/Window1.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

QString savedValue(const QString& key)
{
    return SettingsFile::value(TestStartup::settingsPath(), key);
}

// Set in a copy of this program that runs one row alone.
const char* const kRowProcess = "Q9_TEST_ROW_PROCESS";
const int kRowLimitMs = 60000;

// Runs the current row of the current test in a fresh copy of this program;
// the row's failure messages come back with its exit code.
void runRowInItsOwnProcess(const char* testFunction)
{
    QProcess row;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRowProcess), QStringLiteral("1"));
    row.setProcessEnvironment(environment);
    row.setProcessChannelMode(QProcess::MergedChannels);
    row.start(QCoreApplication::applicationFilePath(),
              {QString::fromLatin1(testFunction) + u':' + QString::fromLatin1(QTest::currentDataTag())});
    QVERIFY2(row.waitForStarted(kRowLimitMs), qPrintable(row.errorString()));
    if (!row.waitForFinished(kRowLimitMs)) {
        row.kill();
        row.waitForFinished(kRowLimitMs);
        QFAIL("the row's own process did not end in time");
    }
    const QString output = QString::fromLocal8Bit(row.readAll());
    QVERIFY2(row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0, qPrintable(output));
    // A row that ran nothing would pass as well.
    QVERIFY2(output.contains(QStringLiteral("PASS   : TestGeometry::%1(%2)").arg(testFunction, QTest::currentDataTag())),
             qPrintable(output));
}

QRect availableArea(const QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

}

// Where the windows sit and how big they are on the display: the main
// window's size over several runs, and windows opened beside another.
class TestGeometry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void startAndQuitKeepsTheMainWindowSize_data();
    void startAndQuitKeepsTheMainWindowSize();
    void windowOpenedOverAnotherStaysOnTheScreen_data();
    void windowOpenedOverAnotherStaysOnTheScreen();
    void windowBesideTheMainWindowStaysOnTheScreen_data();
    void windowBesideTheMainWindowStaysOnTheScreen();

private:
    Window1* startProgram()
    {
        TestStartup::clearStore();
        App::instance()->Event_Open();
        return Window1::existing();
    }
};

void TestGeometry::initTestCase()
{
    Clock::setSpeedupForTests(8);
    Globals::appHelpFolder = QStringLiteral(Q9_HELP_FOLDER);
}

void TestGeometry::cleanup()
{
    for (QWidget* w : {static_cast<QWidget*>(LoadWindow::existing()), static_cast<QWidget*>(ProgressWin::existing()), static_cast<QWidget*>(LicenseView::existing()), static_cast<QWidget*>(AboutWindow::existing()),
                       static_cast<QWidget*>(Window1::existing())})
        if (w)
            w->close();
    QTRY_VERIFY(!LoadWindow::existing() && !ProgressWin::existing() && !LicenseView::existing() && !AboutWindow::existing() && !Window1::existing());
}

void TestGeometry::startAndQuitKeepsTheMainWindowSize_data()
{
    QTest::addColumn<QString>("savedWidth");
    QTest::addColumn<QString>("savedHeight");
    // The content size the saved one stands for, before the screen bounds it.
    QTest::addColumn<QSize>("meant");
    QTest::newRow("saved 600 x 580") << "600" << "580" << QSize(600, 580);
    QTest::newRow("first run, design size") << QString() << QString() << QSize(600, 580);
    QTest::newRow("saved 700 x 620") << "700" << "620" << QSize(700, 620);
    // A settings file from a larger monitor, or edited by hand: the window
    // is no larger than the screen can show, and that is what is saved.
    QTest::newRow("saved 5000 x 4000, larger than the screen") << "5000" << "4000" << QSize(5000, 4000);
    const QSize huge(99999999, 99999999);
    QTest::newRow("saved 99999999 x 99999999") << "99999999" << "99999999" << huge;
    // Numbers past 32 bits are as large as any other; cut to 32 bits,
    // 4294967496 would be 200.
    QTest::newRow("saved 4294967496 x 99999999999") << "4294967496" << "99999999999" << huge;
    QTest::newRow("saved 99999999999 x 4294967496") << "99999999999" << "4294967496" << huge;
    // A negative size gives the smallest window; cut to 32 bits,
    // -4294962296 would be 5000.
    const QSize smallest(Window1::kMinWidth, Window1::kMinHeight);
    QTest::newRow("saved -99999999 x -99999999") << "-99999999" << "-99999999" << smallest;
    QTest::newRow("saved -4294962296 x -99999999999") << "-4294962296" << "-99999999999" << smallest;
    QTest::newRow("saved -99999999999 x -4294962296") << "-99999999999" << "-4294962296" << smallest;
}

void TestGeometry::startAndQuitKeepsTheMainWindowSize()
{
    // The menu bar's own height is wrong only until it is first shown, once
    // in a run of the program: each row starts as the program does, in a
    // process whose bar has never been shown.
    if (!qEnvironmentVariableIsSet(kRowProcess)) {
        runRowInItsOwnProcess("startAndQuitKeepsTheMainWindowSize");
        return;
    }
    QFETCH(QString, savedWidth);
    QFETCH(QString, savedHeight);
    QFETCH(QSize, meant);
    TestStartup::Settings settings;
    if (!savedWidth.isEmpty())
        settings = {{"winWIDTH", savedWidth}, {"winHEIGHT", savedHeight}};
    QVERIFY(TestStartup::writeSettings(settings));

    for (int run = 1; run <= 3; ++run) {
        Window1* w = startProgram();
        QVERIFY(w && w->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // What the user sees: the content area below the bar, and the bar
        // over it, inside the screen with the frame the window has.
        const auto expectedSize = [&] {
            const QMargins frame = w->windowHandle()->frameMargins();
            const QSize room = availableArea(w).size().shrunkBy(frame) - QSize(0, w->menuBar()->height());
            return meant.boundedTo(room);
        };
        QTRY_COMPARE(w->centralWidget()->size(), expectedSize());
        const QSize expected = expectedSize();
        QCOMPARE(w->height(), expected.height() + w->menuBar()->height());
        w->close();
        QTRY_VERIFY(!Window1::existing());
        QCOMPARE(savedValue("winWIDTH"), QString::number(expected.width()));
        QCOMPARE(savedValue("winHEIGHT"), QString::number(expected.height()));
    }
}

void TestGeometry::windowOpenedOverAnotherStaysOnTheScreen_data()
{
    QTest::addColumn<QString>("edge");
    QTest::newRow("About at the left edge") << "left";
    QTest::newRow("About at the top edge") << "top";
    QTest::newRow("About at the right edge") << "right";
    QTest::newRow("About at the bottom edge") << "bottom";
}

void TestGeometry::windowOpenedOverAnotherStaysOnTheScreen()
{
    QFETCH(QString, edge);
    QVERIFY(TestStartup::prepare());
    Window1::instance();
    Globals::fileToDisplay.clear();

    AboutWindow* about = AboutWindow::instance();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    const QRect area = availableArea(about);
    // The viewer is larger than About: centred over it, it overhangs every side.
    QPoint place = about->pos();
    if (edge == "left")
        place.setX(area.left());
    else if (edge == "top")
        place.setY(area.top());
    else if (edge == "right")
        place.setX(area.right() - WindowFrame::onScreen(about).width() + 1);
    else
        place.setY(area.bottom() - WindowFrame::onScreen(about).height() + 1);
    about->move(place);
    QTRY_COMPARE(about->pos(), place);
    about->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(about));

    QTest::mouseClick(about->PushButton1, Qt::LeftButton);
    LicenseView* viewer = LicenseView::existing();
    QVERIFY(viewer && viewer->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    const QRect frame = WindowFrame::onScreen(viewer);
    QVERIFY2(ScreenPlace::onScreen(frame, area, ScreenPlace::smallestFrame(viewer, frame)), qPrintable(ScreenPlace::placeText("viewer", frame, area)));
}

void TestGeometry::windowBesideTheMainWindowStaysOnTheScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("progress window") << "progress window";
    QTest::newRow("load window") << "load window";
    QTest::newRow("macro editor") << "macro editor";
}

void TestGeometry::windowBesideTheMainWindowStaysOnTheScreen()
{
    QFETCH(QString, window);
    QVERIFY(TestStartup::prepare());
    Window1* w = Window1::instance();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect area = availableArea(w);
    // These windows open below the main window's top or right of its left
    // edge: with the main window in the screen's bottom right corner, beyond it.
    const QPoint place(area.right() - WindowFrame::onScreen(w).width() + 1, area.bottom() - 100);
    w->move(place);
    QTRY_COMPARE(w->pos(), place);

    QRect frame;
    QSize smallest;
    if (window == "progress window") {
        ProgressWin* progress = ConfigProgress::Begin(QStringLiteral("Saving"), QStringLiteral("Save"));
        QVERIFY(QTest::qWaitForWindowExposed(progress));
        frame = WindowFrame::onScreen(progress);
        smallest = ScreenPlace::smallestFrame(progress, frame);
    } else if (window == "load window") {
        LoadWindow* load = LoadWindow::instance();
        load->Timer1->stop();   // its place only: no load starts
        load->show();
        QVERIFY(QTest::qWaitForWindowExposed(load));
        frame = WindowFrame::onScreen(load);
        smallest = ScreenPlace::smallestFrame(load, frame);
    } else {
        ModalDriver driver(ModalDriver::Modal, [&](QWidget* editor) {
            frame = WindowFrame::onScreen(editor);
            smallest = ScreenPlace::smallestFrame(editor, frame);
            editor->close();
        });
        w->EditMacrosButton_Action();
        QVERIFY(driver.acted());
    }
    QVERIFY2(ScreenPlace::onScreen(frame, area, smallest), qPrintable(ScreenPlace::placeText(window, frame, area)));
}

int main(int argc, char** argv)
{
    App app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestGeometry test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_geometry.moc"
