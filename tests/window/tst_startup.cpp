/*
 * Starts the program's main window again and again, each time with a settings file, a serial line
 * and a help folder chosen by the test, and checks what start-up leaves on screen, on the line, in
 * the log and in the settings written at close. For each test row init() makes a fresh home folder
 * and a quit hook that only records the exit code, and cleanup() closes the window and waits until
 * it is gone. Most tests write settings first, then call startProgram(), which returns once the
 * open step is through; anything that has to act during that step, such as a box driver or a
 * timer, must be set up before the call. The tests share one object, so the beep count, the quit
 * list and the recorded undisturbed start-up live in its fields.
 */
#include "ClockSpeed.h"
#include "TestStartup.h"
#include "LineMarker.h"
#include "ModalDriver.h"
#include "PendingEvents.h"
#include "Q9Simulator.h"
#include "RawPty.h"

#include "app/App.h"
#include "app/EasyPrefs.h"
#include "app/FileTypes1.h"
#include "app/Globals.h"
#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/Quit.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/main/Window1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <functional>

using q9sim::Item;
using q9sim::Q9Simulator;
using Settings = TestStartup::Settings;

namespace {

// Log lines carry other text in front of the message, so the tests look for this at a line's end,
// with a space before it.
const QString kFirstLogLine = QStringLiteral("Vantrell Q9 Utility for Linux Revision 1.19.9.6");

// The settings file as key and value pairs, in file order.
Settings settingsPairs()
{
    return SettingsFile::read(TestStartup::settingsPath());
}

// The file types as they stood when the application object was constructed:
// the application runs its start-up routines from its constructor.
QString typesAtApplicationStart = QStringLiteral("<no application made>");
// If this never ran, the text above would still hold its starting value and the comparison in
// fileTypesAreRegisteredBeforeTheApplication() would fail.
void recordTypesAtApplicationStart() { typesAtApplicationStart = FileTypes1::All(); }
Q_COREAPP_STARTUP_FUNCTION(recordTypesAtApplicationStart)

QStringList keysOf(const Settings& pairs)
{
    // Order and repeated keys are kept, so comparing two such lists checks the sequence of the
    // file and not just which keys it has.
    QStringList keys;
    for (const auto& pair : pairs)
        keys << pair.first;
    return keys;
}

}

// The program's start: the application's open step and the main window's,
// each run in a home and settings folder of its own.
class TestProgramStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileTypesAreRegisteredBeforeTheApplication();
    void helpFolderIsFoundBesideTheProgramFromAnyWorkingFolder();
    void restoreFilterOffersOnlyConfigurationFiles();
    void accessorReturnsOneWindowUntilItCloses();

    void firstRunShowsTheAgreement_data();
    void firstRunShowsTheAgreement();
    void acceptedAgreementKeepsTheRunningProgramGoing();
    void missingAgreementFileEndsTheProgramUnseen();
    void savedPortIsOpenedAndTheQ9Checked_data();
    void savedPortIsOpenedAndTheQ9Checked();
    void savedPortThatFailsToOpenIsReportedAndStartUpGoesOn();
    void noSavedPortShowsThePortPage();
    void savedChoicesAndGeometryAsStartUpLeavesThem();
    void closeWritesEverySettingInItsOrder_data();
    void closeWritesEverySettingInItsOrder();
    void actionsDuringTheDeviceCheckLeaveStartUpAsItIs_data();
    void actionsDuringTheDeviceCheckLeaveStartUpAsItIs();

private:
    // What a start-up with a silent Q9 on the saved typed port sends to it,
    // with action done once, as soon as the device check has sent its first
    // bytes; the windows other than the main one that opened meanwhile.
    QByteArray startWithSilentTypedPort(RawPty& line, const std::function<void(Window1*)>& action,
                                        QStringList* windowsDuringStartUp = nullptr);
    // The result is null when start-up ended with the window closed, as after a declined
    // agreement. Event_Open() comes back only after a modal agreement has been answered, so a
    // driver for it has to exist before this call.
    Window1* startProgram()
    {
        App::instance()->Event_Open();
        return Window1::existing();
    }
    QString homePath() const { return m_home->path(); }
    // Reads the log from the live window, so it has to be called before the window closes; without
    // a window the list is empty, just as with an empty log.
    QStringList logLines() const
    {
        return Window1::existing() ? Window1::existing()->StatusField->toPlainText().split(u'\n', Qt::SkipEmptyParts)
                                   : QStringList();
    }

    // Replaced by init() for each row, which deletes the previous folder with everything in it. By
    // then cleanup() has waited for the old window to go.
    std::unique_ptr<QTemporaryDir> m_home;
    // Filled by the first row of actionsDuringTheDeviceCheckLeaveStartUpAsItIs() and reused by its
    // later rows. init() leaves it alone on purpose of that reuse.
    QByteArray m_unhinderedStartUp;
    // The exit codes handed to the quit hook, in order. Comparing with a list of one zero
    // therefore also proves that there was no second quit.
    QList<int> m_quits;
    int m_beeps = 0;
};

void TestProgramStartup::initTestCase()
{
    // Installed once for the whole run, while init() puts the count back to zero for each row.
    Beep::setObserverForTests([this] { ++m_beeps; });
    // The device check waits a second for each silent rate, half a second
    // sped up; a device that answers has that much real time.
    Clock::setSpeedupForTests(8, ClockSpeed::kLimits);
}

void TestProgramStartup::init()
{
    // The folder comes first, because both environment variables below are built from its path.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", homePath().toUtf8());
    qputenv("XDG_CONFIG_HOME", (homePath() + "/config").toUtf8());
    TestStartup::clearStore();
    SerialPort::clearExtraPorts();
    Globals::m_Verbose = false;
    // Set afresh for each test: that also forgets an earlier test's quit.
    Quit::setHookForTests([this](int code) {
        // The process lives on after this, so a test can go on to check what start-up did after
        // asking to quit.
        m_quits << code;
        // A real quit would end the agreement's modal loop with all others.
        if (LicenseAgreement* agreement = LicenseAgreement::existing())
            agreement->close();
    });
    m_quits.clear();
    m_beeps = 0;
}

void TestProgramStartup::cleanup()
{
    if (Window1* w = Window1::existing())
        w->close();
    // The window need not be gone the moment close() returns, so events are processed until it is.
    // A window left over would be the one the next test finds through existing().
    QTRY_VERIFY(!Window1::existing());
    SerialPort::clearExtraPorts();
}

void TestProgramStartup::fileTypesAreRegisteredBeforeTheApplication()
{
    // As the application object was being made, the types were there already.
    QCOMPARE(typesAtApplicationStart, QString("Q9 Configuration File;Windows Q9 Config File;"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString("1.19.9.6"));
    QCOMPARE(FileTypes1::pQ9Config.name, QString("Q9 Configuration File"));
    QCOMPARE(FileTypes1::pQ9Config.extension, QString("Q9Config"));
    QCOMPARE(FileTypes1::pQ9Config.macType, QString("ttxt"));
    QCOMPARE(FileTypes1::pWindowsQ9Config.name, QString("Windows Q9 Config File"));
    QCOMPARE(FileTypes1::pWindowsQ9Config.macType, QString("????"));
    QCOMPARE(FileTypes1::pWindowsQ9Config.macCreator, QString("Q9U1"));
    QCOMPARE(FileTypes1::All(), QString("Q9 Configuration File;Windows Q9 Config File;"));
    QCOMPARE(App::ShortVersion(), QString("1.19.9.6"));
}

void TestProgramStartup::helpFolderIsFoundBesideTheProgramFromAnyWorkingFolder()
{
    QVERIFY(TestStartup::writeSettings());
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    // A lookup relative to the working folder would now find the decoy made below, and the
    // comparison with the program's own folder would fail.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QDir(elsewhere.path()).mkdir("Help");   // a decoy in the working folder
    App::instance()->Event_Open();
    // Put back before the checks, since a failing check leaves the function at once, and before
    // the temporary folder is deleted.
    QDir::setCurrent(before);

    // The tests are built beside the program, with its Help folder.
    QCOMPARE(Globals::appHelpFolder, QDir(QCoreApplication::applicationDirPath()).filePath("Help"));
    QVERIFY(QFile::exists(QDir(Globals::appHelpFolder).filePath("License.rtf")));
    QVERIFY(Window1::existing());
    QVERIFY(!Window1::existing()->mStartup);
}

void TestProgramStartup::restoreFilterOffersOnlyConfigurationFiles()
{
    QTemporaryDir dir;
    for (const char* name : {"2026-12-21T10-00-00.Q9Config", "old.q9config", "notes.txt", "q9m0136.hex"}) {
        QFile f(QDir(dir.path()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog(nullptr, "Open", dir.path(), FileTypes1::DialogFilter());
    // The view is looked up below by the object name that Qt's own dialog gives it; a native
    // dialog has no such child.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.show();
    auto* view = dialog.findChild<QListView*>("listView");
    QVERIFY(view);
    QStringList shown;
    // The file system model reads the folder in the background, so the rows turn up some time
    // after show().
    QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()) > 0, 3000);
    QAbstractItemModel* model = view->model();
    // Rows are read through the view's model and root index, so the names are those left after the
    // dialog's filter.
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        shown << model->index(r, 0, view->rootIndex()).data().toString();
    shown.sort();
    QVERIFY(shown.contains("2026-12-21T10-00-00.Q9Config"));
    QVERIFY(!shown.contains("notes.txt"));
    QVERIFY(!shown.contains("q9m0136.hex"));
    dialog.close();
}

void TestProgramStartup::accessorReturnsOneWindowUntilItCloses()
{
    QVERIFY(TestStartup::prepare());
    Window1* first = Window1::instance();
    QCOMPARE(Window1::instance(), first);
    // A value that no default would give: finding it in the second window shows that it went
    // through the settings file, written when the first window closed.
    first->mCommandMacroButtonText[0] = "changed";
    QVERIFY(first->close());
    QTRY_VERIFY(!Window1::existing());
    // The file itself has to outlast this call, because the second window is expected to read
    // "changed" from it.
    TestStartup::clearStore();
    Window1* second = Window1::instance();
    QVERIFY(second);
    // A new instance starts with fresh properties and has run its open step,
    // which read the first one's settings back.
    QCOMPARE(second->mCommandMacroButtonText.size(), Window1::kCommandMacroButtonCount);
    QCOMPARE(second->mCommandMacroButtonText[0], QString("changed"));
    QVERIFY(!second->mStartup);
    // -1 stands for no port chosen; the same value is expected when the saved port is not in the
    // list.
    QCOMPARE(second->m_Port, qint64(-1));
    QVERIFY(!second->m_Agree && !second->newMCUavailable && !second->m_MyYesWindowResponse);
}

void TestProgramStartup::firstRunShowsTheAgreement_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestProgramStartup::firstRunShowsTheAgreement()
{
    QFETCH(bool, accept);
    // A saved port that a declined start must never reach.
    Q9Simulator sim;
    QVERIFY(sim.start());
    // The first argument is the name shown in the port menu, the second the path that is really
    // opened, here the simulator's end of the line.
    SerialPort::addExtraPort("/dev/ttyQ9", sim.slavePath());
    // With false as second argument this is a first run and the agreement comes up. The tests that
    // use the default get through start-up without answering one.
    QVERIFY(TestStartup::writeSettings({{"PortName", "/dev/ttyQ9"}}, false));

    bool shown = false;
    bool mainWindowHidden = false;
    // Made before startProgram(), which does not return while the agreement is open. Other modal
    // windows are passed over, and then shown stays false and the test fails.
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* w) {
        auto* agreement = qobject_cast<LicenseAgreement*>(w);
        if (!agreement)
            return;
        shown = true;
        mainWindowHidden = Window1::existing() && !Window1::existing()->isVisible();
        // The button is not counted on to be enabled as soon as the agreement opens; a click on a
        // disabled button would do nothing.
        QTRY_VERIFY(agreement->BevelButton1->isEnabled());
        (accept ? agreement->BevelButton1 : agreement->BevelButton2)->click();
    });
    Window1* w = startProgram();
    QVERIFY(shown);
    QVERIFY(mainWindowHidden);

    const QDir vantrell(homePath() + "/Vantrell");
    if (accept) {
        QVERIFY(m_quits.isEmpty());
        QVERIFY(w && w->isVisible() && !w->mStartup);
        QVERIFY(vantrell.exists("Q9_Firmware"));
        QVERIFY(vantrell.exists("Q9_Configuration"));
        QCOMPARE(Globals::m_FolderPath, homePath() + "/Vantrell/Q9_Firmware/");
        QCOMPARE(Globals::m_ConfigFolderPath, homePath() + "/Vantrell/Q9_Configuration/");
        QCOMPARE(w->FolderPath->text(), Globals::m_FolderPath);
        QVERIFY(!logLines().isEmpty());
        QVERIFY2(logLines().first().endsWith(" " + kFirstLogLine), qPrintable(logLines().first()));
        // The device check's query reaching the simulator proves that the saved port was opened
        // once the agreement was accepted.
        QVERIFY(sim.waitForReceived("#RVM;", 5000));
        for (int i = 0; i < Window1::kCommandMacroButtonCount; ++i) {
            QCOMPARE(w->CommandMacroButton(i)->text(), QString("Macro %1").arg(i + 1));
            QCOMPARE(w->mCommandMacroCommandText.value(i, "<none>"), QString());
        }
        w->close();
        QVERIFY(settingsPairs().contains({"First", "1"}));
    } else {
        // In this branch w is not touched, because the window may already have been deleted; the
        // checks ask existing() afresh.
        QCOMPARE(m_quits, QList<int>{0});
        // Nothing else of start-up ran: no folders, no log line, no port.
        QVERIFY(!vantrell.exists());
        QVERIFY(logLines().isEmpty());
        QVERIFY(!Window1::existing() || !Window1::existing()->Serial1->isOpen());
        QTRY_VERIFY(!Window1::existing());
        // With the window gone nothing more can be written.
        QCOMPARE(LineMarker::heardUpToNow(sim, nullptr), QByteArray());
        // The settings were written all the same, without "First".
        const Settings pairs = settingsPairs();
        QVERIFY(!keysOf(pairs).contains("First"));
        QVERIFY(pairs.contains({"PortName", "/dev/ttyQ9"}));
        // This is the last key in the order that close writes, so finding it shows that the
        // writing ran to its end.
        QVERIFY(keysOf(pairs).contains("Macro15Command"));
    }
}

// Inside the application's own event loop, as in the program: the agreement
// closes while the main window is hidden, which must not end the program.
void TestProgramStartup::acceptedAgreementKeepsTheRunningProgramGoing()
{
    QVERIFY(TestStartup::writeSettings({}, false));
    ModalDriver driver(ModalDriver::Modal, [](QWidget* w) {
        if (auto* agreement = qobject_cast<LicenseAgreement*>(w)) {
            QTRY_VERIFY(agreement->BevelButton1->isEnabled());
            agreement->BevelButton1->click();
        }
    });
    bool visibleAfterwards = false;
    // A zero timer fires only once exec() below is running, so the whole start-up takes place
    // inside the event loop.
    QTimer::singleShot(0, [&] {
        startProgram();
        // The delay leaves time for a quit set off by the agreement's closing to take effect. Such
        // a quit would end the loop with a code other than 42, so the code tells which of the two
        // ended it.
        QTimer::singleShot(300, [&] {
            visibleAfterwards = Window1::existing() && Window1::existing()->isVisible();
            QCoreApplication::exit(42);
        });
    });
    const int code = QCoreApplication::exec();
    // Back to the setting made in main(), whatever start-up left, so that closing windows in later
    // tests sets off no quit.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(driver.acted());
    QCOMPARE(code, 42);
    QVERIFY(visibleAfterwards);
    QVERIFY(m_quits.isEmpty());
}

void TestProgramStartup::missingAgreementFileEndsTheProgramUnseen()
{
    QTemporaryDir help;   // a Help folder without "License.rtf"
    Globals::appHelpFolder = help.path();
    MessageBoxDriver boxes([](QMessageBox* box) { box->accept(); });
    // The window is made directly, without the application's open step, so that its own open step
    // meets the empty help folder set above.
    Window1* w = Window1::instance();
    QVERIFY(!w->isVisible());
    // Besides being hidden, the window is placed far below any usual screen.
    QCOMPARE(w->y(), 10000);
    QTRY_COMPARE(m_quits, QList<int>{0});
    QCOMPARE(boxes.texts(), QStringList{"ERROR: The HELP folder must be in the\nsame location as the Q9 Utility app."});
    w->close();
    QTRY_VERIFY(!Window1::existing());
    // init() gave this test an empty settings folder and the test wrote nothing to it, so a file
    // here could only come from the program. A declined agreement differs: there the settings are
    // written.
    QVERIFY(!QFile::exists(TestStartup::settingsPath()));
}

void TestProgramStartup::savedPortIsOpenedAndTheQ9Checked_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("listed port") << false;
    QTest::newRow("typed port") << true;
}

void TestProgramStartup::savedPortIsOpenedAndTheQ9Checked()
{
    QFETCH(bool, typed);
    Q9Simulator sim;
    QVERIFY(sim.start());
    // Revision 136 is shown as "01.36", and the file name's 0140 as "01.40". As 140 is above 136,
    // the log must announce new firmware.
    sim.setRevision(Item::Mcu, 136);
    // A typed port opens its path; the listed row of that name leads nowhere then.
    SerialPort::addExtraPort("/dev/ttyQ9", typed ? homePath() + "/no-such-tty" : sim.slavePath());
    QTemporaryDir firmware;
    QFile newer(firmware.filePath("q9m0140.hex"));
    QVERIFY(newer.open(QIODevice::WriteOnly));
    // The file stays empty, so the available revision can come only from its name.
    newer.close();
    QVERIFY(TestStartup::writeSettings({{"PortName", "/dev/ttyQ9"},
                                        {"PortCheck", typed ? "true" : "false"},
                                        {"PortField", typed ? sim.slavePath() : "/dev/ttyUSB0"},
                                        {"FolderPath", firmware.path() + "/"},
                                        {"Tab", "1"}}));
    MessageBoxDriver boxes([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);

    Window1* w = startProgram();
    QVERIFY(w && !w->mStartup);
    QVERIFY(w->Serial1->isOpen());
    QVERIFY(sim.receivedBytes().contains("#RVM;"));
    QCOMPARE(w->MCUinstalledText->text(), QString("01.36"));
    QCOMPARE(w->MCUavailableText->text(), QString("01.40"));
    QCOMPARE(w->PortCheck->isChecked(), typed);
    QCOMPARE(w->SerialPortMenu->currentText(), QString("/dev/ttyQ9"));
    QCOMPARE(w->TabPanel1->value(), 1);
    // Compared, but quietly: no beep and no release notes (nor their error box).
    const QStringList log = logLines();
    QVERIFY(std::any_of(log.cbegin(), log.cend(),
                        [](const QString& l) { return l.endsWith(" New firmware is available for your Q9"); }));
    QVERIFY(w->SendQ9AllButton->isEnabled());
    QCOMPARE(m_beeps, 0);
    // A box or window put off until the event loop runs would come up here, before the list of
    // boxes is compared.
    runPendingEvents();
    QCOMPARE(boxes.texts(), QStringList());
}

void TestProgramStartup::savedPortThatFailsToOpenIsReportedAndStartUpGoesOn()
{
    SerialPort::addExtraPort("/dev/ttyQ9", homePath() + "/no-such-tty");
    QVERIFY(TestStartup::writeSettings({{"PortName", "/dev/ttyQ9"}, {"Tab", "2"}}));
    MessageBoxDriver boxes([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);

    Window1* w = startProgram();
    QVERIFY(w && !w->mStartup && w->isVisible());
    // Exactly one box: the failure is reported once, and the device check that follows on the
    // closed port adds no box of its own, only a log line.
    QCOMPARE(boxes.texts(), QStringList{"Error opening serial port"});
    QVERIFY(m_beeps >= 1);
    QVERIFY(!w->Serial1->isOpen());
    // The device check and the saved page still follow.
    QVERIFY(!logLines().isEmpty());
    QVERIFY(logLines().first().endsWith(" " + kFirstLogLine));
    QVERIFY(logLines().last().endsWith(" Q9 is not responding."));
    QCOMPARE(w->TabPanel1->value(), 2);
}

void TestProgramStartup::noSavedPortShowsThePortPage()
{
    Q9Simulator sim;
    QVERIFY(sim.start());
    SerialPort::addExtraPort("/dev/ttyQ9", sim.slavePath());
    // The saved name is in no list, while the simulator can be reached both as a listed port and
    // by the saved typed path. Silence on its line therefore proves that neither was used in place
    // of the missing port.
    QVERIFY(TestStartup::writeSettings({{"PortName", "/dev/ttyGone"}, {"Tab", "2"}, {"PortCheck", "true"},
                                        {"PortField", sim.slavePath()}}));
    Window1* w = startProgram();
    QVERIFY(w && !w->mStartup);
    // The saved page was 2; without its port, start-up brings page 0 to the front so that a port
    // can be chosen.
    QCOMPARE(w->TabPanel1->value(), 0);
    QCOMPARE(w->m_Port, qint64(-1));
    QCOMPARE(w->SerialPortMenu->currentIndex(), -1);
    // The typed port is not opened either, and its controls keep their design.
    QVERIFY(!w->Serial1->isOpen());
    QVERIFY(!w->PortCheck->isChecked());
    QCOMPARE(w->PortField->text(), QString("/dev/ttyUSB0"));
    QCOMPARE(LineMarker::heardUpToNow(sim, nullptr), QByteArray());
    // The saved values go back at close all the same.
    w->close();
    // On screen the tick is off and the field shows /dev/ttyUSB0, yet the file must keep "true"
    // and the typed path: what is written here are the saved values, not those of the controls.
    const Settings pairs = settingsPairs();
    QVERIFY(pairs.contains({"PortCheck", "true"}));
    QVERIFY(pairs.contains({"PortField", sim.slavePath()}));
    QVERIFY(pairs.contains({"PortName", "/dev/ttyGone"}));
}

void TestProgramStartup::savedChoicesAndGeometryAsStartUpLeavesThem()
{
    QVERIFY(TestStartup::writeSettings());
    Window1* w = startProgram();
    // The saved edges are those of the content area, inside any frame.
    const int designTop = w->geometry().y();
    w->close();
    QTRY_VERIFY(!Window1::existing());

    TestStartup::clearStore();
    // An MCU file to choose, so the folder scan keeps the MCU box usable.
    QTemporaryDir firmware;
    QFile mcu(firmware.filePath("q9m0136.hex"));
    QVERIFY(mcu.open(QIODevice::WriteOnly));
    mcu.close();
    QVERIFY(TestStartup::writeSettings({{"FolderPath", firmware.path() + "/"},
                                        {"winLEFT", "40"},
                                        {"winTOP", QString::number(designTop + 300)},
                                        {"winWIDTH", "700"},
                                        {"winHEIGHT", "620"},
                                        {"MCUChecked", "true"},
                                        {"SVGAChecked", "true"},
                                        {"Verbose", "true"},
                                        {"AdvancedMode", "true"},
                                        {"Macro7Button", "Reset"}}));
    w = startProgram();
    QCOMPARE(w->geometry().x(), 40);
    // The saved top was 300 pixels lower and is not taken over, while the saved left edge, width
    // and height are.
    QCOMPARE(w->geometry().y(), designTop);
    QCOMPARE(w->width(), 700);
    // The saved height is that of the central widget alone, the saved width that of the window.
    QCOMPARE(w->centralWidget()->height(), 620);
    // No revision is known yet: only the MCU's choice outlasts start-up.
    QVERIFY(w->MCUcheck->isChecked());
    QVERIFY(!w->SVGAcheck->isChecked());
    QVERIFY(Globals::m_Verbose && w->ViewTraceMenu()->isChecked());
    QVERIFY(Globals::m_AdvancedMode && w->ViewAdvancedMode()->isChecked());
    // Advanced mode shows the Load column (on its page, which is not in front).
    QVERIFY(!w->MCUcheck->isHidden());
    // Keys count from 1 and buttons from 0: Macro7Button belongs to index 6. Index 7 had no saved
    // name and gets "Macro 8".
    QCOMPARE(w->CommandMacroButton(6)->text(), QString("Reset"));
    QCOMPARE(w->CommandMacroButton(7)->text(), QString("Macro 8"));
}

void TestProgramStartup::closeWritesEverySettingInItsOrder_data()
{
    QTest::addColumn<bool>("startUpMarkSet");
    QTest::newRow("after start-up") << false;
    // A device test sets the mark for its quiet comparison.
    QTest::newRow("while a device test holds the start-up mark") << true;
}

void TestProgramStartup::closeWritesEverySettingInItsOrder()
{
    QFETCH(bool, startUpMarkSet);
    // A key the program does not know has to come through a start and a close with its value and
    // its place near the top.
    QVERIFY(TestStartup::writeSettings({{"Extra", "kept as it was"}}));
    Window1* w = startProgram();
    w->mCommandMacroButtonText[2] = "Reset";
    w->mCommandMacroCommandText[2] = "#RST;";
    Globals::m_Verbose = true;
    w->MCUcheck->setChecked(true);
    // The position is read now, because after close() the window may be gone and w with it.
    const int left = w->geometry().x();
    const int top = w->geometry().y();
    // Set only after start-up has finished. With the mark on, the close must still go through and
    // write the same file as without it.
    w->mStartup = startUpMarkSet;
    w->close();
    QTRY_VERIFY(!Window1::existing());

    const QString firmware = homePath() + "/Vantrell/Q9_Firmware/";
    const QString configuration = homePath() + "/Vantrell/Q9_Configuration/";
    Settings expected = {
        {"First", "1"},
        {"Extra", "kept as it was"},
        {"MCUChecked", "true"},
        {"SVGAChecked", "false"},
        {"FPGA0Checked", "false"},
        {"FPGA1Checked", "false"},
        {"FPGA2Checked", "false"},
        {"FPGA3Checked", "false"},
        {"FPGA4Checked", "false"},
        {"PortCheck", "false"},
        {"PortField", "/dev/ttyUSB0"},
        {"winLEFT", QString::number(left)},
        {"winWIDTH", "600"},
        {"winTOP", QString::number(top)},
        {"winHEIGHT", "580"},
        {"Tab", "0"},
        {"FolderPath", firmware},
        {"ConfigFolderPath", configuration},
        {"Port", "-1"},
        {"PortName", ""},
        {"Verbose", "true"},
        {"AdvancedMode", "false"},
    };
    // All fifteen names come before the first command. With the 22 pairs above, that makes 52 in
    // all; index 2 set earlier appears here as number 3.
    for (int n = 1; n <= 15; ++n)
        expected.append({QString("Macro%1Button").arg(n), n == 3 ? "Reset" : QString("Macro %1").arg(n)});
    for (int n = 1; n <= 15; ++n)
        expected.append({QString("Macro%1Command").arg(n), n == 3 ? "#RST;" : QString()});
    const Settings written = settingsPairs();
    // Comparing the keys first also settles that both lists are equally long, so the index in the
    // loop below stays within written.
    QCOMPARE(keysOf(written), keysOf(expected));
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(written[i].second, expected[i].second);
}

// A 5 ms timer ticks while startProgram() waits in the device check. Each tick collects the bytes
// sent, notes and clears away foreign windows, and runs action at the first byte heard during
// start-up. The caller gets all bytes, or a text in angle brackets if the settings could not be
// written or nothing was sent. The main window is left as it is, for the caller to check and
// close.
QByteArray TestProgramStartup::startWithSilentTypedPort(RawPty& line, const std::function<void(Window1*)>& action,
                                                        QStringList* windowsDuringStartUp)
{
    TestStartup::clearStore();
    // Two listed ports, so that the user has another row to choose.
    SerialPort::clearExtraPorts();
    // Neither listed path exists, so only the typed port can lead to the line.
    SerialPort::addExtraPort("/dev/ttyQ9", homePath() + "/no-such-tty");
    SerialPort::addExtraPort("/dev/ttyQ9b", homePath() + "/no-such-tty-either");
    if (!TestStartup::writeSettings({{"PortName", "/dev/ttyQ9"}, {"PortCheck", "true"}, {"PortField", line.slavePath()}}))
        return "<settings not written>";
    QByteArray heard;
    bool acted = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        // Read before the checks below, so that bytes are also kept from ticks when the window is
        // missing or start-up is over.
        heard += line.receive(1);
        Window1* w = Window1::existing();
        if (!w || !w->mStartup)
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            const QString name = window->metaObject()->className();
            // Menus are left out because a popup is a top-level window too, but not one that
            // start-up or the action is tested for.
            if (window == w || !window->isVisible() || qobject_cast<QMenu*>(window))
                continue;
            if (windowsDuringStartUp && !windowsDuringStartUp->contains(name))
                windowsDuringStartUp->append(name);
            // An error box would hold start-up until answered.
            if (auto* box = qobject_cast<QMessageBox*>(window))
                box->close();
        }
        if (!acted && !heard.isEmpty()) {
            // Marked first, so that action runs once however many ticks follow.
            acted = true;
            action(w);
        }
    });
    watch.start(5);
    startProgram();
    watch.stop();
    // Picks up what was sent after the timer's last tick.
    heard += line.receive(300);
    return acted ? heard : "<start-up sent nothing>";
}

void TestProgramStartup::actionsDuringTheDeviceCheckLeaveStartUpAsItIs_data()
{
    // The rows hold functions that take the window, since no window exists yet when the table is
    // built.
    QTest::addColumn<std::function<void(Window1*)>>("action");
    // True where the action must be turned away with a beep and a log line and change nothing.
    // False for the close, which is carried out once start-up is over.
    QTest::addColumn<bool>("refused");
    QTest::newRow("Test Communications") << std::function<void(Window1*)>([](Window1* w) {
        w->TestCommunicationsButton->click();
    }) << true;
    QTest::newRow("Refresh Port List") << std::function<void(Window1*)>([](Window1* w) {
        w->RefreshPortButton->click();
    }) << true;
    QTest::newRow("the typed port's tick") << std::function<void(Window1*)>([](Window1* w) {
        w->PortCheck->click();
    }) << true;
    QTest::newRow("a typed port name") << std::function<void(Window1*)>([](Window1* w) {
        QTest::keyClicks(w->PortField, "x");
    }) << true;
    // The other row is a real one in the list, so without a refusal the menu would stay on it.
    QTest::newRow("another row of the port menu") << std::function<void(Window1*)>([](Window1* w) {
        w->SerialPortMenu->setCurrentIndex(w->SerialPortMenu->findText("/dev/ttyQ9b"));
    }) << true;
    // Waits for start-up's end, then closes and writes the settings.
    QTest::newRow("a close") << std::function<void(Window1*)>([](Window1* w) { w->close(); }) << false;
}

void TestProgramStartup::actionsDuringTheDeviceCheckLeaveStartUpAsItIs()
{
    QFETCH(std::function<void(Window1*)>, action);
    QFETCH(bool, refused);
    RawPty line;
    QVERIFY(line.ok());
    // Nothing ever answers on this line.
    const ClockSpeed::Scoped silent(ClockSpeed::kWaits, ClockSpeed::kUnansweredLimits);
    // What start-up sends when nobody acts meanwhile: the same for every row.
    if (m_unhinderedStartUp.isEmpty()) {
        // Even an empty action counts as done at the first byte, so this call returns the bytes
        // and not the text for a silent start-up.
        m_unhinderedStartUp = startWithSilentTypedPort(line, [](Window1*) {});
        // The window has to go before the next start, which is to build its own.
        Window1::existing()->close();
        QTRY_VERIFY(!Window1::existing());
    }
    const QByteArray unhindered = m_unhinderedStartUp;
    // The failure texts begin with "<", so this stops a failed first run here. Otherwise two runs
    // failing alike would compare as equal.
    QVERIFY2(unhindered.startsWith(";"), unhindered.constData());

    // Beeps of the undisturbed run must not count as the refusal's beep.
    m_beeps = 0;
    QStringList windows;
    const QByteArray heard = startWithSilentTypedPort(line, action, &windows);
    QCOMPARE(heard, unhindered);
    // Nothing the action would have opened (a "not responding" window, an
    // error box) came up within start-up.
    QCOMPARE(windows, QStringList());
    // Null or about to go in the close row, so w is used only in the branch for refused actions.
    Window1* w = Window1::existing();
    if (refused) {
        QVERIFY(w && w->isVisible());
        QVERIFY(m_beeps >= 1);
        const QStringList log = logLines();
        QVERIFY2(std::any_of(log.cbegin(), log.cend(),
                             [](const QString& l) { return l.endsWith(" Please wait until the start-up has finished."); }),
                 qPrintable(log.join(u'\n')));
        QVERIFY(w->PortCheck->isChecked());
        QCOMPARE(w->PortField->text(), line.slavePath());
        QCOMPARE(w->SerialPortMenu->currentText(), QString("/dev/ttyQ9"));
        w->close();
    }
    QTRY_VERIFY(!Window1::existing());
    qsizetype savedRow = -1;
    const QList<SerialPort::PortEntry> ports = SerialPort::systemPorts();
    // The row is looked up instead of being written down as a number, since the machine's own
    // ports may stand in the same list.
    for (qsizetype i = 0; i < ports.size(); ++i)
        if (ports[i].name == "/dev/ttyQ9")
            savedRow = i;
    const Settings pairs = settingsPairs();
    QVERIFY(pairs.contains({"PortCheck", "true"}));
    QVERIFY(pairs.contains({"PortField", line.slavePath()}));
    QVERIFY(pairs.contains({"Port", QString::number(savedRow)}));
    QVERIFY(pairs.contains({"PortName", "/dev/ttyQ9"}));
}

int main(int argc, char** argv)
{
    // The program's own start path: what main() runs before the event loop.
    const std::unique_ptr<App> app = App::Start(argc, argv);
    // The tests close the last window again and again; with Qt's default each such close could ask
    // the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // Declared after the application object and so destroyed before it.
    TestProgramStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
