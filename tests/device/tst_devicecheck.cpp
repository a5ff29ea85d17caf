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
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using q9sim::Item;
using q9sim::Mode;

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
    void silentPortIsReportedAsNotResponding();
    void configurationButtonsFollowTheMcuRevision();
    void failedCheckDuringStartUpKeepsTheColumn();
    void deviceTestNeverBeeps();

private:
    Window1* w() const { return Window1::instance(); }
    QStringList installed() const;
    QString logLines() const;
    QString message() const
    {
        return MyMsgBoxWin::existing() ? MyMsgBoxWin::existing()->MyMsgBoxText->text() : QString("<no window>");
    }

    std::unique_ptr<q9sim::Q9Simulator> m_sim;
    int m_beeps = 0;
};

void TestDeviceCheck::initTestCase()
{
    Globals::appHelpFolder = QDir::tempPath();
    Beep::setObserverForTests([this] { ++m_beeps; });
    // A silent probe waits a second per rate; the device answers within a millisecond.
    Clock::setSpeedupForTests(8);
}

void TestDeviceCheck::init()
{
    m_sim = std::make_unique<q9sim::Q9Simulator>();
    QVERIFY(m_sim->start());
    m_sim->setRevision(Item::Mcu, 123);
    SerialPort::clearExtraPorts();
    SerialPort::addExtraPort("/dev/ttyUSB0", m_sim->slavePath());
    Globals::m_FirmwareStatus = "Unknown";
    Globals::m_dwMcuVersion = 0;
    Globals::m_PortCheck = false;
    w()->PortCheck->setChecked(false);
    w()->m_Port = -1;
    w()->RefreshPortButton_Action();
    w()->SerialPortMenu->setCurrentIndex(w()->SerialPortMenu->findText("/dev/ttyUSB0"));
    QVERIFY(w()->Serial1->isOpen());
    w()->StatusField->clear();
    w()->SaveConfigButton->setEnabled(false);
    w()->RestoreConfigButton->setEnabled(false);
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
    QVERIFY(!w()->SaveConfigButton->isEnabled());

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
    w()->SaveConfigButton->setEnabled(true);
    const QString title = w()->windowTitle();
    w()->TestCommunicationsButton->click();
    QCOMPARE(message(), QString("Q9 boot loader is ready for firmware load. RS232 38400 bps."));
    QVERIFY(logLines().endsWith("Q9 boot loader is ready for firmware load."));
    QCOMPARE(installed(), QStringList(7, "--"));
    QVERIFY(!w()->SaveConfigButton->isEnabled());
    QCOMPARE(w()->windowTitle(), title);

    w()->StatusField->clear();
    QVERIFY(!w()->CheckQ9Version());
    QVERIFY(logLines().endsWith("Q9 boot loader is waiting for firmware load."));
    QCOMPARE(installed(), QStringList(7, "---"));
}

void TestDeviceCheck::silentPortIsReportedAsNotResponding()
{
    m_sim->setSilent(true);
    w()->TestCommunicationsButton->click();
    QCOMPARE(message(), QString("Q9 is not responding."));
    QCOMPARE(logLines(), QString());   // the test reports in its window only
    QCOMPARE(installed(), QStringList(7, "--"));
    QVERIFY(w()->TestCommunicationsButton->isEnabled());

    QVERIFY(!w()->CheckQ9Version());
    QCOMPARE(logLines(), QString("Q9 is not responding."));
    QCOMPARE(installed(), QStringList(7, "---"));
}

void TestDeviceCheck::configurationButtonsFollowTheMcuRevision()
{
    m_sim->setRevision(Item::Mcu, 135);
    QVERIFY(w()->CheckQ9Version());
    QVERIFY(w()->SaveConfigButton->isEnabled() && w()->RestoreConfigButton->isEnabled());
    // A lower revision afterwards leaves them as they were.
    m_sim->setRevision(Item::Mcu, 134);
    QVERIFY(w()->CheckQ9Version());
    QVERIFY(w()->SaveConfigButton->isEnabled() && w()->RestoreConfigButton->isEnabled());
    // A device that is gone disables them again.
    m_sim->setSilent(true);
    QVERIFY(!w()->CheckQ9Version());
    QVERIFY(!w()->SaveConfigButton->isEnabled() && !w()->RestoreConfigButton->isEnabled());
}

void TestDeviceCheck::failedCheckDuringStartUpKeepsTheColumn()
{
    m_sim->setRevision(Item::Mcu, 140);
    QVERIFY(w()->CheckQ9Version());
    QVERIFY(w()->SaveConfigButton->isEnabled());
    const QStringList before = installed();
    m_sim->setSilent(true);
    w()->StatusField->clear();
    w()->mStartup = true;
    QVERIFY(!w()->CheckQ9Version());
    w()->mStartup = false;
    QCOMPARE(logLines(), QString("Q9 is not responding."));
    QCOMPARE(installed(), before);
    QVERIFY(w()->SaveConfigButton->isEnabled());
}

void TestDeviceCheck::deviceTestNeverBeeps()
{
    // Every item is newer in the folder than in the Q9.
    for (QLabel* l : {w()->MCUavailableText, w()->SVGAavailableText, w()->FPGA0availableText, w()->FPGA1availableText,
                      w()->FPGA2availableText, w()->FPGA3availableText, w()->FPGA4availableText})
        l->setText("99.00");
    w()->TestCommunicationsButton->click();
    QCOMPARE(Globals::m_FirmwareStatus, QString("Main"));
    QVERIFY(w()->newMCUavailable);
    // The newer files are reported, but without the beep and the release notes.
    QCOMPARE(m_beeps, 0);
    QVERIFY(logLines().endsWith("New firmware is available for your Q9"));
    QVERIFY(!w()->mStartup);
}

QTEST_MAIN(TestDeviceCheck)
#include "tst_devicecheck.moc"
