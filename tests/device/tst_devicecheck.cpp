#include "AttachQ9.h"
#include "ClockSpeed.h"
#include "TestStartup.h"
#include "ModalDriver.h"
#include "Q9Simulator.h"

#include "app/Globals.h"
#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/main/Window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using q9sim::Fault;
using q9sim::Item;
using q9sim::Mode;

namespace {

QString failureLine(const QString& command)
{
    return "Failed to get proper response to " + command + " command";
}

// The same line once for every attempt of the device link.
QString repeatedLines(const QString& line, int count)
{
    return QStringList(count, line).join(u'\n');
}

}

// "Test Communications" and the version check, against a simulated Q9 that
// the list offers as "/dev/ttyUSB0".
class TestDeviceCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainFirmwareIsReportedEverywhere_data();
    void mainFirmwareIsReportedEverywhere();
    void typedPortLeavesThePortPartEmpty();
    void bootLoaderIsReportedAndTheColumnCleared();
    void mainFirmwareWhoseReadingFailsClearsTheColumn_data();
    void mainFirmwareWhoseReadingFailsClearsTheColumn();
    void silentPortIsReportedAsNotResponding();
    void configurationButtonsFollowTheMcuRevision();
    void failedCheckDuringStartUpKeepsTheColumn();
    void deviceTestNeverBeeps();
    void testButtonIsDisabledWhileTheTestRuns();

private:
    Window1* w() const { return Window1::instance(); }
    QList<QLabel*> availableLabels() const
    {
        return {w()->MCUavailableText,   w()->SVGAavailableText,  w()->FPGA0availableText, w()->FPGA1availableText,
                w()->FPGA2availableText, w()->FPGA3availableText, w()->FPGA4availableText};
    }
    QStringList installed() const;
    QString logLines() const;
    QString message() const
    {
        return MyMsgBoxWin::existing() ? MyMsgBoxWin::existing()->MyMsgBoxText->text() : QString("<no window>");
    }
    bool configurationEnabled() const
    {
        return w()->SaveConfigButton->isEnabled() && w()->RestoreConfigButton->isEnabled();
    }
    bool configurationDisabled() const
    {
        return !w()->SaveConfigButton->isEnabled() && !w()->RestoreConfigButton->isEnabled();
    }
    void enableConfiguration()
    {
        w()->SaveConfigButton->setEnabled(true);
        w()->RestoreConfigButton->setEnabled(true);
    }

    std::unique_ptr<q9sim::Q9Simulator> m_sim;
    int m_beeps = 0;
    // What the column "Available" shows before any test changes it.
    QStringList m_availableAtStart;
};

void TestDeviceCheck::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    Beep::setObserverForTests([this] { ++m_beeps; });
    for (QLabel* l : availableLabels())
        m_availableAtStart << l->text();
    // A silent probe waits a second per rate, half a second sped up; the
    // device answers within a millisecond when it gets a core.
    Clock::setSpeedupForTests(8, ClockSpeed::kLimits);
}

void TestDeviceCheck::init()
{
    m_sim = std::make_unique<q9sim::Q9Simulator>();
    QVERIFY(m_sim->start());
    m_sim->setRevision(Item::Mcu, 123);
    Globals::m_FirmwareStatus = "Unknown";
    Globals::m_dwMcuVersion = 0;
    Globals::m_PortCheck = false;
    QVERIFY(attachQ9AsTtyUSB0(w(), m_sim->slavePath()));
    w()->StatusField->clear();
    w()->SaveConfigButton->setEnabled(false);
    w()->RestoreConfigButton->setEnabled(false);
    for (int i = 0; i < m_availableAtStart.size(); ++i)
        availableLabels()[i]->setText(m_availableAtStart[i]);
    m_beeps = 0;
}

void TestDeviceCheck::cleanup()
{
    if (MyMsgBoxWin* m = MyMsgBoxWin::existing())
        m->close();
    w()->Serial1->close();
    m_sim.reset();
    SerialPort::clearExtraPorts();
}

QStringList TestDeviceCheck::installed() const
{
    QStringList texts;
    for (QLabel* l : {w()->MCUinstalledText, w()->SVGAinstalledText, w()->FPGA0installedText, w()->FPGA1installedText,
                      w()->FPGA2installedText, w()->FPGA3installedText, w()->FPGA4installedText})
        texts << l->text();
    return texts;
}

QString TestDeviceCheck::logLines() const
{
    // Without the time stamps.
    QStringList lines = w()->StatusField->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.mid(9);
    return lines.join(u'\n');
}

void TestDeviceCheck::mainFirmwareIsReportedEverywhere_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("38400") << 38400;
    QTest::newRow("4800 has no leading blank") << 4800;
}

void TestDeviceCheck::mainFirmwareIsReportedEverywhere()
{
    QFETCH(int, rate);
    m_sim->setRate(rate);
    const QString baud = QString::number(rate);
    w()->TestCommunicationsButton->click();
    QCOMPARE(message(), "Q9 MCU Revision 01.23. \n/dev/ttyUSB0 RS232 speed " + baud + " bit/s.");
    QCOMPARE(logLines(), "Q9 MCU Revision 01.23. /dev/ttyUSB0 RS232 speed " + baud + " bit/s");
    QCOMPARE(w()->windowTitle(), "Vantrell Q9 Utility Revision 1.19.9.6 on /dev/ttyUSB0 at " + baud + " bit/s");
    QCOMPARE(installed(), (QStringList{"01.23", "01.05", "01.12", "01.07", "01.03", "01.01", "01.00"}));
    QVERIFY(w()->TestCommunicationsButton->isEnabled());
    // Below 01.35 the configuration stays out of reach.
    QVERIFY(configurationDisabled());

    w()->StatusField->clear();
    QVERIFY(w()->CheckQ9Version());
    QCOMPARE(logLines(), "Q9 MCU revision 01.23. /dev/ttyUSB0 RS232 speed " + baud + " bit/s");
    QCOMPARE(w()->windowTitle(), "Vantrell Q9 Utility Revision 1.19.9.6 on /dev/ttyUSB0 at " + baud + " bit/s");
}

void TestDeviceCheck::typedPortLeavesThePortPartEmpty()
{
    w()->SerialPortMenu->setCurrentIndex(-1);
    w()->PortField->setText(m_sim->slavePath());
    w()->PortCheck->setChecked(true);
    QVERIFY(w()->Serial1->isOpen());
    QVERIFY(w()->CheckQ9Version());
    QCOMPARE(logLines(), QString("Q9 MCU revision 01.23.  RS232 speed 38400 bit/s"));
    QCOMPARE(w()->windowTitle(), QString("Vantrell Q9 Utility Revision 1.19.9.6 on  at 38400 bit/s"));

    w()->TestCommunicationsButton->click();
    QCOMPARE(message(), QString("Q9 MCU Revision 01.23. \n RS232 speed 38400 bit/s."));
}

void TestDeviceCheck::bootLoaderIsReportedAndTheColumnCleared()
{
    m_sim->setMode(Mode::BootLoader);
    enableConfiguration();
    const QString title = w()->windowTitle();
    w()->TestCommunicationsButton->click();
    QCOMPARE(message(), QString("Q9 boot loader is ready for firmware load. RS232 38400 bps."));
    // The first attempt takes the boot loader for the main firmware and
    // fails to read it; the retry finds the boot loader and reads nothing.
    QCOMPARE(logLines(), failureLine("#RVM;") + "\nQ9 boot loader is ready for firmware load.");
    QCOMPARE(installed(), QStringList(7, "--"));
    QVERIFY(configurationDisabled());
    QCOMPARE(w()->windowTitle(), title);

    w()->StatusField->clear();
    enableConfiguration();
    QVERIFY(!w()->CheckQ9Version());
    QCOMPARE(logLines(), failureLine("#RVM;") + "\nQ9 boot loader is waiting for firmware load.");
    QCOMPARE(installed(), QStringList(7, "---"));
    QVERIFY(configurationDisabled());
    QCOMPARE(w()->windowTitle(), title);
}

void TestDeviceCheck::mainFirmwareWhoseReadingFailsClearsTheColumn_data()
{
    QTest::addColumn<QByteArray>("refused");
    QTest::addColumn<int>("mcu");
    QTest::addColumn<QString>("revision");

    // Nothing read: the texts show the MCU as not read.
    QTest::newRow("every MCU query refused") << QByteArray("#RVM;") << 123 << "--";
    // Read far enough to enable the configuration, had the outcome been true.
    QTest::newRow("only the last query refused") << QByteArray("#RVF04;") << 140 << "01.40";
}

void TestDeviceCheck::mainFirmwareWhoseReadingFailsClearsTheColumn()
{
    QFETCH(QByteArray, refused);
    QFETCH(int, mcu);
    QFETCH(QString, revision);
    m_sim->setRevision(Item::Mcu, mcu);
    m_sim->injectFault(refused, Fault::refuse());
    enableConfiguration();
    w()->setWindowTitle("before");
    const QString failure = failureLine(QString::fromLatin1(refused));
    const QString title = "Vantrell Q9 Utility Revision 1.19.9.6 on /dev/ttyUSB0 at 38400 bit/s";

    w()->TestCommunicationsButton->click();

    QCOMPARE(Globals::m_FirmwareStatus, QString("Main"));
    QCOMPARE(message(), "Q9 MCU Revision " + revision + ". \n/dev/ttyUSB0 RS232 speed 38400 bit/s.");
    // Two attempts, each with the link's own line, then the test's.
    QCOMPARE(logLines(), repeatedLines(failure, 2) + "\nQ9 MCU Revision " + revision
                             + ". /dev/ttyUSB0 RS232 speed 38400 bit/s");
    QCOMPARE(w()->windowTitle(), title);
    QCOMPARE(installed(), QStringList(7, "--"));
    QVERIFY(configurationDisabled());
    QVERIFY(w()->TestCommunicationsButton->isEnabled());

    w()->StatusField->clear();
    enableConfiguration();
    w()->setWindowTitle("before");
    QVERIFY(!w()->CheckQ9Version());
    QCOMPARE(logLines(), repeatedLines(failure, 3) + "\nQ9 MCU revision " + revision
                             + ". /dev/ttyUSB0 RS232 speed 38400 bit/s");
    QCOMPARE(w()->windowTitle(), title);
    QCOMPARE(installed(), QStringList(7, "---"));
    QVERIFY(configurationDisabled());
}

void TestDeviceCheck::silentPortIsReportedAsNotResponding()
{
    m_sim->setSilent(true);
    enableConfiguration();
    w()->TestCommunicationsButton->click();
    QCOMPARE(message(), QString("Q9 is not responding."));
    QCOMPARE(logLines(), QString());   // the test reports in its window only
    QCOMPARE(installed(), QStringList(7, "--"));
    QVERIFY(configurationDisabled());
    QVERIFY(w()->TestCommunicationsButton->isEnabled());

    enableConfiguration();
    QVERIFY(!w()->CheckQ9Version());
    QCOMPARE(logLines(), QString("Q9 is not responding."));
    QCOMPARE(installed(), QStringList(7, "---"));
    QVERIFY(configurationDisabled());
}

void TestDeviceCheck::configurationButtonsFollowTheMcuRevision()
{
    m_sim->setRevision(Item::Mcu, 135);
    QVERIFY(w()->CheckQ9Version());
    QVERIFY(configurationEnabled());
    // A lower revision afterwards leaves them as they were.
    m_sim->setRevision(Item::Mcu, 134);
    QVERIFY(w()->CheckQ9Version());
    QVERIFY(configurationEnabled());
    // A device that is gone disables them again.
    m_sim->setSilent(true);
    QVERIFY(!w()->CheckQ9Version());
    QVERIFY(configurationDisabled());
}

void TestDeviceCheck::failedCheckDuringStartUpKeepsTheColumn()
{
    m_sim->setRevision(Item::Mcu, 140);
    QVERIFY(w()->CheckQ9Version());
    QVERIFY(configurationEnabled());
    const QStringList before = installed();
    m_sim->setSilent(true);
    w()->StatusField->clear();
    w()->mStartup = true;
    QVERIFY(!w()->CheckQ9Version());
    w()->mStartup = false;
    QCOMPARE(logLines(), QString("Q9 is not responding."));
    QCOMPARE(installed(), before);
    QVERIFY(configurationEnabled());
}

void TestDeviceCheck::deviceTestNeverBeeps()
{
    // Every item is newer in the folder than in the Q9.
    for (QLabel* l : availableLabels())
        l->setText("99.00");
    // Release notes that would open could only say that the folder has none;
    // whatever modal window appears is closed and counted, so that the test
    // fails rather than hangs.
    Globals::m_FolderPath.clear();
    QStringList modals;
    ModalDriver driver(ModalDriver::Modal, [&modals](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        modals << (box ? box->text() : QString(modal->metaObject()->className()));
        modal->close();
    }, 60000);

    w()->TestCommunicationsButton->click();

    QCOMPARE(modals, QStringList());
    QCOMPARE(Globals::m_FirmwareStatus, QString("Main"));
    QVERIFY(w()->newMCUavailable);
    // The newer files are reported, but without the beep and the release notes.
    QCOMPARE(m_beeps, 0);
    QCOMPARE(logLines(), QString("Q9 MCU Revision 01.23. /dev/ttyUSB0 RS232 speed 38400 bit/s\n"
                                 "New firmware is available for your Q9"));
    QVERIFY(!w()->mStartup);
}

void TestDeviceCheck::testButtonIsDisabledWhileTheTestRuns()
{
    // The first query is refused once: the link runs the event loop in the
    // pause before it sends it again, as it does for every line it logs.
    m_sim->injectFault("#RVM;", Fault::refuse(), 1);
    int passes = 0;
    int passesEnabled = 0;
    bool pressed = false;
    QTimer everyPass;
    connect(&everyPass, &QTimer::timeout, [&] {
        ++passes;
        if (w()->TestCommunicationsButton->isEnabled())
            ++passesEnabled;
        // Once the refusal is in, the user presses the button again.
        if (!pressed && m_sim->receivedBytes().count("#RVM;") == 1) {
            pressed = true;
            w()->TestCommunicationsButton->click();
        }
    });
    everyPass.start(0);

    w()->TestCommunicationsButton->click();
    everyPass.stop();

    QVERIFY(pressed);
    QVERIFY(passes > 0);
    QCOMPARE(passesEnabled, 0);
    // The press in the middle started no second test.
    QCOMPARE(m_sim->receivedBytes(), QByteArray(";==#RVM;#RVM;#RVS;#RVF00;#RVF01;#RVF02;#RVF03;#RVF04;"));
    QCOMPARE(logLines(), QString("Q9 MCU Revision 01.23. /dev/ttyUSB0 RS232 speed 38400 bit/s"));
    QVERIFY(w()->TestCommunicationsButton->isEnabled());
}

QTEST_MAIN(TestDeviceCheck)
#include "tst_devicecheck.moc"
