// The simulated Q9's configuration memory, fed one character at a time as
// the device hears them; expected answers are worked out by hand.

#include "Q9Device.h"

#include <QTest>

using namespace q9sim;
using ReadFault = ConfigMemory::ReadFault;

namespace {

// What the device answers to the characters of one or more commands, joined.
QByteArray tell(Q9Device& device, const QByteArray& commands)
{
    // Joins what hear returns for each character: a refused command adds "#;", an unanswered one
    // adds nothing.
    QByteArray answers;
    for (char c : commands)
        if (const auto exchange = device.hear(c))
            answers += exchange->answer;
    return answers;
}

// The data digits of 32 erased bytes, each FF.
const QByteArray kAllF = QByteArray(64, 'F');

}

class TestConfigMemory : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void faults_data();
    void faults();
    void restartKeepsTheMemory();
};

// Address, count, data and checksum bytes add up to 0 modulo 256. For "#ER000020E0;" 20+E0 = 100
// hex; in its answer 32 times FF is 1FE0, plus 20 makes 2000, so the checksum is 00.
void TestConfigMemory::answers_data()
{
    QTest::addColumn<bool>("lowerCase");
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("answers");
    QTest::newRow("erased block") << false << QByteArray("#ER000020E0;") << "#ER000020" + kAllF + "00;";
    QTest::newRow("lower case") << true << QByteArray("#ER000020E0;") << "#ER000020" + kAllF.toLower() + "00;";
    QTest::newRow("read checksum wrong") << false << QByteArray("#ER000020E1;") << QByteArray("#;");
    // This row and the next two have right checksums, so it is the range that gets them refused:
    // page 10 hex, F0+20 running past 100 hex, and a count of 21 hex.
    QTest::newRow("page 16") << false << QByteArray("#ER100020D0;") << QByteArray("#;");
    QTest::newRow("past the page end") << false << QByteArray("#ER00F020F0;") << QByteArray("#;");
    QTest::newRow("33 bytes") << false << QByteArray("#ER000021DF;") << QByteArray("#;");
    QTest::newRow("write, then read back") << false << QByteArray("#EW020003010203F5;#ER020003FB;")
                                           << QByteArray("#EW;#ER020003010203F5;");
    // A refused write stores nothing, so the read still finds FF bytes: 02+03 and three times FF
    // make 302 hex, hence the checksum FE.
    QTest::newRow("write checksum wrong") << false << QByteArray("#EW020003010203F4;#ER020003FB;")
                                          << QByteArray("#;#ER020003FFFFFFFE;");
    // 01+40+02+12+AB = 100 hex, so 00 is the right checksum.
    QTest::newRow("write digits lower case") << false << QByteArray("#EW01400212ab00;") << QByteArray("#EW;");
    QTest::newRow("write data not digits") << false << QByteArray("#EW01400212ZZ00;") << QByteArray("#;");
}

void TestConfigMemory::answers()
{
    QFETCH(bool, lowerCase);
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, answers);
    Q9Device device;
    device.configMemory().setLowerCase(lowerCase);
    QCOMPARE(tell(device, commands), answers);
}

void TestConfigMemory::faults_data()
{
    QTest::addColumn<ReadFault>("fault");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("bad checksum") << ReadFault::BadChecksum << "#ER000020" + kAllF + "01;";
    QTest::newRow("short reply") << ReadFault::ShortReply << "#ER000020" + kAllF.chopped(2) + "00;";
    // The checksum fits the wrong offset 20, so only comparing the echo with the request shows the
    // fault.
    QTest::newRow("wrong echo") << ReadFault::WrongEcho << "#ER002020" + kAllF + "E0;";
    // With the Z digits counted as zero, 20+E0 = 100 hex and the sum looks right.
    QTest::newRow("non-hex data summing to zero") << ReadFault::NonHexZeroSum << "#ER000020" + QByteArray(64, 'Z') + "E0;";
}

void TestConfigMemory::faults()
{
    QFETCH(ReadFault, fault);
    QFETCH(QByteArray, answer);
    Q9Device device;
    device.configMemory().injectReadFault(0, 0, fault, 1);
    QCOMPARE(tell(device, "#ER000020E0;"), answer);
    // Only as often as asked.
    QCOMPARE(tell(device, "#ER000020E0;"), "#ER000020" + kAllF + "00;");
}

void TestConfigMemory::restartKeepsTheMemory()
{
    // Three offsets of page 0 behave differently: 00 stores, 20 hex refuses writes, and from 40
    // hex on nothing is answered.
    Q9Device device;
    device.configMemory().setSilentFrom(0, 64);
    device.configMemory().refuseWriteAt(0, 32);
    QCOMPARE(tell(device, "#EW000003010203F7;"), QByteArray("#EW;"));
    QCOMPARE(tell(device, "#EW002001AA35;"), QByteArray("#;"));
    QCOMPARE(tell(device, "#EW004001AA15;#ER004001BF;"), QByteArray());
    QCOMPARE(tell(device, "#RST;"), QByteArray());
    QCOMPARE(device.restartCount(), 1);
    QCOMPARE(tell(device, "#ER000003FD;"), QByteArray("#ER000003010203F7;"));
    // Neither the refused nor the unanswered write counts as written.
    QCOMPARE(device.configMemory().writtenBlocks(), std::vector<int>{0});
}

QTEST_GUILESS_MAIN(TestConfigMemory)
#include "tst_configmemory.moc"
