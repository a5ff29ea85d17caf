/*
 * Checks the command tester's text rules and the capture buffer directly, with no window or serial
 * port. The first half gives TerminalText typed texts, keys and bytes and compares what would be
 * sent or shown. The second half cuts, lengthens or alters the simulated Q9's bitmap, appends it
 * to a CaptureBuffer, has PatchHeader() fit the header to the bytes that came and then asks
 * Picture() for an image. The last test checks the simulated bitmap itself, on which the picture
 * comparisons rest.
 */
#include "ScreenBitmap.h"

#include "tester/CaptureBuffer.h"
#include "tester/TerminalText.h"

#include <QImage>
#include <QSet>
#include <QTest>
#include <QtEndian>

namespace {

// The keys as the text of their key events: Return gives CR, which counts as white space when
// trimmed, and Enter gives character 3, which does not.
const QString kReturn(QChar(13));
const QString kEnter(QChar(3));

// Bitmap header fields are little-endian and may sit at offsets such as 2 that are not multiples
// of four, so they are read and written through Qt's endian functions rather than a cast pointer.
quint32 field32(const QByteArray& bytes, int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }

void setField32(QByteArray& bytes, int at, quint32 value) { qToLittleEndian<quint32>(value, bytes.data() + at); }

// The first n bytes of the simulated Q9's answer, fed in chunks of 1,000.
CaptureBuffer received(const QByteArray& answer, qsizetype n)
{
    CaptureBuffer buffer;
    buffer.Open();
    // The last chunk is cut to what is left: n = 1558 gives chunks of 1,000 and 558 bytes.
    for (qsizetype at = 0; at < n; at += 1000)
        buffer.Append(answer.mid(at, qMin<qsizetype>(1000, n - at)));
    return buffer;
}

// Up to the size of a whole screen the answer is cut to n. Beyond it, bytes of value 7 are added,
// so 131,738 ends in 100 of them.
QByteArray answerOfLength(qsizetype n)
{
    QByteArray answer = q9sim::screenBitmap();
    if (n > answer.size())
        answer += QByteArray(n - answer.size(), char(7));
    return answer.left(n);
}

}

// What the command tester sends and shows, and how a capture's bytes become a picture.
class TestTesterCore : public QObject {
    Q_OBJECT
private slots:
    void typedCommandIsTrimmedAsAWhole_data();
    void typedCommandIsTrimmedAsAWhole();
    void onlyReturnAndEnterSend_data();
    void onlyReturnAndEnterSend();
    void receivedBytesAreShownWithEscapes_data();
    void receivedBytesAreShownWithEscapes();

    void headerFieldsFollowTheBytesReceived_data();
    void headerFieldsFollowTheBytesReceived();
    void partialPictureHoldsTheBottomRowsReceived();
    void headersThatReachPastTheBytesGiveNoPicture_data();
    void headersThatReachPastTheBytesGiveNoPicture();
    void openStartsAnEmptyBlock();
    void simulatedScreenIsACompleteBitmapOfItsPattern();
};

void TestTesterCore::typedCommandIsTrimmedAsAWhole_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("Return after a command") << "#RVM;" << kReturn << QByteArray("#RVM;");
    QTest::newRow("Return drops blanks both sides") << "  #RVM;  " << kReturn << QByteArray("#RVM;");
    QTest::newRow("Enter keeps trailing blanks and sends 3") << "  #RVM;  " << kEnter << QByteArray("#RVM;  \x03");
    QTest::newRow("Return in an empty field") << "" << kReturn << QByteArray();
    QTest::newRow("Return after blanks only") << "   " << kReturn << QByteArray();
    // The 3 goes out even without a command, while the CR of the rows above is trimmed away and
    // leaves nothing to send.
    QTest::newRow("Enter in an empty field") << "" << kEnter << QByteArray("\x03");
    QTest::newRow("tab and line feed are white space") << "\t#RVS;\n" << kReturn << QByteArray("#RVS;");
    QTest::newRow("blanks inside stay") << "#ER 00 ;" << kReturn << QByteArray("#ER 00 ;");
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("#Né;") << kReturn << QByteArray("#N\xC3\xA9;");
}

void TestTesterCore::typedCommandIsTrimmedAsAWhole()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QByteArray, wire);
    QCOMPARE(TerminalText::TypedCommand(typed, key), wire);
}

void TestTesterCore::onlyReturnAndEnterSend_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("sends");
    QTest::newRow("Return") << kReturn << true;
    QTest::newRow("Enter") << kEnter << true;
    QTest::newRow("Tab") << QString(QChar(9)) << false;
    QTest::newRow("line feed") << QString(QChar(10)) << false;
    QTest::newRow("letter") << QString("a") << false;
    QTest::newRow("no text") << QString() << false;
}

void TestTesterCore::onlyReturnAndEnterSend()
{
    QFETCH(QString, key);
    QFETCH(bool, sends);
    QCOMPARE(TerminalText::IsSendKey(key), sends);
}

void TestTesterCore::receivedBytesAreShownWithEscapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << QByteArray("\r\n") << "\\xD\\xA";
    QTest::newRow("byte 0") << QByteArray(1, '\0') << "\\x0";
    QTest::newRow("byte 127") << QByteArray("\x7F") << "\\x7F";
    QTest::newRow("byte 255") << QByteArray("\xFF") << "\\xFF";
    QTest::newRow("blank and tilde") << QByteArray(" ~") << " ~";
    QTest::newRow("an answer") << QByteArray("#RVM01.36;") << "#RVM01.36;";
    QTest::newRow("UTF-8 bytes each escaped") << QByteArray("\xC3\xA9") << "\\xC3\\xA9";
    // A backslash is not doubled, so a received backslash, x and D look the same as a received CR.
    QTest::newRow("backslash as itself") << QByteArray("\\") << "\\";
    QTest::newRow("nothing") << QByteArray() << "";
}

void TestTesterCore::receivedBytesAreShownWithEscapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(TerminalText::Display(bytes), shown);
}

// Headers and colour table take 1,078 bytes and a pixel row 480, and the height counts whole rows.
// 1,557 bytes hold 479 of pixels and give 0, 1,558 give 1, and 60,000 give 58,922 / 480 = 122. A
// whole screen is 1,078 + 272 * 480 = 131,638.
void TestTesterCore::headerFieldsFollowTheBytesReceived_data()
{
    QTest::addColumn<qsizetype>("n");
    QTest::addColumn<quint32>("height");
    QTest::addColumn<bool>("picture");
    QTest::newRow("headers only: untouched") << qsizetype(1078) << quint32(272) << false;
    QTest::newRow("one byte of pixels") << qsizetype(1079) << quint32(0) << false;
    QTest::newRow("a row less one byte") << qsizetype(1557) << quint32(0) << false;
    QTest::newRow("the first row") << qsizetype(1558) << quint32(1) << true;
    QTest::newRow("60000 bytes") << qsizetype(60000) << quint32(122) << true;
    QTest::newRow("complete") << qsizetype(131638) << quint32(272) << true;
    QTest::newRow("overlong by part of a row") << qsizetype(131638 + 100) << quint32(272) << true;
    QTest::newRow("overlong by two rows") << qsizetype(131638 + 960) << quint32(274) << true;
}

void TestTesterCore::headerFieldsFollowTheBytesReceived()
{
    QFETCH(qsizetype, n);
    QFETCH(quint32, height);
    QFETCH(bool, picture);
    CaptureBuffer buffer = received(answerOfLength(n), n);
    QCOMPARE(buffer.Length(), n);
    buffer.PatchHeader();
    QCOMPARE(field32(buffer.Bytes(), 22), height);
    // Offset 2 holds the file size. Without any pixel bytes it keeps the whole screen's 131,638;
    // from the first pixel byte on it becomes the length received.
    QCOMPARE(field32(buffer.Bytes(), 2), quint32(n <= 1078 ? 131638 : n));
    const QImage image = buffer.Picture();
    QCOMPARE(!image.isNull(), picture);
    if (picture)
        QCOMPARE(image.size(), QSize(480, int(height)));
}

void TestTesterCore::partialPictureHoldsTheBottomRowsReceived()
{
    // Rows come bottom first: 122 complete rows are the screen's lowest 122.
    CaptureBuffer buffer = received(q9sim::screenBitmap(), 60000);
    buffer.PatchHeader();
    const QImage image = buffer.Picture();
    QCOMPARE(image.height(), 122);
    // With 272 rows on the screen, 150 are hidden, so row 0 of the partial picture is row 150 of
    // the screen.
    const int hidden = q9sim::kScreenHeight - 122;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y) & 0xFFFFFF, q9sim::screenColour(x, y + hidden));
}

void TestTesterCore::headersThatReachPastTheBytesGiveNoPicture_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<quint32>("value");
    QTest::newRow("pixels start past the end") << 10 << quint32(200000);
    QTest::newRow("pixels start inside the colour table") << 10 << quint32(60);
    QTest::newRow("wider than the screen") << 18 << quint32(640);
    // Bits per pixel is a two-byte field but four bytes are written; the upper two are zero and
    // fall on the low half of the compression field, where zero means uncompressed.
    QTest::newRow("24 bits per pixel") << 28 << quint32(24);
    QTest::newRow("compressed") << 30 << quint32(1);
    QTest::newRow("more colours than a table holds") << 46 << quint32(300);
    QTest::newRow("huge information header") << 14 << quint32(0x7FFFFFFF);
    QTest::newRow("not a bitmap") << 0 << quint32(0x4D42 ^ 0xFFFF);
}

void TestTesterCore::headersThatReachPastTheBytesGiveNoPicture()
{
    QFETCH(int, at);
    QFETCH(quint32, value);
    // 20,000 bytes hold 39 whole rows, so with its header unaltered this answer would give a
    // picture; the one altered field has to prevent it. For offset 0 only the first letter is
    // overwritten and value is not used.
    QByteArray answer = q9sim::screenBitmap().left(20000);
    if (at == 0)
        answer[0] = 'X';
    else
        setField32(answer, at, value);
    CaptureBuffer buffer = received(answer, answer.size());
    buffer.PatchHeader();
    QVERIFY(buffer.Picture().isNull());
}

// Opening a buffer that already holds 5,000 bytes must drop them, so that a new capture does not
// begin with the end of the last one.
void TestTesterCore::openStartsAnEmptyBlock()
{
    CaptureBuffer buffer = received(q9sim::screenBitmap(), 5000);
    QVERIFY(buffer.Open());
    QVERIFY(buffer.IsOpen());
    QCOMPARE(buffer.Length(), 0);
    QCOMPARE(buffer.Rows(), 0);
    buffer.Close();
    QVERIFY(!buffer.IsOpen());
}

void TestTesterCore::simulatedScreenIsACompleteBitmapOfItsPattern()
{
    // What the capture tests compare with: a whole 8-bit BMP whose pixels
    // tell every colour, row and column band apart.
    const QByteArray answer = q9sim::screenBitmap();
    QCOMPARE(answer.size(), qsizetype(CaptureBuffer::kTotalBytes));
    QVERIFY(answer.startsWith("BM"));
    QCOMPARE(field32(answer, 2), quint32(131638));
    QCOMPARE(field32(answer, 10), quint32(1078));
    QCOMPARE(field32(answer, 18), quint32(480));
    QCOMPARE(field32(answer, 22), quint32(272));
    QCOMPARE(qFromLittleEndian<quint16>(answer.constData() + 28), quint16(8));
    QImage picture;
    // Qt's own BMP reader decodes the answer here, independently of CaptureBuffer.
    QVERIFY(picture.loadFromData(answer, "BMP"));
    QCOMPARE(picture.format(), QImage::Format_Indexed8);
    QSet<QRgb> colours;
    for (QRgb c : picture.colorTable())
        colours.insert(c);
    QCOMPARE(colours.size(), 256);
    // Steps of 17 rows and 30 columns sample 16 by 16 points spread over the whole screen.
    for (int y = 0; y < 272; y += 17)
        for (int x = 0; x < 480; x += 30)
            QCOMPARE(picture.pixel(x, y) & 0xFFFFFF, q9sim::screenColour(x, y));
    // The first and last row, and the first and last column, must differ; otherwise a picture
    // turned upside down or mirrored could pass the comparisons.
    QVERIFY(q9sim::screenColour(0, 0) != q9sim::screenColour(0, 271));
    QVERIFY(q9sim::screenColour(0, 0) != q9sim::screenColour(479, 0));
}

// Creates no GUI application: QImage and the code under test work without one.
QTEST_GUILESS_MAIN(TestTesterCore)
#include "tst_testercore.moc"
