#include "LargeFiles.h"
#include "LoadFixture.h"

#include "loaders/FPGALoader.h"
#include "loaders/LoadWindow.h"
#include "loaders/MCULoader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

using namespace FirmwareFiles;

namespace {

const QString kFile = "q9m0140.hex";
constexpr int kFileRevision = 140;
const QString kProgrammingFailed =
    "Q9 MCU programming failed\nVerify file source and version.Turn the Q9 off and back on, then re-try the firmware load.";

QByteArray firstBlock(const QByteArray& data, quint32 address = kMcuStart)
{
    QByteArray head;
    for (int i = 0; i < 4; ++i)
        head += char(address >> (24 - 8 * i));
    return LoadFixture::withChecksum(head + data.left(128));
}

// The data of the file that changes on the disk during its load: larger
// than what a read takes from the disk at once, so a load that read the
// file again would see the change.
constexpr int kChangedBlocks = 400;
QByteArray changedFileData(quint32 seed = 11)
{
    return pattern(kChangedBlocks * 128, seed);
}


}

// The MCU firmware, written through the boot loader from "Send All Firmware
// To Q9" into a simulated Q9 without an SVGA, so that the MCU is the only item.
class TestMcuLoad : public QObject, public LoadFixture {
    Q_OBJECT
private slots:
    void initTestCase() { prepare(); }
    void init() { startWithMcuOnly(kFileRevision); }
    void cleanup() { stop(); }

    void fullWindowArrivesByteForByte();
    void refusedBlockIsSentAgain();
    void blockThatNeverGetsThroughEndsTheLoad_data();
    void blockThatNeverGetsThroughEndsTheLoad();
    void cancelAnsweredYesStopsBeforeTheNextBlock();
    void cancelAnsweredNoGoesOnWithTheSameBlock();
    void damagedFileIsRefusedBeforeTheDeviceIsTouched_data();
    void damagedFileIsRefusedBeforeTheDeviceIsTouched();
    void recordsOutOfPlaceOfAnotherLengthOrWrittenTwiceAreRefused_data();
    void recordsOutOfPlaceOfAnotherLengthOrWrittenTwiceAreRefused();
    void recordsInTheirPlacesAreSentAsWritten_data();
    void recordsInTheirPlacesAreSentAsWritten();
    void badCharactersShowOneMessage();
    void fileRefusedBeforeItsCheck_data();
    void fileRefusedBeforeItsCheck();
    void fileAsLongAsTheBoundLoads();
    void passesWithoutACheckReadNothing();
    void fileChangedOnDiskDuringTheLoadDoesNotReachTheDevice_data();
    void fileChangedOnDiskDuringTheLoadDoesNotReachTheDevice();
    void deviceWaitingInItsBootLoaderGetsNoLoadCommand();
    void deadDeviceDoesNotCompleteAReloadOfItsOwnRevision();
    void handshakeFailures_data();
    void handshakeFailures();
    void verboseModeTracesEveryBlockAndKeepsTheWindowOpen();
    void loadAtTheSensedRate_data();
    void loadAtTheSensedRate();
    void unplugDuringTheLoadEndsItWithoutAFinalBlock_data();
    void unplugDuringTheLoadEndsItWithoutAFinalBlock();

private:
    // Loads the file from "Send All Firmware To Q9"; the window closes itself
    // or is closed by the watcher.
    void sendAll()
    {
        checkVersions();
        press(w()->SendQ9Button);
        QTRY_VERIFY(!LoadWindow::existing());
    }

    // A file refused by its check: line, then the lines of a failed check,
    // and nothing sent to the device.
    void expectRefusedByItsCheck(const QStringList& shown, const QString& line)
    {
        QVERIFY2(containsInOrder(shown, {line, "Verification of Q9 firmware file \"" + kFile + "\" failed",
                                         "Firmware file validation failed", "Q9 MCU programming failed",
                                         "MCU firmware load failed"}),
                 qPrintable(shown.join('\n')));
        QVERIFY(!sim().receivedBytes().contains("#LDM;"));
        QVERIFY(blocks(LoadTarget::Mcu).isEmpty());
    }
};

void TestMcuLoad::fullWindowArrivesByteForByte()
{
    // The whole window, with the records a real file has around it: longer
    // records below the window, a start address, data after the window.
    const QByteArray data = pattern(kMcuEnd - kMcuStart, 1);
    QByteArray hex = dataRecords(0x1000, pattern(64, 2), 32) + dataRecords(kMcuStart, data)
        + dataRecords(kMcuEnd, pattern(16, 3)) + record(0x05, 0, QByteArray::fromHex("00004000")) + endRecord();
    writeFile(kFile, hex);
    LoadWindowWatcher watcher;
    sendAll();

    QCOMPARE(memory(LoadTarget::Mcu, kMcuStart, data.size()), data);
    const QList<QByteArray> sent = blocks(LoadTarget::Mcu);
    QCOMPARE(sent.size(), 2608 + 1);
    QCOMPARE(sent.first(), firstBlock(data));
    QCOMPARE(sent.last(), mcuFinalBlock());
    // The load command, the boot loader's handshake, then the blocks.
    const QByteArray wire = sim().receivedBytes();
    const qsizetype command = wire.indexOf("#LDM;");
    QVERIFY(command >= 0);
    QCOMPARE(wire.mid(command, 7 + 133), "#LDM;=D" + sent.first());

    QVERIFY(!watcher.leftOpen());
    QCOMPARE(w()->MCUinstalledText->text(), QString("01.40"));
    QVERIFY(mainLog().contains("MCU firmware load is complete"));
    QVERIFY(!mainLog().contains("MCU firmware load failed"));
}

void TestMcuLoad::refusedBlockIsSentAgain()
{
    const QByteArray data = pattern(8 * 128, 4);
    writeFile(kFile, hexFile(kMcuStart, data));
    setUpLoader([](LoaderProtocol& l) { l.refuseBlock(3, 1); });
    LoadWindowWatcher watcher;
    sendAll();

    const QList<QByteArray> sent = blocks(LoadTarget::Mcu);
    QCOMPARE(sent.size(), 8 + 1 + 1);
    QCOMPARE(sent[3], sent[4]);
    QCOMPARE(memory(LoadTarget::Mcu, kMcuStart, data.size()), data);
    // The address of the last record read: block 3's eighth record.
    QVERIFY2(watcher.lines().contains("Retry 1 successful at address " + QString::number(kMcuStart + 3 * 128 + 7 * 16)),
             qPrintable(watcher.lines().join('\n')));
    QVERIFY(mainLog().contains("MCU firmware load is complete"));
}

void TestMcuLoad::blockThatNeverGetsThroughEndsTheLoad_data()
{
    neverAcceptedRows();
}

void TestMcuLoad::blockThatNeverGetsThroughEndsTheLoad()
{
    QFETCH(bool, silent);
    const QByteArray data = pattern(4 * 128, 5);
    writeFile(kFile, hexFile(kMcuStart, data));
    neverAccepting(2, silent);
    // A silent device's sends of block 2, and the read-back of a device
    // left in its boot loader, time out quickly: nothing answers them.
    const ClockSpeed::LimitsWhile unanswered(
        [this, silent, readBack = readingABootLoader()]() mutable {
            return (silent && blocks(LoadTarget::Mcu).size() > 2) || readBack();
        },
        ClockSpeed::kUnansweredLimits);
    LoadWindowWatcher watcher;
    sendAll();

    // Ten sends of block 2 and nothing after them: no final block.
    const QList<QByteArray> sent = blocks(LoadTarget::Mcu);
    QCOMPARE(sent.size(), 2 + 10);
    QCOMPARE(sent.last(), firstBlock(data.mid(256), kMcuStart + 256));
    const QStringList lines = watcher.lines();
    // The device stays in its boot loader: the revisions cannot be read.
    QVERIFY2(containsInOrder(lines, {"Q9 Block write failed at address: 0x4100", "Waiting 20 seconds for reset to complete",
                                     "MCU verification failed. Reload MCU firmware.", "MCU firmware load failed"}),
             qPrintable(lines.join('\n')));
    QVERIFY(!lines.join('\n').contains("Retry"));
    QVERIFY(watcher.leftOpen());
    QVERIFY(watcher.barFull());
}

void TestMcuLoad::cancelAnsweredYesStopsBeforeTheNextBlock()
{
    const QByteArray data = pattern(16 * 128, 6);
    writeFile(kFile, hexFile(kMcuStart, data));
    LoadWindowWatcher watcher;
    watcher.cancelWhen([this] { return blocks(LoadTarget::Mcu).size() >= 3; });
    QStringList questions;
    MessageBoxDriver yes([&](QMessageBox* box) {
        questions << box->informativeText();
        answerWith(box, "Yes");
    });
    sendAll();

    QCOMPARE(questions, QStringList{"The Q9 may remain in the bootloader state"});
    const QList<QByteArray> sent = blocks(LoadTarget::Mcu);
    QVERIFY(sent.size() >= 3 && sent.size() < 16);
    QVERIFY(!sent.contains(mcuFinalBlock()));
    const QStringList lines = watcher.lines();
    QVERIFY2(containsInOrder(lines, cancelledLines("Q9")), qPrintable(lines.join('\n')));
    // No wait and no read-back; a confirmed cancel is no failure.
    QVERIFY(!lines.contains("Waiting 20 seconds for reset to complete"));
    QVERIFY(!lines.contains("MCU firmware load failed"));
    QVERIFY(!watcher.leftOpen());
    // The flag stays set: the sequence ends after the MCU.
    QVERIFY(Globals::m_cancelling);
}

void TestMcuLoad::cancelAnsweredNoGoesOnWithTheSameBlock()
{
    const QByteArray data = pattern(16 * 128, 7);
    writeFile(kFile, hexFile(kMcuStart, data));
    LoadWindowWatcher watcher;
    watcher.cancelWhen([this] { return blocks(LoadTarget::Mcu).size() >= 3; });
    MessageBoxDriver no([](QMessageBox* box) { answerWith(box, "No"); });
    sendAll();

    QVERIFY(watcher.cancelPressed());
    QCOMPARE(no.texts(), QStringList{"Are you sure you wish to close the Q9 Utility while loading firmware?"});
    // Every block exactly once, in order, then the final block.
    const QList<QByteArray> sent = blocks(LoadTarget::Mcu);
    QCOMPARE(sent.size(), 16 + 1);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(sent[i], firstBlock(data.mid(i * 128), kMcuStart + i * 128));
    QVERIFY(mainLog().contains("MCU firmware load is complete"));
    QVERIFY(!Globals::m_cancelling);
}

void TestMcuLoad::damagedFileIsRefusedBeforeTheDeviceIsTouched_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lines");
    const QByteArray good = dataRecords(kMcuStart, pattern(2 * 128, 8));
    QByteArray badSum = good;
    // The last digit of the first data record's checksum.
    const qsizetype firstDataEnd = badSum.indexOf("\r\n", badSum.indexOf("\r\n") + 2);
    badSum[firstDataEnd - 1] = badSum[firstDataEnd - 1] == '0' ? '1' : '0';
    const QString verification = "Verification of Q9 firmware file \"" + kFile + "\" failed";

    QTest::newRow("record checksum wrong")
        << badSum + endRecord() << QStringList{"Intel Hex checksum verification failed", verification};
    QTest::newRow("no end record, a line end after the last record")
        << good << QStringList{"End File record was not found", "Expected start character \":\" not found", verification};
    QTest::newRow("no end record, nothing after the last record")
        << good.chopped(2) << QStringList{"End File record was not found", verification};
    QTest::newRow("unknown record type")
        << good + record(0x06, 0, {}) + endRecord()
        << QStringList{"Intel Hex file contains an unrecognized record type", verification};
    QTest::newRow("blank before a record")
        << " " + good + endRecord() << QStringList{"Expected start character \":\" not found", verification};
    QTest::newRow("32-byte record in the window")
        << dataRecords(kMcuStart, pattern(256, 9), 32) + endRecord()
        << QStringList{"intelHex unexpected record length", verification};
    QTest::newRow("empty file")
        << QByteArray() << QStringList{"End File record was not found", "Expected start character \":\" not found", verification};
}

void TestMcuLoad::damagedFileIsRefusedBeforeTheDeviceIsTouched()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lines);
    writeFile(kFile, file);
    LoadWindowWatcher watcher;
    sendAll();

    const QStringList shown = watcher.lines();
    QVERIFY2(containsInOrder(shown, lines + QStringList{"Firmware file validation failed"}), qPrintable(shown.join('\n')));
    QVERIFY(shown.join('\n').contains(kProgrammingFailed));
    QCOMPARE(shown.mid(shown.size() - 2), (QStringList{"Click \"Close\" to close this window", " "}));
    QVERIFY(shown.contains("MCU firmware load failed"));
    QVERIFY(!sim().receivedBytes().contains("#LDM;"));
    QVERIFY(blocks(LoadTarget::Mcu).isEmpty());
    QVERIFY(watcher.leftOpen());
}

void TestMcuLoad::recordsOutOfPlaceOfAnotherLengthOrWrittenTwiceAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("line");
    // Two blocks: 0x4000 to 0x407F and 0x4080 to 0x40FF.
    const QByteArray data = dataRecords(kMcuStart, pattern(2 * 128, 20));
    const QString order = "intelHex record out of address order";
    const QString length = "intelHex unexpected record length";

    // The second block would go out with these 32 bytes in each other's place.
    QTest::newRow("records 0x4090 and 0x40A0 swapped") << withRecordsSwapped(data, 0x4090, 0x40A0) + endRecord()
                                                       << order;
    QTest::newRow("records 0x4070 and 0x4080 swapped across two blocks")
        << withRecordsSwapped(data, 0x4070, 0x4080) + endRecord() << order;
    QTest::newRow("record 0x4040 missing inside its block") << withoutRecord(data, 0x4040) + endRecord() << order;
    QTest::newRow("record 0x4010 twice") << withRecordBefore(data, 0x4020, record(0x00, 0x4010, pattern(16, 21)))
                                                + endRecord()
                                         << order;
    // Its offset would be made of its checksum and a byte left from the
    // record before, and the rest of the file would miss the window.
    QTest::newRow(":00000004FC") << withRecordBefore(data, 0x4080, ":00000004FC") + endRecord() << length;
    QTest::newRow(":00000002FE") << withRecordBefore(data, 0x4080, ":00000002FE") + endRecord() << length;
    QTest::newRow(":03000004000000F9") << withRecordBefore(data, 0x4080, record(0x04, 0, QByteArray(3, 0))) + endRecord()
                                       << length;
    QTest::newRow(":020000030000FB") << data + record(0x03, 0, QByteArray(2, 0)) + endRecord() << length;
    QTest::newRow(":050000050000400000B6") << data + record(0x05, 0, QByteArray::fromHex("0000400000")) + endRecord()
                                           << length;
    QTest::newRow(":0100000100FE") << data + record(0x01, 0, QByteArray(1, 0)) << length;
    // Blocks of records in their places, but writing some address twice:
    // what the device would hold depended on the order of the writes.
    const QByteArray other = pattern(128, 30);
    const QString overlap = "intelHex blocks overlap at address 0x";
    QTest::newRow("block 0x4000 repeated after block 0x4080")
        << data + dataRecords(kMcuStart, other) + endRecord() << overlap + "4000";
    QTest::newRow("block 0x40C0 over the second half of block 0x4080")
        << data + dataRecords(kMcuStart + 0xC0, other) + endRecord() << overlap + "40C0";
    QTest::newRow("block 0x40FF sharing its first address with block 0x4080")
        << data + dataRecords(kMcuStart + 0xFF, other) + endRecord() << overlap + "40FF";
    QTest::newRow("block 0x4181 after block 0x4200 sharing its last address")
        << dataRecords(kMcuStart + 0x200, other) + dataRecords(kMcuStart + 0x181, other) + endRecord()
        << overlap + "4200";
}

void TestMcuLoad::recordsOutOfPlaceOfAnotherLengthOrWrittenTwiceAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, line);
    writeFile(kFile, file);
    LoadWindowWatcher watcher;
    sendAll();

    const QStringList shown = watcher.lines();
    expectRefusedByItsCheck(shown, line);
}

void TestMcuLoad::recordsInTheirPlacesAreSentAsWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    // The data blocks the device gets: their addresses and 128 bytes each.
    QTest::addColumn<QList<quint32>>("addresses");
    QTest::addColumn<QByteArrayList>("contents");
    const QByteArray first = pattern(128, 22);
    const QByteArray second = pattern(128, 23);

    QTest::newRow("record 0x1000 between two records of a block")
        << withRecordBefore(dataRecords(kMcuStart, first), 0x4040, record(0x00, 0x1000, pattern(16, 24))) + endRecord()
        << QList<quint32>{kMcuStart} << QByteArrayList{first};
    QTest::newRow("block 0x4100 after a gap of a block")
        << dataRecords(kMcuStart, first) + dataRecords(kMcuStart + 256, second) + endRecord()
        << QList<quint32>{kMcuStart, kMcuStart + 256} << QByteArrayList{first, second};
    // Blocks start where their first record is, wherever that is.
    QTest::newRow("block 0x4090 after a missing record 0x4080")
        << dataRecords(kMcuStart, first) + dataRecords(kMcuStart + 0x90, second) + endRecord()
        << QList<quint32>{kMcuStart, kMcuStart + 0x90} << QByteArrayList{first, second};
    QTest::newRow("last block 0x4080 of three records is not sent")
        << dataRecords(kMcuStart, first) + dataRecords(kMcuStart + 128, pattern(48, 25)) + endRecord()
        << QList<quint32>{kMcuStart} << QByteArrayList{first};
    // The data have ended: what follows is never sent.
    QTest::newRow("records 0x55810 and 0x55800 after the window")
        << dataRecords(kMcuStart, first) + dataRecords(kMcuEnd + 16, pattern(16, 26))
            + dataRecords(kMcuEnd, pattern(16, 27)) + endRecord()
        << QList<quint32>{kMcuStart} << QByteArrayList{first};
    // Linkers may put sections out of address order: touching blocks
    // written once each are sent in the file's order.
    const QByteArray third = pattern(128, 31);
    QTest::newRow("blocks 0x4100, 0x4080, 0x4000 in descending order")
        << dataRecords(kMcuStart + 256, third) + dataRecords(kMcuStart + 128, second) + dataRecords(kMcuStart, first)
            + endRecord()
        << QList<quint32>{kMcuStart + 256, kMcuStart + 128, kMcuStart} << QByteArrayList{third, second, first};
    // Only full blocks are sent, so only they can write an address twice.
    QTest::newRow("three records at 0x4000 after block 0x4000")
        << dataRecords(kMcuStart, first) + dataRecords(kMcuStart, pattern(48, 32)) + endRecord()
        << QList<quint32>{kMcuStart} << QByteArrayList{first};
    QTest::newRow(":020000020000FC and :0400000300004000B9")
        << record(0x02, 0, QByteArray::fromHex("0000")) + dataRecords(kMcuStart, first).mid(17)
            + record(0x03, 0, QByteArray::fromHex("00004000")) + endRecord()
        << QList<quint32>{kMcuStart} << QByteArrayList{first};
}

void TestMcuLoad::recordsInTheirPlacesAreSentAsWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<quint32>, addresses);
    QFETCH(QByteArrayList, contents);
    writeFile(kFile, file);
    LoadWindowWatcher watcher;
    sendAll();

    QList<QByteArray> expected;
    for (qsizetype i = 0; i < addresses.size(); ++i)
        expected << firstBlock(contents[i], addresses[i]);
    expected << mcuFinalBlock();
    QCOMPARE(blocks(LoadTarget::Mcu), expected);
    QVERIFY2(mainLog().contains("MCU firmware load is complete"), qPrintable(watcher.lines().join('\n')));
}

void TestMcuLoad::badCharactersShowOneMessage()
{
    // Two bad characters in one record, one in another.
    QByteArray file = dataRecords(kMcuStart, pattern(2 * 128, 10)) + endRecord();
    file[3] = 'G';
    file[4] = 'x';
    file[file.indexOf("\r\n:", 10) + 8] = 'Z';
    writeFile(kFile, file);
    MessageBoxDriver boxes([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);
    LoadWindowWatcher watcher;
    sendAll();

    QCOMPARE(boxes.texts(), QStringList{"ERROR: Bad character in BIN file"});
    QVERIFY(watcher.lines().contains("Firmware file validation failed"));
    QVERIFY(!sim().receivedBytes().contains("#LDM;"));
}

void TestMcuLoad::fileRefusedBeforeItsCheck_data()
{
    QTest::addColumn<qint64>("length");   // the valid file grown to it
    QTest::addColumn<QString>("linkTo");  // or the file a link instead
    QTest::addColumn<QString>("line");
    const QString file = "Q9 firmware file \"" + kFile + "\"";
    QTest::newRow("3 GB") << (qint64(3) << 30) << QString()
                          << file + " is too large: 3221225472 bytes, at most 16777216";
    QTest::newRow("one byte longer than 16 MiB")
        << MCULoader::kMaxHexFileLength + 1 << QString() << file + " is too large: 16777217 bytes, at most 16777216";
    QTest::newRow("reads shorter than its length")
        << qint64(0) << LargeFiles::shorterThanItsLength() << file + " could not be read";
}

// Refused before a byte is checked, with the lines of a file that failed
// its check; a file too large is not even read.
void TestMcuLoad::fileRefusedBeforeItsCheck()
{
    QFETCH(qint64, length);
    QFETCH(QString, linkTo);
    QFETCH(QString, line);
    if (length > 0) {
        QVERIFY(LargeFiles::write(folder() + kFile, hexFile(kMcuStart, pattern(128, 40)), length));
    } else {
        if (linkTo.isEmpty())
            QSKIP("no sysfs file that reads shorter than its length");
        QVERIFY(QFile::link(linkTo, folder() + kFile));
    }
    LoadWindowWatcher watcher;
    const LargeFiles::PeakMemoryRise peak;
    sendAll();

    QVERIFY2(peak.bytes() < 128 << 20, qPrintable(QString::number(peak.bytes())));
    const QStringList shown = watcher.lines();
    expectRefusedByItsCheck(shown, line);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(watcher.leftOpen());
}

// What follows the end record is not read: a valid file padded with zero
// bytes to the bound loads.
void TestMcuLoad::fileAsLongAsTheBoundLoads()
{
    const QByteArray data = pattern(4 * 128, 41);
    QVERIFY(LargeFiles::write(folder() + kFile, hexFile(kMcuStart, data), MCULoader::kMaxHexFileLength));
    LoadWindowWatcher watcher;
    sendAll();

    QList<QByteArray> expected;
    for (int i = 0; i < 4; ++i)
        expected << firstBlock(data.mid(i * 128), kMcuStart + i * 128);
    QCOMPARE(blocks(LoadTarget::Mcu), expected << mcuFinalBlock());
    QVERIFY2(mainLog().contains("MCU firmware load is complete"), qPrintable(watcher.lines().join('\n')));
}

// The passes read a fresh reader of the checked bytes; one run without a
// check, or after a load has let its file go, finds nothing to read.
void TestMcuLoad::passesWithoutACheckReadNothing()
{
    MCULoader::ReleaseImage();
    QVERIFY(!MCULoader::VerifyOverallChecksum());
    QVERIFY(!FPGALoader::ComposeBlock());
    // Once more after a whole load.
    writeFile(kFile, hexFile(kMcuStart, pattern(128, 42)));
    LoadWindowWatcher watcher;
    sendAll();
    QVERIFY(mainLog().contains("MCU firmware load is complete"));
    sim().clearReceived();
    QVERIFY(!MCULoader::VerifyOverallChecksum());
    QVERIFY(!FPGALoader::ComposeBlock());
    QVERIFY(sim().receivedBytes().isEmpty());
}

void TestMcuLoad::fileChangedOnDiskDuringTheLoadDoesNotReachTheDevice_data()
{
    const QByteArray file = hexFile(kMcuStart, changedFileData());
    diskChangeRows(file, hexFile(kMcuStart, changedFileData(29)), kChangedBlocks);
    QByteArray damaged = file;
    damaged.replace(file.indexOf("\r\n:", file.size() * 3 / 4) + 2 + 9, 2, "GG");
    QTest::newRow("a record near the end damaged") << damaged << false << 2;
    constexpr quint32 kSwappedBlock = kMcuStart + 300 * 128;
    QTest::newRow("two records of a later block swapped")
        << withRecordsSwapped(file, quint16(kSwappedBlock + 0x10), quint16(kSwappedBlock + 0x20)) << false << 2;
}

// The file passed its check; then, before or while the blocks go out, it
// changes on the disk. The device gets the file as it was checked.
void TestMcuLoad::fileChangedOnDiskDuringTheLoadDoesNotReachTheDevice()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, removed);
    QFETCH(int, atBlock);
    const QByteArray data = changedFileData();
    writeFile(kFile, hexFile(kMcuStart, data));
    MessageBoxDriver boxes([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);
    LoadWindowWatcher watcher;
    // The bar's range is set between the file's check and its checksum pass.
    const qint64 range = hexFile(kMcuStart, data).size() - 100;
    const auto checked = [range] { return LoadWindow::existing()->ProgressBar1->maximum() == range; };
    changeDuringLoad(watcher, LoadTarget::Mcu, checked, kFile, onDisk, removed, atBlock);
    sendAll();

    QVERIFY(watcher.duringLoadRan());
    QVERIFY(boxes.texts().isEmpty());
    const QList<QByteArray> sent = blocks(LoadTarget::Mcu);
    QCOMPARE(sent.size(), kChangedBlocks + 1);
    for (int i = 0; i < kChangedBlocks; ++i)
        QCOMPARE(sent[i], firstBlock(data.mid(i * 128), kMcuStart + i * 128));
    QCOMPARE(sent.last(), mcuFinalBlock());
    QVERIFY2(mainLog().contains("MCU firmware load is complete"), qPrintable(watcher.lines().join('\n')));
    QVERIFY(!watcher.leftOpen());
}

void TestMcuLoad::deviceWaitingInItsBootLoaderGetsNoLoadCommand()
{
    const QByteArray data = pattern(4 * 128, 11);
    writeFile(kFile, hexFile(kMcuStart, data));
    sim().setMode(Mode::BootLoader);
    checkVersions();
    QCOMPARE(Globals::m_FirmwareStatus, QString("BootLoader"));
    LoadWindowWatcher watcher;
    press(w()->SendQ9Button);
    QTRY_VERIFY(!LoadWindow::existing());

    const QByteArray wire = sim().receivedBytes();
    QVERIFY(!wire.contains("#LDM;"));
    QVERIFY(wire.startsWith("=D" + firstBlock(data)));
    QCOMPARE(memory(LoadTarget::Mcu, kMcuStart, data.size()), data);
    QCOMPARE(sim().mode(), Mode::MainFirmware);
    QVERIFY(mainLog().contains("MCU firmware load is complete"));
    QCOMPARE(w()->MCUinstalledText->text(), QString("01.40"));
}

void TestMcuLoad::deadDeviceDoesNotCompleteAReloadOfItsOwnRevision()
{
    // The file holds the revision the device has; after the load the device
    // stays in its boot loader and answers no revision query.
    writeFile("q9m0136.hex", hexFile(kMcuStart, pattern(128, 12)));
    setUpLoader([](LoaderProtocol& l) { l.setStaysInBootLoader(true); });
    // The read-back of a device left in its boot loader times out quickly.
    const ClockSpeed::LimitsWhile unanswered(readingABootLoader(), ClockSpeed::kUnansweredLimits);
    LoadWindowWatcher watcher;
    sendAll();

    QCOMPARE(blocks(LoadTarget::Mcu).last(), mcuFinalBlock());
    const QStringList lines = watcher.lines();
    QVERIFY2(containsInOrder(lines, {"Loaded Q9 firmware revision01.36", "MCU verification failed. Reload MCU firmware.",
                                     "MCU firmware load failed"}),
             qPrintable(lines.join('\n')));
    QVERIFY(!lines.contains("MCU firmware load is complete"));
    QVERIFY(watcher.leftOpen());
}

void TestMcuLoad::handshakeFailures_data()
{
    QTest::addColumn<QByteArray>("probeAnswer");
    QTest::addColumn<bool>("echoes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("boot loader answers in upper case") << QByteArray("Q9") << true << QStringList{};
    QTest::newRow("no echo of D") << QByteArray("q9") << false
                                  << QStringList{"Q9 Bootstrap Loader did not echo \"D\"",
                                                 "Remove Q9 power and retry firmware load"};
}

void TestMcuLoad::handshakeFailures()
{
    QFETCH(QByteArray, probeAnswer);
    QFETCH(bool, echoes);
    QFETCH(QStringList, lines);
    writeFile(kFile, hexFile(kMcuStart, pattern(128, 13)));
    sim().setProbeAnswer(Mode::BootLoader, probeAnswer);
    setUpLoader([echoes](LoaderProtocol& l) { l.setEchoesDownload(echoes); });
    // The read-back of a device left in its boot loader times out quickly.
    const ClockSpeed::LimitsWhile unanswered(readingABootLoader(), ClockSpeed::kUnansweredLimits);
    LoadWindowWatcher watcher;
    sendAll();

    const QStringList shown = watcher.lines();
    QVERIFY2(containsInOrder(shown, lines + QStringList{"Q9 MCU programming failed", "MCU firmware load failed"}),
             qPrintable(shown.join('\n')));
    QVERIFY(!shown.contains("Sending firmware file \"" + kFile + "\" to Q9"));
    QVERIFY(blocks(LoadTarget::Mcu).isEmpty());
    QVERIFY(sim().receivedBytes().contains("#LDM;="));
}

void TestMcuLoad::verboseModeTracesEveryBlockAndKeepsTheWindowOpen()
{
    // One block at the window's start holding no check word.
    const QByteArray data = QByteArray(4, 0) + pattern(124, 14);
    writeFile(kFile, hexFile(kMcuStart, data));
    Globals::m_Verbose = true;
    LoadWindowWatcher watcher;
    sendAll();

    const QStringList lines = watcher.lines();
    const QByteArray block = firstBlock(data);
    quint32 sum = 0;
    for (char c : data)
        sum += static_cast<unsigned char>(c);
    const QString checkWord = QString::number((0u - sum) % 0x1000000, 16).toUpper().rightJustified(8, '0');
    QVERIFY2(lines.contains("MCU firmware file check word is x00000000"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("Computed check word is 0x" + checkWord));
    QVERIFY(lines.contains("Send \"#LDM;\""));
    QCOMPARE(lines.count(sendTrace(block, true)), 1);
    QCOMPARE(lines.count(sendTrace(mcuFinalBlock(), true)), 1);
    QVERIFY(lines.filter(QRegularExpression("^Response \"A\"    \\d+ msec$")).size() == 1);
    QVERIFY(lines.filter(QRegularExpression("^Response \"B\"    \\d+ msec$")).size() == 1);
    // Each block's send is traced just before its answer, whenever its line is laid out.
    const qsizetype blockSent = lines.indexOf(sendTrace(block, true));
    const qsizetype finalSent = lines.indexOf(sendTrace(mcuFinalBlock(), true));
    QVERIFY(blockSent >= 0 && finalSent > blockSent);
    QVERIFY2(lines.value(blockSent + 1).startsWith("Response \"A\""), qPrintable(lines.join('\n')));
    QVERIFY2(lines.value(finalSent + 1).startsWith("Response \"B\""), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("MCU firmware load is complete"));
    QVERIFY(watcher.leftOpen());
    QVERIFY(watcher.barFull());
}

void TestMcuLoad::loadAtTheSensedRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bootLoaderRate");
    QTest::addColumn<bool>("completes");
    QTest::newRow("38400") << 38400 << 38400 << true;
    QTest::newRow("9600, boot loader at 38400") << 9600 << 38400 << false;
    QTest::newRow("9600, boot loader at 9600") << 9600 << 9600 << true;
}

// The device on a line paced like a real one, at the rate the version check
// finds. Everything goes out at that rate: the boot loader is looked for at
// 38400 only, so one that listens there misses a handshake sent at 9600.
void TestMcuLoad::loadAtTheSensedRate()
{
    QFETCH(int, rate);
    QFETCH(int, bootLoaderRate);
    QFETCH(bool, completes);
    // The block wait (2.5 s, sped up 1.25 s) covers a block and its answer
    // at 9600, 140 ms on the line.
    sim().setRate(rate);
    sim().setBootLoaderRate(bootLoaderRate);
    sim().setLinePacing(true);
    const QByteArray data = pattern(8 * 128, 15);
    writeFile(kFile, hexFile(kMcuStart, data));
    // The read-back of a device left in its boot loader times out quickly.
    const ClockSpeed::LimitsWhile unanswered(readingABootLoader(), ClockSpeed::kUnansweredLimits);
    LoadWindowWatcher watcher;
    sendAll();

    const QStringList lines = watcher.lines();
    QVERIFY2(lines.contains("Q9 MCU Revision 01.36.  RS232 speed " + QString::number(rate) + " bit/s."),
             qPrintable(lines.join('\n')));
    QVERIFY(sim().receivedAt(rate).contains("#LDM;="));
    if (completes) {
        QCOMPARE(memory(LoadTarget::Mcu, kMcuStart, data.size()), data);
        const QList<QByteArray> sent = blocks(LoadTarget::Mcu);
        QCOMPARE(sent.size(), 8 + 1);
        QCOMPARE(sent.last(), mcuFinalBlock());
        QVERIFY(sim().receivedAt(bootLoaderRate).contains("=D" + firstBlock(data)));
        QVERIFY(mainLog().contains("MCU firmware load is complete"));
        QCOMPARE(w()->MCUinstalledText->text(), QString("01.40"));
        QVERIFY(!watcher.leftOpen());
        return;
    }
    QVERIFY(blocks(LoadTarget::Mcu).isEmpty());
    QVERIFY2(containsInOrder(lines, {"Q9 MCU programming failed", "MCU firmware load failed"}), qPrintable(lines.join('\n')));
    QVERIFY(watcher.leftOpen());
    // The check after the load finds the boot loader at its own rate, and
    // the next press loads from the handshake on at that rate.
    QCOMPARE(sim().mode(), Mode::BootLoader);
    QCOMPARE(Globals::m_FirmwareStatus, QString("BootLoader"));
    QCOMPARE(Globals::m_dwBaudRate, double(bootLoaderRate));
    sim().clearReceived();
    LoadWindowWatcher again;
    press(w()->SendQ9Button);
    QTRY_VERIFY(!LoadWindow::existing());
    QCOMPARE(memory(LoadTarget::Mcu, kMcuStart, data.size()), data);
    QVERIFY(!sim().receivedBytes().contains("#LDM;"));
    QVERIFY(sim().receivedAt(bootLoaderRate).startsWith("=D" + firstBlock(data)));
    QVERIFY(mainLog().contains("MCU firmware load is complete"));
    QCOMPARE(w()->MCUinstalledText->text(), QString("01.40"));
}

void TestMcuLoad::unplugDuringTheLoadEndsItWithoutAFinalBlock_data()
{
    QTest::addColumn<int>("unplugAtBlock");   // -1: on the load command
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("as the load command arrives")
        << -1 << QStringList{"Q9 MCU programming failed", "MCU firmware load failed"};
    QTest::newRow("as block 3 arrives")
        << 3 << QStringList{"Q9 Block write failed at address: 0x4180", "Waiting 20 seconds for reset to complete",
                            "MCU verification failed. Reload MCU firmware.", "Q9 MCU programming failed",
                            "MCU firmware load failed"};
}

// The adapter comes out in the middle of a load. Verbose mode traces every
// block the loader sends, so the trace shows whether a final block was tried.
void TestMcuLoad::unplugDuringTheLoadEndsItWithoutAFinalBlock()
{
    QFETCH(int, unplugAtBlock);
    QFETCH(QStringList, lines);
    const QByteArray data = pattern(16 * 128, 16);
    writeFile(kFile, hexFile(kMcuStart, data));
    checkVersions();
    const int cutBlock = std::max(unplugAtBlock, 0);
    const QByteArray cutOff = firstBlock(data.mid(cutBlock * 128), kMcuStart + cutBlock * 128);
    sim().unplugOnReceiving(unplugAtBlock < 0 ? QByteArray("#LDM;") : cutOff);
    Globals::m_Verbose = true;
    LoadWindowWatcher watcher;
    // The sends after the unplug time out quickly.
    const ClockSpeed::LimitsWhile unplugged([this] { return sim().unpluggedItself(); }, ClockSpeed::kUnansweredLimits);
    QElapsedTimer realTime;
    realTime.start();
    press(w()->SendQ9Button);
    QTRY_VERIFY_WITH_TIMEOUT(!LoadWindow::existing(), 60000);

    QVERIFY(sim().unpluggedItself());
    QVERIFY2(realTime.elapsed() < 30000, qPrintable(QString::number(realTime.elapsed())));
    const QStringList shown = watcher.lines();
    QVERIFY2(containsInOrder(shown, lines), qPrintable(shown.join('\n')));
    QVERIFY(watcher.leftOpen());
    if (unplugAtBlock >= 0)
        QVERIFY(shown.contains(sendTrace(cutOff, true)));
    QVERIFY(!shown.contains(sendTrace(mcuFinalBlock(), true)));
    QVERIFY(!shown.contains("Q9 Final Block write failed"));
    QVERIFY(!shown.contains("MCU firmware load is complete"));
    // Nothing reached the device after the block it went with.
    QCOMPARE(blocks(LoadTarget::Mcu).size(), unplugAtBlock + 1);
    QVERIFY(!w()->Serial1->isOpen());
}

QTEST_MAIN(TestMcuLoad)
#include "tst_mcuload.moc"
