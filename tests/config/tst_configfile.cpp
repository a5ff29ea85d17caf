/*
 * Checks the text side of saving and restoring a configuration: the checksum line, the cutting of
 * a file into lines, the data lines that fill the memory image, and the #ER and #EW commands with
 * their replies. Many tests take their cases from a function of the same name ending in _data,
 * whose rows they fetch by column name. The file tests go through readAll, which feeds a whole
 * text to the Config functions and leaves the findings in Config's variables, where the tests read
 * them. Those variables outlive a test, so a test sets what it depends on or starts a new pass.
 */
#include "ReferenceCrc32.h"

#include "app/Globals.h"
#include "config/SaveRestoreQ9Config.h"
#include "platform/Clock.h"

#include <QTest>

namespace Config = SaveRestoreQ9Config;

namespace {

// The expected sum comes from the reference routine and not from Config, so a mistake in Config's
// own sum cannot cancel itself out. The covered text is given without its line ends.
QString crcLineFor(const QByteArray& covered)
{
    // toUpper also turns the prefix into "0X", which the replacement undoes. X is no hex digit, so
    // the replacement cannot touch the value.
    return QStringLiteral("CRC32 = 0x%1").arg(referenceStoredCrc(covered), 8, 16, QChar(u'0')).toUpper().replace("0X", "0x");
}

// Runs one reading pass over a file's text; returns the pass result the
// restore would see, as the restore's own loop does.
struct Pass {
    // Holds the answer for the last CRC or memory line handled, and stays true for a file that has
    // neither.
    bool result = true;
    QStringList lines;
};

// A failing CRC line ends the pass, but a refused data line does not: the lines after it are still
// handled and overwrite the result. A test for refused data lines therefore has to look at
// Config::m_strRefusedLine instead.
Pass readAll(const QByteArray& file, bool store)
{
    Config::SetInstream(file);
    Config::BeginPass();
    Pass pass;
    while (Config::GetLine()) {
        pass.lines << Config::strLine;
        if (Config::IsCrc32()) {
            pass.result = Config::DoCrcLine();
            if (!pass.result)
                break;
        } else if (Config::IsMem()) {
            // The checksum vouches for what stands above it. A data line further down is not
            // covered, so an earlier match no longer counts.
            Config::m_fCrcVerified = false;
            pass.result = Config::DoMemLine(store);
        }
    }
    return pass;
}

// The fields are two-digit hex and the data repeats one digit: page 3, offset 0, count 16 and '7'
// give "MEM2 03 00 10 " and 32 sevens, which is 16 bytes of 0x77. Nothing is range-checked, so the
// tests can also build bad lines: page 16 becomes "10", and count 33 becomes "21" with 66 digits.
QByteArray dataLine(int page, int offset, int count, char digit = 'A')
{
    return QStringLiteral("MEM2 %1 %2 %3 ")
               .arg(page, 2, 16, QChar(u'0'))
               .arg(offset, 2, 16, QChar(u'0'))
               .arg(count, 2, 16, QChar(u'0'))
               .toUpper()
               .toLatin1()
        + QByteArray(2 * count, digit);
}

}

// The configuration file's text, its CRC line and the memory commands.
class TestConfigFile : public QObject {
    Q_OBJECT
private slots:
    void crcMatchesTheCatalogue_data();
    void crcMatchesTheCatalogue();
    void crcLineKeepsItsLeadingZeros();
    void suggestedNameIsTheTimeStamp();
    void hexDigitTest_data();
    void hexDigitTest();
    void commandsCarryAZeroSum_data();
    void commandsCarryAZeroSum();
    void readReplyTest_data();
    void readReplyTest();

    void linesAreCutAtLineFeeds_data();
    void linesAreCutAtLineFeeds();
    void crcLineForms_data();
    void crcLineForms();
    void dataLineForms_data();
    void dataLineForms();
    void shortLinesFillTheirBufferWithZeros();
    void hexPairs_data();
    void hexPairs();
};

void TestConfigFile::crcMatchesTheCatalogue_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("stored");
    // The file stores the complement of the usual CRC-32. For "abc" that CRC is 352441C2, so the
    // line must show CADBBE3D.
    QTest::newRow("abc") << QStringList{"abc"} << "CADBBE3D";
    QTest::newRow("a, b, c fed one by one") << QStringList{"a", "b", "c"} << "CADBBE3D";
    QTest::newRow("check text") << QStringList{"123456789"} << "340BC6D9";
    // The CRC of no data is 0, and its complement is all ones.
    QTest::newRow("nothing") << QStringList{} << "FFFFFFFF";
    QTest::newRow("an empty text adds nothing") << QStringList{"", "abc", ""} << "CADBBE3D";
}

void TestConfigFile::crcMatchesTheCatalogue()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, stored);
    // CalcCrc32 carries on from this running value. What an earlier test left here would change
    // the sum, and the carrying on is what makes "a", "b", "c" equal to "abc".
    Globals::m_dwCrc32 = 0;
    for (const QString& t : texts)
        Config::CalcCrc32(t);
    QCOMPARE(Config::CrcLine(), "CRC32 = 0x" + stored);
}

void TestConfigFile::crcLineKeepsItsLeadingZeros()
{
    // CrcLine complements the running value, so the complement is put in to get 001A2B3C out.
    // Without padding the line would be two digits short.
    Globals::m_dwCrc32 = ~quint32(0x1A2B3C);
    QCOMPARE(Config::CrcLine(), QString("CRC32 = 0x001A2B3C"));
}

void TestConfigFile::suggestedNameIsTheTimeStamp()
{
    Clock::setLocalNowForTests(QDateTime(QDate(2024, 1, 31), QTime(14, 23, 5)));
    QCOMPARE(Config::CreateTimeStampedFilename(), QString("20240131T142305.Q9Config"));
    // Takes the fixed time away again, so that it does not reach the tests that follow.
    Clock::setLocalNowForTests(QDateTime());
}

void TestConfigFile::hexDigitTest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("digit");
    for (const char* yes : {"0", "9", "A", "F", "a", "f"})
        QTest::newRow(yes) << QString(yes) << true;
    // The empty text must not count as a digit either; its row gets a name of its own because the
    // text gives none.
    for (const char* no : {"G", "g", " ", ".", ";", ""})
        QTest::newRow(no[0] ? no : "empty") << QString(no) << false;
}

void TestConfigFile::hexDigitTest()
{
    QFETCH(QString, text);
    QFETCH(bool, digit);
    QCOMPARE(Config::isDigit(text), digit);
}

// The last pair before the semicolon makes the sum of all the pairs a multiple of 256. For the
// first read that is 00 + 00 + 20 + E0 = 100 hex, whose low byte is 0.
void TestConfigFile::commandsCarryAZeroSum_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("data");   // empty: a read command
    QTest::addColumn<QString>("command");
    QTest::newRow("first read") << 0 << 0 << QByteArray() << "#ER000020E0;";
    // Page 15, offset 224 is the last 32-byte block of the 16 pages: 0F + E0 + 20 + F1 = 200 hex.
    QTest::newRow("last read") << 15 << 224 << QByteArray() << "#ER0FE020F1;";
    QTest::newRow("page 5 has two digits") << 5 << 32 << QByteArray() << "#ER052020BB;";
    // 01 + 40 + 02 + 12 + AB is already 100 hex, so the checksum must be 00 and must not grow a
    // third digit.
    QTest::newRow("write summing to 256") << 1 << 64 << QByteArray("\x12\xAB", 2) << "#EW01400212AB00;";
    QTest::newRow("write 1 2 3") << 2 << 0 << QByteArray("\x01\x02\x03", 3) << "#EW020003010203F5;";
}

void TestConfigFile::commandsCarryAZeroSum()
{
    QFETCH(int, page);
    QFETCH(int, offset);
    QFETCH(QByteArray, data);
    QFETCH(QString, command);
    const auto* bytes = reinterpret_cast<const quint8*>(data.constData());
    const QString made = data.isEmpty() ? Config::FormatERCommand(page, offset, 32)
                                        : Config::FormatEWCommand(page, offset, quint8(data.size()), bytes);
    QCOMPARE(made, command);
}

void TestConfigFile::readReplyTest_data()
{
    const QString command = Config::FormatERCommand(0, 0, 32);
    // The 32 bytes of FF add up to 1FE0 hex, and the 20 of the count makes 2000, so the right
    // checksum is 00.
    const QString good = "#ER000020" + QString(64, u'F') + "00;";
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("all FF") << good << true;
    QTest::newRow("lower case") << "#er000020" + QString(64, u'f') + "00;" << true;
    QTest::newRow("empty, a time-out") << QString() << false;
    QTest::newRow("refusal") << "#;" << false;
    // The checksum is right here (20 + 20 + 1FE0 + E0 = 2100 hex); the reply has to be refused for
    // its offset, 20 instead of 00.
    QTest::newRow("echo of another block") << "#ER002020" + QString(64, u'F') + "E0;" << false;
    // Index 9 is the first data digit, just behind "#ER000020", so this row and the next spoil the
    // length and leave the frame whole.
    QTest::newRow("one character short") << QString(good).remove(9, 1) << false;
    QTest::newRow("one character long") << QString(good).insert(9, u'F') << false;
    QTest::newRow("checksum one off") << "#ER000020" + QString(64, u'F') + "01;" << false;
    // Leniently read, "ZZ" is worth 0 and the sum would come out right.
    QTest::newRow("letters that are no digits") << "#ER000020" + QString(64, u'Z') + "E0;" << false;
    QTest::newRow("checksum pair no digits") << "#ER000020" + QString(64, u'F') + "0Z;" << false;
}

void TestConfigFile::readReplyTest()
{
    QFETCH(QString, reply);
    QFETCH(bool, accepted);
    QCOMPARE(Config::IsGoodReadReply(Config::FormatERCommand(0, 0, 32), reply, 0, 0, 32), accepted);
}

// A line feed is what ends a line, and carriage returns are dropped wherever they stand. Text
// after the last line feed is not delivered, so a file cut off in the middle of a line loses that
// line.
void TestConfigFile::linesAreCutAtLineFeeds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << QStringList{"one", "two"};
    QTest::newRow("LF only") << QByteArray("one\ntwo\n") << QStringList{"one", "two"};
    QTest::newRow("CR inside a line is dropped") << QByteArray("o\rne\n") << QStringList{"one"};
    QTest::newRow("last line without LF is dropped") << QByteArray("one\ntwo") << QStringList{"one"};
    QTest::newRow("CR only reads as no line") << QByteArray("one\rtwo\r") << QStringList{};
    QTest::newRow("empty lines count") << QByteArray("\n\nx\n") << QStringList{"", "", "x"};
}

void TestConfigFile::linesAreCutAtLineFeeds()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lines);
    QCOMPARE(readAll(file, false).lines, lines);
}

void TestConfigFile::crcLineForms_data()
{
    const QByteArray header = "*header\r\n";
    // The file has "\r\n" behind the header but the sum is taken without it, so the kind of line
    // end does not change the CRC.
    const QString good = crcLineFor("*header");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("verified");
    QTest::newRow("matching") << header + good.toLatin1() + "\r\n" << true << true << true;
    QTest::newRow("all lower case") << header + good.toLower().toLatin1() + "\r\n" << true << true << true;
    QTest::newRow("characters after the digits") << header + good.toLatin1() + " trailing\r\n" << true << true << true;
    // "CRC32 = 0x" is 10 characters long, so 14 keeps four of the eight digits. The row with the G
    // keeps seven in the same way.
    QTest::newRow("four digits") << header + good.left(14).toLatin1() + "\r\n" << false << false << false;
    QTest::newRow("no = 0x") << header + QByteArray("CRC32 : 0x12345678\r\n") << false << false << false;
    QTest::newRow("a digit that is none") << header + good.left(17).toLatin1() + "G\r\n" << false << false << false;
    // A well-formed line with the wrong value still counts as found, which tells a mismatch from a
    // malformed line.
    QTest::newRow("other value") << header + QByteArray("CRC32 = 0x12345678\r\n") << false << true << false;
    // The unterminated line is never delivered, so nothing fails, but no CRC line is found either.
    QTest::newRow("CRC line lacks its LF") << header + good.toLatin1() << true << false << false;
    QTest::newRow("data line after it") << header + good.toLatin1() + "\r\n" + dataLine(0, 0, 32) + "\r\n" << true << true
                                       << false;
}

void TestConfigFile::crcLineForms()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, result);
    QFETCH(bool, found);
    QFETCH(bool, verified);
    QCOMPARE(readAll(file, false).result, result);
    QCOMPARE(Config::m_fCrcLineFound, found);
    QCOMPARE(Config::m_fCrcVerified, verified);
}

// A data line has to start where its page's data ends so far: its offset must equal the page's
// count. Each page has its own count, so pages may be interleaved while gaps, repeats and swapped
// lines are refused.
void TestConfigFile::dataLineForms_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<bool>("accepted");   // every line parsed, none refused
    QTest::addColumn<int>("pageZeroCount");
    QTest::newRow("one full line") << QByteArrayList{dataLine(0, 0, 32)} << true << 32;
    QTest::newRow("a page in eight lines")
        << QByteArrayList{dataLine(0, 0x00, 32), dataLine(0, 0x20, 32), dataLine(0, 0x40, 32), dataLine(0, 0x60, 32),
                          dataLine(0, 0x80, 32), dataLine(0, 0xA0, 32), dataLine(0, 0xC0, 32), dataLine(0, 0xE0, 32)}
        << true << 256;
    QTest::newRow("16-byte lines in order") << QByteArrayList{dataLine(0, 0, 16), dataLine(0, 16, 16)} << true << 32;
    QTest::newRow("lower-case fields") << QByteArrayList{dataLine(0, 0, 32).toLower()} << true << 32;
    QTest::newRow("pages interleaved") << QByteArrayList{dataLine(1, 0, 32), dataLine(0, 0, 32), dataLine(1, 32, 32)}
                                       << true << 32;
    QTest::newRow("MEM line") << QByteArrayList{QByteArray(dataLine(0, 0, 32)).replace("MEM2 ", "MEM ")} << false << 0;
    QTest::newRow("page 16") << QByteArrayList{dataLine(16, 0, 32)} << false << 0;
    QTest::newRow("one-digit page") << QByteArrayList{QByteArray("MEM2 0 00 20 ") + QByteArray(64, 'A')} << false << 0;
    QTest::newRow("count above 32") << QByteArrayList{dataLine(0, 0, 33)} << false << 0;
    // Seven lines of 32 and one of 16 bring the count to 240, so the line at F0 does follow on. It
    // is refused for its offset alone, and the count stays 240.
    QTest::newRow("offset above 224")
        << QByteArrayList{dataLine(0, 0x00, 32), dataLine(0, 0x20, 32), dataLine(0, 0x40, 32), dataLine(0, 0x60, 32),
                          dataLine(0, 0x80, 32), dataLine(0, 0xA0, 32), dataLine(0, 0xC0, 32), dataLine(0, 0xE0, 16),
                          dataLine(0, 0xF0, 16)}
        << false << 240;
    QTest::newRow("first line missing") << QByteArrayList{dataLine(0, 0x20, 32)} << false << 0;
    // The line at 20 comes while the count is 0 and is refused; the line at 0 is then taken, so
    // the count is 32 although a refusal is on record.
    QTest::newRow("lines swapped") << QByteArrayList{dataLine(0, 0x20, 32), dataLine(0, 0, 32)} << false << 32;
    QTest::newRow("a line given twice") << QByteArrayList{dataLine(0, 0, 32), dataLine(0, 0, 32)} << false << 32;
    QTest::newRow("short line then the next full block")
        << QByteArrayList{dataLine(0, 0, 16), dataLine(0, 0x20, 32)} << false << 16;
}

void TestConfigFile::dataLineForms()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(bool, accepted);
    QFETCH(int, pageZeroCount);
    // join puts line ends between the lines only. Without the one added here the last line would
    // be dropped.
    readAll(lines.join("\r\n") + "\r\n", true);
    QCOMPARE(Config::m_strRefusedLine.isEmpty(), accepted);
    QCOMPARE(int(Config::m_maxOffset[0]), pageZeroCount);
}

void TestConfigFile::shortLinesFillTheirBufferWithZeros()
{
    QByteArray line = dataLine(3, 0, 16, '7');
    readAll(line + "\r\n", true);
    QCOMPARE(int(Config::m_maxOffset[3]), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(int(Config::m_bytearray[3][i]), 0x77);
    // The image was cleared and then the line's zeros written after its data.
    for (int i = 16; i < 32; ++i)
        QCOMPARE(int(Config::m_bytearray[3][i]), 0);
}

void TestConfigFile::hexPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("7f") << "7f" << true << 127;
    QTest::newRow("aA") << "aA" << true << 170;
    QTest::newRow("G0") << "G0" << false << 0;
    QTest::newRow("0g") << "0g" << false << 0;
}

void TestConfigFile::hexPairs()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    quint8 v = 0;
    QCOMPARE(Config::HexPairToBin(text, v), ok);
    // The value column means nothing in the rows that must fail, so it is compared only after a
    // success.
    if (ok)
        QCOMPARE(int(v), value);
}

// Runs with a QCoreApplication and no GUI, so no test here may create a widget.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
