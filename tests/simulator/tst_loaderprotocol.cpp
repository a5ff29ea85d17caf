// The simulated Q9's firmware load protocols, fed byte by byte as the
// device hears them, without a line: what each byte gets as its answer.

#include "LoaderProtocol.h"
#include "Q9Device.h"

#include <QTest>

using namespace q9sim;

namespace {

// Appends the byte that brings the sum of all bytes to 0 modulo 256. A sum of 400 leaves 144, so
// 112 is appended; the outer modulo turns 256 into 0 when the sum is already a multiple of 256.
QByteArray withChecksum(const QByteArray& bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    return bytes + char((256 - sum % 256) % 256);
}

// 133 bytes: the address with its high byte first, 128 data bytes, the checksum.
QByteArray mcuBlock(quint32 address, char fill)
{
    QByteArray head;
    for (int i = 0; i < 4; ++i)
        head += char(address >> (24 - 8 * i));
    return withChecksum(head + QByteArray(128, fill));
}

// 517 bytes: here the address goes low byte first, then 512 data bytes and the checksum.
QByteArray svgaBlock(quint32 address, char fill)
{
    QByteArray head;
    for (int i = 0; i < 4; ++i)
        head += char(address >> (8 * i));
    return withChecksum(head + QByteArray(512, fill));
}

// 531 bytes: the number low byte first, the data filled up with zeros to 528 bytes, the checksum.
// Data longer than 528 bytes would break the fixed block size.
QByteArray fpgaBlock(quint16 number, const QByteArray& data)
{
    return withChecksum(QByteArray(1, char(number & 0xFF)) + char(number >> 8) + data + QByteArray(528 - data.size(), 0));
}

// Everything the device answered to the bytes, in order.
QByteArray feed(Q9Device& device, const QByteArray& bytes, int* delayMs = nullptr)
{
    // delayMs ends up with the delay of the last answer, and stays as it was if nothing is
    // answered.
    QByteArray answers;
    for (char c : bytes) {
        if (const std::optional<Q9Device::Exchange> e = device.hear(c)) {
            answers += e->answer;
            if (delayMs)
                *delayMs = e->delayMs;
        }
    }
    return answers;
}

}

class TestLoaderProtocol : public QObject {
    Q_OBJECT
private slots:
    void mcuBootLoaderTakesCheckedBlocksAndRestarts();
    void refusedSendsThenAccepted();
    void svgaHandshakeEraseAndReset();
    void fpgaImageIsAssembledByBlockNumber();
};

void TestLoaderProtocol::mcuBootLoaderTakesCheckedBlocksAndRestarts()
{
    Q9Device device;
    device.loader().setRevisionAfterLoad(Item::Mcu, 140);
    QCOMPARE(feed(device, "#LDM;"), QByteArray());
    QCOMPARE(device.mode(), Mode::BootLoader);
    QCOMPARE(feed(device, "="), QByteArray("q9"));
    QCOMPARE(feed(device, "D"), QByteArray("D"));

    // Byte 10 lies in the data, behind the four address bytes, so the checksum sent no longer
    // fits.
    QByteArray bad = mcuBlock(0x4000, 0x11);
    bad[10] = char(bad[10] + 1);
    QCOMPARE(feed(device, bad), QByteArray("N"));
    QCOMPARE(feed(device, mcuBlock(0x4000, 0x11)), QByteArray("A"));
    QCOMPARE(feed(device, mcuBlock(0x4080, 0x22)), QByteArray("A"));
    // Byte 132 is the checksum. The right one is 142, since the other bytes add up to 114 modulo
    // 256. A final block that fails gets "F" where a data block gets "N".
    QByteArray badFinal = mcuBlock(0xFFFFFFF5, char(0xFF));
    badFinal[132] = 0;
    QCOMPARE(feed(device, badFinal), QByteArray("F"));
    QCOMPARE(feed(device, mcuBlock(0xFFFFFFF5, char(0xFF))), QByteArray("B"));

    QCOMPARE(device.mode(), Mode::MainFirmware);
    QCOMPARE(device.revisionData(Item::Mcu), QByteArray("01.40"));
    QCOMPARE(device.loader().memory(LoadTarget::Mcu, 0x4000, 256), QByteArray(128, 0x11) + QByteArray(128, 0x22));
    // Refused sends are on record too: three data blocks, one of them bad, and two final ones.
    QCOMPARE(device.loader().blocks(LoadTarget::Mcu).size(), 5);
}

void TestLoaderProtocol::refusedSendsThenAccepted()
{
    Q9Device device;
    device.setMode(Mode::BootLoader);
    // Blocks count from 0, so this is the second one: "N" twice, then "A" on the third send. The
    // final block has a constant of its own.
    device.loader().refuseBlock(1, 2);
    feed(device, "D");
    QCOMPARE(feed(device, mcuBlock(0x4000, 1)), QByteArray("A"));
    QCOMPARE(feed(device, mcuBlock(0x4080, 2) + mcuBlock(0x4080, 2) + mcuBlock(0x4080, 2)), QByteArray("NNA"));
    device.loader().refuseBlock(LoaderProtocol::kFinalBlock, 1);
    QCOMPARE(feed(device, mcuBlock(0xFFFFFFF5, char(0xFF)) + mcuBlock(0xFFFFFFF5, char(0xFF))), QByteArray("FB"));
}

void TestLoaderProtocol::svgaHandshakeEraseAndReset()
{
    Q9Device device;
    device.loader().setEraseTimeMs(1234);
    QCOMPARE(feed(device, "#LDS;"), QByteArray("OK"));
    // "=" and "E" mean nothing before their turn.
    QCOMPARE(feed(device, "E="), QByteArray());
    QCOMPARE(feed(device, "UU"), QByteArray("V3V3"));
    QCOMPARE(feed(device, "="), QByteArray("V3"));
    int delayMs = 0;
    QCOMPARE(feed(device, "E", &delayMs), QByteArray("A"));
    // The erase time comes back as the delay of the "A"; nothing waits for it here.
    QCOMPARE(delayMs, 1234);
    QCOMPARE(feed(device, "D"), QByteArray("D"));
    QCOMPARE(feed(device, svgaBlock(0x1D000000, 7)), QByteArray("A"));
    // The reset at a block's start restarts the device out of the pass-through.
    QCOMPARE(feed(device, "#RST;"), QByteArray());
    QCOMPARE(device.restartCount(), 1);
    QCOMPARE(feed(device, "#RVS;"), QByteArray("#RVS01.05;"));
    QCOMPARE(device.loader().memory(LoadTarget::Svga, 0x1D000000, 512), QByteArray(512, 7));
}

void TestLoaderProtocol::fpgaImageIsAssembledByBlockNumber()
{
    Q9Device device;
    device.loader().setRevisionAfterLoad(Item::Fpga3, 120);
    QByteArray image(1000, 0);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    // The first four bytes give the length beyond the first 528, low byte first: 472 is D8 01 00
    // 00. The number at 352 names the FPGA, here 3.
    const quint32 length = 1000 - 528;
    for (int i = 0; i < 4; ++i) {
        image[i] = char(length >> (8 * i));
        image[352 + i] = char(i == 0 ? 3 : 0);
    }
    QCOMPARE(feed(device, "#LDF;"), QByteArray("D"));
    // The first block carries 512 image bytes and 16 of fill, the second the last 488 and 40 of
    // fill. No fill may show up in the assembled image.
    QCOMPARE(feed(device, fpgaBlock(0, image.left(512)) + fpgaBlock(1, image.mid(512))), QByteArray("AA"));
    // Number FFFF without data ends the load.
    QCOMPARE(feed(device, fpgaBlock(0xFFFF, {})), QByteArray("B"));
    QCOMPARE(device.loader().fpgaImage(3), image);
    QCOMPARE(device.revisionData(Item::Fpga3), QByteArray("01.20"));
    // The pass-through has ended: the main firmware hears commands again.
    QCOMPARE(feed(device, "#RVF03;"), QByteArray("#RVF0301.20;"));
}

QTEST_MAIN(TestLoaderProtocol)
#include "tst_loaderprotocol.moc"
