/*
 * Checks three conversions from tables: Format writes a number by a digit pattern, Val reads the
 * number at the start of a text, and Hex2 writes a number in hexadecimal. Each _data() function
 * supplies rows of input and expected result, and the test of the same name makes one call a row,
 * so a new case needs only a new row.
 */
#include "app/Globals.h"
#include "platform/NumberFormat.h"

#include <QTest>
#include <limits>

class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void val_data();
    void val();
    void hex2_data();
    void hex2();
};

void TestNumberFormat::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");

    // Revisions are held times 100 and shown with a literal point.
    QTest::newRow("revision 01.23") << 123.0 << R"(00\.00)" << "01.23";
    QTest::newRow("revision 01.36") << 136.0 << R"(00\.00)" << "01.36";
    QTest::newRow("revision 99.99") << 9999.0 << R"(00\.00)" << "99.99";
    QTest::newRow("revision 00.00") << 0.0 << R"(00\.00)" << "00.00";
    QTest::newRow("revision 00.07") << 7.0 << R"(00\.00)" << "00.07";
    // The pattern sets a minimum of digits. The last two go after the point and all the others
    // before it, so 12345 gives 123.45.
    QTest::newRow("revision beyond four digits") << 12345.0 << R"(00\.00)" << "123.45";
    // Rounding comes before the digits are placed: 135.6 becomes 136, then 01.36.
    QTest::newRow("revision rounds") << 135.6 << R"(00\.00)" << "01.36";
    QTest::newRow("baud 38400") << 38400.0 << "#####" << "38400";
    QTest::newRow("baud 4800") << 4800.0 << "#####" << "4800";
    // A # shows a digit only where there is one and zero has none, so the text is empty; a 0 in
    // the pattern would pad.
    QTest::newRow("baud none") << 0.0 << "#####" << "";
    QTest::newRow("msec 7") << 7.0 << "##" << "7";
    QTest::newRow("msec 42.4") << 42.4 << "##" << "42";
    QTest::newRow("msec 123 keeps all digits") << 123.0 << "##" << "123";
    QTest::newRow("day 5") << 5.0 << "00" << "05";
    QTest::newRow("day 31") << 31.0 << "00" << "31";
    QTest::newRow("address 000") << 0.0 << "000" << "000";
    QTest::newRow("address 15") << 15.0 << "000" << "015";
    QTest::newRow("year 2026") << 2026.0 << "0000" << "2026";
    QTest::newRow("year 7") << 7.0 << "0000" << "0007";
    // The sign is put in front and does not use up one of the two digit places.
    QTest::newRow("negative") << -5.0 << "00" << "-05";
    // Values that are not finite are formatted like 0, here with padding and in the next row as
    // empty text.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << R"(00\.00)" << "00.00";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "#####" << "";
    // A doubled backslash in the pattern stands for one literal backslash between the digits 1 and
    // 2.
    QTest::newRow("literal backslash") << 12.0 << R"(0\\0)" << R"(1\2)";
}

void TestNumberFormat::format()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(NumberFormat::Format(value, pattern), text);
}

void TestNumberFormat::val_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    // Val does no scaling: these digits give 136, the times-100 form used in the format table,
    // while the label 01.36 gives 1.36.
    QTest::newRow("file digits 0136") << "0136" << 136.0;
    QTest::newRow("label 01.36") << "01.36" << 1.36;
    QTest::newRow("leading number then text") << "12abc" << 12.0;
    QTest::newRow("12.7") << "12.7" << 12.7;
    QTest::newRow("-3.9") << "-3.9" << -3.9;
    QTest::newRow("leading blanks") << "  42" << 42.0;
    // A text without a leading number gives 0, so the result alone does not tell it from a real
    // zero.
    QTest::newRow("dashes") << "--" << 0.0;
    QTest::newRow("three dashes") << "---" << 0.0;
    QTest::newRow("unknown SVGA") << "??.??" << 0.0;
    QTest::newRow("missing") << "missing" << 0.0;
    QTest::newRow("Loading") << "Loading" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    // The C library's strtod would accept this row and the next, read 0x1F as 31 and 1e5 as
    // 100000. Val takes only a sign, digits and a point.
    QTest::newRow("inf is no number") << "inf" << 0.0;
    QTest::newRow("nan is no number") << "nan" << 0.0;
    QTest::newRow("hex stops at x") << "0x1F" << 0.0;
    QTest::newRow("exponent not read") << "1e5" << 1.0;
    QTest::newRow("lone point") << "." << 0.0;
}

void TestNumberFormat::val()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumberFormat::Val(text), value);
}

void TestNumberFormat::hex2_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "00";
    QTest::newRow("9") << qint64(9) << "09";
    QTest::newRow("15") << qint64(15) << "0F";
    QTest::newRow("16") << qint64(16) << "10";
    QTest::newRow("171") << qint64(171) << "AB";
    QTest::newRow("255") << qint64(255) << "FF";
    // Two digits are a minimum: 256 is 100 in hexadecimal and is not cut to 00.
    QTest::newRow("256 keeps three digits") << qint64(256) << "100";
}

void TestNumberFormat::hex2()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(Globals::Hex2(value), text);
}

QTEST_APPLESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
