// The block format shared by the loaders and the FPGA image header, without
// a device: checksums of known blocks, the answer test, the header test.

#include "loaders/FpgaImageFile.h"
#include "loaders/LoadBlock.h"

#include <QTest>

namespace {

// Builds a block from its leading bytes in hex and fillCount copies of fill, so that a row shows
// only what sets it apart: bytes("FFFF", 0, 528) is two bytes FF and 528 zeros, 530 in all.
QByteArray bytes(const char* hex, int fill = 0, int fillCount = 0)
{
    return QByteArray::fromHex(hex) + QByteArray(fillCount, char(fill));
}

// A 528-byte header with just two words set: the length at byte 0 and the index at byte 352, both
// low byte first. Length 472 is 0x1D8, so the header starts D8 01 00 00. The 0x55 elsewhere keeps
// a word read from the wrong place from passing for a small number.
QByteArray header(quint32 length, quint32 index)
{
    QByteArray h(528, char(0x55));
    for (int i = 0; i < 4; ++i) {
        h[i] = char(length >> (8 * i));
        h[352 + i] = char(index >> (8 * i));
    }
    return h;
}

}

class TestLoadBlock : public QObject {
    Q_OBJECT
private slots:
    void checksumCompletesTheBlock_data();
    void checksumCompletesTheBlock();
    void answerTest_data();
    void answerTest();
    void fpgaHeader_data();
    void fpgaHeader();
};

void TestLoadBlock::checksumCompletesTheBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("checksum");
    // A block's bytes and its checksum add up to a multiple of 256. Here FF FF FF F5 gives 1,010
    // and 128 bytes FF give 32,640; their sum 33,650 leaves 114, and 114 + 0x8E (142) = 256.
    QTest::newRow("MCU final block") << bytes("FFFFFFF5", 0xFF, 128) << 0x8E;
    QTest::newRow("MCU block at 4000 with check word 12345678")
        << bytes("0000400078563412", 0, 124) << 0xAC;
    QTest::newRow("MCU block at 4080 of zeros") << bytes("00004080", 0, 128) << 0x40;
    QTest::newRow("SVGA final block") << bytes("FFFFFF8F", 0xFF, 512) << 0x74;
    // The SVGA address goes low byte first, the MCU address in the rows above high byte first.
    QTest::newRow("SVGA block at 1D000000 of zeros") << bytes("0000001D", 0, 512) << 0xE3;
    QTest::newRow("FPGA final block") << bytes("FFFF", 0, 528) << 0x02;
    QTest::newRow("FPGA block 1 of 512 bytes 01") << bytes("0100", 1, 512) + QByteArray(16, 0) << 0xFF;
}

void TestLoadBlock::checksumCompletesTheBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(int, checksum);
    const auto* data = reinterpret_cast<const quint8*>(block.constData());
    QCOMPARE(int(LoadBlock::Checksum(data, quint32(block.size()))), checksum);
    // With the checksum byte a row must come to a whole block: 4 + 128 + 1 = 133, 4 + 512 + 1 =
    // 517 or 2 + 528 + 1 = 531 bytes.
    QVERIFY(block.size() + 1 == qsizetype(LoadBlock::kMcuLength) || block.size() + 1 == qsizetype(LoadBlock::kSvgaLength)
            || block.size() + 1 == qsizetype(LoadBlock::kFpgaLength));
}

void TestLoadBlock::answerTest_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("set");
    QTest::addColumn<bool>("endsWait");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("A to a data block") << "A" << "AN" << true << true;
    QTest::newRow("a in lower case") << "a" << "AN" << true << true;
    QTest::newRow("N") << "N" << "AN" << true << false;
    // Both letters are in the set, so the wait ends, but a refusal among them rules out
    // acceptance.
    QTest::newRow("both letters in one read") << "AN" << "AN" << true << false;
    QTest::newRow("nothing read") << "" << "AN" << false << false;
    // One character outside the set keeps the wait going, even with the A behind it.
    QTest::newRow("a stray byte before the A") << "XA" << "AN" << false << false;
    QTest::newRow("B to the final block") << "B" << "BF" << true << true;
    QTest::newRow("b in lower case") << "b" << "BF" << true << true;
    QTest::newRow("F") << "F" << "BF" << true << false;
    QTest::newRow("A to the final block") << "A" << "BF" << false << false;
}

void TestLoadBlock::answerTest()
{
    QFETCH(QString, answer);
    QFETCH(QString, set);
    QFETCH(bool, endsWait);
    QFETCH(bool, accepted);
    QCOMPARE(LoadBlock::WithinSet(answer, set), endsWait);
    QCOMPARE(LoadBlock::Accepted(answer, set), accepted);
}

void TestLoadBlock::fpgaHeader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<bool>("matches");
    QTest::newRow("header alone, FPGA 0") << header(0, 0) << qint64(528) << qint64(0) << true;
    // The length word counts what follows the header: 1,000 - 528 = 472.
    QTest::newRow("1,000 bytes, FPGA 2") << header(472, 2) + QByteArray(472, 1) << qint64(1000) << qint64(2) << true;
    QTest::newRow("FPGA 2's file loaded as FPGA 3") << header(472, 2) + QByteArray(472, 1) << qint64(1000) << qint64(3)
                                                  << false;
    QTest::newRow("length word one more") << header(473, 2) + QByteArray(472, 1) << qint64(1000) << qint64(2) << false;
    QTest::newRow("length word one less") << header(471, 2) + QByteArray(472, 1) << qint64(1000) << qint64(2) << false;
    QTest::newRow("527 bytes") << header(0, 0).left(527) << qint64(527) << qint64(0) << false;
    QTest::newRow("shorter than the index word") << header(0, 0).left(200) << qint64(200) << qint64(0) << false;
    const qint64 most = 65535LL * 512;
    // 65,535 blocks of 512 bytes make 33,553,920. The length is passed as a number, so no file of
    // that size has to be built.
    QTest::newRow("the most the block numbers count")
        << header(quint32(most - 528), 1) << most << qint64(1) << true;
    // The length word agrees with the length here too, so only the limit can refuse this file.
    QTest::newRow("one byte more") << header(quint32(most - 527), 1) << most + 1 << qint64(1) << false;
}

void TestLoadBlock::fpgaHeader()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, length);
    QFETCH(qint64, index);
    QFETCH(bool, matches);
    // Only the header is given; a short file is not read past its end.
    QCOMPARE(FpgaImageFile::HeaderMatches(file, length, index), matches);
}

QTEST_MAIN(TestLoadBlock)
#include "tst_loadblock.moc"
