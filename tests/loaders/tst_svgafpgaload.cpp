/*
 * Drives SVGA and FPGA firmware loads through the program's own window against a simulated device
 * and checks both what went over the wire and what the load window and main log said. A test
 * writes firmware files, sets the simulator to refuse, stay silent, unplug or answer normally,
 * creates a LoadWindowWatcher, and then calls sendChecked, which returns after the load window has
 * gone. Anything meant to act during the load, such as faults, disk changes, cancel presses and
 * shorter time-outs, therefore has to be in place before that call. Afterwards the test compares
 * the received blocks and memory with frames built independently by svgaBlock and fpgaBlock. The
 * init and cleanup slots surround each test and each data row, so a row does not build on the one
 * before it.
 */
#include "AdapterDelivery.h"
#include "LargeFiles.h"
#include "LoadFixture.h"

#include "loaders/FpgaImageFile.h"
#include "loaders/LoadWindow.h"
#include "loaders/MCULoader.h"

#include <QElapsedTimer>

using namespace FirmwareFiles;
using q9sim::Fault;

namespace {

const QString kSvgaFile = "q9s0205.hex";
constexpr int kSvgaRevision = 205;

QString fpgaFile(int n)
{
    // The FPGA number goes into the middle of the name: fpgaFile(2) gives q9f02_0120.bin.
    return QString("q9f0%1_0120.bin").arg(n);
}
constexpr int kFpgaRevision = 120;

// The files that change on the disk during their loads: larger than what a
// read takes from the disk at once, so a load that read the file again
// would see the change.
constexpr int kChangedSvgaBlocks = 40;
QByteArray changedSvgaFile(quint32 seed = 16)
{
    // Two seeds give files of the same length with different data, 40 * 512 = 20480 bytes, so a
    // swapped file can be told from the tested one only by its content. The test that uses the
    // default seed repeats the 16 when it builds the expected data.
    return FirmwareFiles::hexFile(kSvgaStart, FirmwareFiles::pattern(kChangedSvgaBlocks * 512, seed));
}
QByteArray changedFpgaImage(quint32 seed = 70)
{
    // The second argument counts the bytes after the 528-byte header, so this image is 20480 + 528
    // = 21008 bytes long and takes 42 blocks, the last one only partly filled.
    return FirmwareFiles::fpgaImage(1, 40 * 512, seed);
}

// Builds the frame expected on the wire for one SVGA block: four address bytes, 512 data bytes and
// one checksum byte, 517 in all. Callers may pass all the data from the block's offset onwards,
// since only the first 512 bytes are taken.
QByteArray svgaBlock(quint32 address, const QByteArray& data)
{
    QByteArray head;
    // The address goes out with its lowest byte first: 0x1D000200 becomes 00 02 00 1D.
    for (int i = 0; i < 4; ++i)
        head += char(address >> (8 * i));
    return LoadFixture::withChecksum(head + data.left(512));
}

// Builds the frame expected for one FPGA block: a two-byte block number, 528 bytes of content and
// a checksum. The number, not an address, places the block in the image, which is why an image
// cannot have more blocks than 16 bits can count.
QByteArray fpgaBlock(int number, const QByteArray& file)
{
    QByteArray bytes = file.mid(number * 512, 512);
    // A block takes 512 bytes from the file but carries 528, so even a full block ends in 16
    // zeros. A last block with 456 bytes left in the file gets 72.
    bytes += QByteArray(528 - bytes.size(), 0);
    // The block number is sent low byte first: block 65534, which is 0xFFFE, starts with FE FF.
    return LoadFixture::withChecksum(QByteArray(1, char(number & 0xFF)) + char(number >> 8) + bytes);
}


}

// The SVGA and FPGA firmware, written through the MCU's pass-throughs from
// "Send Checked Items To Q9" with only the items under test checked.
class TestSvgaFpgaLoad : public QObject, public LoadFixture {
    Q_OBJECT
private slots:
    void initTestCase() { prepare(); }
    // Qt Test calls this before each test function and again before each data row. Tests that call
    // setUpLoader a second time set only what differs and count on the revisions given here,
    // without which a good load would end in a revision mismatch.
    void init()
    {
        start();
        setUpLoader([](LoaderProtocol& l) {
            l.setRevisionAfterLoad(Item::Svga, kSvgaRevision);
            // The item is computed by adding n to Fpga0, so the five FPGA items must stay
            // consecutive and in order in the enumeration.
            for (int n = 0; n < 5; ++n)
                l.setRevisionAfterLoad(Item(int(Item::Fpga0) + n), kFpgaRevision);
            l.setEraseTimeMs(100);
        });
    }
    void cleanup() { stop(); }

    // Qt Test finds a test's rows by the _data suffix, so the two names must stay in step. The two
    // delivery tests share one set of rows.
    void svgaFileArrivesByteForByte_data() { deliveryRows(); }
    void svgaFileArrivesByteForByte();
    void svgaBlockRefusedOnceIsSentAgain();
    void svgaBlockThatNeverGetsThroughStillResetsTheDevice_data();
    void svgaBlockThatNeverGetsThroughStillResetsTheDevice();
    void svgaFileCheck_data();
    void svgaFileCheck();
    void svgaBlocksInDescendingOrderArriveAsWritten();
    void svgaFileChangedOnDiskDuringTheLoadDoesNotReachTheDevice_data();
    void svgaFileChangedOnDiskDuringTheLoadDoesNotReachTheDevice();
    void svgaEntryFailures_data();
    void svgaEntryFailures();
    void svgaCancel_data();
    void svgaCancel();
    void everyFpgaImageArrivesByteForByte_data() { deliveryRows(); }
    void everyFpgaImageArrivesByteForByte();
    void fpgaBlockRefusedOnceIsSentAgain();
    void fpgaBlockThatNeverGetsThroughFailsTheItem_data();
    void fpgaBlockThatNeverGetsThroughFailsTheItem();
    void fpgaCancel_data();
    void fpgaCancel();
    void fpgaImageWithAWrongHeaderIsNotSent_data();
    void fpgaImageWithAWrongHeaderIsNotSent();
    void fpgaImageChangedOnDiskDuringTheLoadDoesNotReachTheDevice_data();
    void fpgaImageChangedOnDiskDuringTheLoadDoesNotReachTheDevice();
    void oversizedFilesAreRefusedUnread_data();
    void oversizedFilesAreRefusedUnread();
    void filesAsLongAsTheBoundLoad_data();
    void filesAsLongAsTheBoundLoad();
    void readBackWhoseMcuQueryIsRefusedFailsTheItem_data();
    void readBackWhoseMcuQueryIsRefusedFailsTheItem();
    void unplugDuringALoadEndsItWithoutAFinalBlock_data();
    void unplugDuringALoadEndsItWithoutAFinalBlock();

private:
    static void deliveryRows()
    {
        // The columns have to exist before any row is added. They are the byteGapMs and tickMs
        // that deliverAsTheRowSays fetches, so that helper works only in tests whose rows come
        // from here.
        AdapterDelivery::addColumns();
        AdapterDelivery::addRows(6);
    }
    // The answers handed over as the row says, for the whole test.
    void deliverAsTheRowSays()
    {
        QFETCH(int, byteGapMs);
        QFETCH(int, tickMs);
        AdapterDelivery::apply(sim(), byteGapMs, tickMs);
    }
    // Advanced mode with the items given checked, then "Send Checked Items To Q9".
    // beforePress runs after the version check, so it touches only the load.
    void sendChecked(const QList<QCheckBox*>& items, const std::function<void()>& beforePress = {})
    {
        Globals::m_AdvancedMode = true;
        // The version check talks to the device as well. Running it before beforePress keeps a
        // fault meant for the load from being used up by, or upsetting, these queries.
        checkVersions();
        if (beforePress)
            beforePress();
        // Every one of the seven boxes is set either way, so a box that was already checked cannot
        // add an item to the sequence. None of the tests here asks for the MCU box, so it ends up
        // cleared.
        for (QCheckBox* box : {w()->MCUcheck, w()->SVGAcheck, w()->FPGA0check, w()->FPGA1check, w()->FPGA2check,
                               w()->FPGA3check, w()->FPGA4check})
            box->setChecked(items.contains(box));
        press(w()->SendQ9Button);
        // The load window going away marks the end of the sequence, whether it succeeded, failed
        // or was cancelled. When this check fails it returns from the helper only, and the calling
        // test carries on with its own checks.
        QTRY_VERIFY(!LoadWindow::existing());
    }
    QByteArray svgaData(int blocks, quint32 seed) { return pattern(blocks * 512, seed); }
    // Writes valid images for FPGA 0 up to count - 1 and appends them to images, so images[n]
    // belongs to FPGA n only if the list was empty. There are five lengths, so count must not
    // exceed 5.
    void writeFpgaFiles(int count, QList<QByteArray>& images)
    {
        for (int n = 0; n < count; ++n) {
            // Lengths that end inside a block, on a block's end, and the header alone.
            const qsizetype lengths[] = {472, 0, 1000, 2048 - 528, 3000};
            // With the 528-byte header the files are 1000, 528, 1528, 2048 and 3528 bytes long and
            // take 2, 2, 3, 4 and 7 blocks. The fourth ends exactly on a block's end, the second
            // has just 16 bytes in its last block. A different seed for each image exposes one
            // sent to the wrong FPGA.
            images << FirmwareFiles::fpgaImage(n, lengths[n], 40 + n);
            writeFile(fpgaFile(n), images.last());
        }
    }
};

void TestSvgaFpgaLoad::svgaFileArrivesByteForByte()
{
    deliverAsTheRowSays();
    // Sixteen blocks are 8192 bytes, 0x1D000000 to 0x1D001FFF. The records put around them carry
    // data from other seeds, so any of it reaching the device would show up as an extra or
    // different block.
    const QByteArray data = svgaData(16, 1);
    // Records before the window are skipped; the first after it ends the data.
    const QByteArray hex = dataRecords(kSvgaStart - 32, pattern(32, 2)) + dataRecords(kSvgaStart, data)
        + dataRecords(0x1D080010, pattern(16, 3)) + endRecord();
    writeFile(kSvgaFile, hex);
    // The watcher has to exist before the load starts because it gathers the window's lines while
    // the load runs. By the time sendChecked returns the window is gone, and the lines can be had
    // only from here.
    LoadWindowWatcher watcher;
    sendChecked({w()->SVGAcheck});

    QCOMPARE(memory(LoadTarget::Svga, kSvgaStart, data.size()), data);
    const QList<QByteArray> sent = blocks(LoadTarget::Svga);
    // Sixteen data blocks and the final block that closes the download.
    QCOMPARE(sent.size(), 16 + 1);
    QCOMPARE(sent.first(), svgaBlock(kSvgaStart, data));
    QCOMPARE(sent.last(), svgaFinalBlock());
    // Pass-through, sync, unlock, erase, download, the blocks, the reset.
    const QByteArray wire = sim().receivedBytes();
    const qsizetype entry = wire.indexOf("#LDS;");
    QVERIFY(entry >= 0);
    // The nine bytes are the five of "#LDS;" and one each for sync (U), unlock (=), erase (E) and
    // download (D). The 517 bytes of the first block must follow directly, so a repeated command
    // or a stray byte between them fails the comparison.
    QCOMPARE(wire.mid(entry, 9 + 517), "#LDS;U=ED" + sent.first());
    // The search for the reset starts at the pass-through entry, so one sent earlier does not
    // count. The reset must come after the final block, or it would cut the download short.
    QVERIFY(wire.indexOf("#RST;", entry) > wire.indexOf(svgaFinalBlock()));
    QCOMPARE(sim().restartCount(), 1);

    const QStringList lines = watcher.lines();
    QVERIFY2(containsInOrder(lines, {"Starting SVGA firmware load", "Erasing flash memory",
                                     "Sending firmware file \"" + kSvgaFile + "\" to SVGA",
                                     "Waiting 15 seconds for Q9 to leave passthru",
                                     "Waiting 20 seconds for reset to complete", "Loaded SVGA firmware revision 02.05",
                                     "SVGA responded with revision 02.05", "SVGA firmware load is complete"}),
             qPrintable(lines.join('\n')));
    QVERIFY(mainLog().contains("SVGA firmware load is complete"));
    QCOMPARE(w()->SVGAinstalledText->text(), QString("02.05"));
    // The window is left open when an item's failure ends the sequence, so that the user can read
    // why. After a completed load it must close by itself.
    QVERIFY(!watcher.leftOpen());
}

void TestSvgaFpgaLoad::svgaBlockRefusedOnceIsSentAgain()
{
    const QByteArray data = svgaData(4, 4);
    writeFile(kSvgaFile, hexFile(kSvgaStart, data));
    // Block numbers count from 0, so this refuses the second block once and accepts it when it
    // comes again.
    setUpLoader([](LoaderProtocol& l) { l.refuseBlock(1, 1); });
    LoadWindowWatcher watcher;
    sendChecked({w()->SVGAcheck});

    // Four data blocks, one repeat and the final block make six.
    QCOMPARE(blocks(LoadTarget::Svga).size(), 4 + 1 + 1);
    QCOMPARE(memory(LoadTarget::Svga, kSvgaStart, data.size()), data);
    // The retry line names the address of the block's last 16-byte record, in decimal. For block 1
    // that is 0x1D000000 + 512 + 496 = 0x1D0003F0, printed as 486540272.
    QVERIFY(watcher.lines().contains("Retry 1 successful at address " + QString::number(kSvgaStart + 512 + 31 * 16)));
    QVERIFY(mainLog().contains("SVGA firmware load is complete"));
}

void TestSvgaFpgaLoad::svgaBlockThatNeverGetsThroughStillResetsTheDevice_data()
{
    neverAcceptedRows();
}

// Block 1 is either refused each time or, in the silent row, never answered. The load must give up
// after ten sends, leave out the final block, and still reset the device so that it leaves the
// boot loader and can be asked for its revision.
void TestSvgaFpgaLoad::svgaBlockThatNeverGetsThroughStillResetsTheDevice()
{
    QFETCH(bool, silent);
    writeFile(kSvgaFile, hexFile(kSvgaStart, svgaData(3, 5)));
    neverAccepting(1, silent);
    // A silent device's sends of block 1 time out quickly; the device
    // answers again after its reset.
    const ClockSpeed::LimitsWhile unanswered(
        [this, silent] {
            // True from the arrival of block 1, when two blocks are in the list, until the window
            // announces the wait after the reset. The short limits must end there, because the
            // device answers again and needs the normal time to do so.
            return silent && blocks(LoadTarget::Svga).size() > 1
                && !loadWindowShows("Waiting 15 seconds for Q9 to leave passthru");
        },
        ClockSpeed::kUnansweredLimits);
    LoadWindowWatcher watcher;
    sendChecked({w()->SVGAcheck});

    const QList<QByteArray> sent = blocks(LoadTarget::Svga);
    // Block 0 goes out once and block 1 ten times.
    QCOMPARE(sent.size(), 1 + 10);
    QVERIFY(!sent.contains(svgaFinalBlock()));
    // The reset brings the device back with its old revision: a mismatch,
    // which does not stop the sequence.
    QCOMPARE(sim().restartCount(), 1);
    const QStringList lines = watcher.lines();
    QVERIFY2(containsInOrder(lines, {"SVGA Block write failed at address: 0x1D000200",
                                     "Waiting 15 seconds for Q9 to leave passthru", "SVGA responded with revision 01.05",
                                     "SVGA verification failed. Reload SVGA firmware."}),
             qPrintable(lines.join('\n')));
    // An SVGA revision mismatch is reported as a failed verification but not as a failed load, and
    // the window closes. The FPGA counterpart below ends differently because there the device does
    // not answer at all.
    QVERIFY(!lines.contains("SVGA firmware load failed"));
    QVERIFY(mainLog().contains("SVGA verification failed. Reload SVGA firmware."));
    QVERIFY(!watcher.leftOpen());
}

void TestSvgaFpgaLoad::svgaFileCheck_data()
{
    // Each row is a file and the error line it must produce. An empty line means that the file is
    // acceptable and must load to the end.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("line");
    // One whole block of 16-byte records without an end record, so each row can add its own ending
    // or leave it out.
    const QByteArray window = dataRecords(kSvgaStart, svgaData(1, 8));
    QTest::newRow("8-byte records in the window")
        << dataRecords(kSvgaStart, svgaData(1, 9), 8) + endRecord() << "intelHex unexpected record length";
    QTest::newRow("no end record") << window << "End File record was not found";
    // Records of other lengths outside the window are the file's business.
    QTest::newRow("32-byte records below the window")
        << dataRecords(0x1C000000, pattern(64, 10), 32) + window + endRecord() << QString();
    // Two blocks: 0x1D000000 to 0x1D0001FF and 0x1D000200 to 0x1D0003FF.
    const QByteArray twoBlocks = dataRecords(kSvgaStart, svgaData(2, 11));
    QTest::newRow("records 0x1D000090 and 0x1D0000A0 swapped")
        << withRecordsSwapped(twoBlocks, 0x0090, 0x00A0) + endRecord() << "intelHex record out of address order";
    QTest::newRow("record 0x1D000240 missing inside its block")
        << withoutRecord(twoBlocks, 0x0240) + endRecord() << "intelHex record out of address order";
    // A record of type 04 with no data bytes, between the two blocks. Its checksum is right (0x100
    // - 0x04 = 0xFC), so it is the length alone that gets the file refused.
    QTest::newRow(":00000004FC") << withRecordBefore(twoBlocks, 0x0200, ":00000004FC") + endRecord()
                                 << "intelHex unexpected record length";
    // An end record that carries one data byte where none belongs. It stands in place of the
    // normal end record, which is why endRecord() is not added.
    QTest::newRow(":0100000100FE") << twoBlocks + ":0100000100FE\r\n" << "intelHex unexpected record length";
    // A gap is allowed between blocks, though not inside one, because a block starts at whatever
    // address its first record has. Here the second block runs from 0x1D000210 to 0x1D00040F, and
    // 31 records are left over for the third.
    QTest::newRow("block 0x1D000210 after a missing record 0x1D000200")
        << withoutRecord(dataRecords(kSvgaStart, svgaData(3, 12)), 0x0200) + endRecord() << QString();
    // Blocks that would write some address twice.
    const QString overlap = "intelHex blocks overlap at address 0x";
    QTest::newRow("block 0x1D000000 repeated")
        << twoBlocks + dataRecords(kSvgaStart, svgaData(1, 13)) + endRecord() << overlap + "1D000000";
    // The added block covers 0x300 to 0x4FF and the one before it 0x200 to 0x3FF, so they share
    // 0x300 to 0x3FF. The message names the first shared address, which in these rows is also
    // where the added block starts.
    QTest::newRow("block 0x1D000300 over the second half of block 0x1D000200")
        << twoBlocks + dataRecords(kSvgaStart + 0x300, svgaData(1, 13)) + endRecord() << overlap + "1D000300";
    // The smallest possible overlap: the added block runs from 0x3FF to 0x5FE and shares a single
    // byte with the block before. It catches a comparison of block ends that is off by one.
    QTest::newRow("block 0x1D0003FF sharing its first address with block 0x1D000200")
        << twoBlocks + dataRecords(kSvgaStart + 0x3FF, svgaData(1, 13)) + endRecord() << overlap + "1D0003FF";
}

void TestSvgaFpgaLoad::svgaFileCheck()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, line);
    writeFile(kSvgaFile, file);
    LoadWindowWatcher watcher;
    sendChecked({w()->SVGAcheck});

    const QStringList lines = watcher.lines();
    if (line.isEmpty()) {
        QVERIFY(lines.contains("SVGA firmware load is complete"));
        return;
    }
    // A file whose blocks overlap is named as failed in the words of the MCU's.
    const bool overlap = line.startsWith("intelHex blocks overlap");
    // The specific reason comes first, then the line that names the file. Overlapping blocks add
    // one more line after these, and the check further down makes sure that no other kind of bad
    // file shows it.
    QStringList expected{line, "Verification of SVGA firmware file \"" + kSvgaFile + "\" failed"};
    if (overlap)
        expected << "Firmware file validation failed";
    QVERIFY2(containsInOrder(lines, expected + QStringList{"SVGA programming failed.", "SVGA firmware load failed"}),
             qPrintable(lines.join('\n')));
    QCOMPARE(lines.contains("Firmware file validation failed"), overlap);
    // The pass-through was never entered, so a refused file leaves the device's SVGA firmware
    // untouched: the erase comes only after "#LDS;".
    QVERIFY(!sim().receivedBytes().contains("#LDS;"));
}

// Address order is required inside a block but not between blocks. The blocks must go out in the
// order of the file, without sorting, and the memory still ends up right because each block
// carries its own address.
void TestSvgaFpgaLoad::svgaBlocksInDescendingOrderArriveAsWritten()
{
    const QByteArray first = svgaData(1, 14);
    const QByteArray second = svgaData(1, 15);
    writeFile(kSvgaFile, dataRecords(kSvgaStart + 512, second) + dataRecords(kSvgaStart, first) + endRecord());
    LoadWindowWatcher watcher;
    sendChecked({w()->SVGAcheck});

    QCOMPARE(blocks(LoadTarget::Svga),
             (QList<QByteArray>{svgaBlock(kSvgaStart + 512, second), svgaBlock(kSvgaStart, first), svgaFinalBlock()}));
    QCOMPARE(memory(LoadTarget::Svga, kSvgaStart, 1024), first + second);
    QVERIFY2(watcher.lines().contains("SVGA firmware load is complete"), qPrintable(watcher.lines().join('\n')));
}

void TestSvgaFpgaLoad::svgaFileChangedOnDiskDuringTheLoadDoesNotReachTheDevice_data()
{
    // Adds the columns onDisk, removed and atBlock that the test fetches. The replacement has
    // another seed but the same length, so the length gives no hint that the file has changed.
    diskChangeRows(changedSvgaFile(), changedSvgaFile(17), kChangedSvgaBlocks);
}

// The file passed its check; then, before or while the blocks go out, it
// changes on the disk. The device gets the file as it was checked.
void TestSvgaFpgaLoad::svgaFileChangedOnDiskDuringTheLoadDoesNotReachTheDevice()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, removed);
    QFETCH(int, atBlock);
    writeFile(kSvgaFile, changedSvgaFile());
    LoadWindowWatcher watcher;
    // Nothing the test can see stands between the check and the pass-through.
    const auto checked = [this] { return sim().receivedBytes().contains("#LDS;"); };
    // Only arranges the change. It must come before sendChecked, which does not return until the
    // load is over.
    changeDuringLoad(watcher, LoadTarget::Svga, checked, kSvgaFile, onDisk, removed, atBlock);
    sendChecked({w()->SVGAcheck});

    // Without this check the test would also pass if the change never took place, and would then
    // prove nothing.
    QVERIFY(watcher.duringLoadRan());
    const QList<QByteArray> sent = blocks(LoadTarget::Svga);
    // The seed must match the default of changedSvgaFile, since this is the data that was on the
    // disk when the file was checked.
    const QByteArray data = pattern(kChangedSvgaBlocks * 512, 16);
    QCOMPARE(sent.size(), kChangedSvgaBlocks + 1);
    // Block i must carry the address of its place in the data: the last one, block 39, goes to
    // 0x1D000000 + 39 * 512 = 0x1D004E00.
    for (int i = 0; i < kChangedSvgaBlocks; ++i)
        QCOMPARE(sent[i], svgaBlock(kSvgaStart + i * 512, data.mid(i * 512)));
    QCOMPARE(sent.last(), svgaFinalBlock());
    QVERIFY2(watcher.lines().contains("SVGA firmware load is complete"), qPrintable(watcher.lines().join('\n')));
    QVERIFY(!watcher.leftOpen());
}

void TestSvgaFpgaLoad::svgaEntryFailures_data()
{
    // The command names the boot loader step that gets a fault; an empty one injects none, and the
    // row fails through the erase answer or the absent echo instead. "A" is the erase answer that
    // lets the load go on.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("eraseAnswer");
    QTest::addColumn<bool>("echoes");
    QTest::addColumn<QStringList>("lines");
    const QString advice = "Turn Q9 off and back on to reset and reload SVGA.";
    QTest::newRow("sync never answered") << QByteArray("U") << QByteArray("A") << true
                                         << QStringList{"No response to SVGA boot block Sync command (U)", advice};
    QTest::newRow("unlock answered wrongly") << QByteArray("=") << QByteArray("A") << true
                                             << QStringList{"No response to SVGA boot block Unlock command (=)", advice};
    // No line of its own is expected for a failed erase, just the two general ones that the test
    // adds to every row.
    QTest::newRow("erase failed") << QByteArray() << QByteArray("X") << true << QStringList{};
    QTest::newRow("no echo of D") << QByteArray() << QByteArray("A") << false
                                  << QStringList{"SVGA Bootstrap Loader did not echo \"D\"",
                                                 "Cycle power and retry firmware load"};
}

void TestSvgaFpgaLoad::svgaEntryFailures()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, eraseAnswer);
    QFETCH(bool, echoes);
    QFETCH(QStringList, lines);
    writeFile(kSvgaFile, hexFile(kSvgaStart, svgaData(1, 6)));
    setUpLoader([&](LoaderProtocol& l) {
        l.setEraseAnswer(eraseAnswer);
        l.setEchoesDownload(echoes);
    });
    // The silent syncs, and what follows the failed entry, time out
    // quickly: the device answers none of it.
    const ClockSpeed::LimitsWhile unanswered(
        [&] { return (command == "U" && sim().receivedBytes().contains("U")) || loadWindowShows("SVGA programming failed."); },
        ClockSpeed::kUnansweredLimits);
    LoadWindowWatcher watcher;
    // The device link's probes send "=" too: the fault starts with the load.
    sendChecked({w()->SVGAcheck}, [&] {
        // Sync gets no answer at all, while unlock gets a wrong one, so both ways of failing an
        // entry step are covered. Rows with an empty command pass through here without a fault.
        if (command == "U")
            sim().injectFault(command, Fault::silent());
        else if (!command.isEmpty())
            sim().injectFault(command, Fault::garbage("XX"));
    });

    const QStringList shown = watcher.lines();
    QVERIFY2(containsInOrder(shown, lines + QStringList{"SVGA programming failed.", "SVGA firmware load failed"}),
             qPrintable(shown.join('\n')));
    // A sync without an answer is tried six times. The count covers every byte the device
    // received, so it also demands that no other traffic contains a "U".
    if (command == "U")
        QCOMPARE(sim().receivedBytes().count("U"), 6);
    // Whichever entry step failed, no firmware block may follow, because the flash may not have
    // been unlocked or erased.
    QVERIFY(blocks(LoadTarget::Svga).isEmpty());
    QVERIFY(watcher.leftOpen());
}

void TestSvgaFpgaLoad::svgaCancel_data()
{
    cancelReplyRows();
}

// Presses Cancel once two of the eight blocks have arrived and answers the confirmation as the row
// says. "Yes" must stop the load in the middle; any other reply must let it finish as if nothing
// had been pressed.
void TestSvgaFpgaLoad::svgaCancel()
{
    QFETCH(QString, reply);
    const QByteArray data = svgaData(8, 7);
    writeFile(kSvgaFile, hexFile(kSvgaStart, data));
    LoadWindowWatcher watcher;
    watcher.cancelWhen([this] { return blocks(LoadTarget::Svga).size() >= 2; });
    // The question appears while sendChecked is still running, so the driver that answers it has
    // to exist before that call.
    MessageBoxDriver driver([reply](QMessageBox* box) { answerWith(box, reply); });
    // A load given up in the middle leaves the device taking whatever comes
    // as block data: the time-outs after the cancel pass quickly.
    const ClockSpeed::LimitsWhile unanswered([&] { return reply == "Yes" && watcher.cancelPressed(); },
                                             ClockSpeed::kUnansweredLimits);
    sendChecked({w()->SVGAcheck});

    QVERIFY(watcher.cancelPressed());
    const QList<QByteArray> sent = blocks(LoadTarget::Svga);
    const QStringList lines = watcher.lines();
    if (reply == "Yes") {
        // No final block and no reset; the flag is cleared for the next item.
        QVERIFY(sent.size() < 8);
        QVERIFY(!sent.contains(svgaFinalBlock()));
        QVERIFY(!sim().receivedBytes().contains("#RST;"));
        QVERIFY2(containsInOrder(lines, cancelledLines("SVGA")), qPrintable(lines.join('\n')));
        // A cancelled load is reported as cancelled and not as failed as well. The two outcomes
        // differ in what follows, as fpgaCancel shows.
        QVERIFY(!lines.contains("SVGA firmware load failed"));
    } else {
        // The same blocks once each, the final block, the reset.
        QCOMPARE(sent.size(), 8 + 1);
        QCOMPARE(memory(LoadTarget::Svga, kSvgaStart, data.size()), data);
        QCOMPARE(sim().restartCount(), 1);
        QVERIFY(lines.contains("SVGA firmware load is complete"));
        QVERIFY(!lines.contains("SVGA firmware load was cancelled."));
    }
    // The flag has to be down after either reply. If it stayed set, the next item would take
    // itself for cancelled.
    QVERIFY(!Globals::m_cancelling);
}

void TestSvgaFpgaLoad::everyFpgaImageArrivesByteForByte()
{
    deliverAsTheRowSays();
    QList<QByteArray> images;
    writeFpgaFiles(5, images);
    LoadWindowWatcher watcher;
    // Items are loaded in the order of their numbers, which makes FPGA 4 the last. The block
    // checks below rely on that, as they compare with images[4].
    sendChecked({w()->FPGA0check, w()->FPGA1check, w()->FPGA2check, w()->FPGA3check, w()->FPGA4check});

    for (int n = 0; n < 5; ++n)
        QCOMPARE(receivedFpgaImage(n), images[n]);
    // The last image's blocks: numbered from 0, the last one padded with zeros.
    const QList<QByteArray> sent = blocks(LoadTarget::Fpga);
    // The last image is 3528 bytes long: six full blocks and a seventh with 456 bytes, then the
    // final block.
    QCOMPARE(sent.size(), 7 + 1);
    for (int k = 0; k < 7; ++k)
        QCOMPARE(sent[k], fpgaBlock(k, images[4]));
    QCOMPARE(sent.last(), fpgaFinalBlock());
    // Each image needs its own entry into the pass-through, as the device leaves it after every
    // FPGA.
    QCOMPARE(sim().receivedBytes().count("#LDF;"), 5);
    const QStringList lines = watcher.lines();
    for (int n = 0; n < 5; ++n) {
        const QString item = QString("FPGA %1").arg(n);
        QVERIFY2(containsInOrder(lines, {"Starting " + item + " firmware load",
                                         item + " firmware file \"" + fpgaFile(n) + "\" verified",
                                         "Sending firmware file \"" + fpgaFile(n) + "\" to " + item,
                                         "Waiting 15 seconds for Q9 to leave passthru", "Waiting 5 seconds after FPGA load",
                                         "Loaded " + item + " firmware revision01.20",
                                         item + " responded with revision 01.20", item + " firmware load is complete"}),
                 qPrintable(lines.join('\n')));
        QVERIFY(mainLog().contains(item + " firmware load is complete"));
    }
    QCOMPARE(w()->FPGA4installedText->text(), QString("01.20"));
    QVERIFY(!watcher.leftOpen());
}

void TestSvgaFpgaLoad::fpgaBlockRefusedOnceIsSentAgain()
{
    // The file has 1500 + 528 = 2028 bytes and takes four blocks. With one repeat and the final
    // block that makes six sends.
    const QByteArray image = FirmwareFiles::fpgaImage(1, 1500, 50);
    writeFile(fpgaFile(1), image);
    setUpLoader([](LoaderProtocol& l) { l.refuseBlock(2, 1); });
    LoadWindowWatcher watcher;
    sendChecked({w()->FPGA1check});

    QCOMPARE(receivedFpgaImage(1), image);
    // Unlike the SVGA, whose retry line gives the address of a block's last record, the FPGA line
    // gives the offset where the block starts: block 2 is at 2 * 512 = 1024.
    QCOMPARE(blocks(LoadTarget::Fpga).size(), 4 + 1 + 1);
    // The block's place in the image file.
    QVERIFY2(watcher.lines().contains("Retry 1 successful at address 1024"), qPrintable(watcher.lines().join('\n')));
}

void TestSvgaFpgaLoad::fpgaBlockThatNeverGetsThroughFailsTheItem_data()
{
    neverAcceptedRows();
}

void TestSvgaFpgaLoad::fpgaBlockThatNeverGetsThroughFailsTheItem()
{
    QFETCH(bool, silent);
    QList<QByteArray> images;
    writeFpgaFiles(4, images);
    neverAccepting(1, silent);
    // A silent device's sends of block 1, and everything after the wait for
    // the pass-through, time out quickly: nothing answers them.
    const ClockSpeed::LimitsWhile unanswered(
        [this, silent] {
            // The second condition holds in both rows. After block 1 is given up nothing takes the
            // device out of its pass-through, so the revision queries go unanswered even when the
            // device had been refusing blocks rather than keeping silent.
            return (silent && blocks(LoadTarget::Fpga).size() > 1)
                || loadWindowShows("Waiting 15 seconds for Q9 to leave passthru");
        },
        ClockSpeed::kUnansweredLimits);
    LoadWindowWatcher watcher;
    sendChecked({w()->FPGA2check, w()->FPGA3check});

    // No final block; the device stays in its pass-through and answers no
    // query, so the item fails and FPGA 3 is not tried.
    const QList<QByteArray> sent = blocks(LoadTarget::Fpga);
    QCOMPARE(sent.size(), 1 + 10);
    QVERIFY(!sent.contains(fpgaFinalBlock()));
    // A single entry shows that FPGA 3 never got as far as the device. The log check below shows
    // that the program did not start it either.
    QCOMPARE(sim().receivedBytes().count("#LDF;"), 1);
    const QStringList lines = watcher.lines();
    QVERIFY2(containsInOrder(lines, {"FPGA 2 Block 1 write failed", "Waiting 15 seconds for Q9 to leave passthru",
                                     "FPGA 2 verification failed. Reload FPGA 2 firmware.", "FPGA 2 programming failed.",
                                     "FPGA 2 firmware load failed"}),
             qPrintable(lines.join('\n')));
    QVERIFY(!lines.contains("Starting FPGA 3 firmware load"));
    QVERIFY(watcher.leftOpen());
}

void TestSvgaFpgaLoad::fpgaCancel_data()
{
    cancelReplyRows();
}

void TestSvgaFpgaLoad::fpgaCancel()
{
    QFETCH(QString, reply);
    QList<QByteArray> images;
    writeFpgaFiles(2, images);
    // Replaces the file for FPGA 0 that writeFpgaFiles has just written, so images[0] no longer
    // matches the disk. That one has only two blocks, too few to be cancelled in the middle; this
    // one has 4096 + 528 = 4624 bytes and takes ten.
    const QByteArray image = FirmwareFiles::fpgaImage(0, 8 * 512, 60);
    writeFile(fpgaFile(0), image);
    LoadWindowWatcher watcher;
    watcher.cancelWhen([this] { return blocks(LoadTarget::Fpga).size() >= 2; });
    MessageBoxDriver driver([reply](QMessageBox* box) { answerWith(box, reply); });
    // A load given up in the middle leaves the device taking whatever comes
    // as block data: nothing after the cancel gets an answer, and the
    // time-outs pass quickly.
    const ClockSpeed::LimitsWhile unanswered([&] { return reply == "Yes" && watcher.cancelPressed(); },
                                             ClockSpeed::kUnansweredLimits);
    // FPGA 1 is there to show that the sequence continues after a cancelled item, whereas a failed
    // item ends it.
    sendChecked({w()->FPGA0check, w()->FPGA1check});

    QVERIFY(watcher.cancelPressed());
    const QStringList lines = watcher.lines();
    if (reply == "Yes") {
        QVERIFY2(containsInOrder(lines, cancelledLines("FPGA 0")), qPrintable(lines.join('\n')));
        QVERIFY(!lines.contains("FPGA 0 firmware load failed"));
    } else {
        QCOMPARE(receivedFpgaImage(0), image);
        QVERIFY(lines.contains("FPGA 0 firmware load is complete"));
        QVERIFY(!lines.contains("FPGA 0 firmware load was cancelled."));
    }
    // Either way the sequence goes on with FPGA 1.
    QVERIFY2(lines.contains("Starting FPGA 1 firmware load"), qPrintable(lines.join('\n')));
    QVERIFY(!Globals::m_cancelling);
}

void TestSvgaFpgaLoad::fpgaImageWithAWrongHeaderIsNotSent_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<qint64>("grownTo");
    // The header starts with the number of bytes that follow it, lowest byte first. For 100 bytes
    // the first byte is 100, so setting it to 101 or 99 makes the word disagree with the file by
    // one either way.
    QByteArray longer = FirmwareFiles::fpgaImage(2, 100, 70);
    longer[0] = char(101);
    QByteArray shorter = FirmwareFiles::fpgaImage(2, 100, 71);
    shorter[0] = char(99);
    // The image is valid in itself but is written under the name of FPGA 2, so only the FPGA
    // number in its header gives it away.
    QTest::newRow("image of another FPGA") << FirmwareFiles::fpgaImage(3, 100, 72) << qint64(0);
    QTest::newRow("length word one more") << longer << qint64(0);
    QTest::newRow("length word one less") << shorter << qint64(0);
    QTest::newRow("shorter than its header") << FirmwareFiles::fpgaImage(2, 0, 73).left(300) << qint64(0);
    QTest::newRow("one byte shorter than its header") << FirmwareFiles::fpgaImage(2, 0, 74).left(527) << qint64(0);
    // 65,535 blocks of 512 bytes are the most a block number can count.
    QByteArray tooLong = FirmwareFiles::fpgaImage(2, 0, 75);
    // The length word must agree with the grown file, so that the block limit and not a wrong
    // length gets it refused. The file will have 33553921 bytes; less the header of 528 that is
    // 33553393, stored as F1 FB FF 01.
    const quint32 length = 65535u * 512 + 1 - 528;
    for (int i = 0; i < 4; ++i)
        tooLong[i] = char(length >> (8 * i));
    QTest::newRow("one byte more than the block numbers count") << tooLong << qint64(65535) * 512 + 1;
}

void TestSvgaFpgaLoad::fpgaImageWithAWrongHeaderIsNotSent()
{
    QFETCH(QByteArray, image);
    QFETCH(qint64, grownTo);
    writeFile(fpgaFile(2), image);
    // Growing the file on the disk avoids building over 32 MB in memory for one row. Zero means
    // that the file stays as written.
    if (grownTo > 0)
        QVERIFY(QFile::resize(folder() + fpgaFile(2), grownTo));
    LoadWindowWatcher watcher;
    sendChecked({w()->FPGA2check});

    const QStringList lines = watcher.lines();
    QVERIFY2(containsInOrder(lines, {"Verification of FPGA 2 firmware file \"" + fpgaFile(2) + "\" failed",
                                     "FPGA 2 firmware load failed"}),
             qPrintable(lines.join('\n')));
    QVERIFY(!sim().receivedBytes().contains("#LDF;"));
    QVERIFY(watcher.leftOpen());
}

void TestSvgaFpgaLoad::fpgaImageChangedOnDiskDuringTheLoadDoesNotReachTheDevice_data()
{
    // The number of blocks is rounded up, (21008 + 511) / 512 = 42, so that the partly filled last
    // block is counted.
    const QByteArray image = changedFpgaImage();
    diskChangeRows(image, changedFpgaImage(77), int((image.size() + 511) / 512));
    // A copy of a newer file over it rewrites it in place.
    QTest::newRow("grown past its tested length") << image + QByteArray(5000, '\x5A') << false << 1;
}

// The image passed its check; then, before or while the blocks go out, it
// changes on the disk. The device gets the image as it was checked.
void TestSvgaFpgaLoad::fpgaImageChangedOnDiskDuringTheLoadDoesNotReachTheDevice()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, removed);
    QFETCH(int, atBlock);
    const QByteArray image = changedFpgaImage();
    writeFile(fpgaFile(1), image);
    LoadWindowWatcher watcher;
    // For an FPGA the log itself says when the check has passed, so the change can be made before
    // the pass-through is entered. The SVGA test has no such line and has to wait for "#LDS;".
    const QString verified = "FPGA 1 firmware file \"" + fpgaFile(1) + "\" verified";
    const auto checked = [&watcher, verified] { return watcher.lines().contains(verified); };
    changeDuringLoad(watcher, LoadTarget::Fpga, checked, fpgaFile(1), onDisk, removed, atBlock);
    sendChecked({w()->FPGA1check});

    QVERIFY(watcher.duringLoadRan());
    QCOMPARE(receivedFpgaImage(1), image);
    const QList<QByteArray> sent = blocks(LoadTarget::Fpga);
    const qsizetype testedBlocks = (image.size() + 511) / 512;
    // The count comes from the image as tested. In the row where the file grows by 5000 bytes, a
    // load that followed the new length would send more blocks than this.
    QCOMPARE(sent.size(), testedBlocks + 1);
    for (int k = 0; k < testedBlocks; ++k)
        QCOMPARE(sent[k], fpgaBlock(k, image));
    QCOMPARE(sent.last(), fpgaFinalBlock());
    QVERIFY2(watcher.lines().contains("FPGA 1 firmware load is complete"), qPrintable(watcher.lines().join('\n')));
    QVERIFY(!watcher.leftOpen());
}

void TestSvgaFpgaLoad::oversizedFilesAreRefusedUnread_data()
{
    QTest::addColumn<bool>("svga");
    QTest::addColumn<qint64>("length");   // a valid file grown to it
    QTest::addColumn<QString>("line");
    const QString svgaFile = "SVGA firmware file \"" + kSvgaFile + "\" is too large: ";
    const QString fpgaFile2 = "FPGA 2 firmware file \"" + fpgaFile(2) + "\" is too large: ";
    // The shift is done in 64 bits because 3221225472 does not fit in an int.
    const qint64 threeGb = qint64(3) << 30;
    QTest::newRow("SVGA, 3 GB") << true << threeGb << svgaFile + "3221225472 bytes, at most 16777216";
    QTest::newRow("SVGA, one byte longer than 16 MiB")
        << true << MCULoader::kMaxHexFileLength + 1 << svgaFile + "16777217 bytes, at most 16777216";
    QTest::newRow("FPGA 2, 3 GB") << false << threeGb << fpgaFile2 + "3221225472 bytes, at most 33553920";
    // The bound is 65535 * 512 = 33553920 bytes. The rows compute their lengths from the constants
    // but spell out the numbers in the messages, so changing a bound means changing these texts.
    QTest::newRow("FPGA 2, one byte more than 65,535 blocks")
        << false << FpgaImageFile::kMaxLength + 1 << fpgaFile2 + "33553921 bytes, at most 33553920";
}

// Refused before a byte is read, with the lines of a file that failed its
// check, and the memory stays the program's own.
void TestSvgaFpgaLoad::oversizedFilesAreRefusedUnread()
{
    QFETCH(bool, svga);
    QFETCH(qint64, length);
    QFETCH(QString, line);
    const QString name = svga ? kSvgaFile : fpgaFile(2);
    // A valid start, so that the length is the only reason to refuse the file.
    const QByteArray start = svga ? hexFile(kSvgaStart, svgaData(1, 80)) : FirmwareFiles::fpgaImage(2, 0, 81);
    QVERIFY(LargeFiles::write(folder() + name, start, length));
    LoadWindowWatcher watcher;
    // Has to be created after the file is written and before the load, so that the rise it
    // measures belongs to the load.
    const LargeFiles::PeakMemoryRise peak;
    sendChecked({svga ? w()->SVGAcheck : w()->FPGA2check});

    // The limit is 128 MiB. Reading a 3 GB file whole would go far beyond it, while the program's
    // normal use during a refused load stays below.
    QVERIFY2(peak.bytes() < 128 << 20, qPrintable(QString::number(peak.bytes())));
    const QString item = svga ? "SVGA" : "FPGA 2";
    QStringList expected{line, "Verification of " + item + " firmware file \"" + name + "\" failed"};
    // The SVGA has one more line between the failed verification and the failed load; the FPGA
    // goes straight from one to the other.
    if (svga)
        expected << "SVGA programming failed.";
    const QStringList lines = watcher.lines();
    QVERIFY2(containsInOrder(lines, expected << item + " firmware load failed"), qPrintable(lines.join('\n')));
    QVERIFY(!lines.contains("Firmware file validation failed"));
    const QByteArray wire = sim().receivedBytes();
    QVERIFY2(!wire.contains("#LDS;") && !wire.contains("#LDF;"), wire.constData());
    QVERIFY(watcher.leftOpen());
}

void TestSvgaFpgaLoad::filesAsLongAsTheBoundLoad_data()
{
    QTest::addColumn<bool>("svga");
    QTest::newRow("SVGA file of 16 MiB") << true;
    QTest::newRow("FPGA 2 image of 65,535 blocks") << false;
}

// The other side of the bounds in the test before: a file of exactly the greatest length must
// still load, so a comparison that refuses the bound itself fails here.
void TestSvgaFpgaLoad::filesAsLongAsTheBoundLoad()
{
    QFETCH(bool, svga);
    LoadWindowWatcher watcher;
    if (svga) {
        // What follows the end record is not read: zero bytes pad it.
        const QByteArray data = svgaData(2, 82);
        QVERIFY(LargeFiles::write(folder() + kSvgaFile, hexFile(kSvgaStart, data), MCULoader::kMaxHexFileLength));
        sendChecked({w()->SVGAcheck});
        QCOMPARE(blocks(LoadTarget::Svga), (QList<QByteArray>{svgaBlock(kSvgaStart, data),
                                                                svgaBlock(kSvgaStart + 512, data.mid(512)),
                                                                svgaFinalBlock()}));
    } else {
        // The header's 528 bytes are part of the bound. Taking them off makes the whole file
        // exactly 65,535 blocks long, with the last block full.
        const QByteArray image = FirmwareFiles::fpgaImage(2, FpgaImageFile::kMaxLength - 528, 83);
        writeFile(fpgaFile(2), image);
        sendChecked({w()->FPGA2check});
        QCOMPARE(receivedFpgaImage(2), image);
        const QList<QByteArray> sent = blocks(LoadTarget::Fpga);
        QCOMPARE(sent.size(), 65535 + 1);
        // The last block has the number 65534, the highest a data block can have within the bound.
        QCOMPARE(sent[65534], fpgaBlock(65534, image));
        QCOMPARE(sent.last(), fpgaFinalBlock());
    }
    const QString item = svga ? "SVGA" : "FPGA 2";
    QVERIFY2(watcher.lines().contains(item + " firmware load is complete"), qPrintable(watcher.lines().join('\n')));
}

void TestSvgaFpgaLoad::readBackWhoseMcuQueryIsRefusedFailsTheItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("loadedLine");
    QTest::addColumn<QByteArray>("finalBlock");
    // The item was written completely, so its "Loaded" line is still expected. The final block is
    // a column because the test uses it to find where the load ends on the wire.
    QTest::newRow("SVGA") << "SVGA" << "Loaded SVGA firmware revision 02.05" << svgaFinalBlock();
    QTest::newRow("FPGA 0") << "FPGA 0" << "Loaded FPGA 0 firmware revision01.20" << fpgaFinalBlock();
}

// The item arrives whole, but after the load the main firmware refuses
// "#RVM;": the item's own revision is not asked, nor taken from before.
void TestSvgaFpgaLoad::readBackWhoseMcuQueryIsRefusedFailsTheItem()
{
    QFETCH(QString, item);
    QFETCH(QString, loadedLine);
    QFETCH(QByteArray, finalBlock);
    const bool svga = item == "SVGA";
    if (svga) {
        writeFile(kSvgaFile, hexFile(kSvgaStart, svgaData(2, 30)));
    } else {
        QList<QByteArray> images;
        writeFpgaFiles(1, images);
    }
    LoadWindowWatcher watcher;
    sendChecked({svga ? w()->SVGAcheck : w()->FPGA0check},
                [this] { sim().injectFault("#RVM;", Fault::refuse()); });

    const QByteArray wire = sim().receivedBytes();
    // The version check before the load also sends "#RVM;" and the item queries, so only what
    // follows the last final block counts as the read-back.
    const qsizetype loadEnd = wire.lastIndexOf(finalBlock);
    QVERIFY(loadEnd >= 0);
    const QByteArray readBack = wire.mid(loadEnd + finalBlock.size());
    QVERIFY(readBack.contains("#RVM;"));
    // The refused MCU query must end the read-back. Asking for the item's revision all the same,
    // or showing one known from earlier, would let the item pass on an answer that says nothing
    // about this load.
    QVERIFY2(!readBack.contains("#RVS;") && !readBack.contains("#RVF0"), readBack.constData());
    const QStringList lines = watcher.lines();
    QVERIFY2(containsInOrder(lines, {loadedLine, item + " verification failed. Reload " + item + " firmware.",
                                     item + " firmware load failed"}),
             qPrintable(lines.join('\n')));
    QVERIFY(lines.filter("responded with revision").isEmpty());
    QVERIFY(!lines.contains(item + " firmware load is complete"));
}

void TestSvgaFpgaLoad::unplugDuringALoadEndsItWithoutAFinalBlock_data()
{
    QTest::addColumn<bool>("svga");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("nextItem");
    // Each row names the item that would come next, because the failure must also keep the
    // sequence from going on to it.
    QTest::newRow("SVGA") << true
                          << QStringList{"SVGA Block write failed at address: 0x1D000200",
                                         "SVGA verification failed. Reload SVGA firmware.", "SVGA programming failed.",
                                         "SVGA firmware load failed"}
                          << "Starting FPGA 0 firmware load";
    QTest::newRow("FPGA 0") << false
                            << QStringList{"FPGA 0 Block 1 write failed",
                                           "FPGA 0 verification failed. Reload FPGA 0 firmware.",
                                           "FPGA 0 programming failed.", "FPGA 0 firmware load failed"}
                            << "Starting FPGA 1 firmware load";
}

// The adapter comes out as block 1 of the item arrives; the sequence has a
// second item after it. Verbose mode traces every send, so the trace shows
// whether a final block was tried.
void TestSvgaFpgaLoad::unplugDuringALoadEndsItWithoutAFinalBlock()
{
    QFETCH(bool, svga);
    QFETCH(QStringList, lines);
    QFETCH(QString, nextItem);
    const QByteArray data = svgaData(4, 70);
    writeFile(kSvgaFile, hexFile(kSvgaStart, data));
    const QByteArray image = FirmwareFiles::fpgaImage(0, 4 * 512, 71);
    writeFile(fpgaFile(0), image);
    writeFile(fpgaFile(1), FirmwareFiles::fpgaImage(1, 512, 72));
    // The exact bytes of block 1. The simulator unplugs itself when it has received them, which
    // puts the break at the same point in every run.
    const QByteArray cutOff = svga ? svgaBlock(kSvgaStart + 512, data.mid(512)) : fpgaBlock(1, image);
    const QByteArray finalBlock = svga ? svgaFinalBlock() : fpgaFinalBlock();
    Globals::m_Verbose = true;
    LoadWindowWatcher watcher;
    // The sends after the unplug time out quickly.
    const ClockSpeed::LimitsWhile unplugged([this] { return sim().unpluggedItself(); }, ClockSpeed::kUnansweredLimits);
    // Measures real time, as the time-outs run under ClockSpeed's limits. The 30 seconds below are
    // there to catch sends that wait their full time on an adapter that is gone.
    QElapsedTimer realTime;
    realTime.start();
    sendChecked(svga ? QList<QCheckBox*>{w()->SVGAcheck, w()->FPGA0check} : QList<QCheckBox*>{w()->FPGA0check, w()->FPGA1check},
                [&] { sim().unplugOnReceiving(cutOff); });

    QVERIFY(sim().unpluggedItself());
    // The program must notice the loss and close the port itself.
    QVERIFY(!w()->Serial1->isOpen());
    QVERIFY2(realTime.elapsed() < 30000, qPrintable(QString::number(realTime.elapsed())));
    const QStringList shown = watcher.lines();
    QVERIFY2(containsInOrder(shown, lines), qPrintable(shown.join('\n')));
    QVERIFY(!shown.contains(nextItem));
    QVERIFY(watcher.leftOpen());
    // The trace shows what the program tried to send, even if nothing could receive it. Finding
    // block 1 there proves that tracing works, which gives the absence of the final block in the
    // next check its meaning.
    QVERIFY(shown.contains(sendTrace(cutOff, false)));
    QVERIFY(!shown.contains(sendTrace(finalBlock, false)));
    // Nothing reached the device after the block it went with.
    QCOMPARE(blocks(svga ? LoadTarget::Svga : LoadTarget::Fpga).size(), 2);
}

// The macro supplies main with the application object that the window and its check boxes need.
// The test class is declared in a source file, so its moc output has to be included at the end.
QTEST_MAIN(TestSvgaFpgaLoad)
#include "tst_svgafpgaload.moc"
