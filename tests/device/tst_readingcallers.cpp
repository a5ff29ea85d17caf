// Every caller of the device link, against a simulated Q9 whose MCU answers,
// one whose main firmware refuses "#RVM;", and one that sits in its boot
// loader after a load. The program read MCU 01.36 earlier, so a reading
// whose MCU query fails would find a number from before: it must neither
// ask what lies behind the MCU, nor enable the configuration buttons, nor
// report 01.36 as this reading's revision.

#include "LoadFixture.h"

#include "loaders/LoadWindow.h"
#include "ui/dialogs/MyMsgBoxWin.h"

using namespace FirmwareFiles;
using q9sim::Fault;

namespace {

const QString kFile = "q9m0140.hex";
constexpr int kFileRevision = 140;

enum class Caller { DeviceTest, VersionCheck, SendAllNew, LoaderEntry, LoaderReadBack };
enum class Device { Answers, RefusesMcuQuery, InBootLoader, LeftInBootLoaderByRefusedBlocks };

QString failure()
{
    return "Failed to get proper response to #RVM; command";
}

QStringList failures(int count)
{
    return QStringList(count, failure());
}

QString revisionLine(const QString& head, const QString& revision)
{
    return head + revision + ". /dev/ttyUSB0 RS232 speed 38400 bit/s";
}

QStringList loadFailed()
{
    return {"Q9 MCU programming failed", "MCU firmware load failed"};
}

}

Q_DECLARE_METATYPE(Caller)
Q_DECLARE_METATYPE(Device)

class TestReadingCallers : public QObject, public LoadFixture {
    Q_OBJECT
private slots:
    void initTestCase() { prepare(); }
    void init()
    {
        startWithMcuOnly(kFileRevision);
        // A boot loader left in the middle of a load is back at its prompt
        // long before the program, 20 s later, senses it again.
        sim().setLoadTimeoutMs(100);
        writeFile(kFile, hexFile(kMcuStart, pattern(2 * 128, 1)));
        checkVersions();
    }
    void cleanup()
    {
        if (MyMsgBoxWin* m = MyMsgBoxWin::existing())
            m->close();
        stop();
    }

    void mcuQueryDecidesTheReading_data();
    void mcuQueryDecidesTheReading();

private:
    void run(Caller caller);
    void setUp(Caller caller, Device device);
    // What reached the device from the reading under test on.
    QByteArray readingWire(Caller caller);
};

void TestReadingCallers::setUp(Caller caller, Device device)
{
    const bool afterLoad = caller == Caller::LoaderReadBack;
    switch (device) {
    case Device::Answers:
        break;
    case Device::RefusesMcuQuery:
        // The read-back's queries come after the one of the load's entry.
        sim().injectFault("#RVM;", Fault::refuse(), -1, afterLoad ? 1 : 0);
        break;
    case Device::InBootLoader:
        if (afterLoad)
            setUpLoader([](LoaderProtocol& l) { l.setStaysInBootLoader(true); });
        else
            sim().setMode(Mode::BootLoader);
        break;
    case Device::LeftInBootLoaderByRefusedBlocks:
        setUpLoader([](LoaderProtocol& l) { l.refuseBlock(0); });
        break;
    }
}

void TestReadingCallers::run(Caller caller)
{
    switch (caller) {
    case Caller::DeviceTest:
        w()->TestCommunicationsButton->click();
        break;
    case Caller::VersionCheck:
        w()->CheckQ9Version();
        break;
    case Caller::SendAllNew:
        press(w()->SendQ9AllButton);
        QTRY_VERIFY_WITH_TIMEOUT(!LoadWindow::existing(), 60000);
        break;
    case Caller::LoaderEntry:
    case Caller::LoaderReadBack:
        press(w()->SendQ9Button);
        QTRY_VERIFY_WITH_TIMEOUT(!LoadWindow::existing(), 60000);
        break;
    }
}

QByteArray TestReadingCallers::readingWire(Caller caller)
{
    const QByteArray wire = sim().receivedBytes();
    if (caller != Caller::LoaderReadBack)
        return wire;
    const QList<QByteArray> sent = blocks(LoadTarget::Mcu);
    if (sent.isEmpty())
        return "<no block was sent>";
    return wire.mid(wire.lastIndexOf(sent.last()) + sent.last().size());
}

void TestReadingCallers::mcuQueryDecidesTheReading_data()
{
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<Device>("device");
    // The MCU revision the reading ends with ("--" when the query failed).
    QTest::addColumn<QString>("mcu");
    // The installed MCU label at the end.
    QTest::addColumn<QString>("label");
    // The lines, in order, of the main log and of the load window.
    QTest::addColumn<QStringList>("mainLines");
    QTest::addColumn<QStringList>("loadLines");

    const QStringList none;
    const QString complete = "MCU firmware load is complete";
    const QString waiting = "Waiting 20 seconds for reset to complete";
    const QString verification = "MCU verification failed. Reload MCU firmware.";
    const QString testLine = "Q9 MCU Revision ";
    const QString checkLine = "Q9 MCU revision ";
    const QString bootLoaderWaits = "Q9 boot loader is waiting for firmware load.";

    QTest::newRow("device test, answers") << Caller::DeviceTest << Device::Answers << "01.36" << "01.36"
                                          << QStringList{revisionLine(testLine, "01.36")} << none;
    QTest::newRow("device test, refuses #RVM;")
        << Caller::DeviceTest << Device::RefusesMcuQuery << "--" << "--"
        << failures(2) + QStringList{revisionLine(testLine, "--")} << none;
    QTest::newRow("device test, boot loader")
        << Caller::DeviceTest << Device::InBootLoader << "--" << "--"
        << failures(1) + QStringList{"Q9 boot loader is ready for firmware load."} << none;

    QTest::newRow("version check, answers") << Caller::VersionCheck << Device::Answers << "01.36" << "01.36"
                                            << QStringList{revisionLine(checkLine, "01.36")} << none;
    QTest::newRow("version check, refuses #RVM;")
        << Caller::VersionCheck << Device::RefusesMcuQuery << "--" << "---"
        << failures(3) + QStringList{revisionLine(checkLine, "--")} << none;
    QTest::newRow("version check, boot loader") << Caller::VersionCheck << Device::InBootLoader << "--" << "---"
                                                << failures(1) + QStringList{bootLoaderWaits} << none;

    // The check before the load decides whether anything is sent.
    QTest::newRow("Send All New Firmware, answers")
        << Caller::SendAllNew << Device::Answers << "01.40" << "01.40"
        << QStringList{revisionLine(checkLine, "01.36"), "<loading>", complete, revisionLine(checkLine, "01.40")}
        << QStringList{complete};
    QTest::newRow("Send All New Firmware, refuses #RVM;")
        << Caller::SendAllNew << Device::RefusesMcuQuery << "--" << "---"
        << failures(3) + QStringList{revisionLine(checkLine, "--")} << none;
    QTest::newRow("Send All New Firmware, boot loader") << Caller::SendAllNew << Device::InBootLoader << "--"
                                                        << "---" << failures(1) + QStringList{bootLoaderWaits}
                                                        << none;

    // "Send All Firmware To Q9" reads the device before it sends "#LDM;".
    QTest::newRow("loader's entry, answers")
        << Caller::LoaderEntry << Device::Answers << "01.40" << "01.40"
        << QStringList{"<loading>", complete, revisionLine(checkLine, "01.40")} << QStringList{complete};
    QTest::newRow("loader's entry, refuses #RVM;")
        << Caller::LoaderEntry << Device::RefusesMcuQuery << "--" << "---"
        << QStringList{"<loading>"} + failures(3) + QStringList{revisionLine(checkLine, "--")}
        << failures(2) + loadFailed();
    QTest::newRow("loader's entry, boot loader")
        << Caller::LoaderEntry << Device::InBootLoader << "--" << "---"
        << QStringList{"<loading>", failure(), bootLoaderWaits}
        << failures(1) + loadFailed();

    // After the load the device is read again: the file's revision must come
    // from the device, and the number from before the load is not it.
    QTest::newRow("loader's read-back, refuses #RVM;")
        << Caller::LoaderReadBack << Device::RefusesMcuQuery << "--" << "---"
        << QStringList{verification, "MCU firmware load failed"} + failures(3)
        << QStringList{waiting} + failures(11) + QStringList{"Loaded Q9 firmware revision01.40", verification}
            + loadFailed();
    QTest::newRow("loader's read-back, stays in its boot loader after the final block")
        << Caller::LoaderReadBack << Device::InBootLoader << "--" << "---"
        << QStringList{verification, "MCU firmware load failed", failure(), bootLoaderWaits}
        << QStringList{waiting, failure(), "Loaded Q9 firmware revision01.40", verification} + loadFailed();
    QTest::newRow("loader's read-back, left in its boot loader by ten refused blocks")
        << Caller::LoaderReadBack << Device::LeftInBootLoaderByRefusedBlocks << "--" << "---"
        << QStringList{verification, "MCU firmware load failed", failure(), bootLoaderWaits}
        << QStringList{"Q9 Block write failed at address: 0x4000", waiting, failure(),
                       "Loaded Q9 firmware revision01.40", verification}
            + loadFailed();
}

void TestReadingCallers::mcuQueryDecidesTheReading()
{
    QFETCH(Caller, caller);
    QFETCH(Device, device);
    QFETCH(QString, mcu);
    QFETCH(QString, label);
    QFETCH(QStringList, mainLines);
    QFETCH(QStringList, loadLines);
    // The earlier reading found 01.36, enough for the configuration.
    QCOMPARE(Globals::m_strMcuVersion, QString("01.36"));
    QVERIFY(w()->SaveConfigButton->isEnabled());
    QVERIFY(w()->SendQ9AllButton->isEnabled());
    mainLines.replaceInStrings("<loading>", "Loading firmware from " + folder());
    setUp(caller, device);
    LoadWindowWatcher watcher;

    run(caller);

    const bool read = device == Device::Answers;
    const QByteArray wire = readingWire(caller);
    // After a failed "#RVM;" nothing else is asked.
    QVERIFY2(wire.contains("#RVM;"), wire.constData());
    QCOMPARE(wire.contains("#RVS;"), read);
    QVERIFY2(!wire.contains("#RVF0"), wire.constData());
    if (caller == Caller::LoaderEntry || caller == Caller::SendAllNew)
        QCOMPARE(wire.contains("#LDM;"), read);

    QCOMPARE(Globals::m_strMcuVersion, mcu);
    if (!read)
        QCOMPARE(Globals::m_dwMcuVersion, 0.0);
    QCOMPARE(w()->MCUinstalledText->text(), label);
    QCOMPARE(w()->SaveConfigButton->isEnabled(), read);
    QCOMPARE(w()->RestoreConfigButton->isEnabled(), read);

    const QStringList main = mainLog();
    const QStringList load = watcher.lines();
    QVERIFY2(containsInOrder(main, mainLines), qPrintable(main.join('\n')));
    QVERIFY2(containsInOrder(load, loadLines), qPrintable(load.join('\n')));
    if (read)
        return;
    // No line names a revision that did not come in this reading: the
    // load window's header reports the reading made before "#LDM;".
    const qsizetype header = load.lastIndexOf("Starting MCU firmware load");
    for (const QString& line : main + load.mid(header + 1)) {
        QVERIFY2(!line.contains("01.36"), qPrintable(line));
        QVERIFY2(!line.contains("responded with revision"), qPrintable(line));
    }
}

QTEST_MAIN(TestReadingCallers)
#include "tst_readingcallers.moc"
